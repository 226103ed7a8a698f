// The smart-card test against the card model: the ATR parser (the standard's cases and real
// ATRs decoded by an outside tool), the test rows through the T=0 exchange, T=1 chaining and
// EDC recovery, waiting times, PPS, card events and the console commands.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "board/qz_demo_smc.h"
#include "capture.h"
#include "console_run.h"
#include "qzsim/qzsim.h"
#include "qztest.h"

namespace {

using Bytes = std::vector<QZ_U8>;

// Reads words parted by white space as base 16 numbers, so "3B 00" gives the two bytes 0x3B and
// 0x00. A lone "-" is skipped and gives an empty list, which is how the fixture writes an ATR
// without history. A word that is not a number makes std::stoul throw.
Bytes hex(const std::string& s) {
    Bytes b;
    std::istringstream in(s);
    std::string w;
    while (in >> w)
        if (w != "-") b.push_back(static_cast<QZ_U8>(std::stoul(w, nullptr, 16)));
    return b;
}

// The length is passed as a QZ_U8, so the text may hold at most 255 bytes.
QZ_DEMO_SMC_AtrInfo_t parse(const std::string& atr) {
    Bytes b = hex(atr);
    QZ_DEMO_SMC_AtrInfo_t info;
    QZ_DEMO_SMC_ParseAtrBytes(b.data(), static_cast<QZ_U8>(b.size()), &info);
    return info;
}

// Output is collected only while fn runs. A fatal ASSERT inside fn leaves just the lambda, so the
// capture is still ended here and the calling test goes on.
std::string captured(const std::function<void()>& fn) {
    qztest::capture_stdout();
    fn();
    return qztest::captured_stdout();
}

// Waits (up to 5 s) until `n` card tests have run since `from`.
bool wait_tests(QZ_U32 from, QZ_U32 n = 1) {
    // 1000 polls of 5 ms make the 5 s. Callers read the counter before they start a test,
    // otherwise a test that ends quickly would already be in `from` and the wait would run out.
    for (int i = 0; i < 1000; ++i) {
        if (QZ_DEMO_SMC_TestsRun() >= from + n) return true;
        qzsim::sleep_ms(5);
    }
    return false;
}

// The card tests are stopped before the module goes down. DeInit is repeated until it refuses, so
// that several Inits are all undone and the next test in this process begins with the module down.
void teardown() {
    QZ_DEMO_SMC_Stop(0, 1);
    QZ_DEMO_SMC_Stop(1, 1);
    while (QZ_SMC_DeInit() == QZ_OK) {
    }
}

TEST(SmcAtr, TheStandardsCases) {
    struct Case {
        const char* atr;
        bool truncated, specific;
        int t, egt, wt, bwt;
    } cases[] = {
        {"3B 00", false, false, 0, 0, 9600, 0},                // no interface bytes: the defaults
        {"3B F0", true, false, 0, 0, 9600, 0},                 // ends where TA1 should be
        {"3B 90 11 10 00", false, true, 0, 0, 9600, 0},        // TA2 bit 4 clear: specific mode
        {"3B 90 11 10 10", false, false, 0, 0, 9600, 0},       // TA2 bit 4 set: implicit values
        {"3B 80 81 21 4D 2C", false, false, 1, 0, 8203, 15371},  // T=1, TB3 0x4D
        {"3B C0 FF 81 21 4D D3", false, false, 1, 0, 8203, 15371},  // N 255 counts as 0
        {"3B 80 40 64", false, false, 0, 0, 30464, 0},         // WI 100: 96000 kept to 16 bits
    };
    // The waiting times can be worked by hand. With WI 10 the T=0 time is 960 * 10 = 9600. TB3
    // 0x4D holds BWI 4 and CWI 13, so the character time is 11 + 2^13 = 8203 and the block time 11
    // + 960 * 2^4 = 15371. WI 100 gives 96000, and 96000 - 65536 = 30464 is what 16 bits keep.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.atr);
        QZ_DEMO_SMC_AtrInfo_t info = parse(c.atr);
        EXPECT_EQ(info.bTruncated != 0, c.truncated);
        EXPECT_EQ(info.bSpecific != 0, c.specific);
        EXPECT_EQ(info.u8T, c.t);
        QZ_DEMO_SMC_Timing_t t = QZ_DEMO_SMC_TimingOf(&info);
        EXPECT_EQ(t.u8Egt, c.egt);
        EXPECT_EQ(t.u16Wt, c.wt);
        // The block waiting time belongs to T=1, so the 0 in the T=0 rows is a filler that is not
        // compared.
        if (c.t == 1) {
            EXPECT_EQ(t.u32Bwt, static_cast<QZ_U32>(c.bwt));
        }
    }
    // Whatever T0 and TDi announce, nothing past the given bytes is read (reads as 0).
    QZ_U8 one[1] = {0x3B};
    QZ_DEMO_SMC_AtrInfo_t info;
    QZ_DEMO_SMC_ParseAtrBytes(one, 1, &info);
    EXPECT_EQ(info.u8HistLen, 0);
    // T0 0xFF announces four interface bytes and 15 historical ones, but the array ends right
    // there, so the history length has to be cut down to what was given.
    QZ_U8 two[2] = {0x3B, 0xFF};
    QZ_DEMO_SMC_ParseAtrBytes(two, 2, &info);
    EXPECT_TRUE(info.bTruncated);
    EXPECT_EQ(info.u8HistLen, 0) << "K 15 announced, none there";
}

