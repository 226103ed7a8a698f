// PWM demo: the waveform test, the auto test and the console commands.
#include "board/qz_demo_pwm.h"

#include <cstdio>

#include "board/qz_demo_handle_family.h"

namespace blk = qz_demo_blocks;

// tables() holds this byte by address, so the level written by
// QZ_DEMO_SCRIPT_PWM_SetDemoDebugLevel needs no second copy to be kept in step.
QZ_U8 _u8PwmDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
// Index n belongs to channel n in all three arrays: the open, get and duplicate commands each
// write their own array, so one channel can hold three handles at once. The waveform test uses a
// local handle and leaves them alone.
QZ_HANDLE _hPWMOpen[QZ_DEMO_PWM_SLOTS];
QZ_HANDLE _hPWMGet[QZ_DEMO_PWM_SLOTS];
QZ_HANDLE _hPWMDup[QZ_DEMO_PWM_SLOTS];
QZ_U32 _u32PWMGetCnt[QZ_DEMO_PWM_SLOTS];
QZ_U32 _u32PWMDupCnt[QZ_DEMO_PWM_SLOTS];

namespace {
const char kTag[] = "qz_demo_pwm";

// Built once, on the first call, from the addresses of the globals above rather than copies of
// them. The initialisers go by position, so they have to follow the field order of Tables, with
// the nullptr keeping its place.
const qz_demo_family::Tables& tables() {
    static const qz_demo_family::Tables t{kTag,    &_u8PwmDemoDbgLevel, QZ_DEMO_PWM_SLOTS, _hPWMOpen,   _hPWMGet,
                                          _hPWMDup, nullptr,            _u32PWMGetCnt,     _u32PWMDupCnt};
    return t;
}
constexpr qz_demo_family::CloseRule kClose{false, qz_demo_family::InvalidClose::Error};

// The braces zero the whole record first, so a field not named here reaches the library as 0 and
// not as stack residue.
QZ_PWM_OpenParams_t open_record(QZ_U32 channel) {
    QZ_PWM_OpenParams_t r{};
    r.u16SizeofStructure = sizeof r;
    r.ePWMChannel = channel;
    return r;
}
}  // namespace

// ---------------------------------------------------------------- the test

QZ_U32 DEMO_PWM_main(QZ_U32 u32Channel, QZ_U8 bOen) {
    // The calls run in a fixed order: init, open, set, close, deinit. A failing one prints its
    // verdict with its own line number and ends the test with 0, so the printed line tells which
    // step failed.
    const char* fn = "DEMO_PWM_main";
    QZ_HANDLE hPwm = QZ_INVALID_HANDLE;
    QZ_PWM_Attr_t attr{};
    // The duty is about half the period: 0x7FFF of 0xFFFF is 32767 of 65535. Shift, divider and
    // the flags stay 0 from the braces, apart from bOen, which the caller gives.
    attr.u32PWMPeriod = 0xFFFF;
    attr.u32PWMDuty = 0x7FFF;
    QZ_PWM_InitParams_t init{};
    init.u16SizeofStructure = sizeof init;
    init.u32Param = 3;
    if (QZ_PWM_Init(&init) != QZ_OK) {
        blk::verdict(false, kTag, __LINE__, fn);
        return 0;
    }
    QZ_PWM_OpenParams_t open = open_record(u32Channel);
    if (QZ_PWM_Open(&open, &hPwm) != QZ_OK) {
        blk::verdict(false, kTag, __LINE__, fn);
        return 0;
    }
    attr.u16SizeofStructure = sizeof attr;
    attr.bOen = bOen;
    // Printed before the attributes are set, so the values are on the console even if the call is
    // refused.
    std::printf("The demo will open PWM %d channel as following arguements : \n", static_cast<int>(u32Channel));
    std::printf("u32PWMPeriod = 0x%x\n", attr.u32PWMPeriod);
    std::printf("u32PWMDuty   = 0x%x\n", attr.u32PWMDuty);
    std::printf("u32PWMShift  = 0x%x\n", attr.u32PWMShift);
    std::printf("u32PWMDiv    = 0x%x\n", attr.u16PWMDiv);
    std::printf("bPolarity    = %d\n", attr.bPolarity);
    std::printf("bVdben       = %d\n", attr.bVdben);
    std::printf("bRsten       = %d\n", attr.bRsten);
    std::printf("bDben        = %d\n", attr.bDben);
    std::printf("bOen         = %d\n", attr.bOen);
    if (QZ_PWM_SetAttr(hPwm, QZ_PWM_ATTR_ALL, &attr) != QZ_OK) {
        blk::verdict(false, kTag, __LINE__, fn);
        return 0;
    }
    if (QZ_PWM_Close(hPwm) != QZ_OK) {
        blk::verdict(false, kTag, __LINE__, fn);
        return 0;
    }
    if (QZ_PWM_DeInit() != QZ_OK) {
        blk::verdict(false, kTag, __LINE__, fn);
        return 0;
    }
    // Reached only when all five library calls returned QZ_OK.
    blk::verdict(true, kTag, __LINE__, fn);
    return 1;
}

