// Capture console commands: three handle tables by capture id, the console's own callbacks
// that dump frames into the file a command names, and the connect commands that borrow the
// display console's handles.
#include <cstring>
#include <string>

#include "display/qz_demo_display_script.h"
#include "qz_sys.h"
#include "qzsim/qzsim.h"
#include "video/qz_demo_cap.h"

namespace b = qz_demo_blocks;

// Three tables because one capture id can be reached through handles of different origin: opened
// here, fetched with GetHandle, or duplicated with DupHandle. A command's handle type picks the
// table and its capture id the slot, so closing through one type leaves the slots of the other two
// as they were.
QZ_HANDLE _hCapOpen[3];
QZ_HANDLE _hCapGet[3];
QZ_HANDLE _hCapDup[3];
// Number of GetHandle calls not yet matched by a Close of that type. The library is asked for a
// handle only when the slot is empty; later calls just raise the count, and the Close that takes
// it from 1 to 0 really closes. _hCapDupCnt does the same for duplicates.
QZ_U32 _hCapGetCnt[3];
QZ_U32 _hCapDupCnt[3];
QZ_U8 _u8CapDemoDbgLevel = 1;
// One flag for all three capture ids. It starts as stopped, so the callbacks drop whatever arrives
// until an Open clears it; a Close that reaches the library sets it again.
static QZ_U8 _bScriptCapStopped = 1;
// Held by the data callback for its whole handling of a frame, so a Close that sets the flag waits
// for a frame in progress. The callback takes _CapDumpMutex while holding this one; code that
// needs both must keep that order or risk a deadlock.
static std::mutex _CapScriptMutex;
// x, y, width and height of the last Open, used by the connect commands for any capture id.
// Opening 1280 x 720 leaves {0, 0, 1280, 720}.
static QZ_U16 _stScriptCapRect[4];
static QZ_CAP_Caps_t _stCapCaps{4, 0};

