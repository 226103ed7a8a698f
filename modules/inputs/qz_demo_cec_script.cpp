// HDMI-CEC console commands: one API call each on the one-slot handle tables, the stored
// message and receive-FIFO counters a script reads and acknowledges with, the background
// count thread, and the ARC start and stop hand-shakes over the protocol demo.
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "board/qz_demo_handle_family.h"
#include "inputs/qz_demo_cec.h"

namespace blk = qz_demo_blocks;

// Passed by value to the print helpers, while tables() keeps its address, so a level set later by
// SetDemoDebugLevel needs no rebuild of the tables.
QZ_U8 _u8CecDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
// One slot each for the handle from Open, GetHandle and DupHandle. A command's handle type
// argument picks among the three arrays through handle().
QZ_HANDLE _hCECOpen[1] = {QZ_INVALID_HANDLE};
QZ_HANDLE _hCECGet[1] = {QZ_INVALID_HANDLE};
QZ_HANDLE _hCECDup[1] = {QZ_INVALID_HANDLE};
QZ_U32 _u32CECGetCnt = 0;
QZ_U32 _u32CECDupCnt = 0;
// The last message GetRxMsgInfo fetched. SendTxMsg and CheckTxFrame work from it when their eFrom
// is 1, so a script must fetch before it uses that mode.
QZ_CEC_MsgInfo_t _stRxMsgInfo;
// Last count read from the driver, and the base to which SetRxMsgCnt adds its signed step when
// eFrom is 1.
QZ_U8 _u8MsgCnt = 0;
// Last known FIFO index: GetRxFifoIdx refreshes it, SetRxFifoIdx steps it, ResetRxFifoIdx wraps it
// and GetRxData reads at it.
QZ_U8 _u8RxFifoIdx = 0;
QZ_U8 _u8RxFifoCnt = 0;
// Limit for the message loop of ARC start and of ARC stop. It starts counting after the request is
// sent, so the fixed pauses of ARC start come on top.
QZ_U32 _u32CecArcWaitMs = 20000;
// Limit for the foreground count. With one poll a second, 60000 means 61 polls and 60 sleeps
// before the command gives up.
QZ_U32 _u32CecCountWaitMs = 60000;

namespace {

const char kTag[] = "qz_demo_cec";

// Uses the monotonic clock so that setting the wall clock cannot move a deadline. Nanoseconds are
// cut, not rounded: 5 s and 999999999 ns give 5999.
uint64_t now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec / 1000000);
}

// A two-way flag. The starter writes 1, a stop request writes 0, and the thread writes 1 again as
// its last act to say it has left its loop; the stopper then writes the final 0.
std::atomic<QZ_U8> _bMsgCntBkGrd{0};
std::mutex _StoredMutex;  // the stored message and counters: console and background thread

// Built on the first call and kept. It holds the addresses of the arrays and counters above, so
// work done through the tables shows in those globals at once.
const qz_demo_family::Tables& tables() {
    static const qz_demo_family::Tables t{kTag,     &_u8CecDemoDbgLevel, 1,       _hCECOpen,    _hCECGet,
                                          _hCECDup, nullptr,             &_u32CECGetCnt, &_u32CECDupCnt};
    return t;
}

QZ_HANDLE handle(QZ_U32 type, const char* fn, int line) { return tables().chosen(0, type, fn, line); }

QZ_U32 judge(const char* fn, int line, const char* call, QZ_RESULT r) { return tables().judge(fn, line, call, r); }

void info(const char* fn, int line, const char* text) { blk::info_text(_u8CecDemoDbgLevel, fn, line, text); }
void warn(const char* fn, int line, const char* text) { blk::warn_text(_u8CecDemoDbgLevel, fn, line, text); }

// Longer results are cut to 255 characters. Callers pass c_str() of the temporary straight to a
// print call, which is valid because the string lives until that full expression ends.
template <class... A>
std::string text(const char* format, A... args) {
    char buf[256];
    std::snprintf(buf, sizeof buf, format, args...);
    return buf;
}

// Clears the record before filling it, so fields not named here reach the driver as 0. Shared by
// the Init command and ARC start.
QZ_CEC_InitParams_t init_record(QZ_U32 value) {
    QZ_CEC_InitParams_t p;
    std::memset(&p, 0, sizeof p);
    p.u16SizeofStructure = sizeof p;
    p.u32Param = value;
    return p;
}

// A stored value plus a signed step: false (with the warning) outside 0 to 255.
bool stored_sum(QZ_U8 stored, QZ_S32 step, const char* warning, const char* fn, int line, QZ_U8* out) {
    // The sum is formed in a wider type so that it cannot wrap: a stored 0 with step -1 gives -1
    // and is refused instead of becoming 255, and 255 with step 1 gives 256 and is refused too. On
    // refusal *out is left untouched.
    const long sum = static_cast<long>(stored) + step;
    if (sum < 0 || sum > 255) {
        warn(fn, line, warning);
        return false;
    }
    *out = static_cast<QZ_U8>(sum);
    return true;
}

