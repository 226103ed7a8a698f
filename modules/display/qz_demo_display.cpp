// Display environment: install and uninstall of a display and window with their event
// callbacks, the shared window tables, and the handle statics of the manual environment.
#include "qz_demo_display.h"

#include <cstdio>
#include <cstring>

#include "dtv/dtv_verdict.h"
#include "qz_dispout.h"

// Brings up a display and a window for a demo, takes them down again, and holds the handles,
// tables and mode flags shared with the rest of the display code. InstallEnv initialises the
// display module, gets or opens both handles and registers a callback on each; UninstallEnv
// releases them in the opposite order. In between, the callbacks react to events: a display event
// mutes the output or refits the window and unmutes it, and a window event applies picture
// settings picked by the mode flags. The flags must therefore be set before the event that reads
// them arrives.
#define DISP_TAG "qz_demo_display"
#define PASS(name) DTV_VERDICT_PASS(DISP_TAG, __LINE__, name)
#define FAIL(name) DTV_VERDICT_FAIL(DISP_TAG, __LINE__, name)
#define NULL_LINE(name) std::printf("[%s] HANDLE is NULL, please open display/window firstly!\n", name)

// The external-input call of the callbacks. It is declared weak here, so that the display
// demo does not depend on that module being linked; a missing call counts as a failed call.
extern "C" {
QZ_RESULT QZ_EXTIN_HdmiGetAviInfoFrameData(QZ_HANDLE hExtin, void* pstInfo, void* pstRaw) __attribute__((weak));
}

QZ_U8 _au8WinConnected[2][2] = {{0, 0}, {0, 0}};
// 9 stands for no source set: the compatibility check takes 0 to 8, so a window left at 9 pairs
// with nothing.
QZ_U16 _au16WinInputSource[2][2] = {{9, 9}, {9, 9}};
// The table is symmetric and splits the sources into three groups: 0 and 1, 2 alone, and 3 to 8.
// Two sources may share the screen when they come from different groups, so [2][5] is 1 while
// [0][1] and [4][7] are 0. A change to one cell needs the same change in its mirror cell.
const QZ_U8 _DualWindowSourceCompatible[9][9] = {
    {0, 0, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 0, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 0, 0, 0, 0, 0},
    {1, 1, 1, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 0, 0, 0, 0, 0},
};
// InstallEnv gives its handles to the caller through pointers and leaves these statics alone, so
// GetHandle returns invalid handles until other code fills them in.
QZ_HANDLE _hDisp0Handle = QZ_INVALID_HANDLE;
QZ_HANDLE _hDisp1Handle = QZ_INVALID_HANDLE;
QZ_HANDLE _hMainWinHandle = QZ_INVALID_HANDLE;
QZ_HANDLE _hSubWinHandle = QZ_INVALID_HANDLE;
QZ_HANDLE _hGarbageDispHandle = QZ_INVALID_HANDLE;
QZ_HANDLE _hGarbageWinHandle = QZ_INVALID_HANDLE;
QZ_HANDLE _hDispExtinHandle = QZ_INVALID_HANDLE;
QZ_HANDLE _hStb4K2KDispout = QZ_INVALID_HANDLE;
QZ_DEMO_DISPLAY_WatchSignalArg_t _stWatchSignalArg = {0, 6};
QZ_U8 _bP2PMode = 0;
QZ_U8 _bHdmiInput = 0;
QZ_U8 bIsGameMode = 0;
QZ_U8 bEnableXVYCC = 0;
QZ_U32 _u32XvyccFormat = 0;
QZ_U8 _u8NrEnable = 0;
QZ_U8 _u8NrLevel = 0;

// A feature the hardware does not support counts as done, so that a demo goes on without it. Calls
// that must really succeed, such as init and open, are compared with QZ_OK instead.
static bool ok05(QZ_RESULT r) { return r == QZ_OK || r == QZ_ERR_NOT_SUPPORT; }

// Returns 1 for success and 0 for failure, the reverse of InstallEnv, whose success is 0.
QZ_U32 QZ_DEMO_RegisterDisplayCallback(QZ_HANDLE hDisp) {
    if (hDisp == QZ_INVALID_HANDLE) {
        NULL_LINE(__FUNCTION__);
        return 0;
    }
    // 0xFFFF covers the low 16 event bits, among them the 0x1 and 0x2 that _Display_Callback
    // tests. The unregister call has to name the same value.
    QZ_DISPLAY_CallbackParams_t cb = {0xFFFF, _Display_Callback, 0};
    if (ok05(QZ_DISPLAY_RegisterDisplayCallback(hDisp, &cb))) {
        PASS(__FUNCTION__);
        return 1;
    }
    FAIL(__FUNCTION__);
    return 0;
}

