// Audio description (a second, mixed-in audio stream on a decoder of its own), the debug
// flows, the interactive DTV, AD and karaoke tests, the automatic test and the stand-alone
// menu of the audio module.
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "audio/qz_demo_audio.h"
#include "dtv/dtv_verdict.h"
#include "dtv/qz_demo_dmx.h"
#include "dtv/qz_demo_tuner.h"
#include "playback/qz_demo_sync.h"
#include "qz_dmx.h"
#include "qz_video.h"

// Plays a second stream on its own decoder and filter, and drives the whole audio module from
// tests and a command menu. The audio description flow shares the output handle with the other
// flows and remembers whether it opened that output itself. The tests install an environment, run
// for a fixed time and tear everything down, printing failures without stopping at them. The menu
// and the tests' questions both take standard input one byte at a time through read, so neither
// can swallow lines meant for the other.
#define AUD_TAG "qz_demo_audio"
#define PASS(name) DTV_VERDICT_PASS(AUD_TAG, __LINE__, name)
#define FAIL(name) DTV_VERDICT_FAIL(AUD_TAG, __LINE__, name)

namespace {

// Whether the output in _hAoutEnv was opened by the AD start (only then does the AD stop
// close it; an output installed for other users stays).
bool _bAudAdOpenedAout = false;

// May be called when no filter is open. Clearing the handle afterwards keeps a second call from
// closing it twice.
void stop_ad_filter() {
    if (_hAudAdDmxFilter == QZ_INVALID_HANDLE) return;
    QZ_DMX_Stop(_hAudAdDmxFilter);
    QZ_DMX_Close(_hAudAdDmxFilter);
    _hAudAdDmxFilter = QZ_INVALID_HANDLE;
}

// One operator answer: a whole line from standard input read as a number. False at end of
// input or when the line is not a number (the line says which).
bool ask_number(const char* prompt, int* out) {
    std::printf("%s", prompt);
    // The prompt has no newline, so without the flush it could stay in the buffer while the read
    // below waits.
    std::fflush(stdout);
    char line[256];
    size_t n = 0;
    for (;;) {
        char c;
        // Unbuffered on purpose: stdio could read ahead into later lines, which the select and
        // read calls of the menu would then not see.
        ssize_t r = read(0, &c, 1);
        if (r < 0 && errno == EINTR) continue;
        // When input ends after some characters, they still count as an answer. Only an end with
        // nothing typed returns false here.
        if (r <= 0) {
            if (n == 0) {
                std::puts("no answer");
                return false;
            }
            break;
        }
        if (c == '\n') break;
        // Characters beyond 255 are dropped, but the line is still read to its end, so its rest
        // does not become the next answer.
        if (n + 1 < sizeof line) line[n++] = c;
    }
    line[n] = '\0';
    char* end = nullptr;
    errno = 0;
    // Base 0 accepts prefixes: "852" and "0x354" both give 852, while a leading zero means octal,
    // so "010" gives 8.
    long v = std::strtol(line, &end, 0);
    while (end && (*end == ' ' || *end == '\t' || *end == '\r')) ++end;
    // Rejects an empty line, trailing text such as "12a", and values outside 32 bits. The last
    // check matters where long has 64 bits and the cast to int would cut the value.
    if (end == line || !end || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) {
        std::printf("not a number: %s\n", line);
        return false;
    }
    *out = static_cast<int>(v);
    return true;
}

void wait_s(unsigned s) { std::this_thread::sleep_for(std::chrono::seconds(s)); }

// The environment vector as the installer takes it.
QZ_U32 install_from_env() {
    // Copies the environment words because the installer takes writable strings. This goes
    // straight to _QZ_DEMO_AUDIO_InstallEnvArgs, so module_env_name is not set and the caller must
    // do the uninstall itself.
    char buf[5][128];
    char* argv[5];
    for (int i = 0; i < 5; ++i) {
        std::snprintf(buf[i], sizeof buf[i], "%s", _asEnv[i] ? _asEnv[i] : "");
        argv[i] = buf[i];
    }
    return _QZ_DEMO_AUDIO_InstallEnvArgs(argv);
}

QZ_AUDIO_InitParams_t aud_init_record() {
    QZ_AUDIO_InitParams_t r{};
    r.u16Size = sizeof r;
    return r;
}

}  // namespace