// Polls the driver's count about once a second and, when messages wait, runs the same read and
// acknowledge commands a script would. It handles one message per pass, so a backlog of three
// takes three passes.
void* count_thread(void* arg) {
    // The handle is packed into the pointer value itself, so there is no memory to free and
    // nothing on the starter's stack to outlive.
    const QZ_HANDLE h = static_cast<QZ_HANDLE>(reinterpret_cast<uintptr_t>(arg));
    while (_bMsgCntBkGrd == 1) {
        // Zeroed on each pass because the call's result is not looked at: if the call writes
        // nothing, the pass counts as having no message.
        QZ_U8 cnt = 0;
        QZ_CEC_GetRxMsgCnt(h, &cnt);
        {
            // The guard has its own small scope because the script commands below lock the same
            // mutex. It is not recursive, so holding it across them would deadlock.
            std::lock_guard<std::mutex> g(_StoredMutex);
            _u8MsgCnt = cnt;
        }
        if (cnt != 0) {
            info(__FUNCTION__, __LINE__, text("Get A Rx Msg Cnt, u8MsgCnt:%d\n", cnt).c_str());
            const auto T = E_QZ_DEMO_SCRIPT_HANDLE_OPEN;
            // The value 1 makes the commands use the stored values: GetRxData reads at the stored
            // index, and the two Set calls add their argument to the stored number.
            const auto S = static_cast<QZ_DEMO_SCRIPT_ParamFromType_e>(1);
            // The order matters. The message is fetched, the index refreshed, the data read at
            // that index, and only then are the index and count moved on. Moving them first would
            // read the wrong slot.
            QZ_DEMO_SCRIPT_CEC_GetRxMsgInfo(T);
            QZ_DEMO_SCRIPT_CEC_GetRxFifoIdx(T);
            QZ_DEMO_SCRIPT_CEC_GetRxData(T, 0, 0, S);
            QZ_DEMO_SCRIPT_CEC_SetRxFifoIdx(T, 1, S);
            // ResetRxFifoIdx compares the stored index, so it is read back first. With a FIFO
            // count of 4 and index 3, the step gives 4; if the driver reports 4 here, the reset
            // writes 0.
            QZ_DEMO_SCRIPT_CEC_GetRxFifoIdx(T);
            QZ_DEMO_SCRIPT_CEC_ResetRxFifoIdx(T);
            // Acknowledges one message last: a stored count of 2 becomes 1, and the next pass
            // handles the rest.
            QZ_DEMO_SCRIPT_CEC_SetRxMsgCnt(T, -1, S);
        }
        // The one-second pause is cut into 100 ms steps so that a stop request is noticed soon.
        for (int i = 0; i < 10 && _bMsgCntBkGrd == 1; ++i) usleep(100000);
    }
    // The acknowledgement StopGetRxMsgCntThread waits for. Keep it as the last access to shared
    // state, since the stopper goes on as soon as it sees it.
    _bMsgCntBkGrd = 1;
    return nullptr;
}

// Waits for a pending message on _hCecHandle, pausing between empty polls; false past the bound.
bool wait_message(QZ_U32 bound_ms) {
    // Polls before testing the bound, so a bound of 0 still gives one poll. A bound of 25 polls at
    // 0, 10, 20 and 30 ms and then gives up. Only the sleeps are counted, not the time spent in
    // the driver call.
    for (QZ_U32 waited = 0;; waited += 10) {
        QZ_U8 cnt = 0;
        // Uses the protocol demo's handle, not one from the script tables, and leaves the stored
        // count alone.
        QZ_CEC_GetRxMsgCnt(_hCecHandle, &cnt);
        if (cnt != 0) return true;
        if (waited >= bound_ms) return false;
        usleep(10000);
    }
}

}  // namespace

// Clearing the flag lets GetRxMsgCnt accept a background start. The stored message, count and FIFO
// index are not touched here and keep their values.
void QZ_DEMO_SCRIPT_CEC_VariableInit(void) {
    tables().reset();
    _bMsgCntBkGrd = 0;
}

QZ_U32 QZ_DEMO_SCRIPT_CEC_Init(QZ_U32 u32Value) {
    QZ_CEC_InitParams_t stInitParam = init_record(u32Value);
    return judge(__FUNCTION__, __LINE__, "QZ_CEC_Init(&stInitParam)", QZ_CEC_Init(&stInitParam));
}

QZ_U32 QZ_DEMO_SCRIPT_CEC_DeInit(void) { return judge(__FUNCTION__, __LINE__, "QZ_CEC_DeInit()", QZ_CEC_DeInit()); }

