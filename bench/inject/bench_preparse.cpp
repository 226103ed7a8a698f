// The injection pre-parse (TS sync, PAT and PMTs through the SI parser, the program summary)
// against `ffprobe -v error -show_programs` on the same files: the 188-, 192- and 204-byte
// injection streams and a 100 MB stream that loops 8185.ts (clocks and counters carried on),
// all read once first so that the page cache is warm. Prints both times per file and the ratio.
// Usage: bench_preparse [RUNS]   (ffprobe must be on the PATH)
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
    const std::string dir = QZ_DEVICE_DIR;
    const std::string big = "/tmp/bench_preparse_100mb.ts";
    if (!make_looped(dir + "/data/8185.ts", big, 100ull << 20)) {
        std::fprintf(stderr, "bench_preparse: cannot write %s\n", big.c_str());
        return 1;
    }
    const std::string files[] = {dir + "/data/8185.ts", dir + "/streams/8185_192.ts", dir + "/streams/8185_204.ts", big};
    QZ_SI_InitParams_t si{};
    si.u16SizeofStructure = sizeof si;
    QZ_SI_Init(&si);
    const int saved = dup(1);
    std::printf("%-40s %12s %12s %8s\n", "file", "pre-parse ms", "ffprobe ms", "ratio");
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
        int bad = 0;
        const std::string cmd = "ffprobe -v error -show_programs '" + f + "' >/dev/null 2>&1";
        for (int i = 0; i < runs; ++i) bad |= std::system(cmd.c_str());
        const double theirs = ms_since(t) / runs;
        dup2(saved, 1);
        close(null);
        std::printf("%-40s %12.3f %12.3f %7.1fx%s\n", f.substr(f.rfind('/') + 1).c_str(), ours, theirs, theirs / ours,
                    r || bad ? "  (a run failed)" : "");
        std::printf("   packet size %u, video 0x%x codec %u, audio 0x%x codec %u\n", info.u8PacketSize, info.u16VidPid,
                    info.eVidCodec, info.u16AudPid, info.eAudCodec);
    }
    QZ_SI_DeInit();
    std::remove(big.c_str());
    return 0;
}
