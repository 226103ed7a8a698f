// A/V synchronisation flows and the DTV chain's install and uninstall tests.
#include "qz_demo_sync.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sys/select.h>
#include <unistd.h>
#include <vector>

#include "audio/qz_demo_audio.h"
#include "display/qz_demo_display.h"
#include "dtv/dtv_verdict.h"
#include "dtv/qz_demo_dmx.h"
#include "dtv/qz_demo_tuner.h"
#include "qz_audio.h"
#include "qz_display.h"
#include "qz_video.h"
#include "video/qz_demo_video.h"

#define SYNC_TAG "qz_demo_sync"
// PASS and FAIL are macros rather than functions so that __LINE__ expands where they are used and
// a verdict carries the line of the flow that reported it.
#define PASS(name) DTV_VERDICT_PASS(SYNC_TAG, __LINE__, name)
#define FAIL(name) DTV_VERDICT_FAIL(SYNC_TAG, __LINE__, name)

// The demultiplexer path index that the auto test uses; the demultiplexer demo exports it.
extern QZ_U32 qz_dmx_path __attribute__((weak));

// One sync handle per playback path. The entries are 0 until QZ_DEMO_SYNC_Init marks them
// QZ_INVALID_HANDLE, and the start flows take any other value as a sync in use. A start before the
// first init is therefore refused as already created, and the clock flows reject 0 as well as the
// invalid handle.
QZ_HANDLE _hSyncControl[2] = {0, 0};
// The handles of the installed chain are globals because the undo steps and the separate uninstall
// command read them long after the install call has returned.
QZ_HANDLE _hSyncTuner = QZ_INVALID_HANDLE;
QZ_HANDLE _hSyncDispHandle = QZ_INVALID_HANDLE;
QZ_HANDLE _hSyncDisplayWindow = QZ_INVALID_HANDLE;
QZ_HANDLE _hSyncVdec = QZ_INVALID_HANDLE;
// Arguments of the auto test, by index: 0 display, 1 window, 2 video decoder, 3 video PID, 4 PCR
// PID, 5 video codec, 6 audio PID, 7 audio codec, 8 sync path, 9 sync type. Video and PCR share
// PID 0x353 here, and type 1 selects a live start. The remaining entries are zero and unused by
// the test.
QZ_U32 qz_demo_sync[30] = {0, 0, 0, 0x353, 0x353, 11, 0x354, 2, 0, 1};

// Must match the length of _hSyncControl, since the path checks against it are what keep an index
// inside that table. The error texts print the limit as a literal 2.
static const QZ_U32 kMaxPath = 2;

// Returns 1 on success and 0 on failure, as the other console flows here do. It has to run before
// a start, because it is what turns the handle table from zeros into free entries.
QZ_U32 QZ_DEMO_SYNC_Init(void) {
    QZ_SYNC_InitParams_t init = {sizeof(QZ_SYNC_InitParams_t)};
    QZ_RESULT r = QZ_SYNC_Init(&init);
    if (r != QZ_OK) {
        std::printf("\033[31m Error 0x%x: %s(%d) failed to QZ_SYNC_Init(...)!\033[m\n", r, __FUNCTION__, __LINE__);
        FAIL(__FUNCTION__);
        return 0;
    }
    // The table is reset once the module is up; when the init fails, the entries keep what they
    // held.
    _hSyncControl[0] = _hSyncControl[1] = QZ_INVALID_HANDLE;
    PASS(__FUNCTION__);
    return 1;
}

QZ_U32 QZ_DEMO_SYNC_DeInit(void) {
    QZ_RESULT r = QZ_SYNC_DeInit();
    if (r != QZ_OK) {
        std::printf("\033[31m Error 0x%x: %s(%d) failed to QZ_SYNC_DeInit(...)!\033[m\n", r, __FUNCTION__, __LINE__);
        FAIL(__FUNCTION__);
        return 0;
    }
    PASS(__FUNCTION__);
    return 1;
}

// Clean-up for a start that failed after its open. Results are ignored because the caller is
// already reporting the first error, and the stop is also issued when the sync had not yet been
// started.
static void close_sync(QZ_HANDLE h) {
    if (h == QZ_INVALID_HANDLE) return;
    QZ_SYNC_Stop(h);
    QZ_SYNC_Close(h);
}

