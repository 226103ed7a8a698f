// The picture path of the device model: decoding, conversion and scaling, and the encoder's
// input. Every call into FFmpeg's libraries (libavcodec, libswscale) lives behind this one
// header, in plain types, so that the video, display, capture and encoder models need not know
// them and the libraries can be loaded when first used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qzmedia {

// A decoded picture, kept in the decoder's own format (planar YUV); immutable once made.
class Picture {
public:
    struct Impl;
    explicit Picture(std::unique_ptr<Impl> impl);
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    uint32_t width() const;
    uint32_t height() const;
    bool has_pts() const;
    uint64_t pts() const;                // 90 kHz
    bool key() const;                    // an intra picture
    bool interlaced() const;
    uint32_t frame_rate_x1000() const;   // from the stream (0 when it gives none)
    // MD5 (hex) of the planes packed, as ffmpeg's framemd5 writes it: worked out on the first
    // call, not for every picture.
    const std::string& md5() const;

    const Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};
using PicturePtr = std::shared_ptr<const Picture>;

// Pixel layouts a picture is converted into.
enum class Format {
    BGRA,  // 32-bit pixels 0xAARRGGBB little-endian (B, G, R, A in memory)
    RGBA,
    NV12,  // luma plane, then interleaved chroma at half height (one `stride` for both)
    YUYV,  // packed 4:2:2
};

struct Rect {
    uint32_t x = 0, y = 0, w = 0, h = 0;
};

// Scales the part `src` of the picture (the whole picture when `src` is empty) to w x h in
// `fmt` at `dst`, rows `stride` bytes apart. Conversion contexts are kept per thread and
// reused while the sizes stay the same. False for a bad size or an empty picture.
bool convert(const Picture& pic, const Rect& src, Format fmt, uint32_t w, uint32_t h, uint8_t* dst, size_t stride);

// The same from 32-bit BGRA pixels (sw x sh, `src_stride` bytes a row).
bool convert_bgra(const uint8_t* src, uint32_t sw, uint32_t sh, size_t src_stride, Format fmt, uint32_t w, uint32_t h,
                  uint8_t* dst, size_t stride);

// The planes of a picture in 8-bit 4:2:0 (luma, then the two chroma planes at half width and
// height, rounded up), as the decoders make them; valid while the picture lives.
struct Planes420 {
    const uint8_t* plane[3] = {nullptr, nullptr, nullptr};
    size_t stride[3] = {0, 0, 0};  // bytes a row
    uint32_t width = 0, height = 0;
};
// False for a picture in any other layout.
bool planes_420(const Picture& pic, Planes420* out);

// The model's own bilinear scaling of the part `src` of 8-bit 4:2:0 planes (the whole picture
// when `src` is empty) to w x h BGRA pixels (0xAARRGGBB, opaque): pixel centres, chroma between
// the luma samples it covers and shared by each two output pixels, BT.601 limited range (as
// libswscale takes a picture), integer arithmetic, the same pixels on every host. Each row is stored at dst + y * pitch (pixels), or,
// with `row`, handed to it from a buffer of the scaler's own (to be blended where it goes).
// Its tables and rows are kept per thread. False for a bad size or an empty source.
using RowFn = void (*)(void* ctx, uint32_t y, const uint32_t* px, uint32_t n);
bool scale_planes_bgra(const Planes420& planes, const Rect& src, uint32_t w, uint32_t h, uint32_t* dst, size_t pitch,
                       RowFn row = nullptr, void* ctx = nullptr);
// The same from a picture; false also when the picture is not 8-bit 4:2:0 (`convert` takes it).
bool scale_bgra(const Picture& pic, const Rect& src, uint32_t w, uint32_t h, uint32_t* dst, size_t pitch,
                RowFn row = nullptr, void* ctx = nullptr);

// The largest picture side the picture path takes.
constexpr uint32_t kMaxPictureSide = 8192;

// Codecs of the API: 1 MPEG-2, 11 H.264, 12 AVS, 16 HEVC, all of which the module decodes. A
// question of what exists, answered without loading anything.
constexpr bool codec_known(uint32_t codec) { return codec == 1 || codec == 11 || codec == 12 || codec == 16; }

// libavcodec over whole access units, bit-exact (the simple IDCT, one thread), so that its
// pictures equal ffmpeg's on every host.
class Decoder {
public:
    Decoder();
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // False for a codec outside the API's four, or when libavcodec cannot open it. A picture
    // wider or higher than the bounds is refused before its frame is allocated (by its area in
    // libavcodec, by each side when it comes out), as a chip's decoder refuses what its board
    // cannot take.
    bool open(uint32_t codec, uint32_t max_width = kMaxPictureSide, uint32_t max_height = kMaxPictureSide);
    void close();
    bool is_open() const;
    // Trick modes decode intra pictures only.
    void set_intra_only(bool on);
    // One access unit or several (a part of one is kept until the rest arrives); appends the
    // pictures that came out, in display order. False when the data, or a picture beyond the
    // bounds, was refused; the decoder stays usable.
    bool decode(const uint8_t* data, size_t len, bool has_pts, uint64_t pts, std::vector<PicturePtr>* out);
    // End of input: the pictures still held for reordering.
    void drain(std::vector<PicturePtr>* out);
    // Drops what is held (a flush, a new programme).
    void flush();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Decodes one whole picture (an I-frame given by the application) in one call, within the
// bounds as Decoder::open takes them.
PicturePtr decode_still(uint32_t codec, const uint8_t* data, size_t len, uint32_t max_width = kMaxPictureSide,
                        uint32_t max_height = kMaxPictureSide);
// A packed 4:2:2 frame (Y0 U Y1 V, `pitch` bytes a row) as a picture.
PicturePtr picture_from_yuy2(const uint8_t* data, uint32_t width, uint32_t height, uint32_t pitch);

// The encoder's side: H.264 through libx264, one output per input (no look-ahead, no B
// frames), the parameter sets out of band.
struct EncoderConfig {
    uint32_t width = 0, height = 0;
    uint32_t rate_x100 = 0;     // frames a second x 100
    uint32_t bitrate_kbps = 0;
    uint32_t gop = 1;           // IDR frame every `gop` frames
};
class H264Encoder {
public:
    H264Encoder();
    ~H264Encoder();
    H264Encoder(const H264Encoder&) = delete;
    H264Encoder& operator=(const H264Encoder&) = delete;

