// Analog TV on the QZ API: the environment, the base flow, the signal watch, the teletext
// test, the test menu and the module's entries.
#include "inputs/qz_demo_afe.h"

#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "inputs/qz_demo_answer.h"
#include "qz_audio.h"
#include "qz_display.h"
#include "qz_gpio.h"
#include "qz_iic.h"

namespace blk = qz_demo_blocks;

namespace {
const char kTag[] = "qz_demo_afe";

// Callers pass their own __LINE__, because taken here it would name this line for all failures.
void fail_line(int line, const char* fn) { blk::verdict(false, kTag, line, fn); }
void msleep(unsigned ms) { usleep(ms * 1000u); }

// Outlives a single call stack because QZ_DEMO_ATV_BaseFlow tunes twice with it: the second tune
// changes the two standards and keeps frequency and VIF flag from the first.
QZ_TUNER_TuneParams_t stParam;
// Written while the window is connected and read later by the signal watch thread and the base
// flow. They must be set before that thread starts.
QZ_DISPLAY_Rect_t stInputRect, stDispRect;
// Meaningful while _bAtvWatchSignalExit is 0; the join relies on that flag to know that a thread
// exists.
pthread_t _pthrAtvWatchSignal;

// Attribute numbers for QZ_AUDIO_SetAttr and QZ_AUDIO_GetAttr. Detect and Detected form a pair:
// setting the first starts a detection, and the second reads what was found after a short wait.
constexpr QZ_U32 kAudioAttrMode = 14, kAudioAttrSif = 15, kAudioAttrDetect = 16, kAudioAttrDetected = 17,
                 kAudioAttrMts = 22;
}  // namespace

QZ_U8 _u8AtvDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
// Result of the teletext callback: 0 no data yet, 1 good data, 2 a line outside the accepted
// ranges. Once it is 2 the callback does not lower it again.
QZ_U8 _u8AtvTtxResult = 0;
// These handles double as state: QZ_INVALID_HANDLE means the part is not up. The init steps for
// tuner and audio refuse to run on a valid handle, and their tear-down steps refuse an invalid
// one, so failures must put the invalid value back.
QZ_HANDLE _hAtvAfeHandle = QZ_INVALID_HANDLE, _hAtvDispHandle = QZ_INVALID_HANDLE, _hAtvWinHandle = QZ_INVALID_HANDLE,
          _hAtvAudioHandle = QZ_INVALID_HANDLE, _hAtvTunerHandle = QZ_INVALID_HANDLE,
          _hAtvGpioHandle = QZ_INVALID_HANDLE, _hAtvIicHandle = QZ_INVALID_HANDLE;
// Stop request and running flag in one: 1 means no thread to join, 0 means one was started. Two
// threads use it, hence the atomic loads and stores.
QZ_U8 _bAtvWatchSignalExit = 1;
// Index of the detected audio standard, 0 to 13 as listed by QZ_DEMO_ATV_Print_AudioHelp; 15 means
// that nothing has been detected.
QZ_U32 _eAtvTypeDetection = 15;
QZ_U32 AFEVideoStandardDetect = 0;
// Set at the very end of a complete base flow. The test menu refuses to start while it is 0.
QZ_U8 bIsATVBuild = 0;
// Must not be 0, since QZ_DEMO_ATV_BaseFlow takes 0 as a request to ask at the console.
QZ_U32 qz_demo_auto_afe_frequency = 136250;

// ---------------------------------------------------------------- translation tables

QZ_U32 QZ_DEMO_ATV_Audio_Switch(QZ_U32 e) {
    // The target numbering leaves out 10: 0 to 9 stay as they are, then 10 becomes 11 and 13
    // becomes 14. Inputs from 14 up give 15. The bound in the return must follow the table length.
    static const QZ_U32 t[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14};
    return e < 14 ? t[e] : 15;
}
QZ_U32 QZ_DEMO_ATV_Tuner_Audio_Mode(QZ_U32 e) {
    // Several detected audio types share one tuner setting: 0, 1 and 2 give 0, while 4 to 8 give 4
    // and 10 to 13 give 10. An index past the table, such as 15 for nothing detected, gives 4.
    static const QZ_U32 t[] = {0, 0, 0, 3, 4, 4, 4, 4, 4, 9, 10, 10, 10, 10};
    return e < 14 ? t[e] : 4;
}
QZ_U32 QZ_DEMO_ATV_Tuner_Mode(QZ_U32 e) {
    // Indexed by the video standard from the AFE. Standards 0 and 1 give 128, 6 gives 64 and the
    // rest 32, which is also the answer for a value past the table.
    static const QZ_U32 t[] = {128, 128, 32, 32, 32, 32, 64, 32};
    return e < 8 ? t[e] : 32;
}

// ---------------------------------------------------------------- environment steps

namespace {

// Gets a GPIO handle of this module's own. If the library already has one, it is duplicated and
// the fetched one closed again, so that closing ours later does not take away someone else's;
// otherwise a new one is opened.
QZ_U32 gpio_init() {
    const char* step = "_QZ_DEMO_GPIO_Init";
    std::printf("enter _QZ_DEMO_GPIO_Init\n");
    QZ_GPIO_InitParams_t init{};
    init.u16SizeofStructure = sizeof init;
    QZ_RESULT r = QZ_GPIO_Init(&init);
    // Another user may have started the library before, so "already initialised" counts as
    // success.
    if (r != QZ_OK && r != QZ_HAS_INITED) {
        std::printf("[%s][%d] QZ_GPIO_Init failed!!!\n", step, __LINE__);
        fail_line(__LINE__, step);
        return 0;
    }
    QZ_HANDLE local = QZ_INVALID_HANDLE;
    if (QZ_GPIO_GetHandle(&local) == QZ_OK && local != QZ_INVALID_HANDLE) {
        r = QZ_GPIO_DupHandle(local, 1, &_hAtvGpioHandle);
        if (r == QZ_OK && _hAtvGpioHandle != QZ_INVALID_HANDLE) QZ_GPIO_Close(local);
    } else {
        QZ_GPIO_OpenParams_t open{};
        open.u16SizeofStructure = sizeof open;
        r = QZ_GPIO_Open(&open, &_hAtvGpioHandle);
    }
    // One check for both branches: a failed duplicate and a failed open end here, and so does a
    // call that reports success but leaves no valid handle.
    if (r != QZ_OK || _hAtvGpioHandle == QZ_INVALID_HANDLE) {
        fail_line(__LINE__, step);
        return 0;
    }
    return 1;
}

// Same approach as gpio_init, for group 0 of the bus: duplicate an existing handle or open one,
// then set the speed. Failures are reported under the name in step, not under this function's
// name.
QZ_U32 iic_init() {
    const char* step = "_QZ_DEMO_IIC_Init";
    // Cleared first, so that the validity tests below judge what this call delivered and not an
    // older value.
    _hAtvIicHandle = QZ_INVALID_HANDLE;
    QZ_IIC_InitParams_t init{};
    init.u16SizeofStructure = sizeof init;
    init.u32Param = 1;
    QZ_RESULT r = QZ_IIC_Init(&init);
    if (r != QZ_OK && r != QZ_HAS_INITED) {
        std::printf("[%s][%d] QZ_IIC_Init failed!!!\n", step, __LINE__);
        fail_line(__LINE__, step);
        return 0;
    }
    QZ_HANDLE local = QZ_INVALID_HANDLE;
    if (QZ_IIC_GetHandle(0, &local) == QZ_OK && local != QZ_INVALID_HANDLE) {
        r = QZ_IIC_DupHandle(local, 1, &_hAtvIicHandle);
        if (r != QZ_OK || _hAtvIicHandle == QZ_INVALID_HANDLE) {
            std::printf("[%s][%d] QZ_IIC_DupHandle failed!!!\n", step, __LINE__);
            fail_line(__LINE__, step);
            return 0;
        }
        // Closed after the duplicate is known to be good; from here on the module holds its own
        // handle.
        QZ_IIC_Close(local);
    } else {
        QZ_IIC_OpenParams_t open{};
        open.u16SizeofStructure = sizeof open;
        open.u32GroupId = 0;
        r = QZ_IIC_Open(&open, &_hAtvIicHandle);
        if (r != QZ_OK || _hAtvIicHandle == QZ_INVALID_HANDLE) {
            std::printf("[%s][%d] QZ_IIC_GetHandle failed!!!\n", step, __LINE__);
            fail_line(__LINE__, step);
            return 0;
        }
    }
    if (QZ_IIC_SetSpeed(_hAtvIicHandle, 1) != QZ_OK) {
        std::printf("[%s][%d] QZ_IIC_SetSpeed failed!!!\n", step, __LINE__);
        fail_line(__LINE__, step);
        return 0;
    }
    return 1;
}

}  // namespace