// Starts a sync that follows the stream's PCR. It brings up the audio module itself, borrows or
// opens an audio handle for the mode call, and closes the handle and the module again once the
// sync runs. The file start below differs in that it expects an audio handle to exist already.
static bool _QZ_DEMO_SYNC_StartLiveSync(QZ_U32 path, QZ_U32 pcr) {
    static const char* const kName = "_QZ_DEMO_SYNC_StartLiveSync";
    if (path >= kMaxPath) {
        std::printf("\033[31m Error: %s(%d) got invalid parameter ePlaybkPath = %d, Max = %d !\033[m\n", kName, __LINE__,
                    static_cast<int>(path), 2);
        return false;
    }
    // A path holds one sync at a time. Opening a second would overwrite the stored handle, and the
    // first could then no longer be stopped through this table.
    if (_hSyncControl[path] != QZ_INVALID_HANDLE) {
        std::printf("\033[31m Error: %s(%d) failed due to the SYNC control with ePlaybkPath = %d has already be created!\033[m\n",
                    kName, __LINE__, static_cast<int>(path));
        return false;
    }
    QZ_AUDIO_InitParams_t ainit{};
    ainit.u16Size = sizeof(ainit);
    if (QZ_AUDIO_Init(&ainit) != QZ_OK) {
        std::printf("\033[31m %s(%d)[ERROR]Audio init fail.\033[m\n", kName, __LINE__);
        return false;
    }
    QZ_HANDLE aud = QZ_INVALID_HANDLE;
    // A handle that already exists is reused, and a new one is opened when the call fails or
    // yields the invalid handle. The lookup uses index 0 whatever the sync path is.
    if (QZ_AUDIO_GetHandle(0, 0, &aud) != QZ_OK || aud == QZ_INVALID_HANDLE) {
        QZ_AUDIO_OpenParams_t open{};
        open.u16Size = sizeof(open);
        QZ_RESULT r = QZ_AUDIO_Open(&open, &aud);
        if (r != QZ_OK) {
            std::printf("\033[31m Error 0x%x: %s(%d) failed to open audio handler!\033[m\n", r, kName, __LINE__);
            return false;
        }
    }
    // A transport stream PID has 13 bits, so higher bits are dropped: 0x2353 becomes 0x353.
    QZ_U16 pid13 = static_cast<QZ_U16>(pcr & 0x1FFF);
    QZ_SYNC_OpenParams_t open = {sizeof(QZ_SYNC_OpenParams_t), 0, path};
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    QZ_RESULT r = QZ_SYNC_Open(&open, &h);
    if (r != QZ_OK) {
        std::printf("\033[31m Error 0x%x: %s(%d) failed to QZ_SYNC_Open(path = %d)!\033[m\n", r, kName, __LINE__,
                    static_cast<int>(path));
        return false;
    }
    QZ_SYNC_ModeParams_t mode{};
    // The meaning of the words in the mode record depends on the mode. The PCR mode takes the live
    // video path in word 0, the PID in its own field and the audio handle in word 3; the
    // value-initialised record leaves the rest zero.
    mode.u32Word0 = path == 1 ? QZ_VIDEO_LIVE_PATH_1 : QZ_VIDEO_LIVE_PATH_0;
    mode.u16PcrPid = pid13;
    mode.u32Word3 = aud;
    if ((r = QZ_SYNC_SetMode(h, E_QZ_SYNC_MODE_PCR_AUDIO_AUTO, &mode)) != QZ_OK) {
        std::printf("\033[31m Error 0x%x: %s(%d) failed to QZ_SYNC_SetMode(pcr = 0x%x)!\033[m\n", r, kName, __LINE__, pid13);
        close_sync(h);
        return false;
    }
    if ((r = QZ_SYNC_Start(h)) != QZ_OK) {
        std::printf("\033[31m Error 0x%x: %s(%d) failed to QZ_SYNC_Start(pcr = 0x%x)!\033[m\n", r, kName, __LINE__, pid13);
        close_sync(h);
        return false;
    }
    // Stored as soon as the sync runs, before the audio clean-up, so that from here on
    // QZ_DEMO_SYNC_Stop can reach it by path.
    _hSyncControl[path] = h;
    if (QZ_AUDIO_Close(aud) != QZ_OK) {
        std::printf("\033[31m %s(%d)[ERROR]Audio close fail.\033[m\n", kName, __LINE__);
        return false;
    }
    if (QZ_AUDIO_DeInit() != QZ_OK) {
        std::printf("\033[31m %s(%d)[ERROR]Audio deinit fail.\033[m\n", kName, __LINE__);
        return false;
    }
    return true;
}

