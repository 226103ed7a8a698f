// Descrambler console commands: one API call each on a handle of the two-slot tables.
#include <cstdio>
#include <cstring>

#include "qz_demo_dmx.h"
#include "qz_demo_dsc.h"

namespace blk = qz_demo_blocks;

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

const char kTag[] = "qz_demo_dsc";
constexpr QZ_U32 kSlots = 2;

QZ_HANDLE* table_of(QZ_U32 type) {
    switch (type) {
        case E_QZ_DEMO_SCRIPT_HANDLE_OPEN: return _hDscOpen;
        case E_QZ_DEMO_SCRIPT_HANDLE_GET: return _hDscGet;
        case E_QZ_DEMO_SCRIPT_HANDLE_DUP: return _hDscDup;
        default: return nullptr;
    }
}

bool slot_ok(QZ_U32 slot, const char* fn, int line) {
    if (slot < kSlots) return true;
    blk::err_text(_u8DscDemoDbgLevel, fn, line, "Error: slot out of range!!!\n");
    return false;
}

QZ_HANDLE chosen(QZ_U32 type, QZ_U32 slot, const char* fn, int line) {
    QZ_HANDLE* t = table_of(type);
    QZ_HANDLE h = t ? t[slot] : QZ_INVALID_HANDLE;
    if (!t) blk::verdict(false, kTag, line, fn);
    blk::dump_handle(_u8DscDemoDbgLevel, slot, type, h);
    return h;
}

QZ_U32 judge(const char* fn, int line, const char* call, QZ_RESULT r) {
    if (r == QZ_OK || r == QZ_ERR_NOT_SUPPORT) {
        blk::pass(_u8DscDemoDbgLevel, fn, line);
        return 1;
    }
    blk::err_call(_u8DscDemoDbgLevel, fn, line, call, r);
    return 0;
}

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

QZ_DSC_ConnectParams_t pid_params(QZ_U16 pid) {
    QZ_DSC_ConnectParams_t p;
    std::memset(&p, 0, sizeof p);
    p.u16Pid = pid;
    return p;
}

struct KeyTexts {
    const char* odd_title;
    const char* even_title;
    const char* odd_fail;
    const char* even_fail;
    QZ_RESULT (*call)(QZ_HANDLE, const QZ_DSC_KeyInfo_t*);
};

QZ_U32 set_pair(const char* fn, QZ_U32 type, QZ_U32 slot, const char* odd, const char* even, QZ_U32 len,
                QZ_U8* odd_buf, QZ_U8* even_buf, QZ_U32* stored_len, const KeyTexts& t) {
    if (!slot_ok(slot, fn, __LINE__)) return 0;
    QZ_HANDLE h = chosen(type, slot, fn, __LINE__);
    if (!odd && !even) {
        errf(fn, __LINE__, "Error: %s(0x%x, 0x%x) got invalid parameters!!!\n", fn, 0, 0);
        return 0;
    }
    *stored_len = len;
    if (len > 16) {
        errf(fn, __LINE__, "Error: %s() got illegal key length = %d!!!\n", fn, len);
        return 0;
    }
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
        _QZ_DEMO_DSC_HexStrToBytes(s.buf, s.text, 16);
        blk::info_text(_u8DscDemoDbgLevel, fn, __LINE__, s.title);
        for (QZ_U32 i = 0; i < len; ++i) infof(fn, __LINE__, "%02x ", s.buf[i]);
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
    if (result) blk::pass(_u8DscDemoDbgLevel, fn, __LINE__);
    return result;
}

}  // namespace

void QZ_DEMO_SCRIPT_DSC_VariableInit(void) {
    for (QZ_U32 i = 0; i < kSlots; ++i) {
        _hDscOpen[i] = _hDscGet[i] = _hDscDup[i] = QZ_INVALID_HANDLE;
        _hDscGetCnt[i] = _hDscDupCnt[i] = 0;
    }
}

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
    QZ_HANDLE hDscHandle = QZ_INVALID_HANDLE;
    QZ_U32 ok = judge(__func__, __LINE__, "QZ_DSC_Open(&stOpenParams,&hDscHandle)", QZ_DSC_Open(&stOpenParams, &hDscHandle));
    if (ok) {
        // The slot's earlier descrambler would otherwise stay open with no way to reach it.
        if (_hDscOpen[0] != QZ_INVALID_HANDLE) QZ_DSC_Close(_hDscOpen[0]);
        _hDscOpen[0] = hDscHandle;
    }
    return ok;
}

