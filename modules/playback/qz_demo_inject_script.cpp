// The injector console commands, and the handle tables they share with the injection-player
// commands.
#include "playback/qz_demo_inject.h"

#include <cstdio>

#include "board/qz_demo_handle_family.h"

namespace blk = qz_demo_blocks;

// Drives two libraries from the console, the QZ_INJECT injector and the QZ_INJPLAY player, by slot
// number instead of by raw handle. An Open command stores the new handle in a slot, DupHandle
// fills a second table for the same slot, and later commands pick a handle by slot and handle
// type, call the library and return what judge() makes of the result. The two families keep
// separate tables but share one debug level and one record of the last free-buffer query. Query
// results stay in globals after the command returns. The player side also starts and stops the
// file reader tasks.
QZ_U8 _u8InjDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
// Handle tables of the injector commands, indexed by slot. They have external linkage, and inj()
// wraps the same arrays, so a write made directly here and one made through the wrapper are seen
// by both.
QZ_HANDLE _hInjOpen[QZ_DEMO_INJ_SLOTS];
QZ_HANDLE _hInjGet[QZ_DEMO_INJ_SLOTS];
QZ_HANDLE _hInjDup[QZ_DEMO_INJ_SLOTS];
// Counters that run parallel to the handle tables: entry n belongs to the handle in slot n, so a
// handle and its counter have to be passed on with the same index.
QZ_U32 _hInjGetCnt[QZ_DEMO_INJ_SLOTS];
QZ_U32 _hInjDupCnt[QZ_DEMO_INJ_SLOTS];
// The player's own set of tables, laid out like the injector's. Slot 2 here and slot 2 above are
// unrelated handles.
QZ_HANDLE _hInjPlayOpen[QZ_DEMO_INJ_SLOTS];
QZ_HANDLE _hInjPlayGet[QZ_DEMO_INJ_SLOTS];
QZ_HANDLE _hInjPlayDup[QZ_DEMO_INJ_SLOTS];
QZ_U32 _hInjPlayGetCnt[QZ_DEMO_INJ_SLOTS];
QZ_U32 _hInjPlayDupCnt[QZ_DEMO_INJ_SLOTS];

QZ_INJECT_Caps_t _stInjCaps;
// Filled by the free-buffer query of either family, so the latest query of the two wins. The
// player's WriteBufferComplete takes its buffer address from here.
QZ_INJECT_BufferInfo_t _QueryFreeBufInfo;
QZ_U32 _u8GetPlaybkPath;
QZ_U32 _u8GetStreamType;
QZ_U8 _u8GetTsPacketSize;
// Usable from the start, also where no console initialiser runs (the stand-alone entries).
pthread_mutex_t _TsReaderLock = PTHREAD_MUTEX_INITIALIZER;

namespace {
const char kTag[] = "qz_demo_inject";

// Binds the injector arrays into one table object, built on the first call. It holds the addresses
// of the arrays and of the debug level, so a level set later takes effect without rebuilding it.
const qz_demo_family::Tables& inj() {
    static const qz_demo_family::Tables t{kTag,     &_u8InjDemoDbgLevel, QZ_DEMO_INJ_SLOTS, _hInjOpen,  _hInjGet,
                                          _hInjDup, nullptr,             _hInjGetCnt,       _hInjDupCnt};
    return t;
}
// Same binding for the player arrays. It points at the same debug level as inj(), so one setting
// governs the messages of both families.
const qz_demo_family::Tables& play() {
    static const qz_demo_family::Tables t{kTag,         &_u8InjDemoDbgLevel, QZ_DEMO_INJ_SLOTS, _hInjPlayOpen, _hInjPlayGet,
                                          _hInjPlayDup, nullptr,             _hInjPlayGetCnt,   _hInjPlayDupCnt};
    return t;
}
// One closing rule for both families, so that the injector's and the player's Close treat an
// invalid handle in the same way, as an error.
constexpr qz_demo_family::CloseRule kClose{false, qz_demo_family::InvalidClose::Error};

// The slot check and the handle of a type; false when the slot is out of the tables.
bool pick(QZ_U32 index, QZ_DEMO_SCRIPT_HandleType_e type, const char* fn, int line, QZ_HANDLE* h) {
    // The range check has to come before the lookup, because index arrives unchecked from the
    // console. On false, *h is left unset and the caller must not use it.
    if (!inj().slot_ok(index, fn, line)) return false;
    *h = inj().chosen(index, type, fn, line);
    // True means that the slot number is in range. The handle itself is not tested here and goes
    // to the library as it was found.
    return true;
}

// Turns true after a successful pthread_mutex_init, so a failed attempt is tried again on the next
// initialiser call.
bool reader_lock_made = false;
}  // namespace

// Prepares the state shared by both families and may be called repeatedly: the lock step is
// skipped once it has succeeded, while the tables are reset on each call, even if making the lock
// failed.
void QZ_DEMO_SCRIPT_INJPLAY_VariableInit(void) {
    // The readers' lock is made once for the whole run: a second initialiser keeps it.
    if (!reader_lock_made) {
        if (pthread_mutex_init(&_TsReaderLock, nullptr) != 0)
            blk::err_text(_u8InjDemoDbgLevel, __FUNCTION__, __LINE__, "create mutex failed ");
        else
            reader_lock_made = true;
    }
    // Resetting works on the tables alone. No library Close is called from this function, so
    // handles that should be released have to be closed beforehand.
    inj().reset();
    play().reset();
}

