// The display console on standard input: display 0 with its main and sub window, and one
// display or external-input flow per line, chosen by the line's first word. The console reports
// nothing about bad lines itself; the flows report their own failures.
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "display/qz_demo_display.h"
#include "inputs/qz_demo_extin.h"
#include "qz_demo_autotest.h"
#include "qz_demo_display2_lines.h"
#include "qz_dispout.h"

// Runs a line-driven console for one display. DEMO_DISPLAY2_main opens the display and its two
// windows, then cuts standard input into lines, and run_line splits each into words and calls the
// function whose table name equals the first word. The command functions read their numbers from
// fixed word positions and act on the handles kept in these globals. External input has its own
// order: initextin, a source word, openmain, and later disconnectExtin. After deinit the handles
// are invalid and the console does not reopen them.
QZ_HANDLE _hDisplayXC0Handle = QZ_INVALID_HANDLE;
QZ_HANDLE _hMainwinhandle = QZ_INVALID_HANDLE;
QZ_HANDLE _hSubwinhandle = QZ_INVALID_HANDLE;
// The external input shown in the main window: set by openmain, closed and made invalid again by
// disconnectExtin.
QZ_HANDLE m_hMainExtInHandle = QZ_INVALID_HANDLE;
// The status wait_signal compares its polls with; 1 stands for no signal. openmain sets it back to
// 1 before each wait, and the wait leaves its result here.
QZ_U32 m_eSignalStatus = 1;

