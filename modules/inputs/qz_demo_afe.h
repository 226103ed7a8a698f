// Console layer of the analog front end: its one-slot handle tables (opened, got,
// duplicated), the start-up initialiser, and the accessor through which other modules'
// commands reach the front-end handle.
#pragma once

#include "board/qz_demo_gpio_script.h"
#include "qz_afe.h"

extern QZ_U8 _u8AtvDemoDbgLevel;
extern QZ_HANDLE _hAFEOpen[1];
extern QZ_HANDLE _hAFEGet[1];
extern QZ_HANDLE _hAFEDup[1];
extern QZ_U32 _u32AFEGetCnt;
extern QZ_U32 _u32AFEDupCnt;

void QZ_DEMO_SCRIPT_AFE_VariableInit(void);

// Writes the front end's handle of the table of eHandleType through phAFE, the invalid
// handle included (an empty slot prints the error block); always 1 with a pointer.
QZ_U32 QZ_DEMO_SCRIPT_AFE_GetHandleEx(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_HANDLE* phAFE);