QZ_U32 QZ_DEMO_ATV_Tuner_Init(void) {
    // A second init is refused while the tuner is open. QZ_ModuleTest_ATV_InstallEnv recognises
    // this case by the handle still being valid after the failure.
    if (_hAtvTunerHandle != QZ_INVALID_HANDLE) {
        fail_line(__LINE__, __FUNCTION__);
        return 0;
    }
    // Short-circuit evaluation: the IIC step is skipped when GPIO has failed. Both come before the
    // tuner, and the uninstall takes them down after it.
    if (!gpio_init() || !iic_init()) {
        fail_line(__LINE__, __FUNCTION__);
        return 0;
    }
    QZ_TUNER_InitParams_t init{};
    init.u16Size = sizeof init;
    if (QZ_TUNER_Init(&init) != QZ_OK) {
        std::printf("\n");
        fail_line(__LINE__, __FUNCTION__);
        return 0;
    }
    QZ_TUNER_OpenParams_t open{};
    open.u16Size = sizeof open;
    open.u8Index = 0xFF;
    open.eMode = E_QZ_TUNER_MODE_PAL;
    if (QZ_TUNER_Open(&open, &_hAtvTunerHandle) != QZ_OK) {
        // Put back explicitly, because a valid-looking handle would make the next init refuse and
        // the install mistake this failure for a second install.
        _hAtvTunerHandle = QZ_INVALID_HANDLE;
        std::printf("Tuner open error!\n");
        fail_line(__LINE__, __FUNCTION__);
        return 0;
    }
    return 1;
}

QZ_U32 QZ_DEMO_AFE_DISPLAY_ApplyWindowRect(QZ_HANDLE hWin, const void* pstInputRect, const void* pstDispRect) {
    // A null rectangle leaves that side of the window as it was. The updates come before
    // QZ_DISPLAY_ApplyWindowRect, which puts them into effect.
    if (pstInputRect) QZ_DISPLAY_UpdateWindowInputRect(hWin, static_cast<const QZ_DISPLAY_Rect_t*>(pstInputRect));
    if (pstDispRect) QZ_DISPLAY_UpdateWindowOutputRect(hWin, static_cast<const QZ_DISPLAY_Rect_t*>(pstDispRect));
    QZ_DISPLAY_ApplyWindowRect(hWin);
    return 1;
}

// Brings up display, AFE and window, then joins them so that the AFE picture shows in the window.
// The audio step needs the AFE handle from here, and the watch thread needs both handles and the
// rectangles.
QZ_U32 QZ_DEMO_ATV_Afe_Init_ConnectWindow(QZ_U32 x, QZ_U32 y, QZ_U32 width, QZ_U32 height) {
    QZ_DISPLAY_InitParams_t dinit{};
    dinit.u16Size = sizeof dinit;
    QZ_DISPLAY_Init(&dinit);
    QZ_RESULT r;
    // A display handle that already exists is reused; opening is the second choice. The window
    // handle below is obtained the same way.
    if (QZ_DISPLAY_GetDisplayHandle(0, &_hAtvDispHandle) != QZ_OK) {
        r = QZ_DISPLAY_Open(0, &_hAtvDispHandle);
        if (r != QZ_OK) {
            std::printf("%s %d  ret=%d, return\n", __FUNCTION__, __LINE__, r);
            QZ_DISPLAY_DeInit();
            fail_line(__LINE__, __FUNCTION__);
            return 0;
        }
    }
    std::printf("x = %d, y = %d, w = %d, h = %d rovalk\n", static_cast<int>(x), static_cast<int>(y),
                static_cast<int>(width), static_cast<int>(height));
    QZ_DISPLAY_OutputTiming_t timing{};
    timing.u8Size = sizeof timing;
    // Both dimensions must reach the limit: 3840 x 2160 selects 15, while 1920 x 1080 and also
    // 3840 x 1080 select 12.
    timing.eTiming = (height >= 2160 && width >= 3840) ? 15 : 12;
    QZ_DISPLAY_SetOutputTiming(_hAtvDispHandle, &timing);
    stDispRect = {0, 0, static_cast<QZ_U16>(width), static_cast<QZ_U16>(height)};
    stInputRect = {20, 20, 680, 536};

    QZ_AFE_InitParams_t ainit{};
    ainit.u16SizeofStructure = sizeof ainit;
    if (QZ_AFE_Init(&ainit) != QZ_OK) {
        fail_line(__LINE__, __FUNCTION__);
        std::printf("QZ_AFE_Init Fail!\n");
        return 0;
    }
    if (QZ_AFE_Open(&_hAtvAfeHandle) != QZ_OK) {
        _hAtvAfeHandle = QZ_INVALID_HANDLE;
        fail_line(__LINE__, __FUNCTION__);
        return 0;
    }
    if (QZ_DISPLAY_GetWindowHandle(0, _hAtvDispHandle, &_hAtvWinHandle) != QZ_OK) {
        r = QZ_DISPLAY_OpenWindowHandle(0, _hAtvDispHandle, &_hAtvWinHandle);
        if (r != QZ_OK) {
            std::printf("%s %d  ret=%d, return\n", __FUNCTION__, __LINE__, r);
            QZ_DISPLAY_Close(_hAtvDispHandle);
            fail_line(__LINE__, __FUNCTION__);
            return 0;
        }
    }
    // The AFE must be open and the window handle valid by now, because this call ties the two
    // together.
    r = QZ_DISPLAY_ConnectWindowInput(_hAtvAfeHandle, _hAtvWinHandle);
    if (r != QZ_OK) {
        std::printf("%s %d  ret=%d, return\n", __FUNCTION__, __LINE__, r);
        QZ_DISPLAY_CloseWindowHandle(_hAtvWinHandle);
        QZ_DISPLAY_Close(_hAtvDispHandle);
        QZ_DISPLAY_DeInit();
        fail_line(__LINE__, __FUNCTION__);
        return 0;
    }
    QZ_DISPLAY_UpdateWindowOutputRect(_hAtvWinHandle, &stDispRect);
    QZ_DISPLAY_ApplyWindowRect(_hAtvWinHandle);
    QZ_DISPLAY_EnableWindow(_hAtvWinHandle);
    if (QZ_DISPLAY_SetWindowZOrder(_hAtvWinHandle, 0) != QZ_OK) {
        fail_line(__LINE__, __FUNCTION__);
        return 0;
    }
    // A failure is reported but does not end the setup; the watch thread calls the monitor again
    // while the signal is being detected.
    if (QZ_AFE_Monitor(_hAtvAfeHandle) != QZ_OK) fail_line(__LINE__, __FUNCTION__);
    QZ_DEMO_AFE_DISPLAY_ApplyWindowRect(_hAtvWinHandle, &stInputRect, &stDispRect);
    // The window stays muted for 400 ms after the rectangles are applied and is unmuted after
    // that.
    msleep(400);
    QZ_DISPLAY_DisableWindowMute(_hAtvWinHandle, 1);
    return 1;
}

