// The boot-video benchmark's peer: a whole process that links libavformat and libavcodec (so
// that the dynamic loader maps them before main), opens FILE and decodes its first picture with
// one decoding thread (no frame queue holds the picture back). It prints "first picture <ms>"
// (CLOCK_MONOTONIC, in whole ms, as the models stamp theirs) and ends 0, or 1 when no picture
// came.
// Usage: bench_libav_first_picture FILE
#include <time.h>

#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

double now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

bool first_picture(const char* path) {
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path, nullptr, nullptr) < 0) return false;
    const AVCodec* codec = nullptr;
    const int vs = avformat_find_stream_info(fmt, nullptr) >= 0
                       ? av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0)
                       : -1;
    AVCodecContext* ctx = vs >= 0 && codec ? avcodec_alloc_context3(codec) : nullptr;
    if (ctx) ctx->thread_count = 1;
    bool got = false;
    if (ctx && avcodec_parameters_to_context(ctx, fmt->streams[vs]->codecpar) >= 0 &&
        avcodec_open2(ctx, codec, nullptr) >= 0) {
        AVPacket* pkt = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        while (!got && av_read_frame(fmt, pkt) >= 0) {
            if (pkt->stream_index == vs && avcodec_send_packet(ctx, pkt) >= 0) got = avcodec_receive_frame(ctx, frame) >= 0;
            av_packet_unref(pkt);
        }
        if (!got && avcodec_send_packet(ctx, nullptr) >= 0) got = avcodec_receive_frame(ctx, frame) >= 0;
        av_frame_free(&frame);
        av_packet_free(&pkt);
    }
    avcodec_free_context(&ctx);
    avformat_close_input(&fmt);
    return got;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    av_log_set_level(AV_LOG_ERROR);
    if (!first_picture(argv[1])) {
        std::fprintf(stderr, "%s: no picture decoded\n", argv[1]);
        return 1;
    }
    std::printf("first picture %lld\n", static_cast<long long>(now_ms()));
    return 0;
}