namespace {
const char* const kTag = "qz_demo_cap";
// A macro rather than a copy, so each print reads the current level and SetDemoDebugLevel takes
// effect at once.
#define LV _u8CapDemoDbgLevel

// An unsupported call counts as success, so a command still passes where the platform lacks that
// feature. Some calls are held to QZ_OK alone: the memory map lookup, the library close and the
// buffer return in the data callback.
bool result_ok(QZ_RESULT r) { return r == QZ_OK || r == QZ_ERR_NOT_SUPPORT; }

// A capture id the tables have no slot for: the module-tag error block.
bool id_ok(QZ_U8 id, const char* fn, int line) {
    // Ids 0, 1 and 2 have slots. Commands run this check before select_handle, which indexes the
    // tables without a check of its own.
    if (id < 3) return true;
    b::err_text(LV, fn, line, kTag);
    return false;
}

// Needs an id already passed by id_ok. An unknown type prints a failed verdict but does not end
// the command: the caller goes on with QZ_INVALID_HANDLE, and the library's result decides the
// outcome.
QZ_HANDLE select_handle(QZ_DEMO_SCRIPT_HandleType_e t, QZ_U8 id, const char* fn) {
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    switch (t) {
    case E_QZ_DEMO_SCRIPT_HANDLE_OPEN: h = _hCapOpen[id]; break;
    case E_QZ_DEMO_SCRIPT_HANDLE_GET: h = _hCapGet[id]; break;
    case E_QZ_DEMO_SCRIPT_HANDLE_DUP: h = _hCapDup[id]; break;
    default: b::verdict(false, kTag, __LINE__, fn); break;
    }
    b::dump_handle(LV, id, t, h);
    return h;
}

// Turns a library result into the console's convention, 1 for pass and 0 for failure, and prints
// the matching block. `call` is only the text shown with the error code.
QZ_U32 judge(QZ_RESULT r, const char* fn, int line, const char* call) {
    if (result_ok(r)) {
        b::pass(LV, fn, line);
        return 1;
    }
    b::err_call(LV, fn, line, call, long(r));
    return 0;
}

// `format` must hold exactly one %s, since `arg` is the sole argument. Text beyond 599 characters
// is cut.
void info_fmt(const char* fn, int line, const char* format, const char* arg) {
    char text[600];
    std::snprintf(text, sizeof text, format, arg);
    b::info_text(LV, fn, line, text);
}

// False when the frame failed or was not written after a failure: its callback passes nothing.
bool QzDemoScriptDumpFile(const QZ_CAP_FrameInfo_t* info) {
    // Held from the mapping to the write, so the frame size cannot change and the file cannot be
    // closed halfway through a frame.
    std::lock_guard<std::mutex> g(_CapDumpMutex);
    QZ_VIRT va = 0;
    if (QZ_SYS_MmapPa2Va(info->u32BufferAddr, &va, _u32CapFrameSize) != QZ_OK) {
        b::err_text(LV, "QzDemoScriptDumpFile", __LINE__, "QZ_SYS_MmapPa2Va fail!");
        // Frames skipped for a mapping problem, a missing file or a zero size return true: they
        // are no dump failure, so the callback still passes and capture can run without a dump
        // file.
        return true;
    }
    if (!va) {
        b::err_text(LV, "QzDemoScriptDumpFile", __LINE__, kTag);
        return true;
    }
    // The size is 0 when Open was given a pixel format that GetFrameSize does not know, so such a
    // capture writes nothing even with a file open.
    if (!_pCapDumpFile || !_u32CapFrameSize) {
        b::warn_text(LV, "QzDemoScriptDumpFile", __LINE__, "WRITE FILE NULL");
        return true;
    }
    std::string why;
    const CapDumped d = cap_dump_frame(reinterpret_cast<const void*>(va), &why);
    // Only the frame that breaks the dump prints its reason. Later frames come back as not_written
    // and return false silently, which keeps the console from repeating the error for each frame.
    if (d == CapDumped::failed) b::err_text(LV, "QzDemoScriptDumpFile", __LINE__, (why + "\n").c_str());
    return d == CapDumped::written;
}

// A dump that failed on the way, reported once by the stop or the file's close that follows it.
bool dump_failure_reported(const char* fn, int line) {
    // This call takes _CapDumpMutex, which is not recursive, so no caller may hold that lock here.
    const std::string failure = cap_dump_failure_report();
    if (failure.empty()) return false;
    b::err_text(LV, fn, line, (failure + "\n").c_str());
    return true;
}

// Touches no frame and returns no buffer. An event without the stream info flag still passes, just
// without the extra line.
void _QZ_DEMO_SCRIPT_CAP_EventCallback(QZ_HANDLE, QZ_U32 u32EventFlags, void*) {
    if (_bScriptCapStopped) {
        b::info_text(LV, __func__, __LINE__, "EventCallback, cap has be stoped!");
        return;
    }
    if (u32EventFlags & QZ_CAP_EVENT_STREAM_INFO)
        b::info_text(LV, __func__, __LINE__, "[eventCallback notify]Yes, Get E_QZ_CAP_CALLBACK_MSG_STREAM_INFO Notify! ");
    b::pass(LV, __func__, __LINE__);
}

void _QZ_DEMO_SCRIPT_CAP_DataCallback(QZ_HANDLE hCap, QZ_U32 u32EventFlags, void* pData) {
    {
        std::lock_guard<std::mutex> g(_CapScriptMutex);
        if (_bScriptCapStopped) {
            b::info_text(LV, __func__, __LINE__, "DataCallback, cap has be stoped!");
            return;
        }
        // A notification without the data flag or without a frame record has nothing to dump or
        // give back, and goes straight to the pass below.
        if ((u32EventFlags & QZ_CAP_EVENT_DATA) && pData) {
            auto* info = static_cast<const QZ_CAP_FrameInfo_t*>(pData);
            b::info_text(LV, __func__, __LINE__, "[dataCallback notify]Yes, Get E_QZ_CAP_CALLBACK_MSG_DATA_OUTPUT Notify! ");
            const bool dumped = QzDemoScriptDumpFile(info);
            // Comes after the dump, which still reads this buffer, and runs whether or not the
            // dump succeeded, so a broken dump file does not keep capture buffers from going back.
            if (QZ_CAP_ProcessDone(hCap, info->u16BufferIndex) != QZ_OK) {
                b::err_text(LV, __func__, __LINE__, "[Error]QZ_DEMO_CAP_ProcessDone failed! ");
                return;
            }
            if (!dumped) return;
        }
    }
    b::pass(LV, __func__, __LINE__);
}
}  // namespace