// A fixture line is the ATR, a bar, eight values, a bar and the historical bytes. The test parses
// the first part and compares the result with the other two.
TEST(SmcAtr, AgreesWithAnOutsideDecoderOnRealAtrs) {
    std::string text;
    ASSERT_TRUE(qztest::read_fixture(qztest::source_dir() + "/tests/board/fixtures/atr_analysis.txt", &text));
    std::istringstream in(text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        SCOPED_TRACE(line);
        // The first and the last bar cut the line in three; the values lie strictly between them.
        size_t a = line.find('|'), b = line.rfind('|');
        std::istringstream v(line.substr(a + 1, b - a - 1));
        int fi, di, t, nn, wi, cwi, bwi;
        std::string ifsc;
        // The numbers are read as int so that they compare as numbers. The last one stays text
        // because "-" stands for an ATR that gives no IFSC.
        v >> fi >> di >> t >> nn >> wi >> cwi >> bwi >> ifsc;
        QZ_DEMO_SMC_AtrInfo_t info = parse(line.substr(0, a));
        EXPECT_EQ(info.u8FI, fi);
        EXPECT_EQ(info.u8DI, di);
        EXPECT_EQ(info.u8T, t);
        EXPECT_EQ(info.u8N, nn);
        EXPECT_EQ(info.u8WI, wi);
        EXPECT_EQ(info.u8CWI, cwi);
        EXPECT_EQ(info.u8BWI, bwi);
        EXPECT_EQ(info.bIfsc ? std::to_string(info.u8Ifsc) : "-", ifsc);
        Bytes atr = hex(line.substr(0, a)), hist = hex(line.substr(b + 1));
        // The history is cut out of the ATR by the offset and length the parser found, so a wrong
        // offset shows even when the length is right.
        EXPECT_EQ(Bytes(atr.begin() + info.u8HistOffset, atr.begin() + info.u8HistOffset + info.u8HistLen), hist);
        ++n;
    }
    // Without this count an empty or shortened fixture would pass with nothing compared. It has to
    // change when lines are added or removed.
    EXPECT_EQ(n, 12);
}

