// External-input demo: the API wrappers, the audio tests' environment, the module-test
// environment and source flows, the two signal-watch threads and the event callback.
#include "inputs/qz_demo_extin.h"

#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/qz_demo_display.h"

namespace blk = qz_demo_blocks;

namespace {
const char kTag[] = "qz_demo_extin";
// One past the highest source type: the handle arrays have entries 0 to 5. It marks a record
// without a source and bounds the type in WatchSignal.
constexpr QZ_U32 kNoType = 6;
// Poll interval shared by the settle loop and both watch threads.
constexpr useconds_t kPollUs = 30000;
// Bounds of waits that would otherwise wait for ever (the HDMI settle, the window occupancy).
constexpr unsigned kSettleTimeoutMs = 5000;
constexpr unsigned kOccupyTimeoutMs = 5000;

void sleep_ms(unsigned ms) { usleep(static_cast<useconds_t>(ms) * 1000u); }

// Verdict line and 1/0 for one API result; only 0 passes here.
QZ_U32 verdict(QZ_RESULT r, int line, const char* fn, bool print_pass = true, bool print_fail = true) {
    if (r == QZ_OK) {
        if (print_pass) blk::verdict(true, kTag, line, fn);
        return 1;
    }
    if (print_fail) blk::verdict(false, kTag, line, fn);
    return 0;
}

// Does no range check. Callers pass a constant 0, an index that indexes_ok has passed, or one
// masked to 0 or 1.
QZ_HANDLE win(QZ_U32 w) { return _hWinhandle[w]; }

// The plain and the EDID-loading init differ only in this flag. The debug level is set only when
// the init passed, and its own result does not count.
QZ_U32 init_with(bool edid, int line, const char* fn) {
    QZ_EXTIN_InitParams_t init{};
    init.u16SizeofStructure = sizeof init;
    init.bLoadEdid = edid ? 1 : 0;
    QZ_RESULT r = QZ_EXTIN_Init(&init);
    if (r == QZ_OK) QZ_EXTIN_SetDebug(QZ_DBG_CMD_SET_LEVEL, QZ_DBG_LEVEL_INFO);
    return verdict(r, line, fn);
}

// Waits while offline detection holds the window, for a bounded time; true when it is free.
bool wait_window_free(QZ_U32 d, QZ_U32 w) {
    // Polls every 10 ms and gives up after 500 sleeps. A free window returns true without
    // sleeping, and an index above 1 reads as free.
    for (unsigned waited = 0; QZ_DEMO_EXTIN_CheckOfflineDetect_ConnectedStatus(d, w) == 1; waited += 10) {
        if (waited >= kOccupyTimeoutMs) return false;
        sleep_ms(10);
    }
    return true;
}

}  // namespace

bool _QZ_DEMO_EXTIN_WaitWindowFree(QZ_U32 d, QZ_U32 w) { return wait_window_free(d, w); }

// Settle: the third poll that differs from the last settled status ends it; an input that
// never shows a signal ends it after the time-out, with the status it has.
QZ_U32 _QZ_DEMO_EXTIN_Settle(QZ_HANDLE hExtin, int* pDiffering) {
    // Set to none first, because the loop compares each poll with this value: polls that show a
    // signal are the ones counted, unless a watch thread changes it meanwhile.
    _eSignalStatus = E_QZ_EXTIN_SIGNAL_NONE;
    sleep_ms(1000);
    QZ_U32 status = E_QZ_EXTIN_SIGNAL_NONE;
    int differing = 0;
    // The three differing polls need not be consecutive: stable, none, stable, stable ends on the
    // fourth. Without a signal the loop makes 167 polls of 30 ms, about 5 s on top of the first
    // second.
    for (unsigned waited = 0; differing < 3 && waited < kSettleTimeoutMs; waited += kPollUs / 1000) {
        usleep(kPollUs);
        // Cleared before each poll, so a read that writes nothing counts as no signal.
        status = E_QZ_EXTIN_SIGNAL_NONE;
        QZ_DEMO_EXTIN_GetSignalStatus(hExtin, &status);
        if (status != _eSignalStatus) ++differing;
    }
    // The count is optional; a caller that does not need it passes null.
    if (pDiffering) *pDiffering = differing;
    return status;
}

namespace {
// Guards the two-entry display and window arrays. The module-test commands call it before they
// touch a handle.
bool indexes_ok(QZ_U32 d, QZ_U32 w, const char* fn, int line) {
    if (d <= 1 && w <= 1) return true;
    blk::err_text(_u8ExtinDemoDbgLevel, fn, line, "display and window index must be 0 or 1\n");
    return false;
}

[[noreturn]] void assert_fail(const char* fn, int line) {
    std::printf("ASSERT FAIL: %s %s %d\n", kTag, fn, line);
    // abort() need not flush stdio buffers, so the message is pushed out first.
    std::fflush(stdout);
    std::abort();
}

// Colour and rectangle are set before the mute is switched on, so it appears with both in place.
// The colour is red only after OpenSource has set it; until then it is all zero.
void mute_red(QZ_HANDLE w) {
    QZ_DEMO_DISPLAY_MuteColor(w, _stExtinMuteColor.u32Red, _stExtinMuteColor.u32Green, _stExtinMuteColor.u32Blue);
    QZ_DEMO_DISPLAY_ApplyWindowRect(w, nullptr, &_stMainRect);
    QZ_DEMO_DISPLAY_EnableMute(w, 1);
}

// An entry is meaningful only while bWatchSignalExit for that window is 0. Joining it at another
// time would use a stale or empty thread id.
pthread_t pthrWatchSignal[2];
}  // namespace

