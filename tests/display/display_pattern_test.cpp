// The test-pattern check: the base-bitmap reader over good and bad files, the colour histogram,
// and the ten-timing verification through capture against bitmaps it wrote and ffmpeg's bars.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "capture.h"
#include "display/qz_demo_display_bmp.h"
#include "display/qz_demo_display_manual.h"
#include "console_run.h"
#include "qztest.h"

namespace {

namespace bmp = qz_demo_bmp;

// Tests the bitmap reader and the colour histogram directly, then runs the whole pattern
// verification through the manual commands on a temporary device. The reader test takes ffmpeg's
// colour bars as the good file and spoils one property at a time. The fixture installs a vop
// environment and captures stdout, because the commands return only 1 or 0 and the details are in
// their text. A run with last argument 1 writes the base bitmaps under tvconfig and a run with 0
// compares against them, so tests replace or delete those files to force a failure.
std::vector<uint8_t> bytes_of(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
testing::AssertionResult reference_bars(std::vector<uint8_t>* bars) {
    return qztest::read_fixture(qztest::source_dir() + "/tests/display/fixtures/pal100bars_720x480_bgra.bmp", bars);
}
// Overwrites four bytes in the host's byte order; f must already hold at least at + 4 bytes.
void put32(std::vector<uint8_t>& f, size_t at, uint32_t v) { std::memcpy(f.data() + at, &v, 4); }

TEST(DisplayBitmap, TheReaderTakesOnlyWhole720x480Files) {
    std::vector<uint8_t> good;
    ASSERT_TRUE(reference_bars(&good));
    // 720 x 480 pixels of 4 bytes make 1382400, in rows of 2880 bytes.
    ASSERT_EQ(good.size(), 54u + 1382400u) << "ffmpeg's bitmap with its 54-byte header";
    std::vector<uint8_t> px;
    std::string err;
    ASSERT_TRUE(bmp::parse_base(good.data(), good.size(), &px, &err)) << err;
    // Top row first: the last row of the file is the first of the picture.
    EXPECT_EQ(std::memcmp(px.data(), good.data() + 54 + 479 * 2880, 2880), 0);

    // One spoiled file with a piece of the error text it must produce, so a refusal for the wrong
    // reason also fails.
    struct Bad {
        const char* what;
        std::vector<uint8_t> file;
        const char* says;
    };
    std::vector<Bad> bad;
    // The data pointer of an empty vector may be null, so the reader has to judge by the size.
    bad.push_back({"empty", {}, "read error"});
    bad.push_back({"header only", std::vector<uint8_t>(good.begin(), good.begin() + 54), "is 54 bytes"});
    bad.push_back({"one row short", std::vector<uint8_t>(good.begin(), good.end() - 2880), "bytes"});
    std::vector<uint8_t> f = good;
    f.push_back(0);
    bad.push_back({"oversized", f, "bytes"});
    f = good;
    // Byte 28 starts the bits-per-pixel field of the bitmap header. Each case starts again from
    // the good file, so only one thing is wrong at a time.
    f[28] = 24;
    bad.push_back({"24 bits", f, "bpp != 32"});
    f = good;
    // A check that reads only one byte of the offset would see 54 and accept the file.
    put32(f, 10, 0x136);  // its low byte is 54
    bad.push_back({"offset 0x136", f, "offset check failed"});
    f = good;
    put32(f, 18, 0x102D0);  // its low 16 bits are 720
    bad.push_back({"width 0x102D0", f, "not 720X480"});
    f = good;
    // One more than the true 1382400, while the file itself keeps its proper length.
    put32(f, 34, 1382401);
    bad.push_back({"image size", f, "raw data size"});
    f = good;
    f[0] = 'M';
    bad.push_back({"signature", f, "signature"});
    for (const Bad& b : bad) {
        // Keeps a message left by the previous case from satisfying this one.
        err.clear();
        EXPECT_FALSE(bmp::parse_base(b.file.data(), b.file.size(), &px, &err)) << b.what;
        EXPECT_NE(err.find(b.says), std::string::npos) << b.what << ": " << err;
    }
}

TEST(DisplayBitmap, HistogramBinsAndSimilarity) {
    const struct {
        uint32_t pixel;  // as it lies in memory: B, G, R, A
        int bin;
    } cases[] = {{0xFFFFFFFFu, 4095}, {0xFF000000u, 0}, {0xFFFF0000u, 3840}, {0xFF00FF00u, 240}, {0xFF0000FFu, 15}};
    // The bins follow from the top four bits of each colour, red * 256 + green * 16 + blue: pure
    // red gives 15 * 256 = 3840, green 15 * 16 = 240, and white all three, 4095.
    for (const auto& c : cases) {
        std::vector<double> h(bmp::kHistogramBins, 0.0);
        bmp::color_histogram(1, h.data(), reinterpret_cast<const uint8_t*>(&c.pixel));
        EXPECT_EQ(h[c.bin], 1.0) << std::hex << c.pixel;
    }
    std::vector<uint32_t> red(100, 0xFFFF0000u), blue(100, 0xFF0000FFu), half(100, 0xFFFF0000u);
    std::fill(half.begin(), half.begin() + 50, 0xFF0000FFu);
    auto u8 = [](const std::vector<uint32_t>& v) { return reinterpret_cast<const uint8_t*>(v.data()); };
    EXPECT_DOUBLE_EQ(bmp::similarity(u8(red), 100, u8(red), 100), 1.0);
    EXPECT_DOUBLE_EQ(bmp::similarity(u8(red), 100, u8(blue), 100), 0.0);
    // Summing sqrt(p * q) over the bins gives sqrt(1 * 0.5) for red and sqrt(0 * 0.5) for blue,
    // about 0.707 together.
    EXPECT_NEAR(bmp::similarity(u8(red), 100, u8(half), 100), std::sqrt(0.5), 1e-12);
}

class PatternCheck : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts before the install so that its output is captured too.
        qztest::capture_stdout();
        ASSERT_EQ(MANUAL_QZ_DISPLAY_InstallEnv(0, 0, "vop", 0, 0, 1920, 1080), 1u);
    }
    void TearDown() override {
        MANUAL_QZ_DISPLAY_UninstallEnv(0, 0);
        qztest::captured_stdout();
    }
    // Host path of a file that the commands themselves name as /tvconfig/ plus the name.
    std::string tv(const std::string& name) const { return dev_.root("tvconfig/" + name); }
    // Returns the text since the last call and starts a new capture. Each call empties it, so keep
    // the result when more than one check needs it.
    std::string out() {
        std::string s = qztest::captured_stdout();
        qztest::capture_stdout();
        return s;
    }
    qztest::TempDevice dev_;
};