// Makes sure that a decoder and an output exist, then connects, starts and opens the filter last.
// Handles that are already valid are reused, so a new attempt after a failure does not open them
// twice. A failure leaves acquired handles in the globals for QZ_DEMO_AUDIO_AD_Stop.
QZ_U32 QZ_DEMO_AUDIO_AD_Start(QZ_U32 u32Pid, QZ_U32 u32StreamType) {
    // Stream type 1, 2 or 4 selects the matching description codec. Any other value, such as 3,
    // gives codec 0.
    QZ_U8 codec = u32StreamType == 1   ? E_QZ_AUDIO_CODEC_AD_MPEG
                  : u32StreamType == 2 ? E_QZ_AUDIO_CODEC_AD_AC3
                  : u32StreamType == 4 ? E_QZ_AUDIO_CODEC_AD_AAC
                                       : 0;
    if (_hAudAd == QZ_INVALID_HANDLE) {
        QZ_AUDIO_OpenParams_t attr{};
        attr.u16Size = sizeof(attr);
        attr.ePlayerType = E_QZ_AUDIO_PLAYER_AD;
        QZ_RESULT r = QZ_AUDIO_Open(&attr, &_hAudAd);
        if (r != QZ_OK) {
            _hAudAd = QZ_INVALID_HANDLE;
            std::printf("[ERROR] %s(%d) failed to QZ_AUDIO_Open(...), err code= %d!\n", __FUNCTION__, __LINE__, r);
            FAIL(__FUNCTION__);
            return 0;
        }
    }
    if (_hAoutEnv == QZ_INVALID_HANDLE) {
        QZ_AOUT_OpenParams_t open{};
        open.eOpenPath = QZ_AOUT_PATH_ENV;
        // Opened into a local first, so that _hAoutEnv does not look installed when the open
        // fails.
        QZ_HANDLE h = QZ_INVALID_HANDLE;
        QZ_RESULT r = QZ_AOUT_Open(&open, &h);
        if (r != QZ_OK) {
            std::printf("[ERROR] %s(%d) failed to QZ_AOUT_Open(...), err code= %d!\n", __FUNCTION__, __LINE__, r);
            FAIL(__FUNCTION__);
            return 0;
        }
        _hAoutEnv = h;
        // Records ownership together with the handle. Without it the stop would leave this output
        // open.
        _bAudAdOpenedAout = true;
        // A volume that cannot be set is only printed, and the start goes on.
        r = QZ_AOUT_SetVolume(h, QZ_AOUT_PATH_ENV, _u8AudDefaultVolume);
        if (r != QZ_OK)
            std::printf("[ERROR] %s(%d) failed to QZ_AOUT_SetVolume(...), err code= %d!\n", __FUNCTION__, __LINE__, r);
        // The attribute is passed by address, so it gets a local copy and not the global itself.
        QZ_U8 adv = _u8AudAdVolume;
        QZ_AOUT_SetAttr(h, E_QZ_AOUT_ATTR_AD_VOLUME, &adv);
    }
    if (QZ_AUDIO_ConnectInput(_hAudAd, QZ_INVALID_HANDLE) != QZ_OK) {
        std::puts("[ERROR]Audio player connect fail.");
        FAIL(__FUNCTION__);
        return 0;
    }
    if (QZ_AUDIO_Start(_hAudAd, codec) != QZ_OK) {
        std::puts("[ERROR]Audio player start fail.");
        FAIL(__FUNCTION__);
        return 0;
    }
    // Started after the decoder for the same reason as in QZ_DEMO_AUDIO_Start: the data needs a
    // running receiver.
    if (!_QZ_DEMO_AUDIO_StartDMX(E_QZ_DMX_FILTER_TYPE_AD, static_cast<QZ_U16>(u32Pid), &_hAudAdDmxFilter)) {
        std::printf("[ERROR] %s(%d) failed to _QZ_DEMO_AUDIO_StartDMX(...)!\n", __FUNCTION__, __LINE__);
        FAIL(__FUNCTION__);
        return 0;
    }
    PASS(__FUNCTION__);
    return 1;
}

