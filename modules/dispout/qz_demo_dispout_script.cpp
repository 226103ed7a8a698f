// The display-output console commands over two output paths.
#include "qz_demo_dispout_script.h"

#include <cstdio>
#include <cstring>

#include "board/qz_demo_handle_family.h"
#include "inputs/qz_demo_afe.h"
#include "inputs/qz_demo_extin_script.h"
#include "qz_demo_dispout.h"
#include "video/qz_demo_video_script.h"

using namespace qz_demo_blocks;

// Each command here works on one of two output paths: it checks the path number, picks a handle
// from that path's open, get or duplicate slot, makes the API call and lets a shared judge turn
// the result into the command's return value. A refused path gives 0 and an attribute the command
// does not handle gives 5. The handle slots, their counters and the values fetched by the read
// commands are globals, so they outlast the command that filled them. Opening fills path 0, and
// the duplicate command copies from the open slot, so opening has to come before it.
QZ_HANDLE _hDispoutOpen[2], _hDispoutGet[2], _hDispoutDup[2];
// Counters handed to the shared helpers together with the get and duplicate slots; the open slots
// have no such array.
QZ_U32 _hDispoutGetCnt[2], _hDispoutDupCnt[2];
// The shared tables hold the address of this variable, not a copy, so a new level counts from the
// next message on.
QZ_U8 _u8DispoutDemoDbgLevel = 1;

// One target per HDMI attribute, so reading one does not overwrite another. A value stays until
// the same attribute is read again.
QZ_U32 _HdmiGetAttrColorType, _HdmiGetAttrDepthType, _HdmiGetAttrOutputMode, _HdmiGetAttr3DStructure,
    _HdmiGetAttrAudioMute;
QZ_DISPOUT_HdmiAudioConfig_t _HdmiGetAttrConfiguratine;
// These two are bytes while their neighbours are 32-bit; the read commands pass their addresses
// untyped, so the widths must fit what the output writes.
QZ_U8 _PanelGetAttrBACKLIGHT, _PanelGetAttrVCC;
QZ_U32 _PanelGetAttrOUTPUTMODE, _PanelGetAttrVALUE;
QZ_DISPOUT_PanelSsc_t _PanelGetAttrSSC;
QZ_DISPOUT_PanelInfo_t _PanelGetAttrINFO;
QZ_U32 _GetTimingType;
QZ_DISPOUT_DeviceInfo_t _GetStatus;

namespace {

constexpr const char* kTag = "qz_demo_dispout";
constexpr qz_demo_family::CloseRule kClose{false, qz_demo_family::InvalidClose::Error};

// Built on the first call and kept. It holds the addresses of the arrays above, so the helpers
// work on those globals directly; the 2 is the number of paths and must match the array sizes.
const qz_demo_family::Tables& tables() {
    static const qz_demo_family::Tables t{kTag,        &_u8DispoutDemoDbgLevel, 2,       _hDispoutOpen, _hDispoutGet,
                                          _hDispoutDup, nullptr,                 _hDispoutGetCnt, _hDispoutDupCnt};
    return t;
}

// Expands to two arguments at the place of use, so messages carry the command's own name and line.
// Inside a helper function the same words would name the helper.
#define FN __FUNCTION__, __LINE__
// Contains a return that leaves the calling command with 0, so it must stand before the first use
// of the index on a slot array.
#define SLOT_OK(i) \
    if (!tables().slot_ok((i), FN)) return 0
// Takes the handle type first and the path second, while the helper behind it wants them the other
// way round.
#define PICK(t, i) tables().chosen((i), (t), FN)

QZ_U32 judge(const char* fn, int line, const char* call, QZ_RESULT r) { return tables().judge(fn, line, call, r); }

// Only reports; the caller still has to return its own code. A long name is cut to the 160-byte
// buffer instead of running past it.
void nonsupport(const char* fn, int line, const char* name, QZ_U32 attr) {
    char text[160];
    std::snprintf(text, sizeof text, "[QZ DEMO ERR ]: %s nonsupport eAttrType%u\n", name, attr);
    err_text(_u8DispoutDemoDbgLevel, fn, line, text);
}

}  // namespace

