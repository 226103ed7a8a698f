/*
 * Runs a program on a pseudo-terminal of its own and acts as the operator at the master side,
 * sending keys and collecting what is printed. This process keeps the slave side open as well, so
 * the terminal's settings can be read at any moment, even after the program has ended. The
 * program's end is therefore learnt from waitpid() and not from an end of file on the master.
 * Output is read while a call waits or while keys are held up.
 */
#include "pty_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qztest.h"

namespace qztest {

namespace {
using clock_type = std::chrono::steady_clock;
}  // namespace

// Flags and control characters in hex, so that two settings can be compared as plain strings; the
// line speeds are not part of it.
std::string termios_text(const struct termios& t) {
    std::string s;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%x:%x:%x:%x", static_cast<unsigned>(t.c_iflag), static_cast<unsigned>(t.c_oflag),
                  static_cast<unsigned>(t.c_cflag), static_cast<unsigned>(t.c_lflag));
    s = buf;
    for (unsigned i = 0; i < NCCS; ++i) {
        std::snprintf(buf, sizeof buf, ":%x", static_cast<unsigned>(t.c_cc[i]));
        s += buf;
    }
    return s;
}

PtyProgram::PtyProgram(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
    const std::string exe = resolve_program(args, error_);
    if (exe.empty()) return;
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The slave can be opened only after grantpt() and unlockpt().
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        error_ = std::string("pseudo-terminal: ") + std::strerror(errno);
        return;
    }
    const char* name = ptsname(master_);
    // O_NOCTTY keeps the terminal from becoming the test's own controlling terminal.
    slave_ = name ? ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    if (slave_ < 0) {
        error_ = std::string("pseudo-terminal slave: ") + std::strerror(errno);
        return;
    }
    struct winsize ws {};
    ws.ws_row = 24;
    ws.ws_col = 80;
    // Size and initial settings are dealt with before the fork, so the program finds 24 by 80 from
    // its start and initial_ holds nothing it changed.
    ioctl(slave_, TIOCSWINSZ, &ws);
    initial_ = settings_text();

    ExecVectors ev(args, env);

    pid_ = fork();
    if (pid_ == 0) {
        // TIOCSCTTY needs a session leader without a terminal, which setsid() provides; it also
        // makes the child lead its own process group.
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        exec_in_child("pty_runner", exe, ev, slave_, slave_, slave_, {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP});
    }
    if (pid_ < 0) error_ = std::string("fork: ") + std::strerror(errno);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyProgram::~PtyProgram() {
    if (pid_ > 0 && !reaped_) {
        kill(-pid_, SIGKILL);
        // The group does not exist until the child has run setsid(); this second kill reaches a
        // child that has not got that far.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
}

void PtyProgram::write_keys(std::string_view keys) {
    auto end = clock_type::now() + std::chrono::seconds(5);
    while (!keys.empty() && master_ >= 0) {
        ssize_t w = ::write(master_, keys.data(), keys.size());
        if (w > 0) {
            keys.remove_prefix(static_cast<size_t>(w));
            continue;
        }
        // A full terminal (EAGAIN) is tried again for up to 5 seconds in all; after that the
        // remaining keys are dropped without a report.
        if (w < 0 && errno != EAGAIN && errno != EINTR) return;
        if (ms_left(end) == 0) return;
        read_some(10);  // the program may be waiting for us to take its output
    }
}

void PtyProgram::read_some(int wait_ms) {
    if (master_ < 0) return;
    struct pollfd p {master_, POLLIN, 0};
    if (poll(&p, 1, wait_ms) <= 0) return;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            out_.append(buf, static_cast<size_t>(n));
            continue;
        }
        return;
    }
}

bool PtyProgram::wait_for(std::string_view text, int timeout_ms, size_t from) {
    auto end = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        size_t start = from < out_.size() ? from : out_.size();
        if (out_.find(text, start) != std::string::npos) return true;
        int left = ms_left(end);
        if (left == 0) return false;
        read_some(left < 50 ? left : 50);
    }
}

// Growth of the output restarts the quiet time: with settle(100, 2000), output at 0, 60 and 120 ms
// ends the wait at about 220 ms, and output that keeps coming ends it at about 2000 ms.
void PtyProgram::settle(int quiet_ms, int timeout_ms) {
    auto end = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    auto last = clock_type::now();
    size_t seen = out_.size();
    while (ms_left(end) > 0) {
        read_some(20);
        if (out_.size() != seen) {
            seen = out_.size();
            last = clock_type::now();
        } else if (clock_type::now() - last >= std::chrono::milliseconds(quiet_ms)) {
            return;
        }
    }
}

struct termios PtyProgram::settings() const {
    // Without an open slave the answer is all zeros.
    struct termios t {};
    if (slave_ >= 0) tcgetattr(slave_, &t);
    return t;
}

std::string PtyProgram::settings_text() const { return termios_text(settings()); }

int PtyProgram::wait_exit(int timeout_ms) {
    if (pid_ <= 0) return -1;
    auto end = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    while (!reaped_) {
        int st = 0;
        pid_t r = waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : -1;
            break;
        }
        // On a time-out the program is left running, so a later call can wait again; the
        // destructor kills it if need be.
        if (ms_left(end) == 0) return -1;
        // Reading goes on during the wait, since a program blocked on a full terminal could not
        // exit.
        read_some(20);
    }
    // What the program wrote last may still be on its way through the terminal.
    settle(100, 2000);
    return status_;
}

void PtyProgram::signal(int sig) {
    if (pid_ > 0 && !reaped_) kill(pid_, sig);
}

}  // namespace qztest