TEST(SmcAtr, TheDefaultCardTakesItsCapabilitiesFromItsAtr) {
    const nlohmann::json& card = qzsim::board_defaults().at("smc").at("slots").at(0);
    QZ_DEMO_SMC_AtrInfo_t info = parse(card.at("atr").get<std::string>());
    EXPECT_FALSE(info.bTruncated);
    // The keys must be present and null: at() throws on a missing key, and a value here would say
    // something beside the ATR.
    for (const char* key : {"protocols", "fi", "di"}) EXPECT_TRUE(card.at(key).is_null()) << key;
}

// The card answers the PPS its ATR allows, with no capability keys beside the ATR; keys that
// say less than the ATR make a card that refuses its own PPS.
TEST(SmcTest, ACardAnswersThePpsItsAtrAllows) {
    struct Case {
        const char* what;
        const char* slot;
        bool pass;
    } cases[] = {
        // TA1 0x95 (Fi 512, Di 16), negotiable, T=0; "DVN" history asks for a PPS.
        {"negotiable", R"({"atr": "3B 15 95 44 56 4E 30 31"})", true},
        // TA1 0x95, TD1 0x11, TA2 0x81: specific mode T=1 at TA1's Fi/Di.
        {"specific", R"({"atr": "3B 96 95 11 81 51 5A 20 54 31 31 EC"})", true},
        {"misbehaving", R"({"atr": "3B 15 95 44 56 4E 30 31", "fi": 1, "di": 1})", false},
    };
    // The first and last rows have the same ATR, so their different outcome comes from the fi and
    // di keys alone. A device is built for each row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qztest::TempDevice dev(nlohmann::json{{"smc", {{"slots", {nlohmann::json::parse(c.slot)}}}}});
        QZ_U32 from = QZ_DEMO_SMC_TestsRun();
        std::string out = captured([&] {
            EXPECT_EQ(QZ_DEMO_SMC_Start(0, 0, 0, 2), 1u);
            EXPECT_TRUE(wait_tests(from));
        });
        EXPECT_EQ(out.find("Call QZ_SMC_SetPps() successfully") != std::string::npos, c.pass) << out;
        // The refused PPS must be reported as one failed test, not merely lack the success line.
        EXPECT_EQ(qztest::count(out, "[QZ_DEMO_SMC_Callback]auto test fail"), c.pass ? 0u : 1u) << out;
        // The slots and the module go down while the row's device still exists, since dev is
        // destroyed at the end of the loop body.
        teardown();
    }
}

TEST(SmcTest, TheSelectorsRowsPassAndRowZeroPatchesTheReadBack) {
    qztest::TempDevice dev;
    dev.enable_trace();
    // The four starts follow one another on slot 0 with no teardown between them, so the counter
    // is read again before each start.
    for (QZ_U8 sel = 0; sel < 4; ++sel) {
        SCOPED_TRACE(sel);
        QZ_U32 from = QZ_DEMO_SMC_TestsRun();
        std::string out = captured([&] {
            EXPECT_EQ(QZ_DEMO_SMC_Start(0, 0, 0, sel), 1u);
            EXPECT_TRUE(wait_tests(from));
        });
        // The callback's prefix is part of the pattern because the start prints an "auto test
        // pass" line of its own, as the short reply test below shows.
        EXPECT_EQ(qztest::count(out, "[QZ_DEMO_SMC_Callback]auto test pass"), 1u) << out;
        EXPECT_EQ(qztest::count(out, "auto test fail"), 0u) << out;
        if (sel == 0) {
            EXPECT_NE(out.find("Read-back data:"), std::string::npos) << out;
        }
    }
    QZ_U8 row[5];
    QZ_DEMO_SMC_ReadBackRow(0, row);
    EXPECT_EQ(Bytes(row, row + 5), (Bytes{0xD2, 0xFE, 0x03, 0x00, 0x19}));
    size_t readback = 0;
    // Each comparison adds 0 or 1, so this counts the transfers that carried the five bytes of the
    // row and ended with result 0.
    for (const std::string& l : dev.trace_lines()) readback += l.find("QZ_SMC_Transfer(") != std::string::npos &&
                                                              l.find("[D2 FE 03 00 19]) = 0") != std::string::npos;
    // One over all four runs: selector 0 reads back and the others do not.
    EXPECT_EQ(readback, 1u);
    teardown();
}

