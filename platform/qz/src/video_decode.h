// The decoder model's picture decoding: libavcodec over whole access units, bit-exact (the
// simple IDCT, one thread), so that its pictures equal ffmpeg's on every host; pictures come
// out in 32-bit pixels for the display model, converted by libswscale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "display_compose.h"

namespace qzsim::video {

using Picture = std::shared_ptr<const qzsim::display::Image>;

class PictureDecoder {
public:
    PictureDecoder();
    ~PictureDecoder();
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;

    // Codecs of the API: 1 MPEG-2, 11 H.264, 12 AVS (libavcodec's cavs), 16 HEVC. False for any
    // other codec, or when libavcodec cannot open it.
    bool open(uint32_t codec);
    void close();
    bool is_open() const;
    // Trick modes decode intra pictures only.
    void set_intra_only(bool on);
    // One access unit (or several; a part of one is kept by the decoder until the rest
    // arrives). Appends the pictures that came out. False when libavcodec refused the data
    // (counted as a decode error by the caller); the decoder stays usable.
    bool decode(const uint8_t* data, size_t len, bool has_pts, uint64_t pts, std::vector<Picture>* out);
    // End of the input: the pictures still held for reordering.
    void drain(std::vector<Picture>* out);
    // Drops what is held (a flush, a new programme).
    void flush();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Decodes one whole picture (an I-frame given by the application) in one call.
Picture decode_still(uint32_t codec, const uint8_t* data, size_t len);
// A 4:2:2 YUY2 frame (Y0 U Y1 V, `pitch` bytes a row) as a picture.
Picture picture_from_yuy2(const uint8_t* data, uint32_t width, uint32_t height, uint32_t pitch);

}  // namespace qzsim::video
