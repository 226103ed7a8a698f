// The display-output test environments (a DTV channel or an external input behind the output)
// and the display-output entry of the automatic test.
#include <cstdio>
#include <cstring>

#include "display/qz_demo_display.h"
#include "dtv/qz_demo_dmx.h"
#include "dtv/qz_demo_tuner.h"
#include "inputs/qz_demo_afe.h"
#include "inputs/qz_demo_extin.h"
#include "qz_demo_dispout.h"
#include "qz_demo_dispout_env.h"
#include "qz_demo_dispout_test.h"
#include "qz_afe.h"
#include "qz_display.h"
#include "qz_extin.h"
#include "qz_gpio.h"
#include "qzsim/qzsim.h"
#include "video/qz_demo_video.h"

// Builds and tears down the picture sources that the display-output tests need, and runs the
// automatic test on top of one. The digital TV path goes from tuner through demux to video decoder
// and display window; the other two take the picture from an external input or from analog TV.
// Installs leave their handles in globals that the tests and the digital TV uninstall read back,
// so one environment can be up at a time. The environment functions return 1 for success and 0 for
// failure, the reverse of the demo steps, where 0 is success.
QZ_HANDLE _hTuner = 0;
QZ_HANDLE hGpioHandle = 0;
QZ_U32 _u32DispoutAutoPauseScale = 1000;

namespace {

// With the default scale, pause_s(5) sleeps 5 * 1000 = 5000 ms. Setting the scale to 0 turns the
// pauses into sleeps of 0 ms.
void pause_s(QZ_U32 s) { qzsim::sleep_ms(s * _u32DispoutAutoPauseScale); }

// Fills the global hGpioHandle, taking the existing handle when the driver has one and opening a
// new one otherwise. The debug argument raises the GPIO debug setting, which the digital TV
// install asks for and the external-input install does not.
bool gpio_setup(bool debug) {
    QZ_GPIO_InitParams_t init{};
    // The driver structures carry their own size. The braces above zero the other fields, so they
    // go in as 0 and not as stack leftovers.
    init.u16SizeofStructure = sizeof init;
    QZ_RESULT r = QZ_GPIO_Init(&init);
    if (r != QZ_OK) {
        std::printf("af QZ_GPIO_Init!eRet=%d\n", static_cast<int>(r));
        return false;
    }
    if (debug) QZ_GPIO_SetDebug(0, 4);
    r = QZ_GPIO_GetHandle(&hGpioHandle);
    if (r == QZ_OK) {
        std::printf("af QZ_GPIO_GetHandle OK!eRet=%d\n", static_cast<int>(r));
        return true;
    }
    // This message alone does not mean failure: the open below can still succeed and make the
    // function return true.
    std::printf("af QZ_GPIO_GetHandle fail!eRet=%d\n", static_cast<int>(r));
    QZ_GPIO_OpenParams_t open{};
    open.u16SizeofStructure = sizeof open;
    r = QZ_GPIO_Open(&open, &hGpioHandle);
    if (r != QZ_OK) {
        std::printf("af QZ_GPIO_Open!eRet=%d\n", static_cast<int>(r));
        return false;
    }
    return true;
}

// Sizes the window for the timing, then applies and shows it. The rectangle has to be set before
// the apply call that puts it into effect; its position fields stay 0. The digital TV uninstall
// later moves the window from Z order 0 to 1.
void place_window(QZ_HANDLE win, QZ_U32 timing) {
    QZ_DISPLAY_Rect_t rect{0, 0, 0, 0};
    qz_dispout_window_size(timing, &rect.u16Width, &rect.u16Height);
    QZ_DISPLAY_UpdateWindowOutputRect(win, &rect);
    QZ_DISPLAY_ApplyWindowRect(win);
    QZ_DISPLAY_EnableWindow(win);
    QZ_DISPLAY_SetWindowZOrder(win, 0);
}

// Forgets the cached output and takes the module down, so the next step starts afresh.
void dispout_reset() {
    qz_dispout_cached_reset();
    QZ_DISPOUT_DeInit();
    // The driver was taken down directly, not through QZ_DEMO_DISPOUT_DeInit, so the flag is
    // cleared by hand. Left at 1, it would claim an initialised module that is gone.
    _u8DispoutInitFlag = 0;
}

// Ties a source name to the type and index that QZ_EXTIN_GetHandle wants. For example, "hdmi2"
// gives type 2, index 1: the same type as "hdmi", one index further.
struct SourceName {
    const char* name;
    QZ_U32 type, index;
};
const SourceName kSources[] = {{"vga", 1, 0},  {"ypbpr", 0, 0}, {"cvbs", 3, 0}, {"hdmi", 2, 0},
                               {"hdmi2", 2, 1}, {"hdmi3", 2, 2}, {"scart", 5, 0}};

}  // namespace

