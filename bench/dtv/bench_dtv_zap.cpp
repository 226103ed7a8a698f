// The zapping demo's zap between programmes 1 and 2 of the 786000 kHz multiplex (video 851 and
// 821): the start-to-done time and its seven phases. The demo's steps up to the new start (its
// workers' polling, 50 ms each and 20 ms for the controller, for two commands; the tuner's
// re-lock) are taken as they came; from the new start on, the bounds are the stream's: the
// target's next I picture (IDR or not) complete, either when its last packet is in plus the
// time libavcodec takes to decode it (a decoder that knows where the picture ends: the goal),
// or when the next PES of the PID begins (one that must wait for the next PES start to know). Each zap's moment on the
// stream comes from a PCR tap on the live input (bench/stream_clock.h), so each zap is judged
// against its own bound; the bound's mean over every moment of the stream is printed beside it.
// The zap moments are drawn independently over two of the stream's longest picture groups.
// "freeze" as the second argument zaps with the frozen last frame. Runs on a copy of the
// build's default simulated device (or of $QZ_SIM) in a private temporary folder.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "../bench_tmp.h"
#include "../chain/zap_bound.h"
#include "../stream_clock.h"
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

// The model's trace, read on from where the last call left it: the moments (ms) at which the
// two ends of the video path last started, the filter on `video_pid` and the decoder.
class VideoStarts {
public:
    explicit VideoStarts(std::string path) : path_(std::move(path)) {}
    bool next(uint16_t video_pid, double* filter_ms, double* decoder_ms) {
        std::ifstream in(path_);
        in.seekg(static_cast<std::streamoff>(read_));
        std::string line;
        double dmx = -1, dec = -1;
        while (std::getline(in, line)) {
            read_ += line.size() + 1;
            unsigned long long at;
            unsigned h, v;
            char call[64];
            if (std::sscanf(line.c_str(), "%llu %*s %63[^(](0x%x, %u", &at, call, &h, &v) < 3) continue;
            const std::string fn = call;
            if (fn == "QZ_DMX_SetPid") pids_[h] = v;
            else if (fn == "QZ_DMX_Start" && pids_.count(h) && pids_[h] == video_pid) dmx = static_cast<double>(at);
            else if (fn == "QZ_VIDEO_Start") dec = static_cast<double>(at);
        }
        if (dmx < 0 || dec < 0) return false;
        *filter_ms = dmx;
        *decoder_ms = dec;
        return true;
    }

private:
    std::string path_;
    size_t read_ = 0;
    std::map<unsigned, unsigned> pids_;
};

}  // namespace

