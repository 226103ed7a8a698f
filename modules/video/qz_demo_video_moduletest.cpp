// Video module-test environment, the video auto test and the stand-alone video demo.
#include "video/qz_demo_video_moduletest.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "display/qz_demo_display.h"
#include "dtv/dtv_verdict.h"
#include "dtv/qz_demo_dmx.h"
#include "dtv/qz_demo_tuner.h"
#include "qz_display.h"

// Builds the chain of tuner, demultiplexer, display window and decoder, takes it down again, and
// drives it through two scripted runs. One helper raises the first three parts and is shared with
// the freeze test; the module install adds the decoder and places the window. Handles are kept in
// globals that the uninstall reads back, so one environment stands at a time. The auto test goes
// through fixed steps and ends at the first failure, whereas the demo's main opens the display
// itself, locks no tuner here and repeats its round on each decoder in turn.
#define VID_TAG "qz_demo_video"

// The install functions fill these handles and the uninstall functions read them, so a second
// install without an uninstall between would lose the first set.
QZ_HANDLE _hVideoTuner = QZ_INVALID_HANDLE;
QZ_HANDLE _hVideoDispHandle = QZ_INVALID_HANDLE;
QZ_HANDLE _hVideoVdec = QZ_INVALID_HANDLE;
// Set by a module install on display 0, by the freeze test or by the demo's main. The freeze still
// takes its picture from this display.
QZ_HANDLE _hDisplay0Handle = QZ_INVALID_HANDLE;
QZ_HANDLE _hDisplay1Handle = QZ_INVALID_HANDLE;

// System, frequency, modulation and symbol rate, in the order in which the install function takes
// them.
const char* qz_demo_video_dmx_env[4] = {"DVBC", "786000", "64", "6875"};
// Demultiplexer path, display index, window index and decoder ID, again in argument order.
QZ_U32 qz_demo_video_other_env[4] = {0, 0, 0, 0};
// Both PIDs are 0x353, which is 851 in decimal: the clock reference travels in the video stream's
// own packets.
QZ_DEMO_VIDEO_TestParams_t qz_demo_video = {0x353, 0x353, E_QZ_VIDEO_CODEC_H264, 0, {}};

// Raises the three parts in order and, when one fails, undoes those already up before it returns
// false. After true the caller owns all three and must take them down itself.
bool QZ_DEMO_VIDEO_InstallTunerDmxDisplay(const char* pszSystem, const char* pszFreq, const char* pszModulation,
                                          const char* pszSymbolRate, QZ_U32 u32DmxPath, QZ_U8 disp, QZ_U8 win) {
    std::printf("bf QZ_DEMO_TUNER_Lock,arg1=%s,arg2=%s,arg3=%s,arg4=%s\n", pszSystem, pszFreq, pszModulation,
                pszSymbolRate);
    // The casts only fit the parameter type. The default strings are literals, so nothing may
    // write through these pointers.
    char* argv[4] = {const_cast<char*>(pszSystem), const_cast<char*>(pszFreq), const_cast<char*>(pszModulation),
                     const_cast<char*>(pszSymbolRate)};
    QZ_S32 r = QZ_DEMO_TUNER_Lock(argv, &_hVideoTuner);
    // The tuner and the demultiplexer report success as 1, while the display and decoder installs
    // report it as 0. Keep the two kinds of check apart.
    if (r != 1) {
        std::printf("af QZ_DEMO_TUNER_Lock!eRet=%d\n", static_cast<int>(r));
        return false;
    }
    std::printf("bf QZ_DEMO_DMX_Init!u32DmxPath=%d\n", static_cast<int>(u32DmxPath));
    r = QZ_DEMO_DMX_Init();
    if (r != 1) {
        std::printf("af QZ_DEMO_DMX_Init!eRet=%d\n", static_cast<int>(r));
        QZ_DEMO_TUNER_Exit(_hVideoTuner);
        return false;
    }
    std::printf("bf QZ_DEMO_DISPLAY_InstallEnv!u8DispIndex=%d,u8windowIndex=%d\n", disp, win);
    QZ_U32 e = QZ_DEMO_DISPLAY_InstallEnv(disp, win, &_hVideoDispHandle, &_hVideoDisplayWindow);
    if (e != 0) {
        std::printf("af QZ_DEMO_DISPLAY_InstallEnv!eRet=%d\n", static_cast<int>(e));
        QZ_DEMO_TUNER_Exit(_hVideoTuner);
        QZ_DEMO_DMX_UninstallEnv();
        return false;
    }
    return true;
}