// Run this before GetHandle and DupHandle: they take QZ_INVALID_HANDLE as the sign of an empty
// slot and call the library only then.
void QZ_DEMO_SCRIPT_CAP_VariableInit(void) {
    for (int i = 0; i < 3; ++i) {
        _hCapOpen[i] = _hCapGet[i] = _hCapDup[i] = QZ_INVALID_HANDLE;
        _hCapGetCnt[i] = _hCapDupCnt[i] = 0;
    }
}

// The console's open reads the memory map, so its init also brings up the system services
// (their init nests) and its deinit lets them go again.
QZ_U32 QZ_DEMO_SCRIPT_CAP_Init(void) {
    QZ_CAP_InitParams_t stInitPar{4, 0};
    QZ_RESULT r = QZ_CAP_Init(&stInitPar);
    if (!result_ok(r)) return judge(r, __func__, __LINE__, "QZ_CAP_Init(&stInitPar)");
    QZ_SYS_InitParams_t stInitParams{};
    return judge(QZ_SYS_Init(&stInitParams), __func__, __LINE__, "QZ_SYS_Init(&stInitParams)");
}
QZ_U32 QZ_DEMO_SCRIPT_CAP_DeInit(void) {
    // The system services are let go only once the capture module has shut down or reported the
    // call as unsupported; otherwise they stay up.
    QZ_RESULT r = QZ_CAP_DeInit();
    if (!result_ok(r)) return judge(r, __func__, __LINE__, "QZ_CAP_DeInit()");
    return judge(QZ_SYS_DeInit(), __func__, __LINE__, "QZ_SYS_DeInit()");
}

