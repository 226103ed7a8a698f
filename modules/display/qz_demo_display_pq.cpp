// Picture-quality flows: picture mode, colour temperature, noise reduction, film, game and demo
// modes, xvYCC, gamma, colour range, dynamic contrast, and the luma and pixel reports.
#include <unistd.h>

#include "qz_demo_display.h"
#include "qz_demo_display_flow.h"

// Each flow hands its handle, the API call and sometimes a follow-up, such as a report or a flag
// update, to OP_H, OP_H_PRINT or run_op, and returns what comes back. Gamma does work of its own
// first, unpacking byte tables into global 16-bit tables that the API call then points at. The
// state kept between calls is small: the xvYCC and game-mode flags and the last noise-reduction
// setting. The sixteen rising points here have the form that the dynamic contrast curve flow
// takes.
const QZ_U32 _au32DynamicContrastCurve[QZ_DISPLAY_DC_CURVE_POINTS] = {4,   11,  24,  40,  60,  85,  110, 134,
                                                                       151, 165, 177, 188, 200, 215, 231, 247};

// The normal gamma curve, 12-bit entries rising from 0 to 4080, packed three bytes to two
// entries (the last two bytes are padding).
#define NORMAL_GAMMA_BYTES \
    0x80, 0x00, 0x01, 0x80, 0x03, 0x04, 0x91, 0x06, 0x07, 0x91, 0x09, 0x0A, 0x0D, 0x0B, 0x0D, 0x74, \
    0x0E, 0x0F, 0xFB, 0x10, 0x11, 0x62, 0x13, 0x14, 0xD9, 0x15, 0x16, 0x41, 0x18, 0x19, 0xB8, 0x1A, \
    0x1B, 0x2F, 0x1C, 0x1E, 0xA6, 0x1F, 0x20, 0x1D, 0x21, 0x23, 0x84, 0x24, 0x25, 0xFC, 0x26, 0x27, \
    0x63, 0x29, 0x2A, 0xEA, 0x2B, 0x2C, 0x51, 0x2E, 0x2F, 0xC8, 0x30, 0x31, 0x30, 0x33, 0x34, 0xA7, \
    0x35, 0x36, 0x2E, 0x37, 0x39, 0x95, 0x3A, 0x3B, 0x0C, 0x3C, 0x3E, 0x73, 0x3F, 0x40, 0xEB, 0x41, \
    0x42, 0x52, 0x44, 0x45, 0xD9, 0x46, 0x47, 0x40, 0x49, 0x4A, 0xB7, 0x4B, 0x4C, 0x2F, 0x4D, 0x4F, \
    0x96, 0x50, 0x51, 0x1D, 0x52, 0x54, 0x84, 0x55, 0x56, 0xFB, 0x57, 0x58, 0x63, 0x5A, 0x5B, 0xDA, \
    0x5C, 0x5D, 0x51, 0x5F, 0x60, 0xC8, 0x61, 0x62, 0x3F, 0x63, 0x65, 0xA6, 0x66, 0x67, 0x1E, 0x68, \
    0x6A, 0x85, 0x6B, 0x6C, 0x0C, 0x6D, 0x6F, 0x73, 0x70, 0x71, 0xEA, 0x72, 0x73, 0x52, 0x75, 0x76, \
    0xC9, 0x77, 0x78, 0x40, 0x7A, 0x7B, 0xB7, 0x7C, 0x7D, 0x2E, 0x7E, 0x80, 0x96, 0x81, 0x82, 0x0D, \
    0x83, 0x85, 0x74, 0x86, 0x87, 0xFB, 0x88, 0x89, 0x62, 0x8B, 0x8C, 0xD9, 0x8D, 0x8E, 0x41, 0x90, \
    0x91, 0xB8, 0x92, 0x93, 0xFF, 0x94, 0x95, 0xEF, 0x96, 0x97, 0xDE, 0x98, 0x99, 0xCD, 0x9A, 0x9B, \
    0x59, 0x9C, 0x9D, 0xE2, 0x9E, 0x9E, 0x7B, 0x9F, 0xA0, 0x14, 0xA1, 0xA2, 0xAD, 0xA2, 0xA3, 0x36, \
    0xA4, 0xA5, 0xC0, 0xA6, 0xA6, 0x59, 0xA7, 0xA8, 0xE2, 0xA9, 0xA9, 0x8B, 0xAA, 0xAB, 0x14, 0xAC, \
    0xAD, 0xAD, 0xAD, 0xAE, 0x36, 0xAF, 0xB0, 0xC0, 0xB1, 0xB1, 0x59, 0xB2, 0xB3, 0xF2, 0xB4, 0xB4, \
    0x8B, 0xB5, 0xB6, 0x14, 0xB7, 0xB8, 0xAD, 0xB8, 0xB9, 0x37, 0xBA, 0xBB, 0xC0, 0xBC, 0xBC, 0x59, \
    0xBD, 0xBE, 0xF2, 0xBF, 0xBF, 0x8B, 0xC0, 0xC1, 0x14, 0xC2, 0xC3, 0xAE, 0xC3, 0xC4, 0x37, 0xC5, \
    0xC6, 0xC0, 0xC7, 0xC7, 0x69, 0xC8, 0xC9, 0xF2, 0xCA, 0xCA, 0x8B, 0xCB, 0xCC, 0x14, 0xCD, 0xCE, \
    0xAE, 0xCE, 0xCF, 0x37, 0xD0, 0xD1, 0xC0, 0xD2, 0xD2, 0x69, 0xD3, 0xD4, 0xF2, 0xD5, 0xD5, 0x8B, \
    0xD6, 0xD7, 0x15, 0xD8, 0xD9, 0xAE, 0xD9, 0xDA, 0x37, 0xDB, 0xDC, 0xD0, 0xDD, 0xDD, 0x69, 0xDE, \
    0xDF, 0xF2, 0xE0, 0xE0, 0x8B, 0xE1, 0xE2, 0x15, 0xE3, 0xE4, 0xAE, 0xE4, 0xE5, 0x47, 0xE6, 0xE7, \
    0xD0, 0xE8, 0xE8, 0x69, 0xE9, 0xEA, 0xF2, 0xEB, 0xEB, 0x8C, 0xEC, 0xED, 0x15, 0xEE, 0xEF, 0xAE, \
    0xEF, 0xF0, 0x47, 0xF1, 0xF2, 0xD0, 0xF3, 0xF3, 0x69, 0xF4, 0xF5, 0xF3, 0xF6, 0xF6, 0x8C, 0xF7, \
    0xF8, 0x15, 0xF9, 0xFA, 0x7E, 0xFA, 0xFB, 0xA1, 0xFC, 0xFC, 0xD4, 0xFD, 0xFD, 0x06, 0xFE, 0xFF, \
    0x00, 0x00, \

