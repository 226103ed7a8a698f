// Video decoder environment: init, open, start with the demultiplexer video filter and the
// monitor's fast-zap signals, stop, close, and the install that connects a decoder to a
// window; plus the decoder and monitor event callbacks.
#include "qz_demo_video.h"

#include <cstdio>
#include <cstring>
#include <sys/time.h>
#include <unistd.h>

#include "display/qz_demo_display.h"
#include "dtv/dtv_verdict.h"
#include "qz_display.h"
#include "qz_dmx.h"

// Keeps a decoder, a monitor and a demultiplexer filter for each decoder path in global arrays,
// and drives the path that geCurDecID selects. InstallEnv runs Init, which opens the paths, then
// registers the callbacks and connects the decoder to a window. Start and Stop then run one
// programme at a time on the current path, and UninstallEnv takes everything down. The monitor
// callback reads the same globals to fit the window to the decoded picture. Init, Open, Start and
// Stop return 1 for success, whereas InstallEnv and UninstallEnv return 0.
#define VID_TAG "qz_demo_video"
// A macro rather than a function, so that __LINE__ is the line of the check that gave the verdict.
#define PASS(name) DTV_VERDICT_PASS(VID_TAG, __LINE__, name)
#define FAIL(name) DTV_VERDICT_FAIL(VID_TAG, __LINE__, name)

// Indexed by decoder path. QZ_INVALID_HANDLE marks an empty slot, and Close and Stop test for it
// before they release anything.
QZ_HANDLE ghVidDec[2] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
QZ_HANDLE ghVidMon[2] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
QZ_HANDLE ghVidDmxFilter[2] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
// 0x1FFF is the null-packet PID of a transport stream, so it can stand for "no PID" without
// clashing with a real programme.
QZ_U16 gu16VidPid[2] = {0x1FFF, 0x1FFF};
QZ_U16 gu16PcrPid[2] = {0x1FFF, 0x1FFF};
QZ_U32 geVidCodec[2] = {0, 0};
QZ_HANDLE _hWindowHandle[2] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
// E_QZ_VIDEO_DECODER_NUM means that no decoder is current; valid_path refuses it, so one test
// covers both a bad path and a missing selection.
QZ_U32 geCurDecID = E_QZ_VIDEO_DECODER_NUM;
// Filled by QZ_DEMO_VIDEO_GetCaps; Init uses it to decide whether path 1 is opened at all.
QZ_U32 u32MaxSupportVidDecNum = 0;
QZ_U32 _eDecoderPath = 0;
QZ_HANDLE _hVideoDisplayWindow = 0;
QZ_U8 gbFreezeImageTest = 0;
// Atomic because _VMonCallback reads it before and after a sleep and looks for a change made
// meanwhile.
std::atomic<QZ_U32> gu32FreezeCount{0};
// The three stamps come from the same millisecond clock, so subtracting one from another as u32
// gives the time between two events.
volatile QZ_U32 gu32VideoOnTime = 0;
volatile QZ_U32 gu32FirstFrameTime = 0;
volatile QZ_U32 gu32SetDisplayTime = 0;
// May stay null; the start-done event tests it before the call.
void (*QZ_DEMO_ShowFreezeImageHook)(QZ_U8 bShow) = nullptr;

// The global arrays have two entries, so this bound protects them only while
// E_QZ_VIDEO_DECODER_NUM is at most 2.
static bool valid_path(QZ_U32 p) { return p < E_QZ_VIDEO_DECODER_NUM; }

// Stores the decoder count in u32MaxSupportVidDecNum for Init, which must therefore call this
// before it opens the paths. A failed query leaves the old count in place.
QZ_U32 QZ_DEMO_VIDEO_GetCaps(void) {
    QZ_VIDEO_Caps_t caps{};
    caps.u16Size = sizeof(caps);
    QZ_RESULT r = QZ_VIDEO_GetCaps(&caps);
    if (r != QZ_OK) {
        std::printf("Error 0x%x: failed to QZ_VIDEO_GetCaps(...)!\n", r);
        FAIL(__FUNCTION__);
        return 0;
    }
    u32MaxSupportVidDecNum = caps.u32MaxDecoders;
    std::printf("QZ_VIDEO_GetCaps(...)!u32MaxSupportVidDecNum: %d, u32SupportVidCodecs: %d",
                static_cast<int>(caps.u32MaxDecoders), static_cast<int>(caps.u32SupportedCodecs));
    PASS(__FUNCTION__);
    return 1;
}

