// Display-output demo flows and the panel and backlight flows.
#include "qz_demo_dispout.h"

#include <pthread.h>

#include <cstdio>
#include <cstring>

#include "dtv/dtv_verdict.h"
#include "qz_iic.h"
#include "qz_pwm.h"

// Tag handed to the fail verdicts, both from DO_FAIL and from judge.
#define DO_TAG "qz_demo_dispout"
// Reports a failure that has no result for judge to record, such as a null argument or a failed
// PWM call. Being a macro, it carries the line where it is used.
#define DO_FAIL(fn) DTV_VERDICT_FAIL(DO_TAG, __LINE__, fn)

// Gate for most flows: Init sets it after the API accepted the call and DeInit clears it likewise.
// It is a plain variable without a lock, so Init and DeInit must not run at the same time as other
// flows.
QZ_U8 _u8DispoutInitFlag = 0;
// Holds the result of the latest call that went through judge, success included. A flow stopped by
// the init check leaves it alone, as do the IIC and PWM calls.
QZ_S32 _s32DispoutLastResult = 0;

namespace {

// "%s: Module is NOT initialized!" (some flows end it with a line feed) and false before Init.
bool inited(const char* fn, bool newline = false) {
    if (_u8DispoutInitFlag) return true;
    // The two formats differ in the line feed alone. Callers turn the false into their return
    // value 3.
    std::printf(newline ? "%s: Module is NOT initialized!\n" : "%s: Module is NOT initialized!", fn);
    return false;
}

// One API call of a flow: the result is kept as the last result; a failure prints the call's
// text (with the result for its %d) and the fail verdict of the flow's line.
QZ_U32 judge(QZ_RESULT r, const char* fn, int line, const char* text) {
    // Stored before the check, so a success overwrites an older failure.
    _s32DispoutLastResult = r;
    if (r != QZ_OK) {
        // The text is used as the format string with one int argument. A new text must therefore
        // hold exactly one %d and write any other percent sign as %%.
        std::printf(text, static_cast<int>(r));
        DTV_VERDICT_FAIL(DO_TAG, line, fn);
    }
    // The raw result is passed on, and flows that go on working afterwards test it against 0.
    // Their success path relies on QZ_OK being 0.
    return static_cast<QZ_U32>(r);
}

// A macro so that __func__ and __LINE__ name the flow that makes the call and not a helper.
#define CALL(call, text) judge((call), __func__, __LINE__, text)
// The call expression sits in one branch of the conditional, so it does not run before Init. As a
// function this would evaluate the API call first and check afterwards. The value 3 tells the
// caller that the module was not initialised.
#define CHECKED(call, text) (inited(__func__) ? CALL(call, text) : 3u)
// The same check for the flows whose message ends with a line feed.
#define CHECKED_NL(call, text) (inited(__func__, true) ? CALL(call, text) : 3u)

// A read through a local buffer holding `preset`; the output is written only on success.
QZ_U32 read_u32(QZ_HANDLE h, QZ_U32 attr, QZ_U32 preset, QZ_U32* out, const char* fn, int line, const char* text) {
    if (!inited(fn)) return 3;
    // The preset is what the caller receives if the API reports success without writing the
    // buffer.
    QZ_U32 v = preset;
    QZ_U32 r = judge(QZ_DISPOUT_HdmiGetAttr(h, attr, &v), fn, line, text);
    // A null out is allowed: the read still runs and its result is returned, but the value is
    // dropped.
    if (r == 0 && out) *out = v;
    return r;
}

void* MonitorThread(void*) { return nullptr; }

}  // namespace

// Maps a level from 0 to 255 linearly onto the range from u32Min to u32Max, rounding down. Level 0
// gives the minimum and 255 exactly the maximum. With 100 to 1000 and level 128, 900 * 128 / 255
// is 451, so the value is 551.
bool qz_dispout_backlight_value(QZ_U32 u32Min, QZ_U32 u32Max, QZ_U32 u32Level, QZ_U32* pu32Value) {
    // An inverted range is refused before the unsigned subtraction could wrap, and the output
    // stays untouched. Equal limits are accepted and give that one value for any level.
    if (u32Max < u32Min) return false;
    // Levels above 255 count as 255, which keeps the result within the maximum. The 64-bit type
    // matters for the product: a span above 16843009 times 255 would overflow 32 bits.
    QZ_U64 level = u32Level > 255 ? 255 : u32Level;
    *pu32Value = static_cast<QZ_U32>(u32Min + (static_cast<QZ_U64>(u32Max - u32Min) * level) / 255);
    return true;
}

// A repeated call returns 0 without touching the API. Calls are not counted, so a single
// successful DeInit ends the module however often Init was called.
QZ_U32 QZ_DEMO_DISPOUT_Init(void) {
    if (_u8DispoutInitFlag) return 0;
    QZ_DISPOUT_InitParams_t init{};
    // The structures here carry their own size, which is filled in before the API sees them; the
    // same step recurs in the flows below.
    init.u16SizeofStructure = sizeof init;
    QZ_U32 r = CALL(QZ_DISPOUT_Init(&init), "QZ_DISPOUT_Init(&stInitParam) return FALSE,return = %d!!\n");
    // After a failure the flag stays 0, so Init can be tried again.
    if (r == 0) _u8DispoutInitFlag = 1;
    return r;
}

// Without a prior Init this does nothing and returns 0. If the API refuses, the flag stays set and
// the other flows remain usable.
QZ_U32 QZ_DEMO_DISPOUT_DeInit(void) {
    if (_u8DispoutInitFlag != 1) return 0;
    QZ_U32 r = CALL(QZ_DISPOUT_DeInit(), "QZ_DISPOUT_DeInit() return FALSE,return = %d!!\n");
    if (r == 0) _u8DispoutInitFlag = 0;
    return r;
}

