// IR demo: console commands over one slot per kind. A received key is kept, and the transmit
// command sends the last key received.
#include "board/qz_demo_irrt.h"

#include <unistd.h>

#include <cstdio>

#include "board/qz_demo_handle_family.h"

namespace blk = qz_demo_blocks;

QZ_U8 _u8IrrtDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
// The slots count as empty only when they hold QZ_INVALID_HANDLE, which VariableInit writes; run
// it before the commands that get, duplicate or close.
QZ_HANDLE _hIRRTOpen[1];
QZ_HANDLE _hIRRTGet[1];
QZ_HANDLE _hIRRTDup[1];

namespace {
const char kTag[] = "qz_demo_irrt";
// Longest wait for one key in a receive command, 10 seconds.
constexpr QZ_U32 kReceiveWaitMs = 10000;
QZ_U32 _u32IRRTGetCnt[1];
QZ_U32 _u32IRRTDupCnt[1];
// Only a successful receive changes it, so a transmit before the first received key sends 0.
QZ_U32 _u32IrrtLastKey = 0;

const qz_demo_family::Tables& tables() {
    // The null pointer stands where the open counter would be: counter() then gives null for type
    // 0, and reset() skips it.
    static const qz_demo_family::Tables t{kTag,      &_u8IrrtDemoDbgLevel, 1,       _hIRRTOpen,    _hIRRTGet,
                                          _hIRRTDup, nullptr,              _u32IRRTGetCnt, _u32IRRTDupCnt};
    return t;
}
// An opened handle closes at once, while got and duplicated ones wait until their counter drops to
// 0. An invalid handle gives the error block, not the warning.
constexpr qz_demo_family::CloseRule kClose{false, qz_demo_family::InvalidClose::Error};
}  // namespace

QZ_U32 QZ_DEMO_IRRT_Test(void) { return 1; }

// This does not return. pause() comes back after a handled signal, so it sits in a loop to keep
// the process waiting.
int DEMO_IRRT_main(int, char**) {
    std::printf("IRRT test begin\n");
    QZ_DEMO_IRRT_Test();
    std::printf("IRRT test end 2\n");
    std::printf("IRRT test end 3\n");
    while (true) pause();  // until the process is ended from outside
}

void QZ_DEMO_SCRIPT_IRRT_VariableInit(void) { tables().reset(); }

QZ_U32 QZ_DEMO_SCRIPT_IRRT_Init(QZ_U8 u8Flag) {
    // judge() keeps its default here, so QZ_ERR_NOT_SUPPORT passes like QZ_OK; the same holds for
    // the other commands that leave five_ok out.
    return tables().judge(__FUNCTION__, __LINE__, "QZ_IRRT_Init(u8Flag)", QZ_IRRT_Init(u8Flag));
}

QZ_U32 QZ_DEMO_SCRIPT_IRRT_DeInit(void) {
    return tables().judge(__FUNCTION__, __LINE__, "QZ_IRRT_DeInit()", QZ_IRRT_DeInit());
}

QZ_U32 QZ_DEMO_SCRIPT_IRRT_Open(void) {
    // The library writes straight into the slot and is called on each command, with no test for a
    // filled slot and no count, unlike the get and duplicate commands.
    return tables().judge(__FUNCTION__, __LINE__, "QZ_IRRT_Open(&_hIRRTOpen[0])", QZ_IRRT_Open(&_hIRRTOpen[0]));
}

QZ_U32 QZ_DEMO_SCRIPT_IRRT_Close(QZ_DEMO_SCRIPT_HandleType_e eHandleType) {
    return tables().close(__FUNCTION__, __LINE__, 0, eHandleType, kClose,
                          [](QZ_HANDLE h) { return QZ_IRRT_Close(h); });
}

QZ_U32 QZ_DEMO_SCRIPT_IRRT_GetHandle(QZ_U32 u32Index) {
    // There is one slot, so any other index is refused before the library sees it.
    if (u32Index != 0) {
        blk::err_text(_u8IrrtDemoDbgLevel, __FUNCTION__, __LINE__, kTag);
        return 0;
    }
    return tables().take(
        __FUNCTION__, __LINE__, &_hIRRTGet[0], &_u32IRRTGetCnt[0],
        [u32Index](QZ_HANDLE* slot) { return QZ_IRRT_GetHandle(u32Index, slot); },
        "QZ_IRRT_GetHandle(u32Index, &_hIRRTGet[0])", true);
}

