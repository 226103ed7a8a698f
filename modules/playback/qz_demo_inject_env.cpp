// The set-ups the injection plays run in: the module-test environment (demultiplexer,
// display, video, window, audio, injection, sync, system), the stand-alone menu with its TS
// speed control, and the automatic run over the four auto-test files.
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/qz_demo_audio.h"
#include "display/qz_demo_display.h"
#include "dtv/qz_demo_dmx.h"
#include "playback/qz_demo_inject.h"
#include "playback/qz_demo_sync.h"
#include "qz_aout.h"
#include "qz_audio.h"
#include "qz_display.h"
#include "qz_sys.h"
#include "video/qz_demo_video.h"
#include "video/qz_demo_video_flow.h"
#include "qzsim/qzsim.h"

// Sets up and takes down the modules an injection play runs on, in three forms: an install and
// uninstall pair, a command loop on standard input, and a fixed run over four files. The install
// goes in order of need: demultiplexer, display and window, a decoder on that window, the window's
// geometry, then audio and the flow modules; a failing step undoes the ones before it. Install and
// uninstall share the handles declared here. The speed control changes the TS player and the trick
// state under the TS reader's lock, and the reader task acts on that state in its next pass.
QZ_HANDLE _hVideoDispHandleInjplay = QZ_INVALID_HANDLE;
QZ_HANDLE _hVideoDisplayWindowInjplay = QZ_INVALID_HANDLE;
QZ_HANDLE _hVideoVdecInjplay = QZ_INVALID_HANDLE;
// The install files its display handle here by index, and an index other than 0 counts as display
// 1. The stand-alone entries fill the display 0 handle directly.
QZ_HANDLE _hDisplay0HandleInjplay = QZ_INVALID_HANDLE;
QZ_HANDLE _hDisplay1HandleInjplay = QZ_INVALID_HANDLE;
QZ_HANDLE _hSubWinHandleInjplay = QZ_INVALID_HANDLE;

namespace {
void sys_init() {
    QZ_SYS_InitParams_t sys{};
    QZ_SYS_Init(&sys);
}

const QZ_DISPLAY_Rect_t kFullHd = {0, 0, 1920, 1080};

// An installed environment holds the display, window and decoder handles above: a second
// install would overwrite them, and the uninstall would then close stale handles and leak
// the first ones.
bool _bInjEnvInstalled = false;
}  // namespace