// Walks the timing ranges from low to high and takes the first that fits, so the order of the
// tests matters. Timing 4 fails <= 1 and <= 3, then meets <= 5 and gives 1152x648. Fractions are
// cut: 90 % of 576 is 518.4, stored as 518.
void qz_dispout_window_size(QZ_U32 timing, QZ_U16* pu16Width, QZ_U16* pu16Height) {
    // Timings that no branch names, such as 24 or 27, keep this size, which is not scaled down to
    // 90 %.
    QZ_U16 w = 720, h = 576;
    if (timing <= 1) w = 648, h = 432;
    else if (timing <= 3) w = 648, h = 518;
    else if (timing <= 5) w = 1152, h = 648;
    else if (timing <= 12) w = 1728, h = 972;
    else if (timing == 13 || timing == 14 || timing == 26) w = 3456, h = 972;
    else if (timing == 15 || timing == 16 || (timing >= 21 && timing <= 23)) w = 3456, h = 1944;
    else if (timing == 17 || timing == 18) w = 6912, h = 1944;
    else if (timing == 19 || timing == 20) w = 6912, h = 3888;
    else if (timing == 25) w = 3456, h = 486;
    else if (timing == 100) w = 576, h = 432;
    else if (timing == 300) w = 1728, h = 1944;
    *pu16Width = w;
    *pu16Height = h;
}

