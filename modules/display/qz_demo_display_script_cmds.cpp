// Display console commands: one thin command per display call, on the handles that the
// console's tables hold.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "board/qz_demo_handle_family.h"
#include "display/qz_demo_display.h"
#include "display/qz_demo_display_script.h"
#include "inputs/qz_demo_afe.h"
#include "inputs/qz_demo_extin_script.h"
#include "video/qz_demo_video_script.h"

namespace blk = qz_demo_blocks;
namespace con = qz_demo_display_console;

namespace {

// An unsupported call counts as success as well as QZ_OK. ConnectWindowInput relies on this to go
// on and record its source; the other commands leave the verdict to judge.
bool ok05(QZ_RESULT r) { return r == QZ_OK || r == QZ_ERR_NOT_SUPPORT; }

// Hands the result to the console's tables, whose verdict becomes the command's return value.
// Commands that read something back treat a nonzero verdict as leave to go on.
QZ_U32 judge(const char* fn, int line, const char* call, QZ_RESULT r) { return con::tables().judge(fn, line, call, r); }

// The format attribute lets the compiler check the arguments against the format string, which a
// plain variadic function would not get. The text is printed in green and the colour is reset at
// the end. Callers end their format with a newline so that the closing marker starts on its own
// line.
__attribute__((format(printf, 1, 2))) void info(const char* fmt, ...) {
    // The level is read on each call, so a change made by SetDemoDebugLevel takes effect from the
    // next message.
    if (_u8DisplayDemoDbgLevel < E_QZ_DEMO_DBG_LEVEL_INFO) return;
    std::printf("\033[1;32m[QZ DEMO INFO]: ");
    va_list ap;
    va_start(ap, fmt);
    std::vprintf(fmt, ap);
    va_end(ap);
    std::printf("[QZ DEMO INFO END]\n\033[0m");
}

// The command pattern: pick, call, judge. `f` builds and makes the one call on the handle.
template <class F>
QZ_U32 on_window(const char* fn, int line, QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, const char* call, F&& f) {
    QZ_HANDLE hWin = QZ_INVALID_HANDLE;
    // When the pick fails, f is not run. Side effects placed inside the call expression, such as
    // changing callback flags or printing a rectangle, therefore happen only once a window handle
    // has been found.
    if (!con::pick_window(fn, d, w, k, &hWin)) return 0;
    return judge(fn, line, call, f(hWin));
}
// The display counterpart of on_window: the pick needs no window number, and f receives a display
// handle.
template <class F>
QZ_U32 on_display(const char* fn, int line, QZ_U32 d, QZ_DEMO_DISPLAY_K k, const char* call, F&& f) {
    QZ_HANDLE hDsp = QZ_INVALID_HANDLE;
    if (!con::pick_display(fn, d, k, &hDsp)) return 0;
    return judge(fn, line, call, f(hDsp));
}

// The macro takes d, w and k by name from the enclosing command, so a command that uses it must
// name its parameters that way. The expression is pasted into a lambda, which is why it may
// mention hWin and is evaluated after the pick. __FUNCTION__ stands outside the lambda, so
// messages carry the command's name. Capturing by reference works because the lambda runs before
// the command returns.
#define WIN_CALL(text, expr) on_window(__FUNCTION__, __LINE__, d, w, k, text, [&](QZ_HANDLE hWin) { return expr; })
#define DSP_CALL(text, expr) on_display(__FUNCTION__, __LINE__, d, k, text, [&](QZ_HANDLE hDsp) { return expr; })

// When this holds, a command sends its built-in values, mostly a zeroed record, in place of the
// typed arguments. Commands that leave their last parameter unnamed ignore the choice and use the
// arguments in both cases.
bool from_default(QZ_DEMO_DISPLAY_PF e) { return e == E_QZ_DEMO_SCRIPT_PARAM_FROM_STORED; }

// Turns a bit number into a mask: 3 gives 8. Numbers above 31 are replaced by 1, giving mask 2,
// because shifting a 32-bit value by 32 or more is undefined.
QZ_U32 mute_bit(QZ_U32 f) { return 1u << (f > 31 ? 1 : f); }

// The gamma and curve records of the argument mode: full-size tables, zero but for entry 0.
QZ_U16 g_argRed[QZ_DISPLAY_GAMMA_ENTRIES], g_argGreen[QZ_DISPLAY_GAMMA_ENTRIES], g_argBlue[QZ_DISPLAY_GAMMA_ENTRIES];

}  // namespace

// ---------------------------------------------------------------- module commands

QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_Init(void) {
    // The braces set the first member to 2 and zero whatever members follow it.
    QZ_DISPLAY_InitParams_t stInitParams = {2};
    return judge(__FUNCTION__, __LINE__, "QZ_DISPLAY_Init(&stInitParams)", QZ_DISPLAY_Init(&stInitParams));
}
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_DeInit(void) {
    return judge(__FUNCTION__, __LINE__, "QZ_DISPLAY_DeInit()", QZ_DISPLAY_DeInit());
}
// This sets the level inside the display module through its debug call. The level of the demo's
// own messages is separate and is set by SetDemoDebugLevel.
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel) {
    return judge(__FUNCTION__, __LINE__, "QZ_DISPLAY_SetDebug(QZ_DBG_CMD_SET_LEVEL ,eDbgLevel)",
                 QZ_DISPLAY_SetDebug(QZ_DBG_CMD_SET_LEVEL, eDbgLevel));
}
// Changes the variable that info and the error and pass messages here consult. No display call is
// made, so there is no result to judge and the command returns 1.
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel) {
    _u8DisplayDemoDbgLevel = static_cast<QZ_U8>(eLevel);
    // The variable is stored first, so what is passed on here is the new level, already narrowed
    // to 8 bits.
    blk::demo_level_set(_u8DisplayDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}

// ---------------------------------------------------------------- display commands

QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetPixelShift(QZ_U32 d, QZ_DEMO_DISPLAY_K k, QZ_S32 s32X_offset, QZ_S32 s32Y_offset,
                                            QZ_DEMO_DISPLAY_PF) {
    return DSP_CALL("QZ_DISPLAY_SetPixelShift(hDsp, s32X_offset, s32Y_offset)",
                    QZ_DISPLAY_SetPixelShift(hDsp, s32X_offset, s32Y_offset));
}
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetDisplayColor(QZ_U32 d, QZ_DEMO_DISPLAY_K k, QZ_U32 r, QZ_U32 g, QZ_U32 b,
                                              QZ_DEMO_DISPLAY_PF) {
    // The members are filled by position, so the order red, green, blue has to match the record's
    // declaration.
    QZ_DISPLAY_Color_t stRGBColor = {r, g, b};
    return DSP_CALL("QZ_DISPLAY_SetDisplayColor(hDsp, &stRGBColor)", QZ_DISPLAY_SetDisplayColor(hDsp, &stRGBColor));
}
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetOutputTiming(QZ_U32 d, QZ_DEMO_DISPLAY_K k, QZ_DISPLAY_OutputTiming_e eTiming,
                                              QZ_DEMO_DISPLAY_PF ePF) {
    QZ_DISPLAY_OutputTiming_t stVideoTiming{};
    // The record is zeroed first and then given its own size, so members not set here reach the
    // driver as zero.
    stVideoTiming.u8Size = sizeof stVideoTiming;
    // In stored mode eTiming is disregarded and timing value 0 is sent.
    stVideoTiming.eTiming = from_default(ePF) ? 0 : static_cast<QZ_U32>(eTiming);
    return DSP_CALL("QZ_DISPLAY_SetOutputTiming(hDsp, &stVideoTiming)", QZ_DISPLAY_SetOutputTiming(hDsp, &stVideoTiming));
}
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_RegisterDisplayCallback(QZ_U32 d, QZ_DEMO_DISPLAY_K k, QZ_U32 u32EventFlags) {
    // The inner lambda is called on the spot, and its result is the value of the expression. Since
    // the whole expression runs inside on_display, the shared callback record stays untouched when
    // the display cannot be picked.
    return DSP_CALL("QZ_DISPLAY_RegisterDisplayCallback(hDsp, &_gstDspCallbackParams)", [&] {
        // Flags accumulate in one record that serves every display. Registering 1 and later 4
        // passes 5 the second time, even if the two commands name different displays.
        _gstDspCallbackParams.u32EventFlags |= u32EventFlags;
        _gstDspCallbackParams.pfCallback = QZDisplayDisplayEventCallback;
        return QZ_DISPLAY_RegisterDisplayCallback(hDsp, &_gstDspCallbackParams);
    }());
}
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_UnRegisterDisplayCallback(QZ_U32 d, QZ_DEMO_DISPLAY_K k, QZ_U32 u32EventFlags) {
    return DSP_CALL("QZ_DISPLAY_UnRegisterDisplayCallback(hDsp, u32EventFlags)", [&] {
        // Clears the given bits and keeps the rest: with 5 stored, unregistering 1 leaves 4. The
        // driver is given the flags to drop, not the record, and the bits are cleared before its
        // result is known.
        _gstDspCallbackParams.u32EventFlags &= ~u32EventFlags;
        return QZ_DISPLAY_UnRegisterDisplayCallback(hDsp, u32EventFlags);
    }());
}

// ---------------------------------------------------------------- window commands

#define PLAIN_WINDOW_COMMAND(Name, Call)                                                 \
    QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_##Name(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k) {      \
        return WIN_CALL(#Call "(hWin)", Call(hWin));                                     \
    }
// Each line defines a complete command. The call's name is also turned into the logged text, here
// "QZ_DISPLAY_EnableWindow(hWin)". A call can join this list if it takes the window handle alone,
// returns a QZ_RESULT and needs no further command parameter.
PLAIN_WINDOW_COMMAND(EnableWindow, QZ_DISPLAY_EnableWindow)
PLAIN_WINDOW_COMMAND(DisableWindow, QZ_DISPLAY_DisableWindow)
PLAIN_WINDOW_COMMAND(DisconnectWindowInput, QZ_DISPLAY_DisconnectWindowInput)
PLAIN_WINDOW_COMMAND(EnableGameMode, QZ_DISPLAY_EnableGameMode)
PLAIN_WINDOW_COMMAND(DisableGameMode, QZ_DISPLAY_DisableGameMode)
PLAIN_WINDOW_COMMAND(DisableXVYCC, QZ_DISPLAY_DisableXVYCC)
PLAIN_WINDOW_COMMAND(EnableFilmMode, QZ_DISPLAY_EnableFilmMode)
PLAIN_WINDOW_COMMAND(DisableFilmMode, QZ_DISPLAY_DisableFilmMode)
PLAIN_WINDOW_COMMAND(FreezeWindow, QZ_DISPLAY_FreezeWindow)
PLAIN_WINDOW_COMMAND(UnFreezeWindow, QZ_DISPLAY_UnFreezeWindow)
#undef PLAIN_WINDOW_COMMAND

QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_ApplyWindowRect(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_DEMO_DISPLAY_PF) {
    // Written out by hand because the signature has an extra parameter that the macro list does
    // not provide for; its value is ignored.
    return WIN_CALL("QZ_DISPLAY_ApplyWindowRect(hWin)", QZ_DISPLAY_ApplyWindowRect(hWin));
}
// The index is passed on as typed. This layer sets no range for it, nor for the alpha, level and
// mode values of the commands that follow.
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetWindowZOrder(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_U32 u32ZOrderIndex,
                                              QZ_DEMO_DISPLAY_PF) {
    return WIN_CALL("QZ_DISPLAY_SetWindowZOrder(hWin, u32ZOrderIndex)", QZ_DISPLAY_SetWindowZOrder(hWin, u32ZOrderIndex));
}
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetWindowAlpha(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_U32 u32Alpha, QZ_DEMO_DISPLAY_PF) {
    return WIN_CALL("QZ_DISPLAY_SetWindowAlpha(hWin, u32Alpha)", QZ_DISPLAY_SetWindowAlpha(hWin, u32Alpha));
}
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetInputColorRange(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_DISPLAY_COLORRANGE_e eColorRange,
                                                 QZ_DEMO_DISPLAY_PF) {
    return WIN_CALL("QZ_DISPLAY_SetInputColorRange(hWin, eColorRange)", QZ_DISPLAY_SetInputColorRange(hWin, eColorRange));
}
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_EnableXVYCC(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_DISPLAY_XVYCC_FORMAT_e eMode,
                                          QZ_DEMO_DISPLAY_PF) {
    return WIN_CALL("QZ_DISPLAY_EnableXVYCC(hWin, eMode)", QZ_DISPLAY_EnableXVYCC(hWin, eMode));
}
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetDynamicContrastMode(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k,
                                                     QZ_DISPLAY_DYNAMIC_CONTRAST_TYPE_e eType, QZ_DEMO_DISPLAY_PF) {
    return WIN_CALL("QZ_DISPLAY_SetDynamicContrastMode(hWin, eType)", QZ_DISPLAY_SetDynamicContrastMode(hWin, eType));
}
// One value is given for a 16-point curve: the curve passed is that value and 15 zeros.
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetDynamicContrastCurve(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_U32 u32Curve,
                                                      QZ_DEMO_DISPLAY_PF) {
    QZ_U32 au32Curve[QZ_DISPLAY_DC_CURVE_POINTS] = {u32Curve};
    // The logged text mentions &u32Curve, but the call receives the whole array, so a driver
    // reading all the curve points stays within it.
    return WIN_CALL("QZ_DISPLAY_SetDynamicContrastCurve(hWin, &u32Curve)", QZ_DISPLAY_SetDynamicContrastCurve(hWin, au32Curve));
}
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_UpdatePointToPoint(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_BOOL bEnable,
                                                 QZ_DEMO_DISPLAY_PF) {
    return WIN_CALL("QZ_DISPLAY_UpdatePointToPoint(hWin, bEnable)", QZ_DISPLAY_UpdatePointToPoint(hWin, bEnable));
}
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_UpdatePanorama(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_BOOL bEnable, QZ_DEMO_DISPLAY_PF) {
    return WIN_CALL("QZ_DISPLAY_UpdatePanorama(hWin, bEnable)", QZ_DISPLAY_UpdatePanorama(hWin, bEnable));
}
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetNR(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_BOOL bEnable, QZ_U8 u8level,
                                    QZ_DEMO_DISPLAY_PF) {
    return WIN_CALL("QZ_DISPLAY_SetNR(hWin, bEnable, u8level)", QZ_DISPLAY_SetNR(hWin, bEnable, u8level));
}
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetMPEGNR(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_BOOL bEnable, QZ_U8 u8level,
                                        QZ_DEMO_DISPLAY_PF) {
    return WIN_CALL("QZ_DISPLAY_SetMPEGNR(hWin, bEnable, u8level)", QZ_DISPLAY_SetMPEGNR(hWin, bEnable, u8level));
}
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetPQGRuleStatus(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_U16 u16GruleType,
                                               QZ_U16 u16GruleStatus) {
    return WIN_CALL("QZ_DISPLAY_SetPQGRuleStatus(hWin, u16GruleType, u16GruleStatus)",
                    QZ_DISPLAY_SetPQGRuleStatus(hWin, u16GruleType, u16GruleStatus));
}
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetAdvancedColor(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_U8 eHsbType, QZ_U8 eColorType,
                                               QZ_U8 u8Value) {
    // The casts appear in the logged text alone; the call itself passes the 8-bit values as they
    // are.
    return WIN_CALL("QZ_DISPLAY_SetAdvancedColor(hWin, (QZ_DISPLAY_HSB_TYPE_e)eHsbType, (QZ_DISPLAY_COLOR_TYPE_e)eColorType, "
                    "u8Value)",
                    QZ_DISPLAY_SetAdvancedColor(hWin, eHsbType, eColorType, u8Value));
}
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_GetAdvancedColor(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_U8 eHsbType) {
    // Zeroing the record means that entries the driver leaves alone print as 0. Its size must be
    // set before the call, since the record goes in as well as out.
    QZ_DISPLAY_AdvancedColor_t stAdvColor{};
    stAdvColor.u16Size = sizeof stAdvColor;
    QZ_U32 ok = WIN_CALL("QZ_DISPLAY_GetAdvancedColor(hWin, (QZ_DISPLAY_HSB_TYPE_e)eHsbType, &stAdvColor)",
                         QZ_DISPLAY_GetAdvancedColor(hWin, eHsbType, &stAdvColor));
    // The sixteen values are printed only after a favourable verdict, and the verdict is returned
    // unchanged whether or not the message level lets them show.
    if (ok) {
        const QZ_U8* v = stAdvColor.u8Value;
        info("eHsbType:%u, values:%u %u %u %u %u %u %u %u %u %u %u %u %u %u %u %u\n", eHsbType, v[0], v[1], v[2], v[3],
             v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13], v[14], v[15]);
    }
    return ok;
}
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_EnableWindowMute(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_U32 u32MuteFlag,
                                               QZ_DEMO_DISPLAY_PF) {
    // The user types a bit number, not a mask: u32MuteFlag 3 mutes with mask 8. For numbers above
    // 31 the mask sent is 2, which differs from the shift shown in the logged text.
    return WIN_CALL("QZ_DISPLAY_EnableWindowMute(hWin, 1 << u32MuteFlag)",
                    QZ_DISPLAY_EnableWindowMute(hWin, mute_bit(u32MuteFlag)));
}
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_DisableWindowMute(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_U32 u32MuteFlag,
                                                QZ_DEMO_DISPLAY_PF) {
    // Uses the same conversion as EnableWindowMute, so the same number undoes what was set there.
    return WIN_CALL("QZ_DISPLAY_DisableWindowMute(hWin, 1 << u32MuteFlag)",
                    QZ_DISPLAY_DisableWindowMute(hWin, mute_bit(u32MuteFlag)));
}
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetMode(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_U32 u32enWin, QZ_DEMO_DISPLAY_PF) {
    // The mode record goes out as all zeros; u32enWin is the one value the user controls.
    QZ_DISPLAY_ModeInfo_t stDspInfo{};
    return WIN_CALL("QZ_DISPLAY_SetMode(hWin, &stDspInfo, u32enWin)", QZ_DISPLAY_SetMode(hWin, &stDspInfo, u32enWin));
}
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_RegisterWindowCallback(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_U32 u32EventFlags) {
    return WIN_CALL("QZ_DISPLAY_RegisterWindowCallback(hWin, &_gstWinCallbackParams)", [&] {
        // Windows share a record of their own, apart from the display one, and their flags build
        // up in the same way across windows and calls.
        _gstWinCallbackParams.u32EventFlags |= u32EventFlags;
        _gstWinCallbackParams.pfCallback = QZDisplayWindwosEventCallback;
        return QZ_DISPLAY_RegisterWindowCallback(hWin, &_gstWinCallbackParams);
    }());
}
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_UnRegisterWindowCallback(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_U32 u32EventFlags) {
    return WIN_CALL("QZ_DISPLAY_UnRegisterWindowCallback(hWin, u32EventFlags)", [&] {
        // The shared flags lose these bits before the driver is asked, so a later registration no
        // longer carries them unless they are given again.
        _gstWinCallbackParams.u32EventFlags &= ~u32EventFlags;
        return QZ_DISPLAY_UnRegisterWindowCallback(hWin, u32EventFlags);
    }());
}

