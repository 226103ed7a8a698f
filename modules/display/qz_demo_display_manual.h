// The manual display environment and the manual display commands: a display and window put up
// by hand with one source, and the hand tools that act on them by the name "sub" or another.
#pragma once

#include "qz_demo_display.h"

// The globals in this header are only declared here. One source file has to define each of them,
// and a value written in one place is seen wherever it is read.
extern QZ_U8 _bVopSource;
extern QZ_U8 _bVideoSource;
extern QZ_HANDLE _hVdecHandle;
// Four text fields of ten bytes each. As C strings they hold at most nine characters plus the
// terminator, so a ten-character text leaves no room for the closing zero and lengths matter
// before a copy.
typedef struct {
    char acStandard[10];
    char acFrequency[10];
    char acParam1[10];
    char acParam2[10];
} QZ_DEMO_DISPLAY_TunerParams_t;
extern QZ_DEMO_DISPLAY_TunerParams_t TunerParams;
extern QZ_U32 _u32VideoPid, _u32PcrPid, _u32EncodeType;

// The four strings come without lengths, so each has to be zero-terminated.
QZ_U32 MANUAL_QZ_DISPLAY_SetVideoPara(const char* s1, const char* s2, const char* s3, const char* s4, QZ_U32 u32VideoPid,
                                      QZ_U32 u32PcrPid, QZ_U32 u32Codec);
// Position and size are 16 bits wide, so a larger number is cut on the way in: 65536 arrives as 0.
QZ_U32 MANUAL_QZ_DISPLAY_InstallEnv(QZ_U8 u8Disp, QZ_U8 u8Win, const char* pSource, QZ_U16 x, QZ_U16 y, QZ_U16 w, QZ_U16 h);
QZ_U32 MANUAL_QZ_DISPLAY_UninstallEnv(QZ_U8 u8Disp, QZ_U8 u8Win);

QZ_U32 MANUAL_QZ_DEMO_DISPLAY_SetDebugLevel(QZ_U8 u8Level);
// Takes a display index and no name, in line with QZ_DEMO_DISPLAY_GetCaps, which needs no open
// display handle.
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_GetCaps(QZ_U8 u8Disp);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_GetDisplayHandle(QZ_U8 u8Disp);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_GetWindowhandle(const char* pName, QZ_U8 u8Win);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_DupDisplayhandle(const char* pName);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_DupWindowhandle(const char* pName, QZ_U8 u8Unused);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_SetPictureMode(const char* pName, QZ_U32 u32Mode, QZ_U32 c, QZ_U32 s, QZ_U32 h, QZ_U32 b,
                                             QZ_U32 sh);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_SetDisplayColor(const char* pName, QZ_U32 r, QZ_U32 g, QZ_U32 b);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_SetWindowAlpha(const char* pName, QZ_U32 u32Alpha);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_SetWindowZOrder(const char* pName, QZ_U32 u32Order);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_EnableWindow(const char* pName);
// The spelling is part of the interface and is shared with QZ_DEMO_DISPLAY_DisabelWindow. Changing
// it means changing the callers as well.
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_DisabelWindow(const char* pName);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_EnableMute(const char* pName, QZ_U32 u32Kind);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_DisableMute(const char* pName, QZ_U32 u32Kind);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_MuteColor(const char* pName);
// Four zeros are a special case in the operation QZ_DEMO_DISPLAY_UpdateWindowInputRect, which then
// hands a null rectangle to the display call. The output rectangle follows the same rule.
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_UpdateWindowInputRect(const char* pName, QZ_U16 x, QZ_U16 y, QZ_U16 w, QZ_U16 h);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_UpdateWindowOutputRect(const char* pName, QZ_U16 x, QZ_U16 y, QZ_U16 w, QZ_U16 h);
// No rectangle is passed here, so new ones have to be given through the two update commands
// beforehand.
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_ApplyWindowRect(const char* pName);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_MoveWindow(const char* pName);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_EnableXVYCC(const char* pName, QZ_U8 u8Format);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_DisableXVYCC(const char* pName);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_SetAspectRatio(const char* pName);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_SetAspectRatio_STB(const char* pName);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_FreezeWindow(const char* pName);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_UnFreezeWindow(const char* pName);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_EnableFilmMode(const char* pName);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_DisableFilmMode(const char* pName);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_SetMPEGNR(const char* pName, QZ_U8 u8Enable, QZ_U8 u8Level);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_SetNR(const char* pName, QZ_U8 u8Enable, QZ_U8 u8Level);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_SetColorTemperature(const char* pName, QZ_U32 a1, QZ_U32 a2, QZ_U32 a3, QZ_U32 a4, QZ_U32 a5,
                                                  QZ_U32 a6);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_SetDemoMode(const char* pName, QZ_U8 u8Mode, QZ_U16 v0, QZ_U16 v1, QZ_U16 v2, QZ_U16 v3);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_SetGAMMA(const char* pName, QZ_U8 u8Type);