// Brings up GPIO, tuner, demux, display and video in that order, because the later stages use what
// the earlier ones deliver. When a stage after the tuner fails, the tuner, demux and display that
// were already set up are given back before the function returns 0.
QZ_U32 _QZ_ModuleTest_DISPOUT_InstallEnv(char* s1, char* s2, char* s3, char* s4, QZ_U32 u32DmxPath, QZ_U8 u8DispIndex,
                                         QZ_U8 u8WinIndex, QZ_U8 u8VdecId, QZ_U32 u32VidPid, QZ_U32 u32PcrPid,
                                         QZ_U32 u32EncodeType) {
    if (!gpio_setup(true)) return 0;
    // Null strings are printed as empty because passing null to %s is undefined. The tuner call
    // below still receives the null pointers themselves.
    std::printf("bf QZ_DEMO_TUNER_Lock,arg1=%s,arg2=%s,arg3=%s,arg4=%s\n", s1 ? s1 : "", s2 ? s2 : "", s3 ? s3 : "",
                s4 ? s4 : "");
    char* argv[4] = {s1, s2, s3, s4};
    QZ_S32 r = QZ_DEMO_TUNER_Lock(argv, &_hTuner);
    // Success values differ between the helpers: tuner and demux return 1, the display and video
    // installs return 0, and QZ_DEMO_VIDEO_Start returns nonzero. Check which kind a helper is
    // before copying one of these tests.
    if (r != 1) {
        std::printf("af QZ_DEMO_TUNER_Lock!eRet=%d\n", static_cast<int>(r));
        return 0;
    }
    std::printf("bf QZ_DEMO_DMX_Init!u32DmxPath=%d\n", static_cast<int>(u32DmxPath));
    r = QZ_DEMO_DMX_Init();
    if (r != 1) {
        std::printf("af QZ_DEMO_DMX_Init!eRet=%d\n", static_cast<int>(r));
        QZ_DEMO_TUNER_Exit(_hTuner);
        return 0;
    }
    QZ_DEMO_DMX_Scan();
    std::printf("bf QZ_DEMO_DISPLAY_InstallEnv!u8DispIndex=%d,u8windowIndex=%d\n", u8DispIndex, u8WinIndex);
    QZ_U32 dr = QZ_DEMO_DISPLAY_InstallEnv(u8DispIndex, u8WinIndex, &_hDispHandle, &_hDisplayWindow);
    if (dr != 0) {
        std::printf("af QZ_DEMO_DISPLAY_InstallEnv!eRet=%d\n", static_cast<int>(dr));
        QZ_DEMO_TUNER_Exit(_hTuner);
        QZ_DEMO_DMX_UninstallEnv();
        return 0;
    }
    std::printf("bf QZ_DEMO_VIDEO_InstallEnv!u8VdecId=%d,u32VidPid=%d,u32PcrPid=%d,u32EncodeType=%d\n", u8VdecId,
                static_cast<int>(u32VidPid), static_cast<int>(u32PcrPid), static_cast<int>(u32EncodeType));
    QZ_DISPLAY_OutputTiming_t timing{};
    timing.u8Size = sizeof timing;
    QZ_DISPLAY_GetOutputTiming(_hDispHandle, &timing);
    std::printf("af videoTiming = %d\n", static_cast<int>(timing.eTiming));
    // The window gets its size before the decoder is attached to it, using the timing the display
    // reports at this moment.
    place_window(_hDisplayWindow, timing.eTiming);
    QZ_U32 vr = QZ_DEMO_VIDEO_InstallEnv(u8VdecId, _hDisplayWindow, &_hVdec);
    if (vr != 0) {
        std::printf("af QZ_DEMO_VIDEO_InstallEnv!eRet=%d\n", static_cast<int>(vr));
        QZ_DEMO_TUNER_Exit(_hTuner);
        QZ_DEMO_DMX_UninstallEnv();
        QZ_DEMO_DISPLAY_UninstallEnv(_hDispHandle, _hDisplayWindow);
        return 0;
    }
    // Placed again with the same timing, so that size, visibility and Z order hold whatever the
    // video install did to the window.
    place_window(_hDisplayWindow, timing.eTiming);
    std::printf("bf QZ_DEMO_VIDEO_Start(%u, %u, %u)\n", u32VidPid, u32PcrPid, u32EncodeType);
    if (QZ_DEMO_VIDEO_Start(u32VidPid, u32PcrPid, u32EncodeType) == 0) {
        std::printf("Error: %s() failed to call QZ_DEMO_VIDEO_Start!!!,bRet=%d\n", "_QZ_ModuleTest_DISPOUT_InstallEnv", 0);
        QZ_DEMO_TUNER_Exit(_hTuner);
        QZ_DEMO_DMX_UninstallEnv();
        QZ_DEMO_DISPLAY_UninstallEnv(_hDispHandle, _hDisplayWindow);
        return 0;
    }
    std::puts("ed QZ_ModuleTest_DISPOUT_InstallEnv");
    return 1;
}

QZ_U32 QZ_ModuleTest_DISPOUT_InstallEnv(char* s1, char* s2, char* s3, char* s4, QZ_U32 u32DmxPath, QZ_U8 u8DispIndex,
                                        QZ_U8 u8WinIndex, QZ_U8 u8VdecId, QZ_U32 u32VidPid, QZ_U32 u32PcrPid,
                                        QZ_U32 u32EncodeType) {
    return _QZ_ModuleTest_DISPOUT_InstallEnv(s1, s2, s3, s4, u32DmxPath, u8DispIndex, u8WinIndex, u8VdecId, u32VidPid,
                                             u32PcrPid, u32EncodeType);
}

