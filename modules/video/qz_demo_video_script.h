// Video decoder and video monitor console commands: two sets of handle tables (opened, got,
// duplicated; two slots each), the callback records the commands register, and the accessor
// through which other modules' commands borrow a decoder handle.
#pragma once

#include "board/qz_demo_gpio_script.h"
#include "qz_video.h"
#include "qz_vmon.h"

// ---------------------------------------------------------------- state
extern QZ_HANDLE _hVIDEOOpen[2];
// Held apart from the opened handles, so one decoder can have an opened and a got handle at the
// same time.
extern QZ_HANDLE _hVIDEOGet[2];
// Indexed by the destination slot of the duplicate command, which needn't match the decoder the
// source handle came from.
extern QZ_HANDLE _hVIDEODup[2];
// Entry n belongs to entry n of _hVIDEOGet. Opened handles have no such counter.
extern QZ_U32 _hVIDEOGetCnt[2];
extern QZ_U32 _hVIDEODupCnt[2];
// Indexed by the monitor path value, so only paths 0 and 1 have a slot.
extern QZ_HANDLE _hVMONOpen[2];
extern QZ_HANDLE _hVMONGet[2];
extern QZ_HANDLE _hVMONDup[2];
extern QZ_U32 _hVMONGetCnt[2];
extern QZ_U32 _hVMONDupCnt[2];
// The message level of both families (errors from 1, information 3, pass 4, dumps 5).
extern QZ_U8 _u8VideoDemoDbgLevel;
// One record for both decoder slots: event flags added through one slot are still in it when the
// other registers.
extern QZ_VIDEO_CallbackParams_t _stCallbackParams;
extern QZ_VMON_CallbackParams_t _stVmonCallbackParams;
// Stage and values are overwritten by each clear command that gets past the slot check; the
// callback stays as the start-up code set it.
extern QZ_VIDEO_ClearParams_t _stClearParams;

// ---------------------------------------------------------------- start-up
void QZ_DEMO_SCRIPT_VIDEO_VariableInit(void);
// Covers the monitor tables and callback record only; the video ones need their own call.
void QZ_DEMO_SCRIPT_VMON_VariableInit(void);

// The handle of decoder slot `u32Slot` of the table `eType`: 1 with the handle written (the
// invalid handle for an empty slot), 0 for a slot of 2 or more (nothing written).
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_GetHandleEx(QZ_U32 u32Slot, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_HANDLE* phVideo);

// ---------------------------------------------------------------- table commands (1 pass, 0 fail)
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_Open(QZ_U8 u8DecoderID, QZ_VIDEO_StreamType_e eStreamType, QZ_U8 bDosMode,
                                 QZ_U8 bSingleDecoder);
// The ID is both the decoder asked for and the slot written, so it must be 0 or 1.
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_GetHandle(QZ_U8 u8DecoderID);
// eType applies to the source only, and both slot numbers must be below 2. An empty source slot
// isn't stopped here; its invalid handle goes to the API.
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_DupHandle(QZ_U8 u8SrcID, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U8 u8DstID,
                                      QZ_U8 bStrongRef);
// eType must name the table the handle was stored in. A got or duplicated handle can be closed
// only while its slot's counter is above 0, and an empty slot fails.
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_Close(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType);
// The path serves as slot number too; a failed open keeps the old entry.
QZ_U32 QZ_DEMO_SCRIPT_VMON_Open(QZ_VMON_Path_e ePath);
QZ_U32 QZ_DEMO_SCRIPT_VMON_GetHandle(QZ_VMON_Path_e ePath);
QZ_U32 QZ_DEMO_SCRIPT_VMON_DupHandle(QZ_VMON_Path_e eSrcPath, QZ_DEMO_SCRIPT_HandleType_e eType,
                                     QZ_VMON_Path_e eDstPath, QZ_U8 bStrongRef);
QZ_U32 QZ_DEMO_SCRIPT_VMON_Close(QZ_VMON_Path_e ePath, QZ_DEMO_SCRIPT_HandleType_e eType);

