// demo_qz in plain line mode running "help help" and ending at end of input:
// median wall time and peak resident set over repeated runs.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace {

// One run; false when the program could not be run or failed.
bool run_once(double& ms, long& rss_kib) {
    int in[2];
    if (pipe(in) != 0) return false;
    const char input[] = "help help\n";
    if (write(in[1], input, sizeof input - 1) < 0) return false;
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
    const int rc = posix_spawn(&pid, DEMO_QZ_PATH, &fa, nullptr, argv, environ);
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

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 50;
    std::vector<double> times;
    long peak = 0;
    for (int i = 0; i < runs; ++i) {
        double ms = 0;
        long rss = 0;
        if (!run_once(ms, rss)) {
            std::fprintf(stderr, "run %d of %s failed\n", i, DEMO_QZ_PATH);
            return 1;
        }
        times.push_back(ms);
        peak = std::max(peak, rss);
    }
    std::sort(times.begin(), times.end());
    std::printf("demo_qz plain mode, \"help help\" then end of input, %d runs\n", runs);
    std::printf("median wall time: %.2f ms (min %.2f, max %.2f)\n", times[times.size() / 2], times.front(),
                times.back());
    std::printf("peak resident set: %.2f MiB\n", static_cast<double>(peak) / 1024.0);
    return 0;
}
