// Programs started by a benchmark, and the pairing that keeps a shared machine's load out of a
// ratio:
//  - Spawned: a program with its standard input and output on pipes (standard error joins the
//    output), started with posix_spawn; the moment of the spawn and of each awaited text's
//    arrival on the model's clock (CLOCK_MONOTONIC, the clock of the programs' own stamps);
//  - Paired: two measurements taken in turn, A first in even pairs and B first in odd ones,
//    each pair's ratio A / B, and the median of those ratios beside each side's median.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

// CLOCK_MONOTONIC in ms, as qzsim::now_us() / 1000.0 (without linking the models).
inline double mono_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

class Spawned {
public:
    Spawned() = default;
    Spawned(const Spawned&) = delete;
    Spawned& operator=(const Spawned&) = delete;
    ~Spawned() { finish(0); }

    // `argv[0]` is the program's path; `env` ("NAME=value") is added to this process's own
    // environment, overriding a variable of the same name.
    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
        int in[2], out[2];
        if (pipe(in) != 0) return false;
        if (pipe(out) != 0) {
            close(in[0]), close(in[1]);
            return false;
        }
        fcntl(in[1], F_SETFD, FD_CLOEXEC);
        fcntl(out[0], F_SETFD, FD_CLOEXEC);
        std::vector<std::string> vars = env;
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            const std::string name = v.substr(0, v.find('='));
            if (std::none_of(env.begin(), env.end(), [&](const std::string& o) { return o.rfind(name + "=", 0) == 0; }))
                vars.push_back(v);
        }
        std::vector<char*> args, envp;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        for (const auto& v : vars) envp.push_back(const_cast<char*>(v.c_str()));
        args.push_back(nullptr);
        envp.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_adddup2(&fa, out[1], 2);
        spawned_ms_ = mono_ms();
        const int rc = posix_spawn(&pid_, args[0], &fa, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&fa);
        close(in[0]);
        close(out[1]);
        in_ = in[1];
        out_ = out[0];
        if (rc != 0) {
            pid_ = 0;
            close_input();
            return false;
        }
        return true;
    }

    double spawned_ms() const { return spawned_ms_; }
    const std::string& out() const { return text_; }

    bool write_input(const std::string& s) {
        return in_ >= 0 && write(in_, s.data(), s.size()) == static_cast<ssize_t>(s.size());
    }
    void close_input() {
        if (in_ >= 0) close(in_);
        in_ = -1;
    }

    // Reads the output until `text` has come (true, with the moment its read ended in *at_ms),
    // the output ends or `timeout_ms` passes.
    bool wait_for(const std::string& text, int timeout_ms, double* at_ms = nullptr) {
        const double end = mono_ms() + timeout_ms;
        while (text_.find(text) == std::string::npos) {
            const double left = end - mono_ms();
            if (left <= 0 || !read_some(static_cast<int>(left))) return false;
        }
        if (at_ms) *at_ms = last_read_ms_;
        return true;
    }

    // Ends the input, reads the output to its end and waits for the exit (killing the program
    // after `timeout_ms`): its exit status, -1 when killed or never started.
    int finish(int timeout_ms) {
        close_input();
        if (!pid_) return -1;
        const double end = mono_ms() + timeout_ms;
        while (out_ >= 0 && mono_ms() < end && read_some(static_cast<int>(end - mono_ms()))) {
        }
        int status = 0;
        pid_t done;
        while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && mono_ms() < end) usleep(1000);
        const bool killed = done != pid_;
        if (killed) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        if (out_ >= 0) close(out_);
        out_ = -1;
        pid_ = 0;
        return !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    bool read_some(int timeout_ms) {
        if (out_ < 0) return false;
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) <= 0) return false;
        char buf[4096];
        const ssize_t n = read(out_, buf, sizeof buf);
        last_read_ms_ = mono_ms();
        if (n <= 0) {
            close(out_);
            out_ = -1;
            return false;
        }
        text_.append(buf, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = 0;
    int in_ = -1, out_ = -1;
    double spawned_ms_ = 0, last_read_ms_ = 0;
    std::string text_;
};

template <class T> T median_of(std::vector<T> v) {
    if (v.empty()) return T{};
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Paired {
    std::vector<double> a, b, ratio;

    // `pairs` pairs of one `run_a` and one `run_b` (each gives its figure, or below 0 when the
    // run failed: then the pair is dropped). False when no pair came out whole.
    bool run(int pairs, const std::function<double()>& run_a, const std::function<double()>& run_b) {
        for (int i = 0; i < pairs; ++i) {
            double x, y;
            if (i % 2 == 0) x = run_a(), y = run_b();
            else y = run_b(), x = run_a();
            if (x < 0 || y < 0 || y == 0) {
                std::fprintf(stderr, "pair %d dropped: a run failed\n", i);
                continue;
            }
            a.push_back(x);
            b.push_back(y);
            ratio.push_back(x / y);
        }
        return !ratio.empty();
    }
    double median_a() const { return median_of(a); }
    double median_b() const { return median_of(b); }
    double median_ratio() const { return median_of(ratio); }
    double min_ratio() const { return ratio.empty() ? 0 : *std::min_element(ratio.begin(), ratio.end()); }
    double max_ratio() const { return ratio.empty() ? 0 : *std::max_element(ratio.begin(), ratio.end()); }
};

// The machine's load averages, as uptime prints them, for the figures' note.
inline std::string load_note() {
    FILE* f = std::fopen("/proc/loadavg", "r");
    double l1 = 0, l5 = 0, l15 = 0;
    const bool ok = f && std::fscanf(f, "%lf %lf %lf", &l1, &l5, &l15) == 3;
    if (f) std::fclose(f);
    char buf[96];
    if (!ok) return "load average unknown";
    std::snprintf(buf, sizeof buf, "load average %.2f, %.2f, %.2f", l1, l5, l15);
    return buf;
}

}  // namespace bench