// ---------------------------------------------------------------- video commands
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_Init(void);
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_DeInit(void);
// eType selects which of the decoder's handles is used. Decoder 1 with the got type, for instance,
// starts through _hVIDEOGet[1].
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_Start(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_VIDEO_CodecType_e eCodecType,
                                  QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_Stop(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType);
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_Pause(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType);
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_Resume(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType);
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_FreezeDisp(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_BOOL bFreeze,
                                       QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
// Accepts stored parameters with MPEG-2 or H.264 and gives 0 for any other choice. It can block
// for half a second or so while it waits for picture information.
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_PlayIFrame(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType,
                                       QZ_DEMO_SCRIPT_ParamFromType_e eFrom, QZ_VIDEO_CodecType_e eCodecType,
                                       QZ_S8 s8Unused);
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_StopIFrame(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType);
// Adds the flags to those registered before. With 0x1 already set, a call with 0x4 registers 0x5.
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_RegisterCallback(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType,
                                             QZ_U32 u32EventFlags);
// Takes away only the flags given; the others stay in the record for the next registration.
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_UnRegisterCallback(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType,
                                               QZ_U32 u32EventFlags);
// Goes to the video API's own debug level and leaves the console's message level alone.
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel);
// Changes the console messages of the video and the monitor commands together, as they share one
// level.
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel);
// With the stored source the values are ignored and an all-zero record is sent. Otherwise
// u32Param4 is split into four bytes, highest first.
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_SetCodecParam(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType,
                                          QZ_DEMO_SCRIPT_ParamFromType_e eFrom, QZ_VIDEO_CodecType_e eCodecType,
                                          QZ_U16 u16Param0, QZ_U16 u16Param1, QZ_U32 u32Param2, QZ_U32 u32Param3,
                                          QZ_U32 u32Param4, QZ_U32 u32Param5);
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_SetTrickMode(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType,
                                         QZ_VIDEO_TrickDec_e eTrickMode, QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_SetSpeed(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_VIDEO_Speed_e eVidSpeed,
                                     QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_Clear(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_VIDEO_VdecStage_e eStage,
                                  QZ_U16 u16Value, QZ_U8 u8Value, QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
// The mode is only printed, at information level; the return value says whether the query worked.
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_GetTrickMode(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType);
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_Flush(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_VIDEO_FlushType_e eFluhType,
                                  QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_SetEndOfStream(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType,
                                           QZ_VIDEO_FlushType_e eFluhType, QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
// A return of 1 means the query succeeded, not that playback is done; that answer is in the
// printed line.
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_IsPlayDone(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType);
// The vacancy is printed, not returned, so a full queue and an empty one both give 1.
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_GetDecQVacancy(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType);
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_StepDisp(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType);
// Not bound to a command: the mode record's 23 values in field order.
QZ_U32 QZ_DEMO_SCRIPT_VIDEO_SetMode(QZ_U8 u8DecoderID, QZ_DEMO_SCRIPT_HandleType_e eType,
                                    QZ_DEMO_SCRIPT_ParamFromType_e eFrom, const QZ_U32 au32Values[23]);

// ---------------------------------------------------------------- monitor commands
QZ_U32 QZ_DEMO_SCRIPT_VMON_Init(void);
QZ_U32 QZ_DEMO_SCRIPT_VMON_DeInit(void);
QZ_U32 QZ_DEMO_SCRIPT_VMON_Start(QZ_VMON_Path_e ePath, QZ_DEMO_SCRIPT_HandleType_e eType);
QZ_U32 QZ_DEMO_SCRIPT_VMON_Stop(QZ_VMON_Path_e ePath, QZ_DEMO_SCRIPT_HandleType_e eType);
// The flags add up in the monitor's own record, separate from the video flags.
QZ_U32 QZ_DEMO_SCRIPT_VMON_RegisterCallback(QZ_VMON_Path_e ePath, QZ_DEMO_SCRIPT_HandleType_e eType,
                                            QZ_U32 u32EventFlags);
QZ_U32 QZ_DEMO_SCRIPT_VMON_UnRegisterCallback(QZ_VMON_Path_e ePath, QZ_DEMO_SCRIPT_HandleType_e eType,
                                              QZ_U32 u32EventFlags);
QZ_U32 QZ_DEMO_SCRIPT_VMON_EnableFastZap(QZ_VMON_Path_e ePath, QZ_DEMO_SCRIPT_HandleType_e eType, QZ_BOOL bEnable);
QZ_U32 QZ_DEMO_SCRIPT_VMON_SendFastZapSignal(QZ_VMON_Path_e ePath, QZ_DEMO_SCRIPT_HandleType_e eType,
                                             QZ_VMON_FastZapSignal_e eFzSignal);
QZ_U32 QZ_DEMO_SCRIPT_VMON_ClearFastZapSignal(QZ_VMON_Path_e ePath, QZ_DEMO_SCRIPT_HandleType_e eType,
                                              QZ_VMON_FastZapSignal_e eFzSignal);
QZ_U32 QZ_DEMO_SCRIPT_VMON_SetDebugLevel(QZ_DBG_LEVEL_e eDgbLevel);
// Handles the mute type and the display path; another parameter type fails with 0 before the API
// is called.
QZ_U32 QZ_DEMO_SCRIPT_VMON_SetAttr(QZ_VMON_Path_e ePath, QZ_DEMO_SCRIPT_HandleType_e eType,
                                   QZ_VMON_ParamType_e eParamType, QZ_U32 u32Param);
