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
// _TsReaderLock for a change made from another thread (the speed control): the reader lets it
// in before its next chunk (the lock alone is not fair: the reader would take it back at once).
void _QZ_DEMO_INJECT_LockTsReader(void);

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

// ---------------------------------------------------------------- file readers
#include <cstdio>

#include "qz_os.h"

// One reader per stream kind; a task id above 0 means it runs.
typedef struct {
    FILE* pFile;
    QZ_HANDLE hPlayer;
    QZ_S32 s32TaskId;
    QZ_U8* pu8Buffer;
    QZ_S32 s32ExitSemId;
    volatile QZ_U8 bExit;
} QZ_DEMO_INJECT_FileReader_t;

extern QZ_DEMO_INJECT_FileReader_t _stTsFileReader;
extern QZ_DEMO_INJECT_FileReader_t _stVesFileReader;
extern QZ_DEMO_INJECT_FileReader_t _stAesFileReader;

extern volatile QZ_U8 _bInjEsPushStop;
extern volatile QZ_U8 _bInjTrickStepping;
extern volatile QZ_U8 _bInjTrickStepWait;
extern volatile QZ_S32 _s32InjTrickSpeed;
// 0 TS (a reader start runs the time-stamp pre-scan), 3 video ES, 4 audio ES, 5 none.
extern QZ_U32 _eInjFileMode;
extern QZ_U8 _bInjLpcmCheck;
extern QZ_INJPLAY_EsAudioCodecData_t _stInjAudCodecData;
// The pre-scan's results: seconds, bytes per second, and the TS reader's stepping chunk.
extern QZ_U64 _u64Duration;
extern QZ_U64 _u64Bitrate;
extern QZ_U32 _u32PacketSize;

// A PES time stamp: bits 31-0 and bit 32.
typedef struct {
    QZ_U32 u32Pts;
    QZ_U32 u32Pts32;
} QZ_DEMO_INJECT_Pts_t;

// The payload of one video ES record is at most this long.
#define QZ_DEMO_INJECT_VES_MAX 256000

// What the next video ES record read gives.
enum {
    E_QZ_DEMO_INJECT_VES_UNIT = 0, // a unit (its bytes as far as the file holds them)
    E_QZ_DEMO_INJECT_VES_END = 1,  // no (whole) header or no payload: the end of the file
    E_QZ_DEMO_INJECT_VES_ZERO = 2, // a record of size 0: the end of the stream
};

// 1 when the 188-byte transport packet starts a PES packet of `u16Pid` that carries a PTS.
QZ_U32 _QZ_DEMO_INJECT_GetPesPts(const QZ_U8* pu8Pkt, QZ_DEMO_INJECT_Pts_t* pstPts, QZ_U16 u16Pid);
// The first and last PTS of the video PID give the duration, bit rate and stepping chunk
// (`_u64Duration`, `_u64Bitrate`, `_u32PacketSize`); 1 when they were set. Rewinds the file.
QZ_U32 _QZ_DEMO_INJECT_ScanTimeStamps(FILE* pFile, QZ_U32 u32PacketSize, QZ_U16 u16VideoPid);
// The next record of a video ES file into pu8Buf (u32Cap bytes): records larger than the
// buffer are skipped. Returns one of the E_QZ_DEMO_INJECT_VES_ values.
QZ_U32 _QZ_DEMO_INJECT_ReadVesRecord(FILE* pFile, QZ_U8* pu8Buf, QZ_U32 u32Cap, QZ_U32* pu32Len, QZ_U64* pu64Pts);
// Channels, rate and bits of an LPCM header (-1 for an invalid code); 1 when all are valid.
QZ_U32 _QZ_DEMO_INJECT_DecodeLpcmHeader(const QZ_U8* pu8Hdr, QZ_S8* ps8Channels, QZ_S32* ps32Rate, QZ_S8* ps8Bits);

// 0 started (or running), 8 invalid argument, 3 failure (everything released).
QZ_U32 _QZ_DEMO_INJECT_StartFileReader(QZ_HANDLE hPlayer, const char* pszFileName, QZ_DEMO_INJECT_FileReader_t* pstReader,
                                       QZ_OS_TaskEntry_pfn pfnTask);
QZ_U32 _QZ_DEMO_INJECT_StopFileReader(QZ_DEMO_INJECT_FileReader_t* pstReader);
QZ_VOID _QZ_DEMO_INJECT_TsFileReader(QZ_VOID* pArg);
QZ_VOID _QZ_DEMO_INJECT_VesFileReader(QZ_VOID* pArg);
QZ_VOID _QZ_DEMO_INJECT_MP3FileReader(QZ_VOID* pArg);
// Write one unit into the video / audio ES player; always 0. The software demultiplexer's
// callbacks too.
QZ_U32 _QZ_DEMO_INJECT_PushVideoES(QZ_HANDLE hSrc, QZ_U8* pu8Data, QZ_U32 u32Len, QZ_U32 u32Reserved, QZ_U64 u64Pts,
                                   QZ_U8 u8Flag, QZ_U8 bEos);
