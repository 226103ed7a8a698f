// What the external-input model's signal carries: each HDMI port's EDID against committed
// fixtures (checked by edid-decode), AVI InfoFrames, a timing change, PC modes kept per mode,
// and the board keys it refuses.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "capture.h"
#include "qz_display.h"
#include "qz_extin.h"
#include "qzsim/qzsim.h"
#include "qztest.h"

namespace {

// Most tests open a port on a temporary device and judge either the files the model writes or the
// values it returns. A JSON board given to the device sets the ports and, where needed, a timeline
// of signal changes. QZ_EXTIN_Init comes after the device is made and before a port is opened, and
// handles are closed before QZ_EXTIN_DeInit. Two tests run DeInit and Init again to see that a
// setting outlives the running module.
std::vector<uint8_t> read_bytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
std::string fixture(const std::string& name) { return std::string(EXTIN_FIXTURE_DIR) + "/edid/" + name; }

TEST(ExtinEdid, EachPortsBytesEqualTheCheckedFixturesAndSurviveARestart) {
    qztest::TempDevice dev;
    ASSERT_EQ(QZ_EXTIN_Init(nullptr), QZ_OK);
    auto port_bytes = [&](int p) { return read_bytes(dev.state("extin/edid_hdmi" + std::to_string(p) + ".bin")); };
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(port_bytes(p), read_bytes(fixture("hdmi" + std::to_string(p) + ".bin")));
        // This looks at the fixture's saved edid-decode report, not at the device: equal bytes
        // only mean something if the fixture itself conforms.
        EXPECT_NE(qztest::read_file(fixture("hdmi" + std::to_string(p) + ".txt")).find("EDID conformity: PASS"),
                  std::string::npos);
    }
    const QZ_U8 sads[] = {0x15, 0x07, 0x50, 0x55, 0x07, 0x00};  // AC-3 and E-AC-3
    QZ_EXTIN_EdidDescriptor_t d = {sads, sizeof sads};
    // The call takes no input handle, and the loop after the restart shows that one call updates
    // all three ports.
    ASSERT_EQ(QZ_EXTIN_SetAttr(QZ_INVALID_HANDLE, QZ_EXTIN_SETATTR_EDID_SAD, &d), QZ_OK);
    // The update is kept across DeInit and Init.
    ASSERT_EQ(QZ_EXTIN_DeInit(), QZ_OK);
    ASSERT_EQ(QZ_EXTIN_Init(nullptr), QZ_OK);
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(port_bytes(p), read_bytes(fixture("hdmi" + std::to_string(p) + "_ac3_eac3.bin")));
        EXPECT_NE(qztest::read_file(fixture("hdmi" + std::to_string(p) + "_ac3_eac3.txt")).find("Enhanced AC-3"),
                  std::string::npos);
    }
    ASSERT_EQ(QZ_EXTIN_SetAttr(QZ_INVALID_HANDLE, QZ_EXTIN_SETATTR_EDID_RESET, nullptr), QZ_OK);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(port_bytes(p), read_bytes(fixture("hdmi" + std::to_string(p) + ".bin")));
    // Descriptors that are not whole, or too many, change nothing.
    QZ_EXTIN_EdidDescriptor_t bad = {sads, 4};
    // Four bytes are one whole three-byte descriptor and one byte of the next, so the call must
    // fail without touching the stored file.
    EXPECT_EQ(QZ_EXTIN_SetAttr(QZ_INVALID_HANDLE, QZ_EXTIN_SETATTR_EDID_SAD, &bad), QZ_ERR_INVALID_PARAMETER);
    EXPECT_EQ(port_bytes(0), read_bytes(fixture("hdmi0.bin")));
    QZ_EXTIN_DeInit();
}

struct AviCase {
    uint32_t port;
    uint8_t vic;
    uint8_t y;  // colour space bits
};

