// Freeze-image test: before each zap the picture of display 0 is captured into the DirectFB
// primary layer, which is raised over the video until the new programme's start-done event.
#pragma once

#include "video/qz_demo_video_flow.h"

extern QZ_HANDLE _hFreezeCap;
extern volatile QZ_U8 gu8FreezeCapDone;
extern QZ_U32 u32TestChannel;

// Layer size for an output timing of display 0.
void QZ_DEMO_VIDEO_FreezeLayerSize(QZ_U32 eTiming, QZ_U32* pu32Width, QZ_U32* pu32Height);
QZ_U32 QZ_DEMO_ShowFreezeImageByDFB(QZ_U32 bEnable);
void QZ_DEMO_VIDEO_FinalizeCap(void);
QZ_U32 QZ_DEMO_VIDEO_TestFreezeImage(const char* pszSystem, const char* pszFreq, const char* pszModulation,
                                     const char* pszSymbolRate, QZ_U32 u32DmxPath, QZ_U32 u32DispIndex,
                                     QZ_U32 u32WinIndex, QZ_U32 u32VdecId, QZ_U32 u32VideoPid, QZ_U32 u32PcrPid,
                                     QZ_U32 eCodec);
