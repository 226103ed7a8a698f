// CI-module console commands.
#include "board/qz_demo_pcmcia.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "board/qz_demo_handle_family.h"

namespace blk = qz_demo_blocks;

QZ_U8 _u8PcmciaDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
QZ_HANDLE _hPCMCIAOpen[1];
QZ_HANDLE _hPCMCIAGet[1];
QZ_HANDLE _hPCMCIADup[1];
QZ_PCMCIA_Info_t _stInfo;
QZ_U8 _pau8RDataBuf[256];
QZ_U16 _u16InfoLen;

const QZ_U8 au1MsgXmt[6][20] = {
    {5, 0x01, 0x00, 0x82, 0x01, 0x01},
    {5, 0x01, 0x00, 0xA0, 0x01, 0x01},
    {5, 0x01, 0x00, 0x81, 0x01, 0x01},
    {14, 0x01, 0x00, 0xA0, 0x0A, 0x01, 0x92, 0x07, 0x00, 0x00, 0x01, 0x00, 0x41, 0x00, 0x01},
    {13, 0x01, 0x00, 0xA0, 0x09, 0x01, 0x90, 0x02, 0x00, 0x01, 0x9F, 0x80, 0x10, 0x00},
    {5, 0x01, 0x00, 0x81, 0x01, 0x01},
};

namespace {
const char kTag[] = "qz_demo_pcmcia";
const QZ_U8 kExpectedTag[6] = {0x83, 0x80, 0xA0, 0x80, 0x80, 0xA0};
QZ_U8 _u8ExchangeBuf[256];
QZ_U32 _u32PCMCIAGetCnt[1];
QZ_U32 _u32PCMCIADupCnt[1];

const qz_demo_family::Tables& tables() {
    static const qz_demo_family::Tables t{kTag,       &_u8PcmciaDemoDbgLevel, 1,          _hPCMCIAOpen, _hPCMCIAGet,
                                          _hPCMCIADup, nullptr,               _u32PCMCIAGetCnt, _u32PCMCIADupCnt};
    return t;
}
constexpr qz_demo_family::CloseRule kClose{false, qz_demo_family::InvalidClose::Error};

QZ_HANDLE handle(QZ_U32 type, const char* fn, int line) { return tables().chosen(0, type, fn, line); }

void err_line(const char* fn, int line, const char* text) {
    blk::err_text(_u8PcmciaDemoDbgLevel, fn, line, text);
}

void info_line(const char* fn, int line, const char* text) { blk::info_text(_u8PcmciaDemoDbgLevel, fn, line, text); }
}  // namespace

void QZ_DEMO_SCRIPT_PCMCIA_VariableInit(void) {
    tables().reset();
    std::memset(&_stInfo, 0, sizeof _stInfo);
    std::memset(_pau8RDataBuf, 0, sizeof _pau8RDataBuf);
    _u16InfoLen = 0;
}

QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_Init(QZ_BOOL bHighActiveTrigger) {
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PCMCIA_Init(bHighActiveTrigger)", QZ_PCMCIA_Init(bHighActiveTrigger));
}

QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_DeInit(void) {
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PCMCIA_DeInit()", QZ_PCMCIA_DeInit());
}

QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_Open(QZ_U32 u32Index, QZ_PCMCIA_Module_e eModule) {
    if (!tables().slot_ok(u32Index, __FUNCTION__, __LINE__)) return 0;
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PCMCIA_Open(&_hPCMCIAOpen[u32Index], eModule)",
                          QZ_PCMCIA_Open(&_hPCMCIAOpen[u32Index], eModule));
}

QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_Close(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    if (!tables().slot_ok(u32Index, __FUNCTION__, __LINE__)) return 0;
    return tables().close(__FUNCTION__, __LINE__, u32Index, eHandleType, kClose,
                          [](QZ_HANDLE h) { return QZ_PCMCIA_Close(h); });
}

QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_GetHandle(QZ_U32 u32Index) {
    if (!tables().slot_ok(u32Index, __FUNCTION__, __LINE__)) return 0;
    if (_hPCMCIAGet[u32Index] == QZ_INVALID_HANDLE) {
        info_line(__FUNCTION__, __LINE__, "Not Support");
        return 0;
    }
    ++_u32PCMCIAGetCnt[u32Index];
    blk::pass(_u8PcmciaDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_DupHandle(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_BOOL bStrongRef) {
    if (!tables().slot_ok(u32Index, __FUNCTION__, __LINE__)) return 0;
    QZ_HANDLE hPcmcia = handle(eHandleType, __FUNCTION__, __LINE__);
    return tables().take(
        __FUNCTION__, __LINE__, &_hPCMCIADup[u32Index], &_u32PCMCIADupCnt[u32Index],
        [hPcmcia, bStrongRef](QZ_HANDLE* slot) { return QZ_PCMCIA_DupHandle(hPcmcia, bStrongRef, slot); },
        "QZ_PCMCIA_DupHandle(hPcmcia, bStrongRef, &_hPCMCIADup[u32Index])", true);
}

QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_Detect(QZ_U32, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    QZ_HANDLE hPcmcia = handle(eHandleType, __FUNCTION__, __LINE__);
    QZ_BOOL bDetect = 0;
    QZ_RESULT r = QZ_PCMCIA_Detect(hPcmcia, &bDetect);
    if (r == QZ_OK) {
        char text[32];
        std::snprintf(text, sizeof text, "bDetect:%d\n", bDetect);
        info_line(__FUNCTION__, __LINE__, text);
    }
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PCMCIA_Detect(hPcmcia, &bDetect)", r);
}

QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_Interrupt(QZ_U32, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_BOOL bEnable) {
    QZ_HANDLE hPcmcia = handle(eHandleType, __FUNCTION__, __LINE__);
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PCMCIA_Enable_Interrupt(hPcmcia, bEnable)",
                          QZ_PCMCIA_Enable_Interrupt(hPcmcia, bEnable));
}

QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_CheckDataAvailable(QZ_U32, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    QZ_HANDLE hPcmcia = handle(eHandleType, __FUNCTION__, __LINE__);
    QZ_BOOL bAvailable = 0;
    QZ_RESULT r = QZ_PCMCIA_CheckDataAvailable(hPcmcia, &bAvailable);
    if (r == QZ_OK) {
        char text[32];
        std::snprintf(text, sizeof text, "bAvailable:%d\n", bAvailable);
        info_line(__FUNCTION__, __LINE__, text);
    }
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PCMCIA_CheckDataAvailable(hPcmcia, &bAvailable)", r);
}

QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_NegotiateBufferSize(QZ_U32, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    QZ_HANDLE hPcmcia = handle(eHandleType, __FUNCTION__, __LINE__);
    QZ_RESULT r = QZ_PCMCIA_NegotiateBufferSize(hPcmcia, &_stInfo, &_u16InfoLen);
    if (r == QZ_OK) {
        char text[32];
        std::snprintf(text, sizeof text, "_u16InfoLen:%d\n", _u16InfoLen);
        info_line(__FUNCTION__, __LINE__, text);
        if (_u16InfoLen == 0) {
            err_line(__FUNCTION__, __LINE__, "Read Ret Len:0\n");
            return 0;
        }
    }
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PCMCIA_NegotiateBufferSize(hPcmcia, &_stInfo,&_u16InfoLen)", r);
}

QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_WriteBufferSize(QZ_U32, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    QZ_HANDLE hPcmcia = handle(eHandleType, __FUNCTION__, __LINE__);
    if (_u16InfoLen == 0) {
        err_line(__FUNCTION__, __LINE__, "Len Err:0\n");
        return 0;
    }
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PCMCIA_WriteBufferSize(hPcmcia, _u16InfoLen)",
                          QZ_PCMCIA_WriteBufferSize(hPcmcia, _u16InfoLen));
}

// The CIS image holds 256 bytes: a longer negotiated length is not handed to the parser.
QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_ParseAttribMem(QZ_U32, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    QZ_HANDLE hPcmcia = handle(eHandleType, __FUNCTION__, __LINE__);
    QZ_U16 len = _u16InfoLen > sizeof _pau8RDataBuf ? sizeof _pau8RDataBuf : _u16InfoLen;
    return tables().judge(__FUNCTION__, __LINE__,
                          "QZ_PCMCIA_ParseAttribMem(hPcmcia, _pau8RDataBuf, _u16InfoLen, &_stInfo)",
                          QZ_PCMCIA_ParseAttribMem(hPcmcia, _pau8RDataBuf, len, &_stInfo));
}

QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_ReadAttribMem(QZ_U32, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U16 u16SPos,
                                           QZ_U16 u16Count) {
    QZ_HANDLE hPcmcia = handle(eHandleType, __FUNCTION__, __LINE__);
    char text[32];
    std::snprintf(text, sizeof text, "%d, %d\n", u16SPos, u16Count);
    if (static_cast<QZ_U32>(u16SPos) + u16Count > 256 || u16Count == 0) {
        err_line(__FUNCTION__, __LINE__, text);
        return 0;
    }
    info_line(__FUNCTION__, __LINE__, text);
    for (QZ_U32 a = u16SPos; a < static_cast<QZ_U32>(u16SPos) + u16Count && a <= 255; ++a) {
        QZ_RESULT r = QZ_PCMCIA_ReadAttribMem(hPcmcia, static_cast<QZ_U16>(a), &_pau8RDataBuf[a]);
        if (r != QZ_OK && r != QZ_ERR_NOT_SUPPORT) {
            blk::err_call(_u8PcmciaDemoDbgLevel, __FUNCTION__, __LINE__,
                          "QZ_PCMCIA_ReadAttribMem(hPcmcia, u16SPos, &_pau8RDataBuf[u16SPos])", r);
            return 0;
        }
    }
    blk::pass(_u8PcmciaDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_SwitchToIOMode(QZ_U32, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    QZ_HANDLE hPcmcia = handle(eHandleType, __FUNCTION__, __LINE__);
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PCMCIA_SwitchToIOMode(hPcmcia, &_stInfo)",
                          QZ_PCMCIA_SwitchToIOMode(hPcmcia, &_stInfo));
}

QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_ResetInterface(QZ_U32, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    QZ_HANDLE hPcmcia = handle(eHandleType, __FUNCTION__, __LINE__);
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PCMCIA_ResetInterface(hPcmcia)", QZ_PCMCIA_ResetInterface(hPcmcia));
}

QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_ResetHW(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    QZ_HANDLE hPcmcia = handle(eHandleType, __FUNCTION__, __LINE__);
    QZ_RESULT r = QZ_PCMCIA_ResetHW(hPcmcia);
    if (r != QZ_OK && r != QZ_ERR_NOT_SUPPORT) {
        blk::err_call(_u8PcmciaDemoDbgLevel, __FUNCTION__, __LINE__, "QZ_PCMCIA_ResetHW(hPcmcia)", r);
        return 0;
    }
    usleep(2000000);
    if (!QZ_DEMO_SCRIPT_PCMCIA_ReadAttribMem(u32Index, eHandleType, 0, 256)) {
        err_line(__FUNCTION__, __LINE__, "ERR");
        return 0;
    }
    if (_pau8RDataBuf[0] != 0x1D || _pau8RDataBuf[1] != 4) {
        err_line(__FUNCTION__, __LINE__, "[PCMCIA] CIS is NG!\r\n");
        return 0;
    }
    _u16InfoLen = 256;
    if (!QZ_DEMO_SCRIPT_PCMCIA_ParseAttribMem(u32Index, eHandleType) ||
        !QZ_DEMO_SCRIPT_PCMCIA_SwitchToIOMode(u32Index, eHandleType)) {
        err_line(__FUNCTION__, __LINE__, "ERR");
        return 0;
    }
    blk::pass(_u8PcmciaDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_ReadData(QZ_U32, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    QZ_HANDLE hPcmcia = handle(eHandleType, __FUNCTION__, __LINE__);
    QZ_U16 u16ReadLen = 0;
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PCMCIA_ReadData(hPcmcia, pau8ReadBuffer, u16BufLen, &u16ReadLen)",
                          QZ_PCMCIA_ReadData(hPcmcia, nullptr, 0, &u16ReadLen));
}

QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_WriteData(QZ_U32, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    QZ_HANDLE hPcmcia = handle(eHandleType, __FUNCTION__, __LINE__);
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PCMCIA_WriteData(hPcmcia, pu8WriteBuffer, u16DataLen)",
                          QZ_PCMCIA_WriteData(hPcmcia, nullptr, 0));
}

QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_ReadIOMem(QZ_U32, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    QZ_HANDLE hPcmcia = handle(eHandleType, __FUNCTION__, __LINE__);
    QZ_U8 u8Out = 0;
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PCMCIA_ReadIOMem(hPcmcia, u16Addr, pu8Out)",
                          QZ_PCMCIA_ReadIOMem(hPcmcia, 0, &u8Out));
}

QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_WriteIOMem(QZ_U32, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    QZ_HANDLE hPcmcia = handle(eHandleType, __FUNCTION__, __LINE__);
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PCMCIA_WriteIOMem(hPcmcia, u16Addr, u8Value)",
                          QZ_PCMCIA_WriteIOMem(hPcmcia, 0, 0));
}

QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_WriteAttribMem(QZ_U32, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    QZ_HANDLE hPcmcia = handle(eHandleType, __FUNCTION__, __LINE__);
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PCMCIA_WriteAttribMem(hPcmcia, u16Addr, u8Value)",
                          QZ_PCMCIA_WriteAttribMem(hPcmcia, 0, 0));
}

QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel) {
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PCMCIA_SetDebug(QZ_DBG_CMD_SET_LEVEL , eDbgLevel)",
                          QZ_PCMCIA_SetDebug(QZ_DBG_CMD_SET_LEVEL, eDbgLevel));
}

QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel) {
    _u8PcmciaDemoDbgLevel = static_cast<QZ_U8>(eLevel);
    blk::demo_level_set(_u8PcmciaDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}

// The console's handshake: at most ten sends, stops at the first short or wrong reply; FR is
// looked at before DA. A module that shows neither for 10 s fails the command.
QZ_U32 QZ_DEMO_SCRIPTS_PCMCIA_ExChange(QZ_U32, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    QZ_HANDLE hPcmcia = handle(eHandleType, __FUNCTION__, __LINE__);
    QZ_U32 sends = 0, good = 0;
    char text[160];
    const unsigned kIdleLimit = 10000;  // 1 ms apart: 10 s
    unsigned idle = 0;
    while (sends <= 9 && good <= 5) {
        QZ_U8 u8Status = 0;
        QZ_RESULT r = QZ_PCMCIA_ReadIOMem(hPcmcia, 0x01, &u8Status);
        if (r != QZ_OK && r != QZ_ERR_NOT_SUPPORT) {
            std::snprintf(text, sizeof text, "QZ_PCMCIA_ReadIOMem(hPcmcia, 0x01, &u8Status) return FALSE,return = %d!!\n",
                          static_cast<int>(r));
            err_line(__FUNCTION__, __LINE__, text);
            return 0;
        }
        if (good == 6) break;
        const QZ_U32 u32SendPos = good;
        if (u8Status & 0x40) {
            idle = 0;
            r = QZ_PCMCIA_WriteData(hPcmcia, &au1MsgXmt[u32SendPos][1], static_cast<QZ_U16>(au1MsgXmt[u32SendPos][0]));
            if (r != QZ_OK) {
                std::snprintf(text, sizeof text,
                              "QZ_PCMCIA_WriteData(hPcmcia , &au1MsgXmt[u32SendPos][1], "
                              "(QZ_U16)au1MsgXmt[u32SendPos][0]) return FALSE,return = %d!!\n",
                              static_cast<int>(r));
                err_line(__FUNCTION__, __LINE__, text);
                return 0;
            }
            ++sends;
            usleep(100000);
        } else if (u8Status & 0x80) {
            idle = 0;
            std::memset(_u8ExchangeBuf, 0, sizeof _u8ExchangeBuf);
            QZ_U16 cap = _u16InfoLen > sizeof _u8ExchangeBuf ? sizeof _u8ExchangeBuf : _u16InfoLen;
            QZ_U16 u16RetLen = 0;
            r = QZ_PCMCIA_ReadData(hPcmcia, _u8ExchangeBuf, cap, &u16RetLen);
            if (r != QZ_OK) {
                std::snprintf(text, sizeof text,
                              "QZ_PCMCIA_ReadData(hPcmcia ,&buf[0], _u16InfoLen , &u16RetLen) return FALSE,return = %d!!\n",
                              static_cast<int>(r));
                err_line(__FUNCTION__, __LINE__, text);
                return 0;
            }
            if (u16RetLen < 3 || _u8ExchangeBuf[2] != kExpectedTag[good]) {
                err_line(__FUNCTION__, __LINE__, "Return Data Status Fail\n");
                return 0;
            }
            std::snprintf(text, sizeof text, "ExChange:%d PASS\n", static_cast<int>(good));
            info_line(__FUNCTION__, __LINE__, text);
            ++good;
        } else if (++idle > kIdleLimit) {
            std::snprintf(text, sizeof text, "ExChange:%d Fail\n", static_cast<int>(good));
            err_line(__FUNCTION__, __LINE__, text);
            return 0;
        } else {
            usleep(1000);
        }
        if (good == 6) break;
    }
    if (good < 6) {
        std::snprintf(text, sizeof text, "ExChange:%d Fail\n", static_cast<int>(good));
        err_line(__FUNCTION__, __LINE__, text);
        return 0;
    }
    blk::pass(_u8PcmciaDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}