const char kBase1080[] = "SCPattern_bmp_vop(1920X1080P@30)_scale_to_720X480_RGB.bmp";

TEST_F(PatternCheck, BaseThenVerifyPassesEveryTimingAndTheFrameIsTheColourBars) {
    // 3000000 bytes against the 1382454 of a real bitmap: writing over it without truncating would
    // leave a tail and fail the size check.
    ASSERT_TRUE(qztest::write_file(tv(kBase1080), std::string(3000000, 'x'))) << "a longer stale file";
    ASSERT_EQ(MANUAL_QZ_DEMO_VerifyWinTestPattern("main", "main", 1), 1u) << out();
    const std::vector<uint8_t> frame = bytes_of(qztest::read_file(tv(kBase1080)));
    ASSERT_EQ(frame.size(), 54u + 1382400u) << "no stale tail";
    uint32_t total, image;
    // Bytes 2 and 34 hold the header's file size and image size. They are copied out because
    // offset 2 is not aligned for a 32-bit read.
    std::memcpy(&total, frame.data() + 2, 4);
    std::memcpy(&image, frame.data() + 34, 4);
    EXPECT_EQ(total, 54u + 1382400u);
    EXPECT_EQ(image, 1382400u);
    EXPECT_EQ(qztest::read_file(tv("SCPattern_bmp_vop(1920X1080P@25)_scale_to_720X480_RGB.bmp")).size(), 1382454u);

    // Against ffmpeg's own 100 % bars at the same size.
    std::vector<uint8_t> ref;
    ASSERT_TRUE(reference_bars(&ref));
    double se = 0;
    size_t n = 0;
    // Skips the 54-byte header and the fourth byte of each pixel, leaving only blue, green and red
    // in the error.
    for (size_t i = 54; i < ref.size(); i += 4)
        for (int k = 0; k < 3; ++k, ++n) se += std::pow(double(ref[i + k]) - double(frame[i + k]), 2);
    // The floor of 1e-9 avoids dividing by zero when the pictures are identical. The 30 dB limit
    // allows a mean squared error of about 65.
    double psnr = 10 * std::log10(255.0 * 255.0 / std::max(se / n, 1e-9));
    EXPECT_GE(psnr, 30.0);

    // Throws away the text of the writing run, so the ten passes counted below belong to the
    // verifying run.
    out();
    EXPECT_EQ(MANUAL_QZ_DEMO_VerifyWinTestPattern("main", "main", 0), 1u);
    std::string text = out();
    EXPECT_EQ(qztest::count(text, "result = PASS"), 10u) << text;
}

