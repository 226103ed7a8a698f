// Elementary-stream header readers used by the decoder models: PES framing, H.264 SPS and
// slice headers, MPEG-2 sequence and picture headers, AC-3 and MPEG audio frame headers.
// Pure functions over bytes; nothing here touches model state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace qzsim::es {

// ---------------------------------------------------------------- PES
struct Pes {
    uint8_t stream_id = 0;
    bool has_pts = false;
    uint64_t pts = 0;  // 33-bit, 90 kHz
    bool has_dts = false;
    uint64_t dts = 0;
    const uint8_t* payload = nullptr;
    size_t payload_len = 0;
};
// Splits one whole PES packet. False when the packet is short, has no start code prefix or
// its header runs past the data.
bool parse_pes(const uint8_t* p, size_t len, Pes* out);

// ---------------------------------------------------------------- start codes
// Calls `fn(offset_of_first_byte_after_00_00_01, ...)` for every 00 00 01 in the data.
void for_each_start_code(const uint8_t* p, size_t len, const std::function<void(size_t)>& fn);

// ---------------------------------------------------------------- video
struct VideoInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    // frames per second x 1000 (25000, 29970, 50000 ...); 0 when the stream does not say
    uint32_t frame_rate_x1000 = 0;
    bool interlaced = false;
};

// Removes the emulation-prevention bytes (00 00 03 -> 00 00) of a NAL unit payload.
std::vector<uint8_t> h264_unescape(const uint8_t* p, size_t len);
// Reads a sequence parameter set (the NAL unit without its start code, header byte first).
bool h264_parse_sps(const uint8_t* nal, size_t len, VideoInfo* out);
// Picture type of a slice NAL unit (header byte first): 'I', 'P', 'B', or 0 when the slice is
// not the first of its picture (first_mb_in_slice != 0) or cannot be read.
char h264_slice_picture(const uint8_t* nal, size_t len);

// MPEG-2 sequence header: `p` points just after 00 00 01 B3.
bool mpeg2_parse_sequence(const uint8_t* p, size_t len, VideoInfo* out);
// MPEG-2 sequence extension (after 00 00 01 B5, id 1): refines size and progressive flag.
bool mpeg2_parse_sequence_ext(const uint8_t* p, size_t len, VideoInfo* io);
// MPEG-2 picture header: `p` points just after 00 00 01 00. 'I', 'P', 'B' or 0.
char mpeg2_picture_type(const uint8_t* p, size_t len);

// ---------------------------------------------------------------- audio
struct AudioFrame {
    uint32_t sample_rate = 0;
    uint32_t channels = 0;
    uint32_t frame_bytes = 0;
    uint32_t samples = 0;    // per frame
    uint32_t bitrate_kbps = 0;
};
// AC-3 sync frame header at `p` (0B 77 ...).
bool ac3_parse_frame(const uint8_t* p, size_t len, AudioFrame* out);
// MPEG-1/2 audio frame header at `p` (FF Ex ...).
bool mpa_parse_frame(const uint8_t* p, size_t len, AudioFrame* out);

}  // namespace qzsim::es