// Runs in a fixed order: decoder library, capabilities, monitor library, then the paths, because
// Open needs both libraries and the decoder count. The first step that fails ends the sequence
// with 0.
QZ_U32 QZ_DEMO_VIDEO_Init(void) {
    for (int i = 0; i < 2; ++i) {
        // The slots are overwritten without closing what they hold, so an environment that is
        // still open has to go through Close before Init runs again.
        ghVidDec[i] = ghVidMon[i] = ghVidDmxFilter[i] = QZ_INVALID_HANDLE;
        gu16VidPid[i] = gu16PcrPid[i] = 0x1FFF;
        geVidCodec[i] = 0;
    }
    QZ_VIDEO_InitParams_t init = {sizeof(QZ_VIDEO_InitParams_t), 0};
    QZ_RESULT r = QZ_VIDEO_Init(&init);
    if (r != QZ_OK) {
        std::printf("\033[31m Error 0x%x: failed to QZ_VIDEO_Init(...)!\033[m\n", r);
        FAIL(__FUNCTION__);
        return 0;
    }
    if (QZ_DEMO_VIDEO_GetCaps() != 1) {
        std::printf("\033[31m Error: failed to QZ_DEMO_VIDEO_GetCaps(...)!\033[m");
        FAIL(__FUNCTION__);
        return 0;
    }
    QZ_VMON_InitParams_t vinit{};
    vinit.u16Size = sizeof(vinit);
    r = QZ_VMON_Init(&vinit);
    if (r != QZ_OK) {
        std::printf("\033[31m Error 0x%x: failed to QZ_VMON_Init(...)!\033[m\n", r);
        FAIL(__FUNCTION__);
        return 0;
    }
    // The && stops at the count: with u32MaxDecoders = 1 only path 0 is opened, with 2 both paths
    // must open or Init fails.
    if (QZ_DEMO_VIDEO_Open(0, E_QZ_VIDEO_STREAM_LIVE) != 1 ||
        (u32MaxSupportVidDecNum > 1 && QZ_DEMO_VIDEO_Open(1, E_QZ_VIDEO_STREAM_LIVE) != 1)) {
        std::printf("\033[31m Error: failed to QZ_DEMO_VIDEO_Open(...)!\033[m");
        FAIL(__FUNCTION__);
        return 0;
    }
    // Open makes the path it opened current, so after path 1 the selection would be 1; this puts
    // it back on path 0.
    geCurDecID = 0;
    PASS(__FUNCTION__);
    return 1;
}

// Takes the libraries down in the reverse order of Init. Only the decoder library's result decides
// the return value. Both paths should be closed by then, as UninstallEnv does.
QZ_U32 QZ_DEMO_VIDEO_DeInit(void) {
    QZ_VMON_DeInit();
    QZ_RESULT r = QZ_VIDEO_DeInit();
    std::printf("QZ_VIDEO_DeInit(...)! ret = 0x%x\033[m\n", r);
    if (r != QZ_OK) {
        FAIL(__FUNCTION__);
        return 0;
    }
    PASS(__FUNCTION__);
    return 1;
}

// Fills the decoder slot and then the monitor slot of one path and makes that path current. The
// path should be closed beforehand, because the library writes the new handles straight over the
// stored ones.
QZ_U32 QZ_DEMO_VIDEO_Open(QZ_U32 u32DecPath, QZ_U32 eStreamType) {
    if (!valid_path(u32DecPath)) {
        std::puts("Invalid Decoder ID");
        FAIL(__FUNCTION__);
        return 0;
    }
    QZ_VIDEO_PlayerAttr_t attr{};
    attr.u16Size = sizeof(attr);
    attr.u8DecoderPath = static_cast<QZ_U8>(u32DecPath);
    attr.eStreamType = eStreamType;
    QZ_RESULT r = QZ_VIDEO_Open(&attr, &ghVidDec[u32DecPath]);
    if (r != QZ_OK) {
        std::printf("\033[31m Error 0x%x: [%s][%d] failed to QZ_VIDEO_Open(%d)!\033[m\n", r, __FUNCTION__, __LINE__,
                    static_cast<int>(u32DecPath));
        FAIL(__FUNCTION__);
        return 0;
    }
    std::printf("[%s][%d] eDecPath:%d  Handle:%d\n", __FUNCTION__, __LINE__, static_cast<int>(u32DecPath),
                static_cast<int>(ghVidDec[u32DecPath]));
    r = QZ_VMON_Open(u32DecPath, &ghVidMon[u32DecPath]);
    if (r != QZ_OK) {
        std::printf("\033[31m Error 0x%x: [%s][%d] failed to QZ_VMON_Open(%d)!\033[m\n", r, __FUNCTION__, __LINE__,
                    static_cast<int>(u32DecPath));
        FAIL(__FUNCTION__);
        return 0;
    }
    // Decoder path 0 shows on display path 0, any other accepted path on display path 1. It needs
    // a variable because the attribute is passed by address.
    QZ_U32 display_path = u32DecPath == 0 ? 0 : 1;
    QZ_VMON_SetAttr(ghVidMon[u32DecPath], E_QZ_VMON_PARAMTYPE_DISPLAY_PATH, &display_path);
    // Tests the handle itself as well as the result code, so that geCurDecID is not pointed at an
    // empty slot.
    if (ghVidDec[u32DecPath] != QZ_INVALID_HANDLE) {
        geCurDecID = u32DecPath;
        std::printf("[%s][%d] geCurDecID = %d, ghVidDec[u8DecPath]  =  0x%x\n", __FUNCTION__, __LINE__,
                    static_cast<int>(geCurDecID), ghVidDec[u32DecPath]);
        PASS(__FUNCTION__);
        return 1;
    }
    geCurDecID = E_QZ_VIDEO_DECODER_NUM;
    std::printf("[%s][%d] geCurDecID = E_QZ_VIDEO_DECODER_NUM\n", __FUNCTION__, __LINE__);
    FAIL(__FUNCTION__);
    return 0;
}

