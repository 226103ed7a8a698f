// Descrambler console commands: one API call each on a handle of the two-slot tables.
#include <cstdio>
#include <cstring>

#include "board/qz_demo_handle_family.h"
#include "qz_demo_dmx.h"
#include "qz_demo_dsc.h"

namespace blk = qz_demo_blocks;

// QZ_INVALID_HANDLE marks a free slot; Open relies on it to decide whether an earlier descrambler
// has to be closed first.
QZ_HANDLE _hDscOpen[2] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
QZ_HANDLE _hDscGet[2] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
QZ_HANDLE _hDscDup[2] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
QZ_U32 _hDscGetCnt[2];
QZ_U32 _hDscDupCnt[2];
QZ_U8 gau8DscOddIV[16];
QZ_U8 gau8DscEvenIV[16];
QZ_U8 gau8DscSystemKey[32];
QZ_U32 gu32DscIvLen = 0;

namespace {

// Must match the length of the handle and counter arrays above, because the tables receive the
// slot count separately from the arrays.
constexpr QZ_U32 kSlots = 2;

// Built on first use and then shared by the commands. It is given the address of the debug level,
// not its value at that moment.
const qz_demo_family::Tables& tables() {
    static const qz_demo_family::Tables t{"qz_demo_dsc", &_u8DscDemoDbgLevel, kSlots, _hDscOpen, _hDscGet, _hDscDup,
                                          nullptr, _hDscGetCnt, _hDscDupCnt};
    return t;
}
bool slot_ok(QZ_U32 slot, const char* fn, int line) { return tables().slot_ok(slot, fn, line); }
// Takes the type before the slot, as the commands do, while the table method wants the slot first.
// Both are plain QZ_U32 here, so a swap would compile without complaint.
QZ_HANDLE chosen(QZ_U32 type, QZ_U32 slot, const char* fn, int line) { return tables().chosen(slot, type, fn, line); }
QZ_U32 judge(const char* fn, int line, const char* call, QZ_RESULT r) { return tables().judge(fn, line, call, r); }

// Formats into 256 bytes; snprintf cuts longer text and still terminates it.
template <class... A>
void errf(const char* fn, int line, const char* format, A... args) {
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    blk::err_text(_u8DscDemoDbgLevel, fn, line, text);
}

template <class... A>
void infof(const char* fn, int line, const char* format, A... args) {
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    blk::info_text(_u8DscDemoDbgLevel, fn, line, text);
}

// Connect and Disconnect both build their record here, with every field except the PID at zero.
QZ_DSC_ConnectParams_t pid_params(QZ_U16 pid) {
    QZ_DSC_ConnectParams_t p;
    std::memset(&p, 0, sizeof p);
    p.u16Pid = pid;
    return p;
}

// Holds what differs between setting control words and setting IVs, so that set_pair can serve
// both. The two fail texts are used as formats with the function name as sole argument, so they
// need exactly one %s; the titles are printed as they stand.
struct KeyTexts {
    const char* odd_title;
    const char* even_title;
    const char* odd_fail;
    const char* even_fail;
    QZ_RESULT (*call)(QZ_HANDLE, const QZ_DSC_KeyInfo_t*);
};

// Converts the hex texts into the caller's buffers and sends the odd side, then the even side,
// through t.call. A failing side does not stop the other one, but it makes the result 0, so a 0
// can still mean that one of the two keys was set.
QZ_U32 set_pair(const char* fn, QZ_U32 type, QZ_U32 slot, const char* odd, const char* even, QZ_U32 len,
                QZ_U8* odd_buf, QZ_U8* even_buf, QZ_U32* stored_len, const KeyTexts& t) {
    if (!slot_ok(slot, fn, __LINE__)) return 0;
    QZ_HANDLE h = chosen(type, slot, fn, __LINE__);
    // One missing side is fine and is skipped below; a call with neither has nothing to set.
    if (!odd && !even) {
        errf(fn, __LINE__, "Error: %s(0x%x, 0x%x) got invalid parameters!!!\n", fn, 0, 0);
        return 0;
    }
    *stored_len = len;
    // 16 is the size of both buffers. The check has to stay ahead of the print loop and the
    // memcpy, which read len bytes from them.
    if (len > 16) {
        errf(fn, __LINE__, "Error: %s() got illegal key length = %d!!!\n", fn, len);
        return 0;
    }
    // Hex text shorter than the length leaves zeros at the end: 8 bytes of text with a length of
    // 16 give a key of those 8 bytes and 8 zeros.
    std::memset(odd_buf, 0, 16);
    std::memset(even_buf, 0, 16);
    QZ_U32 result = 1;
    struct Side {
        const char* text;
        QZ_U8* buf;
        QZ_U32 parity;
        const char* title;
        const char* fail;
    } sides[2] = {{odd, odd_buf, E_QZ_DSC_KEY_ODD, t.odd_title, t.odd_fail},
                  {even, even_buf, E_QZ_DSC_KEY_EVEN, t.even_title, t.even_fail}};
    for (const Side& s : sides) {
        if (!s.text) continue;
        // Conversion is bounded by the buffer, not by len. With 32 hex digits and a length of 8,
        // the buffer holds 16 bytes but only the first 8 go into the key record.
        _QZ_DEMO_DSC_HexStrToBytes(s.buf, s.text, 16);
        blk::info_text(_u8DscDemoDbgLevel, fn, __LINE__, s.title);
        for (QZ_U32 i = 0; i < len; ++i) infof(fn, __LINE__, "%02x ", s.buf[i]);
        // A fresh zeroed record for each side keeps odd key bytes out of the even key.
        QZ_DSC_KeyInfo_t k;
        std::memset(&k, 0, sizeof k);
        k.eParity = s.parity;
        k.u32KeyLen = len;
        std::memcpy(k.au8Key, s.buf, len);
        if (t.call(h, &k) != QZ_OK) {  // only 0 counts here
            result = 0;
            errf(fn, __LINE__, s.fail, fn);
        }
    }
    // The pass line appears only if no given side failed; the error lines were already printed in
    // the loop.
    if (result) blk::pass(_u8DscDemoDbgLevel, fn, __LINE__);
    return result;
}

}  // namespace