// ---------------------------------------------------------------- commands that build a record

QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_UpdateWindowInputRect(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_U16 x, QZ_U16 y,
                                                    QZ_U16 width, QZ_U16 height, QZ_DEMO_DISPLAY_PF ePF) {
    QZ_DISPLAY_Rect_t stInRect{};
    // Stored mode keeps the zeroed rectangle, so 0, 0, 0, 0 is sent whatever was typed.
    if (!from_default(ePF)) stInRect = {x, y, width, height};
    // The message sits inside the call expression so that it appears after the window has been
    // picked and just before the driver is called.
    return WIN_CALL("QZ_DISPLAY_UpdateWindowInputRect(hWin, &stInRect)", [&] {
        info("Update Rect[%d, %d, %d, %d]\n", stInRect.u16X, stInRect.u16Y, stInRect.u16Width, stInRect.u16Height);
        return QZ_DISPLAY_UpdateWindowInputRect(hWin, &stInRect);
    }());
}
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_UpdateWindowOutputRect(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_U16 x, QZ_U16 y,
                                                     QZ_U16 width, QZ_U16 height, QZ_DEMO_DISPLAY_PF ePF) {
    QZ_DISPLAY_Rect_t stOutRect{};
    if (!from_default(ePF)) stOutRect = {x, y, width, height};
    return WIN_CALL("QZ_DISPLAY_UpdateWindowOutputRect(hWin, &stOutRect)", [&] {
        info("Update Rect[%d, %d, %d, %d]\n", stOutRect.u16X, stOutRect.u16Y, stOutRect.u16Width, stOutRect.u16Height);
        return QZ_DISPLAY_UpdateWindowOutputRect(hWin, &stOutRect);
    }());
}
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetWindowMuteColor(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_U32 r, QZ_U32 g, QZ_U32 b,
                                                 QZ_DEMO_DISPLAY_PF ePF) {
    QZ_DISPLAY_Color_t stRgbColor{};
    // In stored mode the three components stay 0, and the message below shows the values actually
    // sent because it reads the record.
    if (!from_default(ePF)) stRgbColor = {r, g, b};
    return WIN_CALL("QZ_DISPLAY_SetWindowMuteColor(hWin, &stRgbColor)", [&] {
        info("RgbColor Red:%u, Green:%u, Blue:%u\n", stRgbColor.u32Red, stRgbColor.u32Green, stRgbColor.u32Blue);
        return QZ_DISPLAY_SetWindowMuteColor(hWin, &stRgbColor);
    }());
}
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetWindowPictureMode(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k,
                                                   QZ_DISPLAY_PictureMode_TYPE_e ePictureMode, QZ_U32 u32Contrast,
                                                   QZ_U32 u32Saturation, QZ_U32 u32Hue, QZ_U32 u32Brightness,
                                                   QZ_U32 u32Sharpness, QZ_DEMO_DISPLAY_PF) {
    QZ_DISPLAY_PictureModeParams_t stPictureMode{};
    // The five levels are assigned by member name, so their order in the record does not matter
    // here. They are used in both modes, as this command ignores the stored-or-argument choice.
    stPictureMode.u16Size = sizeof stPictureMode;
    stPictureMode.u32Contrast = u32Contrast;
    stPictureMode.u32Saturation = u32Saturation;
    stPictureMode.u32Hue = u32Hue;
    stPictureMode.u32Brightness = u32Brightness;
    stPictureMode.u32Sharpness = u32Sharpness;
    return WIN_CALL("QZ_DISPLAY_SetWindowPictureMode(hWin, ePictureMode, &stPictureMode)", [&] {
        info("pePictureMode:%d, u32Brightness:%u, u32Contrast:%u, u32Hue:%u, u32Saturation:%u, u32Sharpness:%u\n",
             static_cast<int>(ePictureMode), u32Brightness, u32Contrast, u32Hue, u32Saturation, u32Sharpness);
        return QZ_DISPLAY_SetWindowPictureMode(hWin, ePictureMode, &stPictureMode);
    }());
}
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetWindowColorTemperature(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_U32 v0, QZ_U32 v1,
                                                        QZ_U32 v2, QZ_U32 v3, QZ_U32 v4, QZ_U32 v5,
                                                        QZ_DEMO_DISPLAY_PF ePF) {
    QZ_DISPLAY_ColorTemperature_t stColorTemperature{};
    // The outer braces are for the record and the inner ones for the array of six values inside
    // it.
    if (!from_default(ePF)) stColorTemperature = {{v0, v1, v2, v3, v4, v5}};
    return WIN_CALL("QZ_DISPLAY_SetWindowColorTemperature(hWin, &stColorTemperature)",
                    QZ_DISPLAY_SetWindowColorTemperature(hWin, &stColorTemperature));
}
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetDemoMode(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_BOOL bEnable, QZ_U8 u8Flag, QZ_U16 v0,
                                          QZ_U16 v1, QZ_U16 v2, QZ_U16 v3, QZ_DEMO_DISPLAY_PF ePF) {
    QZ_DISPLAY_DemoMode_t stDemo{};
    stDemo.u16Size = sizeof stDemo;
    // Stored mode leaves the flag and the four values at zero, while the size is set in both
    // modes. bEnable travels outside the record, so it is honoured either way.
    if (!from_default(ePF)) {
        stDemo.u16Value[0] = v0;
        stDemo.u16Value[1] = v1;
        stDemo.u16Value[2] = v2;
        stDemo.u16Value[3] = v3;
        stDemo.u8Flag = u8Flag;
    }
    return WIN_CALL("QZ_DISPLAY_SetDemoMode(hWin, bEnable, &stDemo)", QZ_DISPLAY_SetDemoMode(hWin, bEnable, &stDemo));
}
// The arguments arrive as blue, green, red while the record wants red, green, blue, so the two
// orders must not be mixed up when editing. One 8-bit parameter is unnamed and has no effect.
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetGAMMA(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_BOOL bEnable, QZ_U8,
                                       QZ_DISPLAY_GAMMA_ENTRY_TYPE_e eEntry, QZ_DISPLAY_GAMMA_BIT_TYPE_e eBit,
                                       QZ_U16 u16Blue, QZ_U16 u16Green, QZ_U16 u16Red, QZ_DEMO_DISPLAY_PF ePF) {
    QZ_DISPLAY_GammaSetting_t stGammaSetting{};
    if (from_default(ePF)) {
        // The 8-bit tables are widened into the 16-bit ones on every stored-mode call. This must
        // come before the driver call, because the record holds pointers to the 16-bit tables
        // rather than their contents.
        gammaU8toU16(au8NormalGammaR, tNormalGammaR);
        gammaU8toU16(au8NormalGammaG, tNormalGammaG);
        gammaU8toU16(au8NormalGammaB, tNormalGammaB);
        stGammaSetting = {0, 1, tNormalGammaR, tNormalGammaG, tNormalGammaB};
    } else {
        // These tables outlive the command, so they are cleared each time to keep the rule that
        // all entries but the first are zero. A red value of 100 then gives 100, 0, 0 and so on.
        std::memset(g_argRed, 0, sizeof g_argRed);
        std::memset(g_argGreen, 0, sizeof g_argGreen);
        std::memset(g_argBlue, 0, sizeof g_argBlue);
        g_argRed[0] = u16Red;
        g_argGreen[0] = u16Green;
        g_argBlue[0] = u16Blue;
        // The record itself is local, but the tables it points to exist for the whole run, so
        // those pointers stay valid after the command returns.
        stGammaSetting = {static_cast<QZ_U32>(eEntry), static_cast<QZ_U32>(eBit), g_argRed, g_argGreen, g_argBlue};
    }
    return WIN_CALL("QZ_DISPLAY_SetGAMMA(hWin, bEnable, &stGammaSetting)",
                    QZ_DISPLAY_SetGAMMA(hWin, bEnable, &stGammaSetting));
}
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetPixelReportWindow(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_BOOL bEnable,
                                                   QZ_BOOL u8Value, QZ_DISPLAY_COLOR_STAGE_e eStage, QZ_U16 v0,
                                                   QZ_U16 v1, QZ_U16 v2, QZ_U16 v3, QZ_U32 u32Value,
                                                   QZ_DEMO_DISPLAY_PF ePF) {
    QZ_DISPLAY_PixelReportWindow_t stRepWinInfo{};
    stRepWinInfo.u16Size = sizeof stRepWinInfo;
    // The size is already set, so stored mode sends a valid size with a zero area, stage and
    // values. In argument mode v0 to v3 become x, y, width and height.
    if (!from_default(ePF)) {
        stRepWinInfo.u16X = v0;
        stRepWinInfo.u16Y = v1;
        stRepWinInfo.u16Width = v2;
        stRepWinInfo.u16Height = v3;
        stRepWinInfo.eColorStage = eStage;
        stRepWinInfo.u32Value = u32Value;
        stRepWinInfo.u8Value = u8Value;
    }
    // The pick is spelled out instead of using WIN_CALL because the handle is needed a second
    // time, for reading the report.
    QZ_HANDLE hWin = QZ_INVALID_HANDLE;
    if (!con::pick_window(__FUNCTION__, d, w, k, &hWin)) return 0;
    QZ_U32 ok = judge(__FUNCTION__, __LINE__, "QZ_DISPLAY_SetPixelReportWindow(hWin, bEnable, &stRepWinInfo)",
                      QZ_DISPLAY_SetPixelReportWindow(hWin, bEnable, &stRepWinInfo));
    // The report is fetched once the window has been accepted. The outcome of that fetch is
    // discarded, so the command's result reflects the setting alone.
    if (ok) {
        QZ_DISPLAY_PixelReport_t stReport{};
        stReport.u16Size = sizeof stReport;
        (void)QZ_DEMO_DISPLAY_GetPixelReport(hWin, &stReport);
    }
    return ok;
}
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_LumaReportWindow(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_U16 v0, QZ_U16 v1, QZ_U16 v2,
                                               QZ_U16 v3, QZ_DEMO_DISPLAY_PF ePF) {
    QZ_DISPLAY_Rect_t stDLCCapRange{};
    if (!from_default(ePF)) stDLCCapRange = {v0, v1, v2, v3};
    // As in SetPixelReportWindow, the handle is kept in a local variable so that the histogram can
    // be read from the same window.
    QZ_HANDLE hWin = QZ_INVALID_HANDLE;
    if (!con::pick_window(__FUNCTION__, d, w, k, &hWin)) return 0;
    QZ_U32 ok = judge(__FUNCTION__, __LINE__, "QZ_DISPLAY_LumaReportWindow(hWin, &stDLCCapRange)",
                      QZ_DISPLAY_LumaReportWindow(hWin, &stDLCCapRange));
    if (ok) {
        // The buffer has room for all the histogram bins and starts at zero. A failed read does
        // not change the returned value.
        QZ_U32 bins[QZ_DISPLAY_LUMA_HISTOGRAM_BINS] = {0};
        (void)QZ_DEMO_DISPLAY_GetLumaHistogram(hWin, 0, bins);
    }
    return ok;
}

