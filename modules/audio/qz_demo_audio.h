// Audio environments of the demo: one source environment per process (digital TV, audio
// description, media, analog TV, external input, karaoke), the installed audio output, and
// the decoder start, stop, pause, resume and event flows.
#pragma once

#include "qz_aout.h"
#include "qz_audio.h"
#include "qz_common.h"

// Declares the environments, the shared session state and the entry points with which the demo
// controls decoder and output. The environment value chosen by an install steers the later decoder
// start and stop, while the extern handles let the decoder, output and audio description flows
// work on the same session. The usual order is install, start, then pause, resume or event calls,
// then stop and uninstall. The install, start and stop calls return 1 for success and 0 for
// failure, unlike the library, whose success value is QZ_OK.
typedef enum {
    // Lies below the real environments, so a failed name lookup cannot be taken for DTV, which is
    // 0.
    E_QZ_DEMO_AUDIO_ENV_NONE = -1,
    // The numbers from here on equal the positions in the name table of _QZ_DEMO_AUDIO_GetEnvId,
    // so neither may be reordered alone.
    E_QZ_DEMO_AUDIO_ENV_DTV = 0,
    E_QZ_DEMO_AUDIO_ENV_AD = 1,
    E_QZ_DEMO_AUDIO_ENV_MM = 2,
    E_QZ_DEMO_AUDIO_ENV_ATV = 3,
    E_QZ_DEMO_AUDIO_ENV_EXTIN = 4,
    E_QZ_DEMO_AUDIO_ENV_KTV = 5,
} QZ_DEMO_AUDIO_Env_e;

// Filter of the audio description stream, separate from _hAudDmxFilter so that both streams can
// run at once.
extern QZ_HANDLE _hAudAdDmxFilter;
extern QZ_U8 _u8AudDefaultVolume;
extern QZ_U32 _u16AudPid;
extern QZ_S32 _eAudEnv;
extern QZ_U32 _u32AudExtinSourceId;
extern QZ_HANDLE hAudGet;
extern QZ_HANDLE hAudDup;
// Valid indexes are 0 and 1. Check the range and then the handle before using an entry.
extern QZ_HANDLE _hAudPath[2];
// Decoder of the audio description stream, which has no slot in _hAudPath and is therefore out of
// reach for pause and resume.
extern QZ_HANDLE _hAudAd;
// Shared by the output install and the audio description start. Whoever opened the output is the
// one to close it.
extern QZ_HANDLE _hAoutEnv;
extern QZ_U8 _u8AoutEnvPath;
extern QZ_HANDLE _hAudDmxFilter;
extern QZ_HANDLE _hAudTuner;
extern QZ_HANDLE hMmAudHandle;
extern QZ_U8 _u8AudAdVolume;
// Starts at 1. The debug level call hands its argument to the library and does not store it here.
extern QZ_U8 _u8AudDemoDbgLevel;
extern QZ_HANDLE _hAudInputHandle;
// The strings are pointed to, not held, so a replacement must outlive its use.
extern const char* _asEnv[5];
extern QZ_U32 _u32AudCodec;
extern QZ_U32 _eAudExtinSourceType;
extern QZ_U32 qz_demo_audio[30];

