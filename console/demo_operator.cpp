#include "demo_operator.h"

#include <cstdio>
#include <cstring>

namespace demo_symbols {

demo_step::demo_step(const demo_operator* o, demo_args a, int ln, oper_flag f, const char* script_name)
    : op(o), args(std::move(a)), line(ln), flag(f), script{} {
    if (script_name != nullptr) std::strncpy(script, script_name, sizeof script - 1);
}

bool demo_step::operator()() const { return (*op)(args); }

void demo_report_cast_failure(unsigned index) {
    std::printf("\033[1;31m[QZ DEMO ERR ]");
    std::printf("variable cast[%d] failed!\n", static_cast<int>(index));
    std::printf("[QZ DEMO ERR END]\n\033[0m");
}

} // namespace demo_symbols