// Looks up the named memory map area, gives its address and size to the library as the capture
// buffer, and records the rectangle and frame size that the connect commands and the dump use
// later. A failed lookup returns before any of that state changes.
QZ_U32 QZ_DEMO_SCRIPT_CAP_Open(QZ_U8 u8CapId, const char* as8MmapName, QZ_U16 u16Width, QZ_U16 u16Height,
                               QZ_U16 u16FrameRate, EN_CAP_MEM_FORMAT_e eFormat) {
    if (!id_ok(u8CapId, __func__, __LINE__)) return 0;
    char name[64] = {};
    // A null name becomes an empty string, and names longer than 63 characters are cut to fit.
    std::snprintf(name, sizeof name, "%s", as8MmapName ? as8MmapName : "");
    info_fmt(__func__, __LINE__, "mmap name is %s\n", name);
    QZ_SYS_MmapInfo_t stMMapInfo{};
    QZ_RESULT r = QZ_SYS_GetMmapInfo(name, &stMMapInfo);
    if (r != QZ_OK) {
        std::printf("QZ_SYS_GetMmapInfo((char *)as8MmapName, &stMMapInfo) return FALSE,return = %d!!\n", int(r));
        b::verdict(false, kTag, __LINE__, __func__);
        return 0;
    }
    if (LV >= E_QZ_DEMO_DBG_LEVEL_INFO) {
        char text[300];
        std::snprintf(text, sizeof text,
                      "stMMapInfo.u32gID = %d\nstMMapInfo.u32Addr = 0x%x\nstMMapInfo.u32Size = 0x%x\n", stMMapInfo.u32gID,
                      stMMapInfo.u32Addr, stMMapInfo.u32Size);
        b::info_text(LV, __func__, __LINE__, text);
    }
    QZ_CAP_OpenParams_t p{};
    p.u16SizeofStructure = sizeof p;
    p.u8CapIndex = u8CapId;
    p.u32BufferAddr = stMMapInfo.u32Addr;
    p.u32BufferSize = stMMapInfo.u32Size;
    p.u16Alignment = 0x100;
    p.u16Width = u16Width;
    p.u16Height = u16Height;
    p.u16FrameRate = u16FrameRate;
    p.eMemFormat = eFormat;
    _stScriptCapRect[0] = 0, _stScriptCapRect[1] = 0, _stScriptCapRect[2] = u16Width, _stScriptCapRect[3] = u16Height;
    {
        // The dump reads this size under the same lock. With format 0, 1280 x 720 gives 1280 x 720
        // x 2 = 1843200 bytes; with format 1 or 2 it is 3686400.
        std::lock_guard<std::mutex> g(_CapDumpMutex);
        _u32CapFrameSize = _QZ_DEMO_CAP_GetFrameSize(u16Width, u16Height, eFormat);
    }
    std::printf("u8CapIndex = %d\nu32BufferAddr = 0x%x\nu32BufferSize = 0x%x\nu16Alignment = %d\nu16Width = %d\n"
                "u16Height = %d\nu16FrameRate = %d\neMemFormat = %d\n",
                p.u8CapIndex, p.u32BufferAddr, p.u32BufferSize, p.u16Alignment, p.u16Width, p.u16Height, p.u16FrameRate,
                int(p.eMemFormat));
    _bScriptCapStopped = 0;
    return judge(QZ_CAP_Open(&p, &_hCapOpen[u8CapId]), __func__, __LINE__,
                 "QZ_CAP_Open(&stOpenParam, &_hCapOpen[u8CapId])");
}

QZ_U32 QZ_DEMO_SCRIPT_CAP_Close(QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U8 u8CapId) {
    if (!id_ok(u8CapId, __func__, __LINE__)) return 0;
    QZ_HANDLE h = select_handle(eType, u8CapId, __func__);
    if (eType == E_QZ_DEMO_SCRIPT_HANDLE_GET || eType == E_QZ_DEMO_SCRIPT_HANDLE_DUP) {
        QZ_U32& cnt = eType == E_QZ_DEMO_SCRIPT_HANDLE_GET ? _hCapGetCnt[u8CapId] : _hCapDupCnt[u8CapId];
        // Only the last user of a fetched or duplicated handle closes it. After two GetHandle
        // calls the count is 2: the first Close makes it 1 and passes without touching the
        // library, the second sees 1 and goes on. A count of 0 stays 0 and also passes without a
        // close. Opened handles have no count and close at once.
        QZ_U32 was = cnt;
        if (cnt) --cnt;
        if (was != 1) {
            b::pass(LV, __func__, __LINE__);
            return 1;
        }
    }
    // As in the flows: the flag under the lock, the close (which waits for the callback) outside it.
    {
        std::lock_guard<std::mutex> g(_CapScriptMutex);
        _bScriptCapStopped = 1;
    }
    // The data callback needs _CapScriptMutex to finish, so holding it across this wait would
    // deadlock.
    QZ_RESULT r = QZ_CAP_Close(h);
    if (r != QZ_OK) {
        b::err_call(LV, __func__, __LINE__, "QZ_CAP_Close(hCap)", long(r));
        return 0;
    }
    // Emptying the slot lets the next GetHandle or DupHandle ask the library for a new handle.
    if (eType == E_QZ_DEMO_SCRIPT_HANDLE_OPEN) _hCapOpen[u8CapId] = QZ_INVALID_HANDLE;
    else if (eType == E_QZ_DEMO_SCRIPT_HANDLE_GET) _hCapGet[u8CapId] = QZ_INVALID_HANDLE;
    else if (eType == E_QZ_DEMO_SCRIPT_HANDLE_DUP) _hCapDup[u8CapId] = QZ_INVALID_HANDLE;
    b::pass(LV, __func__, __LINE__);
    return 1;
}

