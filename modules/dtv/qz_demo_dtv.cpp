// DTV zapping engine: the four workers, the command protocol, play and stop (the two halves of
// a zap), the decoder and monitor callbacks, the sync modes, the lock check, the display size
// and the zapping-time statistics.
#include "qz_demo_dtv.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "qz_aout.h"
#include "qz_audio.h"
#include "qz_display.h"
#include "qz_dmx.h"
#include "qz_sync.h"
#include "qz_video.h"
#include "qz_vmon.h"
#include "qz_demo_tuner.h"

// fmt has to be a string literal, since it is joined to the prefix at compile time. The ## before
// __VA_ARGS__ drops the comma when there are no further arguments.
#define DTV_LOG(fmt, ...) std::printf("[%s][%d]" fmt, __FUNCTION__, __LINE__, ##__VA_ARGS__)
#define DTV_ERR_LINE "error ret!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n"
// A failed worker step: the error line, and the command is reported failed to the controller.
#define DTV_STEP_FAILED()        \
    do {                         \
        DTV_LOG(DTV_ERR_LINE);   \
        s_bCmdFailed = 1;        \
    } while (0)
// Notes the failure and goes on with the next step; it neither returns nor leaves the worker's
// loop. That way every command still reaches its done report, and the controller learns of the
// failure from s_bCmdFailed.
#define DTV_CHECK(call)                     \
    do {                                    \
        if ((call) != QZ_OK) DTV_STEP_FAILED(); \
    } while (0)

QZ_HANDLE _hDtvDisp = QZ_INVALID_HANDLE, _hDtvWin = QZ_INVALID_HANDLE, _hDtvAout = QZ_INVALID_HANDLE,
          _hDtvAudio = QZ_INVALID_HANDLE, _hDtvVideo = QZ_INVALID_HANDLE, _hDtvVmon = QZ_INVALID_HANDLE,
          _hDtvSync = QZ_INVALID_HANDLE, _hDtvVideoFilt = QZ_INVALID_HANDLE, _hDtvAudioFilt = QZ_INVALID_HANDLE,
          _hDtvTuner = QZ_INVALID_HANDLE, _hDtvCap = QZ_INVALID_HANDLE;
// One mailbox per worker, used for both request and answer: the controller writes a command, and
// the worker sets it back to E_DTV_CMD_NONE when finished. A new command may be written only when
// all four are idle.
std::atomic<QZ_U32> g_eTunerDmxCmd{0}, g_eDisplayCmd{0}, g_eAVCmd{0}, g_eVmonSyncCmd{0};
// Plain data without a lock. PlayProgram fills it before it posts the start command, and the
// workers read it while they carry out a command, so it must not change while one is running.
QZ_DEMO_DTV_ProgEntry_t _stDtvCurProg;
QZ_U32 _u32DtvCurProgIdx = 1;
QZ_U32 _eDtvSyncMode = E_QZ_SYNC_MODE_PCR_MASTER;
QZ_U32 _u32DtvVmonDispMode = 0;
std::atomic<QZ_U8> _bDtvDfbFreeze{0};
// Cleared by StopPlay, set by the monitor callback on video on, and polled by _DtvWaitVideoOn.
std::atomic<QZ_U8> _bDtvVideoOn{0};
// The tuning data of the last retune. tuner_start compares against it to skip tuning when the next
// program sits on the same frequency with the same parameters.
QZ_DEMO_DTV_TunerParam_t _stDtvLastTunerParam;
std::atomic<QZ_U32> _u32ZappingStartTime{0};  // written by the zap, read on the callback threads
QZ_DEMO_DTV_ZappingTime_t _stZappingTime;