namespace {

using display2::Words;

// What the console keeps from one line to the next besides the handles.
struct Display2State {
    QZ_U32 eSource = 0;  // the input source openmain shows
    // Raised by initextin and cleared by disconnectExtin, which does nothing while it is false.
    bool bExtinInit = false;
    // Filled by initdispout and used by settiming, so initdispout has to come first for the HDMI
    // part of settiming to have an open output.
    QZ_HANDLE hDispout = QZ_INVALID_HANDLE;
};
Display2State g;

// How long openmain waits for the input to report a status before it takes it as no signal.
constexpr long kSignalWaitMs = 5000;
// The pace of its polls.
constexpr useconds_t kSignalPollUs = 10000;

// An empty word or one that does not start with a number gives 0, so a missing argument cannot be
// told from a typed 0.
int num(const Words& a, int i) { return std::atoi(a.w[i]); }
QZ_U32 u32(const Words& a, int i) { return static_cast<QZ_U32>(num(a, i)); }
// Only the low 16 bits are kept: 65537 becomes 1 and -1 becomes 65535.
QZ_U16 u16(const Words& a, int i) { return static_cast<QZ_U16>(num(a, i)); }
// Only the low 8 bits are kept: 300 becomes 44 and 256 becomes 0.
QZ_U8 u8(const Words& a, int i) { return static_cast<QZ_U8>(num(a, i) & 0xFF); }
// The match is exact and case-sensitive, so setinputcolorRange and disconnectExtin need their
// capitals.
bool is(const char* w, const char* name) { return std::strcmp(w, name) == 0; }

// w1 "main" or "sub"; false for any other word.
bool window(const Words& a, QZ_HANDLE& h) {
    // h is written only when the word matches, so a caller's starting value survives a false
    // result.
    if (is(a.w[1], "main")) h = _hMainwinhandle;
    else if (is(a.w[1], "sub")) h = _hSubwinhandle;
    else return false;
    return true;
}
// w1 "sub" selects the sub window, anything else the main window.
QZ_HANDLE window_main_default(const Words& a) { return is(a.w[1], "sub") ? _hSubwinhandle : _hMainwinhandle; }
// w1 "main" or "sub", else the invalid handle.
QZ_HANDLE window_or_none(const Words& a) {
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    return window(a, h) ? h : QZ_INVALID_HANDLE;
}

// A command that acts on w1's window and does nothing for another word.
#define ON_WINDOW(a, h)  \
    QZ_HANDLE h;         \
    if (!window(a, h)) return

// Uses the monotonic clock, so setting the system time during a wait neither shortens nor
// stretches it. 12 s and 345678901 ns give 12345.
long now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

// ---------------------------------------------------------------- commands

// A flow on w1's window (nothing for another word), and one on the main window.
template <QZ_U32 (*F)(QZ_HANDLE)> void on_window(const Words& a) {
    // The macro declares h and holds a return, so for any word but main or sub this function ends
    // here and F is not called.
    ON_WINDOW(a, h);
    F(h);
}
// For flows that take a second argument, here fixed at 1. As F is a template argument, each use
// becomes a plain function with the signature the command table needs.
template <QZ_U32 (*F)(QZ_HANDLE, QZ_U32)> void on_window_1(const Words& a) {
    ON_WINDOW(a, h);
    F(h, 1);
}
template <QZ_U32 (*F)(QZ_HANDLE)> void on_main(const Words&) { F(_hMainwinhandle); }

// Word 2 is the mode and words 3 to 7 are the five values, as in "setpicturemode main 0 50 50 50
// 50 50".
void setpicturemode(const Words& a) {
    ON_WINDOW(a, h);
    QZ_DISPLAY_PictureModeParams_t p;
    // Clears the record first so that fields not set below are zero; the record also carries its
    // own size.
    std::memset(&p, 0, sizeof p);
    p.u16Size = sizeof p;
    p.u32Brightness = u32(a, 3);
    p.u32Contrast = u32(a, 4);
    p.u32Hue = u32(a, 5);
    p.u32Saturation = u32(a, 6);
    p.u32Sharpness = u32(a, 7);
    QZ_DEMO_DISPLAY_SetPictureMode(h, u32(a, 2), &p);
}
void getpicturemode(const Words& a) {
    ON_WINDOW(a, h);
    QZ_DISPLAY_PictureModeParams_t p;
    std::memset(&p, 0, sizeof p);
    p.u16Size = sizeof p;
    QZ_DEMO_DISPLAY_GetPictureMode(h, &p);
}
// Here word 1 is a window number, not main or sub. The handle found goes into a local, so the
// console's own handles do not change.
void getwinhandle(const Words& a) {
    QZ_HANDLE scratch = QZ_INVALID_HANDLE;
    QZ_DEMO_DISPLAY_GetWindowhandle(u8(a, 1), _hDisplayXC0Handle, &scratch);
}
void setdisplaycolor(const Words& a) {
    QZ_DISPLAY_Color_t c = {u32(a, 1), u32(a, 2), u32(a, 3)};
    QZ_DEMO_DISPLAY_SetDisplayColor(_hDisplayXC0Handle, &c);
}
void getdisplaycolor(const Words&) { QZ_DEMO_DISPLAY_GetDisplayColor(_hDisplayXC0Handle); }
void setalpha(const Words& a) {
    ON_WINDOW(a, h);
    QZ_DEMO_DISPLAY_SetWindowAlpha(h, u32(a, 2));
}
void getalpha(const Words& a) {
    ON_WINDOW(a, h);
    QZ_U32 alpha = 0;
    QZ_DEMO_DISPLAY_GetWindowAlpha(h, &alpha);
    std::printf("\r\n  u32Alpha = %d", static_cast<int>(alpha));
}
void setzorder(const Words& a) {
    ON_WINDOW(a, h);
    QZ_DEMO_DISPLAY_SetWindowZOrder(h, u32(a, 2));
}
void getzorder(const Words& a) {
    ON_WINDOW(a, h);
    // Starts at 0 so that a defined value is printed even if the query writes nothing; its result
    // is not looked at.
    QZ_U32 order = 0;
    (void)QZ_DISPLAY_GetWindowZOrder(h, &order);
    std::printf("\r\n  u32zorderindex = %d", static_cast<int>(order));
}
void mutecolor(const Words& a) {
    ON_WINDOW(a, h);
    QZ_DEMO_DISPLAY_MuteColor(h, u32(a, 2), u32(a, 3), u32(a, 4));
}
void mutestatus(const Words& a) {
    ON_WINDOW(a, h);
    QZ_U32 flags = 0;
    QZ_DISPLAY_Color_t c = {0, 0, 0};
    QZ_DEMO_DISPLAY_GetMuteStatus(h, &flags, &c);
    std::printf("\r\n QZ_DEMO_DISPLAY_GetMuteStatus  u32MuteFlag = %d", static_cast<int>(flags));
    std::printf("\r\n QZ_DEMO_DISPLAY_GetMuteStatus  stRGBColor.u32Red = %d  ,stRGBColor.u32Green = %d   ,stRGBColor.u32Blue = %d",
                static_cast<int>(c.u32Red), static_cast<int>(c.u32Green), static_cast<int>(c.u32Blue));
}
void enablexvycc(const Words& a) {
    ON_WINDOW(a, h);
    int mode = num(a, 2);
    // The test is made on the signed number, so -1 is refused before the cast could turn it into a
    // large value. Outside 0 to 4 nothing happens.
    if (mode >= 0 && mode <= 4) QZ_DEMO_DISPLAY_EnableXVYCC(h, static_cast<QZ_U32>(mode));
}
void setmpegnr(const Words& a) { QZ_DEMO_DISPLAY_SetMPEGNR(_hMainwinhandle, u8(a, 1), u8(a, 2)); }
void setcolortemperature(const Words& a) {
    QZ_DISPLAY_ColorTemperature_t t = {{u32(a, 1), u32(a, 2), u32(a, 3), u32(a, 4), u32(a, 5), u32(a, 6)}};
    QZ_DEMO_DISPLAY_SetColorTemperature(_hMainwinhandle, &t);
}
void getcolortemperature(const Words&) {
    QZ_DISPLAY_ColorTemperature_t t;
    std::memset(&t, 0, sizeof t);
    QZ_DEMO_DISPLAY_GetColorTemperature(_hMainwinhandle, &t);
}
void setdemomode(const Words& a) {
    QZ_DISPLAY_DemoMode_t m;
    std::memset(&m, 0, sizeof m);
    m.u16Size = sizeof m;
    // Word 1 is the mode, so the values start at word 2: "setdemomode 1 10 20 30 40" stores 10,
    // 20, 30 and 40.
    for (int i = 0; i < 4; ++i) m.u16Value[i] = u16(a, 2 + i);
    QZ_DEMO_DISPLAY_SetDemoMode(_hMainwinhandle, u8(a, 1), &m);
}
// Initialises the output module before opening an output of type 2, and keeps the handle in g for
// settiming.
void initdispout(const Words&) {
    QZ_DISPOUT_InitParams_t init;
    std::memset(&init, 0, sizeof init);
    (void)QZ_DISPOUT_Init(&init);
    QZ_DISPOUT_OpenParams_t open;
    std::memset(&open, 0, sizeof open);
    open.u8SizeofStructure = sizeof open;
    open.eType = 2;
    (void)QZ_DISPOUT_Open(&open, &g.hDispout);
}
// Takes two separate timing numbers: "settiming 12 5" gives 12 to the display and 5 to the HDMI
// output.
void settiming(const Words& a) {
    QZ_DEMO_DISPLAY_SetOutputTiming(_hDisplayXC0Handle, u32(a, 1));
    QZ_U32 value = u32(a, 2);
    (void)QZ_DISPOUT_HdmiSetAttr(g.hDispout, QZ_DISPOUT_HDMI_ATTR_TIMING, &value);
}
// Sets the same display attribute, number 0, as setattr does, and also prints the value.
void setosd4k2k(const Words& a) {
    QZ_U32 value = u32(a, 1);
    std::printf("set osd timing: %d\n", num(a, 1));
    QZ_DEMO_DISPLAY_SetAttr(_hDisplayXC0Handle, 0, &value);
}
void setvideo4k2k(const Words& a) {
    std::printf("set video timing: %d\n", num(a, 1));
    QZ_DEMO_DISPLAY_SetOutputTiming(_hDisplayXC0Handle, u32(a, 1));
}
void setgamma(const Words& a) { QZ_DEMO_DISPLAY_SetGAMMA(_hDisplayXC0Handle, u8(a, 1)); }
void setattr(const Words& a) {
    QZ_U32 value = u32(a, 1);
    QZ_DEMO_DISPLAY_SetAttr(_hDisplayXC0Handle, 0, &value);
}
void getattr(const Words&) { QZ_DEMO_DISPLAY_GetAttr(_hDisplayXC0Handle, 0); }
void getpixelshift(const Words&) { QZ_DEMO_DISPLAY_GetPixelShift(_hDisplayXC0Handle); }
void setnr(const Words& a) { QZ_DEMO_DISPLAY_SetNR(_hMainwinhandle, u8(a, 1), u8(a, 2)); }
void setpixelshift(const Words& a) { QZ_DEMO_DISPLAY_SetPixelShift(_hDisplayXC0Handle, u32(a, 1), u32(a, 2)); }
void getwindowinputrect(const Words& a) {
    ON_WINDOW(a, h);
    QZ_DISPLAY_Rect_t r = {0, 0, 0, 0};
    QZ_DEMO_DISPLAY_GetWindowInputRect(h, &r);
}
void getwindowoutputrect(const Words& a) {
    ON_WINDOW(a, h);
    QZ_DISPLAY_Rect_t r = {0, 0, 0, 0};
    QZ_DEMO_DISPLAY_GetWindowOutputRect(h, &r);
}
void getavgluma(const Words&) {
    QZ_U32 luma = 0;
    QZ_DEMO_DISPLAY_GetAverageLuma(_hMainwinhandle, &luma);
}
void setinputcolorrange(const Words& a) { QZ_DEMO_DISPLAY_SetInputColorRange(_hMainwinhandle, u32(a, 1)); }
void setdcmode(const Words& a) { QZ_DEMO_DISPLAY_SetDynamicContrastMode(_hMainwinhandle, u32(a, 1)); }
// The console's curve is the display demo's built-in one.
void setdcc(const Words&) { QZ_DEMO_DISPLAY_SetDynamicContrastCurve(_hMainwinhandle, _au32DynamicContrastCurve); }
void getdcc(const Words&) {
    QZ_U32 curve[QZ_DISPLAY_DC_CURVE_POINTS];  // 64 bytes
    std::memset(curve, 0, sizeof curve);
    QZ_DEMO_DISPLAY_GetDynamicContrastCurve(_hMainwinhandle, curve);
}
// The rectangle starts at word 2 even when the window is left to its default. "updatewininputrect
// 0 0 1920 1080" takes the first 0 as the window word, selects main, and reads 0, 1920, 1080 and
// word 5 as the rectangle.
void updatewininputrect(const Words& a) {
    QZ_DISPLAY_Rect_t r = {u16(a, 2), u16(a, 3), u16(a, 4), u16(a, 5)};
    QZ_DEMO_DISPLAY_UpdateWindowInputRect(window_main_default(a), &r);
}
void updatewinoutputrect(const Words& a) {
    QZ_DISPLAY_Rect_t r = {u16(a, 2), u16(a, 3), u16(a, 4), u16(a, 5)};
    QZ_DEMO_DISPLAY_UpdateWindowOutputRect(window_main_default(a), &r);
}
void applywindow(const Words& a) { QZ_DEMO_DISPLAY_ApplyWindowRect2(window_main_default(a)); }
void updatepoin2point(const Words& a) { QZ_DEMO_DISPLAY_UpdatePointToPoint(window_main_default(a), u8(a, 2)); }
void getlumahistogram(const Words&) {
    QZ_U32 bins[QZ_DISPLAY_LUMA_HISTOGRAM_BINS];  // 128 bytes
    std::memset(bins, 0, sizeof bins);
    QZ_DEMO_DISPLAY_GetLumaHistogram(_hMainwinhandle, 0, bins);
}
// Word 1 is passed beside the record; words 2 to 5 are its rectangle and words 6 to 8 its
// remaining values.
void setpixelreportwin(const Words& a) {
    QZ_DISPLAY_PixelReportWindow_t r;
    std::memset(&r, 0, sizeof r);
    r.u16Size = sizeof r;
    r.u16X = u16(a, 2);
    r.u16Y = u16(a, 3);
    r.u16Width = u16(a, 4);
    r.u16Height = u16(a, 5);
    r.eColorStage = u32(a, 6);
    r.u32Value = u32(a, 7);
    r.u8Value = u8(a, 8);
    QZ_DEMO_DISPLAY_SetPixelReportWindow(_hMainwinhandle, u8(a, 1), &r);
}
void getpixelreport(const Words&) {
    QZ_DISPLAY_PixelReport_t r;
    std::memset(&r, 0, sizeof r);
    r.u16Size = sizeof r;
    QZ_DEMO_DISPLAY_GetPixelReport(_hMainwinhandle, &r);
}
void getwindowenablestatus(const Words&) {
    QZ_U32 status = 0;
    QZ_DEMO_DISPLAY_GetWindowEnableStatus(_hDisplayXC0Handle, &status);
}
void getcaps(const Words& a) {
    QZ_DISPLAY_Caps_t caps;
    std::memset(&caps, 0, sizeof caps);
    caps.u16Size = sizeof caps;
    QZ_DEMO_DISPLAY_GetCaps(u8(a, 1), &caps);
}
void testpattern(const Words& a) {
    const QZ_U8 enable = u8(a, 2);
    const QZ_U32 mode = u32(a, 3);
    alignas(4) QZ_U8 rec[12];
    QZ_U32 n = QZ_DEMO_DISPLAY_BuildTestPattern(mode, enable, rec);
    // This console's pattern-3 record also carries the 2 in its second 32-bit field.
    if (mode == 3 && enable) {
        const QZ_U32 two = 2;
        // Copies the bytes instead of writing through a cast pointer, since the record is declared
        // as a byte array.
        std::memcpy(rec + 8, &two, sizeof two);
    }
    // When the builder returns 0 there is no record to pass, so the call gets null. A window word
    // other than main or sub does not stop the command; it goes on with the invalid handle.
    QZ_DEMO_DISPLAY_GenerateTestPattern(window_or_none(a), mode, n ? rec : nullptr);
}
// Unlike the commands built on ON_WINDOW, this one still makes its call for an unknown window
// word, with the invalid handle.
void setpqgrulestatus(const Words& a) {
    QZ_DEMO_DISPLAY_SetPQGRuleStatus(window_or_none(a), u16(a, 2), u16(a, 3));
}
void lumareportwindow(const Words& a) {
    QZ_DISPLAY_Rect_t r = {u16(a, 2), u16(a, 3), u16(a, 4), u16(a, 5)};
    QZ_DEMO_DISPLAY_LumaReportWindow(window_or_none(a), &r);
}
void initextin(const Words&) {
    QZ_DEMO_EXTIN_Init();
    g.bExtinInit = true;
}
// Only remembers the choice. An input already shown stays as it is until the next openmain opens
// the new source.
void source(const char* name, QZ_U32 value) {
    std::printf("***Set Input Source as %s ****", name);
    g.eSource = value;
}
void vga(const Words&) { source("VGA", E_QZ_EXTIN_INPUTSOURCE_VGA); }
void ypbpr(const Words&) { source("YPBPR", E_QZ_EXTIN_INPUTSOURCE_YPBPR); }
void cvbs(const Words&) { source("cvbs", E_QZ_EXTIN_INPUTSOURCE_CVBS); }
void hdmi(const Words&) { source("hdmi", E_QZ_EXTIN_INPUTSOURCE_HDMI); }

// The status the input settles on: the fifth poll that differs from "no signal" ends the wait
// with that status. An input that keeps reporting no signal ends it after kSignalWaitMs, as no
// signal.
QZ_U32 wait_signal(QZ_HANDLE hExtin) {
    QZ_U32 status = 1;
    int changed = 0;
    // The deadline is fixed once, so it bounds the whole wait and not each poll.
    const long until = now_ms() + kSignalWaitMs;
    // The differing polls need not be consecutive or equal to each other: 1, 0, 1, 0, 0, 0, 0 ends
    // at the seventh poll with status 0. At 10 ms a poll, a steady signal takes about 50 ms.
    while (changed < 5) {
        if (now_ms() >= until) {
            std::printf("\r\n no signal on the input within %ld ms", kSignalWaitMs);
            status = 1;
            break;
        }
        usleep(kSignalPollUs);
        // Set again before each query, so a query that leaves it unwritten counts as no signal and
        // not as the previous poll's answer.
        status = 1;
        if (!QZ_DEMO_EXTIN_GetSignalStatus(hExtin, &status)) {
            // A status that cannot be read will not settle: say so once and take it as no signal.
            std::printf("\r\n openmain: the signal status of the input cannot be read");
            status = 1;
            break;
        }
        if (status != m_eSignalStatus) ++changed;
    }
    // Stored only after the loop. Updating it between polls would make the next equal status count
    // as unchanged, and a steady signal would never reach five.
    m_eSignalStatus = status;
    std::printf("\r\n eSignalStatus = %d ,i = %d", static_cast<int>(status), changed);
    return status;
}

// Opens the chosen source, connects it to the main window, places and enables the window, then
// waits for a signal. The result decides between a muted window and an output timing matched to
// the input's size.
void openmain(const Words& a) {
    const QZ_U16 x = u16(a, 1), y = u16(a, 2), w = u16(a, 3), h = u16(a, 4);
    std::printf("main win rect (%d,%d,%d,%d)\n", x, y, w, h);
    // The area must lie inside 3840 by 2160. The sums are made in int, so 16-bit values cannot
    // wrap: x 1920 with w 1920 gives 3840 and passes, x 1921 gives 3841 and is refused. A refused
    // rectangle ends the command with nothing opened.
    if (w < 1 || w > 3840 || h < 1 || h > 2160 || x > 3839 || y > 2159 || x + w > 3840 || y + h > 2160) return;
    std::printf("Extern In is %d\n", static_cast<int>(g.eSource));
    QZ_DEMO_EXTIN_Open(g.eSource, 0, &m_hMainExtInHandle);
    if (m_hMainExtInHandle == QZ_INVALID_HANDLE) {
        // Nothing to show or to poll: the input module is down (initextin) or the input refused.
        std::printf("openmain: input %d is not open, nothing shown\n", static_cast<int>(g.eSource));
        return;
    }
    QZ_DEMO_DISPLAY_ConnectWindowInput(m_hMainExtInHandle, _hMainwinhandle);
    const QZ_DISPLAY_Rect_t out = {x, y, w, h};
    QZ_DEMO_DISPLAY_ApplyWindowRect(_hMainwinhandle, nullptr, &out);
    QZ_DEMO_DISPLAY_EnableWindow(_hMainwinhandle);
    // An earlier openmain may have left 0 here; against that baseline a good signal, also 0, would
    // never count as a change and the wait would time out.
    m_eSignalStatus = 1;
    sleep(1);
    // Only status 0 leads to a picture; any other settled status mutes the window just as no
    // signal does.
    if (wait_signal(m_hMainExtInHandle) != 0) {
        std::printf("\r\n QZ_DEMO_DISPLAY_EnableMute");
        QZ_DEMO_DISPLAY_EnableMute(_hMainwinhandle, 1);
    } else {
        QZ_EXTIN_VideoFormat_t f;
        std::memset(&f, 0, sizeof f);
        f.u16SizeofStructure = sizeof f;
        QZ_DEMO_EXTIN_GetVideoFormat(m_hMainExtInHandle, &f);
        // The limits lie a little under 3840 by 2160, so an input reported slightly smaller still
        // gets the larger timing. Both must hold: 3840 by 1080 takes the other branch.
        if (f.u32Width >= 3820 && f.u32Height >= 2140) {
            std::printf("set video timing 4k2k");
            QZ_DEMO_DISPLAY_SetOutputTiming(_hDisplayXC0Handle, 15);
        } else {
            std::printf("set video timing 2k1k");
            QZ_DEMO_DISPLAY_SetOutputTiming(_hDisplayXC0Handle, 12);
        }
        std::printf("\r\n QZ_DEMO_DISPLAY_DisableMute");
        // Applied again after the timing change and before the unmute, so the window has its
        // rectangle when the picture appears.
        QZ_DEMO_DISPLAY_ApplyWindowRect(_hMainwinhandle, nullptr, &out);
        QZ_DEMO_DISPLAY_DisableMute(_hMainwinhandle, 1);
        QZ_DEMO_DISPLAY_SetWindowZOrder(_hMainwinhandle, 0);
    }
    std::printf("\r\n **********************");
}
// Takes the path apart in reverse: the window lets go of the input, the input is closed, then its
// module is shut down. Clearing the handle and the flag makes a second call do nothing.
void disconnectextin(const Words&) {
    if (!g.bExtinInit) return;
    QZ_DEMO_DISPLAY_DisconnectWindowInput(_hMainwinhandle);
    QZ_DEMO_EXTIN_Close(m_hMainExtInHandle);
    QZ_DEMO_EXTIN_DeInit();
    m_hMainExtInHandle = QZ_INVALID_HANDLE;
    g.bExtinInit = false;
}
// Closes both windows before the display they belong to, and the display before the module.
void deinit(const Words&) {
    std::printf("~~~~~display deinit from demo_display ");
    QZ_DEMO_DISPLAY_CloseWindowHandle(_hMainwinhandle);
    QZ_DEMO_DISPLAY_CloseWindowHandle(_hSubwinhandle);
    QZ_DEMO_DISPLAY_Close(_hDisplayXC0Handle);
    QZ_DEMO_DISPLAY_DeInit();
    // The console keeps reading after this, so later commands must find the invalid handle and not
    // a closed one.
    _hMainwinhandle = _hSubwinhandle = _hDisplayXC0Handle = QZ_INVALID_HANDLE;
}

// One console word and the function it runs. Each function gets all the words of the line, with
// its own name at index 0.
struct Command {
    const char* name;
    void (*run)(const Words&);
};
// Searched from the top for each line. A new command needs a row here, and its word belongs in the
// usage text of the program too.
const Command kCommands[] = {
    {"setpicturemode", setpicturemode},
    {"getpicturemode", getpicturemode},
    {"getwinhandle", getwinhandle},
    {"enablewin", on_window<QZ_DEMO_DISPLAY_EnableWindow>},
    {"disablewin", on_window<QZ_DEMO_DISPLAY_DisabelWindow>},
    {"mute", on_window_1<QZ_DEMO_DISPLAY_EnableMute>},
    {"unmute", on_window_1<QZ_DEMO_DISPLAY_DisableMute>},
    {"setdisplaycolor", setdisplaycolor},
    {"getdisplaycolor", getdisplaycolor},
    {"setalpha", setalpha},
    {"getalpha", getalpha},
    {"setzorder", setzorder},
    {"getzorder", getzorder},
    {"mutecolor", mutecolor},
    {"mutestatus", mutestatus},
    {"movewindow", on_window<QZ_DEMO_DISPLAY_MoveWindow>},
    {"getpqstatus", on_window<QZ_DEMO_DISPLAY_GetPQStatus>},
    {"enablexvycc", enablexvycc},
    {"disablexvycc", on_window<QZ_DEMO_DISPLAY_DisableXVYCC>},
    {"getmotion", on_window<QZ_DEMO_DISPLAY_GetMotion>},
    {"aspectratio", on_main<QZ_DEMO_DISPLAY_SetAspectRatio>},
    {"freezewindow", on_main<QZ_DEMO_DISPLAY_FreezeWindow>},
    {"unfreezewindow", on_main<QZ_DEMO_DISPLAY_UnFreezeWindow>},
    {"enablefilmmode", on_main<QZ_DEMO_DISPLAY_EnableFilmMode>},
    {"disablefilmmode", on_main<QZ_DEMO_DISPLAY_DisableFilmMode>},
    {"setmpegnr", setmpegnr},
    {"setcolortemperature", setcolortemperature},
    {"getcolortemperature", getcolortemperature},
    {"setdemomode", setdemomode},
    {"initdispout", initdispout},
    {"settiming", settiming},
    {"setosd4k2k", setosd4k2k},
    {"setvideo4k2k", setvideo4k2k},
    {"setgamma", setgamma},
    {"setattr", setattr},
    {"getattr", getattr},
    {"getpixelshift", getpixelshift},
    {"setnr", setnr},
    {"setpixelshift", setpixelshift},
    {"getwindowinputrect", getwindowinputrect},
    {"getwindowoutputrect", getwindowoutputrect},
    {"enablegamemode", on_main<QZ_DEMO_DISPLAY_EnableGameMode>},
    {"disablegamemode", on_main<QZ_DEMO_DISPLAY_DisableGameMode>},
    {"getavgluma", getavgluma},
    {"setinputcolorRange", setinputcolorrange},
    {"setdcmode", setdcmode},
    {"setdcc", setdcc},
    {"getdcc", getdcc},
    {"updatewininputrect", updatewininputrect},
    {"updatewinoutputrect", updatewinoutputrect},
    {"applywindow", applywindow},
    {"updatepoin2point", updatepoin2point},
    {"getlumahistogram", getlumahistogram},
    {"setpixelreportwin", setpixelreportwin},
    {"getpixelreport", getpixelreport},
    {"getwindowenablestatus", getwindowenablestatus},
    {"getcaps", getcaps},
    {"testpattern", testpattern},
    {"setpqgrulestatus", setpqgrulestatus},
    {"lumareportwindow", lumareportwindow},
    {"initextin", initextin},
    {"vga", vga},
    {"ypbpr", ypbpr},
    {"cvbs", cvbs},
    {"hdmi", hdmi},
    {"openmain", openmain},
    {"disconnectExtin", disconnectextin},
    {"deinit", deinit},
};

// Takes over a display or window that already has a handle and opens one only when the query does
// not answer 1. Window 0 becomes main and window 1 sub.
void open_display() {
    QZ_DISPLAY_InitParams_t init = {2};
    // On failure the three handles stay invalid, yet the console still starts and reads its lines.
    if (QZ_DEMO_DISPLAY_Init(&init) != 1) return;
    std::printf("~~~~~display init from demo_display ");
    if (QZ_DEMO_DISPLAY_GetDisplayHandle(0, &_hDisplayXC0Handle) != 1) QZ_DEMO_DISPLAY_Open(0, &_hDisplayXC0Handle);
    if (QZ_DEMO_DISPLAY_GetWindowhandle(0, _hDisplayXC0Handle, &_hMainwinhandle) != 1)
        QZ_DEMO_DISPLAY_OpenWindowHandle(0, _hDisplayXC0Handle, &_hMainwinhandle);
    if (QZ_DEMO_DISPLAY_GetWindowhandle(1, _hDisplayXC0Handle, &_hSubwinhandle) != 1)
        QZ_DEMO_DISPLAY_OpenWindowHandle(1, _hDisplayXC0Handle, &_hSubwinhandle);
}

// Fills the caller's words, not a local copy, because the next prompt prints the first of them.
void run_line(const display2::Line& line, Words& words) {
    if (line.too_long) {
        std::fprintf(stderr, "demo_display2: a line longer than %zu bytes is refused\n", display2::kMaxLine);
        // Empties the words so that the next prompt does not repeat the command before the refused
        // line.
        std::memset(&words, 0, sizeof words);
        return;
    }
    display2::split_words(line.text, words);
    // Echoes every word slot in angle brackets, empty ones included, and ends the row after the
    // last.
    for (std::size_t i = 0; i < display2::kWordCount; ++i)
        std::printf(i + 1 < display2::kWordCount ? "<%s>" : "<%s>\n", words.w[i]);
    // A first word that matches no row runs nothing, and the loop ends without a message.
    for (const Command& c : kCommands)
        if (is(words.w[0], c.name)) {
            c.run(words);
            break;
        }
}

}  // namespace

