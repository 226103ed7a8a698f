// Decoded sound to the model's 16-bit stereo, for the audio decoders and the coprocessor's
// files alike (inside the media module only).
#pragma once

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

#include <cstdint>
#include <vector>

namespace qzmedia {

// libswresample set up for the frames' format, and set up again when it changes.
class Resampler {
public:
    Resampler() = default;
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;
    ~Resampler() { reset(); }

    // The frame as interleaved stereo at `out_rate`: `*frames` of them at `*pcm` (valid until
    // the next call; none while the resampler holds them back). False when it cannot be
    // converted. `channels` counts the frame's channels when it does not say.
    bool convert(const AVFrame* f, int channels, uint32_t out_rate, const int16_t** pcm, size_t* frames);
    // What the resampler still holds back, at the end of the sound (none when it holds none).
    void drain(const int16_t** pcm, size_t* frames);
    void reset();

private:
    SwrContext* swr_ = nullptr;
    int rate_ = 0;
    int fmt_ = -1;
    uint32_t out_rate_ = 0;
    AVChannelLayout layout_{};
    std::vector<int16_t> pcm_;  // one converted frame, kept for the next (it only grows)
};

}  // namespace qzmedia