// Must run after the window step, because the audio input is connected to the AFE handle opened
// there. A second call while audio is open is refused.
QZ_U32 QZ_DEMO_ATV_Audio_Init(void) {
    std::printf("\n-QZ_DEMO_ATV_Audio_Init-into-");
    if (_hAtvAudioHandle != QZ_INVALID_HANDLE) {
        fail_line(__LINE__, __FUNCTION__);
        return 0;
    }
    QZ_AUDIO_InitParams_t init{};
    init.u16Size = sizeof init;
    QZ_RESULT r = QZ_AUDIO_Init(&init);
    if (r != QZ_OK && r != QZ_HAS_INITED) {
        fail_line(__LINE__, __FUNCTION__);
        return 0;
    }
    QZ_AUDIO_OpenParams_t open{};
    open.u16Size = sizeof open;
    open.ePath = 0;
    open.ePlayerType = 4;
    // Path 0 is tried first and path 1 if that fails; the rest of the request is the same. Failing
    // both leaves the handle invalid.
    if (QZ_AUDIO_Open(&open, &_hAtvAudioHandle) != QZ_OK) {
        open.ePath = 1;
        if (QZ_AUDIO_Open(&open, &_hAtvAudioHandle) != QZ_OK) {
            _hAtvAudioHandle = QZ_INVALID_HANDLE;
            fail_line(__LINE__, __FUNCTION__);
            return 0;
        }
    }
    QZ_U8 one = 1;
    // Evaluated from left to right, so the input is connected before audio starts and the
    // attribute is set last. The first failure skips the calls after it.
    if (QZ_AUDIO_ConnectInput(_hAtvAudioHandle, _hAtvAfeHandle) != QZ_OK || QZ_AUDIO_Start(_hAtvAudioHandle, 1) != QZ_OK ||
        QZ_AUDIO_SetAttr(_hAtvAudioHandle, kAudioAttrMode, &one) != QZ_OK) {
        fail_line(__LINE__, __FUNCTION__);
        return 0;
    }
    std::printf("\n-QZ_DEMO_ATV_Audio_Init-out-");
    return 1;
}

// ---------------------------------------------------------------- signal watch

namespace {

// Puts the picture back on screen. It runs on the watch thread and reads the global handles, so
// that thread has to be joined before the AFE or the window is closed.
void watch_show() {
    QZ_AFE_Monitor(_hAtvAfeHandle);
    QZ_DEMO_AFE_DISPLAY_ApplyWindowRect(_hAtvWinHandle, &stInputRect, &stDispRect);
    QZ_DISPLAY_DisableWindowMute(_hAtvWinHandle, 1);
    QZ_DISPLAY_SetWindowZOrder(_hAtvWinHandle, 0);
}

void* WatchSignal_AFE(void*) {
    // Linux keeps 15 characters of a thread name, so tools show "QzDemoAFEWatchS".
    prctl(PR_SET_NAME, "QzDemoAFEWatchSignal", 0, 0, 0);
    // The first second, in steps, so that a stop right after the start is not kept waiting.
    for (int i = 0; i < 100 && !__atomic_load_n(&_bAtvWatchSignalExit, __ATOMIC_ACQUIRE); ++i) msleep(10);
    // Starting from NONE means that the first status which differs from it is treated as a change
    // and printed.
    QZ_U32 last = QZ_AFE_SIGNAL_NONE;
    while (!__atomic_load_n(&_bAtvWatchSignalExit, __ATOMIC_ACQUIRE)) {
        msleep(30);
        QZ_U32 status = QZ_AFE_SIGNAL_DETECTING;
        // A failed read ends the thread but leaves the exit flag at 0, so
        // DestroyThreadWatchSignal_AFE still joins it.
        if (QZ_AFE_GetSignalStatus(_hAtvAfeHandle, &status) != QZ_OK) {
            fail_line(__LINE__, "WatchSignal_AFE");
            break;
        }
        // While the signal is being detected the picture is set up again in every round, about 30
        // ms apart. Once locked, that happens a single time, on the change. For NONE, DETECTING,
        // LOCKED, LOCKED the calls come in the second round, the third round and then no more.
        if (status == QZ_AFE_SIGNAL_DETECTING) watch_show();
        // Compares with the previous round, so a steady status prints nothing.
        if (status != last) {
            std::printf("lock rovalk\n");
            std::printf("eLastAFESignalStatus = %d, eCurrentAFESignalStatus = %d rovalk\n", static_cast<int>(last),
                        static_cast<int>(status));
            last = status;
            if (status == QZ_AFE_SIGNAL_LOCKED) watch_show();
            else std::printf("unlock rovalk\n");
        }
    }
    return nullptr;
}

}  // namespace

QZ_U32 CreateThreadWatchSignal_AFE(void) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // 1024 * 1024 is a stack of 1 MiB for the watch thread, whatever the system's default is.
    pthread_attr_setstacksize(&attr, 1024 * 1024);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_JOINABLE);
    // Cleared before the thread is created. A thread that still found 1 here would leave at once,
    // and clearing it afterwards could not bring it back.
    __atomic_store_n(&_bAtvWatchSignalExit, 0, __ATOMIC_RELEASE);
    int rc = pthread_create(&_pthrAtvWatchSignal, &attr, WatchSignal_AFE, nullptr);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        // Without a thread the flag has to return to 1, or the tear-down would join an id that was
        // never filled in.
        __atomic_store_n(&_bAtvWatchSignalExit, 1, __ATOMIC_RELEASE);
        std::printf("[WATCH] Error[%s:%d]: Unexpected error, init memory manage thread error \n", __FUNCTION__, __LINE__);
        return 0;  // the install fails with it
    }
    return 1;
}

