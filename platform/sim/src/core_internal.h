// Pieces of the core shared between its sources.
#pragma once

#include <cstdint>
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

// board.json checking and merging: `def` is the default's shape, `user` the given value,
// checked and completed with the defaults it leaves out where it stands (fill) or into `out`.
bool board_fill(const nlohmann::json& def, nlohmann::json& user, const std::string& path, std::string* error);
bool board_merge(const nlohmann::json& def, const nlohmann::json& user, const std::string& path,
                 nlohmann::json* out, std::string* error);
// The defaults with free-form ("*") objects emptied: what board() answers for absent keys.
nlohmann::json board_clean(const nlohmann::json& def);

// The value rules beside the shapes (board_rules.cpp). An integer outside its key's range is
// refused naming the range; an array empty by default checks its elements against the shape
// answered here (nullptr: anything goes); board_check_whole holds the rules across keys.
bool board_int_in_range(const std::string& path, const nlohmann::json& def, const nlohmann::json& user,
                        std::string* error);
const nlohmann::json* board_element_shape(const std::string& path);
// The range of a real-number key and the form of a string key (true where none is set).
bool board_number_in_range(const std::string& path, const nlohmann::json& user, std::string* error);
bool board_string_in_form(const std::string& path, const nlohmann::json& user, std::string* error);
bool board_check_whole(const nlohmann::json& board, std::string* error);

// The arena is mapped whole, so a memory map must fit what a 32-bit build can map.
constexpr uint64_t kArenaBytes = 256ull << 20;
// False when the board's areas (with the header and page rounding) need more; *bytes the need.
bool arena_fits(const nlohmann::json& board, uint64_t* bytes);

}  // namespace qzsim::detail