void QZ_DEMO_SCRIPT_DSC_VariableInit(void) { tables().reset(); }

QZ_U32 QZ_DEMO_SCRIPT_DSC_Init(void) {
    QZ_DSC_InitParams_t stDscInitParams;
    std::memset(&stDscInitParams, 0, sizeof stDscInitParams);
    stDscInitParams.u16SizeofStructure = sizeof stDscInitParams;
    return judge(__func__, __LINE__, "QZ_DSC_Init(&stDscInitParams)", QZ_DSC_Init(&stDscInitParams));
}

QZ_U32 QZ_DEMO_SCRIPT_DSC_DeInit(void) { return judge(__func__, __LINE__, "QZ_DSC_DeInit()", QZ_DSC_DeInit()); }

QZ_U32 QZ_DEMO_SCRIPT_DSC_Open(QZ_U32 u32Value, QZ_U8 u8Algo, QZ_U32 u32DmxPath) {
    QZ_DSC_OpenParams_t stOpenParams;
    std::memset(&stOpenParams, 0, sizeof stOpenParams);
    stOpenParams.u16SizeofStructure = sizeof stOpenParams;
    stOpenParams.u32Param = u32Value;
    stOpenParams.eDscAlgo = u8Algo;
    stOpenParams.u32DmxPath = QZ_DEMO_SCRIPT_DMX_PathMapVal(u32DmxPath);
    // The new handle stays local until the open has succeeded, so a failure cannot overwrite a
    // working slot.
    QZ_HANDLE hDscHandle = QZ_INVALID_HANDLE;
    QZ_U32 ok = judge(__func__, __LINE__, "QZ_DSC_Open(&stOpenParams,&hDscHandle)", QZ_DSC_Open(&stOpenParams, &hDscHandle));
    if (ok) {
        // The slot's earlier descrambler would otherwise stay open with no way to reach it.
        if (_hDscOpen[0] != QZ_INVALID_HANDLE) QZ_DSC_Close(_hDscOpen[0]);
        _hDscOpen[0] = hDscHandle;
    }
    return ok;
}

