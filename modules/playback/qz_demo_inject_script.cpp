// The injector console commands, and the handle tables they share with the injection-player
// commands.
#include "playback/qz_demo_inject.h"

#include <cstdio>

#include "board/qz_demo_handle_family.h"

namespace blk = qz_demo_blocks;

QZ_U8 _u8InjDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
QZ_HANDLE _hInjOpen[QZ_DEMO_INJ_SLOTS];
QZ_HANDLE _hInjGet[QZ_DEMO_INJ_SLOTS];
QZ_HANDLE _hInjDup[QZ_DEMO_INJ_SLOTS];
QZ_U32 _hInjGetCnt[QZ_DEMO_INJ_SLOTS];
QZ_U32 _hInjDupCnt[QZ_DEMO_INJ_SLOTS];
QZ_HANDLE _hInjPlayOpen[QZ_DEMO_INJ_SLOTS];
QZ_HANDLE _hInjPlayGet[QZ_DEMO_INJ_SLOTS];
QZ_HANDLE _hInjPlayDup[QZ_DEMO_INJ_SLOTS];
QZ_U32 _hInjPlayGetCnt[QZ_DEMO_INJ_SLOTS];
QZ_U32 _hInjPlayDupCnt[QZ_DEMO_INJ_SLOTS];

QZ_INJECT_Caps_t _stInjCaps;
QZ_INJECT_BufferInfo_t _QueryFreeBufInfo;
QZ_U32 _u8GetPlaybkPath;
QZ_U32 _u8GetStreamType;
QZ_U8 _u8GetTsPacketSize;
pthread_mutex_t _TsReaderLock;

namespace {
const char kTag[] = "qz_demo_inject";

const qz_demo_family::Tables& inj() {
    static const qz_demo_family::Tables t{kTag,     &_u8InjDemoDbgLevel, QZ_DEMO_INJ_SLOTS, _hInjOpen,  _hInjGet,
                                          _hInjDup, nullptr,             _hInjGetCnt,       _hInjDupCnt};
    return t;
}
const qz_demo_family::Tables& play() {
    static const qz_demo_family::Tables t{kTag,         &_u8InjDemoDbgLevel, QZ_DEMO_INJ_SLOTS, _hInjPlayOpen, _hInjPlayGet,
                                          _hInjPlayDup, nullptr,             _hInjPlayGetCnt,   _hInjPlayDupCnt};
    return t;
}
constexpr qz_demo_family::CloseRule kClose{false, qz_demo_family::InvalidClose::Error};

// The slot check and the handle of a type; false when the slot is out of the tables.
bool pick(QZ_U32 index, QZ_DEMO_SCRIPT_HandleType_e type, const char* fn, int line, QZ_HANDLE* h) {
    if (!inj().slot_ok(index, fn, line)) return false;
    *h = inj().chosen(index, type, fn, line);
    return true;
}

bool reader_lock_made = false;
}  // namespace

void QZ_DEMO_SCRIPT_INJPLAY_VariableInit(void) {
    // The readers' lock is made once for the whole run: a second initialiser keeps it.
    if (!reader_lock_made) {
        if (pthread_mutex_init(&_TsReaderLock, nullptr) != 0)
            blk::err_text(_u8InjDemoDbgLevel, __FUNCTION__, __LINE__, "create mutex failed ");
        else
            reader_lock_made = true;
    }
    inj().reset();
    play().reset();
}

QZ_U32 QZ_DEMO_SCRIPT_INJECT_GetCaps(void) {
    _stInjCaps = QZ_INJECT_Caps_t{};
    _stInjCaps.u16SizeofStructure = sizeof _stInjCaps;
    return inj().judge(__FUNCTION__, __LINE__, "QZ_INJECT_GetCaps(&_stInjCaps)", QZ_INJECT_GetCaps(&_stInjCaps));
}

QZ_U32 QZ_DEMO_SCRIPT_INJECT_Init(void) {
    QZ_INJECT_InitParams_t stInitParams{};
    stInitParams.u16SizeofStructure = sizeof stInitParams;
    return inj().judge(__FUNCTION__, __LINE__, "QZ_INJECT_Init(&stInitParams)", QZ_INJECT_Init(&stInitParams));
}

QZ_U32 QZ_DEMO_SCRIPT_INJECT_DeInit(void) {
    return inj().judge(__FUNCTION__, __LINE__, "QZ_INJECT_DeInit()", QZ_INJECT_DeInit());
}

QZ_U32 QZ_DEMO_SCRIPT_INJECT_Open(QZ_U32 u32InjPath, QZ_U8 u8StreamType, QZ_U8 u8Path) {
    u32InjPath %= 256;
    if (!inj().slot_ok(u32InjPath, __FUNCTION__, __LINE__)) return 0;
    QZ_INJECT_OpenParams_t stOpenParams{};
    stOpenParams.u16SizeofStructure = sizeof stOpenParams;
    stOpenParams.u32Path = u8Path;
    stOpenParams.eStreamType = u8StreamType;
    QZ_HANDLE hInjHandle = QZ_INVALID_HANDLE;
    QZ_RESULT r = QZ_INJECT_Open(&stOpenParams, &hInjHandle);
    // Only a handle that was opened goes into the slot.
    if (r == QZ_OK) _hInjOpen[u32InjPath] = hInjHandle;
    return inj().judge(__FUNCTION__, __LINE__, "QZ_INJECT_Open(&stOpenParams,&hInjHandle)", r, false);
}

