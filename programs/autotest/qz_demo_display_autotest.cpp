// The display step of the automatic test run: the test-pattern check on the pattern
// generator, then the picture settings on a window fed from the VGA input. Each flow prints
// its own verdict; only the second install decides anything.
#include <unistd.h>

#include <cstring>

#include "display/qz_demo_display.h"
#include "display/qz_demo_display_manual.h"
#include "qz_demo_autotest.h"

// Both flows use the same display, window and rectangle, copied once from qz_demo_display. The
// closing uninstall runs whether or not the second install succeeded, and its result is the return
// value.
QZ_U32 Auto_Test_Display_main(void) {
    const QZ_U8 D = qz_demo_display.u8DispIndex, W = qz_demo_display.u8WinIndex;
    const QZ_U16 x = qz_demo_display.u16X, y = qz_demo_display.u16Y;
    const QZ_U16 w = qz_demo_display.u16Width, h = qz_demo_display.u16Height;
    QZ_HANDLE hDisp = QZ_INVALID_HANDLE, hWin = QZ_INVALID_HANDLE;

    (void)MANUAL_QZ_DISPLAY_InstallEnv(D, W, qz_demo_display_SourceType[7], x, y, w, h);
    (void)QZ_DEMO_DISPLAY_GetHandle(D, W, &hDisp, &hWin);
    (void)QZ_DEMO_DISPLAY_VerifyWinTestPattern(hDisp, hWin, 0);
    (void)MANUAL_QZ_DISPLAY_UninstallEnv(D, W);

    // A nonzero result counts as installed here; on 0 the picture steps are skipped and control
    // goes straight to the closing uninstall.
    if (MANUAL_QZ_DISPLAY_InstallEnv(D, W, qz_demo_display_SourceType[1], x, y, w, h) != 0) {
        (void)QZ_DEMO_DISPLAY_GetHandle(D, W, &hDisp, &hWin);

        QZ_DISPLAY_PictureModeParams_t pm;
        std::memset(&pm, 0, sizeof pm);
        pm.u16Size = sizeof pm;
        pm.u32Contrast = 128;
        pm.u32Saturation = 100;
        pm.u32Hue = 50;
        pm.u32Brightness = 170;
        pm.u32Sharpness = 100;
        (void)QZ_DEMO_DISPLAY_SetPictureMode(hWin, 31, &pm);
        // Cleared before the read-back, so the values just set cannot pass for values that were
        // read; the size has to be filled in again after the clear.
        std::memset(&pm, 0, sizeof pm);
        pm.u16Size = sizeof pm;
        (void)QZ_DEMO_DISPLAY_GetPictureMode(hWin, &pm);

        // The small rectangle is a quarter of the full one in each direction (1920 / 4 = 480, 1080
        // / 4 = 270), so it covers a sixteenth of the area.
        const QZ_DISPLAY_Rect_t quarter = {0, 0, 480, 270}, whole = {0, 0, 1920, 1080};
        (void)QZ_DEMO_DISPLAY_UpdateWindowInputRect(hWin, &quarter);
        (void)QZ_DEMO_DISPLAY_ApplyWindowRect2(hWin);
        (void)QZ_DEMO_DISPLAY_UpdateWindowOutputRect(hWin, &quarter);
        (void)QZ_DEMO_DISPLAY_ApplyWindowRect2(hWin);
        (void)QZ_DEMO_DISPLAY_UpdatePointToPoint(hWin, 1);
        (void)QZ_DEMO_DISPLAY_ApplyWindowRect2(hWin);
        (void)QZ_DEMO_DISPLAY_UpdatePointToPoint(hWin, 0);
        (void)QZ_DEMO_DISPLAY_UpdateWindowOutputRect(hWin, &whole);
        (void)QZ_DEMO_DISPLAY_ApplyWindowRect2(hWin);

        QZ_DISPLAY_ColorTemperature_t ct = {{1024, 1024, 925, 1024, 1024, 1024}};
        (void)QZ_DEMO_DISPLAY_SetColorTemperature(hWin, &ct);
        // Wiped for the same reason as pm: what ct holds after the get did not come from the set
        // above.
        std::memset(&ct, 0, sizeof ct);
        (void)QZ_DEMO_DISPLAY_GetColorTemperature(hWin, &ct);

        QZ_U32 histogram[QZ_DISPLAY_LUMA_HISTOGRAM_BINS];  // 128 bytes
        std::memset(histogram, 0, sizeof histogram);
        (void)QZ_DEMO_DISPLAY_GetLumaHistogram(hWin, 0, histogram);
        QZ_U32 luma = 0;
        (void)QZ_DEMO_DISPLAY_GetAverageLuma(hWin, &luma);
        QZ_DISPLAY_Caps_t caps;
        std::memset(&caps, 0, sizeof caps);
        caps.u16Size = sizeof caps;
        (void)QZ_DEMO_DISPLAY_GetCaps(0, &caps);
        (void)QZ_DEMO_DISPLAY_GetMotion(hWin);

        (void)QZ_DEMO_DISPLAY_SetGAMMA(hDisp, 1);
        // usleep counts microseconds, so the first setting is held for at least 50 millionths of a
        // second before it is put back to 0.
        usleep(50);
        (void)QZ_DEMO_DISPLAY_SetGAMMA(hDisp, 0);
    }
    return MANUAL_QZ_DISPLAY_UninstallEnv(D, W);
}