// The type and the id are optional: a null pointer selects 0. The handle pointer goes to the API
// as it is.
QZ_U32 QZ_DEMO_DISPOUT_Open(QZ_HANDLE* phDispout, const QZ_U32* peDeviceType, const QZ_U32* pu32DeviceId) {
    if (!inited(__func__)) return 3;
    QZ_DISPOUT_OpenParams_t open{};
    // This size field has 8 bits, unlike the 16-bit ones in the other structures, so the structure
    // must stay below 256 bytes.
    open.u8SizeofStructure = sizeof open;
    open.eType = peDeviceType ? *peDeviceType : 0;
    open.u32DeviceId = pu32DeviceId ? *pu32DeviceId : 0;
    return CALL(QZ_DISPOUT_Open(&open, phDispout), "(QZ_DISPOUT_Open(&stOpenParams, phDispout)) return FALSE,return = %d!!\n");
}

// The caller's copy of the handle is not changed, since it is passed by value; do not use it after
// a success.
QZ_U32 QZ_DEMO_DISPOUT_Close(QZ_HANDLE hDispout) {
    return CHECKED(QZ_DISPOUT_Close(hDispout), "QZ_DISPOUT_Close(phDispout) return FALSE,return = %d!!\n");
}

// The value arrives by copy and the API gets the address of that copy, which lives just until this
// flow returns.
QZ_U32 QZ_DEMO_DISPOUT_SetTimingType(QZ_HANDLE hDispout, QZ_U32 u32TimingType) {
    return CHECKED(QZ_DISPOUT_HdmiSetAttr(hDispout, E_QZ_DISPOUT_HDMI_ATTR_TIMINGTYPE, &u32TimingType),
                   "QZ_DISPOUT_HdmiSetAttr(hDispout,E_QZ_DISPOUT_HDMI_ATTR_TIMINGTYPE,(void *)&u32TimingType) return "
                   "FALSE,return = %d!!\n");
}
// Goes through read_u32 with 31 as the preset, so the caller's variable keeps its old value when
// the module is not initialised or the call fails.
QZ_U32 QZ_DEMO_DISPOUT_GetTimingType(QZ_HANDLE hDispout, QZ_U32* pu32TimingType) {
    return read_u32(hDispout, E_QZ_DISPOUT_HDMI_ATTR_TIMINGTYPE, 31, pu32TimingType, __func__, __LINE__,
                    "QZ_DISPOUT_HdmiGetAttr(hDispout,E_QZ_DISPOUT_HDMI_ATTR_TIMINGTYPE,(void*)&eTimingType) return "
                    "FALSE,return = %d!!\n");
}
// The caller's pointer goes straight to the API, with no null check or default here, unlike the
// optional pointers of Open.
QZ_U32 QZ_DEMO_DISPOUT_SetColorType(QZ_HANDLE hDispout, const QZ_U32* peColorType) {
    return CHECKED(QZ_DISPOUT_HdmiSetAttr(hDispout, E_QZ_DISPOUT_HDMI_ATTR_COLORTYPE, peColorType),
                   "QZ_DISPOUT_HdmiSetAttr(hDispout, eAttrType, (void *)&eColorType) return FALSE,return = %d!!\n");
}
// The preset differs between the readers built on read_u32: 4 here and for the output mode, 5 for
// the colour depth.
QZ_U32 QZ_DEMO_DISPOUT_GetColorType(QZ_HANDLE hDispout, QZ_U32* peColorType) {
    return read_u32(hDispout, E_QZ_DISPOUT_HDMI_ATTR_COLORTYPE, 4, peColorType, __func__, __LINE__,
                    "QZ_DISPOUT_HdmiGetAttr(hDispout, eAttrType, (void *)&eColorType) return FALSE,return = %d!!\n");
}
QZ_U32 QZ_DEMO_DISPOUT_SetColorDepthType(QZ_HANDLE hDispout, const QZ_U32* peDepth) {
    return CHECKED(QZ_DISPOUT_HdmiSetAttr(hDispout, E_QZ_DISPOUT_HDMI_ATTR_COLORDEPTHTYPE, peDepth),
                   "QZ_DISPOUT_HdmiSetAttr(hDispout, eAttrType, (void *)&eColorDepthType) return FALSE,return = %d!!\n");
}
QZ_U32 QZ_DEMO_DISPOUT_GetColorDepthType(QZ_HANDLE hDispout, QZ_U32* peDepth) {
    return read_u32(hDispout, E_QZ_DISPOUT_HDMI_ATTR_COLORDEPTHTYPE, 5, peDepth, __func__, __LINE__,
                    "QZ_DISPOUT_HdmiGetAttr(hDispout, eAttrType, (void *)&eColorDepthType) return FALSE,return = %d!!\n");
}
QZ_U32 QZ_DEMO_DISPOUT_SetOutputMode(QZ_HANDLE hDispout, const QZ_U32* peMode) {
    return CHECKED(QZ_DISPOUT_HdmiSetAttr(hDispout, E_QZ_DISPOUT_HDMI_ATTR_OUTPUTMODE, peMode),
                   "QZ_DISPOUT_HdmiSetAttr(hDispout, eAttrType, (void *)&eOutputMode) return FALSE,return = %d!!\n");
}
QZ_U32 QZ_DEMO_DISPOUT_GetOutputMode(QZ_HANDLE hDispout, QZ_U32* peMode) {
    return read_u32(hDispout, E_QZ_DISPOUT_HDMI_ATTR_OUTPUTMODE, 4, peMode, __func__, __LINE__,
                    "QZ_DISPOUT_HdmiGetAttr(hDispout, eAttrType, (void *)&eOutputMode) return FALSE,return = %d!!\n");
}
// Three optional values are gathered into one structure and sent in a single call. A null pointer
// sends 0 for its field; it does not mean that the current setting is kept.
QZ_U32 QZ_DEMO_DISPOUT_SetAudioConfiguration(QZ_HANDLE hDispout, const QZ_U32* pu32Frequency,
                                             const QZ_U32* pu32Channels, const QZ_U32* pu32Coding) {
    if (!inited(__func__)) return 3;
    QZ_DISPOUT_HdmiAudioConfig_t cfg{};
    cfg.u16SizeofStructure = sizeof cfg;
    cfg.u32AudioFrequency = pu32Frequency ? *pu32Frequency : 0;
    cfg.u32ChannelCount = pu32Channels ? *pu32Channels : 0;
    cfg.u32CodingType = pu32Coding ? *pu32Coding : 0;
    return CALL(QZ_DISPOUT_HdmiSetAttr(hDispout, E_QZ_DISPOUT_HDMI_ATTR_AUDIOCONFIGURATION, &cfg),
                "QZ_DISPOUT_HdmiSetAttr(hDispout, eAttrType, (void *)&eAudioConfig) return FALSE,return = %d!!\n");
}
// Reads the whole configuration once and hands out the parts the caller asked for. Null outputs
// are skipped, and on failure none of them is written.
QZ_U32 QZ_DEMO_DISPOUT_GetAudioConfiguration(QZ_HANDLE hDispout, QZ_U32* pu32Frequency, QZ_U32* pu32Channels,
                                             QZ_U32* pu32Coding) {
    if (!inited(__func__)) return 3;
    QZ_DISPOUT_HdmiAudioConfig_t cfg{};
    cfg.u16SizeofStructure = sizeof cfg;
    QZ_U32 r = CALL(QZ_DISPOUT_HdmiGetAttr(hDispout, E_QZ_DISPOUT_HDMI_ATTR_AUDIOCONFIGURATION, &cfg),
                    "QZ_DISPOUT_HdmiGetAttr(hDispout, eAttrType, (void *)&eAudioConfig) return FALSE,return = %d!!\n");
    if (r == 0) {
        if (pu32Frequency) *pu32Frequency = cfg.u32AudioFrequency;
        if (pu32Channels) *pu32Channels = cfg.u32ChannelCount;
        if (pu32Coding) *pu32Coding = cfg.u32CodingType;
    }
    return r;
}
QZ_U32 QZ_DEMO_DISPOUT_SetAudioMute(QZ_HANDLE hDispout, const QZ_U32* peEnable) {
    return CHECKED(QZ_DISPOUT_HdmiSetAttr(hDispout, E_QZ_DISPOUT_HDMI_ATTR_HDMIAUDIOMUTE, peEnable),
                   "QZ_DISPOUT_HdmiSetAttr(hDispout, eAttrType, (void *)&eEnable) return FALSE,return = %d!!\n");
}
// The API writes directly into the caller's variable. Unlike the readers built on read_u32, there
// is no local buffer that keeps the old value on failure.
QZ_U32 QZ_DEMO_DISPOUT_GetAudioMute(QZ_HANDLE hDispout, QZ_U32* penAudioMute) {
    return CHECKED(QZ_DISPOUT_HdmiGetAttr(hDispout, E_QZ_DISPOUT_HDMI_ATTR_HDMIAUDIOMUTE, penAudioMute),
                   "QZ_DISPOUT_HdmiGetAttr(hDispout, E_QZ_DISPOUT_HDMI_ATTR_HDMIAUDIOMUTE, (void *)penAudioMute) return "
                   "FALSE,return = %d!!\n");
}
// This switch is an 8-bit value, while the audio mute switch above is 32 bits wide. The pointer
// type has to match, because the API receives just an address.
QZ_U32 QZ_DEMO_DISPOUT_SetCecEnable(QZ_HANDLE hDispout, const QZ_U8* peEnable) {
    return CHECKED(QZ_DISPOUT_HdmiSetAttr(hDispout, E_QZ_DISPOUT_HDMI_ATTR_CECENABLE, peEnable),
                   "QZ_DISPOUT_HdmiSetAttr(hDispout, eAttrType, (void *)&eEnable) return FALSE,return = %d!!\n");
}
QZ_U32 QZ_DEMO_DISPOUT_SetAudioSourceFormat(QZ_HANDLE hDispout, const QZ_U32* peFormat) {
    return CHECKED(QZ_DISPOUT_HdmiSetAttr(hDispout, E_QZ_DISPOUT_HDMI_ATTR_AUDIOSOURCEFORMAT, peFormat),
                   "QZ_DISPOUT_HdmiSetAttr(hDispout, eAttrType, (void *)&eAudioSourceFormat) return FALSE,return = %d!!\n");
}
QZ_U32 QZ_DEMO_DISPOUT_Set3DFormat(QZ_HANDLE hDispout, QZ_U32 en3DFormat) {
    return CHECKED(QZ_DISPOUT_HdmiSetAttr(hDispout, E_QZ_DISPOUT_HDMI_ATTR_3DFORMAT, &en3DFormat),
                   "QZ_DISPOUT_HdmiSetAttr(hDispout, E_QZ_DISPOUT_HDMI_ATTR_3DFORMAT, (void *)&en3DFormat) return "
                   "FALSE,return = %d!!\n");
}
// Hands the caller's pointer straight through, as the audio mute reader does.
QZ_U32 QZ_DEMO_DISPOUT_Get3DFormat(QZ_HANDLE hDispout, QZ_U32* pen3DFormat) {
    return CHECKED(QZ_DISPOUT_HdmiGetAttr(hDispout, E_QZ_DISPOUT_HDMI_ATTR_3DFORMAT, pen3DFormat),
                   "QZ_DISPOUT_HdmiGetAttr(hDispout, E_QZ_DISPOUT_HDMI_ATTR_3DFORMAT, (void *)en3DFormat) return "
                   "FALSE,return = %d!!\n");
}
// This flow, its reader and the teletext flow use the CVBS attribute calls, so their handle should
// come from a CVBS output and not an HDMI one.
QZ_U32 QZ_DEMO_DISPOUT_SetTvSystem(QZ_HANDLE hDispout, QZ_U32 eTVSystem) {
    return CHECKED(QZ_DISPOUT_CvbsSetAttr(hDispout, E_QZ_DISPOUT_CVBS_ATTR_TVSYSTEM, &eTVSystem),
                   "QZ_DISPOUT_CvbsSetAttr(hDispout, E_QZ_DISPOUT_CVBS_ATTR_TVSYSTEM, (void *)&eTVSystem) return "
                   "FALSE,return = %d!!\n");
}
QZ_U32 QZ_DEMO_DISPOUT_GetTvSystem(QZ_HANDLE hDispout, QZ_U32* peTVSystem) {
    return CHECKED(QZ_DISPOUT_CvbsGetAttr(hDispout, E_QZ_DISPOUT_CVBS_ATTR_TVSYSTEM, peTVSystem),
                   "QZ_DISPOUT_CvbsGetAttr(hDispout, E_QZ_DISPOUT_CVBS_ATTR_TVSYSTEM, (void *)eTVSystem) return "
                   "FALSE,return = %d!!\n");
}
// Wraps the buffer description in a structure. The data itself is not copied here, so the buffer
// must stay valid at least for the duration of the call. Length and count are passed on unchecked.
QZ_U32 QZ_DEMO_DISPOUT_TtxData(QZ_HANDLE hDispout, const QZ_U8* pu8Data, QZ_U32 u32Length, QZ_U32 u32Count) {
    if (!inited(__func__)) return 3;
    QZ_DISPOUT_TtxData_t ttx{};
    ttx.u16SizeofStructure = sizeof ttx;
    ttx.pu8Data = pu8Data;
    ttx.u32Length = u32Length;
    ttx.u32Count = u32Count;
    return CALL(QZ_DISPOUT_CvbsSetAttr(hDispout, E_QZ_DISPOUT_CVBS_ATTR_TTXDATA, &ttx),
                "QZ_DISPOUT_CvbsSetAttr(hDispout, E_QZ_DISPOUT_CVBS_ATTR_TTXDATA, (void *)&stTtxData) return FALSE,return "
                "= %d!!\n");
}
// A null pType selects attribute 0. What pu32Value must point to depends on that attribute, and it
// is forwarded unchecked.
QZ_U32 QZ_DEMO_DISPOUT_FRC_SetAttr(QZ_HANDLE hDispout, const QZ_U32* pType, void* pu32Value) {
    return CHECKED(QZ_DISPOUT_FRCSetAttr(hDispout, pType ? *pType : 0, pu32Value),
                   "QZ_DISPOUT_FRCSetAttr(hDispout,*(QZ_DISPOUT_FRCAttrType_e*)Type, pu32Value) return FALSE,return = "
                   "%d!!\n");
}
QZ_U32 QZ_DEMO_DISPOUT_UserCmd(QZ_HANDLE hDispout) {
    // The length 7 counts the characters of cmd=100 without the terminating zero; change both
    // together.
    return CHECKED(QZ_DISPOUT_UserCmd(hDispout, 100, "cmd=100", 7),
                   "QZ_DISPOUT_UserCmd(hDispout, 100, (void *)\"cmd=100\",7) return FALSE,return = %d!!\n");
}
QZ_U32 QZ_DEMO_DISPOUT_PowerOn(QZ_HANDLE hDispout) {
    return CHECKED(QZ_DISPOUT_PowerOn(hDispout), "QZ_DISPOUT_PowerOn(hDispout) return FALSE,return = %d!!\n");
}
QZ_U32 QZ_DEMO_DISPOUT_PowerOff(QZ_HANDLE hDispout) {
    return CHECKED(QZ_DISPOUT_PowerOff(hDispout), "QZ_DISPOUT_PowerOff(hDispout) return FALSE,return = %d!!\n");
}
QZ_U32 QZ_DEMO_DISPOUT_ConnectInput(QZ_HANDLE hDispout, QZ_HANDLE hInput) {
    return CHECKED(QZ_DISPOUT_ConnectInput(hDispout, hInput),
                   "QZ_DISPOUT_ConnectInput(hDispout,hInput) return FALSE,return = %d!!\n");
}
QZ_U32 QZ_DEMO_DISPOUT_ConnectDisplay(QZ_HANDLE hDispout, QZ_HANDLE hDisplay) {
    return CHECKED(QZ_DISPOUT_ConnectDisplay(hDispout, hDisplay),
                   "QZ_DISPOUT_ConnectDisplay(hDispout,hInput) return FALSE,return = %d!!\n");
}
QZ_U32 QZ_DEMO_DISPOUT_ConnectWindow(QZ_HANDLE hDispout, QZ_HANDLE hWindow) {
    return CHECKED(QZ_DISPOUT_ConnectWindow(hDispout, hWindow),
                   "QZ_DISPOUT_ConnectWindow(hDispout,hInput) return FALSE,return = %d!!\n");
}
QZ_U32 QZ_DEMO_DISPOUT_EnableMute(QZ_HANDLE hDispout, const QZ_U32* pu32MuteFlag) {
    // A null flag pointer is sent as 0; DisableMute treats its pointer in the same way.
    return CHECKED(QZ_DISPOUT_EnableMute(hDispout, pu32MuteFlag ? *pu32MuteFlag : 0),
                   "QZ_DISPOUT_EnableMute(hDispout, *pu32MuteFlag) return FALSE,return = %d!!\n");
}
QZ_U32 QZ_DEMO_DISPOUT_DisableMute(QZ_HANDLE hDispout, const QZ_U32* pu32MuteFlag) {
    return CHECKED(QZ_DISPOUT_DisableMute(hDispout, pu32MuteFlag ? *pu32MuteFlag : 0),
                   "QZ_DISPOUT_DisableMute(hDispout, *pu32MuteFlag) return FALSE,return = %d!!\n");
}
// Uses the same API command 0 as the debug level flow, with bAll in the place of the level.
QZ_U32 QZ_DEMO_DISPOUT_DumpInfo(QZ_U32 bAll) {
    return CHECKED(QZ_DISPOUT_SetDebug(0, bAll),
                   "QZ_DISPOUT_SetDebug(QZ_DBG_CMD_SET_LEVEL ,(QZ_U32)bAll) return FALSE,return = %d!!\n");
}
QZ_U32 QZ_DEMO_DISPOUT_GetDeviceIdList(QZ_U32 eDeviceType, QZ_DISPOUT_DeviceIdList_t* pDeviceidlist) {
    return CHECKED_NL(QZ_DISPOUT_GetDeviceIdList(eDeviceType, pDeviceidlist),
                      "QZ_DISPOUT_GetDeviceIdList(eDeviceType,pDeviceidlist) return FALSE,return = %d!!\n");
}

