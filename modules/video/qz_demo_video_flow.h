// Video flow commands on the flows' current decoder path: pause, attributes, I-frame display,
// auto zapping, debug counters, fast zap and the help text.
#pragma once

#include "video/qz_demo_video.h"

// The demo's built-in I-frames: codec 1 gives the MPEG-2 intra picture, any other the H.264
// IDR access unit (both 720 x 576).
QZ_VIDEO_IFrameData_t QZ_DEMO_VIDEO_BuiltInIFrame(QZ_U32 eCodec);

QZ_U32 QZ_DEMO_VIDEO_Pause(void);
QZ_U32 QZ_DEMO_VIDEO_Resume(void);
QZ_U32 QZ_DEMO_VIDEO_FreezeDisp(QZ_U8 bFreeze);
QZ_U32 QZ_DEMO_VIDEO_GetDecInfo(void);
QZ_U32 QZ_DEMO_VIDEO_GetCurPts(void);
QZ_U32 QZ_DEMO_VIDEO_GetDbgInfo(QZ_U32 u32Cycles);
QZ_U32 QZ_DEMO_VIDEO_DropErrFrame(QZ_U8 bEnable);
QZ_U32 QZ_DEMO_VIDEO_SetStartMode(QZ_U32 u32StartMode);
QZ_U32 QZ_DEMO_VIDEO_SetFIFOCtrl(QZ_U32 u32FIFOCtrl);
QZ_U32 QZ_DEMO_VIDEO_PlayIFrame(QZ_U8 u8Selector);
QZ_U32 QZ_DEMO_VIDEO_StopIFrame(void);
QZ_U32 QZ_DEMO_VIDEO_SetMuteType(QZ_U8 u8MuteType);
QZ_U32 QZ_DEMO_VIDEO_GetMuteType(void);
QZ_U32 QZ_DEMO_VIDEO_SetDispMode(QZ_U8 u8Mode);
QZ_U32 QZ_DEMO_VIDEO_GetDispMode(void);
QZ_U32 QZ_DEMO_VIDEO_SetAVSyncTimeout(QZ_U32 u32AVSyncTimeout);
QZ_U32 QZ_DEMO_VIDEO_GetAVSyncTimeout(void);
QZ_U32 QZ_DEMO_VIDEO_SetSpeed(QZ_U32 u32Speed);
QZ_U32 QZ_DEMO_VIDEO_SetTrickMode(QZ_U32 u32TrickMode);
QZ_U32 QZ_DEMO_VIDEO_AVSyncInfo(QZ_U8 u8Path, QZ_U8 bEnable);
QZ_U32 QZ_DEMO_VIDEO_DebugLevel(QZ_U8 u8DbgLevel);
QZ_U32 QZ_DEMO_VIDEO_EnableFastZap(QZ_U32 u32Enable);
QZ_U32 QZ_DEMO_VIDEO_AutoZappingInSameFreq(QZ_U32 u32IntervalMs, QZ_U32 u32Zaps);
QZ_U32 QZ_DEMO_VIDEO_Help(void);
// The codec the zapping flows start for a programme's video stream type.
QZ_U32 QZ_DEMO_VIDEO_CodecOfStreamType(QZ_U8 u8StreamType);
