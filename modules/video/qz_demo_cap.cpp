// Video capture flows: the API wrappers, the flow callbacks that dump each frame (or count it
// in the automatic test), the module test, the capture environment that feeds the encoder,
// the automatic test and the stand-alone menu.
#include "video/qz_demo_cap.h"

#include <sys/select.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "common/qz_demo_dump.h"
#include "qzsim/qzsim.h"

#include "qz_display.h"
#include "qz_sys.h"

using qz_demo_blocks::verdict;

namespace {
// Captures video from a display or a window and writes each frame to a dump file, counts it, or
// leaves it to a caller's callback. In the module test, install picks the target and opens the
// file, start opens, registers, connects and starts the capture, the data callback takes the
// frames, and stop and uninstall release it all. The environment flow keeps its handles in a
// second table. Both flows share the display and window handles. _CapFlowMutex holds a close off a
// running callback and is taken before _CapDumpMutex, which covers the dump file and its counters.
const char* const kTag = "qz_demo_cap";
const char* const _apDefaultCapFile[2] = {"/mnt/usb/sda1/qz_demo_cap_capture.raw",
                                          "/mnt/usb/sda1/qz_demo_cap_traveling.raw"};
}  // namespace

// Handles of the wrapper and module test flow, by capture index.
QZ_HANDLE _hCap[3] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
// Handles of the environment flow. The two tables are not linked: a capture opened by
// QZ_DEMO_CAP_InstallEnv is not found through _hCap.
static QZ_HANDLE _hCapHandle[3] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
static QZ_HANDLE _hDispHandle = QZ_INVALID_HANDLE;
static QZ_HANDLE _hWinHandle = QZ_INVALID_HANDLE;
// 0 or 1 names a window; 2 means no window, so the display itself is captured.
static QZ_U8 _u8WindowIndex = 2;
// 3 means that no capture is current, and the module test's start and stop refuse it.
static QZ_U8 _u8CurCapIndex = 3;
static std::string _pFilePath[2];
static QZ_U8 _eCurCapType = 0;
// Set by QZ_DEMO_CAP_Init alone. The environment flow initialises the module directly and leaves
// this at 0, so the wrappers that check it still answer 3 there.
static QZ_U8 _bCapInited = 0;
static QZ_U8 _bCapOpened = 0;
// While set, no dump file is opened and the data callback only counts frames.
QZ_U8 _bCapAutoTest = 0;
static QZ_U32 _u32CapLastResult = 0;
// Bytes mapped and written per frame; start sets it before the capture is opened, so the first
// frame finds it ready.
QZ_U32 _u32CapFrameSize = 0;
FILE* _pCapDumpFile = nullptr;
// Frames written to the current dump file, not frames received.
QZ_U64 _u64CapFrameCnt = 0;
QZ_U32 _u32CapAutoFrameCnt = 0;
std::mutex _CapDumpMutex;
static std::mutex _CapFlowMutex;
// The dump's first failed frame (its text, kept until reported) and the frames after it, which
// were not written; under _CapDumpMutex.
static std::string _sCapDumpPath;
static std::string _sCapDumpFailure;
static bool _bCapDumpFailed = false;
static bool _bCapDumpReported = false;
static QZ_U64 _u64CapFramesNotWritten = 0;

// Clears what the previous file left behind, so a failure there does not block or blame the new
// file. The caller holds _CapDumpMutex.
void cap_dump_opened(const std::string& path) {
    _sCapDumpPath = path;
    _sCapDumpFailure.clear();
    _bCapDumpFailed = _bCapDumpReported = false;
    _u64CapFramesNotWritten = 0;
}

// The caller holds _CapDumpMutex and has checked that a file is open. Only the first failure
// answers failed and fills why; later frames answer not_written until a new file is opened.
CapDumped cap_dump_frame(const void* va, std::string* why) {
    // Once a frame has failed, nothing more is appended, so the file ends at the failure and has
    // no gap in the middle.
    if (_bCapDumpFailed) {
        ++_u64CapFramesNotWritten;
        return CapDumped::not_written;
    }
    const qz_demo_dump::Written w = qz_demo_dump::write_record(_pCapDumpFile, va, _u32CapFrameSize);
    if (w.ok) {
        ++_u64CapFrameCnt;
        return CapDumped::written;
    }
    _bCapDumpFailed = true;
    // The counter holds frames already written, so the failing one is the next: after 41 good
    // frames the text says frame 42.
    _sCapDumpFailure = "frame " + std::to_string(_u64CapFrameCnt + 1) + " was not written to " + _sCapDumpPath + " (" +
                       w.why("frame", _u32CapFrameSize) + ")";
    if (why) *why = _sCapDumpFailure;
    return CapDumped::failed;
}

// Takes _CapDumpMutex itself, so it must be called without it: std::mutex cannot be locked twice
// by one thread. An empty string means no failure, or one already told, so stop and deinit do not
// both fail for the same dump.
std::string cap_dump_failure_report() {
    std::lock_guard<std::mutex> g(_CapDumpMutex);
    if (!_bCapDumpFailed || _bCapDumpReported) return {};
    _bCapDumpReported = true;
    return "the dump ended at a failed frame: " + _sCapDumpFailure + "; " + std::to_string(_u64CapFramesNotWritten) +
           " frames after it were not written";
}

// __LINE__ expands where the macro is used, so a verdict shows the line of the step that gave it.
#define CAP_PASS(fn) verdict(true, kTag, __LINE__, fn)
#define CAP_FAIL(fn) verdict(false, kTag, __LINE__, fn)

// An unsupported call lets the flow go on as if it had succeeded.
static bool ok_result(QZ_RESULT r) { return r == QZ_OK || r == QZ_ERR_NOT_SUPPORT; }
// What a failed flow hands back: the low byte of the stored result, so a result of 0x1205 is
// answered as 5.
static QZ_U32 last_low() { return _u32CapLastResult & 0xFF; }