// Has no init check, so the level can be set before Init. An unsupported level prints a message
// and returns 0 without calling the API, and so leaves the last result unchanged.
QZ_U32 QZ_DEMO_DISPOUT_SetDebug(const QZ_U32* peDebugLevel) {
    static const char* const kLevels[] = {"none", "error", "warning", "information", "all"};
    // A null pointer becomes a value above 4 and takes the unsupported path, so it is not mistaken
    // for level 0.
    QZ_U32 level = peDebugLevel ? *peDebugLevel : 0xFFFFFFFFu;
    // The limit is the last index of kLevels, so a new name needs a new limit too. Level 2, for
    // instance, prints warning.
    if (level > 4) {
        std::puts("unsupport debug mode");
        return 0;
    }
    std::printf("DBG: %s\n", kLevels[level]);
    return CALL(QZ_DISPOUT_SetDebug(0, level),
                "QZ_DISPOUT_SetDebug(QZ_DBG_CMD_SET_LEVEL ,eDebugLevel) return FALSE,return = %d!!\n");
}

QZ_U32 QZ_DEMO_DISPOUT_Help(void) {
    std::puts("---------------------------------- DISPOUT Help ------------------------------------");
    std::puts("1. Set debug level:");
    std::puts("\tUsage: QZ_DISPOUT_DBG [debug level]");
    std::puts("");
    std::puts("2. Dump DISOPUT resource information:");
    std::puts("\tUsage: QZ_DISPOUT_Dump");
    std::puts("");
    return 0;
}