QZ_U32 QZ_DEMO_SCRIPT_CEC_Open(void) {
    QZ_CEC_OpenParams_t stOpenParams;
    std::memset(&stOpenParams, 0, sizeof stOpenParams);
    stOpenParams.u16SizeofStructure = sizeof stOpenParams;
    // The handle is written straight into slot 0, which DupHandle later uses as its source.
    return judge(__FUNCTION__, __LINE__, "QZ_CEC_Open(&stOpenParams, &_hCECOpen[0])",
                 QZ_CEC_Open(&stOpenParams, &_hCECOpen[0]));
}

QZ_U32 QZ_DEMO_SCRIPT_CEC_Close(QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    return tables().close(__FUNCTION__, __LINE__, 0, eHandleType,
                          {false, qz_demo_family::InvalidClose::Warning}, QZ_CEC_Close);
}

// The unnamed last parameter has no effect here: the address comes from enSetMyLA whatever the
// script passes.
QZ_U32 QZ_DEMO_SCRIPT_CEC_SetLogicalAddr(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_CEC_DeviceLA_e enSetMyLA,
                                         QZ_DEMO_SCRIPT_ParamFromType_e) {
    QZ_HANDLE hCEC = handle(eHandleType, __FUNCTION__, __LINE__);
    return judge(__FUNCTION__, __LINE__, "QZ_CEC_SetLogicalAddr(hCEC, enSetMyLA)", QZ_CEC_SetLogicalAddr(hCEC, enSetMyLA));
}

// Sends either the stored message (eFrom 1), in which case destination, opcode, length and
// operands from the script are ignored, or a message built from those arguments.
QZ_U32 QZ_DEMO_SCRIPT_CEC_SendTxMsg(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_CEC_DeviceLA_e enDst,
                                    QZ_CEC_OpCode_e enOpcode, QZ_U8 u8Len, QZ_DEMO_SCRIPT_ParamFromType_e eFrom,
                                    QZ_U8 o0, QZ_U8 o1, QZ_U8 o2, QZ_U8 o3, QZ_U8 o4, QZ_U8 o5, QZ_U8 o6, QZ_U8 o7,
                                    QZ_U8 o8, QZ_U8 o9, QZ_U8 o10, QZ_U8 o11, QZ_U8 o12, QZ_U8 o13, QZ_U8 o14,
                                    QZ_U8 o15) {
    QZ_HANDLE hCEC = handle(eHandleType, __FUNCTION__, __LINE__);
    QZ_CEC_MsgInfo_t m;
    std::memset(&m, 0, sizeof m);
    if (eFrom == 1) {
        // Copies the whole message under the lock and sends the copy after releasing it, so the
        // count thread can replace the stored one without changing what is sent.
        std::lock_guard<std::mutex> g(_StoredMutex);
        m = _stRxMsgInfo;
    } else {
        const QZ_U8 ops[16] = {o0, o1, o2, o3, o4, o5, o6, o7, o8, o9, o10, o11, o12, o13, o14, o15};
        m.enHeader = enDst;
        m.enOpcode = enOpcode;
        // Copies 16 operand bytes whatever u8Len says; the length travels in its own field.
        std::memcpy(m.au8Operand, ops, sizeof ops);
        m.u8MsgLen = u8Len;
    }
    QZ_U32 eResErrCode = 0;
    const QZ_CEC_MsgInfo_t* pstTxMsgInfo = &m;
    QZ_RESULT r = QZ_CEC_SendTxMsg(hCEC, pstTxMsgInfo, &eResErrCode);
    // The transfer status is printed and nothing more. The command's result follows r, where
    // not-supported is treated like success, as in the other commands that test r themselves.
    if (r == QZ_OK || r == QZ_ERR_NOT_SUPPORT) info(__FUNCTION__, __LINE__, text("eResErrCode:%d\n", eResErrCode).c_str());
    return judge(__FUNCTION__, __LINE__, "QZ_CEC_SendTxMsg(hCEC, pstTxMsgInfo, &eResErrCode)", r);
}

QZ_U32 QZ_DEMO_SCRIPT_CEC_SendTxPolling(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_CEC_DeviceLA_e enDstAddr,
                                        QZ_DEMO_SCRIPT_ParamFromType_e) {
    QZ_HANDLE hCEC = handle(eHandleType, __FUNCTION__, __LINE__);
    QZ_U32 eResErrCode = 0;
    QZ_RESULT r = QZ_CEC_SendTxPolling(hCEC, enDstAddr, &eResErrCode);
    if (r == QZ_OK || r == QZ_ERR_NOT_SUPPORT) info(__FUNCTION__, __LINE__, text("eResErrCode:%d\n", eResErrCode).c_str());
    return judge(__FUNCTION__, __LINE__, "QZ_CEC_SendTxPolling(hCEC, enDstAddr, &eResErrCode)", r);
}