QZ_U32 QZ_AUTOTEST_DISPOUT_InstallEnv(void) {
    char** v = qz_demo_auto_tuner_dvbc;
    // Uses display, window and decoder 0. Video and PCR share PID 851, so the clock reference is
    // taken from the video stream's own packets.
    return _QZ_ModuleTest_DISPOUT_InstallEnv(v[0], v[1], v[2], v[3], 0, 0, 0, 0, 851, 851, 11);
}

// Works from the globals the install filled, so it must follow a digital TV install. The video is
// stopped first, then decoder, display, demux and tuner go in the reverse of their install order.
// The Z order is changed while the window handle is still valid. The results of the calls are not
// looked at, and 1 is returned regardless.
QZ_U32 QZ_ModuleTest_DISPOUT_UninstallEnv(void) {
    QZ_DEMO_VIDEO_Stop();
    QZ_DISPLAY_SetWindowZOrder(_hDisplayWindow, 1);
    QZ_GPIO_Close(hGpioHandle);
    QZ_GPIO_DeInit();
    QZ_DEMO_VIDEO_UninstallEnv();
    QZ_DEMO_DISPLAY_UninstallEnv(_hDispHandle, _hDisplayWindow);
    QZ_DEMO_DMX_UninstallEnv();
    QZ_DEMO_TUNER_Exit(_hTuner);
    return 1;
}

QZ_U32 QZ_AUTOTEST_DISPOUT_UninstallEnv(void) { return QZ_ModuleTest_DISPOUT_UninstallEnv(); }

// Opens the named external input in the given rectangle, then collects the handles of source,
// display and window for the tests. Names must match the table exactly, in lower case; a null or
// unknown name finds no entry and gives 0.
QZ_U32 QZ_ModuleTest_DISPOUT_InstallExtEnv(char* pName, QZ_U8 u8DispIndex, QZ_U8 u8WinIndex, QZ_U16 u16X, QZ_U16 u16Y,
                                           QZ_U16 u16Width, QZ_U16 u16Height) {
    QZ_U32 b = QZ_ModuleTest_EXTIN_InstallEnv(u8DispIndex, u8WinIndex);
    if (b == 0) {
        std::printf("af QZ_ModuleTest_DISPOUT_InstallExtEnv!bRet=%d\n", static_cast<int>(b));
        return 0;
    }
    b = QZ_ModuleTest_EXTIN_OpenSource(pName, u8DispIndex, u8WinIndex, u16X, u16Y, u16Width, u16Height);
    if (b == 0) {
        std::printf("af QZ_ModuleTest_EXTIN_OpenSource!bRet=%d\n", static_cast<int>(b));
        return 0;
    }
    const SourceName* src = nullptr;
    for (const SourceName& s : kSources)
        if (pName && std::strcmp(pName, s.name) == 0) src = &s;
    if (!src) {
        std::puts("***Set Input Source error! ****");
        return 0;
    }
    // Here _hVdec holds the external input, not a decoder. The variable stands for whatever feeds
    // the output: the decoder for digital TV, the QZ_AFE handle for analog TV.
    QZ_EXTIN_GetHandle(src->type, src->index, &_hVdec);
    QZ_DISPLAY_GetDisplayHandle(u8DispIndex, &_hDispHandle);
    // Needs the display handle fetched on the line before, so these two calls cannot be swapped.
    QZ_DISPLAY_GetWindowHandle(u8WinIndex, _hDispHandle, &_hDisplayWindow);
    return gpio_setup(false) ? 1 : 0;
}