// Only the low byte of u32Oen survives: 0x101 arrives as 1, while 0x100 arrives as 0.
QZ_U32 QZ_DEMO_PWM_TEST(QZ_U32 u32Channel, QZ_U32 u32Oen) {
    return DEMO_PWM_main(u32Channel, static_cast<QZ_U8>(u32Oen & 0xFF));
}

QZ_U32 Auto_Test_PWM_main(void) { return DEMO_PWM_main(E_QZ_PWM_CHANNEL_1, 0); }

void QZ_DEMO_SCRIPT_PWM_VariableInit(void) { tables().reset(); }

// ---------------------------------------------------------------- console commands

QZ_U32 QZ_DEMO_SCRIPT_PWM_Init(void) {
    // u32Param stays 0 here, unlike in the waveform test, which passes 3.
    QZ_PWM_InitParams_t stInitParams{};
    stInitParams.u16SizeofStructure = sizeof stInitParams;
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PWM_Init(&stInitParams)", QZ_PWM_Init(&stInitParams));
}

QZ_U32 QZ_DEMO_SCRIPT_PWM_DeInit(void) {
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PWM_DeInit()", QZ_PWM_DeInit());
}

QZ_U32 QZ_DEMO_SCRIPT_PWM_Open(QZ_U32 u32Index, QZ_U8 bGetHandleIfOpenFail) {
    // The index has to pass this check before anything subscripts an array with it; a refused
    // index ends the command with 0. The other commands that take an index begin the same way.
    if (!tables().slot_ok(u32Index, __FUNCTION__, __LINE__)) return 0;
    // open_into receives two ways to fill the same slot, a fresh open and a lookup of the
    // channel's handle, plus the caller's flag. The text at the end names the lookup call.
    return tables().open_into(
        __FUNCTION__, __LINE__, u32Index, bGetHandleIfOpenFail,
        [u32Index](QZ_HANDLE* slot) {
            QZ_PWM_OpenParams_t stOpenParams = open_record(u32Index);
            return QZ_PWM_Open(&stOpenParams, slot);
        },
        [u32Index](QZ_HANDLE* slot) { return QZ_PWM_GetHandle(static_cast<QZ_PWM_Channel_e>(u32Index), slot); },
        "QZ_PWM_GetHandle(stOpenParams.ePWMChannel, &_hPWMOpen[u32Index])");
}

QZ_U32 QZ_DEMO_SCRIPT_PWM_Close(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    if (!tables().slot_ok(u32Index, __FUNCTION__, __LINE__)) return 0;
    return tables().close(__FUNCTION__, __LINE__, u32Index, eHandleType, kClose,
                          [](QZ_HANDLE h) { return QZ_PWM_Close(h); });
}