namespace {

constexpr QZ_U32 kLivePath = 0x101000;
constexpr QZ_U32 kAoutPath = 4;

pthread_t tid_tuner_dmx, tid_display, tid_audio_aout, tid_video_vmon_sync;
// A plain bool without a lock: init, deinit, play and stop use it on the caller's thread, so they
// belong on one controlling thread.
bool s_bThreads = false;
// Shared by the four workers: whichever fails sets it, and run_command clears it for the next
// command.
std::atomic<int> s_bCmdFailed{0};
// A program was started and not yet stopped: a stop before any start stops nothing.
std::atomic<bool> s_bStarted{false};
// Milliseconds since the zapping start, indexed by the DTV_TP_ constants. 0 means that the event
// has not come yet.
std::atomic<QZ_U32> s_au32Point[DTV_TP_NUM];
// The end of the current zap's wait for its events (the monotonic ms of _GetTimeMs), 0 when no
// zap is under way: set when the new program started, cleared by the next zapping start.
std::atomic<QZ_U32> s_u32ZapDeadline{0};

// Zero counts as no handle as well, besides QZ_INVALID_HANDLE.
bool valid(QZ_HANDLE h) { return h != QZ_INVALID_HANDLE && h != 0; }

// The handles are plain variables, but one worker opens them while other workers and the callbacks
// read them. Acquire here pairs with release in store(), so a reader that sees a new handle also
// sees what was written before it.
QZ_HANDLE load(const QZ_HANDLE& h) { return __atomic_load_n(&h, __ATOMIC_ACQUIRE); }
void store(QZ_HANDLE& h, QZ_HANDLE v) { __atomic_store_n(&h, v, __ATOMIC_RELEASE); }

void set_point(int i) { s_au32Point[i].store(_GetZappingTimeMs()); }

// Clearing the variable must be the worker's last act for a command, since it allows the
// controller to go on and post the next one.
void report_done(std::atomic<QZ_U32>& var, const char* name) {
    std::printf("%s: %u done\n", name, var.load());
    var.store(E_DTV_CMD_NONE);
}

// The worker's poll: every 50 ms while it holds no command.
QZ_U32 wait_command(std::atomic<QZ_U32>& var) {
    QZ_U32 c;
    while ((c = var.load()) == E_DTV_CMD_NONE) usleep(50 * 1000);
    return c;
}

bool has_audio(const QZ_DEMO_DMX_ProgInfo_t& p) { return p.u32AudioCount > 0; }

// Polls every 20 ms until the four workers report the command they were given done, at most
// the command's bound: 1, or 0 after a time-out or a failed worker step.
QZ_S32 wait_workers(QZ_U32 cmd, const char* caller) {
    // The tuner's own lock wait (up to 10 s) comes on top of the bound in init and start.
    QZ_U32 limit = DTV_CMD_WAIT_MS + ((cmd == E_DTV_CMD_INIT || cmd == E_DTV_CMD_START) ? 10000u : 0u);
    QZ_U32 t0 = _GetTimeMs();
    while (g_eTunerDmxCmd != E_DTV_CMD_NONE || g_eDisplayCmd != E_DTV_CMD_NONE || g_eAVCmd != E_DTV_CMD_NONE ||
           g_eVmonSyncCmd != E_DTV_CMD_NONE) {
        // Unsigned subtraction stays right when the millisecond counter wraps: a start of
        // 0xFFFFFFF0 and a present time of 0x10 give 32. A time-out only ends the waiting; the
        // commands stay posted and the workers carry on with them.
        if (_GetTimeMs() - t0 > limit) {
            std::printf("[%s][%d]wait workers for command %u timeout!\n", caller, __LINE__, cmd);
            std::printf("[%s][%d]" DTV_ERR_LINE, caller, __LINE__);
            return 0;
        }
        usleep(20 * 1000);
    }
    std::printf("[%s][%d]done\n", caller, __LINE__);
    return s_bCmdFailed ? 0 : 1;
}

// Writes one command into the four variables and waits for the workers.
QZ_S32 run_command(QZ_U32 cmd, const char* caller) {
    // Has to come before the four commands, because a worker may pick its command up and fail at
    // once, and clearing the flag later would lose that.
    s_bCmdFailed = 0;
    g_eTunerDmxCmd = cmd;
    g_eDisplayCmd = cmd;
    g_eAVCmd = cmd;
    g_eVmonSyncCmd = cmd;
    return wait_workers(cmd, caller);
}

// Retunes only if the frequency or one of the two parameters differs from the last retune, then
// points the demux filters at the new program and starts them. The standard takes no part in the
// comparison.
void tuner_start(void) {
    const QZ_DEMO_DTV_TunerParam_t& tp = _stDtvCurProg.stTunerParam;
    DTV_LOG("[Tuner Params] %s,%s,%s,%s\n", tp.acStandard, tp.acFreq, tp.acParam1, tp.acParam2);
    if (std::strcmp(tp.acFreq, _stDtvLastTunerParam.acFreq) != 0 ||
        std::strcmp(tp.acParam1, _stDtvLastTunerParam.acParam1) != 0 ||
        std::strcmp(tp.acParam2, _stDtvLastTunerParam.acParam2) != 0) {
        QZ_TUNER_TuneParams_t rec;
        std::memset(&rec, 0, sizeof rec);
        // The tuner's present record is the starting point, since only its first four bytes are
        // replaced below, by the frequency as a binary number.
        DTV_CHECK(QZ_TUNER_GetTpsInfo(_hDtvTuner, &rec));
        QZ_U32 freq = static_cast<QZ_U32>(std::atoi(tp.acFreq));
        std::memcpy(rec.au8Raw, &freq, sizeof freq);
        DTV_CHECK(QZ_TUNER_Tune(_hDtvTuner, &rec, 0));
        if (QZ_DEMO_DTV_CheckTunerLockStatus() != 1) DTV_STEP_FAILED();
        std::memset(&_stDtvLastTunerParam, 0, sizeof _stDtvLastTunerParam);
        _stDtvLastTunerParam = tp;
    }
    // Set without a retune too, so a zap within one frequency simply shows a short time for the
    // tuner.
    set_point(DTV_TP_LOCKED);
    const QZ_DEMO_DMX_ProgInfo_t& p = _stDtvCurProg.stProgInfo;
    // A program without audio leaves the audio filter stopped (PID 0 is the PAT).
    if (has_audio(p)) {
        // A PID has 13 bits, and the mask removes anything above them: 0xE101 becomes 0x0101.
        DTV_CHECK(QZ_DMX_SetPid(_hDtvAudioFilt, p.astAudio[0].u16Pid & 0x1FFF));
        DTV_CHECK(QZ_DMX_Start(_hDtvAudioFilt));
    }
    DTV_CHECK(QZ_DMX_SetPid(_hDtvVideoFilt, p.u16VideoPid & 0x1FFF));
    DTV_CHECK(QZ_DMX_Start(_hDtvVideoFilt));
    // Sent once the video filter runs. The monitor belongs to another worker, hence the load().
    DTV_CHECK(QZ_VMON_SendFastZapSignal(load(_hDtvVmon), E_QZ_VMON_SIGNAL_VIDEO_DEMUX_READY));
}

// On failure it flags the command and returns whatever handle it has, possibly an invalid one; the
// worker goes on regardless.
QZ_HANDLE open_filter(QZ_U32 type) {
    QZ_DMX_OpenParams_t op;
    std::memset(&op, 0, sizeof op);
    op.u16Size = sizeof op;
    op.u32Path = kLivePath;
    op.eFilterType = type;
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    if (QZ_DMX_Open(&op, &h) != QZ_OK || !valid(h)) DTV_STEP_FAILED();
    return h;
}

// arg is the argv given to QZ_DEMO_DTV_InitEnv and is used during the init command, so it has to
// stay valid until that command is done.
void* _DtvTunerDmxThread(void* arg) {
    char** argv = static_cast<char**>(arg);
    for (;;) {
        QZ_U32 cmd = wait_command(g_eTunerDmxCmd);
        if (cmd == E_DTV_CMD_INIT) {
            QZ_HANDLE h = QZ_INVALID_HANDLE;
            if (QZ_DEMO_TUNER_Lock(argv, &h) != 1) DTV_STEP_FAILED();
            _hDtvTuner = h;
            if (!valid(_hDtvTuner)) DTV_STEP_FAILED();
            QZ_DMX_InitParams_t ip;
            std::memset(&ip, 0, sizeof ip);
            ip.u16Size = sizeof ip;
            QZ_DMX_Init(&ip);
            _hDtvAudioFilt = open_filter(E_QZ_DMX_FILTER_TYPE_AUDIO);
            _hDtvVideoFilt = open_filter(E_QZ_DMX_FILTER_TYPE_VIDEO);
        } else if (cmd == E_DTV_CMD_START) {
            tuner_start();
        } else if (cmd == E_DTV_CMD_STOP) {
            // _stDtvCurProg still describes the program being stopped, so the audio test gives the
            // same answer as it did at the start. This holds as long as StopPlay comes before the
            // next PlayProgram.
            if (s_bStarted) {
                if (has_audio(_stDtvCurProg.stProgInfo)) DTV_CHECK(QZ_DMX_Stop(_hDtvAudioFilt));
                DTV_CHECK(QZ_DMX_Stop(_hDtvVideoFilt));
            }
        } else if (cmd == E_DTV_CMD_DEINIT) {
            if (valid(_hDtvTuner)) {
                if (QZ_DEMO_TUNER_Exit(_hDtvTuner) != 1) DTV_STEP_FAILED();
                _hDtvTuner = QZ_INVALID_HANDLE;
            }
            DTV_CHECK(QZ_DMX_Close(_hDtvAudioFilt));
            DTV_CHECK(QZ_DMX_Close(_hDtvVideoFilt));
            DTV_CHECK(QZ_DMX_DeInit());
            _hDtvAudioFilt = QZ_INVALID_HANDLE;
            _hDtvVideoFilt = QZ_INVALID_HANDLE;
        }
        // Reported before the loop is left: the controller waits for this on deinit too, and joins
        // the thread afterwards.
        report_done(g_eTunerDmxCmd, "g_eTunerDmxCmd");
        if (cmd == E_DTV_CMD_DEINIT) break;
    }
    DTV_LOG("exit\n");
    return nullptr;
}

void* _DtvDisplayThread(void*) {
    for (;;) {
        QZ_U32 cmd = wait_command(g_eDisplayCmd);
        if (cmd == E_DTV_CMD_INIT) {
            QZ_DISPLAY_InitParams_t ip;
            std::memset(&ip, 0, sizeof ip);
            ip.u16Size = sizeof ip;
            QZ_DISPLAY_Init(&ip);
            QZ_HANDLE h = QZ_INVALID_HANDLE;
            // An already open display is reused; the open is tried only when no handle can be
            // fetched. The window below follows the same pattern.
            if (QZ_DISPLAY_GetDisplayHandle(0, &h) != QZ_OK && QZ_DISPLAY_Open(0, &h) != QZ_OK) DTV_STEP_FAILED();
            store(_hDtvDisp, h);
            if (!valid(h)) DTV_STEP_FAILED();
            QZ_HANDLE w = QZ_INVALID_HANDLE;
            if (QZ_DISPLAY_GetWindowHandle(0, h, &w) != QZ_OK && QZ_DISPLAY_OpenWindowHandle(0, h, &w) != QZ_OK)
                DTV_STEP_FAILED();
            store(_hDtvWin, w);
            if (!valid(w)) DTV_STEP_FAILED();
            // The video worker opens the decoder at the same time; wait for it, polling every 10 ms.
            QZ_U32 t0 = _GetTimeMs();
            while (!valid(load(_hDtvVideo)) && _GetTimeMs() - t0 < DTV_CMD_WAIT_MS) usleep(10 * 1000);
            if (!valid(load(_hDtvVideo))) {
                DTV_LOG("wait video decoder handle timeout!\n");
                DTV_STEP_FAILED();
            } else {
                DTV_CHECK(QZ_DISPLAY_ConnectWindowInput(load(_hDtvVideo), w));
            }
            QZ_DISPLAY_Rect_t r = {0, 0, 0, 0};
            // Asks through the global _hDtvDisp, so the handle must have been stored before this
            // point.
            _GetDisplaySize(&r.u16Width, &r.u16Height);
            DTV_CHECK(QZ_DISPLAY_UpdateWindowOutputRect(w, &r));
            DTV_CHECK(QZ_DISPLAY_ApplyWindowRect(w));
            DTV_CHECK(QZ_DISPLAY_EnableWindow(w));
        } else if (cmd == E_DTV_CMD_DEINIT) {
            // Taken down from the inside out: the window is disabled and closed before the display
            // it belongs to, and the module goes last.
            DTV_CHECK(QZ_DISPLAY_DisableWindow(_hDtvWin));
            DTV_CHECK(QZ_DISPLAY_CloseWindowHandle(_hDtvWin));
            DTV_CHECK(QZ_DISPLAY_Close(_hDtvDisp));
            DTV_CHECK(QZ_DISPLAY_DeInit());
            store(_hDtvWin, QZ_INVALID_HANDLE);
            store(_hDtvDisp, QZ_INVALID_HANDLE);
        }
        report_done(g_eDisplayCmd, "g_eDisplayCmd");
        if (cmd == E_DTV_CMD_DEINIT) break;
    }
    DTV_LOG("exit\n");
    return nullptr;
}

void* _DtvAudioAoutThread(void*) {
    for (;;) {
        QZ_U32 cmd = wait_command(g_eAVCmd);
        if (cmd == E_DTV_CMD_INIT) {
            QZ_AOUT_InitParams_t ai;
            std::memset(&ai, 0, sizeof ai);
            ai.u16Size = sizeof ai;
            QZ_AOUT_Init(&ai);
            QZ_AOUT_OpenParams_t ao;
            std::memset(&ao, 0, sizeof ao);
            ao.eOpenPath = kAoutPath;
            QZ_HANDLE h = QZ_INVALID_HANDLE;
            // Here opening comes first, and fetching an existing handle is the fallback.
            if (QZ_AOUT_Open(&ao, &h) != QZ_OK && QZ_AOUT_GetHandle(&h, kAoutPath) != QZ_OK) DTV_STEP_FAILED();
            store(_hDtvAout, h);
            if (!valid(h)) DTV_STEP_FAILED();
            DTV_CHECK(QZ_AOUT_SetOutputSource(h, 0));
            DTV_CHECK(QZ_AOUT_SetVolume(h, kAoutPath, 50));
            // The output stays muted from here until the monitor callback reports video on, so no
            // sound comes ahead of the first picture.
            QZ_AOUT_SetMute(h, 0, kAoutPath, 1);
            QZ_AUDIO_InitParams_t ui;
            std::memset(&ui, 0, sizeof ui);
            ui.u16Size = sizeof ui;
            QZ_AUDIO_Init(&ui);
            QZ_AUDIO_OpenParams_t uo;
            std::memset(&uo, 0, sizeof uo);
            uo.u16Size = sizeof uo;
            QZ_HANDLE a = QZ_INVALID_HANDLE;
            if (QZ_AUDIO_Open(&uo, &a) != QZ_OK || !valid(a)) DTV_STEP_FAILED();
            store(_hDtvAudio, a);
            DTV_CHECK(QZ_AUDIO_ConnectInput(a, QZ_INVALID_HANDLE));
        } else if (cmd == E_DTV_CMD_START) {
            const QZ_DEMO_DMX_ProgInfo_t& p = _stDtvCurProg.stProgInfo;
            QZ_U32 codec = _DtvAudioCodecOf(&p);
            DTV_LOG("[program audio] pid: %d,eAudCodecType: %d\n", has_audio(p) ? p.astAudio[0].u16Pid : 0, codec);
            // Without an audio stream the decoder stays stopped.
            if (has_audio(p)) DTV_CHECK(QZ_AUDIO_Start(_hDtvAudio, static_cast<QZ_U8>(codec)));
        } else if (cmd == E_DTV_CMD_STOP) {
            // Mirrors the start branch: a decoder that was never started for a program without
            // audio is not stopped either.
            if (s_bStarted && has_audio(_stDtvCurProg.stProgInfo)) DTV_CHECK(QZ_AUDIO_Stop(_hDtvAudio));
        } else if (cmd == E_DTV_CMD_DEINIT) {
            DTV_CHECK(QZ_AUDIO_DisconnectInput(_hDtvAudio, QZ_INVALID_HANDLE));
            DTV_CHECK(QZ_AUDIO_Close(_hDtvAudio));
            DTV_CHECK(QZ_AUDIO_DeInit());
            store(_hDtvAudio, QZ_INVALID_HANDLE);
            DTV_CHECK(QZ_AOUT_Close(_hDtvAout));
            DTV_CHECK(QZ_AOUT_DeInit());
            store(_hDtvAout, QZ_INVALID_HANDLE);
        }
        report_done(g_eAVCmd, "g_eAVCmd");
        if (cmd == E_DTV_CMD_DEINIT) break;
    }
    DTV_LOG("exit\n");
    return nullptr;
}

void* _DtvVideoVmonSyncThread(void*) {
    for (;;) {
        QZ_U32 cmd = wait_command(g_eVmonSyncCmd);
        if (cmd == E_DTV_CMD_INIT) {
            QZ_VIDEO_InitParams_t vi;
            std::memset(&vi, 0, sizeof vi);
            vi.u16Size = sizeof vi;
            QZ_VIDEO_Init(&vi);
            QZ_VIDEO_PlayerAttr_t vo;
            std::memset(&vo, 0, sizeof vo);
            vo.u16Size = sizeof vo;
            QZ_HANDLE v = QZ_INVALID_HANDLE;
            if (QZ_VIDEO_Open(&vo, &v) != QZ_OK || !valid(v)) DTV_STEP_FAILED();
            // Published straight after the open, because the display worker is polling for this
            // handle to connect its window. Moving it behind the slower steps below would eat into
            // that worker's time limit.
            store(_hDtvVideo, v);
            QZ_VIDEO_CallbackParams_t vc;
            std::memset(&vc, 0, sizeof vc);
            // Bits 0x1 and 0x2, the two events that _DtvVideoCallback tests.
            vc.u32EventFlags = 3;
            vc.pfCallback = _DtvVideoCallback;
            DTV_CHECK(QZ_VIDEO_RegisterCallback(v, &vc));
            QZ_VMON_InitParams_t mi;
            std::memset(&mi, 0, sizeof mi);
            mi.u16Size = sizeof mi;
            QZ_VMON_Init(&mi);
            QZ_HANDLE m = QZ_INVALID_HANDLE;
            if (QZ_VMON_Open(E_QZ_VMON_PATH_MAIN, &m) != QZ_OK || !valid(m)) DTV_STEP_FAILED();
            store(_hDtvVmon, m);
            QZ_VMON_CallbackParams_t mc;
            std::memset(&mc, 0, sizeof mc);
            // Bits 0x1 and 0x4, which _DtvVMonCallback handles; a new event there needs its bit
            // added here.
            mc.u32EventFlags = 5;
            mc.pfCallback = _DtvVMonCallback;
            DTV_CHECK(QZ_VMON_RegisterCallback(m, &mc));
            QZ_SYNC_InitParams_t si;
            si.u16Size = sizeof si;
            DTV_CHECK(QZ_SYNC_Init(&si));
            QZ_SYNC_OpenParams_t so;
            std::memset(&so, 0, sizeof so);
            so.u16Size = sizeof so;
            QZ_HANDLE s = QZ_INVALID_HANDLE;
            if (QZ_SYNC_Open(&so, &s) != QZ_OK || !valid(s)) DTV_STEP_FAILED();
            store(_hDtvSync, s);
        } else if (cmd == E_DTV_CMD_START) {
            const QZ_DEMO_DMX_ProgInfo_t& p = _stDtvCurProg.stProgInfo;
            QZ_U32 codec = _DtvVideoCodecOf(p.u8VideoStreamType);
            DTV_LOG("[program video] pid: %d,eVidCodecType: %d\n", p.u16VideoPid, codec);
            // The order is decoder, monitor, sync: the decoder runs before its ready signal is
            // sent, the monitor gets its attributes before it starts, and the sync mode is chosen
            // before sync starts.
            DTV_CHECK(QZ_VIDEO_Start(_hDtvVideo, codec));
            DTV_CHECK(QZ_VMON_SendFastZapSignal(_hDtvVmon, E_QZ_VMON_SIGNAL_VIDEO_DECODER_READY));
            QZ_U32 mode = _u32DtvVmonDispMode;
            DTV_CHECK(QZ_VMON_SetAttr(_hDtvVmon, E_QZ_VMON_PARAMTYPE_DISPLAY_MODE, &mode));
            QZ_U32 timeout = 500;
            DTV_CHECK(QZ_VMON_SetAttr(_hDtvVmon, E_QZ_VMON_PARAMTYPE_AVSYNC_TIMEOUT, &timeout));
            DTV_CHECK(QZ_VMON_Start(_hDtvVmon));
            // May pass the audio decoder's handle, which another worker owns. That handle is in
            // place by now because init waits for all four workers.
            if (QZ_DEMO_DTV_SetSyncMode(&_stDtvCurProg, _eDtvSyncMode) != 1) DTV_STEP_FAILED();
            DTV_CHECK(QZ_SYNC_Start(_hDtvSync));
        } else if (cmd == E_DTV_CMD_STOP) {
            if (s_bStarted) {
                DTV_CHECK(QZ_VIDEO_Stop(_hDtvVideo));
                DTV_CHECK(QZ_SYNC_Stop(_hDtvSync));
                DTV_CHECK(QZ_VMON_Stop(_hDtvVmon));
            }
        } else if (cmd == E_DTV_CMD_DEINIT) {
            DTV_CHECK(QZ_VIDEO_Close(_hDtvVideo));
            DTV_CHECK(QZ_VIDEO_DeInit());
            store(_hDtvVideo, QZ_INVALID_HANDLE);
            DTV_CHECK(QZ_SYNC_Close(_hDtvSync));
            DTV_CHECK(QZ_SYNC_DeInit());
            store(_hDtvSync, QZ_INVALID_HANDLE);
            DTV_CHECK(QZ_VMON_Close(_hDtvVmon));
            DTV_CHECK(QZ_VMON_DeInit());
            store(_hDtvVmon, QZ_INVALID_HANDLE);
        }
        report_done(g_eVmonSyncCmd, "g_eVmonSyncCmd");
        if (cmd == E_DTV_CMD_DEINIT) break;
    }
    DTV_LOG("exit\n");
    return nullptr;
}

// Indexed directly by the sync mode number, 0 to 6, so the order matters. QZ_DEMO_DTV_SetSyncMode
// rejects larger numbers before it looks here.
const char* const kSyncNames[7] = {
    "E_QZ_SYNC_MODE_FREERUN",
    "E_QZ_SYNC_MODE_PCR_MASTER",
    "E_QZ_SYNC_MODE_PCR_AUDIO_AUTO",
    "E_QZ_SYNC_MODE_AUDIO_MASTER",
    "E_QZ_SYNC_MODE_VIDEO_INIT_AUDIO_MASTER",
    "E_QZ_SYNC_MODE_FPTS_INIT_AUDIO_MASTER",
    "E_QZ_SYNC_MODE_VIDEO_MASTER",
};

// Must stay in the order of the array d in _PrintZappingTimeResult, which prints label i beside
// duration i.
const char* const kDurationLabels[DTV_DURATION_NUM] = {
    "zapping start --> old prog stop",     "old prog stop --> tuner locked",   "tuner locked --> new prog start",
    "new prog start -->disp info change", "new prog start  --> vid first frame", "new prog start --> video on",
    "zapping start --> zapping done",
};

}  // namespace

