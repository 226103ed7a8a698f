// The display's bilinear scaler of 4:2:0 pictures against a plain floating-point rendering of
// the same rule (pixel centres, weights in 1/128 steps, chroma between the luma samples it
// covers, one chroma sample for each two output pixels, BT.601 limited range), over random pictures whose planes end exactly where the picture does, at sizes up and
// down, odd, cropped and of one pixel; its rows handed on equal its rows stored; and its pixels
// are the same on every host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "qzmedia/media.h"

namespace {

struct Planes {
    uint32_t w, h;
    std::vector<uint8_t> p[3];  // each exactly its rows: a read past a plane is a read past its end
    qzmedia::Planes420 view() const {
        qzmedia::Planes420 v;
        const size_t cw = (w + 1) / 2;
        for (int k = 0; k < 3; ++k) {
            v.plane[k] = p[k].data();
            v.stride[k] = k ? cw : w;
        }
        v.width = w;
        v.height = h;
        return v;
    }
};

// Random planes, smooth in places and noisy in others, levels over the whole range.
Planes random_planes(uint32_t w, uint32_t h, std::mt19937& rng) {
    Planes pl{w, h, {}};
    const uint32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
    std::uniform_int_distribution<int> level(0, 255), coin(0, 3);
    for (int k = 0; k < 3; ++k) {
        const uint32_t pw = k ? cw : w, ph = k ? ch : h;
        pl.p[k].resize(size_t(pw) * ph);
        const int phase = level(rng);
        for (uint32_t y = 0; y < ph; ++y)
            for (uint32_t x = 0; x < pw; ++x)
                pl.p[k][size_t(y) * pw + x] = coin(rng) ? uint8_t(phase + 3 * x + 5 * y) : uint8_t(level(rng));
    }
    return pl;
}

// Where a sample at `pos` (in source samples) falls between samples lo and hi: the first of the
// two and the second's weight, in 1/128 steps (rounded down), the ends held.
void place(double pos, int lo, int hi, int* i0, double* w) {
    if (pos <= lo || hi == lo) {
        *i0 = lo, *w = 0;
        return;
    }
    if (pos >= hi) {
        *i0 = hi - 1, *w = 1;
        return;
    }
    *i0 = int(std::floor(pos));
    *w = std::floor((pos - *i0) * 128) / 128;
}

// The rule in floating point: 0xAARRGGBB.
std::vector<uint32_t> reference(const Planes& pl, const qzmedia::Rect& r, uint32_t w, uint32_t h) {
    const uint32_t cw = (pl.w + 1) / 2;
    auto at = [&](int k, int x, int y) { return double(pl.p[k][size_t(y) * (k ? cw : pl.w) + x]); };
    auto bilinear = [&](int k, int x0, double wx, int y0, double wy, int x1, int y1) {
        const double top = at(k, x0, y0) * (1 - wx) + at(k, x1, y0) * wx;
        const double bottom = at(k, x0, y1) * (1 - wx) + at(k, x1, y1) * wx;
        return top * (1 - wy) + bottom * wy;
    };
    const int lx0 = int(r.x), lx1 = int(r.x + r.w - 1), ly0 = int(r.y), ly1 = int(r.y + r.h - 1);
    const int cx0 = lx0 / 2, cx1 = lx1 / 2, cy0 = ly0 / 2, cy1 = ly1 / 2;
    std::vector<uint32_t> out(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y) {
        const double sy = r.y + (y + 0.5) * r.h / h - 0.5;
        int iy, icy;
        double wy, wcy;
        place(sy, ly0, ly1, &iy, &wy);
        place((sy - 0.5) / 2, cy0, cy1, &icy, &wcy);
        for (uint32_t x = 0; x < w; ++x) {
            const double sx = r.x + (x + 0.5) * r.w / w - 0.5;
            const double pair = r.x + (2 * (x / 2) + 1.0) * r.w / w - 0.5;  // the centre of x's pair
            int ix, icx;
            double wx, wcx;
            place(sx, lx0, lx1, &ix, &wx);
            place((pair - 0.5) / 2, cx0, cx1, &icx, &wcx);
            const double Y = bilinear(0, ix, wx, iy, wy, std::min(ix + 1, lx1), std::min(iy + 1, ly1)) - 16;
            const double U = bilinear(1, icx, wcx, icy, wcy, std::min(icx + 1, cx1), std::min(icy + 1, cy1)) - 128;
            const double V = bilinear(2, icx, wcx, icy, wcy, std::min(icx + 1, cx1), std::min(icy + 1, cy1)) - 128;
            auto c = [](double v) { return uint32_t(std::clamp(std::lround(v), 0L, 255L)); };
            const uint32_t R = c(1.164 * Y + 1.596 * V), G = c(1.164 * Y - 0.392 * U - 0.813 * V), B = c(1.164 * Y + 2.017 * U);
            out[size_t(y) * w + x] = 0xFF000000u | R << 16 | G << 8 | B;
        }
    }
    return out;
}

struct RowsSeen {
    std::vector<uint32_t> px;
    uint32_t next = 0, w = 0;
    bool in_order = true;
};
void take_row(void* ctx, uint32_t y, const uint32_t* px, uint32_t n) {
    auto* s = static_cast<RowsSeen*>(ctx);
    s->in_order = s->in_order && y == s->next && n == s->w;
    s->px.insert(s->px.end(), px, px + n);
    ++s->next;
}

TEST(PictureScale, MatchesThePlainRuleWithinOneLevelAtEverySizeAndCrop) {
    struct Case {
        uint32_t sw, sh;
        qzmedia::Rect crop;  // empty: the whole picture
        uint32_t w, h;
    } cases[] = {
        {720, 576, {}, 1920, 1080},        // the full-screen window
        {720, 576, {}, 560, 315},          // a picture-in-picture window
        {720, 576, {}, 88, 72},            // a small capture
        {1920, 1080, {}, 1280, 720},
        {176, 144, {}, 177, 145},          // by a pixel
        {33, 17, {}, 64, 31},              // odd sizes both ways
        {720, 576, {101, 77, 333, 211}, 640, 360},  // an odd crop
        {720, 576, {0, 0, 1, 576}, 40, 50},          // one column
        {1, 1, {}, 7, 5},                  // one pixel, up
        {9, 1, {}, 4, 3},
        {64, 48, {}, 1, 1},                // down to one pixel
        {2, 2, {1, 1, 1, 1}, 3, 3},        // the last pixel alone
    };
    std::mt19937 rng(20240617);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.w << "x" << c.h);
        for (int round = 0; round < 3; ++round) {
            Planes pl = random_planes(c.sw, c.sh, rng);
            qzmedia::Rect r = c.crop.w ? c.crop : qzmedia::Rect{0, 0, c.sw, c.sh};
            std::vector<uint32_t> got(size_t(c.w) * c.h, 0);
            ASSERT_TRUE(qzmedia::scale_planes_bgra(pl.view(), c.crop, c.w, c.h, got.data(), c.w));
            const std::vector<uint32_t> want = reference(pl, r, c.w, c.h);
            int worst = 0;
            size_t off = 0;
            for (size_t i = 0; i < got.size(); ++i)
                for (int s = 0; s < 32; s += 8) {
                    const int d = std::abs(int((got[i] >> s) & 0xFF) - int((want[i] >> s) & 0xFF));
                    worst = std::max(worst, d);
                    off += d > 0;
                }
            EXPECT_LE(worst, 1) << "round " << round;
            EXPECT_LE(off, got.size() * 3 / 10) << "round " << round;  // most levels exactly

            RowsSeen rows;
            rows.w = c.w;
            ASSERT_TRUE(qzmedia::scale_planes_bgra(pl.view(), c.crop, c.w, c.h, nullptr, 0, take_row, &rows));
            EXPECT_TRUE(rows.in_order);
            EXPECT_EQ(rows.px, got);
        }
    }
}