QZ_U32 QZ_DEMO_UnRegisterDisplayCallback(QZ_HANDLE hDisp) {
    if (hDisp == QZ_INVALID_HANDLE) {
        NULL_LINE(__FUNCTION__);
        return 0;
    }
    if (ok05(QZ_DISPLAY_UnRegisterDisplayCallback(hDisp, 0xFFFF))) {
        PASS(__FUNCTION__);
        return 1;
    }
    FAIL(__FUNCTION__);
    return 0;
}

QZ_U32 QZ_DEMO_DISPLAY_InstallEnv(QZ_U32 u32DispIndex, QZ_U32 u32WinIndex, QZ_HANDLE* phDisp, QZ_HANDLE* phWin) {
    static const char* const kName = "QZ_DEMO_DISPLAY_InstallEnv";
    if (!phDisp || !phWin) {
        FAIL(kName);
        return QZ_ERR_INVALID_PARAMETER;
    }
    // The aspect walk passes these two to SetNR, so a fresh environment starts it with noise
    // reduction off at level 0, whatever an earlier run left.
    _u8NrEnable = 0;
    _u8NrLevel = 0;
    QZ_DISPLAY_InitParams_t init = {2};
    QZ_RESULT r = QZ_DISPLAY_Init(&init);
    if (r != QZ_OK) {
        std::printf("Error: %s() failed to call QZ_DISPLAY_Init!!!\n", kName);
        FAIL(kName);
        return static_cast<QZ_U32>(r);
    }
    // A handle that can already be had is reused, and the display is opened only when the lookup
    // fails. Either way *phDisp is filled before the window lookup, which needs it.
    if (QZ_DISPLAY_GetDisplayHandle(static_cast<QZ_U8>(u32DispIndex), phDisp) != QZ_OK) {
        r = QZ_DISPLAY_Open(static_cast<QZ_U8>(u32DispIndex), phDisp);
        if (r != QZ_OK) {
            std::printf("Error: %s() failed to call QZ_DISPLAY_Open!!!\n", kName);
            FAIL(kName);
            return static_cast<QZ_U32>(r);
        }
    }
    if (QZ_DISPLAY_GetWindowHandle(static_cast<QZ_U8>(u32WinIndex), *phDisp, phWin) != QZ_OK) {
        r = QZ_DISPLAY_OpenWindowHandle(static_cast<QZ_U8>(u32WinIndex), *phDisp, phWin);
        if (r != QZ_OK) {
            std::printf("Error: %s() failed to call QZ_DISPLAY_OpenWindowHandle!!!\n", kName);
            FAIL(kName);
            return static_cast<QZ_U32>(r);
        }
    }
    // This helper answers 1 for success, so the test is against 1 and not QZ_OK.
    if (QZ_DEMO_RegisterDisplayCallback(*phDisp) != 1) {
        std::printf("Error: %s() failed to call QZ_DEMO_RegisterDisplayCallback!!!\n", kName);
        FAIL(kName);
        return 3;
    }
    if (*phWin == QZ_INVALID_HANDLE) {
        NULL_LINE("QZ_DEMO_RegisterWindowCallback");
    } else {
        std::printf("RegisterCB _hMainWinhandle: %d\n", static_cast<int>(*phWin));
        // 0x18000 is 0x10000 + 0x8000, exactly the two events _Window_Callback handles. A new
        // event there needs its bit added here and in UninstallEnv.
        QZ_DISPLAY_CallbackParams_t cb = {0x18000, _Window_Callback, 0};
        if (ok05(QZ_DISPLAY_RegisterWindowCallback(*phWin, &cb))) {
            PASS("QZ_DEMO_RegisterWindowCallback");
            PASS(kName);
            return 0;
        }
        FAIL("QZ_DEMO_RegisterWindowCallback");
    }
    std::printf("Error: %s() failed to call QZ_DEMO_RegisterWindowCallback!!!\n", kName);
    FAIL(kName);
    return 3;
}

