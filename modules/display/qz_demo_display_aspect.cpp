// Aspect ratio and window geometry: the fixed 4:3 and moved placements, and the walks that show
// a window in each aspect mode for one second.
#include <unistd.h>

#include "qz_demo_display.h"
#include "qz_demo_display_flow.h"

namespace {

// The two rectangles for "everything" differ in their position: the input side takes 0xFFFF there
// too, the output side starts at 0,0. They are not interchangeable.
const QZ_DISPLAY_Rect_t kWholeSource = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
const QZ_DISPLAY_Rect_t kWholeOutput = {0, 0, 0xFFFF, 0xFFFF};

bool ok05(QZ_RESULT r) { return r == QZ_OK || r == QZ_ERR_NOT_SUPPORT; }

// One step of a walk: a failure prints the flow's fail verdict.
#define STEP(call)                                  \
    do {                                            \
        if (!ok05(call)) {                          \
            DTV_VERDICT_FAIL(DISP_TAG, __LINE__, kName); \
            return 0;                               \
        }                                           \
    } while (0)

// The steps both walks share: the whole source in and the current output fitted to 4:3 (left
// in `rc`), and the current input cropped by the zoom.
QZ_RESULT fit_43(QZ_HANDLE w, QZ_DISPLAY_Rect_t* rc) {
    QZ_RESULT r = QZ_DISPLAY_UpdateWindowInputRect(w, &kWholeSource);
    // Starts from the output rectangle in force, so the 4:3 picture is fitted into the window's
    // present area and not into the full screen.
    if (ok05(r)) r = QZ_DISPLAY_GetWindowOutputRect(w, rc);
    if (ok05(r)) QZ_DEMO_DISPLAY_Fit43(rc);
    return r;
}
QZ_RESULT zoom(QZ_HANDLE w) {
    QZ_DISPLAY_Rect_t rc{};
    // Crops the input rectangle in force. In both walks the 4:3 step before it has set the whole
    // source, so the crop does not build on an earlier one.
    QZ_RESULT r = QZ_DISPLAY_GetWindowInputRect(w, &rc);
    if (ok05(r)) {
        QZ_DEMO_DISPLAY_ZoomCrop(&rc);
        r = QZ_DISPLAY_UpdateWindowInputRect(w, &rc);
    }
    return r;
}

}  // namespace

// Shrinks one side to reach 4:3 and centres the result in the old area. For 1920 x 1080 at 0,0 the
// 4:3 width is 1440, which fits, so x becomes (1920 - 1440) / 2 = 240 and the height stays.
void QZ_DEMO_DISPLAY_Fit43(QZ_DISPLAY_Rect_t* r) {
    // Multiplied in 32 bits because height * 4 can exceed 16. The result fits the 16-bit width for
    // heights up to 49151.
    QZ_U16 w43 = static_cast<QZ_U16>((static_cast<QZ_U32>(r->u16Height) * 4) / 3);
    if (w43 <= r->u16Width) {
        r->u16X = static_cast<QZ_U16>(r->u16X + (r->u16Width - w43) / 2);
        r->u16Width = w43;
    } else {
        // The area is too narrow for its height, so the height gives way: 600 x 1080 becomes 600 x
        // 450, moved down by (1080 - 450) / 2 = 315.
        QZ_U16 h34 = static_cast<QZ_U16>((static_cast<QZ_U32>(r->u16Width) * 3) >> 2);
        r->u16Y = static_cast<QZ_U16>(r->u16Y + (r->u16Height - h34) / 2);
        r->u16Height = h34;
    }
}

// Cuts 5 % of the width from the left and right and 6 % of the height from the top and bottom.
// Clearing the lowest bit keeps the margins even: 1280 x 720 gives 64 and 43, rounded down to 42,
// and so {64, 42, 1152, 636}.
void QZ_DEMO_DISPLAY_ZoomCrop(QZ_DISPLAY_Rect_t* r) {
    QZ_U16 cx = static_cast<QZ_U16>((50u * r->u16Width / 1000) & ~1u);
    QZ_U16 cy = static_cast<QZ_U16>((60u * r->u16Height / 1000) & ~1u);
    *r = {cx, cy, static_cast<QZ_U16>(r->u16Width - 2 * cx), static_cast<QZ_U16>(r->u16Height - 2 * cy)};
}