QZ_U32 _QZ_DEMO_INJECT_PushAudioES(QZ_HANDLE hSrc, QZ_U8* pu8Data, QZ_U32 u32Len, QZ_U32 u32Reserved, QZ_U64 u64Pts,
                                   QZ_U8 u8Flag, QZ_U8 bEos);

QZ_U32 QZ_DEMO_SCRIPT_INJECT_StartFileReader(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32InjPlayPath,
                                             char* pszFileName, QZ_U8 u8StreamType);
QZ_U32 QZ_DEMO_SCRIPT_INJECT_StopFileReader(QZ_U8 u8StreamType);

// ---------------------------------------------------------------- play flows
typedef enum {
    E_QZ_DEMO_INJECT_PLAY_FILE_MODE_NONE = 0,
    E_QZ_DEMO_INJECT_PLAY_FILE_MODE_TS = 1,
    E_QZ_DEMO_INJECT_PLAY_FILE_MODE_TSAVES = 2,
    E_QZ_DEMO_INJECT_PLAY_FILE_MODE_MP3 = 3,
    E_QZ_DEMO_INJECT_PLAY_FILE_MODE_VES = 4,
} QZ_DEMO_INJECT_PLAY_FILE_MODE_e;

extern QZ_U8 _bInjectInited;
extern QZ_HANDLE _hInjTsPlayer;
extern QZ_HANDLE _hInjAudio;
extern QZ_HANDLE _hSwdmxVes;
extern QZ_HANDLE _hSwdmxAes;
extern volatile QZ_U32 _eInjPlayMode;
extern volatile QZ_U8 _bInjAudioDone;
extern volatile QZ_U8 _bInjVideoDone;
// The window the plays unmute (set by the injection environment).
extern QZ_HANDLE _hMainWinHandleInjplay;

QZ_U32 QZ_DEMO_INJECT_Init(void);
QZ_U32 QZ_DEMO_INJECT_DeInit(void);
QZ_U32 QZ_DEMO_INJECT_TsPlay(char* pszFileName, QZ_U32 u32ProgIdx);
QZ_U32 QZ_DEMO_INJECT_TsPause(void);
QZ_U32 QZ_DEMO_INJECT_TsResume(void);
QZ_U32 QZ_DEMO_INJECT_TsStop(void);
QZ_U32 QZ_DEMO_INJECT_TsAVesPlay(char* pszFileName, QZ_U32 u32ProgIdx);
QZ_U32 QZ_DEMO_INJECT_TsAVesPause(void);
QZ_U32 QZ_DEMO_INJECT_TsAVesResume(void);
QZ_U32 QZ_DEMO_INJECT_TsAVesStop(void);
QZ_U32 QZ_DEMO_INJECT_Mp3Play(char* pszFileName);
QZ_U32 QZ_DEMO_INJECT_Mp3Pause(void);
QZ_U32 QZ_DEMO_INJECT_Mp3Resume(void);
QZ_U32 QZ_DEMO_INJECT_Mp3Stop(void);
QZ_U32 QZ_DEMO_INJECT_VesPlay(char* pszFileName);
QZ_U32 QZ_DEMO_INJECT_VesPause(void);
QZ_U32 QZ_DEMO_INJECT_VesResume(void);
QZ_U32 QZ_DEMO_INJECT_VesStop(void);
QZ_U32 QZ_DEMO_INJECT_Stop(void);
QZ_U32 _QZ_DEMO_INJECT_OpenAudio(void);
QZ_U32 _QZ_DEMO_INJECT_SetAudioStreamType(QZ_U32 u32StreamType);
QZ_U32 _QZ_DEMO_INJECT_StartEsSwdmx(const char* pszFileName, QZ_U16 u16VideoPid, QZ_U16 u16AudioPid);
QZ_U32 _QZ_DEMO_INJECT_StopEsSwdmx(void);

// ---------------------------------------------------------------- environment and entries
QZ_U32 QZ_ModuleTest_Inject_InstallEnv(QZ_U32 u32DmxPathIdx, QZ_U8 u8DispIndex, QZ_U8 u8WindowIndex, QZ_U8 u8VdecId);
QZ_U32 QZ_ModuleTest_Inject_UnInstallEnv(void);
// The menu on standard input; 0 on a set-up failure or at the end of the input.
QZ_U32 DEMO_INJECT_main(void);
QZ_U32 Auto_Test_Inject_main(void);
// The menu's speed command.
QZ_U32 _QZ_DEMO_INJECT_SetSpeed(QZ_S32 s32Speed);
