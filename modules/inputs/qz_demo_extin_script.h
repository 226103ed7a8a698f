// External-input console: the handle tables (opened, got, duplicated) with their counters, the
// slot map, the commands bound by the catalogue and the accessor other modules' commands use.
#pragma once

#include "inputs/qz_demo_extin.h"

// QzExtinTransIdx's answer for an input that has no slot (refused, never an abort).
#define QZ_DEMO_EXTIN_NO_SLOT 0xFFFFFFFFu

// ---------------------------------------------------------------- tables
extern QZ_HANDLE _hEXTINOpen[QZ_DEMO_EXTIN_CONSOLE_SLOTS];
// A slot number from QzExtinTransIdx indexes this table and its two siblings alike, so HDMI port 1
// is entry 3 in each. Compare the result with QZ_DEMO_EXTIN_NO_SLOT before indexing, because
// 0xFFFFFFFF lies far outside the arrays. SCART uses slot 9, so QZ_DEMO_EXTIN_CONSOLE_SLOTS must
// be at least 10. An empty entry holds -1, so a test against zero doesn't find it.
extern QZ_HANDLE _hEXTINGet[QZ_DEMO_EXTIN_CONSOLE_SLOTS];
// There is room for one duplicated handle per slot. Storing another for the same input replaces
// the previous value, which can then no longer be reached through this table.
extern QZ_HANDLE _hEXTINDup[QZ_DEMO_EXTIN_CONSOLE_SLOTS];
// The counters run parallel to the handle tables and take the same slot number. They are unsigned,
// so decrementing one that is already 0 would wrap to 0xFFFFFFFF; test before counting down.
extern QZ_U32 _u32EXTINOpenCnt[QZ_DEMO_EXTIN_CONSOLE_SLOTS];
extern QZ_U32 _u32EXTINGetCnt[QZ_DEMO_EXTIN_CONSOLE_SLOTS];
extern QZ_U32 _u32EXTINDupCnt[QZ_DEMO_EXTIN_CONSOLE_SLOTS];

// The slot of an input: YPbPr 0, VGA 1, HDMI ports 0 to 2 slots 2 to 4, CVBS 7, S-Video 8,
// SCART 9. Any other (type, index) gives QZ_DEMO_EXTIN_NO_SLOT.
QZ_U32 QzExtinTransIdx(QZ_U32 eExtInSourceType, QZ_U32 u32SourceIndex);

// Fills the tables, counters and records with their start values (console start-up).
void QZ_DEMO_SCRIPT_EXTIN_VariableInit(void);

// The handle of (source type, index) from the opened (0), got (1) or duplicated (2) table,
// written to *phExtin even when the slot is empty (-1); 1 unless the input has no slot.
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_GetHandleEx(QZ_U32 eExtInSourceType, QZ_U32 u32SourceIndex, QZ_U32 eHandleType,
                                        QZ_HANDLE* phExtin);

// ---------------------------------------------------------------- console records
extern QZ_EXTIN_VideoFormat_t _stVidFormat;
// Like the other records here, this is a single object rather than a per-slot array. A value
// stored while working on one input is what a later reader sees, even if it is working on another
// input.
extern QZ_EXTIN_CallbackParams_t _stExtinCallbackParams;
extern QZ_EXTIN_ADCGainOffset_t _stAdcGainOffset;
// Both clock limits are 16 bits wide, so they hold at most 65535, and a larger QZ_U32 assigned to
// them loses its upper bits.
extern QZ_U16 _u16ExtinPcMinClock;
extern QZ_U16 _u16ExtinPcMaxClock;
extern QZ_U8 _bExtinOfflineDetectEnable;

// ---------------------------------------------------------------- console commands
typedef QZ_EXTIN_INPUTSOURCE_TYPE_e QZ_DEMO_EXTIN_Src_e;
// These typedefs are plain aliases, not new types. QZ_DEMO_SCRIPT_EXTIN_GetHandleEx takes its
// handle type as a QZ_U32, so the enumerators passed to it must keep the numbering 0 opened, 1
// got, 2 duplicated.
typedef QZ_DEMO_SCRIPT_HandleType_e QZ_DEMO_EXTIN_Ht_e;
typedef QZ_DEMO_SCRIPT_ParamFromType_e QZ_DEMO_EXTIN_From_e;

