// The analog front end's demo module: the analog-TV environment (tuner, front end in the main
// window of display 0, ATV audio, a signal-watch thread), the base flow that tunes and shows
// one channel, the teletext test, the test menu and the entries; and the console layer with
// its one-slot handle tables (opened, got, duplicated) and the accessor through which other
// modules' commands reach the front-end handle.
#pragma once

#include "board/qz_demo_gpio_script.h"
#include "qz_afe.h"
#include "qz_tuner.h"

// ---------------------------------------------------------------- shared by flows and console
extern QZ_U8 _u8AtvDemoDbgLevel;
extern QZ_U8 _u8AtvTtxResult;  // 0 no data seen, 1 good data, 2 a line out of range

QZ_U32 QZ_DEMO_ATV_Audio_Switch(QZ_U32 eAudioStandard);       // to the front end's SIF standard
QZ_U32 QZ_DEMO_ATV_Tuner_Audio_Mode(QZ_U32 eAudioStandard);   // to the tuner's audio standard
QZ_U32 QZ_DEMO_ATV_Tuner_Mode(QZ_U32 eVideoStandard);         // to the tuner mode bit

// ---------------------------------------------------------------- analog-TV flows
extern QZ_HANDLE _hAtvAfeHandle, _hAtvDispHandle, _hAtvWinHandle, _hAtvAudioHandle, _hAtvTunerHandle,
    _hAtvGpioHandle, _hAtvIicHandle;
extern QZ_U8 _bAtvWatchSignalExit;
extern QZ_U32 _eAtvTypeDetection;
extern QZ_U32 AFEVideoStandardDetect;
extern QZ_U8 bIsATVBuild;
extern QZ_U32 qz_demo_auto_afe_frequency;

QZ_U32 QZ_ModuleTest_ATV_InstallEnv(QZ_U32 x, QZ_U32 y, QZ_U32 width, QZ_U32 height);
QZ_U32 QZ_DEMO_ATV_BaseFlow(QZ_U32 u32Frequency);
QZ_U32 QZ_ModuleTest_ATV_UninstallEnv(void);
QZ_U32 QZ_ModuleTest_ATV_TTXVBI(void);

QZ_U32 QZ_DEMO_ATV_Tuner_Init(void);
QZ_U32 QZ_DEMO_ATV_Afe_Init_ConnectWindow(QZ_U32 x, QZ_U32 y, QZ_U32 width, QZ_U32 height);
QZ_U32 QZ_DEMO_ATV_Audio_Init(void);
QZ_U32 CreateThreadWatchSignal_AFE(void);
QZ_U32 DestroyThreadWatchSignal_AFE(void);
QZ_U32 QZ_DEMO_ATV_Audio_DeInit(void);
QZ_U32 QZ_DEMO_ATV_Display_DeInit(void);
QZ_U32 QZ_DEMO_ATV_Tuner_DeInit(void);
QZ_U32 _QZ_DEMO_ATV_IIC_DeInit(void);
QZ_U32 _QZ_DEMO_ATV_GPIO_DeInit(void);
QZ_U32 QZ_DEMO_ATV_Afe_DeInit(void);
QZ_U32 QZ_DEMO_AFE_DISPLAY_ApplyWindowRect(QZ_HANDLE hWin, const void* pstInputRect, const void* pstDispRect);
void _QZ_DEMO_ATV_TTXVBI_Callback(QZ_U32 u32First, QZ_U32 u32Event, void* pData);

QZ_U32 QZ_DEMO_ATV_AutoTest(void);
void QZ_DEMO_ATV_Print_AudioHelp(void);
void QZ_DEMO_ATV_Test_PrintHelp(void);
QZ_S32 Auto_Test_Afe_main(void);
QZ_S32 DEMO_AFE_main(void);

// ---------------------------------------------------------------- console layer
extern QZ_HANDLE _hAFEOpen[1];
extern QZ_HANDLE _hAFEGet[1];
extern QZ_HANDLE _hAFEDup[1];
extern QZ_U32 _u32AFEGetCnt;
extern QZ_U32 _u32AFEDupCnt;
extern QZ_U32 _eVideoStandard;
extern QZ_U32 _eTypeDetection;
extern QZ_U8 _bIsInternalVIF;

void QZ_DEMO_SCRIPT_AFE_VariableInit(void);

// Writes the front end's handle of the table of eHandleType through phAFE, the invalid
// handle included (an empty slot prints the error block); always 1 with a pointer.
QZ_U32 QZ_DEMO_SCRIPT_AFE_GetHandleEx(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_HANDLE* phAFE);