// The default device comes with the base bitmaps a factory run leaves; a board without one
// fails at the first timing that needs it.
TEST_F(PatternCheck, TheDefaultDevicesBasesVerifyAndAMissingOneFails) {
    // No writing run comes first, so these passes rest on the bitmaps the device started with.
    EXPECT_EQ(MANUAL_QZ_DEMO_VerifyWinTestPattern("main", "main", 0), 1u);
    std::string text = out();
    EXPECT_EQ(qztest::count(text, "result = PASS"), 10u) << text;
    // Asserted, because if the file were still there the next run would pass and prove nothing.
    ASSERT_EQ(std::remove(tv("SCPattern_bmp_vop(720X576P@25)_scale_to_720X480_RGB.bmp").c_str()), 0);
    EXPECT_EQ(MANUAL_QZ_DEMO_VerifyWinTestPattern("main", "main", 0), 0u);
    text = out();
    EXPECT_EQ(qztest::count(text, "result = PASS"), 6u) << text;
    EXPECT_NE(text.find("open \"/tvconfig/SCPattern_bmp_vop(720X576P@25)_scale_to_720X480_RGB.bmp\" failed"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[QZ_DEMO_DISPLAY_VerifyWinTestPattern]auto test fail"), std::string::npos);
}

TEST_F(PatternCheck, AOneColourBaseFailsAndKeepsTheFrameAsTheFailure) {
    // A well-formed bitmap of the right size, so the reader accepts it and the failure must come
    // from comparing colours.
    std::vector<uint32_t> grey(720 * 480, 0xFF808080u);
    std::vector<uint8_t> file = bmp::file_of(reinterpret_cast<const uint8_t*>(grey.data()), 720, 480);
    ASSERT_TRUE(qztest::write_file(tv(kBase1080), std::string(file.begin(), file.end())));
    EXPECT_EQ(MANUAL_QZ_DEMO_VerifyWinTestPattern("main", "main", 0), 0u);
    std::string text = out();
    EXPECT_NE(text.find("result = FAIL"), std::string::npos) << text;
    EXPECT_NE(text.find("[AUTO_TEST][qz_demo_display]"), std::string::npos);
    // The captured frame is kept as a whole bitmap, 54 + 1382400 bytes, under its own name beside
    // the base.
    EXPECT_EQ(qztest::read_file(tv("SCPattern_bmp_vop_Failure(1920X1080P@30)_scale_to_720X480_RGB.bmp")).size(), 1382454u);

    // The same file now fails earlier, in the reader, and the message must name the depth rather
    // than the colours.
    file[28] = 24;
    ASSERT_TRUE(qztest::write_file(tv(kBase1080), std::string(file.begin(), file.end())));
    EXPECT_EQ(MANUAL_QZ_DEMO_VerifyWinTestPattern("main", "main", 0), 0u);
    EXPECT_NE(out().find("bpp != 32"), std::string::npos);
}

}  // namespace
