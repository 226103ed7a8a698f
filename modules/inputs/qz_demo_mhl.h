// MHL demo: an MHL source on an HDMI input shown in a window, its remote keys received through
// a callback, IR keys sent to it, cable and CBUS status, VBUS and the automatic switch; the
// window's signal-watch thread; and the thin console commands.
#pragma once

#include <atomic>

#include "board/qz_demo_gpio_script.h"
#include "qz_display.h"
#include "qz_extin.h"
#include "qz_mhl.h"

extern QZ_HANDLE _hMhlHandle;
extern QZ_HANDLE _hMhlDisplayHandle[2];
extern QZ_HANDLE _hMhlWinhandle[2];
extern QZ_HANDLE _hExtinMhlHandle[6];
extern QZ_DISPLAY_Rect_t _stMhlMainRect;
extern std::atomic<QZ_U8> bWatchMhlSignalExit[2];
extern QZ_U8 _u8MhlInited;

QZ_U32 CRcpBus(QZ_U32 u32Reserved, QZ_U32 u32KeyId);
QZ_U32 QZ_DEMO_MHL_RcpKeyCallback(QZ_U32 u32Reserved, QZ_U32 u32KeyId);
QZ_U32 _QZ_ModuleTest_MHL_GetSourceType(const char* pName, QZ_U32* peType, QZ_U32* pu32Index);

QZ_S32 QZ_DEMO_MHL_InstallEnv(QZ_HANDLE* phMhl);
QZ_S32 QZ_DEMO_MHL_UninstallEnv(QZ_HANDLE hMhl);
QZ_U32 QZ_DEMO_MHL_Init(void);
QZ_U32 QZ_DEMO_MHL_DeInit(QZ_U8 u8DispIndex, QZ_U8 u8WinIndex);
QZ_U32 QZ_DEMO_MHL_Start(const char* pSource, QZ_U8 u8Unused, QZ_U8 u8WinIndex, QZ_U16 x, QZ_U16 y, QZ_U16 w, QZ_U16 h);
QZ_U32 QZ_DEMO_MHL_Resume(const char* pSource, QZ_U8 u8Unused, QZ_U8 u8WinIndex);
QZ_U32 QZ_DEMO_MHL_SourceChange(QZ_HANDLE hMhl, QZ_HANDLE hExtin);
QZ_U32 QZ_DEMO_MHL_GetCable(void);
QZ_U32 QZ_DEMO_MHL_GetCbus(void);
QZ_U32 QZ_DEMO_MHL_SetVbus(QZ_U32 u32Vbus);
QZ_U32 QZ_DEMO_MHL_IRKeyProcess(QZ_U32 u32Key);
QZ_U32 QZ_DEMO_MHL_AutoSwitch(void);

// The stand-alone menu over a descriptor's lines (the answers of its questions are the lines
// after the command); 1 after "quit", 0 when its input ends or init fails.
int _QZ_DEMO_MHL_Menu(int s32Fd);
int DEMO_MHL_main(void);

// Console commands.
extern QZ_U8 _u8MhlDemoDbgLevel;
extern QZ_HANDLE _hMHLOpen[1];
extern QZ_HANDLE _hMHLGet[1];
extern QZ_HANDLE _hMHLDup[1];
extern QZ_U32 _u32MHLGetCnt;
extern QZ_U32 _u32MHLDupCnt;
extern QZ_U32 _u32MhlCbusWaitMs;  // bound of the automatic switch's CBUS wait

void QZ_DEMO_SCRIPT_MHL_VariableInit(void);
QZ_U32 QZ_DEMO_SCRIPT_MHL_Init(void);
QZ_U32 QZ_DEMO_SCRIPT_MHL_DeInit(void);
QZ_U32 QZ_DEMO_SCRIPT_MHL_Open(QZ_U32 u32Index);
QZ_U32 QZ_DEMO_SCRIPT_MHL_Close(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType);
QZ_U32 QZ_DEMO_SCRIPT_MHL_GetHandle(QZ_U32 u32Index);
QZ_U32 QZ_DEMO_SCRIPT_MHL_DupHandle(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U8 bStrongRef);
QZ_U32 QZ_DEMO_SCRIPT_MHL_RegisterCallback(QZ_U32 u32Index, QZ_U32 u32Unused, QZ_DEMO_SCRIPT_HandleType_e eType);
QZ_U32 QZ_DEMO_SCRIPT_MHL_SourceChange(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_EXTIN_INPUTSOURCE_TYPE_e eSrc,
                                       QZ_U32 u32SrcIndex, QZ_DEMO_SCRIPT_HandleType_e eExtinType,
                                       QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_MHL_IRKeyProcess(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U32 u32IRKeyCode,
                                       QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_MHL_PowerDown(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType);
QZ_U32 QZ_DEMO_SCRIPT_MHL_GetSourceDevCap(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U8 u8DevCapIdx,
                                          QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_MHL_GetCableDetectStatus(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType);
QZ_U32 QZ_DEMO_SCRIPT_MHL_GetCbusStatus(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_S32 s32Retries);
QZ_U32 QZ_DEMO_SCRIPT_MHL_GetAutoSwitch(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType);
QZ_U32 QZ_DEMO_SCRIPT_MHL_SetAutoSwitch(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U8 bEnable);
QZ_U32 QZ_DEMO_SCRIPT_MHL_SetVbusControl(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType,
                                         QZ_MHL_VbusCrtl_Type_e eVbusCtrlType);
QZ_U32 QZ_DEMO_SCRIPT_MHL_IsSupportMultiPort(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType);
QZ_U32 QZ_DEMO_SCRIPT_MHL_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel);
QZ_U32 QZ_DEMO_SCRIPT_MHL_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel);
