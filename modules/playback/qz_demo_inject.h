// Stream injection: the injector and injection-player console commands over the module's
// handle tables (four slots each of opened, got and duplicated handles with their counters).
#pragma once

#include <pthread.h>

#include "board/qz_demo_gpio_script.h"
#include "qz_inject.h"
#include "qz_injplay.h"

#define QZ_DEMO_INJ_SLOTS 4

extern QZ_U8 _u8InjDemoDbgLevel;
extern QZ_HANDLE _hInjOpen[QZ_DEMO_INJ_SLOTS];
extern QZ_HANDLE _hInjGet[QZ_DEMO_INJ_SLOTS];
extern QZ_HANDLE _hInjDup[QZ_DEMO_INJ_SLOTS];
extern QZ_U32 _hInjGetCnt[QZ_DEMO_INJ_SLOTS];
extern QZ_U32 _hInjDupCnt[QZ_DEMO_INJ_SLOTS];
extern QZ_HANDLE _hInjPlayOpen[QZ_DEMO_INJ_SLOTS];
extern QZ_HANDLE _hInjPlayGet[QZ_DEMO_INJ_SLOTS];
extern QZ_HANDLE _hInjPlayDup[QZ_DEMO_INJ_SLOTS];
extern QZ_U32 _hInjPlayGetCnt[QZ_DEMO_INJ_SLOTS];
extern QZ_U32 _hInjPlayDupCnt[QZ_DEMO_INJ_SLOTS];

extern QZ_INJECT_Caps_t _stInjCaps;
extern QZ_INJECT_BufferInfo_t _QueryFreeBufInfo;
extern QZ_U32 _u8GetPlaybkPath;
extern QZ_U32 _u8GetStreamType;
extern QZ_U8 _u8GetTsPacketSize;
// Taken by the TS reader for each pass; made once by the variable initialiser.
extern pthread_mutex_t _TsReaderLock;

void QZ_DEMO_SCRIPT_INJPLAY_VariableInit(void);

QZ_U32 QZ_DEMO_SCRIPT_INJECT_GetCaps(void);
QZ_U32 QZ_DEMO_SCRIPT_INJECT_Init(void);
QZ_U32 QZ_DEMO_SCRIPT_INJECT_DeInit(void);
QZ_U32 QZ_DEMO_SCRIPT_INJECT_Open(QZ_U32 u32InjPath, QZ_U8 u8StreamType, QZ_U8 u8Path);
QZ_U32 QZ_DEMO_SCRIPT_INJECT_DupHandle(QZ_U32 u32InjPath, QZ_BOOL bStrongRef);
QZ_U32 QZ_DEMO_SCRIPT_INJECT_Close(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPath);
QZ_U32 QZ_DEMO_SCRIPT_INJECT_Start(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPath);
QZ_U32 QZ_DEMO_SCRIPT_INJECT_Stop(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPath);
QZ_U32 QZ_DEMO_SCRIPT_INJECT_QueryFreeBuffer(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPath);
QZ_U32 QZ_DEMO_SCRIPT_INJECT_WriteBufferComplete(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPath, QZ_U8 u8Data,
                                                 QZ_U32 u32Size, QZ_U64 u64Pts, QZ_BOOL bEos, QZ_BOOL bFlag18,
                                                 QZ_BOOL bFlag17);
QZ_U32 QZ_DEMO_SCRIPT_INJECT_Clear(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPath);
QZ_U32 QZ_DEMO_SCRIPT_INJECT_SetAttr(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPath, QZ_U8 u8ParamType,
                                     QZ_U32 u32Value);
QZ_U32 QZ_DEMO_SCRIPT_INJECT_GetAttr(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPath, QZ_U8 u8ParamType);
QZ_U32 QZ_DEMO_SCRIPT_INJECT_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel);

// ---------------------------------------------------------------- pre-parse
#include "dtv/qz_demo_si.h"

// The program information of a TS file (20 bytes): video, PCR and audio PIDs, both codecs,
// the packet size; the SI demo's summary of one program.
typedef QZ_DEMO_SI_TsStrmInfo_t QZ_DEMO_INJECT_ProgInfo_t;
extern QZ_DEMO_INJECT_ProgInfo_t _stPlayProgInfo;

// 0 success; 8 a null path or record; 3 file or memory failure, the SI module not
// initialised, or no playable stream in the program; else the failing call's result.
QZ_U32 _QZ_DEMO_INJECT_GetTsStrmInfo(const char* pszFileName, QZ_U32 u32ProgIdx, QZ_DEMO_INJECT_ProgInfo_t* pstInfo);
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_GetTsStrmInfo(char* pszFileName);

// ---------------------------------------------------------------- injection-player console
// The elementary-stream players that the readers write into; a console Open sets them too.
extern QZ_HANDLE _hInjVesPlayer;
extern QZ_HANDLE _hInjAesPlayer;
extern QZ_INJPLAY_Caps_t _stInjPlayCaps;
extern QZ_U32 _eGetPlaybkState;
extern QZ_U8 _GetAttrDispDone;
extern QZ_INJPLAY_AudioInfo_t _GetAttrAudioInfo;
extern QZ_INJPLAY_VideoInfo_t _GetAttrVideoInfo;
extern QZ_U64 _GetAttrSTC;
extern QZ_INJPLAY_CallbackParams_t _stInjPlayCallbackParams;
QZ_VOID _QZ_DEMO_INJECT_EventCallback(QZ_HANDLE hPlayer, QZ_U32 u32Event);

QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_GetCaps(void);
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_Init(void);
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_DeInit(void);
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_Open(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U8 u8Path, QZ_U8 u8StreamType);
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_DupHandle(QZ_U32 u32InjPlayPath, QZ_BOOL bStrongRef);
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_Close(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath);
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_SetVideoCodecData(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath,
                                                QZ_INJECT_StreamType_e eStreamType, QZ_U32 u32Codec);
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_SetAudioCodecData(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath,
                                                QZ_INJECT_StreamType_e eStreamType, QZ_U32 u32Codec);
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_Start(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath);
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_Stop(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath);
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_QueryFreeBuffer(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath);
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_WriteBufferComplete(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath,
                                                  QZ_U8 u8Data, QZ_U32 u32Size, QZ_U64 u64Pts, QZ_BOOL bEos,
                                                  QZ_BOOL bFlag18, QZ_BOOL bFlag17);
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_Pause(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath);
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_Resume(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath);
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_FastForward(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath, QZ_U8 eSpeedCtrl);
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_FastBackward(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath, QZ_U8 eSpeedCtrl);
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_SlowForward(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath, QZ_U8 eSpeedCtrl);
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_StepDisp(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath);
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_Seek(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath);
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_GetPlaybackState(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath);
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_Clear(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath, QZ_U8 eClearMode);
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_GetAttr(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath, QZ_U8 u8ParamType);
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_SetAttr(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath, QZ_U8 u8ParamType);
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_RegisterCallback(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath,
                                               QZ_U32 u32EventFlags);
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_UnRegisterCallback(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath,
                                                 QZ_U32 u32EventFlags);
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel);
QZ_U32 QZ_DEMO_SCRIPT_INJPLAY_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel);

// ---------------------------------------------------------------- debug levels
// Level 0-4: prints its name, sets the module's level, 1 whatever the call answers; another
// level "unsupport debug mode" and 0.
QZ_U32 QZ_DEMO_INJECT_SetDebug(QZ_U32 u32Level);
QZ_U32 QZ_DEMO_SI_SetDebug(QZ_U32 u32Level);
QZ_U32 QZ_DEMO_SWDMX_SetDebug(QZ_U32 u32Level);