// Closes the monitor before the decoder, the reverse of Open. A path that is already empty counts
// as success, which lets UninstallEnv close path 1 even when Init opened only path 0.
QZ_U32 QZ_DEMO_VIDEO_Close(QZ_U32 u32DecPath) {
    if (!valid_path(u32DecPath)) {
        std::puts("Invalid Decoder ID");
        FAIL(__FUNCTION__);
        return 0;
    }
    if (ghVidMon[u32DecPath] != QZ_INVALID_HANDLE) {
        if (QZ_VMON_Close(ghVidMon[u32DecPath]) != QZ_OK) {
            std::printf("\033[31m Error: [%s][%d] failed to QZ_VMON_Close(eDecPath = %d)!\033[m\n", __FUNCTION__, __LINE__,
                        static_cast<int>(u32DecPath));
            FAIL(__FUNCTION__);
            return 0;
        }
        // Cleared only after a successful close, so a failed one keeps its handle for another
        // attempt. If the decoder close fails after this point, the next call skips the monitor
        // and goes straight to the decoder.
        ghVidMon[u32DecPath] = QZ_INVALID_HANDLE;
    }
    if (ghVidDec[u32DecPath] != QZ_INVALID_HANDLE) {
        if (QZ_VIDEO_Close(ghVidDec[u32DecPath]) != QZ_OK) {
            std::printf("\033[31m Error: [%s][%d] failed to QZ_VIDEO_Close(eDecPath = %d)!\033[m\n", __FUNCTION__, __LINE__,
                        static_cast<int>(u32DecPath));
            FAIL(__FUNCTION__);
            return 0;
        }
        ghVidDec[u32DecPath] = QZ_INVALID_HANDLE;
    }
    // The selection is dropped whichever path was closed. Closing path 1 while path 0 is current
    // also leaves none selected, and Open or SwitchDecoder has to choose one before Start works
    // again.
    geCurDecID = E_QZ_VIDEO_DECODER_NUM;
    PASS(__FUNCTION__);
    return 1;
}

// Replaces the stored handles of a path with duplicates of those the library hands out for it. The
// decoder half is complete before the monitor half begins, so a monitor failure returns 0 with the
// new decoder handle already in its slot.
QZ_U32 QZ_DEMO_VIDEO_GetHandle(QZ_U32 u32DecPath) {
    std::printf("%s: QZ_DEMO_VIDEO_GetHandle(...)!eDecPath = %d\n", __FUNCTION__, static_cast<int>(u32DecPath));
    if (!valid_path(u32DecPath)) {
        FAIL(__FUNCTION__);
        return 0;
    }
    QZ_HANDLE got = QZ_INVALID_HANDLE, dup = QZ_INVALID_HANDLE;
    if (QZ_VIDEO_GetHandle(u32DecPath, &got) != QZ_OK) {
        FAIL(__FUNCTION__);
        return 0;
    }
    if (QZ_VIDEO_DupHandle(got, 1, &dup) != QZ_OK) {
        // The fetched handle is only a source for the duplicate, so it is released on the failure
        // path as well as on the good one.
        QZ_VIDEO_Close(got);
        FAIL(__FUNCTION__);
        return 0;
    }
    QZ_VIDEO_Close(got);
    // The previous handle goes only now that its replacement exists; the earlier failure returns
    // leave the slot untouched.
    if (ghVidDec[u32DecPath] != QZ_INVALID_HANDLE) QZ_VIDEO_Close(ghVidDec[u32DecPath]);
    ghVidDec[u32DecPath] = dup;
    QZ_HANDLE mgot = QZ_INVALID_HANDLE, mdup = QZ_INVALID_HANDLE;
    QZ_VMON_GetHandle(u32DecPath, &mgot);
    if (QZ_VMON_DupHandle(mgot, 1, &mdup) == QZ_OK) {
        QZ_VMON_Close(mgot);
        if (ghVidMon[u32DecPath] != QZ_INVALID_HANDLE) QZ_VMON_Close(ghVidMon[u32DecPath]);
        ghVidMon[u32DecPath] = mdup;
        PASS(__FUNCTION__);
        return 1;
    }
    // mgot starts as QZ_INVALID_HANDLE, so the test skips the close when no handle was filled in.
    if (mgot != QZ_INVALID_HANDLE) QZ_VMON_Close(mgot);
    FAIL(__FUNCTION__);
    return 0;
}

