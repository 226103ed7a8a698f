// The display-output model: devices of the board by type and id, references, every attribute
// read back, null pointers, the FRC's private controls and firmware images from real files.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <thread>
#include <chrono>
#include <string>
#include <vector>

#include "qz_afe.h"
#include "qz_display.h"
#include "qz_dispout.h"
#include "qz_extin.h"
#include "qz_pwm.h"
#include "qz_video.h"
#include "qztest.h"

namespace {

// Init is counted, so one DeInit may leave the module up. The loop runs until DeInit is refused,
// which also makes it harmless when nothing was initialised.
void deinit_all() {
    while (QZ_DISPOUT_DeInit() == QZ_OK) {
    }
}

// Opens a device by type and id with the size field filled in. The handle stays QZ_INVALID_HANDLE
// if Open writes nothing, and the result is passed on only when r is given, so a test that omits r
// notices a failed open at its first use of the handle.
QZ_HANDLE open_dev(QZ_U32 type, QZ_U32 id, QZ_RESULT* r = nullptr) {
    QZ_DISPOUT_OpenParams_t p{};
    p.u8SizeofStructure = sizeof p;
    p.eType = type;
    p.u32DeviceId = id;
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    QZ_RESULT res = QZ_DISPOUT_Open(&p, &h);
    if (r) *r = res;
    return h;
}

// Reads the whole file as raw bytes. A file that can't be opened gives an empty string, which then
// differs from the non-empty images it is compared with.
std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Gives each test a module with a single Init on its own temporary device. The device member is
// built before SetUp and destroyed after TearDown, so the module is released while the device
// still exists. SetUp drains first because the module's state is global to the process and another
// test may have left it up.
struct Fixture : testing::Test {
    qztest::TempDevice dev;
    void SetUp() override {
        deinit_all();
        ASSERT_EQ(QZ_DISPOUT_Init(nullptr), QZ_OK);
    }
    void TearDown() override { deinit_all(); }
};

using DispoutModel = Fixture;

TEST_F(DispoutModel, OpenGetDupCloseByTypeAndId) {
    QZ_RESULT r;
    QZ_HANDLE h = open_dev(2, 0, &r);
    ASSERT_EQ(r, QZ_OK);
    EXPECT_NE(h, 0u);
    EXPECT_NE(h, QZ_INVALID_HANDLE);
    // Only the result matters here; the returned handle is dropped because the open is expected to
    // be refused.
    open_dev(2, 0, &r);
    EXPECT_EQ(r, QZ_ERR_BUSY) << "an open device is not opened twice";
    open_dev(2, 5, &r);
    EXPECT_EQ(r, QZ_ERR_NOT_AVAILABLE) << "the board has no HDMI 5";
    QZ_HANDLE g = QZ_INVALID_HANDLE, d = QZ_INVALID_HANDLE;
    EXPECT_NE(QZ_DISPOUT_GetHandle(4, 7, &g), QZ_OK) << "CVBS 7 is not open";
    // GetHandle and DupHandle each add a reference, so the device now has three: h, g and d.
    // Closing h and g leaves d as the last one, and the attribute call on d shows that the device
    // is still there.
    ASSERT_EQ(QZ_DISPOUT_GetHandle(2, 0, &g), QZ_OK);
    ASSERT_EQ(QZ_DISPOUT_DupHandle(h, 1, &d), QZ_OK);
    EXPECT_EQ(QZ_DISPOUT_Close(h), QZ_OK);
    EXPECT_EQ(QZ_DISPOUT_Close(g), QZ_OK);
    QZ_U32 t = 9;
    EXPECT_EQ(QZ_DISPOUT_HdmiSetAttr(d, 8, &t), QZ_OK) << "the duplicate keeps the device";
    EXPECT_EQ(QZ_DISPOUT_Close(d), QZ_OK);
    // The same call that worked a moment ago now has to report a stale handle, since the last
    // reference is gone.
    EXPECT_EQ(QZ_DISPOUT_HdmiSetAttr(d, 8, &t), QZ_ERR_INVALID_HANDLE);
    // This handle is left open on purpose: the final DeInit below has to succeed with it still
    // open.
    open_dev(2, 0, &r);
    EXPECT_EQ(r, QZ_OK) << "the last reference ended the device";
    // This is the second Init after the one in SetUp, so exactly two DeInit calls are due to
    // succeed.
    EXPECT_EQ(QZ_DISPOUT_Init(nullptr), QZ_OK) << "a repeated Init answers 0";
    EXPECT_EQ(QZ_DISPOUT_DeInit(), QZ_OK);
    EXPECT_EQ(QZ_DISPOUT_DeInit(), QZ_OK) << "DeInit with handles open";
}

// Each connect takes a live object of its own kind only: an input (decoder, external input,
// front end), a display, a window. A refused connect keeps the connection it had.
TEST_F(DispoutModel, EachConnectTakesItsOwnKindOfObject) {
    ASSERT_EQ(QZ_VIDEO_Init(nullptr), QZ_OK);
    ASSERT_EQ(QZ_EXTIN_Init(nullptr), QZ_OK);
    ASSERT_EQ(QZ_AFE_Init(nullptr), QZ_OK);
    ASSERT_EQ(QZ_DISPLAY_Init(nullptr), QZ_OK);
    QZ_VIDEO_PlayerAttr_t va{};
    va.u16Size = sizeof va;
    QZ_HANDLE video = QZ_INVALID_HANDLE, extin = QZ_INVALID_HANDLE, afe = QZ_INVALID_HANDLE,
              display = QZ_INVALID_HANDLE, window = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_VIDEO_Open(&va, &video), QZ_OK);
    ASSERT_EQ(QZ_EXTIN_Open(E_QZ_EXTIN_INPUTSOURCE_YPBPR, 0, &extin), QZ_OK);
    ASSERT_EQ(QZ_AFE_Open(&afe), QZ_OK);
    ASSERT_EQ(QZ_DISPLAY_Open(0, &display), QZ_OK);
    ASSERT_EQ(QZ_DISPLAY_OpenWindowHandle(0, display, &window), QZ_OK);
    QZ_HANDLE out = open_dev(2, 0);
    // Every object is offered to every connect call. The output's own handle is in the list too,
    // although no connect takes it, so it has to be refused all three times.
    const struct {
        const char* name;
        QZ_HANDLE h;
    } objects[] = {{"video", video}, {"extin", extin}, {"afe", afe}, {"display", display}, {"window", window}, {"output", out}};
    // The names in takes are matched against the names in objects, so a spelling that differs
    // between the two tables would turn an accepted case into an expected refusal.
    const struct {
        const char* name;
        QZ_RESULT (*connect)(QZ_HANDLE, QZ_HANDLE);
        std::vector<std::string> takes;
    } connects[] = {{"ConnectInput", QZ_DISPOUT_ConnectInput, {"video", "extin", "afe"}},
                    {"ConnectDisplay", QZ_DISPOUT_ConnectDisplay, {"display"}},
                    {"ConnectWindow", QZ_DISPOUT_ConnectWindow, {"window"}}};
    // kind serves as the index into connects and as the connection number given to GetConnection:
    // 0 is the input, 1 the display, 2 the window. The order of the table therefore matters.
    for (QZ_U32 kind = 0; kind < 3; ++kind) {
        const auto& c = connects[kind];
        // Tracks what the output should report. For ConnectInput it moves from video to extin to
        // afe, then stays at afe while display, window and output are refused. For ConnectDisplay
        // it is still QZ_INVALID_HANDLE through the first three refusals.
        QZ_HANDLE kept = QZ_INVALID_HANDLE;
        for (const auto& o : objects) {
            const bool takes = std::find(c.takes.begin(), c.takes.end(), o.name) != c.takes.end();
            EXPECT_EQ(c.connect(out, o.h), takes ? QZ_OK : QZ_ERR_INVALID_HANDLE) << c.name << " " << o.name;
            if (takes) kept = o.h;
            QZ_HANDLE now = 0;
            ASSERT_EQ(QZ_DISPOUT_GetConnection(out, kind, &now), QZ_OK);
            EXPECT_EQ(now, kept) << c.name << " after " << o.name;
        }
    }
    // The objects are released in reverse order of opening: the output that refers to them first,
    // and the window before the display it was opened on.
    EXPECT_EQ(QZ_DISPOUT_Close(out), QZ_OK);
    EXPECT_EQ(QZ_DISPLAY_CloseWindowHandle(window), QZ_OK);
    EXPECT_EQ(QZ_DISPLAY_Close(display), QZ_OK);
    EXPECT_EQ(QZ_AFE_Close(afe), QZ_OK);
    EXPECT_EQ(QZ_EXTIN_Close(extin), QZ_OK);
    EXPECT_EQ(QZ_VIDEO_Close(video), QZ_OK);
    EXPECT_EQ(QZ_DISPLAY_DeInit(), QZ_OK);
    EXPECT_EQ(QZ_AFE_DeInit(), QZ_OK);
    EXPECT_EQ(QZ_EXTIN_DeInit(), QZ_OK);
    EXPECT_EQ(QZ_VIDEO_DeInit(), QZ_OK);
}