// The slot is checked first because the addresses of its handle and counter are formed from it.
// The lambda leaves the API call to take(), which gets those two addresses along with it.
QZ_U32 QZ_DEMO_SCRIPT_DSC_DupHandle(QZ_U32 u32Slot, QZ_BOOL bStrongRef) {
    if (!slot_ok(u32Slot, __func__, __LINE__)) return 0;
    return tables().take(
        __func__, __LINE__, &_hDscDup[u32Slot], &_hDscDupCnt[u32Slot],
        [&](QZ_HANDLE* out) { return QZ_DSC_DupHandle(_hDscOpen[u32Slot], bStrongRef, out); },
        "QZ_DSC_DupHandle(_hDscOpen[u32DscPath],bStrongRef, &(_hDscDup[u32DscPath]))", true);
}

QZ_U32 QZ_DEMO_SCRIPT_DSC_Close(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Slot) {
    if (!slot_ok(u32Slot, __func__, __LINE__)) return 0;
    // Types 1 and 2 count down and close at their last reference; a counter of 0 is refused.
    return tables().close(__func__, __LINE__, u32Slot, eHandleType, {false, qz_demo_family::InvalidClose::Error},
                          QZ_DSC_Close, "QZ_DSC_Close(hDscHandle) return FALSE!!\n");
}

QZ_U32 QZ_DEMO_SCRIPT_DSC_Connect(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Slot, QZ_U16 u16Pid) {
    if (!slot_ok(u32Slot, __func__, __LINE__)) return 0;
    QZ_HANDLE h = chosen(eHandleType, u32Slot, __func__, __LINE__);
    QZ_DSC_ConnectParams_t stParams = pid_params(u16Pid);
    return judge(__func__, __LINE__, "QZ_DSC_Connect( hDscHandle, &stParams )", QZ_DSC_Connect(h, &stParams));
}

// Nothing remembers which PIDs were connected, so the caller has to pass the PID again.
QZ_U32 QZ_DEMO_SCRIPT_DSC_Disconnect(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Slot, QZ_U16 u16Pid) {
    if (!slot_ok(u32Slot, __func__, __LINE__)) return 0;
    QZ_HANDLE h = chosen(eHandleType, u32Slot, __func__, __LINE__);
    QZ_DSC_ConnectParams_t stParams = pid_params(u16Pid);
    return judge(__func__, __LINE__, "QZ_DSC_Disconnect( hDscHandle, &stParams )", QZ_DSC_Disconnect(h, &stParams));
}

QZ_U32 QZ_DEMO_SCRIPT_DSC_SetCw(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Slot, const char* pszOdd,
                                const char* pszEven, QZ_U32 u32Len) {
    // The newline that opens the even title ends the row of odd key bytes, which set_pair prints
    // without a line break.
    static const KeyTexts t{"Odd Key: ", "\nEven Key: ", "Error: %s() failed to call QZ_DSC_SetKey() setting odd key!!!\n",
                            "Error: %s() failed to call QZ_DSC_SetKey() setting even key!!!\n", QZ_DSC_SetKey};
    return set_pair(__func__, eHandleType, u32Slot, pszOdd, pszEven, u32Len, gau8DscOddCW, gau8DscEvenCW,
                    &gu32DscCwLen, t);
}

// Same path as SetCw, but with its own buffers, length and API call, so setting IVs leaves the
// stored control words alone.
QZ_U32 QZ_DEMO_SCRIPT_DSC_SetIv(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Slot, const char* pszOdd,
                                const char* pszEven, QZ_U32 u32Len) {
    static const KeyTexts t{"Odd Iv: ", "\nEven Iv: ", "Error: %s() failed to call QZ_DSC_SetIv() setting odd Iv!!!\n",
                            "Error: %s() failed to call QZ_DSC_SetIv() setting even Iv!!!\n", QZ_DSC_SetIv};
    return set_pair(__func__, eHandleType, u32Slot, pszOdd, pszEven, u32Len, gau8DscOddIV, gau8DscEvenIV,
                    &gu32DscIvLen, t);
}

