// Encoder console commands: one console slot, the start that installs the capture environment
// with the console's capture callback and starts the re-put task "venc_putframe", and the
// console's stream callback that dumps every buffer and puts the last input frame again.
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>

#include "video/qz_demo_cap.h"
#include "video/qz_demo_venc.h"

namespace b = qz_demo_blocks;

// Only the open pair receives a real handle in this file, from the console open; the other two
// pairs are just reset, selected and counted down here. Each count says how many closes its handle
// still has to take before the encoder is really closed.
QZ_HANDLE _hVENCOpen = QZ_INVALID_HANDLE, _hVENCGet = QZ_INVALID_HANDLE, _hVENCDup = QZ_INVALID_HANDLE;
QZ_U32 _hVENCOpenCnt = 0, _hVENCGetCnt = 0, _hVENCDupCnt = 0;
QZ_U8 _u8VencDemoDbgLevel = 1;
// The handle of the last successful console open. The capture callback feeds this encoder, and
// header buffers are checked against it, whichever handle type a later start names.
static QZ_HANDLE _hVencScript = QZ_INVALID_HANDLE;

// The last input frame, which the re-put task and the stream callback put again. Its capture
// buffer is the one the console holds; every other buffer goes back to the capture.
static QZ_VENC_InputFrame_t _stInputInfo{};
// False from a start until the first captured frame is taken. It tells a real held buffer from the
// zeroed record, whose index 0 would otherwise look like a buffer to give back.
static bool _bInputValid = false;
static std::mutex _InputInfoMutex;

// Puts made by the stream callback in the current wait of the task. The task zeroes it before
// waiting and puts a frame itself only if it is still zero afterwards.
static std::atomic<QZ_U16> _u16VencSkipCnt{0};
// 1 while no task should run. It is atomic because the task also reads it outside _VencTaskMutex.
static std::atomic<QZ_U8> _bVencTaskExit{1};
static pthread_t _s32DemoVencTskTid;
// True only between a successful pthread_create and its join, so the thread id is joined once at
// most and not before it has been set.
static bool _bVencTaskStarted = false;
// Wakes the task's 500 ms wait when the stop sets the exit flag.
static std::mutex _VencTaskMutex;
static std::condition_variable _VencTaskWake;