// Duplicates both handles first and then judges each by its own result, so one half can be renewed
// while the other keeps its old handle. The return value speaks for the decoder half only.
QZ_U32 QZ_DEMO_VIDEO_DupHandle(QZ_U32 u32DecPath) {
    std::printf("%s: QZ_VIDEO_DupHandle(...)!eDecPath = %d\n", __FUNCTION__, static_cast<int>(u32DecPath));
    if (!valid_path(u32DecPath)) {
        FAIL(__FUNCTION__);
        return 0;
    }
    QZ_HANDLE dup = QZ_INVALID_HANDLE, mdup = QZ_INVALID_HANDLE;
    QZ_RESULT r = QZ_VIDEO_DupHandle(ghVidDec[u32DecPath], 1, &dup);
    QZ_RESULT rm = QZ_VMON_DupHandle(ghVidMon[u32DecPath], 1, &mdup);
    // An old handle is replaced only by a working duplicate, so that a failure keeps it.
    if (r == QZ_OK) {
        QZ_VIDEO_Close(ghVidDec[u32DecPath]);
        ghVidDec[u32DecPath] = dup;
    }
    if (rm == QZ_OK) {
        QZ_VMON_Close(ghVidMon[u32DecPath]);
        ghVidMon[u32DecPath] = mdup;
    }
    if (r != QZ_OK) {
        FAIL(__FUNCTION__);
        return 0;
    }
    PASS(__FUNCTION__);
    return 1;
}

// Detaches the window of the current path before it looks at the new one, so two decoders are not
// shown by this switch at the same time.
QZ_U32 QZ_DEMO_VIDEO_SwitchDecoder(QZ_U32 u32NewPath) {
    if (!valid_path(u32NewPath)) {
        FAIL(__FUNCTION__);
        return 0;
    }
    // With no current decoder there is no window to detach, and geCurDecID would be no valid index
    // here.
    if (valid_path(geCurDecID)) {
        QZ_DISPLAY_DisconnectWindowInput(_hWindowHandle[geCurDecID]);
        QZ_DEMO_ZAPP_DISPLAY_SetWindowConnected(0, geCurDecID, 0);
        QZ_DISPLAY_DisableWindow(_hWindowHandle[geCurDecID]);
    }
    // The old path is already detached at this point, so a missing new decoder leaves none
    // selected rather than returning to the old one.
    if (ghVidDec[u32NewPath] == QZ_INVALID_HANDLE) {
        geCurDecID = E_QZ_VIDEO_DECODER_NUM;
        std::printf("[%s][%d] geCurDecID = E_QZ_VIDEO_DECODER_NUM\n", __FUNCTION__, __LINE__);
        FAIL(__FUNCTION__);
        return 0;
    }
    // Set before the calls below, which all index the arrays with it.
    geCurDecID = u32NewPath;
    std::printf("[%s][%d] geCurDecID = %d\n", __FUNCTION__, __LINE__, static_cast<int>(geCurDecID));
    QZ_DEMO_ZAPP_DISPLAY_SetWindowConnected(0, geCurDecID, 1);
    QZ_DISPLAY_ConnectWindowInput(ghVidDec[geCurDecID], _hWindowHandle[geCurDecID]);
    QZ_DISPLAY_EnableWindow(_hWindowHandle[geCurDecID]);
    PASS(__FUNCTION__);
    return 1;
}

// Attaches both callbacks to the current path only; another path needs its own call after it has
// been selected. A monitor failure is just printed, while a decoder failure returns 0.
QZ_U32 QZ_DEMO_VIDEO_RegisterCallback(QZ_U32 u32Unused) {
    (void)u32Unused;
    if (!valid_path(geCurDecID)) {
        FAIL(__FUNCTION__);
        return 0;
    }
    QZ_VMON_CallbackParams_t mcb = {0x10005, _VMonCallback, 0};
    QZ_RESULT r = QZ_VMON_RegisterCallback(ghVidMon[geCurDecID], &mcb);
    if (r != QZ_OK) std::printf("Error 0x%x: failed to QZ_VIDEO_RegisterNotify(...)!\n", r);
    QZ_VIDEO_CallbackParams_t vcb = {3, _VideoCallback, 0};
    r = QZ_VIDEO_RegisterCallback(ghVidDec[geCurDecID], &vcb);
    if (r != QZ_OK) {
        std::printf("Error 0x%x: failed to QZ_VIDEO_RegisterNotify(...)!\n", r);
        FAIL(__FUNCTION__);
        return 0;
    }
    PASS(__FUNCTION__);
    return 1;
}

