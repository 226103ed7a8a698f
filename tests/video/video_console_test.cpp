// The video and monitor console commands over their handle tables, and the decoder handle
// accessor other modules borrow through.
#include <gtest/gtest.h>

#include <string>

#include "capture.h"
#include "qztest.h"
#include "video/qz_demo_video_script.h"

namespace {

// Counts the trace lines that hold the call. The space before the module and the bracket after the
// name make it a match on the full name, so a longer name that merely starts with `fn` is not
// counted. The whole trace is read each time, so the result is a running total, not the calls
// since the last check.
size_t count_calls(const qztest::TempDevice& dev, const std::string& module, const std::string& fn) {
    size_t n = 0;
    for (const std::string& l : dev.trace_lines()) n += l.find(" " + module + " " + fn + "(") != std::string::npos;
    return n;
}

// The handle tables, counters, callback records and debug level are globals that outlive a test,
// so SetUp initialises them again before each one. Several tests leave handles open and rely on
// that and on TearDown.
class VideoConsole : public ::testing::Test {
protected:
    void SetUp() override {
        dev_.enable_trace();
        QZ_DEMO_SCRIPT_VIDEO_VariableInit();
        QZ_DEMO_SCRIPT_VMON_VariableInit();
        // Tests that read warning or info text raise this level themselves and do not put it back,
        // so each test starts again from errors only.
        _u8VideoDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
        QZ_VIDEO_InitParams_t vi{sizeof(QZ_VIDEO_InitParams_t), 0};
        ASSERT_EQ(QZ_VIDEO_Init(&vi), QZ_OK);
        QZ_VMON_InitParams_t mi{};
        mi.u16Size = sizeof mi;
        ASSERT_EQ(QZ_VMON_Init(&mi), QZ_OK);
    }
    void TearDown() override {
        // Repeated until the call stops answering QZ_OK, so that no initialisation is carried into
        // the next test, even when a test ended early on a failed assertion.
        while (QZ_VIDEO_DeInit() == QZ_OK) {
        }
        while (QZ_VMON_DeInit() == QZ_OK) {
        }
    }
    qztest::TempDevice dev_;
};

// Being namespace constants, these can be used inside lambdas that capture nothing, which the step
// and case tables need for their plain function pointers.
constexpr auto OPEN = E_QZ_DEMO_SCRIPT_HANDLE_OPEN;
constexpr auto GET = E_QZ_DEMO_SCRIPT_HANDLE_GET;
constexpr auto DUP = E_QZ_DEMO_SCRIPT_HANDLE_DUP;

}  // namespace

// Walks one sequence of commands over the open, got and dup tables. The rows share state, so each
// depends on those above it and they cannot be reordered or run alone.
TEST_F(VideoConsole, DecoderTablesCountGetsAndDupsAndCloseByTheCounter) {
    struct Step {
        const char* what;
        QZ_U32 (*run)();
        QZ_U32 result;
        const char* api;
        size_t calls;  // calls of `api` so far
        QZ_U32 get_cnt, dup_cnt;
    };
    // The call figures are totals per API name. QZ_VIDEO_GetHandle stands at 1 after the failed
    // get, 2 after the first good one, and stays 2 when the second get only raises the counter.
    // QZ_VIDEO_Close goes 0, 1, 1, 2: a count down, a real close, a refused close, then the opened
    // handle.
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
        // Checked after every row, also those that work on another table, so it shows that opening
        // or duplicating leaves the got counter alone: it stays at 2 through both dups.
        EXPECT_EQ(_hVIDEOGetCnt[0], s.get_cnt);
    }
    // The first dup made the handle and the second only counted, which gives 2. No row closes this
    // slot, so its handle must still be there after the got and the opened ones are closed.
    EXPECT_EQ(_hVIDEODupCnt[1], 2u);
    EXPECT_NE(_hVIDEODup[1], QZ_INVALID_HANDLE) << "the dup outlives the handles it came from";
    EXPECT_EQ(_hVIDEOGet[0], QZ_INVALID_HANDLE);
    EXPECT_EQ(_hVIDEOOpen[0], QZ_INVALID_HANDLE);
}

