// What an external input's signal carries, as pure functions: the timing table (CEA-861 video
// formats and VESA DMT modes with their totals), the AVI InfoFrame of a timing, and the EDID
// an HDMI port shows (base block and CEA-861 extension).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>
#include "qz_common.h"

namespace qzmodel::extin {

struct Timing {
    const char* name;  // "1080p60", "1024x768@60"
    uint16_t width, height;
    bool interlaced;
    uint32_t frame_rate_x1000;
    uint16_t h_total, v_total;
    uint8_t vic;      // CEA-861 video identification code, 0 for a DMT mode
    uint8_t pc_mode;  // index of a DMT mode in the PC mode table, 0 for a CEA format
};

// The timing of a name, or null.
const Timing* timing_named(const std::string& name);
// The CEA-861 format with this picture, or null.
const Timing* timing_like(uint32_t width, uint32_t height, bool interlaced, uint32_t frame_rate_x1000);

// The 17 bytes of an AVI InfoFrame (type 0x82, version 2, length 13, checksum, 13 data bytes)
// for a picture of `t` (or of that size when `t` is null) in colour space `color_space`
// (0 RGB, 1 YCbCr 4:2:2, 2 YCbCr 4:4:4) with the IT content flag `itc`.
std::array<uint8_t, 17> avi_infoframe(const Timing* t, uint32_t width, uint32_t height, uint32_t color_space,
                                      bool itc);

// What an HDMI port's EDID says: the name of the display, its video formats (VICs, the first
// is the native one), its short audio descriptors (3 bytes each), and the port (0 to 2; its
// physical address is port+1.0.0.0).
struct EdidSpec {
    std::string name;
    std::vector<uint8_t> vics;
    std::vector<uint8_t> sads;
    uint32_t port = 0;
};
// 256 bytes: the base block and one CEA-861 extension, both with their checksums.
std::vector<uint8_t> edid_build(const EdidSpec& spec);
// Replaces the Audio Data Block of a built EDID's extension with `sads` (3 bytes each, at most
// 10) and mends the checksum; false (nothing changed) when the EDID has no such block or the
// descriptors do not fit.
bool edid_replace_audio(std::vector<uint8_t>* edid, const std::vector<uint8_t>& sads);

// The source type and port of an open external-input handle (for the models that take one,
// such as MHL's source change); false for any other handle.
bool handle_input(QZ_HANDLE h, uint32_t* type, uint32_t* port);
// The 3D format (board key "format_3d") of the picture an open external-input handle shows;
// false for any other handle.
bool handle_format_3d(QZ_HANDLE h, uint32_t* format);

}  // namespace qzmodel::extin