// The monotonic clock does not jump when the wall clock is set. Cut to 32 bits it wraps after
// about 49.7 days, so compare two times by their difference and not directly.
QZ_U32 _GetTimeMs(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<QZ_U32>(static_cast<unsigned long long>(ts.tv_sec) * 1000ull +
                               static_cast<unsigned long long>(ts.tv_nsec) / 1000000ull);
}

QZ_U32 _GetZappingTimeMs(void) { return _GetTimeMs() - _u32ZappingStartTime; }

// An unlisted stream type falls back to 1, so the decoder is started for unknown types too; 0x02,
// for instance, gives 1.
QZ_U32 _DtvVideoCodecOf(QZ_U8 u8StreamType) {
    switch (u8StreamType) {
    case 0x1B: return 11;
    case 0x24: return 16;
    case 0x42: return 12;
    default: return 1;
    }
}

// Looks at the first audio stream only. 0 is returned for no audio as well as for an unlisted
// type, so callers use has_audio() to tell the two apart.
QZ_U32 _DtvAudioCodecOf(const QZ_DEMO_DMX_ProgInfo_t* p) {
    if (!p || p->u32AudioCount == 0) return 0;
    switch (p->astAudio[0].u8StreamType) {
    case 0x81: return 2;
    case 0x87: return 3;
    case 0x11:
    case 0x0F: return 4;
    default: return 0;
    }
}