// ---------------------------------------------------------------- state
QZ_U8 _u8ExtinDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
// Indexed by source type, not by port: the three HDMI names share entry 2, so there is room for
// one open HDMI port at a time.
QZ_HANDLE _hExtinHandle[6] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE, QZ_INVALID_HANDLE,
                              QZ_INVALID_HANDLE, QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
// A second handle per source type. OpenSource closes and clears the entry when connecting the
// window fails.
QZ_HANDLE _hExtinGarbageHandle[6] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE, QZ_INVALID_HANDLE,
                                     QZ_INVALID_HANDLE, QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
// Indexed by display, while _hWinhandle below is indexed by window.
QZ_HANDLE _hExtInDisplayHandle[2] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
QZ_HANDLE _hWinhandle[2] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
// Written before a watch thread starts, since WatchSignal applies it each time it mutes or
// unmutes.
QZ_DISPLAY_Rect_t _stMainRect = {0, 0, 0, 0};
// Atomic because watch threads write it while other code reads it. There is one value for both
// windows.
std::atomic<QZ_U32> _eSignalStatus{E_QZ_EXTIN_SIGNAL_NONE};
// 0 means the window has a watch thread to be joined, 1 means it has none. Starting at 1 keeps the
// first open from joining a thread that never existed.
std::atomic<QZ_U8> bWatchSignalExit[2] = {1, 1};
QZ_DISPLAY_Color_t _stExtinMuteColor = {0, 0, 0};
// The window's mute colour from before OpenSource turned it red; CloseSource puts it back.
QZ_DISPLAY_Color_t _stExtinSavedMuteColor = {0, 0, 0};
// First index display, second window. wait_window_free waits only on the value 1.
std::atomic<QZ_U8> _bOfflineWindowOccupy[2][2] = {{0, 0}, {0, 0}};
QZ_U8 _FlagExtinFuctionTest = 0;
// Raised by the event callback, then taken and cleared by QzDemoWatchSignal at its next successful
// poll.
std::atomic<QZ_U8> _bExtinEvent2Received{0};
// 0 until teletext data arrives, 1 for data on an accepted line, 2 once a line was out of range.
std::atomic<QZ_U8> _u8ExtinTtxResult{0};
QZ_DEMO_EXTIN_WatchThreadArgs_t _stWatchThreadArgs = {0, kNoType};
QZ_DEMO_EXTIN_WatchThreadArgs_t _stWatchThreadStopArgs = {0, kNoType};
QZ_DEMO_EXTIN_WatchSignal_t _stExtinWatchSignal[QZ_DEMO_EXTIN_CONSOLE_SLOTS];

namespace {
// The monitor records hold no thread from process start, before the console's initialiser runs.
struct StartState {
    // Without this, static storage would leave bExit at 0, which reads as a running thread. The
    // array is defined earlier in the same source, so it already exists when this constructor
    // runs.
    StartState() {
        for (auto& r : _stExtinWatchSignal) {
            r.hWin = QZ_INVALID_HANDLE;
            r.hExtin = QZ_INVALID_HANDLE;
            r.bExit = 1;
        }
    }
} start_state;
}  // namespace

// ---------------------------------------------------------------- API wrappers

QZ_U32 QZ_DEMO_EXTIN_Init(void) { return init_with(false, __LINE__, __FUNCTION__); }
QZ_U32 QZ_DEMO_EXTIN_LoadEDID(void) { return init_with(true, __LINE__, __FUNCTION__); }
QZ_U32 QZ_DEMO_EXTIN_DeInit(void) { return verdict(QZ_EXTIN_DeInit(), __LINE__, __FUNCTION__); }