TEST(SmcTest, AShortReplyFailsTheCompare) {
    // The command's last byte asks for 0x10, or 16, bytes, but the card has just the two status
    // bytes to give.
    qztest::TempDevice dev(nlohmann::json::parse(R"({"smc": {"slots": [{"apdus": [
        {"command": "84 AA 00 00 10", "reply": "90 00"}]}]}})"));
    QZ_U32 from = QZ_DEMO_SMC_TestsRun();
    std::string out = captured([&] {
        EXPECT_EQ(QZ_DEMO_SMC_Start(0, 0, 0, 2), 1u);
        EXPECT_TRUE(wait_tests(from));
    });
    EXPECT_NE(out.find("Expected RX data"), std::string::npos) << out;
    EXPECT_EQ(qztest::count(out, "auto test pass"), 1u) << "the start's own line only: " << out;
    teardown();
}

// A T=1 card on slot 1 for the exchanges of the protocol itself.
class SmcT1 : public ::testing::Test {
protected:
    // Each command drives one path: a reply too long for one block, two spoilt blocks, more spoilt
    // blocks than the reader puts up with, and a slow answer. The IFSC of 8 limits what the reader
    // may send in one block.
    SmcT1()
        : dev_(nlohmann::json::parse(R"({"smc": {"slots": [{"slot": 1, "atr": "3B 80 81 21 4D 2C",
            "protocols": [1], "ifsc": 8, "edc": "crc", "fi": 1, "di": 1, "apdus": [
            {"command": "00 B0 00 00 28", "reply": "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F 20 21 22 23 24 25 26 27 90 00"},
            {"command": "00 B0 00 01 02", "reply": "AB CD 90 00", "corrupt": 2},
            {"command": "00 B0 00 02 02", "reply": "AB CD 90 00", "corrupt": 9},
            {"command": "00 B0 00 03 02", "reply": "AB CD 90 00", "delay_ms": 400}]}]}})")) {}
    // Tracing is on before the module comes up, so wire() can see the traffic from the start. The
    // order is Init, Open, Reset, since the reset needs the handle that Open gives. A fatal
    // failure here skips the test body, but TearDown still runs.
    void SetUp() override {
        dev_.enable_trace();
        QZ_SMC_InitParams_t init{24, 0, 2, {}};
        ASSERT_EQ(QZ_SMC_Init(&init), QZ_OK);
        QZ_SMC_OpenParams_t open{};
        open.u16SizeofStructure = sizeof open;
        open.u32CardNum = 1;
        ASSERT_EQ(QZ_SMC_Open(&open, &h_), QZ_OK);
        QZ_SMC_ResetParams_t rst{0, {0, 0, 0}, 500};
        ASSERT_EQ(QZ_SMC_Reset(h_, &rst), QZ_OK);
    }
    void TearDown() override { teardown(); }
    // The capacity goes in through u32RecvLen and the received length comes back in the same
    // field. The reply is cut to that length on success; after a failure it keeps its 256 bytes. A
    // cap above 256 would exceed the buffer.
    QZ_RESULT xfer(const std::string& cmd, Bytes* reply, QZ_U32 cap = 255) {
        Bytes c = hex(cmd);
        reply->assign(256, 0xEE);
        QZ_SMC_Transfer_t t{static_cast<QZ_U32>(c.size()), c.data(), cap, reply->data()};
        QZ_RESULT r = QZ_SMC_Transfer(h_, &t);
        if (r == QZ_OK) reply->resize(t.u32RecvLen);
        return r;
    }
    // Counts the trace lines in which `who` sent a block beginning with the given bytes: the
    // address, the control byte and the length. It looks at the whole trace since SetUp, so the
    // place of a call among the transfers matters.
    size_t wire(const char* who, const std::string& starts) {
        size_t n = 0;
        for (const std::string& l : dev_.trace_lines()) n += l.find(std::string(who) + "(" + starts) != std::string::npos;
        return n;
    }
    qztest::TempDevice dev_;
    QZ_HANDLE h_ = QZ_INVALID_HANDLE;
};

