// The models' side of the media module: the header's classes over the module's table. The
// module (and with it FFmpeg's libraries) is loaded on the first call that needs it, or ahead
// of it on a thread of its own once a call makes the need certain.
#include <dlfcn.h>
#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "module_abi.h"
#include "qzsim/qzsim.h"

namespace qzmedia {
namespace {

struct Loader {
    std::mutex mu;  // held through the load
    std::string path;  // set by a test
    bool tried = false;
    const abi::Ops* ops = nullptr;
    std::atomic<const abi::Ops*> ready{nullptr};  // once loaded, read without the lock
    std::atomic<bool> failed{false};              // tried, and not to be had
    // libavformat in the module, loaded by the first container or ahead of it: 0 not yet, 1
    // loaded, -1 not to be had.
    std::mutex containers_mu;  // held through its load
    std::atomic<int> containers{0};
    // The thread that loads ahead: one at a time, for a thread made while a load maps its
    // libraries would wait for it (the dynamic loader's lock).
    std::atomic<bool> ahead_running{false};
    std::atomic<bool> containers_wanted{false};
};

void fork_prepare();
void fork_parent();
void fork_child();

Loader& loader() {
    static Loader* l = [] {
        auto* p = new Loader;  // immortal: decoder threads may outlive main
        // A fork waits for a load under way: a child must not start with half of FFmpeg mapped
        // and the lock held by a thread it does not have.
        pthread_atfork(fork_prepare, fork_parent, fork_child);
        return p;
    }();
    return *l;
}

void fork_prepare() {
    loader().mu.lock();
    loader().containers_mu.lock();
}
void fork_parent() {
    loader().containers_mu.unlock();
    loader().mu.unlock();
}
void fork_child() {
    Loader& l = loader();
    l.ahead_running = false;  // the parent's thread is not here: a load not begun may start again
    l.containers_mu.unlock();
    l.mu.unlock();
}

uint64_t host_now_ms() { return qzsim::now_ms(); }
uint32_t host_debug_level(uint8_t m) { return qzsim::debug_level_get(static_cast<qzsim::Module>(m)); }
const char* host_module_name(uint8_t m) { return qzsim::module_name(static_cast<qzsim::Module>(m)); }
const abi::Host kHost = {host_now_ms, host_debug_level, host_module_name};

// Beside the program (installed, or a program the build puts beside it); a program of the
// build tree falls back to the build's own, an installed one never looks outside its install.
std::string find_module() {
    std::string beside = qzsim::program_dir() + "/" + module_name();
    if (access(beside.c_str(), R_OK) == 0) return beside;
#ifdef QZMEDIA_BUILD_MODULE
    if (qzsim::program_in_build_tree() && access(QZMEDIA_BUILD_MODULE, R_OK) == 0) return QZMEDIA_BUILD_MODULE;
#endif
    return beside;
}

const abi::Ops* load_locked(Loader& l) {
    std::string path = l.path.empty() ? find_module() : l.path;
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* e = dlerror();
        std::fprintf(stderr, "media: cannot load the media module %s (%s): no picture or sound is decoded\n",
                     path.c_str(), e ? e : "not found");
        return nullptr;
    }
    auto entry = reinterpret_cast<abi::Entry>(dlsym(h, abi::kEntry));
    const abi::Ops* ops = entry ? entry(&kHost) : nullptr;
    if (!ops || ops->version != abi::kVersion) {
        std::fprintf(stderr, "media: %s is not a media module of this build: no picture or sound is decoded\n",
                     path.c_str());
        dlclose(h);
        return nullptr;
    }
    return ops;
}

const abi::Ops* ops() {
    Loader& l = loader();
    // Once loaded, no lock: the scalers ask for every frame.
    if (const abi::Ops* o = l.ready.load(std::memory_order_acquire)) return o;
    std::lock_guard<std::mutex> g(l.mu);
    if (!l.tried) {
        l.tried = true;
        l.ops = load_locked(l);
        l.ready.store(l.ops, std::memory_order_release);
        l.failed = !l.ops;
    }
    return l.ops;
}

bool containers_ready() {
    Loader& l = loader();
    if (const int c = l.containers.load(std::memory_order_acquire)) return c > 0;
    const abi::Ops* o = ops();
    if (!o) return false;
    std::lock_guard<std::mutex> g(l.containers_mu);
    if (!l.containers) l.containers = o->containers_load() ? 1 : -1;
    return l.containers > 0;
}

// The module, then libavformat when it is wanted. A want that comes as the thread ends is
// taken by the thread (it sees it) or by a new one (the caller sees the thread gone).
void* load_thread(void*) {
    qzsim::block_console_signals();
    pthread_setname_np(pthread_self(), "qz-media-load");
    Loader& l = loader();
    do {
        if (ops() && l.containers_wanted) containers_ready();
        l.ahead_running = false;
    } while (l.containers_wanted && !l.containers && !l.failed && !l.ahead_running.exchange(true));
    return nullptr;
}

void start_load_thread() {
    Loader& l = loader();
    if (l.ahead_running.exchange(true)) return;
    pthread_attr_t attr;
    pthread_t t;
    bool started = pthread_attr_init(&attr) == 0;
    if (started) {
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        started = pthread_create(&t, &attr, load_thread, nullptr) == 0;
        pthread_attr_destroy(&attr);
    }
    if (!started) l.ahead_running = false;  // no thread to spare: the first call that needs it loads it
}

}  // namespace

