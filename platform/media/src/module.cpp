// The media module's entry: the table over the module's own picture, sound and container code.
// Everything here but the entry is hidden, so that these classes and the loader's of the same
// header never meet.
#include "module_abi.h"

#include "qzsim/qzsim.h"

namespace {

// Null until the entry runs. The table is returned only after this is set, so code reached through
// it can rely on it.
const qzmedia::abi::Host* g_host = nullptr;

using qzmedia::PicturePtr;

// Puts a shared_ptr on the heap so that one reference can travel as a plain pointer. The receiver
// owns that reference until picture_free deletes it. A null picture gives a null handle, not a
// handle to nothing.
void* hold(PicturePtr p) { return p ? new PicturePtr(std::move(p)) : nullptr; }
// Two steps: the handle points to a PicturePtr, and that to the Picture. The handle must come from
// hold() and not be null or already freed.
const qzmedia::Picture& pic(const void* p) { return **static_cast<const PicturePtr*>(p); }

void hand_out(std::vector<PicturePtr>& pics, qzmedia::abi::PictureOut out, void* ctx) {
    // Each call passes one reference to the receiver, which must free it with picture_free. The
    // vector is left holding empty pointers.
    for (auto& p : pics) out(ctx, hold(std::move(p)));
}

template <class T>
T& obj(void* p) {
    // The cast is unchecked: the pointer must come from the matching _new entry of the table and
    // not have been freed yet.
    return *static_cast<T*>(p);
}
template <class T>
const T& obj(const void* p) {
    return *static_cast<const T*>(p);
}

// Filled by position, so the order must follow Ops exactly. The compiler catches a wrong signature
// but not a swap of two alike, such as decoder_close with decoder_flush or encoder_width with
// encoder_height. The lambdas capture nothing, which is what lets them become plain function
// pointers.
const qzmedia::abi::Ops kOps = {
    qzmedia::abi::kVersion,

    [](void* p) { delete static_cast<PicturePtr*>(p); },
    [](const void* p, qzmedia::abi::PictureInfo* o) {
        const qzmedia::Picture& x = pic(p);
        *o = {x.width(), x.height(), x.has_pts(), x.pts(), x.key(), x.interlaced(), x.frame_rate_x1000()};
    },
    [](const void* p) { return pic(p).md5().c_str(); },
    [](const void* p, const qzmedia::Rect& src, qzmedia::Format fmt, uint32_t w, uint32_t h, uint8_t* dst,
       size_t stride) { return qzmedia::convert(pic(p), src, fmt, w, h, dst, stride); },
    qzmedia::convert_bgra,
    [](uint32_t codec, const uint8_t* data, size_t len, uint32_t max_w, uint32_t max_h) {
        // Null when nothing could be decoded, because hold() passes a null picture on as null.
        return hold(qzmedia::decode_still(codec, data, len, max_w, max_h));
    },
    [](const uint8_t* data, uint32_t w, uint32_t h, uint32_t pitch) {
        return hold(qzmedia::picture_from_yuy2(data, w, h, pitch));
    },
    [](const void* p, qzmedia::Planes420* out) { return qzmedia::planes_420(pic(p), out); },

    []() -> void* { return new qzmedia::Decoder; },
    [](void* d) { delete static_cast<qzmedia::Decoder*>(d); },
    [](void* d, uint32_t codec, uint32_t max_w, uint32_t max_h) { return obj<qzmedia::Decoder>(d).open(codec, max_w, max_h); },
    [](void* d) { obj<qzmedia::Decoder>(d).close(); },
    [](const void* d) { return obj<qzmedia::Decoder>(d).is_open(); },
    [](void* d, bool on) { obj<qzmedia::Decoder>(d).set_intra_only(on); },
    [](void* d, const uint8_t* data, size_t len, bool has_pts, uint64_t pts, qzmedia::abi::PictureOut out,
       void* ctx) {
        std::vector<PicturePtr> pics;
        // The pictures are handed out after decoding and whatever its result, so the receiver can
        // get some even when this returns false. All its calls are over before this function
        // returns.
        bool ok = obj<qzmedia::Decoder>(d).decode(data, len, has_pts, pts, &pics);
        hand_out(pics, out, ctx);
        return ok;
    },
    [](void* d, qzmedia::abi::PictureOut out, void* ctx) {
        std::vector<PicturePtr> pics;
        // Same ownership as for decoding: each picture that was still inside the decoder becomes
        // the receiver's to free.
        obj<qzmedia::Decoder>(d).drain(&pics);
        hand_out(pics, out, ctx);
    },
    [](void* d) { obj<qzmedia::Decoder>(d).flush(); },

    []() -> void* { return new qzmedia::H264Encoder; },
    [](void* e) { delete static_cast<qzmedia::H264Encoder*>(e); },
    [](void* e, const qzmedia::EncoderConfig& cfg) { return obj<qzmedia::H264Encoder>(e).open(cfg); },
    [](const void* e) { return obj<qzmedia::H264Encoder>(e).width(); },
    [](const void* e) { return obj<qzmedia::H264Encoder>(e).height(); },
    [](const void* e) { return &obj<qzmedia::H264Encoder>(e).header(); },
    [](void* e, const uint8_t* luma, const uint8_t* chroma, bool force_idr, const qzmedia::H264Encoder::Sink& out) {
        return obj<qzmedia::H264Encoder>(e).encode(luma, chroma, force_idr, out);
    },

    []() -> void* { return new qzmedia::AudioDecoder; },
    [](void* a) { delete static_cast<qzmedia::AudioDecoder*>(a); },
    [](void* a, uint32_t codec, const uint8_t* p, size_t n, uint32_t rate, const qzmedia::AudioDecoder::PcmSink& out,
       uint32_t* frames, uint32_t* errors) { obj<qzmedia::AudioDecoder>(a).decode(codec, p, n, rate, out, frames, errors); },
    [](const void* a) { return obj<qzmedia::AudioDecoder>(a).is_open(); },
    [](const void* a, uint32_t* rate, uint32_t* channels, uint32_t* bit_rate) {
        const auto& x = obj<qzmedia::AudioDecoder>(a);
        *rate = x.sample_rate();
        *channels = x.channels();
        *bit_rate = x.bit_rate();
    },
    [](void* a) { obj<qzmedia::AudioDecoder>(a).reset(); },

    qzmedia::containers_load,
    []() -> void* { return new qzmedia::Demuxer; },
    [](void* m) { delete static_cast<qzmedia::Demuxer*>(m); },
    [](void* m, qzmedia::Demuxer::Read read, qzmedia::Demuxer::Seek seek, std::string* why) {
        // The callbacks arrive by value, so they are moved on to the demuxer rather than copied
        // again.
        return obj<qzmedia::Demuxer>(m).open(std::move(read), std::move(seek), why);
    },
    [](const void* m, qzmedia::Demuxer::Audio* out) { *out = obj<qzmedia::Demuxer>(m).audio(); },
    [](const void* m) { return obj<qzmedia::Demuxer>(m).video_codec(); },
    [](void* m) { return obj<qzmedia::Demuxer>(m).start_video(); },
    [](void* m) { return obj<qzmedia::Demuxer>(m).start_audio(); },
    [](void* m, qzmedia::Demuxer::Packet* p) { return obj<qzmedia::Demuxer>(m).next(p); },
    [](void* m, const qzmedia::Demuxer::UnitSink& out) { obj<qzmedia::Demuxer>(m).units(out); },
    [](void* m, uint32_t rate, const qzmedia::Demuxer::SoundSink& out) { obj<qzmedia::Demuxer>(m).sound(rate, out); },
    [](void* m) { obj<qzmedia::Demuxer>(m).close(); },
};

}  // namespace

// FFmpeg's log routing reads the model's clock and debug levels: the program's own.
namespace qzsim {
// These three go through the host's table, so they may be called only once the entry has set
// g_host. The module number is narrowed to uint8_t because the table carries plain types, not the
// program's enum.
uint64_t now_ms() { return g_host->now_ms(); }
uint32_t debug_level_get(Module m) { return g_host->debug_level(static_cast<uint8_t>(m)); }
const char* module_name(Module m) { return g_host->module_name(static_cast<uint8_t>(m)); }
}  // namespace qzsim

extern "C" __attribute__((visibility("default"))) const qzmedia::abi::Ops* qzmedia_module_entry(
    const qzmedia::abi::Host* host) {
    // Without a host there is no table, and a host set earlier stays in place.
    if (!host) return nullptr;
    // Only the pointer is kept, so the host's table must live as long as the module is in use. A
    // second call replaces it for everything already created.
    g_host = host;
    // The table is constant and static: the caller does not free it, and each successful call
    // returns the same one.
    return &kOps;
}