static QZ_CAP_ConnectParams_t connect_record(QZ_U8 flag) {
    return QZ_CAP_ConnectParams_t{12, flag, 0, _stScriptCapRect[0], _stScriptCapRect[1], _stScriptCapRect[2],
                                  _stScriptCapRect[3]};
}

QZ_U32 QZ_DEMO_SCRIPT_CAP_ConnectDisplay(QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U8 u8CapId, QZ_U8 u8Flag, QZ_U32 u32DispIdx,
                                         QZ_DEMO_SCRIPT_HandleType_e eDispType) {
    if (!id_ok(u8CapId, __func__, __LINE__)) return 0;
    QZ_HANDLE h = select_handle(eType, u8CapId, __func__);
    QZ_HANDLE hDisp = QZ_INVALID_HANDLE;
    // The display console's functions return 1 on success. The handle is borrowed for this one
    // call: it is neither stored nor closed here.
    if (QZ_DEMO_SCRIPT_DISPLAY_GetDispHandleEx(u32DispIdx, eDispType, &hDisp) != 1) {
        b::err_text(LV, __func__, __LINE__, "Get Disp Handle ERR");
        return 0;
    }
    QZ_CAP_ConnectParams_t stCapDisp = connect_record(u8Flag);
    return judge(QZ_CAP_ConnectDisplay(h, hDisp, &stCapDisp), __func__, __LINE__,
                 "QZ_CAP_ConnectDisplay(hCap, hDisp, &stCapDisp)");
}

QZ_U32 QZ_DEMO_SCRIPT_CAP_ConnectWindow(QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U8 u8CapId, QZ_U8 u8Flag, QZ_U32 u32DispIdx,
                                        QZ_U32 u32WinIdx, QZ_DEMO_SCRIPT_HandleType_e eWinType) {
    if (!id_ok(u8CapId, __func__, __LINE__)) return 0;
    QZ_HANDLE h = select_handle(eType, u8CapId, __func__);
    QZ_HANDLE hWin = QZ_INVALID_HANDLE;
    if (QZ_DEMO_SCRIPT_DISPLAY_GetHandleEx(u32DispIdx, u32WinIdx, eWinType, &hWin) != 1) {
        b::err_text(LV, __func__, __LINE__, "Get Win Handle ERR");
        return 0;
    }
    QZ_CAP_ConnectParams_t stWinPara = connect_record(u8Flag);
    return judge(QZ_CAP_ConnectWindow(h, hWin, &stWinPara), __func__, __LINE__,
                 "QZ_CAP_ConnectWindow(hCap, hWin, &stWinPara)");
}

// Data and stream info events go to separate callbacks, so two registrations are needed. The
// second is tried only if the first was accepted, and the verdict covers whichever ran last.
QZ_U32 QZ_DEMO_SCRIPT_CAP_RegisterCallback(QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U8 u8CapId) {
    if (!id_ok(u8CapId, __func__, __LINE__)) return 0;
    QZ_HANDLE h = select_handle(eType, u8CapId, __func__);
    QZ_CAP_CallbackParams_t a{QZ_CAP_EVENT_DATA, _QZ_DEMO_SCRIPT_CAP_DataCallback, 0};
    QZ_RESULT r = QZ_CAP_RegisterCallback(h, &a);
    if (result_ok(r)) {
        QZ_CAP_CallbackParams_t e{QZ_CAP_EVENT_STREAM_INFO, _QZ_DEMO_SCRIPT_CAP_EventCallback, 0};
        r = QZ_CAP_RegisterCallback(h, &e);
    }
    return judge(r, __func__, __LINE__, "QZ_CAP_RegisterCallback(hCap, &pstCallbackParams)");
}

