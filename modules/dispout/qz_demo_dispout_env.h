// The display-output test environments and the display-output automatic test.
#pragma once

#include "qz_common.h"

extern QZ_HANDLE _hTuner;
extern QZ_HANDLE hGpioHandle;
// Milliseconds per second of the automatic test's pauses (1000; tests shorten them).
extern QZ_U32 _u32DispoutAutoPauseScale;

// The DTV window for a display output timing: 90 % of its resolution.
void qz_dispout_window_size(QZ_U32 timing, QZ_U16* pu16Width, QZ_U16* pu16Height);

QZ_U32 _QZ_ModuleTest_DISPOUT_InstallEnv(char* s1, char* s2, char* s3, char* s4, QZ_U32 u32DmxPath, QZ_U8 u8DispIndex,
                                         QZ_U8 u8WinIndex, QZ_U8 u8VdecId, QZ_U32 u32VidPid, QZ_U32 u32PcrPid,
                                         QZ_U32 u32EncodeType);
QZ_U32 QZ_ModuleTest_DISPOUT_InstallEnv(char* s1, char* s2, char* s3, char* s4, QZ_U32 u32DmxPath, QZ_U8 u8DispIndex,
                                        QZ_U8 u8WinIndex, QZ_U8 u8VdecId, QZ_U32 u32VidPid, QZ_U32 u32PcrPid,
                                        QZ_U32 u32EncodeType);
QZ_U32 QZ_AUTOTEST_DISPOUT_InstallEnv(void);
QZ_U32 QZ_ModuleTest_DISPOUT_UninstallEnv(void);
QZ_U32 QZ_AUTOTEST_DISPOUT_UninstallEnv(void);
QZ_U32 QZ_ModuleTest_DISPOUT_InstallExtEnv(char* pName, QZ_U8 u8DispIndex, QZ_U8 u8WinIndex, QZ_U16 u16X, QZ_U16 u16Y,
                                           QZ_U16 u16Width, QZ_U16 u16Height);
QZ_U32 QZ_ModuleTest_DISPOUT_UninstallExtEnv(char* pName, QZ_U8 u8DispIndex, QZ_U8 u8WinIndex);
// Analog TV behind the outputs: the analog environment in the rectangle (the whole 1920x1080
// output when width or height is 0), tuned to the frequency the operator is asked for.
QZ_U32 QZ_ModuleTest_DISPOUT_InstallATVEnv(QZ_U16 u16X, QZ_U16 u16Y, QZ_U16 u16Width, QZ_U16 u16Height);
QZ_U32 QZ_ModuleTest_DISPOUT_UninstallATVEnv(void);
// 1 when every step passed, 0 otherwise.
int Auto_Test_Dispout_main(void);
