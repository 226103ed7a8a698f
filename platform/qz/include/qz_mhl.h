/* MHL: MHL source control. */
#ifndef QZ_MHL_H
#define QZ_MHL_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Init record (8 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* the record's size: 8 */
    QZ_U16 u16Reserved;
    QZ_U32 u32Reserved;
} QZ_MHL_InitParams_t;

/* Open record (8 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* 8 */
    QZ_U16 u16Reserved;
    QZ_U32 u32Reserved;
} QZ_MHL_OpenParams_t;

/* The RCP key callback: called on the model's MHL callback thread with a word it need not
 * use and the key; 0 (a known key) goes back to the source as RCPK, anything else as RCPE. */
typedef QZ_U32 (*QZ_MHL_RcpCallback_t)(QZ_U32 u32Reserved, QZ_U32 u32KeyId);
typedef struct {
    QZ_MHL_RcpCallback_t pfnRcpCallback;
    QZ_U32 u32Reserved;
} QZ_MHL_CallbackParams_t;

typedef enum {
    E_QZ_MHL_VBUS_SW_CTRL = 0,
    E_QZ_MHL_VBUS_HW_DETECT = 1,
    E_QZ_MHL_VBUS_CTRL_MAX = 2,
} QZ_MHL_VbusCrtl_Type_e;

/* A null record, or a record whose size field is 0, is accepted. Init nests with DeInit. */
QZ_RESULT QZ_MHL_Init(const QZ_MHL_InitParams_t* pstInitParams);
QZ_RESULT QZ_MHL_DeInit(void);
/* eCmd: a QZ_DBG_CMD_e. SET_LEVEL: u32Value is a QZ_DBG_LEVEL_e; DUMP_INFO: u32Value 1
 * prints everything. */
QZ_RESULT QZ_MHL_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);
QZ_RESULT QZ_MHL_Open(const QZ_MHL_OpenParams_t* pstOpenParams, QZ_HANDLE* phMhl);
QZ_RESULT QZ_MHL_Close(QZ_HANDLE hMhl);
QZ_RESULT QZ_MHL_GetHandle(QZ_U32 u32Index, QZ_HANDLE* phMhl);
QZ_RESULT QZ_MHL_DupHandle(QZ_HANDLE hMhl, QZ_U8 bStrongRef, QZ_HANDLE* phNew);
QZ_RESULT QZ_MHL_RegisterCallback(QZ_HANDLE hMhl, const QZ_MHL_CallbackParams_t* pstCallback);
/* The external input now shown; while it is the board's MHL port the source's keys arrive. */
QZ_RESULT QZ_MHL_SourceChange(QZ_HANDLE hMhl, QZ_HANDLE hExtin);
QZ_RESULT QZ_MHL_IRKeyProcess(QZ_HANDLE hMhl, QZ_U32 u32IRKeyCode);
QZ_RESULT QZ_MHL_PowerDown(QZ_HANDLE hMhl);
QZ_RESULT QZ_MHL_GetSourceDevCap(QZ_HANDLE hMhl, QZ_U8 u8DevCapIdx, QZ_U8* pu8DevCapData);
/* 0 while the cable is in. */
QZ_RESULT QZ_MHL_GetCableDetectStatus(QZ_HANDLE hMhl);
/* 0 once the CBUS is up (cbus_delay_ms after the cable came in). */
QZ_RESULT QZ_MHL_GetCbusStatus(QZ_HANDLE hMhl);
/* 0 while the automatic switch is on. */
QZ_RESULT QZ_MHL_GetAutoSwitch(QZ_HANDLE hMhl);
QZ_RESULT QZ_MHL_SetAutoSwitch(QZ_HANDLE hMhl, QZ_U8 bEnable);
QZ_RESULT QZ_MHL_SetVbusControl(QZ_HANDLE hMhl, QZ_U32 eVbusCtrlType);
/* 0 when the board's MHL supports several ports. */
QZ_RESULT QZ_MHL_IsSupportMultiPort(QZ_HANDLE hMhl);

#ifdef __cplusplus
}

static_assert(sizeof(QZ_MHL_InitParams_t) == 8, "MHL init record size");
static_assert(sizeof(QZ_MHL_OpenParams_t) == 8, "MHL open record size");
static_assert(sizeof(void*) != 4 || sizeof(QZ_MHL_CallbackParams_t) == 8, "MHL callback record");
#endif

#endif /* QZ_MHL_H */
