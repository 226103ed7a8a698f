// The framework's own commands: examples, script runners, WaitForMsg, debug
// levels and help.
#include "catalogue.h"
#include "demo_dbg.h"
#include "demo_script.h"

namespace demo_symbols {

// Lists the fixed choices for example_string_fixed. The array is static because the caller keeps
// reading it through the pointer after this returns. The return value is the number of words, so
// it must change together with the array.
int string_vector(char const*** list) {
    static const char* words[] = {"hello", "world"};
    *list = words;
    return 2;
}

namespace {

// Has the same signature as string_vector, so both can be handed to demo_string<demo_list_func>.
int module_names(char const*** list) { return demo_dbg::all_module_name(list); }

// Turns the debug level table into a name-to-value descriptor. The 6 stands in the template
// argument, the array and the loop, and demo_dbg::level_names must have at least that many
// entries. Just the name pointers are copied, not the text.
demo_string_value<unsigned int, 6> level_names_desc() {
    std::pair<const char*, unsigned int> table[6];
    for (unsigned i = 0; i < 6; ++i) table[i] = {demo_dbg::level_names[i].name, demo_dbg::level_names[i].value};
    return demo_string_value<unsigned int, 6>("debug level name.", table);
}

// The entry count must equal the 4 in demo_string_value<_enum, 4> at example_enum.
constexpr std::pair<const char*, _enum> example_table[4] = {
    {"EXAMPLE_1", EXAMPLE_1}, {"EXAMPLE_2", EXAMPLE_2}, {"EXAMPLE_3", EXAMPLE_3}, {"EXAMPLE_OTHER", EXAMPLE_OTHER}};

} // namespace

// Descriptors follow the handler and help text in the order of the handler's parameters. The three
// built first are shared by several commands.
void register_framework() {
    using namespace kinds;
    const demo_string<demo_list_func> module_name("module name", module_names);
    const demo_dirpath script_dir("enter a qzdemo script dirpath.");
    // The final false leaves the upper bound out, so the largest count accepted is 0xFFFFFFFE.
    const demo_type<unsigned int> loop_times("loop times.", 0u, 0xFFFFFFFFu, 1u, false);

    // Shows both kinds of bound: false gives arg0 -8 to 7 and arg1 0 to 15, while true lets arg2
    // be 255 or 256 and arg3 be 0 or 1.
    cmd("example_args", demo_example_args,
        "\tshow example: read args.\n\targ0 range [-8,8)\n\targ1 range [0,16)\n\targ2 range [255,256]\n\targ3 range [0,1]\n",
        demo_type<signed char>("arg0", -8, 8, 1, false), demo_type<short>("arg1", 0, 16, 1, false),
        demo_type<int>("arg2", 255, 256, 1, true), demo_type<unsigned char>("arg3", 0, 1, 1, true));
    // Field descriptors go in the order a, b, c. With false, b stops at 254; with true, c may be
    // 1.
    cmd("example_struct", demo_example_struct, "\tshow example: read struct.\n\tread struct_foo.\n",
        demo_struct<_struct>(demo_type<unsigned int>("struct_foo.a", 0u, 0xFFFFFFFFu, 1u, false),
                             demo_type<unsigned char>("struct_foo.b", 0, 255, 1, false),
                             demo_type<unsigned char>("struct_foo.c", 0, 1, 1, true)));
    cmd("example_string_fixed", demo_example_string, "\tshow example: read string.\n",
        demo_string<demo_list_func>("string input.", string_vector));
    // Same handler as example_string_fixed; just the descriptor differs, a pattern here instead of
    // a word list.
    cmd("example_string_wildcard", demo_example_string, "\tshow example: read string.\n",
        demo_string<char const*>("string input.", "*AB*CD*"));
    cmd("example_enum", demo_example_string_value, "\tshow example: enum value.\n",
        demo_string_value<_enum, 4>("example enum.", example_table));
    cmd("example_filepath", demo_example_filepath, "\tshow example: filepath.\n", demo_filepath("filename.", "*.txt"));
    cmd("runscript", demo_runscript, "\tload qzdemo script to execute.\n",
        demo_filepath("enter a qzdemo script filename.", "*.script"));
    cmd("autorun_scriptdir_with_times", demo_autorunscriptdir_times,
        "\tload qzdemo script dir to execute script one by one.\n", script_dir, loop_times);
    cmd("autorun_scriptdir_with_times_backgroud", demo_autorunscriptdir_times_backgroud,
        "\tload qzdemo script dir backgroud to execute script one by one.\n", script_dir, loop_times,
        demo_string<char const*>("log file name", "*.log"));
    cmd("ShowMsgBox", demo_script_show_msg_box, "\tDemo Script Function: ShowMsgBox.\n",
        DEMO_STRING("message, [Enter]->\\n"));
    cmd("Sleep", demo_script_sleep, "\tDemo Script Function: Sleep.\n",
        demo_type<unsigned int>("sleep time, in second.", 0u, 0xFFFFFFFFu, 1u, false));
    cmd("WaitForMsg", demo_script_wait_for_msg, "\tDemo Script Function: WaitForMsg.\n",
        DEMO_STRING("The Message was wait for."),
        demo_type<unsigned int>("timeout, in second.", 0u, 0xFFFFFFFFu, 1u, false));
    cmd("qzdbg_set_level", demo_dbg::set_debug_level, "\tqzdbg_set_level [module] [level]\n", module_name,
        level_names_desc());
    cmd("qzdbg_dump_message", demo_dbg::dump_module_message,
        "\tqzdbg_dump_message [module]\n\tfor example: qzdbg_dump_message aout\n", module_name);
}

void register_help() {
    cmd("help", demo_exec_help, "\tshow function info message.\n", demo_cmd_name("enter a cmd for help message"));
}

} // namespace demo_symbols
