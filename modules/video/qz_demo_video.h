// Video decoder environment of the demo: one decoder and one monitor per decoder path, the
// demultiplexer video filter of the running program, and the event callbacks that make the
// window follow the decoded picture.
#pragma once

#include <atomic>

#include "qz_common.h"
#include "qz_video.h"
#include "qz_vmon.h"

extern QZ_HANDLE ghVidDec[2];
extern QZ_HANDLE ghVidMon[2];
extern QZ_HANDLE ghVidDmxFilter[2];
extern QZ_U16 gu16VidPid[2];
extern QZ_U16 gu16PcrPid[2];
extern QZ_U32 geVidCodec[2];
extern QZ_HANDLE _hWindowHandle[2];
extern QZ_U32 geCurDecID;
extern QZ_U32 u32MaxSupportVidDecNum;
extern QZ_U32 _eDecoderPath;
extern QZ_HANDLE _hVideoDisplayWindow;
extern QZ_U8 gbFreezeImageTest;
// Frozen pictures the freeze test has put up so far: a start-done takes one away only when no
// later one came while it waited.
extern std::atomic<QZ_U32> gu32FreezeCount;
// Time stamps of the last start done, display change and applied geometry (ms, 32-bit).
extern volatile QZ_U32 gu32VideoOnTime;
extern volatile QZ_U32 gu32FirstFrameTime;
extern volatile QZ_U32 gu32SetDisplayTime;

QZ_U32 QZ_DEMO_VIDEO_Init(void);
QZ_U32 QZ_DEMO_VIDEO_DeInit(void);
QZ_U32 QZ_DEMO_VIDEO_Open(QZ_U32 u32DecPath, QZ_U32 eStreamType);
QZ_U32 QZ_DEMO_VIDEO_Close(QZ_U32 u32DecPath);
QZ_U32 QZ_DEMO_VIDEO_GetHandle(QZ_U32 u32DecPath);
QZ_U32 QZ_DEMO_VIDEO_DupHandle(QZ_U32 u32DecPath);
QZ_U32 QZ_DEMO_VIDEO_SwitchDecoder(QZ_U32 u32NewPath);
QZ_U32 QZ_DEMO_VIDEO_RegisterCallback(QZ_U32 u32Unused);
QZ_U32 QZ_DEMO_VIDEO_UnRegisterCallback(void);
QZ_U32 QZ_DEMO_VIDEO_Start(QZ_U32 u32VideoPid, QZ_U32 u32PcrPid, QZ_U32 eCodec);
QZ_U32 QZ_DEMO_VIDEO_Stop(void);
QZ_U32 QZ_DEMO_VIDEO_InstallEnv(QZ_U32 eDecPath, QZ_HANDLE hWindow, QZ_HANDLE* phVdec);
QZ_U32 QZ_DEMO_VIDEO_UninstallEnv(void);
QZ_U32 QZ_DEMO_GetMainVideoHandle(QZ_HANDLE* phVdec);
QZ_U32 QZ_DEMO_GetSubVideoHandle(QZ_HANDLE* phVdec);
QZ_U32 QZ_DEMO_VIDEO_GetDmxHandle(QZ_HANDLE* phFilter);
QZ_U32 QZ_DEMO_VIDEO_GetPidInfo(QZ_U16* pu16VideoPid, QZ_U32* peCodec, QZ_U16* pu16PcrPid);
QZ_U32 QZ_DEMO_VIDEO_GetCaps(void);

// The freeze-image test's teardown, called by the start-done event (the test itself lives
// with the freeze-image flows); the default does nothing.
extern void (*QZ_DEMO_ShowFreezeImageHook)(QZ_U8 bShow);

QZ_U32 _VideoCallback(QZ_HANDLE hDec, QZ_U32 u32EventFlags, void* pData);
QZ_U32 _VMonCallback(QZ_HANDLE hMon, QZ_U32 u32EventFlags, void* pData);
// The stamp arithmetic: wall-clock microseconds to milliseconds, wrap-free.
QZ_U32 _QZ_DEMO_VIDEO_TimeStamp(void);
