// Display environment and display/window operations of the demo: the environment that every
// media demo installs to get a display and a window, the shared window tables, and one flow
// per display operation.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>

#include "qz_common.h"
#include "qz_display.h"

// ---------------------------------------------------------------- shared state
extern QZ_U8 _au8WinConnected[2][2];
// Indexed by display, then window. Go through the Set and Get functions, which check both indices;
// the array itself does not.
extern QZ_U16 _au16WinInputSource[2][2];
// 1 where two sources can be shown at once. The unset source value 9 has no row here, so query it
// through CheckSourceDualWindow_Supported.
extern const QZ_U8 _DualWindowSourceCompatible[9][9];
// The handles GetHandle picks from. There is one main and one sub window handle for both displays,
// so display 1 with window 0 gives the same window as display 0 with window 0.
extern QZ_HANDLE _hDisp0Handle;
extern QZ_HANDLE _hDisp1Handle;
extern QZ_HANDLE _hMainWinHandle;
extern QZ_HANDLE _hSubWinHandle;
// An open handle stored in either garbage variable is closed by the next UninstallEnv, which then
// resets the variable. Whoever stores it must not close it too.
extern QZ_HANDLE _hGarbageDispHandle;
extern QZ_HANDLE _hGarbageWinHandle;
// Passed to the HDMI info frame query when xvYCC is on and the input is HDMI, so it has to be set
// before such a window event.
extern QZ_HANDLE _hDispExtinHandle;
extern QZ_HANDLE _hStb4K2KDispout;
typedef struct {
    QZ_U8 u8WindowIndex;
    QZ_U32 eSourceKind;
} QZ_DEMO_DISPLAY_WatchSignalArg_t;
extern QZ_DEMO_DISPLAY_WatchSignalArg_t _stWatchSignalArg;
// 1 once the aspect walk has applied point to point, 0 after its other modes. While it is 1, a
// window event turns noise reduction off.
extern QZ_U8 _bP2PMode;
// 1 makes the window callback derive the xvYCC format from the HDMI info frame; with another value
// _u32XvyccFormat is used as it stands.
extern QZ_U8 _bHdmiInput;
// Read at the window event: 1 turns noise reduction off and game mode on. Clearing it does not
// switch game mode off again, as the callback has no call for that.
extern QZ_U8 bIsGameMode;
// 1 enables xvYCC at the next window event; other values disable it.
extern QZ_U8 bEnableXVYCC;
extern QZ_U32 _u32XvyccFormat;
// What the aspect walk restores in the modes other than point to point. InstallEnv sets both back
// to 0, so a caller's choice has to be stored after the install.
extern QZ_U8 _u8NrEnable;
extern QZ_U8 _u8NrLevel;

// ---------------------------------------------------------------- environment
QZ_U32 QZ_DEMO_DISPLAY_InstallEnv(QZ_U32 u32DispIndex, QZ_U32 u32WinIndex, QZ_HANDLE* phDisp, QZ_HANDLE* phWin);
// Takes the handles InstallEnv gave out. The result is that of the final de-initialisation alone,
// so 0 does not prove that the steps before it succeeded; the printed verdict does cover them.
QZ_U32 QZ_DEMO_DISPLAY_UninstallEnv(QZ_HANDLE hDisp, QZ_HANDLE hWin);
// 1 on success, 0 on failure or an invalid handle. InstallEnv already calls it, so a demo that
// uses InstallEnv need not.
QZ_U32 QZ_DEMO_RegisterDisplayCallback(QZ_HANDLE hDisp);
QZ_U32 QZ_DEMO_UnRegisterDisplayCallback(QZ_HANDLE hDisp);
// Copies the shared handles without opening anything; they may be invalid, so check them before
// use. The result is 1 even for a null pointer, in which case nothing is written.
QZ_U32 QZ_DEMO_DISPLAY_GetHandle(QZ_U32 u32DispIndex, QZ_U32 u32WinIndex, QZ_HANDLE* phDisp, QZ_HANDLE* phWin);
// Indices above 1 are ignored, yet the result is still 1. Store 0 or 1 as the flag, since
// CheckWindowConnected recognises no other value.
QZ_U32 QZ_DEMO_ZAPP_DISPLAY_SetWindowConnected(QZ_U32 u32DispIndex, QZ_U32 u32WinIndex, QZ_U8 u8Flag);
// 0 for a window that is not connected and also for indices outside the table.
QZ_U8 QZ_DEMO_ZAPP_DISPLAY_GetWindowConnected(QZ_U32 u32DispIndex, QZ_U32 u32WinIndex);
QZ_U8 QZ_DEMO_DISPLAY_CheckWindowConnected(void);
// Stores the value unchecked, but sources above 8 are refused later by the compatibility check.
// Indices above 1 are ignored.
QZ_U32 QZ_DEMO_DISPLAY_SetWindowInputSource(QZ_U32 u32DispIndex, QZ_U32 u32WinIndex, QZ_U16 u16Source);
// 9 means no source set or indices outside the table; the two cannot be told apart.
QZ_U16 QZ_DEMO_DISPLAY_GetWindowInputSource(QZ_U32 u32DispIndex, QZ_U32 u32WinIndex);
// The order of the two sources does not matter. Two equal sources give 0, as do values above 8.
QZ_U8 QZ_DEMO_DISPLAY_CheckSourceDualWindow_Supported(QZ_U32 u32SourceA, QZ_U32 u32SourceB);