// Starts a sync without a PCR, between decoders that are already open on the same path. Type 3
// needs the audio handle alone and type 4 needs audio and video. Nothing is opened on the caller's
// behalf except the sync, so a missing decoder makes the start fail before there is anything to
// undo.
static bool _QZ_DEMO_SYNC_StartFileSync(QZ_U32 path, QZ_U32 type) {
    static const char* const kName = "_QZ_DEMO_SYNC_StartFileSync";
    if (path >= kMaxPath) {
        std::printf("\033[31m Error: %s(%d) got invalid parameter ePlaybkPath = %d, Max = %d !\033[m\n", kName, __LINE__,
                    static_cast<int>(path), 2);
        return false;
    }
    // The type is handed to QZ_SYNC_SetMode unchanged further down, so this check also limits
    // which modes can reach the API from here.
    if (type != 3 && type != 4) {
        std::printf("\033[31m Error: %s(%d) invalid sync mode = %d!\033[m\n", kName, __LINE__, static_cast<int>(type));
        return false;
    }
    if (_hSyncControl[path] != QZ_INVALID_HANDLE) {
        std::printf("\033[31m Error: %s(%d) failed due to the SYNC control with ePlaybkPath = %d has already be created!\033[m\n",
                    kName, __LINE__, static_cast<int>(path));
        return false;
    }
    QZ_HANDLE aud = QZ_INVALID_HANDLE, vid = QZ_INVALID_HANDLE;
    QZ_RESULT r = QZ_AUDIO_GetHandle(path, 0, &aud);
    // A successful call may still yield the invalid handle, so both the result and the handle are
    // checked; the video lookup does the same.
    if (r != QZ_OK || aud == QZ_INVALID_HANDLE) {
        std::printf("\033[31m Error 0x%x: %s(%d) failed to get audio handler!\033[m\n", r, kName, __LINE__);
        return false;
    }
    if (type == 4) {
        r = QZ_VIDEO_GetHandle(path, &vid);
        if (r != QZ_OK || vid == QZ_INVALID_HANDLE) {
            std::printf("\033[31m Error 0x%x: %s(%d) failed to get video handler!\033[m\n", r, kName, __LINE__);
            return false;
        }
    }
    QZ_SYNC_OpenParams_t open = {sizeof(QZ_SYNC_OpenParams_t), 0, path};
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    if ((r = QZ_SYNC_Open(&open, &h)) != QZ_OK) {
        std::printf("\033[31m Error 0x%x: %s(%d) failed to QZ_SYNC_Open(ePlaybkPath = %d)!\033[m\n", r, kName, __LINE__,
                    static_cast<int>(path));
        return false;
    }
    QZ_SYNC_ModeParams_t mode{};
    // Word 0 changes its role with the type: it is the audio handle for type 3, but the video
    // handle for type 4, where audio moves to word 1.
    if (type == 3) {
        mode.u32Word0 = aud;
    } else {
        mode.u32Word0 = vid;
        mode.u32Word1 = aud;
    }
    if ((r = QZ_SYNC_SetMode(h, type, &mode)) != QZ_OK) {
        std::printf("\033[31m Error 0x%x: %s(%d) failed to QZ_SYNC_SetMode(ePlaybkPath = %d)!\033[m\n", r, kName, __LINE__,
                    static_cast<int>(path));
        close_sync(h);
        return false;
    }
    if ((r = QZ_SYNC_Start(h)) != QZ_OK) {
        std::printf("\033[31m Error 0x%x: %s(%d) failed to QZ_SYNC_Start(ePlaybkPath = %d)!\033[m\n", r, kName, __LINE__,
                    static_cast<int>(path));
        close_sync(h);
        return false;
    }
    // Reached after open, mode and start have all passed. The earlier exits leave the entry free,
    // so the same path can be started again.
    _hSyncControl[path] = h;
    return true;
}

// Picks the live or the file start from the type and the PCR PID. Type 1 with PID 0x353 goes live.
// Type 1 with PID 0x1FFF, the null packet PID that carries no clock, goes to the file start, which
// refuses types other than 3 and 4, so the call fails. Types 3 and 4 ignore the PID.
QZ_U32 QZ_DEMO_SYNC_Start(QZ_U32 u32Path, QZ_U32 u32Type, QZ_U32 u32PcrPid) {
    bool live = (u32Type == 1 || u32Type == 2) && (u32PcrPid & 0x1FFF) != 0x1FFF;
    bool ok = live ? _QZ_DEMO_SYNC_StartLiveSync(u32Path, u32PcrPid) : _QZ_DEMO_SYNC_StartFileSync(u32Path, u32Type);
    if (!ok) {
        FAIL("QZ_DEMO_SYNC_Start");
        return 0;
    }
    PASS("QZ_DEMO_SYNC_Start");
    return 1;
}

// Takes the caller's name so that the message names the flow that was called rather than this
// helper. The caller still prints the FAIL verdict itself.
static bool path_ok(const char* name, QZ_U32 path) {
    if (path < kMaxPath) return true;
    std::printf("\033[31m Error: %s(%d) got invalid parameter ePlaybkPath = %d, Max = %d !\033[m\n", name, __LINE__,
                static_cast<int>(path), 2);
    return false;
}

// Stops and closes the sync of a path. A path whose entry is already invalid counts as a pass with
// a warning, so a second stop in a row does no harm to a test sequence.
QZ_U32 QZ_DEMO_SYNC_Stop(QZ_U32 u32Path) {
    if (!path_ok(__FUNCTION__, u32Path)) {
        FAIL(__FUNCTION__);
        return 0;
    }
    QZ_HANDLE h = _hSyncControl[u32Path];
    if (h == QZ_INVALID_HANDLE) {
        std::printf("\033[33m Warning: %s(%d) failed due to the SYNC control with ePlaybkPath = %d has already be destroied!\033[m\n",
                    __FUNCTION__, __LINE__, static_cast<int>(u32Path));
        PASS(__FUNCTION__);
        return 1;
    }
    QZ_RESULT r = QZ_SYNC_Stop(h);
    if (r != QZ_OK) {
        std::printf("\033[31m Error 0x%x: %s(%d) failed to QZ_SYNC_Stop(ePlaybkPath = %d)!\033[m\n", r, __FUNCTION__, __LINE__,
                    static_cast<int>(u32Path));
        FAIL(__FUNCTION__);
        return 0;
    }
    if ((r = QZ_SYNC_Close(h)) != QZ_OK) {
        std::printf("\033[31m Error 0x%x: %s(%d) failed to QZ_SYNC_Close(ePlaybkPath = %d)!\033[m\n", r, __FUNCTION__, __LINE__,
                    static_cast<int>(u32Path));
        FAIL(__FUNCTION__);
        return 0;
    }
    // The entry is freed after both the stop and the close have passed. If either fails the handle
    // stays in the table, so the path counts as in use and a later stop tries the same handle
    // again.
    _hSyncControl[u32Path] = QZ_INVALID_HANDLE;
    PASS(__FUNCTION__);
    return 1;
}