// One API call of a flow: stored, judged, and on failure its text and the fail line.
#define CAP_CALL(fn, text, expr)                                          \
    do {                                                                  \
        _u32CapLastResult = (expr);                                       \
        if (!ok_result(_u32CapLastResult)) {                              \
            std::printf(text " return FALSE,return = %d!!\n", int(_u32CapLastResult)); \
            CAP_FAIL(fn);                                                 \
            return last_low();                                            \
        }                                                                 \
    } while (0)

// The width is made a QZ_U32 first, because two 16-bit factors would otherwise be multiplied as
// signed int. A BGRA frame of 640 by 480 takes 640 * 480 * 4 = 1228800 bytes. An unknown format
// answers 0.
QZ_U32 _QZ_DEMO_CAP_GetFrameSize(QZ_U16 w, QZ_U16 h, QZ_U32 eFormat) {
    switch (eFormat) {
    case E_CAP_MEM_FORMAT_YUV420SP: return QZ_U32(w) * h * 2;
    case E_CAP_MEM_FORMAT_BGRA:
    case E_CAP_MEM_FORMAT_RGBA: return QZ_U32(w) * h * 4;
    default: std::puts("pixel format not support"); return 0;
    }
}

// Guards the three-entry handle tables; fn is the caller's name, so the message points at the
// wrapper that was misused.
static bool cap_index_ok(QZ_U8 i, const char* fn) {
    if (i < 3) return true;
    std::printf("%s: capture index %u out of range\n", fn, i);
    CAP_FAIL(fn);
    return false;
}

// Repeatable: the capture module is initialised once, and a dump file that is already open is
// kept. Outside the automatic test the path for the current capture type must be stored before
// this call, since the file is opened here.
QZ_U32 QZ_DEMO_CAP_Init(void) {
    for (auto& h : _hCap) h = QZ_INVALID_HANDLE;
    if (!_bCapInited) {
        QZ_CAP_InitParams_t stInitPar{4, 0};
        CAP_CALL(__func__, "QZ_CAP_Init(&stInitPar)", QZ_CAP_Init(&stInitPar));
        _bCapInited = 1;
    }
    QZ_SYS_InitParams_t stInitParams{};
    CAP_CALL(__func__, "QZ_SYS_Init(&stInitParams)", QZ_SYS_Init(&stInitParams));
    if (!_bCapAutoTest) {
        std::lock_guard<std::mutex> g(_CapDumpMutex);
        if (!_pCapDumpFile) {
            // The mask keeps the capture type within the two path entries.
            const std::string& path = _pFilePath[_eCurCapType & 1];
            std::string why = "no file named";
            _pCapDumpFile = path.empty() ? nullptr : qzsim::fopen_output(path, "w", &why, true);
            if (!_pCapDumpFile) {
                std::printf("open file %s failed (%s)\n", path.c_str(), why.c_str());
                CAP_FAIL(__func__);
                return 0;
            }
            std::printf("open file %s success\n", path.c_str());
            cap_dump_opened(path);
        }
        // Also runs when the file was already open, so frame numbers start again from 1.
        _u64CapFrameCnt = 0;
    }
    CAP_PASS(__func__);
    return 1;
}

QZ_U32 QZ_DEMO_CAP_DeInit(void) {
    if (_bCapInited == 1) {
        CAP_CALL(__func__, "QZ_CAP_DeInit()", QZ_CAP_DeInit());
        _bCapInited = 0;
        // The handles belong to the module that has just been shut down, so none may be used
        // afterwards.
        for (auto& h : _hCap) h = QZ_INVALID_HANDLE;
    }
    CAP_CALL(__func__, "QZ_SYS_DeInit()", QZ_SYS_DeInit());
    // A failed dump that no stop has reported yet fails the close of its file.
    const std::string failure = _bCapAutoTest ? std::string() : cap_dump_failure_report();
    // The report above is fetched before this block because it locks the same mutex. Clearing the
    // pointer under the lock means a later frame finds no file instead of a closed stream.
    if (!_bCapAutoTest) {
        std::lock_guard<std::mutex> g(_CapDumpMutex);
        if (_pCapDumpFile) std::fclose(_pCapDumpFile);
        _pCapDumpFile = nullptr;
        _u64CapFrameCnt = 0;
    }
    if (!failure.empty()) {
        std::printf("%s\n", failure.c_str());
        CAP_FAIL(__func__);
        return 0;
    }
    CAP_PASS(__func__);
    return 1;
}

// Ends the calling function with 3, a value apart from the 1 of a pass and the 0 of a refused
// index.
#define CAP_NEED_INIT()                                                \
    do {                                                               \
        if (!_bCapInited) {                                            \
            std::printf("%s: Module is NOT initialized!", __func__);   \
            return 3;                                                  \
        }                                                              \
    } while (0)

QZ_U32 QZ_DEMO_CAP_Open(QZ_CAP_OpenParams_t* pstPara, QZ_U8 u8CapIndex) {
    CAP_NEED_INIT();
    if (!cap_index_ok(u8CapIndex, __func__)) return 0;
    _bCapOpened = 1;
    // The handle is received in a local, so a failed open leaves the slot and the current index as
    // they were.
    QZ_HANDLE hCap = QZ_INVALID_HANDLE;
    CAP_CALL(__func__, "QZ_CAP_Open(pstPara, &hCap)", QZ_CAP_Open(pstPara, &hCap));
    _u8CurCapIndex = u8CapIndex;
    _hCap[u8CapIndex] = hCap;
    CAP_PASS(__func__);
    return 1;
}