// Lays out the parameter record for test pattern mode m in rec, which must have room for 12 bytes,
// and returns the number of bytes used. Modes 1 to 7 begin with a 16-bit length equal to the
// returned count. Zero means that the mode has no record.
QZ_U32 QZ_DEMO_DISPLAY_BuildTestPattern(QZ_U32 m, QZ_U8 v, QZ_U8 rec[12]) {
    // Everything is cleared first because the cases below write selected fields; the gaps between
    // them, such as bytes 6 to 9 of the 10-byte record, must be zero.
    std::memset(rec, 0, 12);
    // Copying bytes avoids alignment and aliasing trouble when a number is stored in a byte array.
    // The value lands in the machine's own byte order.
    auto put16 = [&](int at, QZ_U16 x) { std::memcpy(rec + at, &x, 2); };
    auto put32 = [&](int at, QZ_U32 x) { std::memcpy(rec + at, &x, 4); };
    switch (m) {
        // This mode has no length field: the record is a single 32-bit 1 or 0.
        case 0: put32(0, v ? 1 : 0); return 4;
        case 1:
            put16(0, 6);
            // Any nonzero v counts as on here. With v = 1 the record holds length 6, then 1 at
            // byte 2 and 55 at byte 4; with v = 0 both of those are 0.
            rec[2] = v ? 1 : 0;
            put16(4, v ? 55 : 0);
            return 6;
        case 2:
        case 6:
        case 7:
            put16(0, 10);
            // Unlike mode 1, v is stored unchanged, and the 255 at byte 4 does not depend on it.
            rec[2] = v;
            put16(4, 255);
            return 10;
        case 3:
            put16(0, 12);
            // v selects between two fixed pairs: 1 at byte 2 with 2 at byte 4, or zeros in both
            // places.
            put16(2, v ? 1 : 0);
            put32(4, v ? 2 : 0);
            return 12;
        case 4:
        case 5:
            put16(0, 4);
            rec[2] = v;
            return 4;
        default: return 0;
    }
}

QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_GenerateTestPattern(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_BOOL u8Value,
                                                  QZ_DISPLAY_Test_Pattern_Mode_e enPatternMode) {
    // The driver receives this as an untyped pointer, and some modes hold 32-bit fields at offsets
    // 0 and 4, so the buffer is aligned to 4 bytes.
    alignas(4) QZ_U8 rec[12];
    // A mode without a record sends a null pointer, and the call is still made, leaving the driver
    // to answer for that mode.
    const void* pParam = QZ_DEMO_DISPLAY_BuildTestPattern(enPatternMode, u8Value, rec) ? rec : nullptr;
    return WIN_CALL("QZ_DISPLAY_GenerateTestPattern(hWin, enPatternMode,pParam)",
                    QZ_DISPLAY_GenerateTestPattern(hWin, enPatternMode, pParam));
}

// The display interface has no colour-matrix call: the command says so after the pick.
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_SetColorMatrix(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K k, QZ_U32, QZ_DEMO_DISPLAY_PF) {
    QZ_HANDLE hWin = QZ_INVALID_HANDLE;
    if (!con::pick_window(__FUNCTION__, d, w, k, &hWin)) return 0;
    blk::err_text(_u8DisplayDemoDbgLevel, __FUNCTION__, __LINE__, "Not Support Now\n");
    // The result is 0 on both paths, so a script cannot tell a failed pick from the missing
    // feature by the return value.
    return 0;
}

