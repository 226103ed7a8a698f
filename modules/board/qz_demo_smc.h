// Smart-card demo: the card test that runs in the card-event callback, the start, stop and
// reset flows, the help, the stand-alone menu, and the console commands over two card slots.
#pragma once

#include "board/qz_demo_gpio_script.h"
#include "board/qz_demo_smc_atr.h"
#include "qz_smc.h"

// Declares the entry points of a smart-card demo that works on two slots. The flows take a card
// number, the script commands take a slot index and mostly a handle type too, and the callbacks
// take a handle with an event. The handle arrays and counters are globals, so the files that
// include this one see and can change the same state. Return codes differ between the groups: 1 is
// a pass for the flows, while QZ_DEMO_SMC_InstallEnv passes with 0.
#define QZ_DEMO_SMC_SLOTS 2

extern QZ_U8 _u8SmcDemoDbgLevel;
// These arrays and the two counter arrays are sized by QZ_DEMO_SMC_SLOTS, so the only valid
// subscripts are 0 and 1.
extern QZ_HANDLE _hSMCOpen[QZ_DEMO_SMC_SLOTS];
extern QZ_HANDLE _hSMCGet[QZ_DEMO_SMC_SLOTS];
extern QZ_HANDLE _hSMCDup[QZ_DEMO_SMC_SLOTS];
extern QZ_U32 _u32SMCGetCnt[QZ_DEMO_SMC_SLOTS];
extern QZ_U32 _u32SMCDupCnt[QZ_DEMO_SMC_SLOTS];

// The handle of a card's slot in the card test's table (the invalid handle when none).
QZ_HANDLE QZ_DEMO_SMC_CardHandle(QZ_U8 u8Card);
// The read-back command of a test row as it stands (5 bytes: D2 FE 03 00 P3).
void QZ_DEMO_SMC_ReadBackRow(QZ_U8 u8Row, QZ_U8 au8Out[5]);
// How many card tests ran to their end (pass or fail) since start-up.
QZ_U32 QZ_DEMO_SMC_TestsRun(void);

// Flows: 1 pass, 0 fail.
QZ_U32 QZ_DEMO_SMC_Start(QZ_U8 u8Card, QZ_U8 u8Pattern, QZ_U8 u8TestMode, QZ_U8 u8Selector);
QZ_U32 QZ_DEMO_SMC_Stop(QZ_U8 u8Card, QZ_U8 u8DeInit);
QZ_U32 QZ_DEMO_SMC_Reset(QZ_U8 u8Card, QZ_U8 u8Mode);
QZ_U32 QZ_DEMO_SMC_SetDebug(QZ_U32 u32Level);
QZ_U32 QZ_DEMO_SMC_DumpInfo(QZ_BOOL bAll);
QZ_U32 QZ_DEMO_SMC_Help(void);
// Gets a handle but no card number, so the slot has to be worked out from the handle;
// QZ_DEMO_SMC_CardHandle goes the other way.
QZ_U32 QZ_DEMO_SMC_Callback(QZ_HANDLE hSmc, QZ_U32 u32Event);
QZ_U32 QzSmcCallbackFunc(QZ_HANDLE hSmc, QZ_U32 u32Event);
void _QZ_DEMO_SMC_DumpData(const char* pszTitle, QZ_U32 u32Count, const QZ_U8* pu8Data);
// 0 pass (the handle stored), 3 fail.
QZ_U32 QZ_DEMO_SMC_InstallEnv(QZ_U8 u8Card, QZ_U8 u8Pattern, QZ_U8 u8TestMode, QZ_HANDLE* phSmc, QZ_U8 u8Selector);
// Takes the handle itself, so the caller must keep what QZ_DEMO_SMC_InstallEnv stored through
// phSmc.
QZ_U32 QZ_DEMO_SMC_UninstallEnv(QZ_HANDLE hSmc);
// This pair works by card number and gives the caller no handle. u8TestMode is a QZ_BOOL here but
// a QZ_U8 in QZ_DEMO_SMC_InstallEnv.
QZ_U32 QZ_ModuleTest_SMC_InstallEnv(QZ_U8 u8Card, QZ_U8 u8Pattern, QZ_BOOL u8TestMode, QZ_U8 u8Selector);
QZ_U32 QZ_ModuleTest_SMC_UninstallEnv(QZ_U8 u8Card);
int DEMO_SMC_main(void);
void QZ_DEMO_SCRIPT_SMC_VariableInit(void);