QZ_U32 QZ_DEMO_AUDIO_Init(void);
QZ_U32 QZ_DEMO_AUDIO_DeInit(void);
// Needs an initialised library and an environment already chosen. The path should be 0 or 1,
// because only those have a slot for Stop to find.
QZ_U32 QZ_DEMO_AUDIO_Start(QZ_U8 u8Path, QZ_U16 u16Pid, QZ_U8 u8Codec);
QZ_U32 QZ_DEMO_AUDIO_Stop(QZ_U8 u8Path);
QZ_U32 QZ_DEMO_AUDIO_Pause(QZ_U8 u8Path);
QZ_U32 QZ_DEMO_AUDIO_Resume(QZ_U8 u8Path);
QZ_U32 QZ_DEMO_AUDIO_SetEventNotify(QZ_U8 u8Path, QZ_U8 u8Enable, QZ_U32 u32Flags);
QZ_U32 QZ_DEMO_AUDIO_GetPidInfo(QZ_U16* pu16Pid, QZ_U32* pu32Codec);
// A path of 255 only initialises the library, and the uninstall below takes the same value to skip
// the decoder stop.
QZ_U32 QZ_DEMO_AUDIO_InstallEnv(QZ_U32 u32Path, QZ_U32 u32Pid, QZ_U32 u32Codec, const char* pszEnv);
QZ_U32 QZ_DEMO_AUDIO_UninstallEnv(QZ_U32 u32Path);
// The path is passed by pointer and must not be null. The two trailing parameters are ignored.
QZ_U32 QZ_DEMO_AOUT_InstallEnv(const QZ_U16* pu16Path, QZ_U32 u32Unused1, QZ_U32 u32Unused2);
QZ_U32 QZ_DEMO_AOUT_UninstallEnv(void);
// Takes the environment name first and its arguments after it. For EXTIN only s1, the input name,
// is used, while DTV and AD pass s1 to s4 to the tuner lock.
QZ_U32 QZ_ModuleTest_AUDIO_InstallEnv(const char* s0, const char* s1, const char* s2, const char* s3, const char* s4);
QZ_U32 QZ_ModuleTest_AUDIO_UninstallEnv(const char* s0);
QZ_U32 QZ_ModuleTest_AOUT_InstallEnv(QZ_U16 u16Path, QZ_U32 u32Unused1, QZ_U32 u32Unused2);
QZ_U32 QZ_ModuleTest_AOUT_UninstallEnv(void);
// Expects an array of five strings. Unlike the module-test install, it does not end a standing
// environment first.
QZ_U32 _QZ_DEMO_AUDIO_InstallEnvArgs(char** ppszArgs);
QZ_S32 _QZ_DEMO_AUDIO_GetEnvId(const char* pszName);
// On failure the filter handle may still be valid and then has to be closed by the matching stop.
bool _QZ_DEMO_AUDIO_StartDMX(QZ_U32 u32FilterType, QZ_U16 u16Pid, QZ_HANDLE* phFilter);
// Has the signature that the callback registration needs, and receives one event bit per call.
void _QZ_DEMO_AUDIO_EventNotify(QZ_HANDLE hAud, QZ_U32 u32Event, QZ_U32* pu32Param);

