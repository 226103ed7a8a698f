// Display and window operations: one flow per display call, each with the same steps: the
// handle check, the call (0 and 5 succeed), the flow's output, the verdict.
#include <cstdio>
#include <unistd.h>

#include "qz_demo_display.h"
#include "qz_demo_display_flow.h"

namespace {

using qz_demo_display_flow::kNone;
using qz_demo_display_flow::run_op;

// Turns a rectangle whose four fields are all zero into a null pointer and passes every other one
// through. {0,0,720,480} stays as it is, and so does {0,0,0,480}, since one nonzero field is
// enough. A null input stays null.
const QZ_DISPLAY_Rect_t* null_if_zero(const QZ_DISPLAY_Rect_t* r) {
    if (r && r->u16X == 0 && r->u16Y == 0 && r->u16Width == 0 && r->u16Height == 0) return nullptr;
    return r;
}

}  // namespace

QZ_U32 QZ_DEMO_DISPLAY_SetDebugLevel(QZ_U32 u32Level) { return OP(QZ_DISPLAY_SetDebug(QZ_DBG_CMD_SET_LEVEL, u32Level)); }

// The debug level is set only once the init has succeeded, and its own result is dropped, so a
// failure there does not turn a good init into a bad one. A level chosen before this call is
// replaced by 3.
QZ_U32 QZ_DEMO_DISPLAY_Init(const QZ_DISPLAY_InitParams_t* pstInit) {
    QZ_U32 ok = OP(QZ_DISPLAY_Init(pstInit));
    if (ok) QZ_DISPLAY_SetDebug(QZ_DBG_CMD_SET_LEVEL, 3);
    return ok;
}

QZ_U32 QZ_DEMO_DISPLAY_DeInit(void) { return OP(QZ_DISPLAY_DeInit()); }

// There is no handle to test yet, so the flow runs with its check switched off and kNone in the
// handle's place. The index is cut to eight bits: 256 would open display 0.
QZ_U32 QZ_DEMO_DISPLAY_Open(QZ_U32 u32DispIndex, QZ_HANDLE* phDisp) {
    // The name is captured as flow_name because __FUNCTION__ inside a lambda gives the lambda's
    // own call operator. A null phDisp prints kNone instead of being read.
    return run_op(__FUNCTION__, __LINE__, false, kNone,
                  [&] { return QZ_DISPLAY_Open(static_cast<QZ_U8>(u32DispIndex), phDisp); },
                  [&, flow_name = __FUNCTION__](QZ_RESULT) { std::printf("%s hDisphandle=0x%x\n", flow_name, phDisp ? *phDisp : kNone); });
}

QZ_U32 QZ_DEMO_DISPLAY_Close(QZ_HANDLE hDisp) { return OP_H(hDisp, QZ_DISPLAY_Close(hDisp)); }

// The display has to be open first, as its handle is what the flow checks. The new window handle
// comes back through phWin, and the index is cut to eight bits like the display index.
QZ_U32 QZ_DEMO_DISPLAY_OpenWindowHandle(QZ_U32 u32WinIndex, QZ_HANDLE hDisp, QZ_HANDLE* phWin) {
    return OP_H_PRINT(hDisp, QZ_DISPLAY_OpenWindowHandle(static_cast<QZ_U8>(u32WinIndex), hDisp, phWin),
                      std::printf("%s hWinhandle[%d]=0x%x\n", flow_name, static_cast<int>(u32WinIndex),
                                  phWin ? *phWin : kNone));
}

QZ_U32 QZ_DEMO_DISPLAY_CloseWindowHandle(QZ_HANDLE hWin) { return OP_H(hWin, QZ_DISPLAY_CloseWindowHandle(hWin)); }