// Tries both halves even if the monitor half fails; the decoder's result alone decides the return
// value. It acts on the path that is current now, so it has to run before a switch to another one.
QZ_U32 QZ_DEMO_VIDEO_UnRegisterCallback(void) {
    if (!valid_path(geCurDecID)) {
        FAIL(__FUNCTION__);
        return 0;
    }
    QZ_RESULT r = QZ_VMON_UnRegisterCallback(ghVidMon[geCurDecID], 0xFFFFFFFFu);
    if (r != QZ_OK) std::printf("Error 0x%x: failed to QZ_DEMO_VIDEO_UnRegisterCallback(...)!\n", r);
    r = QZ_VIDEO_UnRegisterCallback(ghVidDec[geCurDecID], 0xFFFFFFFFu);
    if (r != QZ_OK) {
        std::printf("Error 0x%x: failed to QZ_DEMO_VIDEO_UnRegisterCallback(...)!\n", r);
        FAIL(__FUNCTION__);
        return 0;
    }
    PASS(__FUNCTION__);
    return 1;
}

// Opens the video filter, sets its PID and starts it. On return ghVidDmxFilter[path] holds either
// a started filter or QZ_INVALID_HANDLE, which is what Stop relies on.
static bool _QZ_DEMO_VIDEO_StartDMX(QZ_U32 path, QZ_U32 u32VideoPid) {
    static const char* const kName = "_QZ_DEMO_VIDEO_StartDMX";
    QZ_DMX_OpenParams_t attr{};
    attr.u16Size = sizeof(attr);
    attr.u32Path = path == 1 ? QZ_VIDEO_LIVE_PATH_1 : QZ_VIDEO_LIVE_PATH_0;
    attr.eFilterType = E_QZ_DMX_FILTER_TYPE_VIDEO;
    QZ_RESULT r = QZ_DMX_Open(&attr, &ghVidDmxFilter[path]);
    if (r != QZ_OK) {
        ghVidDmxFilter[path] = QZ_INVALID_HANDLE;
        std::printf("\033[31m Error 0x%x: [%s][%d] failed to QZ_DMX_Open(video path = %d)!\033[m\n", r, kName, __LINE__,
                    static_cast<int>(attr.u32Path));
        FAIL(kName);
        return false;
    }
    // A transport stream PID has 13 bits, so higher bits are cut off: 0x2101 becomes 0x0101.
    QZ_U16 pid = static_cast<QZ_U16>(u32VideoPid & 0x1FFF);
    r = QZ_DMX_SetPid(ghVidDmxFilter[path], pid);
    if (r != QZ_OK) {
        std::printf("\033[31m Error 0x%x: [%s][%d] failed to QZ_DMX_SetPid(pid = 0x%x)!\033[m\n", r, kName, __LINE__, pid);
    } else if ((r = QZ_DMX_Start(ghVidDmxFilter[path])) != QZ_OK) {
        std::printf("\033[31m Error 0x%x: [%s][%d] failed to QZ_DMX_Start()!\033[m\n", r, kName, __LINE__);
    }
    // Shared clean-up for both steps above: r still holds the error of whichever one failed, and
    // the start is not tried after a failed PID.
    if (r != QZ_OK) {
        QZ_DMX_Stop(ghVidDmxFilter[path]);
        QZ_DMX_Close(ghVidDmxFilter[path]);
        ghVidDmxFilter[path] = QZ_INVALID_HANDLE;
        FAIL(kName);
        return false;
    }
    PASS(kName);
    return true;
}

