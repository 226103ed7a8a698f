/* PM: Power management: standby, RTC, LED, wake-up. */
#ifndef QZ_PM_H
#define QZ_PM_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Init record (124 bytes). */
typedef struct {
    /* No size field: 124 bytes whose meaning belongs to the power controller. */
    QZ_U8 au8Control[2]; /* byte 0 0x83; byte 1 'A' or 'I' */
    QZ_U8 u8PowerKey;
    QZ_U8 au8Reserved0[47];
    QZ_U8 au8MacAddr[6]; /* bytes 50 to 55 */
    QZ_U8 au8Reserved1[64];
    QZ_U32 u32ModuleClass; /* a module class, bytes 120 to 123 */
} QZ_PM_InitParams_t;

/* Init nests with DeInit; an Init while the module is up answers QZ_HAS_INITED. The trace
 * shows the record's bytes. */
QZ_RESULT QZ_PM_Init(const QZ_PM_InitParams_t* pstInitParams);
QZ_RESULT QZ_PM_DeInit(void);
/* eCmd: a QZ_DBG_CMD_e. SET_LEVEL: u32Value is a QZ_DBG_LEVEL_e; DUMP_INFO: u32Value 1
 * prints everything. */
QZ_RESULT QZ_PM_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);

/* The module classes a PM object is opened for (the console uses 1 to 4). */
typedef enum {
    E_QZ_PM_CLASS_0 = 0,
    E_QZ_PM_CLASS_1,
    E_QZ_PM_CLASS_2,
    E_QZ_PM_CLASS_3,
    E_QZ_PM_CLASS_4,
} QZ_PM_ModuleClass_e;
#define QZ_PM_CLASS_COUNT 5

typedef enum { E_QZ_PM_TYPE_0 = 0, E_QZ_PM_TYPE_1 = 1 } QZ_PM_Type_e;
typedef enum { E_QZ_PM_LED_0 = 0, E_QZ_PM_LED_1, E_QZ_PM_LED_2, E_QZ_PM_LED_3, E_QZ_PM_LED_4 } QZ_PM_LedMode_e;
/* RtcWakeUp: 0 standby, 1 fast standby. */
typedef enum { E_QZ_PM_RTC_MODE_STANDBY = 0, E_QZ_PM_RTC_MODE_FAST = 1 } QZ_PM_RtcMode_e;
/* What ended the last standby. */
typedef enum {
    E_QZ_PM_WAKEUP_NONE = 0,
    E_QZ_PM_WAKEUP_IR = 1,
    E_QZ_PM_WAKEUP_RTC = 2,
    E_QZ_PM_WAKEUP_KEYPAD = 3,
    E_QZ_PM_WAKEUP_CEC = 4,
    E_QZ_PM_WAKEUP_GPIO = 5,
} QZ_PM_WakeUpSource_e;

/* Open record (12 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* 12 */
    QZ_U16 u16Reserved;
    QZ_U32 eModuleClass; /* a QZ_PM_ModuleClass_e */
    QZ_U32 u32Reserved;
} QZ_PM_OpenParams_t;

/* Called on the PM callback thread with the handle it was registered on and the wake-up
 * source, each time the board wakes from a standby. */
typedef void (*QZ_PM_Callback_t)(QZ_HANDLE hPm, QZ_U32 u32WakeUpSource);
typedef struct {
    QZ_PM_Callback_t pfnCallback;
    QZ_U32 u32Reserved;
} QZ_PM_CallbackParams_t;

/* LED frequency record (8 bytes), passed by value. */
typedef struct {
    QZ_U16 u16SizeofStructure; /* 8 */
    QZ_U16 u16Reserved;
    QZ_U32 u32Freq;
} QZ_PM_LedFreq_t;

/* One object per module class: Open makes it (QZ_ERR_BUSY when open); GetHandle takes a
 * reference to the open object of the lowest class, and fails while none is open. */
QZ_RESULT QZ_PM_Open(const QZ_PM_OpenParams_t* pstOpenParams, QZ_HANDLE* phPm);
QZ_RESULT QZ_PM_GetHandle(QZ_HANDLE* phPm);
QZ_RESULT QZ_PM_DupHandle(QZ_HANDLE hPm, QZ_BOOL bStrongRef, QZ_HANDLE* phDup);
QZ_RESULT QZ_PM_Close(QZ_HANDLE hPm);
QZ_RESULT QZ_PM_RegisterCallback(QZ_HANDLE hPm, const QZ_PM_CallbackParams_t* pstCallback);
QZ_RESULT QZ_PM_UnRegisterCallback(QZ_HANDLE hPm);
QZ_RESULT QZ_PM_SetLedMode(QZ_HANDLE hPm, QZ_PM_Type_e eType, QZ_PM_LedMode_e eLedMode, QZ_PM_LedFreq_t stFreq);
/* The LED mode as it was last set. */
QZ_RESULT QZ_PM_GetLedMode(QZ_HANDLE hPm, QZ_PM_Type_e* peType, QZ_PM_LedMode_e* peLedMode, QZ_U32* pu32Freq);

/* The board never really sleeps: Standby, FastStandby and EnterStrMode are traced, wait for
 * the board's wake-up ("pm"/"wake": source, after_ms) or an enabled RTC match that comes
 * first, call the registered callbacks and return QZ_OK. */
QZ_RESULT QZ_PM_Standby(void);
QZ_RESULT QZ_PM_FastStandby(void);
QZ_RESULT QZ_PM_EnterStrMode(void);

/* The RTC counts seconds: the host clock plus an offset kept in the device's state, so every
 * process of the device reads the same time. */
QZ_RESULT QZ_PM_RtcInit(void);
QZ_RESULT QZ_PM_RtcGetTime(QZ_U32* pu32Secs);
QZ_RESULT QZ_PM_RtcSetTime(QZ_U32 u32Secs);
QZ_RESULT QZ_PM_RtcGetMatchTime(QZ_U32* pu32Secs);
QZ_RESULT QZ_PM_RtcSetMatchTime(QZ_U32 u32Secs);
QZ_RESULT QZ_PM_RtcEnableInterrupt(QZ_BOOL bEnable);
/* Sleeps u32SleepSecs over the board's "pm"/"time_scale" (1: real time), the RTC advancing
 * by the whole u32SleepSecs; then the wake-up source is the RTC. */
QZ_RESULT QZ_PM_RtcWakeUp(QZ_U32 u32SleepSecs, QZ_PM_RtcMode_e eMode);
QZ_RESULT QZ_PM_GetWakeUpSource(QZ_PM_WakeUpSource_e* peWakeUpSource);

#ifdef __cplusplus
}

static_assert(sizeof(QZ_PM_OpenParams_t) == 12, "PM open record size");
static_assert(sizeof(QZ_PM_LedFreq_t) == 8, "PM LED frequency record size");
static_assert(sizeof(QZ_PM_InitParams_t) == 124, "PM init record size");
static_assert(offsetof(QZ_PM_InitParams_t, u8PowerKey) == 2, "PM init record: u8PowerKey");
static_assert(offsetof(QZ_PM_InitParams_t, au8MacAddr) == 50, "PM init record: au8MacAddr");
static_assert(offsetof(QZ_PM_InitParams_t, u32ModuleClass) == 120, "PM init record: u32ModuleClass");
#endif

#endif /* QZ_PM_H */
