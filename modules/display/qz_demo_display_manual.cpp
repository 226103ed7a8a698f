// The manual display environment and the manual display commands.
#include "qz_demo_display_manual.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "dtv/dtv_verdict.h"
#include "inputs/qz_demo_extin.h"
#include "qz_demo_display_flow.h"
#include "qz_demo_display_watch.h"
#include "qz_dispout.h"
#include "qz_video.h"
#include "video/qz_demo_video.h"
#include "video/qz_demo_video_moduletest.h"

// These two flags record which kind of source MANUAL_QZ_DISPLAY_InstallEnv brought up, and
// MANUAL_QZ_DISPLAY_UninstallEnv picks its teardown path by them. Both at 0 means the path for
// external inputs and "mm".
QZ_U8 _bVopSource = 0;
QZ_U8 _bVideoSource = 0;
// Set by install_vop and closed by uninstall_vop; the invalid value means there is no player to
// close.
QZ_HANDLE _hVdecHandle = QZ_INVALID_HANDLE;
// Filled by MANUAL_QZ_DISPLAY_SetVideoPara and read when the "video" source is installed, so the
// parameters have to be set before that install. Until then the words are empty and the numbers
// below are 0.
QZ_DEMO_DISPLAY_TunerParams_t TunerParams;
QZ_U32 _u32VideoPid = 0, _u32PcrPid = 0, _u32EncodeType = 0;

