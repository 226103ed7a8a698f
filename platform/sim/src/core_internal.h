// Pieces of the core shared between its sources.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace qzsim::detail {

// Registers the core's own fork handlers once (idempotent, cheap after the first call).
void ensure_fork_handlers();
// Called in the child after fork, before the models' handlers.
void device_after_fork();
void threads_after_fork();
void arena_after_fork();
void handles_after_fork();  // object tables and life cycles
// Called by device_reload(): the arena of the previous device is forgotten.
void arena_reload();
void trace_reload();

// board.json checking and merging: `def` is the default's shape, `user` the given value.
bool board_merge(const nlohmann::json& def, const nlohmann::json& user, const std::string& path,
                 nlohmann::json* out, std::string* error);
// The defaults with free-form ("*") objects emptied: what board() answers for absent keys.
nlohmann::json board_clean(const nlohmann::json& def);

}  // namespace qzsim::detail