// Closing an empty slot passes. If the module refuses the close, the handle stays in its slot and
// the current index is kept, so the close can be tried again.
QZ_U32 QZ_DEMO_CAP_Close(QZ_U8 u8CapIndex) {
    CAP_NEED_INIT();
    if (!cap_index_ok(u8CapIndex, __func__)) return 0;
    if (_hCap[u8CapIndex] != QZ_INVALID_HANDLE) {
        // The flag drops under the lock, so a frame being written finishes first and no later one
        // is written; the close itself waits for the callback, so it runs without the lock.
        {
            std::lock_guard<std::mutex> g(_CapFlowMutex);
            _bCapOpened = 0;
        }
        QZ_RESULT r = QZ_CAP_Close(_hCap[u8CapIndex]);
        _u32CapLastResult = r;
        // Stricter than the other wrappers: here an unsupported call is a failure as well.
        if (r != QZ_OK) {
            std::printf("\033[31m Error: [%s][%d] failed to QZ_CAP_Close(pu8CapIndex = %d)!\033[m\n", __func__, __LINE__,
                        u8CapIndex);
            CAP_FAIL(__func__);
            return 0;
        }
        _hCap[u8CapIndex] = QZ_INVALID_HANDLE;
    }
    // Back to no current capture, so start and stop refuse until an install or an open names one.
    _u8CurCapIndex = 3;
    CAP_PASS(__func__);
    return 1;
}

QZ_U32 QZ_DEMO_CAP_ConnectDisplay(QZ_HANDLE hCapHandle, QZ_HANDLE hDispHandle, QZ_CAP_ConnectParams_t* pstDispPara) {
    CAP_NEED_INIT();
    CAP_CALL(__func__, "QZ_CAP_ConnectDisplay(hCapHandle, hDispHandle, pstDispPara)",
             QZ_CAP_ConnectDisplay(hCapHandle, hDispHandle, pstDispPara));
    CAP_PASS(__func__);
    return 1;
}

QZ_U32 QZ_DEMO_CAP_ConnectWindow(QZ_HANDLE hCapHandle, QZ_HANDLE hWinHandle, QZ_CAP_ConnectParams_t* pstWinPara) {
    CAP_NEED_INIT();
    CAP_CALL(__func__, "QZ_CAP_ConnectWindow(hCapHandle, hWinHandle, pstWinPara)",
             QZ_CAP_ConnectWindow(hCapHandle, hWinHandle, pstWinPara));
    CAP_PASS(__func__);
    return 1;
}

static void _CapEventCallback(QZ_HANDLE, QZ_U32 u32EventFlags, void*) {
    if (!_bCapOpened) {
        std::puts("_CapEventCallback, cap has be closed!");
    } else if (u32EventFlags & QZ_CAP_EVENT_STREAM_INFO) {
        std::puts("[eventCallback notify]Yes, Get E_QZ_CAP_CALLBACK_MSG_STREAM_INFO Notify! ");
    }
    CAP_PASS("_CapEventCallback");
}

// Appends one frame to the dump file; the buffer goes back whatever happens here. A frame that
// failed or was not written after a failure answers so, and its callback passes no verdict.
static CapDumped _DumpFile(const QZ_CAP_FrameInfo_t* info) {
    std::lock_guard<std::mutex> g(_CapDumpMutex);
    QZ_VIRT va = 0;
    // The frame arrives as a physical address, and the file write needs an address this process
    // can read.
    if (QZ_SYS_MmapPa2Va(info->u32BufferAddr, &va, _u32CapFrameSize) != QZ_OK) {
        std::puts("QZ_SYS_MmapPa2Va fail!");
        CAP_FAIL("_DumpFile");
        return CapDumped::written;
    }
    if (!va) {
        CAP_FAIL("_DumpFile");
        return CapDumped::written;
    }
    // The data callback can still run when no file is open; the frame is then passed over and does
    // not count as a failure.
    if (!_pCapDumpFile) return CapDumped::written;
    std::string why;
    const CapDumped d = cap_dump_frame(reinterpret_cast<const void*>(va), &why);
    if (d == CapDumped::failed) {
        std::printf("_DumpFile: %s\n", why.c_str());
        CAP_FAIL("_DumpFile");
    }
    return d;
}

// Holds _CapFlowMutex for the whole frame, so a close that wants to drop the opened flag waits
// until the frame is written and its buffer returned.
static void _CapDataCallback(QZ_HANDLE hCap, QZ_U32 u32EventFlags, void* pData) {
    std::lock_guard<std::mutex> g(_CapFlowMutex);
    if (!_bCapOpened) {
        std::puts("_CapDataCallback, cap has be closed!");
        return;
    }
    if ((u32EventFlags & QZ_CAP_EVENT_DATA) && pData) {
        auto* info = static_cast<const QZ_CAP_FrameInfo_t*>(pData);
        CapDumped d = CapDumped::written;
        // The automatic test counts the frame without mapping or writing it, so its result does
        // not depend on a disk.
        if (_bCapAutoTest) ++_u32CapAutoFrameCnt;
        else d = _DumpFile(info);
        // The buffer goes back before the dump's outcome is looked at, so a failing dump does not
        // keep buffers from the capture.
        if (QZ_DEMO_CAP_ProcessDone(hCap, info->u16BufferIndex) != 1) {
            std::puts("[Error]QZ_DEMO_CAP_ProcessDone failed! ");
            CAP_FAIL("_CapDataCallback");
            return;
        }
        if (d == CapDumped::failed) CAP_FAIL("_CapDataCallback");
        // Frames after a failed one end here without a verdict, which keeps one bad write from
        // printing a fail line for each later frame.
        if (d != CapDumped::written) return;
    }
    CAP_PASS("_CapDataCallback");
}

