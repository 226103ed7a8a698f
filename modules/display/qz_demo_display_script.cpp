// Display console handle tables: the start-up initialiser, the handle pick every display command
// uses, the commands that open, get, duplicate and close console handles, and the accessors.
#include "display/qz_demo_display_script.h"

#include <cstdio>

#include "board/qz_demo_handle_family.h"
#include "display/qz_demo_display.h"

namespace blk = qz_demo_blocks;

namespace {
// Display and window indices are turned into one of six slots, and the handle kind chooses which
// of three tables that slot is read from. Open, get and duplicate commands fill a slot and raise
// its counter; the close commands lower the counter and reach the API on the last drop. The
// accessors lend a stored handle without counting it. A window command first picks a display
// handle from the tables, so the display has to be opened or fetched before its windows.
const char kTag[] = "qz_demo_display";

// "Not supported" counts as success, so a platform lacking a call does not fail the command. A
// caller that needs a real handle must test for that as well.
bool ok05(QZ_RESULT r) { return r == QZ_OK || r == QZ_ERR_NOT_SUPPORT; }

// Gives the first slot of the kind's table, or null for an unknown kind, which callers must test
// before indexing.
QZ_HANDLE* table_of(QZ_DEMO_SCRIPT_HandleType_e k) {
    switch (k) {
        case E_QZ_DEMO_SCRIPT_HANDLE_OPEN: return _hDISPLAYOpen;
        case E_QZ_DEMO_SCRIPT_HANDLE_GET: return _hDISPLAYGet;
        case E_QZ_DEMO_SCRIPT_HANDLE_DUP: return _hDISPLAYDup;
        default: return nullptr;
    }
}
// Must accept the same kinds as table_of: close_counted tests only this result for null and later
// indexes table_of(k) on the strength of it.
QZ_U32* counters_of(QZ_DEMO_SCRIPT_HandleType_e k) {
    switch (k) {
        case E_QZ_DEMO_SCRIPT_HANDLE_OPEN: return _hDISPLAYOpenCnt;
        case E_QZ_DEMO_SCRIPT_HANDLE_GET: return _hDISPLAYGetCnt;
        case E_QZ_DEMO_SCRIPT_HANDLE_DUP: return _hDISPLAYDupCnt;
        default: return nullptr;
    }
}

void tag_block(const char* fn, int line) { blk::err_text(_u8DisplayDemoDbgLevel, fn, line, kTag); }
void pass(const char* fn, int line) { blk::pass(_u8DisplayDemoDbgLevel, fn, line); }

// The slot's handle of kind k; a bad kind gives the fail verdict and the invalid handle.
QZ_HANDLE slot_handle(const char* fn, int line, QZ_U32 slot, QZ_DEMO_SCRIPT_HandleType_e k) {
    // Only the kind is checked here. The slot must already be in 0 to 5, which the index tests in
    // pick_window and pick_display ensure.
    QZ_HANDLE* t = table_of(k);
    if (!t) {
        blk::verdict(false, kTag, line, fn);
        return QZ_INVALID_HANDLE;
    }
    return t[slot];
}

// The counting close: only the drop from 1 to 0 reaches the API. A counter already at 0 means
// the console does not hold this handle, so the close is refused rather than let the counter
// wrap (which would keep the slot from ever being released again).
template <class F>
QZ_U32 close_counted(const char* fn, int line, QZ_U32 slot, QZ_DEMO_SCRIPT_HandleType_e k, QZ_HANDLE h,
                     const char* call_text, F&& close) {
    QZ_U32* counters = counters_of(k);
    // An unknown kind has no counter to lower, so the function leaves before table_of(k), which
    // would be null, is indexed.
    if (!counters) {
        pass(fn, line);
        return 1;
    }
    if (counters[slot] == 0) {
        blk::warn_text(_u8DisplayDemoDbgLevel, fn, line, "[Warning] Handle counter is 0, nothing to close!!!\n");
        return 0;
    }
    // With a counter of 3 this leaves 2 and returns 1: the handle stays open and in its slot for
    // the remaining holders.
    if (--counters[slot] != 0) {
        pass(fn, line);
        return 1;
    }
    QZ_RESULT r = close(h);
    // On failure the slot keeps its handle although the counter is already 0. A later Open finds
    // that handle, counts it as 1 again and so makes another close possible.
    if (!ok05(r)) {
        blk::err_call(_u8DisplayDemoDbgLevel, fn, line, call_text, r);
        return 0;
    }
    // Emptying the slot makes the next open call the API again; a stale handle left here would be
    // reused as if it were open.
    table_of(k)[slot] = QZ_INVALID_HANDLE;
    pass(fn, line);
    return 1;
}

// Accessor end: a valid handle is written and passes; an empty slot writes nothing.
QZ_U32 hand_out(const char* fn, int line, QZ_HANDLE h, QZ_HANDLE* out) {
    // A null out pointer is refused with the same message as an empty slot, so the text alone does
    // not tell the two apart.
    if (h == QZ_INVALID_HANDLE || !out) {
        blk::err_text(_u8DisplayDemoDbgLevel, fn, line, "handle is NULL\n");
        return 0;
    }
    *out = h;
    pass(fn, line);
    return 1;
}

void info_win_get(QZ_U32 w, QZ_HANDLE d, QZ_U32 s) {
    // Levels are compared as numbers, so the block appears at INFO and at any higher level. The
    // escape codes turn the text green and then reset it.
    if (_u8DisplayDemoDbgLevel < E_QZ_DEMO_DBG_LEVEL_INFO) return;
    std::printf("\033[1;32m[QZ DEMO INFO]: ");
    std::printf("pu32WinIdx:%u, hDsp:%u, u32Idx:%u\n", w, d, s);
    std::printf("[QZ DEMO INFO END]\n\033[0m");
}
}  // namespace