// Needs the same name and indices as the install, since nothing here remembers them. The source is
// closed before the environment under it is removed.
QZ_U32 QZ_ModuleTest_DISPOUT_UninstallExtEnv(char* pName, QZ_U8 u8DispIndex, QZ_U8 u8WinIndex) {
    QZ_ModuleTest_EXTIN_CloseSource(pName, u8DispIndex, u8WinIndex);
    QZ_ModuleTest_EXTIN_UninstallEnv(u8DispIndex, u8WinIndex);
    dispout_reset();
    return 1;
}

QZ_U32 QZ_ModuleTest_DISPOUT_InstallATVEnv(QZ_U16 u16X, QZ_U16 u16Y, QZ_U16 u16Width, QZ_U16 u16Height) {
    // A zero in either size replaces all four values: X 100, Y 50, width 0, height 500 becomes 0,
    // 0, 1920, 1080. The position is cleared too, as a full-size window at an offset would run
    // past the output.
    if (u16Width == 0 || u16Height == 0) {
        u16X = 0;
        u16Y = 0;
        u16Width = 1920;
        u16Height = 1080;
    }
    QZ_U32 b = QZ_ModuleTest_ATV_InstallEnv(u16X, u16Y, u16Width, u16Height);
    if (b == 0) {
        std::printf("af QZ_ModuleTest_ATV_InstallEnv!bRet=%d\n", static_cast<int>(b));
        return 0;
    }
    b = QZ_DEMO_ATV_BaseFlow(0);
    if (b == 0) {
        std::printf("af QZ_DEMO_ATV_BaseFlow!bRet=%d\n", static_cast<int>(b));
        return 0;
    }
    QZ_AFE_GetHandle(&_hVdec);
    QZ_RESULT r = QZ_DISPLAY_GetDisplayHandle(0, &_hDispHandle);
    if (r != QZ_OK) {
        std::printf("af QZ_DISPLAY_GetDisplayHandle!bRet=%d\n", static_cast<int>(r));
        return 0;
    }
    r = QZ_DISPLAY_GetWindowHandle(0, _hDispHandle, &_hDisplayWindow);
    if (r != QZ_OK) {
        std::printf("af QZ_DISPLAY_GetWindowHandle!bRet=%d\n", static_cast<int>(r));
        return 0;
    }
    // Unlike the external-input install, this one ends with a reset, so the first display-output
    // call after it meets a module that is not initialised.
    dispout_reset();
    return 1;
}

QZ_U32 QZ_ModuleTest_DISPOUT_UninstallATVEnv(void) {
    QZ_ModuleTest_ATV_UninstallEnv();
    dispout_reset();
    return 1;
}