QZ_U32 QZ_DEMO_SCRIPT_EXTIN_Init(void);
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_DeInit(void);
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_Open(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex, QZ_U8 bFallback);
// One input can have an opened, a got and a duplicated handle at the same time, so source type and
// index alone don't say which is meant; eType does.
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_Close(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex, QZ_DEMO_EXTIN_Ht_e eType);
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_GetHandle(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex);
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_DupHandle(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex, QZ_DEMO_EXTIN_Ht_e eType,
                                      QZ_BOOL bStrongRef);
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_GetSignalStatus(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex,
                                            QZ_DEMO_EXTIN_Ht_e eType, QZ_EXTIN_SIGNAL_STATUS_e eExpected,
                                            QZ_U32 u32Reads, QZ_DEMO_EXTIN_From_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_GetVideoFormat(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex,
                                           QZ_DEMO_EXTIN_Ht_e eType, QZ_DEMO_EXTIN_From_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_SetADCPhase(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex, QZ_DEMO_EXTIN_Ht_e eType,
                                        QZ_U32 u32R, QZ_U32 u32G, QZ_U32 u32B, QZ_DEMO_EXTIN_From_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_GetADCPhase(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex, QZ_DEMO_EXTIN_Ht_e eType);
// Each colour is followed directly by its f value: R, Rf, G, Gf, B, Bf. All six are QZ_U32, so a
// wrong order still compiles: passing R, G, B first would put green in u32Rf and blue in u32G.
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_SetADCGainOffset(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex,
                                             QZ_DEMO_EXTIN_Ht_e eType, QZ_U32 u32R, QZ_U32 u32Rf, QZ_U32 u32G,
                                             QZ_U32 u32Gf, QZ_U32 u32B, QZ_U32 u32Bf, QZ_DEMO_EXTIN_From_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_GetADCGainOffset(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex,
                                             QZ_DEMO_EXTIN_Ht_e eType);
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_SetADCClock(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex, QZ_DEMO_EXTIN_Ht_e eType,
                                        QZ_U32 u32AdcClock, QZ_DEMO_EXTIN_From_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_GetADCClock(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex, QZ_DEMO_EXTIN_Ht_e eType);
// The six colour values keep the interleaved order of SetADCGainOffset, but start one place later,
// after the calibration type.
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_RunAdcCalibration(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex,
                                              QZ_DEMO_EXTIN_Ht_e eType, QZ_EXTIN_ADC_CALIBRATION_TYPE_E eCalibrationType,
                                              QZ_U32 u32R, QZ_U32 u32Rf, QZ_U32 u32G, QZ_U32 u32Gf, QZ_U32 u32B,
                                              QZ_U32 u32Bf, QZ_DEMO_EXTIN_From_e eFrom);
// The coordinates are signed, unlike the ADC values, so negative positions can be passed.
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_SetPCPosition(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex,
                                          QZ_DEMO_EXTIN_Ht_e eType, QZ_S32 s32X, QZ_S32 s32Y);
// There is no output parameter, so a caller can't receive the X and Y pair through its arguments.
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_GetPCPosition(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex,
                                          QZ_DEMO_EXTIN_Ht_e eType);
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_PCAuto(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex, QZ_DEMO_EXTIN_Ht_e eType);
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_GetScartPin8Level(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex,
                                              QZ_DEMO_EXTIN_Ht_e eType);
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_SetUserTVSystem(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex,
                                            QZ_DEMO_EXTIN_Ht_e eType, QZ_BOOL bEnable, QZ_EXTIN_TVSYSTEM_E eTVSystemType);
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_GetUserTVSystem(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex,
                                            QZ_DEMO_EXTIN_Ht_e eType);
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel);
// No input or handle type is taken, so a call can't single out one input, unlike
// EnableVBIDataOutput below.
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_EnableOfflineDetect(QZ_BOOL bEnable);
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_EnableVBIDataOutput(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex,
                                                QZ_DEMO_EXTIN_Ht_e eType, QZ_BOOL bEnable);
// The mask has an enum type. In C++, combining enumerators with the built-in | gives an integer,
// which needs a cast back before it can be passed here.
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_RegisterCallback(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex,
                                             QZ_DEMO_EXTIN_Ht_e eType, QZ_EXTIN_CallbackEvent_e eEventMask);
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_UnRegisterCallback(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex,
                                               QZ_DEMO_EXTIN_Ht_e eType, QZ_EXTIN_CallbackEvent_e eEventMask);
// This takes a different level enum from SetDebugLevel, so the levels of the two commands aren't
// interchangeable.
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel);
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_GetInputSourceCaps(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex,
                                               QZ_DEMO_EXTIN_Ht_e eType, QZ_DEMO_EXTIN_From_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_GetAttr(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex, QZ_DEMO_EXTIN_Ht_e eType,
                                    QZ_EXTIN_GetAttr_e eAttrType, QZ_DEMO_EXTIN_From_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_HdmiGetAviInfoFrameData(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex,
                                                    QZ_DEMO_EXTIN_Ht_e eType);
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_TTXVBI(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex, QZ_DEMO_EXTIN_Ht_e eType);
// Two handle types are passed: eType goes with the input and eWinType with the window. They share
// one type, so the compiler doesn't notice if they are exchanged.
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_CreateSignelMoniterThread(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex,
                                                      QZ_DEMO_EXTIN_Ht_e eType, QZ_U32 u32DspIdx, QZ_U32 u32WinIdx,
                                                      QZ_DEMO_EXTIN_Ht_e eWinType);
// The input alone identifies what to delete; the handle type, display and window given at creation
// aren't passed again, so they can't tell apart two creations for the same input.
QZ_U32 QZ_DEMO_SCRIPT_EXTIN_DeleteSignelMoniterThread(QZ_DEMO_EXTIN_Src_e eExtInSourceType, QZ_U32 u32SourceIndex);