// The monitor thread does nothing yet; it is detached so that nothing is left to join.
QZ_U32 QZ_DEMO_DISPOUT_MonitorStatus(void* pArg) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    (void)pthread_attr_setstacksize(&attr, 512);  // below the minimum: refused, the default stays
    pthread_t thread;
    // A failed creation is not reported: the flow returns 0 in both cases. Detaching happens just
    // after a success, since the thread variable has no defined value otherwise.
    if (pthread_create(&thread, &attr, MonitorThread, pArg) == 0) pthread_detach(thread);
    pthread_attr_destroy(&attr);
    return 0;
}

// Brings up the IIC bus, sends the image path through the HDMI attribute and takes the bus down
// again. IIC failures print their own red line and return 3 without a verdict or a change to the
// last result; the attribute call is judged as usual.
QZ_U32 QZ_DEMO_DISPOUT_UpgradeImage(QZ_HANDLE hDispout, const char* FilePath) {
    if (!inited(__func__)) return 3;
    QZ_IIC_InitParams_t init{};
    init.u16SizeofStructure = sizeof init;
    if (QZ_IIC_Init(&init) != QZ_OK) {
        std::printf("\033[31m %s(%d)[ERROR]QZ_IIC_Init fail.\033[m\n", __func__, __LINE__);
        return 3;
    }
    QZ_IIC_OpenParams_t open{};
    open.u16SizeofStructure = sizeof open;
    open.u32GroupId = 40;
    QZ_HANDLE hIic = QZ_INVALID_HANDLE;
    if (QZ_IIC_Open(&open, &hIic) != QZ_OK) {
        std::printf("\033[31m %s(%d)[ERROR]QZ_IIC_Open fail.\033[m\n", __func__, __LINE__);
        // Undoes the Init above, because the later clean-up is not reached from here.
        QZ_IIC_DeInit();
        return 3;
    }
    const char* path = FilePath ? FilePath : "";
    // The printed length includes the terminating zero, so a path of five characters shows 6.
    std::printf("%s[%d] FilePath = %s, len = %d \n", __func__, __LINE__, path, static_cast<int>(std::strlen(path) + 1));
    // The result is held back instead of returned at once, so that the bus can be released first.
    QZ_U32 r = CALL(QZ_DISPOUT_HdmiSetAttr(hDispout, E_QZ_DISPOUT_HDMI_ATTR_UPGRADE_IMAGE, path),
                    "QZ_DISPOUT_HdmiSetAttr(hDispout, E_QZ_DISPOUT_HDMI_ATTR_UPGRADE_IMAGE, (void *)FilePath) return "
                    "FALSE,return = %d!!\n");
    // The bus is given back on the failing path too.
    if (QZ_IIC_Close(hIic) != QZ_OK) {
        std::printf("\033[31m %s(%d)[ERROR]QZ_IIC_Close fail.\033[m\n", __func__, __LINE__);
        // A failed upgrade takes precedence over the close failure; 3 is returned when the upgrade
        // itself had succeeded.
        return r ? r : 3;
    }
    if (QZ_IIC_DeInit() != QZ_OK) {
        std::printf("\033[31m %s(%d)[ERROR]QZ_IIC_DeInit fail.\033[m\n", __func__, __LINE__);
        return r ? r : 3;
    }
    return r;
}

