// Channel change on the running chain: stop, start the other programme of the multiplex by
// its PIDs, until the first picture libavcodec decoded; against two of the stream's own bounds
// for that very moment, both from the wait for the programme's next I picture (IDR or not: the
// decoder starts on either): until that picture's last packet is in, plus the time libavcodec
// takes to decode it (a decoder that knows where the picture ends: the goal), and until the
// next PES of the PID begins (one that waits for the next PES start to know it). The flow takes
// the PIDs as given: it reads no PAT or PMT, so none is waited for. Each zap's moment on the
// stream comes from a PCR tap on the live input, and its bounds from the stream's moments there
// (bench/stream_clock.h), so that the difference is what the model and the flow add; the means
// of the bounds over every moment of the stream are printed beside them. The zap moments are
// drawn independently over two of the stream's longest picture groups. Runs on a copy of the
// build's default simulated device (or of $QZ_SIM) in a private temporary folder.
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
#include "video_model.h"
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
    std::vector<size_t> pes[2], last[2];
    std::vector<double> decode_ms[2];
    Gop gops[2];
    // The bounds' means over every moment of a pass, and their largest, per programme.
    double bound_mean_ms[2] = {0, 0}, bound_max_ms[2] = {0, 0}, in_mean_ms[2] = {0, 0}, in_max_ms[2] = {0, 0};
    bool at_once = true;
    for (int p = 0; p < 2; ++p) {
        m[p] = marks(ts, kProgs[p]);
        pes[p] = pes_starts(ts, kProgs[p].video);
        if (m[p].rap.empty() || pes[p].empty() || clock.at.empty()) return 1;
        last[p] = last_packets(ts, kProgs[p].video, m[p].rap);
        bool now = true;
        decode_ms[p] = first_picture_decode_ms(ts, kProgs[p].video, m[p].rap, &now);
        at_once = at_once && now;
        gops[p] = gop(clock, m[p].rap);
        picture_wait_over_pass(clock, m[p].rap, pes[p], &bound_mean_ms[p], &bound_max_ms[p]);
        picture_in_over_pass(clock, m[p].rap, last[p], &in_mean_ms[p], &in_max_ms[p]);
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
        double took_ms, bound_ms, in_ms, decode_ms;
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
        // The decoder's current picture: the first one libavcodec gave out since the start.
        qzsim::display::SourcePicture pic;
        bool seen = false;
        for (int k = 0; k < 20000 && !seen; ++k) {
            seen = qzsim::video::source_picture(ghVidDec[0], &pic) && pic.image;
            if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        const double took = (bench::wall_us() - t0) / 1000;
        double at;
        size_t which = 0;
        if (seen && tap.stream_us(t0, &at)) {
            const double in = picture_in_us(clock, m[next].rap, last[next], at, &which) / 1000;
            done[next].push_back({took, picture_wait_us(clock, m[next].rap, pes[next], at) / 1000, in,
                                  decode_ms[next][which]});
        } else {
            ++lost;
        }
        cur = next;
    }
    tap.close();
    QZ_DEMO_VIDEO_Stop();
    QZ_DEMO_SYNC_UnInstallTest();

    std::printf("channel change to first decoded picture, %d changes (%d without a picture or a PCR), stream paced "
                "by the PCRs of PID 0x%x, %.0f ms a pass\n",
                zaps, lost, clock.pid, clock.pass_us / 1000);
    for (int p = 0; p < 2; ++p) {
        double dmean = 0;
        for (double d : decode_ms[p]) dmean += d / static_cast<double>(decode_ms[p].size());
        std::printf("programme %d picture group (I picture to I picture): %.0f ms mean, %.0f ~ %.0f ms; over every "
                    "moment, the wait until the next I picture's last packet is in: mean %.1f ms, max %.1f ms; until "
                    "the next PES start after it: mean %.1f ms, max %.1f ms; decoding an I picture first: mean %.2f ms\n",
                    p + 1, gops[p].mean_ms, gops[p].min_ms, gops[p].max_ms, in_mean_ms[p], in_max_ms[p],
                    bound_mean_ms[p], bound_max_ms[p], dmean);
    }
    if (!at_once) std::printf("note: libavcodec held an I picture until the end of its input\n");
    std::printf("zap moments drawn uniformly over %.0f ms after a 200 ms settling wait\n", moments.span_ms());
    double all = 0, all_in = 0, all_next = 0;
    size_t count = 0;
    for (int p = 0; p < 2; ++p) {
        if (done[p].empty()) continue;
        double sum = 0, in = 0, nx = 0, mx = 0, over_max = -HUGE_VAL;
        for (const Zap& z : done[p]) {
            sum += z.took_ms;
            in += z.in_ms + z.decode_ms;
            nx += z.bound_ms;
            mx = std::max(mx, z.took_ms);
            over_max = std::max(over_max, z.took_ms - z.in_ms - z.decode_ms);
        }
        const double n = static_cast<double>(done[p].size());
        std::printf("to programme %d (video 0x%x), %zu zaps: measured mean %.1f ms, max %.1f ms; bound \"last packet "
                    "in + decoding\" at the same moments mean %.1f ms (measured %.3f times it; measured - bound max "
                    "%.1f ms); bound \"next PES start\" mean %.1f ms (measured %.3f times it)\n",
                    p + 1, kProgs[p].video, done[p].size(), sum / n, mx, in / n, sum / in, over_max, nx / n, sum / nx);
        all += sum;
        all_in += in;
        all_next += nx;
        count += done[p].size();
    }
    if (!count) return 1;
    // The goal: within 1.03 times the wait for the last packet, plus the decoding.
    double goal = 0;
    for (int p = 0; p < 2; ++p)
        for (const Zap& z : done[p]) goal += 1.03 * z.in_ms + z.decode_ms;
    const double c = static_cast<double>(count);
    std::printf("all changes: measured mean %.1f ms; \"last packet in + decoding\" mean %.1f ms (%.3f times); \"next "
                "PES start\" mean %.1f ms (%.3f times); goal (1.03 x last packet in + decoding, mean %.1f ms): %s\n",
                all / c, all_in / c, all / all_in, all_next / c, all / all_next, goal / c,
                all <= goal ? "met" : "missed");
    return 0;
}
