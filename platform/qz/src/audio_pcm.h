// The decoded sound that the audio decoder model produces and the capture model reads:
// 48 kHz 16-bit stereo frames in a bounded ring per decoder, plus the output settings that
// the capture's mix applies.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace qzsim::pcm {

constexpr uint32_t kRate = 48000;

// A writer appends frames; each reader keeps its own absolute cursor. A reader that falls
// more than the ring's capacity behind loses the oldest frames (the ring never grows).
class Ring {
public:
    explicit Ring(size_t capacity_frames = size_t(1) << 18) : buf_(capacity_frames) {}

    void write(const int16_t* stereo, size_t frames);
    // Absolute position of the next frame to be written.
    uint64_t position() const;
    // Copies up to `frames` frames from *cursor on (moving it) and returns how many; waits up
    // to `timeout_ms` for them while the ring is live. Frames older than the capacity are
    // skipped.
    size_t read(uint64_t* cursor, int16_t* out, size_t frames, uint32_t timeout_ms);
    // A dead ring (its decoder stopped) wakes its readers and gives no more frames.
    void set_live(bool live);
    bool live() const;
    // Whether what was written has played: the decoder's output plays the frames at kRate
    // from their writing on (a gap lets it run dry), and the readers have them: read, or asked
    // for by a read that is waiting (it gets them at the latest when the ring dies). A reader
    // that has not read for a while is gone.
    bool played_out() const;

private:
    mutable std::mutex mu_;
    std::condition_variable cv_;
    std::vector<uint32_t> buf_;
    uint64_t written_ = 0;
    bool live_ = false;
    uint64_t play_end_us_ = 0;  // when the output has played all written frames
    uint64_t read_to_ = 0;      // the furthest a reader has read
    uint64_t claim_ = 0;        // the furthest a waiting read asks for
    uint32_t waiting_ = 0;      // reads in progress
    uint64_t last_read_us_ = 0;
};

// The ring of the started decoder of (path, player type), or null.
std::shared_ptr<Ring> ring_of(uint32_t path, uint32_t player);
// Whether the audio-description decoder's sound is mixed into the main sound.
bool ad_mix_enabled();

// What the output model says of the capture's mix (defaults when the output is down).
struct MixLevels {
    uint32_t capture_volume[2] = {100, 100};  // percent
    bool capture_mute[2] = {false, false};
    uint32_t ad_volume = 100;                 // percent
    bool ad_mute = false;
};
MixLevels mix_levels();

}  // namespace qzsim::pcm

namespace qzsim::audio {
// The injection player drives the audio decoder of `path` (the first open one without an
// external input): started with `codec` when not started (true when one plays, whoever
// started it); release stops it again only if drive started it.
bool drive(uint32_t path, uint32_t codec);
void release(uint32_t path);
// Whether the started decoder of `path` (the one drive takes) has played all it decoded;
// true when none plays.
bool played_out(uint32_t path);
// One frame of sound decoded elsewhere (the media-codec coprocessor), already 16-bit stereo
// at kRate, for the started decoder of `path` without an input: it goes to its ring and is
// counted as the decoder's own would be (`ok` false: a frame that did not convert, an error);
// `rate` and `channels` are the stream's. False when no such decoder plays or `ok` is false.
bool feed_pcm(uint32_t path, const int16_t* pcm, size_t frames, bool ok, uint32_t rate, uint32_t channels);
}  // namespace qzsim::audio