// Init followed by Open. If Open fails, the module stays initialised, so another attempt goes
// straight to Open.
QZ_U32 QZ_DEMO_DISPOUT_InstallEnv(QZ_U32 eDeviceType, QZ_U32 u32DeviceId, QZ_HANDLE* phDispout) {
    QZ_U32 r = QZ_DEMO_DISPOUT_Init();
    if (r == 0) r = QZ_DEMO_DISPOUT_Open(phDispout, &eDeviceType, &u32DeviceId);
    return r;
}

// Works in the reverse order of InstallEnv. A failed Close is returned and DeInit is then skipped,
// which leaves the module initialised for another try.
QZ_U32 QZ_DEMO_DISPOUT_UninstallEnv(QZ_HANDLE hDispout) {
    QZ_U32 r = QZ_DEMO_DISPOUT_Close(hDispout);
    if (r == 0) r = QZ_DEMO_DISPOUT_DeInit();
    return r;
}

QZ_U32 QZ_DEMO_DISPOUT_CloseDeinit(void) { return 0; }

// ---------------------------------------------------------------- panel and backlight

QZ_U32 QZ_DEMO_DISPOUT_SetBacklight(QZ_HANDLE hDispout, QZ_U8 bEnable) {
    // The panel flows follow the same pattern as the HDMI ones but use the panel attribute calls,
    // so the handle should belong to a panel output.
    return CHECKED(QZ_DISPOUT_PanelSetAttr(hDispout, E_QZ_DISPOUT_PANEL_ATTR_BACKLIGHT, &bEnable),
                   "QZ_DISPOUT_PanelSetAttr(hDispout, E_QZ_DISPOUT_PANEL_ATTR_BACKLIGHT, (void *)&bEnable) return "
                   "FALSE,return = %d!!\n");
}
// The API fills the caller's byte directly; the pointer is not checked here.
QZ_U32 QZ_DEMO_DISPOUT_GetBacklight(QZ_HANDLE hDispout, QZ_U8* pbEnable) {
    return CHECKED(QZ_DISPOUT_PanelGetAttr(hDispout, E_QZ_DISPOUT_PANEL_ATTR_BACKLIGHT, pbEnable),
                   "QZ_DISPOUT_PanelGetAttr(hDispout, E_QZ_DISPOUT_PANEL_ATTR_BACKLIGHT, (void *)bEnable) return "
                   "FALSE,return = %d!!\n");
}
QZ_U32 QZ_DEMO_DISPOUT_SetVCC(QZ_HANDLE hDispout, QZ_U8 bEnable) {
    return CHECKED(QZ_DISPOUT_PanelSetAttr(hDispout, E_QZ_DISPOUT_PANEL_ATTR_VCC, &bEnable),
                   "QZ_DISPOUT_PanelSetAttr(hDispout, E_QZ_DISPOUT_PANEL_ATTR_VCC, (void *)&bEnable) return FALSE,return "
                   "= %d!!\n");
}
QZ_U32 QZ_DEMO_DISPOUT_GetVCC(QZ_HANDLE hDispout, QZ_U8* pbEnable) {
    return CHECKED(QZ_DISPOUT_PanelGetAttr(hDispout, E_QZ_DISPOUT_PANEL_ATTR_VCC, pbEnable),
                   "QZ_DISPOUT_PanelGetAttr(hDispout, E_QZ_DISPOUT_PANEL_ATTR_VCC, (void *)bEnable) return FALSE,return = "
                   "%d!!\n");
}
QZ_U32 QZ_DEMO_DISPOUT_SetPanelOutputMode(QZ_HANDLE hDispout, QZ_U32 eOutputMode) {
    return CHECKED(QZ_DISPOUT_PanelSetAttr(hDispout, E_QZ_DISPOUT_PANEL_ATTR_OUTPUTMODE, &eOutputMode),
                   "QZ_DISPOUT_PanelSetAttr(hDispout, E_QZ_DISPOUT_PANEL_ATTR_OUTPUTMODE, (void *)&eOutputMode) return "
                   "FALSE,return = %d!!\n");
}
QZ_U32 QZ_DEMO_DISPOUT_GetPanelOutputMode(QZ_HANDLE hDispout, QZ_U32* peOutputMode) {
    return CHECKED(QZ_DISPOUT_PanelGetAttr(hDispout, E_QZ_DISPOUT_PANEL_ATTR_OUTPUTMODE, peOutputMode),
                   "QZ_DISPOUT_PanelGetAttr(hDispout, E_QZ_DISPOUT_PANEL_ATTR_OUTPUTMODE, (void *)eOutputMode) return "
                   "FALSE,return = %d!!\n");
}
// Reads the attribute that SetBacklightValue writes after scaling. Nothing here converts the
// result back to a level from 0 to 255.
QZ_U32 QZ_DEMO_DISPOUT_GetBacklightValue(QZ_HANDLE hDispout, QZ_U32* pu32Value) {
    return CHECKED(QZ_DISPOUT_PanelGetAttr(hDispout, E_QZ_DISPOUT_PANEL_ATTR_BACKLIGHT_VALUE, pu32Value),
                   "QZ_DISPOUT_PanelGetAttr(hDispout, E_QZ_DISPOUT_PANEL_ATTR_BACKLIGHT_VALUE, (void *)pu32Value) return "
                   "FALSE,return = %d!!\n");
}

