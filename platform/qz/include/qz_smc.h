/* SMC: Smart-card interface. */
#ifndef QZ_SMC_H
#define QZ_SMC_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Init record (24 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* the record's size: 24 */
    QZ_U16 u16Reserved;
    QZ_U32 eVccMode; /* a QZ_SMC_VccMode_e, 0 to 2 */
    QZ_U8 au8Reserved[16];
} QZ_SMC_InitParams_t;

/* A null record, or a record whose size field is 0, is accepted. Init nests with DeInit. */
QZ_RESULT QZ_SMC_Init(const QZ_SMC_InitParams_t* pstInitParams);
QZ_RESULT QZ_SMC_DeInit(void);
/* eCmd: a QZ_DBG_CMD_e. SET_LEVEL: u32Value is a QZ_DBG_LEVEL_e; DUMP_INFO: u32Value 1
 * prints everything. */
QZ_RESULT QZ_SMC_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);

#define QZ_SMC_SLOT_COUNT 2
#define QZ_SMC_ATR_MAX 33

typedef enum { E_QZ_SMC_VCC_3V = 0, E_QZ_SMC_VCC_5V = 1, E_QZ_SMC_VCC_AUTO = 2 } QZ_SMC_VccMode_e;
/* The clock source; the 16-bit clock value goes with it. */
typedef enum { E_QZ_SMC_CLOCK_0 = 0, E_QZ_SMC_CLOCK_1, E_QZ_SMC_CLOCK_2, E_QZ_SMC_CLOCK_3 } QZ_SMC_Clock_e;
typedef enum { E_QZ_SMC_DETECT_HIGH = 0, E_QZ_SMC_DETECT_LOW = 1 } QZ_SMC_CardDetectType_e;
/* 0 the ISO default; 4 the standard of "DVN" cards. */
typedef enum { E_QZ_SMC_STANDARD_0 = 0, E_QZ_SMC_STANDARD_1, E_QZ_SMC_STANDARD_2, E_QZ_SMC_STANDARD_3,
               E_QZ_SMC_STANDARD_4 } QZ_SMC_Standard_e;
typedef enum { E_QZ_SMC_PROTOCOL_T0 = 0, E_QZ_SMC_PROTOCOL_T1 = 1, E_QZ_SMC_PROTOCOL_T14 = 14 } QZ_SMC_Protocol_e;
typedef enum { E_QZ_SMC_CLASS_A = 0, E_QZ_SMC_CLASS_B = 1, E_QZ_SMC_CLASS_C = 2 } QZ_SMC_Class_e;

/* Card events of the callback. */
#define QZ_SMC_EVENT_CARD_IN 1u
#define QZ_SMC_EVENT_CARD_OUT 2u

/* Called on the SMC callback thread with the slot's handle and an event. */
typedef QZ_U32 (*QZ_SMC_Callback_t)(QZ_HANDLE hSmc, QZ_U32 u32Event);

/* Capability record (4 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* 4 */
    QZ_U16 u16SlotCount;       /* filled: 2 */
} QZ_SMC_Caps_t;

/* Open record (28 bytes on the 32-bit target). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* 28 */
    QZ_U16 u16Reserved;
    QZ_U32 u32CardNum; /* the slot, 0 or 1 */
    QZ_U32 eClock;     /* a QZ_SMC_Clock_e */
    QZ_U16 u16ClockValue;
    QZ_U16 u16Reserved2;
    QZ_SMC_Callback_t pfnCallback; /* card in and out; may be null */
    QZ_U32 eCardDetectType;        /* a QZ_SMC_CardDetectType_e */
    QZ_U32 u32Reserved;
} QZ_SMC_OpenParams_t;

typedef struct {
    QZ_U32 eClock;
    QZ_U16 u16ClockValue;
    QZ_U16 u16Reserved;
} QZ_SMC_ClockParams_t;

typedef struct {
    QZ_U8 u8Mode; /* 0 warm, 1 cold */
    QZ_U8 au8Reserved[3];
    QZ_U32 u32Value; /* the reset's duration, in clock cycles of the model (500 in the flows) */
} QZ_SMC_ResetParams_t;

/* The answer to reset: its length, then the bytes as the card sent them. */
typedef struct {
    QZ_U8 u8AtrLen;
    QZ_U8 au8Atr[QZ_SMC_ATR_MAX];
} QZ_SMC_Atr_t;

/* Status record (16 bytes).
 *   u32CardNum   the slot of the handle
 *   u32Error     0, or 1 when the last exchange failed (no answer, time-out, EDC)
 *   u32Protocol  the protocol in use, T=0 or T=1
 *   bCardIn      1 while a card is in the slot (flag 0)
 *   bAtrValid    1 once a reset of the card in the slot gave its ATR (flag 1)
 *   bPowered     1 while the card is powered: from a reset or Activate to a Deactivate, its
 *                removal or the slot's last Close; a running card test keeps its card
 *                powered (flag 2) */
typedef struct {
    QZ_U32 u32CardNum;
    QZ_U32 u32Error;
    QZ_U32 u32Protocol;
    QZ_U8 bCardIn;
    QZ_U8 bAtrValid;
    QZ_U8 bPowered;
    QZ_U8 u8Reserved;
} QZ_SMC_Status_t;

typedef struct {
    QZ_U32 eProtocol; /* T */
    QZ_U8 u8DI;       /* the Di index (TA1's low nibble) */
    QZ_U8 u8FI;       /* the Fi index (TA1's high nibble) */
    QZ_U8 au8Reserved[2];
} QZ_SMC_Pps_t;

/* One command to the card and its reply (16 bytes on the 32-bit target). */
typedef struct {
    QZ_U32 u32SendLen;
    const QZ_U8* pu8Send;
    QZ_U32 u32RecvLen; /* in: the capacity of pu8Recv; out: the bytes received */
    QZ_U8* pu8Recv;
} QZ_SMC_Transfer_t;

