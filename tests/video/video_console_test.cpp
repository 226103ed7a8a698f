// The video and monitor console commands over their handle tables, and the decoder handle
// accessor other modules borrow through.
#include <gtest/gtest.h>

#include <string>

#include "qztest.h"
#include "video/qz_demo_video_script.h"

namespace {

size_t count_calls(const qztest::TempDevice& dev, const std::string& module, const std::string& fn) {
    size_t n = 0;
    for (const std::string& l : dev.trace_lines()) n += l.find(" " + module + " " + fn + "(") != std::string::npos;
    return n;
}

class VideoConsole : public ::testing::Test {
protected:
    void SetUp() override {
        dev_.enable_trace();
        QZ_DEMO_SCRIPT_VIDEO_VariableInit();
        QZ_DEMO_SCRIPT_VMON_VariableInit();
        _u8VideoDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
        QZ_VIDEO_InitParams_t vi{sizeof(QZ_VIDEO_InitParams_t), 0};
        ASSERT_EQ(QZ_VIDEO_Init(&vi), QZ_OK);
        QZ_VMON_InitParams_t mi{};
        mi.u16Size = sizeof mi;
        ASSERT_EQ(QZ_VMON_Init(&mi), QZ_OK);
    }
    void TearDown() override {
        while (QZ_VIDEO_DeInit() == QZ_OK) {
        }
        while (QZ_VMON_DeInit() == QZ_OK) {
        }
    }
    qztest::TempDevice dev_;
};

constexpr auto OPEN = E_QZ_DEMO_SCRIPT_HANDLE_OPEN;
constexpr auto GET = E_QZ_DEMO_SCRIPT_HANDLE_GET;
constexpr auto DUP = E_QZ_DEMO_SCRIPT_HANDLE_DUP;

}  // namespace

TEST_F(VideoConsole, DecoderTablesCountGetsAndDupsAndCloseByTheCounter) {
    struct Step {
        const char* what;
        QZ_U32 (*run)();
        QZ_U32 result;
        const char* api;
        size_t calls;  // calls of `api` so far
        QZ_U32 get_cnt, dup_cnt;
    };
    const Step steps[] = {
        {"get with nothing open", [] { return QZ_DEMO_SCRIPT_VIDEO_GetHandle(0); }, 0, "QZ_VIDEO_GetHandle", 1, 0, 0},
        {"open", [] { return QZ_DEMO_SCRIPT_VIDEO_Open(0, E_QZ_VIDEO_STREAM_LIVE, 0, 0); }, 1, "QZ_VIDEO_Open", 1, 0,
         0},
        {"get", [] { return QZ_DEMO_SCRIPT_VIDEO_GetHandle(0); }, 1, "QZ_VIDEO_GetHandle", 2, 1, 0},
        {"get again: counts, no call", [] { return QZ_DEMO_SCRIPT_VIDEO_GetHandle(0); }, 1, "QZ_VIDEO_GetHandle", 2,
         2, 0},
        {"dup of the got handle into slot 1", [] { return QZ_DEMO_SCRIPT_VIDEO_DupHandle(0, GET, 1, 1); }, 1,
         "QZ_VIDEO_DupHandle", 1, 2, 0},
        {"dup into the filled slot: counts, no call", [] { return QZ_DEMO_SCRIPT_VIDEO_DupHandle(0, OPEN, 1, 0); },
         1, "QZ_VIDEO_DupHandle", 1, 2, 0},
        {"first close of the got slot only counts down", [] { return QZ_DEMO_SCRIPT_VIDEO_Close(0, GET); }, 1,
         "QZ_VIDEO_Close", 0, 1, 0},
        {"second close closes", [] { return QZ_DEMO_SCRIPT_VIDEO_Close(0, GET); }, 1, "QZ_VIDEO_Close", 1, 0, 0},
        {"close of the emptied slot", [] { return QZ_DEMO_SCRIPT_VIDEO_Close(0, GET); }, 0, "QZ_VIDEO_Close", 1, 0,
         0},
        {"slot 2 is refused without a call", [] { return QZ_DEMO_SCRIPT_VIDEO_GetHandle(2); }, 0,
         "QZ_VIDEO_GetHandle", 2, 0, 0},
        {"open closes at once", [] { return QZ_DEMO_SCRIPT_VIDEO_Close(0, OPEN); }, 1, "QZ_VIDEO_Close", 2, 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(s.run(), s.result);
        EXPECT_EQ(count_calls(dev_, "VIDEO", s.api), s.calls);
        EXPECT_EQ(_hVIDEOGetCnt[0], s.get_cnt);
    }
    EXPECT_EQ(_hVIDEODupCnt[1], 2u);
    EXPECT_NE(_hVIDEODup[1], QZ_INVALID_HANDLE) << "the dup outlives the handles it came from";
    EXPECT_EQ(_hVIDEOGet[0], QZ_INVALID_HANDLE);
    EXPECT_EQ(_hVIDEOOpen[0], QZ_INVALID_HANDLE);
}

TEST_F(VideoConsole, CloseOnACounterOfZeroIsRefusedAndNothingWraps) {
    ASSERT_EQ(QZ_DEMO_SCRIPT_VIDEO_Open(0, E_QZ_VIDEO_STREAM_LIVE, 0, 0), 1u);
    // A handle put into the got slot by hand, as no get command counted it.
    _hVIDEOGet[0] = _hVIDEOOpen[0];
    _u8VideoDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_WARN;
    testing::internal::CaptureStdout();
    EXPECT_EQ(QZ_DEMO_SCRIPT_VIDEO_Close(0, GET), 0u);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("counter is 0"), std::string::npos) << out;
    EXPECT_EQ(_hVIDEOGetCnt[0], 0u);
    EXPECT_EQ(count_calls(dev_, "VIDEO", "QZ_VIDEO_Close"), 0u);
    EXPECT_EQ(_hVIDEOGet[0], _hVIDEOOpen[0]);
}

