// Line editor of the raw-terminal console: reads keys on DEMO_STDIN (3), echoes and
// redraws on DEMO_STDOUT (4), writes its diagnostics on DEMO_STDERR (5).
#pragma once

#include <cstddef>

namespace demo_symbols {

// The prompt "QZ> " followed by the line being edited; always zero-terminated and zero
// after the line's end, so printing it shows the prompt and the line.
constexpr std::size_t prompt_line_size = 40960;
constexpr std::size_t prompt_size = 4;
constexpr std::size_t line_max = prompt_line_size - prompt_size - 1;  // 40,955 characters
extern char prompt_line[prompt_line_size];

// Runs editing cycles until Ctrl-D (or until the key input has ended for good); every
// finished line goes to demo_exec::commit of the command table.
void demo_getline();

}  // namespace demo_symbols