// Each pass prints the prompt, makes sure a line is waiting and runs exactly one. Lines that
// arrive together are queued: "mute main" and "unmute main" in one read take two passes and two
// prompts, but no second read.
int DEMO_DISPLAY2_main(void) {
    open_display();
    display2::LineAssembler assembler;
    std::vector<display2::Line> lines;
    std::size_t next = 0;
    Words words;  // the line before's words: its first names the "Command:" line
    std::memset(&words, 0, sizeof words);
    bool eof = false;
    for (;;) {
        std::printf("Command: %s\n", words.w[0]);
        // The prompt must be flushed before read() may block, or whoever waits for it on a pipe
        // would not see it.
        std::fflush(stdout);
        // A loop, because one read may bring only part of a line and leave the queue empty; the
        // assembler keeps the part for the next read.
        while (next == lines.size() && !eof) {
            lines.clear();
            next = 0;
            char buf[256];
            ssize_t n = read(0, buf, sizeof buf);
            // A signal that interrupts the read is not the end of input, so the read is tried
            // again.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                display2::Line last;
                // At the end of input, or on another read error, text still held without a closing
                // newline is taken as the last line.
                if (display2::finish(assembler, last)) lines.push_back(std::move(last));
                eof = true;
                break;
            }
            display2::take_bytes(assembler, buf, static_cast<std::size_t>(n), lines);
        }
        // The queue can be empty here only once the input has ended, so lines read before the end
        // are all run first.
        if (next == lines.size()) return 0;
        // The reference stays valid during the command, since the queue is cleared only after its
        // last line has been run.
        run_line(lines[next++], words);
    }
}
