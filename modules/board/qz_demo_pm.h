// Power-management demo: install with the board's MAC address, standby (which first stops a
// running smart-card test), fast standby, suspend to RAM, the RTC tests, the entries and the
// console commands over one slot per module class.
#pragma once

#include "board/qz_demo_gpio_script.h"
#include "qz_flash.h"
#include "qz_pm.h"

#define QZ_DEMO_PM_SLOTS 5

extern QZ_U8 _u8PmDemoDbgLevel;
extern QZ_HANDLE _hPMOpen[QZ_DEMO_PM_SLOTS];
extern QZ_HANDLE _hPMGet[QZ_DEMO_PM_SLOTS];
extern QZ_HANDLE _hPMDup[QZ_DEMO_PM_SLOTS];
extern QZ_U32 _u32PMGetCnt[QZ_DEMO_PM_SLOTS];
extern QZ_U32 _u32PMDupCnt[QZ_DEMO_PM_SLOTS];
// The MAC address text both init operations parse (a flash value fits with its NUL).
extern char u8TmpEnvVal[QZ_FLASH_ENV_VALUE_MAX + 1];

// The init record of the install flow (control 'A', power key 'F', module class 1) or of the
// console (control 'I', the given key and class), with the MAC bytes parsed from u8TmpEnvVal.
QZ_PM_InitParams_t QZ_DEMO_PM_InitRecord(QZ_U8 u8Control, QZ_U8 u8PowerKey, QZ_U32 u32Class);

// Flows: 1 pass, 0 fail.
QZ_U32 QZ_DEMO_PM_InstallEnv(void);
QZ_U32 QZ_DEMO_PM_UninstallEnv(void);
QZ_U32 QZ_DEMO_PM_Standby(void);
QZ_U32 QZ_DEMO_PM_FastStandby(void);
QZ_U32 QZ_DEMO_PM_EnterStrMode(void);
QZ_U32 QZ_DEMO_PM_RtcWakeup_Test(const QZ_U32* pu32SleepSecs, const QZ_U8* pu8Mode);
QZ_U32 QZ_DEMO_PM_RtcWakeup(void);
QZ_U32 QZ_DEMO_PM_RTC_Test(void);
QZ_U32 QZ_DEMO_PM_GetWakeUpSource(void);
QZ_U32 QZ_DEMO_PM_Start(const char* pszSelector);
int DEMO_PM_main(int argc, char** argv);
void QzPmCallbackFunc(QZ_HANDLE hPm, QZ_U32 u32Event);
void QZ_DEMO_SCRIPT_PM_VariableInit(void);

QZ_U32 QZ_DEMO_SCRIPT_PM_Init(QZ_PM_ModuleClass_e eModuleClass, QZ_U8 u8PowerKey);
QZ_U32 QZ_DEMO_SCRIPT_PM_DeInit(void);
QZ_U32 QZ_DEMO_SCRIPT_PM_Open(QZ_PM_ModuleClass_e eModuleClass);
QZ_U32 QZ_DEMO_SCRIPT_PM_Close(QZ_PM_ModuleClass_e eModuleClass, QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_PM_GetHandle(QZ_PM_ModuleClass_e eModuleClass);
QZ_U32 QZ_DEMO_SCRIPT_PM_DupHandle(QZ_PM_ModuleClass_e eModuleClass, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                   QZ_BOOL bStrongRef);
QZ_U32 QZ_DEMO_SCRIPT_PM_RegisterCallback(QZ_PM_ModuleClass_e eModuleClass, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                          QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_PM_UnRegisterCallback(QZ_PM_ModuleClass_e eModuleClass, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                            QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_PM_SetLedMode(QZ_PM_ModuleClass_e eModuleClass, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                    QZ_PM_Type_e eType, QZ_PM_LedMode_e eLedMode, QZ_U32 u32Freq,
                                    QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_PM_Standby(void);
QZ_U32 QZ_DEMO_SCRIPT_PM_FastStandby(void);
QZ_U32 QZ_DEMO_SCRIPT_PM_RtcInit(void);
QZ_U32 QZ_DEMO_SCRIPT_PM_RtcGetTime(void);
QZ_U32 QZ_DEMO_SCRIPT_PM_RtcSetTime(QZ_U32 u32Secs);
QZ_U32 QZ_DEMO_SCRIPT_PM_RtcGetMatchTime(void);
QZ_U32 QZ_DEMO_SCRIPT_PM_RtcSetMatchTime(QZ_U32 u32Secs);
QZ_U32 QZ_DEMO_SCRIPT_PM_RtcEnableInterrupt(QZ_BOOL bEnable);
QZ_U32 QZ_DEMO_SCRIPT_PM_RtcWakeUp(QZ_U32 u32SleepTime, QZ_PM_RtcMode_e eMode);
QZ_U32 QZ_DEMO_SCRIPT_PM_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel);
QZ_U32 QZ_DEMO_SCRIPT_PM_GetWakeUpSource(void);
QZ_U32 QZ_DEMO_SCRIPT_PM_EnterStrMode(void);
QZ_U32 QZ_DEMO_SCRIPT_PM_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel);
