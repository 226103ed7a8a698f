// Packet monitor demo: switching the video, audio and packet monitors on and off, their debug
// level, and the stand-alone entry.
#pragma once

#include "qz_common.h"
#include "qz_pktmon.h"

extern QZ_U8 _bPktMonVideo;
extern QZ_U8 _bPktMonAudio;
extern QZ_U8 _bPktMonPacket;
// How long the stand-alone entry lets the monitors report, in seconds (20; tests shorten it).
extern QZ_U32 _u32PktMonDemoSeconds;

QZ_U32 QZ_DEMO_PKTMON_Video(QZ_U32 u32Enable, QZ_U32 u32Pid, QZ_U32 u32FlagA, QZ_U32 u32FlagB, QZ_U32 u32Value);
QZ_U32 QZ_DEMO_PKTMON_Audio(QZ_U32 u32Enable, QZ_U32 u32Pid, QZ_U32 u32FlagA, QZ_U32 u32FlagB, QZ_U32 u32Value);
QZ_U32 QZ_DEMO_PKTMON_Packet(QZ_U32 u32Enable, QZ_U32 u32Pid, QZ_U32 u32FlagA, QZ_U32 u32FlagB, QZ_U32 u32Value);
QZ_U32 QZ_DEMO_PKTMON_SetDebug(QZ_U32 u32Level);
int DEMO_PKTMON_main(void);