// Runs through to the end even when a step fails, so that one bad handle does not keep the others
// from being released; `failed` remembers the failure for the verdict.
QZ_U32 QZ_DEMO_DISPLAY_UninstallEnv(QZ_HANDLE hDisp, QZ_HANDLE hWin) {
    static const char* const kName = "QZ_DEMO_DISPLAY_UninstallEnv";
    bool failed = false;
    if (hWin == QZ_INVALID_HANDLE) {
        NULL_LINE("QZ_DEMO_UnRegisterWindowCallback");
        std::printf("Error: %s() failed to call QZ_DEMO_UnRegisterWindowCallback!!!\n", kName);
        failed = true;
    } else {
        std::printf("UnRegisterCB _hMainWinhandle: %d\n", static_cast<int>(hWin));
        // The callback goes before its window is closed, while the handle it was registered on is
        // still valid.
        if (ok05(QZ_DISPLAY_UnRegisterWindowCallback(hWin, 0x18000))) {
            PASS("QZ_DEMO_UnRegisterWindowCallback");
        } else {
            FAIL("QZ_DEMO_UnRegisterWindowCallback");
            std::printf("Error: %s() failed to call QZ_DEMO_UnRegisterWindowCallback!!!\n", kName);
            failed = true;
        }
    }
    if (QZ_DISPLAY_CloseWindowHandle(hWin) != QZ_OK) {
        std::printf("Error: %s() failed to call QZ_DISPLAY_CloseWindowHandle!!!\n", kName);
        failed = true;
    }
    // A spare window handle parked by other code is closed here as well, before its display goes.
    if (_hGarbageWinHandle != QZ_INVALID_HANDLE) {
        if (QZ_DISPLAY_CloseWindowHandle(_hGarbageWinHandle) != QZ_OK) {
            std::printf("Error: %s() failed to Close GarbageWinHandle!!!\n", kName);
            failed = true;
        }
        // Cleared even when the close failed, so a second uninstall does not try the same handle
        // again.
        _hGarbageWinHandle = QZ_INVALID_HANDLE;
    }
    if (QZ_DEMO_UnRegisterDisplayCallback(hDisp) != 1) {
        std::printf("Error: %s() failed to call QZ_DEMO_UnRegisterDisplayCallback!!!\n", kName);
        failed = true;
    }
    if (QZ_DISPLAY_Close(hDisp) != QZ_OK) {
        std::printf("Error: %s() failed to call QZ_DISPLAY_Close!!!\n", kName);
        failed = true;
    }
    if (_hGarbageDispHandle != QZ_INVALID_HANDLE) {
        if (QZ_DISPLAY_Close(_hGarbageDispHandle) != QZ_OK) {
            std::printf("Error: %s() failed to Close GarbageDispHandle!!!\n", kName);
            failed = true;
        }
        _hGarbageDispHandle = QZ_INVALID_HANDLE;
    }
    // Comes last because the closes above still need the initialised module.
    QZ_RESULT r = QZ_DISPLAY_DeInit();
    if (r != QZ_OK) {
        std::printf("Error: %s() failed to call QZ_DISPLAY_DeInit!!!\n", kName);
        failed = true;
    }
    // A failed step is reported as a failure, not covered by a pass line; the result is
    // still the de-initialisation's.
    if (failed) FAIL(kName);
    else PASS(kName);
    return static_cast<QZ_U32>(r);
}

// The two events are tested as bits, and 0x1 wins: flags 0x3 mute the output and skip the refit.
// The output module is initialised, opened, closed and de-initialised within one call, so no
// output handle is kept between events.
void _Display_Callback(QZ_HANDLE hDisp, QZ_U32 u32EventFlags, void* pEventData) {
    (void)hDisp;
    static const char* const kName = "_Display_Callback";
    QZ_U32 timing = 0;
    // The first four bytes of the event data are the timing. Copying them makes no demand on the
    // pointer's alignment, and without data the timing prints as 0.
    if (pEventData) std::memcpy(&timing, pEventData, sizeof(timing));
    std::printf("_Display_Callback u32EventFlags: %d, timing: %d\n", static_cast<int>(u32EventFlags),
                static_cast<int>(timing));
    QZ_DISPOUT_InitParams_t init{};
    init.u16SizeofStructure = sizeof init;
    if (QZ_DISPOUT_Init(&init) != QZ_OK) FAIL(kName);
    std::printf("deviceType = %d\n", 0);
    QZ_HANDLE hOut = QZ_INVALID_HANDLE;
    // Like the install, this prefers an existing handle and opens one only when there is none to
    // get.
    if (QZ_DISPOUT_GetHandle(0, 0, &hOut) != QZ_OK) {
        QZ_DISPOUT_OpenParams_t open{};
        open.u8SizeofStructure = sizeof open;
        if (QZ_DISPOUT_Open(&open, &hOut) == QZ_OK) std::puts("QZ_DISPOUT_Open success!!!");
        else std::puts("QZ_DISPOUT_Open fail!!!");
    }
    // Reports a failed call and carries on, so the closes at the end still run after an error.
    auto check = [&](bool ok) {
        if (!ok) FAIL(kName);
    };
    if (u32EventFlags & 0x1) {
        check(QZ_DISPOUT_EnableMute(hOut, 1) == QZ_OK);
    } else if (u32EventFlags & 0x2) {
        QZ_DISPLAY_InitParams_t dinit = {2};
        QZ_HANDLE d = QZ_INVALID_HANDLE, w = QZ_INVALID_HANDLE;
        QZ_DISPLAY_Rect_t whole = {0, 0, 0xFFFF, 0xFFFF};
        check(QZ_DISPLAY_Init(&dinit) == QZ_OK);
        check(QZ_DISPLAY_GetDisplayHandle(0, &d) == QZ_OK);
        check(QZ_DISPLAY_GetWindowHandle(0, d, &w) == QZ_OK);
        // The new rectangle takes effect at the apply call, so the window is muted around it to
        // hide the change. The output mute set on event 0x1 is lifted last, once the window is in
        // place.
        check(QZ_DISPLAY_UpdateWindowOutputRect(w, &whole) == QZ_OK);
        check(QZ_DISPLAY_EnableWindowMute(w, 1) == QZ_OK);
        check(QZ_DISPLAY_ApplyWindowRect(w) == QZ_OK);
        check(QZ_DISPLAY_DisableWindowMute(w, 1) == QZ_OK);
        check(QZ_DISPOUT_DisableMute(hOut, 1) == QZ_OK);
        // Window, display and module are released in the reverse of the order they were obtained,
        // which pairs this branch's init with its own de-init.
        check(QZ_DISPLAY_CloseWindowHandle(w) == QZ_OK);
        check(QZ_DISPLAY_Close(d) == QZ_OK);
        check(QZ_DISPLAY_DeInit() == QZ_OK);
    }
    check(QZ_DISPOUT_Close(hOut) == QZ_OK);
    check(QZ_DISPOUT_DeInit() == QZ_OK);
}