// Only the window is tested: an invalid input reaches the call, which refuses it.
QZ_U32 QZ_DEMO_DISPLAY_ConnectWindowInput(QZ_HANDLE hInput, QZ_HANDLE hWin) {
    return OP_H(hWin, QZ_DISPLAY_ConnectWindowInput(hInput, hWin));
}
QZ_U32 QZ_DEMO_DISPLAY_DisconnectWindowInput(QZ_HANDLE hWin) { return OP_H(hWin, QZ_DISPLAY_DisconnectWindowInput(hWin)); }

// Stays outside the shared flow and accepts QZ_OK alone, because the handle is read right after
// the call. The other results return 0 without a verdict, and a null phDisp is caught by the same
// test before the call is made.
QZ_U32 QZ_DEMO_DISPLAY_GetDisplayHandle(QZ_U32 u32DispIndex, QZ_HANDLE* phDisp) {
    if (!phDisp || QZ_DISPLAY_GetDisplayHandle(static_cast<QZ_U8>(u32DispIndex), phDisp) != QZ_OK) {
        std::printf("\n failed to get display handle, need open display!");
        return 0;
    }
    std::printf("\r\n GetDisplayHandle: hDispHandle = 0x%x\n", *phDisp);
    DTV_VERDICT_PASS(DISP_TAG, __LINE__, __FUNCTION__);
    return 1;
}

// Looks up a window that is already open, and does not open one. The display handle is tested
// first so that a missing display and a missing window give different messages.
QZ_U32 QZ_DEMO_DISPLAY_GetWindowhandle(QZ_U32 u32WinIndex, QZ_HANDLE hDisp, QZ_HANDLE* phWin) {
    if (hDisp == kNone) {
        std::printf("[%s] HANDLE is NULL, please open display/window firstly!\n", __FUNCTION__);
        return 0;
    }
    if (!phWin || QZ_DISPLAY_GetWindowHandle(static_cast<QZ_U8>(u32WinIndex), hDisp, phWin) != QZ_OK) {
        std::printf("\n failed to get window handle, need open window!");
        return 0;
    }
    std::printf("\r\n GetWindowhandle: hDispHandle = 0x%x hWindowHandle[%d] = 0x%x\n", hDisp,
                static_cast<int>(u32WinIndex), *phWin);
    DTV_VERDICT_PASS(DISP_TAG, __LINE__, __FUNCTION__);
    return 1;
}

// The source handle is passed by value and stays as it was. The result arrives through phNew, and
// a null phNew shows as kNone in the output.
QZ_U32 QZ_DEMO_DISPLAY_Dup(QZ_HANDLE hHandle, QZ_HANDLE* phNew) {
    return OP_H_PRINT(hHandle, QZ_DISPLAY_Dup(hHandle, 1, phNew),
                      std::printf("\r\n Duphandle: hResHandle = 0x%x, hRetHandle = 0x%x\n", hHandle, phNew ? *phNew : kNone));
}

QZ_U32 QZ_DEMO_DISPLAY_CloseWindow(void) { return 1; }

QZ_U32 QZ_DEMO_DISPLAY_EnableWindow(QZ_HANDLE hWin) { return OP_H(hWin, QZ_DISPLAY_EnableWindow(hWin)); }
QZ_U32 QZ_DEMO_DISPLAY_DisabelWindow(QZ_HANDLE hWin) { return OP_H(hWin, QZ_DISPLAY_DisableWindow(hWin)); }
QZ_U32 QZ_DEMO_DISPLAY_EnableMute(QZ_HANDLE hWin, QZ_U32 u32MuteKind) {
    return OP_H(hWin, QZ_DISPLAY_EnableWindowMute(hWin, u32MuteKind));
}
QZ_U32 QZ_DEMO_DISPLAY_DisableMute(QZ_HANDLE hWin, QZ_U32 u32MuteKind) {
    return OP_H(hWin, QZ_DISPLAY_DisableWindowMute(hWin, u32MuteKind));
}