bool available() { return ops() != nullptr; }

void load_ahead() {
    Loader& l = loader();
    if (!l.ready.load(std::memory_order_acquire) && !l.failed) start_load_thread();
}

void load_containers_ahead() {
    Loader& l = loader();
    l.containers_wanted = true;
    if (!l.containers.load(std::memory_order_acquire) && !l.failed) start_load_thread();
}

bool containers_pending() {
    Loader& l = loader();
    return l.containers_wanted.load() && !l.containers.load(std::memory_order_acquire) && !l.failed.load();
}

void set_module_path(const std::string& path) {
    Loader& l = loader();
    std::lock_guard<std::mutex> g(l.mu);
    l.path = path;
}

const char* module_name() { return QZMEDIA_MODULE_NAME; }

// ---------------------------------------------------------------- pictures

struct Picture::Impl {
    const abi::Ops* ops = nullptr;
    void* handle = nullptr;
    abi::PictureInfo info{};
    mutable std::once_flag md5_once;
    mutable std::string md5;
    ~Impl() {
        if (handle) ops->picture_free(handle);
    }
};

namespace {

PicturePtr wrap(const abi::Ops* o, void* handle) {
    if (!handle) return nullptr;
    auto impl = std::make_unique<Picture::Impl>();
    impl->ops = o;
    impl->handle = handle;
    o->picture_info(handle, &impl->info);
    return std::make_shared<Picture>(std::move(impl));
}

struct PictureList {
    const abi::Ops* ops;
    std::vector<PicturePtr>* out;
};

void take_picture(void* ctx, void* handle) {
    auto* l = static_cast<PictureList*>(ctx);
    if (auto p = wrap(l->ops, handle)) l->out->push_back(std::move(p));
}

}  // namespace

