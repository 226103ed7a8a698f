// The sync console commands over the console's two-slot handle tables.
#include "playback/qz_demo_sync_script.h"

#include <cinttypes>
#include <cstdio>

#include "audio/qz_demo_audio_script.h"
#include "board/qz_demo_handle_family.h"
#include "video/qz_demo_video_script.h"

namespace blk = qz_demo_blocks;

// Turns console commands that name a slot into QZ SYNC calls. A command checks its slot, picks the
// opened, got or duplicated handle the caller asks for, makes the module call and lets the shared
// tables object judge the result into a message and a return value. A slot out of range answers 0
// before the module is reached. The arrays and the message level below are shared by the commands,
// so the handle that open stores is the one that mode, start, stop and clock commands find later.
QZ_U8 _u8SyncDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
QZ_HANDLE _hSYNCOpen[QZ_DEMO_SYNC_SLOTS];
// No command here stores a handle in this table, because the module offers no lookup by path; only
// the counter beside it moves.
QZ_HANDLE _hSYNCGet[QZ_DEMO_SYNC_SLOTS];
QZ_HANDLE _hSYNCDup[QZ_DEMO_SYNC_SLOTS];
// Counts get commands per slot, including those that found the slot empty.
QZ_U32 _hSYNCGetCnt[QZ_DEMO_SYNC_SLOTS];
QZ_U32 _hSYNCDupCnt[QZ_DEMO_SYNC_SLOTS];

namespace {
const char kTag[] = "qz_demo_sync";

// Built on the first call and kept for the program's life. It holds pointers to the arrays and to
// the message level, not copies, so a changed level or a new handle is seen at once.
const qz_demo_family::Tables& tables() {
    static const qz_demo_family::Tables t{kTag,      &_u8SyncDemoDbgLevel, QZ_DEMO_SYNC_SLOTS, _hSYNCOpen,  _hSYNCGet,
                                          _hSYNCDup, nullptr,              _hSYNCGetCnt,       _hSYNCDupCnt};
    return t;
}
constexpr qz_demo_family::CloseRule kClose{false, qz_demo_family::InvalidClose::Error};

// Indexed directly by the mode value, so the order must follow the sync mode enumeration, and a
// new mode below E_QZ_SYNC_MODE_NUM needs its name here or SetMode reads past the end.
const char* const kModeNames[] = {
    "E_QZ_SYNC_MODE_FREERUN",
    "E_QZ_SYNC_MODE_PCR_MASTER",
    "E_QZ_SYNC_MODE_PCR_AUDIO_AUTO",
    "E_QZ_SYNC_MODE_AUDIO_MASTER",
    "E_QZ_SYNC_MODE_VIDEO_INIT_AUDIO_MASTER",
    "E_QZ_SYNC_MODE_FPTS_INIT_AUDIO_MASTER",
    "E_QZ_SYNC_MODE_VIDEO_MASTER",
};

// A call the platform does not support counts as success, so read_clock shows a value in that case
// too.
bool ok(QZ_RESULT r) { return r == QZ_OK || r == QZ_ERR_NOT_SUPPORT; }

// The audio and video accessors answer 1 for a slot in range, even when the slot is empty:
// a decoder is borrowed only when the accessor passed and the slot holds a handle.
bool borrowed(QZ_U32 r, QZ_HANDLE h) { return r == 1 && h != QZ_INVALID_HANDLE; }

// The slot check and the handle of a type; false when the slot is out of range.
bool pick(QZ_U32 index, QZ_DEMO_SCRIPT_HandleType_e type, const char* fn, int line, QZ_HANDLE* h) {
    // fn and line come from the command, so the message names the command and not this helper.
    if (!tables().slot_ok(index, fn, line)) return false;
    *h = tables().chosen(index, type, fn, line);
    // True says only that the slot is in range; whether the handle is a valid one is not tested
    // here.
    return true;
}
}  // namespace

// The arrays have no initialisers and start as zeros, so the console's own empty state comes from
// this reset.
void QZ_DEMO_SCRIPT_SYNC_VariableInit(void) { tables().reset(); }

QZ_U32 QZ_DEMO_SCRIPT_SYNC_Init(void) {
    QZ_SYNC_InitParams_t stInitParams{};
    stInitParams.u16Size = sizeof stInitParams;
    return tables().judge(__FUNCTION__, __LINE__, "QZ_SYNC_Init(&stInitParams)", QZ_SYNC_Init(&stInitParams));
}

