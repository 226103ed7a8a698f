// The CI module: the CIS parser on good and broken input, the console's reset and EN 50221
// exchange, and the flow layer's handshake, auto test and stand-alone test against the model's
// module (CIS heads, buffer sizes, a reply as long as the receive buffer, a pulled card).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "board/qz_demo_pcmcia.h"
#include "capture.h"
#include "console_run.h"
#include "qztest.h"
#include "thread_wakeups.h"

namespace {

// Puts the console's globals back to their start values before a case and calls DeInit until it
// stops returning QZ_OK, so no init count reaches the next case even when an ASSERT leaves early.
// Declare it after the TempDevice: locals are destroyed in reverse order, so the teardown then
// still has its device.
struct Console {
    Console() {
        QZ_DEMO_SCRIPT_PCMCIA_VariableInit();
        _u8PcmciaDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_INFO;
    }
    ~Console() {
        while (QZ_PCMCIA_DeInit() == QZ_OK) {
        }
    }
    // Brings up slot 0 on module A. The && chain stops at the first step that returns 0, so a
    // false result does not tell which step failed, and later steps have not run.
    bool up() {
        return QZ_DEMO_SCRIPT_PCMCIA_Init(0) && QZ_DEMO_SCRIPT_PCMCIA_Open(0, E_QZ_PCMCIA_MODULE_A) &&
               QZ_DEMO_SCRIPT_PCMCIA_ResetHW(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN);
    }
};

TEST(CiConsole, ResetNegotiateAndExchangeGetsSixReplies) {
    qztest::TempDevice dev;
    Console c;
    qztest::capture_stdout();
    ASSERT_TRUE(c.up());
    // The same global holds a different length at each stage, 256 after the reset and 1024 after
    // the negotiation, so these checks must stay between the calls.
    EXPECT_EQ(_u16InfoLen, 256u);
    EXPECT_EQ(_stInfo.bNumConfigs, 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_PCMCIA_NegotiateBufferSize(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 1u);
    EXPECT_EQ(_u16InfoLen, 1024u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_PCMCIA_WriteBufferSize(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPTS_PCMCIA_ExChange(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 1u);
    std::string out = qztest::captured_stdout();
    // Looks for each numbered line from 0 to 5 anywhere in the output. The line's newline is part
    // of the match; the order of the lines is not checked.
    for (int i = 0; i < 6; ++i) EXPECT_NE(out.find("ExChange:" + std::to_string(i) + " PASS\n"), std::string::npos) << out;
}

TEST(CiConsole, BrokenModuleAndRefusals) {
    // The innermost braces make the slot object and the pair around them makes "slots" an array of
    // one. Dropping a pair changes the JSON's shape without a compile error.
    qztest::TempDevice dev(nlohmann::json{{"ci", {{"slots", {{{"buffer_size", 0}}}}}}});
    Console c;
    qztest::capture_stdout();
    // These two refusals come before up(), while nothing is initialised or open; after it the slot
    // 0 check would find a handle.
    EXPECT_EQ(QZ_DEMO_SCRIPT_PCMCIA_Open(1, E_QZ_PCMCIA_MODULE_A), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_PCMCIA_GetHandle(0), 0u);
    ASSERT_TRUE(c.up());
    // Offset 200 plus 56 bytes ends exactly at 256, the length the reset reports, and passes. One
    // byte more reaches 257 and is refused.
    EXPECT_EQ(QZ_DEMO_SCRIPT_PCMCIA_ReadAttribMem(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 200, 56), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_PCMCIA_ReadAttribMem(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 200, 57), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_PCMCIA_NegotiateBufferSize(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_PCMCIA_WriteBufferSize(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 0u);
    // Both duplicate calls succeed on the same slot and are counted. The first Close takes the
    // count from 2 to 1 and keeps the handle, the second takes it to 0 and writes
    // QZ_INVALID_HANDLE.
    EXPECT_EQ(QZ_DEMO_SCRIPT_PCMCIA_DupHandle(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 1), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_PCMCIA_DupHandle(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 1), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_PCMCIA_Close(0, E_QZ_DEMO_SCRIPT_HANDLE_DUP), 1u);
    EXPECT_NE(_hPCMCIADup[0], QZ_INVALID_HANDLE) << "closed with the counter's last decrement only";
    EXPECT_EQ(QZ_DEMO_SCRIPT_PCMCIA_Close(0, E_QZ_DEMO_SCRIPT_HANDLE_DUP), 1u);
    EXPECT_EQ(_hPCMCIADup[0], QZ_INVALID_HANDLE);
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("Read Ret Len:0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Len Err:0\n"), std::string::npos);
    EXPECT_NE(out.find("Not Support"), std::string::npos);
}

// The head must be 0x1D followed by 0x04. The return value cannot tell the rows apart, since it is
// 0 in all three, so the check rests on the printed message.
TEST(CiConsole, ResetChecksTheHeadOfTheCis) {
    struct Row {
        std::vector<uint8_t> head;
        // True when the head passes, which shows as the "CIS is NG!" line being absent.
        bool ok;
    };
    // Each bad row differs from the good one in one thing. In the second the link is 5 and five
    // body bytes follow, so the tuple is well formed and just its length is unexpected; in the
    // third the tuple code alone is different.
    for (const Row& r : {Row{{0x1D, 0x04, 0, 0, 0, 0, 0xFF}, true}, Row{{0x1D, 0x05, 0, 0, 0, 0, 0, 0xFF}, false},
                         Row{{0x1C, 0x04, 0, 0, 0, 0, 0xFF}, false}}) {
        qztest::TempDevice dev(nlohmann::json{{"ci", {{"slots", {{{"cis", "/cis.bin"}}}}}}});
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before Init and Open run. The slot names it "/cis.bin", a path under the
        // device's root.
        std::ofstream(dev.root("cis.bin"), std::ios::binary)
            .write(reinterpret_cast<const char*>(r.head.data()), static_cast<std::streamsize>(r.head.size()));
        Console c;
        qztest::capture_stdout();
        // The steps are called one by one because the reset returns 0 in every row, and up() would
        // turn that into a plain false.
        QZ_DEMO_SCRIPT_PCMCIA_Init(0);
        QZ_DEMO_SCRIPT_PCMCIA_Open(0, E_QZ_PCMCIA_MODULE_A);
        QZ_U32 got = QZ_DEMO_SCRIPT_PCMCIA_ResetHW(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN);
        std::string out = qztest::captured_stdout();
        EXPECT_EQ(out.find("CIS is NG!") == std::string::npos, r.ok) << out;
        EXPECT_EQ(got, 0u) << "no CONFIG: the parse fails after a good head too";
    }
}

TEST(CisParser, FieldsOfTheDefaultCardAndBrokenTuples) {
    qztest::TempDevice dev;
    ASSERT_EQ(QZ_PCMCIA_Init(0), QZ_OK);
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_PCMCIA_Open(&h, E_QZ_PCMCIA_MODULE_A), QZ_OK);
    std::vector<uint8_t> cis(256);
    // Attribute memory is read one byte per call, with the address equal to the index, so the
    // parser gets an exact copy of the card's 256 bytes to cut and alter below.
    for (QZ_U16 a = 0; a < 256; ++a) ASSERT_EQ(QZ_PCMCIA_ReadAttribMem(h, a, &cis[a]), QZ_OK);
    QZ_PCMCIA_Info_t info{};
    ASSERT_EQ(QZ_PCMCIA_ParseCis(cis.data(), 256, &info), QZ_OK);
    EXPECT_EQ(info.ConfigOffset, 0x200u);
    EXPECT_EQ(info.Config, 0x0Fu);
    EXPECT_EQ(info.u8VersMajor, 5u);
    EXPECT_EQ(info.u8VersMinor, 0u);
    EXPECT_STREQ(info.pszManufacturer, "QZ");
    EXPECT_STREQ(info.pszProduct, "CAM");
    EXPECT_TRUE(info.bDvbCi && info.bDvbHost && info.bDvbModule);
    // Steps over tuples: a code byte, a link byte, then as many body bytes as the link says. A
    // tuple 1D 04 at offset 0 puts the next one at 0 + 2 + 4 = 6. The walk stops on the 0xFF, so a
    // length of "end" leaves that byte out.
    size_t end = 0;
    while (end < cis.size() && cis[end] != 0xFF) end += 2 + cis[end + 1];
    // Cut before END, a link past the end, and a zero-link run: each fails inside the length.
    EXPECT_EQ(QZ_PCMCIA_ParseCis(cis.data(), static_cast<QZ_U16>(end), &info), QZ_ERR_FAILED);
    // The first tuple is complete, so the parser has a good one before the bad one. The second
    // starts at offset 6 and claims 0xF0 = 240 body bytes, which would end at 248 in a buffer of
    // 9.
    std::vector<uint8_t> past = {0x1D, 0x04, 0, 0, 0, 0, 0x1A, 0xF0, 0x01};
    EXPECT_EQ(QZ_PCMCIA_ParseCis(past.data(), static_cast<QZ_U16>(past.size()), &info), QZ_ERR_FAILED);
    // Stepped as code plus link, 64 zeros are 32 empty tuples that move on by two bytes each and
    // never reach a 0xFF, so the length has to end the parse.
    std::vector<uint8_t> zeros(64, 0);
    EXPECT_EQ(QZ_PCMCIA_ParseCis(zeros.data(), static_cast<QZ_U16>(zeros.size()), &info), QZ_ERR_FAILED);
    // No fixture guards this case, so the handle is closed and the module taken down by hand, in
    // that order.
    QZ_PCMCIA_Close(h);
    QZ_PCMCIA_DeInit();
}

// The flow layer's state starts over for every case, as a fresh process would.
struct Flows {
    // The wait limit is a global of the flow layer. The destructor puts back 10000, the same as
    // the default here, so that a short limit such as 300 does not outlive its case.
    explicit Flows(QZ_U32 wait_limit_ms = 10000) {
        _hPcmciaFlow = 0;
        // The handshake's position survives a finished run: it stays at 6 after the auto test, and
        // a later handshake then has no step to do. Without this reset the cases would depend on
        // their order.
        u32SendPos = 0;
        _u16CiBufSize = 0;
        std::memset(&_stCiInfo, 0, sizeof _stCiInfo);
        _u32CiWaitLimitMs = wait_limit_ms;
    }
    ~Flows() {
        _u32CiWaitLimitMs = 10000;
        // Needed because a case may leave the module initialised, by a failed ASSERT or by a flow
        // that is called without its uninstall.
        while (QZ_PCMCIA_DeInit() == QZ_OK) {
        }
    }
};

// Counts the verdict lines of one function. The brackets on both sides make the name match whole:
// "QZ_DEMO_PCMCIA_Reset" becomes "][QZ_DEMO_PCMCIA_Reset]auto test pass\n", which a longer name
// ending or beginning the same way does not contain.
size_t tag_lines(const std::string& out, const char* fn, bool pass) {
    return qztest::count(out, std::string("][") + fn + (pass ? "]auto test pass\n" : "]auto test fail\n"));
}

// The auto test on the default card: reset, CIS, negotiation (the module offers 1024 bytes, the
// reads ask for at most the 256 of the receive buffer) and six good replies; a second handshake
// in the same process finds the steps done and fails.
TEST(CiFlows, AutoTestRunsTheHandshakeAndASecondOneFails) {
    qztest::TempDevice dev;
    dev.enable_trace();
    Flows f;
    qztest::capture_stdout();
    // The result says little by itself, as a run without a card returns 1 too. The printed
    // verdicts and the globals below show whether the handshake worked.
    EXPECT_EQ(Auto_Test_Pcmcia_main(), 1u);
    std::string out = qztest::captured_stdout();
    EXPECT_EQ(tag_lines(out, "QZ_DEMO_PCMCIA_Reset", true), 1u) << out;
    EXPECT_EQ(tag_lines(out, "QZ_DEMO_PCMCIA_Initcam", true), 1u);
    EXPECT_EQ(tag_lines(out, "QZ_DEMO_PCMCIA_CreateTc", true), 1u);
    EXPECT_NE(out.find("[Test]ReadCamDatasucess\n"), std::string::npos);
    EXPECT_EQ(out.find("create fail"), std::string::npos);
    EXPECT_EQ(_u16CiBufSize, 1024u);
    EXPECT_EQ(u32SendPos, 6u);
    // Step 2 is the module's open_session_request for the resource manager.
    EXPECT_NE(out.find("[Test] ReadCamData : 2 times; length == 15\r\n01 00 a0 07 01 91 04 00 01 00 41 80 02 01 00 "),
              std::string::npos)
        << out;
    // Counts the traced reads and checks the length each one asks for, the last argument. Six
    // reads for six steps also means that no reply took a second read.
    size_t reads = 0;
    for (const auto& l : dev.trace_lines()) {
        if (l.find("QZ_PCMCIA_ReadData(") == std::string::npos) continue;
        ++reads;
        EXPECT_NE(l.find(", 256)"), std::string::npos) << l;
    }
    EXPECT_EQ(reads, 6u);

    // Installing again does not rewind the handshake: u32SendPos is still 6 from the run above, so
    // CreateTc returns 0 without a single step.
    ASSERT_EQ(QZ_ModuleTest_PCMCIA_InstallEnv(E_QZ_PCMCIA_MODULE_A), 1u);
    qztest::capture_stdout();
    EXPECT_EQ(QZ_DEMO_PCMCIA_CreateTc(), 0u);
    out = qztest::captured_stdout();
    EXPECT_NE(out.find("[Test] ReadCamDatafail\n"), std::string::npos);
    EXPECT_EQ(out.find("ReadCamData : "), std::string::npos) << "no step runs";
    qztest::capture_stdout();
    // Unlike the end of the auto test, which leaves the position at 6, this call sets both the
    // position and the handle back to 0.
    EXPECT_EQ(QZ_DEMO_PCMCIA_Deinit(), 1u);
    qztest::captured_stdout();
    EXPECT_EQ(u32SendPos, 0u);
    EXPECT_EQ(_hPcmciaFlow, 0u);
}

// The reset flow's CIS check, and the steps after it: a good head with nothing behind it has no
// configuration; a module that offers no buffer fails the negotiation.
TEST(CiFlows, ResetChecksTheCisAndInitcamTheBufferSize) {
    // One module and the point where its setup stops. When the reset fails, Initcam is not called
    // and counts as 0, so the first three rows fail in the reset and the last gets past it and
    // fails in Initcam.
    struct Row {
        std::vector<uint8_t> cis;  // empty: the default card
        unsigned buffer_size;
        const char* message;       // printed by the failing step
        QZ_U32 reset, initcam;
    } rows[] = {
        {{0x1D, 0x04, 0, 0, 0, 0, 0xFF}, 1024, "[PCMCIA] pInfo.bNumConfigs = 0\r\n", 0, 0},
        {{0x1D, 0x05, 0, 0, 0, 0, 0, 0xFF}, 1024, "[PCMCIA] CIS is NG!\r\n", 0, 0},
        {{0x1C, 0x04, 0, 0, 0, 0, 0xFF}, 1024, "[PCMCIA] CIS is NG!\r\n", 0, 0},
        {{}, 0, "QZ_DEMO_PCMCIA_Initcam]auto test fail\n", 1, 0},
    };
    for (const Row& r : rows) {
        nlohmann::json slot{{"buffer_size", r.buffer_size}};
        // The key is set just for rows with bytes of their own, because its absence selects the
        // default card. For the last row the file below is still written, but empty and named by
        // nothing.
        if (!r.cis.empty()) slot["cis"] = "/cis.bin";
        // The braces around slot wrap it in an array of one, the shape "slots" needs.
        qztest::TempDevice dev(nlohmann::json{{"ci", {{"slots", {slot}}}}});
        std::ofstream(dev.root("cis.bin"), std::ios::binary)
            .write(reinterpret_cast<const char*>(r.cis.data()), static_cast<std::streamsize>(r.cis.size()));
        Flows f;
        qztest::capture_stdout();
        ASSERT_EQ(QZ_DEMO_PCMCIA_Init(), 1u);
        const QZ_U32 reset = QZ_DEMO_PCMCIA_Reset();
        // Keeps the order of the flow: Initcam runs on a module whose reset succeeded.
        const QZ_U32 initcam = reset ? QZ_DEMO_PCMCIA_Initcam() : 0;
        std::string out = qztest::captured_stdout();
        EXPECT_EQ(reset, r.reset) << r.message;
        EXPECT_EQ(initcam, r.initcam) << r.message;
        EXPECT_NE(out.find(r.message), std::string::npos) << out;
    }
}

// A module whose profile_reply is longer than the link buffer sends it in packets of the
// buffer's size: the handshake's last reply fills all 256 bytes and is printed whole.
TEST(CiFlows, AReplyAsLongAsTheReceiveBufferIsPrintedWhole) {
    // 70 resources of 4 bytes are 280 bytes, so the list alone is longer than the 256-byte buffer
    // whatever the headers add.
    std::vector<uint32_t> resources(70, 0x00010041);
    qztest::TempDevice dev(nlohmann::json{{"ci", {{"slots", {{{"buffer_size", 256}, {"resources", resources}}}}}}});
    Flows f;
    qztest::capture_stdout();
    EXPECT_EQ(Auto_Test_Pcmcia_main(), 1u);
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("[Test]ReadCamDatasucess\n"), std::string::npos) << out;
    // The printed number counts from 0, so 5 is the sixth and last reply.
    const size_t at = out.find("[Test] ReadCamData : 5 times; length == 256\r\n");
    ASSERT_NE(at, std::string::npos) << out;
    // The heading found above is 45 characters long, with its \r\n. Each byte then prints as two
    // hex digits and a space, so 256 bytes take 768 characters, and the byte at index n starts at
    // 3 * n.
    std::string bytes = out.substr(at + 45, 256 * 3);
    EXPECT_EQ(bytes.substr(0, 3 * 8), "01 80 a0 82 01 23 01 90 ") << "link header marked \"more\", then the TPDU";
    // The headers take 17 bytes: 2 of link, 4 of TPDU tag and length, 1 connection id, 4 of
    // session header and 6 of APDU tag and length. That leaves 239 = 59 * 4 + 3. Bytes 252 to 255
    // are thus the 59th resource's last byte, 41, and the 60th's first three, 00 01 00.
    EXPECT_EQ(bytes.substr(3 * 252), "41 00 01 00 ") << "59 resources and 3 bytes of the 60th";
    EXPECT_EQ(out.substr(at + 45 + 256 * 3, 1), "[") << "nothing past the 256th byte";
}

// A card pulled while the stand-alone test waits for the module's first reply: the callback
// tells of both moves, the test waits for the card, sets it up again and goes on at the same
// step.
TEST(CiFlows, StandAloneTestSetsUpAPulledCardAgainAndGoesOn) {
    // The times work together: a reply takes 1200 ms, which keeps the first wait open when the
    // card goes at 2700, and the card is away for 200 ms. Changing one of them can move the pull
    // out of that wait.
    qztest::TempDevice dev(nlohmann::json::parse(R"({"ci": {"slots": [{"reply_delay_ms": 1200,
        "present": [{"at_ms": 0, "present": true}, {"at_ms": 2700, "present": false},
                    {"at_ms": 2900, "present": true}]}]}})"));
    Flows f;
    qztest::capture_stdout();
    // This entry point returns 0 when it gives up for want of a card as well, so the output has to
    // show the success.
    EXPECT_EQ(DEMO_PCMCIA_main(), 0u);
    std::string out = qztest::captured_stdout();
    // Six successes together with a position of 6 mean that no step was repeated or skipped,
    // although the card was set up twice.
    EXPECT_EQ(qztest::count(out, "[Test]ReadCamDatasucess\n"), 6u) << out;
    EXPECT_EQ(u32SendPos, 6u);
    EXPECT_EQ(tag_lines(out, "QZ_DEMO_PCMCIA_Reset", true), 2u) << "set up again once the card was back";
    EXPECT_EQ(tag_lines(out, "QZ_DEMO_PCMCIA_Initcam", true), 2u);
    EXPECT_NE(out.find("card remove\n"), std::string::npos);
    EXPECT_NE(out.find("card insert\n"), std::string::npos);
    // find gives the first match of each, so this also shows that the card present from the start
    // is not announced as an insertion.
    EXPECT_LT(out.find("card remove\n"), out.find("card insert\n"));
    EXPECT_NE(out.find("card is not inserted\n"), std::string::npos);
    EXPECT_EQ(out.find("[Test] ReadCamDatafail"), std::string::npos);
}

