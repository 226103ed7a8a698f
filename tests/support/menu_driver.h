// Drives a program's menu or console a line at a time, as an operator does: each line is written
// only once the output since the line before shows what that step had to reach (a zap's video
// on, a prompt, a callback's line), so that what a test counts never depends on whether a
// callback or the next line comes first. The deadline only guards against a hang.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "piped_program.h"

namespace qztest {

class MenuDriver {
public:
    static constexpr int kDeadlineMs = 120000;

    // Starts args[0] (a path, or a program name found with program_path) with standard input
    // and output on pipes and `env` added to the environment.
    explicit MenuDriver(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {});

    // Waits until every text of `reached` stands in the output of the current step (in any
    // order); a failure names the step, its line, the texts missing and the step's output.
    testing::AssertionResult reach(std::initializer_list<std::string_view> reached, int deadline_ms = kDeadlineMs);
    // The same for what a thread started in step `since` prints in any step from there on.
    testing::AssertionResult reach_since(std::size_t since, std::initializer_list<std::string_view> reached,
                                         int deadline_ms = kDeadlineMs);
    // Writes `line` and a newline, which begins a new step, then reach(reached).
    testing::AssertionResult step(std::string_view line, std::initializer_list<std::string_view> reached,
                                  int deadline_ms = kDeadlineMs);
    // Writes `line` as a last step, gives the end of input and waits for the program to end: its
    // exit status, 128+signal, or -1 when it did not end within the deadline.
    int finish(std::string_view line, int deadline_ms = kDeadlineMs);

    // The output of step `i`: from the write of its line to the write of the next (step 0 is
    // what the program printed before the first line).
    std::string output(std::size_t i) const;
    std::size_t steps() const { return marks_.size(); }
    const std::string& out() const { return program_.out(); }
    const std::string& err() const { return program_.err(); }

private:
    bool begin_step(std::string_view line);
    PipedProgram program_;
    std::vector<std::size_t> marks_;  // where each step's output begins
    std::vector<std::string> lines_;  // the line of each step ("" for step 0)
};

}  // namespace qztest
