// A decoder fed by SetMode: the timing generator's source, and the fixed frame copied from
// the memory arena.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "qz_sys.h"
#include "qz_video.h"
#include "qztest.h"
#include "video_model.h"

namespace {

// Each test gets its own temporary device and one decoder opened for a memory stream. The tests
// set a mode on dec_ and then read back through source_picture what that decoder would hand to a
// display.
class VideoMode : public ::testing::Test {
protected:
    void SetUp() override {
        QZ_VIDEO_InitParams_t vi = {sizeof(QZ_VIDEO_InitParams_t), 0};
        ASSERT_EQ(QZ_VIDEO_Init(&vi), QZ_OK);
        QZ_VIDEO_PlayerAttr_t attr{};
        attr.u16Size = sizeof attr;
        attr.eStreamType = E_QZ_VIDEO_STREAM_MEMORY;
        attr.bDosMode = 1;
        ASSERT_EQ(QZ_VIDEO_Open(&attr, &dec_), QZ_OK);
        QZ_SYS_InitParams_t si{};
        ASSERT_EQ(QZ_SYS_Init(&si), QZ_OK);
    }
    // googletest runs this even after a fatal failure in SetUp, so dec_ may still be
    // QZ_INVALID_HANDLE here.
    void TearDown() override {
        QZ_VIDEO_Close(dec_);
        QZ_VIDEO_DeInit();
        QZ_SYS_DeInit();
    }
    qztest::TempDevice dev_;
    QZ_HANDLE dec_ = QZ_INVALID_HANDLE;
};

}  // namespace

TEST_F(VideoMode, TimingModeDescribesItselfAndShowsBars) {
    QZ_VIDEO_ModeInfo_t m{};
    m.u32Mode = QZ_VIDEO_MODE_VOP_TIMING;
    m.u16FrameRate = 25000;
    m.u16Width = 1920;
    m.u16Height = 1080;
    m.u32Width = 1920;
    m.u32Height = 1080;
    ASSERT_EQ(QZ_VIDEO_SetMode(dec_, &m), QZ_OK);
    QZ_U32 mode = 0;
    ASSERT_EQ(QZ_VIDEO_GetAttr(dec_, E_QZ_VIDEO_ATTR_MODE, &mode), QZ_OK);
    EXPECT_EQ(mode, 11u);
    QZ_VIDEO_PictureInfo_t pi{};
    ASSERT_EQ(QZ_VIDEO_GetAttr(dec_, E_QZ_VIDEO_ATTR_PICTURE_INFO, &pi), QZ_OK);
    EXPECT_EQ(pi.u16Width, 1920);
    EXPECT_EQ(pi.u16Height, 1080);
    EXPECT_EQ(pi.u32FrameRate, 25000u);
    qzsim::display::SourcePicture sp;
    ASSERT_TRUE(qzsim::video::source_picture(dec_, &sp));
    EXPECT_TRUE(sp.valid);
    EXPECT_FALSE(sp.image) << "colour bars of the timing, no frame";
}

TEST_F(VideoMode, FrameAddressIsCopiedAtSetModeAndChecked) {
    QZ_SYS_MmapInfo_t info{};
    ASSERT_EQ(QZ_SYS_GetMmapInfo("E_DFB_JPD_WRITE", &info), QZ_OK);
    const uint32_t w = 1920, h = 1080;
    // Two bytes a pixel: 1920 * 1080 * 2 = 4147200 bytes have to fit in the area.
    ASSERT_GE(info.u32Size, w * h * 2);
    QZ_VIRT va = 0;
    ASSERT_EQ(QZ_SYS_MmapPa2Va(info.u32Addr, &va, w * h * 2), QZ_OK);
    auto* yuy2 = reinterpret_cast<uint8_t*>(va);
    // Left half white, right half black (Y0 U Y1 V).
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; x += 2) {
            // Four bytes carry two pixels, hence the step of 2 in x. At y = 0, x = 960 the offset
            // is 1920 and the luma is 16, the first black pair. Chroma 128 is neutral.
            uint8_t* p = yuy2 + (size_t(y) * w + x) * 2;
            uint8_t luma = x < w / 2 ? 235 : 16;
            p[0] = luma, p[1] = 128, p[2] = luma, p[3] = 128;
        }
    QZ_VIDEO_ModeInfo_t m{};
    m.u32FrameAddr = info.u32Addr;
    m.u16FrameRate = 30000;
    m.u16Width = w;
    m.u16Height = h;
    m.au8Reserved64[1] = 0x40;
    ASSERT_EQ(QZ_VIDEO_SetMode(dec_, &m), QZ_OK);
    // If the decoder still read this memory, the left half would lose its white and the first
    // brightness check below would fail.
    std::memset(yuy2, 0, size_t(w) * h * 2);  // the caller reuses its memory
    qzsim::display::SourcePicture sp;
    ASSERT_TRUE(qzsim::video::source_picture(dec_, &sp));
    ASSERT_TRUE(sp.image);
    EXPECT_EQ(sp.image->width(), w);
    std::vector<uint32_t> argb(size_t(w) * h);
    ASSERT_TRUE(qzmedia::convert(*sp.image, {}, qzmedia::Format::BGRA, w, h, reinterpret_cast<uint8_t*>(argb.data()),
                                 size_t(w) * 4));
    // The low byte of each pixel is blue. Columns 10 and 1910 of row 100 lie well inside the white
    // and black halves.
    EXPECT_GT(argb[100 * w + 10] & 0xFF, 200u);
    EXPECT_LT(argb[100 * w + w - 10] & 0xFF, 40u);

    // Outside the map, or running off the end of an area: refused, the old mode kept.
    for (QZ_PHY bad : {QZ_PHY(0x100), info.u32Addr + info.u32Size - 1000}) {
        m.u32FrameAddr = bad;
        EXPECT_EQ(QZ_VIDEO_SetMode(dec_, &m), QZ_ERR_INVALID_PARAMETER) << bad;
    }
    ASSERT_TRUE(qzsim::video::source_picture(dec_, &sp));
    EXPECT_TRUE(sp.image);
}
