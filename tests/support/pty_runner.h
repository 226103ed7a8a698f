// Runs a program on a pseudo-terminal: type keys into it, read what it shows,
// look at the terminal's settings as the program left them.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qztest {

class PtyProgram {
public:
    // Starts args[0] (a path, or a program name found with program_path) with
    // the pseudo-terminal as its controlling terminal and descriptors 0-2, and
    // `env` added to the environment.
    explicit PtyProgram(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {});
    ~PtyProgram();  // kills the program's group if it still runs
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    bool started() const { return pid_ > 0; }
    const std::string& error() const { return error_; }
    pid_t pid() const { return pid_; }

    // Types `keys` as a user would (all of them, in order).
    void write_keys(std::string_view keys);

    // Reads until `text` has appeared in the output at or after `from` (a
    // position in output()); true when seen before `timeout_ms`.
    bool wait_for(std::string_view text, int timeout_ms = 5000, size_t from = 0);
    // Reads until the output has been quiet for `quiet_ms` (or `timeout_ms`).
    void settle(int quiet_ms = 200, int timeout_ms = 5000);

    const std::string& output() const { return out_; }
    size_t mark() const { return out_.size(); }

    // The terminal's current settings, and the same as a text that compares
    // like the output of `stty -g`.
    struct termios settings() const;
    std::string settings_text() const;
    // The settings the terminal had before the program started.
    const std::string& initial_settings_text() const { return initial_; }

    // Waits for the program to end: its exit status, 128+signal when a signal
    // ended it, -1 on time-out. Output still queued is read first.
    int wait_exit(int timeout_ms = 5000);

    // Sends a signal to the program.
    void signal(int sig);

private:
    void read_some(int wait_ms);
    pid_t pid_ = -1;
    int master_ = -1;
    int slave_ = -1;  // kept open here so the settings stay readable after the program ends
    bool reaped_ = false;
    int status_ = -1;
    std::string out_;
    std::string error_;
    std::string initial_;
};

// `stty -g`-like text of a terminal's settings.
std::string termios_text(const struct termios& t);

}  // namespace qztest
