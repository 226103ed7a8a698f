// The 3D test environments (a DTV program, a bare display or an external input in window 0,
// the input watched for its signal) and the 3D automatic test.
#include <pthread.h>

#include <cstdio>
#include <cstring>

#include "board/qz_demo_gpio_script.h"
#include "qz_demo_v3d.h"
#include "qz_display.h"
#include "qz_extin.h"
#include "qzsim/qzsim.h"
#include "video/qz_demo_video.h"
#include "video/qz_demo_video_moduletest.h"

// Brings up one of three picture sources for 3D tests, takes it down again, and runs a scripted
// pass over the 3D calls with a verdict line per step. The install entry records a test case from
// which the uninstall entry later picks its teardown, so the two belong together. For an external
// input a background thread polls the signal, mutes the window while it is not stable and restores
// the picture once it is; window and input handles reach it through atomics. The scripted test
// keeps its own handles, polls the signal itself and starts no thread.
QZ_U8 _u8InpSrc = 0;
// Selects the teardown in UninstallEnv: 8 for the video program, 9 for the bare display, 1 for an
// external input, 0 for none. It returns to 0 once a teardown has run.
QZ_U32 eV3dTestCase = 0;
// Stored by InstallEnv before the watch thread starts and loaded by that thread on each poll,
// hence atomic.
std::atomic<QZ_HANDLE> _hInputHandle{QZ_INVALID_HANDLE};