namespace {

using qz_demo_display_flow::null_line;
const char kInstall[] = "MANUAL_QZ_DISPLAY_InstallEnv";
const char kVop[] = "_QZ_DEMO_DISPLAY_InstallVopEnv";

// Only the exact word "sub" selects the second display or window. A null name or any other text
// falls back to the main one, so a misspelt name acts on the main window instead of being refused.
bool is_sub(const char* n) { return n && std::strcmp(n, "sub") == 0; }
QZ_HANDLE win_by(const char* n) { return is_sub(n) ? _hSubWinHandle : _hMainWinHandle; }
QZ_HANDLE disp_by(const char* n) { return is_sub(n) ? _hDisp1Handle : _hDisp0Handle; }

// The statics of (display, window) by the storage rule.
QZ_HANDLE& disp_static(QZ_U8 d, QZ_U8 w) { return (d == 0 && w <= 1) ? _hDisp0Handle : _hDisp1Handle; }
// Both helpers return references, so callers can store or clear a handle through them. For indexes
// 0 and 1 the display index alone picks the display handle and the window index alone picks the
// window handle: (1, 0) gives _hDisp1Handle with _hMainWinHandle.
QZ_HANDLE& win_static(QZ_U8 d, QZ_U8 w) { return ((d == 0 || d == 1) && w == 0) ? _hMainWinHandle : _hSubWinHandle; }

void show_handles(QZ_U8 d, QZ_U8 w, QZ_HANDLE D, QZ_HANDLE W) {
    std::printf("%s dispIndex=%d, winIndex=%d, hDisphandle=0x%x hWinHandle=0x%x\n", kInstall, d, w, D, W);
}

// Undoes install_vop in reverse: the window is disconnected from its input before the player is
// closed, and the display goes last. It works from the stored handles, so these must be set before
// the call. Results of the inner steps are ignored so that one failure does not stop the rest;
// only the result of QZ_DEMO_DISPLAY_UninstallEnv is returned.
QZ_U32 uninstall_vop(QZ_U8 d, QZ_U8 w) {
    QZ_HANDLE D = d == 0 ? _hDisp0Handle : _hDisp1Handle;
    QZ_HANDLE W = w == 0 ? _hMainWinHandle : _hSubWinHandle;
    (void)QZ_DISPLAY_SetWindowZOrder(W, 1);
    (void)QZ_DISPLAY_DisconnectWindowInput(W);
    QZ_DEMO_ZAPP_DISPLAY_SetWindowConnected(d, w, 0);
    if (_hVdecHandle != QZ_INVALID_HANDLE) (void)QZ_VIDEO_Close(_hVdecHandle);
    _hVdecHandle = QZ_INVALID_HANDLE;
    (void)QZ_VIDEO_DeInit();
    // D and W were copied at the top, and the stored handles are cleared whatever this call
    // returns, so later commands report a missing handle rather than use a closed one.
    QZ_U32 r = QZ_DEMO_DISPLAY_UninstallEnv(D, W);
    (d == 0 ? _hDisp0Handle : _hDisp1Handle) = QZ_INVALID_HANDLE;
    (w == 0 ? _hMainWinHandle : _hSubWinHandle) = QZ_INVALID_HANDLE;
    _bVopSource = 0;
    return r;
}

// Brings up display and window, then the video player, connects the two, sets a 1920 x 1080 mode
// and finally shows the window. Any step checked by VOP_STEP that fails jumps to one shared exit,
// which releases what was obtained so far and returns 0.
QZ_U32 install_vop(QZ_U8 d, QZ_U8 w) {
    QZ_HANDLE D = QZ_INVALID_HANDLE, W = QZ_INVALID_HANDLE, V = QZ_INVALID_HANDLE;
    int line = 0;
// __LINE__ expands where the macro is used, so the failure message names the step that failed. The
// steps sit in their own block because C++ forbids a goto that enters the scope of an initialised
// variable; closing the block before the label ends those scopes.
#define VOP_STEP(cond)          \
    if (!(cond)) {              \
        line = __LINE__;        \
        goto failed;            \
    }
    {
        // This call reports success as 0, unlike many of the other helpers used here, which return
        // 1.
        VOP_STEP(QZ_DEMO_DISPLAY_InstallEnv(d, w, &D, &W) == 0);
        show_handles(d, w, D, W);
        (d == 0 ? _hDisp0Handle : _hDisp1Handle) = D;
        (w == 0 ? _hMainWinHandle : _hSubWinHandle) = W;
        QZ_VIDEO_InitParams_t init = {4, 0};
        VOP_STEP(QZ_VIDEO_Init(&init) == QZ_OK);
        (void)QZ_DISPLAY_SetDebug(QZ_DBG_CMD_SET_LEVEL, 4);
        // A player that already exists is reused, and a new one is opened only when none can be
        // fetched. V is reset before the open so that a value left by the failed lookup is not
        // taken for a handle.
        if (QZ_VIDEO_GetHandle(0, &V) != QZ_OK) {
            QZ_VIDEO_PlayerAttr_t open{};
            open.u16Size = sizeof open;
            open.eStreamType = 3;
            open.bDosMode = 1;
            V = QZ_INVALID_HANDLE;
            VOP_STEP(QZ_VIDEO_Open(&open, &V) == QZ_OK);
        }
        // Stored before the remaining steps, so that a failure in any of them lets uninstall_vop
        // find the player and close it.
        _hVdecHandle = V;
        VOP_STEP(QZ_DISPLAY_ConnectWindowInput(V, W) == QZ_OK);
        QZ_DEMO_ZAPP_DISPLAY_SetWindowConnected(d, w, 1);
        QZ_VIDEO_ModeInfo_t mode{};
        mode.u32Mode = QZ_VIDEO_MODE_VOP_TIMING;
        mode.u16FrameRate = 25000;
        mode.u16Width = 1920;
        mode.u16Height = 1080;
        VOP_STEP(QZ_VIDEO_SetMode(V, &mode) == QZ_OK);
        // The input rectangle covers the same 1920 x 1080 as the mode set just above; if one
        // changes, the other has to follow.
        QZ_DISPLAY_Rect_t in = {0, 0, 1920, 1080}, out = {0, 0, 0xFFFF, 0xFFFF};
        VOP_STEP(QZ_DISPLAY_UpdateWindowInputRect(W, &in) == QZ_OK);
        VOP_STEP(QZ_DISPLAY_UpdateWindowOutputRect(W, &out) == QZ_OK);
        // The mute is switched on before the rectangles are applied and the window is enabled, and
        // taken off only afterwards, so the window is not shown unmuted halfway through its
        // set-up. Both mute calls pass the same value 1.
        VOP_STEP(QZ_DISPLAY_EnableWindowMute(W, 1) == QZ_OK);
        VOP_STEP(QZ_DISPLAY_ApplyWindowRect(W) == QZ_OK);
        VOP_STEP(QZ_DISPLAY_EnableWindow(W) == QZ_OK);
        VOP_STEP(QZ_DISPLAY_DisableWindowMute(W, 1) == QZ_OK);
        (void)QZ_DISPLAY_SetWindowZOrder(W, 0);
        // Set only after every checked step has succeeded. From here
        // MANUAL_QZ_DISPLAY_UninstallEnv takes the uninstall_vop path.
        _bVopSource = 1;
        _bHdmiInput = 0;
        DTV_VERDICT_PASS(DISP_TAG, __LINE__, kInstall);
        return 1;
    }
#undef VOP_STEP
failed:
    std::printf("[BREAK_IF_FAIL][%s][%d][%s]condition check failed\n", DISP_TAG, line, kVop);
    // With D still invalid no display was obtained and there is nothing to undo. Otherwise the
    // handles gathered so far are stored first, because uninstall_vop takes no handles and reads
    // the stored ones.
    if (D != QZ_INVALID_HANDLE) {
        (d == 0 ? _hDisp0Handle : _hDisp1Handle) = D;
        (w == 0 ? _hMainWinHandle : _hSubWinHandle) = W;
        if (_hVdecHandle == QZ_INVALID_HANDLE) _hVdecHandle = V;
        uninstall_vop(d, w);
    }
    DTV_VERDICT_FAIL(DISP_TAG, __LINE__, kInstall);
    return 0;
}

// The array reference keeps the size 10 in the type, so sizeof gives the real field size and not
// that of a pointer. Nine characters plus the terminator fit; a tenth is refused before anything
// is written. A null word is stored as an empty one.
bool copy_word(char (&field)[10], const char* s) {
    const char* v = s ? s : "";
    if (std::strlen(v) >= sizeof field) return false;
    std::snprintf(field, sizeof field, "%s", v);
    return true;
}

}  // namespace

// The tuning words go into 10-byte fields: a word of more than 9 characters is refused, and
// the stored parameters stay as they were.
QZ_U32 MANUAL_QZ_DISPLAY_SetVideoPara(const char* s1, const char* s2, const char* s3, const char* s4, QZ_U32 u32VideoPid,
                                      QZ_U32 u32PcrPid, QZ_U32 u32Codec) {
    // The words are gathered in a local record and copied over in one go after all four have
    // passed, which is what keeps the stored set whole when, say, the third word is too long.
    QZ_DEMO_DISPLAY_TunerParams_t t{};
    if (!copy_word(t.acStandard, s1) || !copy_word(t.acFrequency, s2) || !copy_word(t.acParam1, s3) ||
        !copy_word(t.acParam2, s4)) {
        std::printf("%s: a tuning word is longer than 9 characters, nothing is stored\n", __FUNCTION__);
        return 0;
    }
    TunerParams = t;
    std::printf("bf QZ_DEMO_TUNER_Lock,arg1=%s,arg2=%s,arg3=%s,arg4=%s\n", t.acStandard, t.acFrequency, t.acParam1,
                t.acParam2);
    _u32VideoPid = u32VideoPid;
    _u32PcrPid = u32PcrPid;
    _u32EncodeType = u32Codec;
    return 1;
}

