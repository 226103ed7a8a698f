// The TV's CEC flows and console commands over the bus model: the address search, the ARC
// exchange with the default audio system (its frames parsed by the kernel's CEC helpers), a
// player that tries to take over the speaker, the stored-source arithmetic, the background
// count, and the receive ring's count that loses no frame.
#include <gtest/gtest.h>
#include <unistd.h>
#include <linux/cec-funcs.h>
#include <linux/cec.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "capture.h"
#include "inputs/qz_demo_cec.h"
#include "qz_aout.h"
#include "qz_extin.h"
#include "qzsim/qzsim.h"
#include "qztest.h"
#include "thread_wakeups.h"

namespace {

// The bus frames of the trace: "tx" sent by the TV, "rx" received by it.
std::vector<cec_msg> frames(const qztest::TempDevice& dev, const std::string& kind) {
    std::vector<cec_msg> out;
    const std::string key = " CEC " + kind + "(";
    for (const std::string& l : dev.trace_lines()) {
        size_t p = l.find(key);
        if (p == std::string::npos) continue;
        cec_msg m;
        std::memset(&m, 0, sizeof m);
        const char* s = l.c_str() + p + key.size();
        char* end = nullptr;
        while (m.len < CEC_MAX_MSG_SIZE) {
            unsigned long b = std::strtoul(s, &end, 16);
            if (end == s) break;
            m.msg[m.len++] = static_cast<__u8>(b);
            s = end;
        }
        out.push_back(m);
    }
    return out;
}

std::vector<uint8_t> read_bytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool contains(const std::vector<uint8_t>& hay, std::initializer_list<uint8_t> needle) {
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

int count_calls(const qztest::TempDevice& dev, const std::string& call) {
    int n = 0;
    for (const std::string& l : dev.trace_lines()) n += l.find(call) != std::string::npos;
    return n;
}

void aout_up() {
    QZ_AOUT_InitParams_t a{};
    ASSERT_EQ(QZ_AOUT_Init(&a), QZ_OK);
}

QZ_U8 speaker_mute() {
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    QZ_U8 m = 0xFF;
    EXPECT_EQ(QZ_AOUT_GetHandle(&h, 4), QZ_OK);
    EXPECT_EQ(QZ_AOUT_GetMute(h, 4, &m), QZ_OK);
    QZ_AOUT_Close(h);
    return m;
}

QZ_AOUT_HdmiArcCapability_t capability(QZ_U32 codec) {
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    QZ_AOUT_HdmiArcCapability_t c{};
    c.u32CodecType = codec;
    EXPECT_EQ(QZ_AOUT_GetHandle(&h, QZ_AOUT_PATH_HDMI), QZ_OK);
    EXPECT_EQ(QZ_AOUT_GetAttr(h, E_QZ_AOUT_PARAMTYPE_SET_HDMI_ARC_CAPABILITY, &c), QZ_OK);
    QZ_AOUT_Close(h);
    return c;
}

// Processes what is pending until the ring is empty (the console's own receive step).
void drain() {
    for (int i = 0; i < 50; ++i) {
        QZ_U8 n = 0;
        QZ_CEC_GetRxMsgCnt(_hCecHandle, &n);
        if (n == 0) return;
        QZ_DEMO_CEC_ProcessRxCmd();
    }
}

// Waits (bounded) until the trace shows `n` received frames.
bool wait_rx(const qztest::TempDevice& dev, size_t n) {
    for (int i = 0; i < 500; ++i) {
        if (frames(dev, "rx").size() >= n) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class Cec : public ::testing::Test {
protected:
    void TearDown() override {
        while (QZ_CEC_DeInit() == QZ_OK) {
        }
        while (QZ_AOUT_DeInit() == QZ_OK) {
        }
        while (QZ_EXTIN_DeInit() == QZ_OK) {
        }
        _u8CecDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
    }
    void start(const nlohmann::json& patch = {}) {
        if (!patch.is_null()) dev_.patch_board(patch);
        dev_.enable_trace();
        QZ_DEMO_SCRIPT_CEC_VariableInit();
        qztest::capture_stdout();
        ASSERT_EQ(QZ_DEMO_CEC_InstallEnv(), 1u);
        out_ += qztest::captured_stdout();
    }
    // The install with the TV's address taken before Enable, so that frames the board injects
    // from Enable on find the TV at address 0.
    void start_as_tv(const nlohmann::json& patch) {
        dev_.patch_board(patch);
        dev_.enable_trace();
        QZ_DEMO_SCRIPT_CEC_VariableInit();
        qztest::capture_stdout();
        QZ_CEC_InitParams_t p{};
        p.u16SizeofStructure = sizeof p;
        p.u32Param = 12000000;
        EXPECT_EQ(QZ_DEMO_CEC_Init(&p), 1u);
        EXPECT_EQ(QZ_DEMO_CEC_Open(), 1u);
        QZ_DEMO_CEC_SetAddr(0);
        EXPECT_EQ(QZ_DEMO_CEC_Enable(), 1u);
        out_ += qztest::captured_stdout();
    }
    template <class F>
    void quiet(F f) {
        qztest::capture_stdout();
        f();
        out_ += qztest::captured_stdout();
    }
    qztest::TempDevice dev_;
    std::string out_;
};

TEST_F(Cec, AddressSearchTakesTheFirstFreeAddress) {
    struct Row {
        const char* board;
        QZ_U32 la;
        const char* line;
    };
    const Row rows[] = {
        {R"({"cec": {"peers": []}})", 0, "[CEC] FindMyAddress = TV "},
        {R"({"cec": {"peers": [{"logical": 0}, {"logical": 5}]}})", 1, "[CEC] FindMyAddress = Recording Device "},
        {R"({"cec": {"peers": [{"logical": 0}, {"logical": 1}]}})", 3, "[CEC] FindMyAddress = Tuner "},
    };
    for (const Row& r : rows) {
        start(nlohmann::json::parse(r.board));
        quiet([] { QZ_DEMO_CecProtocolInit(); });
        EXPECT_EQ(_stCecState.u32MyLA, r.la) << r.board;
        EXPECT_NE(out_.find(r.line), std::string::npos) << out_;
        // The report that follows: broadcast from the new address, physical address 0.0.0.0, TV.
        std::vector<cec_msg> tx = frames(dev_, "tx");
        ASSERT_FALSE(tx.empty());
        const cec_msg& m = tx.back();
        EXPECT_EQ(m.msg[0], (r.la << 4) | 15);
        __u16 phys = 1;
        __u8 type = 9;
        cec_ops_report_physical_addr(&m, &phys, &type);
        EXPECT_EQ(phys, 0u);
        EXPECT_EQ(type, CEC_OP_PRIM_DEVTYPE_TV);
        TearDown();
        out_.clear();
    }
}

TEST_F(Cec, BusyBusEndsTheSearchUnregistered) {
    start(nlohmann::json::parse(R"({"cec": {"busy": true}})"));
    quiet([] { QZ_DEMO_CecProtocolInit(); });
    EXPECT_EQ(_stCecState.u32MyLA, 15u);
    EXPECT_NE(out_.find("[CEC] FindMyAddress [retry = 49] => Bus is busy or not."), std::string::npos);
    EXPECT_EQ(out_.find("[retry = 50]"), std::string::npos);
    EXPECT_TRUE(frames(dev_, "tx").empty());  // no report from an unregistered TV
}

TEST_F(Cec, ArcExchangeWithTheAudioSystem) {
    dev_.enable_trace();
    aout_up();
    QZ_DEMO_SCRIPT_CEC_VariableInit();
    // The board's EDID before, and again after the reset.
    const std::vector<uint8_t> edid_before = read_bytes(std::string(EXTIN_FIXTURE_DIR) + "/edid/hdmi0.bin");
    ASSERT_FALSE(edid_before.empty());
    quiet([] { EXPECT_EQ(QZ_DEMO_SCRIPT_CEC_ARC_Start(), 1u); });
    EXPECT_NE(out_.find("[CEC]update EDID"), std::string::npos) << out_;

    // What the TV sent, in order.
    std::vector<cec_msg> tx = frames(dev_, "tx");
    std::vector<__u8> ops;
    for (const cec_msg& m : tx) ops.push_back(m.msg[1]);
    const std::vector<__u8> want = {CEC_MSG_REPORT_PHYSICAL_ADDR, CEC_MSG_GIVE_PHYSICAL_ADDR,
                                    CEC_MSG_REQUEST_ARC_INITIATION, CEC_MSG_REPORT_ARC_INITIATED,
                                    CEC_MSG_REQUEST_SHORT_AUDIO_DESCRIPTOR};
    ASSERT_GE(ops.size(), want.size());
    EXPECT_EQ(std::vector<__u8>(ops.begin(), ops.begin() + want.size()), want);
    const cec_msg& req = tx[4];
    EXPECT_EQ(req.msg[0], 0x05);
    __u8 n = 0, ids[4], codes[4];
    cec_ops_request_short_audio_descriptor(&req, &n, ids, codes);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(std::vector<__u8>(codes, codes + 4), (std::vector<__u8>{2, 6, 7, 10}));  // AC-3, AAC, DTS, E-AC-3
    // What the audio system answered reached the TV.
    std::vector<__u8> rx_ops;
    for (const cec_msg& m : frames(dev_, "rx")) rx_ops.push_back(m.msg[1]);
    EXPECT_NE(std::find(rx_ops.begin(), rx_ops.end(), CEC_MSG_INITIATE_ARC), rx_ops.end());
    EXPECT_NE(std::find(rx_ops.begin(), rx_ops.end(), CEC_MSG_REPORT_SHORT_AUDIO_DESCRIPTOR), rx_ops.end());

    EXPECT_EQ(count_calls(dev_, "QZ_CEC_SetArcControl(") , 2);  // off first, then on
    EXPECT_GE(count_calls(dev_, "QZ_CEC_SetArcControl(0x"), 2);
    EXPECT_EQ(speaker_mute(), 1);
    EXPECT_EQ(capability(2).bSupport, 1);
    EXPECT_EQ(capability(2).u8SupportSAD, 0x50);
    EXPECT_EQ(capability(10).bSupport, 1);
    EXPECT_EQ(capability(10).u8SupportCh, 5);
    const std::vector<uint8_t> edid = read_bytes(dev_.state("extin/edid_hdmi0.bin"));
    EXPECT_TRUE(contains(edid, {0x15, 0x07, 0x50, 0x55, 0x07, 0x01}));

    quiet([] { EXPECT_EQ(QZ_DEMO_SCRIPT_CEC_ARC_Stop(), 1u); });
    tx = frames(dev_, "tx");
    ops.clear();
    for (const cec_msg& m : tx) ops.push_back(m.msg[1]);
    EXPECT_NE(std::find(ops.begin(), ops.end(), CEC_MSG_REQUEST_ARC_TERMINATION), ops.end());
    EXPECT_EQ(ops.back(), CEC_MSG_REPORT_ARC_TERMINATED);
    EXPECT_EQ(speaker_mute(), 0);
    EXPECT_EQ(capability(2).bSupport, 0);
    EXPECT_EQ(capability(10).bSupport, 0);
    EXPECT_EQ(read_bytes(dev_.state("extin/edid_hdmi0.bin")), edid_before);
    EXPECT_NE(out_.find("[CEC]reset EDID"), std::string::npos);
}

// The outside EDID checker, where the machine has one.
std::string edid_decode() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin";
    for (size_t at = 0; at <= dirs.size();) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos) end = dirs.size();
        std::string p = dirs.substr(at, end - at) + "/edid-decode";
        if (access(p.c_str(), X_OK) == 0) return p;
        at = end + 1;
    }
    return "";
}

// A peer that also reports DTS: only the AC-3 and E-AC-3 descriptors go into the EDID, whose
// Audio Data Block then has the right length and passes an outside conformity check.
TEST_F(Cec, ArcKeepsOnlyAc3AndEac3DescriptorsInAValidEdid) {
    nlohmann::json peers = qzsim::board_defaults().at("cec").at("peers");
    peers[0]["sads"] = nlohmann::json::parse("[[21, 7, 80], [61, 7, 128], [85, 7, 1]]");
    dev_.patch_board({{"cec", {{"peers", peers}}}});
    dev_.enable_trace();
    aout_up();
    QZ_DEMO_SCRIPT_CEC_VariableInit();
    quiet([] { EXPECT_EQ(QZ_DEMO_SCRIPT_CEC_ARC_Start(), 1u); });
    const std::vector<uint8_t> edid = read_bytes(dev_.state("extin/edid_hdmi0.bin"));
    ASSERT_EQ(edid.size(), 256u) << out_;
    // Audio Data Block: tag 1, length 6, the two kept descriptors.
    EXPECT_TRUE(contains(edid, {0x26, 0x15, 0x07, 0x50, 0x55, 0x07, 0x01})) << out_;
    EXPECT_FALSE(contains(edid, {0x3D, 0x07, 0x80}));
    EXPECT_FALSE(contains(edid, {0x00, 0x07, 0x80})) << "no cleared descriptor";
    const std::string checker = edid_decode();
    if (!checker.empty()) {
        qztest::ProgramResult r = qztest::run_program({checker, "--check", dev_.state("extin/edid_hdmi0.bin")});
        EXPECT_TRUE(r.exited_ok()) << r.out << r.err;
        EXPECT_NE(r.out.find("EDID conformity: PASS"), std::string::npos) << r.out;
    }
    quiet([] { EXPECT_EQ(QZ_DEMO_SCRIPT_CEC_ARC_Stop(), 1u); });
    if (checker.empty()) GTEST_SKIP() << "edid-decode is not installed: the outside check did not run";
}

// The argument of the last ARC switch the TV made, -1 when it made none.
int last_arc_switch(const qztest::TempDevice& dev) {
    int v = -1;
    for (const std::string& l : dev.trace_lines()) {
        size_t p = l.find("QZ_CEC_SetArcControl(0x");
        if (p == std::string::npos) continue;
        size_t comma = l.find(", ", p);
        if (comma != std::string::npos) v = std::atoi(l.c_str() + comma + 2);
    }
    return v;
}

// A step that fails (the speaker's mute, with no audio output up), or an audio system that
// sends no descriptors, makes the ARC start fail, and the failed start takes back what it
// switched on: ARC off, the speaker unmuted, no capability.
TEST_F(Cec, AFailedArcStartLeavesArcOff) {
    struct Row {
        const char* why;
        bool audio_up;
        const char* sads;
        const char* says;
    } rows[] = {
        {"no audio output", false, nullptr, "mute TV speaker failed"},
        {"no descriptors", true, "[]", "the audio system did not finish the ARC initiation"},
    };
    const QZ_U32 wait_was = _u32CecArcWaitMs;
    _u32CecArcWaitMs = 2000;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        qztest::TempDevice dev;
        if (r.sads) {
            nlohmann::json peers = qzsim::board_defaults().at("cec").at("peers");
            peers[0]["sads"] = nlohmann::json::parse(r.sads);
            dev.patch_board({{"cec", {{"peers", peers}}}});
        }
        dev.enable_trace();
        if (r.audio_up) aout_up();
        QZ_DEMO_SCRIPT_CEC_VariableInit();
        out_.clear();
        quiet([] { EXPECT_EQ(QZ_DEMO_SCRIPT_CEC_ARC_Start(), 0u); });
        EXPECT_NE(out_.find(r.says), std::string::npos) << out_;
        EXPECT_NE(out_.find("[CEC]ARC enable!"), std::string::npos) << "the exchange switched ARC on\n" << out_;
        EXPECT_EQ(out_.find("CEC stop get msg!"), std::string::npos) << out_;
        EXPECT_EQ(last_arc_switch(dev), 0) << out_;
        if (r.audio_up) {
            EXPECT_EQ(speaker_mute(), 0);
            EXPECT_EQ(capability(2).bSupport, 0);
            EXPECT_EQ(capability(10).bSupport, 0);
        }
        TearDown();
    }
    _u32CecArcWaitMs = wait_was;
}