// Registers data and stream information separately, since each has its own callback. Needs an
// opened slot, and comes before the start so that the first frame is not missed.
QZ_U32 QZ_DEMO_CAP_RegisterCallback(QZ_U8 u8CapIndex) {
    if (!cap_index_ok(u8CapIndex, __func__)) return 0;
    QZ_CAP_CallbackParams_t a{QZ_CAP_EVENT_DATA, _CapDataCallback, 0};
    CAP_CALL(__func__, "QZ_CAP_RegisterCallback(hCapHandle, &pstCallbackParams)",
             QZ_CAP_RegisterCallback(_hCap[u8CapIndex], &a));
    QZ_CAP_CallbackParams_t b{QZ_CAP_EVENT_STREAM_INFO, _CapEventCallback, 0};
    CAP_CALL(__func__, "QZ_CAP_RegisterCallback(hCapHandle, &pstCallbackParams)",
             QZ_CAP_RegisterCallback(_hCap[u8CapIndex], &b));
    CAP_PASS(__func__);
    return 1;
}

// Removes both registrations one after the other; if the first removal fails, the second is not
// tried.
QZ_U32 QZ_DEMO_CAP_UnRegisterCallback(QZ_U8 u8CapIndex) {
    if (!cap_index_ok(u8CapIndex, __func__)) return 0;
    CAP_CALL(__func__, "QZ_CAP_UnRegisterCallback(hCapHandle, u32EventFlags)",
             QZ_CAP_UnRegisterCallback(_hCap[u8CapIndex], QZ_CAP_EVENT_DATA));
    CAP_CALL(__func__, "QZ_CAP_UnRegisterCallback(hCapHandle, u32EventFlags)",
             QZ_CAP_UnRegisterCallback(_hCap[u8CapIndex], QZ_CAP_EVENT_STREAM_INFO));
    CAP_PASS(__func__);
    return 1;
}

QZ_U32 QZ_DEMO_CAP_Start(QZ_U8 u8CapIndex) {
    if (!cap_index_ok(u8CapIndex, __func__)) return 0;
    CAP_CALL(__func__, "QZ_CAP_Start(hCapHandle)", QZ_CAP_Start(_hCap[u8CapIndex]));
    CAP_PASS(__func__);
    return 1;
}
QZ_U32 QZ_DEMO_CAP_Stop(QZ_U8 u8CapIndex) {
    if (!cap_index_ok(u8CapIndex, __func__)) return 0;
    CAP_CALL(__func__, "QZ_CAP_Stop(hCapHandle)", QZ_CAP_Stop(_hCap[u8CapIndex]));
    CAP_PASS(__func__);
    return 1;
}
// Takes a handle and not a slot, because the data callback is given only the handle. Each frame's
// buffer index must come back through here once the frame has been used.
QZ_U32 QZ_DEMO_CAP_ProcessDone(QZ_HANDLE hCapHandle, QZ_U16 u16Index) {
    CAP_CALL(__func__, "QZ_CAP_ProcessDone(hCapHandle, u16Index)", QZ_CAP_ProcessDone(hCapHandle, u16Index));
    CAP_PASS(__func__);
    return 1;
}
QZ_U32 QZ_DEMO_CAP_GetCaps(QZ_U8 u8CapIndex, QZ_CAP_Caps_t* pstCapCaps) {
    if (!cap_index_ok(u8CapIndex, __func__)) return 0;
    CAP_CALL(__func__, "QZ_CAP_GetCaps(hCapHandle, pstCapCaps)", QZ_CAP_GetCaps(_hCap[u8CapIndex], pstCapCaps));
    CAP_PASS(__func__);
    return 1;
}
QZ_U32 QZ_DEMO_CAP_GetHandle(QZ_U8 u8DevIndex, QZ_HANDLE* phCapHandle) {
    CAP_CALL(__func__, "QZ_CAP_GetHandle(u8DevIndex, phCapHandle)", QZ_CAP_GetHandle(u8DevIndex, phCapHandle));
    CAP_PASS(__func__);
    return 1;
}
QZ_U32 QZ_DEMO_CAP_DupHandle(QZ_HANDLE hCapHandle, QZ_U8 bStrongRef, QZ_HANDLE* phCapHandle) {
    CAP_CALL(__func__, "QZ_CAP_DupHandle(hCapHandle, bStrongRef, phCapHandle)",
             QZ_CAP_DupHandle(hCapHandle, bStrongRef, phCapHandle));
    CAP_PASS(__func__);
    return 1;
}
// Prints no state itself: it sets the module's message level to 3, the same call
// QZ_DEMO_CAP_DebugLevel makes with a level of the caller's choice.
QZ_U32 QZ_DEMO_CAP_DumpInfo(void) {
    CAP_CALL(__func__, "QZ_CAP_SetDebug(QZ_DBG_CMD_SET_LEVEL , QZ_DBG_INFO)", QZ_CAP_SetDebug(0, 3));
    CAP_PASS(__func__);
    return 1;
}
QZ_U32 QZ_DEMO_CAP_DebugLevel(QZ_U32 eDgbLevel) {
    CAP_CALL(__func__, "QZ_CAP_SetDebug(QZ_DBG_CMD_SET_LEVEL , eDgbLevel)", QZ_CAP_SetDebug(0, eDgbLevel));
    CAP_PASS(__func__);
    return 1;
}