// Every attribute of every kind reads back what was set; other kinds refuse it.
TEST_F(DispoutModel, EverySetAttributeReadsBack) {
    QZ_HANDLE hdmi = open_dev(2, 0), cvbs = open_dev(4, 7), panel = open_dev(0, 1), frc = open_dev(1, 2),
              ypbpr = open_dev(3, 0);
    // These attributes are plain 32-bit values. Attributes 3 and 9 carry structures and are
    // handled separately below.
    for (QZ_U32 a : {0u, 1u, 2u, 4u, 5u, 7u, 8u}) {
        // The value depends on the attribute number, so two attributes sharing one storage slot
        // would show up. Attribute 8 gets 108, which the device info must repeat as its timing
        // type.
        QZ_U32 v = 100 + a, back = 0;
        ASSERT_EQ(QZ_DISPOUT_HdmiSetAttr(hdmi, a, &v), QZ_OK) << a;
        ASSERT_EQ(QZ_DISPOUT_HdmiGetAttr(hdmi, a, &back), QZ_OK) << a;
        EXPECT_EQ(back, v) << "HDMI attribute " << a;
        EXPECT_NE(QZ_DISPOUT_CvbsSetAttr(hdmi, 0, &v), QZ_OK);
    }
    QZ_DISPOUT_HdmiAudioConfig_t ac{16, 0, 48000, 2, 1}, acb{};
    ASSERT_EQ(QZ_DISPOUT_HdmiSetAttr(hdmi, 3, &ac), QZ_OK);
    ASSERT_EQ(QZ_DISPOUT_HdmiGetAttr(hdmi, 3, &acb), QZ_OK);
    EXPECT_EQ(acb.u32AudioFrequency, 48000u);
    EXPECT_EQ(acb.u32ChannelCount, 2u);
    QZ_DISPOUT_DeviceInfo_t info{};
    ASSERT_EQ(QZ_DISPOUT_HdmiGetAttr(hdmi, 9, &info), QZ_OK);
    EXPECT_EQ(info.u16SizeofStructure, 284u);
    EXPECT_EQ(info.eDeviceType, 2u);
    EXPECT_EQ(info.eTimingType, 108u);

    QZ_U32 pal = 6, tv = 0;
    ASSERT_EQ(QZ_DISPOUT_CvbsSetAttr(cvbs, 0, &pal), QZ_OK);
    ASSERT_EQ(QZ_DISPOUT_CvbsGetAttr(cvbs, 0, &tv), QZ_OK);
    EXPECT_EQ(tv, 6u);
    // 7 is one above the 6 that was just accepted, so it probes the upper end of the TV system
    // range.
    QZ_U32 bad = 7;
    EXPECT_EQ(QZ_DISPOUT_CvbsSetAttr(cvbs, 0, &bad), QZ_ERR_INVALID_PARAMETER);

    QZ_U32 yv = 3, yb = 0;
    ASSERT_EQ(QZ_DISPOUT_YpbprSetAttr(ypbpr, 0, &yv), QZ_OK);
    ASSERT_EQ(QZ_DISPOUT_YpbprGetAttr(ypbpr, 0, &yb), QZ_OK);
    EXPECT_EQ(yb, 3u);

    // The attribute calls take an untyped pointer, so the variable's width has to match the
    // attribute: attribute 0 uses one byte, while 2 and 3 use 32 bits.
    QZ_U8 on = 1, onb = 0;
    QZ_U32 mode = 3, modeb = 0, bl = 222, blb = 0;
    EXPECT_EQ(QZ_DISPOUT_PanelSetAttr(panel, 0, &on), QZ_OK);
    EXPECT_EQ(QZ_DISPOUT_PanelGetAttr(panel, 0, &onb), QZ_OK);
    EXPECT_EQ(onb, 1);
    EXPECT_EQ(QZ_DISPOUT_PanelSetAttr(panel, 2, &mode), QZ_OK);
    EXPECT_EQ(QZ_DISPOUT_PanelGetAttr(panel, 2, &modeb), QZ_OK);
    EXPECT_EQ(modeb, 3u);
    EXPECT_EQ(QZ_DISPOUT_PanelSetAttr(panel, 3, &bl), QZ_OK);
    EXPECT_EQ(QZ_DISPOUT_PanelGetAttr(panel, 3, &blb), QZ_OK);
    EXPECT_EQ(blb, 222u);
    // The record is first written whole, with span 30 and step 40. The three single attributes
    // then change it piece by piece: 8 set to 1 clears the enable, 9 makes the span 7 and 10 makes
    // the step 9. Reading attribute 4 must show the merged result.
    QZ_DISPOUT_PanelSsc_t ssc{8, 1, 0, 30, 40}, sscb{};
    ASSERT_EQ(QZ_DISPOUT_PanelSetAttr(panel, 4, &ssc), QZ_OK);
    QZ_U8 one = 1;
    QZ_U16 span = 7, step = 9;
    ASSERT_EQ(QZ_DISPOUT_PanelSetAttr(panel, 8, &one), QZ_OK);
    ASSERT_EQ(QZ_DISPOUT_PanelSetAttr(panel, 9, &span), QZ_OK);
    ASSERT_EQ(QZ_DISPOUT_PanelSetAttr(panel, 10, &step), QZ_OK);
    ASSERT_EQ(QZ_DISPOUT_PanelGetAttr(panel, 4, &sscb), QZ_OK);
    EXPECT_EQ(sscb.bSscEnable, 0) << "SSC disable, frequency and ratio update the SSC record";
    EXPECT_EQ(sscb.u16SscSpan, 7);
    EXPECT_EQ(sscb.u16SscStep, 9);
    QZ_DISPOUT_PanelInfo_t pi{};
    ASSERT_EQ(QZ_DISPOUT_PanelGetAttr(panel, 5, &pi), QZ_OK);
    EXPECT_EQ(pi.u16Width, 3840);
    EXPECT_EQ(pi.u16Height, 2160);
    QZ_DISPOUT_PwmRange_t pr{};
    ASSERT_EQ(QZ_DISPOUT_PanelGetAttr(panel, 6, &pr), QZ_OK);
    EXPECT_EQ(pr.u32MinPwmValue, 100u);
    EXPECT_EQ(pr.u32MaxPwmValue, 355u);
    EXPECT_NE(QZ_DISPOUT_PanelSetAttr(panel, 5, &pi), QZ_OK) << "panel info is read only";
    QZ_U32 t = 4, tb = 0;
    EXPECT_EQ(QZ_DISPOUT_HdmiSetAttr(panel, 8, &t), QZ_OK) << "the panel takes the HDMI timing";
    EXPECT_EQ(QZ_DISPOUT_HdmiGetAttr(panel, 8, &tb), QZ_OK);
    EXPECT_EQ(tb, 4u);
    // The panel shares just the timing with HDMI here; attribute 0 through the same call is still
    // refused.
    EXPECT_NE(QZ_DISPOUT_HdmiSetAttr(panel, 0, &t), QZ_OK);

    // Two different timings, 3 and 5, reveal a swap of the fields.
    QZ_DISPOUT_FrcTiming_t ft{3, 5}, ftb{};
    ASSERT_EQ(QZ_DISPOUT_FRCSetAttr(frc, 15, &ft), QZ_OK);
    ASSERT_EQ(QZ_DISPOUT_FRCGetAttr(frc, 15, &ftb), QZ_OK);
    EXPECT_EQ(ftb.u32VideoTiming, 3u);
    EXPECT_EQ(ftb.u32OutputTiming, 5u);
    QZ_U32 memc = 6, memcb = 0;
    ASSERT_EQ(QZ_DISPOUT_FRCSetAttr(frc, 0, &memc), QZ_OK);
    ASSERT_EQ(QZ_DISPOUT_FRCGetAttr(frc, 0, &memcb), QZ_OK);
    EXPECT_EQ(memcb, 6u);
    EXPECT_EQ(QZ_DISPOUT_FRCSetAttr(frc, 16, &memc), QZ_ERR_INVALID_PARAMETER);
}