// All six entries are spelled out because omitted ones would become 0 instead of
// QZ_INVALID_HANDLE. A larger slot count needs more entries here and in the two tables below.
QZ_HANDLE _hDISPLAYOpen[QZ_DEMO_DISPLAY_CONSOLE_SLOTS] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE, QZ_INVALID_HANDLE,
                                                          QZ_INVALID_HANDLE, QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
QZ_HANDLE _hDISPLAYGet[QZ_DEMO_DISPLAY_CONSOLE_SLOTS] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE, QZ_INVALID_HANDLE,
                                                         QZ_INVALID_HANDLE, QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
QZ_HANDLE _hDISPLAYDup[QZ_DEMO_DISPLAY_CONSOLE_SLOTS] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE, QZ_INVALID_HANDLE,
                                                         QZ_INVALID_HANDLE, QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
// Static storage starts these at 0. Each counts the successful commands sharing the slot's single
// handle, not the number of distinct handles.
QZ_U32 _hDISPLAYOpenCnt[QZ_DEMO_DISPLAY_CONSOLE_SLOTS];
QZ_U32 _hDISPLAYGetCnt[QZ_DEMO_DISPLAY_CONSOLE_SLOTS];
QZ_U32 _hDISPLAYDupCnt[QZ_DEMO_DISPLAY_CONSOLE_SLOTS];
QZ_DISPLAY_CallbackParams_t _gstDspCallbackParams = {0, QZDisplayDisplayEventCallback, 0};
QZ_DISPLAY_CallbackParams_t _gstWinCallbackParams = {0, QZDisplayWindwosEventCallback, 0};
// Starts at the error level. VariableInit does not reset it, so a level chosen earlier survives a
// new initialisation.
QZ_U8 _u8DisplayDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;

// Forgets the handles without closing them, so it belongs before the first open or after the last
// close; handles still held would be lost to the console.
void QZ_DEMO_SCRIPT_DISPLAY_VariableInit(void) {
    for (int i = 0; i < QZ_DEMO_DISPLAY_CONSOLE_SLOTS; ++i) {
        _hDISPLAYOpen[i] = _hDISPLAYGet[i] = _hDISPLAYDup[i] = QZ_INVALID_HANDLE;
        _hDISPLAYOpenCnt[i] = _hDISPLAYGetCnt[i] = _hDISPLAYDupCnt[i] = 0;
    }
    _gstDspCallbackParams = {0, QZDisplayDisplayEventCallback, 0};
    _gstWinCallbackParams = {0, QZDisplayWindwosEventCallback, 0};
}