namespace {
bool module_env_installed = false;  // a module-test install stands (until its uninstall)
}  // namespace

// Returns 1 with the full chain up, or 0 with the parts raised by this call undone. The display,
// window and decoder numbers are cut to 8 bits, so 256 counts as 0.
QZ_U32 QZ_ModuleTest_VIDEO_InstallEnv(const char* pszSystem, const char* pszFreq, const char* pszModulation,
                                      const char* pszSymbolRate, QZ_U32 u32DmxPath, QZ_U32 u32DispIndex,
                                      QZ_U32 u32WinIndex, QZ_U32 u32VdecId) {
    const QZ_U8 disp = static_cast<QZ_U8>(u32DispIndex), win = static_cast<QZ_U8>(u32WinIndex);
    const QZ_U8 vdec = static_cast<QZ_U8>(u32VdecId);
    // An install over a standing one replaces it: its programme stops and its environment goes
    // first, so that the decoder is this install's to start.
    if (module_env_installed) {
        std::printf("QZ_ModuleTest_VIDEO_InstallEnv: the installed environment ends first\n");
        QZ_DEMO_VIDEO_Stop();
        QZ_ModuleTest_VIDEO_UninstallEnv();
    }
    if (!QZ_DEMO_VIDEO_InstallTunerDmxDisplay(pszSystem, pszFreq, pszModulation, pszSymbolRate, u32DmxPath, disp, win))
        return 0;
    (disp == 0 ? _hDisplay0Handle : _hDisplay1Handle) = _hVideoDispHandle;
    // There are two slots: window 0 takes the first and any other number the second, so window 3
    // also lands in slot 1.
    _hWindowHandle[win == 0 ? 0 : 1] = _hVideoDisplayWindow;
    std::printf("bf QZ_DEMO_VIDEO_InstallEnv!u8VdecId=%d\n", vdec);
    QZ_DEMO_ZAPP_DISPLAY_SetWindowConnected(disp, win, 1);
    QZ_U32 e = QZ_DEMO_VIDEO_InstallEnv(vdec, _hVideoDisplayWindow, &_hVideoVdec);
    if (e != 0) {
        std::printf("af QZ_DEMO_VIDEO_InstallEnv!eRet=%d\n", static_cast<int>(e));
        QZ_DEMO_TUNER_Exit(_hVideoTuner);
        QZ_DEMO_DMX_UninstallEnv();
        QZ_DEMO_DISPLAY_UninstallEnv(_hVideoDispHandle, _hVideoDisplayWindow);
        return 0;
    }
    QZ_DISPLAY_Rect_t whole = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    // The order counts: the rectangle is set, then applied, and the window is enabled only after
    // that. The lambdas capture nothing, which lets them convert to plain function pointers; they
    // read the window handle from its global when called.
    struct Step {
        const char* before;
        const char* after;
        QZ_RESULT (*call)(const QZ_DISPLAY_Rect_t&);
    } steps[] = {
        {"bf QZ_DISPLAY_UpdateWindowOutputRect!", "af QZ_DISPLAY_UpdateWindowOutputRect!eRet=%d\n",
         [](const QZ_DISPLAY_Rect_t& rc) { return QZ_DISPLAY_UpdateWindowOutputRect(_hVideoDisplayWindow, &rc); }},
        {"bf QZ_DISPLAY_ApplyWindowRect!", "af QZ_DISPLAY_ApplyWindowRect!eRet=%d\n",
         [](const QZ_DISPLAY_Rect_t&) { return QZ_DISPLAY_ApplyWindowRect(_hVideoDisplayWindow); }},
        {"bf QZ_DISPLAY_EnableWindow!", "af QZ_DISPLAY_EnableWindow!eRet=%d\n",
         [](const QZ_DISPLAY_Rect_t&) { return QZ_DISPLAY_EnableWindow(_hVideoDisplayWindow); }},
        {"bf QZ_DISPLAY_SetWindowZOrder!", "af QZ_DISPLAY_SetWindowZOrder!eRet=%d\n",
         [](const QZ_DISPLAY_Rect_t&) { return QZ_DISPLAY_SetWindowZOrder(_hVideoDisplayWindow, 0); }},
    };
    // The before text is printed as data, but the after text is itself the format string, so each
    // one must hold exactly one %d.
    for (const Step& s : steps) {
        std::printf("%s", s.before);
        QZ_RESULT rr = s.call(whole);
        if (rr != QZ_OK) {
            std::printf(s.after, static_cast<int>(rr));
            // The decoder is already installed at this point, so it is taken down as well. The
            // installed flag is still false, and the next install will not uninstall a second
            // time.
            QZ_DEMO_TUNER_Exit(_hVideoTuner);
            QZ_DEMO_DMX_UninstallEnv();
            QZ_DEMO_DISPLAY_UninstallEnv(_hVideoDispHandle, _hVideoDisplayWindow);
            QZ_DEMO_VIDEO_UninstallEnv();
            return 0;
        }
    }
    // Set only once every step has succeeded, so that a later install replaces nothing but a
    // complete environment.
    module_env_installed = true;
    return 1;
}

