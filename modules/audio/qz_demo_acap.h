// Audio capture demo: the capture life cycle call by call from the console, a read monitor
// thread, the self-contained capture test and its stand-alone entry. Captured PCM goes to
// "cap.PCM" in the working directory.
#pragma once

#include <cstdio>

#include "qz_acap.h"
#include "qz_common.h"

extern QZ_HANDLE hAcapHandle;
extern FILE* _fpAcapFile;
extern QZ_U8 _bAcapMonitorStop;

QZ_U32 QZ_DEMO_SCRIPT_ACAP_Init(void);
QZ_U32 QZ_DEMO_SCRIPT_ACAP_Open(void);
QZ_U32 QZ_DEMO_SCRIPT_ACAP_SetAttr(QZ_U32 eAudioDeviceType, QZ_U32 eAudioCaptureSourceType);
QZ_U32 QZ_DEMO_SCRIPT_ACAP_Start(void);
QZ_U32 QZ_DEMO_SCRIPT_ACAP_Read(QZ_U32 u32Count, QZ_U8 bMonitor);
QZ_U32 QZ_DEMO_SCRIPT_ACAP_Stop(void);
QZ_U32 QZ_DEMO_SCRIPT_ACAP_Close(void);
QZ_U32 QZ_DEMO_SCRIPT_ACAP_DeInit(void);
QZ_U32 QZ_DEMO_ACAPTEST(void);
QZ_S32 DEMO_ACAP_main(QZ_S32 argc, char** argv);