// Reverses the start: filter, decoder, input link, decoder handle and, if owned, the output.
// Having no decoder returns 0 without a verdict, while a missing output is reported as a failure.
QZ_U32 QZ_DEMO_AUDIO_AD_Stop(void) {
    if (_hAudAd == QZ_INVALID_HANDLE) {
        std::printf("%s(%d)[ERROR]Audio handle does not create.\n", __FUNCTION__, __LINE__);
        return 0;
    }
    if (_hAoutEnv == QZ_INVALID_HANDLE) {
        std::printf("%s(%d)[ERROR]Aout handle does not create.\n", __FUNCTION__, __LINE__);
        FAIL(__FUNCTION__);
        return 0;
    }
    // Goes first, so that the stream is cut off before its decoder stops.
    stop_ad_filter();
    if (QZ_AUDIO_Stop(_hAudAd) != QZ_OK) {
        std::puts("[ERROR]Audio player stop fail.");
        FAIL(__FUNCTION__);
        return 0;
    }
    if (QZ_AUDIO_DisconnectInput(_hAudAd, QZ_INVALID_HANDLE) != QZ_OK) {
        std::puts("[ERROR]Audio player disconnect fail.");
        FAIL(__FUNCTION__);
        return 0;
    }
    if (QZ_AUDIO_Close(_hAudAd) != QZ_OK) {
        std::puts("[ERROR]Audio player close fail.");
        FAIL(__FUNCTION__);
        return 0;
    }
    // Cleared only after a successful close, so a stop that failed earlier can be repeated with
    // the same handle.
    _hAudAd = QZ_INVALID_HANDLE;
    // Only the output that the AD start opened goes with it: an output installed by
    // QZ_DEMO_AOUT_InstallEnv belongs to its other users and stays.
    if (_bAudAdOpenedAout) {
        if (QZ_AOUT_Close(_hAoutEnv) != QZ_OK) {
            std::puts("[ERROR]Audio out dev close fail.");
            FAIL(__FUNCTION__);
            return 0;
        }
        _hAoutEnv = QZ_INVALID_HANDLE;
        _bAudAdOpenedAout = false;
    }
    PASS(__FUNCTION__);
    return 1;
}

// Needs the decoder from QZ_DEMO_AUDIO_AD_Start and only switches it on or off. Filter and output
// keep running.
QZ_U32 QZ_DEMO_AUDIO_ADEnable(QZ_U8 bEnable) {
    std::printf("Enable AD: %d\n", bEnable);
    if (_hAudAd == QZ_INVALID_HANDLE) {
        std::puts("[ERROR]Please get audio handle first.");
        FAIL(__FUNCTION__);
        return 0;
    }
    if (QZ_AUDIO_EnableAd(_hAudAd, bEnable) != QZ_OK) {
        std::puts("[ERROR]Enable AD fail.");
        FAIL(__FUNCTION__);
        return 0;
    }
    PASS(__FUNCTION__);
    return 1;
}

QZ_U32 QZ_DEMO_AUDIO_SetDebugLevel(QZ_U8 u8Module, QZ_U32 eLevel) {
    // The module number is tested before the call, so only the selected library gets the new
    // level. A number other than 0 or 1 reaches neither.
    if (u8Module == 0 && QZ_AUDIO_SetDebug(QZ_DBG_CMD_SET_LEVEL, eLevel) != QZ_OK) {
        std::puts("[ERROR] set audio debug level fail!");
        FAIL(__FUNCTION__);
        return 0;
    }
    if (u8Module == 1 && QZ_AOUT_SetDebug(QZ_DBG_CMD_SET_LEVEL, eLevel) != QZ_OK) {
        std::puts("[ERROR] set aout debug level fail!");
        FAIL(__FUNCTION__);
        return 0;
    }
    PASS(__FUNCTION__);
    return 1;
}

QZ_U32 QZ_DEMO_AUDIO_DumpAudioInfo(QZ_U32 u32Selector) {
    // Selectors 1, 2 and 3 each send one bit (1, 2, 4) and selector 4 sends all three as 7. Any
    // other selector sends 0, including the number 7 itself.
    QZ_U32 sent = u32Selector == 1 ? 1 : u32Selector == 2 ? 2 : u32Selector == 3 ? 4 : u32Selector == 4 ? 7 : 0;
    if (QZ_AUDIO_SetDebug(QZ_DBG_CMD_DUMP_INFO, sent) != QZ_OK) {
        std::puts("[ERROR] dump dbg info fail!");
        FAIL(__FUNCTION__);
        return 0;
    }
    PASS(__FUNCTION__);
    return 1;
}

