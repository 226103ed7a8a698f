// The video module-test environment (tuner, demultiplexer, display window and decoder in one
// call), the video auto test and the stand-alone video demo entry.
#pragma once

#include "video/qz_demo_video_flow.h"

extern QZ_HANDLE _hVideoTuner;
extern QZ_HANDLE _hVideoDispHandle;
extern QZ_HANDLE _hVideoVdec;
// Display handles shared by the video flows.
extern QZ_HANDLE _hDisplay0Handle;
extern QZ_HANDLE _hDisplay1Handle;

// The auto test's parameters.
extern const char* qz_demo_video_dmx_env[4];
extern QZ_U32 qz_demo_video_other_env[4];
struct QZ_DEMO_VIDEO_TestParams_t {
    QZ_U32 u32VideoPid;
    QZ_U32 u32PcrPid;
    QZ_U32 eCodec;
    QZ_U8 u8MuteType;
    QZ_U8 au8Reserved[107];
};
static_assert(sizeof(QZ_DEMO_VIDEO_TestParams_t) == 120, "video auto-test record");
extern QZ_DEMO_VIDEO_TestParams_t qz_demo_video;

QZ_U32 QZ_ModuleTest_VIDEO_InstallEnv(const char* pszSystem, const char* pszFreq, const char* pszModulation,
                                      const char* pszSymbolRate, QZ_U32 u32DmxPath, QZ_U32 u32DispIndex,
                                      QZ_U32 u32WinIndex, QZ_U32 u32VdecId);
QZ_U32 QZ_ModuleTest_VIDEO_UninstallEnv(void);
// Steps 1 to 3 of the module-test install (tuner lock, demultiplexer, display environment
// into _hVideoDispHandle and _hVideoDisplayWindow), each failure undoing the earlier ones.
bool QZ_DEMO_VIDEO_InstallTunerDmxDisplay(const char* pszSystem, const char* pszFreq, const char* pszModulation,
                                          const char* pszSymbolRate, QZ_U32 u32DmxPath, QZ_U8 disp, QZ_U8 win);
// Makes the module-test decoder a source of the given timing (SetMode).
QZ_U32 QZ_DEMO_VIDEO_GenerateTiming(QZ_U32 u32Width, QZ_U32 u32Height, QZ_U32 u32FrameRate, QZ_U8 bInterlace);
QZ_U32 Auto_Test_Video_main(void);
int DEMO_VIDEO_main(int argc, char** argv);