// QZ_DEMO_DISPLAY_SetAttr knows attributes 0 and 1. A higher number is reported as not supported,
// yet still counts as a pass.
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_SetAttr(const char* pName, QZ_U8 u8Attr, QZ_U32 u32Value);
// The offsets are unsigned here, but QZ_DEMO_DISPLAY_SetPixelShift casts them to signed, so a
// shift of -1 is passed as 0xFFFFFFFF.
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_SetPixelShift(const char* pName, QZ_U32 x, QZ_U32 y);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_EnableGameMode(const char* pName);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_DisableGameMode(const char* pName);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_GetLumaHistogram(const char* pName);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_SetDynamicContrastMode(const char* pName, QZ_U8 u8Mode);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_SetDynamicContrastCurve(const char* pName);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_SetPixelReportWindow(const char* pName, QZ_U8 u8Enable, QZ_U16 x, QZ_U16 y, QZ_U16 w,
                                                   QZ_U16 h, QZ_U16 u16Type, QZ_U32 u32Value);
QZ_U32 MANUAL_QZ_DEMO_RegisterDisplayCallback(const char* pName);
QZ_U32 MANUAL_QZ_DEMO_UnRegisterDisplayCallback(const char* pName);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_SetOutputTiming(const char* pName, QZ_U32 u32Timing);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_SetStb4K2K(const char* pName, QZ_U32 u32Timing, QZ_U32 u32HdmiTiming);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_SetInputColorRange(const char* pName, QZ_U8 u8Range);
// QZ_DEMO_DISPLAY_UpdatePointToPoint also calls QZ_DISPLAY_SetNR with zeros, whether the mode is
// being enabled or disabled, so an earlier SetNR setting does not survive it.
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_UpdatePointToPoint(const char* pName, QZ_U8 u8Enable);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_UpdatePanorama(const char* pName, QZ_U8 u8Enable);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_GenerateTestPattern(const char* pName, QZ_U8 u8Enable, QZ_U8 u8Mode);
// Two names are needed because the verification works on a display handle and a window handle
// together. With a nonzero dump flag it writes bitmaps instead of comparing, so that run has to
// come before the first comparison.
QZ_U32 MANUAL_QZ_DEMO_VerifyWinTestPattern(const char* pDispName, const char* pWinName, QZ_U8 u8Dump);
QZ_U32 MANUAL_QZ_DEMO_SetHdrMetadata(const char* pName, QZ_U8 a2, QZ_U8 a3, QZ_U8 a4, QZ_U8 a5);
QZ_U32 MANUAL_QZ_DEMO_SetHdrLevel(const char* pName, QZ_U8 u8Value, QZ_U8 u8Level);
QZ_U32 MANUAL_QZ_DEMO_GetHdrStatus(const char* pName);

// Without a console command.
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_GetPictureMode(const char* pName);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_GetDisplayColor(const char* pName);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_GetWindowAlpha(const char* pName);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_GetWindowZOrder(const char* pName);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_GetWindowEnableStatus(const char* pName);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_GetMuteStatus(const char* pName);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_GetWindowInputRect(const char* pName);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_GetWindowOutputRect(const char* pName);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_GetPQStatus(const char* pName);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_GetMotion(const char* pName);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_GetColorTemperature(const char* pName);
// The name is spelled without the P, and callers have to use it exactly so.
QZ_U32 MANUAL_QZ_DEMO_DISLAY_GetOutputTiming(const char* pName);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_GetAttr(const char* pName, QZ_U8 u8Attr);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_GetPixelShift(const char* pName);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_GetAverageLuma(const char* pName);
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_GetDynamicContrastCurve(const char* pName);
// QZ_DEMO_DISPLAY_GetWindowAttr queries three attributes. For another number it checks the handle
// and passes without asking the display.
QZ_U32 MANUAL_QZ_DEMO_DISPLAY_GetWindowAttr(const char* pName, QZ_U32 u32Attr);

// ---------------------------------------------------------------- test-pattern verification
extern QZ_S32 _gs32CapSemaphoreId;
// 1 when all ten timings passed.
QZ_U32 QZ_DEMO_DISPLAY_VerifyWinTestPattern(QZ_HANDLE hDisp, QZ_HANDLE hWin, QZ_U8 u8Dump);