TEST(ExtinAvi, InfoFramesCarryTheTimingsVicAndAValidChecksum) {
    qztest::TempDevice dev(nlohmann::json::parse(R"({"extin": {"inputs": [
        {"type": "hdmi", "index": 0, "timing": "1080p60", "color_space": 2, "avi_itc": 1},
        {"type": "hdmi", "index": 1, "timing": "576i50", "color_space": 0},
        {"type": "hdmi", "index": 2, "timing": "2160p30", "color_space": 1}]}})"));
    ASSERT_EQ(QZ_EXTIN_Init(nullptr), QZ_OK);
    // The codes follow the board's timings: 1080p60 is 16, 576i50 is 21 and 2160p30 is 95. The
    // last value repeats the port's color_space.
    const AviCase cases[] = {{0, 16, 2}, {1, 21, 0}, {2, 95, 1}};
    for (const AviCase& c : cases) {
        SCOPED_TRACE(c.port);
        QZ_HANDLE h = QZ_INVALID_HANDLE;
        ASSERT_EQ(QZ_EXTIN_Open(E_QZ_EXTIN_INPUTSOURCE_HDMI, c.port, &h), QZ_OK);
        QZ_EXTIN_AviInfoFrame_t f{};
        QZ_EXTIN_AviPacket_t pkt{};
        ASSERT_EQ(QZ_EXTIN_HdmiGetAviInfoFrameData(h, &f, &pkt), QZ_OK);
        // The raw packet has three header bytes (type, version, length 13), then the checksum at
        // b[3], so data byte n stands at b[3 + n]: the VIC, data byte 4, is b[7]. The sum below
        // covers 3 + 1 + 13 = 17 bytes.
        const QZ_U8* b = pkt.au8Packet;
        EXPECT_EQ(b[0], 0x82);
        EXPECT_EQ(b[1], 2);
        EXPECT_EQ(b[2], 13);
        unsigned sum = 0;
        for (int i = 0; i < 17; ++i) sum += b[i];
        EXPECT_EQ(sum % 256, 0u) << "header, checksum and data add up to 0";
        EXPECT_EQ(b[7], c.vic);
        // Colour space sits in bits 5 and 6, so a value of 2 adds 0x40 to the byte, and shifting
        // right by 5 gives 2 back.
        EXPECT_EQ((b[4] >> 5) & 3, c.y);
        EXPECT_EQ((b[6] >> 7) & 1, c.port == 0 ? 1 : 0) << "the IT content flag";
        EXPECT_EQ(f.u32ITC, c.port == 0 ? 1u : 0u);
        // The low four bits count the extra sendings of a pixel: 0 is once, 1 is twice. Of the
        // three timings only 576i50 (VIC 21) needs it.
        EXPECT_EQ(b[8] & 0x0F, c.vic == 21 ? 1 : 0) << "SD interlaced pixels are sent twice";
        QZ_EXTIN_Close(h);
    }
    QZ_EXTIN_DeInit();
}

// No board is given here, so this pins the timings of the default ports; changing those defaults
// means changing the three codes too.
TEST(ExtinAvi, DefaultPortsSendTheirTimingsVic) {
    qztest::TempDevice dev;
    ASSERT_EQ(QZ_EXTIN_Init(nullptr), QZ_OK);
    const uint8_t vics[3] = {16, 31, 95};  // 1080p60, 1080p50, 2160p30
    for (uint32_t p = 0; p < 3; ++p) {
        QZ_HANDLE h = QZ_INVALID_HANDLE;
        ASSERT_EQ(QZ_EXTIN_Open(E_QZ_EXTIN_INPUTSOURCE_HDMI, p, &h), QZ_OK);
        QZ_EXTIN_AviInfoFrame_t f{};
        QZ_EXTIN_AviPacket_t pkt{};
        ASSERT_EQ(QZ_EXTIN_HdmiGetAviInfoFrameData(h, &f, &pkt), QZ_OK);
        EXPECT_EQ(pkt.au8Packet[7], vics[p]) << "port " << p;
        QZ_EXTIN_Close(h);
    }
    QZ_EXTIN_DeInit();
}

// The callbacks below capture nothing and so report through these. They are atomic because the
// change arrives while the test is only waiting, so it can come from another thread.
std::atomic<int> g_event2{0};
std::atomic<uint32_t> g_width{0}, g_height{0};