// Timings not listed give 1920 by 1080; timing 8, for example, ends up there.
void _DtvDisplaySizeOf(QZ_U32 eTiming, QZ_U16* w, QZ_U16* h) {
    QZ_U16 W = 1920, H = 1080;
    switch (eTiming) {
    case 0: W = 720, H = 240; break;
    case 1: W = 720, H = 480; break;
    case 2: W = 720, H = 288; break;
    case 3: W = 720, H = 576; break;
    case 4:
    case 5: W = 1280, H = 720; break;
    case 6:
    case 7:
    case 25: W = 1920, H = 540; break;
    case 16: W = 3840, H = 2160; break;
    default: break;
    }
    *w = W;
    *h = H;
}

void _GetDisplaySize(QZ_U16* pu16Width, QZ_U16* pu16Height) {
    QZ_DISPLAY_OutputTiming_t t;
    std::memset(&t, 0, sizeof t);
    t.u8Size = sizeof t;
    QZ_DISPLAY_GetOutputTiming(load(_hDtvDisp), &t);
    _DtvDisplaySizeOf(t.eTiming, pu16Width, pu16Height);
    DTV_LOG("eVideoTiming: %d,DispWidth: %d,DispHeight: %d\n", t.eTiming, *pu16Width, *pu16Height);
}