// The values fetched by the read commands are not part of the tables, so they stay as they are.
void QZ_DEMO_SCRIPT_DISPOUT_VariableInit(void) { tables().reset(); }

QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_Init(void) {
    // Cleared as a whole before the size is set, so the remaining members reach the call as zero.
    QZ_DISPOUT_InitParams_t stDispoutInitParams{};
    stDispoutInitParams.u16SizeofStructure = sizeof stDispoutInitParams;
    return judge(FN, "QZ_DISPOUT_Init(&stDispoutInitParams)", QZ_DISPOUT_Init(&stDispoutInitParams));
}
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_DeInit(void) { return judge(FN, "QZ_DISPOUT_DeInit()", QZ_DISPOUT_DeInit()); }

// Opens the device or, if that is refused, asks for the handle of one already open. The result
// goes to path 0 whatever the device id: opening device 1 also fills slot 0.
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_Open(QZ_DISPOUT_DeviceType_e eDeviceType, QZ_U8 x, QZ_U32 u32DeviceId) {
    QZ_DISPOUT_OpenParams_t open{};
    open.u8SizeofStructure = sizeof open;
    open.eType = eDeviceType;
    open.u32DeviceId = u32DeviceId;
    open.u32Reserved = x;
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    if (QZ_DISPOUT_Open(&open, &h) != QZ_OK) {
        // Only reached when the open call failed, for example because the device is already in
        // use.
        QZ_RESULT r = QZ_DISPOUT_GetHandle(eDeviceType, u32DeviceId, &h);
        // "Not supported" is let through like success, and path 0 then takes what h holds, which
        // started as the invalid handle. Other errors end the command with slot 0 unchanged.
        if (r != QZ_OK && r != QZ_ERR_NOT_SUPPORT)
            return judge(FN, "QZ_DISPOUT_GetHandle(eDeviceType,u32DeviceId,&hDispoutHandle)", r);
    }
    // A handle already on path 0 is given back first, so a second open does not lose it.
    if (_hDispoutOpen[0] != QZ_INVALID_HANDLE && _hDispoutOpen[0] != h) QZ_DISPOUT_Close(_hDispoutOpen[0]);
    // If the fallback returned the very handle already stored, the test above skips the close, so
    // the handle written here is still open.
    _hDispoutOpen[0] = h;
    pass(_u8DispoutDemoDbgLevel, FN);
    return 1;
}

// The type t selects which of the path's slots is meant; the shared helper does the work and gets
// the API call as a lambda, with its text for the messages.
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_Close(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i) {
    SLOT_OK(i);
    return tables().close(FN, i, t, kClose, [](QZ_HANDLE h) { return QZ_DISPOUT_Close(h); },
                          "QZ_DISPOUT_Close(hDispoutHandle)");
}

// The path says where the handle is kept and the device id which output is asked for; the two are
// independent, so device 1 may be kept on path 0. The helper also gets the path's counter.
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_GetHandle(QZ_DISPOUT_DeviceType_e eDeviceType, QZ_U32 u32DeviceId, QZ_U32 u32Path) {
    SLOT_OK(u32Path);
    return tables().take(
        FN, &_hDispoutGet[u32Path], &_hDispoutGetCnt[u32Path],
        [&](QZ_HANDLE* slot) { return QZ_DISPOUT_GetHandle(eDeviceType, u32DeviceId, slot); },
        "QZ_DISPOUT_GetHandle(eDeviceType, u32DeviceId, &(_hDispoutGet[u32DispoutPath]))", true);
}

// The source is the open slot of the same path, so that slot has to be filled first; a handle held
// only in the get slot does not serve here.
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_DupHandle(QZ_U32 u32Path, QZ_U8 bStrongRef) {
    SLOT_OK(u32Path);
    return tables().take(
        FN, &_hDispoutDup[u32Path], &_hDispoutDupCnt[u32Path],
        [&](QZ_HANDLE* slot) { return QZ_DISPOUT_DupHandle(_hDispoutOpen[u32Path], bStrongRef, slot); },
        "QZ_DISPOUT_DupHandle(_hDispoutOpen[u32DispoutPath], bStrongRef, &(_hDispoutDup[u32DispoutPath]))", true);
}

