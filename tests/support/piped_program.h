// Runs a program with its standard output and error on pipes, read while it runs: wait for a
// text, signal it, then read what reached the pipe. (A pseudo-terminal would hide how the
// program buffers its output; a harness reads it through a pipe.)
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qztest {

class PipedProgram {
public:
    // Starts args[0] (a path, or a program name found with program_path) in a process group of
    // its own, with `env` added to the environment and standard input on a pipe.
    explicit PipedProgram(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {});
    ~PipedProgram();  // kills the program's group if it still runs
    PipedProgram(const PipedProgram&) = delete;
    PipedProgram& operator=(const PipedProgram&) = delete;

    bool started() const { return pid_ > 0; }
    // Whether the running program has a file whose path holds `path_part` mapped (what it loaded).
    bool maps(std::string_view path_part) const;
    const std::string& error() const { return error_; }

    // Writes to the program's standard input; close_input() gives it the end of input.
    bool write_input(std::string_view text);
    void close_input();

    // Reads until `text` has appeared in standard output at or after `from`; true when seen
    // before `timeout_ms`.
    bool wait_for(std::string_view text, int timeout_ms = 5000, size_t from = 0);
    const std::string& out() const { return out_; }
    const std::string& err() const { return err_; }

    void signal(int sig);
    // Waits for the end of the program and of its output: its exit status, 128+signal when a
    // signal ended it, -1 on time-out (then the group is killed).
    int wait_exit(int timeout_ms = 5000);

private:
    // Reads what is there, waiting up to `wait_ms` for something; false once both pipes ended.
    bool read_some(int wait_ms);
    pid_t pid_ = -1;
    int in_ = -1, out_fd_ = -1, err_fd_ = -1;
    bool reaped_ = false;
    int status_ = -1;
    std::string out_, err_, error_;
};

}  // namespace qztest