// Returns 1 once the checked steps have passed and 0 otherwise, the reverse of the inner install
// calls, where 0 is success. After a failed step the earlier ones are already undone, so the
// caller has nothing to uninstall.
QZ_U32 QZ_ModuleTest_Inject_InstallEnv(QZ_U32 u32DmxPathIdx, QZ_U8 u8DispIndex, QZ_U8 u8WindowIndex, QZ_U8 u8VdecId) {
    if (_bInjEnvInstalled) {
        std::printf("Error: %s(%d) the injection environment is installed already: uninstall it first!\n",
                    __FUNCTION__, __LINE__);
        return 0;
    }
    QZ_S32 eRet = QZ_DEMO_DMX_InstallEnv(u32DmxPathIdx);
    if (eRet != 0) {
        std::printf(" QZ_DEMO_DMX_InstallEnv!eRet=%d\n", static_cast<int>(eRet));
        QZ_DEMO_DMX_UninstallEnv();
        return 0;
    }
    std::printf("bf QZ_DEMO_DISPLAY_InstallEnv!u8DispIndex=%d,u8windowIndex=%d\n", u8DispIndex, u8WindowIndex);
    QZ_U32 r = QZ_DEMO_DISPLAY_InstallEnv(u8DispIndex, u8WindowIndex, &_hVideoDispHandleInjplay, &_hVideoDisplayWindowInjplay);
    if (r != 0) {
        std::printf("af QZ_DEMO_DISPLAY_InstallEnv!eRet=%d\n", static_cast<int>(r));
        QZ_DEMO_DMX_UninstallEnv();
        return 0;
    }
    (u8DispIndex == 0 ? _hDisplay0HandleInjplay : _hDisplay1HandleInjplay) = _hVideoDispHandleInjplay;
    (u8WindowIndex == 0 ? _hMainWinHandleInjplay : _hSubWinHandleInjplay) = _hVideoDisplayWindowInjplay;
    std::printf("bf QZ_DEMO_VIDEO_InstallEnv!u8VdecId=%d\n", u8VdecId);
    // The decoder install takes the window handle made just above, so the display has to come up
    // before the video.
    r = QZ_DEMO_VIDEO_InstallEnv(u8VdecId, _hVideoDisplayWindowInjplay, &_hVideoVdecInjplay);
    if (r != 0) {
        std::printf("af QZ_DEMO_VIDEO_InstallEnv!eRet=%d\n", static_cast<int>(r));
        QZ_DEMO_DMX_UninstallEnv();
        QZ_DEMO_DISPLAY_UninstallEnv(_hVideoDispHandleInjplay, _hVideoDisplayWindowInjplay);
        return 0;
    }
    // Text and call are paired by position only: row i here must match the test for i in the call
    // chain below. Each second text is used as a printf format with one int, so it needs exactly
    // one %d.
    const struct {
        const char* before;
        const char* after;
    } steps[] = {{"bf QZ_DISPLAY_UpdateWindowOutputRect!", "af QZ_DISPLAY_UpdateWindowOutputRect!eRet=%d\n"},
                 {"bf QZ_DISPLAY_ApplyWindowRect!", "af QZ_DISPLAY_ApplyWindowRect!eRet=%d\n"},
                 {"bf QZ_DISPLAY_EnableWindow!", "af QZ_DISPLAY_EnableWindow!eRet=%d\n"},
                 {"bf QZ_DISPLAY_SetWindowZOrder!", "af QZ_DISPLAY_SetWindowZOrder!eRet=%d\n"}};
    for (int i = 0; i < 4; ++i) {
        std::printf("%s\n", steps[i].before);
        // Only the selected branch is evaluated, so each pass makes one call: pass 1, for example,
        // only applies the rectangle that pass 0 set. The window is enabled after its rectangle
        // has been applied.
        QZ_RESULT e = i == 0   ? QZ_DISPLAY_UpdateWindowOutputRect(_hVideoDisplayWindowInjplay, &kFullHd)
                      : i == 1 ? QZ_DISPLAY_ApplyWindowRect(_hVideoDisplayWindowInjplay)
                      : i == 2 ? QZ_DISPLAY_EnableWindow(_hVideoDisplayWindowInjplay)
                               : QZ_DISPLAY_SetWindowZOrder(_hVideoDisplayWindowInjplay, 0);
        if (e != QZ_OK) {
            std::printf(steps[i].after, static_cast<int>(e));
            QZ_DEMO_DMX_UninstallEnv();
            QZ_DEMO_DISPLAY_UninstallEnv(_hVideoDispHandleInjplay, _hVideoDisplayWindowInjplay);
            QZ_DEMO_VIDEO_UninstallEnv();
            return 0;
        }
    }
    QZ_DEMO_AUDIO_Init();
    // The audio module is up by now, so this exit has one more teardown to do than the window loop
    // above.
    if (!_QZ_DEMO_INJECT_OpenAudio()) {
        QZ_DEMO_DMX_UninstallEnv();
        QZ_DEMO_DISPLAY_UninstallEnv(_hVideoDispHandleInjplay, _hVideoDisplayWindowInjplay);
        QZ_DEMO_VIDEO_UninstallEnv();
        QZ_DEMO_AUDIO_DeInit();
        return 0;
    }
    QZ_DEMO_INJECT_Init();
    QZ_DEMO_SYNC_Init();
    sys_init();
    // The readers' lock is made once, by the console's variable initialiser; made again here
    // it could be re-made while a reader holds it.
    _bInjEnvInstalled = true;
    return 1;
}