// Takes a level from 0 to 255 and not a PWM value. It reads the panel's PWM range, scales the
// level into it and writes the result. With a range of 100 to 1000, level 255 writes 1000 and
// level 0 writes 100.
QZ_U32 QZ_DEMO_DISPOUT_SetBacklightValue(QZ_HANDLE hDispout, QZ_U32 u32Level) {
    if (!inited(__func__)) return 3;
    QZ_DISPOUT_PwmRange_t range{};
    range.u16SizeofStructure = sizeof range;
    QZ_U32 r = CALL(QZ_DISPOUT_PanelGetAttr(hDispout, E_QZ_DISPOUT_PANEL_ATTR_PWM_RANGE, &range),
                    "QZ_DISPOUT_PanelGetAttr(hDispout, E_QZ_DISPOUT_PANEL_ATTR_PWM_RANGE, (void *)&stPwmRange) return "
                    "FALSE,return = %d!!\n");
    // Without a range there is nothing to scale into, so the backlight stays as it is.
    if (r != 0) return r;
    QZ_U32 u32RealPwmValue = 0;
    if (!qz_dispout_backlight_value(range.u32MinPwmValue, range.u32MaxPwmValue, u32Level, &u32RealPwmValue)) {
        std::printf("PWM range [%u, %u] has its maximum below its minimum!!\n", range.u32MinPwmValue,
                    range.u32MaxPwmValue);
        // No API call failed at this point, so the verdict is given directly; the last result
        // still shows the successful range read.
        DO_FAIL(__func__);
        return 3;
    }
    return CALL(QZ_DISPOUT_PanelSetAttr(hDispout, E_QZ_DISPOUT_PANEL_ATTR_BACKLIGHT_VALUE, &u32RealPwmValue),
                "QZ_DISPOUT_PanelSetAttr(hDispout, E_QZ_DISPOUT_PANEL_ATTR_BACKLIGHT_VALUE, (void *)&u32RealPwmValue) "
                "return FALSE,return = %d!!\n");
}

