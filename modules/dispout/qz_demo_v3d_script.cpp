// The 3D console commands over one slot of opened, got and duplicated 3D handles.
#include "qz_demo_v3d_script.h"

#include <cstdio>

#include "board/qz_demo_handle_family.h"
#include "display/qz_demo_display_script.h"
#include "qz_demo_v3d.h"

using namespace qz_demo_blocks;

// Drives the 3D unit from the console through handles kept in three one-entry arrays. A command
// that takes an index checks it first, picks the handle selected by eType where the call needs
// one, makes the call and turns its result into 1 or 0. Opening, getting and duplicating go
// through this file's arrays and the shared tables, and closing goes through the same tables. The
// callback record and the message level are global, so what one command leaves in them is seen by
// the next. A handle must be in its slot before a command can pick it.
QZ_HANDLE _hV3DOpen[1], _hV3DGet[1], _hV3DDup[1];
QZ_U32 u32V3dScriptGetCount, u32V3dScriptDupCount;
// Event flags gathered over successive register commands; VariableInit empties the record again.
QZ_V3D_CallbackParams_t _gstV3dCallbackParams;
// Message level of these commands. The tables get its address, not its value, while the direct
// err_text, info_text and pass calls read it each time.
QZ_U8 _u8V3dDemoDbgLevel = 1;

namespace {

constexpr const char* kTag = "qz_demo_v3d";
constexpr qz_demo_family::CloseRule kClose{false, qz_demo_family::InvalidClose::Error};

// Built on the first call and then shared. It is wired to the global arrays and counters by
// address, so those must keep their one-entry size to agree with the slot count of 1 given here.
const qz_demo_family::Tables& tables() {
    static const qz_demo_family::Tables t{kTag,     &_u8V3dDemoDbgLevel, 1,       _hV3DOpen, _hV3DGet,
                                          _hV3DDup, nullptr,             &u32V3dScriptGetCount, &u32V3dScriptDupCount};
    return t;
}

// Expands to two arguments, which is why a call such as judge(FN, text, result) matches a function
// of four parameters. It must be expanded in the command itself, otherwise the messages would
// carry another function's name and line.
#define FN __FUNCTION__, __LINE__
// The tables have one slot: every command refuses another index before it does anything.
#define SLOT_OK(i) \
    if (!tables().slot_ok((i), FN)) return 0
// Swaps the argument order: the macro takes type then index, while chosen() takes index then type.
#define PICK(t, i) tables().chosen((i), (t), FN)

// The unit call is written as the last argument, so it has already run when judge starts; the text
// beside it only serves the message and has to be kept in step by hand.
QZ_U32 judge(const char* fn, int line, const char* call, QZ_RESULT r) { return tables().judge(fn, line, call, r); }

// Does nothing with an event; it exists so that registration has a function to pass.
void QzV3dEventCallbackFunc(QZ_HANDLE, QZ_U32, void*) {}

}  // namespace

// Returns the slots, both counters and the callback record to their starting state. It does not
// assign the message level.
void QZ_DEMO_SCRIPT_V3D_VariableInit(void) {
    tables().reset();
    u32V3dScriptGetCount = u32V3dScriptDupCount = 0;
    _gstV3dCallbackParams = QZ_V3D_CallbackParams_t{0, nullptr, nullptr};
}

QZ_U32 QZ_DEMO_SCRIPT_V3D_Open(QZ_U32 u32Index) {
    SLOT_OK(u32Index);
    QZ_V3D_OpenParams_t stOpenParam{};
    // The structure carries its own size, so it is set after the zero fill and before the call.
    stOpenParam.u16SizeofStructure = sizeof stOpenParam;
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    QZ_U32 ok = judge(FN, "QZ_V3D_Open(&stOpenParam, &_hV3DOpen[u32Index])", QZ_V3D_Open(&stOpenParam, &h));
    // The new handle lands in a local first, so a failed open leaves the slot as it was.
    if (ok) _hV3DOpen[u32Index] = h;
    return ok;
}

QZ_U32 QZ_DEMO_SCRIPT_V3D_Close(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType) {
    SLOT_OK(u32Index);
    return tables().close(FN, u32Index, eType, kClose, [](QZ_HANDLE h) { return QZ_V3D_Close(h); });
}

QZ_U32 QZ_DEMO_SCRIPT_V3D_GetHandle(QZ_U32 u32Index) {
    SLOT_OK(u32Index);
    return tables().take(
        FN, &_hV3DGet[u32Index], &u32V3dScriptGetCount,
        [&](QZ_HANDLE* slot) { return QZ_V3D_GetHandle(u32Index, slot); },
        "QZ_V3D_GetHandle(u32Index, &_hV3DGet[u32Index])", true);
}

QZ_U32 QZ_DEMO_SCRIPT_V3D_DupHandle(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U8 bStrongRef) {
    SLOT_OK(u32Index);
    // The source handle is picked before take() runs. With eType naming the duplicate table, the
    // old duplicate is thus read before its slot can be written.
    QZ_HANDLE hV3d = PICK(eType, u32Index);
    return tables().take(
        FN, &_hV3DDup[u32Index], &u32V3dScriptDupCount,
        [&](QZ_HANDLE* slot) { return QZ_V3D_DupHandle(hV3d, bStrongRef, slot); },
        "QZ_V3D_DupHandle(hV3d, bStrongRef, &_hV3DDup[u32Index])", true);
}