TEST_F(VideoConsole, EmptySlotMessagesDifferBetweenTheFamilies) {
    _u8VideoDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_INFO;
    testing::internal::CaptureStdout();
    EXPECT_EQ(QZ_DEMO_SCRIPT_VIDEO_Close(1, OPEN), 0u);
    std::string video = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    EXPECT_EQ(QZ_DEMO_SCRIPT_VMON_Close(E_QZ_VMON_PATH_SUB, OPEN), 0u);
    std::string vmon = testing::internal::GetCapturedStdout();
    EXPECT_NE(video.find("[Warning] Handle is Null"), std::string::npos) << video;
    EXPECT_NE(video.find("qz_demo_video[QZ DEMO ERR END]"), std::string::npos) << video;
    EXPECT_EQ(vmon.find("[Warning]"), std::string::npos) << vmon;
    EXPECT_NE(vmon.find("qz_demo_video[QZ DEMO ERR END]"), std::string::npos) << vmon;
}

TEST_F(VideoConsole, AccessorHandsOutTheSlotOrTheInvalidHandle) {
    ASSERT_EQ(QZ_DEMO_SCRIPT_VIDEO_Open(1, E_QZ_VIDEO_STREAM_LIVE, 0, 0), 1u);
    QZ_HANDLE h = 0;
    EXPECT_EQ(QZ_DEMO_SCRIPT_VIDEO_GetHandleEx(1, OPEN, &h), 1u);
    EXPECT_EQ(h, _hVIDEOOpen[1]);
    EXPECT_EQ(QZ_DEMO_SCRIPT_VIDEO_GetHandleEx(0, OPEN, &h), 1u) << "an empty slot still answers 1";
    EXPECT_EQ(h, QZ_INVALID_HANDLE);

    h = 0x1234;
    EXPECT_EQ(QZ_DEMO_SCRIPT_VIDEO_GetHandleEx(2, OPEN, &h), 0u);
    EXPECT_EQ(h, 0x1234u) << "nothing written for slot 2";

    // A kind outside 0 to 2 gives the fail verdict and the invalid handle.
    testing::internal::CaptureStdout();
    EXPECT_EQ(QZ_DEMO_SCRIPT_VIDEO_GetHandleEx(1, static_cast<QZ_DEMO_SCRIPT_HandleType_e>(3), &h), 1u);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(h, QZ_INVALID_HANDLE);
    EXPECT_NE(out.find("[AUTO_TEST][qz_demo_video]"), std::string::npos) << out;
    EXPECT_NE(out.find("auto test fail"), std::string::npos) << out;
}

TEST_F(VideoConsole, MonitorTablesFollowTheSameRule) {
    ASSERT_EQ(QZ_DEMO_SCRIPT_VMON_Open(E_QZ_VMON_PATH_MAIN), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_VMON_GetHandle(E_QZ_VMON_PATH_MAIN), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_VMON_DupHandle(E_QZ_VMON_PATH_MAIN, GET, E_QZ_VMON_PATH_SUB, 1), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_VMON_GetHandle(static_cast<QZ_VMON_Path_e>(2)), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_VMON_Close(E_QZ_VMON_PATH_SUB, DUP), 1u);
    EXPECT_EQ(_hVMONDup[1], QZ_INVALID_HANDLE);
    EXPECT_EQ(QZ_DEMO_SCRIPT_VMON_Close(E_QZ_VMON_PATH_MAIN, GET), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_VMON_Close(E_QZ_VMON_PATH_MAIN, OPEN), 1u);
    EXPECT_EQ(count_calls(dev_, "VMON", "QZ_VMON_Close"), 3u);
    // The monitor is gone with its last handle.
    EXPECT_EQ(QZ_DEMO_SCRIPT_VMON_GetHandle(E_QZ_VMON_PATH_MAIN), 0u);
}