// Dispatches on the source name. "vop" and "video" have their own set-up and ignore the rectangle;
// "mm" stops once display and window exist; the rest open an external input, connect it to the
// window, place the window and start the signal watch. Returns 1 on success and 0 on failure.
QZ_U32 MANUAL_QZ_DISPLAY_InstallEnv(QZ_U8 d, QZ_U8 w, const char* pSource, QZ_U16 x, QZ_U16 y, QZ_U16 width, QZ_U16 height) {
    // A null source becomes an empty string, so the comparisons below never receive a null
    // pointer.
    const char* S = pSource ? pSource : "";
    if (d > 1 || w > 1) {
        std::printf("%s: display %u window %u: the indexes are 0 or 1\n", kInstall, d, w);
        return 0;
    }
    if (std::strcmp(S, "vop") == 0) return install_vop(d, w);
    if (std::strcmp(S, "video") == 0) {
        std::printf("bf QZ_DEMO_TUNER_Lock,arg1=%s,arg2=%s,arg3=%s,arg4=%s\n", TunerParams.acStandard,
                    TunerParams.acFrequency, TunerParams.acParam1, TunerParams.acParam2);
        // Uses the stored tuning words, then waits two seconds before starting playback with the
        // stored stream numbers. Success needs both calls to return 1, and only then is the flag
        // set that selects the video teardown.
        QZ_U32 a = QZ_ModuleTest_VIDEO_InstallEnv(TunerParams.acStandard, TunerParams.acFrequency, TunerParams.acParam1,
                                                  TunerParams.acParam2, 0, d, w, 0);
        sleep(2);
        QZ_U32 b = QZ_DEMO_VIDEO_Start(_u32VideoPid, _u32PcrPid, _u32EncodeType);
        if (a == 1 && b == 1) {
            _bVideoSource = 1;
            _bHdmiInput = 0;
            DTV_VERDICT_PASS(DISP_TAG, __LINE__, kInstall);
            return 1;
        }
        DTV_VERDICT_FAIL(DISP_TAG, __LINE__, kInstall);
        return 0;
    }
    // An external input's window rectangle is checked before anything is brought up, so that a
    // bad one leaves nothing half-installed.
    if (std::strcmp(S, "mm") != 0 && (width < 1 || width > 3840 || height < 1 || height > 2160 || x > 3839 ||
                                      y > 2159 || x + width > 3840 || y + height > 2160)) {
        std::printf("%s: window rectangle {%u, %u, %u, %u} is outside 3840 x 2160\n", kInstall, x, y, width, height);
        return 0;
    }
    QZ_HANDLE D = QZ_INVALID_HANDLE, W = QZ_INVALID_HANDLE;
    // Zero means success here, the opposite of the QZ_DEMO_EXTIN calls further down, where 0 is
    // the failure.
    if (QZ_DEMO_DISPLAY_InstallEnv(d, w, &D, &W) != 0) {
        std::printf("QZ_DEMO_DISPLAY_InstallEnv fail");
        return 0;
    }
    show_handles(d, w, D, W);
    // Stored before the source is opened, so the manual commands and the teardown can reach this
    // display and window from here on.
    disp_static(d, w) = D;
    win_static(d, w) = W;
    // This source gets no external input and no watch thread, and its rectangle arguments are
    // neither checked nor used.
    if (std::strcmp(S, "mm") == 0) {
        _bHdmiInput = 0;
        return 1;
    }
    if (QZ_DEMO_EXTIN_Init() == 0) {
        std::printf("QZ_DEMO_EXTIN_Init return FALSE!");
        return 0;
    }
    static const struct {
        const char* name;
        QZ_U32 kind;
    } kSources[] = {{"ypbpr", 0}, {"vga", 1}, {"hdmi", 2}, {"cvbs", 3}, {"scart", 5}};
    bool known = false;
    // The matching entry sets the shared input source: "hdmi" gives 2 and "scart" gives 5. An
    // unknown name only prints a message and leaves the earlier value in force, which is why the
    // range is tested afterwards.
    for (const auto& s : kSources)
        if (std::strcmp(S, s.name) == 0) {
            _eInputSrc = s.kind;
            known = true;
        }
    if (!known) std::printf("***Set Input Source error! ****");
    std::printf("%s %d %d\n", kInstall, __LINE__, static_cast<int>(_eInputSrc.load()));
    if (_eInputSrc > 5) {
        std::printf("extin input source is out of range, will use vga! ");
        _eInputSrc = 1;
    }
    if (_eInputSrc == 2) _bHdmiInput = 1;
    // One copy is taken of the shared value, so that opening the input, the HDMI branch and the
    // watch argument all work with the same kind even if the shared one changes meanwhile.
    const QZ_U32 kind = _eInputSrc;
    std::printf("Extern In is %d\n", static_cast<int>(kind));
    // An input that is already open is reused. The second call runs only when the first returns 0,
    // so the error branch needs both to fail.
    if (QZ_DEMO_EXTIN_GetHandle(kind, 0, &_hDispExtinHandle) == 0 && QZ_DEMO_EXTIN_Open(kind, 0, &_hDispExtinHandle) == 0) {
        std::printf("open extin error !");
        return 0;
    }
    if (QZ_DEMO_DISPLAY_ConnectWindowInput(_hDispExtinHandle, W) == 0) {
        std::printf("connect window failed!");
        return 0;
    }
    // For HDMI the attribute is read, switched on, read, switched off and read again. It ends
    // switched off, and the results of the two writes do not affect the install.
    if (kind == 2) {
        QZ_U8 on = 1, off = 0;
        QZ_DEMO_DISPLAY_GetWindowAttr(W, QZ_DISPLAY_WINDOW_ATTR_HDR_ON);
        (void)QZ_DISPLAY_SetWindowAttr(W, QZ_DISPLAY_WINDOW_ATTR_HDR_ON, &on);
        QZ_DEMO_DISPLAY_GetWindowAttr(W, QZ_DISPLAY_WINDOW_ATTR_HDR_ON);
        (void)QZ_DISPLAY_SetWindowAttr(W, QZ_DISPLAY_WINDOW_ATTR_HDR_ON, &off);
        QZ_DEMO_DISPLAY_GetWindowAttr(W, QZ_DISPLAY_WINDOW_ATTR_HDR_ON);
    }
    QZ_DISPLAY_Rect_t out = {x, y, width, height};
    (void)QZ_DEMO_DISPLAY_ApplyWindowRect(W, nullptr, &out);
    (void)QZ_DEMO_DISPLAY_EnableWindow(W);
    // The argument lives outside this function, so the pointer handed to the thread's creator
    // stays valid after the return.
    _stWatchSignalArg = {w, kind};
    CreateThreadDispWatchSignal(&_stWatchSignalArg);
    return 1;
}

