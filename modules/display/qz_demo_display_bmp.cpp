/*
 * Builds and reads 32-bit bitmap files and scores how alike two pictures are in colour. Memory
 * pictures run top row first while the file stores the bottom row first, so both file_of and
 * parse_base flip the rows. The byte helpers fix little-endian order whatever the host uses.
 * similarity runs color_histogram over both pictures and combines the two results; no state is
 * kept between calls.
 */
#include "qz_demo_display_bmp.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace qz_demo_bmp {

namespace {
void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
std::string say(const char* fmt, long a, long b = 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}
}  // namespace

// Clearing the buffer first leaves the unwritten fields at 0, including compression, which means
// plain uncompressed pixels. For 720 x 480 the file size field becomes 54 + 1382400 = 1382454. The
// sums are 32-bit.
void header(uint32_t w, uint32_t h, uint8_t out[kHeaderSize]) {
    std::memset(out, 0, kHeaderSize);
    out[0] = 'B';
    out[1] = 'M';
    put32(out + 2, kHeaderSize + w * h * 4);
    put32(out + 10, kHeaderSize);
    put32(out + 14, 40);
    put32(out + 18, w & 0xFFFF);
    put32(out + 22, h & 0xFFFF);
    put16(out + 26, 1);
    put16(out + 28, 32);
    put32(out + 34, w * h * 4);
}

std::vector<uint8_t> file_of(const uint8_t* pixels, uint32_t w, uint32_t h) {
    std::vector<uint8_t> f(kHeaderSize + static_cast<size_t>(w) * h * 4);
    header(w, h, f.data());
    const size_t row = static_cast<size_t>(w) * 4;
    for (uint32_t y = 0; y < h; ++y) std::memcpy(f.data() + kHeaderSize + y * row, pixels + (h - 1 - y) * row, row);
    return f;
}

bool parse_base(const uint8_t* d, size_t n, std::vector<uint8_t>* top_down, std::string* error) {
    // This check comes first because the later ones read fixed offsets up to byte 37.
    if (n < kHeaderSize) {
        *error = say("read error, ret size:%ld", static_cast<long>(n));
        return false;
    }
    if (d[0] != 'B' || d[1] != 'M') {
        *error = "base bmp signature check failed";
        return false;
    }
    if (get32(d + 10) != kHeaderSize) {
        *error = say("base bmp offset check failed, offset = %ld", static_cast<long>(get32(d + 10)));
        return false;
    }
    if (get16(d + 28) != 32) {
        *error = say("base bmp bpp != 32 ??? ,bpp = %ld", get16(d + 28));
        return false;
    }
    // A height stored as -480, the top-down form, is refused here; the signed casts make the
    // message show it as negative.
    if (get32(d + 18) != kBaseWidth || get32(d + 22) != kBaseHeight) {
        *error = say("base bmp size is not 720X480, w, h = (%ld %ld)", static_cast<long>(static_cast<int32_t>(get32(d + 18))),
                     static_cast<long>(static_cast<int32_t>(get32(d + 22))));
        return false;
    }
    if (get32(d + 34) != kBaseImageSize) {
        *error = say("base bmp raw data size check error, u32BmpRawDataSize = %ld", static_cast<long>(get32(d + 34)));
        return false;
    }
    // The match is exact, so trailing bytes are refused as well as missing ones.
    if (n != kHeaderSize + kBaseImageSize) {
        *error = say("base bmp file is %ld bytes, a 720X480 picture takes %ld", static_cast<long>(n),
                     static_cast<long>(kHeaderSize + kBaseImageSize));
        return false;
    }
    const size_t row = kBaseWidth * 4;
    top_down->assign(kBaseImageSize, 0);
    for (uint32_t y = 0; y < kBaseHeight; ++y)
        std::memcpy(top_down->data() + (kBaseHeight - 1 - y) * row, d + kHeaderSize + y * row, row);
    return true;
}

// The bins must arrive zeroed, since pixels are added to what is there. A pixel B=0x10, G=0x20,
// R=0x30 lands in bin 3*256 + 2*16 + 1 = 801; the highest index is 4095. A zero count skips the
// division.
void color_histogram(uint32_t count, double* bins, const uint8_t* px) {
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = px + static_cast<size_t>(i) * 4;
        bins[(p[2] >> 4) * 256 + (p[1] >> 4) * 16 + (p[0] >> 4)] += 1.0;
    }
    if (count)
        for (int i = 0; i < kHistogramBins; ++i) bins[i] /= count;
}

// Each non-empty histogram sums to 1, so pictures of different sizes compare fairly. With no
// shared bin, or an empty picture, the result is 0.
double similarity(const uint8_t* a, uint32_t an, const uint8_t* b, uint32_t bn) {
    std::vector<double> ha(kHistogramBins, 0.0), hb(kHistogramBins, 0.0);
    color_histogram(an, ha.data(), a);
    color_histogram(bn, hb.data(), b);
    double s = 0;
    for (int i = 0; i < kHistogramBins; ++i) s += std::sqrt(ha[i] * hb[i]);
    return s;
}

}  // namespace qz_demo_bmp