// The attribute parameter has no name because it plays no part. The command number and the length
// go on as given, with a null data pointer.
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_UserCmd(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i, QZ_DISPOUT_HdmiAttrType_e, QZ_U32 u32Cmd, QZ_U32 u32Len) {
    SLOT_OK(i);
    QZ_HANDLE h = PICK(t, i);
    return judge(FN, "QZ_DISPOUT_UserCmd(hDispoutHandle,u32Cmd,pUserParams,u32LengthOfUserParams)",
                 QZ_DISPOUT_UserCmd(h, u32Cmd, nullptr, u32Len));
}

// All attributes share one argument list, and each reads its own place: attribute 0 takes a1, 1
// takes a2, 2 takes a3, 3 takes a4 to a6, 4 takes a7 and 5 takes a8. For attribute 4 with a7 = 6,
// the value sent is 6 and the other arguments are ignored.
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_HdmiSetAttr(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i, QZ_DISPOUT_HdmiAttrType_e eAttr, QZ_U32 a1, QZ_U32 a2,
                                          QZ_U32 a3, QZ_U32 a4, QZ_U32 a5, QZ_U32 a6, QZ_U32 a7, QZ_U32 a8) {
    SLOT_OK(i);
    QZ_HANDLE h = PICK(t, i);
    // Switched on the plain number, so values with no case of their own reach the default.
    switch (static_cast<QZ_U32>(eAttr)) {
        case 0: return judge(FN, "QZ_DISPOUT_HdmiSetAttr(hDispoutHandle,eAttrType,(void *)&u32Arg1)", QZ_DISPOUT_HdmiSetAttr(h, 0, &a1));
        case 1: return judge(FN, "QZ_DISPOUT_HdmiSetAttr(hDispoutHandle,eAttrType,(void *)&u32Arg2)", QZ_DISPOUT_HdmiSetAttr(h, 1, &a2));
        case 2: return judge(FN, "QZ_DISPOUT_HdmiSetAttr(hDispoutHandle,eAttrType,(void *)&u32Arg3)", QZ_DISPOUT_HdmiSetAttr(h, 2, &a3));
        case 3: {
            // Filled by position with a5 ahead of a4: a4 = 1, a5 = 2, a6 = 3 gives 2, 1, 3 after
            // the size and the zero. Reordering the members of the record would silently change
            // what is sent.
            QZ_DISPOUT_HdmiAudioConfig_t stAttrconfig{sizeof(QZ_DISPOUT_HdmiAudioConfig_t), 0, a5, a4, a6};
            return judge(FN, "QZ_DISPOUT_HdmiSetAttr(hDispoutHandle,eAttrType,(void *)&stAttrconfig)",
                         QZ_DISPOUT_HdmiSetAttr(h, 3, &stAttrconfig));
        }
        case 4: return judge(FN, "QZ_DISPOUT_HdmiSetAttr(hDispoutHandle,eAttrType,(void *)&u32Arg7)", QZ_DISPOUT_HdmiSetAttr(h, 4, &a7));
        case 5: return judge(FN, "QZ_DISPOUT_HdmiSetAttr(hDispoutHandle,eAttrType,(void *)&u32Arg8)", QZ_DISPOUT_HdmiSetAttr(h, 5, &a8));
        default: return 5;
    }
}