// ---------------------------------------------------------------- input connection

namespace {

// One selectable input. The from member decides which module is asked for the source handle and
// therefore how a and b are read; kind and index are used separately, to form the code recorded
// for the window.
struct InputRow {
    const char* name;
    enum { VIDEO, AFE, NONE, EXTIN } from;
    QZ_U32 a, b;         // decoder id, or external-input source type and index
    QZ_U8 kind, index;   // the window's source code
};
// Rows are looked up by the numeric value of the input type, so their order must follow that enum.
// Row 8, hdmi3, asks for external source type 2, index 2. Both functions below test against 12,
// the last row, so adding a row means changing those limits too.
const InputRow kInputs[13] = {
    {"main dtv", InputRow::VIDEO, 0, 0, 6, 0}, {"sub dtv", InputRow::VIDEO, 1, 0, 6, 0},
    {"atv", InputRow::AFE, 0, 0, 6, 0},        {"", InputRow::NONE, 0, 0, 6, 0},
    {"pc", InputRow::EXTIN, 0, 0, 0, 0},       {"vga", InputRow::EXTIN, 1, 0, 1, 0},
    {"hdmi1", InputRow::EXTIN, 2, 0, 2, 0},    {"hdmi2", InputRow::EXTIN, 2, 1, 2, 1},
    {"hdmi3", InputRow::EXTIN, 2, 2, 2, 2},    {"hdmi4", InputRow::EXTIN, 2, 3, 2, 3},
    {"cvbs", InputRow::EXTIN, 3, 0, 3, 0},     {"svideo", InputRow::EXTIN, 4, 0, 4, 0},
    {"scart", InputRow::EXTIN, 5, 0, 5, 0},
};

}  // namespace