namespace {
const char* const kTag = "qz_demo_venc";
// Expands to the variable itself, so a changed level applies from the very next message.
#define LV _u8VencDemoDbgLevel

// A call the encoder does not support counts as a success for the console; any other code but
// QZ_OK is a failure.
bool result_ok(QZ_RESULT r) { return r == QZ_OK || r == QZ_ERR_NOT_SUPPORT; }

// The console has one slot, so any number other than 0 is reported and the command ends with 0
// before it touches a handle.
bool slot_ok(QZ_U32 slot, const char* fn, int line) {
    if (slot == 0) return true;
    b::err_text(LV, fn, line, kTag);
    return false;
}

// Turns the handle type of a command into the stored handle and prints it. An unknown type is
// reported and gives QZ_INVALID_HANDLE; so does a type whose handle is not open, without the
// report.
QZ_HANDLE select_handle(QZ_DEMO_SCRIPT_HandleType_e t, const char* fn) {
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    switch (t) {
    case E_QZ_DEMO_SCRIPT_HANDLE_OPEN: h = _hVENCOpen; break;
    case E_QZ_DEMO_SCRIPT_HANDLE_GET: h = _hVENCGet; break;
    case E_QZ_DEMO_SCRIPT_HANDLE_DUP: h = _hVENCDup; break;
    default: b::verdict(false, kTag, __LINE__, fn); break;
    }
    b::dump_handle(LV, 0, t, h);
    return h;
}

// Common ending of the simple commands: turns a driver result into the console's 1 or 0. `call` is
// the text of the call, printed only on failure together with the result code.
QZ_U32 judge(QZ_RESULT r, const char* fn, int line, const char* call) {
    if (result_ok(r)) {
        b::pass(LV, fn, line);
        return 1;
    }
    b::err_call(LV, fn, line, call, long(r));
    return 0;
}

// Hands out a copy, so the mutex is released before the caller enters the encoder and a capture
// callback is not held up by a put.
QZ_VENC_InputFrame_t last_input() {
    std::lock_guard<std::mutex> g(_InputInfoMutex);
    return _stInputInfo;
}

// Keeps the encoder supplied when its stream callback has gone quiet. Each round lasts up to 500
// ms: if the callback puts a frame 200 ms into it, the count is 1 and the round ends without a
// put; if the count is still 0, the last input goes in again. The handle arrives by value inside
// the pointer argument.
void* _QZ_DEMO_Task(void* arg) {
    QZ_HANDLE h = QZ_HANDLE(reinterpret_cast<uintptr_t>(arg));
    pthread_setname_np(pthread_self(), "venc_putframe");
    while (!_bVencTaskExit) {
        _u16VencSkipCnt = 0;
        {
            std::unique_lock<std::mutex> g(_VencTaskMutex);
            // The predicate covers an exit flag set before the wait began as well as spurious
            // wakeups, so a stop does not have to sit out the 500 ms.
            _VencTaskWake.wait_for(g, std::chrono::milliseconds(500), [] { return _bVencTaskExit.load() != 0; });
        }
        // Tested again after the wait, so that a wake for the exit does not lead to one more put.
        if (_bVencTaskExit) break;
        if (_u16VencSkipCnt == 0) {
            QZ_VENC_InputFrame_t f = last_input();
            QZ_VENC_PutFrame(h, &f);
            std::printf("demo_task  PutFrame!");
            // The text has no newline, so without the flush it could stay in the buffer.
            std::fflush(stdout);
        }
    }
    return nullptr;
}

// Ends the task and returns only when it has left its loop, including any put it is in. Without a
// running task it just sets the flag and prints, so a repeated call does no harm.
void _QZ_DEMO_VENC_DestroyTask() {
    {
        // The flag changes under the mutex the wait uses; otherwise the task could test the flag,
        // miss the notify and then sleep its full 500 ms.
        std::lock_guard<std::mutex> g(_VencTaskMutex);
        _bVencTaskExit = 1;
    }
    _VencTaskWake.notify_all();
    if (_bVencTaskStarted) {
        pthread_join(_s32DemoVencTskTid, nullptr);
        _bVencTaskStarted = false;
    }
    b::info_text(LV, __func__, __LINE__, " _QZ_DEMO_VENC_DestroyTask OK!");
}

// Feeds each captured frame to the encoder and keeps exactly one capture buffer back, that of the
// newest frame taken, because the task and the stream callback may put it again.
void _QZ_DEMO_SCRIPT_CapCallback(QZ_HANDLE hCap, QZ_U32 u32EventFlags, void* pData) {
    std::printf("[%s][%d] hVenc:0x%x, u32EventFlags:0x%x\n", __func__, __LINE__, hCap, u32EventFlags);
    if ((u32EventFlags & QZ_CAP_EVENT_DATA) && pData) {
        QZ_VENC_InputFrame_t f;
        // Not taken: the buffer is back with the capture, and the last input stays the one held.
        if (!_QZ_DEMO_VENC_PutCapturedFrame(_hVencScript, static_cast<const QZ_CAP_FrameInfo_t*>(pData), __func__, &f))
            return;
        // The new frame is the last input now; the buffer of the one it replaces goes back.
        QZ_VENC_InputFrame_t old{};
        bool had = false;
        {
            // Old and new record are swapped in one locked step, so last_input sees one whole
            // frame and not a mix of two. The buffer goes back after the lock is released.
            std::lock_guard<std::mutex> g(_InputInfoMutex);
            old = _stInputInfo;
            had = _bInputValid;
            _stInputInfo = f;
            _bInputValid = true;
        }
        // With buffer 3 held and a frame in buffer 5 arriving, 3 goes back and 5 is held. If the
        // new frame is in buffer 3 again, nothing goes back, since that buffer is now the last
        // input.
        if (had && old.u16BufferIndex != f.u16BufferIndex) QZ_DEMO_CAP_ProcessDoneWithCapId(&_u32CapId, old.u16BufferIndex);
    } else if (u32EventFlags & QZ_CAP_EVENT_STREAM_INFO) {
        std::puts("[VIDEO Notify]Yes, Get E_QZ_CAP_CALLBACK_MSG_STREAM_INFO Notify! ");
    }
}

// Each encoded frame that comes out triggers the next put, which keeps the encoder running on the
// last picture while the capture delivers nothing new.
void _QZ_DEMO_SCRIPT_VencCallback(QZ_HANDLE hVenc, QZ_U32 u32EventFlags, void* pData) {
    std::printf("[%s][%d] hVenc:0x%x, u32EventFlags:0x%x\n", __func__, __LINE__, hVenc, u32EventFlags);
    if ((u32EventFlags & QZ_VENC_EVENT_STREAM) && pData) {
        auto* sb = static_cast<const QZ_VENC_StreamBuffer_t*>(pData);
        // A header is dumped too but returns 0 here: it does not stand for a consumed input, so it
        // must not trigger a put.
        if (!_QZ_DEMO_VENC_DumpStreamBuffer(_hVencScript, sb, "qz_demo_script_venc", __func__)) return;
        QZ_VENC_InputFrame_t f = last_input();
        QZ_VENC_PutFrame(hVenc, &f);
        // Tells the task that this round already had its put.
        ++_u16VencSkipCnt;
        // The frame number is split over two bytes: low 0x2C and high 0x01 give 0x12C, printed as
        // 300.
        std::printf("[qz_demo_script_venc][%s %d] done frame%d size %u\n", __func__, __LINE__,
                    int(sb->u8BufferIndexLow | (sb->u8BufferIndexHigh << 8)), sb->u32Size);
    } else if (u32EventFlags & QZ_VENC_EVENT_REQUEST_IFRAME) {
        if (QZ_VENC_RequestIFrame(hVenc) != QZ_OK) b::verdict(false, kTag, __LINE__, __func__);
    }
}
}  // namespace