TEST(ExtinTiming, ANewTimingGivesOneEventTwoAndTheWindowsNewSize) {
    // Both timeline steps have status 0, so only the timing changes at 500 ms. The 1920 read below
    // has to happen before that step.
    qztest::TempDevice dev(nlohmann::json::parse(R"({"extin": {"inputs": [
        {"type": "hdmi", "index": 0, "timing": "1080p60",
         "timeline": [{"at_ms": 0, "status": 0}, {"at_ms": 500, "status": 0, "timing": "720p50"}]}]}})"));
    g_event2 = 0;
    QZ_DISPLAY_InitParams_t dinit = {2};
    ASSERT_EQ(QZ_DISPLAY_Init(&dinit), QZ_OK);
    QZ_HANDLE disp = QZ_INVALID_HANDLE, win = QZ_INVALID_HANDLE, in = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_DISPLAY_Open(0, &disp), QZ_OK);
    ASSERT_EQ(QZ_DISPLAY_OpenWindowHandle(0, disp, &win), QZ_OK);
    ASSERT_EQ(QZ_EXTIN_Init(nullptr), QZ_OK);
    ASSERT_EQ(QZ_EXTIN_Open(E_QZ_EXTIN_INPUTSOURCE_HDMI, 0, &in), QZ_OK);
    QZ_DISPLAY_CallbackParams_t wcb = {QZ_DISPLAY_WINDOW_EVENT_SIZE_CHANGE,
                                       [](QZ_HANDLE, QZ_U32, void* data) {
                                           // Width and height are 16-bit values with the low byte
                                           // first, at offsets 4 and 6: 1280 is 0x0500, so d[4] is
                                           // 0x00 and d[5] is 0x05.
                                           const uint8_t* d = static_cast<const uint8_t*>(data);
                                           g_width = d[4] | (d[5] << 8);
                                           g_height = d[6] | (d[7] << 8);
                                       },
                                       0};
    ASSERT_EQ(QZ_DISPLAY_RegisterWindowCallback(win, &wcb), QZ_OK);
    ASSERT_EQ(QZ_DISPLAY_ConnectWindowInput(in, win), QZ_OK);
    QZ_EXTIN_CallbackParams_t cb = {E_QZ_EXTIN_CALLBACK_EVENT_SIGNAL_STABLE,
                                    [](QZ_U32, QZ_U32 ev, void*) {
                                        if (ev == E_QZ_EXTIN_CALLBACK_EVENT_SIGNAL_STABLE) ++g_event2;
                                    },
                                    0};
    ASSERT_EQ(QZ_EXTIN_RegisterCallback(in, &cb), QZ_OK);
    QZ_EXTIN_VideoFormat_t f{};
    ASSERT_EQ(QZ_EXTIN_GetVideoFormat(in, &f), QZ_OK);
    EXPECT_EQ(f.u32Width, 1920u);
    qztest::wait_until([&] { return g_width == 1280u; });
    EXPECT_EQ(g_width, 1280u);
    EXPECT_EQ(g_height, 720u);
    // Gives a wrongly repeated event time to arrive before the count is read.
    qzsim::sleep_ms(200);
    EXPECT_EQ(g_event2, 1) << "one event for the change";
    ASSERT_EQ(QZ_EXTIN_GetVideoFormat(in, &f), QZ_OK);
    EXPECT_EQ(f.u32Height, 720u);
    // The rate is in thousandths of a hertz: 50 Hz is 50000.
    EXPECT_EQ(f.u32FrameRate, 50000u);
    QZ_EXTIN_Attr_t a{};
    ASSERT_EQ(QZ_EXTIN_GetAttr(in, E_QZ_EXTIN_GETATTR_VD_VTOTAL, &a), QZ_OK);
    EXPECT_EQ(a.u16VdVTotal, 750u);
    QZ_EXTIN_UnRegisterCallback(in, E_QZ_EXTIN_CALLBACK_EVENT_SIGNAL_STABLE);
    QZ_DISPLAY_DisconnectWindowInput(win);
    QZ_EXTIN_Close(in);
    QZ_EXTIN_DeInit();
    QZ_DISPLAY_CloseWindowHandle(win);
    QZ_DISPLAY_Close(disp);
    QZ_DISPLAY_DeInit();
}