QZ_U32 QZ_DEMO_DISPLAY_MuteColor(QZ_HANDLE hWin, QZ_U32 u32R, QZ_U32 u32G, QZ_U32 u32B) {
    QZ_DISPLAY_Color_t c = {u32R, u32G, u32B};
    // The comma expression prints the colour just before the call and yields the call's result.
    // Its outer parentheses keep it a single macro argument; without them the comma would split
    // it.
    return OP_H(hWin, (std::printf("r= 0x%x g=0x%x b=0x%x\n", u32R, u32G, u32B), QZ_DISPLAY_SetWindowMuteColor(hWin, &c)));
}

// Either output may be null. A local then takes its place, so that the call has somewhere to write
// and the print something to read. The locals start at zero, while storage given by the caller is
// not cleared here.
QZ_U32 QZ_DEMO_DISPLAY_GetMuteStatus(QZ_HANDLE hWin, QZ_U32* pu32MuteFlags, QZ_DISPLAY_Color_t* pstColor) {
    QZ_U32 flags = 0;
    QZ_DISPLAY_Color_t color = {0, 0, 0};
    QZ_U32* pf = pu32MuteFlags ? pu32MuteFlags : &flags;
    QZ_DISPLAY_Color_t* pc = pstColor ? pstColor : &color;
    return OP_H_PRINT(hWin, QZ_DISPLAY_GetWindowMuteStatus(hWin, pf, pc),
                      std::printf("%s: muteFlags=%d, ColorBlue=0x%x, ColorGreen=0x%x, ColorRed=0x%x\n", flow_name,
                                  static_cast<int>(*pf), pc->u32Blue, pc->u32Green, pc->u32Red));
}

// Only hands over the rectangle; the apply is a separate step, made by either ApplyWindowRect
// function.
QZ_U32 QZ_DEMO_DISPLAY_UpdateWindowInputRect(QZ_HANDLE hWin, const QZ_DISPLAY_Rect_t* pstRect) {
    return OP_H(hWin, QZ_DISPLAY_UpdateWindowInputRect(hWin, null_if_zero(pstRect)));
}
QZ_U32 QZ_DEMO_DISPLAY_UpdateWindowOutputRect(QZ_HANDLE hWin, const QZ_DISPLAY_Rect_t* pstRect) {
    return OP_H(hWin, QZ_DISPLAY_UpdateWindowOutputRect(hWin, null_if_zero(pstRect)));
}

// Shared body of the two rectangle getters. They pass in their own name and line so that the
// output points at them and not at this helper. With a null pstRect the handle is still checked,
// but the display is not asked, nothing is printed and the result counts as QZ_OK.
static QZ_U32 get_rect(const char* name, int line, const char* label, QZ_HANDLE hWin, QZ_DISPLAY_Rect_t* pstRect,
                       QZ_RESULT (*get)(QZ_HANDLE, QZ_DISPLAY_Rect_t*)) {
    return run_op(name, line, true, hWin, [&] { return pstRect ? get(hWin, pstRect) : QZ_OK; },
                  [&](QZ_RESULT) {
                      if (pstRect)
                          std::printf("%s (x,y,w,h)=(%u,%u,%u,%u)\n", label, pstRect->u16X, pstRect->u16Y,
                                      pstRect->u16Width, pstRect->u16Height);
                  });
}
QZ_U32 QZ_DEMO_DISPLAY_GetWindowInputRect(QZ_HANDLE hWin, QZ_DISPLAY_Rect_t* pstRect) {
    return get_rect(__FUNCTION__, __LINE__, "Window Input Rect", hWin, pstRect, QZ_DISPLAY_GetWindowInputRect);
}
QZ_U32 QZ_DEMO_DISPLAY_GetWindowOutputRect(QZ_HANDLE hWin, QZ_DISPLAY_Rect_t* pstRect) {
    return get_rect(__FUNCTION__, __LINE__, "Window Output Rect", hWin, pstRect, QZ_DISPLAY_GetWindowOutputRect);
}

