// Feeds arbitrary script text to the loader: every line kind, variables, keyword lines and
// over-long parts, against a small command table. Nothing is run; the questions see the end
// of their input.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "copywriter.h"
#include "demo_operator.h"
#include "demo_script.h"

using namespace demo_symbols;

namespace {

int two(unsigned int, unsigned char) { return 1; }
int text(const char*) { return 1; }
int none() { return 1; }
int names(char const*** list) {
    static const char* w[] = {"hello", "world"};
    *list = w;
    return 2;
}

// Operators live for the process; keep them reachable beside the table.
demo_operator* operators[8];

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Loader messages and questions use the console's descriptors 3 and 4.
    int null_fd = ::open("/dev/null", O_RDWR);
    ::dup2(null_fd, 3);
    ::dup2(null_fd, 4);
    ::dup2(null_fd, 1);  // conversion error blocks; libFuzzer reports on standard error
    const demo_type<unsigned int> u32("QZ_U32.", 0, 0xFFFFFFFF, 1, false);
    const demo_type<unsigned char> u8("QZ_U8.", 0, 255, 1, false);
    const demo_string<char const*> str("QZ_SRTING.");
    operators[0] = demo_export_api("two", two, nullptr, u32, u8);
    operators[1] = demo_export_api("text", text, nullptr, demo_string<char const*>("pattern.", "*AB*CD*"));
    operators[2] = demo_export_api("file", text, nullptr, demo_filepath("file.", "*.txt"));
    operators[3] = demo_export_api("list", text, nullptr, demo_string<demo_list_func>("list.", names));
    operators[4] = demo_export_api0("none", none, nullptr);
    operators[5] = demo_export_api("Sleep", demo_script_sleep, nullptr, u32);
    operators[6] = demo_export_api("ShowMsgBox", demo_script_show_msg_box, nullptr, str);
    operators[7] = demo_export_api("WaitForMsg", demo_script_wait_for_msg, nullptr, str, u32);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the unattended flag, so both paths are explored; the rest is the
    // script.
    bool unattended = data[0] & 1;
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    step_list steps;
    load_script_text(demo_exec::instance(), steps, text, "fuzz.script", unattended);
    for (const auto& s : steps) {
        if (s->args.size() != s->op->arity) __builtin_trap();
    }
    return 0;
}