// Picture mode and colour temperature must succeed or be unsupported, or the rest is skipped. The
// results of the calls after them are not looked at, so the pass line speaks for those two steps.
static void _SetCustomer(QZ_HANDLE hWin) {
    static const char* const kName = "_SetCustomer";
    if (hWin == QZ_INVALID_HANDLE) {
        NULL_LINE(kName);
        return;
    }
    QZ_DISPLAY_PictureModeParams_t pm = {sizeof(QZ_DISPLAY_PictureModeParams_t), 0, 128, 128, 50, 128, 26};
    if (!ok05(QZ_DISPLAY_SetWindowPictureMode(hWin, 31, &pm))) {
        FAIL(kName);
        return;
    }
    QZ_DISPLAY_ColorTemperature_t ct = {{1024, 1024, 1024, 1024, 1024, 1024}};
    if (!ok05(QZ_DISPLAY_SetWindowColorTemperature(hWin, &ct))) {
        FAIL(kName);
        return;
    }
    // Noise reduction is switched off for point-to-point and game mode. _bP2PMode comes from the
    // aspect walk, so this keeps a window event from undoing the walk's choice.
    if (_bP2PMode == 1 || bIsGameMode == 1) QZ_DISPLAY_SetNR(hWin, 0, 0);
    if (bIsGameMode == 1) QZ_DISPLAY_EnableGameMode(hWin);
    if (bEnableXVYCC == 1) {
        if (_bHdmiInput == 1) {
            QZ_U8 info[72] = {0};
            QZ_U8 raw[34] = {0};
            // The first byte of each buffer carries the buffer's own size, 72 and 34, and has to
            // be set before the call.
            info[0] = 72;
            raw[0] = 34;
            // The symbol is weak, so its address is null when nothing defines it and has to be
            // tested first.
            if (QZ_EXTIN_HdmiGetAviInfoFrameData) QZ_EXTIN_HdmiGetAviInfoFrameData(_hDispExtinHandle, info, raw);
            QZ_U32 kind, format;
            std::memcpy(&kind, info + 20, 4);
            std::memcpy(&format, info + 44, 4);
            // The format counts only when the kind is 3; otherwise 255 is used. If the call is
            // missing, the zeroed buffer gives kind 0 and so 255.
            _u32XvyccFormat = kind == 3 ? format : 255;
        }
        // Without HDMI input the format is the one last stored, 0 at start.
        QZ_DISPLAY_EnableXVYCC(hWin, _u32XvyccFormat);
    } else {
        QZ_DISPLAY_DisableXVYCC(hWin);
    }
    PASS(kName);
}

