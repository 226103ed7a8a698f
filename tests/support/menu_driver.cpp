/*
 * Feeds a child program line by line and divides its growing standard output into numbered steps.
 * A step begins at the size of the output collected when its line is written, and marks_ and
 * lines_ grow together so that one index serves both. Output is collected while a wait runs, so
 * text still in the pipe when the next line is written counts for that next step.
 */
#include "menu_driver.h"

#include <chrono>

#include "qztest.h"

namespace qztest {

MenuDriver::MenuDriver(const std::vector<std::string>& args, const std::map<std::string, std::string>& env)
    : program_(args, env), marks_{0}, lines_{""} {}

bool MenuDriver::begin_step(std::string_view line) {
    marks_.push_back(program_.out().size());
    lines_.emplace_back(line);
    return program_.write_input(std::string(line) + "\n");
}

testing::AssertionResult MenuDriver::reach(std::initializer_list<std::string_view> reached, int deadline_ms) {
    return reach_since(marks_.size() - 1, reached, deadline_ms);
}

testing::AssertionResult MenuDriver::reach_since(std::size_t since, std::initializer_list<std::string_view> reached,
                                                 int deadline_ms) {
    const std::size_t step = marks_.size() - 1;
    // A step that has not begun yet is taken as the current one, which keeps marks_[since] in
    // range.
    if (since > step) since = step;
    if (!program_.started())
        return testing::AssertionFailure() << "the program did not start: " << program_.error();
    // One deadline covers all the texts together. When it has passed, the remaining texts are
    // still looked up in what has been collected.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
    std::vector<std::string_view> missing;
    for (std::string_view text : reached)
        if (!program_.wait_for(text, ms_left(end), marks_[since])) missing.push_back(text);
    if (missing.empty()) return testing::AssertionSuccess();
    testing::AssertionResult failure = testing::AssertionFailure();
    failure << "step " << step << " (\"" << lines_[step] << "\") did not reach";
    if (since != step) failure << " since step " << since;
    for (std::string_view text : missing) failure << " \"" << text << "\"";
    return failure << " within " << deadline_ms << " ms; its output:\n"
                   << program_.out().substr(marks_[since]) << "\n--- standard error:\n" << program_.err();
}

testing::AssertionResult MenuDriver::step(std::string_view line, std::initializer_list<std::string_view> reached,
                                          int deadline_ms) {
    if (!begin_step(line))
        return testing::AssertionFailure() << "could not write \"" << line << "\"; output so far:\n" << program_.out();
    return reach(reached, deadline_ms);
}

int MenuDriver::finish(std::string_view line, int deadline_ms) {
    begin_step(line);
    program_.close_input();
    return program_.wait_exit(deadline_ms);
}

std::string MenuDriver::output(std::size_t i) const {
    if (i >= marks_.size()) return "";
    // With marks 0, 40 and 95, step 1 is the 55 characters from 40; the last step runs to the end
    // of what has been read so far.
    const std::size_t to = i + 1 < marks_.size() ? marks_[i + 1] : program_.out().size();
    return program_.out().substr(marks_[i], to - marks_[i]);
}

}  // namespace qztest