// Takes the path that matches the last install: the VOP flag is tested first, then the video flag,
// and without either the external input is taken down. The caller must pass the same display and
// window indexes as for the install, since they choose which stored handles are released.
QZ_U32 MANUAL_QZ_DISPLAY_UninstallEnv(QZ_U8 d, QZ_U8 w) {
    static const char kName[] = "MANUAL_QZ_DISPLAY_UninstallEnv";
    if (_bVopSource == 1) {
        uninstall_vop(d, w);
        DTV_VERDICT_PASS(DISP_TAG, __LINE__, kName);
        return 1;
    }
    if (_bVideoSource == 1) {
        QZ_DEMO_VIDEO_Stop();
        QZ_ModuleTest_VIDEO_UninstallEnv();
        _bVideoSource = 0;
        DTV_VERDICT_PASS(DISP_TAG, __LINE__, kName);
        return 1;
    }
    QZ_HANDLE D = disp_static(d, w), W = win_static(d, w);
    QZ_U32 z = 0;
    // z starts at 0, so a getter that writes nothing is treated like a window at order 0, and the
    // window is moved to 1. A window already at another order is left where it is.
    QZ_DEMO_DISPLAY_GetWindowZOrder(W, &z);
    if (z == 0) QZ_DEMO_DISPLAY_SetWindowZOrder(W, 1);
    QZ_DEMO_DISPLAY_WatchSignalArg_t stop = {w, _eInputSrc};
    // The watch is ended before the window is disconnected and the input closed, so that those are
    // taken away only after the watch was told to stop.
    DestroyThreadDispWatchSignal(&stop);
    QZ_DEMO_DISPLAY_DisconnectWindowInput(W);
    QZ_DEMO_ZAPP_DISPLAY_SetWindowConnected(d, w, 0);
    QZ_DEMO_DISPLAY_SetWindowInputSource(d, w, 9);
    // The input is closed only after the window has been disconnected from it, and the handle is
    // then cleared so that a second uninstall does not close it again.
    if (_hDispExtinHandle != QZ_INVALID_HANDLE) QZ_DEMO_EXTIN_Close(_hDispExtinHandle);
    QZ_DEMO_EXTIN_DeInit();
    _hDispExtinHandle = QZ_INVALID_HANDLE;
    // On failure the display and window handles stay stored, so the commands can still reach them
    // and the uninstall can be called again. They are cleared only after success.
    if (QZ_DEMO_DISPLAY_UninstallEnv(D, W) != 0) {
        std::printf("Error: %s() failed to call QZ_DISPLAY_DeInit!!!\n", kName);
        DTV_VERDICT_FAIL(DISP_TAG, __LINE__, kName);
        return 0;
    }
    disp_static(d, w) = QZ_INVALID_HANDLE;
    win_static(d, w) = QZ_INVALID_HANDLE;
    // This output is opened on demand by MANUAL_QZ_DEMO_DISPLAY_SetStb4K2K. Clearing the handle
    // makes that command initialise and open it afresh next time.
    if (_hStb4K2KDispout != QZ_INVALID_HANDLE) {
        (void)QZ_DISPOUT_Close(_hStb4K2KDispout);
        (void)QZ_DISPOUT_DeInit();
        _hStb4K2KDispout = QZ_INVALID_HANDLE;
    }
    DTV_VERDICT_PASS(DISP_TAG, __LINE__, kName);
    return 1;
}

// ---------------------------------------------------------------- manual commands

#define WIN_OR_NULL(n)                           \
    QZ_HANDLE W = win_by(n);                     \
    if (W == QZ_INVALID_HANDLE) {                \
        null_line(__FUNCTION__);                 \
        return 0;                                \
    }
// Declares D in the calling function and leaves that function with 0 when no display is open. It
// therefore fits only functions returning an integer, once per scope, and __FUNCTION__ prints the
// name of the command itself.
#define DISP_OR_NULL(n)                          \
    QZ_HANDLE D = disp_by(n);                    \
    if (D == QZ_INVALID_HANDLE) {                \
        null_line(__FUNCTION__);                 \
        return 0;                                \
    }
// Builds a whole command: the parameter list must name its first parameter pName, because the
// lookup uses it, and the call expression may use W. Commands that need a local record are written
// out by hand instead.
#define MANUAL_W(Name, Params, Call) \
    QZ_U32 MANUAL_QZ_DEMO_DISPLAY_##Name Params { WIN_OR_NULL(pName) return Call; }
#define MANUAL_D(Name, Params, Call) \
    QZ_U32 MANUAL_QZ_DEMO_DISPLAY_##Name Params { DISP_OR_NULL(pName) return Call; }