QZ_U32 DestroyThreadWatchSignal_AFE(void) {
    // Does nothing and succeeds when no thread was started, so the uninstall can call it without
    // checking. Otherwise the join waits for the loop to see the flag, normally one 30 ms step and
    // the calls of that round.
    if (__atomic_load_n(&_bAtvWatchSignalExit, __ATOMIC_ACQUIRE) == 0) {
        __atomic_store_n(&_bAtvWatchSignalExit, 1, __ATOMIC_RELEASE);
        if (pthread_join(_pthrAtvWatchSignal, nullptr) != 0)
            std::printf("[WATCH] Error[%s:%d]: Unexpected error,  pthread_join error\n", __FUNCTION__, __LINE__);
    }
    return 1;
}

// ---------------------------------------------------------------- tear-down steps

QZ_U32 QZ_DEMO_ATV_Audio_DeInit(void) {
    if (_hAtvAudioHandle == QZ_INVALID_HANDLE) {
        fail_line(__LINE__, __FUNCTION__);
        return 0;
    }
    // The reverse of the setup: stop, disconnect, close, shut down. The disconnect passes the AFE
    // handle, so audio goes down while the AFE is still open.
    QZ_AUDIO_Stop(_hAtvAudioHandle);
    QZ_AUDIO_DisconnectInput(_hAtvAudioHandle, _hAtvAfeHandle);
    QZ_AUDIO_Close(_hAtvAudioHandle);
    QZ_AUDIO_DeInit();
    _hAtvAudioHandle = QZ_INVALID_HANDLE;
    return 1;
}

// Undoes the window first and the display after it. The global handles are not cleared here; the
// uninstall and undo_install do that when they finish.
QZ_U32 QZ_DEMO_ATV_Display_DeInit(void) {
    QZ_DISPLAY_SetWindowZOrder(_hAtvWinHandle, 1);
    QZ_DISPLAY_EnableWindowMute(_hAtvWinHandle, 1);
    QZ_DISPLAY_DisconnectWindowInput(_hAtvWinHandle);
    QZ_DISPLAY_CloseWindowHandle(_hAtvWinHandle);
    if (QZ_DISPLAY_Close(_hAtvDispHandle) != QZ_OK) {
        std::printf("QZ_DISPLAY_Close<%d> err rovalk\n", __LINE__);
        fail_line(__LINE__, __FUNCTION__);
        return 0;
    }
    return 1;
}

QZ_U32 QZ_DEMO_ATV_Tuner_DeInit(void) {
    if (_hAtvTunerHandle == QZ_INVALID_HANDLE) {
        fail_line(__LINE__, __FUNCTION__);
        return 0;
    }
    // Both results are collected before either is judged, so a failed close does not keep the
    // library from being shut down. The handle is cleared in between and counts as closed whatever
    // the results were.
    QZ_RESULT r = QZ_TUNER_Close(_hAtvTunerHandle);
    _hAtvTunerHandle = QZ_INVALID_HANDLE;
    QZ_RESULT d = QZ_TUNER_DeInit();
    if (r != QZ_OK || d != QZ_OK) {
        fail_line(__LINE__, __FUNCTION__);
        return 0;
    }
    return 1;
}

namespace {
// Shared tear-down for IIC and GPIO. An invalid handle skips the close but the library is still
// shut down. The first failure returns 0 before the handle is cleared. Both messages are used as
// printf formats and must take a string and an int, in that order.
template <class Close, class DeInit>
QZ_U32 bus_deinit(const char* fn, const char* enter, QZ_HANDLE* h, Close close, DeInit deinit, const char* close_msg,
                  const char* deinit_msg) {
    std::printf("%s\n", enter);
    if (*h != QZ_INVALID_HANDLE && close(*h) != QZ_OK) {
        std::printf(close_msg, fn, __LINE__);
        return 0;
    }
    if (deinit() != QZ_OK) {
        std::printf(deinit_msg, fn, __LINE__);
        return 0;
    }
    *h = QZ_INVALID_HANDLE;
    return 1;
}
}  // namespace

QZ_U32 _QZ_DEMO_ATV_IIC_DeInit(void) {
    return bus_deinit(__FUNCTION__, "enter _QZ_DEMO_IIC_DeInit", &_hAtvIicHandle, QZ_IIC_Close, QZ_IIC_DeInit,
                      "[%s][%d] QZ_IIC_Close failed!!!\n", "[%s][%d] QZ_IIC_DeInit failed!!!\n");
}
QZ_U32 _QZ_DEMO_ATV_GPIO_DeInit(void) {
    return bus_deinit(__FUNCTION__, "enter _QZ_DEMO_GPIO_DeInit", &_hAtvGpioHandle, QZ_GPIO_Close, QZ_GPIO_DeInit,
                      "[%s][%d] QZ_GPIO_Close failed!!!\n", "[%s][%d] QZ_GPIO_DeInit failed!!!\n");
}