// Integer arithmetic only: the same pixels whatever the host and its vector instructions (this
// checksum is the x86-64 one, with and without AVX2, and armv7's with NEON).
TEST(PictureScale, TheSamePixelsOnEveryHost) {
    std::mt19937 rng(5);  // its raw numbers are the same on every host
    uint64_t hash = 1469598103934665603ull;
    const uint32_t sizes[][4] = {{720, 576, 1920, 1080}, {33, 17, 64, 31}, {176, 144, 177, 145},
                                 {1, 1, 7, 5},         {720, 576, 560, 315}, {9, 1, 4, 3}};
    for (const auto& s : sizes) {
        Planes pl{s[0], s[1], {}};
        const uint32_t cw = (s[0] + 1) / 2, ch = (s[1] + 1) / 2;
        pl.p[0].resize(size_t(s[0]) * s[1]);
        pl.p[1].resize(size_t(cw) * ch);
        pl.p[2].resize(size_t(cw) * ch);
        for (auto& plane : pl.p)
            for (auto& b : plane) b = uint8_t(rng());
        std::vector<uint32_t> out(size_t(s[2]) * s[3]);
        ASSERT_TRUE(qzmedia::scale_planes_bgra(pl.view(), {}, s[2], s[3], out.data(), s[2]));
        for (uint32_t v : out) hash = (hash ^ v) * 1099511628211ull;
    }
    EXPECT_EQ(hash, 0xee2ae7554faafd5bull);
}

TEST(PictureScale, RefusesWhatItCannotScale) {
    std::mt19937 rng(7);
    Planes pl = random_planes(16, 16, rng);
    std::vector<uint32_t> out(64 * 64);
    const qzmedia::Planes420 v = pl.view();
    qzmedia::Planes420 none = v;
    none.plane[2] = nullptr;
    EXPECT_FALSE(qzmedia::scale_planes_bgra(none, {}, 8, 8, out.data(), 8));
    EXPECT_FALSE(qzmedia::scale_planes_bgra(v, {}, 0, 8, out.data(), 8));
    EXPECT_FALSE(qzmedia::scale_planes_bgra(v, {}, 8, qzmedia::kMaxPictureSide + 1, out.data(), 8));
    EXPECT_FALSE(qzmedia::scale_planes_bgra(v, {16, 0, 4, 4}, 8, 8, out.data(), 8));  // outside the picture
    EXPECT_FALSE(qzmedia::scale_planes_bgra(v, {}, 8, 8, nullptr, 8));
    // A crop running past the picture's edge is held to it.
    std::vector<uint32_t> a(64), b(64);
    ASSERT_TRUE(qzmedia::scale_planes_bgra(v, {8, 8, 100, 100}, 8, 8, a.data(), 8));
    ASSERT_TRUE(qzmedia::scale_planes_bgra(v, {8, 8, 8, 8}, 8, 8, b.data(), 8));
    EXPECT_EQ(a, b);
}

}  // namespace
