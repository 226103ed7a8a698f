// Timings, AVI InfoFrames and EDIDs of the external-input model.
#include "extin_signal.h"

#include <algorithm>
#include <cstring>

namespace qzmodel::extin {

namespace {

// CEA-861 formats (VIC), then VESA DMT modes (PC mode index from 1).
const Timing kTimings[] = {
    {"480i60", 720, 480, true, 59940, 858, 525, 6, 0},
    {"576i50", 720, 576, true, 50000, 864, 625, 21, 0},
    {"480p60", 720, 480, false, 59940, 858, 525, 2, 0},
    {"576p50", 720, 576, false, 50000, 864, 625, 17, 0},
    {"720p50", 1280, 720, false, 50000, 1980, 750, 19, 0},
    {"720p60", 1280, 720, false, 60000, 1650, 750, 4, 0},
    {"1080i50", 1920, 1080, true, 50000, 2640, 1125, 20, 0},
    {"1080i60", 1920, 1080, true, 60000, 2200, 1125, 5, 0},
    {"1080p24", 1920, 1080, false, 24000, 2750, 1125, 32, 0},
    {"1080p30", 1920, 1080, false, 30000, 2200, 1125, 34, 0},
    {"1080p50", 1920, 1080, false, 50000, 2640, 1125, 31, 0},
    {"1080p60", 1920, 1080, false, 60000, 2200, 1125, 16, 0},
    {"2160p30", 3840, 2160, false, 30000, 4400, 2250, 95, 0},
    {"2160p60", 3840, 2160, false, 60000, 4400, 2250, 97, 0},
    {"640x480@60", 640, 480, false, 59940, 800, 525, 0, 1},
    {"800x600@60", 800, 600, false, 60317, 1056, 628, 0, 2},
    {"1024x768@60", 1024, 768, false, 60004, 1344, 806, 0, 3},
    {"1280x1024@60", 1280, 1024, false, 60020, 1688, 1066, 0, 4},
    {"1920x1080@60", 1920, 1080, false, 60000, 2200, 1125, 0, 5},
};

uint8_t checksum_of(const uint8_t* p, size_t n) {
    unsigned sum = 0;
    for (size_t i = 0; i < n; ++i) sum += p[i];
    return static_cast<uint8_t>(0x100 - (sum & 0xFF));
}

void seal(uint8_t* block) { block[127] = checksum_of(block, 127); }

}  // namespace

const Timing* timing_named(const std::string& name) {
    for (const Timing& t : kTimings)
        if (name == t.name) return &t;
    return nullptr;
}

const Timing* timing_like(uint32_t width, uint32_t height, bool interlaced, uint32_t frame_rate_x1000) {
    for (const Timing& t : kTimings)
        if (t.vic && t.width == width && t.height == height && t.interlaced == interlaced &&
            (t.frame_rate_x1000 + 100 >= frame_rate_x1000 && t.frame_rate_x1000 <= frame_rate_x1000 + 100))
            return &t;
    return nullptr;
}

std::array<uint8_t, 17> avi_infoframe(const Timing* t, uint32_t width, uint32_t height, uint32_t color_space,
                                      bool itc) {
    std::array<uint8_t, 17> f{};
    f[0] = 0x82;
    f[1] = 0x02;
    f[2] = 0x0D;
    const bool hd = height >= 720;
    const bool wide = width * 9 >= height * 16 || hd;
    f[4] = static_cast<uint8_t>(((color_space & 3) << 5) | 0x10);                // Y1Y0, active format present
    f[5] = static_cast<uint8_t>(((hd ? 2 : 1) << 6) | ((wide ? 2 : 1) << 4) | 8);  // colorimetry, aspect, same
    f[6] = static_cast<uint8_t>(itc ? 0x80 : 0);
    f[7] = t ? t->vic : 0;
    f[8] = static_cast<uint8_t>(t && t->interlaced && t->height < 720 ? 1 : 0);  // SD interlaced: pixels sent twice
    f[3] = checksum_of(f.data(), f.size());
    return f;
}

std::vector<uint8_t> edid_build(const EdidSpec& spec) {
    std::vector<uint8_t> e(256, 0);
    uint8_t* b = e.data();
    const uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::memcpy(b, header, 8);
    b[8] = 0x47;  // maker "QZS", five bits a letter
    b[9] = 0x53;
    b[10] = static_cast<uint8_t>(0x01 + spec.port);  // product code, little-endian
    b[16] = 1;                                       // week
    b[17] = 2026 - 1990;                             // year
    b[18] = 1;                                       // EDID 1.3
    b[19] = 3;
    b[20] = 0x80;  // digital input
    b[21] = 121;   // 121 x 68 cm
    b[22] = 68;
    b[23] = 0x78;  // gamma 2.2
    b[24] = 0x0E;  // RGB colour, sRGB, the first detailed timing is the preferred one
    const uint8_t chroma[10] = {0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54};
    std::memcpy(b + 25, chroma, 10);
    b[35] = 0x21;  // 640x480@60, 800x600@60
    b[36] = 0x08;  // 1024x768@60
    const uint8_t standard[16] = {0x81, 0x80, 0xD1, 0xC0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::memcpy(b + 38, standard, 16);
    // The preferred timing: 1920x1080 at 60 Hz, 148.5 MHz.
    const uint8_t dtd[18] = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                             0x2C, 0x45, 0x00, 0xBA, 0xA8, 0x42, 0x00, 0x00, 0x1E};
    std::memcpy(b + 54, dtd, 18);
    // Range limits: 24-75 Hz, 15-135 kHz, 600 MHz.
    const uint8_t range[18] = {0, 0, 0, 0xFD, 0, 24, 75, 15, 135, 60, 0x00, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
    std::memcpy(b + 72, range, 18);
    uint8_t name[18] = {0, 0, 0, 0xFC, 0};
    std::string n = spec.name.substr(0, 13);
    std::memset(name + 5, 0x20, 13);
    std::memcpy(name + 5, n.data(), n.size());
    if (n.size() < 13) name[5 + n.size()] = 0x0A;
    std::memcpy(b + 90, name, 18);
    const uint8_t dummy[18] = {0, 0, 0, 0x10, 0};
    std::memcpy(b + 108, dummy, 18);
    b[126] = 1;  // one extension
    seal(b);

    uint8_t* x = b + 128;
    x[0] = 0x02;
    x[1] = 0x03;
    x[3] = 0xF1;  // underscan, basic audio, YCbCr 4:4:4 and 4:2:2; one native detailed timing
    size_t at = 4;
    std::vector<uint8_t> vics(spec.vics.begin(), spec.vics.begin() + std::min<size_t>(spec.vics.size(), 31));
    x[at++] = static_cast<uint8_t>((2 << 5) | vics.size());
    for (uint8_t v : vics) x[at++] = v;  // the native format is the detailed timing of the base block
    const size_t sads = std::min<size_t>(spec.sads.size() / 3, 10) * 3;
    x[at++] = static_cast<uint8_t>((1 << 5) | sads);
    for (size_t i = 0; i < sads; ++i) x[at++] = spec.sads[i];
    const uint8_t vendor[6] = {(3 << 5) | 5, 0x03, 0x0C, 0x00, static_cast<uint8_t>((spec.port + 1) << 4), 0x00};
    std::memcpy(x + at, vendor, 6);
    at += 6;
    const uint8_t speakers[4] = {(4 << 5) | 3, 0x01, 0x00, 0x00};  // front left and right
    std::memcpy(x + at, speakers, 4);
    at += 4;
    // Video capability: selectable RGB and YCbCr ranges, IT and CE formats underscanned.
    const uint8_t capability[3] = {(7 << 5) | 2, 0x00, 0xCA};
    std::memcpy(x + at, capability, 3);
    at += 3;
    x[2] = static_cast<uint8_t>(at);  // no detailed timings follow
    seal(x);
    return e;
}

bool edid_replace_audio(std::vector<uint8_t>* edid, const std::vector<uint8_t>& given) {
    if (!edid || edid->size() < 256 || given.size() % 3 != 0 || given.size() > 30) return false;
    // A descriptor whose first byte is 0 (format code 0 is reserved) is a slot the caller
    // cleared: it does not go into the block.
    std::vector<uint8_t> sads;
    for (size_t i = 0; i < given.size(); i += 3)
        if (given[i] != 0) sads.insert(sads.end(), given.begin() + static_cast<std::ptrdiff_t>(i),
                                       given.begin() + static_cast<std::ptrdiff_t>(i + 3));
    uint8_t* x = edid->data() + 128;
    const size_t end = x[2];
    if (x[0] != 0x02 || end < 4 || end > 127) return false;
    for (size_t at = 4; at < end;) {
        const size_t len = x[at] & 0x1F;
        if (at + 1 + len > end) return false;
        if ((x[at] >> 5) == 1) {
            std::vector<uint8_t> rest(x + at + 1 + len, x + end);
            if (end - len + sads.size() > 127) return false;
            x[at] = static_cast<uint8_t>((1 << 5) | sads.size());
            std::copy(sads.begin(), sads.end(), x + at + 1);
            std::copy(rest.begin(), rest.end(), x + at + 1 + sads.size());
            const size_t new_end = at + 1 + sads.size() + rest.size();
            std::fill(x + new_end, x + 127, 0);
            x[2] = static_cast<uint8_t>(new_end);
            seal(x);
            return true;
        }
        at += 1 + len;
    }
    return false;
}

}  // namespace qzmodel::extin