QZ_S32 QZ_DEMO_DTV_InitEnv(char** argv) {
    _hDtvDisp = _hDtvWin = _hDtvAout = _hDtvAudio = _hDtvVideo = _hDtvVmon = _hDtvSync = QZ_INVALID_HANDLE;
    _hDtvVideoFilt = _hDtvAudioFilt = _hDtvTuner = _hDtvCap = QZ_INVALID_HANDLE;
    if (s_bThreads) {
        DTV_LOG("the DTV environment is already up\n");
        return 0;
    }
    s_bCmdFailed = 0;
    // Set before the threads exist, so each worker finds its init command on the first poll.
    g_eTunerDmxCmd = g_eDisplayCmd = g_eAVCmd = g_eVmonSyncCmd = E_DTV_CMD_INIT;
    if (pthread_create(&tid_tuner_dmx, nullptr, _DtvTunerDmxThread, argv) != 0 ||
        pthread_create(&tid_display, nullptr, _DtvDisplayThread, nullptr) != 0 ||
        pthread_create(&tid_audio_aout, nullptr, _DtvAudioAoutThread, nullptr) != 0 ||
        pthread_create(&tid_video_vmon_sync, nullptr, _DtvVideoVmonSyncThread, nullptr) != 0) {
        DTV_LOG("create thread fail!!!\n");
        std::abort();  // a half-started set of workers cannot be taken down again
    }
    s_bThreads = true;
    // The workers have the command already: written again, a worker that had finished it would
    // run it twice (and fail on the handles it opened the first time).
    return wait_workers(E_DTV_CMD_INIT, __FUNCTION__);
}

