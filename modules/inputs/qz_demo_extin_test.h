// External-input module tests, the function test and the auto test.
#pragma once

#include "inputs/qz_demo_extin.h"

// Declares the external-input tests and the two variables they share. The tests return 1 for a
// pass and 0 for a refused source name or a failed step, while the auto test returns 0 either way
// and reports through its text.
extern QZ_EXTIN_PcModeInfo_t _stPcModeInfo;
// Seven bytes leave room for six characters and the terminator, so "ypbpr" fits.
extern char _au8ExtinAutoTestSource[7];

QZ_U32 QZ_ModuleTest_EXTIN_GetInputSourceCaps(const char* pName);
QZ_U32 QZ_ModuleTest_EXTIN_GetVideoFormat(const char* pName);
QZ_U32 QZ_ModuleTest_EXTIN_SetADCPhase(const char* pName, QZ_U32 u32RU, QZ_U32 u32GY, QZ_U32 u32BV);
QZ_U32 QZ_ModuleTest_EXTIN_GetADCPhase(const char* pName);
QZ_U32 QZ_ModuleTest_EXTIN_GetHandle(const char* pName);
QZ_U32 QZ_ModuleTest_EXTIN_DupHandle(const char* pName);
// The arguments are gain and offset pairs in the order B/V, G/Y, R/U, the reverse of the R/U-first
// order in SetADCPhase.
QZ_U32 QZ_ModuleTest_EXTIN_SetADCGainOffset(const char* pName, QZ_U32 u32BVGain, QZ_U32 u32BVOffset, QZ_U32 u32GYGain,
                                            QZ_U32 u32GYOffset, QZ_U32 u32RUGain, QZ_U32 u32RUOffset);
QZ_U32 QZ_ModuleTest_EXTIN_GetADCGainOffset(const char* pName);
QZ_U32 QZ_ModuleTest_EXTIN_SetADCClock(const char* pName, QZ_U32 u32Clock);
QZ_U32 QZ_ModuleTest_EXTIN_GetADCClock(const char* pName);
QZ_U32 QZ_ModuleTest_EXTIN_RunAdcCalibration(const char* pName, QZ_U32 u32Type);
QZ_U32 QZ_ModuleTest_EXTIN_SetPCPosition(const char* pName, QZ_S32 s32X, QZ_S32 s32Y);
QZ_U32 QZ_ModuleTest_EXTIN_GetPCPosition(const char* pName);
QZ_U32 QZ_ModuleTest_EXTIN_HdmiGetAviInfoFrameData(const char* pName);
QZ_U32 QZ_ModuleTest_EXTIN_PCAuto(const char* pName);
QZ_U32 QZ_ModuleTest_EXTIN_GetScartPin8Level(const char* pName);
QZ_U32 QZ_ModuleTest_EXTIN_SetUserTVSystem(const char* pName, QZ_U8 bEnable, QZ_U32 eTvSystem);
QZ_U32 QZ_ModuleTest_EXTIN_GetUserTVSystem(const char* pName);
QZ_U32 QZ_ModuleTest_EXTIN_SetDebugLevel(QZ_U32 u32Level);
QZ_U32 QZ_ModuleTest_EXTIN_GetAttr(const char* pName, QZ_U32 u32Attr);
QZ_U32 QZ_ModuleTest_EXTIN_TTXVBI(const char* pName);
// Undo with Stop, using the same window and name.
QZ_U32 QZ_FunctionTest_EXTIN_Start(QZ_U8 u8Window, const char* pName, QZ_U16 u16X, QZ_U16 u16Y, QZ_U16 u16Width,
                                   QZ_U16 u16Height);
QZ_U32 QZ_FunctionTest_EXTIN_Stop(QZ_U8 u8Window, const char* pName);
int Auto_Test_ExtIn_main(void);
// The first argument is ignored; pData must be a teletext record when the event is the teletext
// one.
void _QZ_DEMO_EXTIN_TTXVBI_Callback(QZ_U32 u32First, QZ_U32 u32Event, void* pData);
