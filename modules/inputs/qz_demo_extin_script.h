// External-input console: the handle tables (opened, got, duplicated) with their counters, the
// slot map, the commands bound by the catalogue and the accessor other modules' commands use.
#pragma once

#include "inputs/qz_demo_extin.h"

// QzExtinTransIdx's answer for an input that has no slot (refused, never an abort).
#define QZ_DEMO_EXTIN_NO_SLOT 0xFFFFFFFFu

// ---------------------------------------------------------------- tables
extern QZ_HANDLE _hEXTINOpen[QZ_DEMO_EXTIN_CONSOLE_SLOTS];
extern QZ_HANDLE _hEXTINGet[QZ_DEMO_EXTIN_CONSOLE_SLOTS];
extern QZ_HANDLE _hEXTINDup[QZ_DEMO_EXTIN_CONSOLE_SLOTS];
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
