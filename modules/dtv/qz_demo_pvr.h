// PVR demo: recording the live path into a file through the demultiplexer recorder, playing a
// file back through the injection player with trick play, both optionally AES-128-ECB ciphered
// under the board's PVR key; its console commands and the stand-alone menu.
#pragma once

#include <cstdio>

#include "qz_common.h"
#include "qz_sys.h"

typedef struct {
    FILE* pFile;
    QZ_HANDLE hPlayer;    // playback only
    QZ_S32 s32TaskId;     // 0 before the first start, -1 after a stop, above 0 while it exists
    QZ_U8* pu8Stack;
    volatile QZ_U8 bExit;
} QZ_DEMO_PVR_Task_t;

extern QZ_U8 _bPvrCipherEnable;
extern QZ_HANDLE _hPvrCipher;
extern QZ_HANDLE _hPvrDmxRec;
extern QZ_HANDLE _hPvrInjPlay;
extern QZ_HANDLE _hPvrAout;
extern QZ_HANDLE _hPvrVideo;
extern QZ_U32 _u32PvrSpeed;
extern QZ_U32 ePlaybkState;
extern QZ_U8 _bPvrTrickSeek;
extern QZ_U32 _u32PvrTrickStartMs;
extern QZ_S32 _s32PvrTrickBasePos;
extern QZ_SYS_MmapInfo_t _stPvrUploadMmap;
extern QZ_U8* _pPvrUploadBuf;
extern QZ_U32 _u32PvrRecStart, _u32PvrRecSize, _u32PvrRecRead, _u32PvrRecWrite;
extern QZ_U32 _u32PvrDtvPid[4];
extern QZ_DEMO_PVR_Task_t _stPvrRecordTask, _stPvrPlaybackTask;
// Set when the record task stopped at a chunk it could not encrypt (nothing of it is written).
extern volatile QZ_U8 _bPvrRecordFailed;

// Flows: 1 success, 0 failure.
QZ_U32 QZ_DEMO_PVR_InstallEnv(QZ_U8 bCipher, QZ_U32 u32DmxPath, QZ_U8 u8DispIndex, QZ_U8 u8WinIndex, QZ_U8 u8DecPath);
QZ_U32 QZ_DEMO_PVR_UninstallEnv(void);
QZ_U32 QZ_DEMO_PVR_RecordStartDTV(QZ_U32 u32PidA, QZ_U32 u32PcrPid, QZ_U32 u32VideoPid, QZ_U32 u32PidB,
                                  QZ_U32 u32VideoCodec);
QZ_U32 QZ_DEMO_PVR_RecordStopDTV(void);
QZ_U32 QZ_DEMO_PVR_RecordInit(void);
QZ_U32 QZ_DEMO_PVR_RecordStart(const char* pszFile);
QZ_U32 QZ_DEMO_PVR_RecordStop(void);
QZ_U32 QZ_DEMO_PVR_PlaybackInit(void);
QZ_U32 QZ_DEMO_PVR_PlaybackStart(const char* pszFile, QZ_U32 u32VideoPid, QZ_U32 u32AudioPid, QZ_U32 u32VideoCodec,
                                 QZ_U32 u32AudioCodec);
QZ_U32 QZ_DEMO_PVR_PlaybackStop(void);
QZ_U32 QZ_DEMO_PVR_PlaybackPause(void);
QZ_U32 QZ_DEMO_PVR_PlaybackResume(void);
QZ_U32 QZ_DEMO_PVR_PlaybackSetSpeed(QZ_U32 u32Speed);
QZ_U32 _QZ_DEMO_PVR_CIPHER_Init(void);
// The file position of a seek-based trick step: the play time since the start of trick play
// times the speed (3 to 32 forward, 200 to 3200 rewinding at speed / 100), at 1 572 864 bytes a
// second, from the base position; 0 when that falls before the file. Another speed keeps the
// offset of the step before (*ps32Offset in and out).
long _QZ_DEMO_PVR_TrickPosition(QZ_U32 u32Speed, QZ_U32 u32StartMs, QZ_U32 u32NowMs, QZ_S32 s32BasePos,
                                QZ_S32* ps32Offset);
QZ_U32 _QZ_DEMO_PVR_RecordInit(void);

// Console commands of the script family: they always pass.
QZ_U32 QZ_DEMO_SCRIPT_PVR_CIPHERInit(QZ_U8 bCipher);
QZ_U32 QZ_DEMO_SCRIPT_PVR_CIPHERDeInit(void);
QZ_U32 QZ_DEMO_SCRIPT_PVR_RecInit(QZ_U16 u16Pid1, QZ_U16 u16Pid2, QZ_U16 u16Pid3, QZ_U16 u16Pid4);
QZ_U32 QZ_DEMO_SCRIPT_PVR_RecStart(const char* pszFile);
QZ_U32 QZ_DEMO_SCRIPT_PVR_RecStop(void);
QZ_U32 QZ_DEMO_SCRIPT_PVR_PlaybackInit(void);
QZ_U32 QZ_DEMO_SCRIPT_PVR_PlaybackStart(const char* pszFile, QZ_U32 u32VideoPid, QZ_U32 u32AudioPid,
                                        QZ_U32 u32VideoCodec, QZ_U32 u32AudioCodec);
QZ_U32 QZ_DEMO_SCRIPT_PVR_PlaybackPause(void);
QZ_U32 QZ_DEMO_SCRIPT_PVR_PlaybackResume(void);
QZ_U32 QZ_DEMO_SCRIPT_PVR_PlaybackSetSpeed(QZ_U32 u32Speed);
QZ_U32 QZ_DEMO_SCRIPT_PVR_PlaybackStop(void);

// The stand-alone menu; argv[1] is the cipher flag (0 when absent).
int DEMO_PVR_main(int argc, char** argv);
