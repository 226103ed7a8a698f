// Display console: the handle tables of the QZ_DEMO_SCRIPT_DISPLAY_ commands, their counters,
// the two callback records, the console's message level, and the accessors through which other
// modules' commands borrow a display or window handle.
#pragma once

#include "board/qz_demo_gpio_script.h"
#include "qz_display.h"

// Slots of the three tables: 0 and 1 the displays, d * 2 + w + 2 the window w of display d.
#define QZ_DEMO_DISPLAY_CONSOLE_SLOTS 6

// These arrays are the console's whole memory of its handles: a command names a display, usually a
// window, and a kind that selects the table to read. VariableInit empties the tables, the open,
// get and duplicate commands fill them, the setting commands work on what is stored, and the close
// commands empty them again. Other modules borrow handles through the two Ex accessors. The
// display must be filled in before its windows, since window handles are obtained through a
// display handle.
extern QZ_HANDLE _hDISPLAYOpen[QZ_DEMO_DISPLAY_CONSOLE_SLOTS];
extern QZ_HANDLE _hDISPLAYGet[QZ_DEMO_DISPLAY_CONSOLE_SLOTS];
extern QZ_HANDLE _hDISPLAYDup[QZ_DEMO_DISPLAY_CONSOLE_SLOTS];
// Each counter pairs with the table entry of the same index. A handle is closed through the API
// only when its counter falls from 1 to 0, so code that changes an entry directly must keep its
// counter in step.
extern QZ_U32 _hDISPLAYOpenCnt[QZ_DEMO_DISPLAY_CONSOLE_SLOTS];
extern QZ_U32 _hDISPLAYGetCnt[QZ_DEMO_DISPLAY_CONSOLE_SLOTS];
extern QZ_U32 _hDISPLAYDupCnt[QZ_DEMO_DISPLAY_CONSOLE_SLOTS];
// Callback records for display and window events; VariableInit puts both back to their starting
// contents.
extern QZ_DISPLAY_CallbackParams_t _gstDspCallbackParams;
extern QZ_DISPLAY_CallbackParams_t _gstWinCallbackParams;
// Compared by number with the QZ_DEMO_DBG_LEVEL_ values: a message is shown when this level is at
// least as high as its own.
extern QZ_U8 _u8DisplayDemoDbgLevel;

// Resets tables, counters and callback records but closes nothing and leaves the message level
// alone.
void QZ_DEMO_SCRIPT_DISPLAY_VariableInit(void);

// 1 when a valid handle was written through the pointer; 0 (nothing written) for an index out
// of range or an empty slot.
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_GetHandleEx(QZ_U32 u32DispIdx, QZ_U32 u32WinIdx, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                          QZ_HANDLE* phWin);
// Follows the same contract as GetHandleEx, for a display. The borrowed handle is not counted, so
// the borrower should not close it or keep it beyond the console's close.
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_GetDispHandleEx(QZ_U32 u32DispIdx, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                              QZ_HANDLE* phDisp);

// The commands that fill and empty the tables (1 pass, 0 fail).
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_Open(QZ_U32 u32DspIdx, QZ_U8 bGetHandleIfOpenFail);
// Fills the Get table, so the matching Close has to name the get kind; the open kind would lower a
// different counter.
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_GetDisplayHandle(QZ_U32 u32DspIdx);
// Returns 1 also when it only lowered the counter and the handle stays open for others. A counter
// already at 0 gives 0.
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_Close(QZ_U32 u32DspIdx, QZ_DEMO_SCRIPT_HandleType_e eHandleType);
// eDspHandleType says which table supplies the display handle, not where the window handle goes;
// that is the Open table. With bGetHandleIfOpenFail set, a failed open falls back to fetching the
// window's existing handle.
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_OpenWindowHandle(QZ_U32 u32DspIdx, QZ_U32 u32WinIdx,
                                               QZ_DEMO_SCRIPT_HandleType_e eDspHandleType, QZ_U8 bGetHandleIfOpenFail);
// The window handle is kept in the Get table, whichever kind of display handle was used to reach
// it.
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_GetWindowHandle(QZ_U32 u32DspIdx, QZ_U32 u32WinIdx,
                                              QZ_DEMO_SCRIPT_HandleType_e eDspHandleType);