// With no sync on the path there is nothing to realign, and the flow passes without calling the
// API.
QZ_U32 QZ_DEMO_SYNC_Resync(QZ_U32 u32Path) {
    if (!path_ok(__FUNCTION__, u32Path)) {
        FAIL(__FUNCTION__);
        return 0;
    }
    if (_hSyncControl[u32Path] != QZ_INVALID_HANDLE) {
        QZ_RESULT r = QZ_SYNC_ReSync(_hSyncControl[u32Path]);
        if (r != QZ_OK) {
            std::printf("\033[31m Error 0x%x: %s(%d) failed to QZ_SYNC_ReSync(ePlaybkPath = %d)!\033[m\n", r, __FUNCTION__,
                        __LINE__, static_cast<int>(u32Path));
            FAIL(__FUNCTION__);
            return 0;
        }
    }
    PASS(__FUNCTION__);
    return 1;
}

// The STC and PCR flows check the path too (the table has two entries) and need a running sync.
static QZ_HANDLE running(const char* name, QZ_U32 path) {
    // The range test has to come first, as the table is indexed right after it. An entry of 0
    // means that no init has run yet.
    if (path >= kMaxPath || _hSyncControl[path] == QZ_INVALID_HANDLE || _hSyncControl[path] == 0) {
        (void)name;
        std::puts("NO HANDLE can be used ");
        return QZ_INVALID_HANDLE;
    }
    return _hSyncControl[path];
}

// Shared body of the STC and PCR commands; pcr chooses the clock. The verdict macros are called
// directly with the passed name, since __FUNCTION__ in here would report read_clock instead of the
// command.
static QZ_U32 read_clock(const char* name, QZ_U32 path, bool pcr) {
    QZ_HANDLE h = running(name, path);
    if (h == QZ_INVALID_HANDLE) {
        DTV_VERDICT_FAIL(SYNC_TAG, __LINE__, name);
        return 0;
    }
    QZ_U64 v = 0;
    QZ_RESULT r = pcr ? QZ_SYNC_GetPcr(h, &v) : QZ_SYNC_GetStc(h, &v);
    if (r != QZ_OK) {
        std::printf("\033[31m Error 0x%x: %s(%d) failed to %s(ePlaybkPath = %d)!\033[m\n", r, name, __LINE__,
                    pcr ? "QZ_SYNC_GetPcr" : "QZ_SYNC_GetStc", static_cast<int>(path));
        DTV_VERDICT_FAIL(SYNC_TAG, __LINE__, name);
        return 0;
    }
    std::printf(pcr ? "SYNC get PCR %llu \n" : "SYNC get STC %llu \n", static_cast<unsigned long long>(v));
    DTV_VERDICT_PASS(SYNC_TAG, __LINE__, name);
    return 1;
}

QZ_U32 QZ_DEMO_SYNC_GET_STC(const QZ_U32* pu32Path) {
    // A null pointer is turned into path 2, one past the last valid path, so it fails through the
    // ordinary range check instead of needing an exit of its own.
    return read_clock(__FUNCTION__, pu32Path ? *pu32Path : kMaxPath, false);
}
QZ_U32 QZ_DEMO_SYNC_PCR(QZ_U32 u32Path) { return read_clock(__FUNCTION__, u32Path, true); }

// Needs a sync that was started through this table. The value goes to the API as given, without a
// range check.
QZ_U32 QZ_DEMO_SYNC_SET_STC(QZ_U32 u32Path, QZ_U64 u64Stc) {
    QZ_HANDLE h = running(__FUNCTION__, u32Path);
    if (h == QZ_INVALID_HANDLE) {
        FAIL(__FUNCTION__);
        return 0;
    }
    QZ_RESULT r = QZ_SYNC_SetStc(h, u64Stc);
    if (r != QZ_OK) {
        std::printf("\033[31m Error 0x%x: %s(%d) failed to QZ_SYNC_SetStc(ePlaybkPath = %d)!\033[m\n", r, __FUNCTION__,
                    __LINE__, static_cast<int>(u32Path));
        FAIL(__FUNCTION__);
        return 0;
    }
    PASS(__FUNCTION__);
    return 1;
}

QZ_U32 QZ_DEMO_SYNC_SetDebug(QZ_U32 u32Level) {
    static const char* const kLines[] = {"DBG: none", "DBG: error", "DBG: warning", "DBG: information", "DBG: all"};
    // Keeps the level inside the five entries of kLines, 0 for none up to 4 for all. This exit
    // returns 0 but prints no FAIL verdict, unlike the API failure below.
    if (u32Level > 4) {
        std::puts("unsupport debug mode");
        return 0;
    }
    std::puts(kLines[u32Level]);
    if (QZ_SYNC_SetDebug(QZ_DBG_CMD_SET_LEVEL, u32Level) != QZ_OK) {
        FAIL(__FUNCTION__);
        return 0;
    }
    PASS(__FUNCTION__);
    return 1;
}