// Checks a frame by type and length. With eFrom 1 both arguments are replaced by the values looked
// up for the stored message's opcode.
QZ_U32 QZ_DEMO_SCRIPT_CEC_CheckTxFrame(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_CEC_MsgTransType_e enMsgType,
                                       QZ_U8 u8Len, QZ_DEMO_SCRIPT_ParamFromType_e eFrom) {
    QZ_HANDLE hCEC = handle(eHandleType, __FUNCTION__, __LINE__);
    // Held as 32-bit values because the lookup writes through 32-bit pointers; the length is
    // narrowed again at the API call.
    QZ_U32 type = enMsgType, len = u8Len;
    if (eFrom == 1) {
        QZ_U32 op;
        {
            std::lock_guard<std::mutex> g(_StoredMutex);
            op = _stRxMsgInfo.enOpcode;
        }
        // An opcode the lookup does not know ends the command with 0 before the driver is called.
        if (!CecOpcodeToChkCode(op, &type, &len)) {
            blk::err_text(_u8CecDemoDbgLevel, __FUNCTION__, __LINE__, kTag);
            return 0;
        }
    }
    return judge(__FUNCTION__, __LINE__, "QZ_CEC_CheckTxFrame(hCEC, enMsgType, u8Len)",
                 QZ_CEC_CheckTxFrame(hCEC, type, static_cast<QZ_U8>(len)));
}