QZ_U32 QZ_DEMO_DISPLAY_UpdatePointToPoint(QZ_HANDLE hWin, QZ_U32 bEnable) {
    // SetNR runs first and the comma drops its result, so the verdict rests on the point-to-point
    // call alone. It is called with zeros for both values of bEnable, and the earlier setting is
    // not put back.
    return OP_H_PRINT(hWin, (QZ_DISPLAY_SetNR(hWin, 0, 0), QZ_DISPLAY_UpdatePointToPoint(hWin, bEnable)),
                      if (r == QZ_ERR_NOT_SUPPORT) std::puts("Not Support point to point, so no need to applywindow!!"));
}
QZ_U32 QZ_DEMO_DISPLAY_UpdatePanorama(QZ_HANDLE hWin, QZ_U32 bEnable) {
    return OP_H(hWin, QZ_DISPLAY_UpdatePanorama(hWin, bEnable));
}

// Sets whichever rectangles are given and then applies them in one flow. A null pointer skips that
// update: with only pstOut set, the calls are output update, then apply. Unlike the single update
// functions, an all-zero rectangle is passed on as it is.
QZ_U32 QZ_DEMO_DISPLAY_ApplyWindowRect(QZ_HANDLE hWin, const QZ_DISPLAY_Rect_t* pstIn, const QZ_DISPLAY_Rect_t* pstOut) {
    return OP_H(hWin, [&] {
        QZ_RESULT r;
        // QZ_ERR_NOT_SUPPORT is tolerated and the sequence goes on. Any other error returns at
        // once, so nothing is applied. If it is the output update that fails, the input update has
        // already been made and is not undone.
        if (pstIn && (r = QZ_DISPLAY_UpdateWindowInputRect(hWin, pstIn)) != QZ_OK && r != QZ_ERR_NOT_SUPPORT) return r;
        if (pstOut && (r = QZ_DISPLAY_UpdateWindowOutputRect(hWin, pstOut)) != QZ_OK && r != QZ_ERR_NOT_SUPPORT) return r;
        return QZ_DISPLAY_ApplyWindowRect(hWin);
    }());
}
// Applies without touching the rectangles, for use after the separate update functions.
QZ_U32 QZ_DEMO_DISPLAY_ApplyWindowRect2(QZ_HANDLE hWin) { return OP_H(hWin, QZ_DISPLAY_ApplyWindowRect(hWin)); }
QZ_U32 QZ_DEMO_DISPLAY_FreezeWindow(QZ_HANDLE hWin) { return OP_H(hWin, QZ_DISPLAY_FreezeWindow(hWin)); }
QZ_U32 QZ_DEMO_DISPLAY_UnFreezeWindow(QZ_HANDLE hWin) { return OP_H(hWin, QZ_DISPLAY_UnFreezeWindow(hWin)); }

