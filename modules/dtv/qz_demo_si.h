// Service-information demo: the stream summary of a TS file, its printer, the stand-alone
// entry, the module-test commands, the flows, and the console commands over 16-slot tables.
#pragma once

#include "board/qz_demo_gpio_script.h"
#include "qz_audio.h"
#include "qz_common.h"
#include "qz_si.h"
#include "qz_video.h"

#include <cstdio>

// The summary of one program (20 bytes).
typedef struct {
    // QZ_INVALID_PID when only audio is playable, but 0 when the summary was never filled in.
    QZ_U16 u16VidPid;
    // Copied from the program as parsed, without regard to which streams are playable.
    QZ_U16 u16PcrPid;
    QZ_U16 u16AudPid;
    QZ_U16 u16Reserved;
    // Only meaningful when u16VidPid is a valid PID; the same holds for eAudCodec and u16AudPid.
    QZ_U32 eVidCodec;
    QZ_U32 eAudCodec;
    // The packet size in bytes as detected from the start of the file. It is set last, together
    // with the PIDs.
    QZ_U8 u8PacketSize;
    QZ_U8 au8Reserved[3];
} QZ_DEMO_SI_TsStrmInfo_t;
// Four 16-bit fields, two 32-bit fields and four single bytes give 8 + 8 + 4 = 20. The reserved
// fields spell out the padding, so a changed field stops the build here.
static_assert(sizeof(QZ_DEMO_SI_TsStrmInfo_t) == 20, "stream summary");

// Indexed by the path number that QZ_DEMO_SI_Open and QZ_DEMO_SI_Close take.
extern QZ_HANDLE _hSiDemoHandle[2];
extern QZ_HANDLE _hSiDemoCurHandle;
extern FILE* _pSiDemoTsFile;
extern QZ_U8 _u8SiDemoDbgLevel;
extern QZ_HANDLE _hSiOpen[16];
extern QZ_HANDLE _hSiGet[16];
extern QZ_HANDLE _hSiDup[16];
extern QZ_U32 _hSiGetCnt[16];
extern QZ_U32 _hSiDupCnt[16];

// 0 success, 8 invalid parameters, 3 file, memory or empty file, else the failing call's result.
QZ_U32 _QZ_DEMO_SI_GetTsStrmInfo(const char* pszFile, QZ_U32 u32ProgIdx, QZ_DEMO_SI_TsStrmInfo_t* pstInfo);
// Accepts null and then prints nothing.
void _QZ_DEMO_SI_DumpChInfo(const QZ_SI_StreamInfo_t* pstInfo);
// Takes the file and the program index as argv[1] and argv[2], and returns 0 on errors too.
int DEMO_SI_main(int argc, char** argv);

QZ_U32 QZ_DEMO_SI_MODULETEST_InstallEnv(void);
QZ_U32 QZ_DEMO_SI_MODULETEST_UninstallEnv(void);
// Needs the InstallEnv command first.
QZ_U32 QZ_DEMO_SI_MODULETEST_ParseFile(const char* pszFile, QZ_U32 u32ProgIdx);

QZ_U32 QZ_DEMO_SI_Init(void);
QZ_U32 QZ_DEMO_SI_DeInit(void);
// The path must be 0 or 1. Opening a path again closes its old handle, and the one shared file is
// replaced.
QZ_U32 QZ_DEMO_SI_Open(QZ_U32* pu32SiPath, const char* pszFile);
QZ_U32 QZ_DEMO_SI_Close(QZ_U32* pu32SiPath);
// Works on the path opened last and needs its file open.
QZ_U32 QZ_DEMO_SI_Parse(void);
// To be called after QZ_DEMO_SI_Parse and before the path is closed.
QZ_U32 QZ_DEMO_SI_GetStreamInfo(void);
QZ_U32 QZ_DEMO_SI_InstallEnv(void);
QZ_U32 QZ_DEMO_SI_UninstallEnv(void);

// ---------------------------------------------------------------- console commands
void QZ_DEMO_SCRIPT_SI_VariableInit(void);
QZ_U32 QZ_DEMO_SCRIPT_SI_Init(void);
QZ_U32 QZ_DEMO_SCRIPT_SI_DeInit(void);
QZ_U32 QZ_DEMO_SCRIPT_SI_Open(QZ_U32 eSrcInput, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Slot);
QZ_U32 QZ_DEMO_SCRIPT_SI_Close(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Slot);
QZ_U32 QZ_DEMO_SCRIPT_SI_CheckTsSync(QZ_U8 u8Data, QZ_U32 u32DataLen, QZ_U32 u32Timeout, QZ_U32 u32FirstSyncOffset,
                                     QZ_U8 u8PacketSize);
QZ_U32 QZ_DEMO_SCRIPT_SI_ResyncTs(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Slot, QZ_U32 u32Timeout,
                                  QZ_U8 u8PacketSize);
QZ_U32 QZ_DEMO_SCRIPT_SI_ResetParser(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Slot);
QZ_U32 QZ_DEMO_SCRIPT_SI_Parse(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Slot, QZ_U8 u8Data,
                               QZ_U32 u32DataLen, QZ_U32 u32Timeout);
QZ_U32 QZ_DEMO_SCRIPT_SI_GetStreamInfo(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Slot);
QZ_U32 QZ_DEMO_SCRIPT_SI_VideoStreamType2CodecType(QZ_U8 u8StreamType, QZ_BOOL bHDMV, QZ_VIDEO_CodecType_e eCodec);
QZ_U32 QZ_DEMO_SCRIPT_SI_AudioStreamType2CodecType(QZ_U8 u8StreamType, QZ_BOOL bHDMV, QZ_AUDIO_CodecType_e eCodec);
QZ_U32 QZ_DEMO_SCRIPT_SI_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel);
QZ_U32 QZ_DEMO_SCRIPT_SI_DupHandle(QZ_U32 u32Slot, QZ_BOOL bStrongRef);
QZ_U32 QZ_DEMO_SCRIPT_SI_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel);
