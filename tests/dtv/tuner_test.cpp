// The tuner model and the lock flows over it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "broadcast.h"
#include "capture.h"
#include "dtv/qz_demo_tuner.h"
#include "qz_dmx.h"
#include "qztest.h"

namespace {

// The 150 ms delay is long enough to see a tuner not yet locked right after a tune, and short
// enough for the 500 ms timeout of the flow tests.
nlohmann::json fast_board() { return nlohmann::json::parse(R"({"tuner": {"lock_delay_ms": 150}})"); }

// Builds a DVB-C tune record. The whole record is cleared first, so bytes outside the three fields
// are 0; the memcmp against the record read back from the model depends on that.
QZ_TUNER_TuneParams_t dvbc(QZ_U32 freq, QZ_U32 qam_index = E_QZ_TUNER_QAM_64, QZ_U16 sr = 6875) {
    QZ_TUNER_TuneParams_t p;
    std::memset(&p, 0, sizeof p);
    p.stDvbc.u32Frequency = freq;
    p.stDvbc.eQam = qam_index;
    p.stDvbc.u16SymbolRate = sr;
    return p;
}

// Atomic because the test thread polls it while the filter callback may count on another thread.
std::atomic<int> g_pats{0};
void count_pat(QZ_DMX_CallbackParams_t* p) {
    // Pointer and length are checked before the first byte is read. That byte is the table id,
    // which is 0x00 for a PAT section.
    if (p->pu8Data && p->u32Length > 0 && p->pu8Data[0] == 0x00) g_pats++;
}

// The locked channel plays into live input 4 too: a filter on a live-4 path gets its PAT.
TEST(TunerModel, TheLockedChannelReachesAFilterOnLiveInputFour) {
    qztest::TempDevice dev(fast_board());
    ASSERT_EQ(QZ_OK, QZ_TUNER_Init(nullptr));
    QZ_DMX_InitParams_t ip{};
    ip.u16Size = sizeof ip;
    ASSERT_EQ(QZ_OK, QZ_DMX_Init(&ip));
    QZ_DMX_OpenParams_t fo{};
    fo.u16Size = sizeof fo;
    fo.u32Path = 0x402013;
    fo.eFilterType = E_QZ_DMX_FILTER_TYPE_SECTION;
    fo.pfnCallback = count_pat;
    fo.u32BufferSize = 65536;
    QZ_HANDLE f = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_OK, QZ_DMX_Open(&fo, &f));
    // PAT sections travel on PID 0.
    ASSERT_EQ(QZ_OK, QZ_DMX_SetPid(f, 0));
    ASSERT_EQ(QZ_OK, QZ_DMX_Start(f));
    // Cleared after the filter runs but before the tune, so what is counted afterwards comes from
    // the channel tuned below.
    g_pats = 0;
    QZ_TUNER_OpenParams_t op{sizeof(QZ_TUNER_OpenParams_t), 0xFF, 0, E_QZ_TUNER_MODE_DVBC};
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_OK, QZ_TUNER_Open(&op, &h));
    QZ_TUNER_TuneParams_t p = dvbc(786000);
    ASSERT_EQ(QZ_OK, QZ_TUNER_Tune(h, &p, 0));
    // Waits up to 1000 times 10 ms, about 10 s, and leaves at the first PAT, so a good run takes
    // little longer than the lock.
    for (int i = 0; i < 1000 && g_pats == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GT(g_pats.load(), 0);
    // Both handles are closed before their modules go down, the filter first so that it no longer
    // delivers into count_pat.
    EXPECT_EQ(QZ_OK, QZ_DMX_Close(f));
    EXPECT_EQ(QZ_OK, QZ_TUNER_Close(h));
    EXPECT_EQ(QZ_OK, QZ_DMX_DeInit());
    EXPECT_EQ(QZ_OK, QZ_TUNER_DeInit());
}

