// PWM demo: the waveform test, the auto test and the console commands over one slot per
// channel.
#pragma once

#include "board/qz_demo_gpio_script.h"
#include "qz_pwm.h"

// Sizes all five arrays below and is also the slot count given to the handle tables, so the valid
// indexes are 0 to 8.
#define QZ_DEMO_PWM_SLOTS 9

extern QZ_U8 _u8PwmDemoDbgLevel;
// The slot index doubles as the channel number: the console's open and get commands pass it on to
// the library as the channel.
extern QZ_HANDLE _hPWMOpen[QZ_DEMO_PWM_SLOTS];
extern QZ_HANDLE _hPWMGet[QZ_DEMO_PWM_SLOTS];
extern QZ_HANDLE _hPWMDup[QZ_DEMO_PWM_SLOTS];
extern QZ_U32 _u32PWMGetCnt[QZ_DEMO_PWM_SLOTS];
extern QZ_U32 _u32PWMDupCnt[QZ_DEMO_PWM_SLOTS];

// The test: 1 pass, 0 fail.
QZ_U32 DEMO_PWM_main(QZ_U32 u32Channel, QZ_U8 bOen);
// Only the low byte of u32Oen is used.
QZ_U32 QZ_DEMO_PWM_TEST(QZ_U32 u32Channel, QZ_U32 u32Oen);
// Runs the waveform test on channel 1 with the output flag 0.
QZ_U32 Auto_Test_PWM_main(void);
void QZ_DEMO_SCRIPT_PWM_VariableInit(void);

QZ_U32 QZ_DEMO_SCRIPT_PWM_Init(void);
QZ_U32 QZ_DEMO_SCRIPT_PWM_DeInit(void);
QZ_U32 QZ_DEMO_SCRIPT_PWM_Open(QZ_U32 u32Index, QZ_U8 bGetHandleIfOpenFail);
QZ_U32 QZ_DEMO_SCRIPT_PWM_Close(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_PWM_GetHandle(QZ_U32 u32Index);
QZ_U32 QZ_DEMO_SCRIPT_PWM_DupHandle(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_BOOL bStrongRef);
// Takes no output flag: the record it sends has bOen set to 0.
QZ_U32 QZ_DEMO_SCRIPT_PWM_SetAttr(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32PWMAttr,
                                  QZ_U32 u32Period, QZ_U32 u32Duty, QZ_U32 u32Shift, QZ_U16 u16Div, QZ_BOOL bPolarity,
                                  QZ_BOOL bVdben, QZ_BOOL bRsten, QZ_BOOL bDben);
QZ_U32 QZ_DEMO_SCRIPT_PWM_SetDebugLevel(QZ_DBG_LEVEL_e ePWMDbgLevel);
QZ_U32 QZ_DEMO_SCRIPT_PWM_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel);