// Returns 1 when nothing is up. The joins follow even after a failure, since a worker leaves its
// loop after deinit whatever its steps returned; after a time-out they block until the slow worker
// is done.
QZ_S32 QZ_DEMO_DTV_DeInitEnv(void) {
    if (!s_bThreads) return 1;
    QZ_S32 ret = run_command(E_DTV_CMD_DEINIT, __FUNCTION__);
    pthread_join(tid_tuner_dmx, nullptr);
    pthread_join(tid_display, nullptr);
    pthread_join(tid_audio_aout, nullptr);
    pthread_join(tid_video_vmon_sync, nullptr);
    s_bThreads = false;
    s_bStarted = false;
    return ret;
}

// The starting half of a zap. The program is copied, so the caller's entry need not outlive the
// call, and the copy has to be complete before the command is posted.
QZ_S32 QZ_DEMO_DTV_PlayProgram(const QZ_DEMO_DTV_ProgEntry_t* pstProg, QZ_U32 eSyncMode) {
    if (!pstProg || !s_bThreads) return 0;
    _eDtvSyncMode = eSyncMode;
    _stDtvCurProg = *pstProg;
    // Set ahead of the command, so that a start that failed halfway is still stopped by the next
    // StopPlay.
    s_bStarted = true;
    QZ_S32 ret = run_command(E_DTV_CMD_START, "_QZ_DEMO_DTV_PlayProgram");
    _u32DtvCurProgIdx = pstProg->u32ProgNum;
    // Taken after all workers have answered or timed out, so it marks the end of the start command
    // and not its beginning.
    set_point(DTV_TP_NEW_START);
    // 0 stands for "no zap": a deadline that falls on it moves by a millisecond.
    s_u32ZapDeadline = (_GetTimeMs() + DTV_VIDEO_ON_WAIT_MS) | 1u;
    return ret;
}

// The stopping half of a zap, and the moment from which its times are measured. Sound and picture
// are covered first, then the old time points are cleared, and only then are the workers told to
// stop.
QZ_S32 QZ_DEMO_DTV_StopPlay(void) {
    if (!s_bThreads) return 0;
    QZ_U32 t = _GetTimeMs();
    // set_point() measures from this value, so it has to be in place before any point of the new
    // zap is taken.
    _u32ZappingStartTime = t;
    _u32LastDfbEventTime = t;
    // Cleared before the new program starts, otherwise _DtvWaitVideoOn would return at once on the
    // old program's picture.
    _bDtvVideoOn = 0;
    QZ_AOUT_SetMute(_hDtvAout, 0, kAoutPath, 1);
    // Without freeze the window is simply muted. With freeze the last picture is held, but only if
    // the freeze state is idle; in any other state the earlier freeze is left to run on.
    if (!_bDtvDfbFreeze) {
        if (QZ_DISPLAY_EnableWindowMute(_hDtvWin, 1) != QZ_OK) DTV_LOG(DTV_ERR_LINE);
    } else if (_eDfbFreezeState == E_STATE_IDLE) {
        if (QZ_DISPLAY_FreezeWindow(_hDtvWin) != QZ_OK) DTV_LOG("QZ_DISPLAY_FreezeWindow failed !\n");
        QZ_U8 seamless = 1;
        if (QZ_VMON_SetAttr(_hDtvVmon, E_QZ_VMON_PARAMTYPE_MUTE_TYPE, &seamless) != QZ_OK)
            DTV_LOG("QZ_VMON_SetAttr  E_QZ_VMON_MUTE_SEAMLESS failed\n");
        _DtvPostStartFreeze();
    }
    s_u32ZapDeadline = 0;
    // Zero means missing to the statistics. Clearing after the old-stop point was set would erase
    // it, so this stays ahead of the stop command.
    for (auto& p : s_au32Point) p = 0;
    QZ_S32 ret = run_command(E_DTV_CMD_STOP, "_QZ_DEMO_DTV_StopPlay");
    // Only after the command, because the workers read the flag while stopping and would otherwise
    // stop nothing.
    s_bStarted = false;
    set_point(DTV_TP_OLD_STOP);
    return ret;
}