TEST_F(SmcT1, ChainsALongReplyAndRecoversFromEdcErrors) {
    Bytes reply;
    ASSERT_EQ(xfer("00 B0 00 00 28", &reply), QZ_OK);
    // 0x28 is 40 data bytes, and the two status bytes make 42. The card sends them as 32 and 10.
    ASSERT_EQ(reply.size(), 42u);
    EXPECT_EQ(reply[39], 0x27);
    EXPECT_EQ(wire("T1Reader", "00 20 05"), 0u);
    // In the control byte 0x20 says that more blocks follow and 0x40 is the sequence number.
    // Adding the counts for 0x20 and 0x60 accepts either sequence number.
    EXPECT_EQ(wire("T1Reader", "00 20 08") + wire("T1Reader", "00 60 08"), 0u) << "5 bytes fit the IFSC of 8";
    EXPECT_EQ(wire("T1Card", "00 20 20") + wire("T1Card", "00 60 20"), 1u) << "the first 32 bytes, more to come";

    ASSERT_EQ(xfer("00 B0 00 01 02", &reply), QZ_OK) << "two bad blocks, asked again";
    EXPECT_EQ(reply, (Bytes{0xAB, 0xCD, 0x90, 0x00}));
    // Control bytes 0x81 and 0x91 ask for a block again because of an EDC error, and differ in the
    // sequence number. This has to be counted before the next transfer, which brings more spoilt
    // blocks and more such requests.
    EXPECT_EQ(wire("T1Reader", "00 81 00") + wire("T1Reader", "00 91 00"), 2u);
    EXPECT_EQ(xfer("00 B0 00 02 02", &reply), QZ_ERR_FAILED) << "a line that stays bad";
    // A BWT of 15371 etu is about 1.6 s when 1000 etu take 104 ms. The success also shows that the
    // link works again after the failed exchange.
    EXPECT_EQ(xfer("00 B0 00 03 02", &reply), QZ_OK) << "400 ms is within the default BWT";
    ASSERT_EQ(QZ_SMC_SetBwt(h_, 100), QZ_OK);  // about 10 ms
    EXPECT_EQ(xfer("00 B0 00 03 02", &reply), QZ_ERR_TIMEOUT);
    QZ_SMC_Status_t st{};
    ASSERT_EQ(QZ_SMC_GetStatus(h_, &st), QZ_OK);
    EXPECT_EQ(st.u32Error, 1u);
    EXPECT_EQ(st.u32Protocol, 1u);
}

// The module up, slot 0 open and its card reset.
void card_up(QZ_HANDLE* h) {
    // The ASSERTs in here return from this helper only, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    QZ_SMC_InitParams_t init{24, 0, 2, {}};
    ASSERT_EQ(QZ_SMC_Init(&init), QZ_OK);
    // The zeroed record leaves u32CardNum at 0, which selects slot 0.
    QZ_SMC_OpenParams_t open{};
    open.u16SizeofStructure = sizeof open;
    ASSERT_EQ(QZ_SMC_Open(&open, h), QZ_OK);
    QZ_SMC_ResetParams_t rst{1, {0, 0, 0}, 500};
    ASSERT_EQ(QZ_SMC_Reset(*h, &rst), QZ_OK);
}

