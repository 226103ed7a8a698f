// HDMI-CEC demo: a TV on the CEC bus that claims its logical address, reports its physical
// address, checks every received frame against its opcode's rule, answers its peers and runs
// the audio-return-channel hand-shake with the audio system; plus the thin console commands.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>

#include "board/qz_demo_gpio_script.h"
#include "qz_aout.h"
#include "qz_cec.h"

// ---------------------------------------------------------------- pure helpers
// The opcode's display name ("" for the 194 opcodes without one).
const char* QzCecOpcodeName(QZ_U32 u32Opcode);

// CecOpcodeToChkCode: transfer type and frame length of an opcode of the check table; 1 for
// such an opcode, else 0 with both results 0.
QZ_U32 CecOpcodeToChkCode(QZ_U32 u32Opcode, QZ_U32* peType, QZ_U32* pu32Len);

// The frame check over a received message. `fits(type, length)` answers whether the frame
// is of that transfer type and exactly that length (QZ_CEC_CheckTxFrame on the device).
// Returns 1 to accept, 0 to reject; *ppText is the failure text, or null when a rejection has
// none. Besides the opcode table's rows, Initiate ARC, Terminate ARC and Report Short Audio
// Descriptor are taken only from the audio system (5).
typedef bool (*QzCecFitsFn)(void* pCtx, QZ_U32 eType, QZ_U8 u8Len);
QZ_U32 QzCecCheckFrame(const QZ_CEC_MsgInfo_t* pstMsg, QzCecFitsFn fits, void* pCtx, const char** ppText);
// `fits` over a raw frame (header byte, opcode, operands): broadcast is destination 15.
bool QzCecRawFits(const QZ_U8* pu8Frame, size_t u32Len, QZ_U32 eType, QZ_U8 u8Len);

// The operands of a Report Short Audio Descriptor into the 12-byte buffer: only 3, 6, 9 or 12
// operand bytes (frame lengths 5, 8, 11, 14) are copied; anything else gives 0.
size_t QzCecCopySads(const QZ_CEC_MsgInfo_t* pstMsg, QZ_U8 au8Buf[12]);

// The ARC capability records of the AC-3 (2) and Enhanced AC-3 (10) descriptors among n bytes
// (n at most 12); every other descriptor's first byte is set to 0 in pu8Sad. *pu32Count
// records are written to astOut (at most 4). Returns 1 when a sent descriptor had bit 0 of
// its third byte set.
QZ_U32 QzCecSadsToArc(QZ_U8* pu8Sad, size_t n, QZ_AOUT_HdmiArcCapability_t astOut[4], QZ_U32* pu32Count);

// ---------------------------------------------------------------- flow state
typedef struct {
    QZ_U32 u32MyLA;
    QZ_U8 au8PhyAddr[2];
    QZ_U32 u32DeviceType;
    std::atomic<QZ_U8> bProtocolInit;
} QZ_DEMO_CEC_State_t;

extern QZ_HANDLE _hCecHandle;
extern QZ_DEMO_CEC_State_t _stCecState;
extern QZ_CEC_MsgInfo_t _stCecLastMsg;
extern std::atomic<QZ_U8> bInitArcFinish;
extern std::atomic<QZ_U8> bUpdateEdidFromSAD;
// Set when a step of the ARC exchange failed (the speaker's mute, an ARC capability), so that
// the ARC start does not report success for an exchange that did not take effect.
extern std::atomic<QZ_U8> _bArcStepFailed;
extern std::mutex _CecRxMutex;  // one receiver of the FIFO at a time

// An ARC start's own state: the finish and failure flags cleared, so that every start waits
// for its own descriptors, and nothing noted as switched on yet.
void QzCecArcStartBegin(void);
// A failed ARC start takes back what the exchange switched on: ARC off, the speaker unmuted
// when the exchange muted it, the descriptors and the EDID reset when they were updated.
void QzCecArcStartUndo(void);

