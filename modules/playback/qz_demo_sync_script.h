// The sync console: one QZ SYNC call per command on the console's own handle tables (two
// slots of opened, got and duplicated handles), judged by the module's demo message level.
#pragma once

#include "board/qz_demo_gpio_script.h"
#include "dtv/qz_demo_dmx.h"
#include "qz_sync.h"

// Declares the sync console: its commands, and the handle tables and message level they share,
// which other code can read through the extern declarations. A command takes a slot number and,
// where it works on a handle, the table to take it from; commands answer a QZ_U32, with 0 for a
// slot out of range. This constant sizes every table, so slot numbers run from 0 to 1.
#define QZ_DEMO_SYNC_SLOTS 2

extern QZ_U8 _u8SyncDemoDbgLevel;
extern QZ_HANDLE _hSYNCOpen[QZ_DEMO_SYNC_SLOTS];
// Kept beside the other two so that a handle type can select a table; no command declared here
// fills it with a handle.
extern QZ_HANDLE _hSYNCGet[QZ_DEMO_SYNC_SLOTS];
extern QZ_HANDLE _hSYNCDup[QZ_DEMO_SYNC_SLOTS];
extern QZ_U32 _hSYNCGetCnt[QZ_DEMO_SYNC_SLOTS];
extern QZ_U32 _hSYNCDupCnt[QZ_DEMO_SYNC_SLOTS];

void QZ_DEMO_SCRIPT_SYNC_VariableInit(void);
QZ_U32 QZ_DEMO_SCRIPT_SYNC_Init(void);
QZ_U32 QZ_DEMO_SCRIPT_SYNC_DeInit(void);
QZ_U32 QZ_DEMO_SCRIPT_SYNC_Open(QZ_U32 u32Index);
QZ_U32 QZ_DEMO_SCRIPT_SYNC_Close(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_SYNC_GetHandle(QZ_U32 u32Index);
QZ_U32 QZ_DEMO_SCRIPT_SYNC_DupHandle(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_BOOL bStrongRef);
// Which arguments matter depends on the mode: the PCR modes use the path and the PID, the audio
// and video modes use the decoder slots.
QZ_U32 QZ_DEMO_SCRIPT_SYNC_SetMode(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_SYNC_SyncMode_e eSyncMode,
                                   QZ_DEMO_SCRIPTS_DMX_Path_e eDmxPath, QZ_U16 u16PcrPid, QZ_U8 u8VideoDecD,
                                   QZ_DEMO_SCRIPT_HandleType_e eVideoHandleType, QZ_U32 u32AudioPath,
                                   QZ_DEMO_SCRIPT_HandleType_e eAudioHandleType, QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_SYNC_Start(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                 QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_SYNC_Stop(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_SYNC_ReSync(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                  QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
// The two halves are joined into one 64-bit value, high half first.
QZ_U32 QZ_DEMO_SCRIPT_SYNC_SetStc(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32StcHigh,
                                  QZ_U32 u32StcLow, QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_SYNC_GetStc(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_SYNC_GetPcr(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_SYNC_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel);
QZ_U32 QZ_DEMO_SCRIPT_SYNC_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel);