TEST(SmcModel, WaitingTimesCapacityAndPps) {
    qztest::TempDevice dev(nlohmann::json::parse(R"({"smc": {"slots": [{"apdus": [
        {"command": "D2 42 00 00 01 1D", "reply": "90 19", "delay_ms": 300}]}]}})"));
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    ASSERT_NO_FATAL_FAILURE(card_up(&h));
    Bytes cmd = hex("D2 42 00 00 01 1D");
    // The 0xEE filling shows whether a refused transfer wrote into the buffer.
    Bytes rx(4, 0xEE);
    QZ_SMC_Transfer_t t{6, cmd.data(), 4, rx.data()};
    // The card waits 300 ms, which is beyond 104 ms but well inside the roughly 1 s that 9600 etu
    // give.
    ASSERT_EQ(QZ_SMC_SetWt(h, 1000), QZ_OK);  // about 104 ms at Fi 372, Di 1
    EXPECT_EQ(QZ_SMC_Transfer(h, &t), QZ_ERR_TIMEOUT) << "a card slower than WT";
    // The longer time is set back first, so the next failure comes from the missing room and not
    // from the delay.
    ASSERT_EQ(QZ_SMC_SetWt(h, 9600), QZ_OK);
    t.u32RecvLen = 1;
    EXPECT_EQ(QZ_SMC_Transfer(h, &t), QZ_ERR_FAILED) << "no room for the reply";
    EXPECT_EQ(rx[0], 0xEE);
    // The field carries capacity in and length out, so it is set anew before each transfer.
    t.u32RecvLen = 4;
    ASSERT_EQ(QZ_SMC_Transfer(h, &t), QZ_OK);
    EXPECT_EQ(t.u32RecvLen, 2u);

    struct Pps {
        QZ_U32 t;
        QZ_U8 di, fi;
        QZ_RESULT r;
    } pps[] = {{0, 3, 1, QZ_OK}, {0, 4, 1, QZ_ERR_FAILED}, {0, 1, 2, QZ_ERR_FAILED}, {1, 1, 1, QZ_ERR_FAILED}};
    // The rows give DI before FI, in the order of the record. DI 3 is D 4, which is accepted,
    // while DI 4 is D 8; FI 2 is F 558; and the last row asks for T=1.
    for (const Pps& p : pps) {
        QZ_SMC_Pps_t rec{p.t, p.di, p.fi, {0, 0}};
        EXPECT_EQ(QZ_SMC_SetPps(h, &rec), p.r) << p.t << " " << int(p.di) << " " << int(p.fi);
    }
    ASSERT_EQ(QZ_SMC_Close(h), QZ_OK);
    teardown();
}

