// The decoding path against libavcodec on the same PES, in the same run (run by hand; it prints
// its figures):
//  - pictures a second of the video decoder model, given the PES as fast as it takes them,
//    against libavcodec decoding the same PES with the same settings (bit-exact, one thread),
//    on the committed SD programme and on a 1080p50 programme that tools/make-hd-stream makes
//    in this run's temporary folder, in short passes that alternate between the two, the median
//    of the passes' ratios kept; goal: the model at least 70 % of libavcodec's rate;
//  - the 1080p50 programme played live through the tuner: pictures decoded and shown a second;
//    goal: its full 50;
//  - CPU time a second of real time while the SD programme plays live (tuner, demultiplexer,
//    video and audio decoders), against libavformat and libavcodec reading and decoding the
//    same programme (as ffmpeg does) for as long as it plays, the file opened and probed once
//    before the peer's CPU is counted (its probe is not the peer's work: the model reads no
//    container either); goal: within 2 times.
// Usage: bench_decode [seconds of live play, default 4]
#include <sys/resource.h>
#include <time.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "av_feed.h"
#include "display_compose.h"
#include "dtv/qz_demo_tuner.h"
#include "playback/qz_demo_sync.h"
#include "qz_video.h"
#include "qzsim/qzsim.h"
#include "qztest.h"
#include "ts_reader.h"
#include "video/qz_demo_video.h"
#include "video_model.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

double thread_cpu_s() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

double process_cpu_s() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// libavcodec over the payloads of `pes` with the model's settings; pictures out, and the CPU
// time it took on this thread.
size_t avcodec_decode(AVCodecID id, const std::vector<std::vector<uint8_t>>& pes, int passes, double* cpu_s,
                      double* wall_s) {
    const AVCodec* c = avcodec_find_decoder(id);
    AVCodecContext* ctx = avcodec_alloc_context3(c);
    ctx->flags |= AV_CODEC_FLAG_BITEXACT;
    ctx->idct_algo = FF_IDCT_SIMPLE;
    ctx->thread_count = 1;
    if (avcodec_open2(ctx, c, nullptr) < 0) return 0;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* f = av_frame_alloc();
    std::vector<uint8_t> buf;
    size_t frames = 0;
    double c0 = thread_cpu_s();
    auto t0 = Clock::now();
    for (int p = 0; p < passes; ++p) {
        for (const auto& unit : pes) {
            if (unit.size() < 9 || unit.size() < 9u + unit[8]) continue;
            size_t hl = 9 + unit[8];
            buf.assign(unit.begin() + hl, unit.end());
            buf.resize(buf.size() + AV_INPUT_BUFFER_PADDING_SIZE);
            pkt->data = buf.data();
            pkt->size = int(unit.size() - hl);
            avcodec_send_packet(ctx, pkt);
            while (avcodec_receive_frame(ctx, f) == 0) ++frames;
        }
        avcodec_send_packet(ctx, nullptr);
        while (avcodec_receive_frame(ctx, f) == 0) ++frames;
        avcodec_flush_buffers(ctx);
    }
    *cpu_s = thread_cpu_s() - c0;
    *wall_s = seconds_since(t0);
    av_frame_free(&f);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return frames;
}

// What ffmpeg does with the programme: libavformat reads the file and libavcodec decodes its
// video and audio streams, for `play_s` seconds of the stream's time (the file looped by a seek
// to its start); the CPU time it took on this thread, the file's opening and its probe
// (avformat_find_stream_info) left out.
// `*probe_s`: the CPU time of the opening and the probe, apart.
double avformat_play(const std::string& file, int video_id, int audio_id, double play_s, double* probe_s) {
    AVFormatContext* fmt = nullptr;
    const double p0 = thread_cpu_s();
    if (avformat_open_input(&fmt, file.c_str(), nullptr, nullptr) < 0) return 0;
    avformat_find_stream_info(fmt, nullptr);
    *probe_s = thread_cpu_s() - p0;
    std::vector<AVCodecContext*> dec(fmt->nb_streams, nullptr);
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        AVStream* st = fmt->streams[i];
        if (st->id != video_id && st->id != audio_id) continue;
        const AVCodec* c = avcodec_find_decoder(st->codecpar->codec_id);
        dec[i] = avcodec_alloc_context3(c);
        avcodec_parameters_to_context(dec[i], st->codecpar);
        dec[i]->thread_count = 1;
        if (avcodec_open2(dec[i], c, nullptr) < 0) avcodec_free_context(&dec[i]);
    }
    AVPacket* pkt = av_packet_alloc();
    AVFrame* f = av_frame_alloc();
    const double pass_s = fmt->duration > 0 ? fmt->duration / double(AV_TIME_BASE) : play_s;
    double c0 = thread_cpu_s();
    for (double played = 0; played < play_s; played += pass_s) {
        if (played > 0) avformat_seek_file(fmt, -1, INT64_MIN, 0, 0, AVSEEK_FLAG_BYTE);
        while (av_read_frame(fmt, pkt) >= 0) {
            if (AVCodecContext* d = dec[pkt->stream_index]) {
                avcodec_send_packet(d, pkt);
                while (avcodec_receive_frame(d, f) == 0) {}
            }
            av_packet_unref(pkt);
        }
    }
    const double cpu = thread_cpu_s() - c0;
    av_frame_free(&f);
    av_packet_free(&pkt);
    for (auto* d : dec) avcodec_free_context(&d);
    avformat_close_input(&fmt);
    return cpu;
}

