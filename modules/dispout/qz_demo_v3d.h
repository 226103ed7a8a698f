// The 3D video module: the board's conversion table and the unit's initialisation, one flow
// per 3D call with the picture muted around format switches, the test environments with
// their signal watch, the automatic test, the stand-alone menu and the console entries.
#pragma once

#include <atomic>

#include "qz_common.h"
#include "qz_v3d.h"

// ---------------------------------------------------------------- initialisation state
extern QZ_U8 u8V3dPlatform;
extern QZ_U8 bV3dActiveFrcPanel;
extern QZ_U8 bV3dDispoutOpen;
extern QZ_U8 bV3dFrcChip;
extern QZ_HANDLE _hDispoutHandle;
extern QZ_HANDLE _hV3dDisplayHandle;
// Window 0 is read by the signal-watch thread while the console thread sets it.
extern std::atomic<QZ_HANDLE> _hV3dMainWinHandle;
extern QZ_HANDLE _hV3dSubWinHandle;
extern QZ_HANDLE _hV3dPwmHandle;

// The conversion table the five board values choose: 'A' to 'N', or 0 when no rule matches
// (every rule then holds only its size). Prints the leaf's log line; `console` prints it in
// the information block of the console's demo level, but the two P11 texts always.
char QZ_DEMO_V3D_ChooseTable(QZ_U8 u8Platform, QZ_U8 u8PanelKind, QZ_U8 u8PelkType, QZ_U8 u8ScalerOut, QZ_U8 u8Soc,
                             QZ_V3D_InitParams_t* pstInit, bool console);

QZ_U32 QZ_DEMO_V3D_Init(QZ_U8* pu8Platform, QZ_U8* pu8PanelKind, QZ_U8* pu8PelkType, QZ_U8* pu8ScalerOut,
                        QZ_U8* pu8Soc);
QZ_U32 QZ_DEMO_V3D_DeInit(void);

// ---------------------------------------------------------------- operations
// Default format-detect parameters: 61, 2, 15, 14, 15, 8, 8, 2, 84.
extern const QZ_V3D_FormatDetectParams_t kQzDemoV3dDetectDefaults;
// The name of a 3D format as the module prints it ("" for 10, 13 and above).
const char* QZ_DEMO_V3D_FormatName(QZ_U32 e3dType);

QZ_U32 QZ_DEMO_V3D_Open(QZ_HANDLE* phV3d);
QZ_U32 QZ_DEMO_V3D_Close(QZ_HANDLE hV3d);
QZ_U32 QZ_DEMO_V3D_GetCaps(QZ_V3D_Caps_t* pstCaps);
QZ_U32 QZ_DEMO_V3D_Enable3d(QZ_HANDLE hV3d, QZ_U32 e3dType);
QZ_U32 QZ_DEMO_V3D_Enable3dTo2d(QZ_HANDLE hV3d, QZ_U32 e3dType);
QZ_U32 QZ_DEMO_V3D_Detect3dFormat(QZ_HANDLE hV3d, QZ_HANDLE hWin, QZ_U32* pe3dType);
QZ_U32 QZ_DEMO_V3D_EnableDualView(QZ_HANDLE hV3d, QZ_U32 bEnable);
QZ_U32 QZ_DEMO_V3D_Set3dConvertRule(QZ_HANDLE hV3d, QZ_V3D_ConvRule_t* pstRule);
QZ_U32 QZ_DEMO_V3D_Get3dConvertRule(QZ_HANDLE hV3d, QZ_V3D_ConvRule_t* pstRule);
QZ_U32 QZ_DEMO_V3D_SetAttr(QZ_HANDLE hV3d, QZ_U32 eParamsType, void* pData);
QZ_U32 QZ_DEMO_V3D_GetAttr(QZ_HANDLE hV3d, QZ_U32 eParamsType, void* pData);
QZ_U32 QZ_DEMO_V3D_GetHandle(QZ_U32 u32Index, QZ_HANDLE* phV3d);
QZ_U32 QZ_DEMO_V3D_DupHandle(QZ_HANDLE hV3d, QZ_U8 bStrongRef, QZ_HANDLE* phDup);
QZ_U32 QZ_DEMO_V3D_SetDebugLevel(QZ_U32 u32Level);
// 0 installed, 3 failed.
QZ_U32 QZ_DEMO_V3D_InstallEnv(QZ_U8 u8Platform, QZ_U8 u8PanelKind, QZ_HANDLE* phV3d, QZ_U8 u8PelkType,
                              QZ_U8 u8ScalerOut, QZ_U8 u8Soc);