// Forgets the handles without closing them, so it belongs before the first open or after the last
// close.
void QZ_DEMO_SCRIPT_VENC_VariableInit(void) {
    _hVENCOpen = _hVENCGet = _hVENCDup = QZ_INVALID_HANDLE;
    _hVENCOpenCnt = _hVENCGetCnt = _hVENCDupCnt = 0;
}

QZ_U32 QZ_DEMO_SCRIPT_VENC_Init(void) {
    QZ_VENC_InitParams_t stInitParam{2};
    return judge(QZ_VENC_Init(&stInitParam), __func__, __LINE__, "QZ_VENC_Init(&stInitParam)");
}
QZ_U32 QZ_DEMO_SCRIPT_VENC_DeInit(void) { return judge(QZ_VENC_DeInit(), __func__, __LINE__, "QZ_VENC_DeInit()"); }

// Opens the encoder once and counts the opens. While _hVENCOpen is valid, a further call reuses
// that handle and only raises the count, so every open needs its own close.
QZ_U32 QZ_DEMO_SCRIPT_VENC_Open(QZ_U32 u32Slot, QZ_U32 u32Type, QZ_U32 u32FrameRate, QZ_U32 eColorFormat,
                                QZ_U32 u32Bitrate, QZ_U32 u32Gop, QZ_U32 u32Width, QZ_U32 u32Height) {
    if (!slot_ok(u32Slot, __func__, __LINE__)) return 0;
    QZ_VENC_OpenParams_t p{};
    p.u16SizeofStructure = sizeof p;
    p.eEncoderType = u32Type;
    p.stAttr = _QZ_DEMO_VENC_AttrRecord(u32FrameRate, eColorFormat, u32Bitrate, u32Gop, u32Width, u32Height);
    p.u32Reserved = 1;
    // The later start takes its capture area, output size and frame rate from _param, so the
    // record has to be filled by the open.
    _QZ_DEMO_VENC_SetParam(u32FrameRate, u32Width, u32Height);
    if (_hVENCOpen == QZ_INVALID_HANDLE) {
        QZ_RESULT r = QZ_VENC_Open(&p, &_hVENCOpen);
        // No stand-in handle: an open that gave none has failed.
        if (r != QZ_OK || _hVENCOpen == QZ_INVALID_HANDLE) {
            _hVENCOpen = QZ_INVALID_HANDLE;
            b::err_text(LV, __func__, __LINE__, "Open Handle Fail\n");
            return 0;
        }
    }
    _hVencScript = _hVENCOpen;
    ++_hVENCOpenCnt;
    b::pass(LV, __func__, __LINE__);
    return 1;
}