QZ_U32 QZ_DEMO_EXTIN_GetInputSourceCaps(QZ_U32 eType, QZ_EXTIN_InputSourceCaps_t* pstCaps) {
    return verdict(QZ_EXTIN_GetInputSourceCaps(eType, pstCaps), __LINE__, __FUNCTION__);
}
QZ_U32 QZ_DEMO_EXTIN_Open(QZ_U32 eType, QZ_U32 u32Index, QZ_HANDLE* phExtin) {
    return verdict(QZ_EXTIN_Open(eType, u32Index, phExtin), __LINE__, __FUNCTION__);
}
// A miss prints nothing but still returns 0, so the call can be used to probe for an already open
// handle.
QZ_U32 QZ_DEMO_EXTIN_GetHandle(QZ_U32 eType, QZ_U32 u32Index, QZ_HANDLE* phExtin) {
    return verdict(QZ_EXTIN_GetHandle(eType, u32Index, phExtin), __LINE__, __FUNCTION__, true, false);
}
QZ_U32 QZ_DEMO_EXTIN_Close(QZ_HANDLE hExtin) { return verdict(QZ_EXTIN_Close(hExtin), __LINE__, __FUNCTION__); }
// Passes are not printed because this is called on each 30 ms poll; a failure still shows.
QZ_U32 QZ_DEMO_EXTIN_GetSignalStatus(QZ_HANDLE hExtin, QZ_U32* peStatus) {
    return verdict(QZ_EXTIN_GetSignalStatus(hExtin, peStatus), __LINE__, __FUNCTION__, false, true);
}
QZ_U32 QZ_DEMO_EXTIN_GetVideoFormat(QZ_HANDLE hExtin, QZ_EXTIN_VideoFormat_t* pstFormat) {
    return verdict(QZ_EXTIN_GetVideoFormat(hExtin, pstFormat), __LINE__, __FUNCTION__);
}
QZ_U32 QZ_DEMO_EXTIN_SetADCPhase(QZ_HANDLE hExtin, QZ_EXTIN_ADCPhase_t* pstPhase) {
    return verdict(QZ_EXTIN_SetADCPhase(hExtin, pstPhase), __LINE__, __FUNCTION__);
}
QZ_U32 QZ_DEMO_EXTIN_GetADCPhase(QZ_HANDLE hExtin, QZ_EXTIN_ADCPhase_t* pstPhase) {
    return verdict(QZ_EXTIN_GetADCPhase(hExtin, pstPhase), __LINE__, __FUNCTION__);
}
// Returns 1 whatever the API answers, so the result says nothing about whether the values were
// taken. GetADCGainOffset does the same.
QZ_U32 QZ_DEMO_EXTIN_SetADCGainOffset(QZ_HANDLE hExtin, QZ_EXTIN_ADCGainOffset_t* pstGainOffset) {
    (void)QZ_EXTIN_SetADCGainOffset(hExtin, pstGainOffset);
    return 1;
}
QZ_U32 QZ_DEMO_EXTIN_GetADCGainOffset(QZ_HANDLE hExtin, QZ_EXTIN_ADCGainOffset_t* pstGainOffset) {
    (void)QZ_EXTIN_GetADCGainOffset(hExtin, pstGainOffset);
    return 1;
}
QZ_U32 QZ_DEMO_EXTIN_SetADCClock(QZ_HANDLE hExtin, QZ_U32 u32Clock) {
    return verdict(QZ_EXTIN_SetADCClock(hExtin, u32Clock), __LINE__, __FUNCTION__);
}
QZ_U32 QZ_DEMO_EXTIN_GetADCClock(QZ_HANDLE hExtin, QZ_U32* pu32Clock) {
    return verdict(QZ_EXTIN_GetADCClock(hExtin, pu32Clock), __LINE__, __FUNCTION__);
}
QZ_U32 QZ_DEMO_EXTIN_RunAdcCalibration(QZ_HANDLE hExtin, QZ_U32 eType, QZ_EXTIN_ADCGainOffset_t* pstGainOffset) {
    return verdict(QZ_EXTIN_RunAdcCalibration(hExtin, eType, pstGainOffset), __LINE__, __FUNCTION__);
}
QZ_U32 QZ_DEMO_EXTIN_SetPCPosition(QZ_HANDLE hExtin, QZ_S32 s32X, QZ_S32 s32Y) {
    return verdict(QZ_EXTIN_SetPCPosition(hExtin, s32X, s32Y), __LINE__, __FUNCTION__);
}
QZ_U32 QZ_DEMO_EXTIN_GetPCPosition(QZ_HANDLE hExtin, QZ_S32* ps32X, QZ_S32* ps32Y) {
    return verdict(QZ_EXTIN_GetPCPosition(hExtin, ps32X, ps32Y), __LINE__, __FUNCTION__);
}
QZ_U32 QZ_DEMO_EXTIN_HdmiGetAviInfoFrameData(QZ_HANDLE hExtin, QZ_EXTIN_AviInfoFrame_t* pstInfoFrame,
                                             QZ_EXTIN_AviPacket_t* pstPacket) {
    return verdict(QZ_EXTIN_HdmiGetAviInfoFrameData(hExtin, pstInfoFrame, pstPacket), __LINE__, __FUNCTION__);
}
QZ_U32 QZ_DEMO_EXTIN_PCAuto(QZ_HANDLE hExtin) { return verdict(QZ_EXTIN_PCAuto(hExtin), __LINE__, __FUNCTION__); }
QZ_U32 QZ_DEMO_EXTIN_GetScartPin8Level(QZ_HANDLE hExtin, QZ_U32* pu32Level) {
    return verdict(QZ_EXTIN_GetScartPin8Level(hExtin, pu32Level), __LINE__, __FUNCTION__);
}
QZ_U32 QZ_DEMO_EXTIN_SetUserTVSystem(QZ_HANDLE hExtin, QZ_BOOL bEnable, QZ_U32 eTvSystem) {
    return verdict(QZ_EXTIN_SetUserTVSystem(hExtin, bEnable, eTvSystem), __LINE__, __FUNCTION__);
}
QZ_U32 QZ_DEMO_EXTIN_GetUserTVSystem(QZ_HANDLE hExtin, QZ_U32* peTvSystem) {
    return verdict(QZ_EXTIN_GetUserTVSystem(hExtin, peTvSystem), __LINE__, __FUNCTION__);
}
QZ_U32 QZ_DEMO_EXTIN_GetAttr(QZ_HANDLE hExtin, QZ_U32 eAttr, QZ_EXTIN_Attr_t* pstAttr) {
    return verdict(QZ_EXTIN_GetAttr(hExtin, eAttr, pstAttr), __LINE__, __FUNCTION__);
}
QZ_U32 QZ_DEMO_EXTIN_SetAttr(QZ_HANDLE hExtin, QZ_U32 u32Attr, void* pParam) {
    return verdict(QZ_EXTIN_SetAttr(hExtin, u32Attr, pParam), __LINE__, __FUNCTION__);
}
QZ_U32 QZ_DEMO_EXTIN_EnableVBIDataOutput(QZ_HANDLE hExtin, QZ_BOOL bEnable) {
    return verdict(QZ_EXTIN_EnableVBIDataOutput(hExtin, bEnable), __LINE__, __FUNCTION__);
}
QZ_U32 QZ_DEMO_EXTIN_RegisterCallback(QZ_HANDLE hExtin, QZ_EXTIN_CallbackParams_t* pstCallback) {
    return verdict(QZ_EXTIN_RegisterCallback(hExtin, pstCallback), __LINE__, __FUNCTION__);
}
QZ_U32 QZ_DEMO_EXTIN_UnRegisterCallback(QZ_HANDLE hExtin, QZ_U32 u32EventMask) {
    return verdict(QZ_EXTIN_UnRegisterCallback(hExtin, u32EventMask), __LINE__, __FUNCTION__);
}

// ---------------------------------------------------------------- source names