namespace qz_demo_display_console {

const qz_demo_family::Tables& tables() {
    // Built once, on the first call. The level is passed by address, so later changes to it are
    // seen through this record.
    static const qz_demo_family::Tables t{kTag,           &_u8DisplayDemoDbgLevel, QZ_DEMO_DISPLAY_CONSOLE_SLOTS,
                                          _hDISPLAYOpen,  _hDISPLAYGet,            _hDISPLAYDup,
                                          _hDISPLAYOpenCnt, _hDISPLAYGetCnt,       _hDISPLAYDupCnt};
    return t;
}

bool pick_window(const char* fn, QZ_U32 d, QZ_U32 w, QZ_DEMO_SCRIPT_HandleType_e k, QZ_HANDLE* h, QZ_U32* slot_out) {
    // A refusal leaves h and slot_out unwritten, which is why callers start their handle at
    // QZ_INVALID_HANDLE.
    if (d > 1 || w > 1) {
        tag_block(fn, __LINE__);
        return false;
    }
    // Slots 0 and 1 are the displays, so windows start at 2: display 1, window 0 gives 1 * 2 + 0 +
    // 2 = 4, and the highest is 5.
    QZ_U32 slot = d * 2 + w + 2;
    *h = slot_handle(fn, __LINE__, slot, k);
    if (slot_out) *slot_out = slot;
    blk::dump_handle(_u8DisplayDemoDbgLevel, slot, static_cast<QZ_U32>(k), *h);
    if (_u8DisplayDemoDbgLevel >= E_QZ_DEMO_DBG_LEVEL_HANDLE_DUMP) {
        std::printf("\033[1;32m===>[QZ DEMO DUMPHANDLE]: ");
        std::printf("===>dispIdx:%u, winIdx:%u, hType:%u, saveIdx:%u, hRet:0x%x\n\033[0m", d, w,
                    static_cast<QZ_U32>(k), slot, *h);
    }
    // True means only that the indices were in range; an empty slot or an unknown kind still
    // arrives here with the invalid handle.
    return true;
}

// The display index is itself the slot, because the displays occupy the first two entries.
bool pick_display(const char* fn, QZ_U32 d, QZ_DEMO_SCRIPT_HandleType_e k, QZ_HANDLE* h) {
    if (d > 1) {
        tag_block(fn, __LINE__);
        return false;
    }
    *h = slot_handle(fn, __LINE__, d, k);
    blk::dump_handle(_u8DisplayDemoDbgLevel, d, static_cast<QZ_U32>(k), *h);
    return true;
}

}  // namespace qz_demo_display_console

namespace con = qz_demo_display_console;

QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_GetHandleEx(QZ_U32 u32DispIdx, QZ_U32 u32WinIdx, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                          QZ_HANDLE* phWin) {
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    // The handle is lent without raising a counter, so it is good only until the console's own
    // close releases it.
    if (!con::pick_window(__FUNCTION__, u32DispIdx, u32WinIdx, eHandleType, &h)) return 0;
    return hand_out(__FUNCTION__, __LINE__, h, phWin);
}

QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_GetDispHandleEx(QZ_U32 u32DispIdx, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                              QZ_HANDLE* phDisp) {
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    // Passes through the same two steps as GetHandleEx, with the display's slot in place of the
    // window's.
    if (!con::pick_display(__FUNCTION__, u32DispIdx, eHandleType, &h)) return 0;
    return hand_out(__FUNCTION__, __LINE__, h, phDisp);
}

namespace {
// The window-table commands: indices checked, the window's slot, the display handle of kind k.
bool window_table(const char* fn, QZ_U32 d, QZ_U32 w, QZ_DEMO_SCRIPT_HandleType_e k, QZ_U32* slot, QZ_HANDLE* hDisp) {
    // The same limits and slot formula as pick_window; the two must change together, or a window
    // would be stored in one slot and closed from another.
    if (d > 1 || w > 1) {
        tag_block(fn, __LINE__);
        return false;
    }
    *slot = d * 2 + w + 2;
    // The answer can be ignored because d was checked above. The display handle may still be
    // invalid, and it goes on to the API as it is.
    con::pick_display(fn, d, k, hDisp);
    return true;
}
}  // namespace

QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_Open(QZ_U32 u32DspIdx, QZ_U8 bGetHandleIfOpenFail) {
    if (u32DspIdx > 1) {
        tag_block(__FUNCTION__, __LINE__);
        return 0;
    }
    QZ_HANDLE* slot = &_hDISPLAYOpen[u32DspIdx];
    // A filled slot short-circuits the API call, so a second Open only raises the counter.
    if (*slot == QZ_INVALID_HANDLE && QZ_DISPLAY_Open(static_cast<QZ_U8>(u32DspIdx), slot) != QZ_OK) {
        *slot = QZ_INVALID_HANDLE;
        if (!bGetHandleIfOpenFail) {
            blk::err_text(_u8DisplayDemoDbgLevel, __FUNCTION__, __LINE__, "Open Handle Fail\n");
            return 0;
        }
        // The display is held elsewhere: take a strong duplicate of that display's handle.
        QZ_HANDLE got = QZ_INVALID_HANDLE;
        QZ_RESULT r = QZ_DISPLAY_GetDisplayHandle(static_cast<QZ_U8>(u32DspIdx), &got);
        // Stricter than ok05: the duplicate below needs a handle that was really obtained.
        if (r != QZ_OK) {
            blk::err_call(_u8DisplayDemoDbgLevel, __FUNCTION__, __LINE__,
                          "QZ_DISPLAY_GetDisplayHandle(u32DspIdx, &_hDISPLAYOpen[u32DspIdx])", r);
            return 0;
        }
        QZ_HANDLE hDupHandle = QZ_INVALID_HANDLE;
        // The fetched handle is closed straight after the duplication, whatever its result, so
        // both outcomes release it and only the duplicate is kept.
        r = QZ_DISPLAY_Dup(got, 1, &hDupHandle);
        (void)QZ_DISPLAY_Close(got);
        // ok05 lets "not supported" through, hence the extra test that a handle actually came
        // back. Failure leaves the slot empty and the counter unchanged.
        if (!ok05(r) || hDupHandle == QZ_INVALID_HANDLE) {
            blk::err_call(_u8DisplayDemoDbgLevel, __FUNCTION__, __LINE__,
                          "QZ_DISPLAY_Dup(_hDISPLAYOpen[u32DspIdx], TRUE, &hDupHandle)", r);
            return 0;
        }
        *slot = hDupHandle;
    }
    // Reached by reuse, by a fresh open and by the duplicate alike, so each success needs one
    // matching Close.
    ++_hDISPLAYOpenCnt[u32DspIdx];
    pass(__FUNCTION__, __LINE__);
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_GetDisplayHandle(QZ_U32 u32DspIdx) {
    if (u32DspIdx > 1) {
        tag_block(__FUNCTION__, __LINE__);
        return 0;
    }
    // Hands the Get slot and its counter to the shared take step, with the API call as a lambda
    // and its text for messages.
    return con::tables().take(
        __FUNCTION__, __LINE__, &_hDISPLAYGet[u32DspIdx], &_hDISPLAYGetCnt[u32DspIdx],
        [&](QZ_HANDLE* s) { return QZ_DISPLAY_GetDisplayHandle(static_cast<QZ_U8>(u32DspIdx), s); },
        "QZ_DISPLAY_GetDisplayHandle(u32DspIdx, &_hDISPLAYGet[u32DspIdx])", true);
}

QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_Close(QZ_U32 u32DspIdx, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    QZ_HANDLE hDisp = QZ_INVALID_HANDLE;
    if (!con::pick_display(__FUNCTION__, u32DspIdx, eHandleType, &hDisp)) return 0;
    // The display index doubles as the slot number, and the lambda supplies the display form of
    // the close call.
    return close_counted(__FUNCTION__, __LINE__, u32DspIdx, eHandleType, hDisp, "QZ_DISPLAY_Close(hDisp)",
                         [](QZ_HANDLE h) { return QZ_DISPLAY_Close(h); });
}

QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_OpenWindowHandle(QZ_U32 u32DspIdx, QZ_U32 u32WinIdx,
                                               QZ_DEMO_SCRIPT_HandleType_e eDspHandleType, QZ_U8 bGetHandleIfOpenFail) {
    QZ_U32 u32Idx = 0;
    QZ_HANDLE hDisp = QZ_INVALID_HANDLE;
    if (!window_table(__FUNCTION__, u32DspIdx, u32WinIdx, eDspHandleType, &u32Idx, &hDisp)) return 0;
    QZ_HANDLE* slot = &_hDISPLAYOpen[u32Idx];
    // eDspHandleType chose only where hDisp came from; the window handle itself goes to the Open
    // table. Display 1, window 1 uses slot 5.
    if (*slot == QZ_INVALID_HANDLE && QZ_DISPLAY_OpenWindowHandle(static_cast<QZ_U8>(u32WinIdx), hDisp, slot) != QZ_OK) {
        *slot = QZ_INVALID_HANDLE;
        if (!bGetHandleIfOpenFail) {
            blk::err_text(_u8DisplayDemoDbgLevel, __FUNCTION__, __LINE__, "Open Handle Fail\n");
            return 0;
        }
        // Unlike the display Open, the fallback stores the fetched handle directly, with no
        // duplicate in between.
        QZ_RESULT r = QZ_DISPLAY_GetWindowHandle(static_cast<QZ_U8>(u32WinIdx), hDisp, slot);
        if (!ok05(r)) {
            *slot = QZ_INVALID_HANDLE;
            blk::err_call(_u8DisplayDemoDbgLevel, __FUNCTION__, __LINE__,
                          "QZ_DISPLAY_GetWindowHandle(u32WinIdx, hDisp, &_hDISPLAYOpen[u32Idx])", r);
            return 0;
        }
    }
    ++_hDISPLAYOpenCnt[u32Idx];
    pass(__FUNCTION__, __LINE__);
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_GetWindowHandle(QZ_U32 u32DspIdx, QZ_U32 u32WinIdx,
                                              QZ_DEMO_SCRIPT_HandleType_e eDspHandleType) {
    QZ_U32 u32Idx = 0;
    QZ_HANDLE hDsp = QZ_INVALID_HANDLE;
    if (!window_table(__FUNCTION__, u32DspIdx, u32WinIdx, eDspHandleType, &u32Idx, &hDsp)) return 0;
    QZ_HANDLE* slot = &_hDISPLAYGet[u32Idx];
    // The API is asked only when the slot is empty; otherwise the stored handle is kept and just
    // counted again.
    if (*slot == QZ_INVALID_HANDLE) {
        QZ_RESULT r = QZ_DISPLAY_GetWindowHandle(static_cast<QZ_U8>(u32WinIdx), hDsp, slot);
        if (!ok05(r)) {
            *slot = QZ_INVALID_HANDLE;
            blk::err_call(_u8DisplayDemoDbgLevel, __FUNCTION__, __LINE__,
                          "QZ_DISPLAY_GetWindowHandle(u32WinIdx, hDsp, &_hDISPLAYGet[u32Idx])", r);
            return 0;
        }
    }
    // Printed for a reused handle as well as a new one, before the counter rises.
    info_win_get(u32WinIdx, hDsp, u32Idx);
    ++_hDISPLAYGetCnt[u32Idx];
    pass(__FUNCTION__, __LINE__);
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_Dup(QZ_U32 u32DspIdx, QZ_U32 u32WinIdx, QZ_DEMO_SCRIPT_HandleType_e eDspHandleType,
                                  QZ_U8 bStrongRef) {
    QZ_U32 u32Idx = 0;
    QZ_HANDLE hDisp = QZ_INVALID_HANDLE;
    if (!window_table(__FUNCTION__, u32DspIdx, u32WinIdx, eDspHandleType, &u32Idx, &hDisp)) return 0;
    // hDisp, the display handle of the chosen kind, is what gets duplicated, and the result is
    // kept in the window's slot: display 0, window 1 fills slot 3.
    return con::tables().take(
        __FUNCTION__, __LINE__, &_hDISPLAYDup[u32Idx], &_hDISPLAYDupCnt[u32Idx],
        [&](QZ_HANDLE* s) { return QZ_DISPLAY_Dup(hDisp, bStrongRef, s); },
        "QZ_DISPLAY_Dup(hDisp, bStrongRef, &_hDISPLAYDup[u32Idx])", true);
}

QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_CloseWindowHandle(QZ_U32 u32DspIdx, QZ_U32 u32WinIdx,
                                                QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    QZ_HANDLE hWin = QZ_INVALID_HANDLE;
    QZ_U32 slot = 0;
    // pick_window returns the slot along with the handle, so the counter lowered and the entry
    // cleared belong to the handle that was read.
    if (!con::pick_window(__FUNCTION__, u32DspIdx, u32WinIdx, eHandleType, &hWin, &slot)) return 0;
    return close_counted(__FUNCTION__, __LINE__, slot, eHandleType, hWin, "QZ_DISPLAY_CloseWindowHandle(hWin)",
                         [](QZ_HANDLE h) { return QZ_DISPLAY_CloseWindowHandle(h); });
}