// Counts down and closes the encoder only on the step from 1 to 0. After two opens the first close
// takes the count from 2 to 1 and just passes; the second finds 1, closes and invalidates the
// handle.
QZ_U32 QZ_DEMO_SCRIPT_VENC_Close(QZ_U32 u32Slot, QZ_DEMO_SCRIPT_HandleType_e eType) {
    if (!slot_ok(u32Slot, __func__, __LINE__)) return 0;
    QZ_HANDLE h = select_handle(eType, __func__);
    if (h == QZ_INVALID_HANDLE) {
        b::info_text(LV, __func__, __LINE__,
                     "[Warning] Handle is Null, GET_VALID_HANDLE failed,but it may be not necessary!!!\n");
        b::err_text(LV, __func__, __LINE__, kTag);
        return 0;
    }
    QZ_U32* cnt = eType == E_QZ_DEMO_SCRIPT_HANDLE_OPEN  ? &_hVENCOpenCnt
                  : eType == E_QZ_DEMO_SCRIPT_HANDLE_GET ? &_hVENCGetCnt
                                                         : &_hVENCDupCnt;
    QZ_U32 was = *cnt;
    if (*cnt) --*cnt;
    if (was == 1) {
        if (QZ_VENC_Close(h) != QZ_OK) {
            b::err_text(LV, __func__, __LINE__, kTag);
            return 0;
        }
        if (eType == E_QZ_DEMO_SCRIPT_HANDLE_OPEN) _hVENCOpen = QZ_INVALID_HANDLE;
        else if (eType == E_QZ_DEMO_SCRIPT_HANDLE_GET) _hVENCGet = QZ_INVALID_HANDLE;
        else _hVENCDup = QZ_INVALID_HANDLE;
    }
    b::pass(LV, __func__, __LINE__);
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_VENC_GetCaps(void) {
    QZ_VENC_Caps_t stVencCap{};
    return judge(QZ_VENC_GetCaps(&stVencCap), __func__, __LINE__, "QZ_VENC_GetCaps(&stVencCap)");
}

// Brings the pieces up in order: cleared last input, capture environment, encoder, re-put task. It
// relies on _param from an earlier open and reports 1 only when all of them run.
QZ_U32 QZ_DEMO_SCRIPT_VENC_Start(QZ_U32 u32Slot, QZ_DEMO_SCRIPT_HandleType_e eType) {
    if (!slot_ok(u32Slot, __func__, __LINE__)) return 0;
    QZ_HANDLE hVenc = select_handle(eType, __func__);
    // Window, corner and size of the area to capture. Opened for 1280 x 720, the area is 0, 0,
    // 1280, 720 and table row 1 gives the same 1280 x 720 as output size.
    QZ_U16 source[5] = {QZ_U16(_u32WindowID), _param.u16X, _param.u16Y, _param.u16Width, _param.u16Height};
    QZ_U16 out[2];
    _QZ_DEMO_VENC_Resolution(_param.u32ResIndex, &out[0], &out[1]);
    QZ_U16 rate = QZ_U16(_param.video_frameratex100);
    QZ_U32 format = 0;
    QZ_U16 flag = 1;
    QZ_CAP_CallbackParams_t cb{QZ_CAP_EVENT_DATA | QZ_CAP_EVENT_STREAM_INFO, _QZ_DEMO_SCRIPT_CapCallback, 0};
    {
        // Cleared before the capture is installed, because its callback can run from then on.
        // Clearing later could wipe out a frame just taken and lose its buffer, and an index from
        // an earlier run must not be given back to the new capture.
        std::lock_guard<std::mutex> g(_InputInfoMutex);
        _stInputInfo = QZ_VENC_InputFrame_t{};
        _bInputValid = false;
    }
    std::printf("[qz_demo_venc][%d] \n", __LINE__);
    std::printf("_QZ_DEMO_VENC_CapStart   _param.video_frameratex100=[%ld]", long(_param.video_frameratex100));
    // Without the capture there is nothing to encode: the start fails rather than pass empty.
    if (QZ_DEMO_CAP_InstallEnv(&_u32CapId, source, out, &rate, &format, &flag, &cb) != 1) {
        b::err_text(LV, __func__, __LINE__, "QZ_DEMO_CAP_InstallEnv failed\n");
        return 0;
    }
    QZ_RESULT r = QZ_VENC_Start(hVenc);
    if (!result_ok(r)) {
        b::err_call(LV, __func__, __LINE__, "QZ_VENC_Start(hVenc)", long(r));
        return 0;
    }
    // Has to be 0 before the thread exists; a task that still saw 1 would leave its loop at once.
    _bVencTaskExit = 0;
    if (pthread_create(&_s32DemoVencTskTid, nullptr, _QZ_DEMO_Task, reinterpret_cast<void*>(uintptr_t(hVenc))) != 0) {
        std::puts("pthread_create ERROR");
        std::puts("Fail to create interrupt task");
        _bVencTaskExit = 1;
        // The encoder runs without its re-puts: that is not the start asked for.
        b::err_text(LV, __func__, __LINE__, kTag);
        return 0;
    }
    _bVencTaskStarted = true;
    b::pass(LV, __func__, __LINE__);
    return 1;
}

// Takes the capture away first, so no new frames arrive while the encoder stops, and then ends the
// re-put task.
QZ_U32 QZ_DEMO_SCRIPT_VENC_Stop(QZ_U32 u32Slot, QZ_DEMO_SCRIPT_HandleType_e eType) {
    if (!slot_ok(u32Slot, __func__, __LINE__)) return 0;
    QZ_HANDLE hVenc = select_handle(eType, __func__);
    // The uninstall takes a pointer to an 8-bit id, so the 32-bit id is copied into a variable of
    // that type.
    QZ_U8 id = QZ_U8(_u32CapId);
    QZ_DEMO_CAP_UninstallEnv(&id);
    QZ_RESULT r = QZ_VENC_Stop(hVenc);
    if (!result_ok(r)) {
        b::err_call(LV, __func__, __LINE__, "QZ_VENC_Stop(hVenc)", long(r));
        return 0;
    }
    _QZ_DEMO_VENC_DestroyTask();
    b::pass(LV, __func__, __LINE__);
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_VENC_SetAttr(QZ_U32 u32Slot, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U32 u32FrameRate,
                                   QZ_U32 eColorFormat, QZ_U32 u32Bitrate, QZ_U32 u32Gop, QZ_U32 u32Width,
                                   QZ_U32 u32Height) {
    if (!slot_ok(u32Slot, __func__, __LINE__)) return 0;
    QZ_HANDLE h = select_handle(eType, __func__);
    // Only the low 16 bits of the frame rate are used: 70000 becomes 4464. This command does not
    // write _param itself, so a later start still captures with the values of the last open.
    QZ_VENC_AttrParams_t stAttr =
        _QZ_DEMO_VENC_AttrRecord(u32FrameRate & 0xFFFF, eColorFormat, u32Bitrate, u32Gop, u32Width, u32Height);
    return judge(QZ_VENC_SetAttr(h, &stAttr), __func__, __LINE__, "QZ_VENC_SetAttr(hVenc, &stAttr)");
}

QZ_U32 QZ_DEMO_SCRIPT_VENC_GetAttr(QZ_U32 u32Slot, QZ_DEMO_SCRIPT_HandleType_e eType) {
    if (!slot_ok(u32Slot, __func__, __LINE__)) return 0;
    // The attributes are fetched but not printed; the command only shows whether the call works.
    QZ_VENC_AttrParams_t stAttrParams{};
    return judge(QZ_VENC_GetAttr(select_handle(eType, __func__), &stAttrParams), __func__, __LINE__,
                 "QZ_VENC_GetAttr(hVenc, &stAttrParams)");
}

QZ_U32 QZ_DEMO_SCRIPT_VENC_PutFrame(QZ_U32 u32Slot, QZ_DEMO_SCRIPT_HandleType_e eType) {
    if (!slot_ok(u32Slot, __func__, __LINE__)) return 0;
    QZ_HANDLE h = select_handle(eType, __func__);
    // A dummy frame of two 4-byte buffers: the encoder reads frames by physical address only,
    // so this one is refused.
    char luma[4] = "123", chroma[4] = "456";
    QZ_VENC_InputFrame_t stInputInfo{};
    // The record holds 32-bit addresses, so the pointers are narrowed to fit.
    stInputInfo.u32LumaVirAddr = QZ_U32(reinterpret_cast<uintptr_t>(luma));
    stInputInfo.u32ChromaVirAddr = QZ_U32(reinterpret_cast<uintptr_t>(chroma));
    // Three characters each, without the terminating zero of the 4-byte arrays.
    stInputInfo.u32LumaSize = 3;
    stInputInfo.u32ChromaSize = 3;
    return judge(QZ_VENC_PutFrame(h, &stInputInfo), __func__, __LINE__, "QZ_VENC_PutFrame(hVenc, &stInputInfo)");
}

QZ_U32 QZ_DEMO_SCRIPT_VENC_RequestIFrame(QZ_U32 u32Slot, QZ_DEMO_SCRIPT_HandleType_e eType) {
    if (!slot_ok(u32Slot, __func__, __LINE__)) return 0;
    return judge(QZ_VENC_RequestIFrame(select_handle(eType, __func__)), __func__, __LINE__,
                 "QZ_VENC_RequestIFrame(hVenc)");
}

QZ_U32 QZ_DEMO_SCRIPT_VENC_GetHeaderInfo(QZ_U32 u32Slot, QZ_DEMO_SCRIPT_HandleType_e eType) {
    if (!slot_ok(u32Slot, __func__, __LINE__)) return 0;
    QZ_VENC_HeaderInfo_t pstHead_Info{};
    return judge(QZ_VENC_GetHeaderInfo(select_handle(eType, __func__), &pstHead_Info), __func__, __LINE__,
                 "QZ_VENC_GetHeaderInfo(hVenc, &pstHead_Info)");
}

QZ_U32 QZ_DEMO_SCRIPT_VENC_Flush(QZ_U32 u32Slot, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U8 bDropFrame) {
    if (!slot_ok(u32Slot, __func__, __LINE__)) return 0;
    return judge(QZ_VENC_Flush(select_handle(eType, __func__), bDropFrame), __func__, __LINE__,
                 "QZ_VENC_Flush(hVenc, bDropFrame)");
}

QZ_U32 QZ_DEMO_SCRIPT_VENC_RegisterCallback(QZ_U32 u32Slot, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U32 u32Event) {
    if (!slot_ok(u32Slot, __func__, __LINE__)) return 0;
    // The caller picks the events. Without QZ_VENC_EVENT_STREAM in the mask nothing is dumped
    // through this callback and its puts stop, which leaves the re-puts to the 500 ms task.
    QZ_VENC_CallbackParams_t stCallbackParams{u32Event, _QZ_DEMO_SCRIPT_VencCallback, 0};
    return judge(QZ_VENC_RegisterCallback(select_handle(eType, __func__), &stCallbackParams), __func__, __LINE__,
                 "QZ_VENC_RegisterCallback(hVenc, &stCallbackParams)");
}

QZ_U32 QZ_DEMO_SCRIPT_VENC_UnRegisterCallback(QZ_U32 u32Slot, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U32 u32Event) {
    if (!slot_ok(u32Slot, __func__, __LINE__)) return 0;
    return judge(QZ_VENC_UnRegisterCallback(select_handle(eType, __func__), u32Event), __func__, __LINE__,
                 "QZ_VENC_UnRegisterCallback(hVenc, u32Event)");
}

QZ_U32 QZ_DEMO_SCRIPT_VENC_DumpInfo(void) { return judge(QZ_VENC_DumpInfo(), __func__, __LINE__, "QZ_VENC_DumpInfo()"); }

// Sets the level of the encoder driver; the command below sets that of the console's own messages.
QZ_U32 QZ_DEMO_SCRIPT_VENC_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLv) {
    return judge(QZ_VENC_SetDebugLevel(eDbgLv), __func__, __LINE__, "QZ_VENC_SetDebugLevel(eDbgLv)");
}

QZ_U32 QZ_DEMO_SCRIPT_VENC_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel) {
    // Stored before the report, so the report is already filtered by the new level.
    _u8VencDemoDbgLevel = QZ_U8(eLevel);
    b::demo_level_set(LV, __func__, __LINE__);
    return 1;
}
