// Service-information console commands: one parser call each on a handle of the 16-slot tables.
#include <cstring>

#include "board/qz_demo_handle_family.h"
#include "qz_demo_si.h"

namespace blk = qz_demo_blocks;

// The command functions share these tables. Open stores the parser it gets in _hSiOpen, DupHandle
// fills _hSiDup from the open entry of the same slot, and the commands that need a parser pick
// their handle by type and slot through chosen(). The size 16 is repeated in kSlots, so change
// both together.
QZ_HANDLE _hSiOpen[16];
QZ_HANDLE _hSiGet[16];
QZ_HANDLE _hSiDup[16];
QZ_U32 _hSiGetCnt[16];
QZ_U32 _hSiDupCnt[16];

namespace {

constexpr QZ_U32 kSlots = 16;

// The tables object is built on the first call and then reused. It receives the arrays and the
// debug level by address, so it works on the live globals and not on a snapshot. There is no
// counter array for opens, hence the null ahead of the two counters.
const qz_demo_family::Tables& tables() {
    static const qz_demo_family::Tables t{"QZ_DEMO_SI", &_u8SiDemoDbgLevel, kSlots, _hSiOpen, _hSiGet, _hSiDup,
                                          nullptr, _hSiGetCnt, _hSiDupCnt};
    return t;
}
bool slot_ok(QZ_U32 slot, const char* fn, int line) { return tables().slot_ok(slot, fn, line); }
// Takes the type before the slot but passes them on in the opposite order. Both are plain QZ_U32
// here, so a call with the two swapped would still compile.
QZ_HANDLE chosen(QZ_U32 type, QZ_U32 slot, const char* fn, int line) { return tables().chosen(slot, type, fn, line); }
// The parser call is written as the last argument, so it has already run by the time judge sees
// its result. The text argument only names that call.
QZ_U32 judge(const char* fn, int line, const char* call, QZ_RESULT r) { return tables().judge(fn, line, call, r); }

// The data commands hand the parser their one byte, never more than that.
QZ_SI_ParseData_t one_byte(const QZ_U8* byte, QZ_U32 len, QZ_U32 timeout) {
    // The record keeps the caller's pointer, not a copy of the byte, so the array behind it must
    // live until the parser call returns. The callers use a local array for this.
    QZ_SI_ParseData_t d;
    std::memset(&d, 0, sizeof d);
    d.pu8Data = byte;
    // Caps the length at the single byte that exists: 0 stays 0, 1 stays 1, and 188 becomes 1.
    // Without the cap the parser would be told to read past the one-element array.
    d.u32DataLen = len < 1 ? len : 1;
    d.u32Timeout = timeout;
    return d;
}

}  // namespace

void QZ_DEMO_SCRIPT_SI_VariableInit(void) { tables().reset(); }

QZ_U32 QZ_DEMO_SCRIPT_SI_Init(void) {
    QZ_SI_InitParams_t stSIInitParams;
    std::memset(&stSIInitParams, 0, sizeof stSIInitParams);
    // Must follow the memset, which would otherwise wipe the size again.
    stSIInitParams.u16SizeofStructure = sizeof stSIInitParams;
    return judge(__func__, __LINE__, "QZ_SI_Init(&stSIInitParams)", QZ_SI_Init(&stSIInitParams));
}

QZ_U32 QZ_DEMO_SCRIPT_SI_DeInit(void) { return judge(__func__, __LINE__, "QZ_SI_DeInit()", QZ_SI_DeInit()); }