// Brings the chain up from its far end: decoder, monitor, then the demultiplexer filter. A decoder
// or filter failure returns 0; a monitor or signal failure is printed and the start goes on. An
// environment must be installed first, since that is what makes a decoder current.
QZ_U32 QZ_DEMO_VIDEO_Start(QZ_U32 u32VideoPid, QZ_U32 u32PcrPid, QZ_U32 eCodec) {
    if (!valid_path(geCurDecID)) {
        std::printf("Error: %s no video decoder is open (install the video environment first)!\n", __FUNCTION__);
        FAIL(__FUNCTION__);
        return 0;
    }
    QZ_U32 path = geCurDecID;
    QZ_HANDLE mon = ghVidMon[path];
    QZ_RESULT r = QZ_VIDEO_Start(ghVidDec[path], eCodec);
    if (r != QZ_OK) {
        std::printf("Error 0x%x: failed to QZ_VIDEO_Start(...)!\n", r);
        FAIL(__FUNCTION__);
        return 0;
    }
    if ((r = QZ_VMON_SendFastZapSignal(mon, E_QZ_VMON_SIGNAL_VIDEO_DECODER_READY)) != QZ_OK)
        std::printf("Error 0x%x: failed to QZ_VMON_SendSignal(E_QZ_VMON_SIGNAL_VIDEO_DECODER_READY)!\n", r);
    if ((r = QZ_VMON_Start(mon)) != QZ_OK) std::printf("Error 0x%x: failed to QZ_VMON_Start(...)!\n", r);
    // The filter comes last so that the decoder is already started when packets begin to flow.
    if (!_QZ_DEMO_VIDEO_StartDMX(path, u32VideoPid)) {
        std::printf("\033[31m %s(%d) failed to _QZ_DEMO_VIDEO_StartDMX(...)!\033[m\n", __FUNCTION__, __LINE__);
        // Takes back the signal sent above, as no data will follow it.
        QZ_VMON_ClearFastZapSignal(mon, E_QZ_VMON_SIGNAL_VIDEO_DECODER_READY);
        FAIL(__FUNCTION__);
        return 0;
    }
    if ((r = QZ_VMON_SendFastZapSignal(mon, E_QZ_VMON_SIGNAL_VIDEO_DEMUX_READY)) != QZ_OK) {
        std::printf("Error 0x%x: failed to QZ_VMON_SendSignal(E_QZ_VMON_SIGNAL_VIDEO_DEMUX_READY)!\n", r);
        // The two ready signals belong together: when the second cannot be sent, the first is
        // withdrawn, but playback itself continues and the function still returns 1.
        QZ_VMON_ClearFastZapSignal(mon, E_QZ_VMON_SIGNAL_VIDEO_DECODER_READY);
    }
    geVidCodec[path] = eCodec;
    // Recorded only once the filter runs, so a failed start leaves the earlier values for
    // GetPidInfo. The PCR PID is only kept for that query; no filter is opened for it here.
    gu16VidPid[path] = static_cast<QZ_U16>(u32VideoPid);
    gu16PcrPid[path] = static_cast<QZ_U16>(u32PcrPid);
    // Lifts the mute that InstallEnv put on the window before connecting it.
    QZ_DISPLAY_DisableWindowMute(_hWindowHandle[path], 1);
    std::printf("QZ_DEMO_VIDEO_Start done ");
    PASS(__FUNCTION__);
    return 1;
}

// Undoes Start: monitor, filter, then decoder. Errors are printed but do not stop the sequence,
// and with no current decoder it does nothing and still returns 1, so callers may stop without
// knowing whether anything plays.
QZ_U32 QZ_DEMO_VIDEO_Stop(void) {
    if (valid_path(geCurDecID)) {
        QZ_U32 path = geCurDecID;
        QZ_RESULT r;
        if (ghVidMon[path] != QZ_INVALID_HANDLE && (r = QZ_VMON_Stop(ghVidMon[path])) != QZ_OK)
            std::printf("Error 0x%x: failed to QZ_VMON_Stop(...)!\n", r);
        // An empty slot means that no filter is running, so a second Stop does not close it twice.
        if (ghVidDmxFilter[path] != QZ_INVALID_HANDLE) {
            QZ_DMX_Stop(ghVidDmxFilter[path]);
            QZ_DMX_Close(ghVidDmxFilter[path]);
            ghVidDmxFilter[path] = QZ_INVALID_HANDLE;
        }
        PASS("_QZ_DEMO_VIDEO_StopDMX");
        // Each ready signal is cleared right after the stage it announced has gone: this one after
        // the filter, the other after the decoder.
        QZ_VMON_ClearFastZapSignal(ghVidMon[path], E_QZ_VMON_SIGNAL_VIDEO_DEMUX_READY);
        if (ghVidDec[path] != QZ_INVALID_HANDLE && (r = QZ_VIDEO_Stop(ghVidDec[path])) != QZ_OK)
            std::printf("Error 0x%x: failed to QZ_VIDEO_Stop(...)!\n", r);
        QZ_VMON_ClearFastZapSignal(ghVidMon[path], E_QZ_VMON_SIGNAL_VIDEO_DECODER_READY);
        PASS("_QZ_DEMO_VIDEO_StopSync");
        gu16VidPid[path] = gu16PcrPid[path] = 0x1FFF;
        geVidCodec[path] = 0;
    }
    PASS(__FUNCTION__);
    return 1;
}