namespace {

constexpr const char* kTag = "qz_demo_v3d";

// The caller passes its own name and line, since __FUNCTION__ and __LINE__ used in here would name
// this helper. The second printf resets the colour; without it later console output would stay
// red.
void fail_line(const char* fn, int line, const char* call) {
    std::printf("\033[1;31m[V3D_TEST][%s][%d][qz_module_test_v3d : %s]test  result is 0.\n", fn, line, call);
    std::printf("\033[0m");
}
void verdict(bool ok, int line, const char* fn) { qz_demo_blocks::verdict(ok, kTag, line, fn); }

// ---------------------------------------------------------------- display 0 and window 0
bool window0(const char* fn) {
    // Takes window 0 if it already exists and opens it only when that lookup fails. Both calls use
    // _hV3dDisplayHandle, so the display must be open first. The global is written only on
    // success, so the watch thread cannot pick up the result of a failed call.
    QZ_HANDLE win = QZ_INVALID_HANDLE;
    if (QZ_DISPLAY_GetWindowHandle(0, _hV3dDisplayHandle, &win) != QZ_OK &&
        QZ_DISPLAY_OpenWindowHandle(0, _hV3dDisplayHandle, &win) != QZ_OK) {
        fail_line(fn, __LINE__, "QZ_DISPLAY_OpenWindowHandle");
        return false;
    }
    _hV3dMainWinHandle = win;
    return true;
}

// Initialises the module, then reuses display 0 or opens it. The external input path passes
// with_window as false because it opens its input between the display and the window.
bool display0(const char* fn, bool with_window) {
    QZ_DISPLAY_InitParams_t init{};
    init.u16Size = sizeof init;
    if (QZ_DISPLAY_Init(&init) != QZ_OK) {
        fail_line(fn, __LINE__, "QZ_DISPLAY_Init");
        return false;
    }
    if (QZ_DISPLAY_GetDisplayHandle(0, &_hV3dDisplayHandle) != QZ_OK &&
        QZ_DISPLAY_Open(0, &_hV3dDisplayHandle) != QZ_OK) {
        fail_line(fn, __LINE__, "QZ_DISPLAY_Open");
        return false;
    }
    return !with_window || window0(fn);
}

// Closes window 0 and display 0 and takes the display module down; false when a step failed.
bool close_display0(const char* fn) {
    // Each step runs even when an earlier one failed, so a window that refuses to close does not
    // keep the display and the module from being released. The order runs from the inside out.
    bool ok = true;
    if (QZ_DISPLAY_CloseWindowHandle(_hV3dMainWinHandle.load()) != QZ_OK) {
        fail_line(fn, __LINE__, "QZ_DISPLAY_CloseWindowHandle");
        ok = false;
    }
    if (QZ_DISPLAY_Close(_hV3dDisplayHandle) != QZ_OK) {
        fail_line(fn, __LINE__, "QZ_DISPLAY_Close");
        ok = false;
    }
    if (QZ_DISPLAY_DeInit() != QZ_OK) {
        fail_line(fn, __LINE__, "QZ_DISPLAY_DeInit");
        ok = false;
    }
    return ok;
}

// ---------------------------------------------------------------- the signal watch
struct WatchSlot {
    // Written by the thread that controls the watch and read by the watch itself, which leaves its
    // loops when it turns true.
    std::atomic<bool> exit{false};
    pthread_t thread{};
    // Only Create and Destroy touch this, not the watch thread. It therefore stays true when the
    // watch ends by itself after a failed call, and Destroy still joins that thread.
    bool running = false;
};
// The slot number is masked with 1 before use, so 0 and 2 share the first entry, 1 and 3 the
// second.
WatchSlot g_watch[2];

constexpr QZ_DISPLAY_Rect_t kWholeRect{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};

// Polls about every 30 ms and acts on the third poll that differs from the last accepted status.
// That status starts as none, so a steady signal is accepted some 90 ms after the start delay, and
// an input that stays without signal causes no display call. A failed mute, rectangle or unmute
// call ends the thread.
void* V3dWatchSignal(void* p) {
    QZ_DEMO_V3D_WatchArg_t arg = *static_cast<QZ_DEMO_V3D_WatchArg_t*>(p);
    // The argument is a heap copy made by Create and owned by this thread, which frees it as soon
    // as it has its own copy.
    delete static_cast<QZ_DEMO_V3D_WatchArg_t*>(p);
    WatchSlot& slot = g_watch[arg.u8Slot & 1];
    pthread_setname_np(pthread_self(), "QzDemoV3dWatch");  // "QzDemoV3dWatchSignal", cut to the system's 15
    QZ_DISPLAY_Rect_t in = kWholeRect, out = kWholeRect;
    // Waits up to 20 x 50 = 1000 ms before the first poll, in slices so that a Destroy during this
    // time need not wait the full second.
    for (int i = 0; i < 20 && !slot.exit; ++i) qzsim::sleep_ms(50);
    QZ_U32 last = E_QZ_EXTIN_SIGNAL_NONE;
    QZ_U32 changes = 0;
    auto failed = [](int line, const char* call) {
        std::printf("\033[1;31m[V3D_TEST][%s][%d][qz_module_test_v3d : %s]test  result is 0.\n", "V3dWatchSignal", line, call);
        std::printf("\033[0m");
    };
    while (!slot.exit) {
        qzsim::sleep_ms(30);
        // Preset, so a poll that delivers no status counts as no signal.
        QZ_U32 status = E_QZ_EXTIN_SIGNAL_NONE;
        QZ_EXTIN_GetSignalStatus(_hInputHandle.load(), &status);
        if (status == last) continue;
        // The first two differing polls are only counted, which keeps a brief glitch from toggling
        // the mute. A poll equal to `last` leaves the count as it is, so the three need not be
        // consecutive.
        if (++changes < 3) continue;
        const QZ_HANDLE win = _hV3dMainWinHandle.load();
        if (status != E_QZ_EXTIN_SIGNAL_STABLE) {
            std::printf("\r\n QZ_DEMO_DISPLAY_EnableMute");
            if (QZ_DISPLAY_EnableWindowMute(win, 1) != QZ_OK) {
                failed(__LINE__, "QZ_DISPLAY_EnableWindowMute");
                break;
            }
        } else {
            std::printf("\r\n QZ_DEMO_DISPLAY_DisableMute");
            // Both rectangles are updated and applied before the mute is lifted, so the picture
            // does not reappear with the old geometry.
            if (QZ_DISPLAY_UpdateWindowInputRect(win, &in) != QZ_OK) {
                failed(__LINE__, "QZ_DISPLAY_UpdateWindowInputRect");
                break;
            }
            if (QZ_DISPLAY_UpdateWindowOutputRect(win, &out) != QZ_OK) {
                failed(__LINE__, "QZ_DISPLAY_UpdateWindowOutputRect");
                break;
            }
            if (QZ_DISPLAY_ApplyWindowRect(win) != QZ_OK) {
                failed(__LINE__, "QZ_DISPLAY_ApplyWindowRect");
                break;
            }
            if (QZ_DISPLAY_DisableWindowMute(win, 1) != QZ_OK) {
                failed(__LINE__, "QZ_DISPLAY_DisableWindowMute");
                break;
            }
            // UninstallEnv looks for this order 0 and moves the window to 1 before the teardown.
            QZ_DISPLAY_SetWindowZOrder(win, 0);
        }
        // Reached only when the checked display calls succeeded: the count starts over and the new
        // status becomes the reference for later polls.
        changes = 0;
        std::printf("\r\n **********************");
        std::fflush(stdout);
        last = status;
    }
    return nullptr;
}

}  // namespace