QZ_U32 QZ_DEMO_DISPLAY_SetDisplayColor(QZ_HANDLE hDisp, const QZ_DISPLAY_Color_t* pstColor) {
    // The sleep sits in the flow's output step and holds the calling thread for a second, so this
    // is not a call for a time-critical path.
    return OP_H_PRINT(hDisp, QZ_DISPLAY_SetDisplayColor(hDisp, pstColor), sleep(1));
}
QZ_U32 QZ_DEMO_DISPLAY_GetDisplayColor(QZ_HANDLE hDisp) {
    QZ_DISPLAY_Color_t c = {0, 0, 0};
    return OP_H_PRINT(hDisp, QZ_DISPLAY_GetDisplayColor(hDisp, &c),
                      std::printf("BgColor(R: 0x%x, G: 0x%x, B: 0x%x)\n", c.u32Red, c.u32Green, c.u32Blue));
}
QZ_U32 QZ_DEMO_DISPLAY_SetWindowAlpha(QZ_HANDLE hWin, QZ_U32 u32Alpha) {
    return OP_H(hWin, QZ_DISPLAY_SetWindowAlpha(hWin, u32Alpha));
}
QZ_U32 QZ_DEMO_DISPLAY_GetWindowAlpha(QZ_HANDLE hWin, QZ_U32* pu32Alpha) {
    QZ_U32 a = 0;
    QZ_U32* p = pu32Alpha ? pu32Alpha : &a;
    return OP_H_PRINT(hWin, QZ_DISPLAY_GetWindowAlpha(hWin, p), std::printf("%s alpha = 0x%x\n", flow_name, *p));
}
QZ_U32 QZ_DEMO_DISPLAY_SetWindowZOrder(QZ_HANDLE hWin, QZ_U32 u32Order) {
    // Prints the order that was asked for, not one read back; QZ_DEMO_DISPLAY_GetWindowZOrder
    // gives the display's own answer.
    return OP_H_PRINT(hWin, QZ_DISPLAY_SetWindowZOrder(hWin, u32Order), std::printf("%s order = 0x%x\n", flow_name, u32Order));
}
QZ_U32 QZ_DEMO_DISPLAY_GetWindowZOrder(QZ_HANDLE hWin, QZ_U32* pu32Order) {
    QZ_U32 z = 0;
    QZ_U32* p = pu32Order ? pu32Order : &z;
    return OP_H_PRINT(hWin, QZ_DISPLAY_GetWindowZOrder(hWin, p), std::printf("%s ZOrderIndex = 0x%x\n", flow_name, *p));
}
QZ_U32 QZ_DEMO_DISPLAY_GetWindowEnableStatus(QZ_HANDLE hWin, QZ_U32* pu32Status) {
    QZ_U32 s = 0;
    QZ_U32* p = pu32Status ? pu32Status : &s;
    return OP_H_PRINT(hWin, QZ_DISPLAY_GetWindowEnableStatus(hWin, p), std::printf("%s winStatus=%u\n", flow_name, *p));
}

static void print_timing(const char* name, const QZ_DISPLAY_OutputTiming_t& t) {
    std::printf("%s videoTiming = %d u16HResolution=%d u16VResolution=%d\n", name, static_cast<int>(t.eTiming),
                t.u16HResolution, t.u16VResolution);
}
// Only the timing number is filled in. The two resolutions start at zero, and the line printed
// shows the structure as it stands after the call.
QZ_U32 QZ_DEMO_DISPLAY_SetOutputTiming(QZ_HANDLE hDisp, QZ_U32 u32Timing) {
    QZ_DISPLAY_OutputTiming_t t = {12, {0, 0, 0}, u32Timing, 0, 0};
    return OP_H_PRINT(hDisp, QZ_DISPLAY_SetOutputTiming(hDisp, &t), print_timing(flow_name, t));
}
QZ_U32 QZ_DEMO_DISPLAY_GetOutputTiming(QZ_HANDLE hDisp) {
    QZ_DISPLAY_OutputTiming_t t = {12, {0, 0, 0}, 0, 0, 0};
    return OP_H_PRINT(hDisp, QZ_DISPLAY_GetOutputTiming(hDisp, &t), print_timing(flow_name, t));
}

// The handle is tested by hand before anything else, because the attribute's name is printed ahead
// of the shared flow. A null pu32Value sets the attribute to 0.
QZ_U32 QZ_DEMO_DISPLAY_SetAttr(QZ_HANDLE hDisp, QZ_U32 u32Attr, const QZ_U32* pu32Value) {
    if (hDisp == kNone) {
        std::printf("[%s] HANDLE is NULL, please open display/window firstly!\n", __FUNCTION__);
        return 0;
    }
    // An attribute above 1 ends here as a pass without reaching the display, so a return of 1 does
    // not prove that a value was set.
    if (u32Attr > 1) {
        std::printf("QZ_DISPLAY_SetAttr: NOT SUPPORT! ");
        std::puts("\n");
        DTV_VERDICT_PASS(DISP_TAG, __LINE__, __FUNCTION__);
        return 1;
    }
    std::printf(u32Attr == 0 ? "QZ_DISPLAY_SetAttr E_QZ_DISPLAY_ATTR_SETOSDTIMING " : "QZ_DISPLAY_SetAttr E_QZ_DISPLAY_ATTR_OPCOLORFORMAT ");
    std::puts("\n");
    QZ_DISPLAY_AttrParams_t a = {8, 0, pu32Value ? *pu32Value : 0};
    return OP_H(hDisp, QZ_DISPLAY_SetAttr(hDisp, u32Attr, &a));
}