// An attribute of another kind of output is a wrong parameter, not a feature the board lacks
// (which the flows would count as a pass).
TEST_F(DispoutModel, AnotherKindsAttributeIsAWrongParameter) {
    QZ_HANDLE hdmi = open_dev(2, 0), cvbs = open_dev(4, 0);
    QZ_U32 v = 3;
    // The calls run while the array is being initialised, in the order listed, and the loop
    // afterwards compares the stored results. All cases are thus reported, each by its name, even
    // if an early one fails.
    struct Case {
        const char* what;
        QZ_RESULT r;
    } cases[] = {
        {"hdmi set on cvbs", QZ_DISPOUT_HdmiSetAttr(cvbs, 7, &v)},
        {"hdmi timing on cvbs", QZ_DISPOUT_HdmiSetAttr(cvbs, E_QZ_DISPOUT_HDMI_ATTR_TIMINGTYPE, &v)},
        {"hdmi get on cvbs", QZ_DISPOUT_HdmiGetAttr(cvbs, 9, &v)},
        {"panel set on cvbs", QZ_DISPOUT_PanelSetAttr(cvbs, 3, &v)},
        {"panel get on cvbs", QZ_DISPOUT_PanelGetAttr(cvbs, 3, &v)},
        {"frc set on cvbs", QZ_DISPOUT_FRCSetAttr(cvbs, 0, &v)},
        {"frc get on cvbs", QZ_DISPOUT_FRCGetAttr(cvbs, 0, &v)},
        {"ypbpr set on cvbs", QZ_DISPOUT_YpbprSetAttr(cvbs, 0, &v)},
        {"cvbs set on hdmi", QZ_DISPOUT_CvbsSetAttr(hdmi, E_QZ_DISPOUT_CVBS_ATTR_TVSYSTEM, &v)},
        {"cvbs get on hdmi", QZ_DISPOUT_CvbsGetAttr(hdmi, E_QZ_DISPOUT_CVBS_ATTR_TVSYSTEM, &v)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.r, QZ_ERR_INVALID_PARAMETER) << c.what;
}

TEST_F(DispoutModel, NullPointersAreRefused) {
    QZ_HANDLE hdmi = open_dev(2, 0), cvbs = open_dev(4, 0), panel = open_dev(0, 0), frc = open_dev(1, 2),
              ypbpr = open_dev(3, 0);
    EXPECT_EQ(QZ_DISPOUT_Open(nullptr, nullptr), QZ_ERR_INVALID_PARAMETER);
    EXPECT_EQ(QZ_DISPOUT_HdmiSetAttr(hdmi, 8, nullptr), QZ_ERR_INVALID_PARAMETER);
    EXPECT_EQ(QZ_DISPOUT_HdmiGetAttr(hdmi, 3, nullptr), QZ_ERR_INVALID_PARAMETER);
    EXPECT_EQ(QZ_DISPOUT_CvbsSetAttr(cvbs, 7, nullptr), QZ_ERR_INVALID_PARAMETER);
    // The structure itself is valid but its data pointer is null, so the check has to look inside
    // the structure as well as at the argument.
    QZ_DISPOUT_TtxData_t ttx{16, 0, nullptr, 24, 1};
    EXPECT_EQ(QZ_DISPOUT_CvbsSetAttr(cvbs, 7, &ttx), QZ_ERR_INVALID_PARAMETER);
    EXPECT_EQ(QZ_DISPOUT_YpbprSetAttr(ypbpr, 0, nullptr), QZ_ERR_INVALID_PARAMETER);
    EXPECT_EQ(QZ_DISPOUT_YpbprGetAttr(ypbpr, 0, nullptr), QZ_ERR_INVALID_PARAMETER);
    EXPECT_EQ(QZ_DISPOUT_PanelGetAttr(panel, 7, nullptr), QZ_ERR_INVALID_PARAMETER);
    EXPECT_EQ(QZ_DISPOUT_FRCSetAttr(frc, 0, nullptr), QZ_ERR_INVALID_PARAMETER);
    EXPECT_EQ(QZ_DISPOUT_FRCGetAttr(frc, 13, nullptr), QZ_ERR_INVALID_PARAMETER);
    // A length of 7 with no buffer must be refused.
    EXPECT_EQ(QZ_DISPOUT_UserCmd(hdmi, 100, nullptr, 7), QZ_ERR_INVALID_PARAMETER);
    EXPECT_EQ(QZ_DISPOUT_PrivateCtrl(frc, 6, nullptr), QZ_ERR_INVALID_PARAMETER);
    EXPECT_EQ(QZ_DISPOUT_GetDeviceIdList(4, nullptr), QZ_ERR_INVALID_PARAMETER);
    QZ_DISPOUT_DeviceIdList_t list{};
    // The size field is filled in by the caller before the call, as with the open parameters.
    list.u16SizeofStructure = sizeof list;
    ASSERT_EQ(QZ_DISPOUT_GetDeviceIdList(4, &list), QZ_OK);
    // The count is asserted before the ids are read. The board has CVBS 0 and 7, which is why
    // other tests open CVBS 7.
    ASSERT_EQ(list.u8Count, 2);
    EXPECT_EQ(list.au8Ids[0], 0);
    EXPECT_EQ(list.au8Ids[1], 7);
}

TEST_F(DispoutModel, PrivateControlsAndTheDisableThatOutlivesDeInit) {
    // Tracing has to be on before the first call that is checked in the trace.
    dev.enable_trace();
    QZ_HANDLE frc = open_dev(1, 2);
    // Controls 5, 7 and 8 each return a bus number, expected to be 3, 4 and 5 in that order.
    QZ_U32 bus5 = 0, bus7 = 0, bus8 = 0;
    ASSERT_EQ(QZ_DISPOUT_PrivateCtrl(frc, 5, &bus5), QZ_OK);
    ASSERT_EQ(QZ_DISPOUT_PrivateCtrl(frc, 7, &bus7), QZ_OK);
    ASSERT_EQ(QZ_DISPOUT_PrivateCtrl(frc, 8, &bus8), QZ_OK);
    EXPECT_EQ(std::vector<QZ_U32>({bus5, bus7, bus8}), std::vector<QZ_U32>({3, 4, 5}));
    // The first byte of a message gives the number of bytes that follow: 7 is followed by seven
    // bytes, 0 by none. Lengths 7, 4 and 0 are accepted and 3 is refused. The array must hold as
    // many bytes as its first byte says, since no size is passed with the pointer.
    struct Case {
        std::vector<QZ_U8> msg;
        QZ_RESULT r;
    } cases[] = {{{7, 0x12, 0x34, 1, 2, 3, 4, 5}, QZ_OK}, {{4, 1, 2, 3, 4}, QZ_OK}, {{0}, QZ_OK}, {{3, 1, 2, 3}, QZ_ERR_INVALID_PARAMETER}};
    for (auto& c : cases) EXPECT_EQ(QZ_DISPOUT_PrivateCtrl(frc, 6, c.msg.data()), c.r) << int(c.msg[0]);
    std::string trace;
    for (const auto& l : dev.trace_lines()) trace += l + "\n";
    EXPECT_NE(trace.find("QZ_DISPOUT_PrivateCtrl(0x"), std::string::npos);
    // The trace shows the length byte and the whole payload in hex, eight bytes for a length of 7.
    EXPECT_NE(trace.find(", 6, 07 12 34 01 02 03 04 05) = 0"), std::string::npos) << trace;
    EXPECT_NE(trace.find(", 6, 04 01 02 03 04) = 0"), std::string::npos);
    EXPECT_NE(trace.find(", 6, 00) = 0"), std::string::npos);

    QZ_U8 off = 1;
    ASSERT_EQ(QZ_DISPOUT_PrivateCtrl(frc, 4, &off), QZ_OK);
    EXPECT_NE(QZ_DISPOUT_PrivateCtrl(frc, 5, &bus5), QZ_OK) << "a disabled FRC refuses the other calls";
    deinit_all();
    ASSERT_EQ(QZ_DISPOUT_Init(nullptr), QZ_OK);
    // deinit_all ended the earlier handle, so the FRC has to be opened again before it can be
    // asked anything.
    frc = open_dev(1, 2);
    QZ_U32 memc = 1;
    EXPECT_NE(QZ_DISPOUT_FRCSetAttr(frc, 0, &memc), QZ_OK) << "the disable outlives DeInit";
    QZ_U8 on = 0;
    // Control 4 is still answered while the FRC is disabled; writing 0 through it is what brings
    // the other calls back.
    ASSERT_EQ(QZ_DISPOUT_PrivateCtrl(frc, 4, &on), QZ_OK);
    EXPECT_EQ(QZ_DISPOUT_FRCSetAttr(frc, 0, &memc), QZ_OK);
}

TEST_F(DispoutModel, PanelPwmSettingReadsChannelZero) {
    QZ_PWM_InitParams_t init{12, 0, 4, 0};
    ASSERT_EQ(QZ_PWM_Init(&init), QZ_OK);
    QZ_HANDLE pwm = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_PWM_GetHandle(E_QZ_PWM_CHANNEL_0, &pwm), QZ_OK) << "the panel holds channel 0";
    // Period, duty, shift and divider all have different values, so a field copied into the wrong
    // place is caught.
    QZ_PWM_Attr_t a{24, 0, 1000, 300, 7, 2, 1, 1, 0, 1, 0, 0};
    ASSERT_EQ(QZ_PWM_SetAttr(pwm, 0xFF, &a), QZ_OK);
    QZ_HANDLE panel = open_dev(0, 0);
    QZ_DISPOUT_PwmSetting_t s{};
    ASSERT_EQ(QZ_DISPOUT_PanelGetAttr(panel, 7, &s), QZ_OK);
    EXPECT_EQ(s.u32Period, 1000u);
    EXPECT_EQ(s.u32Duty, 300u);
    EXPECT_EQ(s.u32Shift, 7u);
    EXPECT_EQ(s.u16Div, 2);
    EXPECT_EQ(s.bVdben, 1);
    EXPECT_EQ(s.bDben, 1);
    // PWM keeps its own Init count, which the fixture's TearDown doesn't drain.
    while (QZ_PWM_DeInit() == QZ_OK) {
    }
}

