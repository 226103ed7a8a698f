// Runs a built program with a time-out and captures what it printed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "qztest.h"

// Finds built programs, runs them in child processes and collects how they end. A run resolves the
// program and builds argv and envp before the fork; the child then goes through exec_in_child
// while the parent feeds and drains three pipes in one loop, until the child is reaped and its
// outputs are closed, or time runs out. Lookups share one path cache under a mutex. StdinText
// starts no process: it swaps descriptor 0 of the calling process and puts it back.
extern char** environ;

namespace fs = std::filesystem;

namespace qztest {

// Only hits are cached: a program that appears later is still found, but an unknown name walks the
// whole build folder on each call. The lock is held during the walk, so other lookups wait for it.
std::string program_path(const std::string& name) {
    static std::mutex mu;
    // Never freed, so a lookup made while static objects are being destroyed still has a live map.
    static std::map<std::string, std::string>* cache = new std::map<std::string, std::string>;
    std::lock_guard<std::mutex> g(mu);
    auto it = cache->find(name);
    if (it != cache->end()) return it->second;
    std::string found;
    std::string top = build_dir();
    std::error_code ec;
    if (!top.empty()) {
        for (auto i = fs::recursive_directory_iterator(top, fs::directory_options::skip_permission_denied, ec);
             i != fs::recursive_directory_iterator(); i.increment(ec)) {
            if (ec) break;
            // The simulated devices and CMake's own files hold no programs.
            std::string leaf = i->path().filename().string();
            if (i->is_directory(ec) && (leaf == "CMakeFiles" || leaf == "sim-default" || leaf == "Testing")) {
                // Takes effect at the next increment, which then steps over the folder instead of
                // into it.
                i.disable_recursion_pending();
                continue;
            }
            // The execute check passes over a data file that merely has the program's name.
            if (leaf == name && i->is_regular_file(ec) && access(i->path().c_str(), X_OK) == 0) {
                found = i->path().string();
                break;
            }
        }
    }
    if (!found.empty()) (*cache)[name] = found;
    return found;
}

// The cast drops fractions: 2.7 ms left gives 2, and 0.9 ms left already gives 0.
int ms_left(std::chrono::steady_clock::time_point end) {
    auto d = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    return d > 0 ? static_cast<int>(d) : 0;
}

// A process that is gone or may not be inspected yields no lines, and so false.
bool maps_contain(const std::string& pid, std::string_view path_part) {
    std::ifstream in("/proc/" + pid + "/maps");
    std::string line;
    while (std::getline(in, line))
        if (line.find(path_part) != std::string::npos) return true;
    return false;
}

// The condition is tested before the deadline, so it is looked at once even with a time-out of 0,
// and a change during the last sleep still counts.
bool wait_until(const std::function<bool()>& done, int timeout_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (done()) return true;
        if (ms_left(end) == 0) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A path with a slash is not checked here; a wrong one shows up only when execve fails. `error` is
// left alone on success.
std::string resolve_program(const std::vector<std::string>& args, std::string& error) {
    if (args.empty()) {
        error = "no program";
        return "";
    }
    std::string exe = args[0];
    if (exe.find('/') == std::string::npos) exe = program_path(exe);
    if (exe.empty()) error = "no program named " + args[0];
    return exe;
}

ExecVectors::ExecVectors(const std::vector<std::string>& a, const std::map<std::string, std::string>& env)
    : args(a) {
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        // An inherited variable that `env` also names is dropped, so the child sees each such name
        // once: with QZ_SIM in `env`, the old QZ_SIM entry is skipped and the new one added below.
        if (!env.count(kv.substr(0, kv.find('=')))) envs.push_back(kv);
    }
    for (const auto& [k, v] : env) envs.push_back(k + "=" + v);
    // Pointers are taken only once both vectors are complete; a later push_back could move the
    // strings and leave the pointers dangling.
    for (auto& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (auto& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
}

void exec_in_child(const char* who, const std::string& exe, const ExecVectors& ev, int in, int out, int err,
                   std::initializer_list<int> to_default) {
    sigset_t none;
    sigemptyset(&none);
    // A blocked or ignored signal stays so across execve, so both have to be undone here.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int s : to_default) signal(s, SIG_DFL);
    // The copies made by dup2 do not carry close-on-exec, so 0-2 survive execve while the
    // O_CLOEXEC originals close.
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execve(exe.c_str(), ev.argv.data(), ev.envp.data());
    dprintf(2, "%s: cannot run %s: %s\n", who, exe.c_str(), strerror(errno));
    // Reached only when execve failed. _exit skips the exit handlers and stdio buffers inherited
    // from the test process.
    _exit(127);
}

// `fn` works on a copy of the process, so only its result comes back, cut to 8 bits: 256 reads as
// 0. A failed fork gives -1.
int run_in_child(const std::function<int()>& fn, unsigned timeout_s) {
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // SIGALRM is 14 on Linux, so a time-out reads as 142 if `fn` leaves its default action.
        // With 0 no alarm is set.
        alarm(timeout_s);
        _exit(fn());
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

namespace {

int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The flag belongs to the parent's end of the pipe; the child's end stays blocking, as programs
// expect.
void set_nonblock(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

ProgramResult run_program(const std::vector<std::string>& args, const std::string& stdin_text,
                          const std::map<std::string, std::string>& env, int timeout_ms) {
    ProgramResult res;
    if (args.empty()) {
        res.err = "run_program: no program\n";
        return res;
    }
    std::string exe = args[0];
    if (exe.find('/') == std::string::npos) {
        std::string p = program_path(exe);
        if (p.empty()) {
            res.err = "run_program: no program named " + exe + " under the build folder\n";
            return res;
        }
        exe = p;
    }

    ExecVectors ev(args, env);

    // Close-on-exec keeps the parent's ends out of the program. If it inherited in[1], its
    // standard input would never reach its end.
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) {
        res.err = std::string("run_program: pipe: ") + strerror(errno) + "\n";
        return res;
    }
    pid_t pid = fork();
    if (pid == 0) {
        // Its own group lets one kill reach the program and the children it started.
        setpgid(0, 0);
        exec_in_child("run_program", exe, ev, in[0], out[1], err[1], {SIGPIPE, SIGINT});
    }
    // The parent must drop the child's ends, or reading the outputs would never report their end.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (pid < 0) {
        close(in[1]);
        close(out[0]);
        close(err[0]);
        res.err = std::string("run_program: fork: ") + strerror(errno) + "\n";
        return res;
    }
    setpgid(pid, pid);  // also here, so the group exists before any kill below
    set_nonblock(in[1]);
    set_nonblock(out[0]);
    set_nonblock(err[0]);

    // A program that stops reading its input must not kill the test with SIGPIPE.
    struct sigaction ign {}, old {};
    ign.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ign, &old);

    size_t written = 0;
    int wfd = in[1];
    if (stdin_text.empty()) {
        close(wfd);
        wfd = -1;
    }
    int rfd[2] = {out[0], err[0]};
    std::string* sink[2] = {&res.out, &res.err};
    const int64_t deadline = now_ms() + timeout_ms;
    int64_t exited_at = -1;
    int status = 0;
    bool reaped = false;
    for (;;) {
        if (!reaped && waitpid(pid, &status, WNOHANG) == pid) {
            reaped = true;
            exited_at = now_ms();
        }
        if (rfd[0] < 0 && rfd[1] < 0 && reaped) break;
        int64_t now = now_ms();
        // Left-over children that keep the pipes open get a short grace, then go.
        if (reaped && now - exited_at > 500) break;
        if (now >= deadline) {
            res.timed_out = true;
            break;
        }
        pollfd fds[3];
        int n = 0;
        for (int fd : rfd)
            if (fd >= 0) fds[n++] = {fd, POLLIN, 0};
        if (wfd >= 0) fds[n++] = {wfd, POLLOUT, 0};
        // The 20 ms cap brings the loop back to waitpid and the deadline even when the pipes are
        // silent; with no descriptors left it is just a pause.
        int pr = poll(fds, static_cast<nfds_t>(n), 20);
        if (pr < 0 && errno != EINTR) break;
        for (int k = 0; k < 2; ++k) {
            if (rfd[k] < 0) continue;
            char buf[4096];
            for (;;) {
                ssize_t r = read(rfd[k], buf, sizeof(buf));
                if (r > 0) {
                    sink[k]->append(buf, static_cast<size_t>(r));
                    continue;
                }
                // End of file or a real error retires the descriptor; EAGAIN only means that
                // nothing is queued now.
                if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
                    close(rfd[k]);
                    rfd[k] = -1;
                }
                break;
            }
        }
        if (wfd >= 0) {
            // A write may be partial: if the pipe takes 65536 of 100000 bytes, `written` keeps
            // that position and later passes send the rest. Closing after the last byte gives the
            // program its end of input.
            ssize_t w = write(wfd, stdin_text.data() + written, stdin_text.size() - written);
            if (w > 0) written += static_cast<size_t>(w);
            if ((w < 0 && errno != EAGAIN && errno != EINTR) || written == stdin_text.size()) {
                close(wfd);
                wfd = -1;
            }
        }
    }
    // Sent after a normal exit too, to end children left in the group.
    kill(-pid, SIGKILL);
    if (!reaped) {
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    for (int fd : rfd)
        if (fd >= 0) close(fd);
    if (wfd >= 0) close(wfd);
    sigaction(SIGPIPE, &old, nullptr);
    if (WIFEXITED(status)) res.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) res.term_signal = WTERMSIG(status);
    // Covers a program that exited by itself between the deadline and the kill.
    if (res.timed_out) res.exit_code = -1;
    return res;
}

}  // namespace qztest

namespace qztest {

// A file needs no writer to feed it, so `text` can be larger than a pipe holds. If none can be
// made, standard input stays as it was.
StdinText::StdinText(const std::string& text) {
    saved_ = ::dup(STDIN_FILENO);
    FILE* f = std::tmpfile();
    if (!f) return;
    std::fwrite(text.data(), 1, text.size(), f);
    // The text must be in the file before the seek: a flush at fclose would move the offset that
    // standard input shares past the text.
    std::fflush(f);
    ::lseek(::fileno(f), 0, SEEK_SET);
    ::dup2(::fileno(f), STDIN_FILENO);
    std::fclose(f);  // standard input keeps the file open
}

// Nothing is put back when there was no open standard input to save.
StdinText::~StdinText() {
    if (saved_ < 0) return;
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
}

}  // namespace qztest