// Sends enable, span and step together. They are narrowed to 8, 16 and 16 bits, so they have to
// fit: an enable of 256 would become 0 and a span of 65537 would become 1.
QZ_U32 QZ_DEMO_DISPOUT_SetPanelSsc(QZ_HANDLE hDispout, QZ_U32 u32Enable, QZ_U32 u32Span, QZ_U32 u32Step) {
    if (!inited(__func__, true)) return 3;
    QZ_DISPOUT_PanelSsc_t ssc{};
    ssc.u16SizeofStructure = sizeof ssc;
    ssc.bSscEnable = static_cast<QZ_U8>(u32Enable);
    ssc.u16SscSpan = static_cast<QZ_U16>(u32Span);
    ssc.u16SscStep = static_cast<QZ_U16>(u32Step);
    return CALL(QZ_DISPOUT_PanelSetAttr(hDispout, E_QZ_DISPOUT_PANEL_ATTR_LVDS_SSC, &ssc),
                "QZ_DISPOUT_PanelSetAttr(hDispout, E_QZ_DISPOUT_PANEL_ATTR_LVDS_SSC, (void *)&stPanelSsc) return "
                "FALSE,return = %d!!\n");
}
// Outputs are optional and are written after a successful read. Their widths match the structure,
// so nothing is narrowed here.
QZ_U32 QZ_DEMO_DISPOUT_GetPanelSsc(QZ_HANDLE hDispout, QZ_U8* pbEnable, QZ_U16* pu16Span, QZ_U16* pu16Step) {
    if (!inited(__func__, true)) return 3;
    QZ_DISPOUT_PanelSsc_t ssc{};
    ssc.u16SizeofStructure = sizeof ssc;
    QZ_U32 r = CALL(QZ_DISPOUT_PanelGetAttr(hDispout, E_QZ_DISPOUT_PANEL_ATTR_LVDS_SSC, &ssc),
                    "QZ_DISPOUT_PanelGetAttr(hDispout, E_QZ_DISPOUT_PANEL_ATTR_LVDS_SSC, (void *)&stPanelSsc) return "
                    "FALSE,return = %d!!\n");
    if (r == 0) {
        if (pbEnable) *pbEnable = ssc.bSscEnable;
        if (pu16Span) *pu16Span = ssc.u16SscSpan;
        if (pu16Step) *pu16Step = ssc.u16SscStep;
    }
    return r;
}
QZ_U32 QZ_DEMO_DISPOUT_SetPanelSscDisable(QZ_HANDLE hDispout) {
    // The attribute is a disable switch, so 1 turns it on; the API takes its address, hence the
    // variable.
    QZ_U8 bSscDisable = 1;
    return CHECKED_NL(QZ_DISPOUT_PanelSetAttr(hDispout, E_QZ_DISPOUT_PANEL_ATTR_SSC_DISABLE, &bSscDisable),
                      "QZ_DISPOUT_PanelSetAttr(hDispout, E_QZ_DISPOUT_PANEL_ATTR_SSC_DISABLE, (void *)&bSscDisable) "
                      "return FALSE,return = %d!!\n");
}
// Sends one 16-bit value on its own, without the enable flag and step that SetPanelSsc always
// sends along.
QZ_U32 QZ_DEMO_DISPOUT_SetPanelSscFrequency(QZ_HANDLE hDispout, QZ_U16 u16SscSpan) {
    return CHECKED_NL(QZ_DISPOUT_PanelSetAttr(hDispout, E_QZ_DISPOUT_PANEL_ATTR_SSC_FREQUENCY, &u16SscSpan),
                      "QZ_DISPOUT_PanelSetAttr(hDispout, E_QZ_DISPOUT_PANEL_ATTR_SSC_FREQUENCY, (void *)&u16SscSpan) "
                      "return FALSE,return = %d!!\n");
}
// The counterpart for the step, sent under the ratio attribute.
QZ_U32 QZ_DEMO_DISPOUT_SetPanelSscRatio(QZ_HANDLE hDispout, QZ_U16 u16SscStep) {
    return CHECKED_NL(QZ_DISPOUT_PanelSetAttr(hDispout, E_QZ_DISPOUT_PANEL_ATTR_SSC_RATIO, &u16SscStep),
                      "QZ_DISPOUT_PanelSetAttr(hDispout, E_QZ_DISPOUT_PANEL_ATTR_SSC_RATIO, (void *)&u16SscStep) return "
                      "FALSE,return = %d!!\n");
}
// Either output may be null, for a caller that needs just one dimension. On failure both keep
// their old values.
QZ_U32 QZ_DEMO_DISPOUT_GetPanelInfo(QZ_HANDLE hDispout, QZ_U16* pu16Width, QZ_U16* pu16Height) {
    if (!inited(__func__)) return 3;
    QZ_DISPOUT_PanelInfo_t info{};
    info.u16SizeofStructure = sizeof info;
    QZ_U32 r = CALL(QZ_DISPOUT_PanelGetAttr(hDispout, E_QZ_DISPOUT_PANEL_ATTR_PANEL_INFO, &info),
                    "QZ_DISPOUT_PanelGetAttr(hDispout, E_QZ_DISPOUT_PANEL_ATTR_PANEL_INFO, (void *)&stPanelInfo) return "
                    "FALSE,return = %d!!\n");
    if (r == 0) {
        if (pu16Width) *pu16Width = info.u16Width;
        if (pu16Height) *pu16Height = info.u16Height;
    }
    return r;
}
// The maximum comes first in the parameters, while qz_dispout_backlight_value takes the minimum
// first. Both are QZ_U32, so the compiler does not notice a swap.
QZ_U32 QZ_DEMO_DISPOUT_GetPwmRange(QZ_HANDLE hDispout, QZ_U32* pu32Max, QZ_U32* pu32Min) {
    if (!inited(__func__)) return 3;
    QZ_DISPOUT_PwmRange_t range{};
    range.u16SizeofStructure = sizeof range;
    QZ_U32 r = CALL(QZ_DISPOUT_PanelGetAttr(hDispout, E_QZ_DISPOUT_PANEL_ATTR_PWM_RANGE, &range),
                    "QZ_DISPOUT_PanelGetAttr(hDispout, E_QZ_DISPOUT_PANEL_ATTR_PWM_RANGE, (void *)&stPwmRange) return "
                    "FALSE,return = %d!!\n");
    if (r == 0) {
        if (pu32Max) *pu32Max = range.u32MaxPwmValue;
        if (pu32Min) *pu32Min = range.u32MinPwmValue;
    }
    return r;
}
// The structure goes to the API exactly as the caller prepared it, so any field the API expects to
// be set beforehand is up to the caller.
QZ_U32 QZ_DEMO_DISPOUT_GetPwm(QZ_HANDLE hDispout, QZ_DISPOUT_PwmSetting_t* pstPwmSetting) {
    return CHECKED(QZ_DISPOUT_PanelGetAttr(hDispout, E_QZ_DISPOUT_PANEL_ATTR_PWM_SETTING, pstPwmSetting),
                   "QZ_DISPOUT_PanelGetAttr(hDispout, E_QZ_DISPOUT_PANEL_ATTR_PWM_SETTING, (void *)pstPwmSetting) return "
                   "FALSE,return = %d!!\n");
}