// ---------------------------------------------------------------- shared steps
static QZ_U32 display_and_window(QZ_U8 u8WindowIndex, const char* fn, const char* win_text) {
    // fn and win_text come from the flow that calls this, so shared failures are reported under
    // that flow's name.
    QZ_DISPLAY_InitParams_t stDipInitParams{2};
    _u32CapLastResult = QZ_DISPLAY_Init(&stDipInitParams);
    if (!ok_result(_u32CapLastResult)) {
        std::printf("QZ_DISPLAY_Init(&stDipInitParams) return FALSE,return = %d!!\n", int(_u32CapLastResult));
        CAP_FAIL(fn);
        return last_low();
    }
    // A display that is already open is reused; only when no handle can be got is the display
    // opened here.
    if (!ok_result(QZ_DISPLAY_GetDisplayHandle(0, &_hDispHandle))) {
        std::puts("QZ_DISPLAY_GetDisplayHandle  failed, need open display!");
        _u32CapLastResult = QZ_DISPLAY_Open(0, &_hDispHandle);
        if (!ok_result(_u32CapLastResult)) {
            std::printf("QZ_DISPLAY_Open(u8DevIndex,&_hDispHandle) return FALSE,return = %d!!\n", int(_u32CapLastResult));
            CAP_FAIL(fn);
            return last_low();
        }
    }
    // Cleared first, because a window handle left from an earlier install would make the start
    // connect to that window instead of the display.
    _hWinHandle = QZ_INVALID_HANDLE;
    if (u8WindowIndex != 2) {
        _u32CapLastResult = QZ_DISPLAY_GetWindowHandle(u8WindowIndex, _hDispHandle, &_hWinHandle);
        if (!ok_result(_u32CapLastResult)) {
            std::printf("%s return FALSE,return = %d!!\n", win_text, int(_u32CapLastResult));
            CAP_FAIL(fn);
            return last_low();
        }
    }
    return 1;
}

// The frame rate chooses the memory area: rate 0 takes the first name, any other rate the second.
static const char* mmap_name(QZ_U16 rate) { return rate == 0 ? "E_DFB_JPD_WRITE" : "E_MMAP_ID_DIP_10M_1"; }

// Fills mi with the address and size that the open later hands to the capture module as its frame
// buffer. Answers 1, or the low byte of the failed result.
static QZ_U32 mmap_info(QZ_U16 rate, QZ_SYS_MmapInfo_t* mi, const char* fn) {
    char sMMapName[64] = {};
    std::snprintf(sMMapName, sizeof sMMapName, "%s", mmap_name(rate));
    std::printf("mmap name is %s\n", sMMapName);
    _u32CapLastResult = QZ_SYS_GetMmapInfo(sMMapName, mi);
    if (!ok_result(_u32CapLastResult)) {
        std::printf("QZ_SYS_GetMmapInfo(sMMapName, &stMMapInfo) return FALSE,return = %d!!\n", int(_u32CapLastResult));
        CAP_FAIL(fn);
        return last_low();
    }
    std::printf("stMMapInfo.u32gID = %d\nstMMapInfo.u32Addr = 0x%x\nstMMapInfo.u32Size = 0x%x\nstMMapInfo.u32Align = %d\n"
                "stMMapInfo.u32MemoryType = %d\nstMMapInfo.u32IsMif0 = %d\n",
                mi->u32gID, mi->u32Addr, mi->u32Size, mi->u32Align, mi->u32MemoryType, mi->u32IsMif0);
    return 1;
}

static void print_open(const QZ_CAP_OpenParams_t& p) {
    std::printf("param.u8CapIndex = %d\nparam.u32BufferAddr = 0x%x\nparam.u32BufferSize = 0x%x\nparam.u16Alignment = %d\n"
                "param.u16Width = %d\nparam.u16Height = %d\nparam.u16FrameRate = %d\nparam.eMemFormat = %d\n",
                p.u8CapIndex, p.u32BufferAddr, p.u32BufferSize, p.u16Alignment, p.u16Width, p.u16Height, p.u16FrameRate,
                int(p.eMemFormat));
}

// ---------------------------------------------------------------- module test
QZ_U32 QZ_ModuleTest_Cap_InstallEnv(QZ_U8 u8CapType, QZ_U8 u8CapIndex, const char* psFilePath) {
    if (u8CapType > 1 || u8CapIndex > 2 || !psFilePath || std::strlen(psFilePath) > 255) {
        std::puts("capture type 0 or 1, index 0 to 2 and a file name of at most 255 characters");
        CAP_FAIL(__func__);
        return 0;
    }
    // Type, index and path are stored before QZ_DEMO_CAP_Init, which reads the type and the path
    // to open the dump file.
    _eCurCapType = u8CapType;
    _u8CurCapIndex = u8CapIndex;
    std::printf("psFilePath:%s\n", psFilePath);
    _pFilePath[_eCurCapType] = psFilePath;
    std::printf("_pFilePath[_eCurCapType]:%s\n", _pFilePath[_eCurCapType].c_str());
    // Capture 1 takes window 0, capture 2 takes window 1, and capture 0 gets 2, which stands for
    // the whole display.
    _u8WindowIndex = u8CapIndex == 1 ? 0 : u8CapIndex == 2 ? 1 : 2;
    QZ_U32 r = display_and_window(_u8WindowIndex, __func__,
                                  "QZ_DISPLAY_GetWindowHandle(_u8WindowIndex, _hDispHandle, &_hWinHandle)");
    if (r != 1) return r;
    if (QZ_DEMO_CAP_Init() != 1) {
        std::puts("QZ_DEMO_CAP_Init  failed");
        CAP_FAIL(__func__);
        return 0;
    }
    CAP_PASS(__func__);
    return 1;
}