// The environment flows report the other way round from the console flows: 0 is success and 3 is
// failure, so a caller must not test the two kinds alike.
QZ_U32 QZ_DEMO_SYNC_InstallEnv(void) {
    if (QZ_DEMO_SYNC_Init() != 1) {
        FAIL(__FUNCTION__);
        return 3;
    }
    PASS(__FUNCTION__);
    return 0;
}

QZ_U32 QZ_DEMO_SYNC_UnInstallEnv(void) {
    if (QZ_DEMO_SYNC_DeInit() != 1) {
        FAIL(__FUNCTION__);
        return 3;
    }
    PASS(__FUNCTION__);
    return 0;
}

namespace {

// What the install test has set up so far, each with the step that takes it down again; a
// failure takes down what was done, last first.
class UndoList {
public:
    // Keeps the pointer to the text, not a copy, so what has to outlive the list; the callers pass
    // string literals.
    void push(const char* what, std::function<void()> undo) { steps_.push_back({what, std::move(undo)}); }
    // Runs the stored steps from newest to oldest, because later parts of the chain were built on
    // earlier ones. The list is emptied afterwards, so a second run would undo nothing. A
    // successful install never calls it, and the steps are then dropped with the list, leaving the
    // chain up.
    void run(const char* failed_step) {
        std::printf("_QZ_DEMO_SYNC_InstallTest: %s failed, undoing %zu step(s)\n", failed_step, steps_.size());
        for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
            std::printf("undo %s\n", it->what);
            it->undo();
        }
        steps_.clear();
    }

private:
    struct Step {
        const char* what;
        std::function<void()> undo;
    };
    std::vector<Step> steps_;
};

}  // namespace