QZ_U32 QZ_DEMO_AUDIO_Help(void) {
    std::puts("------------------------------------------");
    std::puts("---------  QZ_DEMO_AUDIO_Help ------------");
    std::puts("------------------------------------------");
    return 1;
}

// Asks for all its parameters before installing, so a wrong answer leaves nothing to undo. After
// that, each failure is only printed and the run goes on, so the stop and uninstall at the end are
// still reached.
void _QZ_DEMO_AUDIO_TestDTV(void) {
    int path, pid, type;
    if (!ask_number("please enter audio path ", &path) || !ask_number("please enter audio pid ", &pid) ||
        !ask_number("please enter audio stream type ", &type))
        return;
    std::puts("-------------------audio test dtv begin------------------------");
    if (!install_from_env()) std::puts("[ERROR] failed to QZ_ModuleTest_AUDIO_InstallEnv !!!");
    if (!QZ_DEMO_AUDIO_DumpAudioInfo(7)) std::puts("[ERROR] failed to QZ_DEMO_AUDIO_DumpAudioInfo !!!");
    if (!QZ_DEMO_AUDIO_SetDebugLevel(0, 4)) std::puts("[ERROR] failed to QZ_DEMO_AUDIO_SetDebugLevel !!!");
    QZ_U8 p = static_cast<QZ_U8>(path);
    if (!QZ_DEMO_AUDIO_Start(p, static_cast<QZ_U16>(pid), static_cast<QZ_U8>(type)))
        std::puts("[ERROR] failed to QZ_DEMO_AUDIO_Start !!!");
    if (!QZ_DEMO_AUDIO_SetEventNotify(p, 1, 1)) std::puts("[ERROR] failed to QZ_DEMO_AUDIO_SetEventNotify !!!");
    QZ_U16 got_pid = 0;
    QZ_U32 got_codec = 0;
    if (!QZ_DEMO_AUDIO_GetPidInfo(&got_pid, &got_codec)) std::puts("[ERROR] failed to QZ_DEMO_AUDIO_GetPidInfo !!!");
    QZ_U32 sif = 5;
    if (QZ_AUDIO_SetAttr(_hAudPath[0], E_QZ_AUDIO_ATTR_SIF_STANDARD, &sif) != QZ_OK)
        std::puts("[ERROR] failed to QZ_AUDIO_SetAttr !!!");
    // Starts from a value other than 5, so a read that stores nothing cannot pass the comparison
    // below.
    QZ_U32 back = static_cast<QZ_U32>(-1);
    if (QZ_AUDIO_GetAttr(_hAudPath[0], E_QZ_AUDIO_ATTR_SIF_STANDARD, &back) != QZ_OK)
        std::puts("[ERROR] failed to QZ_AUDIO_GetAttr !!!");
    if (back != 5) std::printf("[ERROR] failed to QZ_AUDIO_GetAttr  U32SifStandard = %d!!!\n", static_cast<int>(back));
    wait_s(10);
    // The callback is removed while the handle is still valid, since the stop on the next line
    // closes it.
    QZ_DEMO_AUDIO_SetEventNotify(p, 0, 1);
    if (!QZ_DEMO_AUDIO_Stop(p)) std::puts("[ERROR] failed to QZ_DEMO_AUDIO_Stop !!!");
    // Uses the same name as install_from_env, so the source that was installed is the one removed.
    if (!QZ_ModuleTest_AUDIO_UninstallEnv(_asEnv[0])) std::puts("[ERROR] failed to QZ_ModuleTest_AUDIO_UninstallEnv !!!");
    std::puts("-------------------audio test dtv end------------------------");
}

