// The sync flows' choices: live or file branch, paths, idle paths and debug levels.
#include <gtest/gtest.h>

#include <string>

#include "capture.h"
#include "playback/qz_demo_sync.h"
#include "qz_audio.h"
#include "qz_video.h"
#include "qztest.h"

namespace {

// TearDown stops both paths whatever the test left running. That works because stopping an idle
// path succeeds too.
class SyncFlows : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(QZ_DEMO_SYNC_Init(), 1u); }
    void TearDown() override {
        QZ_DEMO_SYNC_Stop(0);
        QZ_DEMO_SYNC_Stop(1);
        QZ_DEMO_SYNC_DeInit();
    }
    // Returns what fn printed. A result that the caller needs has to leave through a captured
    // variable, as r does below.
    static std::string run(const std::function<void()>& fn) {
        qztest::capture_stdout();
        fn();
        return qztest::captured_stdout();
    }
    qztest::TempDevice dev_;
};

TEST_F(SyncFlows, BranchAndPathRules) {
    // The cases run in order on one initialised module: the last one needs path 1 still running
    // from the live start before it. A PCR PID counts as none when its low 13 bits are all set:
    // 0x3FFF & 0x1FFF is 0x1FFF, while 0x2100 leaves 0x100 and is accepted.
    struct {
        const char* what;
        QZ_U32 path, type, pcr;
        QZ_U32 result;
        const char* line;
    } cases[] = {
        {"type 1 with no PCR PID takes the file branch", 0, 1, 0x1FFF, 0, "invalid sync mode = 1"},
        {"a PCR PID whose low bits are all set is none", 0, 2, 0x3FFF, 0, "invalid sync mode = 2"},
        {"path 2 live", 2, 1, 0x100, 0, "ePlaybkPath = 2, Max = 2"},
        {"path 2 file", 2, 3, 0x1FFF, 0, "ePlaybkPath = 2, Max = 2"},
        {"file sync without an audio decoder", 0, 3, 0x1FFF, 0, "failed to get audio handler"},
        {"live sync on path 1", 1, 2, 0x2100, 1, "[QZ_DEMO_SYNC_Start]auto test pass"},
        {"a second start on a running path", 1, 1, 0x100, 0, "has already be created"},
    };
    for (auto& c : cases) {
        // 9 is neither result a case expects, so a start that never ran cannot pass.
        QZ_U32 r = 9;
        std::string out = run([&] { r = QZ_DEMO_SYNC_Start(c.path, c.type, c.pcr); });
        EXPECT_EQ(r, c.result) << c.what;
        EXPECT_NE(out.find(c.line), std::string::npos) << c.what << "\n" << out;
    }
    // The live start's temporary audio decoder is gone again, and its module init undone.
    QZ_HANDLE h;
    EXPECT_EQ(QZ_AUDIO_GetHandle(0, 0, &h), QZ_ERR_NOT_INITED);
    EXPECT_EQ(QZ_DEMO_SYNC_Stop(1), 1u);
}

TEST_F(SyncFlows, IdlePathsAndLevels) {
    std::string out = run([] { EXPECT_EQ(QZ_DEMO_SYNC_Stop(0), 1u); });
    EXPECT_NE(out.find("has already be destroied"), std::string::npos);
    EXPECT_EQ(QZ_DEMO_SYNC_Resync(0), 1u);
    // GET_STC takes the path through a pointer. Path 0 is valid but idle here, so this refusal
    // comes from the missing handle and not from the range check tested below.
    QZ_U32 path = 0;
    out = run([&] { EXPECT_EQ(QZ_DEMO_SYNC_GET_STC(&path), 0u); });
    EXPECT_NE(out.find("NO HANDLE can be used "), std::string::npos);
    // A path beyond the two entries is refused, not read past.
    path = 7;
    EXPECT_EQ(QZ_DEMO_SYNC_GET_STC(&path), 0u);
    EXPECT_EQ(QZ_DEMO_SYNC_PCR(7), 0u);
    EXPECT_EQ(QZ_DEMO_SYNC_SET_STC(7, 0), 0u);
    EXPECT_EQ(QZ_DEMO_SYNC_Stop(7), 0u);
    out = run([] { EXPECT_EQ(QZ_DEMO_SYNC_SetDebug(5), 0u); });
    EXPECT_NE(out.find("unsupport debug mode"), std::string::npos);
    // An unsupported level returns without the usual closing result line.
    EXPECT_EQ(out.find("auto test"), std::string::npos);
    EXPECT_EQ(QZ_DEMO_SYNC_SetDebug(3), 1u);
}

TEST_F(SyncFlows, FileSyncUsesThePathsDecoders) {
    QZ_AUDIO_InitParams_t ai{};
    ASSERT_EQ(QZ_AUDIO_Init(&ai), QZ_OK);
    QZ_AUDIO_OpenParams_t ao{};
    ao.u16Size = sizeof(ao);
    // File sync looks up a decoder that already exists on its path, so the test opens one on path
    // 1 itself.
    ao.ePath = 1;
    QZ_HANDLE aud = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_AUDIO_Open(&ao, &aud), QZ_OK);
    // Type 4 needs the video decoder of the path too.
    std::string out = run([] { EXPECT_EQ(QZ_DEMO_SYNC_Start(1, 4, 0x1FFF), 0u); });
    EXPECT_NE(out.find("failed to get video handler"), std::string::npos);
    // The failed type 4 start left path 1 free, so type 3, which gets by with the audio decoder
    // alone, can start on it.
    EXPECT_EQ(QZ_DEMO_SYNC_Start(1, 3, 0x1FFF), 1u);
    QZ_U32 path = 1;
    EXPECT_EQ(QZ_DEMO_SYNC_GET_STC(&path), 1u);
    EXPECT_EQ(QZ_DEMO_SYNC_SET_STC(1, 90000), 1u);
    EXPECT_EQ(QZ_DEMO_SYNC_Stop(1), 1u);
    EXPECT_EQ(_hSyncControl[1], QZ_INVALID_HANDLE);
    // Closed after the sync has stopped, because the running sync was started with this decoder.
    QZ_AUDIO_Close(aud);
    QZ_AUDIO_DeInit();
}

TEST(SyncMenu, WordsSplitAtEachSeparator) {
    char words[14][256];
    // The words are the command, 0, 1, an empty one and 851; the newline at the end adds no sixth.
    EXPECT_EQ(_QZ_DEMO_SYNC_SplitWords("QZ_SYNC_Start 0 1  851\n", words, 14), 5);
    EXPECT_STREQ(words[0], "QZ_SYNC_Start");
    EXPECT_STREQ(words[3], "");  // two blanks give an empty word
    EXPECT_STREQ(words[4], "851");
    std::string longword(400, 'x');
    EXPECT_EQ(_QZ_DEMO_SYNC_SplitWords(longword.c_str(), words, 14), 1);
    // A word is cut to its 256-byte row: 255 characters and the terminating null.
    EXPECT_EQ(std::string(words[0]).size(), 255u);
}

}  // namespace
