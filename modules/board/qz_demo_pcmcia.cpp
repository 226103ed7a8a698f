// CI-module demo: the flow layer and the console commands.
#include "board/qz_demo_pcmcia.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "board/qz_demo_handle_family.h"

namespace blk = qz_demo_blocks;

// Level handed to each info, error and pass text of the console commands here. SetDemoDebugLevel
// changes it at run time, and tables() keeps its address rather than its value, so a change
// reaches the shared helpers without rebuilding the table.
QZ_U8 _u8PcmciaDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
// These three handle arrays have one slot each, so 0 is the one index that may be used. Commands
// that index them with the caller's number go through slot_ok first.
QZ_HANDLE _hPCMCIAOpen[1];
QZ_HANDLE _hPCMCIAGet[1];
QZ_HANDLE _hPCMCIADup[1];
QZ_PCMCIA_Info_t _stInfo;
// Image of the card's attribute memory, where the byte at card address a is stored at index a.
// ReadAttribMem fills it piecewise and ParseAttribMem consumes it from index 0.
QZ_U8 _pau8RDataBuf[256];
// Length shared between commands: NegotiateBufferSize writes it, ResetHW sets it to 256, and
// WriteBufferSize, ParseAttribMem and the exchange read it. The order in which the commands run
// therefore decides what the later ones work with.
QZ_U16 _u16InfoLen;

// Row i is the message of step i. Senders pass the address of element 1 and use element 0 as the
// length, so the length byte itself does not go to the module. The longest row has length 14 and
// fills 15 of the 20 elements; the rest are zero. A longer message needs the second dimension
// raised.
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
// Runs parallel to au1MsgXmt: entry i is compared with the third byte (buf[2]) of the reply at
// step i. Changing, adding or reordering a step means changing both tables, and also the step
// limits 5 and 6 written into the loops.
const QZ_U8 kExpectedTag[6] = {0x83, 0x80, 0xA0, 0x80, 0x80, 0xA0};
QZ_U32 _u32PCMCIAGetCnt[1];
QZ_U32 _u32PCMCIADupCnt[1];

// One table built on the first call and shared afterwards. It holds pointers to the global arrays
// and counters, so the generic helpers and the code below that indexes the arrays directly see the
// same state.
const qz_demo_family::Tables& tables() {
    static const qz_demo_family::Tables t{kTag,       &_u8PcmciaDemoDbgLevel, 1,          _hPCMCIAOpen, _hPCMCIAGet,
                                          _hPCMCIADup, nullptr,               _u32PCMCIAGetCnt, _u32PCMCIADupCnt};
    return t;
}
constexpr qz_demo_family::CloseRule kClose{false, qz_demo_family::InvalidClose::Error};

// Resolves the handle type for slot 0 whatever index the console gave. This is why most commands
// leave their index parameter unnamed and need no slot_ok check.
QZ_HANDLE handle(QZ_U32 type, const char* fn, int line) { return tables().chosen(0, type, fn, line); }

void err_line(const char* fn, int line, const char* text) {
    blk::err_text(_u8PcmciaDemoDbgLevel, fn, line, text);
}

void info_line(const char* fn, int line, const char* text) { blk::info_text(_u8PcmciaDemoDbgLevel, fn, line, text); }
}  // namespace

// Puts the console state back to its start. Since the length becomes 0 as well, WriteBufferSize
// refuses to run afterwards until NegotiateBufferSize or ResetHW has set it again.
void QZ_DEMO_SCRIPT_PCMCIA_VariableInit(void) {
    tables().reset();
    std::memset(&_stInfo, 0, sizeof _stInfo);
    std::memset(_pau8RDataBuf, 0, sizeof _pau8RDataBuf);
    _u16InfoLen = 0;
}

QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_Init(QZ_BOOL bHighActiveTrigger) {
    // The driver call is an argument, so it has finished before judge starts; judge receives the
    // result together with the call's text. The other one-line commands follow the same pattern.
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PCMCIA_Init(bHighActiveTrigger)", QZ_PCMCIA_Init(bHighActiveTrigger));
}

QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_DeInit(void) {
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PCMCIA_DeInit()", QZ_PCMCIA_DeInit());
}

QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_Open(QZ_U32 u32Index, QZ_PCMCIA_Module_e eModule) {
    // Must come before the slot's address is taken, because u32Index arrives unchecked from the
    // console and the array has a single element.
    if (!tables().slot_ok(u32Index, __FUNCTION__, __LINE__)) return 0;
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PCMCIA_Open(&_hPCMCIAOpen[u32Index], eModule)",
                          QZ_PCMCIA_Open(&_hPCMCIAOpen[u32Index], eModule));
}

QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_Close(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    if (!tables().slot_ok(u32Index, __FUNCTION__, __LINE__)) return 0;
    // The lambda gives the shared close routine the driver function to use; choosing the handle
    // and the bookkeeping for slot and type are left to that routine.
    return tables().close(__FUNCTION__, __LINE__, u32Index, eHandleType, kClose,
                          [](QZ_HANDLE h) { return QZ_PCMCIA_Close(h); });
}

// Makes no driver call. It looks at what the Get slot already holds: an invalid handle is reported
// as "Not Support" with 0, any other value raises the reference count and passes.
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
    // Resolved before take runs and captured by value, so the source handle stays the one chosen
    // here even when the chosen type is the Dup slot that the driver is about to overwrite.
    QZ_HANDLE hPcmcia = handle(eHandleType, __FUNCTION__, __LINE__);
    return tables().take(
        __FUNCTION__, __LINE__, &_hPCMCIADup[u32Index], &_u32PCMCIADupCnt[u32Index],
        [hPcmcia, bStrongRef](QZ_HANDLE* slot) { return QZ_PCMCIA_DupHandle(hPcmcia, bStrongRef, slot); },
        "QZ_PCMCIA_DupHandle(hPcmcia, bStrongRef, &_hPCMCIADup[u32Index])", true);
}

QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_Detect(QZ_U32, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    QZ_HANDLE hPcmcia = handle(eHandleType, __FUNCTION__, __LINE__);
    QZ_BOOL bDetect = 0;
    // The result is kept in r so that the detected value can be printed before the verdict.
    // bDetect is printed on QZ_OK alone, since after a failed call it would just show its initial
    // 0.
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
    // Same shape as Detect: the value is shown when the driver answered QZ_OK, then the saved
    // result is judged, whichever way it went.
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
    // Fills both the card record and the shared length, which WriteBufferSize later sends back to
    // the module. Run it before that command and before the exchange.
    QZ_RESULT r = QZ_PCMCIA_NegotiateBufferSize(hPcmcia, &_stInfo, &_u16InfoLen);
    if (r == QZ_OK) {
        char text[32];
        std::snprintf(text, sizeof text, "_u16InfoLen:%d\n", _u16InfoLen);
        info_line(__FUNCTION__, __LINE__, text);
        // A driver success with length 0 still fails the command, because a zero size would make
        // the later buffer-size write and reads pointless. The return here skips judge, so no pass
        // is reported.
        if (_u16InfoLen == 0) {
            err_line(__FUNCTION__, __LINE__, "Read Ret Len:0\n");
            return 0;
        }
    }
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PCMCIA_NegotiateBufferSize(hPcmcia, &_stInfo,&_u16InfoLen)", r);
}

QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_WriteBufferSize(QZ_U32, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    QZ_HANDLE hPcmcia = handle(eHandleType, __FUNCTION__, __LINE__);
    // Guards the order of commands: without a length from NegotiateBufferSize or ResetHW there is
    // nothing to write, and the driver is not called.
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
    // A length of 300 is cut to 256, while 128 is passed as it is. The image should have been
    // filled by ReadAttribMem beforehand, and the parsed record lands in _stInfo, where
    // SwitchToIOMode picks it up.
    QZ_U16 len = _u16InfoLen > sizeof _pau8RDataBuf ? sizeof _pau8RDataBuf : _u16InfoLen;
    return tables().judge(__FUNCTION__, __LINE__,
                          "QZ_PCMCIA_ParseAttribMem(hPcmcia, _pau8RDataBuf, _u16InfoLen, &_stInfo)",
                          QZ_PCMCIA_ParseAttribMem(hPcmcia, _pau8RDataBuf, len, &_stInfo));
}

QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_ReadAttribMem(QZ_U32, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U16 u16SPos,
                                           QZ_U16 u16Count) {
    QZ_HANDLE hPcmcia = handle(eHandleType, __FUNCTION__, __LINE__);
    char text[32];
    // The range text is built first because both the refusal and the normal path print it. Its
    // longest form, "65535, 65535" with the newline, takes 13 characters and fits.
    std::snprintf(text, sizeof text, "%d, %d\n", u16SPos, u16Count);
    // The sum is formed in 32 bits, so it cannot wrap back into range. Start 250 with count 6
    // gives 256 and is accepted, reading 250 to 255; count 7 gives 257 and is refused. A count of
    // 0 is refused too.
    if (static_cast<QZ_U32>(u16SPos) + u16Count > 256 || u16Count == 0) {
        err_line(__FUNCTION__, __LINE__, text);
        return 0;
    }
    info_line(__FUNCTION__, __LINE__, text);
    for (QZ_U32 a = u16SPos; a < static_cast<QZ_U32>(u16SPos) + u16Count && a <= 255; ++a) {
        // One driver call per byte, each stored at its own address, so a partial read refreshes
        // its range and leaves the rest of the image alone.
        QZ_RESULT r = QZ_PCMCIA_ReadAttribMem(hPcmcia, static_cast<QZ_U16>(a), &_pau8RDataBuf[a]);
        // "Not supported" is tolerated and the loop goes on. Any other failure ends the command at
        // once, with the bytes read so far already in the image.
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
    // Uses the record left by ParseAttribMem, so the parse has to come first; after VariableInit
    // the record is all zero.
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PCMCIA_SwitchToIOMode(hPcmcia, &_stInfo)",
                          QZ_PCMCIA_SwitchToIOMode(hPcmcia, &_stInfo));
}

QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_ResetInterface(QZ_U32, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    QZ_HANDLE hPcmcia = handle(eHandleType, __FUNCTION__, __LINE__);
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PCMCIA_ResetInterface(hPcmcia)", QZ_PCMCIA_ResetInterface(hPcmcia));
}

// Chains the single commands into a full bring-up: hardware reset, reading the whole image,
// checking its start, parsing it and switching to I/O mode. Each step depends on data left by the
// one before, and the first failure ends the chain with 0.
QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_ResetHW(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    QZ_HANDLE hPcmcia = handle(eHandleType, __FUNCTION__, __LINE__);
    QZ_RESULT r = QZ_PCMCIA_ResetHW(hPcmcia);
    if (r != QZ_OK && r != QZ_ERR_NOT_SUPPORT) {
        blk::err_call(_u8PcmciaDemoDbgLevel, __FUNCTION__, __LINE__, "QZ_PCMCIA_ResetHW(hPcmcia)", r);
        return 0;
    }
    // Two seconds between the hardware reset and the first attribute read. The flow's reset waits
    // equally long at the same point.
    usleep(2000000);
    if (!QZ_DEMO_SCRIPT_PCMCIA_ReadAttribMem(u32Index, eHandleType, 0, 256)) {
        err_line(__FUNCTION__, __LINE__, "ERR");
        return 0;
    }
    // The first two bytes must be 0x1D and 4 before the image is parsed. QZ_DEMO_PCMCIA_Reset
    // applies the same test.
    if (_pau8RDataBuf[0] != 0x1D || _pau8RDataBuf[1] != 4) {
        err_line(__FUNCTION__, __LINE__, "[PCMCIA] CIS is NG!\r\n");
        return 0;
    }
    // ParseAttribMem takes its length from this shared variable, and the full image was just read.
    // This replaces a size negotiated earlier, so negotiate again after a reset before writing the
    // buffer size or starting the exchange.
    _u16InfoLen = 256;
    // The short circuit matters: when the parse fails, the switch to I/O mode is not attempted
    // with an unparsed record.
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

// Sets the driver's own message level. The level of the texts printed by this demo is separate and
// belongs to SetDemoDebugLevel.
QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel) {
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PCMCIA_SetDebug(QZ_DBG_CMD_SET_LEVEL , eDbgLevel)",
                          QZ_PCMCIA_SetDebug(QZ_DBG_CMD_SET_LEVEL, eDbgLevel));
}

QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel) {
    // The new level is stored first, so the confirmation that follows is already handled under it.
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
    // Counts idle polls, not clock time. With 10000, the 10001st poll in a row without FR or DA
    // fails the command, after at least ten seconds of sleeping. The limit is copied on entry, so
    // changing the global does not affect a running exchange.
    const unsigned kIdleLimit = _u32CiWaitLimitMs;  // 1 ms apart
    unsigned idle = 0;
    // A clean run takes six sends and six replies. A module that shows FR again before answering
    // gets the same message once more, and up to three such repeats still allow a pass; the tenth
    // send ends the loop with the handshake incomplete.
    while (sends <= 9 && good <= 5) {
        QZ_U8 u8Status = 0;
        QZ_RESULT r = QZ_PCMCIA_ReadIOMem(hPcmcia, 0x01, &u8Status);
        // A "not supported" status read is not an error here. u8Status starts at 0 on each turn,
        // so if the driver leaves it alone the turn simply counts as idle.
        if (r != QZ_OK && r != QZ_ERR_NOT_SUPPORT) {
            std::snprintf(text, sizeof text, "QZ_PCMCIA_ReadIOMem(hPcmcia, 0x01, &u8Status) return FALSE,return = %d!!\n",
                          static_cast<int>(r));
            err_line(__FUNCTION__, __LINE__, text);
            return 0;
        }
        if (good == 6) break;
        // This local hides the global step counter of the flow layer. The exchange takes its step
        // from the number of good replies and leaves the flow's handshake position unchanged.
        const QZ_U32 u32SendPos = good;
        if (u8Status & 0x40) {
            // Activity restarts the idle count, so the limit applies to each stretch of silence
            // and not to the whole exchange.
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
            // Gives the module 100 ms to take the message and prepare its answer before the status
            // is polled again.
            usleep(100000);
        } else if (u8Status & 0x80) {
            idle = 0;
            std::memset(buf, 0, sizeof buf);
            // The read is capped by the negotiated size and by the buffer. With _u16InfoLen at 512
            // the cap is 256; with no negotiation done it is 0 and the driver is asked for no
            // bytes.
            QZ_U16 cap = _u16InfoLen > sizeof buf ? sizeof buf : _u16InfoLen;
            QZ_U16 u16RetLen = 0;
            r = QZ_PCMCIA_ReadData(hPcmcia, buf, cap, &u16RetLen);
            if (r != QZ_OK) {
                std::snprintf(text, sizeof text,
                              "QZ_PCMCIA_ReadData(hPcmcia ,&buf[0], _u16InfoLen , &u16RetLen) return FALSE,return = %d!!\n",
                              static_cast<int>(r));
                err_line(__FUNCTION__, __LINE__, text);
                return 0;
            }
            // The length is tested first because the tag is the third byte: a reply of two bytes
            // has none. At step 0, for example, buf[2] must be 0x83.
            if (u16RetLen < 3 || buf[2] != kExpectedTag[good]) {
                err_line(__FUNCTION__, __LINE__, "Return Data Status Fail\n");
                return 0;
            }
            std::snprintf(text, sizeof text, "ExChange:%d PASS\n", static_cast<int>(good));
            info_line(__FUNCTION__, __LINE__, text);
            // Advancing good is what moves on to the next message and the next expected tag.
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
    // Reached with fewer than six good replies when the sends ran out; the number printed is the
    // step that was still open.
    if (good < 6) {
        std::snprintf(text, sizeof text, "ExChange:%d Fail\n", static_cast<int>(good));
        err_line(__FUNCTION__, __LINE__, text);
        return 0;
    }
    blk::pass(_u8PcmciaDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_RegisterCallback(QZ_U32, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Param) {
    QZ_HANDLE hPcmcia = handle(eHandleType, __FUNCTION__, __LINE__);
    QZ_PCMCIA_CallbackParams_t stPcmciaCallbackParams{u32Param, QzPcmciaEventCallbackFunc};
    return tables().judge(__FUNCTION__, __LINE__, "QZ_PCMCIA_RegisterCallback(hPcmcia, &stPcmciaCallbackParams)",
                          QZ_PCMCIA_RegisterCallback(hPcmcia, &stPcmciaCallbackParams));
}

// ---------------------------------------------------------------- flow layer

QZ_HANDLE _hPcmciaFlow = 0;
QZ_PCMCIA_Info_t _stCiInfo;
QZ_U16 _u16CiBufSize = 0;
QZ_U8 u32SendPos = 0;
QZ_U8 buf[256];
QZ_PCMCIA_Module_e eModule = E_QZ_PCMCIA_MODULE_A;
QZ_U32 _u32CiWaitLimitMs = 10000;

namespace {

void flow_verdict(bool ok, int line, const char* fn) { blk::verdict(ok, kTag, line, fn); }

using Clock = std::chrono::steady_clock;

// Based on the steady clock, so setting the system time during a wait neither shortens nor extends
// it. The limit is read when a wait begins, so a changed value takes effect from the next
// deadline.
Clock::time_point wait_deadline() { return Clock::now() + std::chrono::milliseconds(_u32CiWaitLimitMs); }

// Silent presence test for use inside a polling loop. Unlike QZ_DEMO_PCMCIA_Detect it prints
// nothing, and a failing driver call counts as no card.
bool card_in() {
    QZ_BOOL bDetect = 0;
    return QZ_PCMCIA_Detect(_hPcmciaFlow, &bDetect) == QZ_OK && bDetect;
}

// Waits for a card (Detect every 100 microseconds) within the wait limit; `each_miss` runs
// after every call that found none.
template <class F>
bool wait_for_card(F&& each_miss) {
    const auto deadline = wait_deadline();
    // Detect runs before the deadline is looked at, so a card already present is found even with a
    // limit of 0. On a miss the callback runs before the timeout test, so the caller is told of
    // the last miss as well.
    while (QZ_DEMO_PCMCIA_Detect() != 1) {
        each_miss();
        if (Clock::now() >= deadline) return false;
        usleep(100);
    }
    return true;
}

// The bytes of the last reply, at most what the receive buffer holds.
void print_reply(QZ_U16 u16Len) {
    // Only the number of bytes printed is clamped; the line above them still shows the reported
    // length. For a length of 300 the header says 300 and 256 bytes follow.
    const QZ_U16 n = u16Len > sizeof buf ? static_cast<QZ_U16>(sizeof buf) : u16Len;
    std::printf("\n");
    // Must be called before the step is advanced: the number shown is the current step, so the
    // first reply appears as 0.
    std::printf("[Test] ReadCamData : %d times; length == %d\r\n", u32SendPos, u16Len);
    for (QZ_U16 i = 0; i < n; ++i) std::printf("%02x ", buf[i]);
}

}  // namespace

// Returns 0 on success and 3 on failure, the opposite sense to the 1 and 0 of the QZ_ModuleTest
// wrappers. Init has to succeed before a handle can be opened.
QZ_U32 QZ_DEMO_PCMCIA_InstallEnv(QZ_PCMCIA_Module_e eMod, QZ_HANDLE* phPcmcia) {
    if (QZ_PCMCIA_Init(0) != QZ_OK) {
        std::printf("[Test] Pcmcia Init failed\n");
        return 3;
    }
    if (QZ_PCMCIA_Open(phPcmcia, eMod) != QZ_OK) {
        std::printf("[Test] Pcmcia Open failed\n");
        return 3;
    }
    return 0;
}

QZ_U32 QZ_ModuleTest_PCMCIA_InstallEnv(QZ_PCMCIA_Module_e eMod) {
    // Accepts the module values 0 and 1. Through the unsigned cast a negative value becomes very
    // large and is refused by the same comparison.
    if (static_cast<QZ_U32>(eMod) > 1) {
        std::printf("please input correct parameters\n");
        return 0;
    }
    // Opens into the global flow handle, which the other flow functions use without taking a
    // handle parameter.
    if (QZ_DEMO_PCMCIA_InstallEnv(eMod, &_hPcmciaFlow) != 0) {
        std::printf("[Test] pcmcia Module Test InstallEnv Failed\n");
        return 0;
    }
    return 1;
}

QZ_U32 QZ_DEMO_PCMCIA_UninstallEnv(QZ_HANDLE hPcmcia) {
    // Closes the handle before shutting the module down. If the close fails, the shutdown is not
    // tried and 3 is returned.
    if (QZ_PCMCIA_Close(hPcmcia) != QZ_OK) {
        std::printf("[Test] Pcmcia close failed\n");
        return 3;
    }
    if (QZ_PCMCIA_DeInit() != QZ_OK) {
        std::printf("[Test] Pcmcia Deinit failed\n");
        return 3;
    }
    return 0;
}

QZ_U32 QZ_ModuleTest_PCMCIA_UninstallEnv(void) {
    if (QZ_DEMO_PCMCIA_UninstallEnv(_hPcmciaFlow) != 0) {
        std::printf("[Test] pcmcia Module Test UninstallEnv Failed\n");
        return 0;
    }
    return 1;
}

QZ_U32 QZ_DEMO_PCMCIA_Init(void) {
    QZ_RESULT r1 = QZ_PCMCIA_Init(0);
    QZ_RESULT r2 = QZ_PCMCIA_Open(&_hPcmciaFlow, eModule);
    const bool ok = r1 == QZ_OK && r2 == QZ_OK;
    // Clears the record of an earlier card, so that nothing left over from it is used before Reset
    // parses the new one.
    if (ok) std::memset(&_stCiInfo, 0, sizeof _stCiInfo);
    flow_verdict(ok, __LINE__, __FUNCTION__);
    return ok;
}

QZ_U32 QZ_DEMO_PCMCIA_Deinit(void) {
    QZ_RESULT r1 = QZ_PCMCIA_Close(_hPcmciaFlow);
    QZ_RESULT r2 = QZ_PCMCIA_DeInit();
    const bool ok = r1 == QZ_OK && r2 == QZ_OK;
    if (ok) {
        _hPcmciaFlow = 0;
        // Setting the step back to 0 lets a later handshake start again with the first message.
        // Handle and step are cleared only when both the close and the shutdown succeeded.
        u32SendPos = 0;
    }
    flow_verdict(ok, __LINE__, __FUNCTION__);
    return ok;
}

QZ_U32 QZ_DEMO_PCMCIA_Enable_Interrupt(QZ_BOOL bEnable) {
    QZ_PCMCIA_Enable_Interrupt(_hPcmciaFlow, bEnable);
    return 1;
}

QZ_U32 QZ_DEMO_PCMCIA_InstallBC(void) {
    QZ_PCMCIA_CallbackParams_t stCallback{0, _fCB_CI};
    QZ_PCMCIA_RegisterCallback(_hPcmciaFlow, &stCallback);
    return 1;
}

void _fCB_CI(QZ_HANDLE hPcmcia, QZ_U32, const QZ_PCMCIA_Event_t* pstEvent) {
    // Events for a handle other than the flow's are ignored, as is a null event. Insert and remove
    // are tested separately, so one event carrying both flags prints both lines.
    if (hPcmcia != _hPcmciaFlow || !pstEvent) return;
    if (pstEvent->bInsert) std::printf("card insert\n");
    if (pstEvent->bRemove) std::printf("card remove\n");
}

// Deliberately empty: the console's RegisterCallback needs a function of the right type to
// register, and events reaching it have no effect.
void QzPcmciaEventCallbackFunc(QZ_HANDLE, QZ_U32, const QZ_PCMCIA_Event_t*) {}

QZ_U32 QZ_DEMO_PCMCIA_Detect(void) {
    QZ_BOOL bDetect = 0;
    // The driver result is not looked at. bDetect starts at 0, so a call that fails without
    // writing it reads as no card.
    QZ_PCMCIA_Detect(_hPcmciaFlow, &bDetect);
    std::printf(bDetect ? "card is  inserted\n" : "card is not inserted\n");
    return bDetect ? 1 : 0;
}

// Brings a card from reset to I/O mode, leaving its description in _stCiInfo. Unlike the console's
// ResetHW, any result other than QZ_OK from the hardware reset ends it, "not supported" included.
QZ_U32 QZ_DEMO_PCMCIA_Reset(void) {
    if (QZ_PCMCIA_ResetHW(_hPcmciaFlow) != QZ_OK) {
        flow_verdict(false, __LINE__, __FUNCTION__);
        return 0;
    }
    usleep(2000000);
    QZ_U8 cis[256];
    // The read results are not checked, so the zero fill stands in for them: a byte the driver did
    // not deliver stays 0, and a missing first or second byte fails the test below.
    std::memset(cis, 0, sizeof cis);
    // The first two bytes are read and tested alone, so a card with a bad start is turned away
    // before the other 254 reads are spent on it.
    QZ_PCMCIA_ReadAttribMem(_hPcmciaFlow, 0, &cis[0]);
    QZ_PCMCIA_ReadAttribMem(_hPcmciaFlow, 1, &cis[1]);
    if (cis[0] != 0x1D || cis[1] != 4) {
        std::printf("[PCMCIA] CIS is NG!\r\n");
        flow_verdict(false, __LINE__, __FUNCTION__);
        return 0;
    }
    // The 16-bit counter is needed because it has to reach 256 to end the loop, a value that an
    // 8-bit one cannot hold.
    for (QZ_U16 a = 2; a < sizeof cis; ++a) QZ_PCMCIA_ReadAttribMem(_hPcmciaFlow, a, &cis[a]);
    QZ_PCMCIA_ParseAttribMem(_hPcmciaFlow, cis, sizeof cis, &_stCiInfo);
    // A parsed record without any configuration gives the switch to I/O mode nothing to select, so
    // the flow stops here.
    if (_stCiInfo.bNumConfigs == 0) {
        std::printf("[PCMCIA] pInfo.bNumConfigs = 0\r\n");
        flow_verdict(false, __LINE__, __FUNCTION__);
        return 0;
    }
    QZ_PCMCIA_SwitchToIOMode(_hPcmciaFlow, &_stCiInfo);
    // The interface reset comes last, one millisecond after the switch to I/O mode.
    usleep(1000);
    QZ_PCMCIA_ResetInterface(_hPcmciaFlow);
    flow_verdict(true, __LINE__, __FUNCTION__);
    return 1;
}

QZ_U32 QZ_DEMO_PCMCIA_Initcam(void) {
    // Cleared so that a failed negotiation cannot pass on the size of an earlier card. The driver
    // results are not tested; a size still at 0 is the sign of failure.
    _u16CiBufSize = 0;
    QZ_PCMCIA_NegotiateBufferSize(_hPcmciaFlow, &_stCiInfo, &_u16CiBufSize);
    if (_u16CiBufSize == 0) {
        flow_verdict(false, __LINE__, __FUNCTION__);
        return 0;
    }
    QZ_PCMCIA_WriteBufferSize(_hPcmciaFlow, _u16CiBufSize);
    flow_verdict(true, __LINE__, __FUNCTION__);
    return 1;
}

// DA wins when both bits show. A module that shows neither within the wait limit, or a card
// that cannot be read (it left, or came back reset), ends the poll with 0.
QZ_U32 QZ_DEMO_PCMCIA_ReadCamStatus(void) {
    const auto deadline = wait_deadline();
    for (;;) {
        QZ_U8 u8Status = 0;
        const QZ_RESULT r = QZ_PCMCIA_ReadIOMem(_hPcmciaFlow, 0x01, &u8Status);
        // With both bits set, as in 0xC0, this returns 1: a waiting reply is fetched before
        // anything new is sent. The exchange command tests the bits the other way round.
        if (u8Status & 0x80) return 1;
        if (u8Status & 0x40) return 2;
        // Reached when neither bit is set. The status is read at least once before the deadline
        // counts, and the card test comes last, so it is made only when the other two conditions
        // would let the poll continue.
        if (r != QZ_OK || Clock::now() >= deadline || !card_in()) {
            flow_verdict(false, __LINE__, __FUNCTION__);
            return 0;
        }
        usleep(50000);
    }
}

QZ_U32 QZ_DEMO_PCMCIA_ReadCamData(QZ_U16* pu16Len) {
    // Caps the read at the smaller of negotiated size and buffer: 1024 becomes 256, while 16 stays
    // 16. Initcam has to run first, as a size of 0 would ask for no bytes.
    QZ_U16 cap = _u16CiBufSize > sizeof buf ? static_cast<QZ_U16>(sizeof buf) : _u16CiBufSize;
    *pu16Len = 0;
    // The length is the success sign here: it was set to 0 beforehand, and a driver call that
    // leaves it there counts as failed.
    QZ_PCMCIA_ReadData(_hPcmciaFlow, buf, cap, pu16Len);
    if (*pu16Len == 0) {
        flow_verdict(false, __LINE__, __FUNCTION__);
        return 0;
    }
    flow_verdict(true, __LINE__, __FUNCTION__);
    return 1;
}

QZ_U32 QZ_DEMO_PCMCIA_WriteCamData(void) {
    // The step is tested first, and the short circuit keeps a finished handshake (step 6) from
    // indexing past the six messages. The step does not move here; it advances when the reply has
    // been read.
    if (u32SendPos > 5 || QZ_PCMCIA_WriteData(_hPcmciaFlow, &au1MsgXmt[u32SendPos][1], au1MsgXmt[u32SendPos][0]) != QZ_OK) {
        flow_verdict(false, __LINE__, __FUNCTION__);
        return 0;
    }
    flow_verdict(true, __LINE__, __FUNCTION__);
    return 1;
}

// Six steps; a wrong tag does not stop them but fails the handshake at the end. A module that
// keeps taking the same message without answering it within the wait limit fails it too.
QZ_U32 QZ_DEMO_PCMCIA_CreateTc(void) {
    // Counts good replies of this call alone, while the step is global. Reaching 6 therefore
    // requires the step to be 0 on entry; starting at step 2 would allow four at most.
    QZ_U32 good = 0;
    auto deadline = wait_deadline();
    while (u32SendPos <= 5) {
        const QZ_U32 st = QZ_DEMO_PCMCIA_ReadCamStatus();
        if (st == 2) {
            // The deadline is renewed by replies and not by sends. A module that keeps showing FR
            // gets the same message repeated until the time runs out, instead of holding the loop
            // forever.
            if (Clock::now() >= deadline) break;
            if (!QZ_DEMO_PCMCIA_WriteCamData()) {
                std::printf("[Test] WriteCamDatafail\n");
                flow_verdict(false, __LINE__, __FUNCTION__);
                return 0;
            }
            usleep(100000);
        } else if (st == 1) {
            QZ_U16 u16Len = 0;
            if (!QZ_DEMO_PCMCIA_ReadCamData(&u16Len)) {
                std::printf("[Test] ReadCamDatafail\n");
                flow_verdict(false, __LINE__, __FUNCTION__);
                return 0;
            }
            print_reply(u16Len);
            // The reply is compared with the tag of the step it answers, so the comparison must
            // stay above the increment. One wrong tag leaves good at 5 after six steps, and the
            // call returns 0.
            if (buf[2] == kExpectedTag[u32SendPos]) ++good;
            ++u32SendPos;
            deadline = wait_deadline();
            usleep(100000);
        } else {
            // Status 0 already includes a full wait inside ReadCamStatus, so it is not retried
            // here.
            break;
        }
    }
    if (good == 6) {
        std::printf("[Test]ReadCamDatasucess\n");
        flow_verdict(true, __LINE__, __FUNCTION__);
        return 1;
    }
    std::printf("[Test] ReadCamDatafail\n");
    flow_verdict(false, __LINE__, __FUNCTION__);
    return 0;
}

// The auto test: a card within the wait limit, reset, negotiation and the handshake; the
// uninstall runs in every case and gives the result.
QZ_U32 Auto_Test_Pcmcia_main(void) {
    QZ_ModuleTest_PCMCIA_InstallEnv(E_QZ_PCMCIA_MODULE_A);
    // No work is needed on a miss, hence the empty callback: the setup has not begun while this
    // test waits for its card.
    if (!wait_for_card([] {})) {
        flow_verdict(false, __LINE__, __FUNCTION__);
    } else if (QZ_DEMO_PCMCIA_Reset() == 1 && QZ_DEMO_PCMCIA_Initcam() == 1) {
        // A failed handshake shows up as printed text; it does not change the value returned
        // below.
        if (QZ_DEMO_PCMCIA_CreateTc() == 0) std::printf("create fail\n");
    }
    return QZ_ModuleTest_PCMCIA_UninstallEnv();
}

// The stand-alone test judges each reply as it comes and stops at the first wrong one. A card
// pulled meanwhile is waited for and, once back, reset and negotiated again before the
// handshake goes on at the same step.
QZ_U32 DEMO_PCMCIA_main(void) {
    // True once the card has been reset and negotiated and a message has since passed in either
    // direction. While it is false, the next turn repeats the setup.
    bool set_up = false;
    QZ_ModuleTest_PCMCIA_InstallEnv(E_QZ_PCMCIA_MODULE_A);
    // The callback is registered before interrupts are enabled, so that an event arriving right
    // after that already has a receiver.
    QZ_DEMO_PCMCIA_InstallBC();
    QZ_DEMO_PCMCIA_Enable_Interrupt(1);
    auto deadline = wait_deadline();
    while (u32SendPos <= 5) {
        // Each turn starts with a presence check. A single miss clears set_up, so a card pulled
        // and put back between two steps gets its setup again, while u32SendPos keeps its value.
        if (!wait_for_card([&] { set_up = false; })) {
            flow_verdict(false, __LINE__, __FUNCTION__);
            break;
        }
        // With set_up true the short circuit skips both calls; otherwise negotiation is tried only
        // after a successful reset.
        if (!set_up && (QZ_DEMO_PCMCIA_Reset() != 1 || QZ_DEMO_PCMCIA_Initcam() != 1)) break;
        const QZ_U32 st = QZ_DEMO_PCMCIA_ReadCamStatus();
        if (st == 2) {
            // As in CreateTc, the deadline moves on with replies alone, so a message taken again
            // and again without an answer fails the test.
            if (Clock::now() >= deadline) {
                std::printf("[Test] ReadCamDatafail\n");
                flow_verdict(false, __LINE__, __FUNCTION__);
                break;
            }
            if (!QZ_DEMO_PCMCIA_WriteCamData()) break;
            usleep(100000);
            set_up = true;
        } else if (st == 1) {
            QZ_U16 u16Len = 0;
            if (!QZ_DEMO_PCMCIA_ReadCamData(&u16Len)) break;
            print_reply(u16Len);
            std::printf("\n");
            // Leaves at once on a wrong tag and without advancing, so u32SendPos still names the
            // step that failed.
            if (buf[2] != kExpectedTag[u32SendPos]) {
                std::printf("[Test] ReadCamDatafail\n");
                break;
            }
            std::printf("[Test]ReadCamDatasucess\n");
            ++u32SendPos;
            deadline = wait_deadline();
            usleep(100000);
            set_up = true;
        } else {
            set_up = false;  // the card went away or came back reset: set it up again
            if (Clock::now() >= deadline) break;
        }
    }
    // Interrupts are switched off while the handle is still open; the uninstall after it closes
    // that handle. The function returns 0 whatever happened, and the outcome is in the printed
    // lines.
    QZ_DEMO_PCMCIA_Enable_Interrupt(0);
    QZ_ModuleTest_PCMCIA_UninstallEnv();
    return 0;
}
