// Display console: the handle tables of the QZ_DEMO_SCRIPT_DISPLAY_ commands, their counters,
// the two callback records, the console's message level, and the accessors through which other
// modules' commands borrow a display or window handle.
#pragma once

#include "board/qz_demo_gpio_script.h"
#include "qz_display.h"

// Slots of the three tables: 0 and 1 the displays, d * 2 + w + 2 the window w of display d.
#define QZ_DEMO_DISPLAY_CONSOLE_SLOTS 6

extern QZ_HANDLE _hDISPLAYOpen[QZ_DEMO_DISPLAY_CONSOLE_SLOTS];
extern QZ_HANDLE _hDISPLAYGet[QZ_DEMO_DISPLAY_CONSOLE_SLOTS];
extern QZ_HANDLE _hDISPLAYDup[QZ_DEMO_DISPLAY_CONSOLE_SLOTS];
extern QZ_U32 _hDISPLAYOpenCnt[QZ_DEMO_DISPLAY_CONSOLE_SLOTS];
extern QZ_U32 _hDISPLAYGetCnt[QZ_DEMO_DISPLAY_CONSOLE_SLOTS];
extern QZ_U32 _hDISPLAYDupCnt[QZ_DEMO_DISPLAY_CONSOLE_SLOTS];
extern QZ_DISPLAY_CallbackParams_t _gstDspCallbackParams;
extern QZ_DISPLAY_CallbackParams_t _gstWinCallbackParams;
extern QZ_U8 _u8DisplayDemoDbgLevel;

void QZ_DEMO_SCRIPT_DISPLAY_VariableInit(void);

// 1 when a valid handle was written through the pointer; 0 (nothing written) for an index out
// of range or an empty slot.
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_GetHandleEx(QZ_U32 u32DispIdx, QZ_U32 u32WinIdx, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                          QZ_HANDLE* phWin);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_GetDispHandleEx(QZ_U32 u32DispIdx, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                              QZ_HANDLE* phDisp);

// The commands that fill and empty the tables (1 pass, 0 fail).
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_Open(QZ_U32 u32DspIdx, QZ_U8 bGetHandleIfOpenFail);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_GetDisplayHandle(QZ_U32 u32DspIdx);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_Close(QZ_U32 u32DspIdx, QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_OpenWindowHandle(QZ_U32 u32DspIdx, QZ_U32 u32WinIdx,
                                               QZ_DEMO_SCRIPT_HandleType_e eDspHandleType, QZ_U8 bGetHandleIfOpenFail);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_GetWindowHandle(QZ_U32 u32DspIdx, QZ_U32 u32WinIdx,
                                              QZ_DEMO_SCRIPT_HandleType_e eDspHandleType);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_Dup(QZ_U32 u32DspIdx, QZ_U32 u32WinIdx, QZ_DEMO_SCRIPT_HandleType_e eDspHandleType,
                                  QZ_U8 bStrongRef);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_CloseWindowHandle(QZ_U32 u32DspIdx, QZ_U32 u32WinIdx,
                                                QZ_DEMO_SCRIPT_HandleType_e eHandleType);

// How every display console command picks its handle. The pick prints the module-tag block and
// answers false for an index out of range; a kind outside 0 to 2 prints the fail verdict and
// picks the invalid handle. The handle itself is not tested.
namespace qz_demo_display_console {
bool pick_window(const char* fn, QZ_U32 d, QZ_U32 w, QZ_DEMO_SCRIPT_HandleType_e k, QZ_HANDLE* h, QZ_U32* slot = nullptr);
bool pick_display(const char* fn, QZ_U32 d, QZ_DEMO_SCRIPT_HandleType_e k, QZ_HANDLE* h);
}  // namespace qz_demo_display_console