// ARC started, stopped and started again in one process: the audio system answers the second
// request for descriptors as it did the first, and both starts update the EDID.
TEST_F(Cec, ArcStartsAgainAfterAStop) {
    dev_.enable_trace();
    aout_up();
    QZ_DEMO_SCRIPT_CEC_VariableInit();
    const std::vector<uint8_t> edid_before = read_bytes(std::string(EXTIN_FIXTURE_DIR) + "/edid/hdmi0.bin");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        out_.clear();
        quiet([] { EXPECT_EQ(QZ_DEMO_SCRIPT_CEC_ARC_Start(), 1u); });
        EXPECT_NE(out_.find("[CEC]update EDID"), std::string::npos) << out_;
        EXPECT_EQ(last_arc_switch(dev_), 1);
        EXPECT_EQ(speaker_mute(), 1);
        EXPECT_EQ(capability(10).bSupport, 1);
        EXPECT_TRUE(contains(read_bytes(dev_.state("extin/edid_hdmi0.bin")), {0x15, 0x07, 0x50, 0x55, 0x07, 0x01}));
        size_t answers = 0;
        for (const cec_msg& m : frames(dev_, "rx")) answers += m.msg[1] == CEC_MSG_REPORT_SHORT_AUDIO_DESCRIPTOR;
        EXPECT_EQ(answers, static_cast<size_t>(run + 1));
        quiet([] { EXPECT_EQ(QZ_DEMO_SCRIPT_CEC_ARC_Stop(), 1u); });
        EXPECT_EQ(last_arc_switch(dev_), 0);
        EXPECT_EQ(speaker_mute(), 0);
        EXPECT_EQ(read_bytes(dev_.state("extin/edid_hdmi0.bin")), edid_before);
    }
}