void _QZ_DEMO_AUDIO_TestAD(void) {
    int pid, type;
    if (!ask_number("please enter AD pid ", &pid) || !ask_number("please enter AD stream type ", &type)) return;
    std::puts("-------------------audio test AD begin------------------------");
    // This install also opens the output, so the audio description start finds _hAoutEnv valid and
    // does not own it. Its stop then leaves the output for the uninstall below to close.
    if (!install_from_env()) std::puts("[ERROR] failed to QZ_ModuleTest_AUDIO_InstallEnv !!!");
    if (!QZ_DEMO_AUDIO_AD_Start(static_cast<QZ_U32>(pid), static_cast<QZ_U32>(type)))
        std::puts("[ERROR] failed to QZ_DEMO_AUDIO_AD_Start !!!");
    wait_s(10);
    if (!QZ_DEMO_AUDIO_AD_Stop()) std::puts("[ERROR] failed to QZ_DEMO_AUDIO_AD_Stop !!!");
    if (!QZ_ModuleTest_AUDIO_UninstallEnv(_asEnv[0])) std::puts("[ERROR] failed to QZ_ModuleTest_AUDIO_UninstallEnv !!!");
    std::puts("-------------------audio test AD end------------------------");
}

// Keeps both handles in locals and bypasses the environment install, so _hAudPath and _hAoutEnv
// are not touched. Both libraries are initialised here and released at the end, after their
// handles are closed.
void _QZ_DEMO_AUDIO_TestKTV(void) {
    std::puts("-------------------audio test ktv begin------------------------");
    QZ_AUDIO_InitParams_t ainit = aud_init_record();
    QZ_RESULT r = QZ_AUDIO_Init(&ainit);
    // An already initialised library is accepted, so the test can follow an AudioInit command.
    if (r != QZ_OK && r != QZ_HAS_INITED) std::printf("[ERROR] %s(%d) Audio init fail.\n", __FUNCTION__, __LINE__);
    QZ_AOUT_InitParams_t oinit{};
    oinit.u16Size = sizeof oinit;
    r = QZ_AOUT_Init(&oinit);
    if (r != QZ_OK && r != QZ_HAS_INITED) std::printf("\033[31m %s(%d)[ERROR]Aout init fail.\033[m\n", __FUNCTION__, __LINE__);
    QZ_AUDIO_OpenParams_t attr{};
    attr.u16Size = sizeof attr;
    attr.ePlayerType = E_QZ_AUDIO_PLAYER_KARAOKE;
    // The same input kind that QZ_DEMO_AUDIO_Start uses for external inputs other than HDMI.
    attr.eInputKind = 4;
    QZ_HANDLE dec = QZ_INVALID_HANDLE, out = QZ_INVALID_HANDLE;
    if ((r = QZ_AUDIO_Open(&attr, &dec)) != QZ_OK)
        std::printf("[ERROR] %s(%d) failed to QZ_AUDIO_Open(...), err code= %d!\n", __FUNCTION__, __LINE__, r);
    QZ_AOUT_OpenParams_t open{};
    open.eOpenPath = QZ_AOUT_PATH_ENV;
    if ((r = QZ_AOUT_Open(&open, &out)) != QZ_OK)
        std::printf("[ERROR] %s(%d) failed to QZ_AOUT_Open(...), err code= %d!\n", __FUNCTION__, __LINE__, r);
    if ((r = QZ_AOUT_SetVolume(out, QZ_AOUT_PATH_ENV, _u8AudDefaultVolume)) != QZ_OK)
        std::printf("[ERROR] %s(%d) failed to QZ_AOUT_SetVolume(...), err code= %d!\n", __FUNCTION__, __LINE__, r);
    if (QZ_AUDIO_ConnectInput(dec, QZ_INVALID_HANDLE) != QZ_OK) std::puts("[ERROR]Audio player connect fail.");
    if (QZ_AUDIO_Start(dec, 0) != QZ_OK) std::printf("[ERROR] %s(%d) failed to QZ_AUDIO_Start(...)!\n", __FUNCTION__, __LINE__);
    wait_s(60);
    if (QZ_AUDIO_Stop(dec) != QZ_OK) std::puts("[ERROR]Audio player stop fail.");
    if (QZ_AUDIO_DisconnectInput(dec, QZ_INVALID_HANDLE) != QZ_OK) std::puts("[ERROR]Audio player disconnect fail.");
    if (QZ_AUDIO_Close(dec) != QZ_OK) std::puts("[ERROR]Audio player close fail.");
    if (QZ_AOUT_Close(out) != QZ_OK) std::puts("[ERROR]Audio out dev close fail.");
    if (QZ_AOUT_DeInit() != QZ_OK) std::puts("[ERROR]Aout deinit fail.");
    if (QZ_AUDIO_DeInit() != QZ_OK) std::puts("[ERROR]Audio player deinit fail.");
    std::puts("-------------------audio test ktv end------------------------");
}

