// Flash demo: the eMMC read/write test, the environment-variable tests, the upgrade, the
// auto test, the stand-alone entry and the console commands over one slot per flash type.
#pragma once

#include "board/qz_demo_gpio_script.h"
#include "qz_flash.h"

// Declares two groups of entry points over the flash driver: flows that run a complete test on one
// shared handle, and console commands that act on handles kept per flash type. The flash type is
// the index into the arrays below, so this count must cover the highest type value in use. Apart
// from the void and int entries, the functions return 1 for success and 0 for failure.
#define QZ_DEMO_FLASH_SLOTS 3

extern QZ_U8 _u8FlashDemoDbgLevel;
extern QZ_HANDLE _hFLASHOpen[QZ_DEMO_FLASH_SLOTS];
extern QZ_HANDLE _hFLASHGet[QZ_DEMO_FLASH_SLOTS];
extern QZ_HANDLE _hFLASHDup[QZ_DEMO_FLASH_SLOTS];
// Only gets and dups have counters; opens have none.
extern QZ_U32 _u32FLASHGetCnt[QZ_DEMO_FLASH_SLOTS];
extern QZ_U32 _u32FLASHDupCnt[QZ_DEMO_FLASH_SLOTS];
extern QZ_HANDLE _hFLASHFlowHandle;  // the flows' flash handle (0 until a flow opens it)

// Flows: 1 pass, 0 fail.
QZ_U32 QZ_DEMO_FLASH_READWRITE_EMMC(void);
QZ_U32 QZ_DEMO_FLASH_SetEnvTest_EMMC(void);
// Does not open a device: it works with the flow handle as an earlier flow left it.
QZ_U32 QZ_DEMO_FLASH_SetEnvTest_SPI(void);
QZ_U32 QZ_DEMO_FLASH_SetQzDebugLevel(void);
// Not part of the auto test or the stand-alone entry, so it runs only when called directly.
QZ_U32 _FLASH_EMMC_UPDATE(void);
QZ_U32 Auto_Test_Flash_main(void);
int DEMO_FLASH_main(int argc, char** argv);
void QZ_DEMO_SCRIPT_FLASH_VariableInit(void);

// The driver must be initialised before the commands that use a handle.
QZ_U32 QZ_DEMO_SCRIPT_FLASH_Init(void);
QZ_U32 QZ_DEMO_SCRIPT_FLASH_DeInit(void);
QZ_U32 QZ_DEMO_SCRIPT_FLASH_Open(QZ_FLASH_Type_e eFlashType);
QZ_U32 QZ_DEMO_SCRIPT_FLASH_Close(QZ_FLASH_Type_e eFlashType, QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_FLASH_GetHandle(QZ_FLASH_Type_e eFlashType);
QZ_U32 QZ_DEMO_SCRIPT_FLASH_DupHandle(QZ_FLASH_Type_e eFlashType, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                      QZ_BOOL bStrongRef);
// Load, set, get and store work on one shared image in memory; only load and store transfer it
// from or to the device.
QZ_U32 QZ_DEMO_SCRIPT_FLASH_LoadEnv(QZ_FLASH_Type_e eFlashType, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                    QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_FLASH_StoreEnv(QZ_FLASH_Type_e eFlashType, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                     QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
// The text is "name=value" (an empty value deletes the variable).
QZ_U32 QZ_DEMO_SCRIPT_FLASH_SetEnvVar(QZ_FLASH_Type_e eFlashType, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                      const char* pszText, QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_FLASH_GetEnvVar(QZ_FLASH_Type_e eFlashType, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                      const char* pszName, QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_FLASH_Read(QZ_FLASH_Type_e eFlashType, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                 QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
// Carries neither data nor a length, so it tests the call and not the storage.
QZ_U32 QZ_DEMO_SCRIPT_FLASH_Write(QZ_FLASH_Type_e eFlashType, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                  QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_FLASH_Erase(QZ_FLASH_Type_e eFlashType, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                  QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_FLASH_Upgrade(QZ_FLASH_Type_e eFlashType, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                    QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_FLASH_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel);
QZ_U32 QZ_DEMO_SCRIPT_FLASH_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel);