QZ_U32 _QZ_ModuleTest_EXTIN_GetSourceType(const char* pName, QZ_U32* peType, QZ_U32* pu32Index) {
    // The type is also the index into _hExtinHandle, and the second number is the port: "hdmi3"
    // gives type 2, index 2. Names must match exactly, including case.
    static const struct {
        const char* name;
        QZ_U32 type, index;
    } table[] = {{"vga", 1, 0},  {"ypbpr", 0, 0}, {"cvbs", 3, 0},  {"hdmi", 2, 0},
                 {"hdmi2", 2, 1}, {"hdmi3", 2, 2}, {"scart", 5, 0}};
    if (pName)
        for (const auto& e : table)
            if (std::strcmp(pName, e.name) == 0) {
                *peType = e.type;
                *pu32Index = e.index;
                return 1;
            }
    // Reached for null as well as for an unknown name. The outputs are left untouched, so callers
    // set them beforehand.
    std::printf("***Set Input Source error! ****\n");
    return 0;
}

// ---------------------------------------------------------------- audio tests' environment

QZ_S32 QZ_DEMO_EXTIN_InstallEnv(QZ_U32 eType, QZ_U32 u32Index, QZ_HANDLE* phExtin) {
    // Prepares an input for the audio tests. Sources other than HDMI need just the handle; for
    // HDMI a display window is also opened, connected, and shown or muted according to the signal.
    if (QZ_DEMO_EXTIN_Init() != 1) return 0;
    // A failed EDID load is printed and does not stop the set-up. If the handle then has to be
    // opened, result takes the verdict of that open.
    QZ_S32 result = static_cast<QZ_S32>(QZ_DEMO_EXTIN_LoadEDID());
    if (result != 1) std::printf("Load EDID fail !\n");
    // Asks the API directly for an existing handle and opens one only if there is none.
    if (QZ_EXTIN_GetHandle(eType, u32Index, phExtin) != QZ_OK)
        result = static_cast<QZ_S32>(QZ_DEMO_EXTIN_Open(eType, u32Index, phExtin));
    if (eType != E_QZ_EXTIN_INPUTSOURCE_HDMI) return result;

    _stMainRect = {0, 0, 1920, 1080};
    std::printf("Extern In is %d\n", static_cast<int>(eType));
    QZ_DISPLAY_InitParams_t disp_init = {2};
    QZ_DEMO_DISPLAY_Init(&disp_init);
    if (QZ_DEMO_DISPLAY_GetDisplayHandle(0, &_hExtInDisplayHandle[0]) != 1)
        QZ_DEMO_DISPLAY_Open(0, &_hExtInDisplayHandle[0]);
    // The shown input gets its own entry here, apart from the caller's phExtin. UnInstallEnv
    // compares the two to see whether there is a separate handle to give back.
    if (QZ_EXTIN_GetHandle(E_QZ_EXTIN_INPUTSOURCE_HDMI, u32Index, &_hExtinHandle[2]) != QZ_OK)
        QZ_DEMO_EXTIN_Open(E_QZ_EXTIN_INPUTSOURCE_HDMI, u32Index, &_hExtinHandle[2]);
    if (QZ_DEMO_DISPLAY_GetWindowhandle(0, _hExtInDisplayHandle[0], &_hWinhandle[0]) != 1)
        QZ_DEMO_DISPLAY_OpenWindowHandle(0, _hExtInDisplayHandle[0], &_hWinhandle[0]);
    // The source type sits in the low byte and the port number above it, so port 1 adds 256 to the
    // HDMI value.
    QZ_DEMO_DISPLAY_SetWindowInputSource(0, 0, static_cast<QZ_U16>(E_QZ_EXTIN_INPUTSOURCE_HDMI | (u32Index << 8)));
    QZ_DEMO_ZAPP_DISPLAY_SetWindowConnected(0, 0, 1);
    // A time-out is ignored here and the connect is tried anyway, whereas OpenSource gives up in
    // the same case.
    wait_window_free(0, 0);
    // A failed connect may mean that the window still holds an input, so it is disconnected and
    // tried once more. The second result does not change the return value.
    if (QZ_DEMO_DISPLAY_ConnectWindowInput(_hExtinHandle[2], win(0)) != 1) {
        QZ_DEMO_DISPLAY_DisconnectWindowInput(win(0));
        QZ_DEMO_DISPLAY_ConnectWindowInput(_hExtinHandle[2], win(0));
    }
    QZ_DEMO_DISPLAY_UpdateWindowOutputRect(win(0), &_stMainRect);
    QZ_DEMO_DISPLAY_ApplyWindowRect(win(0), nullptr, &_stMainRect);
    QZ_DEMO_DISPLAY_EnableWindow(win(0));

    int differing = 0;
    QZ_U32 status = _QZ_DEMO_EXTIN_Settle(_hExtinHandle[2], &differing);
    // The settle left this at none for its comparisons, so the outcome is stored now.
    _eSignalStatus = status;
    std::printf("\r\n eSignalStatus = %d ,i = %d", static_cast<int>(status), differing);
    // Only a stable signal is shown; any other status, including a settle that timed out, leaves
    // the window muted.
    if (status == E_QZ_EXTIN_SIGNAL_STABLE) {
        std::printf("\r\n QZ_DEMO_DISPLAY_DisableMute");
        QZ_DEMO_DISPLAY_ApplyWindowRect(win(0), nullptr, &_stMainRect);
        QZ_DISPLAY_SetWindowZOrder(win(0), 1);
        QZ_DEMO_DISPLAY_DisableMute(win(0), 1);
    } else {
        std::printf("\r\n QZ_DEMO_DISPLAY_EnableMute");
        QZ_DEMO_DISPLAY_EnableMute(win(0), 1);
        QZ_DISPLAY_SetWindowZOrder(win(0), 1);
    }
    std::printf("\r\n **********************\n");
    return result;
}