// Duplicates the display handle of the given kind and keeps it in the Dup table under the window's
// slot; bStrongRef is passed on to the API.
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_Dup(QZ_U32 u32DspIdx, QZ_U32 u32WinIdx, QZ_DEMO_SCRIPT_HandleType_e eDspHandleType,
                                  QZ_U8 bStrongRef);
// Here the kind names the table holding the window handle itself, unlike the Dsp kind of the three
// commands above.
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_CloseWindowHandle(QZ_U32 u32DspIdx, QZ_U32 u32WinIdx,
                                                QZ_DEMO_SCRIPT_HandleType_e eHandleType);

// How every display console command picks its handle. The pick prints the module-tag block and
// answers false for an index out of range; a kind outside 0 to 2 prints the fail verdict and
// picks the invalid handle. The handle itself is not tested.
namespace qz_demo_family {
// A forward declaration is enough for the reference returned below. Code that uses the members
// must include board/qz_demo_handle_family.h.
struct Tables;
}
namespace qz_demo_display_console {
// The console's tables in the shape the board consoles' command family works on.
const qz_demo_family::Tables& tables();
// On false nothing is written through h or slot, so callers should start h at QZ_INVALID_HANDLE.
// The slot is optional and is wanted by the close, which must update the same entry.
bool pick_window(const char* fn, QZ_U32 d, QZ_U32 w, QZ_DEMO_SCRIPT_HandleType_e k, QZ_HANDLE* h, QZ_U32* slot = nullptr);
// Needs no slot output, because a display's slot equals its index d.
bool pick_display(const char* fn, QZ_U32 d, QZ_DEMO_SCRIPT_HandleType_e k, QZ_HANDLE* h);
}  // namespace qz_demo_display_console

// ---------------------------------------------------------------- display console commands
// Input ids of QZ_DEMO_SCRIPT_DISPLAY_ConnectWindowInput.
typedef enum {
    // The numbers are written out because the id is an interface value; inserting a source in the
    // middle would shift the meaning of existing ids.
    E_QZ_DEMO_SCRIPT_DISPLAY_INPUT_MAIN_DTV = 0,
    E_QZ_DEMO_SCRIPT_DISPLAY_INPUT_SUB_DTV = 1,
    E_QZ_DEMO_SCRIPT_DISPLAY_INPUT_ATV = 2,
    // The "no input" id lies in the middle of the range, so neither a test for 0 nor one against
    // the last id detects it.
    E_QZ_DEMO_SCRIPT_DISPLAY_INPUT_NONE = 3,
    E_QZ_DEMO_SCRIPT_DISPLAY_INPUT_PC = 4,
    E_QZ_DEMO_SCRIPT_DISPLAY_INPUT_VGA = 5,
    // The four HDMI ids are consecutive, 6 to 9, so id minus 6 gives a zero-based port: HDMI3 is 8
    // - 6 = 2.
    E_QZ_DEMO_SCRIPT_DISPLAY_INPUT_HDMI1 = 6,
    E_QZ_DEMO_SCRIPT_DISPLAY_INPUT_HDMI2 = 7,
    E_QZ_DEMO_SCRIPT_DISPLAY_INPUT_HDMI3 = 8,
    E_QZ_DEMO_SCRIPT_DISPLAY_INPUT_HDMI4 = 9,
    E_QZ_DEMO_SCRIPT_DISPLAY_INPUT_CVBS = 10,
    E_QZ_DEMO_SCRIPT_DISPLAY_INPUT_SVIDEO = 11,
    E_QZ_DEMO_SCRIPT_DISPLAY_INPUT_SCART = 12,
} QZ_DEMO_SCRIPT_DISPLAY_InputSrcType_e;

using QZ_DEMO_DISPLAY_K = QZ_DEMO_SCRIPT_HandleType_e;
using QZ_DEMO_DISPLAY_PF = QZ_DEMO_SCRIPT_ParamFromType_e;

QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_Init(void);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_DeInit(void);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel);
// Takes QZ_DEMO_DBG_LEVEL_e where SetDebugLevel takes QZ_DBG_LEVEL_e. The two enum types do not
// convert to each other implicitly, so mixing them up fails to compile.
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel);
// The commands from here to the callback pair act on a display, so they take d and k but no window
// index. The offsets are signed and can point either way. The trailing unnamed parameter is the
// alias for QZ_DEMO_SCRIPT_ParamFromType_e.
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetPixelShift(QZ_U32 d, QZ_DEMO_DISPLAY_K k, QZ_S32 s32X, QZ_S32 s32Y, QZ_DEMO_DISPLAY_PF);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetDisplayColor(QZ_U32 d, QZ_DEMO_DISPLAY_K k, QZ_U32 r, QZ_U32 g, QZ_U32 b, QZ_DEMO_DISPLAY_PF);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetOutputTiming(QZ_U32 d, QZ_DEMO_DISPLAY_K k, QZ_DISPLAY_OutputTiming_e eTiming,
                                              QZ_DEMO_DISPLAY_PF ePF);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_RegisterDisplayCallback(QZ_U32 d, QZ_DEMO_DISPLAY_K k, QZ_U32 u32EventFlags);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_UnRegisterDisplayCallback(QZ_U32 d, QZ_DEMO_DISPLAY_K k, QZ_U32 u32EventFlags);

