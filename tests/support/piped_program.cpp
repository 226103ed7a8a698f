/*
 * Starts a program on three pipes and gathers its output and errors into two strings. No thread
 * reads in the background: the pipes are drained while a wait runs, so the strings stand still
 * between waits. A descriptor of -1 means closed, a pid_ of -1 means not started, and reaped_
 * keeps a pid that was already collected from being signalled or waited for again.
 */
#include "piped_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>

#include "qztest.h"

namespace qztest {

namespace {
using clock_type = std::chrono::steady_clock;
}  // namespace

PipedProgram::PipedProgram(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
    const std::string exe = resolve_program(args, error_);
    if (exe.empty()) return;
    ExecVectors ev(args, env);
    int in[2], out[2], err[2];
    // Without O_CLOEXEC the program would inherit the write end of its own input and so would not
    // see the end of input when close_input() closes ours.
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        exec_in_child("PipedProgram", exe, ev, in[0], out[1], err[1], {SIGPIPE, SIGINT});
    }
    // The child's ends are closed here too: while this process held a write end, read() could not
    // report the end of the output.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    in_ = in[1];
    out_fd_ = out[0];
    err_fd_ = err[0];
    // The descriptors are members by now, so the destructor closes them after a failed fork.
    if (pid < 0) {
        error_ = std::string("fork: ") + std::strerror(errno);
        return;
    }
    // Parent and child both set the group, so it exists whichever of them runs first, and
    // kill(-pid_) finds it.
    setpgid(pid, pid);
    pid_ = pid;
    fcntl(out_fd_, F_SETFL, fcntl(out_fd_, F_GETFL) | O_NONBLOCK);
    fcntl(err_fd_, F_SETFL, fcntl(err_fd_, F_GETFL) | O_NONBLOCK);
    // A program that stops reading its input must not end the test with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
}

PipedProgram::~PipedProgram() {
    // The negative pid reaches the whole group, helpers of the program included; waitpid() then
    // leaves no zombie behind.
    if (pid_ > 0 && !reaped_) {
        kill(-pid_, SIGKILL);
        while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
        }
    }
    for (int fd : {in_, out_fd_, err_fd_})
        if (fd >= 0) close(fd);
}

bool PipedProgram::write_input(std::string_view text) {
    size_t done = 0;
    while (in_ >= 0 && done < text.size()) {
        // A pipe may take just part of the text, so the loop goes on from `done`.
        ssize_t w = write(in_, text.data() + done, text.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += static_cast<size_t>(w);
    }
    return done == text.size();
}

void PipedProgram::close_input() {
    if (in_ >= 0) close(in_);
    in_ = -1;
}

bool PipedProgram::read_some(int wait_ms) {
    pollfd fds[2];
    int n = 0;
    if (out_fd_ >= 0) fds[n++] = {out_fd_, POLLIN, 0};
    if (err_fd_ >= 0) fds[n++] = {err_fd_, POLLIN, 0};
    if (n == 0) return false;
    if (poll(fds, static_cast<nfds_t>(n), wait_ms) < 0 && errno != EINTR) return false;
    int* fd[2] = {&out_fd_, &err_fd_};
    std::string* sink[2] = {&out_, &err_};
    // Both pipes are tried whatever poll() reported; they are non-blocking, so an empty one
    // answers EAGAIN and stays open for the next call.
    for (int k = 0; k < 2; ++k) {
        while (*fd[k] >= 0) {
            char buf[4096];
            ssize_t r = read(*fd[k], buf, sizeof buf);
            if (r > 0) {
                sink[k]->append(buf, static_cast<size_t>(r));
                continue;
            }
            if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
                close(*fd[k]);
                *fd[k] = -1;
            }
            break;
        }
    }
    return out_fd_ >= 0 || err_fd_ >= 0;
}

bool PipedProgram::maps(std::string_view path_part) const {
    return qztest::maps_contain(std::to_string(pid_), path_part);
}

bool PipedProgram::wait_for(std::string_view text, int timeout_ms, size_t from) {
    auto end = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (out_.size() >= from && out_.find(text, from) != std::string::npos) return true;
        if (ms_left(end) == 0) return false;
        // False means that both pipes have ended or poll() failed; the last search covers what
        // this final read brought.
        if (!read_some(std::min(ms_left(end), 100))) return out_.find(text, from) != std::string::npos;
    }
}

void PipedProgram::signal(int sig) {
    if (pid_ > 0 && !reaped_) kill(pid_, sig);
}

int PipedProgram::wait_exit(int timeout_ms) {
    if (pid_ <= 0) return -1;
    auto end = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    // Output is drained before the exit is awaited, since a program blocked on a full pipe could
    // not end.
    while (read_some(std::min(std::max(ms_left(end), 1), 100)) && ms_left(end) > 0) {
    }
    while (!reaped_) {
        pid_t r = waitpid(pid_, &status_, WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            break;
        }
        if (ms_left(end) == 0) {
            kill(-pid_, SIGKILL);
            while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
            }
            reaped_ = true;
            return -1;
        }
        usleep(10000);
    }
    if (WIFEXITED(status_)) return WEXITSTATUS(status_);
    // A program ended by SIGKILL (9) gives 137.
    if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
    return -1;
}

}  // namespace qztest