TEST_F(Cec, APlayerCannotTakeTheSpeakerAndGetsItsPowerStatus) {
    cec_msg arc, sad, pwr;
    cec_msg_init(&arc, 4, 0);
    cec_msg_initiate_arc(&arc, 0);
    cec_msg_init(&sad, 4, 0);
    const __u32 d[1] = {0x550701};
    cec_msg_report_short_audio_descriptor(&sad, 1, d);
    cec_msg_init(&pwr, 4, 0);
    cec_msg_give_device_power_status(&pwr, 1);
    nlohmann::json inject = nlohmann::json::array();
    for (const cec_msg* m : {&arc, &sad, &pwr})
        inject.push_back({{"at_ms", 0}, {"frame", std::vector<int>(m->msg, m->msg + m->len)}});
    nlohmann::json board = {{"cec", {{"peers", nlohmann::json::parse(R"([{"logical": 4}, {"logical": 5}])")},
                                     {"inject", inject}}}};
    aout_up();
    start_as_tv(board);
    ASSERT_TRUE(wait_rx(dev_, 3));
    quiet(drain);
    EXPECT_NE(out_.find("[CEC] CEC Frame Wrong in E_MSG_ARC_INITIATE_ARC"), std::string::npos) << out_;
    EXPECT_NE(out_.find("[CEC] CEC Frame Wrong in E_QZ_CEC_OP_SAC_REPORT_SHORT_AUDIO_DESCRIPTOR"), std::string::npos);
    EXPECT_EQ(count_calls(dev_, "QZ_CEC_SetArcControl("), 0);
    EXPECT_EQ(speaker_mute(), 0);
    EXPECT_TRUE(read_bytes(dev_.state("extin/edid_hdmi0.bin")).empty());  // never touched
    // The power request is answered with the TV's status, "on".
    std::vector<cec_msg> tx = frames(dev_, "tx");
    ASSERT_FALSE(tx.empty());
    const cec_msg& answer = tx.back();
    EXPECT_EQ(answer.msg[0], 0x04);
    EXPECT_EQ(answer.msg[1], CEC_MSG_REPORT_POWER_STATUS);
    __u8 status = 9;
    cec_ops_report_power_status(&answer, &status);
    EXPECT_EQ(status, CEC_OP_POWER_STATUS_ON);
}