// The callbacks the environment registers (the display console registers the two that do
// nothing).
void _Display_Callback(QZ_HANDLE hDisp, QZ_U32 u32EventFlags, void* pEventData);
// Expects event data of at least 8 bytes for event 0x10000 and 4 bytes for 0x8000, or null, which
// prints zeros.
void _Window_Callback(QZ_HANDLE hWin, QZ_U32 u32EventFlags, void* pEventData);
// Both match the signature of the working callbacks, so they can be registered in their place
// without any effect on the picture.
void QZDisplayDisplayEventCallback(QZ_HANDLE hDisp, QZ_U32 u32EventFlags, void* pEventData);
void QZDisplayWindwosEventCallback(QZ_HANDLE hWin, QZ_U32 u32EventFlags, void* pEventData);

// ---------------------------------------------------------------- operations (1 pass, 0 fail)
QZ_U32 QZ_DEMO_DISPLAY_SetDebugLevel(QZ_U32 u32Level);
QZ_U32 QZ_DEMO_DISPLAY_Init(const QZ_DISPLAY_InitParams_t* pstInit);
QZ_U32 QZ_DEMO_DISPLAY_DeInit(void);
QZ_U32 QZ_DEMO_DISPLAY_Open(QZ_U32 u32DispIndex, QZ_HANDLE* phDisp);
QZ_U32 QZ_DEMO_DISPLAY_Close(QZ_HANDLE hDisp);
QZ_U32 QZ_DEMO_DISPLAY_OpenWindowHandle(QZ_U32 u32WinIndex, QZ_HANDLE hDisp, QZ_HANDLE* phWin);
QZ_U32 QZ_DEMO_DISPLAY_CloseWindowHandle(QZ_HANDLE hWin);
QZ_U32 QZ_DEMO_DISPLAY_ConnectWindowInput(QZ_HANDLE hInput, QZ_HANDLE hWin);
QZ_U32 QZ_DEMO_DISPLAY_DisconnectWindowInput(QZ_HANDLE hWin);
QZ_U32 QZ_DEMO_DISPLAY_GetDisplayHandle(QZ_U32 u32DispIndex, QZ_HANDLE* phDisp);
QZ_U32 QZ_DEMO_DISPLAY_GetWindowhandle(QZ_U32 u32WinIndex, QZ_HANDLE hDisp, QZ_HANDLE* phWin);
QZ_U32 QZ_DEMO_DISPLAY_Dup(QZ_HANDLE hHandle, QZ_HANDLE* phNew);
QZ_U32 QZ_DEMO_DISPLAY_CloseWindow(void);
QZ_U32 QZ_DEMO_DISPLAY_EnableWindow(QZ_HANDLE hWin);
QZ_U32 QZ_DEMO_DISPLAY_DisabelWindow(QZ_HANDLE hWin);
QZ_U32 QZ_DEMO_DISPLAY_EnableMute(QZ_HANDLE hWin, QZ_U32 u32MuteKind);
QZ_U32 QZ_DEMO_DISPLAY_DisableMute(QZ_HANDLE hWin, QZ_U32 u32MuteKind);
QZ_U32 QZ_DEMO_DISPLAY_MuteColor(QZ_HANDLE hWin, QZ_U32 u32R, QZ_U32 u32G, QZ_U32 u32B);
QZ_U32 QZ_DEMO_DISPLAY_GetMuteStatus(QZ_HANDLE hWin, QZ_U32* pu32MuteFlags, QZ_DISPLAY_Color_t* pstColor);
QZ_U32 QZ_DEMO_DISPLAY_UpdateWindowInputRect(QZ_HANDLE hWin, const QZ_DISPLAY_Rect_t* pstRect);
QZ_U32 QZ_DEMO_DISPLAY_UpdateWindowOutputRect(QZ_HANDLE hWin, const QZ_DISPLAY_Rect_t* pstRect);
QZ_U32 QZ_DEMO_DISPLAY_GetWindowInputRect(QZ_HANDLE hWin, QZ_DISPLAY_Rect_t* pstRect);
QZ_U32 QZ_DEMO_DISPLAY_GetWindowOutputRect(QZ_HANDLE hWin, QZ_DISPLAY_Rect_t* pstRect);
QZ_U32 QZ_DEMO_DISPLAY_UpdatePointToPoint(QZ_HANDLE hWin, QZ_U32 bEnable);
QZ_U32 QZ_DEMO_DISPLAY_UpdatePanorama(QZ_HANDLE hWin, QZ_U32 bEnable);
QZ_U32 QZ_DEMO_DISPLAY_ApplyWindowRect(QZ_HANDLE hWin, const QZ_DISPLAY_Rect_t* pstIn, const QZ_DISPLAY_Rect_t* pstOut);
QZ_U32 QZ_DEMO_DISPLAY_ApplyWindowRect2(QZ_HANDLE hWin);
QZ_U32 QZ_DEMO_DISPLAY_FreezeWindow(QZ_HANDLE hWin);
QZ_U32 QZ_DEMO_DISPLAY_UnFreezeWindow(QZ_HANDLE hWin);
QZ_U32 QZ_DEMO_DISPLAY_SetDisplayColor(QZ_HANDLE hDisp, const QZ_DISPLAY_Color_t* pstColor);
QZ_U32 QZ_DEMO_DISPLAY_GetDisplayColor(QZ_HANDLE hDisp);
QZ_U32 QZ_DEMO_DISPLAY_SetWindowAlpha(QZ_HANDLE hWin, QZ_U32 u32Alpha);
QZ_U32 QZ_DEMO_DISPLAY_GetWindowAlpha(QZ_HANDLE hWin, QZ_U32* pu32Alpha);
QZ_U32 QZ_DEMO_DISPLAY_SetWindowZOrder(QZ_HANDLE hWin, QZ_U32 u32Order);
QZ_U32 QZ_DEMO_DISPLAY_GetWindowZOrder(QZ_HANDLE hWin, QZ_U32* pu32Order);
QZ_U32 QZ_DEMO_DISPLAY_GetWindowEnableStatus(QZ_HANDLE hWin, QZ_U32* pu32Status);
QZ_U32 QZ_DEMO_DISPLAY_SetOutputTiming(QZ_HANDLE hDisp, QZ_U32 u32Timing);
QZ_U32 QZ_DEMO_DISPLAY_GetOutputTiming(QZ_HANDLE hDisp);
QZ_U32 QZ_DEMO_DISPLAY_SetAttr(QZ_HANDLE hDisp, QZ_U32 u32Attr, const QZ_U32* pu32Value);
QZ_U32 QZ_DEMO_DISPLAY_GetAttr(QZ_HANDLE hDisp, QZ_U32 u32Attr);
QZ_U32 QZ_DEMO_DISPLAY_GetPixelShift(QZ_HANDLE hDisp);
QZ_U32 QZ_DEMO_DISPLAY_SetPixelShift(QZ_HANDLE hDisp, QZ_U32 u32X, QZ_U32 u32Y);
QZ_U32 QZ_DEMO_DISPLAY_GetCaps(QZ_U32 u32DispIndex, QZ_DISPLAY_Caps_t* pstCaps);
QZ_U32 QZ_DEMO_DISPLAY_GenerateTestPattern(QZ_HANDLE hHandle, QZ_U32 u32Mode, const void* pParams);
QZ_U32 QZ_DEMO_DISPLAY_GetWindowAttr(QZ_HANDLE hWin, QZ_U32 u32Attr);