// Takes the parts down from the decoder back to the tuner and returns 1 whatever the calls report.
// It does not call QZ_DEMO_VIDEO_Stop itself; a replacing install does that first.
QZ_U32 QZ_ModuleTest_VIDEO_UninstallEnv(void) {
    module_env_installed = false;
    QZ_DISPLAY_SetWindowZOrder(_hVideoDisplayWindow, 1);
    QZ_DEMO_VIDEO_UninstallEnv();
    QZ_DEMO_DISPLAY_UninstallEnv(_hVideoDispHandle, _hVideoDisplayWindow);
    QZ_DEMO_DMX_UninstallEnv();
    QZ_DEMO_TUNER_Exit(_hVideoTuner);
    return 1;
}

// Sends a picture mode to the installed decoder, so _hVideoVdec must be set. The size goes in
// twice, and the 16-bit copy wraps: a width of 70000 is stored as 70000 in u32Width but as 4464 in
// u16Width.
QZ_U32 QZ_DEMO_VIDEO_GenerateTiming(QZ_U32 u32Width, QZ_U32 u32Height, QZ_U32 u32FrameRate, QZ_U8 bInterlace) {
    QZ_VIDEO_ModeInfo_t stInfo{};
    stInfo.u16FrameRate = static_cast<QZ_U16>(u32FrameRate);
    stInfo.u8Interlace = bInterlace;
    stInfo.u16Width = static_cast<QZ_U16>(u32Width);
    stInfo.u16Height = static_cast<QZ_U16>(u32Height);
    stInfo.u32Width = u32Width;
    stInfo.u32Height = u32Height;
    bool ok = QZ_VIDEO_SetMode(_hVideoVdec, &stInfo) == QZ_OK;
    if (ok) DTV_VERDICT_PASS(VID_TAG, __LINE__, __FUNCTION__);
    else DTV_VERDICT_FAIL(VID_TAG, __LINE__, __FUNCTION__);
    return ok ? 1 : 0;
}

namespace {

// The verdict carries the caller's line and the test's name instead of this helper's. The test
// also returns 0 after a full run, so the verdict is what marks a failure.
QZ_U32 auto_fail(int line) {
    DTV_VERDICT_FAIL(VID_TAG, line, "Auto_Test_Video_main");
    return 0;
}

// Serves both phases of the auto test. It writes failed_line only on failure, with the caller's
// line, so the verdict tells the phases apart. If the start fails the environment stays up, and
// the next module install will replace it.
bool install_and_start(int line, QZ_U32* failed_line) {
    if (QZ_ModuleTest_VIDEO_InstallEnv(qz_demo_video_dmx_env[0], qz_demo_video_dmx_env[1], qz_demo_video_dmx_env[2],
                                       qz_demo_video_dmx_env[3], qz_demo_video_other_env[0], qz_demo_video_other_env[1],
                                       qz_demo_video_other_env[2], qz_demo_video_other_env[3]) != 1) {
        *failed_line = static_cast<QZ_U32>(line);
        return false;
    }
    QZ_U32 b = QZ_DEMO_VIDEO_Start(qz_demo_video.u32VideoPid, qz_demo_video.u32PcrPid, qz_demo_video.eCodec);
    if (b == 0) {
        std::printf("Error: %s() failed to call QZ_DEMO_VIDEO_Start!!!,bRet=%d\n", "Auto_Test_Video_main",
                    static_cast<int>(b));
        *failed_line = static_cast<QZ_U32>(line);
        return false;
    }
    return true;
}

void step_pause() { sleep(5); }

}  // namespace

