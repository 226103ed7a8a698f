// Channel change on the running chain: stop, start the other programme of the multiplex,
// until the first decoded frame; against the stream's own bound: from the moment of the
// change, the wait for the next PAT, then that programme's PMT, then its next I picture (IDR
// or not: the decoder starts on either), at the stream's rate (averaged over every moment of
// the stream). The zap moments are drawn independently over two of the stream's longest
// picture groups, so that their mean is the mean over every moment, as the bound's is.
// Runs on a copy of the build's default simulated device (or of $QZ_SIM) in a private
// temporary folder.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "../bench_tmp.h"
#include "dtv/qz_demo_tuner.h"
#include "playback/qz_demo_sync.h"
#include "qz_video.h"
#include "video/qz_demo_video.h"
#include "zap_bound.h"

using namespace zap_bound;

int main(int argc, char** argv) {
    int zaps = argc > 1 ? std::atoi(argv[1]) : 48;
    bench::TempDir tmp;
    if (!tmp || tmp.device().empty()) return 1;
    std::vector<uint8_t> ts = read_stream(QZ_STREAMS_DIR "/dvbc_786000.ts");
    if (ts.empty()) return 1;
    size_t total = ts.size() / 188;
    double pps = packets_per_second(ts, kProgs[0].pcr);

    // The bound, for each programme, averaged over every packet position of the stream.
    double bound_ms[2] = {0, 0}, bound_max_ms[2] = {0, 0};
    Gop gops[2];
    for (int p = 0; p < 2; ++p) {
        Marks m = marks(ts, kProgs[p]);
        if (m.pat.empty() || m.pmt.empty() || m.rap.empty()) return 1;
        gops[p] = gop(m.rap, total, pps);
        double sum = 0;
        for (size_t at = 0; at < total; ++at) {
            size_t d1 = next_after(m.pat, at, total);
            size_t a2 = (at + d1) % total;
            size_t d2 = next_after(m.pmt, a2, total);
            size_t a3 = (a2 + d2) % total;
            size_t d3 = next_after(m.rap, a3, total);
            double ms = (d1 + d2 + d3) * 1000.0 / pps;
            sum += ms;
            bound_max_ms[p] = std::max(bound_max_ms[p], ms);
        }
        bound_ms[p] = sum / total;
    }

    _u32TunerLockTimeoutMs = 5000;
    char s1[] = "DVBC", s2[] = "786000", s3[] = "64", s4[] = "6875";
    if (QZ_DEMO_SYNC_InstallTest(s1, s2, s3, s4, 0, 0, 0, 0, kProgs[0].video, kProgs[0].pcr, 11, 0x354, 2) != 1) {
        std::fprintf(stderr, "bench_zap: the chain did not come up\n");
        return 1;
    }
    std::vector<double> took[2];
    Gop longest = gops[0].max_ms >= gops[1].max_ms ? gops[0] : gops[1];
    ZapMoments moments(200, longest);
    int cur = 0;
    for (int i = 0; i < zaps; ++i) {
        int next = 1 - cur;
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(moments.next_ms()));
        auto t0 = std::chrono::steady_clock::now();
        QZ_DEMO_VIDEO_Stop();
        QZ_DEMO_VIDEO_Start(kProgs[next].video, kProgs[next].pcr, 11);
        QZ_VIDEO_DebugCounters_t c{};
        for (int k = 0; k < 5000; ++k) {
            if (QZ_VIDEO_GetAttr(ghVidDec[0], E_QZ_VIDEO_ATTR_DEBUG_COUNTERS, &c) == QZ_OK && c.u32Decoded > 0) break;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        took[next].push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        cur = next;
    }
    QZ_DEMO_VIDEO_Stop();
    QZ_DEMO_SYNC_UnInstallTest();

    std::printf("channel change to first decoded frame, %d changes, stream %.0f packets/s\n", zaps, pps);
    for (int p = 0; p < 2; ++p)
        std::printf("programme %d picture group (I picture to I picture): %.0f ms mean, %.0f ~ %.0f ms\n", p + 1,
                    gops[p].mean_ms, gops[p].min_ms, gops[p].max_ms);
    std::printf("zap moments drawn uniformly over %.0f ms after a 200 ms settling wait\n", moments.span_ms());
    for (int p = 0; p < 2; ++p) {
        if (took[p].empty()) continue;
        double sum = 0, mx = 0;
        for (double t : took[p]) {
            sum += t;
            mx = std::max(mx, t);
        }
        double mean = sum / took[p].size();
        std::printf("to programme %d (video 0x%x): measured mean %.1f ms, max %.1f ms; bound mean %.1f ms, max %.1f ms; "
                    "%s\n",
                    p + 1, kProgs[p].video, mean, mx, bound_ms[p], bound_max_ms[p],
                    mean <= bound_ms[p] + 50 ? "within bound + 50 ms" : "OVER bound + 50 ms");
    }
    double all = 0, bound_all = (bound_ms[0] + bound_ms[1]) / 2;
    for (int p = 0; p < 2; ++p)
        for (double t : took[p]) all += t;
    all /= static_cast<double>(took[0].size() + took[1].size());
    std::printf("all changes: measured mean %.1f ms; bound mean %.1f ms; goal bound + 50 ms: %s\n", all, bound_all,
                all <= bound_all + 50 ? "met" : "missed");
    return 0;
}