using HT_e = QZ_DEMO_SCRIPT_HandleType_e;
using PF_e = QZ_DEMO_SCRIPT_ParamFromType_e;
QZ_U32 QZ_DEMO_SCRIPT_AFE_Init(void);
QZ_U32 QZ_DEMO_SCRIPT_AFE_DeInit(void);
QZ_U32 QZ_DEMO_SCRIPT_AFE_Open(void);
QZ_U32 QZ_DEMO_SCRIPT_AFE_Close(HT_e eType);
QZ_U32 QZ_DEMO_SCRIPT_AFE_GetHandle(void);
QZ_U32 QZ_DEMO_SCRIPT_AFE_DupHandle(QZ_BOOL bStrongRef);
QZ_U32 QZ_DEMO_SCRIPT_AFE_SetDebugLevel(QZ_DBG_LEVEL_e eLevel);
QZ_U32 QZ_DEMO_SCRIPT_AFE_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel);
QZ_U32 QZ_DEMO_SCRIPT_AFE_SetVideoStandard(HT_e eType, QZ_AFE_VideoStandard_e eStd, PF_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_AFE_ForceVideoStandard(HT_e eType, QZ_AFE_VideoStandard_e eStd, PF_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_AFE_IsInternalVIF(HT_e eType);
QZ_U32 QZ_DEMO_SCRIPT_AFE_SetInternalVIF(HT_e eType, QZ_BOOL bEnable, PF_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_AFE_VIFHandler(HT_e eType, QZ_BOOL bEnable, PF_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_AFE_SetIfFreq(HT_e eType, QZ_U32 u32IfFrequency, PF_e eFrom, QZ_U32 u32TunerIdx, HT_e eTunerType);
QZ_U32 QZ_DEMO_SCRIPT_AFE_SetIfFreqType(HT_e eType, QZ_AFE_IF_FreqType_e eIfType, PF_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_AFE_SetPeakingParameters(HT_e eType, QZ_AFE_RFBAND_e eBand, PF_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_AFE_SetHsyncDetectionForTuning(HT_e eType, QZ_BOOL bEnable, PF_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_AFE_StartAutoStandardDetection(HT_e eType);
QZ_U32 QZ_DEMO_SCRIPT_AFE_AsiaChinaNTSCDetection(HT_e eType);
QZ_U32 QZ_DEMO_SCRIPT_AFE_Monitor(HT_e eType);
QZ_U32 QZ_DEMO_SCRIPT_AFE_EnableVBIDataOutput(HT_e eType, QZ_BOOL bEnable, PF_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_AFE_RegisterCallback(HT_e eType);
QZ_U32 QZ_DEMO_SCRIPT_AFE_UnRegisterCallback(HT_e eType, QZ_AFE_CallbackEvent_e eEvents);
QZ_U32 QZ_DEMO_SCRIPT_AFE_SetAttr(HT_e eType, QZ_AFE_SetAttr_ParamType_e eParamType, QZ_U32 u32UsrParam, PF_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_AFE_SoundSystem(HT_e eType, QZ_AFE_SIF_AudioStandard_Type_e eStd, PF_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_AFE_IsVDLocked(HT_e eType);
QZ_U32 QZ_DEMO_SCRIPT_AFE_IsAsiaChinaNTSCDetected(HT_e eType);
QZ_U32 QZ_DEMO_SCRIPT_AFE_CheckFELockandAFC(HT_e eType);
QZ_U32 QZ_DEMO_SCRIPT_AFE_GetVideoStandardDetection(HT_e eType);
QZ_U32 QZ_DEMO_SCRIPT_AFE_SingelLock(HT_e eType);
QZ_U32 QZ_DEMO_SCRIPT_AFE_Get_Frequency_Offset(HT_e eType);
QZ_U32 QZ_DEMO_SCRIPT_AFE_GetAudioStandardDetection(QZ_U32 u32AudioIdx, HT_e eAudioType);
QZ_U32 QZ_DEMO_SCRIPT_AFE_SetAudioStandard(HT_e eType, QZ_U32 u32AudioIdx, HT_e eAudioType);
QZ_U32 QZ_DEMO_SCRIPT_AFE_AtvLkByVideoAndAudioStd(QZ_U32 u32TunerIdx, HT_e eTunerType, QZ_U32 u32TuneModel,
                                                  QZ_U32 u32Frequency, QZ_BOOL bInternalVif);
QZ_U32 QZ_DEMO_SCRIPT_AFE_CreateSignelMoniterThread(HT_e eType, QZ_U32 u32DispIdx, QZ_U32 u32WinIdx, HT_e eWinType);
QZ_U32 QZ_DEMO_SCRIPT_AFE_DeleteSignelMoniterThread(void);
QZ_U32 QZ_DEMO_SCRIPT_AFE_TTXVBI(HT_e eType);
QZ_U32 QZ_DEMO_SCRIPT_AFE_SetVifFactory(HT_e eType);
QZ_U32 QZ_DEMO_SCRIPT_AFE_SetVdFactory(HT_e eType);
void QZAFEEventCallback(QZ_U32 u32First, QZ_U32 u32Event, void* pData);

// Bounds of the waits the design leaves open (the console and the flows share them).
constexpr int kAfeDetectPolls = 102;   // video-standard detection, 50 ms apart
