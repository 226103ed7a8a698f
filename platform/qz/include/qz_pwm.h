/* PWM: Pulse-width modulation channels. */
#ifndef QZ_PWM_H
#define QZ_PWM_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Init record (12 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* the record's size: 12 */
    QZ_U16 u16Reserved;
    QZ_U32 u32Param; /* 0, 3 or 4 */
    QZ_U32 u32Reserved;
} QZ_PWM_InitParams_t;

/* A null record, or a record whose size field is 0, is accepted. Init nests with DeInit. */
QZ_RESULT QZ_PWM_Init(const QZ_PWM_InitParams_t* pstInitParams);
QZ_RESULT QZ_PWM_DeInit(void);
/* eCmd: a QZ_DBG_CMD_e. SET_LEVEL: u32Value is a QZ_DBG_LEVEL_e; DUMP_INFO: u32Value 1
 * prints everything. */
QZ_RESULT QZ_PWM_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);

#define QZ_PWM_CHANNEL_COUNT 9

/* A channel of the board (0 to 8); a channel the board lacks is QZ_ERR_NOT_AVAILABLE. */
typedef enum {
    E_QZ_PWM_CHANNEL_0 = 0,
    E_QZ_PWM_CHANNEL_1,
    E_QZ_PWM_CHANNEL_2,
    E_QZ_PWM_CHANNEL_3,
    E_QZ_PWM_CHANNEL_4,
    E_QZ_PWM_CHANNEL_5,
    E_QZ_PWM_CHANNEL_6,
    E_QZ_PWM_CHANNEL_7,
    E_QZ_PWM_CHANNEL_8,
} QZ_PWM_Channel_e;

/* Open record (8 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* 8 */
    QZ_U16 u16Reserved;
    QZ_U32 ePWMChannel; /* a QZ_PWM_Channel_e */
} QZ_PWM_OpenParams_t;

/* The waveform of a channel (24 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* 24 */
    QZ_U16 u16Reserved;
    QZ_U32 u32PWMPeriod;
    QZ_U32 u32PWMDuty; /* never above the period */
    QZ_U32 u32PWMShift;
    QZ_U16 u16PWMDiv;
    QZ_U8 bPolarity;
    QZ_U8 bVdben;
    QZ_U8 bRsten;
    QZ_U8 bDben;
    QZ_U8 bOen; /* output enable */
    QZ_U8 u8Reserved;
} QZ_PWM_Attr_t;

/* Which fields of QZ_PWM_Attr_t a SetAttr applies, in field order; the others are kept. */
#define QZ_PWM_ATTR_PERIOD 0x001u
#define QZ_PWM_ATTR_DUTY 0x002u
#define QZ_PWM_ATTR_SHIFT 0x004u
#define QZ_PWM_ATTR_DIV 0x008u
#define QZ_PWM_ATTR_POLARITY 0x010u
#define QZ_PWM_ATTR_VDBEN 0x020u
#define QZ_PWM_ATTR_RSTEN 0x040u
#define QZ_PWM_ATTR_DBEN 0x080u
#define QZ_PWM_ATTR_OEN 0x100u
#define QZ_PWM_ATTR_ALL 0x1FFu

/* One object per channel: Open makes it (QZ_ERR_BUSY when open), GetHandle takes a
 * reference to the open one. */
QZ_RESULT QZ_PWM_Open(const QZ_PWM_OpenParams_t* pstOpenParams, QZ_HANDLE* phPwm);
QZ_RESULT QZ_PWM_GetHandle(QZ_PWM_Channel_e eChannel, QZ_HANDLE* phPwm);
QZ_RESULT QZ_PWM_DupHandle(QZ_HANDLE hPwm, QZ_BOOL bStrongRef, QZ_HANDLE* phDup);
QZ_RESULT QZ_PWM_Close(QZ_HANDLE hPwm);
/* Applies the fields of u32AttrMask; a duty above the period (as the result would stand) is
 * QZ_ERR_INVALID_PARAMETER and nothing changes. The waveform outlives a Close until DeInit. */
QZ_RESULT QZ_PWM_SetAttr(QZ_HANDLE hPwm, QZ_U32 u32AttrMask, const QZ_PWM_Attr_t* pstAttr);
/* The channel's waveform as it stands. */
QZ_RESULT QZ_PWM_GetAttr(QZ_HANDLE hPwm, QZ_PWM_Attr_t* pstAttr);

#ifdef __cplusplus
}

static_assert(sizeof(QZ_PWM_OpenParams_t) == 8, "PWM open record size");
static_assert(sizeof(QZ_PWM_Attr_t) == 24, "PWM attribute record size");
static_assert(offsetof(QZ_PWM_Attr_t, u32PWMPeriod) == 4, "PWM attribute: period");
static_assert(offsetof(QZ_PWM_Attr_t, u16PWMDiv) == 16, "PWM attribute: divider");
static_assert(offsetof(QZ_PWM_Attr_t, bOen) == 22, "PWM attribute: output enable");
static_assert(sizeof(QZ_PWM_InitParams_t) == 12, "PWM init record size");
static_assert(offsetof(QZ_PWM_InitParams_t, u32Param) == 4, "PWM init record: u32Param");
#endif

#endif /* QZ_PWM_H */