TEST_F(DispoutModel, HdmiImageIsTheFileAndABadFileKeepsTheOldOne) {
    QZ_HANDLE hdmi = open_dev(2, 0);
    std::string good = dev.dir() + "/fw.bin", empty = dev.dir() + "/empty.bin", big = dev.dir() + "/big.bin";
    std::string bytes(1 << 20, '\0');
    // The fixed seed gives the same bytes on each run. Random bytes include zeros and line ends,
    // so a copy that stops at a zero or translates text would differ.
    std::mt19937 rng(7);
    for (char& c : bytes) c = static_cast<char>(rng());
    std::ofstream(good, std::ios::binary) << bytes;
    std::ofstream(empty, std::ios::binary).flush();
    // The limit is set to exactly the size of the good file, 1048576 bytes. The module is then
    // taken down and initialised again so that it starts with the changed board, and HDMI is
    // reopened because the old handle ended with the DeInit.
    dev.patch_board({{"dispout", {{"firmware_max_bytes", 1 << 20}}}});
    deinit_all();
    ASSERT_EQ(QZ_DISPOUT_Init(nullptr), QZ_OK);
    hdmi = open_dev(2, 0);
    // One byte over the limit, 1048577 in all, while the good file sits right on it and must pass.
    std::ofstream(big, std::ios::binary) << bytes << "x";
    ASSERT_EQ(QZ_DISPOUT_HdmiSetAttr(hdmi, 10, good.c_str()), QZ_OK);
    std::string image = dev.state("dispout/2-0.img");
    // Comparing inside EXPECT_TRUE keeps a failure from printing a megabyte of binary data.
    EXPECT_TRUE(read_file(image) == bytes);
    // The bad paths cover an empty file, one that is too big, a missing one and a directory. The
    // image is read again after each, so a failure that truncates it is tied to its path.
    for (const std::string& bad : {empty, big, dev.dir() + "/missing.bin", dev.dir()}) {
        EXPECT_EQ(QZ_DISPOUT_HdmiSetAttr(hdmi, 10, bad.c_str()), QZ_ERR_FAILED) << bad;
        EXPECT_TRUE(read_file(image) == bytes) << "the old image stays after " << bad;
    }
}