// Packs the kind into the low byte and the index into the high byte: hdmi3 gives 2 | (2 << 8),
// which is 514.
QZ_U16 QZ_DEMO_SCRIPT_DISPLAY_SourceCode(QZ_DEMO_SCRIPT_DISPLAY_InputSrcType_e eInput) {
    // The cast to unsigned turns a negative value into a large one, so one comparison covers both
    // ends. The 9 returned for an unknown input matches no row's kind.
    if (static_cast<QZ_U32>(eInput) > 12) return 9;
    const InputRow& r = kInputs[eInput];
    return static_cast<QZ_U16>(r.kind | (r.index << 8));
}

// Finds the window, then the source handle, connects them and finally records the source. kWin
// governs the window pick and kInput the source lookup, so the two handles can come from different
// table slots. Any step that fails on the way returns 0 before the record is changed.
QZ_U32 QZ_DEMO_SCRIPT_DISPLAY_ConnectWindowInput(QZ_U32 d, QZ_U32 w, QZ_DEMO_DISPLAY_K kWin,
                                                 QZ_DEMO_SCRIPT_DISPLAY_InputSrcType_e eInput, QZ_DEMO_DISPLAY_K kInput) {
    QZ_HANDLE hWin = QZ_INVALID_HANDLE;
    QZ_U32 u32Idx = 0;
    // The index delivered by the pick is used for the message further down and does not affect the
    // connection.
    if (!con::pick_window(__FUNCTION__, d, w, kWin, &hWin, &u32Idx)) return 0;
    QZ_HANDLE hInputSrc = QZ_INVALID_HANDLE;
    const QZ_U32 id = static_cast<QZ_U32>(eInput);
    // This test has to come before the table is indexed. It follows the window pick, so an
    // unusable window is reported ahead of an unknown input.
    if (id > 12) {
        info("please check input src type:%d\n", static_cast<int>(id));
        blk::err_text(_u8DisplayDemoDbgLevel, __FUNCTION__, __LINE__, "qz_demo_display");
        return 0;
    }
    const InputRow& row = kInputs[id];
    if (row.from != InputRow::NONE)
        info("[%s][%d]you want to let %s connect display\n", "GetInputSrcHandleById", __LINE__, row.name);
    // Starts at 1 because just the AFE and external-input lookups set it. The NONE row looks
    // nothing up and goes on to the connect call with hInputSrc still QZ_INVALID_HANDLE.
    QZ_U32 found = 1;
    switch (row.from) {
        case InputRow::VIDEO: (void)QZ_DEMO_SCRIPT_VIDEO_GetHandleEx(row.a, kInput, &hInputSrc); break;
        case InputRow::AFE: found = QZ_DEMO_SCRIPT_AFE_GetHandleEx(kInput, &hInputSrc); break;
        // The row supplies both the source type and the index: hdmi2 asks for type 2, index 1.
        case InputRow::EXTIN: found = QZ_DEMO_SCRIPT_EXTIN_GetHandleEx(row.a, row.b, kInput, &hInputSrc); break;
        case InputRow::NONE: break;
    }
    if (!found) {
        blk::err_text(_u8DisplayDemoDbgLevel, __FUNCTION__, __LINE__, "qz_demo_display");
        return 0;
    }
    info("hWin:%u, u32Idx:%u hInputSrc:%u\n", hWin, u32Idx, hInputSrc);
    // The source handle comes first and the window second. The result is checked here rather than
    // through judge because the window's source must be recorded between the call and the pass
    // message.
    QZ_RESULT r = QZ_DISPLAY_ConnectWindowInput(hInputSrc, hWin);
    if (!ok05(r)) {
        blk::err_call(_u8DisplayDemoDbgLevel, __FUNCTION__, __LINE__, "QZ_DISPLAY_ConnectWindowInput(hInputSrc, hWin)", r);
        return 0;
    }
    (void)QZ_DEMO_DISPLAY_SetWindowInputSource(static_cast<QZ_U8>(d), static_cast<QZ_U8>(w),
                                               QZ_DEMO_SCRIPT_DISPLAY_SourceCode(eInput));
    // Reached when the connection was accepted, with the input's source code already stored for
    // this display and window. A refused connection leaves the earlier source code in place.
    blk::pass(_u8DisplayDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}