// Returns 1 whatever the single steps report, as none of their results is read. Clearing the
// installed flag at the end is what lets the next install through.
QZ_U32 QZ_ModuleTest_Inject_UnInstallEnv(void) {
    QZ_DISPLAY_SetWindowZOrder(_hVideoDisplayWindowInjplay, 1);
    QZ_DEMO_VIDEO_UninstallEnv();
    QZ_DEMO_DISPLAY_UninstallEnv(_hVideoDispHandleInjplay, _hVideoDisplayWindowInjplay);
    QZ_DEMO_DMX_UninstallEnv();
    // Only the flow of the current play mode is stopped, and this happens before the audio decoder
    // is closed and the injection module is shut down.
    switch (_eInjPlayMode) {
        case E_QZ_DEMO_INJECT_PLAY_FILE_MODE_TS: QZ_DEMO_INJECT_TsStop(); break;
        case E_QZ_DEMO_INJECT_PLAY_FILE_MODE_TSAVES: QZ_DEMO_INJECT_TsAVesStop(); break;
        case E_QZ_DEMO_INJECT_PLAY_FILE_MODE_MP3: QZ_DEMO_INJECT_Mp3Stop(); break;
        case E_QZ_DEMO_INJECT_PLAY_FILE_MODE_VES: QZ_DEMO_INJECT_VesStop(); break;
        default: break;
    }
    // A closed handle is forgotten, so that a second uninstall does not close it again.
    if (_hInjAudio != QZ_INVALID_HANDLE) QZ_AUDIO_Close(_hInjAudio);
    _hInjAudio = QZ_INVALID_HANDLE;
    QZ_DEMO_AUDIO_DeInit();
    QZ_DEMO_INJECT_DeInit();
    QZ_DEMO_SYNC_DeInit();
    QZ_SYS_DeInit();
    _bInjEnvInstalled = false;
    return 1;
}

// ---------------------------------------------------------------- speed control
QZ_U32 _QZ_DEMO_INJECT_SetSpeed(QZ_S32 s32Speed) {
    // Taking the lock through the counting function makes the TS reader hold off its next chunk
    // until this change has had its turn. The lock is kept to the end, so the reader cannot run
    // between the pause, the clear and the new speed state.
    _QZ_DEMO_INJECT_LockTsReader();
    std::printf("QZ_DEMO_INJECT_SetSpeed speed: %d \n", static_cast<int>(s32Speed));
    // While stepping, the reader multiplies the bitrate by this value, so a negative speed moves
    // the file position back.
    _s32InjTrickSpeed = s32Speed;
    QZ_AOUT_InitParams_t ai{};
    ai.u16Size = sizeof ai;
    QZ_AOUT_Init(&ai);
    QZ_HANDLE hAout = QZ_INVALID_HANDLE;
    // An existing handle for path 11 is tried first, and a new one is opened only if there is
    // none. If both fail, the speed change still goes ahead and the close at the end is skipped.
    if (QZ_AOUT_GetHandle(&hAout, 11) != QZ_OK) {
        QZ_AOUT_OpenParams_t ao{};
        ao.eOpenPath = 11;
        if (QZ_AOUT_Open(&ao, &hAout) != QZ_OK) hAout = QZ_INVALID_HANDLE;
    }
    QZ_INJPLAY_Pause(_hInjTsPlayer);
    QZ_INJPLAY_Clear(_hInjTsPlayer, 1);
    // Off for each speed first; only the default case turns it on again. With the lock held, the
    // reader cannot see the gap.
    _bInjTrickStepping = 0;
    // The values are codes rather than plain factors: 20, 40 and 80 pick slow-forward levels 1, 2
    // and 3, 1 is normal play and 2 is the player's own fast forward. Anything else, negative
    // values included, is done by the reader jumping through the file: speed 8 moves it by 8/5 of
    // a second's worth of bytes per step.
    switch (s32Speed) {
        case 20: QZ_INJPLAY_SlowForward(_hInjTsPlayer, 1); break;
        case 40: QZ_INJPLAY_SlowForward(_hInjTsPlayer, 2); break;
        case 80: QZ_INJPLAY_SlowForward(_hInjTsPlayer, 3); break;
        case 1:
            // Normal play takes back both things the stepping case changes, the video trick mode
            // and the mute.
            QZ_DEMO_VIDEO_SetTrickMode(0);
            QZ_INJPLAY_Resume(_hInjTsPlayer);
            QZ_AOUT_SetMute(hAout, 0, 11, 0);
            break;
        case 2: QZ_INJPLAY_FastForward(_hInjTsPlayer, 1); break;
        default:
            // No player call starts the motion here. The reader sees the flag on its next pass,
            // then asks for the step and moves the file position itself.
            _bInjTrickStepping = 1;
            QZ_AOUT_SetMute(hAout, 0, 11, 1);
            QZ_DEMO_VIDEO_SetTrickMode(2);
            break;
    }
    if (hAout != QZ_INVALID_HANDLE) QZ_AOUT_Close(hAout);
    QZ_AOUT_DeInit();
    pthread_mutex_unlock(&_TsReaderLock);
    return 1;
}