// The FRC update copies on a model thread; the status climbs to 100, or 255 for a bad file.
TEST_F(DispoutModel, FrcUpdateProgressAndFailure) {
    // At 4 MiB per second the 1 MiB file takes about a quarter of a second, long enough for polls
    // 5 ms apart to catch values between start and end.
    dev.patch_board({{"dispout", {{"firmware_bytes_per_s", 4 << 20}}}});
    deinit_all();
    ASSERT_EQ(QZ_DISPOUT_Init(nullptr), QZ_OK);
    QZ_HANDLE frc = open_dev(1, 2);
    std::string good = dev.dir() + "/fw_MERGE.bin", empty = dev.dir() + "/e_MERGE.bin";
    std::string bytes(1 << 20, 'a');
    // Keeps the low byte of i * 131, giving 0, 131, 6 and so on, so neighbouring bytes differ and
    // a shifted block is noticed.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131);
    std::ofstream(good, std::ios::binary) << bytes;
    std::ofstream(empty, std::ios::binary).flush();
    // Polls attribute 13 until it reads 100 or 255 and returns the values seen, with repeats in a
    // row folded into one. It gives up after 2000 polls, at least 10 seconds, without failing by
    // itself; the caller finds out by checking the last value.
    auto wait_end = [&] {
        QZ_U32 st = 0;
        std::vector<QZ_U32> seen;
        for (int i = 0; i < 2000; ++i) {
            EXPECT_EQ(QZ_DISPOUT_FRCGetAttr(frc, 13, &st), QZ_OK);
            if (seen.empty() || seen.back() != st) seen.push_back(st);
            if (st == 100 || st == 255) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        for (QZ_U32 s : seen) EXPECT_TRUE(s <= 100 || s == 255) << s;
        return seen;
    };
    ASSERT_EQ(QZ_DISPOUT_FRCSetAttr(frc, 11, good.c_str()), QZ_OK);
    auto seen = wait_end();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 100u);
    // More than two distinct readings means that at least one lay between the first and the last.
    EXPECT_GT(seen.size(), 2u) << "the status moves through parts";
    EXPECT_TRUE(read_file(dev.state("dispout/1-2.img")) == bytes);
    // Starting the update succeeds even for an empty file. The failure arrives later through the
    // status, and the image from the good update must survive it.
    ASSERT_EQ(QZ_DISPOUT_FRCSetAttr(frc, 11, empty.c_str()), QZ_OK);
    seen = wait_end();
    EXPECT_EQ(seen.back(), 255u);
    EXPECT_TRUE(read_file(dev.state("dispout/1-2.img")) == bytes);
}

}  // namespace
