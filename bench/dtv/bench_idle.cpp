// CPU that demo_qz spends while nothing plays: the process's clock ticks (user and system, from
// /proc) over a stretch at the prompt after QZ_DMX_Install then QZ_DMX_UnInstall, against the
// same stretch at the prompt of a fresh start in the same run (the floor), and the broadcast
// thread's wake-ups over the stretch. Goal: no ticks, no wake-ups.
// Usage: bench_idle [SECONDS]   (on a copy of the device in a private temporary folder that it removes)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "../bench_tmp.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// User plus system ticks of the whole process.
long ticks(pid_t pid) {
    std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    size_t at = stat.rfind(')');
    if (at == std::string::npos) return -1;
    std::istringstream in(stat.substr(at + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

// Voluntary context switches of the thread called `name`, -1 when there is none.
long wakeups(pid_t pid, const std::string& name) {
    std::error_code ec;
    for (const auto& t : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        if (read_file(t.path().string() + "/comm") != name + "\n") continue;
        std::string status = read_file(t.path().string() + "/status");
        size_t at = status.find("\nvoluntary_ctxt_switches:");
        if (at != std::string::npos) return std::stol(status.substr(at + 26));
    }
    return -1;
}

size_t count(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t p = text.find(needle); p != std::string::npos; p = text.find(needle, p + needle.size())) ++n;
    return n;
}

struct Console {
    pid_t pid = 0;
    int in = -1;
    std::string out;  // the file its output goes to

    bool start(const std::string& dir) {
        int p[2];
        if (pipe(p) != 0) return false;
        out = dir + "/out.txt";
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, p[0], 0);
        posix_spawn_file_actions_addclose(&fa, p[1]);
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
        const std::string link = dir + "/qzcon";  // a name without "demo_qz": plain line mode
        fs::create_symlink(DEMO_QZ_PATH, link);
        char* argv[] = {const_cast<char*>(link.c_str()), nullptr};
        int rc = posix_spawn(&pid, link.c_str(), &fa, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&fa);
        close(p[0]);
        in = p[1];
        return rc == 0;
    }
    // Types `line` and waits (up to 30 s) for the prompt that follows it.
    bool type(const std::string& line) {
        size_t prompts = count(read_file(out), "QZ > ");
        std::string l = line + "\n";
        if (!line.empty() && write(in, l.data(), l.size()) != static_cast<ssize_t>(l.size())) return false;
        size_t want = line.empty() ? 1 : prompts + 1;
        for (int i = 0; i < 3000; ++i) {
            if (count(read_file(out), "QZ > ") >= want) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void end() {
        if (in >= 0) close(in);
        in = -1;
        int status = 0;
        for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
};

struct Stretch {
    long ticks = 0, wakeups = 0;
};

Stretch watch(pid_t pid, double secs) {
    long t0 = ticks(pid), w0 = wakeups(pid, "qz-broadcast");
    std::this_thread::sleep_for(std::chrono::duration<double>(secs));
    long w1 = wakeups(pid, "qz-broadcast");
    return Stretch{ticks(pid) - t0, w0 < 0 || w1 < 0 ? -1 : w1 - w0};
}

}  // namespace

int main(int argc, char** argv) {
    const double secs = argc > 1 ? std::atof(argv[1]) : 10.0;
    bench::TempDir tmp;
    if (!tmp || tmp.device().empty()) return 1;  // the console runs on the copy (QZ_SIM)
    const std::string& dir = tmp.path();
    setenv("DFBARGS", "system=dummy", 0);
    const long hz = sysconf(_SC_CLK_TCK);
    int rc = 0;
    Console c;
    if (!c.start(dir) || !c.type("")) {
        std::fprintf(stderr, "demo_qz does not come to its prompt (see %s)\n", c.out.c_str());
        rc = 1;
    } else {
        Stretch floor = watch(c.pid, secs);
        bool ok = c.type("QZ_DMX_Install DVBC 786000 64 6875 0") && c.type("QZ_DMX_UnInstall");
        // Let the uninstall's own work end before the stretch.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        Stretch after = watch(c.pid, secs);
        if (!ok) {
            std::fprintf(stderr, "QZ_DMX_Install or QZ_DMX_UnInstall did not come back to the prompt\n");
            rc = 1;
        }
        std::printf("demo_qz idle over %.1f s (%ld ticks a second)\n", secs, hz);
        std::printf("at the prompt of a fresh start (the floor): %ld ticks (%.2f %% of a core)\n", floor.ticks,
                    100.0 * static_cast<double>(floor.ticks) / (secs * static_cast<double>(hz)));
        std::printf("after QZ_DMX_Install then QZ_DMX_UnInstall:  %ld ticks (%.2f %% of a core), broadcast thread woke %ld times\n",
                    after.ticks, 100.0 * static_cast<double>(after.ticks) / (secs * static_cast<double>(hz)),
                    after.wakeups);
        std::printf("goal: no more ticks than the floor, no wake-ups\n");
    }
    c.end();
    return rc;
}