    // False when libx264 is missing or refuses the settings.
    bool open(const EncoderConfig& cfg);
    uint32_t width() const;
    uint32_t height() const;
    // SPS and PPS (Annex B), as handed out before each IDR frame.
    const std::vector<uint8_t>& header() const;
    // One NV12 frame (luma width x height, chroma width x height / 2, rows packed); `out` is
    // called for each coded frame with its bytes and whether it is an IDR frame.
    using Sink = std::function<void(const uint8_t* data, size_t len, bool key)>;
    bool encode(const uint8_t* luma, const uint8_t* chroma, bool force_idr, const Sink& out);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// ---------------------------------------------------------------- sound

// The API's audio codecs through libavcodec (its fixed-point decoders where it has them) and
// libswresample: whatever the stream carries comes out as 16-bit stereo.
class AudioDecoder {
public:
    AudioDecoder();
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // Interleaved stereo frames, `frames` of them.
    using PcmSink = std::function<void(const int16_t* pcm, size_t frames)>;
    // One PES payload of `codec` (the first one opens the decoder); `frames` and `errors` count
    // what came of it.
    void decode(uint32_t codec, const uint8_t* p, size_t n, uint32_t out_rate, const PcmSink& out, uint32_t* frames,
                uint32_t* errors);
    bool is_open() const;
    // As the decoder reads them from the stream (0 before it knows).
    uint32_t sample_rate() const;
    uint32_t channels() const;
    uint32_t bit_rate() const;
    // A fresh decoder for the next start.
    void reset();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// ---------------------------------------------------------------- containers

// libavformat over a file that someone else reads: the coprocessor's media files.
class Demuxer {
public:
    Demuxer();
    ~Demuxer();
    Demuxer(const Demuxer&) = delete;
    Demuxer& operator=(const Demuxer&) = delete;

    // Up to `size` bytes into `buf`: the count, 0 at the end of the file, below 0 on an error.
    using Read = std::function<int(uint8_t* buf, int size)>;
    // whence 0: to `off`; 1: `off` from here; 2: the file's size. The place or the size, below
    // 0 when refused or not known.
    using Seek = std::function<int64_t(int64_t off, int whence)>;
    // False, with the reason in `why`, when no container or no stream is found.
    bool open(Read read, Seek seek, std::string* why);

    struct Audio {
        uint32_t type = 0;  // the player's codec type word; 0: no audio
        uint32_t sample_rate = 0, channels = 0, bits = 0, block_align = 0;
    };
    Audio audio() const;
    // The API codec of the video stream: 0 when there is none or not one of MPEG-2, H.264, HEVC.
    uint32_t video_codec() const;
    // Sets up the video's access units in start-code form; false when that cannot be done.
    bool start_video();
    // Opens libavcodec's decoder of the file's audio; false when there is none it can open.
    bool start_audio();

    // A packet of the video or the audio stream (neither: a packet of another stream).
    struct Packet {
        bool video = false;
        bool audio = false;
        bool has_ms = false;
        int64_t ms = 0;  // its time in the file, in milliseconds
    };
    // The next packet; false at the end of the file (or a read that failed).
    bool next(Packet* p);
    // The access units of the last video packet, start-code form, PTS in 90 kHz.
    using UnitSink = std::function<void(const uint8_t* data, size_t len, uint64_t pts)>;
    void units(const UnitSink& out);
    // One decoded frame of sound: `frames` interleaved stereo frames at the rate asked for
    // (`ok` false when it did not convert), with the frame's own rate and channel count.
    struct Sound {
        const int16_t* pcm = nullptr;
        size_t frames = 0;
        bool ok = false;
        uint32_t rate = 0, channels = 0;
    };
    // The sound of the last audio packet, once started, one call for each frame it decodes; a
    // packet that does not decode gives none. After next() has found the end of the file, the
    // first call gives the tail that the decoder and the resampler held back.
    using SoundSink = std::function<void(const Sound&)>;
    void sound(uint32_t out_rate, const SoundSink& out);
    // Lets go of the file.
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// ---------------------------------------------------------------- the module

// FFmpeg's libraries live in a module of their own, loaded on the first call that needs them.
// True once it is loaded (a load under way is waited for); false (with one message on stderr
// naming the module) when it cannot be, and then every call above fails as if the data were
// refused.
bool available();
// Starts the load on a thread of its own and returns at once: for the calls after which
// decoding is sure to follow (a tune, a decoder's or a capture's Init), so that the load
// runs beside what comes before the first picture. Nothing when it is loaded or under way.
// While the libraries are mapped the dynamic loader holds up every thread creation of the
// process: a caller that makes threads of its own calls this after them.
void load_ahead();
// The same with libavformat too, which the module loads by the first container opened: for a
// caller that opens a media file next.
void load_containers_ahead();
// True while libavformat is wanted ahead and neither loaded nor found missing yet: a caller
// may use the time for what does not need it.
bool containers_pending();
// Tests: the module file to load, before the first use.
void set_module_path(const std::string& path);
// The module's file name, as the build installs it beside the programs.
const char* module_name();

}  // namespace qzmedia