QZ_U32 QZ_DEMO_DISPLAY_GetAttr(QZ_HANDLE hDisp, QZ_U32 u32Attr) {
    // Runs an empty flow: an unknown attribute still fails on an invalid handle, but with a valid
    // one it passes and prints no value.
    if (u32Attr > 1) return run_op(__FUNCTION__, __LINE__, true, hDisp, [] { return QZ_OK; }, [](QZ_RESULT) {});
    QZ_DISPLAY_AttrParams_t a = {8, 0, 0};
    return OP_H_PRINT(hDisp, QZ_DISPLAY_GetAttr(hDisp, u32Attr, &a),
                      std::printf(u32Attr == 0 ? "%s %d: current timing:%d\n" : "%s %d: OP Color Format :%d\n",
                                  flow_name, __LINE__, static_cast<int>(a.u32Value)));
}

QZ_U32 QZ_DEMO_DISPLAY_GetPixelShift(QZ_HANDLE hDisp) {
    QZ_U32 x = 0, y = 0;
    return OP_H_PRINT(hDisp, QZ_DISPLAY_GetPixelShift(hDisp, &x, &y), std::printf("Pixel Shift XOffset=%u,YOffset=%u\n", x, y));
}
QZ_U32 QZ_DEMO_DISPLAY_SetPixelShift(QZ_HANDLE hDisp, QZ_U32 u32X, QZ_U32 u32Y) {
    // The casts bring negative offsets back: 0xFFFFFFFB becomes -5.
    return OP_H(hDisp, QZ_DISPLAY_SetPixelShift(hDisp, static_cast<QZ_S32>(u32X), static_cast<QZ_S32>(u32Y)));
}

// Works by index, so it can be asked before a display is open. A caller's own structure goes to
// the call untouched, including its leading size member, which is filled in only for the local
// one.
QZ_U32 QZ_DEMO_DISPLAY_GetCaps(QZ_U32 u32DispIndex, QZ_DISPLAY_Caps_t* pstCaps) {
    QZ_DISPLAY_Caps_t local = {sizeof(QZ_DISPLAY_Caps_t), 0, 0, 0, 0};
    QZ_DISPLAY_Caps_t* c = pstCaps ? pstCaps : &local;
    return run_op(__FUNCTION__, __LINE__, false, kNone, [&] { return QZ_DISPLAY_GetCaps(static_cast<QZ_U8>(u32DispIndex), c); },
                  [&, flow_name = __FUNCTION__](QZ_RESULT r) {
                      // An unsupported query still goes on to the summary line. With the local
                      // structure the counts there are zero unless the call wrote them.
                      if (r == QZ_ERR_NOT_SUPPORT) std::puts("DISPLAY_GetCaps: is not support!");
                      std::printf("%s: supportedDispCount=%d supportedWindwoCountByDisp[%d]=%d, bIsSupport4K2K60POutput[%d]=%d \n",
                                  flow_name, c->u8SupportedDispCount, static_cast<int>(u32DispIndex),
                                  c->u8SupportedWindowCountByDisp, static_cast<int>(u32DispIndex),
                                  c->bIsSupport4K2K60POutput);
                  });
}

