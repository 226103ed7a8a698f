// How often a thread of this process has woken: its voluntary context switches, which grow by
// one each time it blocks and is woken again (a thread that sleeps on a condition adds none).
#pragma once

#include <string>

namespace qztest {

// The count of the thread named `name` (its first 15 characters, as the kernel keeps them),
// -1 while there is no such thread.
long thread_wakeups(const std::string& name);

// The same once the count has stood still for 100 ms (the thread has gone to sleep), waiting up
// to 5 s for that; the last count read when it never does.
long settled_thread_wakeups(const std::string& name);

}  // namespace qztest