QZ_U32 QZ_DEMO_SCRIPT_SI_Open(QZ_U32 eSrcInput, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Slot) {
    // The check comes before any use of the slot, because the slot indexes 16-entry arrays further
    // down. A refused slot returns 0 and the parser is not called.
    if (!slot_ok(u32Slot, __func__, __LINE__)) return 0;
    // This is just the starting value of the variable. QZ_SI_Open gets its address, and what it
    // holds after a successful open is what goes into the slot.
    QZ_HANDLE hSiHandle = chosen(eHandleType, u32Slot, __func__, __LINE__);
    QZ_SI_OpenParams_t stSiParams;
    std::memset(&stSiParams, 0, sizeof stSiParams);
    stSiParams.u16SizeofStructure = sizeof stSiParams;
    stSiParams.eSrcInput = eSrcInput;
    QZ_U32 ok = judge(__func__, __LINE__, "QZ_SI_Open(&stSiParams,&hSiHandle)", QZ_SI_Open(&stSiParams, &hSiHandle));
    // The old parser is dealt with only after the new open has succeeded, so a failed open leaves
    // the slot as it was. If the open hands back the handle already held there, it is not closed,
    // since that would close the parser being stored.
    if (ok) {
        // A parser held in the slot would otherwise stay open with no way to reach it.
        if (_hSiOpen[u32Slot] != QZ_INVALID_HANDLE && _hSiOpen[u32Slot] != hSiHandle) QZ_SI_Close(_hSiOpen[u32Slot]);
        _hSiOpen[u32Slot] = hSiHandle;
    }
    return ok;
}

QZ_U32 QZ_DEMO_SCRIPT_SI_Close(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Slot) {
    if (!slot_ok(u32Slot, __func__, __LINE__)) return 0;
    return tables().close(__func__, __LINE__, u32Slot, eHandleType, {false, qz_demo_family::InvalidClose::Error},
                          QZ_SI_Close, "QZ_SI_Close(hSiHandle) return FALSE!!\n");
}

// Needs no slot or handle: the check works on the data record and the sync record alone. The
// offset and packet size are the caller's starting values, and the sync record is dropped on
// return, so only the verdict comes back.
QZ_U32 QZ_DEMO_SCRIPT_SI_CheckTsSync(QZ_U8 u8Data, QZ_U32 u32DataLen, QZ_U32 u32Timeout, QZ_U32 u32FirstSyncOffset,
                                     QZ_U8 u8PacketSize) {
    QZ_U8 data[1] = {u8Data};
    QZ_SI_ParseData_t stParseData = one_byte(data, u32DataLen, u32Timeout);
    QZ_SI_TsSyncInfo_t stTsSyncInfo;
    std::memset(&stTsSyncInfo, 0, sizeof stTsSyncInfo);
    stTsSyncInfo.u32FirstSyncOffset = u32FirstSyncOffset;
    stTsSyncInfo.u8PacketSize = u8PacketSize;
    return judge(__func__, __LINE__, "QZ_SI_CheckTsSync(&stParseData,&stTsSyncInfo)",
                 QZ_SI_CheckTsSync(&stParseData, &stTsSyncInfo));
}

QZ_U32 QZ_DEMO_SCRIPT_SI_ResyncTs(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Slot, QZ_U32 u32Timeout,
                                  QZ_U8 u8PacketSize) {
    if (!slot_ok(u32Slot, __func__, __LINE__)) return 0;
    QZ_HANDLE hSiHandle = chosen(eHandleType, u32Slot, __func__, __LINE__);
    QZ_SI_ResyncTs_t stResyncTs;
    std::memset(&stResyncTs, 0, sizeof stResyncTs);
    stResyncTs.u32Timeout = u32Timeout;
    stResyncTs.u8PacketSize = u8PacketSize;
    return judge(__func__, __LINE__, "QZ_SI_ResyncTs(hSiHandle,&stResyncTs)", QZ_SI_ResyncTs(hSiHandle, &stResyncTs));
}

QZ_U32 QZ_DEMO_SCRIPT_SI_ResetParser(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Slot) {
    if (!slot_ok(u32Slot, __func__, __LINE__)) return 0;
    QZ_HANDLE hSiHandle = chosen(eHandleType, u32Slot, __func__, __LINE__);
    return judge(__func__, __LINE__, "QZ_SI_ResetParser(hSiHandle)", QZ_SI_ResetParser(hSiHandle));
}

QZ_U32 QZ_DEMO_SCRIPT_SI_Parse(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Slot, QZ_U8 u8Data,
                               QZ_U32 u32DataLen, QZ_U32 u32Timeout) {
    if (!slot_ok(u32Slot, __func__, __LINE__)) return 0;
    QZ_HANDLE hSiHandle = chosen(eHandleType, u32Slot, __func__, __LINE__);
    // Lives on the stack for the whole call, which is long enough because stParseData points into
    // it until judge returns.
    QZ_U8 data[1] = {u8Data};
    QZ_SI_ParseData_t stParseData = one_byte(data, u32DataLen, u32Timeout);
    return judge(__func__, __LINE__, "QZ_SI_Parse(hSiHandle,&stParseData)", QZ_SI_Parse(hSiHandle, &stParseData));
}