// Builds the DTV chain in the order tuner, demultiplexer, sync module, display, video, window,
// audio output, audio. It initialises the sync module but starts no sync; that is left to
// QZ_DEMO_SYNC_Start. Returns 0 when the whole chain stands, otherwise 3 or the code of the step
// that failed, after undoing what was done.
QZ_U32 _QZ_DEMO_SYNC_InstallTest(char* s1, char* s2, char* s3, char* s4, QZ_U32 u32DmxPathIndex, QZ_U8 u8DispIndex,
                                 QZ_U8 u8WinIndex, QZ_U8 u8VdecId, QZ_U32 u32VideoPid, QZ_U32 u32PcrPid,
                                 QZ_U32 u32VideoCodec, QZ_U32 u32AudioPid, QZ_U32 u32AudioCodec) {
    static const char* const kName = "_QZ_DEMO_SYNC_InstallTest";
    UndoList undo;
    char* argv[4] = {s1, s2, s3, s4};
    std::printf("bf QZ_DEMO_TUNER_Lock,arg1=%s,arg2=%s,arg3=%s,arg4=%s\n", s1 ? s1 : "", s2 ? s2 : "", s3 ? s3 : "",
                s4 ? s4 : "");
    // The steps do not agree on their success value. The tuner lock, the video start, the audio
    // output and the audio install return 1, while the demultiplexer, sync, display and video
    // installs return 0. Check the convention before moving or copying one of these tests.
    QZ_S32 t = QZ_DEMO_TUNER_Lock(argv, &_hSyncTuner);
    if (t != 1) {
        std::printf("af QZ_DEMO_TUNER_Lock!eRet=%d\n", static_cast<int>(t));
        undo.run("QZ_DEMO_TUNER_Lock");
        return 3;
    }
    // The lambda captures nothing and reads the global when it runs, so it uses whatever handle
    // the variable holds at that moment. The display step works the same way.
    undo.push("QZ_DEMO_TUNER_Exit", [] { QZ_DEMO_TUNER_Exit(_hSyncTuner); });

    if (QZ_DEMO_DMX_InstallEnv(u32DmxPathIndex) != 0) {
        FAIL(kName);
        undo.run("QZ_DEMO_DMX_InstallEnv");
        return 3;
    }
    undo.push("QZ_DEMO_DMX_UninstallEnv", [] { QZ_DEMO_DMX_UninstallEnv(); });

    QZ_U32 r = QZ_DEMO_SYNC_InstallEnv();
    if (r != 0) {
        FAIL(kName);
        undo.run("QZ_DEMO_SYNC_InstallEnv");
        return r;
    }
    undo.push("QZ_DEMO_SYNC_UnInstallEnv", [] { QZ_DEMO_SYNC_UnInstallEnv(); });

    std::printf("bf QZ_DEMO_DISPLAY_InstallEnv!u8DispIndex=%d,u8windowIndex=%d\n", u8DispIndex, u8WinIndex);
    r = QZ_DEMO_DISPLAY_InstallEnv(u8DispIndex, u8WinIndex, &_hSyncDispHandle, &_hSyncDisplayWindow);
    if (r != 0) {
        std::printf("af QZ_DEMO_DISPLAY_InstallEnv!eRet=%d\n", static_cast<int>(r));
        undo.run("QZ_DEMO_DISPLAY_InstallEnv");
        return r;
    }
    undo.push("QZ_DEMO_DISPLAY_UninstallEnv", [] { QZ_DEMO_DISPLAY_UninstallEnv(_hSyncDispHandle, _hSyncDisplayWindow); });

    std::printf("bf QZ_DEMO_VIDEO_InstallEnv!u8VdecId=%d\n", u8VdecId);
    r = QZ_DEMO_VIDEO_InstallEnv(u8VdecId, _hSyncDisplayWindow, &_hSyncVdec);
    // The video install leaves what it did in place when it fails; its uninstall takes any
    // part of it down.
    undo.push("QZ_DEMO_VIDEO_UninstallEnv", [] { QZ_DEMO_VIDEO_UninstallEnv(); });
    if (r != 0) {
        std::printf("af QZ_DEMO_VIDEO_InstallEnv!eRet=%d\n", static_cast<int>(r));
        undo.run("QZ_DEMO_VIDEO_InstallEnv");
        return r;
    }

    std::printf("bf QZ_DEMO_VIDEO_Start(%u, %u, %u)\n", u32VideoPid, u32PcrPid, u32VideoCodec);
    // Video is started before the window gets its rectangle and is enabled.
    QZ_U32 b = QZ_DEMO_VIDEO_Start(u32VideoPid, u32PcrPid, u32VideoCodec);
    // A failed start may leave the decoder started: the stop takes whatever part of it ran.
    undo.push("QZ_DEMO_VIDEO_Stop", [] { QZ_DEMO_VIDEO_Stop(); });
    if (b != 1) {
        std::printf("Error: %s() failed to call QZ_DEMO_VIDEO_Start!!!,bRet=%d\n", kName, 0);
        undo.run("QZ_DEMO_VIDEO_Start");
        return 3;
    }

    QZ_DISPLAY_Rect_t whole = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    std::puts("bf QZ_DISPLAY_UpdateWindowOutputRect!");
    QZ_RESULT a = QZ_DISPLAY_UpdateWindowOutputRect(_hSyncDisplayWindow, &whole);
    // Holds the name of the first window call that failed. The nesting skips the calls after it,
    // and a still holds that call's result, so a single exit below can undo and return it. A
    // failed enable, for example, undoes six steps: video stop, video uninstall, display, sync,
    // demultiplexer and tuner.
    const char* failed = nullptr;
    if (a != QZ_OK) {
        std::printf("af QZ_DISPLAY_UpdateWindowOutputRect!eRet=%d\n", a);
        failed = "QZ_DISPLAY_UpdateWindowOutputRect";
    } else {
        std::puts("bf QZ_DISPLAY_ApplyWindowRect!");
        if ((a = QZ_DISPLAY_ApplyWindowRect(_hSyncDisplayWindow)) != QZ_OK) {
            std::printf("af QZ_DISPLAY_ApplyWindowRect!eRet=%d\n", a);
            failed = "QZ_DISPLAY_ApplyWindowRect";
        } else {
            std::puts("bf QZ_DISPLAY_EnableWindow!");
            if ((a = QZ_DISPLAY_EnableWindow(_hSyncDisplayWindow)) != QZ_OK) {
                std::printf("af QZ_DISPLAY_EnableWindow!eRet=%d\n", a);
                failed = "QZ_DISPLAY_EnableWindow";
            } else {
                std::puts("bf QZ_DISPLAY_SetWindowZOrder!");
                if ((a = QZ_DISPLAY_SetWindowZOrder(_hSyncDisplayWindow, 0)) != QZ_OK) {
                    std::printf("af QZ_DISPLAY_SetWindowZOrder!eRet=%d\n", a);
                    failed = "QZ_DISPLAY_SetWindowZOrder";
                }
            }
        }
    }
    if (failed) {
        undo.run(failed);
        return static_cast<QZ_U32>(a);
    }

    QZ_U16 aout_path = QZ_AOUT_PATH_ENV;
    std::printf("bf QZ_DEMO_AOUT_InstallEnv!pu16Path=%d\n", aout_path);
    if (QZ_DEMO_AOUT_InstallEnv(&aout_path, 0, 0) != 1) {
        std::printf("af QZ_DEMO_AOUT_InstallEnv!eRet=%d\n", 0);
        undo.run("QZ_DEMO_AOUT_InstallEnv");
        return 3;
    }
    undo.push("QZ_DEMO_AOUT_UninstallEnv", [] { QZ_DEMO_AOUT_UninstallEnv(); });

    std::printf("bf QZ_DEMO_AUDIO_InstallEnv!u16AudPid=%d,u32AudType=%d\n", static_cast<int>(u32AudioPid),
                static_cast<int>(u32AudioCodec));
    // The last step of the chain, so it pushes no undo: no later failure could need it.
    if (QZ_DEMO_AUDIO_InstallEnv(0, u32AudioPid, u32AudioCodec, "DTV") != 1) {
        std::printf("af QZ_DEMO_AUDIO_InstallEnv!eRet=%d\n", 0);
        // A start that failed part-way keeps its decoder for the stop to release.
        if (_hAudPath[0] != QZ_INVALID_HANDLE || hAudDup != QZ_INVALID_HANDLE) QZ_DEMO_AUDIO_Stop(0);
        undo.run("QZ_DEMO_AUDIO_InstallEnv");
        return 3;
    }
    PASS(kName);
    return 0;
}