// A card takes a PPS by the values of F and D, not by their codes, and never a reserved code
// (ISO/IEC 7816-3: FI 7, 8, 14, 15 and DI 0, 10 to 15).
TEST(SmcModel, PpsIsJudgedByValueAndRefusesReservedCodes) {
    struct Card {
        const char* what;
        const char* atr;
    };
    // A health-insurance card: TA1 0x96 (Fi 512, Di 32), T=1, negotiable.
    const Card egk{"Fi 512 Di 32", "3B D3 96 FF 81 B1 FE 45 1F 07 80 81 05 2D"};
    // An identity card: TA1 0x13 (Fi 372, Di 4), T=0.
    const Card eid{"Fi 372 Di 4", "3B 98 13 40 0A A5 03 01 01 01 AD 13 11"};
    // Codes do not rise with their values, and several rows rest on that. DI 8 means D 12, which
    // fits under the D 32 of DI 6, although 8 is more than 6. FI 2 means F 558, which is above the
    // F 512 of FI 9, although 2 is less than 9.
    struct Pps {
        const Card* card;
        QZ_U32 t;
        QZ_U8 fi, di;
        QZ_RESULT r;
        const char* why;
    } pps[] = {
        {&egk, 1, 1, 8, QZ_OK, "D 12 under Di 32"},
        {&egk, 1, 9, 6, QZ_OK, "the card's own F 512 and D 32"},
        {&egk, 1, 0, 1, QZ_OK, "F 372 of code 0"},
        {&egk, 1, 6, 1, QZ_ERR_FAILED, "F 1860 above Fi 512"},
        {&egk, 1, 2, 1, QZ_ERR_FAILED, "F 558 above Fi 512"},
        {&egk, 1, 1, 7, QZ_ERR_FAILED, "D 64 above Di 32"},
        {&egk, 1, 7, 1, QZ_ERR_FAILED, "FI 7 reserved"},
        {&egk, 1, 8, 1, QZ_ERR_FAILED, "FI 8 reserved"},
        {&egk, 1, 14, 1, QZ_ERR_FAILED, "FI 14 reserved"},
        {&egk, 1, 15, 1, QZ_ERR_FAILED, "FI 15 reserved"},
        {&egk, 1, 1, 0, QZ_ERR_FAILED, "DI 0 reserved"},
        {&egk, 1, 1, 10, QZ_ERR_FAILED, "DI 10 reserved"},
        {&egk, 1, 1, 15, QZ_ERR_FAILED, "DI 15 reserved"},
        {&egk, 0, 1, 1, QZ_ERR_FAILED, "T=0 not offered"},
        {&eid, 0, 1, 3, QZ_OK, "the card's own D 4"},
        {&eid, 0, 1, 8, QZ_ERR_FAILED, "D 12 above Di 4"},
        {&eid, 0, 9, 1, QZ_ERR_FAILED, "F 512 above Fi 372"},
    };
    for (const Pps& p : pps) {
        SCOPED_TRACE(std::string(p.card->what) + ": " + p.why);
        // Every row gets a new device and a newly reset card, so a PPS taken in one row cannot
        // affect the next.
        qztest::TempDevice dev(nlohmann::json{{"smc", {{"slots", {{{"atr", p.card->atr}}}}}}});
        QZ_HANDLE h = QZ_INVALID_HANDLE;
        ASSERT_NO_FATAL_FAILURE(card_up(&h));
        // The record wants DI before FI, while the rows above list FI first.
        QZ_SMC_Pps_t rec{p.t, p.di, p.fi, {0, 0}};
        EXPECT_EQ(QZ_SMC_SetPps(h, &rec), p.r);
        QZ_SMC_Status_t st{};
        ASSERT_EQ(QZ_SMC_GetStatus(h, &st), QZ_OK);
        // After a refusal the row's protocol need not be the card's, as with T=0 asked of the T=1
        // card, so it is not compared.
        if (p.r == QZ_OK) {
            EXPECT_EQ(st.u32Protocol, p.t) << "the protocol taken";
        }
        ASSERT_EQ(QZ_SMC_Close(h), QZ_OK);
        teardown();
    }
}

TEST(SmcTest, PullingTheCardReportsCardOut) {
    qztest::TempDevice dev(nlohmann::json::parse(R"({"smc": {"slots": [{"timeline": [
        {"at_ms": 0, "present": 1}, {"at_ms": 300, "present": 0}]}]}})"));
    QZ_U32 from = QZ_DEMO_SMC_TestsRun();
    std::string out = captured([&] {
        EXPECT_EQ(QZ_DEMO_SMC_Start(0, 0, 0, 0), 1u);
        EXPECT_TRUE(wait_tests(from));
        qztest::wait_until([&] { return QZ_DEMO_SMC_CardHandle(0); });
        // 400 ms is longer than the 300 ms after which the card goes, so the removal falls inside
        // the capture.
        qzsim::sleep_ms(400);
    });
    EXPECT_NE(out.find("SMC[0]: Card Out\n"), std::string::npos) << out;
    // The handle outlives the card: the reset fails because the slot is empty, not because the
    // handle was closed.
    QZ_HANDLE h = QZ_DEMO_SMC_CardHandle(0);
    QZ_SMC_ResetParams_t rst{0, {0, 0, 0}, 500};
    EXPECT_EQ(QZ_SMC_Reset(h, &rst), QZ_ERR_FAILED) << "the slot is empty";
    teardown();
}