// Reads into the global that belongs to the attribute; the return value tells only how the call
// went, so the caller looks at the global for the value.
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_HdmiGetAttr(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i, QZ_DISPOUT_HdmiAttrType_e eAttr) {
    SLOT_OK(i);
    QZ_HANDLE h = PICK(t, i);
    switch (static_cast<QZ_U32>(eAttr)) {
        case 0: return judge(FN, "QZ_DISPOUT_HdmiGetAttr(hDispoutHandle,eAttrType,(void *)&_HdmiGetAttrColorType)", QZ_DISPOUT_HdmiGetAttr(h, 0, &_HdmiGetAttrColorType));
        case 1: return judge(FN, "QZ_DISPOUT_HdmiGetAttr(hDispoutHandle,eAttrType,(void *)&_HdmiGetAttrDepthType)", QZ_DISPOUT_HdmiGetAttr(h, 1, &_HdmiGetAttrDepthType));
        case 2: return judge(FN, "QZ_DISPOUT_HdmiGetAttr(hDispoutHandle,eAttrType,(void *)&_HdmiGetAttrOutputMode)", QZ_DISPOUT_HdmiGetAttr(h, 2, &_HdmiGetAttrOutputMode));
        case 3:
            // The size has to be in place before the call, and the zeros keep an older
            // configuration from being taken for a new one if the read fails.
            _HdmiGetAttrConfiguratine = QZ_DISPOUT_HdmiAudioConfig_t{sizeof(QZ_DISPOUT_HdmiAudioConfig_t), 0, 0, 0, 0};
            return judge(FN, "QZ_DISPOUT_HdmiGetAttr(hDispoutHandle,eAttrType,(void *)&_HdmiGetAttrConfiguratine)", QZ_DISPOUT_HdmiGetAttr(h, 3, &_HdmiGetAttrConfiguratine));
        case 4: return judge(FN, "QZ_DISPOUT_HdmiGetAttr(hDispoutHandle,eAttrType,(void *)&_HdmiGetAttr3DStructure)", QZ_DISPOUT_HdmiGetAttr(h, 4, &_HdmiGetAttr3DStructure));
        case 5: return judge(FN, "QZ_DISPOUT_HdmiGetAttr(hDispoutHandle,eAttrType,(void *)&_HdmiGetAttrAudioMute)", QZ_DISPOUT_HdmiGetAttr(h, 5, &_HdmiGetAttrAudioMute));
        default:
            nonsupport(FN, "QZ_DEMO_SCRIPT_DEMO_SCRIPT_DISPOUT_HdmiGetAttr", eAttr);
            return 5;
    }
}

QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_YpbprSetAttr(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i, QZ_DISPOUT_YpbprAttrType_e eAttr) {
    SLOT_OK(i);
    // No value goes with the attribute: the data pointer is null, so only the attribute number
    // reaches the output.
    return judge(FN, "QZ_DISPOUT_YpbprSetAttr(hDispoutHandle,eAttrType,pUserParams)", QZ_DISPOUT_YpbprSetAttr(PICK(t, i), eAttr, nullptr));
}
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_YpbprGetAttr(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i, QZ_DISPOUT_YpbprAttrType_e eAttr) {
    SLOT_OK(i);
    return judge(FN, "QZ_DISPOUT_YpbprGetAttr(hDispoutHandle,eAttrType,pUserParams)", QZ_DISPOUT_YpbprGetAttr(PICK(t, i), eAttr, nullptr));
}

// The unnamed parameters keep the positions of a longer argument list. The TV system uses a1;
// teletext uses the data byte, the length and the count.
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_CvbsSetAttr(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i, QZ_DISPOUT_CvbsAttrType_e eAttr, QZ_U32 a1, QZ_U32, QZ_U32,
                                          QZ_U32, QZ_U32, QZ_U32, QZ_U8 u8Data, QZ_U32 u32Length, QZ_U32 u32Count,
                                          QZ_U32, QZ_U32) {
    SLOT_OK(i);
    QZ_HANDLE h = PICK(t, i);
    // The test uses the named constant but the call below passes a plain 0, so the two must stay
    // equal. The same holds for teletext and its 7.
    if (static_cast<QZ_U32>(eAttr) == E_QZ_DISPOUT_CVBS_ATTR_TVSYSTEM)
        return judge(FN, "QZ_DISPOUT_CvbsSetAttr(hDispoutHandle,eAttrType,(void *)&u32Arg1)", QZ_DISPOUT_CvbsSetAttr(h, 0, &a1));
    if (static_cast<QZ_U32>(eAttr) == E_QZ_DISPOUT_CVBS_ATTR_TTXDATA) {
        // The record points at the one data byte the line gives: a longer length would let
        // the output read past it.
        if (u32Length > 1) {
            // Lengths 0 and 1 go on; from 2 upwards the command ends with 0 before the output is
            // called.
            err_text(_u8DispoutDemoDbgLevel, FN, "teletext data is one byte: length above 1 refused\n");
            return 0;
        }
        QZ_DISPOUT_TtxData_t stAttrTtxData{};
        stAttrTtxData.u16SizeofStructure = sizeof stAttrTtxData;
        // Points at this function's own copy of the byte, so the address is good only until the
        // command returns.
        stAttrTtxData.pu8Data = &u8Data;
        stAttrTtxData.u32Length = u32Length;
        stAttrTtxData.u32Count = u32Count;
        return judge(FN, "QZ_DISPOUT_CvbsSetAttr(hDispoutHandle,eAttrType,(void *)&stAttrTtxData)", QZ_DISPOUT_CvbsSetAttr(h, 7, &stAttrTtxData));
    }
    nonsupport(FN, "QZ_DEMO_SCRIPT_DISPOUT_CvbsSetAttr", eAttr);
    return 5;
}