// Covers a slot that holds a handle while its counter is 0. The close has to be refused before the
// count down, since one taken from an unsigned zero would wrap to a huge count.
TEST_F(VideoConsole, CloseOnACounterOfZeroIsRefusedAndNothingWraps) {
    ASSERT_EQ(QZ_DEMO_SCRIPT_VIDEO_Open(0, E_QZ_VIDEO_STREAM_LIVE, 0, 0), 1u);
    // A handle put into the got slot by hand, as no get command counted it.
    _hVIDEOGet[0] = _hVIDEOOpen[0];
    _u8VideoDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_WARN;
    qztest::capture_stdout();
    EXPECT_EQ(QZ_DEMO_SCRIPT_VIDEO_Close(0, GET), 0u);
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("counter is 0"), std::string::npos) << out;
    EXPECT_EQ(_hVIDEOGetCnt[0], 0u);
    // The refusal comes before the API is reached, and the slot keeps its handle, so the handle is
    // not lost to whoever put it there.
    EXPECT_EQ(count_calls(dev_, "VIDEO", "QZ_VIDEO_Close"), 0u);
    EXPECT_EQ(_hVIDEOGet[0], _hVIDEOOpen[0]);
}

// Both families end an empty-slot close with the same tag, the monitor's too, but only the video
// one prints the warning line. Both are captured at the same debug level, so the difference lies
// in the commands.
TEST_F(VideoConsole, EmptySlotMessagesDifferBetweenTheFamilies) {
    _u8VideoDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_INFO;
    qztest::capture_stdout();
    EXPECT_EQ(QZ_DEMO_SCRIPT_VIDEO_Close(1, OPEN), 0u);
    std::string video = qztest::captured_stdout();
    qztest::capture_stdout();
    EXPECT_EQ(QZ_DEMO_SCRIPT_VMON_Close(E_QZ_VMON_PATH_SUB, OPEN), 0u);
    std::string vmon = qztest::captured_stdout();
    EXPECT_NE(video.find("[Warning] Handle is Null"), std::string::npos) << video;
    EXPECT_NE(video.find("qz_demo_video[QZ DEMO ERR END]"), std::string::npos) << video;
    EXPECT_EQ(vmon.find("[Warning]"), std::string::npos) << vmon;
    EXPECT_NE(vmon.find("qz_demo_video[QZ DEMO ERR END]"), std::string::npos) << vmon;
}

// The return value only says whether the slot number was accepted. A borrower must also compare
// the handle with QZ_INVALID_HANDLE, because an empty slot answers 1 as well.
TEST_F(VideoConsole, AccessorHandsOutTheSlotOrTheInvalidHandle) {
    ASSERT_EQ(QZ_DEMO_SCRIPT_VIDEO_Open(1, E_QZ_VIDEO_STREAM_LIVE, 0, 0), 1u);
    QZ_HANDLE h = 0;
    EXPECT_EQ(QZ_DEMO_SCRIPT_VIDEO_GetHandleEx(1, OPEN, &h), 1u);
    EXPECT_EQ(h, _hVIDEOOpen[1]);
    EXPECT_EQ(QZ_DEMO_SCRIPT_VIDEO_GetHandleEx(0, OPEN, &h), 1u) << "an empty slot still answers 1";
    EXPECT_EQ(h, QZ_INVALID_HANDLE);

    // The call above left the invalid handle in `h`. A value of its own makes an untouched output
    // distinguishable from one overwritten with the invalid handle.
    h = 0x1234;
    EXPECT_EQ(QZ_DEMO_SCRIPT_VIDEO_GetHandleEx(2, OPEN, &h), 0u);
    EXPECT_EQ(h, 0x1234u) << "nothing written for slot 2";

    // A kind outside 0 to 2 gives the fail verdict and the invalid handle.
    qztest::capture_stdout();
    // `h` still holds 0x1234 here, so finding the invalid handle proves that this path writes it,
    // unlike the refused slot. The result is 1 all the same; only the handle and the printed
    // verdict show the failure.
    EXPECT_EQ(QZ_DEMO_SCRIPT_VIDEO_GetHandleEx(1, static_cast<QZ_DEMO_SCRIPT_HandleType_e>(3), &h), 1u);
    std::string out = qztest::captured_stdout();
    EXPECT_EQ(h, QZ_INVALID_HANDLE);
    EXPECT_NE(out.find("[AUTO_TEST][qz_demo_video]"), std::string::npos) << out;
    EXPECT_NE(out.find("auto test fail"), std::string::npos) << out;
}

// The path serves as the slot index: main is slot 0 and sub is slot 1. The opened, got and
// duplicated handles are each counted once, so every one of the three closes reaches
// QZ_VMON_Close.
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