// Modes differ in what they put into the parameter record. The return value says only whether the
// mode number was in range; the results of the API calls are not looked at.
QZ_S32 QZ_DEMO_DTV_SetSyncMode(const QZ_DEMO_DTV_ProgEntry_t* pstProg, QZ_U32 eSyncMode) {
    if (eSyncMode > 6) {
        DTV_LOG("Not Support Sync Mode!\n");
        return 0;
    }
    QZ_SYNC_ModeParams_t mp;
    std::memset(&mp, 0, sizeof mp);
    DTV_LOG("%s\n", kSyncNames[eSyncMode]);
    QZ_U16 pcr = pstProg ? pstProg->stProgInfo.u16PcrPid : 0;
    switch (eSyncMode) {
    case 0: {
        // The block is zero except for a 32-bit 2 in its last four bytes, offsets 16 to 19.
        QZ_U8 block[20] = {0};
        QZ_U32 two = 2;
        std::memcpy(block + 16, &two, 4);
        QZ_SYNC_SetAttr(_hDtvSync, QZ_SYNC_ATTR_BLOCK, block);
        QZ_U32 zero = 0;
        QZ_AUDIO_SetAttr(_hDtvAudio, 41, &zero);
        break;
    }
    case 1:
    case 2:
        mp.u32Word0 = kLivePath;
        mp.u32Word1 = QZ_INVALID_HANDLE;
        mp.u16PcrPid = pcr;
        // Mode 2 also names the audio decoder; mode 1 leaves this word at 0.
        mp.u32Word3 = eSyncMode == 2 ? _hDtvAudio : 0;
        break;
    case 3: mp.u32Word0 = _hDtvAudio; break;
    // Modes 4, 5 and 6 take both decoders, video first.
    default:
        mp.u32Word0 = _hDtvVideo;
        mp.u32Word1 = _hDtvAudio;
        break;
    }
    QZ_SYNC_SetMode(_hDtvSync, eSyncMode, &mp);
    if (eSyncMode == 1) DTV_LOG("[program pcr] pid: %d\n", pcr);
    return 1;
}

// Tries at least once, then every 100 ms until 10 seconds have passed, which makes about 100 tries
// at most. It blocks the tuner worker for that time, and wait_workers allows for it.
QZ_S32 QZ_DEMO_DTV_CheckTunerLockStatus(void) {
    QZ_U32 t0 = _GetTimeMs();
    QZ_U32 retry = 0;
    for (;;) {
        if (QZ_TUNER_GetLock(_hDtvTuner) == QZ_OK) {
            DTV_LOG("===================================\n");
            DTV_LOG("Tuner Locked!!!\n");
            DTV_LOG("===================================\n");
            return 1;
        }
        DTV_LOG("retry to lock %d\n", ++retry);
        usleep(100 * 1000);
        if (_GetTimeMs() - t0 >= 10000) break;
    }
    DTV_LOG("can not lock!!!\n");
    return 0;
}

// Several events can arrive in one call, so the bits are tested one by one and not as a single
// value.
QZ_U32 _DtvVideoCallback(QZ_HANDLE, QZ_U32 u32Events, void*) {
    if (u32Events & 0x1) DTV_LOG("[VIDEO Notify] Get VIDEO_EVENT_DECODE_ERROR Notify! \n");
    if (u32Events & 0x2) {
        DTV_LOG("[VIDEO Notify] Get E_QZ_VIDEO_CALLBACK_EVENT_FIRST_FRAME Notify! \n");
        set_point(DTV_TP_FIRST_FRAME);
    }
    return 1;
}

QZ_U32 _DtvVMonCallback(QZ_HANDLE, QZ_U32 u32Events, void*) {
    if (u32Events & 0x4) {
        DTV_LOG("get E_QZ_VMON_CALLBACK_EVENT_VIDEO_DISPLAY_INFORMATION_CHANGE\n");
        if (_bDtvDfbFreeze) {
            // Holds the new picture size back while the freeze is still starting, so the window is
            // not changed under it. The loop has no time limit of its own and ends when the state
            // moves on.
            while (_eDfbFreezeState == E_STATE_START_FREEZE) {
                DTV_LOG("waiting for CapDone...\n");
                usleep(50 * 1000);
            }
        }
        // The picture information may not be ready yet: six tries with 10 ms after each, so about
        // 60 ms before giving up with 0.
        for (int i = 0; i < 6; ++i) {
            QZ_VIDEO_PictureInfo_t pi;
            std::memset(&pi, 0, sizeof pi);
            pi.u16Size = sizeof pi;
            if (QZ_VIDEO_GetAttr(load(_hDtvVideo), E_QZ_VIDEO_ATTR_PICTURE_INFO, &pi) == QZ_OK) {
                // The whole decoded picture becomes the window's input. The output rectangle keeps
                // the display size set during init.
                QZ_DISPLAY_Rect_t r = {0, 0, pi.u16Width, pi.u16Height};
                QZ_DISPLAY_UpdateWindowInputRect(load(_hDtvWin), &r);
                QZ_DISPLAY_ApplyWindowRect(load(_hDtvWin));
                set_point(DTV_TP_DISP_INFO);
                return 1;
            }
            usleep(10 * 1000);
        }
        return 0;
    }
    if (u32Events & 0x1) {
        DTV_LOG("get E_QZ_VMON_CALLBACK_EVENT_VIDEO_ON\n");
        // The counterpart of the mute in StopPlay: sound returns together with the picture, and
        // the covered window is released just below.
        QZ_AOUT_SetMute(load(_hDtvAout), 0, kAoutPath, 0);
        if (!_bDtvDfbFreeze)
            QZ_DISPLAY_DisableWindowMute(load(_hDtvWin), 1);
        else
            _DfbFreezeImage(0);
        // This ends the caller's wait a moment before the time point below is written;
        // wait_points() covers that gap for the statistics.
        _bDtvVideoOn = 1;
        set_point(DTV_TP_VIDEO_ON);
    }
    return 1;
}

