// demo_qz in plain line mode, from its start to the end of an empty input: wall time and peak
// resident set, against /bin/true started the same way in the same run (the cost of starting
// any program here), paired: the two in turn, the ratio per pair, the median of the ratios.
// Goal: within 6 times, under 12 MiB.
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
#include "../spawn.h"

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

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    bench::TempDir tmp;
    if (!tmp || tmp.device().empty()) return 1;  // QZ_SIM names the copy for every run
    long demo_peak = 0, peer_peak = 0;
    bool failed = false;
    auto timed = [&](const char* path, long* peak) -> double {
        double ms = 0;
        long rss = 0;
        if (!run_once(path, ms, rss)) {
            std::fprintf(stderr, "a run of %s failed\n", path);
            failed = true;
            return -1;
        }
        *peak = std::max(*peak, rss);
        return ms;
    };
    bench::Paired r;
    r.run(runs, [&] { return timed(DEMO_QZ_PATH, &demo_peak); }, [&] { return timed("/bin/true", &peer_peak); });
    if (failed || r.ratio.empty()) return 1;
    auto range = [](const std::vector<double>& v) {
        return std::pair{*std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end())};
    };
    std::printf("start to the end of an empty input, %d pairs in turn (%s)\n", runs, bench::load_note().c_str());
    std::printf("demo_qz (plain mode): median %.2f ms (min %.2f, max %.2f), peak resident set %.2f MiB\n", r.median_a(),
                range(r.a).first, range(r.a).second, static_cast<double>(demo_peak) / 1024.0);
    std::printf("/bin/true:            median %.2f ms (min %.2f, max %.2f), peak resident set %.2f MiB\n", r.median_b(),
                range(r.b).first, range(r.b).second, static_cast<double>(peer_peak) / 1024.0);
    std::printf("ratio per pair: median %.2f times /bin/true (min %.2f, max %.2f; goal: within 6 times); peak resident "
                "set goal: under 12 MiB\n",
                r.median_ratio(), r.min_ratio(), r.max_ratio());
    return 0;
}
