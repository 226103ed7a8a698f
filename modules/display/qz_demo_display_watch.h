// Overscan tables and the signal watch of the manual display environment.
#pragma once

#include "qz_demo_display.h"
#include "qz_extin.h"

// Filled from an overscan table row and turned into pixels by GetOverScanInfo.
typedef struct {
    QZ_U16 u16Left, u16Right, u16Up, u16Down;  // per mille
    QZ_U8 bCustomised;
} QZ_DEMO_DISPLAY_CropInfo_t;

// Indexed by the window index masked to 0 or 1.
extern std::atomic<QZ_U8> bDisplayWatchSignalExit[2];
extern pthread_t pthrDisplayWatchSignal[2];
extern std::atomic<QZ_U32> _eInputSrc;

// Both return a table row; u16VFreq is in tenths of a hertz, so 59.94 Hz is passed as 599.
QZ_U32 HDMI_ResolutionRemapping(QZ_U16 u16Width, QZ_U16 u16Height, QZ_U8 bInterlace, QZ_U16 u16VFreq);
QZ_U32 YpbprResolutionRemapping(QZ_U16 u16Width, QZ_U16 u16Height, QZ_U8 bInterlace, QZ_U16 u16VFreq);
// Outputs are per mille; a column of 64 or more gives zeros.
void GetCropInfoFromHDMIOverScanTable(QZ_U16* pL, QZ_U16* pR, QZ_U16* pU, QZ_U16* pD,
                                      const QZ_EXTIN_VideoFormat_t* pstFormat, QZ_U32 u32Column);
void GetCropInfoFromYpbprOverScanTable(QZ_U16* pL, QZ_U16* pR, QZ_U16* pU, QZ_U16* pD,
                                       const QZ_EXTIN_VideoFormat_t* pstFormat, QZ_U32 u32Column);
// Changes pstRect in place.
void GetOverScanInfo(QZ_DISPLAY_Rect_t* pstRect, QZ_DEMO_DISPLAY_CropInfo_t stCrop);
// Pair with Destroy for the same window index.
QZ_U32 CreateThreadDispWatchSignal(QZ_DEMO_DISPLAY_WatchSignalArg_t* pArg);
QZ_U32 DestroyThreadDispWatchSignal(QZ_DEMO_DISPLAY_WatchSignalArg_t* pArg);
void* DispWatchSignal(void* pArg);