// pParams is passed on unread, so its layout has to fit u32Mode. The pattern verification, for
// example, pairs mode 3 with a 12-byte block.
QZ_U32 QZ_DEMO_DISPLAY_GenerateTestPattern(QZ_HANDLE hHandle, QZ_U32 u32Mode, const void* pParams) {
    return OP_H_PRINT(hHandle, QZ_DISPLAY_GenerateTestPattern(hHandle, u32Mode, pParams),
                      std::printf("%s %d: enPatternMode = %d \n", flow_name, __LINE__, static_cast<int>(u32Mode)));
}

// The display call writes through an untyped pointer, so each attribute needs a buffer of the
// right shape: one byte for the two flags, the whole structure for the frame information. A new
// attribute needs its own branch, not just another number in the first test.
QZ_U32 QZ_DEMO_DISPLAY_GetWindowAttr(QZ_HANDLE hWin, QZ_U32 u32Attr) {
    if (u32Attr == QZ_DISPLAY_WINDOW_ATTR_CONNECTED || u32Attr == QZ_DISPLAY_WINDOW_ATTR_HDR_ON) {
        QZ_U8 b = 0;
        // The message is picked by the bare number 2 and not by the constant, so it depends on
        // QZ_DISPLAY_WINDOW_ATTR_CONNECTED keeping that value.
        return OP_H_PRINT(hWin, QZ_DISPLAY_GetWindowAttr(hWin, u32Attr, &b),
                          std::printf(u32Attr == 2 ? "%s %d: windowconnect = %d\n" : "%s %d:Get HDR On = %d\n",
                                      flow_name, __LINE__, b));
    }
    if (u32Attr == QZ_DISPLAY_WINDOW_ATTR_FRAME_INFO) {
        QZ_DISPLAY_WindowFrameInfo_t f{};
        // The size goes in before the call; the other fields are already zero, so those the call
        // leaves alone print as 0.
        f.u16Size = sizeof(f);
        // The braced block travels as one macro argument. That works because its commas all lie
        // inside the parentheses of the printf calls; a declaration such as "int a, b;" would
        // split it.
        return OP_H_PRINT(hWin, QZ_DISPLAY_GetWindowAttr(hWin, u32Attr, &f), {
            std::printf("\n%s %d:\n", flow_name, __LINE__);
            std::printf("DSStatus = %d\n", static_cast<int>(f.DSStatus));
            std::printf("enCodecType=0x%x, u32YAddress=0x%x, u32UVAddress=0x%x, u8DataOnMIF=%d, u16FrameRate=%d, "
                        "u8Interlace=%d, u16HorSize=%d, u16VerSize=%d, u16CropRight=%d, u16CropLeft=%d, "
                        "u16CropBottom=%d, u16CropTop=%d, u8AspectRatio=%d, u8Is3DLayout=%d, en3DLayout=0x%x, "
                        "u8DS_Index_Depth=%d, u8EnableDynamicScaling=%d, u32DSAddr=0x%x, u32DSSize=0x%x, "
                        "u32SCAddr=0x%x, u8DS_MIF_Select=%d, u32AspectWidth=0x%x, u32AspectHeight=0x%x\n",
                        f.enCodecType, f.u32YAddress, f.u32UVAddress, f.u8DataOnMIF, f.u16FrameRate, f.u8Interlace,
                        f.u16HorSize, f.u16VerSize, f.u16CropRight, f.u16CropLeft, f.u16CropBottom, f.u16CropTop,
                        f.u8AspectRatio, f.u8Is3DLayout, f.en3DLayout, f.u8DS_Index_Depth, f.u8EnableDynamicScaling,
                        f.u32DSAddr, f.u32DSSize, f.u32SCAddr, f.u8DS_MIF_Select, f.u32AspectWidth, f.u32AspectHeight);
        });
    }
    // Other attributes get the handle check and a pass, with no query made.
    return run_op(__FUNCTION__, __LINE__, true, hWin, [] { return QZ_OK; }, [](QZ_RESULT) {});
}
