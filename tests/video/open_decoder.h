// A fixture holding one opened live decoder of the video module, taken down after each case.
#pragma once

#include <gtest/gtest.h>

#include "qz_video.h"

namespace qztest {

class OpenDecoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        QZ_VIDEO_InitParams_t vi = {sizeof(QZ_VIDEO_InitParams_t), 0};
        ASSERT_EQ(QZ_VIDEO_Init(&vi), QZ_OK);
        QZ_VIDEO_PlayerAttr_t attr{};
        attr.u16Size = sizeof(attr);
        ASSERT_EQ(QZ_VIDEO_Open(&attr, &dec_), QZ_OK);
    }
    void TearDown() override {
        QZ_VIDEO_Close(dec_);
        QZ_VIDEO_DeInit();
    }

    QZ_HANDLE dec_ = QZ_INVALID_HANDLE;
};

}  // namespace qztest