// The handle type is accepted but unnamed, because the capability call takes no handle; the index
// is still checked.
QZ_U32 QZ_DEMO_SCRIPT_V3D_GetCaps(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e) {
    SLOT_OK(u32Index);
    QZ_V3D_Caps_t stV3dCaps{};
    stV3dCaps.u16SizeofStructure = sizeof stV3dCaps;
    return judge(FN, "QZ_V3D_GetCaps(&stV3dCaps)", QZ_V3D_GetCaps(&stV3dCaps));
}

QZ_U32 QZ_DEMO_SCRIPT_V3D_Enable3d(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_V3D_3dType_e e3dType) {
    SLOT_OK(u32Index);
    QZ_HANDLE hV3d = PICK(eType, u32Index);
    return judge(FN, "QZ_V3D_Enable3d(hV3d, e3dType)", QZ_V3D_Enable3d(hV3d, e3dType));
}

QZ_U32 QZ_DEMO_SCRIPT_V3D_Enable3dTo2d(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_V3D_3dType_e e3dType) {
    SLOT_OK(u32Index);
    QZ_HANDLE hV3d = PICK(eType, u32Index);
    return judge(FN, "QZ_V3D_Enable3dTo2d(hV3d, e3dType)", QZ_V3D_Enable3dTo2d(hV3d, e3dType));
}

