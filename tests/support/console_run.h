// Running the demo_qz console in plain line mode on a temporary device, and reading what it
// printed: verdict lines, counts of a text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qztest.h"

namespace qztest {

// demo_qz linked as <dev>/qzcon, a name without "demo_qz", under which it reads lines rather
// than keys; answers the link. A missing program or a failed link is a test failure (not fatal).
std::string console_link(const TempDevice& dev);

// demo_qz in plain line mode on `dev` (through console_link) run with `input` on its standard
// input and the device's environment.
ProgramResult run_console(const TempDevice& dev, const std::string& input, int timeout_ms = 30000);

// "tag function verdict" of every "[AUTO_TEST][tag][line][func]auto test pass|fail" in
// `output`, in order.
std::vector<std::string> verdicts(const std::string& output);

// How often `needle` stands in `text`, without overlaps (0 for an empty needle).
std::size_t count(const std::string& text, const std::string& needle);

// The lines, each ended by a newline.
std::string joined(const std::vector<std::string>& lines);

// One line of the model's trace: "<ms> <MODULE> <Function>(<args>) = <result>".
struct TraceCall {
    std::uint64_t ms = 0;
    std::string module, fn, line;
};

// The calls in `dev`'s trace, in order; lines of another shape are left out.
std::vector<TraceCall> trace_calls(const TempDevice& dev);

}  // namespace qztest
