// Inspection and control of the resource-manager model, for tests. The manager's behaviour
// comes from board.json "rm": grant_delay_ms (from request to answer), refuse (answer
// without a response), preempt_after_ms (from request to preemption; -1 never).
#pragma once

#include <string>
#include <vector>

namespace rm_sim {

// Manager events in order: "register <id>", "request <id>", "grant <id>", "refuse <id>",
// "preempt <id>", "return <id>", "unregister <id>". The ids count the clients made since the
// last clear_events from 1 (earlier ones from 0 down), so each test reads the same ids.
std::vector<std::string> events();
int count(const std::string& kind);  // events of one kind ("request", ...)
void clear_events();
// Takes the components back from every client that holds them or waits for them.
void preempt_all();
// Waits until no answer or preemption is pending (up to `timeout_ms`); true when idle.
bool wait_idle(int timeout_ms);

}  // namespace rm_sim
