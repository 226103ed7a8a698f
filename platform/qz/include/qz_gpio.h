/* GPIO: General-purpose pins. */
#ifndef QZ_GPIO_H
#define QZ_GPIO_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Init record (8 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* the record's size: 8 */
    QZ_U16 u16Reserved;
    QZ_U32 u32Reserved;
} QZ_GPIO_InitParams_t;

/* A null record, or a record whose size field is 0, is accepted. Init nests with DeInit. */
QZ_RESULT QZ_GPIO_Init(const QZ_GPIO_InitParams_t* pstInitParams);
QZ_RESULT QZ_GPIO_DeInit(void);
/* eCmd: a QZ_DBG_CMD_e. SET_LEVEL: u32Value is a QZ_DBG_LEVEL_e; DUMP_INFO: u32Value 1
 * prints everything. */
QZ_RESULT QZ_GPIO_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);

/* Open record (8 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* 8 */
    QZ_U16 u16Reserved;
    QZ_U32 u32Reserved;
} QZ_GPIO_OpenParams_t;

typedef enum {
    E_QZ_GPIO_LEVEL_LOW = 0,
    E_QZ_GPIO_LEVEL_HIGH = 1,
} QZ_GPIO_Level_e;

/* The pins are one object: Open makes it, GetHandle takes a reference to the open one. */
QZ_RESULT QZ_GPIO_Open(const QZ_GPIO_OpenParams_t* pstOpenParams, QZ_HANDLE* phGpio);
QZ_RESULT QZ_GPIO_GetHandle(QZ_HANDLE* phGpio);
QZ_RESULT QZ_GPIO_DupHandle(QZ_HANDLE hGpio, QZ_BOOL bStrongRef, QZ_HANDLE* phDup);
QZ_RESULT QZ_GPIO_Close(QZ_HANDLE hGpio);

/* Pins 0 to 255. A pin starts as an input at low level, not inverted. */
QZ_RESULT QZ_GPIO_SetInvert(QZ_HANDLE hGpio, QZ_U8 u8GpioNum, QZ_BOOL bInvert);
QZ_RESULT QZ_GPIO_SetInput(QZ_HANDLE hGpio, QZ_U8 u8GpioNum);
QZ_RESULT QZ_GPIO_SetOutput(QZ_HANDLE hGpio, QZ_U8 u8GpioNum, QZ_GPIO_Level_e eLevel);
/* *pu32Direction: 0 output, 1 input. */
QZ_RESULT QZ_GPIO_GetDirection(QZ_HANDLE hGpio, QZ_U8 u8GpioNum, QZ_U32* pu32Direction);
/* *pu32OnOff: 0 when the pin is on (its level is high), 1 when off; *pu8Invert: the pin's
 * invert setting. */
QZ_RESULT QZ_GPIO_GetOnOff(QZ_HANDLE hGpio, QZ_U8 u8GpioNum, QZ_U32* pu32OnOff, QZ_U8* pu8Invert);

#ifdef __cplusplus
}

static_assert(sizeof(QZ_GPIO_InitParams_t) == 8, "GPIO init record size");
static_assert(sizeof(QZ_GPIO_OpenParams_t) == 8, "GPIO open record size");
#endif

#endif /* QZ_GPIO_H */