// Returns 0 on success and 3 on failure, unlike the helpers it calls. The decoder it hands out
// through phVdec, which may be null, is the one Init left current, path 0.
QZ_U32 QZ_DEMO_VIDEO_InstallEnv(QZ_U32 eDecPath, QZ_HANDLE hWindow, QZ_HANDLE* phVdec) {
    _eDecoderPath = eDecPath;
    if (QZ_DEMO_VIDEO_Init() != 1) {
        std::printf("Error: %s() failed to call QZ_DEMO_VIDEO_Init!!!\n", __FUNCTION__);
        FAIL(__FUNCTION__);
        return 3;
    }
    QZ_U32 b = QZ_DEMO_VIDEO_RegisterCallback(0);
    if (b != 1) {
        std::printf("Error: %s() failed to call QZ_DEMO_VIDEO_RegisterCallback!!!,bRet=%d\n", __FUNCTION__, static_cast<int>(b));
        FAIL(__FUNCTION__);
        return 3;
    }
    // The index is valid here because RegisterCallback has just refused any other geCurDecID.
    QZ_HANDLE dec = ghVidDec[geCurDecID];
    if (phVdec) *phVdec = dec;
    // Muted before it is connected, so that nothing shows until Start lifts the mute.
    QZ_DISPLAY_EnableWindowMute(hWindow, 1);
    std::printf(" QZ_DISPLAY_ConnectWindowInput(*phVdec=%u, hDisplayWindow=%u)\n", dec, hWindow);
    QZ_RESULT r = QZ_DISPLAY_ConnectWindowInput(dec, hWindow);
    if (r != QZ_OK) {
        std::printf("Error: %s() failed to call QZ_DISPLAY_ConnectWindowInput!!!,bRet=%d\n", __FUNCTION__, r);
        FAIL(__FUNCTION__);
        return 3;
    }
    // Stored only after the connection succeeded: UninstallEnv disconnects this window, and the
    // display-change event resizes the one stored for the path.
    _hVideoDisplayWindow = hWindow;
    _hWindowHandle[geCurDecID] = hWindow;
    PASS(__FUNCTION__);
    return 0;
}

// Goes from the outside in: window, both paths, then the libraries. It reports success whatever
// the single steps return.
QZ_U32 QZ_DEMO_VIDEO_UninstallEnv(void) {
    // Cleared first, so that a start-done event arriving later in the teardown skips the freeze
    // handling.
    gbFreezeImageTest = 0;
    // The window of an environment that was never installed is 0; nothing to disconnect then.
    if (_hVideoDisplayWindow != 0) QZ_DEMO_DISPLAY_DisconnectWindowInput(_hVideoDisplayWindow);
    QZ_DEMO_VIDEO_Close(0);
    QZ_DEMO_VIDEO_Close(1);
    QZ_DEMO_VIDEO_DeInit();
    PASS(__FUNCTION__);
    return 0;
}

QZ_U32 QZ_DEMO_GetMainVideoHandle(QZ_HANDLE* phVdec) {
    if (phVdec) *phVdec = ghVidDec[0];
    PASS(__FUNCTION__);
    return 1;
}
// Returns 1 even when path 1 was not opened; the caller has to compare the result with
// QZ_INVALID_HANDLE.
QZ_U32 QZ_DEMO_GetSubVideoHandle(QZ_HANDLE* phVdec) {
    if (phVdec) *phVdec = ghVidDec[1];
    PASS(__FUNCTION__);
    return 1;
}
QZ_U32 QZ_DEMO_VIDEO_GetDmxHandle(QZ_HANDLE* phFilter) {
    if (!phFilter) return 0;
    *phFilter = valid_path(geCurDecID) ? ghVidDmxFilter[geCurDecID] : QZ_INVALID_HANDLE;
    return 1;
}
// A caller may pass null for values it does not want, but not for all three. With no current
// decoder it still returns 1 and delivers 0x1FFF, 0 and 0x1FFF.
QZ_U32 QZ_DEMO_VIDEO_GetPidInfo(QZ_U16* pu16VideoPid, QZ_U32* peCodec, QZ_U16* pu16PcrPid) {
    if (!pu16VideoPid && !peCodec && !pu16PcrPid) {
        FAIL(__FUNCTION__);
        return 0;
    }
    // The fallback to 0 only keeps the index inside the arrays; each line below tests the path
    // again before it uses the entry.
    QZ_U32 p = valid_path(geCurDecID) ? geCurDecID : 0;
    if (pu16VideoPid) *pu16VideoPid = valid_path(geCurDecID) ? gu16VidPid[p] : 0x1FFF;
    if (peCodec) *peCodec = valid_path(geCurDecID) ? geVidCodec[p] : 0;
    if (pu16PcrPid) *pu16PcrPid = valid_path(geCurDecID) ? gu16PcrPid[p] : 0x1FFF;
    PASS(__FUNCTION__);
    return 1;
}

// ---------------------------------------------------------------- event callbacks

QZ_U32 _QZ_DEMO_VIDEO_TimeStamp(void) {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    // 64-bit arithmetic: the milliseconds wrap only as a u32, so that differences of stamps
    // stay right across the wrap.
    uint64_t ms = (static_cast<uint64_t>(tv.tv_sec) * 1000000u + static_cast<uint64_t>(tv.tv_usec)) / 1000u;
    // The cast keeps the low 32 bits: 4294968 s are 4294968000 ms, stored as 704. A stamp of
    // 4294967000 taken one second earlier still gives 704 - 4294967000 = 1000 in u32 arithmetic.
    return static_cast<QZ_U32>(ms);
}