// ---------------------------------------------------------------- output settings
QZ_U32 QZ_DEMO_AOUT_SetTrackMode(QZ_U8 u8Mode);
QZ_U32 QZ_DEMO_AOUT_GetTrackMode(void);
QZ_U32 QZ_DEMO_AOUT_Mute(QZ_U32 u32MuteType, QZ_U32 u32Path, QZ_U8 bMute);
QZ_U32 QZ_DEMO_AOUT_GetMute(QZ_U32 u32Path);
QZ_U32 QZ_DEMO_AOUT_SetVolume(QZ_U32 u32Path, QZ_U8 u8Volume);
QZ_U32 QZ_DEMO_AOUT_GetVolume(QZ_U32 u32Path);
QZ_U32 QZ_DEMO_AOUT_SetADVolume(QZ_U8 u8Volume);
QZ_U32 QZ_DEMO_AOUT_GetADVolume(void);
QZ_U32 QZ_DEMO_AOUT_SetADMute(QZ_U8 bMute);
QZ_U32 QZ_DEMO_AOUT_GetADMute(void);
QZ_U32 QZ_DEMO_AOUT_SetCaptureVolume(QZ_U32 u32Capture, QZ_U32 u32Volume);
QZ_U32 QZ_DEMO_AOUT_GetCaptureVolume(QZ_U32 u32Capture);
QZ_U32 QZ_DEMO_AOUT_SetCaptureMute(QZ_U32 u32Capture, QZ_U8 bMute);
QZ_U32 QZ_DEMO_AOUT_GetCaptureMute(QZ_U32 u32Capture);
QZ_U32 QZ_DEMO_AOUT_SetSpeakerDelay(QZ_U32 u32DelayMs);
QZ_U32 QZ_DEMO_AOUT_GetSpeakerDelay(void);
QZ_U32 QZ_DEMO_AOUT_SetSPDIFDelay(QZ_U32 u32DelayMs);
QZ_U32 QZ_DEMO_AOUT_GetSPDIFDelay(void);
QZ_U32 QZ_DEMO_AOUT_DIGITAL_SetMode(QZ_U8 u8Path, QZ_U8 u8Mode);
QZ_U32 QZ_DEMO_AOUT_HDMI_Mute(QZ_U8 bMute);
QZ_U32 QZ_DEMO_AOUT_HDMI_GetMute(void);
QZ_U32 QZ_DEMO_AOUT_HDMI_SetMode(QZ_U8 u8Mode);
QZ_U32 QZ_DEMO_AOUT_HDMI_GetMode(void);
QZ_U32 QZ_DEMO_AOUT_SPDIF_Mute(QZ_U8 bMute);
QZ_U32 QZ_DEMO_AOUT_SPDIF_GetMute(void);
QZ_U32 QZ_DEMO_AOUT_SPDIF_SetMode(QZ_U8 u8Mode);
QZ_U32 QZ_DEMO_AOUT_SPDIF_GetMode(void);
QZ_U32 QZ_DEMO_AOUT_SPDIF_HWEN(QZ_U8 bEnable);
QZ_U32 QZ_DEMO_AOUT_SetOutputSourceInfo(QZ_U32 u32Path, QZ_U32 eSource);
QZ_U32 QZ_DEMO_AOUT_SetBalance(QZ_U8 u8Left);
QZ_U32 QZ_DEMO_AOUT_SetAMPMute(QZ_U8 u8Amp, QZ_U8 bMute);
QZ_U32 QZ_DEMO_AOUT_SetCaptureSource(QZ_U32 u32CapDevice, QZ_U32 u32SourceType);
QZ_U32 QZ_DEMO_AOUT_SetKTVMute(QZ_U8 u8KtvPath, QZ_U8 bMute);
QZ_U32 QZ_DEMO_AOUT_SetKTVVolume(QZ_U8 u8KtvPath, QZ_U8 u8Volume);
QZ_U32 QZ_DEMO_AOUT_AdvSoundProcessEnable(QZ_U32 eAdvSndType);
QZ_U32 QZ_DEMO_AOUT_AdvSoundSubProcessEnable(QZ_U32 eAdvSndFuncType, QZ_U8 bEnable);
QZ_U32 QZ_DEMO_AOUT_AdvSoundSetParam(QZ_U32 eAdvSndParamType, QZ_U16 u16Param1, QZ_U16 u16Param2);
QZ_U32 QZ_DEMO_AOUT_SetPrescale(QZ_U16 u16Prescale);
QZ_U32 QZ_DEMO_AOUT_SetGEQ(QZ_U16 u16Band1, QZ_U16 u16Band2, QZ_U16 u16Band3, QZ_U16 u16Band4, QZ_U16 u16Band5);
// pu16Bands: 8 bands of centre frequency, gain and Q.
QZ_U32 QZ_DEMO_AOUT_SetPEQ(const QZ_U16* pu16Bands);
QZ_U32 QZ_DEMO_AOUT_SetTreble(QZ_U16 u16Treble);
QZ_U32 QZ_DEMO_AOUT_SetBass(QZ_U16 u16Bass);
QZ_U32 QZ_DEMO_AOUT_SetAVC(QZ_U16 u16Threshold, QZ_U16 u16AttackTime, QZ_U16 u16ReleaseTime);
QZ_U32 QZ_DEMO_AOUT_SetSurround(QZ_U16 u16XA, QZ_U16 u16XB, QZ_U16 u16XK, QZ_U16 u16LpGain);
QZ_U32 QZ_DEMO_AOUT_SetSoundMode(QZ_U8 u8SoundMode);
QZ_U32 QZ_DEMO_AOUT_SetDRC(QZ_U16 u16Threshold);
QZ_U32 QZ_DEMO_AOUT_SetNR(QZ_U16 u16Threshold);
QZ_U32 QZ_DEMO_AOUT_SetEcho(QZ_U16 u16Echo);
QZ_U32 QZ_DEMO_AOUT_EnableHPF(QZ_U8 bEnable);

// ---------------------------------------------------------------- audio description, debug, tests
QZ_U32 QZ_DEMO_AUDIO_AD_Start(QZ_U32 u32Pid, QZ_U32 u32StreamType);
QZ_U32 QZ_DEMO_AUDIO_AD_Stop(void);
QZ_U32 QZ_DEMO_AUDIO_ADEnable(QZ_U8 bEnable);
// Module 0 addresses the decoder library and 1 the output library.
QZ_U32 QZ_DEMO_AUDIO_SetDebugLevel(QZ_U8 u8Module, QZ_U32 eLevel);
QZ_U32 QZ_DEMO_AUDIO_DumpAudioInfo(QZ_U32 u32Selector);
QZ_U32 QZ_DEMO_AUDIO_Help(void);
void _QZ_DEMO_AUDIO_TestDTV(void);
void _QZ_DEMO_AUDIO_TestAD(void);
void _QZ_DEMO_AUDIO_TestKTV(void);
QZ_S32 Auto_Test_Audio_main(void);
// Ignores its arguments and takes its commands from standard input.
QZ_S32 DEMO_AUDIO_main(QZ_S32 argc, char** argv);