// The model's decoder given the same PES as fast as its queue takes them.
size_t model_decode(QZ_U32 codec, const std::vector<std::vector<uint8_t>>& pes, int passes, double* wall_s) {
    QZ_VIDEO_InitParams_t vi = {sizeof(QZ_VIDEO_InitParams_t), 0};
    QZ_VIDEO_PlayerAttr_t attr{};
    attr.u16Size = sizeof attr;
    QZ_HANDLE dec = QZ_INVALID_HANDLE;
    if (QZ_VIDEO_Init(&vi) != QZ_OK || QZ_VIDEO_Open(&attr, &dec) != QZ_OK || QZ_VIDEO_Start(dec, codec) != QZ_OK)
        return 0;
    auto t0 = Clock::now();
    for (int p = 0; p < passes; ++p)
        for (const auto& unit : pes) qzsim::av::deliver_pes(QZ_VIDEO_LIVE_PATH_0, qzsim::av::Kind::Video, unit.data(), unit.size());
    qzsim::video::settle(0, 60000);
    *wall_s = seconds_since(t0);
    QZ_VIDEO_DebugCounters_t c{};
    QZ_VIDEO_GetAttr(dec, E_QZ_VIDEO_ATTR_DEBUG_COUNTERS, &c);
    QZ_VIDEO_Close(dec);
    QZ_VIDEO_DeInit();
    return c.u32Decoded;
}