// ---------------------------------------------------------------- picture quality (1 pass, 0 fail)
extern const QZ_U32 _au32DynamicContrastCurve[QZ_DISPLAY_DC_CURVE_POINTS];
// 256 entries of 12 bits take 256 * 12 / 8 = 384 bytes, so the last two of the 386 bytes lie
// beyond the packed entries.
extern const QZ_U8 au8NormalGammaR[386];
extern const QZ_U8 au8NormalGammaG[386];
extern const QZ_U8 au8NormalGammaB[386];
// Unpacked entries run from 0 to 4095 and so need 16 bits each. Unlike the packed tables these are
// writable.
extern QZ_U16 tNormalGammaR[QZ_DISPLAY_GAMMA_ENTRIES];
extern QZ_U16 tNormalGammaG[QZ_DISPLAY_GAMMA_ENTRIES];
extern QZ_U16 tNormalGammaB[QZ_DISPLAY_GAMMA_ENTRIES];
// Three bytes carry two 12-bit entries; 384 bytes give 256 entries.
void gammaU8toU16(const QZ_U8* pu8Packed, QZ_U16* pu16Table);

QZ_U32 QZ_DEMO_DISPLAY_SetPictureMode(QZ_HANDLE hWin, QZ_U32 u32Mode, const QZ_DISPLAY_PictureModeParams_t* pst);
QZ_U32 QZ_DEMO_DISPLAY_GetPictureMode(QZ_HANDLE hWin, QZ_DISPLAY_PictureModeParams_t* pst);
// The aspect walk calls this after applying panorama or point to point and ignores the result.
QZ_U32 QZ_DEMO_DISPLAY_SetWindowPictureMode(QZ_HANDLE hWin);
QZ_U32 QZ_DEMO_DISPLAY_GetPQStatus(QZ_HANDLE hWin);
QZ_U32 QZ_DEMO_DISPLAY_EnableXVYCC(QZ_HANDLE hWin, QZ_U32 u32Format);
QZ_U32 QZ_DEMO_DISPLAY_DisableXVYCC(QZ_HANDLE hWin);
QZ_U32 QZ_DEMO_DISPLAY_GetMotion(QZ_HANDLE hWin);
QZ_U32 QZ_DEMO_DISPLAY_EnableFilmMode(QZ_HANDLE hWin);
QZ_U32 QZ_DEMO_DISPLAY_DisableFilmMode(QZ_HANDLE hWin);
QZ_U32 QZ_DEMO_DISPLAY_SetMPEGNR(QZ_HANDLE hWin, QZ_U32 bEnable, QZ_U32 u32Level);
QZ_U32 QZ_DEMO_DISPLAY_SetColorTemperature(QZ_HANDLE hWin, const QZ_DISPLAY_ColorTemperature_t* pst);
QZ_U32 QZ_DEMO_DISPLAY_GetColorTemperature(QZ_HANDLE hWin, QZ_DISPLAY_ColorTemperature_t* pst);
QZ_U32 QZ_DEMO_DISPLAY_SetDemoMode(QZ_HANDLE hWin, QZ_U32 u32Mode, const QZ_DISPLAY_DemoMode_t* pst);
QZ_U32 QZ_DEMO_DISPLAY_SetGAMMA(QZ_HANDLE hDisp, QZ_U32 u32GammaType);
QZ_U32 QZ_DEMO_DISPLAY_SetNR(QZ_HANDLE hWin, QZ_U32 bEnable, QZ_U32 u32Level);
QZ_U32 QZ_DEMO_DISPLAY_EnableGameMode(QZ_HANDLE hWin);
QZ_U32 QZ_DEMO_DISPLAY_DisableGameMode(QZ_HANDLE hWin);
QZ_U32 QZ_DEMO_DISPLAY_GetAverageLuma(QZ_HANDLE hWin, QZ_U32* pu32Luma);
QZ_U32 QZ_DEMO_DISPLAY_SetInputColorRange(QZ_HANDLE hWin, QZ_U32 eRange);
QZ_U32 QZ_DEMO_DISPLAY_SetDynamicContrastMode(QZ_HANDLE hWin, QZ_U32 eMode);
QZ_U32 QZ_DEMO_DISPLAY_SetDynamicContrastCurve(QZ_HANDLE hWin, const QZ_U32* pu32Curve);
QZ_U32 QZ_DEMO_DISPLAY_GetDynamicContrastCurve(QZ_HANDLE hWin, QZ_U32* pu32Curve);
QZ_U32 QZ_DEMO_DISPLAY_GetLumaHistogram(QZ_HANDLE hWin, QZ_U32 u32Type, QZ_U32* pu32Bins);
QZ_U32 QZ_DEMO_DISPLAY_SetPixelReportWindow(QZ_HANDLE hWin, QZ_U32 bEnable, const QZ_DISPLAY_PixelReportWindow_t* pst);
QZ_U32 QZ_DEMO_DISPLAY_GetPixelReport(QZ_HANDLE hWin, QZ_DISPLAY_PixelReport_t* pst);
QZ_U32 QZ_DEMO_DISPLAY_SetPQGRuleStatus(QZ_HANDLE hHandle, QZ_U32 u32Rule, QZ_U32 u32Status);
QZ_U32 QZ_DEMO_DISPLAY_LumaReportWindow(QZ_HANDLE hWin, const QZ_DISPLAY_Rect_t* pstRange);