// Programs the PWM module directly and does not use the output handle, yet still requires the
// display output to be initialised. PWM failures give a verdict and return 3; the module's own
// error code is not passed on or kept as the last result.
QZ_U32 QZ_DEMO_DISPOUT_SetPwm(QZ_HANDLE hDispout, const QZ_DISPOUT_PwmSetting_t* pstPwmSetting) {
    (void)hDispout;
    if (!inited(__func__)) return 3;
    if (!pstPwmSetting) {
        DO_FAIL(__func__);
        return 3;
    }
    QZ_PWM_Attr_t attr{};
    attr.u16SizeofStructure = sizeof attr;
    attr.u32PWMPeriod = pstPwmSetting->u32Period;
    attr.u32PWMDuty = pstPwmSetting->u32Duty;
    attr.u32PWMShift = pstPwmSetting->u32Shift;
    attr.u16PWMDiv = pstPwmSetting->u16Div;
    // The polarity is fixed here and not taken from the caller's setting; the other fields around
    // it are copied.
    attr.bPolarity = 1;
    attr.bVdben = pstPwmSetting->bVdben;
    attr.bRsten = pstPwmSetting->bResetEn;
    attr.bDben = pstPwmSetting->bDben;
    QZ_PWM_InitParams_t init{};
    init.u16SizeofStructure = sizeof init;
    init.u32Param = 4;
    if (QZ_PWM_Init(&init) != QZ_OK) {
        DO_FAIL(__func__);
        return 3;
    }
    QZ_HANDLE hPwm = QZ_INVALID_HANDLE;
    if (QZ_PWM_GetHandle(E_QZ_PWM_CHANNEL_0, &hPwm) != QZ_OK) {
        DO_FAIL(__func__);
        // The PWM module was initialised above, so this early exit has to shut it down itself.
        QZ_PWM_DeInit();
        return 3;
    }
    // Remembers a failed write so that DeInit still runs before the flow returns.
    bool failed = false;
    if (QZ_PWM_SetAttr(hPwm, 0xFF, &attr) != QZ_OK) {
        DO_FAIL(__func__);
        failed = true;
    }
    if (QZ_PWM_DeInit() != QZ_OK) {
        DO_FAIL(__func__);
        // A failure here returns 3 whether or not the write worked. If both fail, two verdicts
        // appear, told apart by their lines.
        return 3;
    }
    return failed ? 3 : 0;
}

// Switches panels by closing the current output and opening a panel output with the new id. There
// is no init check, so before Init the API's own answer decides. Afterwards the caller must use
// the handle stored in phDispout and drop other copies of the old one.
QZ_U32 QZ_DEMO_DISPOUT_ChangePanelId(QZ_HANDLE* phDispout, QZ_U32 u32PanelId) {
    QZ_HANDLE old = phDispout ? *phDispout : QZ_INVALID_HANDLE;
    QZ_U32 r = CALL(QZ_DISPOUT_Close(old), "QZ_DISPOUT_Close(hDispout) return FALSE,return = %d!!\n");
    // When Close fails, the caller's handle is left as it was and no new output is opened.
    if (r != 0) return r;
    if (phDispout) *phDispout = QZ_INVALID_HANDLE;  // the old value is closed now
    QZ_DISPOUT_OpenParams_t open{};
    open.u8SizeofStructure = sizeof open;
    open.eType = E_QZ_DISPOUT_DEVICE_PANEL;
    open.u32DeviceId = u32PanelId;
    // Opening into a local variable keeps the caller's handle at QZ_INVALID_HANDLE if Open fails,
    // whatever the API may have written.
    QZ_HANDLE hNew = QZ_INVALID_HANDLE;
    r = CALL(QZ_DISPOUT_Open(&open, &hNew), "QZ_DISPOUT_Open(&stOpenParams,&hDispout) return FALSE,return = %d!!\n");
    if (r == 0 && phDispout) *phDispout = hNew;
    return r;
}