// Returns 1 at once if video is already on. With a limit of 0 it is a plain check without
// sleeping.
QZ_S32 _DtvWaitVideoOn(QZ_U32 u32Ms) {
    QZ_U32 t0 = _GetTimeMs();
    while (!_bDtvVideoOn) {
        if (_GetTimeMs() - t0 >= u32Ms) return 0;
        usleep(10 * 1000);
    }
    return 1;
}

void _ResetZappingTimeResult(void) {
    std::memset(&_stZappingTime, 0, sizeof _stZappingTime);
    s_u32ZapDeadline = 0;
    for (auto& p : s_au32Point) p = 0;
    // The largest value, so that the first measured duration replaces it; left at 0, no minimum
    // would ever be recorded. It must follow the memset.
    for (auto& m : _stZappingTime.au32Min) m = 0xFFFFFFFFu;
}

// Loads a full set of points without a real zap. A wait of 0 means no deadline, so a missing point
// is reported at once.
void _DtvSetTimePoints(const QZ_U32 au32Point[DTV_TP_NUM], QZ_U32 u32WaitMs) {
    for (int i = 0; i < DTV_TP_NUM; ++i) s_au32Point[i] = au32Point[i];
    s_u32ZapDeadline = u32WaitMs ? (_GetTimeMs() + u32WaitMs) | 1u : 0u;
}

namespace {

bool all_points_in() {
    for (const auto& p : s_au32Point)
        if (p.load() == 0) return false;
    return true;
}

// The points of one zap come from several callbacks, in no fixed order: the display
// information may follow the video on that ended the caller's wait. Waits, checking every
// 10 ms, until all are in or the zap's deadline has passed.
void wait_points() {
    for (;;) {
        if (all_points_in()) return;
        const QZ_U32 end = s_u32ZapDeadline.load();
        // The signed difference survives the wrap of the counter: an end of 5 at time 0xFFFFFFFB
        // leaves 10 ms to go. An end of 0 means that no zap is under way, so there is nothing to
        // wait for.
        if (end == 0 || static_cast<QZ_S32>(end - _GetTimeMs()) <= 0) return;
        usleep(10 * 1000);
    }
}

}  // namespace

// Waits for the zap's points, turns them into durations and adds them to the running statistics.
// Returns 0 and leaves count, sums and extremes untouched if a point is missing.
QZ_S32 _PrintZappingTimeResult(void) {
    QZ_DEMO_DTV_ZappingTime_t& z = _stZappingTime;
    wait_points();
    // Works on a copy from here on, so a late callback cannot change a point between the check and
    // the arithmetic.
    for (int i = 0; i < DTV_TP_NUM; ++i) z.au32Point[i] = s_au32Point[i].load();
    const QZ_U32* tp = z.au32Point;
    for (int i = 0; i < DTV_TP_NUM; ++i) {
        if (tp[i] == 0) {
            // An event that did not come: its durations would be unsigned wraps.
            DTV_LOG("zapping incomplete: time point %d missing, not counted\n", i + 1);
            return 0;
        }
    }
    // Points count from the zapping start, so the first and last durations need no subtraction.
    // Old stop 120, locked 400, new start 450, display info 700, first frame 650 and video on 800
    // give 120, 280, 50, 250, 200, 350 and 800.
    const QZ_U32 d[DTV_DURATION_NUM] = {
        tp[DTV_TP_OLD_STOP],
        tp[DTV_TP_LOCKED] - tp[DTV_TP_OLD_STOP],
        tp[DTV_TP_NEW_START] - tp[DTV_TP_LOCKED],
        tp[DTV_TP_DISP_INFO] - tp[DTV_TP_NEW_START],
        tp[DTV_TP_FIRST_FRAME] - tp[DTV_TP_NEW_START],
        tp[DTV_TP_VIDEO_ON] - tp[DTV_TP_NEW_START],
        tp[DTV_TP_VIDEO_ON],
    };
    // Raised before the loop, which divides by it, so the divisor is 1 on the first zap.
    z.u32Count++;
    for (int i = 0; i < DTV_DURATION_NUM; ++i) {
        z.au32Sum[i] += d[i];
        // Computed from the full sum each time, so rounding does not build up; the division drops
        // the fraction, and 800 and 901 average to 850.
        z.au32Avg[i] = z.au32Sum[i] / z.u32Count;
        if (d[i] > z.au32Max[i]) z.au32Max[i] = d[i];
        if (d[i] < z.au32Min[i]) z.au32Min[i] = d[i];
    }
    DTV_LOG("########### Average time of zapping %d times ###########\n", z.u32Count);
    for (int i = 0; i < DTV_DURATION_NUM; ++i)
        DTV_LOG("%4d[%4d~%4d] ms, %s\n", z.au32Avg[i], z.au32Min[i], z.au32Max[i], kDurationLabels[i]);
    DTV_LOG("##################################################\n");
    return 1;
}