// Runs in two phases, each on a fresh environment: single commands first, then automatic zapping.
// The first step that does not return 1 ends the test at once.
QZ_U32 Auto_Test_Video_main(void) {
    QZ_U32 line = 0;
    if (QZ_DEMO_VIDEO_Help() != 1) return auto_fail(__LINE__);
    if (!install_and_start(__LINE__, &line)) return auto_fail(static_cast<int>(line));
    QZ_DEMO_VIDEO_DebugLevel(4);
    step_pause();
    // These are passed to every step so that all share one signature, but only the PID query fills
    // them.
    QZ_U16 vpid = 0, pcr = 0;
    QZ_U32 codec = 0;
    // The order matters: resume needs the pause before it, stopping the I-frame needs one shown,
    // and the uninstall must come last. A null text, as for resume, prints no progress line.
    struct Step {
        const char* progress;
        QZ_U32 (*run)(QZ_U16*, QZ_U32*, QZ_U16*);
    } steps[] = {
        {"af test QZ_DEMO_VIDEO_GetCurPts", [](QZ_U16*, QZ_U32*, QZ_U16*) { return QZ_DEMO_VIDEO_GetCurPts(); }},
        {"af test QZ_DEMO_VIDEO_GetPidInfo",
         [](QZ_U16* v, QZ_U32* c, QZ_U16* p) { return QZ_DEMO_VIDEO_GetPidInfo(v, c, p); }},
        {"af test QZ_DEMO_VIDEO_GetDecInfo", [](QZ_U16*, QZ_U32*, QZ_U16*) { return QZ_DEMO_VIDEO_GetDecInfo(); }},
        {"af test QZ_DEMO_VIDEO_SetMuteType",
         [](QZ_U16*, QZ_U32*, QZ_U16*) { return QZ_DEMO_VIDEO_SetMuteType(qz_demo_video.u8MuteType); }},
        {"af test QZ_DEMO_VIDEO_Pause", [](QZ_U16*, QZ_U32*, QZ_U16*) { return QZ_DEMO_VIDEO_Pause(); }},
        {nullptr, [](QZ_U16*, QZ_U32*, QZ_U16*) { return QZ_DEMO_VIDEO_Resume(); }},
        {"af test QZ_DEMO_VIDEO_PlayIFrame", [](QZ_U16*, QZ_U32*, QZ_U16*) { return QZ_DEMO_VIDEO_PlayIFrame(1); }},
        {"af test QZ_DEMO_VIDEO_StopIFrame", [](QZ_U16*, QZ_U32*, QZ_U16*) { return QZ_DEMO_VIDEO_StopIFrame(); }},
        {"af test QZ_ModuleTest_VIDEO_UninstallEnv",
         [](QZ_U16*, QZ_U32*, QZ_U16*) { return QZ_ModuleTest_VIDEO_UninstallEnv(); }},
    };
    for (const Step& s : steps) {
        if (s.progress) std::printf("%s\n", s.progress);
        // Every table step fails with this same line number, so the last progress text names the
        // culprit. After a failed resume that is still the pause text.
        if (s.run(&vpid, &codec, &pcr) != 1) return auto_fail(__LINE__);
        step_pause();
    }
    // The table ended with an uninstall, so zapping needs a new environment and a running
    // programme.
    if (!install_and_start(__LINE__, &line)) return auto_fail(static_cast<int>(line));
    std::printf("af test QZ_DEMO_VIDEO_AutoTest_AutoZapping\n");
    // Five zaps at an interval of 4000 ms, about 20 seconds in all.
    if (QZ_DEMO_VIDEO_AutoZappingInSameFreq(4000, 5) != 1) return auto_fail(__LINE__);
    step_pause();
    std::printf("af test QZ_ModuleTest_VIDEO_UninstallEnv\n");
    QZ_ModuleTest_VIDEO_UninstallEnv();
    return 0;
}

