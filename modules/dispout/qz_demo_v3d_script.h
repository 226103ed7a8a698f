// The 3D console commands: one slot each of opened, got and duplicated 3D handles, and one
// command per call of the 3D unit; 1 pass, 0 fail.
#pragma once

#include "board/qz_demo_gpio_script.h"
#include "qz_common.h"
#include "qz_v3d.h"

// Gives the console its 3D commands together with the state they share. Commands with an index
// accept only the single slot, and eType selects which of the three handle arrays a command works
// on. Open, GetHandle or DupHandle therefore has to fill a slot before it is used, and
// VariableInit puts the state back to its start.
extern QZ_HANDLE _hV3DOpen[1], _hV3DGet[1], _hV3DDup[1];
// One counter for each of the two tables filled by GetHandle and DupHandle; the opened table has
// none.
extern QZ_U32 u32V3dScriptGetCount, u32V3dScriptDupCount;
extern QZ_V3D_CallbackParams_t _gstV3dCallbackParams;
extern QZ_U8 _u8V3dDemoDbgLevel;

void QZ_DEMO_SCRIPT_V3D_VariableInit(void);
QZ_U32 QZ_DEMO_SCRIPT_V3D_Init(QZ_U8 u8Platform, QZ_U8 u8PanelKind, QZ_U8 u8PelkType, QZ_U8 u8ScalerOut, QZ_U8 u8Soc);
QZ_U32 QZ_DEMO_SCRIPT_V3D_DeInit(void);
QZ_U32 QZ_DEMO_SCRIPT_V3D_Open(QZ_U32 u32Index);
// The type matters as much as the index: it decides which of the three handles is closed.
QZ_U32 QZ_DEMO_SCRIPT_V3D_Close(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType);
QZ_U32 QZ_DEMO_SCRIPT_V3D_GetHandle(QZ_U32 u32Index);
QZ_U32 QZ_DEMO_SCRIPT_V3D_DupHandle(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U8 bStrongRef);
QZ_U32 QZ_DEMO_SCRIPT_V3D_GetCaps(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType);
QZ_U32 QZ_DEMO_SCRIPT_V3D_Enable3d(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_V3D_3dType_e e3dType);
QZ_U32 QZ_DEMO_SCRIPT_V3D_Enable3dTo2d(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_V3D_3dType_e e3dType);
// Needs two handles: index and eType choose the 3D one, the last three arguments the window.
QZ_U32 QZ_DEMO_SCRIPT_V3D_Detect3dFormat(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_V3D_3dType_e e3dType,
                                         QZ_U32 u32DispIdx, QZ_U32 u32WinIdx, QZ_DEMO_SCRIPT_HandleType_e eWinType);
QZ_U32 QZ_DEMO_SCRIPT_V3D_EnableDualView(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U8 bEnable);
QZ_U32 QZ_DEMO_SCRIPT_V3D_Set3dConvertRule(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_V3D_3dType_e eInput,
                                           QZ_V3D_3dType_e eOutput, QZ_V3D_3dType_e ePelk, QZ_V3D_3dType_e ePanel);
QZ_U32 QZ_DEMO_SCRIPT_V3D_Get3dConvertRule(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType);
// One plain number is all the console can pass, so record-type parameters do not come from
// u32UserParams.
QZ_U32 QZ_DEMO_SCRIPT_V3D_SetAttr(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_V3D_ParamsType_e eParamsType,
                                  QZ_U32 u32UserParams);
QZ_U32 QZ_DEMO_SCRIPT_V3D_RegisterCallback(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U32 u32EventFlags);
QZ_U32 QZ_DEMO_SCRIPT_V3D_UnRegisterCallback(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U32 u32EventFlags);
QZ_U32 QZ_DEMO_SCRIPT_V3D_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel);
QZ_U32 QZ_DEMO_SCRIPT_V3D_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel);