// With eFrom 1, s32MsgCnt is a signed step on the stored count. Otherwise it is the count itself,
// narrowed to 8 bits, so keep it within 0 to 255.
QZ_U32 QZ_DEMO_SCRIPT_CEC_SetRxMsgCnt(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_S32 s32MsgCnt,
                                      QZ_DEMO_SCRIPT_ParamFromType_e eFrom) {
    QZ_HANDLE hCEC = handle(eHandleType, __FUNCTION__, __LINE__);
    if (eFrom != 1)
        return judge(__FUNCTION__, __LINE__, "QZ_CEC_SetRxMsgCnt(hCEC, (QZ_U8)s32MsgCnt)",
                     QZ_CEC_SetRxMsgCnt(hCEC, static_cast<QZ_U8>(s32MsgCnt)));
    // Held from reading the stored count to writing it back. Otherwise the count thread could
    // store a new count in between, and this command would overwrite it with a sum from the old
    // one.
    std::lock_guard<std::mutex> g(_StoredMutex);
    QZ_U8 sum = 0;
    if (!stored_sum(_u8MsgCnt, s32MsgCnt, "[WARNNING] msg cnt:0", __FUNCTION__, __LINE__, &sum)) return 0;
    QZ_RESULT r = QZ_CEC_SetRxMsgCnt(hCEC, sum);
    if (r != QZ_OK && r != QZ_ERR_NOT_SUPPORT) {
        blk::err_call(_u8CecDemoDbgLevel, __FUNCTION__, __LINE__, "QZ_CEC_SetRxMsgCnt(hCEC, (_u8MsgCnt + s32MsgCnt))", r);
        return 0;
    }
    // Stored only once the driver has taken the value, so after a failed call the next step starts
    // from the old count.
    _u8MsgCnt = sum;
    warn(__FUNCTION__, __LINE__, text("[WARNING]globle _u8MsgCnt:%d update\n", sum).c_str());
    blk::pass(_u8CecDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}

// Works like SetRxMsgCnt, on the FIFO index. The step is checked against 0 to 255 and not against
// the FIFO size, so the index may reach the size; ResetRxFifoIdx then brings it back to 0.
QZ_U32 QZ_DEMO_SCRIPT_CEC_SetRxFifoIdx(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_S32 s32Idx,
                                       QZ_DEMO_SCRIPT_ParamFromType_e eFrom) {
    QZ_HANDLE hCEC = handle(eHandleType, __FUNCTION__, __LINE__);
    if (eFrom != 1)
        return judge(__FUNCTION__, __LINE__, "QZ_CEC_SetRxFifoIdx(hCEC, (QZ_U8)s32Idx)",
                     QZ_CEC_SetRxFifoIdx(hCEC, static_cast<QZ_U8>(s32Idx)));
    std::lock_guard<std::mutex> g(_StoredMutex);
    QZ_U8 sum = 0;
    if (!stored_sum(_u8RxFifoIdx, s32Idx, "[WARNING] s32IDX - *pu8FifoIdx < 0", __FUNCTION__, __LINE__, &sum)) return 0;
    QZ_RESULT r = QZ_CEC_SetRxFifoIdx(hCEC, sum);
    if (r != QZ_OK && r != QZ_ERR_NOT_SUPPORT) {
        blk::err_call(_u8CecDemoDbgLevel, __FUNCTION__, __LINE__, "QZ_CEC_SetRxFifoIdx(hCEC, _u8RxFifoIdx + s32Idx)", r);
        return 0;
    }
    _u8RxFifoIdx = sum;
    warn(__FUNCTION__, __LINE__, text("[WARNING] global _u8RxFifoIdx:%d update\n", sum).c_str());
    blk::pass(_u8CecDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_CEC_SetArcControl(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U8 bEnable,
                                        QZ_DEMO_SCRIPT_ParamFromType_e) {
    QZ_HANDLE hCEC = handle(eHandleType, __FUNCTION__, __LINE__);
    return judge(__FUNCTION__, __LINE__, "QZ_CEC_SetArcControl(hCEC, bEnable)", QZ_CEC_SetArcControl(hCEC, bEnable));
}

QZ_U32 QZ_DEMO_SCRIPT_CEC_SetWakeUpConfig(QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    QZ_HANDLE hCEC = handle(eHandleType, __FUNCTION__, __LINE__);
    return judge(__FUNCTION__, __LINE__, "QZ_CEC_SetWakeUpConfig(hCEC)", QZ_CEC_SetWakeUpConfig(hCEC));
}

QZ_U32 QZ_DEMO_SCRIPT_CEC_Enable(QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    QZ_HANDLE hCEC = handle(eHandleType, __FUNCTION__, __LINE__);
    return judge(__FUNCTION__, __LINE__, "QZ_CEC_Enable(hCEC)", QZ_CEC_Enable(hCEC));
}

QZ_U32 QZ_DEMO_SCRIPT_CEC_Disable(QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    QZ_HANDLE hCEC = handle(eHandleType, __FUNCTION__, __LINE__);
    return judge(__FUNCTION__, __LINE__, "QZ_CEC_Disable(hCEC)", QZ_CEC_Disable(hCEC));
}

QZ_U32 QZ_DEMO_SCRIPT_CEC_GetHandle(void) {
    return tables().take(__FUNCTION__, __LINE__, &_hCECGet[0], &_u32CECGetCnt, QZ_CEC_GetHandle,
                         "QZ_CEC_GetHandle(&(_hCECGet[0]))", true);
}

QZ_U32 QZ_DEMO_SCRIPT_CEC_DupHandle(QZ_U8 bStrongRef) {
    // Adapts the three-argument duplicate call to the single output pointer that take supplies.
    // The source is the handle in the Open slot, so Open must have run first.
    return tables().take(
        __FUNCTION__, __LINE__, &_hCECDup[0], &_u32CECDupCnt,
        [&](QZ_HANDLE* out) { return QZ_CEC_DupHandle(_hCECOpen[0], bStrongRef, out); },
        "QZ_CEC_DupHandle(_hCECOpen[0], bStrongRef, &(_hCECDup[0]))", true);
}

// Replaces the stored message, then prints its header, opcode, length and operands. The lock is
// kept through the printing so that the lines describe a single message.
QZ_U32 QZ_DEMO_SCRIPT_CEC_GetRxMsgInfo(QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    QZ_HANDLE hCEC = handle(eHandleType, __FUNCTION__, __LINE__);
    std::lock_guard<std::mutex> g(_StoredMutex);
    // Cleared first, so a call that fails without writing leaves zeros and not the previous
    // message.
    std::memset(&_stRxMsgInfo, 0, sizeof _stRxMsgInfo);
    QZ_RESULT r = QZ_CEC_GetRxMsgInfo(hCEC, &_stRxMsgInfo);
    if (r != QZ_OK && r != QZ_ERR_NOT_SUPPORT)
        return judge(__FUNCTION__, __LINE__, "QZ_CEC_GetRxMsgInfo(hCEC, &_stRxMsgInfo)", r);
    const QZ_CEC_MsgInfo_t& m = _stRxMsgInfo;
    warn(__FUNCTION__, __LINE__,
         text("[WARNING] globle QZ_CEC_MsgInfo_t has update:enHeader:%d, enOpcode:%d, MsgLen:%d \n",
              static_cast<int>(m.enHeader), static_cast<int>(m.enOpcode), m.u8MsgLen)
             .c_str());
    // The length comes from the received message, so the loop also stops at 16, the number of
    // operands SendTxMsg fills. A length of 20 prints 16 values.
    for (int i = 0; i < m.u8MsgLen && i < 16; ++i) {
        // Breaks the line before operands 4, 8 and 12, giving rows of four.
        if (i == 4 || i == 8 || i == 12) info(__FUNCTION__, __LINE__, "\n");
        info(__FUNCTION__, __LINE__, text("data[%d]: %d ", i, m.au8Operand[i]).c_str());
    }
    info(__FUNCTION__, __LINE__, "\n");
    info(__FUNCTION__, __LINE__, text("%s \r\n========\r\n", QzCecOpcodeName(m.enOpcode)).c_str());
    blk::pass(_u8CecDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}

// With bBackGround 0 the command blocks until a message is counted or the limit passes. With
// another value it starts the detached count thread and returns at once.
QZ_U32 QZ_DEMO_SCRIPT_CEC_GetRxMsgCnt(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U8 bBackGround) {
    QZ_HANDLE hCEC = handle(eHandleType, __FUNCTION__, __LINE__);
    if (bBackGround == 0) {
        for (QZ_U32 waited = 0;; waited += 1000) {
            QZ_U8 cnt = 0;
            QZ_CEC_GetRxMsgCnt(hCEC, &cnt);
            {
                std::lock_guard<std::mutex> g(_StoredMutex);
                // The lock covers just this store, not the sleep below, so other users of the
                // stored values are not held up for a second at a time.
                _u8MsgCnt = cnt;
            }
            if (cnt != 0) {
                info(__FUNCTION__, __LINE__, text("Get A Rx Msg Cnt, u8MsgCnt:%d\n", cnt).c_str());
                break;
            }
            // Tested after an empty poll, so a message that arrives during the last sleep is still
            // found.
            if (waited >= _u32CecCountWaitMs) {
                blk::err_text(_u8CecDemoDbgLevel, __FUNCTION__, __LINE__, "no message arrived\n");
                return 0;
            }
            usleep(1000000);
        }
        blk::pass(_u8CecDemoDbgLevel, __FUNCTION__, __LINE__);
        return 1;
    }
    // One flag serves one thread, so a second start is refused until the first has been stopped.
    if (_bMsgCntBkGrd != 0) {
        blk::err_text(_u8CecDemoDbgLevel, __FUNCTION__, __LINE__, "the background count runs already\n");
        return 0;
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Detached because nothing joins this thread; its end is signalled through the flag.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // Set before the thread exists. Set afterwards, the new thread could read 0 and leave its loop
    // at once.
    _bMsgCntBkGrd = 1;
    pthread_t t;
    // The handle goes by value: the thread outlives this command.
    if (pthread_create(&t, &attr, count_thread, reinterpret_cast<void*>(static_cast<uintptr_t>(hCEC))) != 0) {
        // Taken back so that a later start is not refused for a thread that never ran.
        _bMsgCntBkGrd = 0;
        pthread_attr_destroy(&attr);
        blk::err_text(_u8CecDemoDbgLevel, __FUNCTION__, __LINE__, "Create Thread Err\n");
        return 0;
    }
    pthread_attr_destroy(&attr);
    blk::pass(_u8CecDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}

// Stops the count thread and waits for it to leave its loop. Don't call it while holding
// _StoredMutex: the thread may need that lock to finish its pass and acknowledge.
QZ_U32 QZ_DEMO_SCRIPT_CEC_StopGetRxMsgCntThread(QZ_DEMO_SCRIPT_HandleType_e) {
    if (_bMsgCntBkGrd == 0) {
        info(__FUNCTION__, __LINE__, "Thread Not Create...");
        blk::pass(_u8CecDemoDbgLevel, __FUNCTION__, __LINE__);
        return 1;
    }
    // The 0 asks the thread to leave, and the loop below watches for the 1 it writes back. The
    // thread finishes the commands of its current pass first.
    _bMsgCntBkGrd = 0;
    while (_bMsgCntBkGrd == 0) {
        info(__FUNCTION__, __LINE__, "waiting MsgCntBkGrd");
        usleep(100000);
    }
    // Turns the acknowledgement into the idle state, without which the next background start would
    // be refused.
    _bMsgCntBkGrd = 0;
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_CEC_GetRxFifoIdx(QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    QZ_HANDLE hCEC = handle(eHandleType, __FUNCTION__, __LINE__);
    // The driver writes directly into the stored index, so the lock has to cover the call itself.
    std::lock_guard<std::mutex> g(_StoredMutex);
    QZ_RESULT r = QZ_CEC_GetRxFifoIdx(hCEC, &_u8RxFifoIdx);
    if (r == QZ_OK || r == QZ_ERR_NOT_SUPPORT)
        warn(__FUNCTION__, __LINE__, text("[WRNING], global _u8RxFifoIdx:%d update!!!\n", _u8RxFifoIdx).c_str());
    return judge(__FUNCTION__, __LINE__, "QZ_CEC_GetRxFifoIdx(hCEC, &_u8RxFifoIdx)", r);
}

QZ_U32 QZ_DEMO_SCRIPT_CEC_GetRxFifoCnt(QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    QZ_HANDLE hCEC = handle(eHandleType, __FUNCTION__, __LINE__);
    std::lock_guard<std::mutex> g(_StoredMutex);
    return judge(__FUNCTION__, __LINE__, "QZ_CEC_GetRxFifoCnt(hCEC, &_u8RxFifoCnt)",
                 QZ_CEC_GetRxFifoCnt(hCEC, &_u8RxFifoCnt));
}

// Sets the index back to 0 once the stored index has reached the FIFO size. It trusts the stored
// value, so run GetRxFifoIdx or a stored SetRxFifoIdx before it. With a size of 8, index 7 stays
// and 8 becomes 0.
QZ_U32 QZ_DEMO_SCRIPT_CEC_ResetRxFifoIdx(QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    QZ_HANDLE hCEC = handle(eHandleType, __FUNCTION__, __LINE__);
    // A local count: the stored _u8RxFifoCnt is left as GetRxFifoCnt last set it.
    QZ_U8 u8RxFifoCnt = 0;
    QZ_RESULT r = QZ_CEC_GetRxFifoCnt(hCEC, &u8RxFifoCnt);
    if (r != QZ_OK && r != QZ_ERR_NOT_SUPPORT)
        return judge(__FUNCTION__, __LINE__, "QZ_CEC_GetRxFifoCnt(hCEC, &u8RxFifoCnt)", r);
    std::lock_guard<std::mutex> g(_StoredMutex);
    // An index equal to the size is already past the last slot.
    if (_u8RxFifoIdx >= u8RxFifoCnt) {
        r = QZ_CEC_SetRxFifoIdx(hCEC, 0);
        if (r != QZ_OK && r != QZ_ERR_NOT_SUPPORT)
            return judge(__FUNCTION__, __LINE__, "QZ_CEC_SetRxFifoIdx(hCEC,0)", r);
        // Follows the driver's index only after the call passed, keeping the two equal.
        _u8RxFifoIdx = 0;
        warn(__FUNCTION__, __LINE__, text("[WARNING] global _u8RxFifoIdx:%d update\n", _u8RxFifoIdx).c_str());
    }
    blk::pass(_u8CecDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_CEC_GetRxData(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U8 u8Fifoidx, QZ_U8 u8Idx,
                                    QZ_DEMO_SCRIPT_ParamFromType_e eFrom) {
    QZ_HANDLE hCEC = handle(eHandleType, __FUNCTION__, __LINE__);
    std::lock_guard<std::mutex> g(_StoredMutex);
    // With eFrom 1 the stored index replaces the argument; u8Idx is used as given in both modes.
    if (eFrom == 1) u8Fifoidx = _u8RxFifoIdx;
    warn(__FUNCTION__, __LINE__, text("*_u8RxFifoIdx:%d\n", _u8RxFifoIdx).c_str());
    QZ_U8 u8Data = 0;
    QZ_RESULT r = QZ_CEC_GetRxData(hCEC, u8Fifoidx, u8Idx, &u8Data);
    if (r == QZ_OK || r == QZ_ERR_NOT_SUPPORT)
        warn(__FUNCTION__, __LINE__, text("*pu8Idx:%d, u8Data:%d \n", u8Idx, u8Data).c_str());
    return judge(__FUNCTION__, __LINE__, "QZ_CEC_GetRxData(hCEC, u8Fifoidx, u8Idx, &u8Data)", r);
}

// Brings up the protocol demo's own CEC handle, asks the audio system for its physical address,
// then requests ARC and processes incoming messages until the protocol demo reports the end.
// Returns 1 only on that report.
QZ_U32 QZ_DEMO_SCRIPT_CEC_ARC_Start(void) {
    QzCecArcStartBegin();
    QZ_CEC_InitParams_t p = init_record(12000000);
    QZ_DEMO_CEC_Init(&p);
    QZ_DEMO_CEC_Open();
    QZ_DEMO_CEC_Enable();
    QZ_DEMO_TxMsgReportPhysicalAddress();
    // ARC is switched off first, so the hand-shake begins from a known state.
    QZ_RESULT r = QZ_CEC_SetArcControl(_hCecHandle, 0);
    if (r != QZ_OK && r != QZ_ERR_NOT_SUPPORT) {
        blk::err_call(_u8CecDemoDbgLevel, __FUNCTION__, __LINE__, "QZ_CEC_SetArcControl(_hCecHandle, FALSE)", r);
        return 0;
    }
    r = QZ_CEC_SetLogicalAddr(_hCecHandle, 0);
    if (r != QZ_OK && r != QZ_ERR_NOT_SUPPORT) {
        blk::err_call(_u8CecDemoDbgLevel, __FUNCTION__, __LINE__, "QZ_CEC_SetLogicalAddr(_hCecHandle, enSetMyLA)", r);
        return 0;
    }
    // Keeps the protocol demo's record of its own address in step with the driver, once the driver
    // has accepted address 0.
    _stCecState.u32MyLA = 0;
    // This pause and the one after the address request add 4 s before the 20 s message limit
    // begins.
    usleep(2000000);
    QZ_CEC_MsgInfo_t m;
    QZ_U32 status = 0;
    std::memset(&m, 0, sizeof m);
    // In CEC, logical address 5 is the audio system. The same record is reused for the ARC request
    // below, where only the opcode changes.
    m.enHeader = 5;
    m.enOpcode = 0x83;
    m.u8MsgLen = 2;
    QZ_CEC_SendTxMsg(_hCecHandle, &m, &status);
    // Bit value 2 in the status only decides whether the success line is printed. Without it the
    // sequence goes on, and the message count below decides.
    if (status & 2) info(__FUNCTION__, __LINE__, "QZ_CEC_SendTxMsg:Request physical address success");
    usleep(2000000);
    QZ_U8 cnt = 0;
    // Reads just the count. A waiting message is taken as a sign of life and stays queued for
    // ProcessRxCmd in the loop.
    QZ_CEC_GetRxMsgCnt(_hCecHandle, &cnt);
    if (cnt == 0) {
        info(__FUNCTION__, __LINE__, "get msg cnt count 0");
        return 0;
    }
    m.enOpcode = 0xC3;
    status = 0;
    QZ_CEC_SendTxMsg(_hCecHandle, &m, &status);
    if (status & 2) info(__FUNCTION__, __LINE__, "QZ_CEC_SendTxMsg:Request ARC Init success");
    // A point in time, not a count of polls, so message processing and the pauses between messages
    // use up the limit too.
    const uint64_t deadline = now_ms() + _u32CecArcWaitMs;
    while (now_ms() < deadline) {
        if (!wait_message(static_cast<QZ_U32>(deadline - now_ms()))) break;
        QZ_DEMO_CEC_ProcessRxCmd();
        // Tested right after each processed message, so a failed step is undone at once and not
        // left to the time-out.
        if (_bArcStepFailed) {
            blk::err_text(_u8CecDemoDbgLevel, __FUNCTION__, __LINE__, "a step of the ARC initiation failed\n");
            QzCecArcStartUndo();
            return 0;
        }
        if (_stCecLastMsg.enOpcode == 0xC0) info(__FUNCTION__, __LINE__, "CEC ARC Init Success");
        // The 0xC0 message above is only logged. Success depends on this flag, because steps may
        // remain after that message has been received.
        if (bInitArcFinish == 1) {
            info(__FUNCTION__, __LINE__, "CEC stop get msg!");
            return 1;
        }
        usleep(200000);
    }
    blk::err_text(_u8CecDemoDbgLevel, __FUNCTION__, __LINE__, "the audio system did not finish the ARC initiation\n");
    QzCecArcStartUndo();
    return 0;
}

// Asks the audio system to end ARC, waits for its 0xC5 message, then shuts the CEC handle down
// whether or not the answer came.
QZ_U32 QZ_DEMO_SCRIPT_CEC_ARC_Stop(void) {
    QZ_CEC_MsgInfo_t m;
    QZ_U32 status = 0;
    std::memset(&m, 0, sizeof m);
    m.enHeader = 5;
    m.enOpcode = 0xC4;
    m.u8MsgLen = 2;
    QZ_CEC_SendTxMsg(_hCecHandle, &m, &status);
    if (status & 2) info(__FUNCTION__, __LINE__, "QZ_CEC_SendTxMsg:Request ARC Termination success");
    bool done = false;
    const uint64_t deadline = now_ms() + _u32CecArcWaitMs;
    while (!done && now_ms() < deadline) {
        if (!wait_message(static_cast<QZ_U32>(deadline - now_ms()))) break;
        QZ_DEMO_CEC_ProcessRxCmd();
        // Other messages that arrive meanwhile are processed as usual and followed by a 500 ms
        // pause; only 0xC5 ends the wait.
        if (_stCecLastMsg.enOpcode == 0xC5) {
            info(__FUNCTION__, __LINE__, "CEC ARC Terminated Success");
            done = true;
        } else {
            usleep(500000);
        }
    }
    if (!done)
        blk::err_text(_u8CecDemoDbgLevel, __FUNCTION__, __LINE__, "the audio system did not terminate the ARC\n");
    // Disable, close and de-initialise run in that order, and a failure returns at once, leaving
    // the later steps undone.
    QZ_RESULT r = QZ_CEC_Disable(_hCecHandle);
    if (r != QZ_OK && r != QZ_ERR_NOT_SUPPORT) {
        blk::err_call(_u8CecDemoDbgLevel, __FUNCTION__, __LINE__, "QZ_CEC_Disable(_hCecHandle)", r);
        return 0;
    }
    r = QZ_CEC_Close(_hCecHandle);
    if (r != QZ_OK && r != QZ_ERR_NOT_SUPPORT) {
        blk::err_call(_u8CecDemoDbgLevel, __FUNCTION__, __LINE__, "QZ_CEC_Close(_hCecHandle)", r);
        return 0;
    }
    r = QZ_CEC_DeInit();
    if (r != QZ_OK && r != QZ_ERR_NOT_SUPPORT) {
        blk::err_call(_u8CecDemoDbgLevel, __FUNCTION__, __LINE__, "QZ_CEC_DeInit()", r);
        return 0;
    }
    // A missing answer still gives 0, even though the shutdown itself passed.
    return done ? 1 : 0;
}

QZ_U32 QZ_DEMO_SCRIPT_CEC_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel) {
    // Stored before the report below, so the report already uses the new level.
    _u8CecDemoDbgLevel = static_cast<QZ_U8>(eLevel);
    blk::demo_level_set(_u8CecDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}