// The waits that had no end: no card, a module that never answers, a card pulled mid-handshake.
TEST(CiFlows, WaitsGiveUpWithTheFailVerdict) {
    {
        qztest::TempDevice dev(nlohmann::json::parse(R"({"ci": {"slots": [{"present": [{"at_ms": 0, "present": false}]}]}})"));
        // The short limit serves both runs in this block; each has to wait for a card that is
        // absent for the whole timeline.
        Flows f(300);
        qztest::capture_stdout();
        EXPECT_EQ(Auto_Test_Pcmcia_main(), 1u) << "the uninstall's result";
        std::string out = qztest::captured_stdout();
        EXPECT_EQ(tag_lines(out, "Auto_Test_Pcmcia_main", false), 1u) << out.substr(0, 400);
        // Without a card the flow stops before the reset, so not even a failing reset line may
        // appear.
        EXPECT_EQ(out.find("QZ_DEMO_PCMCIA_Reset"), std::string::npos);
        qztest::capture_stdout();
        EXPECT_EQ(DEMO_PCMCIA_main(), 0u);
        out = qztest::captured_stdout();
        EXPECT_EQ(tag_lines(out, "DEMO_PCMCIA_main", false), 1u);
    }
    {
        // Ten minutes is far beyond the 500 ms limit, so the limit is what ends the wait, not a
        // late reply.
        qztest::TempDevice dev(nlohmann::json{{"ci", {{"slots", {{{"reply_delay_ms", 600000}}}}}}});
        Flows f(500);
        qztest::capture_stdout();
        EXPECT_EQ(Auto_Test_Pcmcia_main(), 1u);
        std::string out = qztest::captured_stdout();
        EXPECT_EQ(tag_lines(out, "QZ_DEMO_PCMCIA_ReadCamStatus", false), 1u) << out;
        EXPECT_NE(out.find("create fail\n"), std::string::npos);
        // The position moves on when a step's reply has come, so a first step without an answer
        // leaves it at 0.
        EXPECT_EQ(u32SendPos, 0u);
    }
    {
        qztest::TempDevice dev(nlohmann::json::parse(R"({"ci": {"slots": [{"reply_delay_ms": 600000,
            "present": [{"at_ms": 0, "present": true}, {"at_ms": 4000, "present": false}]}]}})"));
        // The default limit of 10 s is kept on purpose: the pull comes at 4 s and the run must end
        // within 9 s, so a wait that ignored the pull and ran to its limit would break the bound
        // below.
        Flows f;
        qztest::capture_stdout();
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(Auto_Test_Pcmcia_main(), 1u);
        std::string out = qztest::captured_stdout();
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(9)) << "the pull ends the wait";
        // The verdict comes from CreateTc here, where the unanswered wait above is reported by
        // ReadCamStatus, so the two ways of giving up can be told apart.
        EXPECT_EQ(tag_lines(out, "QZ_DEMO_PCMCIA_CreateTc", false), 1u) << out;
        EXPECT_NE(out.find("create fail\n"), std::string::npos);
    }
}

