// Video decoder and video monitor console commands: two sets of handle tables (opened, got,
// duplicated; two slots each), the callback records the commands register, and the accessor
// through which other modules' commands borrow a decoder handle.
#pragma once

#include "board/qz_demo_gpio_script.h"
#include "qz_video.h"
#include "qz_vmon.h"

// ---------------------------------------------------------------- state
extern QZ_HANDLE _hVIDEOOpen[2];
extern QZ_HANDLE _hVIDEOGet[2];
extern QZ_HANDLE _hVIDEODup[2];
extern QZ_U32 _hVIDEOGetCnt[2];
extern QZ_U32 _hVIDEODupCnt[2];
extern QZ_HANDLE _hVMONOpen[2];
extern QZ_HANDLE _hVMONGet[2];
extern QZ_HANDLE _hVMONDup[2];
extern QZ_U32 _hVMONGetCnt[2];
extern QZ_U32 _hVMONDupCnt[2];
// The message level of both families (errors from 1, information 3, pass 4, dumps 5).
extern QZ_U8 _u8VideoDemoDbgLevel;
extern QZ_VIDEO_CallbackParams_t _stCallbackParams;
extern QZ_VMON_CallbackParams_t _stVmonCallbackParams;
extern QZ_VIDEO_ClearParams_t _stClearParams;

// ---------------------------------------------------------------- start-up
void QZ_DEMO_SCRIPT_VIDEO_VariableInit(void);
void QZ_DEMO_SCRIPT_VMON_VariableInit(void);

// The handle of decoder slot `u32Slot` of the table `eType`: 1 with the handle written (the
// invalid handle for an empty slot), 0 for a slot of 2 or more (nothing written).
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_GetHandleEx(QZ_U32 u32Slot, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_HANDLE* phVideo);

// ---------------------------------------------------------------- table commands (1 pass, 0 fail)
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_Open(QZ_U8 u8DecoderID, QZ_VIDEO_StreamType_e eStreamType, QZ_U8 bDosMode,
                                 QZ_U8 bSingleDecoder);
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_GetHandle(QZ_U8 u8DecoderID);
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_DupHandle(QZ_U8 u8SrcID, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U8 u8DstID,
                                      QZ_U8 bStrongRef);
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_Close(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType);
QZ_U32 QZ_DEMO_SCRIPT_VMON_Open(QZ_VMON_Path_e ePath);
QZ_U32 QZ_DEMO_SCRIPT_VMON_GetHandle(QZ_VMON_Path_e ePath);
QZ_U32 QZ_DEMO_SCRIPT_VMON_DupHandle(QZ_VMON_Path_e eSrcPath, QZ_DEMO_SCRIPT_HandleType_e eType,
                                     QZ_VMON_Path_e eDstPath, QZ_U8 bStrongRef);
QZ_U32 QZ_DEMO_SCRIPT_VMON_Close(QZ_VMON_Path_e ePath, QZ_DEMO_SCRIPT_HandleType_e eType);
