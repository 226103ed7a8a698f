// The model's own bilinear scaler from 8-bit 4:2:0 planes to 32-bit BGRA pixels, for the
// display's windows: plain integer arithmetic, the same pixels on every host, and loops the
// compiler turns into vector code (this file is built with -O3: see CMakeLists), with no branch
// or division for a pixel and nothing allocated once a window's size is known.
//
// Each source row an output row needs is scaled horizontally once, at the output width, and
// turned at once into its share of the colours (luma: 1.164 (Y - 16); chroma, one sample for
// each two output pixels: the red, green and blue terms of U and V), kept while output rows use
// it. The colours being linear in the samples, each output row is then one pass that
// interpolates those terms vertically, adds them and stores (or hands the row on). All in 16-bit
// integers, at 1/32 of a level.
// Positions are those of the pixels' centres, chroma between the luma samples it covers, and the
// colours BT.601's limited range: as libswscale takes a picture without colour details.
#include "qzmedia/media.h"

#include <algorithm>
#include <vector>

// On x86-64 the row loops are built twice, for the base instruction set and for AVX2 (twice as
// many samples a step), and the loader takes the one the processor runs.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QZ_ROW_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define QZ_ROW_LOOP
#endif

namespace qzmedia {
namespace {

constexpr int kBits = 7;                  // weights: 0 to 128
constexpr int32_t kOne = 1 << kBits;

// Where each output pixel takes its two neighbouring source samples: the first's index (from
// the start of the span) and the second's weight (0 to 128), packed as index << 8 | weight; the
// second sample is the one after the first, so every sample read lies within the span.
struct Taps {
    std::vector<uint32_t> tap;
    uint32_t first = 0, count = 0;  // the source span
    int32_t index(uint32_t i) const { return int32_t(first + (tap[i] >> 8)); }
    int32_t weight(uint32_t i) const { return int32_t(tap[i] & 0xFF); }
};

// The taps of n output pixels over a source span that starts at `first` and runs `len` samples
// at full rate (luma); `half`: the samples are at half rate (chroma), each between two of the
// full rate; `pairs`: one tap for each two output pixels (horizontal chroma, which pixels share
// as a 4:2:2 output would). Positions in 1/65536 of a source sample.
void make_taps(uint32_t first, uint32_t len, uint32_t n, bool half, bool pairs, Taps* out) {
    const uint32_t step = pairs ? 2 : 1, taps = (n + step - 1) / step;
    out->tap.resize(taps);
    const int64_t lo = half ? first / 2 : first;
    const int64_t hi = half ? (int64_t(first) + len - 1) / 2 : int64_t(first) + len - 1;
    out->first = uint32_t(lo);
    out->count = uint32_t(hi - lo + 1);
    for (uint32_t i = 0; i < taps; ++i) {
        // The centre of output pixels i * step to i * step + step - 1 on the full-rate source:
        // first + (i + 1/2) * step * len / n - 1/2.
        int64_t p = (int64_t(2 * i + 1) * step * len << 16) / (2 * int64_t(n)) - 32768 + (int64_t(first) << 16);
        if (half) p = (p - 32768) >> 1;  // half-rate sample k at 2k + 1/2
        int64_t i0 = p >> 16, w = (p & 0xFFFF) >> (16 - kBits);
        if (p <= (lo << 16)) i0 = lo, w = 0;
        if (i0 >= hi) i0 = hi - 1, w = kOne;  // the last sample, whole
        if (hi == lo) i0 = lo, w = 0;         // a span of one sample
        out->tap[i] = uint32_t(i0 - lo) << 8 | uint32_t(w);
    }
}

// (a * b) >> 16: the high half of a 16-bit product.
inline int16_t mulhi(int16_t a, int16_t b) { return int16_t((int32_t(a) * b) >> 16); }

// Each sample of a source row and the next side by side in one word (16 bits each), so that
// each output pixel reads one word; of two rows (the chroma planes'), 8 bits each, the second
// row's in the upper half.
QZ_ROW_LOOP
void pair_up(const uint8_t* s, const Taps& t, std::vector<uint32_t>& pairs) {
    const uint32_t m = t.count;
    pairs.resize(m);
    uint32_t* __restrict pr = pairs.data();
    s += t.first;
    for (uint32_t i = 0; i + 1 < m; ++i) pr[i] = uint32_t(s[i]) | uint32_t(s[i + 1]) << 16;
    pr[m - 1] = uint32_t(s[m - 1]) * 0x10001u;
}
QZ_ROW_LOOP
void pair_up(const uint8_t* s, const uint8_t* s2, const Taps& t, std::vector<uint32_t>& pairs) {
    const uint32_t m = t.count;
    pairs.resize(m);
    uint32_t* __restrict pr = pairs.data();
    s += t.first;
    s2 += t.first;
    for (uint32_t i = 0; i + 1 < m; ++i)
        pr[i] = uint32_t(s[i]) | uint32_t(s[i + 1]) << 8 | uint32_t(s2[i]) << 16 | uint32_t(s2[i + 1]) << 24;
    pr[m - 1] = uint32_t(s[m - 1]) * 0x101u | uint32_t(s2[m - 1]) * 0x1010000u;
}

// The sample between a and b (weight w of b, 0 to 128) at 1/128 of a level, less `offset` levels.
inline int16_t sample(uint32_t a, uint32_t b, uint32_t w, int32_t offset) {
    return int16_t(int32_t(a * (kOne - w) + b * w) - (offset << kBits));
}

// The colours' factors (BT.601, limited range): 1.164, 1.596, 0.392, 0.813 and 2.017 - 1, in
// 1/16384: a product's high half is then a quarter of the sample's scale, 1/32 of a level.
constexpr int16_t kY = 19071, kRV = 26149, kGU = 6419, kGV = 13320, kBU = 16680;

// A luma row scaled horizontally, as 1.164 (Y - 16) (with the rounding of the last step).
QZ_ROW_LOOP
void luma_row(const uint8_t* s, const Taps& t, std::vector<uint32_t>& pairs, int16_t* __restrict out) {
    pair_up(s, t, pairs);
    const uint32_t* __restrict pr = pairs.data();
    const uint32_t* __restrict tap = t.tap.data();
    for (size_t x = 0, n = t.tap.size(); x < n; ++x) {
        const uint32_t ab = pr[tap[x] >> 8];
        out[x] = int16_t(mulhi(sample(ab & 0xFFFF, ab >> 16, tap[x] & 0xFF, 16), kY) + 16);
    }
}

// A row of both chroma planes scaled horizontally, as the red, green and blue terms (n each).
QZ_ROW_LOOP
void chroma_row(const uint8_t* su, const uint8_t* sv, const Taps& t, std::vector<uint32_t>& pairs,
                int16_t* __restrict out) {
    pair_up(su, sv, t, pairs);
    const uint32_t* __restrict pr = pairs.data();
    const uint32_t* __restrict tap = t.tap.data();
    const size_t n = t.tap.size();
    int16_t* __restrict r = out;
    int16_t* __restrict g = out + n;
    int16_t* __restrict b = out + 2 * n;
    for (size_t x = 0; x < n; ++x) {
        const uint32_t uv = pr[tap[x] >> 8], w = tap[x] & 0xFF;
        const int16_t uu = sample(uv & 0xFF, (uv >> 8) & 0xFF, w, 128);
        const int16_t vv = sample((uv >> 16) & 0xFF, uv >> 24, w, 128);
        r[x] = mulhi(vv, kRV);
        g[x] = int16_t(mulhi(uu, kGU) + mulhi(vv, kGV));
        b[x] = int16_t((uu >> 2) + mulhi(uu, kBU));
    }
}

// The terms of the source rows, the last two kept: `size` values a row, made by `make(r, out)`.
struct RowCache {
    std::vector<int16_t> buf[2];
    int64_t row[2] = {-1, -1};
    // Row r, keeping row `other` if it is there.
    template <class Make>
    const int16_t* get(int32_t r, int32_t other, size_t size, Make&& make) {
        for (int k = 0; k < 2; ++k)
            if (row[k] == r) return buf[k].data();
        const int k = row[0] == other ? 1 : 0;  // keep the one the output row also needs
        buf[k].resize(size);
        make(r, buf[k].data());
        row[k] = r;
        return buf[k].data();
    }
};

// a + (b - a) * w / 128 for a weight w8 = 256 w of 0 to 127 (the difference of two terms always
// fits in 16 bits); written in 16-bit steps, which the compiler keeps in 16-bit lanes.
inline int16_t lerp(int16_t a, int16_t b, int16_t w8) {
    const int16_t t = mulhi(int16_t(b - a), w8);
    return int16_t(a + int16_t(t + t));
}
// A colour at 1/32 of a level as its level, 0 to 255.
inline int16_t level(int16_t v) {
    v = int16_t(v >> 5);
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

inline uint32_t pixel(int16_t l, int16_t cr, int16_t cg, int16_t cb) {
    const uint16_t lo = uint16_t(level(int16_t(l - cg)) << 8 | level(int16_t(l + cb)));
    const uint16_t hi = uint16_t(0xFF00 | level(int16_t(l + cr)));
    return uint32_t(hi) << 16 | lo;
}

// One output row of n pixels between two luma rows and two chroma rows (red, green and blue
// terms of n / 2 rounded up each), with the second rows' weights times 256 (0 to 127 times 256).
QZ_ROW_LOOP
void output_row(const int16_t* __restrict l0, const int16_t* __restrict l1, int16_t wl, const int16_t* __restrict c0,
                const int16_t* __restrict c1, int16_t wc, uint32_t* __restrict out, uint32_t n) {
    const size_t m = (n + 1) / 2;
    auto terms = [&](size_t k, int16_t* cr, int16_t* cg, int16_t* cb) {
        *cr = lerp(c0[k], c1[k], wc);
        *cg = lerp(c0[m + k], c1[m + k], wc);
        *cb = lerp(c0[2 * m + k], c1[2 * m + k], wc);
    };
    for (uint32_t k = 0; k < n / 2; ++k) {
        int16_t cr, cg, cb;
        terms(k, &cr, &cg, &cb);
        for (uint32_t j = 0; j < 2; ++j) out[2 * k + j] = pixel(lerp(l0[2 * k + j], l1[2 * k + j], wl), cr, cg, cb);
    }
    if (n & 1) {
        int16_t cr, cg, cb;
        terms(n / 2, &cr, &cg, &cb);
        out[n - 1] = pixel(lerp(l0[n - 1], l1[n - 1], wl), cr, cg, cb);
    }
}

}  // namespace

bool scale_planes_bgra(const Planes420& p, const Rect& src, uint32_t w, uint32_t h, uint32_t* dst, size_t pitch,
                       RowFn row, void* ctx) {
    if (!p.plane[0] || !p.plane[1] || !p.plane[2] || !p.width || !p.height || !w || !h || w > kMaxPictureSide ||
        h > kMaxPictureSide || (!row && !dst))
        return false;
    Rect r = src;
    if (!r.w || !r.h) r = Rect{0, 0, p.width, p.height};
    if (r.x >= p.width || r.y >= p.height) return false;
    r.w = std::min(r.w, p.width - r.x);
    r.h = std::min(r.h, p.height - r.y);
    // Kept per thread: a window keeps its size from frame to frame.
    struct Work {
        Taps tx, tcx, ty, tcy;
        RowCache luma, chroma;
        std::vector<uint32_t> pairs;
        std::vector<uint32_t> line;
    };
    thread_local Work k;
    make_taps(r.x, r.w, w, false, false, &k.tx);
    make_taps(r.x, r.w, w, true, true, &k.tcx);
    make_taps(r.y, r.h, h, false, false, &k.ty);
    make_taps(r.y, r.h, h, true, false, &k.tcy);
    k.luma.row[0] = k.luma.row[1] = k.chroma.row[0] = k.chroma.row[1] = -1;  // another picture
    if (row) k.line.resize(w);
    const size_t cw = k.tcx.tap.size();
    auto make_luma = [&](int32_t y, int16_t* out) { luma_row(p.plane[0] + size_t(y) * p.stride[0], k.tx, k.pairs, out); };
    auto make_chroma = [&](int32_t y, int16_t* out) {
        chroma_row(p.plane[1] + size_t(y) * p.stride[1], p.plane[2] + size_t(y) * p.stride[2], k.tcx, k.pairs, out);
    };
    for (uint32_t y = 0; y < h; ++y) {
        // The two rows of each plane this output row lies between, and the second one's weight
        // (a whole last row taken as that row alone).
        int32_t ly = k.ty.index(y), lw = k.ty.weight(y), cy = k.tcy.index(y), cwt = k.tcy.weight(y);
        if (lw == kOne) ++ly, lw = 0;
        if (cwt == kOne) ++cy, cwt = 0;
        const int32_t ly1 = lw ? ly + 1 : ly, cy1 = cwt ? cy + 1 : cy;
        const int16_t* l0 = k.luma.get(ly, ly1, w, make_luma);
        const int16_t* l1 = k.luma.get(ly1, ly, w, make_luma);
        const int16_t* c0 = k.chroma.get(cy, cy1, 3 * cw, make_chroma);
        const int16_t* c1 = k.chroma.get(cy1, cy, 3 * cw, make_chroma);
        uint32_t* out = row ? k.line.data() : dst + size_t(y) * pitch;
        output_row(l0, l1, int16_t(lw << 8), c0, c1, int16_t(cwt << 8), out, w);
        if (row) row(ctx, y, out, w);
    }
    return true;
}

}  // namespace qzmedia