QZ_U32 MANUAL_QZ_DEMO_DISPLAY_SetDebugLevel(QZ_U8 u8Level) { return QZ_DEMO_DISPLAY_SetDebugLevel(u8Level); }
// The record is zeroed and carries its own size in u16Size, as the other sized records below do.
// What is read into it is dropped on return; the caller gets only the result.
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_GetCaps(QZ_U8 u8Disp) {
    QZ_DISPLAY_Caps_t caps{};
    caps.u16Size = sizeof caps;
    return QZ_DEMO_DISPLAY_GetCaps(u8Disp, &caps);
}
// A fetched handle replaces the stored one, and the previous handle is parked in
// _hGarbageDispHandle instead of being closed here. MANUAL_QZ_DEMO_DISPLAY_DupDisplayhandle closes
// the parked one. On failure neither variable changes.
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_GetDisplayHandle(QZ_U8 n) {
    QZ_HANDLE H = QZ_INVALID_HANDLE;
    QZ_U32 r = QZ_DEMO_DISPLAY_GetDisplayHandle(n, &H);
    if (r == 1) {
        QZ_HANDLE& s = n != 0 ? _hDisp1Handle : _hDisp0Handle;
        _hGarbageDispHandle = s;
        s = H;
    }
    return r;
}
// Works like the display version, but needs an open display, named by pName, to ask for the
// window. The index n, not the name, decides whether the main or the sub handle is replaced.
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_GetWindowhandle(const char* pName, QZ_U8 n) {
    DISP_OR_NULL(pName)
    QZ_HANDLE H = QZ_INVALID_HANDLE;
    QZ_U32 r = QZ_DEMO_DISPLAY_GetWindowhandle(n, D, &H);
    if (r == 1) {
        QZ_HANDLE& s = n != 0 ? _hSubWinHandle : _hMainWinHandle;
        _hGarbageWinHandle = s;
        s = H;
    }
    return r;
}
// Swaps the stored handle for a duplicate and then closes the original, so later commands run on
// the duplicate. If duplication fails the original stays in use.
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_DupDisplayhandle(const char* pName) {
    DISP_OR_NULL(pName)
    QZ_HANDLE N = QZ_INVALID_HANDLE;
    QZ_U32 r = QZ_DEMO_DISPLAY_Dup(D, &N);
    if (r == 1) {
        (D == _hDisp0Handle ? _hDisp0Handle : _hDisp1Handle) = N;
        r = QZ_DEMO_DISPLAY_Close(D);
    }
    // A handle parked by MANUAL_QZ_DEMO_DISPLAY_GetDisplayHandle is closed here, whether or not
    // the duplication worked. The returned value is then that of this last close.
    if (_hGarbageDispHandle != QZ_INVALID_HANDLE) {
        r = QZ_DEMO_DISPLAY_Close(_hGarbageDispHandle);
        _hGarbageDispHandle = QZ_INVALID_HANDLE;
    }
    return r;
}
// The window counterpart of the display command, with the same swap and the same clearing of a
// parked handle. The unnamed second parameter is accepted and ignored.
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_DupWindowhandle(const char* pName, QZ_U8) {
    WIN_OR_NULL(pName)
    QZ_HANDLE N = QZ_INVALID_HANDLE;
    QZ_U32 r = QZ_DEMO_DISPLAY_Dup(W, &N);
    if (r == 1) {
        (W == _hMainWinHandle ? _hMainWinHandle : _hSubWinHandle) = N;
        r = QZ_DEMO_DISPLAY_CloseWindowHandle(W);
    }
    if (_hGarbageWinHandle != QZ_INVALID_HANDLE) {
        r = QZ_DEMO_DISPLAY_CloseWindowHandle(_hGarbageWinHandle);
        _hGarbageWinHandle = QZ_INVALID_HANDLE;
    }
    return r;
}
// The five values arrive as contrast, saturation, hue, brightness and sharpness. All have the same
// type, so a swapped pair would compile without complaint.
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_SetPictureMode(const char* pName, QZ_U32 u32Mode, QZ_U32 c, QZ_U32 s, QZ_U32 h, QZ_U32 b,
                                             QZ_U32 sh) {
    WIN_OR_NULL(pName)
    QZ_DISPLAY_PictureModeParams_t p{};
    p.u16Size = sizeof p;
    p.u32Contrast = c;
    p.u32Saturation = s;
    p.u32Hue = h;
    p.u32Brightness = b;
    p.u32Sharpness = sh;
    return QZ_DEMO_DISPLAY_SetPictureMode(W, u32Mode, &p);
}
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_SetDisplayColor(const char* pName, QZ_U32 r, QZ_U32 g, QZ_U32 b) {
    DISP_OR_NULL(pName)
    QZ_DISPLAY_Color_t c = {r, g, b};
    return QZ_DEMO_DISPLAY_SetDisplayColor(D, &c);
}
// Each of these looks up the window and forwards its arguments unchanged. MuteColor takes no
// colour from the caller and passes 0, 0, 255.
MANUAL_W(SetWindowAlpha, (const char* pName, QZ_U32 a), QZ_DEMO_DISPLAY_SetWindowAlpha(W, a))
MANUAL_W(SetWindowZOrder, (const char* pName, QZ_U32 z), QZ_DEMO_DISPLAY_SetWindowZOrder(W, z))
MANUAL_W(EnableWindow, (const char* pName), QZ_DEMO_DISPLAY_EnableWindow(W))
MANUAL_W(DisabelWindow, (const char* pName), QZ_DEMO_DISPLAY_DisabelWindow(W))
MANUAL_W(EnableMute, (const char* pName, QZ_U32 k), QZ_DEMO_DISPLAY_EnableMute(W, k))
MANUAL_W(DisableMute, (const char* pName, QZ_U32 k), QZ_DEMO_DISPLAY_DisableMute(W, k))
MANUAL_W(MuteColor, (const char* pName), QZ_DEMO_DISPLAY_MuteColor(W, 0, 0, 255))
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_UpdateWindowInputRect(const char* pName, QZ_U16 x, QZ_U16 y, QZ_U16 w, QZ_U16 h) {
    WIN_OR_NULL(pName)
    QZ_DISPLAY_Rect_t r = {x, y, w, h};
    return QZ_DEMO_DISPLAY_UpdateWindowInputRect(W, &r);
}
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_UpdateWindowOutputRect(const char* pName, QZ_U16 x, QZ_U16 y, QZ_U16 w, QZ_U16 h) {
    WIN_OR_NULL(pName)
    QZ_DISPLAY_Rect_t r = {x, y, w, h};
    return QZ_DEMO_DISPLAY_UpdateWindowOutputRect(W, &r);
}
// Calls the display library directly and turns its code into 1 or 0. "Not supported" therefore
// counts as failure here, while run_op in the flow header counts it as success.
MANUAL_W(ApplyWindowRect, (const char* pName), QZ_DISPLAY_ApplyWindowRect(W) == QZ_OK ? 1u : 0u)
MANUAL_W(MoveWindow, (const char* pName), QZ_DEMO_DISPLAY_MoveWindow(W))
MANUAL_W(EnableXVYCC, (const char* pName, QZ_U8 f), QZ_DEMO_DISPLAY_EnableXVYCC(W, f))
MANUAL_W(DisableXVYCC, (const char* pName), QZ_DEMO_DISPLAY_DisableXVYCC(W))
MANUAL_W(SetAspectRatio, (const char* pName), QZ_DEMO_DISPLAY_SetAspectRatio(W))
MANUAL_W(SetAspectRatio_STB, (const char* pName), QZ_DEMO_DISPLAY_SetAspectRatio_STB(W))
MANUAL_W(FreezeWindow, (const char* pName), QZ_DEMO_DISPLAY_FreezeWindow(W))
MANUAL_W(UnFreezeWindow, (const char* pName), QZ_DEMO_DISPLAY_UnFreezeWindow(W))
MANUAL_W(EnableFilmMode, (const char* pName), QZ_DEMO_DISPLAY_EnableFilmMode(W))
MANUAL_W(DisableFilmMode, (const char* pName), QZ_DEMO_DISPLAY_DisableFilmMode(W))
MANUAL_W(SetMPEGNR, (const char* pName, QZ_U8 e, QZ_U8 l), QZ_DEMO_DISPLAY_SetMPEGNR(W, e, l))
MANUAL_W(SetNR, (const char* pName, QZ_U8 e, QZ_U8 l), QZ_DEMO_DISPLAY_SetNR(W, e, l))
// The six arguments land in the record's words 2, 5, 1, 4, 0 and 3.
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_SetColorTemperature(const char* pName, QZ_U32 a1, QZ_U32 a2, QZ_U32 a3, QZ_U32 a4, QZ_U32 a5,
                                                  QZ_U32 a6) {
    // With the arguments 1, 2, 3, 4, 5, 6 the record holds 5, 3, 1, 6, 4, 2.
    WIN_OR_NULL(pName)
    QZ_DISPLAY_ColorTemperature_t t = {{a5, a3, a1, a6, a4, a2}};
    return QZ_DEMO_DISPLAY_SetColorTemperature(W, &t);
}
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_SetDemoMode(const char* pName, QZ_U8 u8Mode, QZ_U16 v0, QZ_U16 v1, QZ_U16 v2, QZ_U16 v3) {
    WIN_OR_NULL(pName)
    QZ_DISPLAY_DemoMode_t m{};
    m.u16Size = sizeof m;
    m.u16Value[0] = v0;
    m.u16Value[1] = v1;
    m.u16Value[2] = v2;
    m.u16Value[3] = v3;
    return QZ_DEMO_DISPLAY_SetDemoMode(W, u8Mode, &m);
}
MANUAL_D(SetGAMMA, (const char* pName, QZ_U8 t), QZ_DEMO_DISPLAY_SetGAMMA(D, t))
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_SetAttr(const char* pName, QZ_U8 u8Attr, QZ_U32 u32Value) {
    // The value is handed over by address, and that address is the parameter's own, so it is valid
    // only until this command returns.
    DISP_OR_NULL(pName)
    return QZ_DEMO_DISPLAY_SetAttr(D, u8Attr, &u32Value);
}
MANUAL_D(SetPixelShift, (const char* pName, QZ_U32 x, QZ_U32 y), QZ_DEMO_DISPLAY_SetPixelShift(D, x, y))
MANUAL_W(EnableGameMode, (const char* pName), QZ_DEMO_DISPLAY_EnableGameMode(W))
MANUAL_W(DisableGameMode, (const char* pName), QZ_DEMO_DISPLAY_DisableGameMode(W))
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_GetLumaHistogram(const char* pName) {
    // The bins exist only for this call; the command returns the result and not the histogram.
    WIN_OR_NULL(pName)
    QZ_U32 bins[QZ_DISPLAY_LUMA_HISTOGRAM_BINS] = {0};
    return QZ_DEMO_DISPLAY_GetLumaHistogram(W, 0, bins);
}
MANUAL_W(SetDynamicContrastMode, (const char* pName, QZ_U8 m), QZ_DEMO_DISPLAY_SetDynamicContrastMode(W, m))
MANUAL_W(SetDynamicContrastCurve, (const char* pName), QZ_DEMO_DISPLAY_SetDynamicContrastCurve(W, _au32DynamicContrastCurve))
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_SetPixelReportWindow(const char* pName, QZ_U8 u8Enable, QZ_U16 x, QZ_U16 y, QZ_U16 w,
                                                   QZ_U16 h, QZ_U16 u16Type, QZ_U32 u32Value) {
    WIN_OR_NULL(pName)
    QZ_DISPLAY_PixelReportWindow_t pw{};
    pw.u16Size = sizeof pw;
    pw.u16X = x;
    pw.u16Y = y;
    pw.u16Width = w;
    pw.u16Height = h;
    // Stages above 3 are brought down to 3, so 7 is stored as 3, while 0 to 3 pass unchanged.
    pw.eColorStage = u16Type > 3 ? 3 : u16Type;
    pw.u32Value = u32Value;
    // The result of setting the window is kept and returned. The report is read straight
    // afterwards, also when the setting failed, and its own result is ignored.
    QZ_U32 r = QZ_DEMO_DISPLAY_SetPixelReportWindow(W, u8Enable, &pw);
    QZ_DISPLAY_PixelReport_t rep{};
    rep.u16Size = sizeof rep;
    (void)QZ_DEMO_DISPLAY_GetPixelReport(W, &rep);
    return r;
}
QZ_U32 MANUAL_QZ_DEMO_RegisterDisplayCallback(const char* pName) {
    DISP_OR_NULL(pName)
    return QZ_DEMO_RegisterDisplayCallback(D);
}
QZ_U32 MANUAL_QZ_DEMO_UnRegisterDisplayCallback(const char* pName) {
    DISP_OR_NULL(pName)
    return QZ_DEMO_UnRegisterDisplayCallback(D);
}
MANUAL_D(SetOutputTiming, (const char* pName, QZ_U32 t), QZ_DEMO_DISPLAY_SetOutputTiming(D, t))
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_SetStb4K2K(const char* pName, QZ_U32 u32Timing, QZ_U32 u32HdmiTiming) {
    // Needs an open display. The output handle is kept between calls, so initialising and opening
    // happen only on the first call or after an uninstall has cleared it.
    DISP_OR_NULL(pName)
    if (_hStb4K2KDispout == QZ_INVALID_HANDLE) {
        QZ_DISPOUT_InitParams_t init{};
        (void)QZ_DISPOUT_Init(&init);
        QZ_DISPOUT_OpenParams_t open{};
        open.u8SizeofStructure = sizeof open;
        open.eType = 2;
        QZ_HANDLE O = QZ_INVALID_HANDLE;
        // If the output already exists, a duplicate is kept and the fetched handle is closed, so
        // this module holds a handle of its own. Otherwise the output is opened here, and a failed
        // open resets the stored handle so that the next call tries again.
        if (QZ_DISPOUT_GetHandle(2, 0, &O) == QZ_OK) {
            (void)QZ_DISPOUT_DupHandle(O, 1, &_hStb4K2KDispout);
            (void)QZ_DISPOUT_Close(O);
        } else if (QZ_DISPOUT_Open(&open, &_hStb4K2KDispout) != QZ_OK) {
            _hStb4K2KDispout = QZ_INVALID_HANDLE;
            std::printf("open dispout error!");
            return 0;
        }
    }
    (void)QZ_DEMO_RegisterDisplayCallback(D);
    // The display timing is set first and the HDMI timing second. A failure of the second gives 0
    // even when the first worked; otherwise the result of the first is returned.
    QZ_U32 R = QZ_DEMO_DISPLAY_SetOutputTiming(D, u32Timing);
    if (QZ_DISPOUT_HdmiSetAttr(_hStb4K2KDispout, QZ_DISPOUT_HDMI_ATTR_TIMING, &u32HdmiTiming) != QZ_OK) return 0;
    return R;
}
MANUAL_W(SetInputColorRange, (const char* pName, QZ_U8 r), QZ_DEMO_DISPLAY_SetInputColorRange(W, r))
MANUAL_W(UpdatePointToPoint, (const char* pName, QZ_U8 e), QZ_DEMO_DISPLAY_UpdatePointToPoint(W, e))
MANUAL_W(UpdatePanorama, (const char* pName, QZ_U8 e), QZ_DEMO_DISPLAY_UpdatePanorama(W, e))
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_GenerateTestPattern(const char* pName, QZ_U8 u8Enable, QZ_U8 u8Mode) {
    WIN_OR_NULL(pName)
    alignas(4) QZ_U8 rec[12];
    // The builder fills the 12-byte record and its return value tells whether there is one. On 0 a
    // null pointer is passed on, so the unfilled bytes are never handed over.
    QZ_U32 n = QZ_DEMO_DISPLAY_BuildTestPattern(u8Mode, u8Enable, rec);
    return QZ_DEMO_DISPLAY_GenerateTestPattern(W, u8Mode, n ? rec : nullptr);
}
QZ_U32 MANUAL_QZ_DEMO_VerifyWinTestPattern(const char* pDispName, const char* pWinName, QZ_U8 u8Dump) {
    // Display and window are looked up by separate names, so they may be mixed, for example the
    // main display with the sub window. If either is missing, one message is printed and nothing
    // is verified.
    QZ_HANDLE D = disp_by(pDispName), W = win_by(pWinName);
    if (D == QZ_INVALID_HANDLE || W == QZ_INVALID_HANDLE) {
        null_line(__FUNCTION__);
        return 0;
    }
    return QZ_DEMO_DISPLAY_VerifyWinTestPattern(D, W, u8Dump);
}
QZ_U32 MANUAL_QZ_DEMO_SetHdrMetadata(const char* pName, QZ_U8 a2, QZ_U8 a3, QZ_U8 a4, QZ_U8 a5) {
    WIN_OR_NULL(pName)
    QZ_DISPLAY_HdrMetadata_t m{};
    // The first value is widened into the 16-bit field, so it can reach only 255 through this
    // command; the other three fill the bytes in order.
    m.u16Size = sizeof m;
    m.u16Value = a2;
    m.au8Value[0] = a3;
    m.au8Value[1] = a4;
    m.au8Value[2] = a5;
    return QZ_DISPLAY_SetHdrMetadata(W, &m) == QZ_OK ? 1 : 0;
}
QZ_U32 MANUAL_QZ_DEMO_SetHdrLevel(const char* pName, QZ_U8 u8Value, QZ_U8 u8Level) {
    // Levels above 2 are limited to 2, and u8Value passes through unchanged.
    WIN_OR_NULL(pName)
    return QZ_DISPLAY_SetHdrLevel(W, u8Value, u8Level > 2 ? 2 : u8Level) == QZ_OK ? 1 : 0;
}
QZ_U32 MANUAL_QZ_DEMO_GetHdrStatus(const char* pName) {
    WIN_OR_NULL(pName)
    std::printf("get hdr status ");
    QZ_DISPLAY_HdrStatus_t s{};
    s.u16Size = sizeof s;
    QZ_RESULT r = QZ_DISPLAY_GetHdrStatus(W, &s);
    // An unsupported query counts as a pass. The record was zeroed beforehand, so fields the call
    // does not fill print as 0.
    if (r == QZ_OK || r == QZ_ERR_NOT_SUPPORT) {
        std::printf("GetHdrStatus: bHdrEnable=%d bAutoDetect=%d eActiveHdrLevel=%d\n", s.bHdrEnable, s.bAutoDetect,
                    static_cast<int>(s.eActiveHdrLevel));
        DTV_VERDICT_PASS(DISP_TAG, __LINE__, __FUNCTION__);
        return 1;
    }
    DTV_VERDICT_FAIL(DISP_TAG, __LINE__, __FUNCTION__);
    return 0;
}

