#include "demo_operator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace demo_symbols {

demo_step::demo_step(const demo_operator* o, demo_args a, int ln, oper_flag f, const char* script_name)
    : op(o), args(std::move(a)), line(ln), flag(f), script{} {
    if (script_name != nullptr) std::strncpy(script, script_name, sizeof script - 1);
}

namespace {

// The answers of the step that runs on this thread, and how many its questions took.
struct running_answers {
    const demo_step* step;
    size_t taken;
};
thread_local running_answers* running = nullptr;

}  // namespace

bool demo_step::operator()() const {
    running_answers mine{this, 0};
    // Steps may run steps (a script runner inside a script): each has its own answers.
    running_answers* outer = running;
    running = &mine;
    const bool ok = (*op)(args);
    running = outer;
    for (size_t i = mine.taken; i < answers.size(); ++i)
        std::printf("%s, %d: no question took the line \"%s\"\n", script, answers[i].line, answers[i].text.c_str());
    return ok;
}

int demo_script_answer(char* line, size_t size) {
    if (running == nullptr) return -1;
    if (line == nullptr || size == 0) return 0;
    const std::vector<demo_answer_line>& a = running->step->answers;
    if (running->taken >= a.size()) return 0;
    const std::string& text = a[running->taken++].text;
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(line, text.data(), n);
    line[n] = '\0';
    return 1;
}

void demo_report_cast_failure(unsigned index) {
    std::printf("\033[1;31m[QZ DEMO ERR ]");
    std::printf("variable cast[%d] failed!\n", static_cast<int>(index));
    std::printf("[QZ DEMO ERR END]\n\033[0m");
}

} // namespace demo_symbols