// Runs without questions: the environment comes from the first word of _asEnv and the tuner table,
// and the other values from qz_demo_audio. It returns 0 whatever happens, so success has to be
// read from the printed lines and verdicts.
QZ_S32 Auto_Test_Audio_main(void) {
    if (!QZ_ModuleTest_AUDIO_InstallEnv(_asEnv[0], qz_demo_auto_tuner_dvbc[0], qz_demo_auto_tuner_dvbc[1],
                                        qz_demo_auto_tuner_dvbc[2], qz_demo_auto_tuner_dvbc[3]))
        std::puts("[ERROR] failed to QZ_ModuleTest_AUDIO_InstallEnv !!!");
    if (!QZ_DEMO_AUDIO_SetDebugLevel(static_cast<QZ_U8>(qz_demo_audio[0]), qz_demo_audio[1]))
        std::puts("[ERROR] failed to QZ_DEMO_AUDIO_SetDebugLevel !!!");
    if (!QZ_DEMO_AUDIO_DumpAudioInfo(qz_demo_audio[2])) std::puts("[ERROR] failed to QZ_DEMO_AUDIO_DumpAudioInfo !!!");
    QZ_U8 path = static_cast<QZ_U8>(qz_demo_audio[4]);
    if (!QZ_DEMO_AUDIO_Start(path, static_cast<QZ_U16>(qz_demo_audio[5]), static_cast<QZ_U8>(qz_demo_audio[6])))
        std::puts("[ERROR] failed to QZ_DEMO_AUDIO_Start !!!");
    // Each event bit is registered and removed on its own. With the value 7 in entry 7, all three
    // bits are set and three registrations follow.
    static const QZ_U32 kBits[3] = {1, 2, 4};
    for (QZ_U32 bit : kBits)
        if ((qz_demo_audio[7] & bit) && !QZ_DEMO_AUDIO_SetEventNotify(path, 1, bit))
            std::puts("[ERROR] failed to QZ_DEMO_AUDIO_SetEventNotify !!!");
    // Gives the decoder two seconds to play and report events before its values are read and it is
    // stopped.
    wait_s(2);
    QZ_U16 pid = 0;
    QZ_U32 codec = 0;
    if (!QZ_DEMO_AUDIO_GetPidInfo(&pid, &codec)) std::puts("[ERROR] failed to QZ_DEMO_AUDIO_GetPidInfo !!!");
    for (QZ_U32 bit : kBits)
        if (qz_demo_audio[7] & bit) QZ_DEMO_AUDIO_SetEventNotify(path, 0, bit);
    if (!QZ_DEMO_AUDIO_Stop(path)) std::puts("[ERROR] failed to QZ_DEMO_AUDIO_Stop !!!");
    if (!QZ_ModuleTest_AUDIO_UninstallEnv(_asEnv[0])) std::puts("[ERROR] failed to QZ_ModuleTest_AUDIO_UninstallEnv !!!");
    return 0;
}

// The environment words of the menu's AudioInstallEnv line, kept apart from the line
// buffers that every later line overwrites.
static char _acAudMenuEnv[5][128];