QZ_U32 QZ_DEMO_SCRIPT_CAP_UnRegisterCallback(QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U8 u8CapId) {
    if (!id_ok(u8CapId, __func__, __LINE__)) return 0;
    QZ_HANDLE h = select_handle(eType, u8CapId, __func__);
    QZ_RESULT r = QZ_CAP_UnRegisterCallback(h, QZ_CAP_EVENT_DATA);
    if (result_ok(r)) r = QZ_CAP_UnRegisterCallback(h, QZ_CAP_EVENT_STREAM_INFO);
    return judge(r, __func__, __LINE__, "QZ_CAP_UnRegisterCallback(hCap, u32EventFlags)");
}

QZ_U32 QZ_DEMO_SCRIPT_CAP_Start(QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U8 u8CapId) {
    if (!id_ok(u8CapId, __func__, __LINE__)) return 0;
    return judge(QZ_CAP_Start(select_handle(eType, u8CapId, __func__)), __func__, __LINE__, "QZ_CAP_Start(hCap)");
}
QZ_U32 QZ_DEMO_SCRIPT_CAP_Stop(QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U8 u8CapId) {
    if (!id_ok(u8CapId, __func__, __LINE__)) return 0;
    QZ_RESULT r = QZ_CAP_Stop(select_handle(eType, u8CapId, __func__));
    // A stop that worked still returns 0 if frames were lost on the way. When the stop itself
    // fails, the dump failure is left unread, so closing the file can still report it.
    if (result_ok(r) && dump_failure_reported(__func__, __LINE__)) return 0;
    return judge(r, __func__, __LINE__, "QZ_CAP_Stop(hCap)");
}
QZ_U32 QZ_DEMO_SCRIPT_CAP_ProcessDone(QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U8 u8CapId, QZ_U16 u16Index) {
    if (!id_ok(u8CapId, __func__, __LINE__)) return 0;
    return judge(QZ_CAP_ProcessDone(select_handle(eType, u8CapId, __func__), u16Index), __func__, __LINE__,
                 "QZ_CAP_ProcessDone(hCap, u16Index)");
}
QZ_U32 QZ_DEMO_SCRIPT_CAP_GetCaps(QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U8 u8CapId) {
    if (!id_ok(u8CapId, __func__, __LINE__)) return 0;
    // Reset on each call so that no values from an earlier query remain if this one fails.
    _stCapCaps = QZ_CAP_Caps_t{4, 0};
    return judge(QZ_CAP_GetCaps(select_handle(eType, u8CapId, __func__), &_stCapCaps), __func__, __LINE__,
                 "QZ_CAP_GetCaps(hCap, &_stCapCaps)");
}