// Turns the 0-for-success code of the install into the 1-for-success answer of the console flows.
// The detailed code is lost here.
QZ_U32 QZ_DEMO_SYNC_InstallTest(char* s1, char* s2, char* s3, char* s4, QZ_U32 u32DmxPathIndex, QZ_U8 u8DispIndex,
                                QZ_U8 u8WinIndex, QZ_U8 u8VdecId, QZ_U32 u32VideoPid, QZ_U32 u32PcrPid,
                                QZ_U32 u32VideoCodec, QZ_U32 u32AudioPid, QZ_U32 u32AudioCodec) {
    QZ_U32 r = _QZ_DEMO_SYNC_InstallTest(s1, s2, s3, s4, u32DmxPathIndex, u8DispIndex, u8WinIndex, u8VdecId, u32VideoPid,
                                         u32PcrPid, u32VideoCodec, u32AudioPid, u32AudioCodec);
    return r == 0 ? 1 : 0;
}

// Works on the handles that the install left in the globals, so it belongs after a successful
// install. It does not close a running sync; QZ_DEMO_SYNC_Stop has to come first, as the auto test
// does.
QZ_U32 _QZ_DEMO_SYNC_UnInstallTest(void) {
    static const char* const kName = "_QZ_DEMO_SYNC_UnInstallTest";
    // The chain comes down in the reverse order of the install: audio, audio output, the
    // window's place, video, display, sync module, demultiplexer, tuner.
    QZ_DEMO_AUDIO_UninstallEnv(0);
    QZ_DEMO_AOUT_UninstallEnv();
    QZ_DISPLAY_SetWindowZOrder(_hSyncDisplayWindow, 1);
    QZ_DEMO_VIDEO_Stop();
    QZ_DEMO_VIDEO_UninstallEnv();
    QZ_DEMO_DISPLAY_UninstallEnv(_hSyncDispHandle, _hSyncDisplayWindow);
    // A failed sync uninstall is remembered but does not end the take-down, so the demultiplexer
    // and the tuner still get their turn. The results of the audio, video and display steps above
    // do not enter the answer.
    QZ_U32 result = 0;
    if (QZ_DEMO_SYNC_UnInstallEnv() != 0) {
        FAIL(kName);
        result = 3;
    }
    if (QZ_DEMO_DMX_UninstallEnv() != 0) {
        FAIL(kName);
        return 3;  // the tuner stays locked
    }
    QZ_DEMO_TUNER_Exit(_hSyncTuner);
    return result;
}

QZ_U32 QZ_DEMO_SYNC_UnInstallTest(void) { return _QZ_DEMO_SYNC_UnInstallTest() == 0 ? 1 : 0; }

// Runs the full cycle on the fixed arguments: install, debug level, start, read both clocks, stop,
// uninstall. It returns 0 in either case, so the outcome has to be read from the printed verdict.
int Auto_Test_Sync_main(void) {
    // The symbol is weak, so its address is null when the program is linked without a definition
    // of it. The address is tested before the value is read, and the index falls back to 0.
    QZ_U32 dmx_path = &qz_dmx_path ? qz_dmx_path : 0;
    QZ_U32 path = qz_demo_sync[8];
    // The flows print their own verdicts; the test's own line sums them up, so that a
    // failed step is not lost among them.
    bool ok = QZ_DEMO_SYNC_InstallTest(qz_demo_auto_tuner_dvbc[0], qz_demo_auto_tuner_dvbc[1], qz_demo_auto_tuner_dvbc[2],
                                       qz_demo_auto_tuner_dvbc[3], dmx_path, static_cast<QZ_U8>(qz_demo_sync[0]),
                                       static_cast<QZ_U8>(qz_demo_sync[1]), static_cast<QZ_U8>(qz_demo_sync[2]),
                                       qz_demo_sync[3], qz_demo_sync[4], qz_demo_sync[5], qz_demo_sync[6],
                                       qz_demo_sync[7]) == 1;
    // The call stands to the left of && ok on purpose: it runs even when an earlier step has
    // failed. With the operands swapped, one failure would skip the remaining steps, including the
    // stop and the uninstall.
    ok = QZ_DEMO_SYNC_SetDebug(4) == 1 && ok;
    sleep(1);
    ok = QZ_DEMO_SYNC_Start(path, qz_demo_sync[9], qz_demo_sync[4]) == 1 && ok;
    sleep(1);
    ok = QZ_DEMO_SYNC_GET_STC(&path) == 1 && ok;
    sleep(1);
    ok = QZ_DEMO_SYNC_PCR(path) == 1 && ok;
    sleep(1);
    ok = QZ_DEMO_SYNC_Stop(path) == 1 && ok;
    sleep(1);
    ok = QZ_DEMO_SYNC_UnInstallTest() == 1 && ok;
    if (ok) PASS("Auto_Test_Sync_main");
    else FAIL("Auto_Test_Sync_main");
    return 0;
}