// The test-pattern record of a pattern mode and value (its size; 0: no record).
QZ_U32 QZ_DEMO_DISPLAY_BuildTestPattern(QZ_U32 u32Mode, QZ_U8 u8Value, QZ_U8 au8Record[12]);

// ---------------------------------------------------------------- aspect ratio and geometry
void QZ_DEMO_DISPLAY_Fit43(QZ_DISPLAY_Rect_t* pstRect);
// Works in place on the size alone: the old position is dropped and replaced by the margins, so
// pass a rectangle that starts at the origin.
void QZ_DEMO_DISPLAY_ZoomCrop(QZ_DISPLAY_Rect_t* pstRect);
// Sets the output rectangle without an apply call of its own, while MoveWindow sets its rectangle
// and applies it.
QZ_U32 QZ_DEMO_DISPLAY_SetAspectRatio_4x3(QZ_HANDLE hWin);
QZ_U32 QZ_DEMO_DISPLAY_MoveWindow(QZ_HANDLE hWin);
// Blocks for about a second per mode, so about five seconds, and needs an installed window. It
// leaves the window at full size in 16:9 when it passes.
QZ_U32 QZ_DEMO_DISPLAY_SetAspectRatio(QZ_HANDLE hWin);
// The shorter walk: three modes and about three seconds, without panorama, point to point or noise
// reduction, and it leaves _bP2PMode as it was.
QZ_U32 QZ_DEMO_DISPLAY_SetAspectRatio_STB(QZ_HANDLE hWin);