QZ_U32 QZ_DEMO_SCRIPT_CAP_GetHandle(QZ_U8 u8CapId) {
    if (!id_ok(u8CapId, __func__, __LINE__)) return 0;
    if (_hCapGet[u8CapId] == QZ_INVALID_HANDLE) {
        QZ_RESULT r = QZ_CAP_GetHandle(u8CapId, &_hCapGet[u8CapId]);
        if (!result_ok(r)) {
            b::err_call(LV, __func__, __LINE__, "QZ_CAP_GetHandle(u8CapId, &(_hCapGet[u8CapId]))", long(r));
            return 0;
        }
    }
    // Reached both for a new handle and for one already in the slot, so each successful GetHandle
    // needs its own Close.
    ++_hCapGetCnt[u8CapId];
    b::pass(LV, __func__, __LINE__);
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_CAP_DupHandle(QZ_U8 u8CapId, QZ_U8 bStrongRef) {
    if (!id_ok(u8CapId, __func__, __LINE__)) return 0;
    if (_hCapDup[u8CapId] == QZ_INVALID_HANDLE) {
        QZ_RESULT r = QZ_CAP_DupHandle(_hCap[u8CapId], bStrongRef, &_hCapDup[u8CapId]);
        if (!result_ok(r)) {
            b::err_call(LV, __func__, __LINE__, "QZ_CAP_DupHandle(_hCap[u8CapId], bStrongRef, &(_hCapDup[u8CapId]))",
                        long(r));
            return 0;
        }
    }
    ++_hCapDupCnt[u8CapId];
    b::pass(LV, __func__, __LINE__);
    return 1;
}

// Prints no state itself: it makes the same call as DebugLevel, with the level fixed at 3.
QZ_U32 QZ_DEMO_SCRIPT_CAP_DumpInfo(void) {
    return judge(QZ_CAP_SetDebug(0, 3), __func__, __LINE__, "QZ_CAP_SetDebug(QZ_DBG_CMD_SET_LEVEL , QZ_DBG_INFO)");
}
QZ_U32 QZ_DEMO_SCRIPT_CAP_DebugLevel(QZ_DBG_LEVEL_e eDgbLevel) {
    return judge(QZ_CAP_SetDebug(0, eDgbLevel), __func__, __LINE__, "QZ_CAP_SetDebug(QZ_DBG_CMD_SET_LEVEL , eDgbLevel)");
}

// Opens the file only if none is open. With one already open the new name is ignored and the
// command passes, so frames keep going to the first file until CloseCurrentDumpFile.
QZ_U32 QZ_DEMO_SCRIPT_CAP_CreateDumpCapDataFile(const char* ps8FileName) {
    if (!ps8FileName || !*ps8FileName || std::strlen(ps8FileName) > 255) {
        b::err_text(LV, __func__, __LINE__, "file name of 1 to 255 characters\n");
        return 0;
    }
    info_fmt(__func__, __LINE__, "FileName:%s\n", ps8FileName);
    info_fmt(__func__, __LINE__, "File Save Name:%s\n", ps8FileName);
    std::lock_guard<std::mutex> g(_CapDumpMutex);
    if (!_pCapDumpFile) {
        std::string why;
        _pCapDumpFile = qzsim::fopen_output(ps8FileName, "w", &why, true);
        char text[600];
        if (!_pCapDumpFile) {
            std::snprintf(text, sizeof text, "open file %s failed (%s)\n", ps8FileName, why.c_str());
            b::err_text(LV, __func__, __LINE__, text);
            return 0;
        }
        // Reset together with the failure state under the lock, so no frame of the new file is
        // counted or refused on account of the old one.
        _u64CapFrameCnt = 0;
        cap_dump_opened(ps8FileName);
        std::snprintf(text, sizeof text, "open file %s success\n", ps8FileName);
        b::info_text(LV, __func__, __LINE__, text);
    }
    b::pass(LV, __func__, __LINE__);
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_CAP_CloseCurrentDumpFile(void) {
    // Asked before the lock below, because the report takes the same lock. A failure that a Stop
    // has already reported does not come up again here.
    const bool failed = dump_failure_reported(__func__, __LINE__);
    {
        std::lock_guard<std::mutex> g(_CapDumpMutex);
        if (_pCapDumpFile) std::fclose(_pCapDumpFile);
        // Frames that arrive after this are skipped with a warning, and the next create command
        // can open a new file.
        _pCapDumpFile = nullptr;
    }
    if (failed) return 0;
    b::pass(LV, __func__, __LINE__);
    return 1;
}

// Sets the level of this console's own messages, whereas DebugLevel sets the capture library's.
// The confirmation is already printed under the new level.
QZ_U32 QZ_DEMO_SCRIPT_CAP_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel) {
    _u8CapDemoDbgLevel = QZ_U8(eLevel);
    b::demo_level_set(LV, __func__, __LINE__);
    return 1;
}