TEST(SmcConsole, SlotsOpenGetCloseAndAtr) {
    qztest::TempDevice dev;
    QZ_DEMO_SCRIPT_SMC_VariableInit();
    // The ATR printout is compared as a whole further down, so extra lines from a more talkative
    // level would break it.
    _u8SmcDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
    ASSERT_EQ(QZ_DEMO_SCRIPT_SMC_Init(E_QZ_SMC_VCC_AUTO), 1u);
    std::string out = captured([] { EXPECT_EQ(QZ_DEMO_SCRIPT_SMC_Open(0, 2, E_QZ_SMC_CLOCK_1, 372, E_QZ_SMC_DETECT_HIGH), 0u); });
    EXPECT_NE(out.find("pu32SmcId:2\n[QZ DEMO ERR END]"), std::string::npos) << out;
    out = captured([] { EXPECT_EQ(QZ_DEMO_SCRIPT_SMC_Activate(2, E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 0u); });
    EXPECT_NE(out.find("QZ_DEMO_SMC[QZ DEMO ERR END]"), std::string::npos) << out;

    QZ_U32 from = QZ_DEMO_SMC_TestsRun();
    // The capture only keeps the test's output quiet here; its text is dropped.
    captured([&] {
        ASSERT_EQ(QZ_DEMO_SCRIPT_SMC_Open(0, 0, E_QZ_SMC_CLOCK_1, 372, E_QZ_SMC_DETECT_HIGH), 1u);
        EXPECT_TRUE(wait_tests(from)) << "the console's open feeds the card test";
    });
    EXPECT_EQ(QZ_DEMO_SMC_CardHandle(0), _hSMCOpen[0]);
    out = captured([] { EXPECT_EQ(QZ_DEMO_SCRIPT_SMC_GetAtr(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 1u); });
    // The 15 bytes are 0x3b, T0 0x7a, three interface bytes and ten historical ones. They print
    // eight to a row, so the second row has seven.
    EXPECT_EQ(out, "_stAtr Len:15, _stAtr:\n0x3b 0x7a 0x13 0x00 0x00 0x51 0x5a 0x20 \n0x44 0x45 0x4d 0x4f 0x20 0x30 0x31 \n");

    // Two calls take the count to 2. The first close brings it to 1 and leaves the handle, and the
    // second brings it to 0 and makes the handle invalid.
    EXPECT_EQ(QZ_DEMO_SCRIPT_SMC_GetHandle(0), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_SMC_GetHandle(0), 1u);
    EXPECT_EQ(_u32SMCGetCnt[0], 2u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_SMC_Close(0, E_QZ_DEMO_SCRIPT_HANDLE_GET), 1u);
    EXPECT_NE(_hSMCGet[0], QZ_INVALID_HANDLE) << "the first close only counts down";
    EXPECT_EQ(QZ_DEMO_SCRIPT_SMC_Close(0, E_QZ_DEMO_SCRIPT_HANDLE_GET), 1u);
    EXPECT_EQ(_hSMCGet[0], QZ_INVALID_HANDLE);

    out = captured([] { EXPECT_EQ(QZ_DEMO_SMC_Reset(2, 0), 0u); });
    EXPECT_NE(out.find("\033[1;31mInvalid Smc ID\n\033[0m"), std::string::npos);
    EXPECT_EQ(QZ_DEMO_SMC_Reset(0, 1), 1u);
    EXPECT_EQ(QZ_DEMO_SMC_Reset(1, 1), 0u) << "no card test on slot 1: the call fails and so does the command";
    EXPECT_EQ(QZ_DEMO_SCRIPT_SMC_Close(0, E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 1u);
    teardown();
}

}  // namespace
