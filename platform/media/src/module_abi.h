// The one entry of the media module: a table of plain functions over opaque objects. The
// loader (in the models) and the module (beside the programs) are built from the same tree with
// the same compiler, so the table may carry the header's own plain types.
#pragma once

#include "qzmedia/media.h"

namespace qzmedia {
namespace abi {

// Raised whenever the table changes; a module of another build is refused.
constexpr uint32_t kVersion = 6;
constexpr const char* kEntry = "qzmedia_module_entry";

// What the module takes from the program: the model's clock and debug levels, for FFmpeg's log.
struct Host {
    uint64_t (*now_ms)();
    uint32_t (*debug_level)(uint8_t module);
    const char* (*module_name)(uint8_t module);
};

struct PictureInfo {
    uint32_t width, height;
    bool has_pts;
    uint64_t pts;
    bool key, interlaced;
    uint32_t rate_x1000;
};

// A picture handed out: the module's own, until `picture_free`.
using PictureOut = void (*)(void* ctx, void* picture);

struct Ops {
    uint32_t version;

    void (*picture_free)(void* pic);
    void (*picture_info)(const void* pic, PictureInfo* out);
    const char* (*picture_md5)(const void* pic);
    bool (*convert)(const void* pic, const Rect& src, Format fmt, uint32_t w, uint32_t h, uint8_t* dst, size_t stride);
    bool (*convert_bgra)(const uint8_t* src, uint32_t sw, uint32_t sh, size_t src_stride, Format fmt, uint32_t w,
                         uint32_t h, uint8_t* dst, size_t stride);
    void* (*decode_still)(uint32_t codec, const uint8_t* data, size_t len, uint32_t max_width, uint32_t max_height);
    void* (*picture_from_yuy2)(const uint8_t* data, uint32_t width, uint32_t height, uint32_t pitch);
    bool (*picture_planes)(const void* pic, Planes420* out);

    void* (*decoder_new)();
    void (*decoder_free)(void* d);
    bool (*decoder_open)(void* d, uint32_t codec, uint32_t max_width, uint32_t max_height);
    void (*decoder_close)(void* d);
    bool (*decoder_is_open)(const void* d);
    void (*decoder_set_intra_only)(void* d, bool on);
    bool (*decoder_decode)(void* d, const uint8_t* data, size_t len, bool has_pts, uint64_t pts, PictureOut out,
                           void* ctx);
    void (*decoder_drain)(void* d, PictureOut out, void* ctx);
    void (*decoder_flush)(void* d);

    void* (*encoder_new)();
    void (*encoder_free)(void* e);
    bool (*encoder_open)(void* e, const EncoderConfig& cfg);
    uint32_t (*encoder_width)(const void* e);
    uint32_t (*encoder_height)(const void* e);
    const std::vector<uint8_t>* (*encoder_header)(const void* e);
    bool (*encoder_encode)(void* e, const uint8_t* luma, const uint8_t* chroma, bool force_idr,
                           const H264Encoder::Sink& out);

    void* (*audio_new)();
    void (*audio_free)(void* a);
    void (*audio_decode)(void* a, uint32_t codec, const uint8_t* p, size_t n, uint32_t out_rate,
                         const AudioDecoder::PcmSink& out, uint32_t* frames, uint32_t* errors);
    bool (*audio_is_open)(const void* a);
    void (*audio_format)(const void* a, uint32_t* rate, uint32_t* channels, uint32_t* bit_rate);
    void (*audio_reset)(void* a);

    // libavformat, which the module loads by the first container rather than with itself: true
    // once it is loaded.
    bool (*containers_load)();
    void* (*demuxer_new)();
    void (*demuxer_free)(void* m);
    bool (*demuxer_open)(void* m, Demuxer::Read read, Demuxer::Seek seek, std::string* why);
    void (*demuxer_audio)(const void* m, Demuxer::Audio* out);
    uint32_t (*demuxer_video_codec)(const void* m);
    bool (*demuxer_start_video)(void* m);
    bool (*demuxer_start_audio)(void* m);
    bool (*demuxer_next)(void* m, Demuxer::Packet* p);
    void (*demuxer_units)(void* m, const Demuxer::UnitSink& out);
    void (*demuxer_sound)(void* m, uint32_t out_rate, const Demuxer::SoundSink& out);
    void (*demuxer_close)(void* m);
};

using Entry = const Ops* (*)(const Host* host);

}  // namespace abi

// The module's own (demux.cpp): loads libavformat once; false when it cannot be.
bool containers_load();
}  // namespace qzmedia