QZ_U32 QZ_DEMO_SCRIPT_SYNC_DeInit(void) {
    return tables().judge(__FUNCTION__, __LINE__, "QZ_SYNC_DeInit()", QZ_SYNC_DeInit());
}

// The slot number is also the playback path: slot 0 opens path 0 and slot 1 opens path 1.
QZ_U32 QZ_DEMO_SCRIPT_SYNC_Open(QZ_U32 u32Index) {
    if (!tables().slot_ok(u32Index, __FUNCTION__, __LINE__)) return 0;
    QZ_SYNC_OpenParams_t stOpenParam{};
    stOpenParam.u16Size = sizeof stOpenParam;
    stOpenParam.ePlaybackPath = u32Index;
    // A handle already in the slot is overwritten, as the console always did.
    return tables().judge(__FUNCTION__, __LINE__, "QZ_SYNC_Open(&stOpenParam, &_hSYNCOpen[u32Index])",
                          QZ_SYNC_Open(&stOpenParam, &_hSYNCOpen[u32Index]));
}

QZ_U32 QZ_DEMO_SCRIPT_SYNC_Close(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    if (!tables().slot_ok(u32Index, __FUNCTION__, __LINE__)) return 0;
    return tables().close(__FUNCTION__, __LINE__, u32Index, eHandleType, kClose,
                          [](QZ_HANDLE h) { return QZ_SYNC_Close(h); });
}