// 386 bytes are 128 groups of three, 384 bytes giving 256 entries, plus the two padding bytes. The
// three channels share one macro, so a change to the bytes changes red, green and blue together.
const QZ_U8 au8NormalGammaR[386] = {NORMAL_GAMMA_BYTES};
const QZ_U8 au8NormalGammaG[386] = {NORMAL_GAMMA_BYTES};
const QZ_U8 au8NormalGammaB[386] = {NORMAL_GAMMA_BYTES};
// Zero until SetGAMMA first runs with a valid handle. They are globals rather than locals, so the
// pointers placed in the gamma setting still refer to live storage after the flow returns.
QZ_U16 tNormalGammaR[QZ_DISPLAY_GAMMA_ENTRIES];
QZ_U16 tNormalGammaG[QZ_DISPLAY_GAMMA_ENTRIES];
QZ_U16 tNormalGammaB[QZ_DISPLAY_GAMMA_ENTRIES];

// Reads 3 * (QZ_DISPLAY_GAMMA_ENTRIES / 2) bytes from p and writes two entries per group, so p
// must hold that many bytes and the entry count must be even for the last entry to be written.
void gammaU8toU16(const QZ_U8* p, QZ_U16* t) {
    for (int i = 0; i < QZ_DISPLAY_GAMMA_ENTRIES / 2; ++i) {
        QZ_U8 b0 = p[3 * i], b1 = p[3 * i + 1], b2 = p[3 * i + 2];
        // The first byte of a group carries the low four bits of both entries: its low nibble
        // belongs to the even entry, its high nibble to the odd one. The bytes 0x21, 0x43, 0x65
        // give 0x431 and 0x652, so no result exceeds 0xFFF.
        t[2 * i] = static_cast<QZ_U16>((b0 & 0x0F) | (b1 << 4));
        t[2 * i + 1] = static_cast<QZ_U16>((b0 >> 4) | (b2 << 4));
    }
}

QZ_U32 QZ_DEMO_DISPLAY_SetPictureMode(QZ_HANDLE hWin, QZ_U32 u32Mode, const QZ_DISPLAY_PictureModeParams_t* pst) {
    // The follow-up blocks the calling thread for one second, so a series of mode changes runs at
    // that pace.
    return OP_H_PRINT(hWin, QZ_DISPLAY_SetWindowPictureMode(hWin, u32Mode, pst), sleep(1));
}

