// The zapping demo's zap between programmes 1 and 2 of the 786000 kHz multiplex (video 851 and
// 821): the start-to-done time and its seven phases, against the stream's bound from the zap
// moment (the target's next I picture, IDR or not, complete, then in until-sync mode its next
// PCR), plus the demo's own polling for two commands (2 x (50 + 20) ms). The zap moments are
// drawn independently over two of the stream's longest picture groups (read from the stream),
// so that their mean is the mean over every moment, as the bound's is. "freeze" as the second
// argument zaps with the frozen last frame. Runs on a copy of the build's default simulated
// device (or of $QZ_SIM) in a private temporary folder.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "../bench_tmp.h"
#include "../chain/zap_bound.h"
#include "dtv/qz_demo_dtv.h"

using namespace zap_bound;

namespace {

QZ_DEMO_DTV_ProgEntry_t entry(QZ_U16 vid, QZ_U16 aud) {
    QZ_DEMO_DTV_ProgEntry_t e{};
    std::snprintf(e.stTunerParam.acStandard, 10, "DVBC");
    std::snprintf(e.stTunerParam.acFreq, 10, "786000");
    std::snprintf(e.stTunerParam.acParam1, 10, "64");
    std::snprintf(e.stTunerParam.acParam2, 10, "6875");
    e.stProgInfo.u16VideoPid = vid;
    e.stProgInfo.u16PcrPid = vid;
    e.stProgInfo.u8VideoStreamType = 0x1B;
    e.stProgInfo.u32AudioCount = 1;
    e.stProgInfo.astAudio[0].u16Pid = aud;
    e.stProgInfo.astAudio[0].u8StreamType = 0x81;
    return e;
}

}  // namespace

int main(int argc, char** argv) {
    int zaps = argc > 1 ? std::atoi(argv[1]) : 24;
    bool freeze = argc > 2 && !std::strcmp(argv[2], "freeze");
    bench::TempDir tmp;
    if (!tmp || tmp.device().empty()) return 1;
    std::vector<uint8_t> ts = read_stream(QZ_STREAMS_DIR "/dvbc_786000.ts");
    if (ts.empty()) return 1;
    size_t total = ts.size() / 188;
    double pps = packets_per_second(ts, kProgs[0].pcr);
    double bound_ms[2] = {0, 0};
    Gop gops[2];
    for (int p = 0; p < 2; ++p) {
        Marks m = marks(ts, kProgs[p]);
        std::vector<size_t> pes = pes_starts(ts, kProgs[p].video), pcr = pcr_packets(ts, kProgs[p].pcr);
        if (m.rap.empty() || pes.empty() || pcr.empty()) return 1;
        gops[p] = gop(m.rap, total, pps);
        double sum = 0;
        for (size_t at = 0; at < total; ++at) {
            size_t d1 = next_after(m.rap, at, total);
            size_t a2 = (at + d1 + 1) % total;
            size_t d2 = next_after(pes, a2, total) + 1;  // the I picture's PES ends where the next begins
            size_t a3 = (a2 + d2) % total;
            size_t d3 = next_after(pcr, a3, total);
            sum += (d1 + d2 + d3) * 1000.0 / pps;
        }
        bound_ms[p] = sum / total;
    }

    static char s1[] = "DVBC", s2[] = "786000", s3[] = "64", s4[] = "6875";
    char* argv_tuner[4] = {s1, s2, s3, s4};
    if (QZ_DEMO_DTV_InitEnv(argv_tuner) != 1) {
        std::fprintf(stderr, "bench_dtv_zap: the environment did not come up\n");
        return 1;
    }
    QZ_DEMO_DTV_ProgEntry_t prog[2] = {entry(851, 852), entry(821, 822)};
    _stDtvLastTunerParam = prog[0].stTunerParam;
    QZ_DEMO_DTV_PlayProgram(&prog[0], 1);
    _DtvWaitVideoOn(DTV_VIDEO_ON_WAIT_MS);
    if (freeze) {
        InitDfbFreeze();
        _bDtvDfbFreeze = 1;
    }
    // One series of statistics per target programme.
    QZ_DEMO_DTV_ZappingTime_t stats[2];
    std::memset(stats, 0, sizeof stats);
    for (auto& s : stats)
        for (auto& m : s.au32Min) m = 0xFFFFFFFFu;
    // Past the video-on wait of the last zap, a settling wait; then a moment drawn afresh.
    ZapMoments moments(600, gops[0].max_ms >= gops[1].max_ms ? gops[0] : gops[1]);
    int cur = 0, missed = 0;
    for (int i = 0; i < zaps; ++i) {
        int next = 1 - cur;
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(moments.next_ms()));
        _stZappingTime = stats[next];
        QZ_DEMO_DTV_StopPlay();
        QZ_DEMO_DTV_PlayProgram(&prog[next], 1);
        if (_DtvWaitVideoOn(DTV_VIDEO_ON_WAIT_MS) && _PrintZappingTimeResult() == 1)
            stats[next] = _stZappingTime;
        else
            ++missed;
        cur = next;
    }
    if (freeze) {
        DeInitDfbFreeze();
        _bDtvDfbFreeze = 0;
    }
    QZ_DEMO_DTV_StopPlay();
    QZ_DEMO_DTV_DeInitEnv();

    static const char* const labels[7] = {"start -> old stop",  "old stop -> locked", "locked -> new start",
                                          "new start -> info",  "new start -> frame", "new start -> video on",
                                          "start -> done"};
    const double polling = 2 * (50 + 20);
    std::printf("\nDTV zap%s, %d zaps (%d without video on), stream %.0f packets/s\n", freeze ? " (frozen frame)" : "",
                zaps, missed, pps);
    for (int p = 0; p < 2; ++p)
        std::printf("programme %d picture group (I picture to I picture): %.0f ms mean, %.0f ~ %.0f ms\n", p + 1,
                    gops[p].mean_ms, gops[p].min_ms, gops[p].max_ms);
    std::printf("zap moments drawn uniformly over %.0f ms after a 600 ms settling wait\n", moments.span_ms());
    for (int p = 0; p < 2; ++p) {
        const QZ_DEMO_DTV_ZappingTime_t& s = stats[p];
        if (!s.u32Count) continue;
        std::printf("to programme %d (video %u), %u zaps:\n", p + 1, kProgs[p].video, s.u32Count);
        for (int d = 0; d < 7; ++d)
            std::printf("  %-22s mean %4u ms  [%4u ~ %4u]\n", labels[d], s.au32Avg[d], s.au32Min[d], s.au32Max[d]);
        double mean = s.au32Avg[6];
        std::printf("  bound %.1f ms + polling %.0f ms = %.1f ms; measured / (bound + polling) = %.2f\n", bound_ms[p],
                    polling, bound_ms[p] + polling, mean / (bound_ms[p] + polling));
    }
    return 0;
}