QZ_U32 QZ_DEMO_SCRIPT_INJECT_GetCaps(void) {
    // Clearing has to come before the size is stamped, or it would wipe the size again. It also
    // removes the values of an earlier query, so a failed call does not leave old capabilities
    // behind.
    _stInjCaps = QZ_INJECT_Caps_t{};
    _stInjCaps.u16SizeofStructure = sizeof _stInjCaps;
    return inj().judge(__FUNCTION__, __LINE__, "QZ_INJECT_GetCaps(&_stInjCaps)", QZ_INJECT_GetCaps(&_stInjCaps));
}

QZ_U32 QZ_DEMO_SCRIPT_INJECT_Init(void) {
    QZ_INJECT_InitParams_t stInitParams{};
    // The structure carries its own size, which is set after the zero initialisation and before
    // the library sees it.
    stInitParams.u16SizeofStructure = sizeof stInitParams;
    return inj().judge(__FUNCTION__, __LINE__, "QZ_INJECT_Init(&stInitParams)", QZ_INJECT_Init(&stInitParams));
}

QZ_U32 QZ_DEMO_SCRIPT_INJECT_DeInit(void) {
    return inj().judge(__FUNCTION__, __LINE__, "QZ_INJECT_DeInit()", QZ_INJECT_DeInit());
}

QZ_U32 QZ_DEMO_SCRIPT_INJECT_Open(QZ_U32 u32InjPath, QZ_U8 u8StreamType, QZ_U8 u8Path) {
    // Wraps the path to the low eight bits before it is used as a slot: 257 becomes 1 and 256
    // becomes 0. The result can still be beyond the tables, so the slot check follows.
    u32InjPath %= 256;
    if (!inj().slot_ok(u32InjPath, __FUNCTION__, __LINE__)) return 0;
    QZ_INJECT_OpenParams_t stOpenParams{};
    stOpenParams.u16SizeofStructure = sizeof stOpenParams;
    // The library path comes from u8Path, not from the slot number. The two are independent, so
    // slot 0 may hold an injector opened on path 3.
    stOpenParams.u32Path = u8Path;
    stOpenParams.eStreamType = u8StreamType;
    // Starts as invalid and is kept local, so a failed open leaves the handle already in the slot
    // untouched.
    QZ_HANDLE hInjHandle = QZ_INVALID_HANDLE;
    QZ_RESULT r = QZ_INJECT_Open(&stOpenParams, &hInjHandle);
    // Only a handle that was opened goes into the slot.
    if (r == QZ_OK) _hInjOpen[u32InjPath] = hInjHandle;
    return inj().judge(__FUNCTION__, __LINE__, "QZ_INJECT_Open(&stOpenParams,&hInjHandle)", r, false);
}

QZ_U32 QZ_DEMO_SCRIPT_INJECT_DupHandle(QZ_U32 u32InjPath, QZ_BOOL bStrongRef) {
    if (!inj().slot_ok(u32InjPath, __FUNCTION__, __LINE__)) return 0;
    // take() receives the slot, its counter and the call that fills the slot. The source is the
    // slot's entry in the open table, so Open should have succeeded for this slot first. The
    // lambda captures by reference and therefore must run before this function returns.
    return inj().take(
        __FUNCTION__, __LINE__, &_hInjDup[u32InjPath], &_hInjDupCnt[u32InjPath],
        [&](QZ_HANDLE* slot) { return QZ_INJECT_DupHandle(_hInjOpen[u32InjPath], bStrongRef, slot); },
        "QZ_INJECT_DupHandle(_hInjOpen[u32InjPath], bStrongRef, &(_hInjDup[u32InjPath]))", true);
}

// The handle type decides which table's entry of the slot is closed, so an opened handle and its
// duplicate are closed by separate commands.
QZ_U32 QZ_DEMO_SCRIPT_INJECT_Close(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPath) {
    if (!inj().slot_ok(u32InjPath, __FUNCTION__, __LINE__)) return 0;
    return inj().close(__FUNCTION__, __LINE__, u32InjPath, eHandleType, kClose,
                       [](QZ_HANDLE h) { return QZ_INJECT_Close(h); }, "QZ_INJECT_Close(hInjHandle) return FALSE\n");
}

// Shared body of the commands that make one library call on a chosen handle. It relies on the
// parameter names u32InjPath and eHandleType, and the call argument must use the name hInjHandle,
// which is declared inside. The call is evaluated once, after the slot check has passed. It is a
// macro so that __FUNCTION__ and __LINE__ name the command that uses it. Both ways out return from
// the command, so nothing placed after it would run.
#define INJ_CALL(text, call)                                                           \
    do {                                                                               \
        QZ_HANDLE hInjHandle;                                                          \
        if (!pick(u32InjPath, eHandleType, __FUNCTION__, __LINE__, &hInjHandle)) return 0; \
        return inj().judge(__FUNCTION__, __LINE__, text, call);                        \
    } while (0)

QZ_U32 QZ_DEMO_SCRIPT_INJECT_Start(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPath) {
    INJ_CALL("QZ_INJECT_Start(hInjHandle)", QZ_INJECT_Start(hInjHandle));
}