// Starts the watch on the slot named in the argument. It returns 1 or aborts the process, so
// callers have no failure value to handle.
QZ_U32 CreateThreadV3dWatchSignal(QZ_DEMO_V3D_WatchArg_t* pstArg) {
    WatchSlot& slot = g_watch[pstArg->u8Slot & 1];
    // A watch already running on the slot ends first, so no thread outlives its window.
    if (slot.running) DestroyThreadV3dWatchSignal(pstArg);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 1024 * 1024);
    // Must follow the Destroy above, which sets the flag; left true, the new thread would end
    // before its first poll.
    slot.exit = false;
    // The caller's struct may be a local that is gone before the thread reads it, as in
    // InstallEnv. The copy passes to the thread when creation succeeds and is freed here when it
    // fails.
    auto* arg = new QZ_DEMO_V3D_WatchArg_t(*pstArg);
    if (pthread_create(&slot.thread, &attr, V3dWatchSignal, arg) != 0) {
        delete arg;
        std::printf("[WATCH] Error[%s:%d]: Unexpected error, init memory manage thread error \n", __FUNCTION__, __LINE__);
        std::printf("ASSERT FAIL: %s %s %d\n", __FILE__, __FUNCTION__, __LINE__);
        std::abort();
    }
    slot.running = true;
    // Attributes matter only while the thread is being created, so destroying them does not affect
    // the running watch.
    pthread_attr_destroy(&attr);
    return 1;
}

// Raises the exit flag and joins the thread, which notices it after the current sleep (at most
// about 50 ms) and any display calls in progress. After the return the watch no longer uses the
// window or input handle, so both may be closed. On an idle slot it returns 1 at once and the flag
// stays set until the next Create.
QZ_U32 DestroyThreadV3dWatchSignal(QZ_DEMO_V3D_WatchArg_t* pstArg) {
    WatchSlot& slot = g_watch[pstArg->u8Slot & 1];
    slot.exit = true;
    if (!slot.running) return 1;
    if (pthread_join(slot.thread, nullptr) != 0) {
        std::printf("[WATCH] Error[%s:%d]: Unexpected error,  pthread_join error\n", __FUNCTION__, __LINE__);
        std::printf("ASSERT FAIL: %s %s %d\n", __FILE__, __FUNCTION__, __LINE__);
        std::abort();
    }
    slot.running = false;
    return 1;
}

// ---------------------------------------------------------------- install and uninstall