QZ_U32 QZ_DEMO_SCRIPT_INJECT_DupHandle(QZ_U32 u32InjPath, QZ_BOOL bStrongRef) {
    if (!inj().slot_ok(u32InjPath, __FUNCTION__, __LINE__)) return 0;
    return inj().take(
        __FUNCTION__, __LINE__, &_hInjDup[u32InjPath], &_hInjDupCnt[u32InjPath],
        [&](QZ_HANDLE* slot) { return QZ_INJECT_DupHandle(_hInjOpen[u32InjPath], bStrongRef, slot); },
        "QZ_INJECT_DupHandle(_hInjOpen[u32InjPath], bStrongRef, &(_hInjDup[u32InjPath]))", true);
}

QZ_U32 QZ_DEMO_SCRIPT_INJECT_Close(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPath) {
    if (!inj().slot_ok(u32InjPath, __FUNCTION__, __LINE__)) return 0;
    return inj().close(__FUNCTION__, __LINE__, u32InjPath, eHandleType, kClose,
                       [](QZ_HANDLE h) { return QZ_INJECT_Close(h); }, "QZ_INJECT_Close(hInjHandle) return FALSE\n");
}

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

QZ_U32 QZ_DEMO_SCRIPT_INJECT_QueryFreeBuffer(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPath) {
    INJ_CALL("QZ_INJECT_QueryFreeBuffer(hInjHandle,&_QueryFreeBufInfo)",
             QZ_INJECT_QueryFreeBuffer(hInjHandle, &_QueryFreeBufInfo));
}

QZ_U32 QZ_DEMO_SCRIPT_INJECT_Clear(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPath) {
    INJ_CALL("QZ_INJECT_Clear(hInjHandle)", QZ_INJECT_Clear(hInjHandle));
}

QZ_U32 QZ_DEMO_SCRIPT_INJECT_SetAttr(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPath, QZ_U8 u8ParamType,
                                     QZ_U32 u32Value) {
    QZ_U32 u32TsPacketSize = u32Value;
    INJ_CALL("QZ_INJECT_SetAttr(hInjHandle,eParamType, (void*)&u32TsPacketSize)",
             QZ_INJECT_SetAttr(hInjHandle, u8ParamType, &u32TsPacketSize));
}

#undef INJ_CALL

QZ_U32 QZ_DEMO_SCRIPT_INJECT_WriteBufferComplete(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPath, QZ_U8 u8Data,
                                                 QZ_U32 u32Size, QZ_U64 u64Pts, QZ_BOOL bEos, QZ_BOOL bFlag18,
                                                 QZ_BOOL bFlag17) {
    QZ_HANDLE hInjHandle;
    if (!pick(u32InjPath, eHandleType, __FUNCTION__, __LINE__, &hInjHandle)) return 0;
    // The command holds one byte: a larger size would describe bytes it does not have.
    if (u32Size > 1) {
        blk::err_text(_u8InjDemoDbgLevel, __FUNCTION__, __LINE__, "size above the one data byte of the command\n");
        return 0;
    }
    static QZ_U8 u8Buffer;
    u8Buffer = u8Data;
    QZ_INJECT_BufferInfo_t stBufInfo{};
    stBufInfo.u32BufAddr = reinterpret_cast<QZ_VIRT>(&u8Buffer);
    stBufInfo.u32Size = u32Size;
    stBufInfo.u64Pts = u64Pts;
    stBufInfo.bEos = bEos;
    stBufInfo.u8Flag17 = bFlag17;
    stBufInfo.u8Flag18 = bFlag18;
    return inj().judge(__FUNCTION__, __LINE__, "QZ_INJECT_WriteBufferComplete(hInjHandle,&stBufInfo)",
                       QZ_INJECT_WriteBufferComplete(hInjHandle, &stBufInfo));
}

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
            if (_u8InjDemoDbgLevel >= E_QZ_DEMO_DBG_LEVEL_ERR) {
                std::printf("\033[1;31m<<<[QZ DEMO ERR ]: %s[%d] ", __FUNCTION__, __LINE__);
                std::printf("[QZ DEMO ERR ]: QZ_DEMO_SCRIPT_INJECT_GetAttr nonsupport eParamType %d\n", u8ParamType);
                blk::err_end();
            }
            return QZ_ERR_NOT_SUPPORT;
    }
}

QZ_U32 QZ_DEMO_SCRIPT_INJECT_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel) {
    return inj().judge(__FUNCTION__, __LINE__, "QZ_INJECT_SetDebug(QZ_DBG_CMD_SET_LEVEL ,eDbgLevel)",
                       QZ_INJECT_SetDebug(0, static_cast<QZ_U32>(eDbgLevel)));
}