QZ_U32 QZ_DEMO_ATV_Afe_DeInit(void) {
    if (_hAtvAfeHandle == QZ_INVALID_HANDLE) {
        fail_line(__LINE__, __FUNCTION__);
        return 0;
    }
    // Same pattern as the tuner: close and shut down both run, the handle is cleared, and then the
    // two results are judged together.
    QZ_RESULT r = QZ_AFE_Close(_hAtvAfeHandle);
    QZ_RESULT d = QZ_AFE_DeInit();
    _hAtvAfeHandle = QZ_INVALID_HANDLE;
    if (r != QZ_OK || d != QZ_OK) {
        fail_line(__LINE__, __FUNCTION__);
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------- install and uninstall

namespace {
// What a failed install had already set up, undone in reverse so that the next install
// starts from nothing.
void undo_install(int done) {
    // done tells how far the install got, counting steps that were tried and not just those that
    // worked: 1 tuner with its buses, 2 display and AFE, 3 audio. That is why the handles below
    // are tested before a step is undone.
    if (done >= 3) QZ_DEMO_ATV_Audio_DeInit();
    if (done >= 2) {
        if (_hAtvWinHandle != QZ_INVALID_HANDLE) QZ_DEMO_ATV_Display_DeInit();
        if (_hAtvAfeHandle != QZ_INVALID_HANDLE) QZ_DEMO_ATV_Afe_DeInit();
    }
    if (done >= 1) {
        // Each part has its own check, because the tuner step may have stopped after GPIO or IIC.
        // If the bus speed could not be set, for instance, both buses are taken down and the tuner
        // is skipped.
        if (_hAtvTunerHandle != QZ_INVALID_HANDLE) QZ_DEMO_ATV_Tuner_DeInit();
        if (_hAtvIicHandle != QZ_INVALID_HANDLE) _QZ_DEMO_ATV_IIC_DeInit();
        if (_hAtvGpioHandle != QZ_INVALID_HANDLE) _QZ_DEMO_ATV_GPIO_DeInit();
    }
    // Cleared here because the display tear-down leaves both values in place.
    _hAtvWinHandle = _hAtvDispHandle = QZ_INVALID_HANDLE;
}
}  // namespace

// Brings the environment up in the order tuner, window with AFE, audio, watch thread, where later
// steps use handles from earlier ones. Returns 1 when all of it stands; after a failure the steps
// taken are undone, unless an earlier install is still in place.
QZ_U32 QZ_ModuleTest_ATV_InstallEnv(QZ_U32 x, QZ_U32 y, QZ_U32 width, QZ_U32 height) {
    // Window coordinates are 16 bits wide in the display rectangle, so the arguments are cut to
    // that here, once: 1920 stays 1920, 70000 becomes 4464.
    x = static_cast<QZ_U16>(x);
    y = static_cast<QZ_U16>(y);
    width = static_cast<QZ_U16>(width);
    height = static_cast<QZ_U16>(height);
    int done = 0;
    bool ok = QZ_DEMO_ATV_Tuner_Init() == 1;
    // A refused second install (the tuner is already up) leaves the first one alone.
    bool second = !ok && _hAtvTunerHandle != QZ_INVALID_HANDLE;
    // A tuner step that failed halfway may have left GPIO or IIC open, so it counts as tried. A
    // refused second install keeps done at 0.
    if (!ok && !second) done = 1;
    if (ok) {
        done = 1;
        ok = QZ_DEMO_ATV_Afe_Init_ConnectWindow(x, y, width, height) == 1;
        // Set whether or not the window step worked, because a failure inside it can leave the AFE
        // open for undo_install to close. The audio step is counted the same way.
        done = 2;
    }
    if (ok) {
        ok = QZ_DEMO_ATV_Audio_Init() == 1;
        done = 3;
    }
    // Last on purpose: the thread uses the AFE and window handles as soon as its first second is
    // over. If it cannot be created there is no thread to stop, and undo_install with done at 3
    // takes down the rest.
    if (ok) ok = CreateThreadWatchSignal_AFE() == 1;
    if (!ok) {
        if (!second) undo_install(done);
        fail_line(__LINE__, __FUNCTION__);
        return 0;
    }
    return 1;
}

QZ_U32 QZ_ModuleTest_ATV_UninstallEnv(void) {
    // The order carries the dependencies. The watch thread goes first because it uses the handles
    // closed later, and the AFE goes last because audio and the window are both connected to it.
    QZ_U32 (*const steps[])(void) = {DestroyThreadWatchSignal_AFE, QZ_DEMO_ATV_Audio_DeInit, QZ_DEMO_ATV_Display_DeInit,
                                     QZ_DEMO_ATV_Tuner_DeInit,     _QZ_DEMO_ATV_IIC_DeInit,  _QZ_DEMO_ATV_GPIO_DeInit,
                                     QZ_DEMO_ATV_Afe_DeInit};
    for (auto step : steps) {
        // The first step that fails ends the run. If audio is not open, for example, the second
        // step returns 0 and the display, tuner, buses and AFE are not touched by this call.
        if (step() != 1) {
            fail_line(__LINE__, __FUNCTION__);
            return 0;
        }
    }
    _hAtvWinHandle = _hAtvDispHandle = QZ_INVALID_HANDLE;
    blk::verdict(true, kTag, __LINE__, __FUNCTION__);
    return 1;
}

// ---------------------------------------------------------------- base flow

QZ_U32 QZ_DEMO_ATV_BaseFlow(QZ_U32 u32Frequency) {
    const char* fn = __FUNCTION__;
    // Takes the line as an argument so that the report names the place of the failure and not the
    // lambda. It returns 0u, the flow's own failure value, so that a check can report and return
    // in one statement.
    auto fail = [fn](int line) {
        fail_line(line, fn);
        return 0u;
    };
    // Hsync detection stays on from here through both tunes and is switched off near the end of
    // the flow.
    if (QZ_AFE_SetHsyncDetectionForTuning(_hAtvAfeHandle, 1) != QZ_OK ||
        QZ_AFE_StartAutoStandardDetection(_hAtvAfeHandle) != QZ_OK)
        return fail(__LINE__);
    QZ_U32 ifreq = 0;
    // The AFE has to work at the intermediate frequency the tuner delivers, so the value is read
    // from one and handed to the other before tuning.
    if (QZ_TUNER_GetAttr(_hAtvTunerHandle, E_QZ_TUNER_CMD_ATV_GET_IF_FREQ, &ifreq) != QZ_OK ||
        QZ_AFE_SetIfFreq(_hAtvAfeHandle, ifreq) != QZ_OK)
        return fail(__LINE__);
    QZ_BOOL internal = 0;
    // Asks the AFE whether its internal VIF is in use and sets that same answer explicitly.
    if (QZ_AFE_IsInternalVIF(_hAtvAfeHandle, &internal) != QZ_OK || QZ_AFE_SetInternalVIF(_hAtvAfeHandle, internal) != QZ_OK)
        return fail(__LINE__);

    std::memset(&stParam, 0, sizeof stParam);
    // A frequency of 0 means ask at the console. End of input and text that is not a number both
    // end the flow with 0, and so does -1; none of these prints a fail verdict.
    if (u32Frequency == 0) {
        std::printf("\nPls input Freq(Khz)! or input -1 quit this test!\n");
        long v = 0;
        bool ended = false;
        if (!QZ_DEMO_ReadAnswerNumber(&v, &ended)) {
            std::printf(ended ? "no answer\n" : "not a number\n");
            return 0;
        }
        if (v == -1) return 0;
        u32Frequency = static_cast<QZ_U32>(v);
    }
    stParam.stAtv.u32Frequency = u32Frequency;
    stParam.stAtv.bVIFInternal = 1;
    // PAL and audio value 15 are a starting point for the first tune, since the standards are not
    // known yet. The second tune replaces both with what was detected.
    stParam.stAtv.eAtvTunerMode = E_QZ_TUNER_MODE_PAL;
    stParam.stAtv.eAtvAudioStandard = 15;
    if (QZ_TUNER_Tune(_hAtvTunerHandle, &stParam, 0) != QZ_OK) {
        std::printf("QZ_TUNER_Tune failed!!!\n");
        return fail(__LINE__);
    }

    QZ_AFE_AFCStatus_t afc{};
    QZ_U32 lock = 0;
    // At most 50 rounds of 50 ms, about 2.5 seconds. Running out is not an error here: the flow
    // goes on, and the signal status read further down decides. A failed query does end it.
    for (int i = 0; i < 50; ++i) {
        msleep(50);
        // Cleared and sized again in each round, so that the values tested belong to this round.
        std::memset(&afc, 0, sizeof afc);
        afc.u16SizeofStructure = sizeof afc;
        lock = 0;
        if (QZ_AFE_CheckFELockandAFC(_hAtvAfeHandle, 0, &afc, &lock) != QZ_OK) return fail(__LINE__);
        // An AFC value out of range counts as not locked even if lock is not 0. Otherwise lock 1
        // means VIF without VD, and higher values end the wait.
        if (afc.u32AFCValue == QZ_AFE_AFC_OUT_OF_RANGE || lock == 0) {
            std::printf("vif not locked! \n");
        } else if (lock == 1) {
            std::printf("vif  locked but vd not lock! \n");
        } else {
            std::printf("vif and vd are all locked. goto next step!\n");
            break;
        }
    }

    std::printf("ATV test QZ_AFE_GetAFC_Distance\n");
    QZ_AFE_AFCDistance_t dist{};
    dist.u16SizeofStructure = sizeof dist;
    if (QZ_AFE_GetAFC_Distance(_hAtvAfeHandle, &dist) != QZ_OK) return fail(__LINE__);
    std::printf("afc type = %#x\n", dist.u32AFCType);
    std::printf("afc offset = %f\n", static_cast<double>(dist.fOffset));
    QZ_U32 step_code = 0;
    if (QZ_TUNER_GetAttr(_hAtvTunerHandle, E_QZ_TUNER_CMD_ATV_GET_STEP, &step_code) != QZ_OK) return fail(__LINE__);
    // Code 2 is a step of 62.5 and code 1 a step of 50; other codes mean 31.25. The limit below is
    // counted in half steps, so the unit is 31.25, 25 or 15.625.
    double step = step_code == 2 ? 62.5 : step_code == 1 ? 50.0 : 31.25;
    double unit = step / 2;
    double limit;
    if (dist.u32AFCType & 0x8) {
        std::printf("afc type 1 = %#x\n", 1);
        // With bit 3 set, types 8 to 15 count downwards: the factor is 16 minus the type. Type 15
        // gives |15 - 15| + 1 = 1 and type 8 gives 8, so with a step of 62.5 the limits are 31.25
        // and 250.
        limit = static_cast<float>(unit) * static_cast<float>(std::abs(static_cast<int>(dist.u32AFCType) - 15) + 1);
    } else {
        std::printf("afc type 2 = %#x\n", 0);
        // Without bit 3 the type is the factor itself: type 3 with a step of 62.5 allows 3 * 31.25
        // = 93.75.
        limit = unit * static_cast<double>(dist.u32AFCType);
    }
    // The sign of the offset does not matter, just its size against the limit.
    if (std::fabs(static_cast<double>(dist.fOffset)) > limit) {
        std::printf("The frequency deviation is too large\n");
        fail_line(__LINE__, fn);  // reported; the flow goes on
    }
    QZ_U32 user = 42;
    QZ_AFE_SetAttr(_hAtvAfeHandle, E_QZ_AFE_SET_USER_PARAM, &user);

    QZ_U32 status = QZ_AFE_SIGNAL_NONE;
    if (QZ_AFE_GetSignalStatus(_hAtvAfeHandle, &status) != QZ_OK) return fail(__LINE__);
    // The detections below need a signal, so this is where a station that did not lock ends the
    // flow.
    if (status != QZ_AFE_SIGNAL_LOCKED) {
        std::printf("Signal Can't Lock!!!\n");
        return fail(__LINE__);
    }

    if (QZ_AFE_GetVideoStandardDetection(_hAtvAfeHandle, &AFEVideoStandardDetect) != QZ_OK) return fail(__LINE__);
    // Bounded like the console's detection: 102 polls 50 ms apart, then the fail verdict.
    for (int i = 0; AFEVideoStandardDetect == E_QZ_AFE_VIDEOSTANDARD_NOTSTANDARD; ++i) {
        if (i == kAfeDetectPolls) {
            std::printf("detect video standard timeout!\n");
            return fail(__LINE__);
        }
        if (QZ_AFE_GetVideoStandardDetection(_hAtvAfeHandle, &AFEVideoStandardDetect) != QZ_OK) return 0;
        std::printf("Detect Video Standard: %d\n", static_cast<int>(AFEVideoStandardDetect));
        msleep(50);
    }

    QZ_U32 mts = 0;
    // Read for the log line; the value is not used further on.
    if (QZ_AUDIO_GetAttr(_hAtvAudioHandle, kAudioAttrMts, &mts) != QZ_OK) return fail(__LINE__);
    std::printf("\naudio_mts_mode=%d\n", static_cast<int>(mts));
    // Up to 50 tries, each of which starts a detection, waits 10 ms and reads the result, so about
    // half a second in total. A value other than 15 ends the loop early; staying at 15 is not an
    // error.
    for (int i = 0; i < 50; ++i) {
        QZ_U8 one = 1;
        if (QZ_AUDIO_SetAttr(_hAtvAudioHandle, kAudioAttrDetect, &one) != QZ_OK) return fail(__LINE__);
        msleep(10);
        if (QZ_AUDIO_GetAttr(_hAtvAudioHandle, kAudioAttrDetected, &_eAtvTypeDetection) != QZ_OK) return fail(__LINE__);
        if (_eAtvTypeDetection != 15) {
            std::printf("Detect Audio Standard:  %d\n", static_cast<int>(_eAtvTypeDetection));
            break;
        }
    }
    QZ_BOOL china = 0;
    if (QZ_AFE_IsAsiaChinaNTSCDetected(_hAtvAfeHandle, &china) != QZ_OK) return fail(__LINE__);
    // Overrides what the audio detection found. Type 10 is the one the help lists as M.
    if (china == 1) _eAtvTypeDetection = 10;
    // Types 0 to 13 are real standards. With 15, nothing found, the sound setting is left as it is
    // and the flow goes on. Audio takes the type as detected, while the AFE needs it translated:
    // type 10 goes out as 10 to audio and as 11 to the AFE.
    if (_eAtvTypeDetection <= 13) {
        if (QZ_AUDIO_SetAttr(_hAtvAudioHandle, kAudioAttrSif, &_eAtvTypeDetection) != QZ_OK ||
            QZ_AFE_SetVIF_SoundSystem(_hAtvAfeHandle, QZ_DEMO_ATV_Audio_Switch(_eAtvTypeDetection)) != QZ_OK)
            return fail(__LINE__);
    }
    std::printf("====================================\n");
    std::printf("AFCoffset=%d---FELockStatus=%d\n", static_cast<int>(afc.u32AFCValue), static_cast<int>(lock));
    std::printf("eTypeDetection=%d\n", static_cast<int>(_eAtvTypeDetection));
    std::printf("AFEVideoStandardDetect  = %d\n", static_cast<int>(AFEVideoStandardDetect));
    std::printf("====================================\n");

    QZ_AFE_Monitor(_hAtvAfeHandle);
    if (QZ_AFE_SetVideoStandard(_hAtvAfeHandle, AFEVideoStandardDetect) != QZ_OK) return fail(__LINE__);
    // Translates the detected standards into the tuner's own values for the second tune. Video
    // standard 6 becomes 64 and audio type 5 becomes 4. Frequency and VIF flag are still in the
    // record from the first tune.
    stParam.stAtv.eAtvTunerMode = QZ_DEMO_ATV_Tuner_Mode(AFEVideoStandardDetect);
    stParam.stAtv.eAtvAudioStandard = QZ_DEMO_ATV_Tuner_Audio_Mode(_eAtvTypeDetection);
    if (QZ_TUNER_Tune(_hAtvTunerHandle, &stParam, 0) != QZ_OK) {
        std::printf("QZ_TUNER_Tune failed!!!\n");
        return fail(__LINE__);
    }
    if (QZ_AFE_SetHsyncDetectionForTuning(_hAtvAfeHandle, 0) != QZ_OK) return fail(__LINE__);
    QZ_DEMO_AFE_DISPLAY_ApplyWindowRect(_hAtvWinHandle, &stInputRect, &stDispRect);
    QZ_DISPLAY_DisableWindowMute(_hAtvWinHandle, 1);
    // Reached when no step has returned early, so the menu can rely on a tuned channel with its
    // standards set.
    bIsATVBuild = 1;
    return 1;
}

// ---------------------------------------------------------------- teletext

void _QZ_DEMO_ATV_TTXVBI_Callback(QZ_U32, QZ_U32 u32Event, void* pData) {
    // Other events are ignored, and so is an event without data, because the pointer is read right
    // below.
    if (u32Event != E_QZ_AFE_CALLBACK_EVENT_TTX_VBI_DATA || !pData) return;
    const auto* d = static_cast<const QZ_AFE_VBIData_t*>(pData);
    std::printf(" ************_QZ_DEMO_ATV_TTXVBI_Callback Start**************\n");
    std::printf("     bTopField :  %d \n", d->bTopField);
    std::printf("     u16LineNumber :  %d \n", d->u16LineNumber);
    bool ttx_line = (d->u16LineNumber >= 6 && d->u16LineNumber <= 22) ||
                    (d->u16LineNumber >= 318 && d->u16LineNumber <= 335);
    if (!ttx_line) {
        std::printf(" #### TTX data error !!!! \n");
        _u8AtvTtxResult = 2;
    }
    std::printf("     u8Bytes :  %d \n", d->u8Bytes);
    // A null data pointer prints nothing, whatever the byte count says.
    for (int i = 0; d->pu8Data && i < d->u8Bytes; ++i) std::printf(" [%d] ", d->pu8Data[i]);
    std::printf("\n ************_QZ_DEMO_ATV_TTXVBI_Callback End***************\n");
    // A bad line has the last word: after a 2 later good lines change nothing, so one wrong line
    // fails the whole test.
    if (_u8AtvTtxResult != 2) _u8AtvTtxResult = 1;
}

QZ_U32 QZ_ModuleTest_ATV_TTXVBI(void) {
    std::printf("Test TTX VBI of ATV\n");
    // Cleared before the callback is registered, so that the verdict rests on this run and not on
    // an earlier one.
    _u8AtvTtxResult = 0;
    QZ_U8 config[12] = {};
    QZ_AFE_CallbackParams_t cb{E_QZ_AFE_CALLBACK_EVENT_TTX_VBI_DATA, _QZ_DEMO_ATV_TTXVBI_Callback, 0};
    // Configuration, callback, output: in this order the callback is already in place when data
    // starts to flow.
    if (QZ_AFE_SetAttr(_hAtvAfeHandle, E_QZ_AFE_VBI_INIT_CONFIG, config) != QZ_OK ||
        QZ_AFE_RegisterCallback(_hAtvAfeHandle, &cb) != QZ_OK || QZ_AFE_EnableVBIDataOutput(_hAtvAfeHandle, 1) != QZ_OK) {
        fail_line(__LINE__, __FUNCTION__);
        return 0;
    }
    // Data is collected for five seconds through the callback, which records its findings in
    // _u8AtvTtxResult.
    sleep(5);
    std::printf(" test TTX VBI close! \n");
    // The reverse order: the output is stopped before the callback is taken away.
    if (QZ_AFE_EnableVBIDataOutput(_hAtvAfeHandle, 0) != QZ_OK ||
        QZ_AFE_UnRegisterCallback(_hAtvAfeHandle, E_QZ_AFE_CALLBACK_EVENT_TTX_VBI_DATA) != QZ_OK) {
        fail_line(__LINE__, __FUNCTION__);
        return 0;
    }
    // Leaves a second for a callback that is still running before the result is read.
    sleep(1);
    std::printf(" test TTX VBI end! \n");
    if (_u8AtvTtxResult == 0) {
        std::printf(" no callback data! \n");
        fail_line(__LINE__, __FUNCTION__);
        return 0;
    }
    if (_u8AtvTtxResult == 2) {
        std::printf("data ERROR! \n");
        fail_line(__LINE__, __FUNCTION__);
        return 0;
    }
    blk::verdict(true, kTag, __LINE__, __FUNCTION__);
    return 1;
}

// ---------------------------------------------------------------- test menu and entries

void QZ_DEMO_ATV_Print_AudioHelp(void) {
    // The position in this list is the number to type in menu item 6, and the same numbering is
    // used by _eAtvTypeDetection.
    static const char* const names[] = {"BG",   "BG_A2", "BG_NICAM", "I", "DK",     "DK1_A2", "DK2_A2",
                                        "DK3_A2", "DK_NICAM", "L",  "M", "M_BTSC", "M_A2",   "M_EIA_J"};
    std::printf("**********************\n");
    for (int i = 0; i < 14; ++i) std::printf("%s: %d\n", names[i], i);
    std::printf("**********************\n");
}

void QZ_DEMO_ATV_Test_PrintHelp(void) {
    std::printf("**********************\n");
    std::printf("Test vif lock status: 0\n");
    std::printf("Test vd lock status: 1\n");
    std::printf("Test video standard detection: 2\n");
    std::printf("Test audio standard detection: 3\n");
    std::printf("Test video set result: 4\n");
    std::printf("Test audio force set result: 5\n");
    std::printf("Test audio by user: 6\n");
    std::printf("Test video by user: 7\n");
    std::printf("Test atv signal status: 8\n");
    std::printf("Test TTX VBI: 9\n");
    std::printf("**********************\n");
}

namespace {
// The results are not looked at, so the sweep in menu item 5 goes on past a value that is refused.
void set_audio(QZ_U32 value) {
    QZ_U8 b = static_cast<QZ_U8>(value);
    QZ_AUDIO_SetAttr(_hAtvAudioHandle, kAudioAttrSif, &b);
    QZ_AFE_SetVIF_SoundSystem(_hAtvAfeHandle, value);
}
}  // namespace

QZ_U32 QZ_DEMO_ATV_AutoTest(void) {
    // Needs a base flow that ran to its end; otherwise it returns 0 without showing the menu.
    if (bIsATVBuild == 0) return 0;
    std::printf("welcome to api auto test process!\n");
    QZ_AFE_SetDebug(QZ_DBG_CMD_SET_LEVEL, 4);
    for (;;) {
        // Detection is started again before each menu, also after items 4 and 5 have set standards
        // by hand. A failure here ends the menu with 0.
        if (QZ_AFE_StartAutoStandardDetection(_hAtvAfeHandle) != QZ_OK) return 0;
        std::printf("which item do you want test:\n");
        QZ_DEMO_ATV_Test_PrintHelp();
        std::printf("input  -1 exit this text \n");
        // 10 is no menu item, so an answer that is not a number falls to the default case and the
        // menu appears again. End of input is kept apart, because it would repeat without end.
        long item = 10;
        bool ended = false;
        if (!QZ_DEMO_ReadAnswerNumber(&item, &ended)) {
            if (ended) {  // nobody left to answer: end rather than redraw for ever
                std::printf("no answer\n");
                return 0;
            }
            item = 10;
        }
        switch (item) {
        case 0: {
            std::printf("ATV test QZ_AFE_GetAFC_Distance\n");
            QZ_AFE_AFCDistance_t d{};
            d.u16SizeofStructure = sizeof d;
            if (QZ_AFE_GetAFC_Distance(_hAtvAfeHandle, &d) != QZ_OK) return 0;
            std::printf("afc type = %d\n", static_cast<int>(d.u32AFCType));
            std::printf("afc offset = %f\n", static_cast<double>(d.fOffset));
            break;
        }
        case 1: {
            std::printf("ATV test QZ_AFE_IsVDLocked\n");
            QZ_BOOL locked = 0;
            if (QZ_AFE_IsVDLocked(_hAtvAfeHandle, &locked) != QZ_OK) return 0;
            std::printf("atv vd lock status = %d\n", locked);
            break;
        }
        case 2: {
            std::printf("ATV test QZ_AFE_GetVideoStandard\n");
            QZ_U32 std = 8;
            if (QZ_AFE_GetVideoStandard(_hAtvAfeHandle, &std) != QZ_OK) return 0;
            std::printf("Get video standard is: %d\n", static_cast<int>(std));
            break;
        }
        case 3: {
            QZ_U8 one = 1;
            QZ_AUDIO_SetAttr(_hAtvAudioHandle, kAudioAttrDetect, &one);
            // Gives the detection 10 ms between the request and the read, as in the base flow.
            msleep(10);
            QZ_AUDIO_GetAttr(_hAtvAudioHandle, kAudioAttrDetected, &_eAtvTypeDetection);
            std::printf("Get audio standard is:%d\n", static_cast<int>(_eAtvTypeDetection));
            break;
        }
        case 4:
            std::printf("ATV test set video\n");
            // Eight standards, two seconds each, so the sweep takes about 16 seconds. The first
            // one refused ends the menu with 0.
            for (QZ_U32 s = 0; s <= 7; ++s) {
                if (QZ_AFE_SetVideoStandard(_hAtvAfeHandle, s) != QZ_OK ||
                    QZ_AFE_ForceVideoStandard(_hAtvAfeHandle, s) != QZ_OK)
                    return 0;
                sleep(2);
            }
            break;
        case 5:
            std::printf("ATV test set audio\n");
            // Fifteen values, two seconds each, about half a minute. Afterwards the last detected
            // type is set again, so the sweep does not leave its final value in force.
            for (QZ_U32 v = 0; v <= 14; ++v) {
                set_audio(v);
                sleep(2);
            }
            set_audio(_eAtvTypeDetection);
            break;
        case 6: {
            QZ_DEMO_ATV_Print_AudioHelp();
            std::printf("Pls input audio type!\n");
            long v = 10;
            bool end6 = false;
            if (!QZ_DEMO_ReadAnswerNumber(&v, &end6)) {
                if (end6) {
                    std::printf("no answer\n");
                    return 0;
                }
                // Text that is not a number selects type 10, which the list shows as M, while end
                // of input leaves the menu with 0.
                v = 10;
            }
            set_audio(static_cast<QZ_U32>(v));
            break;
        }
        case 8: {
            std::printf("ATV test  get signal status\n");
            QZ_U32 status = QZ_AFE_SIGNAL_NONE;
            QZ_AFE_GetSignalStatus(_hAtvAfeHandle, &status);
            std::printf("The signal status is: %d\n", static_cast<int>(status));
            break;
        }
        // A shorter form of QZ_ModuleTest_ATV_TTXVBI for watching by eye: three seconds of
        // callback output, and no verdict drawn from it.
        case 9: {
            std::printf("ATV test TTX VBI \n");
            QZ_U8 config[12] = {};
            QZ_AFE_CallbackParams_t cb{E_QZ_AFE_CALLBACK_EVENT_TTX_VBI_DATA, _QZ_DEMO_ATV_TTXVBI_Callback, 0};
            QZ_AFE_SetAttr(_hAtvAfeHandle, E_QZ_AFE_VBI_INIT_CONFIG, config);
            QZ_AFE_RegisterCallback(_hAtvAfeHandle, &cb);
            QZ_AFE_EnableVBIDataOutput(_hAtvAfeHandle, 1);
            sleep(3);
            std::printf(" test TTX VBI close! \n");
            QZ_AFE_EnableVBIDataOutput(_hAtvAfeHandle, 0);
            QZ_AFE_UnRegisterCallback(_hAtvAfeHandle, E_QZ_AFE_CALLBACK_EVENT_TTX_VBI_DATA);
            sleep(2);
            std::printf(" test TTX VBI end! \n");
            break;
        }
        case -1:
            // Lowers the library's debug level, which was raised to 4 on entry.
            QZ_AFE_SetDebug(QZ_DBG_CMD_SET_LEVEL, 1);
            return 1;
        default:  // 7 and anything else: the menu again
            break;
        }
    }
}

QZ_S32 Auto_Test_Afe_main(void) {
    // 1920 x 1080 is below the 3840 x 2160 limit, so timing 12 is used.
    QZ_ModuleTest_ATV_InstallEnv(0, 0, 1920, 1080);
    QZ_DEMO_ATV_BaseFlow(qz_demo_auto_afe_frequency);
    // The uninstall gives the return value. If the install failed and was undone, audio is not
    // open, the uninstall stops at that step and the result is 0.
    return static_cast<QZ_S32>(QZ_ModuleTest_ATV_UninstallEnv());
}

QZ_S32 DEMO_AFE_main(void) {
    QZ_ModuleTest_ATV_InstallEnv(0, 0, 1920, 1080);
    // 0 makes the flow ask for the frequency at the console. If it does not reach its end on a
    // first run, the menu call below returns at once and the uninstall follows.
    QZ_DEMO_ATV_BaseFlow(0);
    QZ_DEMO_ATV_AutoTest();
    QZ_ModuleTest_ATV_UninstallEnv();
    return 0;
}