Picture::Picture(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Picture::~Picture() = default;
uint32_t Picture::width() const { return impl_->info.width; }
uint32_t Picture::height() const { return impl_->info.height; }
bool Picture::has_pts() const { return impl_->info.has_pts; }
uint64_t Picture::pts() const { return impl_->info.pts; }
bool Picture::key() const { return impl_->info.key; }
bool Picture::interlaced() const { return impl_->info.interlaced; }
uint32_t Picture::frame_rate_x1000() const { return impl_->info.rate_x1000; }
const std::string& Picture::md5() const {
    std::call_once(impl_->md5_once, [this] { impl_->md5 = impl_->ops->picture_md5(impl_->handle); });
    return impl_->md5;
}

bool convert(const Picture& pic, const Rect& src, Format fmt, uint32_t w, uint32_t h, uint8_t* dst, size_t stride) {
    return pic.impl().ops->convert(pic.impl().handle, src, fmt, w, h, dst, stride);
}

bool convert_bgra(const uint8_t* src, uint32_t sw, uint32_t sh, size_t src_stride, Format fmt, uint32_t w, uint32_t h,
                  uint8_t* dst, size_t stride) {
    const abi::Ops* o = ops();
    return o && o->convert_bgra(src, sw, sh, src_stride, fmt, w, h, dst, stride);
}

bool planes_420(const Picture& pic, Planes420* out) { return pic.impl().ops->picture_planes(pic.impl().handle, out); }

bool scale_bgra(const Picture& pic, const Rect& src, uint32_t w, uint32_t h, uint32_t* dst, size_t pitch, RowFn row,
                void* ctx) {
    Planes420 p;
    return planes_420(pic, &p) && scale_planes_bgra(p, src, w, h, dst, pitch, row, ctx);
}

PicturePtr decode_still(uint32_t codec, const uint8_t* data, size_t len, uint32_t max_width, uint32_t max_height) {
    const abi::Ops* o = ops();
    return o ? wrap(o, o->decode_still(codec, data, len, max_width, max_height)) : nullptr;
}

PicturePtr picture_from_yuy2(const uint8_t* data, uint32_t width, uint32_t height, uint32_t pitch) {
    const abi::Ops* o = ops();
    return o ? wrap(o, o->picture_from_yuy2(data, width, height, pitch)) : nullptr;
}

// ---------------------------------------------------------------- objects of the module

// One object of the module, made when first needed (a decoder that is never opened loads
// nothing) by the table's `New` and given back by its `Free`.
template <void* (*abi::Ops::*New)(), void (*abi::Ops::*Free)(void*)>
struct Handle {
    const abi::Ops* ops = nullptr;
    void* obj = nullptr;
    bool make() {
        if (obj) return true;
        ops = qzmedia::ops();
        if (!ops) return false;
        obj = (ops->*New)();
        return obj != nullptr;
    }
    ~Handle() {
        if (obj) (ops->*Free)(obj);
    }
};

struct Decoder::Impl : Handle<&abi::Ops::decoder_new, &abi::Ops::decoder_free> {};

Decoder::Decoder() : impl_(new Impl) {}
Decoder::~Decoder() = default;
bool Decoder::open(uint32_t codec, uint32_t max_width, uint32_t max_height) {
    return impl_->make() && impl_->ops->decoder_open(impl_->obj, codec, max_width, max_height);
}
void Decoder::close() {
    if (impl_->obj) impl_->ops->decoder_close(impl_->obj);
}
bool Decoder::is_open() const { return impl_->obj && impl_->ops->decoder_is_open(impl_->obj); }
void Decoder::set_intra_only(bool on) {
    if (impl_->obj) impl_->ops->decoder_set_intra_only(impl_->obj, on);
}
bool Decoder::decode(const uint8_t* data, size_t len, bool has_pts, uint64_t pts, std::vector<PicturePtr>* out) {
    if (!impl_->obj) return false;
    PictureList l{impl_->ops, out};
    return impl_->ops->decoder_decode(impl_->obj, data, len, has_pts, pts, take_picture, &l);
}
void Decoder::drain(std::vector<PicturePtr>* out) {
    if (!impl_->obj) return;
    PictureList l{impl_->ops, out};
    impl_->ops->decoder_drain(impl_->obj, take_picture, &l);
}
void Decoder::flush() {
    if (impl_->obj) impl_->ops->decoder_flush(impl_->obj);
}

struct H264Encoder::Impl : Handle<&abi::Ops::encoder_new, &abi::Ops::encoder_free> {};

H264Encoder::H264Encoder() : impl_(new Impl) {}
H264Encoder::~H264Encoder() = default;
bool H264Encoder::open(const EncoderConfig& cfg) {
    return impl_->make() && impl_->ops->encoder_open(impl_->obj, cfg);
}
uint32_t H264Encoder::width() const { return impl_->obj ? impl_->ops->encoder_width(impl_->obj) : 0; }
uint32_t H264Encoder::height() const { return impl_->obj ? impl_->ops->encoder_height(impl_->obj) : 0; }
const std::vector<uint8_t>& H264Encoder::header() const {
    static const std::vector<uint8_t> none;
    return impl_->obj ? *impl_->ops->encoder_header(impl_->obj) : none;
}
bool H264Encoder::encode(const uint8_t* luma, const uint8_t* chroma, bool force_idr, const Sink& out) {
    return impl_->obj && impl_->ops->encoder_encode(impl_->obj, luma, chroma, force_idr, out);
}

struct AudioDecoder::Impl : Handle<&abi::Ops::audio_new, &abi::Ops::audio_free> {};

AudioDecoder::AudioDecoder() : impl_(new Impl) {}
AudioDecoder::~AudioDecoder() = default;
void AudioDecoder::decode(uint32_t codec, const uint8_t* p, size_t n, uint32_t out_rate, const PcmSink& out,
                          uint32_t* frames, uint32_t* errors) {
    if (!impl_->make()) {
        ++*errors;
        return;
    }
    impl_->ops->audio_decode(impl_->obj, codec, p, n, out_rate, out, frames, errors);
}
bool AudioDecoder::is_open() const { return impl_->obj && impl_->ops->audio_is_open(impl_->obj); }
namespace {
struct AudioFormat {
    uint32_t rate = 0, channels = 0, bit_rate = 0;
};
template <class H>
AudioFormat format_of(const H& h) {
    AudioFormat f;
    if (h.obj) h.ops->audio_format(h.obj, &f.rate, &f.channels, &f.bit_rate);
    return f;
}
}  // namespace
uint32_t AudioDecoder::sample_rate() const { return format_of(*impl_).rate; }
uint32_t AudioDecoder::channels() const { return format_of(*impl_).channels; }
uint32_t AudioDecoder::bit_rate() const { return format_of(*impl_).bit_rate; }
void AudioDecoder::reset() {
    if (impl_->obj) impl_->ops->audio_reset(impl_->obj);
}

struct Demuxer::Impl : Handle<&abi::Ops::demuxer_new, &abi::Ops::demuxer_free> {};

Demuxer::Demuxer() : impl_(new Impl) {}
Demuxer::~Demuxer() = default;
bool Demuxer::open(Read read, Seek seek, std::string* why) {
    if (!impl_->make()) {
        if (why) *why = std::string("the media module ") + module_name() + " is not there";
        return false;
    }
    containers_ready();  // loaded here, once, under the loader's lock (the open says why it failed)
    return impl_->ops->demuxer_open(impl_->obj, std::move(read), std::move(seek), why);
}
Demuxer::Audio Demuxer::audio() const {
    Audio a;
    if (impl_->obj) impl_->ops->demuxer_audio(impl_->obj, &a);
    return a;
}
uint32_t Demuxer::video_codec() const { return impl_->obj ? impl_->ops->demuxer_video_codec(impl_->obj) : 0; }
bool Demuxer::start_video() { return impl_->obj && impl_->ops->demuxer_start_video(impl_->obj); }
bool Demuxer::start_audio() { return impl_->obj && impl_->ops->demuxer_start_audio(impl_->obj); }
bool Demuxer::next(Packet* p) {
    *p = Packet{};
    return impl_->obj && impl_->ops->demuxer_next(impl_->obj, p);
}
void Demuxer::units(const UnitSink& out) {
    if (impl_->obj) impl_->ops->demuxer_units(impl_->obj, out);
}
void Demuxer::sound(uint32_t out_rate, const SoundSink& out) {
    if (impl_->obj) impl_->ops->demuxer_sound(impl_->obj, out_rate, out);
}
void Demuxer::close() {
    if (impl_->obj) impl_->ops->demuxer_close(impl_->obj);
}

}  // namespace qzmedia