// The flags are compared as whole values, not as bits, so an event with both bits set (0x18000)
// would match neither branch.
void _Window_Callback(QZ_HANDLE hWin, QZ_U32 u32EventFlags, void* pEventData) {
    const QZ_U8* d = static_cast<const QZ_U8*>(pEventData);
    if (u32EventFlags == 0x10000) {
        QZ_U16 w = 0, h = 0;
        if (d) {
            // Width sits in bytes 4 and 5 of the event data and height in bytes 6 and 7; without
            // data both print as 0.
            std::memcpy(&w, d + 4, 2);
            std::memcpy(&h, d + 6, 2);
        }
        std::printf("_Window_Callback u32EventFlags: %d, width: %d, height: %d\n", static_cast<int>(u32EventFlags), w, h);
    } else if (u32EventFlags == 0x8000) {
        std::printf("_Window_Callback u32EventFlags: %d, u8DisplayIndex: %d, u8WindowIndex: %d\n",
                    static_cast<int>(u32EventFlags), d ? d[3] : 0, d ? d[2] : 0);
        // This event is what triggers the picture settings, so they are applied again each time it
        // arrives.
        _SetCustomer(hWin);
    }
}

void QZDisplayDisplayEventCallback(QZ_HANDLE, QZ_U32, void*) {}
void QZDisplayWindwosEventCallback(QZ_HANDLE, QZ_U32, void*) {}

// Pairs other than (0,0), (0,1) and (1,0) fall to the last branch, so (5,7) gives display 1 and
// the sub window just as (1,1) does.
QZ_U32 QZ_DEMO_DISPLAY_GetHandle(QZ_U32 u32DispIndex, QZ_U32 u32WinIndex, QZ_HANDLE* phDisp, QZ_HANDLE* phWin) {
    if (!phDisp || !phWin) return 1;
    if (u32DispIndex == 0 && u32WinIndex == 0) {
        *phDisp = _hDisp0Handle;
        *phWin = _hMainWinHandle;
    } else if (u32DispIndex == 0 && u32WinIndex == 1) {
        *phDisp = _hDisp0Handle;
        *phWin = _hSubWinHandle;
    } else if (u32DispIndex == 1 && u32WinIndex == 0) {
        *phDisp = _hDisp1Handle;
        *phWin = _hMainWinHandle;
    } else {
        *phDisp = _hDisp1Handle;
        *phWin = _hSubWinHandle;
    }
    return 1;
}

// The 2 x 2 tables take indices 0 and 1; others are refused rather than written past.
static bool in_table(QZ_U32 d, QZ_U32 w) { return d < 2 && w < 2; }

QZ_U32 QZ_DEMO_ZAPP_DISPLAY_SetWindowConnected(QZ_U32 u32DispIndex, QZ_U32 u32WinIndex, QZ_U8 u8Flag) {
    if (in_table(u32DispIndex, u32WinIndex)) _au8WinConnected[u32DispIndex][u32WinIndex] = u8Flag;
    return 1;
}
QZ_U8 QZ_DEMO_ZAPP_DISPLAY_GetWindowConnected(QZ_U32 u32DispIndex, QZ_U32 u32WinIndex) {
    return in_table(u32DispIndex, u32WinIndex) ? _au8WinConnected[u32DispIndex][u32WinIndex] : 0;
}
// Looks at display 0 only: 0 means the main window alone, 1 the sub window alone, 2 both and 0xFF
// neither. A flag other than 0 or 1 matches no case and also gives 0xFF.
QZ_U8 QZ_DEMO_DISPLAY_CheckWindowConnected(void) {
    QZ_U8 m = _au8WinConnected[0][0], s = _au8WinConnected[0][1];
    if (m == 1 && s == 0) return 0;
    if (m == 0 && s == 1) return 1;
    if (m == 1 && s == 1) return 2;
    return 0xFF;
}
QZ_U32 QZ_DEMO_DISPLAY_SetWindowInputSource(QZ_U32 u32DispIndex, QZ_U32 u32WinIndex, QZ_U16 u16Source) {
    if (in_table(u32DispIndex, u32WinIndex)) _au16WinInputSource[u32DispIndex][u32WinIndex] = u16Source;
    return 1;
}
QZ_U16 QZ_DEMO_DISPLAY_GetWindowInputSource(QZ_U32 u32DispIndex, QZ_U32 u32WinIndex) {
    return in_table(u32DispIndex, u32WinIndex) ? _au16WinInputSource[u32DispIndex][u32WinIndex] : 9;
}
QZ_U8 QZ_DEMO_DISPLAY_CheckSourceDualWindow_Supported(QZ_U32 a, QZ_U32 b) {
    // Keeps the lookup inside the 9 x 9 table; the unset source 9 is turned away here too.
    if (a > 8 || b > 8) return 0;
    return _DualWindowSourceCompatible[a][b];
}