// For HDMI the window is muted before its input is taken away, and the window handle is closed
// before the input handles.
QZ_S32 QZ_DEMO_EXTIN_UnInstallEnv(QZ_HANDLE hExtin, QZ_U32 eType) {
    if (eType == E_QZ_EXTIN_INPUTSOURCE_HDMI) {
        std::printf("QZ_DEMO_DISPLAY_EnableMute! \n");
        QZ_DEMO_DISPLAY_EnableMute(win(0), 1);
        QZ_DEMO_DISPLAY_DisconnectWindowInput(win(0));
        QZ_DEMO_ZAPP_DISPLAY_SetWindowConnected(0, 0, 0);
        QZ_DEMO_DISPLAY_SetWindowInputSource(0, 0, 9);
        QZ_DEMO_DISPLAY_CloseWindowHandle(win(0));
        _hWinhandle[0] = QZ_INVALID_HANDLE;
        // The install took its own reference to the shown input: give it back.
        if (_hExtinHandle[2] != QZ_INVALID_HANDLE && _hExtinHandle[2] != hExtin) QZ_EXTIN_Close(_hExtinHandle[2]);
        // Cleared in both cases: when it equals hExtin, the close below covers it.
        _hExtinHandle[2] = QZ_INVALID_HANDLE;
    }
    // The module is de-initialised only after the input has closed; a failed close returns 0 and
    // leaves it initialised.
    if (QZ_DEMO_EXTIN_Close(hExtin) != 1) return 0;
    return static_cast<QZ_S32>(QZ_DEMO_EXTIN_DeInit());
}

// ---------------------------------------------------------------- module-test environment

QZ_U32 QZ_ModuleTest_EXTIN_InstallEnv(QZ_U8 u8DispIndex, QZ_U8 u8WinIndex) {
    if (!indexes_ok(u8DispIndex, u8WinIndex, __FUNCTION__, __LINE__)) return 0;
    // The display environment reports success as 0, the opposite of the 1 used by the input
    // wrappers, hence the different tests here.
    QZ_U32 r = QZ_DEMO_DISPLAY_InstallEnv(u8DispIndex, u8WinIndex, &_hExtInDisplayHandle[u8DispIndex],
                                          &_hWinhandle[u8WinIndex]);
    if (r != 0) {
        std::printf("af QZ_DEMO_DISPLAY_InstallEnv!eRet=%d\n", static_cast<int>(r));
        return 0;
    }
    if (QZ_DEMO_EXTIN_Init() != 1) {
        // Takes the display environment down again, so a failed install does not leave half of it
        // behind.
        QZ_DEMO_DISPLAY_UninstallEnv(_hExtInDisplayHandle[u8DispIndex], win(u8WinIndex));
        return 0;
    }
    return 1;
}

QZ_U32 QZ_ModuleTest_EXTIN_UninstallEnv(QZ_U8 u8DispIndex, QZ_U8 u8WinIndex) {
    if (!indexes_ok(u8DispIndex, u8WinIndex, __FUNCTION__, __LINE__)) return 0;
    // Undoes the install in reverse: the input module goes first, then the display. If it fails,
    // the display stays up.
    if (QZ_DEMO_EXTIN_DeInit() != 1) return 0;
    QZ_DEMO_DISPLAY_SetWindowZOrder(win(u8WinIndex), 1);
    QZ_U32 r = QZ_DEMO_DISPLAY_UninstallEnv(_hExtInDisplayHandle[u8DispIndex], win(u8WinIndex));
    if (r != 0) {
        std::printf("af QZ_DEMO_DISPLAY_UninstallEnv!eRet=%d\n", static_cast<int>(r));
        return 0;
    }
    // Forgotten only after the display was taken down, so a failed attempt can be repeated with
    // the same handles.
    _hExtInDisplayHandle[u8DispIndex] = QZ_INVALID_HANDLE;
    _hWinhandle[u8WinIndex] = QZ_INVALID_HANDLE;
    return 1;
}

// Opens a named input, connects it to the window and starts the watch thread, which mutes or
// unmutes from then on. Each failure before the thread starts releases what was opened up to that
// point.
QZ_U32 QZ_ModuleTest_EXTIN_OpenSource(const char* pName, QZ_U8 u8DispIndex, QZ_U8 u8WinIndex, QZ_U16 u16X, QZ_U16 u16Y,
                                      QZ_U16 u16Width, QZ_U16 u16Height) {
    if (!indexes_ok(u8DispIndex, u8WinIndex, __FUNCTION__, __LINE__)) return 0;
    QZ_U32 type = kNoType, index = 0;
    if (_QZ_ModuleTest_EXTIN_GetSourceType(pName, &type, &index) != 1) {
        std::printf("error at _QZ_ModuleTest_EXTIN_GetSourceType!\n");
        return 0;
    }
    if (QZ_DEMO_EXTIN_Open(type, index, &_hExtinHandle[type]) != 1) {
        std::printf("af QZ_DEMO_EXTIN_Open!\n");
        return 0;
    }
    QZ_DEMO_ZAPP_DISPLAY_SetWindowConnected(u8DispIndex, u8WinIndex, 1);
    bool free = wait_window_free(u8DispIndex, u8WinIndex);
    // When the window never became free, the connect is skipped and both cases share one rollback.
    if (!free || QZ_DEMO_DISPLAY_ConnectWindowInput(_hExtinHandle[type], win(u8WinIndex)) != 1) {
        // Undoes the steps above: window input, connected mark, then the handle, whose entry is
        // cleared so that it cannot be used after closing.
        QZ_DEMO_DISPLAY_DisconnectWindowInput(win(u8WinIndex));
        QZ_DEMO_ZAPP_DISPLAY_SetWindowConnected(u8DispIndex, u8WinIndex, 0);
        QZ_DEMO_EXTIN_Close(_hExtinHandle[type]);
        _hExtinHandle[type] = QZ_INVALID_HANDLE;
        if (_hExtinGarbageHandle[type] != QZ_INVALID_HANDLE) {
            QZ_DEMO_EXTIN_Close(_hExtinGarbageHandle[type]);
            _hExtinGarbageHandle[type] = QZ_INVALID_HANDLE;
        }
        std::printf("af QZ_DEMO_DISPLAY_ConnectWindowInput!eRet=%d\n", 3);
        return 0;
    }
    _stMainRect = {u16X, u16Y, u16Width, u16Height};
    // Black is the fallback if the status call below fills nothing in.
    _stExtinSavedMuteColor = {0, 0, 0};
    _stExtinMuteColor = {255, 0, 0};
    QZ_U32 flags = 0;
    // Read before the watch thread can turn the mute red; afterwards the original colour would be
    // lost.
    QZ_DEMO_DISPLAY_GetMuteStatus(win(u8WinIndex), &flags, &_stExtinSavedMuteColor);
    QZ_DEMO_DISPLAY_ApplyWindowRect(win(u8WinIndex), nullptr, &_stMainRect);
    QZ_DEMO_DISPLAY_EnableWindow(win(u8WinIndex));
    _stWatchThreadArgs.u8WindowIndex = u8WinIndex;
    _stWatchThreadArgs.eSourceType = type;
    // Started last, because the thread uses the input handle, rectangle and mute colour as soon as
    // it runs.
    CreatThreadWatchSignal(&_stWatchThreadArgs);
    return 1;
}