// Looks up the window, lets the unit detect the format on it, then enables the format that came
// back. Any step that fails ends the command with 0, so a failed detection never reaches the
// enable call.
QZ_U32 QZ_DEMO_SCRIPT_V3D_Detect3dFormat(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_V3D_3dType_e e3dType,
                                         QZ_U32 u32DispIdx, QZ_U32 u32WinIdx, QZ_DEMO_SCRIPT_HandleType_e eWinType) {
    SLOT_OK(u32Index);
    QZ_HANDLE hV3d = PICK(eType, u32Index);
    QZ_HANDLE hWin = QZ_INVALID_HANDLE;
    char text[128];
    // Here 0 means failure, unlike the QZ_RESULT calls below, where QZ_OK is success.
    if (QZ_DEMO_SCRIPT_DISPLAY_GetHandleEx(u32DispIdx, u32WinIdx, eWinType, &hWin) == 0) {
        std::snprintf(text, sizeof text, " [%s %d]return FALSE!!\n", __FUNCTION__, __LINE__);
        err_text(_u8V3dDemoDbgLevel, FN, text);
        return 0;
    }
    // In and out value: it starts as the format typed by the user and the unit may overwrite it.
    // If 2 is typed and detection writes 5, then 5 is enabled and printed.
    QZ_U32 format = static_cast<QZ_U32>(e3dType);
    QZ_RESULT r = QZ_V3D_Detect3dFormat(hV3d, hWin, &format);
    // "Not supported" counts as a pass here; the command goes on with whatever value format then
    // holds.
    if (r != QZ_OK && r != QZ_ERR_NOT_SUPPORT) {
        err_call(_u8V3dDemoDbgLevel, FN, "QZ_V3D_Detect3dFormat(hV3d, hWin, &e3dType)", r);
        return 0;
    }
    r = QZ_V3D_Enable3d(hV3d, format);
    if (r != QZ_OK && r != QZ_ERR_NOT_SUPPORT) {
        err_call(_u8V3dDemoDbgLevel, FN, "QZ_V3D_Enable3d(hV3d, e3dType)", r);
        return 0;
    }
    std::snprintf(text, sizeof text, "e3dType:%d\n", static_cast<int>(format));
    info_text(_u8V3dDemoDbgLevel, FN, text);
    pass(_u8V3dDemoDbgLevel, FN);
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_V3D_EnableDualView(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U8 bEnable) {
    SLOT_OK(u32Index);
    QZ_HANDLE hV3d = PICK(eType, u32Index);
    return judge(FN, "QZ_V3D_EnableDualView(hV3d, bEnable)", QZ_V3D_EnableDualView(hV3d, bEnable));
}

QZ_U32 QZ_DEMO_SCRIPT_V3D_Set3dConvertRule(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_V3D_3dType_e eInput,
                                           QZ_V3D_3dType_e eOutput, QZ_V3D_3dType_e ePelk, QZ_V3D_3dType_e ePanel) {
    SLOT_OK(u32Index);
    QZ_HANDLE hV3d = PICK(eType, u32Index);
    // Filled by position, so the order must follow the structure: size, a zero, input, output,
    // ePelk, ePanel. The casts avoid a narrowing conversion inside the braces.
    QZ_V3D_ConvRule_t stConvertRule{sizeof(QZ_V3D_ConvRule_t), 0, static_cast<QZ_U32>(eInput),
                                    static_cast<QZ_U32>(eOutput), static_cast<QZ_U32>(ePelk), static_cast<QZ_U32>(ePanel)};
    return judge(FN, "QZ_V3D_Set3dConvertRule(hV3d, &stConvertRule)", QZ_V3D_Set3dConvertRule(hV3d, &stConvertRule));
}

QZ_U32 QZ_DEMO_SCRIPT_V3D_Get3dConvertRule(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType) {
    SLOT_OK(u32Index);
    QZ_HANDLE hV3d = PICK(eType, u32Index);
    // Starts at zero apart from the size, so fields the unit does not fill print as 0.
    QZ_V3D_ConvRule_t stConvertRule{sizeof(QZ_V3D_ConvRule_t), 0, 0, 0, 0, 0};
    QZ_RESULT r = QZ_V3D_Get3dConvertRule(hV3d, &stConvertRule);
    if (r != QZ_OK && r != QZ_ERR_NOT_SUPPORT) {
        err_call(_u8V3dDemoDbgLevel, FN, "QZ_V3D_Get3dConvertRule(hV3d, &stConvertRule)", r);
        return 0;
    }
    char text[80];
    // The panel value comes first, unlike the argument order of Set3dConvertRule: input 1, output
    // 2, ePelk 3 and ePanel 4 print as "4 1 2 3". Four ints need at most 48 characters, which fits
    // in 80.
    std::snprintf(text, sizeof text, "%d %d %d %d\n", static_cast<int>(stConvertRule.ePanel),
                  static_cast<int>(stConvertRule.eInput), static_cast<int>(stConvertRule.eOutput),
                  static_cast<int>(stConvertRule.ePelk));
    info_text(_u8V3dDemoDbgLevel, FN, text);
    pass(_u8V3dDemoDbgLevel, FN);
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_V3D_SetAttr(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_V3D_ParamsType_e eParamsType,
                                  QZ_U32 u32UserParams) {
    SLOT_OK(u32Index);
    QZ_HANDLE hV3d = PICK(eType, u32Index);
    const QZ_U32 sel = static_cast<QZ_U32>(eParamsType);
    // The capability is read only and has no value to send; the detect parameters are a record,
    // which the console cannot type, so the default record goes.
    if (sel == E_QZ_V3D_PARAMTYPE_2DTO3D_CAPABILITY) {
        err_text(_u8V3dDemoDbgLevel, FN, "QZ_V3D_SetAttr: E_QZ_V3D_PARAMTYPE_2DTO3D_CAPABILITY cannot be set\n");
        return 0;
    }
    QZ_V3D_FormatDetectParams_t detect = kQzDemoV3dDetectDefaults;
    // The pointer's target depends on the selector: the detect record for that one type, otherwise
    // the typed number. For the detect type u32UserParams is ignored.
    const void* data = sel == E_QZ_V3D_PARAMTYPE_3D_FORMAT_DETECT_PARAM ? static_cast<const void*>(&detect)
                                                                        : static_cast<const void*>(&u32UserParams);
    return judge(FN, "QZ_V3D_SetAttr(hV3d, eParamsType, &u32UserParams)", QZ_V3D_SetAttr(hV3d, sel, data));
}

QZ_U32 QZ_DEMO_SCRIPT_V3D_RegisterCallback(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U32 u32EventFlags) {
    SLOT_OK(u32Index);
    QZ_HANDLE hV3d = PICK(eType, u32Index);
    // Flags add up: registering 0x1 and then 0x4 sends 0x5 the second time.
    _gstV3dCallbackParams.u32EventFlags |= u32EventFlags;
    _gstV3dCallbackParams.pfnCallback = QzV3dEventCallbackFunc;
    return judge(FN, "QZ_V3D_RegisterCallback(hV3d, &_gstV3dCallbackParams)",
                 QZ_V3D_RegisterCallback(hV3d, &_gstV3dCallbackParams));
}

QZ_U32 QZ_DEMO_SCRIPT_V3D_UnRegisterCallback(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U32 u32EventFlags) {
    SLOT_OK(u32Index);
    QZ_HANDLE hV3d = PICK(eType, u32Index);
    // Clears only the named bits: 0x5 without 0x1 leaves 0x4. The call itself receives the bits to
    // remove, not those that remain.
    _gstV3dCallbackParams.u32EventFlags &= ~u32EventFlags;
    return judge(FN, "QZ_V3D_UnRegisterCallback(hV3d, u32EventFlags)", QZ_V3D_UnRegisterCallback(hV3d, u32EventFlags));
}

// Sets the level of the 3D unit itself; SetDemoDebugLevel below changes only the messages of these
// commands.
QZ_U32 QZ_DEMO_SCRIPT_V3D_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel) {
    return judge(FN, "QZ_V3D_SetDebug(QZ_DBG_CMD_SET_LEVEL ,eDbgLevel)", QZ_V3D_SetDebug(QZ_DBG_CMD_SET_LEVEL, eDbgLevel));
}

QZ_U32 QZ_DEMO_SCRIPT_V3D_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel) {
    // Stored before demo_level_set, which is given the new value. The command has no failing case.
    _u8V3dDemoDbgLevel = static_cast<QZ_U8>(eLevel);
    demo_level_set(_u8V3dDemoDbgLevel, FN);
    return 1;
}