// 0 done, 3 failed, 8 for handle 0.
QZ_U32 QZ_DEMO_V3D_UninstallEnv(QZ_HANDLE hV3d);

// ---------------------------------------------------------------- test environment
extern QZ_U8 _u8InpSrc;
extern QZ_U32 eV3dTestCase;
extern std::atomic<QZ_HANDLE> _hInputHandle;

typedef struct {
    QZ_U8 u8Slot;
    QZ_U8 au8Reserved[3];
    QZ_U32 u32Source;
} QZ_DEMO_V3D_WatchArg_t;

QZ_U32 QZ_ModuleTest_V3D_InstallEnv(QZ_U8 u8Source, char* s1, char* s2, char* s3, char* s4, QZ_U32 u32VidPid,
                                    QZ_U32 u32PcrPid, QZ_U32 u32Codec);
QZ_U32 QZ_ModuleTest_V3D_UninstallEnv(void);
QZ_U32 CreateThreadV3dWatchSignal(QZ_DEMO_V3D_WatchArg_t* pstArg);
QZ_U32 DestroyThreadV3dWatchSignal(QZ_DEMO_V3D_WatchArg_t* pstArg);

// ---------------------------------------------------------------- automatic test
QZ_U32 QZ_DEMO_AutoTest_V3d(void);
// 1 when every step passed, 0 otherwise.
int Auto_Test_V3d_main(void);

// ---------------------------------------------------------------- menu and console entries
extern QZ_HANDLE _hV3d, _hV3dhandle, _hGethandle, _hDuphandle;
extern QZ_U32 u32V3dMenuGetCount, u32V3dMenuDupCount;

// Reads command lines from standard input until it ends.
int DEMO_V3D_main(void);

QZ_U32 DEMO_V3D_Init(QZ_U8 u8Platform, QZ_U8 u8PanelKind, QZ_U8 u8PelkType, QZ_U8 u8ScalerOut, QZ_U8 u8Soc);
QZ_U32 DEMO_V3D_DeInit(void);
QZ_U32 DEMO_V3D_Open(void);
QZ_U32 DEMO_V3D_Close(void);
QZ_U32 DEMO_V3D_GetCaps(void);
QZ_U32 DEMO_V3D_Enable3d(QZ_U8 u8Format);
QZ_U32 DEMO_V3D_Enable3dTo2d(QZ_U8 u8Format);
QZ_U32 DEMO_V3D_Detect3dFormat(void);
QZ_U32 DEMO_V3D_Set3dConvertRule(QZ_U8 u8Input, QZ_U8 u8Output, QZ_U8 u8Pelk, QZ_U8 u8Panel);
QZ_U32 DEMO_V3D_Get3dConvertRule(void);
QZ_U32 DEMO_V3D_SetAttr(QZ_U8 u8Selector, QZ_U16 u16Value);
QZ_U32 DEMO_V3D_DupHandle(QZ_U8 bStrongRef);
QZ_U32 DEMO_V3D_SetDebugLevel(QZ_U8 u8Level);
QZ_U32 DEMO_V3D_GetHandle(QZ_U32 u32Index);
QZ_U32 DEMO_V3D_EnableDualView(QZ_U8* pbEnable);
QZ_U32 DEMO_V3D_GetAttr(QZ_U32 u32Selector);
