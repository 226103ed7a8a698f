/* CEC: HDMI-CEC bus controller. */
#ifndef QZ_CEC_H
#define QZ_CEC_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Init record (8 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* the record's size: 8 */
    QZ_U16 u16Reserved;
    QZ_U32 u32Param; /* the flows pass 12000000 */
} QZ_CEC_InitParams_t;

/* Open record (8 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* 8 */
    QZ_U16 u16Reserved;
    QZ_U32 u32Param;
} QZ_CEC_OpenParams_t;

/* Logical addresses: 0 TV, 1 recording device 1, 3 tuner 1, 4 playback device 1, 5 audio
 * system, 14 specific use, 15 unregistered (initiator) or broadcast (destination). */
typedef enum {
    E_QZ_CEC_LA_TV = 0,
    E_QZ_CEC_LA_RECORDER1 = 1,
    E_QZ_CEC_LA_RECORDER2 = 2,
    E_QZ_CEC_LA_TUNER1 = 3,
    E_QZ_CEC_LA_PLAYBACK1 = 4,
    E_QZ_CEC_LA_AUDIO_SYS = 5,
    E_QZ_CEC_LA_FREE_USE = 14,
    E_QZ_CEC_LA_UNREGISTERED = 15,
    E_QZ_CEC_LA_BROADCAST = 15,
    E_QZ_CEC_LA_MAX = 15,
} QZ_CEC_DeviceLA_e;

/* Opcodes 0 to 255. */
typedef enum {
    E_QZ_CEC_OP_FEATURE_ABORT = 0x00,
    E_QZ_CEC_OP_MAX = 0xFF,
} QZ_CEC_OpCode_e;

/* Transfer type of a frame check. */
typedef enum {
    E_QZ_CEC_TRANS_BROADCAST = 0,
    E_QZ_CEC_TRANS_DIRECT = 1,
    E_QZ_CEC_TRANS_BOTH = 2,
} QZ_CEC_MsgTransType_e;

/* A message (28 bytes). Sent: enHeader is the destination, and u8MsgLen of 2 or more is the
 * whole frame's length (header and opcode bytes counted), 0 or 1 the opcode followed by that
 * many operands; above 16 is refused. Received: enHeader is the initiator (0 to 15), u8MsgLen
 * the frame's length with the header and opcode bytes. */
typedef struct {
    QZ_U32 enHeader;
    QZ_U32 enOpcode;
    QZ_U8 au8Operand[16];
    QZ_U8 u8MsgLen;
    QZ_U8 au8Reserved[3];
} QZ_CEC_MsgInfo_t;

/* Transmit status words: sent and acknowledged, not acknowledged, bus busy. After a poll,
 * NACK means the address is free and ACK that a device holds it. */
#define QZ_CEC_TX_STATUS_ACK 0x02u
#define QZ_CEC_TX_STATUS_NACK 0x04u
#define QZ_CEC_TX_STATUS_BUSY 0x80u

/* A null record, or a record whose size field is 0, is accepted. Init nests with DeInit. */
QZ_RESULT QZ_CEC_Init(const QZ_CEC_InitParams_t* pstInitParams);
QZ_RESULT QZ_CEC_DeInit(void);
/* eCmd: a QZ_DBG_CMD_e. SET_LEVEL: u32Value is a QZ_DBG_LEVEL_e; DUMP_INFO: u32Value 1
 * prints everything. */
QZ_RESULT QZ_CEC_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);
QZ_RESULT QZ_CEC_Open(const QZ_CEC_OpenParams_t* pstOpenParams, QZ_HANDLE* phCec);
QZ_RESULT QZ_CEC_Close(QZ_HANDLE hCec);
QZ_RESULT QZ_CEC_GetHandle(QZ_HANDLE* phCec);
QZ_RESULT QZ_CEC_DupHandle(QZ_HANDLE hCec, QZ_U8 bStrongRef, QZ_HANDLE* phNew);
/* Enable starts the board's injected frames (their times count from here). */
QZ_RESULT QZ_CEC_Enable(QZ_HANDLE hCec);
QZ_RESULT QZ_CEC_Disable(QZ_HANDLE hCec);
/* The initiator of later frames; 0 to 15. */
QZ_RESULT QZ_CEC_SetLogicalAddr(QZ_HANDLE hCec, QZ_U32 enMyLA);
QZ_RESULT QZ_CEC_SendTxPolling(QZ_HANDLE hCec, QZ_U32 enDstAddr, QZ_U32* peResErrCode);
QZ_RESULT QZ_CEC_SendTxMsg(QZ_HANDLE hCec, const QZ_CEC_MsgInfo_t* pstTxMsgInfo, QZ_U32* peResErrCode);
/* Checks the frame at the receive read index: transfer type (0 broadcast, 1 directed, 2
 * either) and exact length. 0 when it fits. */
QZ_RESULT QZ_CEC_CheckTxFrame(QZ_HANDLE hCec, QZ_U32 enMsgType, QZ_U8 u8Len);
/* Receive FIFO: a ring of GetRxFifoCnt slots. Frames are written at read index + pending;
 * GetRxMsgInfo and GetRxData read the frame at an index below the size. SetRxMsgCnt adds the
 * frames that arrived since the last GetRxMsgCnt. A full ring drops the newest frame. */
QZ_RESULT QZ_CEC_GetRxMsgCnt(QZ_HANDLE hCec, QZ_U8* pu8MsgCnt);
QZ_RESULT QZ_CEC_SetRxMsgCnt(QZ_HANDLE hCec, QZ_U8 u8MsgCnt);
QZ_RESULT QZ_CEC_GetRxMsgInfo(QZ_HANDLE hCec, QZ_CEC_MsgInfo_t* pstRxMsgInfo);
QZ_RESULT QZ_CEC_GetRxFifoIdx(QZ_HANDLE hCec, QZ_U8* pu8FifoIdx);
QZ_RESULT QZ_CEC_SetRxFifoIdx(QZ_HANDLE hCec, QZ_U8 u8FifoIdx);
QZ_RESULT QZ_CEC_GetRxFifoCnt(QZ_HANDLE hCec, QZ_U8* pu8FifoCnt);
/* Byte u8Idx of the frame in slot u8FifoIdx: 0 the raw header, 1 the opcode, then operands. */
QZ_RESULT QZ_CEC_GetRxData(QZ_HANDLE hCec, QZ_U8 u8FifoIdx, QZ_U8 u8Idx, QZ_U8* pu8Data);
QZ_RESULT QZ_CEC_SetArcControl(QZ_HANDLE hCec, QZ_U8 bEnable);
QZ_RESULT QZ_CEC_SetWakeUpConfig(QZ_HANDLE hCec);

#ifdef __cplusplus
}

static_assert(sizeof(QZ_CEC_InitParams_t) == 8, "CEC init record size");
static_assert(offsetof(QZ_CEC_InitParams_t, u32Param) == 4, "CEC init record: u32Param");
static_assert(sizeof(QZ_CEC_OpenParams_t) == 8, "CEC open record size");
static_assert(sizeof(QZ_CEC_MsgInfo_t) == 28, "CEC message record size");
static_assert(offsetof(QZ_CEC_MsgInfo_t, enOpcode) == 4, "CEC message: enOpcode");
static_assert(offsetof(QZ_CEC_MsgInfo_t, au8Operand) == 8, "CEC message: operands");
static_assert(offsetof(QZ_CEC_MsgInfo_t, u8MsgLen) == 24, "CEC message: length");
#endif

#endif /* QZ_CEC_H */