QZ_U32 QZ_DEMO_SCRIPT_INJECT_Stop(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPath) {
    INJ_CALL("QZ_INJECT_Stop(hInjHandle)", QZ_INJECT_Stop(hInjHandle));
}

// Leaves the answer in the shared query record, replacing what a player query may have stored
// there.
QZ_U32 QZ_DEMO_SCRIPT_INJECT_QueryFreeBuffer(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPath) {
    INJ_CALL("QZ_INJECT_QueryFreeBuffer(hInjHandle,&_QueryFreeBufInfo)",
             QZ_INJECT_QueryFreeBuffer(hInjHandle, &_QueryFreeBufInfo));
}

QZ_U32 QZ_DEMO_SCRIPT_INJECT_Clear(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPath) {
    INJ_CALL("QZ_INJECT_Clear(hInjHandle)", QZ_INJECT_Clear(hInjHandle));
}

QZ_U32 QZ_DEMO_SCRIPT_INJECT_SetAttr(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPath, QZ_U8 u8ParamType,
                                     QZ_U32 u32Value) {
    // The library takes the value by address. This copy lives until the command returns, and a
    // pointer to it is passed whatever attribute type was asked for.
    QZ_U32 u32TsPacketSize = u32Value;
    INJ_CALL("QZ_INJECT_SetAttr(hInjHandle,eParamType, (void*)&u32TsPacketSize)",
             QZ_INJECT_SetAttr(hInjHandle, u8ParamType, &u32TsPacketSize));
}

#undef INJ_CALL

QZ_U32 QZ_DEMO_SCRIPT_INJECT_WriteBufferComplete(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPath, QZ_U8 u8Data,
                                                 QZ_U32 u32Size, QZ_U64 u64Pts, QZ_BOOL bEos, QZ_BOOL bFlag18,
                                                 QZ_BOOL bFlag17) {
    QZ_HANDLE hInjHandle;
    // The slot is checked before the size, so a command with both wrong reports the slot.
    if (!pick(u32InjPath, eHandleType, __FUNCTION__, __LINE__, &hInjHandle)) return 0;
    // The command holds one byte: a larger size would describe bytes it does not have.
    if (u32Size > 1) {
        blk::err_text(_u8InjDemoDbgLevel, __FUNCTION__, __LINE__, "size above the one data byte of the command\n");
        return 0;
    }
    // Static, so the address handed to the library still refers to existing storage after the
    // command returns. There is one such byte for the whole injector family, and the next command
    // overwrites it.
    static QZ_U8 u8Buffer;
    u8Buffer = u8Data;
    QZ_INJECT_BufferInfo_t stBufInfo{};
    // Points at the command's own byte rather than at a buffer from QueryFreeBuffer, so no query
    // is needed before this command. The player's version works differently.
    stBufInfo.u32BufAddr = reinterpret_cast<QZ_VIRT>(&u8Buffer);
    stBufInfo.u32Size = u32Size;
    stBufInfo.u64Pts = u64Pts;
    stBufInfo.bEos = bEos;
    stBufInfo.u8Flag17 = bFlag17;
    stBufInfo.u8Flag18 = bFlag18;
    return inj().judge(__FUNCTION__, __LINE__, "QZ_INJECT_WriteBufferComplete(hInjHandle,&stBufInfo)",
                       QZ_INJECT_WriteBufferComplete(hInjHandle, &stBufInfo));
}

// Each supported attribute is written into a global of its own, chosen by the switch, where it can
// be read after the command. A new attribute needs a destination of the right type and a case
// here, because the library gets only a bare address.
QZ_U32 QZ_DEMO_SCRIPT_INJECT_GetAttr(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPath, QZ_U8 u8ParamType) {
    QZ_HANDLE hInjHandle;
    if (!pick(u32InjPath, eHandleType, __FUNCTION__, __LINE__, &hInjHandle)) return 0;
    switch (u8ParamType) {
        case E_QZ_INJECT_ATTR_PLAYBACK_PATH:
            return inj().judge(__FUNCTION__, __LINE__, "QZ_INJECT_GetAttr(hInjHandle,eParamType, &_u8GetPlaybkPath)",
                               QZ_INJECT_GetAttr(hInjHandle, u8ParamType, &_u8GetPlaybkPath));
        case E_QZ_INJECT_ATTR_STREAM_TYPE:
            return inj().judge(__FUNCTION__, __LINE__, "QZ_INJECT_GetAttr(hInjHandle,eParamType, &_u8GetStreamType)",
                               QZ_INJECT_GetAttr(hInjHandle, u8ParamType, &_u8GetStreamType));
        case E_QZ_INJECT_ATTR_TS_PACKET_SIZE:
            return inj().judge(__FUNCTION__, __LINE__, "QZ_INJECT_GetAttr(hInjHandle,eParamType, &_u8GetTsPacketSize)",
                               QZ_INJECT_GetAttr(hInjHandle, u8ParamType, &_u8GetTsPacketSize));
        default:
            // Printed by hand because err_text() is given a fixed text, while this message
            // includes the number of the attribute.
            if (_u8InjDemoDbgLevel >= E_QZ_DEMO_DBG_LEVEL_ERR) {
                std::printf("\033[1;31m<<<[QZ DEMO ERR ]: %s[%d] ", __FUNCTION__, __LINE__);
                std::printf("[QZ DEMO ERR ]: QZ_DEMO_SCRIPT_INJECT_GetAttr nonsupport eParamType %d\n", u8ParamType);
                blk::err_end();
            }
            return QZ_ERR_NOT_SUPPORT;
    }
}

