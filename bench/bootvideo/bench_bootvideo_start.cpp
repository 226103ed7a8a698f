// qz_demo_bootvideo from its start to the first frame shown, on each path: the transport
// stream of the default device (to START_DONE's "show video screen") and the MP4 through the
// coprocessor (to the video-on notice). The stream's bound is the time at which its first
// picture is wholly in (by the transport stream's PCR; 0 for the container, whose first
// picture has time stamp 0) plus the board's decoder delay (vmon.video_on_delay_ms, 0 on the
// default board). On the default device both come to 0 ms (the transport stream's first
// picture is complete before its PCR moves on), so the goal is the 100 ms margin alone. The
// peer: libavformat opening the same file and libavcodec decoding its first picture, in this
// process (no process start, no device).
// Each run uses a fresh copy of the build's default device in a private temporary folder.
// Usage: bench_bootvideo_start [runs]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "../bench_tmp.h"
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

// libavformat opening `path` and libavcodec decoding its first picture (one decoding thread,
// so that no frame queue holds the picture back): the ms it took, or -1.
double first_picture_ms(const std::string& path) {
    const auto t0 = std::chrono::steady_clock::now();
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return -1;
    double ms = -1;
    const AVCodec* codec = nullptr;
    int vs = avformat_find_stream_info(fmt, nullptr) >= 0 ? av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0)
                                                          : -1;
    AVCodecContext* ctx = vs >= 0 && codec ? avcodec_alloc_context3(codec) : nullptr;
    if (ctx) ctx->thread_count = 1;
    if (ctx && avcodec_parameters_to_context(ctx, fmt->streams[vs]->codecpar) >= 0 &&
        avcodec_open2(ctx, codec, nullptr) >= 0) {
        AVPacket* pkt = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        bool got = false;
        while (!got && av_read_frame(fmt, pkt) >= 0) {
            if (pkt->stream_index == vs && avcodec_send_packet(ctx, pkt) >= 0) got = avcodec_receive_frame(ctx, frame) >= 0;
            av_packet_unref(pkt);
        }
        if (!got && avcodec_send_packet(ctx, nullptr) >= 0) got = avcodec_receive_frame(ctx, frame) >= 0;
        if (got) ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        av_frame_free(&frame);
        av_packet_free(&pkt);
    }
    avcodec_free_context(&ctx);
    avformat_close_input(&fmt);
    return ms;
}

template <class T> T median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string base = qzsim::default_device_dir();
    bench::TempDir tmp;
    if (!tmp) return 1;
    std::ifstream f(base + "/root/data/bootvideo.ts", std::ios::binary);
    std::vector<uint8_t> ts((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const double delay = 0;  // vmon.video_on_delay_ms of the default board
    struct Path {
        const char* name;
        const char* file;  // BootVideoFile, on the device; null: the player's default
        const char* device_file;
        const char* shown;
        double bound;
    } paths[] = {{"transport stream", nullptr, "/root/data/bootvideo.ts", "boovideo show video screen ",
                  ts_bound_ms(ts, 0x100) + delay},
                 {"coprocessor (MP4)", "/data/boot.mp4", "/root/data/boot.mp4",
                  "_QZ_DEMO_BOOTVIDEO_QuvaneSetDisplay finish ", 0 + delay}};
    av_log_set_level(AV_LOG_ERROR);
    for (const Path& p : paths) {
        std::vector<long> ms;
        for (int i = 0; i < runs; ++i) {
            const std::string device = tmp.file("device");
            std::error_code ec;
            fs::copy(base, device, fs::copy_options::recursive, ec);
            if (ec) {
                std::fprintf(stderr, "cannot copy the device to %s: %s\n", device.c_str(), ec.message().c_str());
                return 1;
            }
            std::string out = run(device, p.file);
            fs::remove_all(device, ec);
            long t0 = stamp(out, "boovideo main start "), t1 = stamp(out, p.shown);
            if (t0 < 0 || t1 < 0) {
                std::fprintf(stderr, "%s: no first frame in run %d\n", p.name, i);
                continue;
            }
            ms.push_back(t1 - t0);
        }
        std::vector<double> peer;
        for (int i = 0; i < runs; ++i) {
            double t = first_picture_ms(base + p.device_file);
            if (t >= 0) peer.push_back(t);
        }
        if (ms.empty()) return 1;
        std::sort(ms.begin(), ms.end());
        std::printf("%-18s start to first frame: median %ld ms, min %ld, max %ld (%zu runs)\n", p.name, median(ms),
                    ms.front(), ms.back(), ms.size());
        if (peer.empty()) std::printf("%-18s peer: libavformat found no picture in %s\n", "", p.device_file);
        else
            std::printf("%-18s peer, libavformat open + first picture in this process: median %.1f ms (%zu runs)\n", "",
                        median(peer), peer.size());
        std::printf("%-18s bound %.1f ms by the stream's own clock; goal: bound + 100 ms = %.1f ms%s: %s\n", "",
                    p.bound, p.bound + 100, p.bound < 0.5 ? " (the margin alone)" : "",
                    median(ms) <= p.bound + 100 ? "met" : "missed");
    }
    return 0;
}
