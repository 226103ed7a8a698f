// demo_qz in plain line mode, from its start to the end of an empty input: median wall time and
// peak resident set over repeated runs, against /bin/true started the same way in the same run
// (the cost of starting any program here). Goal: within 6 times, under 12 MiB.
// Usage: bench_console_startup [RUNS]
// (demo_qz runs on a copy of the device in a private temporary folder that it removes)
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "../bench_tmp.h"

extern char** environ;

namespace {

// One run of `path` with an empty standard input; false when it could not be run or failed.
bool run_once(const char* path, double& ms, long& rss_kib) {
    int in[2];
    if (pipe(in) != 0) return false;
    close(in[1]);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    // A name without "demo_qz" selects the plain line mode.
    char name[] = "qzcon";
    char* argv[] = {name, nullptr};
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, path, &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    if (rc != 0) return false;
    int status = 0;
    struct rusage ru {};
    if (wait4(pid, &status, 0, &ru) != pid) return false;
    ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    rss_kib = ru.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Figures {
    std::vector<double> times;
    long peak = 0;
    double median() const { return times[times.size() / 2]; }
};

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    bench::TempDir tmp;
    if (!tmp || tmp.device().empty()) return 1;  // QZ_SIM names the copy for every run
    Figures demo, peer;
    // In turn, so that a busy moment of the machine weighs on both alike.
    for (int i = 0; i < runs; ++i) {
        for (auto [path, f] : {std::pair{DEMO_QZ_PATH, &demo}, std::pair{"/bin/true", &peer}}) {
            double ms = 0;
            long rss = 0;
            if (!run_once(path, ms, rss)) {
                std::fprintf(stderr, "run %d of %s failed\n", i, path);
                return 1;
            }
            f->times.push_back(ms);
            f->peak = std::max(f->peak, rss);
        }
    }
    for (Figures* f : {&demo, &peer}) std::sort(f->times.begin(), f->times.end());
    std::printf("start to the end of an empty input, %d runs each, in turn\n", runs);
    std::printf("demo_qz (plain mode): median %.2f ms (min %.2f, max %.2f), peak resident set %.2f MiB\n", demo.median(),
                demo.times.front(), demo.times.back(), static_cast<double>(demo.peak) / 1024.0);
    std::printf("/bin/true:            median %.2f ms (min %.2f, max %.2f), peak resident set %.2f MiB\n", peer.median(),
                peer.times.front(), peer.times.back(), static_cast<double>(peer.peak) / 1024.0);
    std::printf("ratio: %.1f times /bin/true (goal: within 6 times); peak resident set goal: under 12 MiB\n",
                demo.median() / peer.median());
    return 0;
}