TEST_F(Cec, InjectedFramesOfAnyShapeGetTheirTexts) {
    nlohmann::json inject = nlohmann::json::array();
    const std::vector<std::vector<int>> bad = {
        {0xF0, 0x84, 0x10, 0x00, 0x04},                                          // from 15
        {0x40, 0x84, 0x10, 0x00, 0x04},                                          // directed report
        {0x40, 0x47, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14},            // 16 bytes: a name
        {0x40, 0xA3, 0x15, 0x07},                                                // half a descriptor
        {0x4F, 0x3F},                                                            // unknown opcode
        {0x40},                                                                  // a header alone
    };
    for (const auto& f : bad) inject.push_back({{"at_ms", 0}, {"frame", f}});
    start_as_tv({{"cec", {{"inject", inject}}}});
    ASSERT_TRUE(wait_rx(dev_, bad.size()));
    quiet(drain);
    for (const char* t : {"[CEC] CEC Frame Wrong in E_QZ_CEC_OP_SI_REPORT_PHY_ADDR",
                          "[CEC] CEC Frame Wrong in E_QZ_CEC_OP_SAC_REPORT_SHORT_AUDIO_DESCRIPTOR"})
        EXPECT_NE(out_.find(t), std::string::npos) << t;
    EXPECT_NE(out_.find("<Set OSD Name> "), std::string::npos);
    size_t ends = 0;
    for (size_t p = 0; (p = out_.find("[CEC] __END", p)) != std::string::npos; ++p) ++ends;
    EXPECT_EQ(ends, bad.size());
    // A send above 16 bytes is refused.
    QZ_CEC_MsgInfo_t m{};
    m.enHeader = 5;
    m.enOpcode = 0x47;
    m.u8MsgLen = 17;
    QZ_U32 st = 0;
    EXPECT_EQ(QZ_CEC_SendTxMsg(_hCecHandle, &m, &st), QZ_ERR_INVALID_PARAMETER);
}