// Reverses OpenSource. The name must give the same source type, because that picks the input
// handle to close.
QZ_U32 QZ_ModuleTest_EXTIN_CloseSource(const char* pName, QZ_U8 u8DispIndex, QZ_U8 u8WinIndex) {
    if (!indexes_ok(u8DispIndex, u8WinIndex, __FUNCTION__, __LINE__)) return 0;
    QZ_U32 type = kNoType, index = 0;
    if (_QZ_ModuleTest_EXTIN_GetSourceType(pName, &type, &index) != 1) {
        std::printf("error at _QZ_ModuleTest_EXTIN_GetSourceType!\n");
        return 0;
    }
    _stWatchThreadStopArgs.u8WindowIndex = u8WinIndex;
    _stWatchThreadStopArgs.eSourceType = type;
    // Stops and joins the watch thread first. Otherwise it could poll a closed input or unmute the
    // window during the steps below.
    DestroyThreadWatchSignal(&_stWatchThreadStopArgs);
    QZ_HANDLE w = win(u8WinIndex);
    // Muted before the disconnect; the mute then gets back the colour it had before the source was
    // opened.
    QZ_DEMO_DISPLAY_EnableMute(w, 1);
    QZ_DEMO_DISPLAY_MuteColor(w, _stExtinSavedMuteColor.u32Red, _stExtinSavedMuteColor.u32Green,
                              _stExtinSavedMuteColor.u32Blue);
    QZ_DISPLAY_SetWindowZOrder(w, 1);
    QZ_DEMO_DISPLAY_DisconnectWindowInput(w);
    QZ_DEMO_ZAPP_DISPLAY_SetWindowConnected(u8DispIndex, u8WinIndex, 0);
    QZ_DEMO_EXTIN_Close(_hExtinHandle[type]);
    _hExtinHandle[type] = QZ_INVALID_HANDLE;
    return 1;
}

// ---------------------------------------------------------------- watch threads

QZ_U32 CreatThreadWatchSignal(QZ_DEMO_EXTIN_WatchThreadArgs_t* pstArgs) {
    // Masks the window number to the two array entries, so 2 becomes 0 and 3 becomes 1.
    // DestroyThreadWatchSignal and WatchSignal use the same mask.
    QZ_U8 w = pstArgs->u8WindowIndex & 1;
    // A window has one watch thread: a source opened over a shown one takes the window over,
    // and the earlier thread is stopped rather than left running with no one to join it.
    if (bWatchSignalExit[w] == 0) {
        // The stop looks only at the window; the source type merely fills the record.
        QZ_DEMO_EXTIN_WatchThreadArgs_t stop = {w, pstArgs->eSourceType};
        DestroyThreadWatchSignal(&stop);
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 1048576);
    // Joinable, because DestroyThreadWatchSignal waits for the end with pthread_join.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_JOINABLE);
    // Must be cleared before the thread is created, or the thread would read 1 and end before its
    // first poll.
    bWatchSignalExit[w] = 0;
    // The thread copies the record at once; hand it its own copy so a later open cannot race it.
    auto* copy = new QZ_DEMO_EXTIN_WatchThreadArgs_t(*pstArgs);
    // From here the copy belongs to the thread, which deletes it. A failed start aborts the
    // process.
    if (pthread_create(&pthrWatchSignal[w], &attr, WatchSignal, copy) != 0) {
        std::printf("[WATCH] Error[%s:%d]: Unexpected error, init memory manage thread error \n", __FUNCTION__,
                    __LINE__);
        assert_fail(__FUNCTION__, __LINE__);
    }
    pthread_attr_destroy(&attr);
    return 1;
}

QZ_U32 DestroyThreadWatchSignal(QZ_DEMO_EXTIN_WatchThreadArgs_t* pstArgs) {
    QZ_U8 w = pstArgs->u8WindowIndex & 1;
    // Makes the stop harmless to repeat: with no thread the join is skipped, since a thread may be
    // joined only once.
    if (bWatchSignalExit[w] != 1) {
        bWatchSignalExit[w] = 1;
        // Returns once the thread has left its loop. It tests the flag every 10 ms during the
        // first pause and between polls after that.
        if (pthread_join(pthrWatchSignal[w], nullptr) != 0) {
            std::printf("[WATCH] Error[%s:%d]: Unexpected error,  pthread_join error\n", __FUNCTION__, __LINE__);
            assert_fail(__FUNCTION__, __LINE__);
        }
        // Reset after the join, when this window's thread can no longer write an older status over
        // it.
        _eSignalStatus = E_QZ_EXTIN_SIGNAL_NONE;
    }
    return 1;
}