TEST(ExtinPcMode, AutoLandsOnTheModeAndOnWhatWasKeptForIt) {
    qztest::TempDevice dev;
    ASSERT_EQ(QZ_EXTIN_Init(nullptr), QZ_OK);
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_EXTIN_Open(E_QZ_EXTIN_INPUTSOURCE_VGA, 0, &h), QZ_OK);
    QZ_EXTIN_Attr_t a{};
    ASSERT_EQ(QZ_EXTIN_GetAttr(h, E_QZ_EXTIN_GETATTR_PC_MODE_INDEX, &a), QZ_OK);
    EXPECT_EQ(a.u8PcModeIndex, 3) << "1024x768 at 60 Hz";
    EXPECT_LT(a.u16PcMinClock, 1344);
    EXPECT_GT(a.u16PcMaxClock, 1344);
    // Puts the clock off the mode's value, so that the 1344 read afterwards has to come from
    // PCAuto.
    ASSERT_EQ(QZ_EXTIN_SetADCClock(h, 1000), QZ_OK);
    ASSERT_EQ(QZ_EXTIN_PCAuto(h), QZ_OK);
    QZ_U32 clock = 0;
    ASSERT_EQ(QZ_EXTIN_GetADCClock(h, &clock), QZ_OK);
    EXPECT_EQ(clock, 1344u) << "the mode's total pixels a line";
    QZ_EXTIN_PcModeInfo_t m{};
    m.u16SizeofStructure = sizeof m;
    m.u8ModeIndex = 3;
    // Differs from the mode's own 1344, so that 1350 after the restart shows that the kept entry
    // was used and not the mode's default.
    m.u32AdcClock = 1350;
    m.stPhase = {5, 6, 7};
    m.s32PositionX = 4;
    m.s32PositionY = -2;
    ASSERT_EQ(QZ_EXTIN_UpdatePcModeTable(h, &m, 1), QZ_OK);
    QZ_EXTIN_Close(h);
    QZ_EXTIN_DeInit();
    ASSERT_EQ(QZ_EXTIN_Init(nullptr), QZ_OK);
    ASSERT_EQ(QZ_EXTIN_Open(E_QZ_EXTIN_INPUTSOURCE_VGA, 0, &h), QZ_OK);
    ASSERT_EQ(QZ_EXTIN_PCAuto(h), QZ_OK);
    QZ_EXTIN_ADCPhase_t ph{};
    QZ_S32 x = 0, y = 0;
    ASSERT_EQ(QZ_EXTIN_GetADCClock(h, &clock), QZ_OK);
    ASSERT_EQ(QZ_EXTIN_GetADCPhase(h, &ph), QZ_OK);
    ASSERT_EQ(QZ_EXTIN_GetPCPosition(h, &x, &y), QZ_OK);
    EXPECT_EQ(clock, 1350u);
    EXPECT_EQ(ph.u32GY, 6u);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, -2);
    QZ_EXTIN_Close(h);
    QZ_EXTIN_DeInit();
}

TEST(ExtinBoard, TooManyPortsAndUnknownTimingsAreRefusedNamingTheKey) {
    // Each board has one bad value, and key is the path the error text must contain, with list
    // positions counted from 0: the timing 9999p is in the second timeline entry of the first
    // input, hence extin/inputs/0/timeline/1/timing.
    const struct {
        const char* board;
        const char* key;
    } cases[] = {
        {R"({"extin": {"inputs": [{"type": "cvbs", "index": 10}]}})", "extin/inputs/0/index"},
        {R"({"extin": {"inputs": [{"type": "hdmi", "index": 0}, {"type": "vga", "index": 0, "timing": "1024x700"}]}})",
         "extin/inputs/1/timing"},
        {R"({"extin": {"inputs": [{"type": "hdmi", "index": 0,
            "timeline": [{"at_ms": 0, "status": 0}, {"at_ms": 5, "status": 0, "timing": "9999p"}]}]}})",
         "extin/inputs/0/timeline/1/timing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        qztest::TempDevice dev(nlohmann::json::parse(c.board));
        qztest::capture_stderr();
        EXPECT_EQ(QZ_EXTIN_Init(nullptr), QZ_ERR_INVALID_PARAMETER);
        std::string err = qztest::captured_stderr();
        EXPECT_NE(err.find(c.key), std::string::npos) << err;
        QZ_HANDLE h;
        // A refused board leaves the module uninitialised, which is why the loop needs no DeInit.
        EXPECT_EQ(QZ_EXTIN_Open(E_QZ_EXTIN_INPUTSOURCE_HDMI, 0, &h), QZ_ERR_NOT_INITED);
    }
}

}  // namespace