// Reads nothing: a valid path gives the message and 5. The handle type is unnamed since no handle
// is picked.
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_CvbsGetAttr(QZ_DEMO_SCRIPT_HandleType_e, QZ_U32 i, QZ_DISPOUT_CvbsAttrType_e eAttr) {
    SLOT_OK(i);
    nonsupport(FN, "QZ_DEMO_SCRIPT_DISPOUT_CvbsGetAttr", eAttr);
    return 5;
}

// Attributes 0 to 3 use only a1; attribute 4 spreads its settings over a1, a2 and a3.
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_PanelSetAttr(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i, QZ_DISPOUT_PanelAttrType_e eAttr, QZ_U32 a1, QZ_U32 a2,
                                           QZ_U32 a3) {
    SLOT_OK(i);
    QZ_HANDLE h = PICK(t, i);
    switch (static_cast<QZ_U32>(eAttr)) {
        // Three attributes share one call: each takes a1 by address, and the attribute number is
        // passed along unchanged.
        case 0:
        case 1:
        case 2: return judge(FN, "QZ_DISPOUT_PanelSetAttr(hDispoutHandle,eAttrType,(void *)&u32Arg1)", QZ_DISPOUT_PanelSetAttr(h, eAttr, &a1));
        case 3: {
            // Here a1 is not sent as it is. The panel's PWM range is read first, and the value for
            // the panel is worked out from its minimum, its maximum and a1.
            QZ_DISPOUT_PwmRange_t stPwmRange{};
            stPwmRange.u16SizeofStructure = sizeof stPwmRange;
            QZ_RESULT r = QZ_DISPOUT_PanelGetAttr(h, E_QZ_DISPOUT_PANEL_ATTR_PWM_RANGE, &stPwmRange);
            // A panel that does not support the range query is not an error here; if the call
            // wrote nothing, the range is 0 to 0 from the clearing above.
            if (r != QZ_OK && r != QZ_ERR_NOT_SUPPORT)
                return judge(FN, "QZ_DISPOUT_PanelGetAttr(hDispoutHandle, E_QZ_DISPOUT_PANEL_ATTR_PWM_RANGE, (void *)&stPwmRange)", r);
            QZ_U32 u32RealPwmValue = 0;
            // On false nothing has been sent to the panel, so its previous setting stays.
            if (!qz_dispout_backlight_value(stPwmRange.u32MinPwmValue, stPwmRange.u32MaxPwmValue, a1, &u32RealPwmValue)) {
                err_text(_u8DispoutDemoDbgLevel, FN, "PWM range maximum below its minimum\n");
                return 0;
            }
            return judge(FN, "QZ_DISPOUT_PanelSetAttr(hDispoutHandle,eAttrType,(void *)&u32RealPwmValue)", QZ_DISPOUT_PanelSetAttr(h, 3, &u32RealPwmValue));
        }
        case 4: {
            // The casts are needed because braces refuse to narrow a variable. They keep the low
            // bits: a1 = 256 becomes 0, and a2 = 65537 becomes 1.
            QZ_DISPOUT_PanelSsc_t stAttrSSC{sizeof(QZ_DISPOUT_PanelSsc_t), static_cast<QZ_U8>(a1), 0, static_cast<QZ_U16>(a2), static_cast<QZ_U16>(a3)};
            return judge(FN, "QZ_DISPOUT_PanelSetAttr(hDispoutHandle,eAttrType,(void *)&stAttrSSC)", QZ_DISPOUT_PanelSetAttr(h, 4, &stAttrSSC));
        }
        default:
            nonsupport(FN, "QZ_DEMO_SCRIPT_DISPOUT_PanelSetAttr", eAttr);
            return 5;
    }
}

QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_PanelGetAttr(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i, QZ_DISPOUT_PanelAttrType_e eAttr) {
    SLOT_OK(i);
    QZ_HANDLE h = PICK(t, i);
    switch (static_cast<QZ_U32>(eAttr)) {
        case 0: return judge(FN, "QZ_DISPOUT_PanelGetAttr(hDispoutHandle,eAttrType,(void *)&_PanelGetAttrBACKLIGHT)", QZ_DISPOUT_PanelGetAttr(h, 0, &_PanelGetAttrBACKLIGHT));
        case 1: return judge(FN, "QZ_DISPOUT_PanelGetAttr(hDispoutHandle,eAttrType,(void *)&_PanelGetAttrVCC)", QZ_DISPOUT_PanelGetAttr(h, 1, &_PanelGetAttrVCC));
        case 2: return judge(FN, "QZ_DISPOUT_PanelGetAttr(hDispoutHandle,eAttrType,(void *)&_PanelGetAttrOUTPUTMODE)", QZ_DISPOUT_PanelGetAttr(h, 2, &_PanelGetAttrOUTPUTMODE));
        case 3: {
            // The verdict is saved so that the value can be logged before returning. The log line
            // comes out after a failed read too and then shows what the global holds.
            QZ_U32 r = judge(FN, "QZ_DISPOUT_PanelGetAttr(hDispoutHandle,eAttrType,(void *)&_PanelGetAttrVALUE)", QZ_DISPOUT_PanelGetAttr(h, 3, &_PanelGetAttrVALUE));
            // The label takes 20 characters, the largest 32-bit number 10 and the line end 1, so
            // 48 bytes are enough.
            char text[48];
            std::snprintf(text, sizeof text, "PanelBackLightValue:%u\n", _PanelGetAttrVALUE);
            info_text(_u8DispoutDemoDbgLevel, FN, text);
            return r;
        }
        case 4:
            // Rebuilt before each read: the size goes in for the call, and the values of the last
            // read are cleared.
            _PanelGetAttrSSC = QZ_DISPOUT_PanelSsc_t{sizeof(QZ_DISPOUT_PanelSsc_t), 0, 0, 0, 0};
            return judge(FN, "QZ_DISPOUT_PanelGetAttr(hDispoutHandle,eAttrType,(void *)&_PanelGetAttrSSC)", QZ_DISPOUT_PanelGetAttr(h, 4, &_PanelGetAttrSSC));
        case 5:
            _PanelGetAttrINFO = QZ_DISPOUT_PanelInfo_t{sizeof(QZ_DISPOUT_PanelInfo_t), 0, 0};
            return judge(FN, "QZ_DISPOUT_PanelGetAttr(hDispoutHandle,eAttrType,(void *)&_PanelGetAttrINFO)", QZ_DISPOUT_PanelGetAttr(h, 5, &_PanelGetAttrINFO));
        default:
            nonsupport(FN, "QZ_DEMO_SCRIPT_DISPOUT_PanelGetAttr", eAttr);
            return 5;
    }
}

QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_FRCSetAttr(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i, QZ_DISPOUT_FRCAttrType_e eAttr) {
    SLOT_OK(i);
    return judge(FN, "QZ_DISPOUT_FRCSetAttr(hDispoutHandle, eAttrType, pUserParams)", QZ_DISPOUT_FRCSetAttr(PICK(t, i), eAttr, nullptr));
}
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_FRCGetAttr(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i, QZ_DISPOUT_FRCAttrType_e eAttr) {
    SLOT_OK(i);
    return judge(FN, "QZ_DISPOUT_FRCGetAttr(hDispoutHandle, eAttrType, pUserParams)", QZ_DISPOUT_FRCGetAttr(PICK(t, i), eAttr, nullptr));
}