// `rounds` short passes each way, alternating (libavcodec, then the model, `passes` passes of
// the PES each): the median of the rounds' rates and of their ratios.
void compare(const char* name, QZ_U32 codec, AVCodecID id, const std::vector<std::vector<uint8_t>>& pes, int passes,
             int rounds) {
    std::vector<double> av_rates, model_rates, ratios;
    size_t av_frames = 0, model_frames = 0;
    for (int r = 0; r < rounds; ++r) {
        double cpu = 0, av_wall = 0, model_wall = 0;
        av_frames = avcodec_decode(id, pes, passes, &cpu, &av_wall);
        model_frames = model_decode(codec, pes, passes, &model_wall);
        av_rates.push_back(av_frames / av_wall);
        model_rates.push_back(model_frames / model_wall);
        ratios.push_back(model_rates.back() / av_rates.back());
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double ratio = median(ratios), lo = *std::min_element(ratios.begin(), ratios.end()),
                 hi = *std::max_element(ratios.begin(), ratios.end());
    std::printf("%s, %d alternating rounds of %d pass(es): libavcodec %zu pictures a round, median %.1f/s; model %zu "
                "pictures a round, median %.1f/s; the model's rate against libavcodec's in the same round: median "
                "%.0f %% (%.0f ~ %.0f %%); goal 70 %%: %s\n",
                name, rounds, passes, av_frames, median(av_rates), model_frames, median(model_rates), 100 * ratio,
                100 * lo, 100 * hi, ratio >= 0.7 ? "met" : "missed");
}

// Plays channel `freq` live with video on `vpid` (audio on `apid`, 0 for none) for `secs`.
struct Live {
    double decoded_per_s = 0, shown_per_s = 0, cpu_per_s = 0;
    bool ok = false;
};
Live play_live(const char* freq, QZ_U32 vpid, QZ_U32 apid, int secs) {
    Live r;
    _u32TunerLockTimeoutMs = 5000;
    char s1[] = "DVBC", s3[] = "64", s4[] = "6875";
    std::string f = freq;
    if (QZ_DEMO_SYNC_InstallTest(s1, f.data(), s3, s4, 0, 0, 0, 0, vpid, vpid, 11, apid ? apid : 0x1FFF, 2) != 1)
        return r;
    std::this_thread::sleep_for(std::chrono::seconds(1));  // past the zap
    QZ_VIDEO_DebugCounters_t c0{}, c1{};
    QZ_VIDEO_GetAttr(ghVidDec[0], E_QZ_VIDEO_ATTR_DEBUG_COUNTERS, &c0);
    double cpu0 = process_cpu_s(), own0 = thread_cpu_s();
    auto t0 = Clock::now();
    std::set<const void*> seen;
    size_t shown = 0;
    const void* last = nullptr;
    while (seconds_since(t0) < secs) {
        qzsim::display::SourcePicture sp;
        if (qzsim::video::source_picture(ghVidDec[0], &sp) && sp.image.get() != last) {
            last = sp.image.get();
            ++shown;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    double took = seconds_since(t0);
    // The model's threads: the process less this thread's own looking.
    r.cpu_per_s = (process_cpu_s() - cpu0 - (thread_cpu_s() - own0)) / took;
    QZ_VIDEO_GetAttr(ghVidDec[0], E_QZ_VIDEO_ATTR_DEBUG_COUNTERS, &c1);
    r.decoded_per_s = (c1.u32Decoded - c0.u32Decoded) / took;
    r.shown_per_s = shown / took;
    r.ok = true;
    QZ_DEMO_SYNC_UnInstallTest();
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    int secs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
    const std::string src = QZ_SOURCE_DIR;
    std::vector<uint8_t> sd_ts = tstest::read_all(src + "/streams/dvbc_786000.ts");
    tstest::PidData sd = tstest::read_pid(sd_ts, 851, 0x1FFF);
    tstest::PidData sd_audio = tstest::read_pid(sd_ts, 852, 0x1FFF);
    if (sd.pes.empty()) {
        std::fprintf(stderr, "bench_decode: no SD stream at %s/streams\n", src.c_str());
        return 1;
    }
    // The private folder: the simulated device, and the 1080p50 stream inside it.
    qztest::TempDevice dev;
    const std::string hd_file = dev.root("streams/hd1080p50.ts");
    std::filesystem::create_directories(dev.root("streams"));
    const std::string make = src + "/tools/make-hd-stream '" + hd_file + "'";
    const bool have_hd = std::system(make.c_str()) == 0;
    tstest::PidData hd;
    if (have_hd) hd = tstest::read_pid(tstest::read_all(hd_file), 0x100, 0x1FFF);
    else std::printf("1080p50: not made (tools/make-hd-stream needs ffmpeg): its figures are left out\n");

    std::printf("decoding rate, the same PES given to both:\n");
    compare("SD 176x144 H.264", E_QZ_VIDEO_CODEC_H264, AV_CODEC_ID_H264, sd.pes, 15, 7);
    if (!hd.pes.empty()) compare("1080p50 H.264", E_QZ_VIDEO_CODEC_H264, AV_CODEC_ID_H264, hd.pes, 1, 5);

    // Live: the SD programme (video and audio), then the 1080p50 one on a channel of its own.
    Live live_sd = play_live("786000", 851, 852, secs);
    double probe_s = 0;
    const double av_per_s = avformat_play(src + "/streams/dvbc_786000.ts", 851, 852, secs, &probe_s) / secs;
    if (live_sd.ok)
        std::printf("SD programme live: %.1f pictures decoded/s, %.1f shown/s; CPU %.1f ms a second, libavformat and "
                    "libavcodec reading and decoding its video and audio %.1f ms a second (its opening and probe of "
                    "the file, %.1f ms once, left out): %.1f times; goal within 2 times: %s\n",
                    live_sd.decoded_per_s, live_sd.shown_per_s, live_sd.cpu_per_s * 1000, av_per_s * 1000,
                    probe_s * 1000, live_sd.cpu_per_s / av_per_s, live_sd.cpu_per_s <= 2 * av_per_s ? "met" : "missed");
    else
        std::printf("SD programme live: did not come up\n");

    if (have_hd) {
        dev.patch_board(nlohmann::json::parse(R"({"tuner": {"channels": [
            {"standard": "DVBC", "frequency": 802000, "qam": 64, "symbol_rate": 6875, "bandwidth": 0,
             "stream": "streams/hd1080p50.ts", "snr": 320, "ber": 0.000001, "quality": 92, "strength": 81}]}})"));
        Live live_hd = play_live("802000", 0x100, 0, secs);
        if (live_hd.ok)
            std::printf("1080p50 programme live: %.1f pictures decoded/s, %.1f shown/s, CPU %.0f ms a second; goal 50/s: %s\n",
                        live_hd.decoded_per_s, live_hd.shown_per_s, live_hd.cpu_per_s * 1000,
                        live_hd.decoded_per_s >= 49 && live_hd.shown_per_s >= 49 ? "met" : "missed");
        else
            std::printf("1080p50 programme live: did not come up\n");
    }
    return 0;
}
