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

/* The level a caller sets or reads is the pin's logical level. The pad carries the logical
 * level, or its opposite when the pin is inverted (SetInvert). */
typedef enum {
    E_QZ_GPIO_LEVEL_LOW = 0,
    E_QZ_GPIO_LEVEL_HIGH = 1,
} QZ_GPIO_Level_e;

/* The pins are one object: Open makes it, GetHandle takes a reference to the open one. */
QZ_RESULT QZ_GPIO_Open(const QZ_GPIO_OpenParams_t* pstOpenParams, QZ_HANDLE* phGpio);
QZ_RESULT QZ_GPIO_GetHandle(QZ_HANDLE* phGpio);
QZ_RESULT QZ_GPIO_DupHandle(QZ_HANDLE hGpio, QZ_BOOL bStrongRef, QZ_HANDLE* phDup);
QZ_RESULT QZ_GPIO_Close(QZ_HANDLE hGpio);

/* Pins 0 to 255. A pin starts as an input, not inverted. An output holds the level last set;
 * an input's pad follows board.json ("gpio" section: a fixed level or a timeline of levels). */
QZ_RESULT QZ_GPIO_SetInvert(QZ_HANDLE hGpio, QZ_U8 u8GpioNum, QZ_BOOL bInvert);
QZ_RESULT QZ_GPIO_SetInput(QZ_HANDLE hGpio, QZ_U8 u8GpioNum);
QZ_RESULT QZ_GPIO_SetOutput(QZ_HANDLE hGpio, QZ_U8 u8GpioNum, QZ_GPIO_Level_e eLevel);
/* *pu32Direction: 0 output, 1 input. */
QZ_RESULT QZ_GPIO_GetDirection(QZ_HANDLE hGpio, QZ_U8 u8GpioNum, QZ_U32* pu32Direction);
/* *pu32OnOff: 0 when the pin is on, 1 when off. On is the logical level high: the pad is high
 * on a pin that is not inverted and low on an inverted one. *pu8Invert: the invert setting. */
QZ_RESULT QZ_GPIO_GetOnOff(QZ_HANDLE hGpio, QZ_U8 u8GpioNum, QZ_U32* pu32OnOff, QZ_U8* pu8Invert);

/* Interrupt record (4 bytes), passed by value. u8Setting chooses the edges that interrupt:
 * 1 rising (logical level goes high), 2 falling, any other value both. */
typedef struct {
    QZ_U16 u16SizeofStructure; /* 4 */
    QZ_U8 u8GpioNum;
    QZ_U8 u8Setting;
} QZ_GPIO_Interrupt_t;

#define QZ_GPIO_INTERRUPT_RISING 1
#define QZ_GPIO_INTERRUPT_FALLING 2

/* What an interrupt callback receives as its data: the pin and its new logical level. */
typedef struct {
    QZ_U8 u8GpioNum;
    QZ_U8 u8Level;
    QZ_U16 u16Reserved;
} QZ_GPIO_InterruptData_t;

/* hGpio: the handle that registered; u32Event: 1 (an edge); pData: a QZ_GPIO_InterruptData_t. */
typedef void (*QZ_GPIO_Callback_t)(QZ_HANDLE hGpio, QZ_U32 u32Event, void* pData);
#define QZ_GPIO_EVENT_INTERRUPT 1u

/* Callback record: a word kept as it is, the callback, a word that stays 0. */
typedef struct {
    QZ_U32 u32Reserved0;
    QZ_GPIO_Callback_t pfnCallback;
    QZ_U32 u32Reserved1;
} QZ_GPIO_CallbackParams_t;

/* One callback per open object; the record is copied. An edge on an input pin whose interrupt
 * is enabled calls it on the GPIO callback thread. UnRegister returns once no call runs. */
QZ_RESULT QZ_GPIO_RegisterCallback(QZ_HANDLE hGpio, const QZ_GPIO_CallbackParams_t* pstCallback);
QZ_RESULT QZ_GPIO_UnRegisterCallback(QZ_HANDLE hGpio);
/* Enables the interrupt of the record's pin (several pins may be enabled at once). */
QZ_RESULT QZ_GPIO_EnableInterrupt(QZ_HANDLE hGpio, QZ_GPIO_Interrupt_t stInterrupt);
/* Disables every enabled interrupt. */
QZ_RESULT QZ_GPIO_DisableInterrupt(QZ_HANDLE hGpio);
/* The pad of a device function, from board.json ("gpio"/"device_functions"); an unknown
 * function is QZ_ERR_INVALID_PARAMETER. */
QZ_RESULT QZ_GPIO_GetGpioNumByDeviceFunction(QZ_U32 u32DeviceFunction, QZ_U8* pu8GpioNum);

#ifdef __cplusplus
}

static_assert(sizeof(QZ_GPIO_InitParams_t) == 8, "GPIO init record size");
static_assert(sizeof(QZ_GPIO_OpenParams_t) == 8, "GPIO open record size");
static_assert(sizeof(QZ_GPIO_Interrupt_t) == 4, "GPIO interrupt record size");
static_assert(offsetof(QZ_GPIO_Interrupt_t, u8GpioNum) == 2, "GPIO interrupt record: pin");
static_assert(offsetof(QZ_GPIO_Interrupt_t, u8Setting) == 3, "GPIO interrupt record: setting");
static_assert(sizeof(void*) != 4 || sizeof(QZ_GPIO_CallbackParams_t) == 12, "GPIO callback record: three words");
#endif

#endif /* QZ_GPIO_H */