// Follows the signal of one source and acts on changes. For none, none, stable, none it mutes
// once, does nothing, unmutes, then mutes again.
void* WatchSignal(void* pArgs) {
    auto* args = static_cast<QZ_DEMO_EXTIN_WatchThreadArgs_t*>(pArgs);
    const QZ_U8 w = args->u8WindowIndex & 1;
    // A type outside the six entries, such as the empty value 6, falls back to entry 0 so that the
    // index stays within the array.
    const QZ_U32 type = args->eSourceType < kNoType ? args->eSourceType : 0;
    delete args;
    // Linux keeps 15 characters of a thread name, so both kinds of watch thread show up as
    // QzDemoExtinWatc.
    prctl(PR_SET_NAME, "QzDemoExtinWatchSignal", 0, 0, 0);
    // The 1 s pause before the first poll, in steps so that a stop does not wait for it.
    for (int i = 0; i < 100 && bWatchSignalExit[w] == 0; ++i) usleep(10000);
    // Since this starts at none, a first poll without a signal is not a change; the last branch of
    // the loop covers that case.
    QZ_U32 last = E_QZ_EXTIN_SIGNAL_NONE;
    bool first_mute_done = false;
    while (bWatchSignalExit[w] == 0) {
        usleep(kPollUs);
        QZ_U32 status = E_QZ_EXTIN_SIGNAL_NONE;
        // A failed read is treated as a lost signal, so a picture that was showing is muted.
        if (QZ_DEMO_EXTIN_GetSignalStatus(_hExtinHandle[type], &status) != 1) status = E_QZ_EXTIN_SIGNAL_NONE;
        if (status != last && status == E_QZ_EXTIN_SIGNAL_STABLE) {
            _eSignalStatus = E_QZ_EXTIN_SIGNAL_STABLE;
            std::printf("\r\n QZ_DEMO_DISPLAY_DisableMute");
            // The rectangle is applied before the mute is lifted, so the picture appears at its
            // final size.
            QZ_DEMO_DISPLAY_ApplyWindowRect(win(w), nullptr, &_stMainRect);
            QZ_DEMO_DISPLAY_DisableMute(win(w), 1);
            QZ_DEMO_DISPLAY_SetWindowZOrder(win(w), 0);
            std::printf("\r\n **********************\n");
            last = status;
        } else if (status != last) {
            std::printf("\r\n QZ_DEMO_DISPLAY_EnableMute");
            // Any change to a status other than stable ends here, not just a lost signal.
            mute_red(win(w));
            QZ_DEMO_DISPLAY_SetWindowZOrder(win(w), 0);
            std::printf("\r\n **********************\n");
            last = status;
        } else if (last == E_QZ_EXTIN_SIGNAL_NONE && !first_mute_done) {
            // No signal from the start: one red mute.
            std::printf("\r\n QZ_DEMO_DISPLAY_EnableMute");
            mute_red(win(w));
            QZ_DISPLAY_SetWindowZOrder(win(w), 0);
            // Keeps the mute from being repeated on each poll. Later losses come after another
            // status and are caught as changes.
            first_mute_done = true;
        }
    }
    return nullptr;
}

// Watches the input of one console slot. It also listens for the stable event, so a signal that
// drops and returns between two polls is not missed.
void* QzDemoWatchSignal(void* pSlotBlock) {
    // The block holds the slot number and belongs to this thread, which frees it on exit. The
    // remainder keeps the index within the record array.
    QZ_U32 slot = *static_cast<QZ_U32*>(pSlotBlock) % QZ_DEMO_EXTIN_CONSOLE_SLOTS;
    QZ_DEMO_EXTIN_WatchSignal_t& r = _stExtinWatchSignal[slot];
    char text[96];
    // The handles are atomics, so load() is needed to pass plain values through the variable
    // arguments.
    std::snprintf(text, sizeof text, "Watch Thread Up..., hWin:%u, hExtin:%u\n", r.hWin.load(), r.hExtin.load());
    blk::info_text(_u8ExtinDemoDbgLevel, __FUNCTION__, __LINE__, text);
    prctl(PR_SET_NAME, "QzDemoExtinWatchSignal", 0, 0, 0);
    QZ_EXTIN_CallbackParams_t cb = {E_QZ_EXTIN_CALLBACK_EVENT_SIGNAL_STABLE, QZEXTINEventCallback, 0};
    (void)QZ_EXTIN_RegisterCallback(r.hExtin, &cb);
    QZ_U32 last = E_QZ_EXTIN_SIGNAL_NONE;
    while (r.bExit == 0) {
        usleep(kPollUs);
        QZ_U32 status = E_QZ_EXTIN_SIGNAL_NONE;
        // Unlike WatchSignal, a failed read changes nothing here: the picture stays as it was, and
        // a waiting event is kept for the next good read.
        if (QZ_EXTIN_GetSignalStatus(r.hExtin, &status) != QZ_OK) continue;
        if (_bExtinEvent2Received == 1) {
            status = E_QZ_EXTIN_SIGNAL_STABLE;
            // Makes the event count as a change even when the signal was already stable. Last
            // stable, poll stable, event raised: last becomes none, and the unmute steps run
            // again.
            if (last == E_QZ_EXTIN_SIGNAL_STABLE) last = E_QZ_EXTIN_SIGNAL_NONE;
            _bExtinEvent2Received = 0;
        }
        if (status == last) continue;
        if (status == E_QZ_EXTIN_SIGNAL_STABLE) {
            _eSignalStatus = E_QZ_EXTIN_SIGNAL_STABLE;
            blk::info_text(_u8ExtinDemoDbgLevel, __FUNCTION__, __LINE__, "QZ_DEMO_DISPLAY_DisableMute");
            QZ_DISPLAY_ApplyWindowRect(r.hWin);
            QZ_DISPLAY_DisableWindowMute(r.hWin, 1);
            QZ_DISPLAY_SetWindowZOrder(r.hWin, 0);
        } else {
            blk::info_text(_u8ExtinDemoDbgLevel, __FUNCTION__, __LINE__, "QZ_DEMO_DISPLAY_EnableMute");
            QZ_DISPLAY_EnableWindowMute(r.hWin, 1);
            QZ_DISPLAY_SetWindowZOrder(r.hWin, 1);
        }
        blk::info_text(_u8ExtinDemoDbgLevel, __FUNCTION__, __LINE__, "**********************");
        last = status;
    }
    (void)QZ_EXTIN_UnRegisterCallback(r.hExtin, E_QZ_EXTIN_CALLBACK_EVENT_SIGNAL_STABLE);
    // The text is built before the handles are cleared, so the exit line still shows which pair
    // was watched.
    std::snprintf(text, sizeof text, "Watch Thread Exit..., hWin:%u, hExtin:%u\n", r.hWin.load(), r.hExtin.load());
    r.hExtin = QZ_INVALID_HANDLE;
    r.hWin = QZ_INVALID_HANDLE;
    blk::info_text(_u8ExtinDemoDbgLevel, __FUNCTION__, __LINE__, text);
    // Freed before the acknowledgement below, so the deleting side has no block left to care for.
    std::free(pSlotBlock);
    r.bExit = 0;  // the acknowledgement the delete command waits for, written last
    return nullptr;
}