// The timing is set through the HDMI attribute call, whichever device type the picked handle
// belongs to.
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_SetTimingType(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i, QZ_U32 u32TimingType) {
    SLOT_OK(i);
    return judge(FN, "QZ_DISPOUT_HdmiSetAttr(hDispoutHandle, E_QZ_DISPOUT_HDMI_ATTR_TIMINGTYPE, (void *)&u32TimingType)",
                 QZ_DISPOUT_HdmiSetAttr(PICK(t, i), E_QZ_DISPOUT_HDMI_ATTR_TIMINGTYPE, &u32TimingType));
}
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_GetTimingType(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i) {
    // The path is checked before PICK runs inside the call below; the timing itself arrives in the
    // global.
    SLOT_OK(i);
    return judge(FN, "QZ_DISPOUT_HdmiGetAttr(hDispoutHandle, E_QZ_DISPOUT_HDMI_ATTR_TIMINGTYPE, (void*)&_GetTimingType)",
                 QZ_DISPOUT_HdmiGetAttr(PICK(t, i), E_QZ_DISPOUT_HDMI_ATTR_TIMINGTYPE, &_GetTimingType));
}

// Joins two handles: the output's from this path, chosen by t, and the input's from the module
// that owns the source, chosen by id. The second type, `it`, tells that module which of its own
// handles to give.
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_ConnectInput(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i, QZ_DEMO_SCRIPT_HandleType_e it,
                                           QZ_DEMO_SCRIPT_DISPOUT_InputSrcType_e id) {
    SLOT_OK(i);
    QZ_HANDLE h = PICK(t, i), in = QZ_INVALID_HANDLE;
    // Indexed by the source number, 0 to 12, so the order must follow the input source type.
    static const char* const kNames[] = {"main dtv", "sub dtv", "atv", "none", "pc", "vga", "hdmi1",
                                         "hdmi2",    "hdmi3",   "hdmi4", "cvbs", "svideo", "scart"};
    struct Ext {
        QZ_U32 type, index;
    };
    // Type and index for sources 4 to 12, found at n - 4. Source 8, hdmi3, takes entry 4, which is
    // type 2 with index 2.
    static const Ext kExt[] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {2, 3}, {3, 0}, {4, 0}, {5, 0}};
    QZ_U32 n = static_cast<QZ_U32>(id);
    bool got = true;
    char line[96];
    // Guards both tables. The number is unsigned, so a negative id becomes a large one and is
    // caught here as well.
    if (n > 12) {
        std::snprintf(line, sizeof line, "please check input src type:%u\n", n);
        info_text(_u8DispoutDemoDbgLevel, FN, line);
        got = false;
    } else {
        if (n == 10) std::snprintf(line, sizeof line, "[%s][%d]you want to let cvbs connect display\n", "GetInputSrcHandleById", __LINE__);
        else std::snprintf(line, sizeof line, "[%s][%d]you want to let %s connect dispout\n", "GetInputSrcHandleById", __LINE__, kNames[n]);
        // Source 3, "none", prints nothing and matches no lookup below, so the connect call gets
        // the invalid handle as its input.
        if (n != 3) info_text(_u8DispoutDemoDbgLevel, FN, line);
        // Sources 0 and 1 are passed on directly as the video path number, so they need no table
        // entry.
        if (n <= 1) QZ_DEMO_SCRIPT_VIDEO_GetHandleEx(n, it, &in);
        else if (n == 2) got = QZ_DEMO_SCRIPT_AFE_GetHandleEx(it, &in) != 0;
        else if (n >= 4) got = QZ_DEMO_SCRIPT_EXTIN_GetHandleEx(kExt[n - 4].type, kExt[n - 4].index, it, &in) != 0;
    }
    // An unknown source or a failed lookup stops here, so the output's present connection is not
    // touched.
    if (!got) {
        err_text(_u8DispoutDemoDbgLevel, FN, "GET HANDLE RER\n");
        return 0;
    }
    return judge(FN, "QZ_DISPOUT_ConnectInput(hDispoutHandle,hInputHandle)", QZ_DISPOUT_ConnectInput(h, in));
}

QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_ConnectDisplay(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i, QZ_DEMO_SCRIPT_HandleType_e t2, QZ_U32 i2) {
    SLOT_OK(i);
    // The second handle comes from the same tables as the first, so its index needs the same check
    // before it is picked.
    SLOT_OK(i2);
    QZ_HANDLE h = PICK(t, i), h2 = PICK(t2, i2);
    return judge(FN, "QZ_DISPOUT_ConnectDisplay(hDispoutHandle,hDisplayHandle)", QZ_DISPOUT_ConnectDisplay(h, h2));
}
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_ConnectWindow(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i, QZ_DEMO_SCRIPT_HandleType_e t2, QZ_U32 i2) {
    SLOT_OK(i);
    SLOT_OK(i2);
    QZ_HANDLE h = PICK(t, i), h2 = PICK(t2, i2);
    return judge(FN, "QZ_DISPOUT_ConnectWindow(hDispoutHandle,hWindowHandle)", QZ_DISPOUT_ConnectWindow(h, h2));
}

QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_GetStatus(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i) {
    SLOT_OK(i);
    // Clears what the last query left. The size must be written after this, since the clearing
    // wipes it too.
    std::memset(&_GetStatus, 0, sizeof _GetStatus);
    _GetStatus.u16SizeofStructure = sizeof _GetStatus;
    return judge(FN, "QZ_DISPOUT_HdmiGetAttr(hDispoutHandle,E_QZ_DISPOUT_HDMI_ATTR_DEVICEINFO,(void*)&_GetStatus)",
                 QZ_DISPOUT_HdmiGetAttr(PICK(t, i), E_QZ_DISPOUT_HDMI_ATTR_DEVICEINFO, &_GetStatus));
}

QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_EnableMute(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i, QZ_U32 u32MuteFlag) {
    SLOT_OK(i);
    return judge(FN, "QZ_DISPOUT_EnableMute(hDispoutHandle,u32MuteFlag)", QZ_DISPOUT_EnableMute(PICK(t, i), u32MuteFlag));
}
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_DisableMute(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i, QZ_U32 u32MuteFlag) {
    SLOT_OK(i);
    return judge(FN, "QZ_DISPOUT_DisableMute(hDispoutHandle,u32MuteFlag)", QZ_DISPOUT_DisableMute(PICK(t, i), u32MuteFlag));
}
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_PowerOn(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i) {
    SLOT_OK(i);
    return judge(FN, "QZ_DISPOUT_PowerOn(hDispoutHandle )", QZ_DISPOUT_PowerOn(PICK(t, i)));
}
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_PowerOff(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U32 i) {
    SLOT_OK(i);
    return judge(FN, "QZ_DISPOUT_PowerOff(hDispoutHandle)", QZ_DISPOUT_PowerOff(PICK(t, i)));
}
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_DumpInfo(QZ_U8 bAll) {
    return judge(FN, "QZ_DISPOUT_SetDebug(QZ_DBG_CMD_SET_LEVEL ,(QZ_U32)bAll)", QZ_DISPOUT_SetDebug(QZ_DBG_CMD_SET_LEVEL, bAll));
}
// Sets the level of the output module itself; the messages of these commands follow a separate
// level, set by the next function.
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel) {
    return judge(FN, "QZ_DISPOUT_SetDebug(QZ_DBG_CMD_SET_LEVEL ,eDbgLevel)", QZ_DISPOUT_SetDebug(QZ_DBG_CMD_SET_LEVEL, eDbgLevel));
}
QZ_U32 QZ_DEMO_SCRIPT_DISPOUT_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel) {
    // Stored first, because the call below passes on the stored byte; only the low 8 bits of the
    // level are kept.
    _u8DispoutDemoDbgLevel = static_cast<QZ_U8>(eLevel);
    demo_level_set(_u8DispoutDemoDbgLevel, FN);
    return 1;
}