// ---------------------------------------------------------------- stand-alone entries
namespace {
// Display 0 and window 0 shown full screen with the main video decoder; false with the
// entry's line on a failure.
bool show_main_video(bool automatic, const char* fn) {
    QZ_DISPLAY_InitParams_t di{};
    di.u16Size = 2;
    QZ_DISPLAY_Init(&di);
    // The open runs only when no handle can be fetched, so a display that is already open is
    // reused; the entry fails only if both calls do. The window below is handled in the same way.
    if (QZ_DISPLAY_GetDisplayHandle(0, &_hDisplay0HandleInjplay) != QZ_OK &&
        QZ_DISPLAY_Open(0, &_hDisplay0HandleInjplay) != QZ_OK) {
        if (automatic) std::printf("Error: %s() failed to QZ_DISPLAY_Open!!!\n", fn);
        else std::printf("fail to call QZ_DISPLAY_Open\n");
        return false;
    }
    if (QZ_DISPLAY_GetWindowHandle(0, _hDisplay0HandleInjplay, &_hMainWinHandleInjplay) != QZ_OK &&
        QZ_DISPLAY_OpenWindowHandle(0, _hDisplay0HandleInjplay, &_hMainWinHandleInjplay) != QZ_OK) {
        if (automatic) std::printf("Error: %s() failed to QZ_DISPLAY_OpenWindowHandle!!!\n", fn);
        else std::printf("fail to call QZ_DISPLAY_OpenWindowHandle\n");
        return false;
    }
    QZ_HANDLE hVdec = QZ_INVALID_HANDLE;
    // This call reports success as 1. A handle that was delivered is accepted even with another
    // result; only no success and no handle together end the entry.
    if (QZ_DEMO_GetMainVideoHandle(&hVdec) != 1 && hVdec == QZ_INVALID_HANDLE) {
        std::printf("Error: %s() failed to get main video handle!!!\n", fn);
        return false;
    }
    QZ_RESULT c = QZ_DISPLAY_ConnectWindowInput(hVdec, _hMainWinHandleInjplay);
    // For the menu the rectangle is set only after a successful connect, and both failures share
    // one line. The automatic run sets its rectangle in the block below.
    if (!automatic && (c != QZ_OK || QZ_DISPLAY_UpdateWindowOutputRect(_hMainWinHandleInjplay, &kFullHd) != QZ_OK)) {
        std::printf("fail to call QZ_DISPLAY_ConnectWindowInput\n");
        return false;
    }
    if (automatic) {
        if (QZ_DISPLAY_UpdateWindowOutputRect(_hMainWinHandleInjplay, &kFullHd) != QZ_OK) {
            std::printf("Error: failed to call QZ_DISPLAY_UpdateWindowOutputRect!!!\n");
            return false;
        }
        if (QZ_DISPLAY_ApplyWindowRect(_hMainWinHandleInjplay) != QZ_OK) {
            std::printf("Error: failed to call QZ_DISPLAY_ApplyWindowRect!!!\n");
            return false;
        }
        if (QZ_DISPLAY_EnableWindow(_hMainWinHandleInjplay) != QZ_OK) {
            std::printf("Error: failed to call QZ_DISPLAY_EnableWindow!!!\n");
            return false;
        }
    } else {
        QZ_DISPLAY_EnableWindow(_hMainWinHandleInjplay);
        QZ_DISPLAY_SetWindowZOrder(_hMainWinHandleInjplay, 0);
    }
    return true;
}
}  // namespace