QZ_U32 QZ_ModuleTest_V3D_InstallEnv(QZ_U8 u8Source, char* s1, char* s2, char* s3, char* s4, QZ_U32 u32VidPid,
                                    QZ_U32 u32PcrPid, QZ_U32 u32Codec) {
    // Source 8 plays a program and is the only one to use the strings, PIDs and codec; 9 opens
    // just the display and window; any other value goes to QZ_EXTIN_Open as the input to open.
    // Returns 1 when the environment is up, 0 otherwise.
    const char* fn = __FUNCTION__;
    _u8InpSrc = u8Source;
    if (u8Source == 8) {
        if (QZ_ModuleTest_VIDEO_InstallEnv(s1, s2, s3, s4, 0, 0, 0, 0) == 0) {
            fail_line(fn, __LINE__, "QZ_ModuleTest_VIDEO_InstallEnv");
            verdict(false, __LINE__, fn);
            return 0;
        }
        qzsim::sleep_ms(2000);
        if (QZ_DEMO_VIDEO_Start(u32VidPid, u32PcrPid, u32Codec) == 0) {
            fail_line(fn, __LINE__, "QZ_DEMO_VIDEO_Start");
            verdict(false, __LINE__, fn);
            QZ_ModuleTest_VIDEO_UninstallEnv();
            return 0;
        }
        // Set before the display is opened, so that after a display failure UninstallEnv still
        // takes the branch that stops the video.
        eV3dTestCase = 8;
        if (!display0(fn, true)) return 0;
        verdict(true, __LINE__, fn);
        return 1;
    }
    if (u8Source == 9) {
        if (!display0(fn, true)) return 0;
        eV3dTestCase = 9;
        verdict(true, __LINE__, fn);
        return 1;
    }
    QZ_EXTIN_InitParams_t init{};
    init.u16SizeofStructure = sizeof init;
    if (QZ_EXTIN_Init(&init) != QZ_OK) {
        fail_line(fn, __LINE__, "QZ_EXTIN_Init");
        return 0;
    }
    if (!display0(fn, false)) return 0;
    QZ_HANDLE input = QZ_INVALID_HANDLE;
    if (QZ_EXTIN_Open(u8Source, 0, &input) != QZ_OK) {
        fail_line(fn, __LINE__, "QZ_EXTIN_Open");
        return 0;
    }
    // Has to be stored before the watch is created below, since the thread loads it for each poll.
    _hInputHandle = input;
    if (!window0(fn)) return 0;
    const QZ_HANDLE win = _hV3dMainWinHandle.load();
    if (QZ_DISPLAY_ConnectWindowInput(input, win) != QZ_OK) {
        fail_line(fn, __LINE__, "QZ_DISPLAY_ConnectWindowInput");
        return 0;
    }
    if (QZ_DISPLAY_UpdateWindowOutputRect(win, &kWholeRect) != QZ_OK) {
        fail_line(fn, __LINE__, "QZ_DISPLAY_UpdateWindowOutputRect");
        return 0;
    }
    if (QZ_DISPLAY_ApplyWindowRect(win) != QZ_OK) {
        fail_line(fn, __LINE__, "QZ_DISPLAY_ApplyWindowRect");
        return 0;
    }
    if (QZ_DISPLAY_EnableWindow(win) != QZ_OK) {
        fail_line(fn, __LINE__, "QZ_DISPLAY_EnableWindow");
        return 0;
    }
    // The watch comes last, when both handles are stored and the window is connected and enabled.
    // UninstallEnv must name the same slot 0 to stop it.
    QZ_DEMO_V3D_WatchArg_t arg{0, {0, 0, 0}, u8Source};
    CreateThreadV3dWatchSignal(&arg);
    eV3dTestCase = 1;
    return 1;
}

// Closes the 3D handles and the 3D unit first, then the picture source according to the recorded
// test case.
QZ_U32 QZ_ModuleTest_V3D_UninstallEnv(void) {
    const char* fn = __FUNCTION__;
    const QZ_HANDLE win = _hV3dMainWinHandle.load();
    if (win != 0 && win != QZ_INVALID_HANDLE) {
        QZ_U32 z = 0;
        QZ_DISPLAY_GetWindowZOrder(win, &z);
        // A window at order 0, where the watch puts it on a stable signal, is moved to 1 while its
        // handle is still open.
        if (z == 0) QZ_DISPLAY_SetWindowZOrder(win, 1);
    }
    if (u32V3dMenuDupCount != 0 || u32V3dMenuGetCount != 0) {
        QZ_DEMO_V3D_Close(_hV3dhandle);
        QZ_V3D_Close(u32V3dMenuDupCount != 0 ? _hGethandle : _hDuphandle);
        // The menu's handles are given back once.
        u32V3dMenuDupCount = u32V3dMenuGetCount = 0;
        _hV3dhandle = _hGethandle = _hDuphandle = QZ_INVALID_HANDLE;
    }
    // The return value starts as the outcome of this close; the teardown steps below can only turn
    // it into 0.
    QZ_U32 result = QZ_DEMO_V3D_Close(_hV3d);
    verdict(result == 1, __LINE__, fn);
    verdict(QZ_DEMO_V3D_DeInit() == 1, __LINE__, fn);
    switch (eV3dTestCase) {
        case 8:
            if (!close_display0(fn)) result = 0;
            QZ_DEMO_VIDEO_Stop();
            QZ_ModuleTest_VIDEO_UninstallEnv();
            break;
        case 9:
            if (!close_display0(fn)) result = 0;
            break;
        case 1: {
            // The watch is joined first because it uses both handles released below. The rest
            // follows from the inside out: connection, input, window and display, then the input
            // module.
            QZ_DEMO_V3D_WatchArg_t stop{0, {0, 0, 0}, _u8InpSrc};
            DestroyThreadV3dWatchSignal(&stop);
            if (QZ_DISPLAY_DisconnectWindowInput(_hV3dMainWinHandle.load()) != QZ_OK) {
                fail_line(fn, __LINE__, "QZ_DISPLAY_DisconnectWindowInput");
                result = 0;
            }
            if (QZ_EXTIN_Close(_hInputHandle.load()) != QZ_OK) {
                fail_line(fn, __LINE__, "QZ_EXTIN_Close");
                result = 0;
            }
            if (!close_display0(fn)) result = 0;
            if (QZ_EXTIN_DeInit() != QZ_OK) {
                fail_line(fn, __LINE__, "QZ_EXTIN_DeInit");
                result = 0;
            }
            break;
        }
        // Covers 0, so a repeated call finds no source left to release and performs only the 3D
        // part above.
        default: return result;
    }
    eV3dTestCase = 0;
    return result;
}