QZ_U32 QZ_DEMO_DISPLAY_GetPictureMode(QZ_HANDLE hWin, QZ_DISPLAY_PictureModeParams_t* pst) {
    // A valid handle with no record to fill ends here with 1, before the API call and the print
    // that reads pst. An invalid handle passes this test whatever pst is and is left to
    // OP_H_PRINT.
    if (hWin != QZ_INVALID_HANDLE && !pst) return 1;
    return OP_H_PRINT(hWin, QZ_DISPLAY_GetWindowPictureMode(hWin, pst), {
        std::printf("GetPictureMode u32Contrast=%u,u32Saturation=%u,u32Hue=%u,u32Brightness=%u,u32Sharpness=%u\n",
                    pst->u32Contrast, pst->u32Saturation, pst->u32Hue, pst->u32Brightness, pst->u32Sharpness);
        sleep(1);
    });
}

QZ_U32 QZ_DEMO_DISPLAY_SetWindowPictureMode(QZ_HANDLE hWin) {
    // Value-initialising clears whatever fields are not set below, and u16Size tells the API how
    // large a record it receives.
    QZ_DISPLAY_PictureModeParams_t p{};
    p.u16Size = sizeof p;
    p.u32Contrast = 128;
    p.u32Saturation = 128;
    p.u32Hue = 50;
    p.u32Brightness = 128;
    p.u32Sharpness = 26;
    // Sends the fixed values above with mode 31. Callers who want their own mode and values use
    // SetPictureMode instead.
    return OP_H(hWin, QZ_DISPLAY_SetWindowPictureMode(hWin, 31, &p));
}

QZ_U32 QZ_DEMO_DISPLAY_GetPQStatus(QZ_HANDLE hWin) {
    QZ_DISPLAY_PQStatus_t s{};
    // The size is kept in an 8-bit field, so the status record has to stay below 256 bytes for
    // sizeof to fit.
    s.u8Size = sizeof s;
    return OP_H_PRINT(hWin, QZ_DISPLAY_GetPQStatus(hWin, &s), {
        std::printf("\n   QZ_DEMO_DISPLAY_GetPQStatus    :    stPQStatus.bGameModeEnable = %d", s.bGameModeEnable);
        std::printf("\n   QZ_DEMO_DISPLAY_GetPQStatus    :    stPQStatus.bNREnable = %d", s.bNREnable);
        std::printf("\n   QZ_DEMO_DISPLAY_GetPQStatus    :    stPQStatus.eColorRange = %d", static_cast<int>(s.eColorRange));
        std::printf("\n   QZ_DEMO_DISPLAY_GetPQStatus    :    stPQStatus.eDCType = %d", static_cast<int>(s.eDCType));
    });
}

QZ_U32 QZ_DEMO_DISPLAY_EnableXVYCC(QZ_HANDLE hWin, QZ_U32 u32Format) {
    // The flag is set in the follow-up, next to the call it reflects. It records only that xvYCC
    // is on; the format is not kept.
    return OP_H_PRINT(hWin, QZ_DISPLAY_EnableXVYCC(hWin, u32Format), bEnableXVYCC = 1);
}
QZ_U32 QZ_DEMO_DISPLAY_DisableXVYCC(QZ_HANDLE hWin) {
    return OP_H_PRINT(hWin, QZ_DISPLAY_DisableXVYCC(hWin), bEnableXVYCC = 0);
}

QZ_U32 QZ_DEMO_DISPLAY_GetMotion(QZ_HANDLE hWin) {
    // Starting from 0 gives the report a defined value even if the call leaves m unwritten.
    QZ_U32 m = 0;
    return OP_H_PRINT(hWin, QZ_DISPLAY_GetMotion(hWin, &m),
                      std::printf("\n  QZ_DEMO_DISPLAY_GetMotion   :   u32Motion = 0x%x\n", m));
}

// Unlike game mode and xvYCC, film mode leaves no flag behind, so its current state cannot be read
// from this module's variables.
QZ_U32 QZ_DEMO_DISPLAY_EnableFilmMode(QZ_HANDLE hWin) { return OP_H(hWin, QZ_DISPLAY_EnableFilmMode(hWin)); }
QZ_U32 QZ_DEMO_DISPLAY_DisableFilmMode(QZ_HANDLE hWin) { return OP_H(hWin, QZ_DISPLAY_DisableFilmMode(hWin)); }
QZ_U32 QZ_DEMO_DISPLAY_SetMPEGNR(QZ_HANDLE hWin, QZ_U32 bEnable, QZ_U32 u32Level) {
    // The setting goes to the API only; the _u8Nr variables belong to SetNR and are not touched
    // here.
    return OP_H(hWin, QZ_DISPLAY_SetMPEGNR(hWin, bEnable, u32Level));
}