// Keeps work in the callback small: the stable event only raises a flag, and the window calls are
// left to QzDemoWatchSignal. Teletext data is checked and printed on the spot.
void QZEXTINEventCallback(QZ_U32, QZ_U32 u32Event, void* pData) {
    // Copied once, so a level change during the callback cannot split a dump into printed and
    // missing lines.
    const QZ_U8 lv = _u8ExtinDemoDbgLevel;
    if (u32Event == E_QZ_EXTIN_CALLBACK_EVENT_SIGNAL_STABLE) {
        _bExtinEvent2Received = 1;
    } else if (u32Event == E_QZ_EXTIN_CALLBACK_EVENT_ALL) {
        blk::info_text(lv, __FUNCTION__, __LINE__, "catch event E_QZ_EXTIN_CALLBACK_EVENT_ALL");
    } else if (u32Event == E_QZ_EXTIN_CALLBACK_EVENT_TTX_VBI_DATA) {
        blk::info_text(lv, __FUNCTION__, __LINE__, "catch event E_QZ_EXTIN_CALLBACK_EVENT_TTX_VBI_DATA");
        if (pData) {
            auto* d = static_cast<const QZ_EXTIN_TtxVbiData_t*>(pData);
            char text[64];
            blk::info_text(lv, __FUNCTION__, __LINE__, " ************_QZ_DEMO_EXTIN_TTXVBI_Callback Start**************");
            std::snprintf(text, sizeof text, "     bTopField :  %d \n", d->bTopField);
            blk::info_text(lv, __FUNCTION__, __LINE__, text);
            std::snprintf(text, sizeof text, "     u16LineNumber :  %d \n", d->u16LineNumber);
            blk::info_text(lv, __FUNCTION__, __LINE__, text);
            QZ_U16 n = d->u16LineNumber;
            if (!((n >= 6 && n <= 22) || (n >= 318 && n <= 335))) {
                blk::err_text(lv, __FUNCTION__, __LINE__, " #### TTX data error !!!! ");
                _u8ExtinTtxResult = 2;
            }
            std::snprintf(text, sizeof text, "     u8Bytes :  %d \n", d->u8Bytes);
            blk::info_text(lv, __FUNCTION__, __LINE__, text);
            // The bytes go through plain printf, which knows no debug level, so the level is
            // tested here.
            if (lv >= E_QZ_DEMO_DBG_LEVEL_INFO && d->pu8Data) {
                for (QZ_U8 i = 0; i < d->u8Bytes; ++i) std::printf(" [%d] ", d->pu8Data[i]);
            }
            blk::info_text(lv, __FUNCTION__, __LINE__,
                           "\n ************_QZ_DEMO_EXTIN_TTXVBI_Callback End***************");
            // A 2 is kept, so one bad line still shows after later good ones.
            if (_u8ExtinTtxResult != 2) _u8ExtinTtxResult = 1;
        }
    } else {
        blk::info_text(lv, __FUNCTION__, __LINE__, "unknow event...");
    }
}

QZ_U8 QZ_DEMO_EXTIN_CheckOfflineDetect_ConnectedStatus(QZ_U32 u32DispIndex, QZ_U32 u32WinIndex) {
    // An index outside the table reads as not occupied, so a wait on it ends at once.
    if (u32DispIndex > 1 || u32WinIndex > 1) return 0;
    return _bOfflineWindowOccupy[u32DispIndex][u32WinIndex];
}

// Sets or clears the mark that wait_window_free polls. An index above 1 is refused with 0 and
// changes nothing.
QZ_U32 QZ_DEMO_EXTIN_ZAPPOfflineDetect_WindowOccupy(QZ_U32 u32DispIndex, QZ_U32 u32WinIndex, QZ_U8 u8Value) {
    if (u32DispIndex > 1 || u32WinIndex > 1) return 0;
    _bOfflineWindowOccupy[u32DispIndex][u32WinIndex] = u8Value;
    return 1;
}