// ---------------------------------------------------------------- the automatic test

namespace {

// Returns nothing, so callers write `return auto_fail(...), 0`: the comma prints the line first
// and then yields 0 as the result.
void auto_fail(int line, const char* call) {
    std::printf("\033[1;31m[V3D_TEST][%s][%d][qz_demo_v3d : %s]test  result is 0.\n", "QZ_DEMO_AutoTest_V3d", line, call);
    std::printf("\033[0m");
}

}  // namespace

// Runs in three stages: an external input is shown in window 0, its signal is awaited, then the 3D
// calls run in a fixed order. A failure in the first two stages ends the test at once, as does a
// failed 3D init or open; later steps are recorded and the run goes on.
QZ_U32 QZ_DEMO_AutoTest_V3d(void) {
    const char* fn = __FUNCTION__;
    QZ_HANDLE disp = 0, win = 0, input = 0, h = 0;
    QZ_HANDLE got = QZ_INVALID_HANDLE, dup = QZ_INVALID_HANDLE;
    QZ_U32 detected = 0;
    QZ_EXTIN_InitParams_t ext{};
    ext.u16SizeofStructure = sizeof ext;
    if (QZ_EXTIN_Init(&ext) != QZ_OK) return auto_fail(__LINE__, "QZ_EXTIN_Init"), 0;
    QZ_DISPLAY_InitParams_t dinit{};
    dinit.u16Size = sizeof dinit;
    if (QZ_DISPLAY_Init(&dinit) != QZ_OK) return auto_fail(__LINE__, "QZ_DISPLAY_Init"), 0;
    if (QZ_DISPLAY_GetDisplayHandle(0, &disp) != QZ_OK && QZ_DISPLAY_Open(0, &disp) != QZ_OK)
        return auto_fail(__LINE__, "QZ_DISPLAY_Open"), 0;
    if (QZ_EXTIN_Open(1, 0, &input) != QZ_OK) return auto_fail(__LINE__, "QZ_EXTIN_Open"), 0;
    if (QZ_DISPLAY_GetWindowHandle(0, disp, &win) != QZ_OK && QZ_DISPLAY_OpenWindowHandle(0, disp, &win) != QZ_OK)
        return auto_fail(__LINE__, "QZ_DISPLAY_OpenWindowHandle"), 0;
    if (QZ_DISPLAY_ConnectWindowInput(input, win) != QZ_OK) return auto_fail(__LINE__, "QZ_DISPLAY_ConnectWindowInput"), 0;
    QZ_DISPLAY_Rect_t first{0, 0, 1024, 768};
    if (QZ_DISPLAY_UpdateWindowOutputRect(win, &first) != QZ_OK)
        return auto_fail(__LINE__, "QZ_DISPLAY_UpdateWindowOutputRect"), 0;
    if (QZ_DISPLAY_ApplyWindowRect(win) != QZ_OK) return auto_fail(__LINE__, "QZ_DISPLAY_ApplyWindowRect"), 0;
    if (QZ_DISPLAY_EnableWindow(win) != QZ_OK) return auto_fail(__LINE__, "QZ_DISPLAY_EnableWindow"), 0;

    // The signal: five polls with one, or the 101st poll without.
    qzsim::sleep_ms(1000);
    // Status 1 counts as no signal. Neither counter resets the other, so the loop ends after at
    // most 100 + 4 + 1 = 105 polls. A signal present from the start passes after 5 polls, or 1000
    // + 5 x 30 = 1150 ms of sleep; a missing one fails after 101 polls, or 4030 ms.
    QZ_U32 none = 0, some = 0, status = 1;
    for (;;) {
        qzsim::sleep_ms(30);
        status = 1;
        if (QZ_EXTIN_GetSignalStatus(input, &status) != QZ_OK) return auto_fail(__LINE__, "QZ_EXTIN_GetSignalStatus"), 0;
        if (status == 1) {
            if (none < 100) {
                ++none;
                continue;
            }
            std::printf("\033[1;31m[V3D_TEST][%s][%d][qz_module_test_v3d : No signal\n]test  result is 0.\n", fn, __LINE__);
            std::printf("\033[0m");
            verdict(false, __LINE__, fn);
            return 0;
        }
        if (++some < 5) continue;
        break;
    }
    // Judges the status of the fifth signal poll. With 0 the geometry is set before the mute is
    // lifted; a value other than 0 or 1 mutes the window, and the test still continues.
    if (status == 0) {
        QZ_DISPLAY_Rect_t in{0, 0, 1024, 768}, out{0, 0, 1920, 1080};
        if (QZ_DISPLAY_UpdateWindowInputRect(win, &in) != QZ_OK)
            return auto_fail(__LINE__, "QZ_DISPLAY_UpdateWindowInputRect"), 0;
        if (QZ_DISPLAY_UpdateWindowOutputRect(win, &out) != QZ_OK)
            return auto_fail(__LINE__, "QZ_DISPLAY_UpdateWindowOutputRect"), 0;
        if (QZ_DISPLAY_ApplyWindowRect(win) != QZ_OK) return auto_fail(__LINE__, "QZ_DISPLAY_ApplyWindowRect"), 0;
        if (QZ_DISPLAY_DisableWindowMute(win, 1) != QZ_OK) return auto_fail(__LINE__, "QZ_DISPLAY_DisableWindowMute"), 0;
        QZ_DISPLAY_SetWindowZOrder(win, 0);
    } else if (QZ_DISPLAY_EnableWindowMute(win, 1) != QZ_OK) {
        return auto_fail(__LINE__, "QZ_DISPLAY_EnableWindowMute"), 0;
    }
    std::printf("\r\n **********************");

    bool all = true;
    // The 3D call is evaluated before this runs, so a failed step lowers `all` without skipping
    // the calls after it, including the final close and DeInit.
    auto step = [&](bool ok, int line) {
        verdict(ok, line, fn);
        all = all && ok;
    };
    QZ_U8 p = 0, k = 0, t = 0, s = 5, soc = 1;
    // Init takes the board values by address, hence the locals. Without the unit or, below, its
    // handle, the remaining steps would have nothing to work on, so these two failures return
    // directly.
    if (QZ_DEMO_V3D_Init(&p, &k, &t, &s, &soc) != 1) {
        verdict(false, __LINE__, fn);
        return 0;
    }
    verdict(true, __LINE__, fn);
    QZ_V3D_SetDebug(QZ_DBG_CMD_SET_LEVEL, 3);
    QZ_DISPLAY_SetDebug(QZ_DBG_CMD_SET_LEVEL, 3);
    if (QZ_DEMO_V3D_Open(&h) != 1) {
        verdict(false, __LINE__, fn);
        return 0;
    }
    verdict(true, __LINE__, fn);
    step(QZ_DEMO_V3D_Enable3d(h, E_QZ_V3D_SIDE_BY_SIDE_HALF) == 1, __LINE__);
    QZ_U8 flag = 1;
    step(QZ_DEMO_V3D_SetAttr(h, E_QZ_V3D_PARAMTYPE_3D_FORMAT_DETECT_FLAG, &flag) == 1, __LINE__);
    // Reads into the variable just written, and the step judges only the return code. The same
    // holds for the other attribute pairs below.
    step(QZ_DEMO_V3D_GetAttr(h, E_QZ_V3D_PARAMTYPE_3D_FORMAT_DETECT_FLAG, &flag) == 1, __LINE__);
    step(QZ_DEMO_V3D_Enable3d(h, E_QZ_V3D_2DTO3D) == 1, __LINE__);
    QZ_V3D_2dTo3dCapability_t caps{sizeof caps, 0, 0};
    step(QZ_DEMO_V3D_GetAttr(h, E_QZ_V3D_PARAMTYPE_2DTO3D_CAPABILITY, &caps) == 1, __LINE__);
    QZ_U16 gain = 18;
    step(QZ_DEMO_V3D_SetAttr(h, E_QZ_V3D_PARAMTYPE_3D_GAIN, &gain) == 1, __LINE__);
    step(QZ_DEMO_V3D_GetAttr(h, E_QZ_V3D_PARAMTYPE_3D_GAIN, &gain) == 1, __LINE__);
    QZ_U16 offset = 12;
    step(QZ_DEMO_V3D_SetAttr(h, E_QZ_V3D_PARAMTYPE_3D_OFFSET, &offset) == 1, __LINE__);
    step(QZ_DEMO_V3D_GetAttr(h, E_QZ_V3D_PARAMTYPE_3D_OFFSET, &offset) == 1, __LINE__);
    QZ_U8 gpio = 1;
    step(QZ_DEMO_V3D_SetAttr(h, E_QZ_V3D_PARAMTYPE_3D_PANEL_GPIO, &gpio) == 1, __LINE__);
    QZ_V3D_FormatDetectParams_t detect = kQzDemoV3dDetectDefaults;
    step(QZ_DEMO_V3D_SetAttr(h, E_QZ_V3D_PARAMTYPE_3D_FORMAT_DETECT_PARAM, &detect) == 1, __LINE__);
    step(QZ_DEMO_V3D_GetAttr(h, E_QZ_V3D_PARAMTYPE_3D_FORMAT_DETECT_PARAM, &detect) == 1, __LINE__);
    qzsim::sleep_ms(1000);
    step(QZ_DEMO_V3D_Enable3d(h, E_QZ_V3D_SIDE_BY_SIDE_HALF) == 1, __LINE__);
    QZ_U8 lr = 1;
    step(QZ_DEMO_V3D_SetAttr(h, E_QZ_V3D_PARAMTYPE_3D_LR_SWITCH, &lr) == 1, __LINE__);
    step(QZ_DEMO_V3D_GetAttr(h, E_QZ_V3D_PARAMTYPE_3D_LR_SWITCH, &lr) == 1, __LINE__);
    // Puts the switch back to 0 so that the later formats do not run with it set.
    lr = 0;
    step(QZ_DEMO_V3D_SetAttr(h, E_QZ_V3D_PARAMTYPE_3D_LR_SWITCH, &lr) == 1, __LINE__);
    QZ_U32 format = 15;
    step(QZ_DEMO_V3D_GetAttr(h, E_QZ_V3D_PARAMTYPE_3D_FORMAT, &format) == 1, __LINE__);
    step(QZ_DEMO_V3D_Enable3d(h, E_QZ_V3D_TOP_BOTTOM) == 1, __LINE__);
    step(QZ_DEMO_V3D_Enable3d(h, E_QZ_V3D_NONE) == 1, __LINE__);
    step(QZ_DEMO_V3D_Enable3dTo2d(h, E_QZ_V3D_SIDE_BY_SIDE_HALF) == 1, __LINE__);
    step(QZ_DEMO_V3D_Enable3dTo2d(h, E_QZ_V3D_TOP_BOTTOM) == 1, __LINE__);
    step(QZ_DEMO_V3D_GetHandle(0, &got) == 1, __LINE__);
    step(QZ_DEMO_V3D_DupHandle(h, 1, &dup) == 1, __LINE__);
    QZ_V3D_ConvRule_t set{sizeof set, 0, E_QZ_V3D_SIDE_BY_SIDE_HALF, E_QZ_V3D_TOP_BOTTOM, 0, 0};
    QZ_V3D_ConvRule_t get{sizeof get, 0, 0, 0, 0, 0};
    step(QZ_DEMO_V3D_Set3dConvertRule(h, &set) == 1, __LINE__);
    step(QZ_DEMO_V3D_Get3dConvertRule(h, &get) == 1, __LINE__);
    // Compares what was read back, unlike the attribute steps: the four rule fields must equal
    // those set. The structure size is left out.
    step(set.eInput == get.eInput && set.eOutput == get.eOutput && set.ePelk == get.ePelk && set.ePanel == get.ePanel,
         __LINE__);
    // Passes when the call succeeds; whichever format lands in `detected` does not affect the
    // result.
    step(QZ_DEMO_V3D_Detect3dFormat(h, win, &detected) == 1, __LINE__);
    step(QZ_DEMO_V3D_Enable3d(h, E_QZ_V3D_NONE) == 1, __LINE__);
    step(QZ_DEMO_V3D_Enable3d(h, E_QZ_V3D_LINE_ALTERNATIVE) == 1, __LINE__);
    step(QZ_DEMO_V3D_Enable3d(h, E_QZ_V3D_NONE) == 1, __LINE__);
    step(QZ_DEMO_V3D_Enable3dTo2d(h, E_QZ_V3D_LINE_ALTERNATIVE) == 1, __LINE__);
    step(QZ_DEMO_V3D_Enable3dTo2d(h, E_QZ_V3D_NONE) == 1, __LINE__);
    step(QZ_DEMO_V3D_Enable3dTo2d(h, E_QZ_V3D_PIXEL_ALTERNATIVE) == 1, __LINE__);
    step(QZ_DEMO_V3D_Enable3dTo2d(h, E_QZ_V3D_CHECK_BOARD) == 1, __LINE__);
    step(QZ_DEMO_V3D_Enable3d(h, E_QZ_V3D_PIXEL_ALTERNATIVE) == 1, __LINE__);
    step(QZ_DEMO_V3D_Enable3d(h, E_QZ_V3D_CHECK_BOARD) == 1, __LINE__);
    step(QZ_DEMO_V3D_Enable3dTo2d(h, E_QZ_V3D_FRAME_ALTERNATIVE) == 1, __LINE__);
    step(QZ_DEMO_V3D_Enable3d(h, E_QZ_V3D_FRAME_ALTERNATIVE) == 1, __LINE__);
    // Selects no 3D format as the last switch before the handle is closed.
    step(QZ_DEMO_V3D_Enable3d(h, E_QZ_V3D_NONE) == 1, __LINE__);
    step(QZ_DEMO_V3D_Close(h) == 1, __LINE__);
    step(QZ_DEMO_V3D_DeInit() == 1, __LINE__);

    // From here on failures are printed but leave `all` alone, so the result reflects the 3D steps
    // only. Each release is tried whatever happened to the one before.
    if (QZ_DISPLAY_DisconnectWindowInput(win) != QZ_OK) auto_fail(__LINE__, "QZ_DISPLAY_DisconnectWindowInput");
    if (QZ_EXTIN_Close(input) != QZ_OK) auto_fail(__LINE__, "QZ_EXTIN_Close");
    if (QZ_DISPLAY_CloseWindowHandle(win) != QZ_OK) auto_fail(__LINE__, "QZ_DISPLAY_CloseWindowHandle");
    if (QZ_DISPLAY_Close(disp) != QZ_OK) auto_fail(__LINE__, "QZ_DISPLAY_Close");
    if (QZ_DISPLAY_DeInit() != QZ_OK) auto_fail(__LINE__, "QZ_DISPLAY_DeInit");
    if (QZ_EXTIN_DeInit() != QZ_OK) auto_fail(__LINE__, "QZ_EXTIN_DeInit");
    // The verdict lines are the test's output; a failing step fails the entry too.
    return all ? 1 : 0;
}

// Passes the result through unchanged: 1 means success, the reverse of a process exit status.
int Auto_Test_V3d_main(void) { return static_cast<int>(QZ_DEMO_AutoTest_V3d()); }
