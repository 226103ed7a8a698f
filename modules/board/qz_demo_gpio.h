// GPIO demo: flows on the flow handle, the auto test, the stand-alone entry and the console
// commands over one slot per handle kind.
#pragma once

#include "board/qz_demo_gpio_script.h"
#include "qz_gpio.h"

// ---------------------------------------------------------------- state
extern QZ_U8 _u8GpioDemoDbgLevel;
// One-element arrays keep the pointer-plus-slot-count shape that the shared handle tables take;
// index 0 is the only valid one.
extern QZ_HANDLE _hGPIOOpen[1];
extern QZ_HANDLE _hGPIOGet[1];
extern QZ_HANDLE _hGPIODup[1];
// The counters are unsigned, so taking 1 from a counter at 0 would wrap it to the largest value;
// code that lowers one has to test for 0 first.
extern QZ_U32 _u32GPIOOpenCnt[1];
extern QZ_U32 _u32GPIOGetCnt[1];
extern QZ_U32 _u32GPIODupCnt[1];
// This handle is no element of the slot arrays above, so code that walks or resets those arrays
// never reaches it.
extern QZ_HANDLE _hGPIOFlowHandle;
// It has static storage, so its address stays valid from one flow to the next.
extern QZ_GPIO_CallbackParams_t _stGPIOCallbackParams;

// ---------------------------------------------------------------- flows (1 pass, 0 fail)
QZ_U32 QZ_DEMO_GPIO_Init(void);
QZ_U32 QZ_DEMO_GPIO_DeInit(void);
QZ_U32 QZ_DEMO_GPIO_Open(void);
QZ_U32 QZ_DEMO_GPIO_Close(void);
QZ_U32 QZ_DEMO_GPIO_RegisterCallback(void);
QZ_U32 QZ_DEMO_GPIO_UnRegisterCallback(void);
// All four parameters are QZ_U8, so swapped arguments still compile; keep the order number,
// direction, inversion, level.
QZ_U32 QZ_DEMO_GPIO_Set(QZ_U8 u8GpioNum, QZ_U8 bOutput, QZ_U8 bInvert, QZ_U8 u8Level);
QZ_U32 QZ_DEMO_GPIO_Get(QZ_U8 u8GpioNum);
QZ_U32 QZ_DEMO_GPIO_EnableIntr(void);
QZ_U32 QZ_DEMO_GPIO_DisableIntr(void);
QZ_U32 QZ_DEMO_GPIO_HandleTest(void);
QZ_U32 QZ_DEMO_GPIO_Start(void);
QZ_U32 QZ_DEMO_AUTO_GPIO_Start(void);
QZ_U32 QZ_DEMO_GPIO_GetPadNum(void);

// ---------------------------------------------------------------- entries
QZ_U32 Auto_Test_Gpio_main(void);
// It has the signature of main under its own name, so it can be linked beside DEMO_IIC_main
// without a clash.
int DEMO_GPIO_main(int argc, char** argv);
void QZ_DEMO_SCRIPT_GPIO_VariableInit(void);

// ---------------------------------------------------------------- console commands
QZ_U32 QZ_DEMO_SCRIPT_GPIO_Init(void);
QZ_U32 QZ_DEMO_SCRIPT_GPIO_DeInit(void);
QZ_U32 QZ_DEMO_SCRIPT_GPIO_Open(QZ_U8 bGetHandleIfOpenFail);
QZ_U32 QZ_DEMO_SCRIPT_GPIO_Close(QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_GPIO_GetHandle(void);
// There is no handle type parameter here, so the caller cannot choose which handle is the source.
QZ_U32 QZ_DEMO_SCRIPT_GPIO_DupHandle(QZ_BOOL bStrongRef);
QZ_U32 QZ_DEMO_SCRIPT_GPIO_RegisterCallback(QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_GPIO_UnRegisterCallback(QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_GPIO_SetInvert(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U8 u8GpioNum, QZ_BOOL bInvert,
                                     QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_GPIO_SetInput(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U8 u8GpioNum,
                                    QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_GPIO_SetOutput(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U8 u8GpioNum, QZ_GPIO_Level_e eLevel,
                                     QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
// The setting is a QZ_BOOL although its prefix reads like a byte; go by the type when passing it.
QZ_U32 QZ_DEMO_SCRIPT_GPIO_EnableInterrupt(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U8 u8GpioNum,
                                           QZ_BOOL u8Setting, QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_GPIO_DisableInterrupt(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U8 u8GpioNum,
                                            QZ_BOOL u8Setting, QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
// This takes QZ_DBG_LEVEL_e and the next command QZ_DEMO_DBG_LEVEL_e. They are separate
// enumerations, so C++ will not turn one into the other without a cast.
QZ_U32 QZ_DEMO_SCRIPT_GPIO_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel);
QZ_U32 QZ_DEMO_SCRIPT_GPIO_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel);