// ---------------------------------------------------------------- flows
QZ_U32 QZ_DEMO_CEC_Init(const QZ_CEC_InitParams_t* pstInit);
QZ_U32 QZ_DEMO_CEC_Open(void);
QZ_U32 QZ_DEMO_CEC_Enable(void);
QZ_U32 QZ_DEMO_CEC_Handler(void);
void QZ_DEMO_CEC_SetAddr(QZ_U32 u32LA);
QZ_U32 QZ_DEMO_CEC_TxMsgPing(QZ_U32 u32MyLA, QZ_U32 u32DstLA);
void QZ_DEMO_FindAddr(void);
void QZ_DEMO_CecProtocolInit(void);
QZ_U32 QZ_DEMO_CEC_CheakCecFrame(QZ_CEC_MsgInfo_t stMsg);
void QZ_DEMO_CEC_ProcessRxCmd(void);
void QZ_DEMO_CEC_ProcessRxCmdCore(QZ_CEC_MsgInfo_t stMsg);
QZ_U32 SetShortAudioDescript(QZ_U8* pu8Sad, QZ_U32 u32Count);
void QZ_DEMO_TxMsgReportPhysicalAddress(void);
QZ_RESULT QZ_DEMO_TxMsgReportID(void);
void QZ_DEMO_CEC_TxMsgRequestShortAudioDescriptor(QZ_U32 u32Dst);
QZ_U32 QZ_DEMO_CEC_SendCecCmd(const QZ_U32* pu32Header, const QZ_U32* pu32Opcode, const QZ_U32* pu32Operand);
QZ_U32 QZ_DEMO_CEC_WakeUpDvd(void);
QZ_U32 QZ_DEMO_CEC_WakeUpTv(void);
QZ_U32 QZ_DEMO_CEC_Standby(void);
QZ_U32 QZ_DEMO_CEC_Power(void);
QZ_U32 QZ_DEMO_CEC_SendTxMsg(void);
QZ_U32 QZ_DEMO_CEC_InstallEnv(void);
QZ_U32 QZ_DEMO_CEC_UninstallEnv(void);
QZ_U32 QZ_DEMO_CEC_Start(void);
QZ_U32 QZ_DEMO_CEC_Stop(void);
// The stand-alone menu over a descriptor; returns at end of input (0) or "quit" (1).
int _QZ_DEMO_CEC_Menu(int s32Fd);
int DEMO_CEC_main(void);

// ---------------------------------------------------------------- console commands
extern QZ_U8 _u8CecDemoDbgLevel;
extern QZ_HANDLE _hCECOpen[1];
extern QZ_HANDLE _hCECGet[1];
extern QZ_HANDLE _hCECDup[1];
extern QZ_U32 _u32CECGetCnt;
extern QZ_U32 _u32CECDupCnt;
extern QZ_CEC_MsgInfo_t _stRxMsgInfo;
extern QZ_U8 _u8MsgCnt;
extern QZ_U8 _u8RxFifoIdx;
extern QZ_U8 _u8RxFifoCnt;

void QZ_DEMO_SCRIPT_CEC_VariableInit(void);
QZ_U32 QZ_DEMO_SCRIPT_CEC_Init(QZ_U32 u32Value);
QZ_U32 QZ_DEMO_SCRIPT_CEC_DeInit(void);
QZ_U32 QZ_DEMO_SCRIPT_CEC_Open(void);
QZ_U32 QZ_DEMO_SCRIPT_CEC_Close(QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_CEC_SetLogicalAddr(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_CEC_DeviceLA_e enSetMyLA,
                                         QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_CEC_SendTxMsg(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_CEC_DeviceLA_e enDst,
                                    QZ_CEC_OpCode_e enOpcode, QZ_U8 u8Len, QZ_DEMO_SCRIPT_ParamFromType_e eFrom,
                                    QZ_U8 o0, QZ_U8 o1, QZ_U8 o2, QZ_U8 o3, QZ_U8 o4, QZ_U8 o5, QZ_U8 o6, QZ_U8 o7,
                                    QZ_U8 o8, QZ_U8 o9, QZ_U8 o10, QZ_U8 o11, QZ_U8 o12, QZ_U8 o13, QZ_U8 o14,
                                    QZ_U8 o15);
QZ_U32 QZ_DEMO_SCRIPT_CEC_SendTxPolling(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_CEC_DeviceLA_e enDstAddr,
                                        QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_CEC_CheckTxFrame(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_CEC_MsgTransType_e enMsgType,
                                       QZ_U8 u8Len, QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_CEC_SetRxMsgCnt(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_S32 s32MsgCnt,
                                      QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_CEC_SetRxFifoIdx(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_S32 s32Idx,
                                       QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_CEC_SetArcControl(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U8 bEnable,
                                        QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_CEC_SetWakeUpConfig(QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_CEC_Enable(QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_CEC_Disable(QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_CEC_GetHandle(void);
QZ_U32 QZ_DEMO_SCRIPT_CEC_DupHandle(QZ_U8 bStrongRef);
QZ_U32 QZ_DEMO_SCRIPT_CEC_GetRxMsgInfo(QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_CEC_GetRxMsgCnt(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U8 bBackGround);
QZ_U32 QZ_DEMO_SCRIPT_CEC_StopGetRxMsgCntThread(QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_CEC_GetRxFifoIdx(QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_CEC_GetRxFifoCnt(QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_CEC_ResetRxFifoIdx(QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_CEC_GetRxData(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U8 u8Fifoidx, QZ_U8 u8Idx,
                                    QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_CEC_ARC_Start(void);
QZ_U32 QZ_DEMO_SCRIPT_CEC_ARC_Stop(void);
QZ_U32 QZ_DEMO_SCRIPT_CEC_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel);

// Bounds of the waits that would otherwise never end (milliseconds); tests lower them.
extern QZ_U32 _u32CecArcWaitMs;       // each ARC loop
extern QZ_U32 _u32CecCountWaitMs;     // the foreground message count