QZ_U32 QZ_DEMO_DISPLAY_SetColorTemperature(QZ_HANDLE hWin, const QZ_DISPLAY_ColorTemperature_t* pst) {
    return OP_H(hWin, QZ_DISPLAY_SetWindowColorTemperature(hWin, pst));
}
QZ_U32 QZ_DEMO_DISPLAY_GetColorTemperature(QZ_HANDLE hWin, QZ_DISPLAY_ColorTemperature_t* pst) {
    // Same rule as GetPictureMode: 1 for a valid handle without a record, because the report reads
    // six values through pst.
    if (hWin != QZ_INVALID_HANDLE && !pst) return 1;
    return OP_H_PRINT(hWin, QZ_DISPLAY_GetWindowColorTemperature(hWin, pst),
                      std::printf("getColorTemperature: 0x%x 0x%x 0x%x 0x%x 0x%x 0x%x\n", pst->u32Value[0],
                                  pst->u32Value[1], pst->u32Value[2], pst->u32Value[3], pst->u32Value[4],
                                  pst->u32Value[5]));
}

QZ_U32 QZ_DEMO_DISPLAY_SetDemoMode(QZ_HANDLE hWin, QZ_U32 u32Mode, const QZ_DISPLAY_DemoMode_t* pst) {
    return OP_H(hWin, QZ_DISPLAY_SetDemoMode(hWin, u32Mode, pst));
}

QZ_U32 QZ_DEMO_DISPLAY_SetGAMMA(QZ_HANDLE hDisp, QZ_U32 u32GammaType) {
    // The invalid handle is answered here with the null line and 0, before the unpacking, so the
    // global tables stay as they were.
    if (hDisp == QZ_INVALID_HANDLE) {
        qz_demo_display_flow::null_line(__FUNCTION__);
        return 0;
    }
    // The tables are filled again on each call, which also undoes any change made to them since
    // the last one. This must come before the API call, which reads them through g.
    gammaU8toU16(au8NormalGammaR, tNormalGammaR);
    gammaU8toU16(au8NormalGammaG, tNormalGammaG);
    gammaU8toU16(au8NormalGammaB, tNormalGammaB);
    // g lives on the stack and holds only pointers to the three global tables, in the order red,
    // green, blue.
    QZ_DISPLAY_GammaSetting_t g{0, 1, tNormalGammaR, tNormalGammaG, tNormalGammaB};
    return OP_H(hDisp, QZ_DISPLAY_SetGAMMA(hDisp, u32GammaType, &g));
}

QZ_U32 QZ_DEMO_DISPLAY_SetNR(QZ_HANDLE hWin, QZ_U32 bEnable, QZ_U32 u32Level) {
    return OP_H_PRINT(hWin, QZ_DISPLAY_SetNR(hWin, bEnable, u32Level), {
        _u8NrEnable = static_cast<QZ_U8>(bEnable);
        _u8NrLevel = static_cast<QZ_U8>(u32Level);
    });
}

QZ_U32 QZ_DEMO_DISPLAY_EnableGameMode(QZ_HANDLE hWin) {
    // Sets the shared bIsGameMode flag that DisableGameMode clears, so both directions should go
    // through this pair to keep the flag in step with the window.
    return OP_H_PRINT(hWin, QZ_DISPLAY_EnableGameMode(hWin), bIsGameMode = 1);
}
QZ_U32 QZ_DEMO_DISPLAY_DisableGameMode(QZ_HANDLE hWin) {
    return OP_H_PRINT(hWin, QZ_DISPLAY_DisableGameMode(hWin), bIsGameMode = 0);
}

// No handle test: the API answers for the invalid handle itself.
QZ_U32 QZ_DEMO_DISPLAY_GetAverageLuma(QZ_HANDLE hWin, QZ_U32* pu32Luma) {
    // The pointer is tested first because both the API call and the report below use it.
    if (!pu32Luma) return 1;
    // Calls run_op directly to pass false for the handle test. The report ignores the result code
    // it is given and prints the value behind the caller's pointer.
    return qz_demo_display_flow::run_op(
        __FUNCTION__, __LINE__, false, hWin, [&] { return QZ_DISPLAY_GetAverageLuma(hWin, pu32Luma); },
        [&](QZ_RESULT) { std::printf("AverageLuma = 0x%x\n", *pu32Luma); });
}