TEST_F(Cec, StoredSourceArithmeticAndTheIndexReset) {
    start();
    _u8CecDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_WARN;
    quiet([] { ASSERT_EQ(QZ_DEMO_SCRIPT_CEC_GetHandle(), 1u); });
    const auto T = E_QZ_DEMO_SCRIPT_HANDLE_GET;
    const auto S = static_cast<QZ_DEMO_SCRIPT_ParamFromType_e>(1);
    struct Row {
        QZ_U8 stored;
        QZ_S32 step;
        QZ_U32 result;
        QZ_U8 after;
        const char* warning;
    };
    const Row counts[] = {{0, -1, 0, 0, "[WARNNING] msg cnt:0"}, {5, -1, 1, 4, "[WARNING]globle _u8MsgCnt:4 update"}};
    for (const Row& r : counts) {
        _u8MsgCnt = r.stored;
        out_.clear();
        quiet([&] { EXPECT_EQ(QZ_DEMO_SCRIPT_CEC_SetRxMsgCnt(T, r.step, S), r.result); });
        EXPECT_EQ(_u8MsgCnt, r.after);
        EXPECT_NE(out_.find(r.warning), std::string::npos) << out_;
    }
    _u8RxFifoIdx = 255;
    out_.clear();
    quiet([&] { EXPECT_EQ(QZ_DEMO_SCRIPT_CEC_SetRxFifoIdx(T, 1, S), 0u); });
    EXPECT_NE(out_.find("[WARNING] s32IDX - *pu8FifoIdx < 0"), std::string::npos);

    // The ring has 16 slots: an index of 16 is already past the last one.
    for (auto [stored, after] : {std::pair<int, int>{15, 15}, {16, 0}, {17, 0}}) {
        _u8RxFifoIdx = static_cast<QZ_U8>(stored);
        quiet([&] { EXPECT_EQ(QZ_DEMO_SCRIPT_CEC_ResetRxFifoIdx(T), 1u); });
        EXPECT_EQ(_u8RxFifoIdx, after) << stored;
    }
    // A read at or past the size is refused by the device, never read out of the ring.
    QZ_U8 b = 0;
    EXPECT_EQ(QZ_CEC_GetRxData(_hCECGet[0], 16, 0, &b), QZ_ERR_INVALID_PARAMETER);
    EXPECT_EQ(QZ_CEC_SetRxFifoIdx(_hCECGet[0], 16), QZ_OK);
    QZ_CEC_MsgInfo_t m;
    EXPECT_EQ(QZ_CEC_GetRxMsgInfo(_hCECGet[0], &m), QZ_ERR_INVALID_PARAMETER);
}