QZ_U32 QZ_DEMO_DISPLAY_SetAspectRatio_4x3(QZ_HANDLE hWin) {
    // 1440 x 1080 centred on a 1920-wide output, the same result Fit43 gives for the full 1920 x
    // 1080.
    QZ_DISPLAY_Rect_t r = {240, 0, 1440, 1080};
    return OP_H(hWin, QZ_DISPLAY_UpdateWindowOutputRect(hWin, &r));
}

QZ_U32 QZ_DEMO_DISPLAY_MoveWindow(QZ_HANDLE hWin) {
    // STEP reads a local named kName for its verdict, so a function that uses the macro must
    // declare one.
    static const char kName[] = "QZ_DEMO_DISPLAY_MoveWindow";
    if (hWin == QZ_INVALID_HANDLE) {
        qz_demo_display_flow::null_line(kName);
        return 0;
    }
    // Half of 1920 x 1080 in both directions, centred: 480 + 960 + 480 = 1920 and 270 + 540 + 270
    // = 1080.
    QZ_DISPLAY_Rect_t r = {480, 270, 960, 540};
    STEP(QZ_DISPLAY_UpdateWindowOutputRect(hWin, &r));
    STEP(QZ_DISPLAY_ApplyWindowRect(hWin));
    DTV_VERDICT_PASS(DISP_TAG, __LINE__, kName);
    return 1;
}

QZ_U32 QZ_DEMO_DISPLAY_SetAspectRatio(QZ_HANDLE hWin) {
    static const char kName[] = "QZ_DEMO_DISPLAY_SetAspectRatio";
    if (hWin == QZ_INVALID_HANDLE) {
        qz_demo_display_flow::null_line(kName);
        return 0;
    }
    for (int mode = 0; mode < 5; ++mode) {
        // The window stays muted while its geometry changes and is unmuted once the mode is set
        // up.
        STEP(QZ_DISPLAY_EnableWindowMute(hWin, 1));
        // Point to point runs without noise reduction and the other modes get the stored setting
        // back. The result is dropped, so a failure here does not end the walk.
        if (mode == 3) (void)QZ_DISPLAY_SetNR(hWin, 0, 0);
        else (void)QZ_DISPLAY_SetNR(hWin, _u8NrEnable, _u8NrLevel);
        QZ_DISPLAY_Rect_t rc{};
        switch (mode) {
            case 0:
                std::printf("%s %d 4:3\n", kName, __LINE__);
                STEP(fit_43(hWin, &rc));
                // Window settings carry over from one mode to the next, so each mode states both
                // point to point and panorama, including the ones it turns off.
                STEP(QZ_DISPLAY_UpdatePointToPoint(hWin, 0));
                STEP(QZ_DISPLAY_UpdatePanorama(hWin, 0));
                STEP(QZ_DISPLAY_UpdateWindowOutputRect(hWin, &rc));
                STEP(QZ_DISPLAY_ApplyWindowRect(hWin));
                // Reached only after the apply went through, since STEP returns on failure; the
                // flag so follows what is on the window.
                _bP2PMode = 0;
                break;
            case 1:
                std::printf("%s %d ZOOM\n", kName, __LINE__);
                STEP(zoom(hWin));
                STEP(QZ_DISPLAY_UpdatePointToPoint(hWin, 0));
                STEP(QZ_DISPLAY_UpdatePanorama(hWin, 0));
                STEP(QZ_DISPLAY_UpdateWindowOutputRect(hWin, &kWholeOutput));
                STEP(QZ_DISPLAY_ApplyWindowRect(hWin));
                _bP2PMode = 0;
                break;
            case 2:
                std::printf("%s %d panorama\n", kName, __LINE__);
                STEP(QZ_DISPLAY_UpdateWindowInputRect(hWin, &kWholeSource));
                STEP(QZ_DISPLAY_UpdatePointToPoint(hWin, 0));
                STEP(QZ_DISPLAY_UpdatePanorama(hWin, 1));
                STEP(QZ_DISPLAY_UpdateWindowOutputRect(hWin, &kWholeOutput));
                STEP(QZ_DISPLAY_ApplyWindowRect(hWin));
                (void)QZ_DEMO_DISPLAY_SetWindowPictureMode(hWin);
                _bP2PMode = 0;
                break;
            case 3: {
                std::printf("%s %d p2p\n", kName, __LINE__);
                STEP(QZ_DISPLAY_UpdateWindowInputRect(hWin, &kWholeSource));
                STEP(QZ_DISPLAY_UpdatePanorama(hWin, 0));
                QZ_RESULT r = QZ_DISPLAY_UpdatePointToPoint(hWin, 1);
                // Tested before STEP, which would take "not supported" for success and go on to
                // set _bP2PMode. Here the flag keeps the 0 of the panorama mode, and the walk
                // continues.
                if (r == QZ_ERR_NOT_SUPPORT) {
                    std::printf("Not Support point to point, so no need to applywindow!!");
                } else {
                    STEP(r);
                    STEP(QZ_DISPLAY_UpdateWindowOutputRect(hWin, &kWholeOutput));
                    STEP(QZ_DISPLAY_ApplyWindowRect(hWin));
                    (void)QZ_DEMO_DISPLAY_SetWindowPictureMode(hWin);
                    _bP2PMode = 1;
                }
                break;
            }
            // Mode 4, the last one, leaves panorama and point to point off and the whole source on
            // the whole output.
            default:
                std::printf("%s %d 16:9\n", kName, __LINE__);
                STEP(QZ_DISPLAY_UpdateWindowInputRect(hWin, &kWholeSource));
                STEP(QZ_DISPLAY_UpdatePointToPoint(hWin, 0));
                STEP(QZ_DISPLAY_UpdatePanorama(hWin, 0));
                STEP(QZ_DISPLAY_UpdateWindowOutputRect(hWin, &kWholeOutput));
                STEP(QZ_DISPLAY_ApplyWindowRect(hWin));
                _bP2PMode = 0;
                break;
        }
        STEP(QZ_DISPLAY_DisableWindowMute(hWin, 1));
        // Holds the mode on screen, unmuted, before the next one starts.
        sleep(1);
    }
    DTV_VERDICT_PASS(DISP_TAG, __LINE__, kName);
    return 1;
}

