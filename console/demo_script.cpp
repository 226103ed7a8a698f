// 64-bit directory offsets: a 32-bit readdir stops early on file systems with large ones.
#define _FILE_OFFSET_BITS 64

#include "demo_script.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "copywriter.h"
#include "demo_operator.h"
#include "qzsim/qzsim.h"

namespace demo_symbols {

namespace {

bool is_line_end(char c) { return c == '\r' || c == '\n'; }

// Text up to the next quote, at least one character (what "%[^']" accepts).
bool take_unquoted(std::string_view& s, std::string& out) {
    std::size_t q = s.find('\'');
    std::size_t n = q == std::string_view::npos ? s.size() : q;
    if (n == 0) return false;
    out.assign(s.substr(0, n));
    s.remove_prefix(n);
    return true;
}

bool take_char(std::string_view& s, char c) {
    if (s.empty() || s.front() != c) return false;
    s.remove_prefix(1);
    return true;
}

void skip_space(std::string_view& s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
}

// @'%NAME' = 'VALUE' (white space of any kind around the '='; the rest is ignored).
void parse_variable(script_line& out) {
    std::string_view s = out.body;
    std::string name, value;
    bool ok = take_char(s, '@') && take_char(s, '\'') && take_char(s, '%') && take_unquoted(s, name) &&
              take_char(s, '\'');
    if (ok) {
        skip_space(s);
        ok = take_char(s, '=');
        skip_space(s);
        ok = ok && take_char(s, '\'') && take_unquoted(s, value);
    }
    out.kind = script_line_kind::variable;
    if (!ok || name.size() > script_var_name_max || value.size() > script_var_value_max) {
        out.kind = script_line_kind::malformed;
        out.error = "can't parser [" + out.body + "] failed!\n";
        // An over-long part is reported with its line, like every other load error.
        out.report_line = ok;
        return;
    }
    out.name = std::move(name);
    out.words.push_back(std::move(value));
}

// 'MESSAGE':'TIMEOUT' right after the colon.
bool parse_wait(std::string_view rest, script_line& out) {
    std::string msg, timeout;
    bool ok = take_char(rest, '\'') && take_unquoted(rest, msg) && take_char(rest, '\'') && take_char(rest, ':') &&
              take_char(rest, '\'') && take_unquoted(rest, timeout);
    if (!ok || msg.size() > script_message_max || timeout.size() > script_timeout_max) return false;
    out.words = {std::move(msg), std::move(timeout)};
    return true;
}

void replace_all(std::string& s, std::string_view from, std::string_view to) {
    for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
}

}  // namespace

script_line parse_script_line(std::string_view text) {
    script_line out;
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return out;  // only blanks: nothing to do
    out.body.assign(text.substr(first));
    const std::string& b = out.body;
    if (is_line_end(b[0])) return out;
    if (b.compare(0, 2, "//") == 0) {
        out.kind = script_line_kind::comment;
        return out;
    }
    if (b[0] == '@') {
        parse_variable(out);
        return out;
    }
    static constexpr struct {
        const char* key;
        script_line_kind kind;
    } keywords[] = {
        {"ShowMsgBox:", script_line_kind::show_msg_box}, {"Sleep:", script_line_kind::sleep},
        {"InputMsgBox:", script_line_kind::input_msg_box}, {"WaitForMsg:", script_line_kind::wait_for_msg},
        {"EnterStr:", script_line_kind::question},         {"TestVBI:", script_line_kind::question},
    };
    for (const auto& k : keywords) {
        if (b.find(k.key) == std::string::npos) continue;
        out.kind = k.kind;
        std::size_t colon = b.find(':');
        out.name = b.substr(0, colon);
        std::string rest = b.substr(colon + 1);
        switch (k.kind) {
        case script_line_kind::show_msg_box:
            replace_all(rest, "[Enter]", "\n");
            if (rest.size() > script_message_max) {
                out.kind = script_line_kind::malformed;
                out.error = "message too long (at most 255 characters)\n";
            }
            out.words.push_back(std::move(rest));
            break;
        case script_line_kind::sleep: out.words.push_back(std::move(rest)); break;
        case script_line_kind::wait_for_msg:
            if (!parse_wait(rest, out)) {
                out.kind = script_line_kind::malformed;
                out.error = "WaitForMsg Parser failed!(" + std::string(text) + ")\n";
            }
            break;
        default: break;
        }
        return out;
    }
    out.kind = script_line_kind::command;
    return out;
}

std::string expand_script_line(std::string_view body, const script_vars& vars, std::vector<std::string>* missing) {
    std::string out;
    std::size_t i = 0;
    while (i < body.size() && body[i] != '\n') {
        if (body[i] != '%') {
            out.push_back(body[i++]);
            continue;
        }
        std::size_t end = i + 1;
        while (end < body.size() && body[end] != ' ' && !is_line_end(body[end])) ++end;
        std::string name(body.substr(i + 1, end - i - 1));
        auto it = vars.find(name);
        if (it != vars.end()) {
            out += it->second;
        } else if (missing) {
            missing->push_back(name);
        }
        i = end;
    }
    return out;
}

namespace {

// One byte of an answer from the terminal, upper-cased; false when the terminal has
// nothing more to give (end of input or an error other than an interruption).
bool read_answer(int* key) {
    for (;;) {
        unsigned char c;
        ssize_t n = ::read(DEMO_STDIN, &c, 1);
        if (n == 1) {
            *key = std::toupper(c);
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

// "Y" loads the following lines, "N" or Enter skips them up to the next "//" line. With no
// terminal to answer, the lines are skipped.
bool ask_skip(const std::string& question) {
    for (;;) {
        demo_printf("%s ? Y(es) or N(o)\n", question.c_str());
        int key;
        if (!read_answer(&key)) return true;
        if (key == 'Y') return false;
        if (key == 'N' || key == '\n') return true;
    }
}

class script_loader {
public:
    script_loader(demo_exec& table, step_list& list, const char* base, bool unattended)
        : table_(table), list_(list), base_(base ? base : ""), unattended_(unattended) {}

    bool load(std::string_view text) {
        while (!text.empty()) {
            std::size_t nl = text.find('\n');
            std::size_t take = nl == std::string_view::npos ? text.size() : nl + 1;
            if (!next_line(text.substr(0, take))) return false;
            text.remove_prefix(take);
        }
        return true;
    }

    // One line as read, its newline included; false when the load fails at it.
    bool next_line(std::string_view raw) { return line(raw, ++line_no_); }

private:
    bool fail(const std::string& echo, int line_no) {
        demo_printf("load:%s\n", echo.c_str());
        demo_printf("load failed at: %s, %d\n", base_, line_no);
        return false;
    }

    bool line(std::string_view raw, int line_no) {
        std::string_view content = raw;
        if (!content.empty() && content.back() == '\n') content.remove_suffix(1);
        // A line must fit the 512-byte line buffer with its newline.
        if (content.size() >= script_line_max) return fail(std::string(content.substr(0, script_line_max)), line_no);

        script_line l = parse_script_line(raw);
        switch (l.kind) {
        case script_line_kind::empty: return true;
        case script_line_kind::comment:
            skip_ = false;
            answer_to_ = nullptr;
            return true;
        default: break;
        }
        if (skip_) return true;

        std::unique_ptr<demo_step> step;
        std::string echo;
        if (l.kind == script_line_kind::command && answer_to_ && take_answer(l.body, line_no)) return true;
        answer_to_ = nullptr;
        switch (l.kind) {
        case script_line_kind::variable: vars_[l.name] = l.words[0]; return true;
        case script_line_kind::question: skip_ = ask_skip(l.name); return true;
        case script_line_kind::malformed:
            demo_printf("%s", l.error.c_str());
            if (!l.report_line) return false;
            return fail(l.body, line_no);
        case script_line_kind::input_msg_box: return fail(l.body, line_no);
        case script_line_kind::show_msg_box:
            if (unattended_) return true;
            echo = l.name + " " + l.words[0];
            step = keyword_step(l, line_no, oper_flag_msgbox);
            break;
        case script_line_kind::sleep:
            echo = l.name + " " + l.words[0];
            step = keyword_step(l, line_no, oper_flag_none);
            break;
        case script_line_kind::wait_for_msg:
            echo = l.name + " " + l.words[0] + " " + l.words[1];
            step = keyword_step(l, line_no, oper_flag_none);
            break;
        default: step = command_step(l.body, line_no, echo); break;
        }
        demo_printf("load:%s\n", echo.c_str());
        if (!step) {
            demo_printf("load failed at: %s, %d\n", base_, line_no);
            return false;
        }
        list_.push_back(std::move(step));
        // The lines after a command that asks, up to the next command, are its answers.
        if (list_.back()->op->asks) answer_to_ = list_.back().get();
        skip_ = false;
        return true;
    }

    // A line after a step that asks: its answer, unless the line names a command.
    bool take_answer(const std::string& body, int line_no) {
        std::vector<std::string> missing;
        std::string text = expand_script_line(body, vars_, &missing);
        demo_args words = demo_split_words(text);
        if (!words.empty() && table_.find(words[0]) != nullptr) return false;
        while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) text.pop_back();
        for (const auto& m : missing) demo_printf("var:%s not found!\n", m.c_str());
        demo_printf("load:%s\n", text.c_str());
        answer_to_->answers.push_back({line_no, std::move(text)});
        return true;
    }

    std::unique_ptr<demo_step> keyword_step(const script_line& l, int line_no, oper_flag flag) {
        const demo_operator* op = table_.find(l.name);
        if (op == nullptr) return nullptr;
        demo_args args = l.words;
        args.resize(op->arity);
        return op->exuviate(args, base_, line_no, flag);
    }

    std::unique_ptr<demo_step> command_step(const std::string& body, int line_no, std::string& echo) {
        std::vector<std::string> missing;
        echo = expand_script_line(body, vars_, &missing);
        for (const auto& m : missing) demo_printf("var:%s not found!\n", m.c_str());
        if (echo.size() > script_expanded_max) {
            demo_printf("line of %zu characters after variable expansion, at most %zu\n", echo.size(),
                        script_expanded_max);
            // Shown cut, so that the echo still ends its own line.
            echo = echo.substr(0, script_expanded_max) + "...";
            return nullptr;
        }
        demo_args words = demo_split_words(echo);
        const demo_operator* op = table_.find(words.empty() ? std::string() : words[0]);
        if (op == nullptr) return nullptr;
        demo_args args(words.size() > 1 ? words.begin() + 1 : words.end(), words.end());
        args.resize(op->arity);
        return op->exuviate(args, base_, line_no, oper_flag_none);
    }

    demo_exec& table_;
    step_list& list_;
    const char* base_;
    bool unattended_;
    bool skip_ = false;
    demo_step* answer_to_ = nullptr;  // the step that asks, while its answers follow
    int line_no_ = 0;
    script_vars vars_;
};

}  // namespace

bool load_script_text(demo_exec& table, step_list& list, std::string_view text, const char* base, bool unattended) {
    script_loader loader(table, list, base, unattended);
    return loader.load(text);
}

bool demo_exec::loadscript(step_list& list, const char* path, bool unattended) {
    if (path == nullptr) return false;
    // Only a regular file: a FIFO would hold the console, a folder or a device is no script.
    std::string why;
    FILE* f = qzsim::fopen_regular(path, &why);
    if (f == nullptr) {
        demo_printf("cannot open script %s\n", why.c_str());
        return false;
    }
    const char* slash = std::strrchr(path, '/');
    script_loader loader(*this, list, slash ? slash + 1 : path, unattended);
    // Line by line, never more than one line buffer past the line's limit, so that an
    // endless file without newlines fails at its first line instead of filling memory.
    bool ok = true;
    std::string raw;
    for (int c = 0; ok && c != EOF;) {
        raw.clear();
        while ((c = std::getc(f)) != EOF) {
            raw.push_back(static_cast<char>(c));
            if (c == '\n' || raw.size() > script_line_max) break;
        }
        if (std::ferror(f)) ok = false;
        else if (!raw.empty()) ok = loader.next_line(raw);
    }
    std::fclose(f);
    return ok;
}

// ---------------------------------------------------------------- runners

namespace {
// Scripts running inside one another through any runner ("runscript", the folder runners);
// a script that runs itself, or its own folder, stops here instead of overflowing the stack.
constexpr int runscript_depth_max = 16;
int runscript_depth = 0;

// Holds one level of nesting while a runner runs; refused() when the bound is reached.
class nesting {
public:
    nesting(const char* runner, const char* path) {
        if (runscript_depth >= runscript_depth_max) {
            demo_printf("%s %s refused: scripts nested %d deep, at most %d\n", runner, path ? path : "",
                        runscript_depth + 1, runscript_depth_max);
            refused_ = true;
            return;
        }
        ++runscript_depth;
    }
    ~nesting() {
        if (!refused_) --runscript_depth;
    }
    nesting(const nesting&) = delete;
    nesting& operator=(const nesting&) = delete;
    bool refused() const { return refused_; }

private:
    bool refused_ = false;
};
}  // namespace

int demo_runscript(const char* path) {
    nesting level("runscript", path);
    if (level.refused()) return 0;
    step_list steps;
    if (!demo_exec::instance().loadscript(steps, path, false)) return 0;
    // Retry starts again after the last message box that was passed or ignored.
    std::size_t resume = 0;
    std::size_t i = 0;
    while (i < steps.size()) {
        const demo_step& step = *steps[i];
        if (step()) {
            if (step.flag & 1) resume = i + 1;
            ++i;
            continue;
        }
        for (;;) {
            std::printf("next (A(bort)/R(etry)/I(gnore))?\n");
            std::fflush(stdout);
            int key;
            // Nobody left to answer: stop as on Abort rather than ask for ever.
            if (!read_answer(&key) || key == 'A') return 0;
            if (key == 'R') {
                i = resume;
                break;
            }
            if (key == 'I' || key == '\n') {
                if (step.flag & 1) resume = i + 1;
                ++i;
                break;
            }
        }
    }
    return 1;
}

namespace {

// Loads every *.script entry of dir, in the directory's own order, into one list.
// 0 when the directory can't be opened, -1 when a script fails to load, else 1.
int load_dir(const char* dir, step_list& steps) {
    DIR* d = ::opendir(dir);
    if (d == nullptr) {
        std::printf("opendir (%s) failed!\n", dir);
        return 0;
    }
    const demo_filepath script_file("", "*.script");
    while (struct dirent* e = ::readdir(d)) {
        std::string path = std::string(dir) + "/" + e->d_name;
        if (!demo_wildcard_match("*.script", e->d_name) || !script_file.valied(path.c_str())) continue;
        demo_printf("start parser %s...\n", path.c_str());
        bool ok = demo_exec::instance().loadscript(steps, path.c_str(), true);
        demo_printf("done!\n");
        if (!ok) {
            std::printf("loadscript failed! please check!\n");
            ::closedir(d);
            return -1;
        }
    }
    ::closedir(d);
    return 1;
}

void wait_key() {
    int key;
    (void)read_answer(&key);
}

// Runs every step `times` times; a failing step is reported and the run goes on. `report`
// prints the failure line on its channel.
template <class Report>
void run_passes(const step_list& steps, unsigned int times, Report report) {
    for (unsigned int t = 0; t < times; ++t)
        for (const auto& s : steps)
            if (!(*s)()) report(*s);
}

}  // namespace

int demo_autorunscriptdir_times(const char* dir, unsigned int times) {
    nesting level("autorun_scriptdir_with_times", dir);
    if (level.refused()) return 0;
    step_list steps;
    int r = load_dir(dir, steps);
    if (r <= 0) return 0;
    demo_printf("all file load done! press any key to start loop %u times\n", times);
    wait_key();
    run_passes(steps, times, [](const demo_step& s) {
        demo_printf("[%s] autorun failed at:%s %d\n", "demo_autorunscriptdir_times", s.script, s.line);
    });
    return 1;
}

int demo_autorunscriptdir_times_backgroud(const char* dir, unsigned int times, const char* log) {
    nesting level("autorun_scriptdir_with_times_backgroud", dir);
    if (level.refused()) return 0;
    step_list steps;
    int r = load_dir(dir, steps);
    if (r <= 0) return 0;
    // The log is a stream: a FIFO that a reader holds may take it, but the open never waits.
    std::string why;
    int log_fd = qzsim::open_output(log ? log : "", O_APPEND, &why, true);
    if (log_fd < 0) {
        std::printf("open logfile failed!\n%s\n", why.c_str());
        return 0;
    }
    std::printf("all file load done! press any key to drop loop to backgroud %u times\n", times);
    wait_key();
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child < 0) {
        std::printf("fork failed!(%s)\n", std::strerror(errno));
        ::close(log_fd);
        return 0;
    }
    if (child > 0) {
        int status;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        ::close(log_fd);
        return 1;
    }
    // First child: leave at once so the console's wait ends; the grandchild runs on.
    if (::fork() != 0) ::_exit(0);

    int p[2];
    if (::pipe(p) != 0) ::_exit(1);
    ::dup2(p[1], 1);
    ::dup2(p[1], 2);
    ::close(p[1]);
    if (copywriter::create(p[0], log_fd) != 0) ::_exit(1);
    copywriter::obj->prefix = copywriter::prefix_time | copywriter::prefix_pid;
    run_passes(steps, times, [](const demo_step& s) {
        std::printf("[%s] autorun failed at:%s %d\n", "demo_autorunscriptdir_times_backgroud", s.script, s.line);
        std::fflush(stdout);
    });
    std::fflush(nullptr);
    // Let the pump copy everything into the log before it is closed.
    int null_fd = ::open("/dev/null", O_WRONLY);
    demo_pump_finish(null_fd, null_fd, 5000);
    ::fsync(log_fd);
    ::close(log_fd);
    // A copy of the console: its static objects belong to the console process.
    ::_exit(0);
}

int demo_script_sleep(unsigned int secs) {
    ::sleep(secs);
    return 1;
}

int demo_script_show_msg_box(const char* message) {
    std::printf("%s\n", message);
    return 0;
}

int demo_example_args(signed char a0, short a1, int a2, unsigned char a3) {
    std::printf("%ld %ld %ld %d\n", static_cast<long>(a0), static_cast<long>(a1), static_cast<long>(a2), a3);
    return 1;
}

int demo_example_struct(_struct s) {
    std::printf("a %u, b %d c %d\n", s.a, s.b, s.c);
    return 1;
}

int demo_example_string(const char* s) {
    std::printf("demo_string: %s\n", s);
    return 1;
}

int demo_example_string_value(_enum e) {
    std::printf("string value:%d\n", static_cast<int>(e));
    return 1;
}

int demo_example_filepath(const char* path) {
    std::printf("filepath:%s\n", path);
    return 1;
}

}  // namespace demo_symbols