// ---------------------------------------------------------------- the display demo's parameters
// The display and window the automatic test program puts up, and its rectangle. The record
// keeps the board's 120-byte layout; the fields sit on 32-bit steps.
typedef struct {
    QZ_U8 u8DispIndex;
    // Three bytes of padding after a one-byte field bring the next one to a multiple of 4, here
    // u8WinIndex at 4.
    QZ_U8 au8Reserved0[3];
    QZ_U8 u8WinIndex;
    QZ_U8 au8Reserved1[3];
    QZ_U16 u16X;
    // A 16-bit field needs two bytes of padding for the same step: u16X at 8, u16Y at 12, u16Width
    // at 16 and u16Height at 20.
    QZ_U16 u16Reserved2;
    QZ_U16 u16Y;
    QZ_U16 u16Reserved3;
    QZ_U16 u16Width;
    QZ_U16 u16Reserved4;
    QZ_U16 u16Height;
    QZ_U16 u16Reserved5;
    // The named fields and their padding end at byte 24, and 24 + 96 gives the 120 bytes. A field
    // added here must take its size out of this array.
    QZ_U8 au8Reserved6[96];
} QZ_DEMO_DISPLAY_Params_t;
// The build stops if a field change alters the size or moves one of the checked fields.
static_assert(sizeof(QZ_DEMO_DISPLAY_Params_t) == 120, "display demo parameters");
static_assert(offsetof(QZ_DEMO_DISPLAY_Params_t, u8WinIndex) == 4 && offsetof(QZ_DEMO_DISPLAY_Params_t, u16X) == 8 &&
                  offsetof(QZ_DEMO_DISPLAY_Params_t, u16Y) == 12 && offsetof(QZ_DEMO_DISPLAY_Params_t, u16Width) == 16 &&
                  offsetof(QZ_DEMO_DISPLAY_Params_t, u16Height) == 20,
              "display demo parameter offsets");
extern QZ_DEMO_DISPLAY_Params_t qz_demo_display;
// Source names by index: 0 "ycbcr", 1 "vga", 2 "hdmi", 3 "cvbs", 4 "svideo", 5 "scart",
// 6 "video", 7 "vop".
extern const char* const qz_demo_display_SourceType[8];