// Sets the modules up, then runs one command per read. The loop has no exit of its own: it is left
// by returning when select fails or the input ends, and every way out returns 0.
QZ_U32 DEMO_INJECT_main(void) {
    std::printf("inject  test start \n ");
    QZ_DEMO_DMX_Init();
    QZ_DEMO_VIDEO_Init();
    QZ_DEMO_INJECT_Init();
    QZ_DEMO_AUDIO_Init();
    if (!_QZ_DEMO_INJECT_OpenAudio()) {
        QZ_DEMO_DMX_DeInit();
        QZ_DEMO_VIDEO_DeInit();
        QZ_DEMO_INJECT_DeInit();
        QZ_DEMO_AUDIO_DeInit();
        return 0;
    }
    QZ_DEMO_SYNC_Init();
    sys_init();
    if (!show_main_video(false, __FUNCTION__)) return 0;
    char words[5][256];
    char first[256] = "";
    for (;;) {
        // Blocks until a line comes (a zero time-out would spin a core); ends with the input.
        fd_set fds;
        // select overwrites the set with its answer, so it has to be filled again before each
        // wait.
        FD_ZERO(&fds);
        FD_SET(0, &fds);
        int s = select(1, &fds, nullptr, nullptr, nullptr);
        // A signal that interrupts the wait is not an error; the loop builds the set again and
        // waits on.
        if (s < 0 && errno == EINTR) continue;
        if (s < 0) return 0;
        std::printf("Command: %s\n", first);
        char buf[256] = {0};
        // One byte of the 256 is kept back, so the text stays zero-terminated for the splitter.
        ssize_t n = read(0, buf, 255);
        if (n <= 0) return 0;
        // Keeps words of the previous line from leaking into a shorter one: without it, a TsPlay
        // without a number could pick up the 2 of an earlier "TsPlay b.ts 2".
        std::memset(words, 0, sizeof words);
        _QZ_DEMO_SYNC_SplitWords(buf, words, 5);
        for (int i = 0; i < 4; ++i) std::printf("<%s>", words[i]);
        std::printf("<%s>\n", words[4]);
        std::snprintf(first, sizeof first, "%s", words[0]);
        const char* w = words[0];
        char file[256];
        std::snprintf(file, sizeof file, "%s", words[1]);
        const QZ_U32 num2 = static_cast<QZ_U32>(std::atoi(words[2]));
        // The match is exact and case-sensitive, and an unknown word runs through the chain
        // without effect. The second word is a file name for the play commands but a number for
        // SetDebug and TsSetSpeed.
        if (!std::strcmp(w, "Init")) QZ_DEMO_INJECT_Init();
        else if (!std::strcmp(w, "VesPlay")) QZ_DEMO_INJECT_VesPlay(file);
        else if (!std::strcmp(w, "VesPause")) QZ_DEMO_INJECT_VesPause();
        else if (!std::strcmp(w, "VesResume")) QZ_DEMO_INJECT_VesResume();
        else if (!std::strcmp(w, "VesStop")) QZ_DEMO_INJECT_VesStop();
        else if (!std::strcmp(w, "Mp3Play")) QZ_DEMO_INJECT_Mp3Play(file);
        else if (!std::strcmp(w, "Mp3Pause")) QZ_DEMO_INJECT_Mp3Pause();
        else if (!std::strcmp(w, "Mp3Resume")) QZ_DEMO_INJECT_Mp3Resume();
        else if (!std::strcmp(w, "Mp3Stop")) QZ_DEMO_INJECT_Mp3Stop();
        else if (!std::strcmp(w, "TsAVesPlay")) QZ_DEMO_INJECT_TsAVesPlay(file, num2);
        else if (!std::strcmp(w, "TsAVesPause")) QZ_DEMO_INJECT_TsAVesPause();
        else if (!std::strcmp(w, "TsAVesResume")) QZ_DEMO_INJECT_TsAVesResume();
        else if (!std::strcmp(w, "TsAVesStop")) QZ_DEMO_INJECT_TsAVesStop();
        else if (!std::strcmp(w, "TsPlay")) QZ_DEMO_INJECT_TsPlay(file, num2);
        else if (!std::strcmp(w, "TsPause")) QZ_DEMO_INJECT_TsPause();
        else if (!std::strcmp(w, "TsResume")) QZ_DEMO_INJECT_TsResume();
        else if (!std::strcmp(w, "TsStop")) QZ_DEMO_INJECT_TsStop();
        else if (!std::strcmp(w, "DeInit")) QZ_DEMO_INJECT_DeInit();
        else if (!std::strcmp(w, "SetDebug")) QZ_DEMO_INJECT_SetDebug(static_cast<QZ_U32>(std::atoi(words[1])));
        else if (!std::strcmp(w, "TsSetSpeed")) _QZ_DEMO_INJECT_SetSpeed(std::atoi(words[1]));
        // Output that does not go to a terminal is held in a buffer; flushing shows the command's
        // lines before the loop blocks again.
        std::fflush(stdout);
    }
}