// Only reports. The flags are tested as separate bits, so one call can announce both events.
QZ_U32 _VideoCallback(QZ_HANDLE hDec, QZ_U32 u32EventFlags, void* pData) {
    (void)hDec;
    (void)pData;
    if (u32EventFlags & QZ_VIDEO_EVENT_DECODE_ERROR) std::puts("[VIDEO Notify]Yes, Get VIDEO_EVENT_DECODE_ERROR Notify! ");
    if (u32EventFlags & QZ_VIDEO_EVENT_FIRST_FRAME) std::puts("[VIDEO Notify]Yes, Get VIDEO_EVENT_FIRST_FRAME Notify! ");
    PASS("_VideoCallback");
    return 1;
}

// Handles each flag in turn, so one call may carry several events. It sleeps in the calling
// thread: 60 ms for the freeze test and up to another 60 ms while it waits for picture
// information. A failure in the display-change part returns 0 before the frame-buffer flag is
// looked at.
QZ_U32 _VMonCallback(QZ_HANDLE hMon, QZ_U32 u32EventFlags, void* pData) {
    (void)hMon;
    (void)pData;
    if (u32EventFlags & QZ_VMON_EVENT_START_DONE) {
        std::puts("[VIDEO Notify]Yes, Get VIDEO_EVENT_START_DONE Notify! ");
        // Taken before the freeze wait, so that the 60 ms do not count into the start time.
        gu32VideoOnTime = _QZ_DEMO_VIDEO_TimeStamp();
        if (gbFreezeImageTest == 1) {
            // The start-done of a programme that a zap froze meanwhile (the first one's, when the
            // zap comes within this wait) is not that zap's: its frozen picture stays.
            const QZ_U32 freezes = gu32FreezeCount.load();
            usleep(60 * 1000);
            // If the count was 3 before the wait and is 4 now, a newer frozen picture is up and
            // stays; if it is still 3, this event removes it.
            if (freezes == gu32FreezeCount.load()) {
                QZ_DISPLAY_SetWindowZOrder(_hVideoDisplayWindow, 0);
                if (QZ_DEMO_ShowFreezeImageHook) QZ_DEMO_ShowFreezeImageHook(0);
            }
        }
    }
    if (u32EventFlags & QZ_VMON_EVENT_DISPLAY_CHANGE) {
        std::puts("[VIDEO Notify]Yes, Get E_QZ_VMON_CALLBACK_EVENT_DISPLAY_CHANGE Notify! ");
        gu32FirstFrameTime = _QZ_DEMO_VIDEO_TimeStamp();
        // Copied once, so that window and decoder belong to the same path even if the selection
        // changes during the retries.
        QZ_U32 path = geCurDecID;
        if (!valid_path(path)) return 0;
        QZ_HANDLE win = _hWindowHandle[path];
        QZ_HANDLE dec = ghVidDec[path];
        QZ_VIDEO_PictureInfo_t info{};
        bool got = false;
        // The information may not be readable yet when the event arrives, so it is asked for up to
        // six times, 10 ms apart.
        for (int i = 0; i < 6 && !got; ++i) {
            // Rebuilt for each attempt, so that nothing a failed call wrote is carried into the
            // next one.
            std::memset(&info, 0, sizeof(info));
            info.u16Size = sizeof(info);
            got = QZ_VIDEO_GetAttr(dec, E_QZ_VIDEO_ATTR_PICTURE_INFO, &info) == QZ_OK;
            if (!got) usleep(10 * 1000);
        }
        if (!got) return 0;
        // The window takes its input from the whole decoded picture: 1920 x 1080 gives {0, 0,
        // 1920, 1080}. The rectangle is set first and then applied, and the time stamp below is
        // taken only if both succeed.
        QZ_DISPLAY_Rect_t in = {0, 0, info.u16Width, info.u16Height};
        if (QZ_DISPLAY_UpdateWindowInputRect(win, &in) != QZ_OK) {
            FAIL("_VMonCallback");
            return 0;
        }
        if (QZ_DISPLAY_ApplyWindowRect(win) != QZ_OK) {
            FAIL("_VMonCallback");
            return 0;
        }
        gu32SetDisplayTime = _QZ_DEMO_VIDEO_TimeStamp();
    }
    if (u32EventFlags & QZ_VMON_EVENT_VIDEO_NOT_ENOUGH_FRAME_BUFFER)
        std::puts("[VIDEO Notify]Yes, Get E_QZ_VMON_CALLBACK_EVENT_VIDEO_NOT_ENOUGH_FRAME_BUFFER Notify! ");
    PASS("_VMonCallback");
    return 1;
}