// From here on the commands also take a window index; d and w may each be 0 or 1, and k selects
// the table from which the window handle is picked.
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_EnableWindow(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_DisableWindow(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_ApplyWindowRect(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_DEMO_DISPLAY_PF);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_DisconnectWindowInput(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_EnableGameMode(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_DisableGameMode(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k);
// Takes no format, whereas EnableXVYCC below needs one.
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_DisableXVYCC(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_EnableFilmMode(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_DisableFilmMode(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_FreezeWindow(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_UnFreezeWindow(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k);

QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetWindowZOrder(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_U32 u32ZOrderIndex, QZ_DEMO_DISPLAY_PF);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetWindowAlpha(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_U32 u32Alpha, QZ_DEMO_DISPLAY_PF);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetInputColorRange(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_DISPLAY_COLORRANGE_e e,
                                                 QZ_DEMO_DISPLAY_PF);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_EnableXVYCC(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_DISPLAY_XVYCC_FORMAT_e e,
                                          QZ_DEMO_DISPLAY_PF);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetDynamicContrastMode(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k,
                                                     QZ_DISPLAY_DYNAMIC_CONTRAST_TYPE_e e, QZ_DEMO_DISPLAY_PF);
// u32Curve is a single number here, not a pointer to curve points as in the QZ_DEMO_DISPLAY_ flow
// of the same name.
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetDynamicContrastCurve(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_U32 u32Curve,
                                                      QZ_DEMO_DISPLAY_PF);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_UpdatePointToPoint(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_BOOL bEnable, QZ_DEMO_DISPLAY_PF);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_UpdatePanorama(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_BOOL bEnable, QZ_DEMO_DISPLAY_PF);
// The level is 8 bits wide, the same width in which the noise-reduction flow remembers it, so a
// value passed on from here is not cut.
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetNR(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_BOOL bEnable, QZ_U8 u8Level, QZ_DEMO_DISPLAY_PF);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetMPEGNR(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_BOOL bEnable, QZ_U8 u8Level,
                                        QZ_DEMO_DISPLAY_PF);
// Has no parameter-source argument: the rule and status are given directly, and their 16-bit
// values widen without loss to the flow's QZ_U32.
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetPQGRuleStatus(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_U16 u16GruleType,
                                               QZ_U16 u16GruleStatus);
// The three values share one 8-bit type, so swapped arguments compile without complaint; keep the
// order type, colour, value.
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetAdvancedColor(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_U8 eHsbType, QZ_U8 eColorType,
                                               QZ_U8 u8Value);
// Has no output pointer, so the return value is the only thing a caller gets back.
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_GetAdvancedColor(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_U8 eHsbType);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_EnableWindowMute(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_U32 u32MuteFlag, QZ_DEMO_DISPLAY_PF);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_DisableWindowMute(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_U32 u32MuteFlag, QZ_DEMO_DISPLAY_PF);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetMode(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_U32 u32enWin, QZ_DEMO_DISPLAY_PF);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_RegisterWindowCallback(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_U32 u32EventFlags);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_UnRegisterWindowCallback(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_U32 u32EventFlags);

// Position and size are unsigned 16-bit, so a negative coordinate cannot be expressed: -1 would
// arrive as 65535. The output version below uses the same order.
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_UpdateWindowInputRect(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_U16 x, QZ_U16 y,
                                                    QZ_U16 width, QZ_U16 height, QZ_DEMO_DISPLAY_PF ePF);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_UpdateWindowOutputRect(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_U16 x, QZ_U16 y,
                                                     QZ_U16 width, QZ_U16 height, QZ_DEMO_DISPLAY_PF ePF);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetWindowMuteColor(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_U32 r, QZ_U32 g, QZ_U32 b,
                                                 QZ_DEMO_DISPLAY_PF ePF);
// The five values follow the mode in the order contrast, saturation, hue, brightness, sharpness.
// All are QZ_U32, so the compiler does not catch a swap.
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetWindowPictureMode(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k,
                                                   QZ_DISPLAY_PictureMode_TYPE_e eMode, QZ_U32 u32Contrast,
                                                   QZ_U32 u32Saturation, QZ_U32 u32Hue, QZ_U32 u32Brightness,
                                                   QZ_U32 u32Sharpness, QZ_DEMO_DISPLAY_PF);
// Six separate values, as many as the colour temperature flow prints from its record.
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetWindowColorTemperature(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_U32 v0, QZ_U32 v1,
                                                        QZ_U32 v2, QZ_U32 v3, QZ_U32 v4, QZ_U32 v5, QZ_DEMO_DISPLAY_PF ePF);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetDemoMode(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_BOOL bEnable, QZ_U8 u8Flag,
                                          QZ_U16 v0, QZ_U16 v1, QZ_U16 v2, QZ_U16 v3, QZ_DEMO_DISPLAY_PF ePF);
// The colour values come blue first and red last, the reverse of the red, green, blue order of the
// gamma tables in the flow.
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetGAMMA(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_BOOL bEnable, QZ_U8 u8Unused,
                                       QZ_DISPLAY_GAMMA_ENTRY_TYPE_e eEntry, QZ_DISPLAY_GAMMA_BIT_TYPE_e eBit,
                                       QZ_U16 u16Blue, QZ_U16 u16Green, QZ_U16 u16Red, QZ_DEMO_DISPLAY_PF ePF);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetPixelReportWindow(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_BOOL bEnable,
                                                   QZ_BOOL u8Value, QZ_DISPLAY_COLOR_STAGE_e eStage, QZ_U16 v0,
                                                   QZ_U16 v1, QZ_U16 v2, QZ_U16 v3, QZ_U32 u32Value,
                                                   QZ_DEMO_DISPLAY_PF ePF);
// Takes four separate 16-bit values, where the flow of the same name takes a pointer to a
// rectangle.
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_LumaReportWindow(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_U16 v0, QZ_U16 v1, QZ_U16 v2,
                                               QZ_U16 v3, QZ_DEMO_DISPLAY_PF ePF);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_GenerateTestPattern(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_BOOL u8Value,
                                                  QZ_DISPLAY_Test_Pattern_Mode_e eMode);
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetColorMatrix(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_U32 u32Matrix, QZ_DEMO_DISPLAY_PF);
// Takes two kinds: kWin for the window's handle and kInput for the input side, so the two may come
// from different tables.
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_ConnectWindowInput(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K kWin,
                                                 QZ_DEMO_SCRIPT_DISPLAY_InputSrcType_e eInput, QZ_DEMO_DISPLAY_K kInput);

// The test-pattern record of a pattern mode and value (the record's size; 0 for no record).
QZ_U32 QZ_DEMO_DISPLAY_BuildTestPattern(QZ_U32 u32Mode, QZ_U8 u8Value, QZ_U8 au8Record[12]);
// The window input-source code of an input id (kind in the low byte, index in the high byte).
QZ_U16 QZ_DEMO_SCRIPT_DISPLAY_SourceCode(QZ_DEMO_SCRIPT_DISPLAY_InputSrcType_e eInput);
