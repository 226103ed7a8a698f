// Audio environments of the demo: one source environment per process (digital TV, audio
// description, media, analog TV, external input, karaoke), the installed audio output, and
// the decoder start, stop, pause, resume and event flows.
#pragma once

#include "qz_aout.h"
#include "qz_audio.h"
#include "qz_common.h"

typedef enum {
    E_QZ_DEMO_AUDIO_ENV_NONE = -1,
    E_QZ_DEMO_AUDIO_ENV_DTV = 0,
    E_QZ_DEMO_AUDIO_ENV_AD = 1,
    E_QZ_DEMO_AUDIO_ENV_MM = 2,
    E_QZ_DEMO_AUDIO_ENV_ATV = 3,
    E_QZ_DEMO_AUDIO_ENV_EXTIN = 4,
    E_QZ_DEMO_AUDIO_ENV_KTV = 5,
} QZ_DEMO_AUDIO_Env_e;

extern QZ_HANDLE _hAudAdDmxFilter;
extern QZ_U8 _u8AudDefaultVolume;
extern QZ_U32 _u16AudPid;
extern QZ_S32 _eAudEnv;
extern QZ_U32 _u32AudExtinSourceId;
extern QZ_HANDLE hAudGet;
extern QZ_HANDLE hAudDup;
extern QZ_HANDLE _hAudPath[2];
extern QZ_HANDLE _hAudAd;
extern QZ_HANDLE _hAoutEnv;
extern QZ_U8 _u8AoutEnvPath;
extern QZ_HANDLE _hAudDmxFilter;
extern QZ_HANDLE _hAudTuner;
extern QZ_HANDLE hMmAudHandle;
extern QZ_U8 _u8AudAdVolume;
extern QZ_U8 _u8AudDemoDbgLevel;
extern QZ_HANDLE _hAudInputHandle;
extern const char* _asEnv[5];
extern QZ_U32 _u32AudCodec;
extern QZ_U32 _eAudExtinSourceType;
extern QZ_U32 qz_demo_audio[30];

QZ_U32 QZ_DEMO_AUDIO_Init(void);
QZ_U32 QZ_DEMO_AUDIO_DeInit(void);
QZ_U32 QZ_DEMO_AUDIO_Start(QZ_U8 u8Path, QZ_U16 u16Pid, QZ_U8 u8Codec);
QZ_U32 QZ_DEMO_AUDIO_Stop(QZ_U8 u8Path);
QZ_U32 QZ_DEMO_AUDIO_Pause(QZ_U8 u8Path);
QZ_U32 QZ_DEMO_AUDIO_Resume(QZ_U8 u8Path);
QZ_U32 QZ_DEMO_AUDIO_SetEventNotify(QZ_U8 u8Path, QZ_U8 u8Enable, QZ_U32 u32Flags);
QZ_U32 QZ_DEMO_AUDIO_GetPidInfo(QZ_U16* pu16Pid, QZ_U32* pu32Codec);
QZ_U32 QZ_DEMO_AUDIO_InstallEnv(QZ_U32 u32Path, QZ_U32 u32Pid, QZ_U32 u32Codec, const char* pszEnv);
QZ_U32 QZ_DEMO_AUDIO_UninstallEnv(QZ_U32 u32Path);
QZ_U32 QZ_DEMO_AOUT_InstallEnv(const QZ_U16* pu16Path, QZ_U32 u32Unused1, QZ_U32 u32Unused2);
QZ_U32 QZ_DEMO_AOUT_UninstallEnv(void);
QZ_U32 QZ_ModuleTest_AUDIO_InstallEnv(const char* s0, const char* s1, const char* s2, const char* s3, const char* s4);
QZ_U32 QZ_ModuleTest_AUDIO_UninstallEnv(const char* s0);
QZ_U32 QZ_ModuleTest_AOUT_InstallEnv(QZ_U16 u16Path, QZ_U32 u32Unused1, QZ_U32 u32Unused2);
QZ_U32 QZ_ModuleTest_AOUT_UninstallEnv(void);
QZ_U32 _QZ_DEMO_AUDIO_InstallEnvArgs(char** ppszArgs);
QZ_S32 _QZ_DEMO_AUDIO_GetEnvId(const char* pszName);
void _QZ_DEMO_AUDIO_EventNotify(QZ_HANDLE hAud, QZ_U32 u32Event, QZ_U32* pu32Param);