// Repeats one cycle: wait for input, read a line, split it into words, run the command. It ends
// only at the end of input or when select fails for a reason other than a signal.
QZ_S32 DEMO_AUDIO_main(QZ_S32 argc, char** argv) {
    (void)argc;
    (void)argv;
    static char words[10][256];
    char first[256] = "";
    for (;;) {
        // Set and time-out are rebuilt in every round because select overwrites the set and may
        // change the time-out.
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(0, &fds);
        // A short wait instead of a zero time-out, so that the menu does not spin a core.
        struct timeval tv = {0, 100 * 1000};
        int s = select(1, &fds, nullptr, nullptr, &tv);
        if (s < 0 && errno != EINTR) return 0;
        // Zero means that the wait ran out and a negative value here means a signal interrupted
        // it. Both simply wait again.
        if (s <= 0) continue;
        // Shows the first word of the previous line, because it is printed before the new line is
        // read.
        std::printf("Command: %s\n", first);
        // One line of up to 255 bytes (the rest of a longer line is the next one), read a byte
        // at a time so that the lines after it stay for the next reads and the tests' questions.
        char buf[256] = {0};
        size_t n = 0;
        bool ended = false;
        // Stops at 255 bytes so that the last byte of the zeroed buffer remains as terminator.
        while (n < 255) {
            ssize_t r = read(0, buf + n, 1);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) {
                ended = true;
                break;
            }
            if (buf[n++] == '\n') break;
        }
        // A last line without a newline is still carried out. The next round then reads nothing
        // and ends the menu.
        if (ended && n == 0) return 0;  // end of input
        _QZ_DEMO_SYNC_SplitWords(buf, words, 10);
        for (int i = 0; i < 9; ++i) std::printf("<%s>", words[i]);
        std::printf("<%s>\n", words[9]);
        std::snprintf(first, sizeof(first), "%s", words[0]);
        const char* w = words[0];
        // atoi reads decimal only and gives 0 for a word that is not a number. "0x354" is
        // therefore 0 here, although the tests' questions accept it as 852.
        auto num = [&](int i) { return static_cast<QZ_U32>(std::atoi(words[i])); };
        QZ_U16 pid = 0;
        QZ_U32 codec = 0;
        // Words are compared exactly, including case, and a line that matches no command does
        // nothing.
        if (!std::strcmp(w, "AudioInit")) QZ_DEMO_AUDIO_Init();
        else if (!std::strcmp(w, "SetDebugLevel")) QZ_DEMO_AUDIO_SetDebugLevel(static_cast<QZ_U8>(num(1)), num(2));
        else if (!std::strcmp(w, "AudioStart"))
            QZ_DEMO_AUDIO_Start(static_cast<QZ_U8>(num(1)), static_cast<QZ_U16>(num(2)), static_cast<QZ_U8>(num(3)));
        else if (!std::strcmp(w, "GetPidInfo")) QZ_DEMO_AUDIO_GetPidInfo(&pid, &codec);
        else if (!std::strcmp(w, "DumpAudioInfo")) QZ_DEMO_AUDIO_DumpAudioInfo(num(1));
        else if (!std::strcmp(w, "SetEventNotify"))
            QZ_DEMO_AUDIO_SetEventNotify(static_cast<QZ_U8>(num(1)), static_cast<QZ_U8>(num(2)), num(3));
        else if (!std::strcmp(w, "AudioStop")) QZ_DEMO_AUDIO_Stop(static_cast<QZ_U8>(num(1)));
        else if (!std::strcmp(w, "AudioPause")) QZ_DEMO_AUDIO_Pause(static_cast<QZ_U8>(num(1)));
        else if (!std::strcmp(w, "AudioResume")) QZ_DEMO_AUDIO_Resume(static_cast<QZ_U8>(num(1)));
        else if (!std::strcmp(w, "AudioDeInit")) QZ_DEMO_AUDIO_DeInit();
        else if (!std::strcmp(w, "AudioInstallEnv")) {
            // The words are copied: the environment outlives this line.
            char* args[5];
            // Words 1 to 5 become the environment. Repointing _asEnv as well makes later TestDtv
            // and TestAd commands install this same environment.
            for (int i = 0; i < 5; ++i) {
                std::snprintf(_acAudMenuEnv[i], sizeof _acAudMenuEnv[i], "%s", words[i + 1]);
                _asEnv[i] = _acAudMenuEnv[i];
                args[i] = _acAudMenuEnv[i];
            }
            _QZ_DEMO_AUDIO_InstallEnvArgs(args);
        } else if (!std::strcmp(w, "AudioUninstallEnv")) QZ_ModuleTest_AUDIO_UninstallEnv(words[1]);
        else if (!std::strcmp(w, "TestDtv")) _QZ_DEMO_AUDIO_TestDTV();
        else if (!std::strcmp(w, "TestAd")) _QZ_DEMO_AUDIO_TestAD();
        else if (!std::strcmp(w, "TestKtv")) _QZ_DEMO_AUDIO_TestKTV();
        // Pushes the command's output out before the next wait, which matters when standard output
        // is a pipe and not a terminal.
        std::fflush(stdout);
    }
}