TEST(TunerModel, LocksAfterTheBoardsDelayAndReportsTheChannel) {
    qztest::TempDevice dev(fast_board());
    ASSERT_EQ(QZ_OK, QZ_TUNER_Init(nullptr));
    QZ_TUNER_OpenParams_t op{sizeof(QZ_TUNER_OpenParams_t), 0xFF, 0, E_QZ_TUNER_MODE_DVBC};
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_OK, QZ_TUNER_Open(&op, &h));
    QZ_TUNER_TuneParams_t p = dvbc(786000);
    // Taken before the tune, so the measured time includes the whole delay and the lower bound
    // below cannot fail because of a late start.
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(QZ_OK, QZ_TUNER_Tune(h, &p, 0));
    EXPECT_NE(QZ_OK, QZ_TUNER_GetLock(h));
    while (QZ_TUNER_GetLock(h) != QZ_OK) {
        // Ends the test after 1 s instead of polling forever when no lock comes.
        ASSERT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1000));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The board waits 150 ms; the bound of 140 leaves 10 ms for timer inaccuracy.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(140));
    EXPECT_EQ("streams/dvbc_786000_csa.ts", qzsim::broadcast::playing());
    QZ_U32 mode = 0, quality = 0;
    QZ_U16 snr = 0;
    EXPECT_EQ(QZ_OK, QZ_TUNER_GetFrontendType(h, &mode));
    EXPECT_EQ(E_QZ_TUNER_MODE_DVBC, mode);
    EXPECT_EQ(QZ_OK, QZ_TUNER_GetSnr(h, &snr));
    EXPECT_EQ(320, snr);
    EXPECT_EQ(QZ_OK, QZ_TUNER_GetAttr(h, E_QZ_TUNER_CMD_GET_SIGNAL_QUALITY, &quality));
    EXPECT_EQ(92u, quality);
    QZ_TUNER_TuneParams_t back;
    ASSERT_EQ(QZ_OK, QZ_TUNER_GetTpsInfo(h, &back));
    // Compares the whole record, not just the three DVB-C fields, so the model must hand back what
    // it was given byte for byte.
    EXPECT_EQ(0, std::memcmp(&p, &back, sizeof p));

    // A reference of its own (got, then a duplicate) may be closed without closing the tuner.
    QZ_HANDLE got = QZ_INVALID_HANDLE, dup = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_OK, QZ_TUNER_GetHandle(&op, &got));
    ASSERT_EQ(QZ_OK, QZ_TUNER_DupHandle(got, 1, &dup));
    EXPECT_EQ(QZ_OK, QZ_TUNER_Close(got));
    EXPECT_EQ(QZ_OK, QZ_TUNER_Close(dup));
    // Both extra references are gone, and the tuner opened through h still reports its lock.
    EXPECT_EQ(QZ_OK, QZ_TUNER_GetLock(h));
    // Bad indices are refused; a retune to nothing drops the lock and the stream.
    QZ_TUNER_TuneParams_t bad = dvbc(786000, 7);
    EXPECT_EQ(QZ_ERR_INVALID_PARAMETER, QZ_TUNER_Tune(h, &bad, 0));
    // QAM 256 is a valid index, but no channel at 786000 uses it. The tune is therefore accepted,
    // and the mismatch shows as a lock that does not come.
    QZ_TUNER_TuneParams_t none = dvbc(786000, E_QZ_TUNER_QAM_256);
    EXPECT_EQ(QZ_OK, QZ_TUNER_Tune(h, &none, 0));
    // Longer than the 150 ms delay, so the missing lock below is final and not just pending.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_NE(QZ_OK, QZ_TUNER_GetLock(h));
    EXPECT_EQ("", qzsim::broadcast::playing());
    EXPECT_EQ(QZ_OK, QZ_TUNER_Close(h));
    EXPECT_EQ(QZ_ERR_INVALID_HANDLE, QZ_TUNER_GetLock(h));
    EXPECT_EQ(QZ_OK, QZ_TUNER_DeInit());
}

// Shortens the global lock timeout for the flows, which initialise the module and open tuners
// themselves. TearDown demands that both global handles are empty and the module count is back to
// 0, so a test has to exit each flow it starts, including those that failed.
class TunerFlow : public testing::Test {
protected:
    void SetUp() override { _u32TunerLockTimeoutMs = 500; }
    void TearDown() override {
        // The timeout is a global shared with other tests in the same process, so it goes back to
        // 10000.
        _u32TunerLockTimeoutMs = 10000;
        EXPECT_EQ(QZ_INVALID_HANDLE, _hTunerMain);
        EXPECT_EQ(QZ_INVALID_HANDLE, _hTunerSub);
        EXPECT_EQ(0, _gbTunerModuleInit);
    }
    qztest::TempDevice dev_{fast_board()};
};

TEST_F(TunerFlow, TwoFlowsHoldATunerEachAndTheLastExitTearsDown) {
    // The flow takes char*, hence the casts. The words are string literals and must not be written
    // to.
    char* a[] = {const_cast<char*>("DVBC"), const_cast<char*>("786000"), const_cast<char*>("64"), const_cast<char*>("6875")};
    char* b[] = {const_cast<char*>("DVBC"), const_cast<char*>("594000"), const_cast<char*>("64"), const_cast<char*>("6875")};
    QZ_HANDLE h1 = QZ_INVALID_HANDLE, h2 = QZ_INVALID_HANDLE;
    ASSERT_EQ(1, QZ_DEMO_TUNER_Lock(a, &h1));
    ASSERT_EQ(1, QZ_DEMO_TUNER_Lock(b, &h2));
    EXPECT_NE(h1, h2);
    EXPECT_EQ(h1, _hTunerMain);
    EXPECT_EQ(h2, _hTunerSub);
    EXPECT_EQ("streams/dvbc_594000.ts", qzsim::broadcast::playing());  // the latest lock feeds live 1
    // The first exit ends one flow while h2 still holds its tuner, so the module stays initialised
    // and h2 keeps its lock. The second exit brings the count to 0, which TearDown checks.
    QZ_DEMO_TUNER_Exit(h1);
    EXPECT_EQ(1, _gbTunerModuleInit);
    EXPECT_EQ(QZ_OK, QZ_TUNER_GetLock(h2));
    EXPECT_EQ(1, QZ_DEMO_TUNER_Exit(h2));
}