// Needs a successful install. The order is open, register, connect, start, and the first step that
// fails ends the flow with the later ones not run.
QZ_U32 QZ_ModuleTest_Cap_Start(QZ_U16 u16FrameRate, EN_CAP_MEM_FORMAT_e eFormat, QZ_U16 u16Width, QZ_U16 u16Height) {
    QZ_U8 idx = _u8CurCapIndex;
    if (idx > 2) {
        std::puts("no capture installed: QZ_CAP_InstallEnv first");
        CAP_FAIL(__func__);
        return 0;
    }
    {
        // Frames go to the dump file: without one open (a failed install) there is nothing to start.
        std::lock_guard<std::mutex> g(_CapDumpMutex);
        // The automatic test has no file by design, so only the other runs need one open.
        if (!_bCapAutoTest && !_pCapDumpFile) {
            std::puts("no dump file is open: QZ_CAP_InstallEnv with a file that can be written first");
            CAP_FAIL(__func__);
            return 0;
        }
    }
    QZ_SYS_MmapInfo_t mi{};
    QZ_U32 r = mmap_info(u16FrameRate, &mi, __func__);
    if (r != 1) return r;
    QZ_CAP_OpenParams_t param{};
    param.u16SizeofStructure = sizeof param;
    param.u8CapIndex = idx;
    param.u32BufferAddr = mi.u32Addr;
    param.u32BufferSize = mi.u32Size;
    param.u16Alignment = 0x100;
    param.u16Width = u16Width;
    param.u16Height = u16Height;
    param.u16FrameRate = u16FrameRate;
    param.eMemFormat = eFormat;
    print_open(param);
    {
        // Under the dump lock because the data callback reads this size while it maps and writes a
        // frame.
        std::lock_guard<std::mutex> g(_CapDumpMutex);
        _u32CapFrameSize = _QZ_DEMO_CAP_GetFrameSize(u16Width, u16Height, eFormat);
    }
    // The connect parameters repeat the output width and height, whereas the environment flow
    // takes them from its source record.
    QZ_CAP_ConnectParams_t disp{12, 0, 0, 0, 0, u16Width, u16Height};
    QZ_CAP_ConnectParams_t win{12, 0, 0, 0, 0, u16Width, u16Height};
    if (QZ_DEMO_CAP_Open(&param, idx) != 1) {
        std::puts("Error QZ_DEMO_CAP_Open failed!");
        CAP_FAIL(__func__);
        return 0;
    }
    if (QZ_DEMO_CAP_RegisterCallback(idx) != 1) {
        std::puts("Error QZ_DEMO_CAP_RegisterCallback failed!");
        CAP_FAIL(__func__);
        return 0;
    }
    // The window handle set at install decides the source: a valid one is connected, otherwise the
    // display is.
    QZ_U32 c = _hWinHandle != QZ_INVALID_HANDLE ? QZ_DEMO_CAP_ConnectWindow(_hCap[idx], _hWinHandle, &win)
                                                 : QZ_DEMO_CAP_ConnectDisplay(_hCap[idx], _hDispHandle, &disp);
    if (c != 1) {
        std::puts("Error QZ_DEMO_CAP_ConnectXXX failed!");
        CAP_FAIL(__func__);
        return 0;
    }
    if (QZ_DEMO_CAP_Start(idx) != 1) {
        std::puts("Error QZ_DEMO_CAP_Start failed!");
        CAP_FAIL(__func__);
        return 0;
    }
    CAP_PASS(__func__);
    return 1;
}

// Undoes the start in the order stop, unregister, close. The index is given up only by a
// successful close, so after a failed step the stop can be called again.
QZ_U32 QZ_ModuleTest_Cap_Stop(void) {
    QZ_U8 idx = _u8CurCapIndex;
    if (idx > 2) {
        std::puts("Error QZ_DEMO_CAP_Stop failed!");
        CAP_FAIL(__func__);
        return 0;
    }
    if (QZ_DEMO_CAP_Stop(idx) != 1) {
        std::puts("Error QZ_DEMO_CAP_Stop failed!");
        CAP_FAIL(__func__);
        return 0;
    }
    // Two seconds in which a frame still on its way can reach the callback and be written or
    // counted before the callbacks are removed.
    usleep(2000000);
    if (QZ_DEMO_CAP_UnRegisterCallback(idx) != 1) {
        std::puts("Error QZ_DEMO_CAP_UnRegisterCallback failed!");
        CAP_FAIL(__func__);
        return 0;
    }
    if (QZ_DEMO_CAP_Close(idx) != 1) {
        std::puts("Error QZ_DEMO_CAP_Close failed!");
        CAP_FAIL(__func__);
        return 0;
    }
    // No frame comes any more: a dump that failed on the way fails the stop.
    const std::string failure = _bCapAutoTest ? std::string() : cap_dump_failure_report();
    if (!failure.empty()) {
        std::printf("Error %s\n", failure.c_str());
        CAP_FAIL(__func__);
        return 0;
    }
    CAP_PASS(__func__);
    return 1;
}