// Runs on the digital TV environment in two rounds, first output type 4 with id 7, then the panel
// as type 0 with id 0. A failed step does not stop the run: the later steps and the uninstall
// still take place, and the failure shows in the return value.
int Auto_Test_Dispout_main(void) {
    QZ_AUTOTEST_DISPOUT_InstallEnv();
    std::puts("!!!!!!!!!!!!!PLEASE CHANGE SOURCE TO HDMIOUT TO CHECK TEST RESULT!!!!!!!!!!!!!");
    QZ_DISPOUT_SetDebug(0, 4);
    pause_s(5);
    std::puts("!!!!!!!!!!!!!PLEASE CHANGE SOURCE TO CVBS TO CHECK TEST RESULT!!!!!!!!!!!!!");
    pause_s(5);
    bool all = true;
    auto check = [&](QZ_U32 r, QZ_U32 seconds) {
        // Once a step has returned nonzero, all stays false for the rest of the run. The pause
        // that follows leaves the operator time to look at the result.
        all = r == 0 && all;
        pause_s(seconds);
    };
    QZ_U32 t = 4, i = 7;
    check(QZ_DEMO_DISPOUT_TEST_ConnectInput(&t, &i), 1);
    check(QZ_DEMO_DISPOUT_TEST_ConnectDisplay(&t, &i), 1);
    check(QZ_DEMO_DISPOUT_TEST_ConnectWindow(&t, &i), 1);
    check(QZ_DEMO_DISPOUT_TEST_PowerOn(&t, &i), 5);
    check(QZ_DEMO_DISPOUT_TEST_PowerOff(&t, &i), 5);
    // Powered on again after the power-off step, so the mute steps do not run on an output that
    // was just switched off.
    check(QZ_DEMO_DISPOUT_TEST_PowerOn(&t, &i), 5);
    check(QZ_DEMO_DISPOUT_TEST_EnableMute(&t, &i), 5);
    check(QZ_DEMO_DISPOUT_TEST_DisableMute(&t, &i), 5);
    std::puts("!!!!!!!!!!!!!PLEASE USE PANEL TO CHECK TEST RESULT!!!!!!!!!!!!!");
    pause_s(5);
    t = 0;
    i = 0;
    // zero serves both as the input of setters and as the place getters write to, so it is cleared
    // again between uses.
    QZ_U32 zero = 0, level = 63, mode = qz_demo_dispout[13];
    check(QZ_DEMO_DISPOUT_TEST_SetDebug(&t, &i, &zero), 1);
    check(QZ_DEMO_DISPOUT_TEST_Help(), 1);
    zero = 0;
    check(QZ_DEMO_DISPOUT_TEST_SetBacklight(&t, &i, &zero), 1);
    check(QZ_DEMO_DISPOUT_TEST_GetBacklight(&t, &i, &zero), 1);
    check(QZ_DEMO_DISPOUT_TEST_SetBacklightValue(&t, &i, &level), 1);
    zero = 0;
    check(QZ_DEMO_DISPOUT_TEST_GetBacklightValue(&t, &i, &zero), 1);
    // The getter above may have stored the backlight value here. Without clearing it, that number
    // would be passed on as the VCC setting.
    zero = 0;
    check(QZ_DEMO_DISPOUT_TEST_SetVCC(&t, &i, &zero), 1);
    check(QZ_DEMO_DISPOUT_TEST_GetVCC(&t, &i, &zero), 1);
    check(QZ_DEMO_DISPOUT_TEST_SetPanelOutputMode(&t, &i, &mode), 1);
    check(QZ_DEMO_DISPOUT_TEST_GetPanelOutputMode(&t, &i, &mode), 1);
    check(QZ_DEMO_DISPOUT_TEST_PowerOn(&t, &i), 1);
    check(QZ_DEMO_DISPOUT_TEST_PowerOff(&t, &i), 1);
    check(QZ_DEMO_DISPOUT_TEST_PowerOn(&t, &i), 1);
    check(QZ_DEMO_DISPOUT_TEST_EnableMute(&t, &i), 1);
    check(QZ_DEMO_DISPOUT_TEST_DisableMute(&t, &i), 1);
    check(QZ_DEMO_DISPOUT_TEST_DumpInfo(&t, &i), 1);
    QZ_U8 en = 1, en0 = 0;
    QZ_U16 span = 100, step = 123, z16a = 0, z16b = 0;
    check(QZ_DEMO_DISPOUT_TEST_SetPanelSsc(&t, &i, &en, &span, &step), 1);
    check(QZ_DEMO_DISPOUT_TEST_GetPanelSsc(&t, &i, &en0, &z16a, &z16b), 1);
    // Clears the span and step read by the SSC getter, so they cannot pass for a panel width and
    // height.
    z16a = z16b = 0;
    check(QZ_DEMO_DISPOUT_TEST_GetPanelInfo(&t, &i, &z16a, &z16b), 1);
    QZ_U32 mx = 0, mn = 0;
    check(QZ_DEMO_DISPOUT_TEST_GetPwmRange(&t, &i, &mx, &mn), 0);
    QZ_U32 u = QZ_ModuleTest_DISPOUT_UninstallEnv();
    // The steps' verdicts are the test's output; a failing step fails the entry too.
    return all ? static_cast<int>(u) : 0;
}
