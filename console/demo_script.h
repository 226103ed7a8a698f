// Script files: the line parser, the loader (demo_exec::loadscript) and the runners, with
// the bodies of the script keyword commands and of the framework's example commands.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "demo_descriptor.h"
#include "demo_exec.h"

namespace demo_symbols {

// ---------------------------------------------------------------- line parser

// Limits of one script line and of its parts.
constexpr std::size_t script_line_max = 511;       // characters of a line, its newline included
constexpr std::size_t script_var_name_max = 63;
constexpr std::size_t script_var_value_max = 255;
constexpr std::size_t script_message_max = 255;
constexpr std::size_t script_timeout_max = 63;
constexpr std::size_t script_expanded_max = 511;

enum class script_line_kind {
    empty,          // first character (after spaces) is CR or LF, or nothing at all
    comment,        // "//": ignored, ends a skip
    variable,       // @'%NAME' = 'VALUE'
    show_msg_box,   // ...ShowMsgBox:message
    sleep,          // ...Sleep:seconds
    input_msg_box,  // not supported
    wait_for_msg,   // ...WaitForMsg:'MESSAGE':'TIMEOUT'
    question,       // ...EnterStr: or ...TestVBI:
    command,        // a command line
    malformed,      // a variable or WaitForMsg line that does not parse, or a part too long
};

// One line, classified; pure function of its text (the line as read, newline included).
struct script_line {
    script_line_kind kind = script_line_kind::empty;
    std::string body;   // the line from its first non-space character
    std::string name;   // keyword lines: text before the first ':'; variable: the name
    std::vector<std::string> words;  // the step's argument words (variable: {value})
    std::string error;  // malformed lines: the message to print
    bool report_line = true;  // malformed lines: also name the line in "load failed at"
};

script_line parse_script_line(std::string_view text);

// Expands %NAME references of a command line (from its first non-space character, up to
// its newline). Unknown names are reported through `missing` and expand to nothing.
using script_vars = std::map<std::string, std::string>;
std::string expand_script_line(std::string_view body, const script_vars& vars,
                               std::vector<std::string>* missing);

// Loads script text that is already in memory (the loader reads the file, then calls this);
// `base` names the script in steps and messages. Same result as demo_exec::loadscript.
bool load_script_text(demo_exec& table, step_list& list, std::string_view text, const char* base,
                      bool unattended);

// ---------------------------------------------------------------- runners

// runscript: once, asking Abort/Retry/Ignore when a step fails. 0 when the load fails or
// the run was aborted, otherwise 1.
int demo_runscript(const char* path);
// autorun_scriptdir_with_times: every *.script of dir, `times` passes, no questions.
int demo_autorunscriptdir_times(const char* dir, unsigned int times);
// autorun_scriptdir_with_times_backgroud: the same in a detached process logging to `log`.
int demo_autorunscriptdir_times_backgroud(const char* dir, unsigned int times, const char* log);

// Keyword command bodies.
int demo_script_sleep(unsigned int secs);
int demo_script_show_msg_box(const char* message);

// Example command bodies.
int demo_example_args(signed char a0, short a1, int a2, unsigned char a3);
int demo_example_struct(_struct s);
int demo_example_string(const char* s);
int demo_example_string_value(_enum e);
int demo_example_filepath(const char* path);

}  // namespace demo_symbols