QZ_U32 QZ_DEMO_DISPLAY_SetAspectRatio_STB(QZ_HANDLE hWin) {
    static const char kName[] = "QZ_DEMO_DISPLAY_SetAspectRatio_STB";
    if (hWin == QZ_INVALID_HANDLE) {
        qz_demo_display_flow::null_line(kName);
        return 0;
    }
    for (int mode = 0; mode < 3; ++mode) {
        STEP(QZ_DISPLAY_EnableWindowMute(hWin, 1));
        QZ_DISPLAY_Rect_t rc{};
        if (mode == 0) {
            std::printf("%s %d 4:3\n", kName, __LINE__);
            STEP(fit_43(hWin, &rc));
            STEP(QZ_DISPLAY_UpdateWindowOutputRect(hWin, &rc));
        } else if (mode == 1) {
            std::printf("%s %d ZOOM\n", kName, __LINE__);
            STEP(zoom(hWin));
            STEP(QZ_DISPLAY_UpdateWindowOutputRect(hWin, &kWholeOutput));
        } else {
            std::printf("%s %d 16:9\n", kName, __LINE__);
            STEP(QZ_DISPLAY_UpdateWindowInputRect(hWin, &kWholeSource));
            STEP(QZ_DISPLAY_UpdateWindowOutputRect(hWin, &kWholeOutput));
        }
        // The branches above only set rectangles; this one call puts them into effect for all
        // three modes.
        STEP(QZ_DISPLAY_ApplyWindowRect(hWin));
        STEP(QZ_DISPLAY_DisableWindowMute(hWin, 1));
        sleep(1);
    }
    DTV_VERDICT_PASS(DISP_TAG, __LINE__, kName);
    return 1;
}