TEST_F(Cec, BackgroundCountDrainsOneFramePerSecond) {
    // Broadcasts: the TV takes them whatever its own address.
    nlohmann::json inject = nlohmann::json::array();
    for (int i = 0; i < 3; ++i) inject.push_back({{"at_ms", 0}, {"frame", {0x4F, 0x04}}});
    dev_.patch_board({{"cec", {{"inject", inject}}}});
    dev_.enable_trace();
    QZ_DEMO_SCRIPT_CEC_VariableInit();
    qztest::capture_stdout();
    ASSERT_EQ(QZ_DEMO_SCRIPT_CEC_Init(12000000), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_CEC_Open(), 1u);
    ASSERT_EQ(QZ_DEMO_SCRIPT_CEC_Enable(E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 1u);
    ASSERT_TRUE(wait_rx(dev_, 3));
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(QZ_DEMO_SCRIPT_CEC_GetRxMsgCnt(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 1), 1u);
    // A second background count is refused while the first runs.
    EXPECT_EQ(QZ_DEMO_SCRIPT_CEC_GetRxMsgCnt(E_QZ_DEMO_SCRIPT_HANDLE_OPEN, 1), 0u);
    QZ_U8 n = 3;
    for (int i = 0; i < 800 && n != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        QZ_CEC_GetRxMsgCnt(_hCECOpen[0], &n);
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(QZ_DEMO_SCRIPT_CEC_StopGetRxMsgCntThread(E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 1u);
    qztest::captured_stdout();
    EXPECT_EQ(n, 0);
    EXPECT_GT(s, 1.5);
    EXPECT_LT(s, 6.0);
}

TEST_F(Cec, CountLosesNoFrameAndAFullRingDropsTheNewest) {
    start({{"cec", {{"peers", nlohmann::json::array()},
                    {"inject", nlohmann::json::parse(
                                   R"([{"at_ms": 0, "frame": [79, 4]}, {"at_ms": 300, "frame": [79, 13]}])")}}}});
    ASSERT_TRUE(wait_rx(dev_, 1));
    QZ_U8 n = 0;
    ASSERT_EQ(QZ_CEC_GetRxMsgCnt(_hCecHandle, &n), QZ_OK);
    ASSERT_EQ(n, 1);
    // The second frame comes in between the read of the count and its acknowledgement.
    ASSERT_TRUE(wait_rx(dev_, 2));
    ASSERT_EQ(QZ_CEC_SetRxMsgCnt(_hCecHandle, static_cast<QZ_U8>(n - 1)), QZ_OK);
    ASSERT_EQ(QZ_CEC_GetRxMsgCnt(_hCecHandle, &n), QZ_OK);
    EXPECT_EQ(n, 1);
    TearDown();

    qztest::TempDevice small(nlohmann::json{{"cec", {{"rx_fifo_size", 2}, {"peers", nlohmann::json::array()},
                                       {"inject", nlohmann::json::parse(R"([{"at_ms": 0, "frame": [79, 4]},
                                           {"at_ms": 0, "frame": [79, 13]}, {"at_ms": 0, "frame": [79, 54]}])")}}}});
    small.enable_trace();
    quiet([] { ASSERT_EQ(QZ_DEMO_CEC_InstallEnv(), 1u); });
    for (int i = 0; i < 500 && count_calls(small, "rx_dropped(") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(count_calls(small, "rx_dropped(4f 36)"), 1);
    ASSERT_EQ(QZ_CEC_GetRxMsgCnt(_hCecHandle, &n), QZ_OK);
    EXPECT_EQ(n, 2);
    QZ_U8 op = 0;
    EXPECT_EQ(QZ_CEC_GetRxData(_hCecHandle, 1, 1, &op), QZ_OK);
    EXPECT_EQ(op, 0x0D);
}

// The TV's receiver takes frames for its own address and broadcasts only; a controller that is
// not enabled neither sends nor receives.
TEST(CecBus, OwnFramesAndBroadcastsOnlyAndNothingWhileDisabled) {
    qztest::TempDevice dev(nlohmann::json{{"cec", {{"inject", nlohmann::json::parse(R"([
        {"at_ms": 0, "frame": [84, 54]}, {"at_ms": 0, "frame": [64, 4]}, {"at_ms": 0, "frame": [79, 54]},
        {"at_ms": 3000, "frame": [64, 4]}])")}}}});
    dev.enable_trace();
    ASSERT_EQ(QZ_CEC_Init(nullptr), QZ_OK);
    QZ_CEC_OpenParams_t op{sizeof(QZ_CEC_OpenParams_t), 0, 0};
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_CEC_Open(&op, &h), QZ_OK);
    QZ_CEC_MsgInfo_t m{};
    m.enHeader = 4;
    m.enOpcode = 0x8F;  // Give Device Power Status
    QZ_U32 status = 0;
    EXPECT_EQ(QZ_CEC_SendTxMsg(h, &m, &status), QZ_ERR_FAILED) << "not enabled yet";
    EXPECT_EQ(QZ_CEC_SendTxPolling(h, 4, &status), QZ_ERR_FAILED);
    ASSERT_EQ(QZ_CEC_SetLogicalAddr(h, 0), QZ_OK);
    ASSERT_EQ(QZ_CEC_Enable(h), QZ_OK);
    for (int i = 0; i < 500 && count_calls(dev, "rx_other(") + count_calls(dev, "CEC rx(") < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(count_calls(dev, "rx_other(54 36)"), 1) << "Standby for device 4 is not the TV's";
    EXPECT_EQ(count_calls(dev, "CEC rx(40 04)"), 1);
    EXPECT_EQ(count_calls(dev, "CEC rx(4f 36)"), 1);
    QZ_U8 n = 0;
    ASSERT_EQ(QZ_CEC_GetRxMsgCnt(h, &n), QZ_OK);
    EXPECT_EQ(n, 2);
    ASSERT_EQ(QZ_CEC_Disable(h), QZ_OK);
    EXPECT_EQ(QZ_CEC_SendTxMsg(h, &m, &status), QZ_ERR_FAILED);
    EXPECT_EQ(QZ_CEC_SendTxPolling(h, 4, &status), QZ_ERR_FAILED);
    for (int i = 0; i < 1000 && count_calls(dev, "rx_disabled(40 04)") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(count_calls(dev, "rx_disabled(40 04)"), 1) << "the late frame reaches no disabled controller";
    ASSERT_EQ(QZ_CEC_GetRxMsgCnt(h, &n), QZ_OK);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(QZ_CEC_Close(h), QZ_OK);
    EXPECT_EQ(QZ_CEC_DeInit(), QZ_OK);
}

// The receiver writes at its own index: a frame that comes in after the reader moved its index
// on past the frame it read, and before it took the count down, is the one it reads next (the
// flows' receive step does just that; a frame due in between was lost on a slowed target).
TEST(CecBus, AFrameArrivingWhileTheReaderMovesOnIsReadNext) {
    qztest::TempDevice dev;
    dev.enable_trace();
    ASSERT_EQ(QZ_CEC_Init(nullptr), QZ_OK);
    QZ_CEC_OpenParams_t op{sizeof(QZ_CEC_OpenParams_t), 0, 0};
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_CEC_Open(&op, &h), QZ_OK);
    ASSERT_EQ(QZ_CEC_SetLogicalAddr(h, 0), QZ_OK);
    ASSERT_EQ(QZ_CEC_Enable(h), QZ_OK);
    // Asks the audio system (address 5) something and waits until its answer is in the ring.
    auto ask = [&](QZ_U32 opcode, const std::string& answer) {
        QZ_CEC_MsgInfo_t m{};
        m.enHeader = 5;
        m.enOpcode = opcode;
        m.u8MsgLen = 2;
        QZ_U32 status = 0;
        ASSERT_EQ(QZ_CEC_SendTxMsg(h, &m, &status), QZ_OK);
        ASSERT_TRUE(qztest::wait_until([&] { return count_calls(dev, "CEC rx(" + answer) == 1; })) << answer;
    };
    ask(0x8F, "50 90");  // Give Device Power Status
    QZ_U8 n = 0;
    ASSERT_EQ(QZ_CEC_GetRxMsgCnt(h, &n), QZ_OK);
    ASSERT_EQ(n, 1);
    QZ_CEC_MsgInfo_t m{};
    ASSERT_EQ(QZ_CEC_GetRxMsgInfo(h, &m), QZ_OK);
    EXPECT_EQ(m.enOpcode, 0x90u);
    ASSERT_EQ(QZ_CEC_SetRxFifoIdx(h, 1), QZ_OK);
    ask(0x9F, "50 9e");  // Get CEC Version, answered before the count is taken down
    ASSERT_EQ(QZ_CEC_GetRxMsgCnt(h, &n), QZ_OK);
    ASSERT_EQ(n, 2);
    ASSERT_EQ(QZ_CEC_SetRxMsgCnt(h, static_cast<QZ_U8>(n - 1)), QZ_OK);
    ASSERT_EQ(QZ_CEC_GetRxMsgInfo(h, &m), QZ_OK);
    EXPECT_EQ(m.enHeader, 5u);
    EXPECT_EQ(m.enOpcode, 0x9Eu) << "the answer is the next frame read";
    QZ_U8 version = 0;
    EXPECT_EQ(QZ_CEC_GetRxData(h, 1, 2, &version), QZ_OK);
    EXPECT_EQ(version, 5);
    EXPECT_EQ(QZ_CEC_Close(h), QZ_OK);
    EXPECT_EQ(QZ_CEC_DeInit(), QZ_OK);
}

// The stand-alone menu: each line names a step, a question takes the next line, "quit" takes the
// bus down; a failed open or the end of input ends it with 0.
TEST_F(Cec, StandAloneMenuRunsTheTvFromItsLines) {
    dev_.enable_trace();
    QZ_DEMO_SCRIPT_CEC_VariableInit();
    int r = -1;
    quiet([&r] {
        qztest::StdinText in("init\nopen\nsetaddr\nx\nsetaddr\n0\neable\nstart\ntesttxmsg\ntestpower\nstop\n"
                             "nothing here\nquit\ninit\n");
        r = DEMO_CEC_main();
    });
    EXPECT_EQ(r, 1);
    const char* const in_order[] = {"Command: \n<init><><><><>\n", "Command: init\n<open><><><><>\n",
                                    "CEC module Open success!!!", "input device localaddr!!!!", "not an address: x",
                                    "Enter Demo CEC Enable!!", "Enter Monitor!!!!!!!", "Tx-System Standby Success!!!",
                                    "Stop Monitor!!!!!", "<nothing><here><><><>\n", "Stop Monitor!!!!!",
                                    "CEC Deinit Success!!"};
    size_t at = 0;
    for (const char* t : in_order) {
        at = out_.find(t, at);
        ASSERT_NE(at, std::string::npos) << t << "\n" << out_;
    }
    EXPECT_EQ(out_.find("Command: quit"), std::string::npos) << "nothing after quit";
    // The frames the steps sent: the physical-address report and the standby, both broadcast.
    bool report = false, standby = false;
    for (const cec_msg& m : frames(dev_, "tx")) {
        report = report || (m.len == 5 && (m.msg[0] & 15) == 15 && m.msg[1] == CEC_MSG_REPORT_PHYSICAL_ADDR);
        standby = standby || (m.len == 2 && (m.msg[0] & 15) == 15 && m.msg[1] == CEC_MSG_STANDBY);
    }
    EXPECT_TRUE(report);
    EXPECT_TRUE(standby);

    const struct {
        const char* lines;
        const char* says;
    } ends[] = {{"open\n", "CEC module Open failed!!!!"}, {"stop\n", "Stop Monitor!!!!!"}, {"", ""}};
    for (const auto& e : ends) {
        SCOPED_TRACE(e.lines);
        out_.clear();
        quiet([&r, &e] {
            qztest::StdinText in(e.lines);
            r = DEMO_CEC_main();
        });
        EXPECT_EQ(r, 0);
        EXPECT_NE(out_.find(e.says), std::string::npos) << out_;
    }
}

// The bus thread delivers the audio system's answers when they are due, then sleeps while no
// frame waits.
TEST_F(Cec, TheBusSleepsWhileNoFrameWaits) {
    dev_.enable_trace();
    aout_up();
    QZ_DEMO_SCRIPT_CEC_VariableInit();
    quiet([] { EXPECT_EQ(QZ_DEMO_SCRIPT_CEC_ARC_Start(), 1u); });
    ASSERT_TRUE(wait_rx(dev_, 2)) << "no answer reached the TV";
    long now = qztest::settled_thread_wakeups("QzCecBus");
    ASSERT_GE(now, 0) << "no bus thread";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(0, qztest::thread_wakeups("QzCecBus") - now) << "woke with no frame waiting";
    quiet([] { EXPECT_EQ(QZ_DEMO_SCRIPT_CEC_ARC_Stop(), 1u); });
}

}  // namespace
