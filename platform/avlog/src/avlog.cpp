#include "qz_avlog.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include "qzsim/qzsim.h"

namespace qzav {
namespace {

using qzsim::Module;

// The module whose level decides: a codec context by its media type and direction, the
// resampler as audio, anything else (scalers, parsers, no context) as video.
Module module_of(void* avcl) {
    if (!avcl) return Module::VIDEO;
    const AVClass* cls = *static_cast<const AVClass* const*>(avcl);
    if (!cls || !cls->class_name) return Module::VIDEO;
    if (std::strcmp(cls->class_name, "SWResampler") == 0) return Module::AUDIO;
    if (std::strcmp(cls->class_name, "AVCodecContext") == 0) {
        const auto* ctx = static_cast<const AVCodecContext*>(avcl);
        if (ctx->codec_type == AVMEDIA_TYPE_AUDIO) return Module::AUDIO;
        if (ctx->codec && av_codec_is_encoder(ctx->codec)) return Module::VENC;
    }
    return Module::VIDEO;
}

// The module level from which a line of FFmpeg's level is shown.
uint32_t shown_from(int level) {
    if (level <= AV_LOG_FATAL) return QZ_DBG_LEVEL_ERR;
    if (level <= AV_LOG_WARNING) return QZ_DBG_LEVEL_WARN;
    if (level <= AV_LOG_INFO) return QZ_DBG_LEVEL_INFO;
    return QZ_DBG_LEVEL_ALL;
}

// The levels live in the device's state files, which another process may change: read again
// at most once a second, so that a stream of bad bytes does not open a file per line.
struct LevelCache {
    std::mutex mu;
    uint32_t level[3] = {};
    uint64_t read_ms[3] = {};
};

uint32_t level_of(Module m) {
    static auto* cache = new LevelCache;  // immortal: decoder threads may outlive main
    const int i = m == Module::AUDIO ? 0 : m == Module::VENC ? 1 : 2;
    const uint64_t now = qzsim::now_ms();
    std::lock_guard<std::mutex> g(cache->mu);
    if (!cache->read_ms[i] || now - cache->read_ms[i] >= 1000) {
        cache->level[i] = qzsim::debug_level_get(m);
        cache->read_ms[i] = now ? now : 1;
    }
    return cache->level[i];
}

void on_log(void* avcl, int level, const char* fmt, va_list args) {
    if (level > AV_LOG_INFO && level > av_log_get_level()) return;
    const Module m = module_of(avcl);
    if (level_of(m) < shown_from(level)) return;
    // One line may come in pieces: FFmpeg keeps whether the next piece starts a line.
    thread_local int print_prefix = 1;
    const bool starts = print_prefix != 0;
    char line[1024];
    av_log_format_line2(avcl, level, fmt, args, line, sizeof line, &print_prefix);
    if (starts) std::printf("[%s] %s", qzsim::module_name(m), line);
    else std::printf("%s", line);
    std::fflush(stdout);
}

}  // namespace

void route_log() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(on_log); });
}

}  // namespace qzav