QZ_U32 QZ_DEMO_SCRIPT_DSC_SetKey(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Slot, QZ_U32 u32Parity,
                                 QZ_U32 u32Len, const QZ_U8* pu8Key) {
    if (!slot_ok(u32Slot, __func__, __LINE__)) return 0;
    QZ_HANDLE h = chosen(eHandleType, u32Slot, __func__, __LINE__);
    QZ_DSC_KeyInfo_t stKeyInfo;
    std::memset(&stKeyInfo, 0, sizeof stKeyInfo);
    stKeyInfo.eParity = u32Parity;
    stKeyInfo.u32KeyLen = u32Len;
    // Without key data the record keeps its zeros and the call still goes out with the given
    // length.
    if (pu8Key) std::memcpy(stKeyInfo.au8Key, pu8Key, sizeof stKeyInfo.au8Key);
    return judge(__func__, __LINE__, "QZ_DSC_SetKey( hDscHandle, &stKeyInfo )", QZ_DSC_SetKey(h, &stKeyInfo));
}

QZ_U32 QZ_DEMO_SCRIPT_DSC_SetAttr(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Slot,
                                  QZ_DSC_ParamType_e eParamType, QZ_U32 u32Value, QZ_U32 u32Len, const char* pszKey) {
    // Declared out here, not in the branch that fills it, because its address is handed to
    // QZ_DSC_SetAttr after that branch has ended.
    QZ_DSC_SystemKey_t stSystemKey;
    // For ordinary parameters the number itself travels in the pointer-sized argument; for the
    // system key it is replaced by the address of the record.
    QZ_VIRT pUsrParam = u32Value;
    if (eParamType == E_QZ_DSC_PARAM_SYSTEM_KEY) {
        if (!pszKey) return 0;
        std::memset(gau8DscSystemKey, 0, sizeof gau8DscSystemKey);
        _QZ_DEMO_DSC_HexStrToBytes(gau8DscSystemKey, pszKey, sizeof gau8DscSystemKey);
        std::memset(&stSystemKey, 0, sizeof stSystemKey);
        stSystemKey.u32KeyLen = u32Len;
        // The record holds 32 key bytes: a longer length copies no more (and the API refuses it).
        std::memcpy(stSystemKey.au8Key, gau8DscSystemKey, u32Len < 32 ? u32Len : 32);
        pUsrParam = reinterpret_cast<QZ_VIRT>(&stSystemKey);
    }
    if (!slot_ok(u32Slot, __func__, __LINE__)) return 0;
    QZ_HANDLE h = chosen(eHandleType, u32Slot, __func__, __LINE__);
    return judge(__func__, __LINE__, "QZ_DSC_SetAttr(hDscHandle, eParamType, pUsrParam)",
                 QZ_DSC_SetAttr(h, eParamType, pUsrParam));
}

// Like the level command below, this acts on the descrambler module as a whole and needs neither
// slot nor handle.
QZ_U32 QZ_DEMO_SCRIPT_DSC_DumpInfo(QZ_U8 bAll) {
    return judge(__func__, __LINE__, "QZ_DSC_SetDebug(QZ_DBG_CMD_DUMP_INFO , (QZ_U32)bAll )",
                 QZ_DSC_SetDebug(QZ_DBG_CMD_DUMP_INFO, bAll));
}

QZ_U32 QZ_DEMO_SCRIPT_DSC_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel) {
    return judge(__func__, __LINE__, "QZ_DSC_SetDebug(QZ_DBG_CMD_SET_LEVEL , eDbgLevel )",
                 QZ_DSC_SetDebug(QZ_DBG_CMD_SET_LEVEL, eDbgLevel));
}

// Changes how much these demo commands print, whereas SetDebugLevel above changes the descrambler
// module's own level. The new value is stored first, so the confirmation is already printed under
// it.
QZ_U32 QZ_DEMO_SCRIPT_DSC_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel) {
    _u8DscDemoDbgLevel = static_cast<QZ_U8>(eLevel);
    blk::demo_level_set(_u8DscDemoDbgLevel, __func__, __LINE__);
    return 1;
}
