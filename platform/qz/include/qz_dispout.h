/* DISPOUT: Display outputs (panel, FRC chip, HDMI). */
#ifndef QZ_DISPOUT_H
#define QZ_DISPOUT_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Init record (8 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* the record's size: 8 */
    QZ_U16 u16Reserved;
    QZ_U32 u32Reserved;
} QZ_DISPOUT_InitParams_t;

/* A null record, or a record whose size field is 0, is accepted. Init nests with DeInit. */
QZ_RESULT QZ_DISPOUT_Init(const QZ_DISPOUT_InitParams_t* pstInitParams);
QZ_RESULT QZ_DISPOUT_DeInit(void);
/* eCmd: a QZ_DBG_CMD_e. SET_LEVEL: u32Value is a QZ_DBG_LEVEL_e; DUMP_INFO: u32Value 1
 * prints everything. */
QZ_RESULT QZ_DISPOUT_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);

/* Output types: 0 panel, 1 frame-rate converter, 2 HDMI, 3 YPbPr, 4 CVBS (device id 0 each). */
#define QZ_DISPOUT_TYPE_COUNT 5
#define QZ_DISPOUT_HDMI_ATTR_TIMING 8

typedef struct {
    QZ_U8 u8SizeofStructure; /* 16; read as a u16 with the byte after it */
    QZ_U8 au8Reserved[3];
    QZ_U32 eType;
    QZ_U32 u32DeviceId;
    QZ_U32 u32Reserved;
} QZ_DISPOUT_OpenParams_t;

/* Open fails with QZ_ERR_BUSY on an output already open; GetHandle succeeds only on one. */
QZ_RESULT QZ_DISPOUT_Open(const QZ_DISPOUT_OpenParams_t* pstOpenParams, QZ_HANDLE* phOut);
QZ_RESULT QZ_DISPOUT_GetHandle(QZ_U32 eType, QZ_U32 u32DeviceId, QZ_HANDLE* phOut);
QZ_RESULT QZ_DISPOUT_DupHandle(QZ_HANDLE hOut, QZ_U8 bStrongRef, QZ_HANDLE* phNew);
QZ_RESULT QZ_DISPOUT_Close(QZ_HANDLE hOut);
QZ_RESULT QZ_DISPOUT_EnableMute(QZ_HANDLE hOut, QZ_U32 u32Mute);
QZ_RESULT QZ_DISPOUT_DisableMute(QZ_HANDLE hOut, QZ_U32 u32Mute);
QZ_RESULT QZ_DISPOUT_GetMute(QZ_HANDLE hOut, QZ_U32* pu32Mute);
/* HDMI outputs: attribute 8 is the output timing (a u32), stored and read back. */
QZ_RESULT QZ_DISPOUT_HdmiSetAttr(QZ_HANDLE hOut, QZ_U32 u32Attr, const void* pValue);
QZ_RESULT QZ_DISPOUT_HdmiGetAttr(QZ_HANDLE hOut, QZ_U32 u32Attr, void* pValue);

#ifdef __cplusplus
}

static_assert(sizeof(QZ_DISPOUT_InitParams_t) == 8, "DISPOUT init record size");
static_assert(sizeof(QZ_DISPOUT_OpenParams_t) == 16 && offsetof(QZ_DISPOUT_OpenParams_t, eType) == 4, "DISPOUT open record");
#endif

#endif /* QZ_DISPOUT_H */