QZ_U32 QZ_DEMO_DISPLAY_SetInputColorRange(QZ_HANDLE hWin, QZ_U32 eRange) {
    return OP_H(hWin, QZ_DISPLAY_SetInputColorRange(hWin, eRange));
}
QZ_U32 QZ_DEMO_DISPLAY_SetDynamicContrastMode(QZ_HANDLE hWin, QZ_U32 eMode) {
    return OP_H(hWin, QZ_DISPLAY_SetDynamicContrastMode(hWin, eMode));
}
QZ_U32 QZ_DEMO_DISPLAY_SetDynamicContrastCurve(QZ_HANDLE hWin, const QZ_U32* pu32Curve) {
    // pu32Curve should point to QZ_DISPLAY_DC_CURVE_POINTS words, the length of the default curve
    // at the top.
    return OP_H(hWin, QZ_DISPLAY_SetDynamicContrastCurve(hWin, pu32Curve));
}
QZ_U32 QZ_DEMO_DISPLAY_GetDynamicContrastCurve(QZ_HANDLE hWin, QZ_U32* pu32Curve) {
    // The report reads QZ_DISPLAY_DC_CURVE_POINTS words back, so the caller's buffer must have at
    // least that length.
    return OP_H_PRINT(hWin, QZ_DISPLAY_GetDynamicContrastCurve(hWin, pu32Curve), {
        for (int i = 0; i < QZ_DISPLAY_DC_CURVE_POINTS; ++i)
            std::printf("GetDynamicContrastCurve[%d] = 0x%x\n", i, pu32Curve[i]);
    });
}

QZ_U32 QZ_DEMO_DISPLAY_GetLumaHistogram(QZ_HANDLE hWin, QZ_U32 u32Type, QZ_U32* pu32Bins) {
    // pu32Bins needs room for QZ_DISPLAY_LUMA_HISTOGRAM_BINS words, since the report walks through
    // that many.
    return OP_H_PRINT(hWin, QZ_DISPLAY_GetLumaHistogram(hWin, u32Type, pu32Bins), {
        std::printf("%s %d: Get Luma Histogram \n", flow_name, __LINE__);
        for (int i = 0; i < QZ_DISPLAY_LUMA_HISTOGRAM_BINS; ++i) std::printf("LumaHistogram[%d] = 0x%x\n", i, pu32Bins[i]);
    });
}

QZ_U32 QZ_DEMO_DISPLAY_SetPixelReportWindow(QZ_HANDLE hWin, QZ_U32 bEnable, const QZ_DISPLAY_PixelReportWindow_t* pst) {
    // The follow-up only prompts the user; the values themselves are fetched by a separate
    // GetPixelReport call.
    return OP_H_PRINT(hWin, QZ_DISPLAY_SetPixelReportWindow(hWin, bEnable, pst),
                      std::printf("Then You can get the pixel info by inputting the CMD: getpixelreport "));
}

QZ_U32 QZ_DEMO_DISPLAY_GetPixelReport(QZ_HANDLE hWin, QZ_DISPLAY_PixelReport_t* pst) {
    // Printed before the API is asked, so this text appears even when the call then fails. It is
    // left out for the invalid handle.
    if (hWin != QZ_INVALID_HANDLE) std::printf("Then Get the pixel report of the window: ");
    return OP_H_PRINT(hWin, QZ_DISPLAY_GetPixelReport(hWin, pst),
                      std::printf("u32BCbMax=0x%x\n u32BCbMin=0x%x\n u32GYMax=0x%x\n u32GYMin=0x%x\n u32RCrMax=0x%x\n "
                                  "u32RCrMin=0x%x\n u32BCbSum=0x%x\n u32GYSum=0x%x\n u32RCrSum=0x%x\n",
                                  pst->u32BCbMax, pst->u32BCbMin, pst->u32GYMax, pst->u32GYMin, pst->u32RCrMax,
                                  pst->u32RCrMin, pst->u32BCbSum, pst->u32GYSum, pst->u32RCrSum));
}

QZ_U32 QZ_DEMO_DISPLAY_SetPQGRuleStatus(QZ_HANDLE hHandle, QZ_U32 u32Rule, QZ_U32 u32Status) {
    return OP_H_PRINT(hHandle, QZ_DISPLAY_SetPQGRuleStatus(hHandle, u32Rule, u32Status),
                      std::printf("%s %d: SetPQGRuleStatus \n", flow_name, __LINE__));
}

QZ_U32 QZ_DEMO_DISPLAY_LumaReportWindow(QZ_HANDLE hWin, const QZ_DISPLAY_Rect_t* pstRange) {
    // Only sets the range; the luma value is read separately with GetAverageLuma.
    return OP_H(hWin, QZ_DISPLAY_LumaReportWindow(hWin, pstRange));
}
