// A/V synchronisation of the demo: sync start on a playback path against the live PCR or a
// decoder clock, stop, resync, STC and PCR, and the install test that builds a whole DTV
// chain (tuner, demultiplexer, sync module, display window, video, audio output and audio).
#pragma once

#include "qz_common.h"
#include "qz_sync.h"

extern QZ_HANDLE _hSyncControl[2];
extern QZ_HANDLE _hSyncTuner;
extern QZ_HANDLE _hSyncDispHandle;
extern QZ_HANDLE _hSyncDisplayWindow;
extern QZ_HANDLE _hSyncVdec;
// Display, window, video decoder, video PID, PCR PID, video codec, audio PID, audio codec,
// sync path, sync type; the rest zero.
extern QZ_U32 qz_demo_sync[30];

QZ_U32 QZ_DEMO_SYNC_Init(void);
QZ_U32 QZ_DEMO_SYNC_DeInit(void);
QZ_U32 QZ_DEMO_SYNC_Start(QZ_U32 u32Path, QZ_U32 u32Type, QZ_U32 u32PcrPid);
QZ_U32 QZ_DEMO_SYNC_Stop(QZ_U32 u32Path);
QZ_U32 QZ_DEMO_SYNC_Resync(QZ_U32 u32Path);
QZ_U32 QZ_DEMO_SYNC_GET_STC(const QZ_U32* pu32Path);
QZ_U32 QZ_DEMO_SYNC_SET_STC(QZ_U32 u32Path, QZ_U64 u64Stc);
QZ_U32 QZ_DEMO_SYNC_PCR(QZ_U32 u32Path);
QZ_U32 QZ_DEMO_SYNC_SetDebug(QZ_U32 u32Level);
QZ_U32 QZ_DEMO_SYNC_InstallEnv(void);
QZ_U32 QZ_DEMO_SYNC_UnInstallEnv(void);
QZ_U32 _QZ_DEMO_SYNC_InstallTest(char* s1, char* s2, char* s3, char* s4, QZ_U32 u32DmxPathIndex, QZ_U8 u8DispIndex,
                                 QZ_U8 u8WinIndex, QZ_U8 u8VdecId, QZ_U32 u32VideoPid, QZ_U32 u32PcrPid,
                                 QZ_U32 u32VideoCodec, QZ_U32 u32AudioPid, QZ_U32 u32AudioCodec);
QZ_U32 QZ_DEMO_SYNC_InstallTest(char* s1, char* s2, char* s3, char* s4, QZ_U32 u32DmxPathIndex, QZ_U8 u8DispIndex,
                                QZ_U8 u8WinIndex, QZ_U8 u8VdecId, QZ_U32 u32VideoPid, QZ_U32 u32PcrPid,
                                QZ_U32 u32VideoCodec, QZ_U32 u32AudioPid, QZ_U32 u32AudioCodec);
QZ_U32 _QZ_DEMO_SYNC_UnInstallTest(void);
QZ_U32 QZ_DEMO_SYNC_UnInstallTest(void);
int Auto_Test_Sync_main(void);
// The stand-alone menu on standard input; returns only when standard input ends.
int DEMO_SYNC_main(void);
// Splits a menu line as the menu does (each blank or line feed ends a word).
int _QZ_DEMO_SYNC_SplitWords(const char* line, char words[][256], int max_words);