// The card watch tells each coming and going of the card on time, and sleeps once the board's
// timeline has nothing more to change.
TEST(CiCardWatch, TellsTheTimelinesChangesThenSleeps) {
    qztest::TempDevice dev(nlohmann::json::parse(R"({"ci": {"slots": [{
        "present": [{"at_ms": 0, "present": true}, {"at_ms": 300, "present": false},
                    {"at_ms": 600, "present": true}]}]}})"));
    struct Heard {
        std::mutex mu;
        std::condition_variable cv;
        std::string events;  // "+" inserted, "-" removed
    };
    // Static because the callback is a plain function pointer: its lambda can capture nothing and
    // can reach just objects with static storage. It keeps its content between runs in one
    // process, hence the clear() below.
    static Heard heard;
    heard.events.clear();
    ASSERT_EQ(QZ_PCMCIA_Init(0), QZ_OK);
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_PCMCIA_Open(&h, E_QZ_PCMCIA_MODULE_A), QZ_OK);
    QZ_PCMCIA_CallbackParams_t cb{7, [](QZ_HANDLE, QZ_U32, const QZ_PCMCIA_Event_t* e) {
                                      {
                                          // The lock ends with the inner block, before the notify,
                                          // so the woken waiter can take the mutex at once.
                                          std::lock_guard<std::mutex> g(heard.mu);
                                          heard.events += e->bInsert ? "+" : "-";
                                      }
                                      heard.cv.notify_all();
                                  }};
    ASSERT_EQ(QZ_PCMCIA_RegisterCallback(h, &cb), QZ_OK);
    // Comes after the registration, so the callback is in place when events are turned on.
    ASSERT_EQ(QZ_PCMCIA_Enable_Interrupt(h, 1), QZ_OK);
    {
        std::unique_lock<std::mutex> lk(heard.mu);
        // The predicate covers events that came before the wait began, and 10 s bounds it. The
        // expected text is "-+": the presence at 0 ms is not told, just the changes at 300 and
        // 600.
        EXPECT_TRUE(heard.cv.wait_for(lk, std::chrono::seconds(10), [] { return heard.events.size() >= 2; }));
        EXPECT_EQ("-+", heard.events);
    }
    // Takes the count once the thread has come to rest, so wake-ups still owed to the last change
    // are not blamed on the quiet second that follows. A negative count means that no thread of
    // that name was found.
    long now = qztest::settled_thread_wakeups("qz-ci-card");
    ASSERT_GE(now, 0) << "no card watch";
    // A watch that polled would wake within this second and raise the count.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(0, qztest::thread_wakeups("qz-ci-card") - now) << "woke with nothing left to change";
    EXPECT_EQ(QZ_PCMCIA_Close(h), QZ_OK);
    EXPECT_EQ(QZ_PCMCIA_DeInit(), QZ_OK);
}

}  // namespace
