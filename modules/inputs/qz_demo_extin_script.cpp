// External-input console: the handle tables, the slot map and the cross-module accessor.
#include "inputs/qz_demo_extin_script.h"

#include <cstdio>

namespace blk = qz_demo_blocks;

namespace {
const char kTag[] = "qz_demo_extin";
constexpr QZ_U32 kHdmiPorts = 3;  // HDMI ports 0 to 2 take slots 2 to 4

// Family rule 2: the slot of the chosen table, or the invalid handle (with the fail verdict
// line) for a type outside 0 to 2.
QZ_HANDLE chosen_handle(QZ_U32 slot, QZ_U32 eHandleType, const char* fn, int line) {
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    switch (eHandleType) {
        case E_QZ_DEMO_SCRIPT_HANDLE_OPEN: h = _hEXTINOpen[slot]; break;
        case E_QZ_DEMO_SCRIPT_HANDLE_GET: h = _hEXTINGet[slot]; break;
        case E_QZ_DEMO_SCRIPT_HANDLE_DUP: h = _hEXTINDup[slot]; break;
        default: blk::verdict(false, kTag, line, fn); break;
    }
    blk::dump_handle(_u8ExtinDemoDbgLevel, slot, eHandleType, h);
    return h;
}
}  // namespace

// ---------------------------------------------------------------- state
QZ_HANDLE _hEXTINOpen[QZ_DEMO_EXTIN_CONSOLE_SLOTS];
QZ_HANDLE _hEXTINGet[QZ_DEMO_EXTIN_CONSOLE_SLOTS];
QZ_HANDLE _hEXTINDup[QZ_DEMO_EXTIN_CONSOLE_SLOTS];
QZ_U32 _u32EXTINOpenCnt[QZ_DEMO_EXTIN_CONSOLE_SLOTS];
QZ_U32 _u32EXTINGetCnt[QZ_DEMO_EXTIN_CONSOLE_SLOTS];
QZ_U32 _u32EXTINDupCnt[QZ_DEMO_EXTIN_CONSOLE_SLOTS];

QZ_U32 QzExtinTransIdx(QZ_U32 eExtInSourceType, QZ_U32 u32SourceIndex) {
    QZ_U32 slot = QZ_DEMO_EXTIN_NO_SLOT;
    switch (eExtInSourceType) {
        case E_QZ_EXTIN_INPUTSOURCE_YPBPR: slot = u32SourceIndex == 0 ? 0 : slot; break;
        case E_QZ_EXTIN_INPUTSOURCE_VGA: slot = u32SourceIndex == 0 ? 1 : slot; break;
        case E_QZ_EXTIN_INPUTSOURCE_HDMI: slot = u32SourceIndex < kHdmiPorts ? 2 + u32SourceIndex : slot; break;
        case E_QZ_EXTIN_INPUTSOURCE_CVBS: slot = u32SourceIndex == 0 ? 7 : slot; break;
        case E_QZ_EXTIN_INPUTSOURCE_SVIDEO: slot = u32SourceIndex == 0 ? 8 : slot; break;
        case E_QZ_EXTIN_INPUTSOURCE_SCART: slot = u32SourceIndex == 0 ? 9 : slot; break;
        default: break;
    }
    if (slot != QZ_DEMO_EXTIN_NO_SLOT) {
        char text[32];
        std::snprintf(text, sizeof text, "u32Dst:%u\n", slot);
        blk::info_text(_u8ExtinDemoDbgLevel, __FUNCTION__, __LINE__, text);
    }
    return slot;
}

void QZ_DEMO_SCRIPT_EXTIN_VariableInit(void) {
    for (QZ_U32 i = 0; i < QZ_DEMO_EXTIN_CONSOLE_SLOTS; ++i) {
        _hEXTINOpen[i] = _hEXTINGet[i] = _hEXTINDup[i] = QZ_INVALID_HANDLE;
        _u32EXTINOpenCnt[i] = _u32EXTINGetCnt[i] = _u32EXTINDupCnt[i] = 0;
        _stExtinWatchSignal[i].hWin = QZ_INVALID_HANDLE;
        _stExtinWatchSignal[i].hExtin = QZ_INVALID_HANDLE;
        _stExtinWatchSignal[i].bExit = 1;
    }
}

namespace {
// The tables hold the invalid handle from process start, before the initialiser runs.
struct TablesAtStart {
    TablesAtStart() { QZ_DEMO_SCRIPT_EXTIN_VariableInit(); }
} tables_at_start;
}  // namespace

QZ_U32 QZ_DEMO_SCRIPT_EXTIN_GetHandleEx(QZ_U32 eExtInSourceType, QZ_U32 u32SourceIndex, QZ_U32 eHandleType,
                                        QZ_HANDLE* phExtin) {
    const QZ_U32 slot = eExtInSourceType < E_QZ_EXTIN_INPUTSOURCE_NUM
                            ? QzExtinTransIdx(eExtInSourceType, u32SourceIndex)
                            : QZ_DEMO_EXTIN_NO_SLOT;
    if (slot == QZ_DEMO_EXTIN_NO_SLOT || phExtin == nullptr) {
        blk::err_text(_u8ExtinDemoDbgLevel, __FUNCTION__, __LINE__, kTag);
        return 0;
    }
    QZ_HANDLE h = chosen_handle(slot, eHandleType, __FUNCTION__, __LINE__);
    if (h == QZ_INVALID_HANDLE) {
        char text[64];
        std::snprintf(text, sizeof text, "hExtin == NULL, peHandleType = %d\n", static_cast<int>(eHandleType));
        blk::err_text(_u8ExtinDemoDbgLevel, __FUNCTION__, __LINE__, text);
        blk::err_text(_u8ExtinDemoDbgLevel, __FUNCTION__, __LINE__, kTag);
    }
    *phExtin = h;
    blk::pass(_u8ExtinDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}