int main(int argc, char** argv) {
    int zaps = argc > 1 ? std::atoi(argv[1]) : 24;
    bool freeze = argc > 2 && !std::strcmp(argv[2], "freeze");
    bench::TempDir tmp;
    if (!tmp || tmp.device().empty()) return 1;
    const std::string trace = tmp.file("trace");
    setenv("QZ_SIM_TRACE", trace.c_str(), 1);
    qzsim::device_reload();
    std::vector<uint8_t> ts = read_stream(QZ_STREAMS_DIR "/dvbc_786000.ts");
    if (ts.empty()) return 1;
    const bench::StreamClock clock = bench::stream_clock(ts);
    std::vector<size_t> rap[2], pes[2], last[2];
    std::vector<double> decode_ms[2];
    Gop gops[2];
    double bound_mean_ms[2] = {0, 0}, bound_max_ms[2] = {0, 0}, in_mean_ms[2] = {0, 0}, in_max_ms[2] = {0, 0};
    for (int p = 0; p < 2; ++p) {
        rap[p] = marks(ts, kProgs[p]).rap;
        pes[p] = pes_starts(ts, kProgs[p].video);
        if (rap[p].empty() || pes[p].empty() || clock.at.empty()) return 1;
        last[p] = last_packets(ts, kProgs[p].video, rap[p]);
        bool at_once;
        decode_ms[p] = first_picture_decode_ms(ts, kProgs[p].video, rap[p], &at_once);
        gops[p] = gop(clock, rap[p]);
        picture_wait_over_pass(clock, rap[p], pes[p], &bound_mean_ms[p], &bound_max_ms[p]);
        picture_in_over_pass(clock, rap[p], last[p], &in_mean_ms[p], &in_max_ms[p]);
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
    bench::PcrTap tap;
    if (!tap.open(0x100000, clock.pid)) {
        std::fprintf(stderr, "bench_dtv_zap: no packet filter for the stream's PCRs\n");
        return 1;
    }
    // One series of statistics per target programme, and each zap's times against its bound.
    QZ_DEMO_DTV_ZappingTime_t stats[2];
    std::memset(stats, 0, sizeof stats);
    for (auto& s : stats)
        for (auto& m : s.au32Min) m = 0xFFFFFFFFu;
    struct Zap {
        double to_start_ms, after_ms, bound_after_ms, in_after_ms;
    };
    VideoStarts starts(trace);
    double filter_ms, decoder_ms;
    starts.next(0, &filter_ms, &decoder_ms);  // what the first programme's start left
    std::vector<Zap> done[2];
    // Past the video-on wait of the last zap, a settling wait; then a moment drawn afresh.
    ZapMoments moments(600, gops[0].max_ms >= gops[1].max_ms ? gops[0] : gops[1]);
    int cur = 0, missed = 0;
    for (int i = 0; i < zaps; ++i) {
        int next = 1 - cur;
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(moments.next_ms()));
        _stZappingTime = stats[next];
        const double t0 = bench::wall_us();
        QZ_DEMO_DTV_StopPlay();
        QZ_DEMO_DTV_PlayProgram(&prog[next], 1);
        double at;
        if (_DtvWaitVideoOn(DTV_VIDEO_ON_WAIT_MS) && _PrintZappingTimeResult() == 1 && tap.stream_us(t0, &at) &&
            starts.next(kProgs[next].video, &filter_ms, &decoder_ms)) {
            stats[next] = _stZappingTime;
            // From the zap's start, whose moment the demo takes in whole ms as the trace does: the
            // filter takes the I picture's first packet on, the decoder must have started by the
            // time its PES is complete.
            const double t0_ms = std::floor(t0 / 1000), start_ms = filter_ms - t0_ms;
            const double on_ms = _stZappingTime.au32Point[DTV_TP_VIDEO_ON];
            const double begin = at + start_ms * 1000, decoder_at = at + (decoder_ms - t0_ms) * 1000;
            double from = begin, wait;
            while ((wait = picture_wait_us(clock, rap[next], pes[next], from)) + from < decoder_at) from += wait;
            const double bound_after = (from + wait - begin) / 1000;
            size_t which = 0;
            from = begin;
            while ((wait = picture_in_us(clock, rap[next], last[next], from, &which)) + from < decoder_at) from += wait;
            const double in_after = (from + wait - begin) / 1000 + decode_ms[next][which];
            done[next].push_back({start_ms, on_ms - start_ms, bound_after, in_after});
        } else {
            ++missed;
        }
        cur = next;
    }
    tap.close();
    if (freeze) {
        DeInitDfbFreeze();
        _bDtvDfbFreeze = 0;
    }
    QZ_DEMO_DTV_StopPlay();
    QZ_DEMO_DTV_DeInitEnv();

    static const char* const labels[7] = {"start -> old stop",  "old stop -> locked", "locked -> new start",
                                          "new start -> info",  "new start -> frame", "new start -> video on",
                                          "start -> done"};
    std::printf("\nDTV zap%s, %d zaps (%d without video on), stream paced by the PCRs of PID 0x%x\n",
                freeze ? " (frozen frame)" : "", zaps, missed, clock.pid);
    for (int p = 0; p < 2; ++p)
        std::printf("programme %d picture group (I picture to I picture): %.0f ms mean, %.0f ~ %.0f ms; over every "
                    "moment, the wait until the next I picture's last packet is in: mean %.1f ms, max %.1f ms; until "
                    "the next PES start after it: mean %.1f ms, max %.1f ms\n",
                    p + 1, gops[p].mean_ms, gops[p].min_ms, gops[p].max_ms, in_mean_ms[p], in_max_ms[p],
                    bound_mean_ms[p], bound_max_ms[p]);
    std::printf("zap moments drawn uniformly over %.0f ms after a 600 ms settling wait\n", moments.span_ms());
    for (int p = 0; p < 2; ++p) {
        const QZ_DEMO_DTV_ZappingTime_t& s = stats[p];
        if (!s.u32Count || done[p].empty()) continue;
        std::printf("to programme %d (video %u), %u zaps:\n", p + 1, kProgs[p].video, s.u32Count);
        for (int d = 0; d < 7; ++d)
            std::printf("  %-22s mean %4u ms  [%4u ~ %4u]\n", labels[d], s.au32Avg[d], s.au32Min[d], s.au32Max[d]);
        double to_start = 0, after = 0, bound_after = 0, in_after = 0, over_max = -HUGE_VAL;
        for (const Zap& z : done[p]) {
            to_start += z.to_start_ms;
            after += z.after_ms;
            bound_after += z.bound_after_ms;
            in_after += z.in_after_ms;
            over_max = std::max(over_max, z.after_ms - z.in_after_ms);
        }
        const double k = static_cast<double>(done[p].size());
        std::printf("  start -> the video path started (the demo's polling and steps) mean %.1f ms; then to video on "
                    "mean %.1f ms against the stream's wait for a complete I picture from that moment: until its last "
                    "packet is in + decoding mean %.1f ms (measured %.3f times it, measured - bound max %.1f ms), "
                    "until the next PES start mean %.1f ms (measured %.3f times it)\n",
                    to_start / k, after / k, in_after / k, after / in_after, over_max, bound_after / k,
                    after / bound_after);
        std::printf("  start -> done mean %.1f ms; bound (the demo's steps as they came + the stream's wait) %.1f ms "
                    "with the last packet in + decoding, %.1f ms with the next PES start\n",
                    (to_start + after) / k, (to_start + in_after) / k, (to_start + bound_after) / k);
    }
    return 0;
}