QZ_U32 QZ_ModuleTest_Cap_UninstallEnv(void) {
    // Skips the close when no display is held; the handle is cleared afterwards so that a second
    // call does not close it twice.
    if (_hDispHandle != QZ_INVALID_HANDLE) {
        _u32CapLastResult = QZ_DISPLAY_Close(_hDispHandle);
        if (!ok_result(_u32CapLastResult)) {
            std::printf("QZ_DISPLAY_Close(_hDispHandle) return FALSE,return = %d!!\n", int(_u32CapLastResult));
            CAP_FAIL(__func__);
            return last_low();
        }
        _hDispHandle = QZ_INVALID_HANDLE;
    }
    CAP_CALL(__func__, "QZ_DISPLAY_DeInit()", QZ_DISPLAY_DeInit());
    // Comes last and also closes the dump file, reporting a failed dump if the stop has not done
    // so.
    if (QZ_DEMO_CAP_DeInit() != 1) {
        std::puts("QZ_DEMO_CAP_DeInit  failed");
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------- capture environment
QZ_U32 QZ_DEMO_CAP_InstallEnv(QZ_U32* pu32CapId, QZ_U16* pu16Source, QZ_U16* pu16OutSize, QZ_U16* pu16FrameRate,
                              QZ_U32* pu32MemFormat, QZ_U16* pu16DispFlag, QZ_CAP_CallbackParams_t* pstCallbackParams) {
    if (!pu32CapId || !pu16Source || !pu16OutSize || !pu16FrameRate || !pu32MemFormat || !pu16DispFlag ||
        !pstCallbackParams || *pu32CapId > 2) {
        std::printf("%s: missing record or capture id above 2\n", __func__);
        CAP_FAIL(__func__);
        return 0;
    }
    // Source kinds 1 and 2 both use window 0; any other value captures the display.
    QZ_U8 win = (pu16Source[0] == 1 || pu16Source[0] == 2) ? 0 : 2;
    QZ_U32 r = display_and_window(win, __func__, "QZ_DISPLAY_GetWindowHandle(u8WindowIndex, _hDispHandle, &_hWinHandle)");
    if (r != 1) return r;
    QZ_SYS_InitParams_t sys{};
    CAP_CALL(__func__, "QZ_SYS_Init(&stInitParams)", QZ_SYS_Init(&sys));
    QZ_SYS_MmapInfo_t mi{};
    r = mmap_info(*pu16FrameRate, &mi, __func__);
    if (r != 1) return r;
    QZ_CAP_OpenParams_t param{};
    param.u16SizeofStructure = sizeof param;
    param.u8CapIndex = QZ_U8(*pu32CapId);
    param.u32BufferAddr = mi.u32Addr;
    param.u32BufferSize = mi.u32Size;
    param.u16Alignment = 0x100;
    param.u16Width = pu16OutSize[0];
    param.u16Height = pu16OutSize[1];
    param.u16FrameRate = *pu16FrameRate;
    param.eMemFormat = *pu32MemFormat;
    print_open(param);
    // The display flag is passed on as 1 only when it is exactly 1. The window parameters below
    // have no use for it and send 0.
    QZ_CAP_ConnectParams_t stCapDisp{12, QZ_U8(*pu16DispFlag == 1 ? 1 : 0), 0, pu16Source[1], pu16Source[2],
                                     pu16Source[3], pu16Source[4]};
    QZ_CAP_ConnectParams_t stWinPara{12, 0, 0, pu16Source[1], pu16Source[2], pu16Source[3], pu16Source[4]};
    QZ_CAP_InitParams_t init{4, 0};
    CAP_CALL(__func__, "QZ_CAP_Init(&stCapInitParams)", QZ_CAP_Init(&init));
    QZ_HANDLE hCapHandle = QZ_INVALID_HANDLE;
    CAP_CALL(__func__, "QZ_CAP_Open(&param, &hCapHandle)", QZ_CAP_Open(&param, &hCapHandle));
    // Stored right after the open, so QZ_DEMO_CAP_UninstallEnv can still find the capture if a
    // later step fails.
    _hCapHandle[*pu32CapId] = hCapHandle;
    // Registered before the connect and the start, so the caller's callback is in place when the
    // first frame arrives.
    CAP_CALL(__func__, "QZ_CAP_RegisterCallback(hCapHandle, pstCallbackParams)",
             QZ_CAP_RegisterCallback(hCapHandle, pstCallbackParams));
    if (_hWinHandle != QZ_INVALID_HANDLE) {
        CAP_CALL(__func__, "QZ_CAP_ConnectWindow(hCapHandle, hWinHandle, &stWinPara)",
                 QZ_CAP_ConnectWindow(hCapHandle, _hWinHandle, &stWinPara));
    } else {
        CAP_CALL(__func__, "QZ_CAP_ConnectDisplay(hCapHandle, hDispHandle, &stCapDisp)",
                 QZ_CAP_ConnectDisplay(hCapHandle, _hDispHandle, &stCapDisp));
    }
    CAP_CALL(__func__, "QZ_CAP_Start(hCapHandle)", QZ_CAP_Start(hCapHandle));
    CAP_PASS(__func__);
    return 1;
}

// Pauses or resumes an installed capture without closing it. Commands 0 and 3 start, 1 and 2 stop,
// and anything higher is refused.
QZ_U32 QZ_DEMO_CAP_Control(QZ_U8* pu8CapId, QZ_U32* pu32Cmd) {
    if (!pu8CapId || !pu32Cmd || *pu8CapId > 2 || *pu32Cmd > 3) {
        CAP_FAIL(__func__);
        return 0;
    }
    QZ_HANDLE h = _hCapHandle[*pu8CapId];
    // These unbraced branches rely on the do-while wrapper of CAP_CALL, which makes the macro a
    // single statement that takes the semicolon before else.
    if (*pu32Cmd == 0 || *pu32Cmd == 3) CAP_CALL(__func__, "QZ_CAP_Start(hCapHandle)", QZ_CAP_Start(h));
    else CAP_CALL(__func__, "QZ_CAP_Stop(hCapHandle)", QZ_CAP_Stop(h));
    CAP_PASS(__func__);
    return 1;
}

// Stops the frames first, then removes the callback, and only then closes the capture, the display
// and the modules. The first step that fails returns at once, and the steps after it are not run.
QZ_U32 QZ_DEMO_CAP_UninstallEnv(QZ_U8* pu8CapId) {
    if (!pu8CapId || *pu8CapId > 2) {
        CAP_FAIL(__func__);
        return 0;
    }
    QZ_HANDLE h = _hCapHandle[*pu8CapId];
    CAP_CALL(__func__, "QZ_CAP_Stop(hCapHandle)", QZ_CAP_Stop(h));
    // The same two-second wait as in the module test, between the stop and the removal of the
    // callback.
    usleep(2000000);
    CAP_CALL(__func__, "QZ_CAP_UnRegisterCallback(hCapHandle, u32EventFlags)", QZ_CAP_UnRegisterCallback(h, 1));
    CAP_CALL(__func__, "QZ_CAP_Close(hCapHandle)", QZ_CAP_Close(h));
    CAP_CALL(__func__, "QZ_DISPLAY_Close(_hDispHandle)", QZ_DISPLAY_Close(_hDispHandle));
    CAP_CALL(__func__, "QZ_DISPLAY_DeInit()", QZ_DISPLAY_DeInit());
    CAP_CALL(__func__, "QZ_CAP_DeInit()", QZ_CAP_DeInit());
    CAP_CALL(__func__, "QZ_SYS_DeInit()", QZ_SYS_DeInit());
    CAP_PASS(__func__);
    return 1;
}

// Lets an environment callback return a buffer by capture id, as the handle itself stays in this
// file.
QZ_U32 QZ_DEMO_CAP_ProcessDoneWithCapId(QZ_U32* pu32CapId, QZ_U16 u16Index) {
    if (!pu32CapId || *pu32CapId > 2) {
        CAP_FAIL(__func__);
        return 0;
    }
    CAP_CALL(__func__, "QZ_CAP_ProcessDone(_hCapHandle[*pu32CapId], u16Index)",
             QZ_CAP_ProcessDone(_hCapHandle[*pu32CapId], u16Index));
    CAP_PASS(__func__);
    return 1;
}

// ---------------------------------------------------------------- automatic test and menu
static QZ_U32 qz_demo_cap[6] = {1, 0, 3000, 0, 640, 480};

int Auto_Test_Cap_main(void) {
    // Set before the install, because QZ_DEMO_CAP_Init reads it to decide whether a dump file is
    // opened.
    _bCapAutoTest = 1;
    _u32CapAutoFrameCnt = 0;
    // The file is not opened in this mode, but the install still requires a name.
    const std::string file = qz_sim_path(_apDefaultCapFile[qz_demo_cap[0] & 1]);
    bool ok = QZ_ModuleTest_Cap_InstallEnv(QZ_U8(qz_demo_cap[0]), QZ_U8(qz_demo_cap[1]), file.c_str()) == 1;
    // With ok on the left, a failed step keeps the following ones from running.
    ok = ok && QZ_DEMO_CAP_DebugLevel(4) == 1;
    ok = ok && QZ_ModuleTest_Cap_Start(QZ_U16(qz_demo_cap[2]), EN_CAP_MEM_FORMAT_e(qz_demo_cap[3]), QZ_U16(qz_demo_cap[4]),
                                       QZ_U16(qz_demo_cap[5])) == 1;
    usleep(2000000);
    // Here the call is on the left, so stop and uninstall run even after an earlier failure and
    // still release what was set up.
    ok = QZ_ModuleTest_Cap_Stop() == 1 && ok;
    ok = QZ_ModuleTest_Cap_UninstallEnv() == 1 && ok;
    // The capture ran for two seconds and the rate is counted in hundredths, so 3000 * 2 / 100
    // gives 60 expected frames.
    QZ_U32 expected = qz_demo_cap[2] * 2 / 100;
    // Both counts are unsigned, so one comparison covers both ends. 75 frames against 60 give 15
    // and match, 76 do not, and 59 wrap round to a huge number and fail as well.
    QZ_U32 real = _u32CapAutoFrameCnt;
    // The counted frames must lie between the expected count and 15 more.
    bool match = real - expected <= 15;
    if (match)
        std::printf("frame count match,expected frame cont is %d, real frame count is %d ", int(expected), int(real));
    else
        std::printf("frame count not match,expected frame cont is %d, but real frame count is %d ", int(expected), int(real));
    std::printf("\n");
    // Cleared after the uninstall, since the stop and the deinit still need it to leave the dump
    // file alone.
    _bCapAutoTest = 0;
    verdict(ok && match, kTag, __LINE__, __func__);
    // The return value is 0 whatever happened; the result is in the verdict line.
    return 0;
}

static int _QZ_DEMO_CAP_Test(void) { return 1; }

// Waits for input, reads a chunk, splits it into words and echoes them. The prompt shows the first
// word of the previous command and appears only once input has arrived.
int DEMO_CAP_main(void) {
    char prev[256] = "";
    for (;;) {
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(0, &fds);
        // An interrupted or failed wait is simply tried again. At the end of input select reports
        // the descriptor as ready, and the read below then ends the menu.
        if (select(1, &fds, nullptr, nullptr, nullptr) <= 0) continue;
        std::printf("Command: %s\n", prev);
        char line[256] = {};
        // At most 255 bytes go into the zeroed 256-byte buffer, so the text stays terminated for
        // strtok.
        ssize_t n = read(0, line, 255);
        if (n <= 0) return 0;  // end of input: the menu has nothing more to read
        char words[8][256] = {};
        int nw = 0;
        // At most five words are kept, and each fits because the whole line is shorter than 256.
        // The input TestCap 1 2 fills three words.
        for (char* t = std::strtok(line, " \n"); t && nw < 5; t = std::strtok(nullptr, " \n"))
            std::snprintf(words[nw++], 256, "%s", t);
        // All eight places are printed, so unused ones show as empty brackets.
        for (int i = 0; i < 7; ++i) std::printf("<%s>", words[i]);
        std::printf("<%s>\n", words[7]);
        // Copied because words is rebuilt on each round; an empty line leaves the next prompt
        // blank.
        std::snprintf(prev, sizeof prev, "%s", words[0]);
        if (!std::strcmp(words[0], "TestCap")) _QZ_DEMO_CAP_Test();
    }
}