QZ_U32 QZ_DEMO_SCRIPT_SMC_Init(QZ_SMC_VccMode_e eVccMode);
QZ_U32 QZ_DEMO_SCRIPT_SMC_DeInit(void);
// u32Index and u32SmcId are separate arguments of one type, so a swapped pair still compiles.
QZ_U32 QZ_DEMO_SCRIPT_SMC_Open(QZ_U32 u32Index, QZ_U32 u32SmcId, QZ_SMC_Clock_e eClock, QZ_U16 u16ClockValue,
                               QZ_SMC_CardDetectType_e eDetect);
QZ_U32 QZ_DEMO_SCRIPT_SMC_Close(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_SMC_GetHandle(QZ_U32 u32Index);
QZ_U32 QZ_DEMO_SCRIPT_SMC_DupHandle(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_BOOL bStrongRef);
QZ_U32 QZ_DEMO_SCRIPT_SMC_SetDbgLevel(QZ_DBG_LEVEL_e eDbgLevel);
QZ_U32 QZ_DEMO_SCRIPT_SMC_DumpInfo(QZ_BOOL bAll);
// The clock value comes before the clock enum here, the reverse of QZ_DEMO_SCRIPT_SMC_Open.
QZ_U32 QZ_DEMO_SCRIPT_SMC_SetClock(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U16 u16ClockValue,
                                   QZ_SMC_Clock_e eClock);
QZ_U32 QZ_DEMO_SCRIPT_SMC_Reset(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_BOOL u8Mode,
                                QZ_U32 u32Value);
QZ_U32 QZ_DEMO_SCRIPT_SMC_Activate(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_SMC_Deactivate(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_SMC_GetAtr(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_SMC_SetStandard(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                      QZ_SMC_Standard_e eStandard);
// DI comes before FI, although TA1 holds FI in its high half. Both are 4-bit table indexes, not
// the factors: TA1 = 0x95 gives DI 5 and FI 9.
QZ_U32 QZ_DEMO_SCRIPT_SMC_SetPps(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_SMC_Protocol_e eProtocol,
                                 QZ_U8 u8DI, QZ_U8 u8FI);
QZ_U32 QZ_DEMO_SCRIPT_SMC_SetEgt(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U8 u8GuardTime);
QZ_U32 QZ_DEMO_SCRIPT_SMC_SetWt(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U16 u16WaitingTime);
QZ_U32 QZ_DEMO_SCRIPT_SMC_SetBgt(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U8 u8GuardTime);
// Needs 32 bits where the plain waiting time has 16: a BWI of 7 already gives 960 * 128 + 11 =
// 122891.
QZ_U32 QZ_DEMO_SCRIPT_SMC_SetBwt(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32WaitingTime);
QZ_U32 QZ_DEMO_SCRIPT_SMC_SetClass(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_SMC_Class_e eClass);
QZ_U32 QZ_DEMO_SCRIPT_SMC_Send(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Value);
QZ_U32 QZ_DEMO_SCRIPT_SMC_Receive(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Value);
QZ_U32 QZ_DEMO_SCRIPT_SMC_Transfer(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_SMC_RegisterCallback(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_SMC_GetStatus(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_SMC_StressTest(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType);
// Takes the demo's own level type, distinct from the QZ_DBG_LEVEL_e of
// QZ_DEMO_SCRIPT_SMC_SetDbgLevel.
QZ_U32 QZ_DEMO_SCRIPT_SMC_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel);
