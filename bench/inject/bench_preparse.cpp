// The injection pre-parse (TS sync, PAT and PMTs through the SI parser, the program summary)
// against its peer, libavformat in the same process (avformat_open_input and
// avformat_find_stream_info on the same file), on the 188-, 192- and 204-byte injection
// streams and a 100 MB stream that loops 8185.ts (clocks and counters carried on), all read
// once first so that the page cache is warm. `ffprobe -v error -show_programs` is timed too
// when it is on the PATH, for what a separate process adds. Prints the times per file and the
// ratio to the peer. Runs on a copy of the default device in a private temporary folder, which
// also holds the 100 MB stream. Usage: bench_preparse [RUNS]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "../bench_tmp.h"
#include "playback/qz_demo_inject.h"
#include "qz_si.h"
#include "ts.h"

namespace {

std::vector<uint8_t> read_all(const std::string& path) {
    std::vector<uint8_t> d;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return d;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) d.insert(d.end(), buf, buf + n);
    std::fclose(f);
    return d;
}

bool make_looped(const std::string& src, const std::string& dst, uint64_t want) {
    std::vector<uint8_t> d = read_all(src);
    d.resize(d.size() / qzts::kPacket * qzts::kPacket);
    if (d.empty()) return false;
    qzts::LoopInfo info = qzts::analyse(d.data(), d.size(), 1e6);
    qzts::LoopState st;
    FILE* out = std::fopen(dst.c_str(), "wb");
    if (!out) return false;
    std::vector<uint8_t> pass;
    for (uint64_t written = 0; written < want; written += d.size()) {
        if (written) qzts::begin_pass(st, info);
        pass = d;
        for (size_t at = 0; at < pass.size(); at += qzts::kPacket) qzts::rewrite(pass.data() + at, st, info);
        if (std::fwrite(pass.data(), 1, pass.size(), out) != pass.size()) {
            std::fclose(out);
            return false;
        }
    }
    return std::fclose(out) == 0;
}

double ms_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// libavformat's open and stream probe of `path`; false when either fails.
bool avformat_probe(const std::string& path) {
    AVFormatContext* ctx = nullptr;
    if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0) return false;
    const bool ok = avformat_find_stream_info(ctx, nullptr) >= 0;
    avformat_close_input(&ctx);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    bench::TempDir tmp;
    if (!tmp) return 1;
    const std::string device = tmp.device();
    if (device.empty()) return 1;
    const std::string dir = device + "/root";
    const std::string big = tmp.file("looped_100mb.ts");
    if (!make_looped(dir + "/data/8185.ts", big, 100ull << 20)) {
        std::fprintf(stderr, "bench_preparse: cannot write %s\n", big.c_str());
        return 1;
    }
    const bool have_ffprobe = std::system("ffprobe -version >/dev/null 2>&1") == 0;
    av_log_set_level(AV_LOG_ERROR);
    const std::string files[] = {dir + "/data/8185.ts", dir + "/streams/8185_192.ts", dir + "/streams/8185_204.ts", big};
    QZ_SI_InitParams_t si{};
    si.u16SizeofStructure = sizeof si;
    QZ_SI_Init(&si);
    const int saved = dup(1);
    std::printf("%-22s %12s %14s %12s %8s\n", "file", "pre-parse ms", "libavformat ms", "ffprobe ms", "ratio");
    for (const std::string& f : files) {
        (void)read_all(f);  // warm the page cache
        QZ_DEMO_INJECT_ProgInfo_t info{};
        std::fflush(stdout);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        auto t = std::chrono::steady_clock::now();
        QZ_U32 r = 0;
        for (int i = 0; i < runs; ++i) r |= _QZ_DEMO_INJECT_GetTsStrmInfo(f.c_str(), 0, &info);
        std::fflush(stdout);
        const double ours = ms_since(t) / runs;
        t = std::chrono::steady_clock::now();
        bool peer_ok = true;
        for (int i = 0; i < runs; ++i) peer_ok = avformat_probe(f) && peer_ok;
        const double peer = ms_since(t) / runs;
        double theirs = -1;
        int bad = 0;
        if (have_ffprobe) {
            t = std::chrono::steady_clock::now();
            const std::string cmd = "ffprobe -v error -show_programs '" + f + "' >/dev/null 2>&1";
            for (int i = 0; i < runs; ++i) bad |= std::system(cmd.c_str());
            theirs = ms_since(t) / runs;
        }
        dup2(saved, 1);
        close(null);
        char ffprobe_ms[32] = "-";
        if (theirs >= 0) std::snprintf(ffprobe_ms, sizeof ffprobe_ms, "%.3f", theirs);
        std::printf("%-22s %12.3f %14.3f %12s %7.1fx%s\n", f.substr(f.rfind('/') + 1).c_str(), ours, peer, ffprobe_ms,
                    peer / ours, r || bad || !peer_ok ? "  (a run failed)" : "");
        std::printf("   packet size %u, video 0x%x codec %u, audio 0x%x codec %u\n", info.u8PacketSize, info.u16VidPid,
                    info.eVidCodec, info.u16AudPid, info.eAudCodec);
    }
    std::printf("ratio: libavformat's time over the pre-parse's (above 1: the pre-parse is faster)\n");
    QZ_SI_DeInit();
    close(saved);
    return 0;
}