QZ_U32 QZ_DEMO_SCRIPT_DSC_DupHandle(QZ_U32 u32Slot, QZ_BOOL bStrongRef) {
    if (!slot_ok(u32Slot, __func__, __LINE__)) return 0;
    if (_hDscDup[u32Slot] == QZ_INVALID_HANDLE) {
        QZ_RESULT r = QZ_DSC_DupHandle(_hDscOpen[u32Slot], bStrongRef, &_hDscDup[u32Slot]);
        if (r != QZ_OK && r != QZ_ERR_NOT_SUPPORT) {
            _hDscDup[u32Slot] = QZ_INVALID_HANDLE;
            return judge(__func__, __LINE__,
                         "QZ_DSC_DupHandle(_hDscOpen[u32DscPath],bStrongRef, &(_hDscDup[u32DscPath]))", r);
        }
    }
    ++_hDscDupCnt[u32Slot];
    blk::pass(_u8DscDemoDbgLevel, __func__, __LINE__);
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_DSC_Close(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Slot) {
    if (!slot_ok(u32Slot, __func__, __LINE__)) return 0;
    QZ_HANDLE h = chosen(eHandleType, u32Slot, __func__, __LINE__);
    QZ_U32* counter = eHandleType == E_QZ_DEMO_SCRIPT_HANDLE_GET   ? &_hDscGetCnt[u32Slot]
                      : eHandleType == E_QZ_DEMO_SCRIPT_HANDLE_DUP ? &_hDscDupCnt[u32Slot]
                                                                   : nullptr;
    bool close = eHandleType == E_QZ_DEMO_SCRIPT_HANDLE_OPEN;
    if (counter) {
        // A counted close needs a reference to release.
        if (*counter == 0) {
            errf(__func__, __LINE__, "Error: %s() no reference left to close!!!\n", __func__);
            return 0;
        }
        close = --*counter == 0;
    }
    if (close) {
        QZ_RESULT r = QZ_DSC_Close(h);
        if (r != QZ_OK && r != QZ_ERR_NOT_SUPPORT) return judge(__func__, __LINE__, "QZ_DSC_Close(hDscHandle)", r);
        table_of(eHandleType)[u32Slot] = QZ_INVALID_HANDLE;
    }
    blk::pass(_u8DscDemoDbgLevel, __func__, __LINE__);
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_DSC_Connect(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Slot, QZ_U16 u16Pid) {
    if (!slot_ok(u32Slot, __func__, __LINE__)) return 0;
    QZ_HANDLE h = chosen(eHandleType, u32Slot, __func__, __LINE__);
    QZ_DSC_ConnectParams_t stParams = pid_params(u16Pid);
    return judge(__func__, __LINE__, "QZ_DSC_Connect( hDscHandle, &stParams )", QZ_DSC_Connect(h, &stParams));
}

QZ_U32 QZ_DEMO_SCRIPT_DSC_Disconnect(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Slot, QZ_U16 u16Pid) {
    if (!slot_ok(u32Slot, __func__, __LINE__)) return 0;
    QZ_HANDLE h = chosen(eHandleType, u32Slot, __func__, __LINE__);
    QZ_DSC_ConnectParams_t stParams = pid_params(u16Pid);
    return judge(__func__, __LINE__, "QZ_DSC_Disconnect( hDscHandle, &stParams )", QZ_DSC_Disconnect(h, &stParams));
}

QZ_U32 QZ_DEMO_SCRIPT_DSC_SetCw(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Slot, const char* pszOdd,
                                const char* pszEven, QZ_U32 u32Len) {
    static const KeyTexts t{"Odd Key: ", "\nEven Key: ", "Error: %s() failed to call QZ_DSC_SetKey() setting odd key!!!\n",
                            "Error: %s() failed to call QZ_DSC_SetKey() setting even key!!!\n", QZ_DSC_SetKey};
    return set_pair(__func__, eHandleType, u32Slot, pszOdd, pszEven, u32Len, gau8DscOddCW, gau8DscEvenCW,
                    &gu32DscCwLen, t);
}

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
    if (pu8Key) std::memcpy(stKeyInfo.au8Key, pu8Key, sizeof stKeyInfo.au8Key);
    return judge(__func__, __LINE__, "QZ_DSC_SetKey( hDscHandle, &stKeyInfo )", QZ_DSC_SetKey(h, &stKeyInfo));
}

QZ_U32 QZ_DEMO_SCRIPT_DSC_SetAttr(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Slot,
                                  QZ_DSC_ParamType_e eParamType, QZ_U32 u32Value, QZ_U32 u32Len, const char* pszKey) {
    QZ_DSC_SystemKey_t stSystemKey;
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

QZ_U32 QZ_DEMO_SCRIPT_DSC_DumpInfo(QZ_U8 bAll) {
    return judge(__func__, __LINE__, "QZ_DSC_SetDebug(QZ_DBG_CMD_DUMP_INFO , (QZ_U32)bAll )",
                 QZ_DSC_SetDebug(QZ_DBG_CMD_DUMP_INFO, bAll));
}

QZ_U32 QZ_DEMO_SCRIPT_DSC_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel) {
    return judge(__func__, __LINE__, "QZ_DSC_SetDebug(QZ_DBG_CMD_SET_LEVEL , eDbgLevel )",
                 QZ_DSC_SetDebug(QZ_DBG_CMD_SET_LEVEL, eDbgLevel));
}

QZ_U32 QZ_DEMO_SCRIPT_DSC_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel) {
    _u8DscDemoDbgLevel = static_cast<QZ_U8>(eLevel);
    blk::demo_level_set(_u8DscDemoDbgLevel, __func__, __LINE__);
    return 1;
}