// ---------------------------------------------------------------- getters without a command

QZ_U32 MANUAL_QZ_DEMO_DISPLAY_GetPictureMode(const char* pName) {
    // The getters in this section read into zeroed locals that end with the call, so the caller
    // learns only whether the read succeeded.
    WIN_OR_NULL(pName)
    QZ_DISPLAY_PictureModeParams_t p{};
    p.u16Size = sizeof p;
    return QZ_DEMO_DISPLAY_GetPictureMode(W, &p);
}
MANUAL_D(GetDisplayColor, (const char* pName), QZ_DEMO_DISPLAY_GetDisplayColor(D))
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_GetWindowAlpha(const char* pName) {
    WIN_OR_NULL(pName)
    QZ_U32 a = 0;
    return QZ_DEMO_DISPLAY_GetWindowAlpha(W, &a);
}
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_GetWindowZOrder(const char* pName) {
    WIN_OR_NULL(pName)
    QZ_U32 z = 0;
    return QZ_DEMO_DISPLAY_GetWindowZOrder(W, &z);
}
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_GetWindowEnableStatus(const char* pName) {
    WIN_OR_NULL(pName)
    QZ_U32 S = 0;
    QZ_U32 r = QZ_DEMO_DISPLAY_GetWindowEnableStatus(W, &S);
    // Printed whatever the result, so after a failed read that wrote nothing it shows 0x0; the
    // return value tells the two cases apart.
    std::printf("%s WindowEnableStatus=0x%x\n", __FUNCTION__, S);
    return r;
}
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_GetMuteStatus(const char* pName) {
    WIN_OR_NULL(pName)
    QZ_U32 f = 0;
    QZ_DISPLAY_Color_t c{};
    return QZ_DEMO_DISPLAY_GetMuteStatus(W, &f, &c);
}
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_GetWindowInputRect(const char* pName) {
    WIN_OR_NULL(pName)
    QZ_DISPLAY_Rect_t r{};
    return QZ_DEMO_DISPLAY_GetWindowInputRect(W, &r);
}
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_GetWindowOutputRect(const char* pName) {
    WIN_OR_NULL(pName)
    QZ_DISPLAY_Rect_t r{};
    return QZ_DEMO_DISPLAY_GetWindowOutputRect(W, &r);
}
MANUAL_W(GetPQStatus, (const char* pName), QZ_DEMO_DISPLAY_GetPQStatus(W))
MANUAL_W(GetMotion, (const char* pName), QZ_DEMO_DISPLAY_GetMotion(W))
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_GetColorTemperature(const char* pName) {
    WIN_OR_NULL(pName)
    QZ_DISPLAY_ColorTemperature_t t{};
    return QZ_DEMO_DISPLAY_GetColorTemperature(W, &t);
}
QZ_U32 MANUAL_QZ_DEMO_DISLAY_GetOutputTiming(const char* pName) {
    DISP_OR_NULL(pName)
    return QZ_DEMO_DISPLAY_GetOutputTiming(D);
}
MANUAL_D(GetAttr, (const char* pName, QZ_U8 a), QZ_DEMO_DISPLAY_GetAttr(D, a))
MANUAL_D(GetPixelShift, (const char* pName), QZ_DEMO_DISPLAY_GetPixelShift(D))
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_GetAverageLuma(const char* pName) {
    WIN_OR_NULL(pName)
    QZ_U32 l = 0;
    return QZ_DEMO_DISPLAY_GetAverageLuma(W, &l);
}
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_GetDynamicContrastCurve(const char* pName) {
    // The array has the full number of curve points, and the getter receives only a pointer
    // without a length, so the size here must stay tied to that constant.
    WIN_OR_NULL(pName)
    QZ_U32 c[QZ_DISPLAY_DC_CURVE_POINTS] = {0};
    return QZ_DEMO_DISPLAY_GetDynamicContrastCurve(W, c);
}
MANUAL_W(GetWindowAttr, (const char* pName, QZ_U32 a), QZ_DEMO_DISPLAY_GetWindowAttr(W, a))