// Sets the level inside the injector library and needs no slot or handle. The demo's own messages
// follow _u8InjDemoDbgLevel, which this does not change.
QZ_U32 QZ_DEMO_SCRIPT_INJECT_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel) {
    return inj().judge(__FUNCTION__, __LINE__, "QZ_INJECT_SetDebug(QZ_DBG_CMD_SET_LEVEL ,eDbgLevel)",
                       QZ_INJECT_SetDebug(0, static_cast<QZ_U32>(eDbgLevel)));
}

// ---------------------------------------------------------------- injection-player commands

QZ_HANDLE _hInjVesPlayer = QZ_INVALID_HANDLE;
// The players meant for the file readers, recorded by stream type when a player is opened. This
// one belongs to AES, the one above to both TS and VES, so opening a VES player after a TS player
// replaces the entry. Close resets an entry that matches the handle it closed.
QZ_HANDLE _hInjAesPlayer = QZ_INVALID_HANDLE;
QZ_INJPLAY_Caps_t _stInjPlayCaps;
QZ_U32 _eGetPlaybkState;
QZ_U8 _GetAttrDispDone;
QZ_INJPLAY_AudioInfo_t _GetAttrAudioInfo;
QZ_INJPLAY_VideoInfo_t _GetAttrVideoInfo;
QZ_U64 _GetAttrSTC;
// One registration record for all players. It is global so that its address stays valid after the
// registering command has returned.
QZ_INJPLAY_CallbackParams_t _stInjPlayCallbackParams;

namespace {
// Counterpart of pick() for the player tables, with the same contract: false for a slot out of
// range, with *h left unset.
bool pick_player(QZ_U32 index, QZ_DEMO_SCRIPT_HandleType_e type, const char* fn, int line, QZ_HANDLE* h) {
    if (!play().slot_ok(index, fn, line)) return false;
    *h = play().chosen(index, type, fn, line);
    return true;
}

// Reports a stream type for which the codec commands have no source of codec data. It only prints,
// and nothing below the error level, so the caller has to return the failure itself.
void no_coder(const char* fn, int line) {
    if (_u8InjDemoDbgLevel < E_QZ_DEMO_DBG_LEVEL_ERR) return;
    blk::err_begin(fn, line);
    std::printf("ERR, CAN'T FINE CODER TYPE\n");
    blk::err_end();
}
}  // namespace


// Player version of INJ_CALL. The command must name its parameters u32InjPlayPath and eHandleType,
// and the call uses hInjPlayHandle. Since it returns in both cases, work on the result after the
// library call needs a written-out body, as in GetPlaybackState.
#define PLAY_CALL(text, call)                                                                  \
    do {                                                                                       \
        QZ_HANDLE hInjPlayHandle;                                                              \
        if (!pick_player(u32InjPlayPath, eHandleType, __FUNCTION__, __LINE__, &hInjPlayHandle)) \
            return 0;                                                                          \
        return play().judge(__FUNCTION__, __LINE__, text, call);                               \
    } while (0)

QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_GetCaps(void) {
    _stInjPlayCaps = QZ_INJPLAY_Caps_t{};
    _stInjPlayCaps.u16SizeofStructure = sizeof _stInjPlayCaps;
    return play().judge(__FUNCTION__, __LINE__, "QZ_INJPLAY_GetCaps(&_stInjPlayCaps)", QZ_INJPLAY_GetCaps(&_stInjPlayCaps));
}

QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_Init(void) {
    QZ_INJPLAY_InitParams_t stInitParams{};
    stInitParams.u16SizeofStructure = sizeof stInitParams;
    return play().judge(__FUNCTION__, __LINE__, "QZ_INJPLAY_Init(&stInitParams)", QZ_INJPLAY_Init(&stInitParams));
}

QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_DeInit(void) {
    return play().judge(__FUNCTION__, __LINE__, "QZ_INJPLAY_DeInit()", QZ_INJPLAY_DeInit());
}

// Here the path is also the slot number, unlike the injector's Open, which takes the two
// separately. The handle type is unnamed because an opened handle goes to the open table in any
// case.
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_Open(QZ_DEMO_SCRIPT_HandleType_e, QZ_U8 u8Path, QZ_U8 u8StreamType) {
    if (!play().slot_ok(u8Path, __FUNCTION__, __LINE__)) return 0;
    QZ_INJPLAY_OpenParams_t stOpenParams{};
    stOpenParams.u16SizeofStructure = sizeof stOpenParams;
    stOpenParams.u32Path = u8Path;
    stOpenParams.eStreamType = u8StreamType;
    QZ_HANDLE hInjPlayHandle = QZ_INVALID_HANDLE;
    QZ_RESULT r = QZ_INJPLAY_Open(&stOpenParams, &hInjPlayHandle);
    // The slot and the reader entries change together and only on success, so a failed open keeps
    // the earlier player in both places.
    if (r == QZ_OK) {
        _hInjPlayOpen[u8Path] = hInjPlayHandle;
        // A stream type other than AES, TS or VES still gets its slot but no reader entry.
        if (u8StreamType == E_QZ_INJECT_STREAM_AES) _hInjAesPlayer = hInjPlayHandle;
        if (u8StreamType == E_QZ_INJECT_STREAM_TS || u8StreamType == E_QZ_INJECT_STREAM_VES)
            _hInjVesPlayer = hInjPlayHandle;
    }
    return play().judge(__FUNCTION__, __LINE__, "QZ_INJPLAY_Open(&stOpenParams,&hInjPlayHandle)", r, false);
}

QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_DupHandle(QZ_U32 u32InjPlayPath, QZ_BOOL bStrongRef) {
    if (!play().slot_ok(u32InjPlayPath, __FUNCTION__, __LINE__)) return 0;
    // Works as in the injector's DupHandle: the handle in the open table is the source, and the
    // duplicate and its count go into the same slot of the dup tables.
    return play().take(
        __FUNCTION__, __LINE__, &_hInjPlayDup[u32InjPlayPath], &_hInjPlayDupCnt[u32InjPlayPath],
        [&](QZ_HANDLE* slot) { return QZ_INJPLAY_DupHandle(_hInjPlayOpen[u32InjPlayPath], bStrongRef, slot); },
        "QZ_INJPLAY_DupHandle(_hInjPlayOpen[u32InjPlayPath], bStrongRef, &(_hInjPlayDup[u32InjPlayPath]))", true);
}

QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_Close(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath) {
    if (!play().slot_ok(u32InjPlayPath, __FUNCTION__, __LINE__)) return 0;
    // Read before closing, because the slot may be invalid afterwards and the old value is needed
    // to recognise the reader entries that hold it.
    const QZ_HANDLE h = play().chosen(u32InjPlayPath, eHandleType, __FUNCTION__, __LINE__);
    QZ_U32 ok = play().close(__FUNCTION__, __LINE__, u32InjPlayPath, eHandleType, kClose,
                             [](QZ_HANDLE x) { return QZ_INJPLAY_Close(x); },
                             "QZ_INJPLAY_Close(hInjPlayHandle) return FALSE\n");
    // A player that is gone is no longer the readers' either.
    if (ok && h != QZ_INVALID_HANDLE && play().slot(u32InjPlayPath, eHandleType) &&
        *play().slot(u32InjPlayPath, eHandleType) == QZ_INVALID_HANDLE) {
        // Both entries are compared by value, since the slot does not record which stream type it
        // was opened with. If the slot still holds a handle after the close, this point is not
        // reached and the entries stay.
        if (_hInjAesPlayer == h) _hInjAesPlayer = QZ_INVALID_HANDLE;
        if (_hInjVesPlayer == h) _hInjVesPlayer = QZ_INVALID_HANDLE;
    }
    return ok;
}

QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_SetVideoCodecData(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath,
                                                QZ_INJECT_StreamType_e eStreamType, QZ_U32 u32Codec) {
    QZ_HANDLE hInjPlayHandle;
    if (!pick_player(u32InjPlayPath, eHandleType, __FUNCTION__, __LINE__, &hInjPlayHandle)) return 0;
    QZ_INJPLAY_VideoCodecData_t stVdCoderData{};
    // For a transport stream the codec, PID and packet size come from _stPlayProgInfo and u32Codec
    // is ignored, so the program information has to be filled in before this command.
    if (eStreamType == E_QZ_INJECT_STREAM_TS) {
        stVdCoderData.eCodec = _stPlayProgInfo.eVidCodec;
        stVdCoderData.u16Pid = _stPlayProgInfo.u16VidPid;
        stVdCoderData.u8PacketSize = _stPlayProgInfo.u8PacketSize;
    } else if (eStreamType == E_QZ_INJECT_STREAM_VES) {
        // An elementary stream has no PID or packets, so those fields keep their zeros and the
        // codec comes from the command.
        stVdCoderData.eCodec = u32Codec;
    } else {
        // Reached for AES too, as it carries no video. The command ends with 0 before the library
        // is called.
        no_coder(__FUNCTION__, __LINE__);
        return 0;
    }
    return play().judge(__FUNCTION__, __LINE__, "QZ_INJPLAY_SetVideoCodecData(hInjPlayHandle,&stVdCoderData)",
                        QZ_INJPLAY_SetVideoCodecData(hInjPlayHandle, &stVdCoderData));
}

// Mirror of the video command: TS reads the audio fields of _stPlayProgInfo, AES takes the codec
// from the command, and VES is refused along with unknown types.
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_SetAudioCodecData(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath,
                                                QZ_INJECT_StreamType_e eStreamType, QZ_U32 u32Codec) {
    QZ_HANDLE hInjPlayHandle;
    if (!pick_player(u32InjPlayPath, eHandleType, __FUNCTION__, __LINE__, &hInjPlayHandle)) return 0;
    QZ_INJPLAY_AudioCodecData_t stAudCodecData{};
    if (eStreamType == E_QZ_INJECT_STREAM_TS) {
        stAudCodecData.eCodec = _stPlayProgInfo.eAudCodec;
        stAudCodecData.u16Pid = _stPlayProgInfo.u16AudPid;
        stAudCodecData.u8PacketSize = _stPlayProgInfo.u8PacketSize;
    } else if (eStreamType == E_QZ_INJECT_STREAM_AES) {
        stAudCodecData.eCodec = u32Codec;
    } else {
        no_coder(__FUNCTION__, __LINE__);
        return 0;
    }
    return play().judge(__FUNCTION__, __LINE__, "QZ_INJPLAY_SetAudioCodecData(hInjPlayHandle,&stAudCodecData)",
                        QZ_INJPLAY_SetAudioCodecData(hInjPlayHandle, &stAudCodecData));
}

QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_Start(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath) {
    PLAY_CALL("QZ_INJPLAY_Start(hInjPlayHandle)", QZ_INJPLAY_Start(hInjPlayHandle));
}
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_Stop(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath) {
    PLAY_CALL("QZ_INJPLAY_Stop(hInjPlayHandle)", QZ_INJPLAY_Stop(hInjPlayHandle));
}
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_QueryFreeBuffer(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath) {
    static QZ_INJPLAY_BufferInfo_t stInfo;
    // The record is static and would otherwise carry the previous answer into this query.
    stInfo = QZ_INJPLAY_BufferInfo_t{};
    // Cleared before the slot check, so even a refused query removes the old address, and a
    // following write cannot reach a buffer from an earlier query.
    _QueryFreeBufInfo = QZ_INJECT_BufferInfo_t{};
    // Asks for a single byte, which is as much as WriteBufferComplete can deliver.
    stInfo.u32Size = 1;
    QZ_HANDLE hInjPlayHandle;
    if (!pick_player(u32InjPlayPath, eHandleType, __FUNCTION__, __LINE__, &hInjPlayHandle)) return 0;
    QZ_RESULT r = QZ_INJPLAY_QueryFreeBuffer(hInjPlayHandle, &stInfo);
    // The answer is copied whatever the result was. If the library fails without touching stInfo,
    // the record ends with address 0 and size 1, and the write command then stores no byte.
    _QueryFreeBufInfo.u32BufAddr = reinterpret_cast<QZ_VIRT>(stInfo.pu8Buffer);
    _QueryFreeBufInfo.u32Size = stInfo.u32Size;
    return play().judge(__FUNCTION__, __LINE__, "QZ_INJPLAY_QueryFreeBuffer(hInjPlayHandle,&_QueryFreeBufInfo)", r);
}
// Second half of a pair: QueryFreeBuffer on the player obtains the buffer, and this command puts
// the byte in and hands it back. The query should be the latest one made, since the injector's
// query uses the same record.
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_WriteBufferComplete(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath,
                                                  QZ_U8 u8Data, QZ_U32 u32Size, QZ_U64 u64Pts, QZ_BOOL bEos,
                                                  QZ_BOOL bFlag18, QZ_BOOL bFlag17) {
    QZ_HANDLE hInjPlayHandle;
    if (!pick_player(u32InjPlayPath, eHandleType, __FUNCTION__, __LINE__, &hInjPlayHandle)) return 0;
    // The limit matches the one byte requested by the query. With size 0 nothing is stored, so an
    // end-of-stream mark can be sent without data.
    if (u32Size > 1) {
        blk::err_text(_u8InjDemoDbgLevel, __FUNCTION__, __LINE__, "size above the one data byte of the command\n");
        return 0;
    }
    // The byte goes into the buffer that the last query gave out.
    if (u32Size == 1 && _QueryFreeBufInfo.u32BufAddr) *reinterpret_cast<QZ_U8*>(_QueryFreeBufInfo.u32BufAddr) = u8Data;
    QZ_INJPLAY_BufferInfo_t stBufInfo{};
    stBufInfo.pu8Buffer = reinterpret_cast<QZ_U8*>(_QueryFreeBufInfo.u32BufAddr);
    stBufInfo.u32Size = u32Size;
    // The 64-bit timestamp is split with the low word first: 0x100000005 gives au32Pts[0] = 5 and
    // au32Pts[1] = 1.
    stBufInfo.au32Pts[0] = static_cast<QZ_U32>(u64Pts);
    stBufInfo.au32Pts[1] = static_cast<QZ_U32>(u64Pts >> 32);
    stBufInfo.bEos = bEos;
    stBufInfo.u8Flag17 = bFlag17;
    stBufInfo.u8Flag18 = bFlag18;
    return play().judge(__FUNCTION__, __LINE__, "QZ_INJPLAY_WriteBufferComplete(hInjPlayHandle,&stBufInfo)",
                        QZ_INJPLAY_WriteBufferComplete(hInjPlayHandle, &stBufInfo));
}
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_Pause(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath) {
    PLAY_CALL("QZ_INJPLAY_Pause(hInjPlayHandle)", QZ_INJPLAY_Pause(hInjPlayHandle));
}
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_Resume(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath) {
    PLAY_CALL("QZ_INJPLAY_Resume(hInjPlayHandle)", QZ_INJPLAY_Resume(hInjPlayHandle));
}
// The speed is handed on as given, without a range check here, so a bad value is for the library
// to refuse. The same holds for the backward and slow commands.
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_FastForward(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath, QZ_U8 eSpeedCtrl) {
    PLAY_CALL("QZ_INJPLAY_FastForward(hInjPlayHandle,eSpeedCtrl)", QZ_INJPLAY_FastForward(hInjPlayHandle, eSpeedCtrl));
}
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_FastBackward(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath, QZ_U8 eSpeedCtrl) {
    PLAY_CALL("QZ_INJPLAY_FastBackward(hInjPlayHandle,eSpeedCtrl)", QZ_INJPLAY_FastBackward(hInjPlayHandle, eSpeedCtrl));
}
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_SlowForward(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath, QZ_U8 eSpeedCtrl) {
    PLAY_CALL("QZ_INJPLAY_SlowForward(hInjPlayHandle,eSpeedCtrl)", QZ_INJPLAY_SlowForward(hInjPlayHandle, eSpeedCtrl));
}
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_StepDisp(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath) {
    PLAY_CALL("QZ_INJPLAY_StepDisp(hInjPlayHandle)", QZ_INJPLAY_StepDisp(hInjPlayHandle));
}
// Passes nothing but the handle: the command has no target position.
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_Seek(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath) {
    PLAY_CALL("QZ_INJPLAY_Seek(hInjPlayHandle)", QZ_INJPLAY_Seek(hInjPlayHandle));
}
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_GetPlaybackState(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath) {
    QZ_HANDLE hInjPlayHandle;
    if (!pick_player(u32InjPlayPath, eHandleType, __FUNCTION__, __LINE__, &hInjPlayHandle)) return 0;
    // The state goes through a local, so a failed query leaves the last good state in
    // _eGetPlaybkState.
    QZ_U32 ePlaybkState = 0;
    QZ_RESULT r = QZ_INJPLAY_GetPlaybackState(hInjPlayHandle, &ePlaybkState);
    if (r == QZ_OK) _eGetPlaybkState = ePlaybkState;
    return play().judge(__FUNCTION__, __LINE__, "QZ_INJPLAY_GetPlaybackState(hInjPlayHandle,&ePlaybkState)", r);
}
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_Clear(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath, QZ_U8 eClearMode) {
    PLAY_CALL("QZ_INJPLAY_Clear(hInjPlayHandle,eClearMode)", QZ_INJPLAY_Clear(hInjPlayHandle, eClearMode));
}
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_GetAttr(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath, QZ_U8 u8ParamType) {
    QZ_HANDLE hInjPlayHandle;
    if (!pick_player(u32InjPlayPath, eHandleType, __FUNCTION__, __LINE__, &hInjPlayHandle)) return 0;
    switch (u8ParamType) {
        case E_QZ_INJPLAY_ATTR_STEP_READY:
            return play().judge(__FUNCTION__, __LINE__, "QZ_INJPLAY_GetAttr(hInjPlayHandle,eParamType,&_GetAttrDispDone)",
                                QZ_INJPLAY_GetAttr(hInjPlayHandle, u8ParamType, &_GetAttrDispDone));
        case E_QZ_INJPLAY_ATTR_AUDIO_INFO:
            // Cleared first and stamped with its size second, since the reverse order would lose
            // the size. The previous audio information is gone even if the call then fails.
            _GetAttrAudioInfo = QZ_INJPLAY_AudioInfo_t{};
            _GetAttrAudioInfo.u16SizeofStructure = sizeof _GetAttrAudioInfo;
            return play().judge(__FUNCTION__, __LINE__, "QZ_INJPLAY_GetAttr(hInjPlayHandle,eParamType,&_GetAttrAudioInfo)",
                                QZ_INJPLAY_GetAttr(hInjPlayHandle, u8ParamType, &_GetAttrAudioInfo));
        case E_QZ_INJPLAY_ATTR_VIDEO_INFO:
            // Same order as for the audio information: clear, stamp the size, then query.
            _GetAttrVideoInfo = QZ_INJPLAY_VideoInfo_t{};
            _GetAttrVideoInfo.u16SizeofStructure = sizeof _GetAttrVideoInfo;
            return play().judge(__FUNCTION__, __LINE__, "QZ_INJPLAY_GetAttr(hInjPlayHandle,eParamType,&_GetAttrVideoInfo)",
                                QZ_INJPLAY_GetAttr(hInjPlayHandle, u8ParamType, &_GetAttrVideoInfo));
        case E_QZ_INJPLAY_ATTR_STC:
            return play().judge(__FUNCTION__, __LINE__, "QZ_INJPLAY_GetAttr(hInjPlayHandle,eParamType,&_GetAttrSTC)",
                                QZ_INJPLAY_GetAttr(hInjPlayHandle, u8ParamType, &_GetAttrSTC));
        default:
            if (_u8InjDemoDbgLevel >= E_QZ_DEMO_DBG_LEVEL_ERR) {
                std::printf("\033[1;31m<<<[QZ DEMO ERR ]: %s[%d] ", __FUNCTION__, __LINE__);
                std::printf("[QZ DEMO ERR ]: QZ_DEMO_SCRIPT_INJPLAY_GetAttr nonsupport eParamType %d\n", u8ParamType);
                blk::err_end();
            }
            return QZ_ERR_NOT_SUPPORT;
    }
}
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_SetAttr(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath, QZ_U8 u8ParamType) {
    QZ_VOID* pParam = nullptr;
    PLAY_CALL("QZ_INJPLAY_SetAttr(hInjPlayHandle, eParamType,pParam)",
              QZ_INJPLAY_SetAttr(hInjPlayHandle, u8ParamType, pParam));
}
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_RegisterCallback(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath,
                                               QZ_U32 u32EventFlags) {
    // The shared record is filled before the slot is checked, so a command refused for its slot
    // has still replaced the mask. Registering a second player also overwrites the mask given for
    // the first.
    _stInjPlayCallbackParams.u32EventMask = u32EventFlags;
    _stInjPlayCallbackParams.pfnCallback = _QZ_DEMO_INJECT_EventCallback;
    PLAY_CALL("QZ_INJPLAY_RegisterCallback(hInjPlayHandle, &_stInjPlayCallbackParams)",
              QZ_INJPLAY_RegisterCallback(hInjPlayHandle, &_stInjPlayCallbackParams));
}
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_UnRegisterCallback(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath,
                                                 QZ_U32 u32EventFlags) {
    // Takes the flags straight from the command. The stored registration record is neither read
    // nor changed.
    PLAY_CALL("QZ_INJPLAY_UnRegisterCallback(hInjPlayHandle,u32EventFlags)",
              QZ_INJPLAY_UnRegisterCallback(hInjPlayHandle, u32EventFlags));
}
// Sets the level of the player library, separately from the injector library's level and from the
// demo's own.
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel) {
    return play().judge(__FUNCTION__, __LINE__, "QZ_INJPLAY_SetDebug(QZ_DBG_CMD_SET_LEVEL ,eDbgLevel)",
                        QZ_INJPLAY_SetDebug(0, static_cast<QZ_U32>(eDbgLevel)));
}
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel) {
    // Stored before the pass message, so that message already follows the new level. The level
    // applies to injector and player commands alike.
    _u8InjDemoDbgLevel = static_cast<QZ_U8>(eLevel);
    blk::pass(_u8InjDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}

// Despite the INJECT in its name, the slot refers to the player tables, so a player must have been
// opened there. The stream type selects a matching pair of reader record and task, and both go to
// the common start function. Returns 1 when the reader was started and 0 otherwise.
QZ_U32 QZ_DEMO_SCRIPT_INJECT_StartFileReader(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath,
                                             char* pszFileName, QZ_U8 u8StreamType) {
    QZ_HANDLE hInjPlayHandle;
    if (!pick_player(u32InjPlayPath, eHandleType, __FUNCTION__, __LINE__, &hInjPlayHandle)) return 0;
    QZ_DEMO_INJECT_FileReader_t* reader = nullptr;
    QZ_OS_TaskEntry_pfn task = nullptr;
    switch (u8StreamType) {
        // There is one reader record for each stream type, not for each slot, and StopFileReader
        // finds the same record again from the type alone.
        case E_QZ_INJECT_STREAM_AES: reader = &_stAesFileReader; task = _QZ_DEMO_INJECT_MP3FileReader; break;
        case E_QZ_INJECT_STREAM_TS: reader = &_stTsFileReader; task = _QZ_DEMO_INJECT_TsFileReader; break;
        case E_QZ_INJECT_STREAM_VES: reader = &_stVesFileReader; task = _QZ_DEMO_INJECT_VesFileReader; break;
        default: blk::err_text(_u8InjDemoDbgLevel, __FUNCTION__, __LINE__, "streamType error!\n"); return 0;
    }
    // The elementary-stream readers' pushes wait only while the flows let them.
    if (u8StreamType != E_QZ_INJECT_STREAM_TS) _bInjEsPushStop = 0;
    if (_QZ_DEMO_INJECT_StartFileReader(hInjPlayHandle, pszFileName, reader, task) != 0) {
        blk::err_text(_u8InjDemoDbgLevel, __FUNCTION__, __LINE__, "failed to _QZ_DEMO_INJECT_StartFileReader(...)!\n");
        return 0;
    }
    return 1;
}

// Needs no slot or handle, as the stream type alone identifies the reader record. An unknown type
// returns 0 before the stop flag or a reader is touched.
QZ_U32 QZ_DEMO_SCRIPT_INJECT_StopFileReader(QZ_U8 u8StreamType) {
    QZ_DEMO_INJECT_FileReader_t* reader = nullptr;
    switch (u8StreamType) {
        case E_QZ_INJECT_STREAM_AES: reader = &_stAesFileReader; break;
        case E_QZ_INJECT_STREAM_TS: reader = &_stTsFileReader; break;
        case E_QZ_INJECT_STREAM_VES: reader = &_stVesFileReader; break;
        default: blk::err_text(_u8InjDemoDbgLevel, __FUNCTION__, __LINE__, "streamType error!\n"); return 0;
    }
    // A push waiting for room in a player that no longer drains must let go, or the reader
    // would never end.
    if (u8StreamType != E_QZ_INJECT_STREAM_TS) _bInjEsPushStop = 1;
    // Comes after the flag is raised: in the other order, this call could wait for a reader that
    // is itself still waiting to push.
    if (_QZ_DEMO_INJECT_StopFileReader(reader) != 0) {
        blk::err_text(_u8InjDemoDbgLevel, __FUNCTION__, __LINE__, " failed to _QZ_DEMO_SCRIPT_INJECT_StopFileReader(...)!\n");
        return 0;
    }
    return 1;
}

#undef PLAY_CALL
