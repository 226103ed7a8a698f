// Channel change on the running chain: stop, start the other programme of the multiplex by
// its PIDs, until the first decoded frame; against the stream's own bound for that very moment:
// the wait for the programme's next I picture (IDR or not: the decoder starts on either), until
// that picture's PES is complete, which for a video PES without a length is when the next PES
// of the PID begins. The flow takes the PIDs as given: it reads no PAT or PMT, so none is
// waited for. Each zap's moment on the stream comes from a PCR tap on the live input, and its
// bound from the stream's moments there (bench/stream_clock.h), so that the difference is what
// the model and the flow add; the mean of the bound over every moment of the stream is printed
// beside it. The zap moments are drawn independently over two of the stream's longest picture
// groups. Runs on a copy of the build's default simulated device (or of $QZ_SIM) in a private
// temporary folder.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "../bench_tmp.h"
#include "../stream_clock.h"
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
    const bench::StreamClock clock = bench::stream_clock(ts);
    Marks m[2];
    std::vector<size_t> pes[2];
    Gop gops[2];
    // The bound's mean over every moment of a pass, and its largest, per programme.
    double bound_mean_ms[2] = {0, 0}, bound_max_ms[2] = {0, 0};
    for (int p = 0; p < 2; ++p) {
        m[p] = marks(ts, kProgs[p]);
        pes[p] = pes_starts(ts, kProgs[p].video);
        if (m[p].rap.empty() || pes[p].empty() || clock.at.empty()) return 1;
        gops[p] = gop(clock, m[p].rap);
        picture_wait_over_pass(clock, m[p].rap, pes[p], &bound_mean_ms[p], &bound_max_ms[p]);
    }

    _u32TunerLockTimeoutMs = 5000;
    char s1[] = "DVBC", s2[] = "786000", s3[] = "64", s4[] = "6875";
    if (QZ_DEMO_SYNC_InstallTest(s1, s2, s3, s4, 0, 0, 0, 0, kProgs[0].video, kProgs[0].pcr, 11, 0x354, 2) != 1) {
        std::fprintf(stderr, "bench_zap: the chain did not come up\n");
        return 1;
    }
    bench::PcrTap tap;
    if (!tap.open(0x100000, clock.pid)) {
        std::fprintf(stderr, "bench_zap: no packet filter for the stream's PCRs\n");
        return 1;
    }
    struct Zap {
        double took_ms, bound_ms;
    };
    std::vector<Zap> done[2];
    Gop longest = gops[0].max_ms >= gops[1].max_ms ? gops[0] : gops[1];
    ZapMoments moments(200, longest);
    int cur = 0, lost = 0;
    for (int i = 0; i < zaps; ++i) {
        int next = 1 - cur;
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(moments.next_ms()));
        const double t0 = bench::wall_us();
        QZ_DEMO_VIDEO_Stop();
        QZ_DEMO_VIDEO_Start(kProgs[next].video, kProgs[next].pcr, 11);
        QZ_VIDEO_DebugCounters_t c{};
        bool seen = false;
        for (int k = 0; k < 10000 && !seen; ++k) {
            seen = QZ_VIDEO_GetAttr(ghVidDec[0], E_QZ_VIDEO_ATTR_DEBUG_COUNTERS, &c) == QZ_OK && c.u32Decoded > 0;
            if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const double took = (bench::wall_us() - t0) / 1000;
        double at;
        if (seen && tap.stream_us(t0, &at)) done[next].push_back({took, picture_wait_us(clock, m[next].rap, pes[next], at) / 1000});
        else ++lost;
        cur = next;
    }
    tap.close();
    QZ_DEMO_VIDEO_Stop();
    QZ_DEMO_SYNC_UnInstallTest();

    std::printf("channel change to first decoded frame, %d changes (%d without a frame or a PCR), stream paced by the "
                "PCRs of PID 0x%x, %.0f ms a pass\n",
                zaps, lost, clock.pid, clock.pass_us / 1000);
    for (int p = 0; p < 2; ++p)
        std::printf("programme %d picture group (I picture to I picture): %.0f ms mean, %.0f ~ %.0f ms; bound over "
                    "every moment: mean %.1f ms, max %.1f ms\n",
                    p + 1, gops[p].mean_ms, gops[p].min_ms, gops[p].max_ms, bound_mean_ms[p], bound_max_ms[p]);
    std::printf("zap moments drawn uniformly over %.0f ms after a 200 ms settling wait; each zap's bound is the wait "
                "from its moment on the stream until the next I picture's PES is complete\n",
                moments.span_ms());
    double all = 0, all_bound = 0;
    size_t count = 0;
    for (int p = 0; p < 2; ++p) {
        if (done[p].empty()) continue;
        double sum = 0, bsum = 0, mx = 0, over_max = -HUGE_VAL;
        for (const Zap& z : done[p]) {
            sum += z.took_ms;
            bsum += z.bound_ms;
            mx = std::max(mx, z.took_ms);
            over_max = std::max(over_max, z.took_ms - z.bound_ms);
        }
        const double n = static_cast<double>(done[p].size());
        std::printf("to programme %d (video 0x%x), %zu zaps: measured mean %.1f ms, max %.1f ms; bound at the same "
                    "moments mean %.1f ms; measured - bound: mean %.1f ms, max %.1f ms\n",
                    p + 1, kProgs[p].video, done[p].size(), sum / n, mx, bsum / n, (sum - bsum) / n, over_max);
        all += sum;
        all_bound += bsum;
        count += done[p].size();
    }
    if (!count) return 1;
    all /= static_cast<double>(count);
    all_bound /= static_cast<double>(count);
    std::printf("all changes: measured mean %.1f ms; bound mean %.1f ms; goal bound + 50 ms: %s\n", all, all_bound,
                all <= all_bound + 50 ? "met" : "missed");
    return 0;
}