TEST_F(TunerFlow, ATuningOfNoChannelNeverLocksButTheHandleIsRecorded) {
    char* v[] = {const_cast<char*>("DVBC"), const_cast<char*>("123000"), const_cast<char*>("64"), const_cast<char*>("6875")};
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    qztest::capture_stdout();
    auto t0 = std::chrono::steady_clock::now();
    // The failed flow still hands back its handle, so the caller has to exit it like a successful
    // one.
    EXPECT_EQ(0, QZ_DEMO_TUNER_Lock(v, &h));
    auto waited = std::chrono::steady_clock::now() - t0;
    std::string out = qztest::captured_stdout();
    // No lock can come at 123000, so the flow has to use up the 500 ms set by the fixture.
    EXPECT_GE(waited, std::chrono::milliseconds(500));
    EXPECT_NE(std::string::npos, out.find("retry to lock 1\n"));
    EXPECT_NE(std::string::npos, out.find("can not lock!!!"));
    EXPECT_NE(std::string::npos, out.find("[AUTO_TEST][qz_demo_tuner][942][QZ_DEMO_TUNER_LockDvbc]auto test fail"));
    EXPECT_EQ(h, _hTunerMain);
    EXPECT_NE(QZ_INVALID_HANDLE, h);
    QZ_DEMO_TUNER_Exit(h);
}

TEST_F(TunerFlow, RefusedVectors) {
    // The opens field tells how far the flow got. An unknown standard is refused before a tuner is
    // opened, whereas a bad QAM order or bandwidth is found afterwards, when the handle is already
    // set.
    struct Case {
        const char* what;
        const char* v[4];
        const char* message;
        bool opens;
    } cases[] = {
        {"SECAM is not a lock standard", {"SEC", "100000", "", ""}, "[QZ_DEMO_TUNER_Lock:1129] wrong choice!!!", false},
        {"ISDB-T neither", {"ISDBT", "594000", "8", ""}, "wrong choice", false},
        {"QAM order outside the set", {"DVBC", "786000", "63", "6875"}, "Invalid QAM order 63", true},
        {"bandwidth outside the set", {"DTMB", "482000", "9", ""}, "Invalid bandwidth 9", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        char* v[4];
        for (int i = 0; i < 4; ++i) v[i] = const_cast<char*>(c.v[i]);
        QZ_HANDLE h = QZ_INVALID_HANDLE;
        qztest::capture_stdout();
        EXPECT_EQ(0, QZ_DEMO_TUNER_Lock(v, &h));
        std::string out = qztest::captured_stdout();
        EXPECT_NE(std::string::npos, out.find(c.message)) << out;
        EXPECT_EQ(1, _gbTunerModuleInit);  // the module init ran
        EXPECT_EQ(c.opens, h != QZ_INVALID_HANDLE);
        // Needed even where no handle was opened: the module was initialised in each case, and
        // TearDown expects the count to be 0 again.
        QZ_DEMO_TUNER_Exit(h);
    }
}

TEST_F(TunerFlow, InstallKeepsItsOwnCopyOfTheStrings) {
    char name[] = "DVBC", freq[] = "786000", qam[] = "64", sr[] = "6875";
    ASSERT_EQ(1, QZ_ModuleTest_TUNER_InstallEnv(name, freq, qam, sr));
    // Both strings have six characters, so the copy fits the array. If the install had kept the
    // pointer, the check below would read 999999.
    std::strcpy(freq, "999999");  // the command's words are gone once it returns
    EXPECT_STREQ("786000", qz_demo_tuner_dvbc[1]);
    EXPECT_EQ(1, QZ_ModuleTest_TUNER_UninstallEnv());
    char isdb[] = "ISDBT";
    EXPECT_EQ(0, QZ_ModuleTest_TUNER_InstallEnv(isdb, freq, qam, sr));
    // The refused ISDBT install was passed the changed buffer, so a stored frequency still at
    // 786000 shows that it did not overwrite the earlier words.
    EXPECT_STREQ("786000", qz_demo_tuner_dvbc[1]);
}

}  // namespace