// The cases run in order on one decoder and one monitor, both in slot 0. Decoder slot 1 stays
// empty, which is what makes the stop on it fail.
TEST_F(VideoConsole, OperationCommandsFollowTheirOwnRules) {
    ASSERT_EQ(QZ_DEMO_SCRIPT_VIDEO_Open(0, E_QZ_VIDEO_STREAM_LIVE, 0, 0), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_VMON_Open(E_QZ_VMON_PATH_MAIN), 1u);
    _u8VideoDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_INFO;
    struct Case {
        const char* what;
        QZ_U32 (*run)();
        QZ_U32 result;
        const char* text;  // expected in the output
    } cases[] = {
        {"I-frame from arguments", [] {
             // The same codec plays from the stored source two cases further on, so it is the
             // argument source that is refused here, not the codec.
             return QZ_DEMO_SCRIPT_VIDEO_PlayIFrame(0, OPEN, E_QZ_DEMO_SCRIPT_PARAM_FROM_ARG, E_QZ_VIDEO_CODEC_MPEG2, 0);
         }, 0, "Not Support now"},
        {"I-frame of codec 16", [] {
             return QZ_DEMO_SCRIPT_VIDEO_PlayIFrame(0, OPEN, E_QZ_DEMO_SCRIPT_PARAM_FROM_STORED, E_QZ_VIDEO_CODEC_HEVC, 0);
         }, 0, "Not Support Codec Type"},
        {"built-in MPEG-2 I-frame", [] {
             return QZ_DEMO_SCRIPT_VIDEO_PlayIFrame(0, OPEN, E_QZ_DEMO_SCRIPT_PARAM_FROM_STORED, E_QZ_VIDEO_CODEC_MPEG2, 0);
         }, 1, "Image:W:720: H576"},
        {"built-in H.264 I-frame", [] {
             return QZ_DEMO_SCRIPT_VIDEO_PlayIFrame(0, OPEN, E_QZ_DEMO_SCRIPT_PARAM_FROM_STORED, E_QZ_VIDEO_CODEC_H264, 0);
         }, 1, "Image:W:720: H576"},
        {"decoder id 2", [] { return QZ_DEMO_SCRIPT_VIDEO_Pause(2, OPEN); }, 0, "qz_demo_video[QZ DEMO ERR END]"},
        {"failed call names itself", [] { return QZ_DEMO_SCRIPT_VIDEO_Stop(1, OPEN); }, 0,
         "QZ_VIDEO_Stop(hVideo) return FALSE,return = 3!!"},
        {"monitor selector 2", [] {
             return QZ_DEMO_SCRIPT_VMON_SetAttr(E_QZ_VMON_PATH_MAIN, OPEN, E_QZ_VMON_PARAMTYPE_DISPLAY_MODE, 1);
         }, 0, "Not Support Now"},
        {"monitor mute type", [] {
             return QZ_DEMO_SCRIPT_VMON_SetAttr(E_QZ_VMON_PATH_MAIN, OPEN, E_QZ_VMON_PARAMTYPE_MUTE_TYPE, 2);
         }, 1, "E_QZ_VMON_PARAMTYPE_MUTE_TYPE"},
        {"trick mode read back", [] {
             // The result of the set is dropped. The 2 printed by the read-back is what shows that
             // the mode reached the decoder.
             QZ_DEMO_SCRIPT_VIDEO_SetTrickMode(0, OPEN, E_QZ_VIDEO_TRICK_DEC_IP, E_QZ_DEMO_SCRIPT_PARAM_FROM_ARG);
             return QZ_DEMO_SCRIPT_VIDEO_GetTrickMode(0, OPEN);
         }, 1, "eTrickDec:2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Captured anew for each case, so a text printed by an earlier command cannot satisfy a
        // later one.
        qztest::capture_stdout();
        QZ_U32 r = c.run();
        std::string out = qztest::captured_stdout();
        EXPECT_EQ(r, c.result);
        EXPECT_NE(out.find(c.text), std::string::npos) << out;
    }
    QZ_U32 mute = 0;
    // Reads the monitor directly, past the console: the case above only proved that the command
    // printed the attribute's name, not that the value 2 arrived.
    ASSERT_EQ(QZ_VMON_GetAttr(_hVMONOpen[0], E_QZ_VMON_PARAMTYPE_MUTE_TYPE, &mute), QZ_OK);
    EXPECT_EQ(mute, 2u);
}

// The monitor takes the fast-zap signals its enumeration names, decoder ready (2) and demux
// ready (4), one a call; 1 and 3, which the console's range lets through, are refused.
TEST_F(VideoConsole, FastZapTakesOnlyTheNamedSignals) {
    ASSERT_EQ(QZ_DEMO_SCRIPT_VMON_Open(E_QZ_VMON_PATH_MAIN), 1u);
    struct Case {
        QZ_U32 signal;
        QZ_U32 result;
        // Accepted signals add up as bits: 2, then 2 | 4 = 6. The refused 3 leaves 2 as it was,
        // although 3 contains that bit.
        QZ_U32 held;  // the signals the monitor holds after the send
    } cases[] = {{1, 0, 0}, {2, 1, 2}, {3, 0, 2}, {4, 1, 6}};
    qztest::capture_stdout();
    for (const auto& c : cases) {
        const auto sig = static_cast<QZ_VMON_FastZapSignal_e>(c.signal);
        EXPECT_EQ(QZ_DEMO_SCRIPT_VMON_SendFastZapSignal(E_QZ_VMON_PATH_MAIN, OPEN, sig), c.result) << c.signal;
        // 99 is no expected mask, so a read that writes nothing cannot pass for a right answer.
        QZ_U32 held = 99;
        EXPECT_EQ(QZ_VMON_GetFastZapSignal(_hVMONOpen[0], &held), QZ_OK);
        EXPECT_EQ(held, c.held) << c.signal;
    }
    // Clearing refuses 3 as sending does, instead of clearing the bits it has in common with the
    // held 6. Clearing the decoder signal then takes 2 from 6 and leaves 4.
    EXPECT_EQ(QZ_DEMO_SCRIPT_VMON_ClearFastZapSignal(E_QZ_VMON_PATH_MAIN, OPEN, static_cast<QZ_VMON_FastZapSignal_e>(3)), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_VMON_ClearFastZapSignal(E_QZ_VMON_PATH_MAIN, OPEN, E_QZ_VMON_SIGNAL_VIDEO_DECODER_READY), 1u);
    QZ_U32 held = 99;
    EXPECT_EQ(QZ_VMON_GetFastZapSignal(_hVMONOpen[0], &held), QZ_OK);
    EXPECT_EQ(held, 4u);
    const std::string out = qztest::captured_stdout();
    // The 4 in this text is the code returned by a refused call, not the demux signal, which was
    // accepted.
    EXPECT_NE(out.find("return FALSE,return = 4!!"), std::string::npos) << out;
}

// Registering ORs the new flag into the record and unregistering removes only the one given: 1 | 2
// = 3, then 2. The monitor keeps its own record, where 0x4 | 0x10000 = 0x10004.
TEST_F(VideoConsole, CallbackFlagsAccumulateAndCodecParametersFollowTheSource) {
    ASSERT_EQ(QZ_DEMO_SCRIPT_VIDEO_Open(0, E_QZ_VIDEO_STREAM_LIVE, 0, 0), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_VMON_Open(E_QZ_VMON_PATH_MAIN), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_VIDEO_RegisterCallback(0, OPEN, 1), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_VIDEO_RegisterCallback(0, OPEN, 2), 1u);
    EXPECT_EQ(_stCallbackParams.u32EventFlags, 3u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_VIDEO_UnRegisterCallback(0, OPEN, 1), 1u);
    EXPECT_EQ(_stCallbackParams.u32EventFlags, 2u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_VMON_RegisterCallback(E_QZ_VMON_PATH_MAIN, OPEN, 0x4), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_VMON_RegisterCallback(E_QZ_VMON_PATH_MAIN, OPEN, 0x10000), 1u);
    EXPECT_EQ(_stVmonCallbackParams.u32EventFlags, 0x10004u);

    dev_.enable_trace();
    // Source 1 passes an all-zero record whatever the arguments; source 0 the arguments.
    EXPECT_EQ(QZ_DEMO_SCRIPT_VIDEO_SetCodecParam(0, OPEN, E_QZ_DEMO_SCRIPT_PARAM_FROM_STORED, E_QZ_VIDEO_CODEC_H264, 1,
                                                 2, 3, 4, 5, 6),
              1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_VIDEO_SetCodecParam(0, OPEN, E_QZ_DEMO_SCRIPT_PARAM_FROM_ARG, E_QZ_VIDEO_CODEC_H264, 1, 2,
                                                 3, 4, 5, 6),
              1u);
    std::vector<std::string> args;
    for (const auto& l : dev_.trace_lines())
        if (l.find("QZ_VIDEO_SetCodecParam(") != std::string::npos) args.push_back(l);
    // Must stop the test on a wrong count, as both entries are indexed next. They are in call
    // order: the stored source traces codec 0 although H.264 was passed, and the argument source
    // traces H.264's 11.
    ASSERT_EQ(args.size(), 2u);
    EXPECT_NE(args[0].find("codec 0"), std::string::npos) << args[0];
    EXPECT_NE(args[1].find("codec 11"), std::string::npos) << args[1];

    // A board whose chip has no fast zap: the console passes the 5 on, the flow calls it so.
    dev_.patch_board({{"video", {{"fast_zap", false}}}});
    // The result alone does not tell that fast zap was switched on, since a chip without it gives
    // the same 1.
    EXPECT_EQ(QZ_DEMO_SCRIPT_VMON_EnableFastZap(E_QZ_VMON_PATH_MAIN, OPEN, 1), 1u) << "5 counts as a pass here";
}