QZ_U32 QZ_DEMO_SCRIPT_IRRT_DupHandle(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_BOOL bStrongRef) {
    // The source is chosen, and dumped at level 5, even when the duplicate slot is already filled;
    // take() then makes no call and only raises the counter.
    QZ_HANDLE hIrrt = tables().chosen(0, eHandleType, __FUNCTION__, __LINE__);
    return tables().take(
        __FUNCTION__, __LINE__, &_hIRRTDup[0], &_u32IRRTDupCnt[0],
        [hIrrt, bStrongRef](QZ_HANDLE* slot) { return QZ_IRRT_DupHandle(hIrrt, bStrongRef, slot); },
        "QZ_IRRT_DupHandle(hIrrt, bStrongRef, &(_hIRRTDup[0]))", true);
}

QZ_U32 QZ_DEMO_SCRIPT_IRRT_ReceiveRequire(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_DEMO_SCRIPT_ParamFromType_e) {
    QZ_HANDLE hIrrt = tables().chosen(0, eHandleType, __FUNCTION__, __LINE__);
    // The key goes to a local first, so a failed or timed-out wait leaves the last key as it was.
    QZ_U32 key = 0;
    QZ_RESULT r = QZ_IRRT_ReceiveRequire(hIrrt, &key, kReceiveWaitMs);
    // This test is narrower than judge() below: QZ_ERR_NOT_SUPPORT makes the command pass but
    // stores no key.
    if (r == QZ_OK) {
        _u32IrrtLastKey = key;
        char text[64];
        std::snprintf(text, sizeof text, "IR key: 0x%x\n", key);
        blk::info_text(_u8IrrtDemoDbgLevel, __FUNCTION__, __LINE__, text);
    }
    return tables().judge(__FUNCTION__, __LINE__, "QZ_IRRT_ReceiveRequire(hIrrt, &u32Key, u32TimeoutMs)", r);
}

QZ_U32 QZ_DEMO_SCRIPT_IRRT_ReceiveExit(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_DEMO_SCRIPT_ParamFromType_e) {
    QZ_HANDLE hIrrt = tables().chosen(0, eHandleType, __FUNCTION__, __LINE__);
    return tables().judge(__FUNCTION__, __LINE__, "QZ_IRRT_ReceiveExit(hIrrt)", QZ_IRRT_ReceiveExit(hIrrt));
}

QZ_U32 QZ_DEMO_SCRIPT_IRRT_TransmitRequire(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_DEMO_SCRIPT_ParamFromType_e) {
    QZ_HANDLE hIrrt = tables().chosen(0, eHandleType, __FUNCTION__, __LINE__);
    // The kept key is sent whatever the unnamed parameter says, and it is not cleared, so repeated
    // commands send the same key.
    return tables().judge(__FUNCTION__, __LINE__, "QZ_IRRT_TransmitRequire(hIrrt, u32Key)",
                          QZ_IRRT_TransmitRequire(hIrrt, _u32IrrtLastKey));
}

QZ_U32 QZ_DEMO_SCRIPT_IRRT_DumpInfo(QZ_BOOL bAll) {
    return tables().judge(__FUNCTION__, __LINE__, "QZ_IRRT_DumpInfo(bAll)", QZ_IRRT_DumpInfo(bAll));
}

QZ_U32 QZ_DEMO_SCRIPT_IRRT_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel) {
    return tables().judge(__FUNCTION__, __LINE__, "QZ_IRRT_SetDebugLevel(eDbgLevel)", QZ_IRRT_SetDebugLevel(eDbgLevel));
}

QZ_U32 QZ_DEMO_SCRIPT_IRRT_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel) {
    // Storing first makes the new level decide whether the pass block shows: 4 prints it, 3 prints
    // nothing. The IIC command would still print its end line at 3.
    _u8IrrtDemoDbgLevel = static_cast<QZ_U8>(eLevel);
    blk::pass(_u8IrrtDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}
