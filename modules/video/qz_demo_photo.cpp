// Picture demo over DirectFB, video decoder 0 and display 0.
#include "video/qz_demo_photo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "qzsim/qzsim.h"

#include "dtv/dtv_verdict.h"
#include "qz_dfbext.h"
#include "qz_display.h"
#include "qz_sys.h"
#include "qz_video.h"

#define PHOTO_TAG "qz_demo_photo"

namespace {

// Prints just the heading of an error report. Each of its lines ends with a newline and a tab, so
// the caller must follow it with the message itself: DFBCHECK leaves that to DirectFBErrorFatal,
// and QZ_PHOTO_Decode prints its own text.
void dfb_error_lines(const char* fn, int line) {
    std::fprintf(stderr, "DFB error %s <%d>:\n\t", fn, line);
    std::fprintf(stderr, "%s <%d>:\n\t", PHOTO_TAG, line);
}

}  // namespace

// Every checked DirectFB failure ends the process with DirectFB's own report.
#define DFBCHECK(x)                                                                                    \
    do {                                                                                               \
        DFBResult err_ = (x);                                                                          \
        if (err_ != DFB_OK) {                                                                          \
            dfb_error_lines(__FUNCTION__, __LINE__);                                                   \
            DirectFBErrorFatal(#x, err_);                                                              \
        }                                                                                              \
    } while (0)

// Context behind the QZ_DEMO_ functions. QZ_PHOTO_Init fills it through the pointer it is handed
// and QZ_PHOTO_DeInit sets it back to null, so a decode or display outside that span finds null
// and returns 0.
QZ_PHOTO_Context_t* gpPhotoContext = nullptr;
// Route read afresh by each decode, display, hide and show: 1 for decoder and display window, 0
// for the primary layer.
QZ_U32 gbPhotoVideoPath = 1;
// Becomes 1 as the last step of open_video_side and 0 in QZ_PHOTO_DeInit, so repeated decodes
// reuse the handles already open.
QZ_U8 gbPhotoVideoReady = 0;
// Slot 0 is the one open_video_side opens and show_on_video connects. QZ_INVALID_HANDLE marks a
// slot with nothing to close.
QZ_HANDLE ghPhotoVideo[2] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
QZ_HANDLE ghPhotoWindow[2] = {QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
QZ_HANDLE ghPhotoDisplay = QZ_INVALID_HANDLE;

namespace {

void pass(const char* fn, int line) { DTV_VERDICT_PASS(PHOTO_TAG, line, fn); }

// Tears down in order of dependence: decoder, then windows, then the display the windows were
// opened on. Each handle is reset once closed, so both the failure paths and QZ_PHOTO_DeInit can
// call this without closing a handle twice.
void _QZ_PHOTO_CloseVideoDisplay() {
    for (auto& h : ghPhotoVideo)
        if (h != QZ_INVALID_HANDLE) {
            QZ_VIDEO_Close(h);
            h = QZ_INVALID_HANDLE;
        }
    QZ_VIDEO_DeInit();
    for (auto& h : ghPhotoWindow)
        if (h != QZ_INVALID_HANDLE) {
            // show_on_video sets this order to 0 as its last step. It goes back to 1 here, while
            // the handle is still open.
            QZ_DISPLAY_SetWindowZOrder(h, 1);
            QZ_DISPLAY_CloseWindowHandle(h);
            h = QZ_INVALID_HANDLE;
        }
    if (ghPhotoDisplay != QZ_INVALID_HANDLE) {
        QZ_DISPLAY_Close(ghPhotoDisplay);
        ghPhotoDisplay = QZ_INVALID_HANDLE;
    }
    QZ_DISPLAY_DeInit();
}

// Brings up the display, then the video module, then decoder path 0. A failure at any step undoes
// the earlier ones and leaves gbPhotoVideoReady at 0, so the next decode tries again from the
// start.
bool open_video_side() {
    QZ_DISPLAY_InitParams_t dinit{};
    dinit.u16Size = 2;
    if (QZ_DISPLAY_Init(&dinit) != QZ_OK) {
        std::printf("Fail to do QZ_DISPLAY_Init.");
        _QZ_PHOTO_CloseVideoDisplay();
        return false;
    }
    // An existing handle of display 0 is preferred, and the display is opened if there is none.
    // The first message on its own therefore does not mean that this function failed.
    if (QZ_DISPLAY_GetDisplayHandle(0, &ghPhotoDisplay) != QZ_OK) {
        std::printf("Fail to do QZ_DISPLAY_GetDisplayHandle.");
        if (QZ_DISPLAY_Open(0, &ghPhotoDisplay) != QZ_OK) {
            // Clears whatever the failed open left behind, so that the cleanup does not close a
            // handle that was never opened.
            ghPhotoDisplay = QZ_INVALID_HANDLE;
            std::printf("Fail to do QZ_DISPLAY_Open.");
            _QZ_PHOTO_CloseVideoDisplay();
            return false;
        }
    }
    QZ_VIDEO_InitParams_t vinit{sizeof(QZ_VIDEO_InitParams_t), 0};
    if (QZ_VIDEO_Init(&vinit) != QZ_OK) {
        std::printf("Fail to do QZ_VIDEO_Init.");
        _QZ_PHOTO_CloseVideoDisplay();
        return false;
    }
    QZ_VIDEO_PlayerAttr_t stPlayerAttr{};
    stPlayerAttr.u16Size = sizeof stPlayerAttr;
    stPlayerAttr.u8DecoderPath = 0;
    // The input is a finished frame in memory, whose address show_on_video later passes to
    // QZ_VIDEO_SetMode.
    stPlayerAttr.eStreamType = E_QZ_VIDEO_STREAM_MEMORY;
    stPlayerAttr.bDosMode = 1;
    if (QZ_VIDEO_Open(&stPlayerAttr, &ghPhotoVideo[0]) != QZ_OK) {
        ghPhotoVideo[0] = QZ_INVALID_HANDLE;
        std::printf("Fail to do QZ_VIDEO_Open.");
        _QZ_PHOTO_CloseVideoDisplay();
        return false;
    }
    gbPhotoVideoReady = 1;
    return true;
}

// Draws the picture into a 1920 x 1080 frame, points the decoder at that frame's memory and shows
// a part of it in the window. It needs open_video_side to have succeeded and c->internal to hold
// the surface that src describes. DirectFB errors end the process, while display and video errors
// return false.
bool show_on_video(QZ_PHOTO_Context_t* c, QZ_U32 win, const DFBRectangle& src, const DFBRectangle& dst) {
    // The handle table has two slots, so the window number is cut to its low bit: window 3 uses
    // slot 1. The display calls still get the number, not the slot.
    QZ_U32 w = win & 1;
    if (QZ_DISPLAY_GetWindowHandle(static_cast<QZ_U8>(win), ghPhotoDisplay, &ghPhotoWindow[w]) != QZ_OK) {
        std::printf("[%d]:Fail to to QZ_DISPLAY_GetWindowHandle.\n", static_cast<int>(win));
        if (QZ_DISPLAY_OpenWindowHandle(static_cast<QZ_U8>(win), ghPhotoDisplay, &ghPhotoWindow[w]) != QZ_OK) {
            ghPhotoWindow[w] = QZ_INVALID_HANDLE;
            std::printf("[%d]:Fail to to QZ_DISPLAY_OpenWindowHandle.\n", static_cast<int>(win));
            _QZ_PHOTO_CloseVideoDisplay();
            return false;
        }
    }
    QZ_HANDLE hWin = ghPhotoWindow[w];
    // The window stays muted while its input, frame and rectangles change, and is unmuted after it
    // has been enabled, so that a half-finished set-up does not show.
    QZ_DISPLAY_EnableWindowMute(hWin, 1);
    if (QZ_DISPLAY_ConnectWindowInput(ghPhotoVideo[0], hWin) != QZ_OK) {
        std::printf("[%d]:Fail to do QZ_DISPLAY_ConnectWindowInput.\n", static_cast<int>(win));
        return false;
    }
    // Created on first use and kept in the context for later pictures. Its size and the one
    // written to stInfo below must change together, because the decoder is given a bare address
    // and that size.
    if (!c->primary) {
        DFBSurfaceDescription d{};
        d.flags = static_cast<DFBSurfaceDescriptionFlags>(DSDESC_WIDTH | DSDESC_HEIGHT | DSDESC_PIXELFORMAT | DSDESC_CAPS);
        d.width = 1920;
        d.height = 1080;
        d.pixelformat = DSPF_YUY2;
        d.caps = DSCAPS_VIDEOONLY;
        DFBCHECK(c->pDirectFB->CreateSurface(c->pDirectFB, &d, &c->primary));
    }
    int pw = 0, ph = 0;
    DFBCHECK(c->primary->GetSize(c->primary, &pw, &ph));
    // The surface is reused, so without this fill the previous picture would remain visible around
    // a smaller dst.
    DFBCHECK(c->primary->FillRectangle(c->primary, 0, 0, pw, ph));
    std::printf("[dst] x:%d, y:%d, w:%d, h:%d\n", dst.x, dst.y, dst.w, dst.h);
    DFBCHECK(c->primary->StretchBlit(c->primary, c->internal, &src, &dst));
    // Without rotation, internal is the same pointer as picture, which must survive for the next
    // display. A rotated copy is released here. The null then tells QZ_PHOTO_Display that nothing
    // is left to release.
    if (c->internal != c->picture) c->internal->Release(c->internal);
    c->internal = nullptr;
    void* va = nullptr;
    QZ_PHY ba = 0;
    int pitch = 0;
    // The lock serves to learn the addresses and is given back at once. No pixel is touched
    // through va.
    DFBCHECK(Lock2(c->primary, static_cast<DFBSurfaceLockFlags>(DSLF_READ | DSLF_WRITE), &va, &ba, &pitch));
    std::printf("addr:%x, phys:%x, pitch:%d\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(va)), ba, pitch);
    DFBCHECK(c->primary->Unlock(c->primary));
    QZ_PHY pa = 0;
    // The decoder gets the address that this conversion yields, not the one Lock2 returned.
    QZ_SYS_Ba2Pa(ba, &pa);
    QZ_VIDEO_ModeInfo_t stInfo{};
    stInfo.u32FrameAddr = pa;
    stInfo.u16FrameRate = 30000;
    stInfo.u16Width = 1920;
    stInfo.u16Height = 1080;
    stInfo.au8Reserved64[1] = 0x40;
    if (QZ_VIDEO_SetMode(ghPhotoVideo[0], &stInfo) != QZ_OK) {
        std::printf("Fail to QZ_VIDEO_SetMode");
        return false;
    }
    QZ_DISPLAY_Rect_t rc{};
    if (QZ_DISPLAY_GetWindowOutputRect(hWin, &rc) != QZ_OK) {
        std::printf("Fail to QZ_DISPLAY_GetWindowOutputRect (%d %d) %d X %d.\n", rc.u16X, rc.u16Y, rc.u16Width,
                    rc.u16Height);
        return false;
    }
    std::printf("[Disp] x:%d, y:%d, w:%d, h:%d\n", rc.u16X, rc.u16Y, rc.u16Width, rc.u16Height);
    // The window's rectangle is read in 1920 x 1080 coordinates. Unscaled it is the crop of the
    // frame, and scaled to the output resolution it is the place on screen, so each part of the
    // frame appears at its matching position.
    QZ_DISPLAY_Rect_t in = rc, out{};
    // An empty rectangle would crop to nothing, so the whole frame is taken instead. This also
    // skips the timing query.
    if (rc.u16Width == 0 || rc.u16Height == 0) {
        in = {0, 0, 1920, 1080};
        out = {0, 0, 0xFFFF, 0xFFFF};
    } else {
        // The far edges must stay inside the frame: x 960 with width 960 ends at 1920 and passes,
        // x 1000 with width 1000 ends at 2000 and is refused.
        if (rc.u16X + rc.u16Width > 1920 || rc.u16Y + rc.u16Height > 1080) {
            std::printf("Window rect is not correct: x:%d, y:%d, w:%d, h:%d\n", rc.u16X, rc.u16Y, rc.u16Width,
                        rc.u16Height);
            return false;
        }
        QZ_DISPLAY_OutputTiming_t t{};
        t.u8Size = sizeof t;
        if (QZ_DISPLAY_GetOutputTiming(ghPhotoDisplay, &t) != QZ_OK) {
            std::printf("Fail to do QZ_DISPLAY_GetOutputTiming.");
            return false;
        }
        std::printf("%s videoTiming = %d u16HResolution=%d u16VResolution=%d\n", "show_on_video",
                    static_cast<int>(t.eTiming), t.u16HResolution, t.u16VResolution);
        // On a 1280 x 720 output, the rectangle 960, 540, 960 x 540 becomes 640, 360, 640 x 360.
        // The multiplication must come first, since 960 / 1920 in integers would be 0.
        out = {static_cast<QZ_U16>(rc.u16X * t.u16HResolution / 1920), static_cast<QZ_U16>(rc.u16Y * t.u16VResolution / 1080),
               static_cast<QZ_U16>(rc.u16Width * t.u16HResolution / 1920),
               static_cast<QZ_U16>(rc.u16Height * t.u16VResolution / 1080)};
    }
    if (QZ_DISPLAY_UpdateWindowInputRect(hWin, &in) != QZ_OK) {
        std::printf("Fail to QZ_DISPLAY_UpdateWindowInputRect (%d %d) %d X %d.\n", in.u16X, in.u16Y, in.u16Width,
                    in.u16Height);
        return false;
    }
    if (QZ_DISPLAY_UpdateWindowOutputRect(hWin, &out) != QZ_OK) {
        std::printf("Fail to QZ_DISPLAY_UpdateWindowOutputRect (%d %d) %d X %d.\n", out.u16X, out.u16Y, out.u16Width,
                    out.u16Height);
        return false;
    }
    // Both rectangles are handed over before this single call, so crop and position are applied as
    // a pair.
    if (QZ_DISPLAY_ApplyWindowRect(hWin) != QZ_OK) {
        std::printf("Fail to QZ_DISPLAY_ApplyWindowRect.");
        return false;
    }
    if (QZ_DISPLAY_EnableWindow(hWin) != QZ_OK) {
        std::printf("Fail to QZ_DISPLAY_EnableWindow.");
        return false;
    }
    QZ_DISPLAY_DisableWindowMute(hWin, 1);
    QZ_DISPLAY_SetWindowZOrder(hWin, 0);
    return true;
}

// Draws straight onto the primary layer, without decoder or window. It treats c->internal as
// show_on_video does. There is no false result, because a failing DirectFB call ends the process.
bool show_on_layer(QZ_PHOTO_Context_t* c, const DFBRectangle& src, const DFBRectangle& dst) {
    if (!c->layer) DFBCHECK(c->pDirectFB->GetDisplayLayer(c->pDirectFB, DLID_PRIMARY, &c->layer));
    // DirectFB refuses a configuration change at the shared level, so this must come before
    // SetConfiguration.
    DFBCHECK(c->layer->SetCooperativeLevel(c->layer, DLSCL_ADMINISTRATIVE));
    DFBDisplayLayerConfig cfg{};
    cfg.flags = static_cast<DFBDisplayLayerConfigFlags>(DLCONF_PIXELFORMAT | DLCONF_BUFFERMODE);
    cfg.pixelformat = DSPF_ARGB;
    // With a front buffer alone, the blit lands on the visible surface and no Flip is needed.
    cfg.buffermode = DLBM_FRONTONLY;
    DFBCHECK(c->layer->SetConfiguration(c->layer, &cfg));
    // GetSurface overwrites the pointer with a new reference, so the one held until now is given
    // up first.
    if (c->primary) c->primary->Release(c->primary);
    DFBCHECK(c->layer->GetSurface(c->layer, &c->primary));
    DirectFBLayerAttachSurface(c->layer, c->primary);
    int pw = 0, ph = 0;
    DFBCHECK(c->primary->GetSize(c->primary, &pw, &ph));
    DFBCHECK(c->primary->FillRectangle(c->primary, 0, 0, pw, ph));
    std::printf("[Dst] x:%d, y:%d, w:%d, h:%d\n", dst.x, dst.y, dst.w, dst.h);
    DFBCHECK(c->primary->StretchBlit(c->primary, c->internal, &src, &dst));
    if (c->internal != c->picture) c->internal->Release(c->internal);
    c->internal = nullptr;
    return true;
}

}  // namespace

// Returns 0 when the context cannot be allocated, and then stores null for the caller. A DirectFB
// failure does not return at all.
QZ_U32 QZ_PHOTO_Init(QZ_PHOTO_Context_t** ppContext) {
    // The zeroed memory matters: the other functions take a null interface pointer to mean "not
    // created yet".
    auto* c = static_cast<QZ_PHOTO_Context_t*>(std::calloc(1, sizeof(QZ_PHOTO_Context_t)));
    if (!c) {
        std::printf("malloc pContext fail ");
        if (ppContext) *ppContext = nullptr;
        return 0;
    }
    // DirectFB must be initialised before DirectFBCreate is called.
    DFBCHECK(DirectFBInit(nullptr, nullptr));
    DFBCHECK(DirectFBCreate(&c->pDirectFB));
    QZ_SYS_InitParams_t si{};
    si.u16SizeofStructure = sizeof si;
    if (QZ_SYS_Init(&si) != QZ_OK) std::printf("QZ_SYS_Init fail ");
    if (ppContext) *ppContext = c;
    pass(__FUNCTION__, __LINE__);
    return 1;
}

QZ_U32 QZ_PHOTO_DeInit(QZ_PHOTO_Context_t* c) {
    if (!c) {
        std::printf("pContext is NULL! ");
        return 0;
    }
    // Goes first because the decoder was given the address of the primary surface's memory, and
    // that surface is released below.
    _QZ_PHOTO_CloseVideoDisplay();
    if (c->picture) c->picture->Release(c->picture), c->picture = nullptr;
    if (c->primary) {
        // The extension call needs a live pointer, so it comes before the release. The same holds
        // for the layer below.
        DirectFBSurfaceForget(c->primary);
        c->primary->Release(c->primary);
        c->primary = nullptr;
    }
    if (c->layer) {
        DirectFBLayerDetach(c->layer);
        c->layer->Release(c->layer);
        c->layer = nullptr;
    }
    // The root interface goes last, since the surfaces and the layer were obtained from it.
    if (c->pDirectFB) c->pDirectFB->Release(c->pDirectFB), c->pDirectFB = nullptr;
    std::free(c);
    if (gpPhotoContext == c) gpPhotoContext = nullptr;
    // Makes the next decode on the video route open display and decoder again.
    gbPhotoVideoReady = 0;
    pass(__FUNCTION__, __LINE__);
    return 1;
}

// Loads the file into a surface of the picture's own size; nothing is shown until
// QZ_PHOTO_Display. The video side is opened here and not by the display call, so the route should
// be chosen with QZ_PHOTO_SetParam before decoding. If the file cannot be read, the earlier
// picture and its description stay as they were.
QZ_U32 QZ_PHOTO_Decode(QZ_PHOTO_Context_t* c, const char* pu8PhotoFileName) {
    if (!c) {
        std::printf("pContext is NULL! ");
        return 0;
    }
    if (gbPhotoVideoPath && !gbPhotoVideoReady && !open_video_side()) return 0;
    // A picture that cannot be read is the operator's mistake, not the program's: it is
    // reported as DirectFB reports it, and the command fails.
    DFBResult r = c->pDirectFB->CreateImageProvider(c->pDirectFB, pu8PhotoFileName, &c->provider);
    if (r != DFB_OK) {
        dfb_error_lines(__FUNCTION__, __LINE__);
        std::fprintf(stderr, "CreateImageProvider(\"%s\"): %s\n", pu8PhotoFileName, DirectFBErrorString(r));
        c->provider = nullptr;
        return 0;
    }
    // The description stays in the context because QZ_PHOTO_Display takes the source size and the
    // format of the rotated copy from it.
    DFBCHECK(c->provider->GetSurfaceDescription(c->provider, &c->pic_sdsc));
    std::printf("width:%d, height:%d\n", c->pic_sdsc.width, c->pic_sdsc.height);
    if (c->picture) c->picture->Release(c->picture), c->picture = nullptr;
    DFBCHECK(c->pDirectFB->CreateSurface(c->pDirectFB, &c->pic_sdsc, &c->picture));
    // The null rectangle means the whole surface, which has the picture's own size, so nothing is
    // scaled at this point.
    DFBCHECK(c->provider->RenderTo(c->provider, c->picture, nullptr));
    c->provider->Release(c->provider);
    c->provider = nullptr;
    pass(__FUNCTION__, __LINE__);
    return 1;
}

// u32Rotate counts quarter turns from 0 to 3; a larger value, or no decoded picture, returns 0.
// The position and size describe the target inside the 1920 x 1080 frame or the layer surface. The
// decoded picture is left unchanged, so it can be displayed again with another rotation or size.
QZ_U32 QZ_PHOTO_Display(QZ_PHOTO_Context_t* c, QZ_U32 u32WinIndex, QZ_U32 u32Rotate, QZ_S32 s32X, QZ_S32 s32Y,
                        QZ_U32 u32Width, QZ_U32 u32Height) {
    if (!c) {
        std::printf("pContext is NULL! ");
        return 0;
    }
    if (u32Rotate > 3 || !c->picture) return 0;
    int sw = c->pic_sdsc.width, sh = c->pic_sdsc.height;
    // One or three quarter turns exchange the sides: an 800 x 600 picture needs a 600 x 800
    // surface and source rectangle.
    if (u32Rotate == 1 || u32Rotate == 3) std::swap(sw, sh);
    if (u32Rotate == 0) {
        c->internal = c->picture;
    } else {
        // Starting from the picture's own description keeps its pixel format; the size is all that
        // changes.
        DFBSurfaceDescription d = c->pic_sdsc;
        d.width = sw;
        d.height = sh;
        DFBCHECK(c->pDirectFB->CreateSurface(c->pDirectFB, &d, &c->internal));
        static const DFBSurfaceBlittingFlags flags[4] = {DSBLIT_NOFX, DSBLIT_ROTATE90, DSBLIT_ROTATE180,
                                                          DSBLIT_ROTATE270};
        // In DirectFB the blitting flags belong to the destination surface, so they are set on the
        // copy and not on the picture.
        DFBCHECK(c->internal->SetBlittingFlags(c->internal, flags[u32Rotate]));
        DFBCHECK(c->internal->Blit(c->internal, c->picture, nullptr, 0, 0));
    }
    DFBRectangle src = {0, 0, sw, sh};
    std::printf("[Src] x:%d, y:%d, w:%d, h:%d\n", src.x, src.y, src.w, src.h);
    DFBRectangle dst = {s32X, s32Y, static_cast<int>(u32Width), static_cast<int>(u32Height)};
    bool ok = gbPhotoVideoPath ? show_on_video(c, u32WinIndex, src, dst) : show_on_layer(c, src, dst);
    // Catches a rotated copy left over when show_on_video fails before its blit. After a finished
    // blit, internal is already null.
    if (c->internal && c->internal != c->picture) c->internal->Release(c->internal);
    c->internal = nullptr;
    return ok ? 1 : 0;
}

// The mode is the inverse of the stored flag: 0 selects the video route, 1 the layer. Other values
// return 0 and change nothing.
QZ_U32 QZ_PHOTO_SetParam(QZ_U32 u32Mode) {
    if (u32Mode > 1) return 0;
    gbPhotoVideoPath = u32Mode == 0 ? 1 : 0;
    return 1;
}

namespace {
// The video route hides by muting the window and reports a failed call as 0. The layer route moves
// the layer to level -1 and back to 1, needs an earlier display on that route to have obtained the
// layer, and ends the process on a DirectFB error.
QZ_U32 hide_or_show(QZ_PHOTO_Context_t* c, QZ_U32 win, bool show) {
    if (!c) {
        std::printf("pContext is NULL! ");
        return 0;
    }
    if (gbPhotoVideoPath) {
        QZ_HANDLE h = ghPhotoWindow[win & 1];
        QZ_RESULT r = show ? QZ_DISPLAY_DisableWindowMute(h, 1) : QZ_DISPLAY_EnableWindowMute(h, 1);
        return r == QZ_OK ? 1 : 0;
    }
    if (!c->layer) return 0;
    // DFBCHECK expands to a single do-while statement, which is why it can stand without braces
    // between if and else.
    if (show) DFBCHECK(DirectFBLayerSetLevel(c->layer, 1));
    else DFBCHECK(DirectFBLayerSetLevel(c->layer, -1));
    return 1;
}
}  // namespace

QZ_U32 QZ_PHOTO_Hide(QZ_PHOTO_Context_t* c, QZ_U32 u32WinIndex) { return hide_or_show(c, u32WinIndex, false); }
QZ_U32 QZ_PHOTO_Show(QZ_PHOTO_Context_t* c, QZ_U32 u32WinIndex) { return hide_or_show(c, u32WinIndex, true); }

QZ_U32 QZ_DEMO_PHOTO_Init(void) { return QZ_PHOTO_Init(&gpPhotoContext); }
QZ_U32 QZ_DEMO_PHOTO_DeInit(void) { return QZ_PHOTO_DeInit(gpPhotoContext); }
QZ_U32 QZ_DEMO_PHOTO_Decode(void) {
    const char* file = std::getenv("DemoPhotoFile");
    // Declared outside the if because file may point into it until QZ_PHOTO_Decode has returned.
    // The environment variable, when set, takes precedence over the built-in path.
    std::string fixed;
    if (!file) {
        fixed = qz_sim_path("/Customer/boot0.jpg");
        file = fixed.c_str();
    }
    return QZ_PHOTO_Decode(gpPhotoContext, file);
}
QZ_U32 QZ_DEMO_PHOTO_Display(QZ_U32 u32WinIndex, QZ_U32 u32Rotate, QZ_S32 s32X, QZ_S32 s32Y, QZ_U32 u32Width,
                             QZ_U32 u32Height) {
    return QZ_PHOTO_Display(gpPhotoContext, u32WinIndex, u32Rotate, s32X, s32Y, u32Width, u32Height);
}
// Touches no context, so it may be called before QZ_DEMO_PHOTO_Init.
QZ_U32 QZ_DEMO_PHOTO_SetParam(QZ_U32 u32Mode) { return QZ_PHOTO_SetParam(u32Mode); }
QZ_U32 QZ_DEMO_PHOTO_Hide(QZ_U32 u32WinIndex) { return QZ_PHOTO_Hide(gpPhotoContext, u32WinIndex); }
QZ_U32 QZ_DEMO_PHOTO_Show(QZ_U32 u32WinIndex) { return QZ_PHOTO_Show(gpPhotoContext, u32WinIndex); }