// Takes each of the four flows through play, pause, resume and stop, without waits between the
// calls and without reading their results. Each flow is stopped before the next one starts.
QZ_U32 Auto_Test_Inject_main(void) {
    std::printf("inject Auto test start \n ");
    QZ_DEMO_DMX_Init();
    QZ_DEMO_VIDEO_Init();
    QZ_DEMO_INJECT_Init();
    QZ_DEMO_AUDIO_Init();
    QZ_DEMO_SYNC_Init();
    sys_init();
    if (!show_main_video(true, __FUNCTION__)) return 0;
    // The audio plays set the stream type on a decoder: the run opens one for them.
    if (_hInjAudio == QZ_INVALID_HANDLE) _QZ_DEMO_INJECT_OpenAudio();
    QZ_DEMO_INJECT_Init();
    char path[256];  // the simulated device's paths are longer than the device's 50 bytes
    // The text is copied within the same statement, so it outlives the string that qz_sim_path
    // returns. A path of more than 255 characters would be cut.
    std::snprintf(path, sizeof path, "%s", qz_sim_path("/mnt/usb/sda1/test_ves.ts").c_str());
    QZ_DEMO_INJECT_VesPlay(path);
    QZ_DEMO_INJECT_VesPause();
    QZ_DEMO_INJECT_VesResume();
    QZ_DEMO_INJECT_VesStop();
    std::snprintf(path, sizeof path, "%s", qz_sim_path("/mnt/usb/sda1/test_aes.ts").c_str());
    QZ_DEMO_INJECT_Mp3Play(path);
    QZ_DEMO_INJECT_Mp3Pause();
    QZ_DEMO_INJECT_Mp3Resume();
    QZ_DEMO_INJECT_Mp3Stop();
    std::snprintf(path, sizeof path, "%s", qz_sim_path("/mnt/usb/sda1/test_ves_sw.ts").c_str());
    QZ_DEMO_INJECT_TsAVesPlay(path, 0);
    QZ_DEMO_INJECT_TsAVesPause();
    QZ_DEMO_INJECT_TsAVesResume();
    QZ_DEMO_INJECT_TsAVesStop();
    std::snprintf(path, sizeof path, "%s", qz_sim_path("/mnt/usb/sda1/test_ts.ts").c_str());
    QZ_DEMO_INJECT_TsPlay(path, 0);
    QZ_DEMO_INJECT_TsPause();
    QZ_DEMO_INJECT_TsResume();
    QZ_DEMO_INJECT_TsStop();
    QZ_DEMO_INJECT_DeInit();
    QZ_DEMO_INJECT_SetDebug(4);
    return 0;
}