QZ_U32 QZ_DEMO_SCRIPT_SI_GetStreamInfo(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Slot) {
    if (!slot_ok(u32Slot, __func__, __LINE__)) return 0;
    QZ_HANDLE hSiHandle = chosen(eHandleType, u32Slot, __func__, __LINE__);
    // Receives the parser's answer and is then discarded. The command tests the call and does not
    // show the stream information.
    QZ_SI_StreamInfo_t stStreamInfo;
    std::memset(&stStreamInfo, 0, sizeof stStreamInfo);
    return judge(__func__, __LINE__, "QZ_SI_GetStreamInfo(hSiHandle,&stStreamInfo)",
                 QZ_SI_GetStreamInfo(hSiHandle, &stStreamInfo));
}

QZ_U32 QZ_DEMO_SCRIPT_SI_VideoStreamType2CodecType(QZ_U8 u8StreamType, QZ_BOOL bHDMV, QZ_VIDEO_CodecType_e eCodec) {
    // Filled by position, so the stream type and the HDMV flag must stay in the member order of
    // QZ_SI_StreamType_t.
    QZ_SI_StreamType_t stVidStrmType{u8StreamType, bHDMV};
    // A separate QZ_U32 gives the converter something to write to. The caller's codec is its
    // initial content, and the value after the call is not returned.
    QZ_U32 eVideoCodec = static_cast<QZ_U32>(eCodec);
    return judge(__func__, __LINE__, "QZ_SI_VideoStreamType2CodecType(&stVidStrmType,&eVideoCodec)",
                 QZ_SI_VideoStreamType2CodecType(&stVidStrmType, &eVideoCodec));
}

QZ_U32 QZ_DEMO_SCRIPT_SI_AudioStreamType2CodecType(QZ_U8 u8StreamType, QZ_BOOL bHDMV, QZ_AUDIO_CodecType_e eCodec) {
    QZ_SI_StreamType_t stAudStrmType{u8StreamType, bHDMV};
    QZ_U32 eAudioCodec = static_cast<QZ_U32>(eCodec);
    return judge(__func__, __LINE__, "QZ_SI_AudioStreamType2CodecType(&stAudStrmType,&eAudioCodec)",
                 QZ_SI_AudioStreamType2CodecType(&stAudStrmType, &eAudioCodec));
}

QZ_U32 QZ_DEMO_SCRIPT_SI_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel) {
    return judge(__func__, __LINE__, "QZ_SI_SetDebug(QZ_DBG_CMD_SET_LEVEL ,eDbgLevel)",
                 QZ_SI_SetDebug(QZ_DBG_CMD_SET_LEVEL, eDbgLevel));
}

QZ_U32 QZ_DEMO_SCRIPT_SI_DupHandle(QZ_U32 u32Slot, QZ_BOOL bStrongRef) {
    if (!slot_ok(u32Slot, __func__, __LINE__)) return 0;
    // The source is the slot's open entry, so unlike the other slot commands this one takes no
    // handle type. The lambda reads that entry when take runs it, and the new handle goes to the
    // address take supplies.
    return tables().take(
        __func__, __LINE__, &_hSiDup[u32Slot], &_hSiDupCnt[u32Slot],
        [&](QZ_HANDLE* out) { return QZ_SI_DupHandle(_hSiOpen[u32Slot], bStrongRef, out); },
        "QZ_SI_DupHandle(_hSiOpen[u32SiPath], bStrongRef, &(_hSiDup[u32SiPath]))", true);
}

QZ_U32 QZ_DEMO_SCRIPT_SI_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel) {
    // tables() holds the address of this variable, so the new level reaches it without rebuilding
    // the tables. This is the demo's own level; the parser's is set by
    // QZ_DEMO_SCRIPT_SI_SetDebugLevel.
    _u8SiDemoDbgLevel = static_cast<QZ_U8>(eLevel);
    blk::demo_level_set(_u8SiDemoDbgLevel, __func__, __LINE__);
    return 1;
}