// Splits a line at spaces and newlines into at most max_words words and returns their number.
// Words beyond that are dropped, and a word is cut at 255 characters to leave room for its
// terminator.
int _QZ_DEMO_SYNC_SplitWords(const char* line, char words[][256], int max_words) {
    int n = 0;
    size_t len = 0;
    if (max_words <= 0) return 0;
    // Clears the words of the previous line too, so an argument that is not typed reads as empty
    // instead of keeping its old value.
    for (int i = 0; i < max_words; ++i) words[i][0] = '\0';
    for (const char* p = line; *p && n < max_words; ++p) {
        // A separator always ends a word, even an empty one, so two spaces in a row shift the
        // arguments: "a  b" gives "a", "" and "b".
        if (*p == ' ' || *p == '\n') {
            words[n][len] = '\0';
            ++n;
            len = 0;
        } else if (len < 255) {
            words[n][len++] = *p;
            words[n][len] = '\0';
        }
    }
    // Counts a last word that no separator ended. "QZ_SYNC_Stop 0" leaves n at 1 with one
    // character pending and gives 2; with a newline at the end, n is already 2 and nothing is
    // pending.
    return n < max_words && len ? n + 1 : n;
}

// The console loop: it waits for input, splits it into words and calls the flow that the first
// word names. An unknown word is ignored. The loop ends at the end of input or on a select error
// other than an interrupted call.
int DEMO_SYNC_main(void) {
    // Fourteen words are the command plus the thirteen arguments of QZ_SYNC_Install, the longest
    // command.
    static char words[14][256];
    char first[256] = "";
    for (;;) {
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(0, &fds);
        // A short wait instead of a zero time-out, so that the menu does not spin a core.
        struct timeval tv = {0, 100 * 1000};
        int s = select(1, &fds, nullptr, nullptr, &tv);
        // An interrupted wait is not an error; it falls through to the next line and waits again,
        // as a time-out does. The set and the time-out are rebuilt on each pass because select may
        // change both.
        if (s < 0 && errno != EINTR) return 0;
        if (s <= 0) continue;
        // Printed before the new input is read, so it shows the first word of the previous
        // command, and nothing on the first pass.
        std::printf("Command: %s\n", first);
        char buf[256] = {0};
        // Reads one byte less than the buffer, so the zeroed last byte always ends the string.
        // What one read returns is handled as one command, even if it contains several lines.
        ssize_t n = read(0, buf, 255);
        if (n <= 0) return 0;  // end of input
        _QZ_DEMO_SYNC_SplitWords(buf, words, 14);
        for (int i = 0; i < 7; ++i) std::printf("<%s>", words[i]);
        std::printf("<%s>\n", words[7]);
        std::snprintf(first, sizeof(first), "%s", words[0]);
        const char* w = words[0];
        // Numbers are decimal: PID 0x353 has to be typed as 851, because atoi stops at the x and
        // gives 0. A missing argument is an empty word and also gives 0.
        auto num = [&](int i) { return static_cast<QZ_U32>(std::atoi(words[i])); };
        if (!std::strcmp(w, "QZ_SYNC_Init")) QZ_DEMO_SYNC_Init();
        else if (!std::strcmp(w, "QZ_SYNC_DeInit")) QZ_DEMO_SYNC_DeInit();
        else if (!std::strcmp(w, "QZ_SYNC_Start")) QZ_DEMO_SYNC_Start(num(1), num(2), num(3));
        else if (!std::strcmp(w, "QZ_SYNC_Stop")) QZ_DEMO_SYNC_Stop(num(1));
        else if (!std::strcmp(w, "QZ_SYNC_Resync")) QZ_DEMO_SYNC_Resync(num(1));
        else if (!std::strcmp(w, "QZ_SYNC_SetDebug")) QZ_DEMO_SYNC_SetDebug(num(1));
        else if (!std::strcmp(w, "QZ_SYNC_STC")) {
            // The STC flow takes its path by pointer, so the number needs a variable to live in.
            QZ_U32 path = num(1);
            QZ_DEMO_SYNC_GET_STC(&path);
        } else if (!std::strcmp(w, "QZ_SYNC_PCR")) QZ_DEMO_SYNC_PCR(num(1));
        else if (!std::strcmp(w, "QZ_SYNC_Install"))
            QZ_DEMO_SYNC_InstallTest(words[1], words[2], words[3], words[4], num(5), static_cast<QZ_U8>(num(6)),
                                     static_cast<QZ_U8>(num(7)), static_cast<QZ_U8>(num(8)), num(9), num(10), num(11),
                                     num(12), num(13));
        else if (!std::strcmp(w, "QZ_SYNC_UnInstall")) QZ_DEMO_SYNC_UnInstallTest();
        // Standard output may be buffered when it is not a terminal; the flush makes the verdicts
        // appear before the next wait.
        std::fflush(stdout);
    }
}