// Needs three arguments after the program name, otherwise it prints the usage and returns -1
// before touching the hardware. It runs to the end without checking its decoder calls and then
// returns 0.
int DEMO_VIDEO_main(int argc, char** argv) {
    gbFreezeImageTest = 0;
    if (argc < 4 || !argv) {
        std::printf("%s <VideoPid> <PcrPid> <EncoderType>", argv && argv[0] ? argv[0] : "");
        return -1;
    }
    // Read as decimal only: PID 0x353 must be given as 851, since the text "0x353" stops at the x
    // and yields 0.
    QZ_U32 vpid = static_cast<QZ_U32>(std::strtoul(argv[1], nullptr, 10));
    QZ_U32 pcr = static_cast<QZ_U32>(std::strtoul(argv[2], nullptr, 10));
    QZ_U32 codec = static_cast<QZ_U32>(std::strtoul(argv[3], nullptr, 10));
    QZ_DEMO_VIDEO_Init();
    QZ_DEMO_VIDEO_RegisterCallback(0);
    QZ_DISPLAY_InitParams_t init{};
    init.u16Size = 2;
    QZ_DISPLAY_Init(&init);
    // An already open display is reused; it is opened only when no handle can be had. The windows
    // below follow the same pattern.
    if (QZ_DISPLAY_GetDisplayHandle(0, &_hDisplay0Handle) != QZ_OK) QZ_DISPLAY_Open(0, &_hDisplay0Handle);
    // Bounded by the number of decoders and by 2, the number of paths used here, so each decoder
    // path has its own window.
    for (QZ_U32 i = 0; i < u32MaxSupportVidDecNum && i < 2; ++i) {
        if (QZ_DISPLAY_GetWindowHandle(static_cast<QZ_U8>(i), _hDisplay0Handle, &_hWindowHandle[i]) != QZ_OK)
            QZ_DISPLAY_OpenWindowHandle(static_cast<QZ_U8>(i), _hDisplay0Handle, &_hWindowHandle[i]);
        QZ_DISPLAY_Rect_t rc = {0, 0, 1920, 1080};
        QZ_DISPLAY_UpdateWindowOutputRect(_hWindowHandle[i], &rc);
    }
    QZ_U32 path = geCurDecID < 2 ? geCurDecID : 0;
    // The window is marked as connected and tied to its decoder before it is enabled.
    QZ_DEMO_ZAPP_DISPLAY_SetWindowConnected(0, path, 1);
    QZ_DISPLAY_ConnectWindowInput(ghVidDec[path], _hWindowHandle[path]);
    QZ_DISPLAY_EnableWindow(_hWindowHandle[path]);
    // With one decoder the loop ends after the first round. Otherwise rounds 1, 2 and 3 finish by
    // asking for decoders 1, 0 and 1, and the third then leaves the loop.
    for (QZ_U32 cycle = 1;; ++cycle) {
        // The window is looked up anew in every round, because the switch at the end of the last
        // one may have changed the current decoder.
        QZ_HANDLE win = _hWindowHandle[geCurDecID < 2 ? geCurDecID : 0];
        QZ_DISPLAY_SetWindowZOrder(win, 0);
        QZ_DEMO_VIDEO_PlayIFrame(0);
        sleep(5);
        QZ_DEMO_VIDEO_StopIFrame();
        sleep(1);
        QZ_DEMO_VIDEO_PlayIFrame(1);
        sleep(5);
        QZ_DEMO_VIDEO_StopIFrame();
        sleep(1);
        std::printf(" QZ_DEMO_VIDEO_Start(%u, %u, %u)", vpid, pcr, codec);
        QZ_DEMO_VIDEO_Start(vpid, pcr, codec);
        // Two readings with 5 seconds after each give the programme about 10 seconds of play
        // before zapping begins.
        for (int k = 0; k < 2; ++k) {
            QZ_DEMO_VIDEO_GetDecInfo();
            QZ_DEMO_VIDEO_GetDbgInfo(1);
            sleep(5);
        }
        std::printf("Start QZ_DEMO_VIDEO_AutoZappingInSameFreq.");
        QZ_DEMO_VIDEO_AutoZappingInSameFreq(2000, 5);
        std::printf("Start QZ_DEMO_VIDEO_Stop.");
        QZ_DEMO_VIDEO_Stop();
        std::printf("Stop QZ_DEMO_VIDEO_AutoZappingInSameFreq.");
        if (u32MaxSupportVidDecNum <= 1) break;
        QZ_DEMO_VIDEO_SwitchDecoder(cycle % 2);
        if (cycle == 3) break;
    }
    // Looked up once more, since the last round may have ended with a switch to another decoder.
    QZ_HANDLE win = _hWindowHandle[geCurDecID < 2 ? geCurDecID : 0];
    QZ_DISPLAY_SetWindowZOrder(win, 1);
    // The window is cut off from its decoder and closed before the display, and the decoders go
    // last, so no connected window is left with a closed decoder as its input.
    QZ_DISPLAY_DisconnectWindowInput(win);
    QZ_DEMO_ZAPP_DISPLAY_SetWindowConnected(0, geCurDecID < 2 ? geCurDecID : 0, 0);
    QZ_DISPLAY_CloseWindowHandle(win);
    QZ_DISPLAY_Close(_hDisplay0Handle);
    QZ_DISPLAY_DeInit();
    QZ_DEMO_VIDEO_Close(0);
    QZ_DEMO_VIDEO_Close(1);
    std::printf("Start QZ_DEMO_VIDEO_DeInit.");
    QZ_DEMO_VIDEO_DeInit();
    std::printf("End QZ_DEMO_VIDEO_DeInit.");
    return 0;
}