QZ_U32 QZ_DEMO_SCRIPT_PWM_GetHandle(QZ_U32 u32Index) {
    if (!tables().slot_ok(u32Index, __FUNCTION__, __LINE__)) return 0;
    // The slot and its counter go in as addresses, so the helper works on the globals themselves
    // and both must use the same index.
    return tables().take(
        __FUNCTION__, __LINE__, &_hPWMGet[u32Index], &_u32PWMGetCnt[u32Index],
        [u32Index](QZ_HANDLE* slot) { return QZ_PWM_GetHandle(static_cast<QZ_PWM_Channel_e>(u32Index), slot); },
        "QZ_PWM_GetHandle((QZ_PWM_Channel_e)(u32Index), &_hPWMGet[u32Index])", true);
}

QZ_U32 QZ_DEMO_SCRIPT_PWM_DupHandle(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_BOOL bStrongRef) {
    if (!tables().slot_ok(u32Index, __FUNCTION__, __LINE__)) return 0;
    // The source handle is picked before the call and captured by value; the duplicate goes to its
    // own array, so the source slot is not overwritten.
    QZ_HANDLE hPwm = tables().chosen(u32Index, eHandleType, __FUNCTION__, __LINE__);
    return tables().take(
        __FUNCTION__, __LINE__, &_hPWMDup[u32Index], &_u32PWMDupCnt[u32Index],
        [hPwm, bStrongRef](QZ_HANDLE* slot) { return QZ_PWM_DupHandle(hPwm, bStrongRef, slot); },
        "QZ_PWM_DupHandle(hPwm, bStrongRef, &_hPWMDup[u32Index])", true);
}

QZ_U32 QZ_DEMO_SCRIPT_PWM_SetAttr(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32PWMAttr,
                                  QZ_U32 u32Period, QZ_U32 u32Duty, QZ_U32 u32Shift, QZ_U16 u16Div, QZ_BOOL bPolarity,
                                  QZ_BOOL bVdben, QZ_BOOL bRsten, QZ_BOOL bDben) {
    if (!tables().slot_ok(u32Index, __FUNCTION__, __LINE__)) return 0;
    QZ_HANDLE hPwm = tables().chosen(u32Index, eHandleType, __FUNCTION__, __LINE__);
    QZ_PWM_Attr_t stPwmAttrData{};
    stPwmAttrData.u16SizeofStructure = sizeof stPwmAttrData;
    stPwmAttrData.u32PWMPeriod = u32Period;
    stPwmAttrData.u32PWMDuty = u32Duty;
    stPwmAttrData.u32PWMShift = u32Shift;
    stPwmAttrData.u16PWMDiv = u16Div;
    stPwmAttrData.bPolarity = bPolarity;
    stPwmAttrData.bVdben = bVdben;
    stPwmAttrData.bRsten = bRsten;
    stPwmAttrData.bDben = bDben;
    // The output flag is fixed at 0, as the command has no argument for it; DEMO_PWM_main is the
    // way to pass another value.
    stPwmAttrData.bOen = 0;
    // The call is written twice, once as text for the report and once as code, so a change to one
    // needs the same change in the other.
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PWM_SetAttr(hPwm, u32PWMAttr, &stPwmAttrData)",
                          QZ_PWM_SetAttr(hPwm, u32PWMAttr, &stPwmAttrData));
}

QZ_U32 QZ_DEMO_SCRIPT_PWM_SetDebugLevel(QZ_DBG_LEVEL_e ePWMDbgLevel) {
    // This sets the library's level; the demo's own level is the separate byte set by the next
    // command.
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PWM_SetDebug(QZ_DBG_CMD_SET_LEVEL ,ePWMDbgLevel)",
                          QZ_PWM_SetDebug(QZ_DBG_CMD_SET_LEVEL, ePWMDbgLevel));
}

QZ_U32 QZ_DEMO_SCRIPT_PWM_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel) {
    _u8PwmDemoDbgLevel = static_cast<QZ_U8>(eLevel);
    blk::demo_level_set(_u8PwmDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}