// Answers 1 for a slot in range even when it is empty. Three calls on slot 0 leave _hSYNCGetCnt[0]
// three higher and the handle unchanged.
QZ_U32 QZ_DEMO_SCRIPT_SYNC_GetHandle(QZ_U32 u32Index) {
    if (!tables().slot_ok(u32Index, __FUNCTION__, __LINE__)) return 0;
    // The module has no get by path: the command only counts.
    if (_hSYNCGet[u32Index] == QZ_INVALID_HANDLE) blk::err_text(_u8SyncDemoDbgLevel, __FUNCTION__, __LINE__, "Not Support");
    ++_hSYNCGetCnt[u32Index];
    blk::pass(_u8SyncDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}

// The source handle can come from any of the three tables, but the duplicate goes to the duplicate
// table of the same slot. The module call is passed as a lambda, so the shared code decides which
// address receives the new handle.
QZ_U32 QZ_DEMO_SCRIPT_SYNC_DupHandle(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_BOOL bStrongRef) {
    QZ_HANDLE hSync;
    if (!pick(u32Index, eHandleType, __FUNCTION__, __LINE__, &hSync)) return 0;
    return tables().take(
        __FUNCTION__, __LINE__, &_hSYNCDup[u32Index], &_hSYNCDupCnt[u32Index],
        [&](QZ_HANDLE* slot) { return QZ_SYNC_DupHandle(hSync, bStrongRef, slot); },
        "QZ_SYNC_DupHandle(hSync, bStrongRef, &_hSYNCDup[u32Index])", true);
}

// Works in two stages: borrow the decoder handles the mode needs, then fill the parameter words
// for that mode. The range tests rely on the order of the mode values. A missing decoder ends the
// command with 0 before the sync module is touched.
QZ_U32 QZ_DEMO_SCRIPT_SYNC_SetMode(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_SYNC_SyncMode_e eSyncMode,
                                   QZ_DEMO_SCRIPTS_DMX_Path_e eDmxPath, QZ_U16 u16PcrPid, QZ_U8 u8VideoDecD,
                                   QZ_DEMO_SCRIPT_HandleType_e eVideoHandleType, QZ_U32 u32AudioPath,
                                   QZ_DEMO_SCRIPT_HandleType_e eAudioHandleType, QZ_DEMO_SCRIPT_ParamFromType_e) {
    QZ_HANDLE hSync;
    if (!pick(u32Index, eHandleType, __FUNCTION__, __LINE__, &hSync)) return 0;
    QZ_HANDLE hAudio = QZ_INVALID_HANDLE;
    QZ_HANDLE hVideo = QZ_INVALID_HANDLE;
    QZ_SYNC_ModeParams_t stSyncModeParams{};
    // Converted for every mode, though only the two PCR modes put it in the parameters.
    const QZ_U32 u32Path = QZ_DEMO_SCRIPT_DMX_PathMapVal(static_cast<QZ_U32>(eDmxPath));
    const QZ_U32 mode = static_cast<QZ_U32>(eSyncMode);
    if (mode < E_QZ_SYNC_MODE_NUM) {
        char name[64];
        std::snprintf(name, sizeof name, "%s\n", kModeNames[mode]);
        blk::info_text(_u8SyncDemoDbgLevel, __FUNCTION__, __LINE__, name);
    }
    // Modes from PCR_AUDIO_AUTO upwards need an audio decoder; free run and PCR master skip this
    // step and leave hAudio invalid.
    if (mode >= E_QZ_SYNC_MODE_PCR_AUDIO_AUTO && mode < E_QZ_SYNC_MODE_NUM) {
        QZ_U32 r = QZ_DEMO_SCRIPT_AUDIO_GetHandleEx(u32AudioPath, eAudioHandleType, &hAudio);
        if (!borrowed(r, hAudio)) {
            blk::err_call(_u8SyncDemoDbgLevel, __FUNCTION__, __LINE__,
                          "QZ_DEMO_SCRIPT_AUDIO_GetHandleEx(u32AudioPath, eAudioHandleType, &hAudio)", r);
            return 0;
        }
    }
    // The four modes below VIDEO_INIT_AUDIO_MASTER take no video handle: audio master, for
    // example, passes the audio test above and skips this one.
    if (mode >= E_QZ_SYNC_MODE_VIDEO_INIT_AUDIO_MASTER && mode < E_QZ_SYNC_MODE_NUM) {
        QZ_U32 r = QZ_DEMO_SCRIPT_VIDEO_GetHandleEx(u8VideoDecD, eVideoHandleType, &hVideo);
        if (!borrowed(r, hVideo)) {
            blk::err_call(_u8SyncDemoDbgLevel, __FUNCTION__, __LINE__,
                          "QZ_DEMO_SCRIPT_VIDEO_GetHandleEx(u8VideoDecD, eVideoHandleType, &hVideo)", r);
            return 0;
        }
    }
    // The same words carry different things per mode, so each case must fill its own set. Free run
    // sends the structure as zeros.
    switch (mode) {
        case E_QZ_SYNC_MODE_FREERUN:
            break;
        case E_QZ_SYNC_MODE_PCR_MASTER:
        case E_QZ_SYNC_MODE_PCR_AUDIO_AUTO:
            stSyncModeParams.u32Word0 = u32Path;
            stSyncModeParams.u32Word1 = QZ_INVALID_HANDLE;
            stSyncModeParams.u16PcrPid = u16PcrPid;
            // This word carries the audio handle only for the automatic mode; plain PCR master
            // sends 0.
            stSyncModeParams.u32Word3 = mode == E_QZ_SYNC_MODE_PCR_AUDIO_AUTO ? hAudio : 0;
            break;
        case E_QZ_SYNC_MODE_AUDIO_MASTER:
            // With audio as master its handle takes the first word, the place the video handle has
            // in the next group.
            stSyncModeParams.u32Word0 = hAudio;
            break;
        case E_QZ_SYNC_MODE_VIDEO_INIT_AUDIO_MASTER:
        case E_QZ_SYNC_MODE_FPTS_INIT_AUDIO_MASTER:
        case E_QZ_SYNC_MODE_VIDEO_MASTER:
            // Video comes first and audio second; swapping them would hand the module the wrong
            // decoder in each role.
            stSyncModeParams.u32Word0 = hVideo;
            stSyncModeParams.u32Word1 = hAudio;
            break;
        // A mode of E_QZ_SYNC_MODE_NUM or more skipped the name and both borrowing steps and is
        // refused here.
        default:
            blk::err_text(_u8SyncDemoDbgLevel, __FUNCTION__, __LINE__, kTag);
            return 0;
    }
    return tables().judge(__FUNCTION__, __LINE__, "QZ_SYNC_SetMode(hSync, eSyncMode, &stSyncModeParams)",
                          QZ_SYNC_SetMode(hSync, mode, &stSyncModeParams));
}

QZ_U32 QZ_DEMO_SCRIPT_SYNC_Start(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                 QZ_DEMO_SCRIPT_ParamFromType_e) {
    QZ_HANDLE hSync;
    if (!pick(u32Index, eHandleType, __FUNCTION__, __LINE__, &hSync)) return 0;
    return tables().judge(__FUNCTION__, __LINE__, "QZ_SYNC_Start(hSync)", QZ_SYNC_Start(hSync));
}

QZ_U32 QZ_DEMO_SCRIPT_SYNC_Stop(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                QZ_DEMO_SCRIPT_ParamFromType_e) {
    QZ_HANDLE hSync;
    if (!pick(u32Index, eHandleType, __FUNCTION__, __LINE__, &hSync)) return 0;
    return tables().judge(__FUNCTION__, __LINE__, "QZ_SYNC_Stop(hSync)", QZ_SYNC_Stop(hSync));
}

QZ_U32 QZ_DEMO_SCRIPT_SYNC_ReSync(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                  QZ_DEMO_SCRIPT_ParamFromType_e) {
    QZ_HANDLE hSync;
    if (!pick(u32Index, eHandleType, __FUNCTION__, __LINE__, &hSync)) return 0;
    return tables().judge(__FUNCTION__, __LINE__, "QZ_SYNC_ReSync(hSync)", QZ_SYNC_ReSync(hSync));
}

// The clock value arrives as two 32-bit halves: high 0x1 and low 0x2 become 0x100000002. The high
// half is widened before the shift, since shifting a 32-bit value by 32 is undefined in C++.
QZ_U32 QZ_DEMO_SCRIPT_SYNC_SetStc(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32StcHigh,
                                  QZ_U32 u32StcLow, QZ_DEMO_SCRIPT_ParamFromType_e) {
    QZ_HANDLE hSync;
    if (!pick(u32Index, eHandleType, __FUNCTION__, __LINE__, &hSync)) return 0;
    const QZ_U64 u64Stc = (static_cast<QZ_U64>(u32StcHigh) << 32) | u32StcLow;
    return tables().judge(__FUNCTION__, __LINE__, "QZ_SYNC_SetStc(hSync, u64Stc)", QZ_SYNC_SetStc(hSync, u64Stc));
}

namespace {
// GetStc and GetPcr: the value read, shown as an information block on success.
QZ_U32 read_clock(const char* fn, int line, QZ_U32 index, QZ_DEMO_SCRIPT_HandleType_e type,
                  QZ_RESULT (*call)(QZ_HANDLE, QZ_U64*), const char* call_text, const char* label) {
    QZ_HANDLE hSync;
    if (!pick(index, type, fn, line, &hSync)) return 0;
    // Starts at 0, so a call that succeeds or is unsupported without writing a value shows 0x0 and
    // not stray memory.
    QZ_U64 v = 0;
    QZ_RESULT r = call(hSync, &v);
    // The value is printed before the verdict, and a failed read prints the verdict alone.
    if (ok(r)) {
        char text[64];
        std::snprintf(text, sizeof text, "%s:0x%" PRIx64 "\n", label, static_cast<uint64_t>(v));
        blk::info_text(_u8SyncDemoDbgLevel, fn, line, text);
    }
    return tables().judge(fn, line, call_text, r);
}
}  // namespace

QZ_U32 QZ_DEMO_SCRIPT_SYNC_GetStc(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    return read_clock(__FUNCTION__, __LINE__, u32Index, eHandleType, QZ_SYNC_GetStc, "QZ_SYNC_GetStc(hSync, &u64Stc)",
                      "u64Stc");
}

QZ_U32 QZ_DEMO_SCRIPT_SYNC_GetPcr(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    return read_clock(__FUNCTION__, __LINE__, u32Index, eHandleType, QZ_SYNC_GetPcr, "QZ_SYNC_GetPcr(hSync, &u64Stc)",
                      "u64Pcr");
}

// Sets the message level of the sync module itself; the console's own level is set by the next
// command.
QZ_U32 QZ_DEMO_SCRIPT_SYNC_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel) {
    return tables().judge(__FUNCTION__, __LINE__, "QZ_SYNC_SetDebug(QZ_DBG_CMD_SET_LEVEL ,DbgLevel)",
                          QZ_SYNC_SetDebug(0, static_cast<QZ_U32>(eDbgLevel)));
}

QZ_U32 QZ_DEMO_SCRIPT_SYNC_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel) {
    // Stored before the message below, so that message is already judged by the new level.
    _u8SyncDemoDbgLevel = static_cast<QZ_U8>(eLevel);
    blk::demo_level_set(_u8SyncDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}
