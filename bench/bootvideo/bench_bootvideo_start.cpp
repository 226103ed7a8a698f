// qz_demo_bootvideo from its start to the first frame shown, on each path: the transport
// stream of the default device (to START_DONE's "show video screen") and the MP4 through the
// coprocessor (to the video-on notice), against the stream's bound: the time at which the
// stream's first picture is wholly in (by the transport stream's PCR; 0 for the container,
// whose first picture has time stamp 0), plus the board's decoder delay (vmon.video_on_delay_ms).
// Each run uses a fresh copy of the build's default device. Usage: bench_bootvideo_start [runs]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "qzsim/qzsim.h"

namespace fs = std::filesystem;

namespace {

std::string run(const std::string& device, const char* boot_file) {
    int pipefd[2];
    if (pipe(pipefd) != 0) return "";
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipefd[1], 1);
        close(pipefd[0]);
        setenv("QZ_SIM", device.c_str(), 1);
        if (boot_file) setenv("BootVideoFile", boot_file, 1);
        else unsetenv("BootVideoFile");
        execl(BOOTVIDEO_PROGRAM, BOOTVIDEO_PROGRAM, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipefd[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(pipefd[0]);
    int st;
    waitpid(pid, &st, 0);
    return out;
}

long stamp(const std::string& out, const std::string& prefix) {
    size_t at = out.find(prefix);
    return at == std::string::npos ? -1 : std::atol(out.c_str() + at + prefix.size());
}

// The PCR time (ms) at which the first PES of the video PID is complete: where the next PES
// of that PID starts.
double ts_bound_ms(const std::vector<uint8_t>& ts, uint16_t vpid) {
    bool have_pcr = false;
    uint64_t first = 0, last = 0;
    int starts = 0;
    for (size_t i = 0; i + 188 <= ts.size(); i += 188) {
        const uint8_t* p = &ts[i];
        if (p[0] != 0x47) continue;
        uint16_t pid = static_cast<uint16_t>((p[1] & 0x1F) << 8 | p[2]);
        if ((p[3] & 0x20) && p[4] >= 7 && (p[5] & 0x10)) {
            uint64_t base = uint64_t(p[6]) << 25 | uint64_t(p[7]) << 17 | uint64_t(p[8]) << 9 | uint64_t(p[9]) << 1 |
                            (p[10] >> 7);
            last = base;
            if (!have_pcr) first = base, have_pcr = true;
        }
        if (pid == vpid && (p[1] & 0x40) && ++starts == 2) break;
    }
    return have_pcr ? (last - first) / 90.0 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string base = qzsim::default_device_dir();
    std::ifstream f(QZ_STREAMS_DIR "/bootvideo.ts", std::ios::binary);
    std::vector<uint8_t> ts((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const double delay = 0;  // vmon.video_on_delay_ms of the default board
    struct Path {
        const char* name;
        const char* file;
        const char* shown;
        double bound;
    } paths[] = {{"transport stream", nullptr, "boovideo show video screen ", ts_bound_ms(ts, 0x100) + delay},
                 {"coprocessor (MP4)", "/data/boot.mp4", "_QZ_DEMO_BOOTVIDEO_QuvaneSetDisplay finish ", 0 + delay}};
    for (const Path& p : paths) {
        std::vector<long> ms;
        for (int i = 0; i < runs; ++i) {
            char tmpl[] = "/tmp/bench_bootvideo_XXXXXX";
            if (!mkdtemp(tmpl)) return 1;
            fs::copy(base, tmpl, fs::copy_options::recursive);
            std::string out = run(tmpl, p.file);
            fs::remove_all(tmpl);
            long t0 = stamp(out, "boovideo main start "), t1 = stamp(out, p.shown);
            if (t0 < 0 || t1 < 0) {
                std::fprintf(stderr, "%s: no first frame in run %d\n", p.name, i);
                continue;
            }
            ms.push_back(t1 - t0);
        }
        if (ms.empty()) return 1;
        std::sort(ms.begin(), ms.end());
        std::printf("%-18s start to first frame: median %ld ms, min %ld, max %ld (%zu runs); bound %.1f ms, goal %.1f ms\n",
                    p.name, ms[ms.size() / 2], ms.front(), ms.back(), ms.size(), p.bound, p.bound + 100);
    }
    return 0;
}