/* The data record of Send and Receive (12 bytes). */
typedef struct {
    QZ_U32 u32Reserved0;
    QZ_U32 u32Reserved1;
    QZ_U32 u32Value;
} QZ_SMC_Data_t;

typedef struct {
    QZ_SMC_Callback_t pfnCallback;
    QZ_U32 u32Reserved;
} QZ_SMC_CallbackParams_t;

QZ_RESULT QZ_SMC_GetCaps(QZ_SMC_Caps_t* pstCaps);
/* One object per slot: Open makes it (QZ_ERR_BUSY when open) with the record's callback. */
QZ_RESULT QZ_SMC_Open(const QZ_SMC_OpenParams_t* pstOpenParams, QZ_HANDLE* phSmc);
QZ_RESULT QZ_SMC_GetHandle(QZ_U32 u32CardNum, QZ_HANDLE* phSmc);
QZ_RESULT QZ_SMC_DupHandle(QZ_HANDLE hSmc, QZ_BOOL bStrongRef, QZ_HANDLE* phDup);
QZ_RESULT QZ_SMC_Close(QZ_HANDLE hSmc);
QZ_RESULT QZ_SMC_RegisterCallback(QZ_HANDLE hSmc, const QZ_SMC_CallbackParams_t* pstCallback);
QZ_RESULT QZ_SMC_GetStatus(QZ_HANDLE hSmc, QZ_SMC_Status_t* pstStatus);
QZ_RESULT QZ_SMC_SetClock(QZ_HANDLE hSmc, const QZ_SMC_ClockParams_t* pstClock);
/* Powers and resets the card and reads its ATR; an empty slot is QZ_ERR_FAILED. */
QZ_RESULT QZ_SMC_Reset(QZ_HANDLE hSmc, const QZ_SMC_ResetParams_t* pstReset);
QZ_RESULT QZ_SMC_Activate(QZ_HANDLE hSmc);
QZ_RESULT QZ_SMC_Deactivate(QZ_HANDLE hSmc);
QZ_RESULT QZ_SMC_GetAtr(QZ_HANDLE hSmc, QZ_SMC_Atr_t* pstAtr);
QZ_RESULT QZ_SMC_SetStandard(QZ_HANDLE hSmc, QZ_SMC_Standard_e eStandard);
/* A real PPS exchange: the card confirms only a protocol and Fi/Di that its ATR offers, else
 * QZ_ERR_FAILED and the parameters stay. */
QZ_RESULT QZ_SMC_SetPps(QZ_HANDLE hSmc, const QZ_SMC_Pps_t* pstPps);
QZ_RESULT QZ_SMC_SetBgt(QZ_HANDLE hSmc, QZ_U8 u8GuardTime);
QZ_RESULT QZ_SMC_SetBwt(QZ_HANDLE hSmc, QZ_U32 u32WaitingTime);
QZ_RESULT QZ_SMC_SetEgt(QZ_HANDLE hSmc, QZ_U8 u8GuardTime);
QZ_RESULT QZ_SMC_SetWt(QZ_HANDLE hSmc, QZ_U16 u16WaitingTime);
QZ_RESULT QZ_SMC_SetClass(QZ_HANDLE hSmc, QZ_SMC_Class_e eClass);
/* Sends a command APDU and gives the reply (data, SW1, SW2). T=0 runs the TPDU with its
 * procedure bytes; T=1 frames I-blocks (sequence bits, the card's IFSC, LRC or CRC, chaining;
 * the interface's IFSD is 32) and asks again with R-blocks after an EDC error. A card that
 * answers later than the waiting time (WT for T=0, BWT for T=1, in etu at the card's Fi/Di
 * and 3.57 MHz) gives QZ_ERR_TIMEOUT; a reply above the capacity is QZ_ERR_FAILED and
 * nothing is written. */
QZ_RESULT QZ_SMC_Transfer(QZ_HANDLE hSmc, QZ_SMC_Transfer_t* pstTransfer);
QZ_RESULT QZ_SMC_Send(QZ_HANDLE hSmc, QZ_SMC_Data_t* pstData);
QZ_RESULT QZ_SMC_Receive(QZ_HANDLE hSmc, QZ_SMC_Data_t* pstData);
QZ_RESULT QZ_SMC_StressTest(QZ_HANDLE hSmc);

#ifdef __cplusplus
}

static_assert(sizeof(QZ_SMC_Caps_t) == 4, "SMC capability record size");
static_assert(sizeof(QZ_SMC_Atr_t) == 34, "SMC ATR record size");
static_assert(sizeof(QZ_SMC_Status_t) == 16, "SMC status record size");
static_assert(offsetof(QZ_SMC_Status_t, bPowered) == 14, "SMC status: flag 2");
static_assert(sizeof(QZ_SMC_Pps_t) == 8, "SMC PPS record size");
static_assert(sizeof(QZ_SMC_ResetParams_t) == 8, "SMC reset record size");
static_assert(sizeof(QZ_SMC_Data_t) == 12, "SMC data record size");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(QZ_SMC_OpenParams_t) == 28, "SMC open record size");
static_assert(offsetof(QZ_SMC_OpenParams_t, pfnCallback) == 16, "SMC open record: callback");
static_assert(sizeof(QZ_SMC_Transfer_t) == 16, "SMC transfer record size");
#endif
static_assert(sizeof(QZ_SMC_InitParams_t) == 24, "SMC init record size");
static_assert(offsetof(QZ_SMC_InitParams_t, eVccMode) == 4, "SMC init record: eVccMode");
#endif

#endif /* QZ_SMC_H */
