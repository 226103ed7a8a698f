// The source flows' shared set-up, the external-input source with its signal monitor, the
// DTV source with its lock wait, and the analog TV source. They call the QZ API themselves
// and keep every handle in _stSourceHandle.
#include "playback/qz_demo_source.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>
#include <algorithm>

#include "qz_afe.h"
#include "qz_aout.h"
#include "qz_audio.h"
#include "qz_dmx.h"
#include "qz_extin.h"
#include "qz_inject.h"
#include "qz_injplay.h"
#include "qz_gpio.h"
#include "qz_iic.h"
#include "qz_tuner.h"
#include "qz_sync.h"
#include "qz_sys.h"
#include "qz_video.h"
#include "qz_vmon.h"
#include "qzsim/qzsim.h"

// Each handle starts as QZ_INVALID_HANDLE, so one that was never opened can be told apart;
// _WaitForPlayDone uses that to pass over a missing decoder. A member added to the struct needs an
// entry here too, as aggregate initialisation would otherwise just value-initialise it.
QZ_DEMO_SOURCE_Handles_t _stSourceHandle = {
    QZ_INVALID_HANDLE, QZ_INVALID_HANDLE, QZ_INVALID_HANDLE, QZ_INVALID_HANDLE, QZ_INVALID_HANDLE, QZ_INVALID_HANDLE,
    QZ_INVALID_HANDLE, QZ_INVALID_HANDLE, QZ_INVALID_HANDLE, QZ_INVALID_HANDLE, QZ_INVALID_HANDLE, QZ_INVALID_HANDLE,
    QZ_INVALID_HANDLE, QZ_INVALID_HANDLE, QZ_INVALID_HANDLE, QZ_INVALID_HANDLE, QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
// Makes a round trip: ExtinStop sets it to 1 and the monitor thread sets it back to 0 as its
// acknowledgement.
std::atomic<QZ_U8> _bExtinMonitorStop{0};

namespace {

// Whether a monitor thread runs: the stop waits for its acknowledgement only then.
std::atomic<bool> _bExtinMonitorRunning{false};

// The path number serves twice: it is passed when the output is opened, and again with each volume
// or mute call on that output. A handle and its path have to stay paired.
constexpr QZ_U32 kAoutPathA = 4;
constexpr QZ_U32 kAoutPathB = 5;
// The live path belongs to the DTV flow, the file path to the two injection flows. open_filters
// remembers which one is in use.
constexpr QZ_U32 kLivePath = 0x101000;
constexpr QZ_U32 kFilePath = 0x11018;

void trace(const char* fn, int line) { std::printf("[%s][%d]\n", fn, line); }

#define SRC_TRACE() trace(__FUNCTION__, __LINE__)
// A macro rather than a function, so that __FUNCTION__ and __LINE__ name the place of use. The
// do/while makes it a single statement, even after an if without braces.
#define SRC_LINE(...)                    \
    do {                                 \
        trace(__FUNCTION__, __LINE__);   \
        std::printf(__VA_ARGS__);        \
    } while (0)
// Returns 0 from the function it is used in and releases nothing. What was opened before the
// failure stays open until the matching take-down runs.
#define SRC_FAIL()                       \
    do {                                 \
        trace(__FUNCTION__, __LINE__);   \
        std::printf("error ret\n");      \
        return 0;                        \
    } while (0)

// usleep counts microseconds, so 30 becomes 30000. The callers here pass at most 100 ms, well
// below the one second from which POSIX lets usleep refuse the value.
void msleep(unsigned ms) { usleep(ms * 1000u); }

// Forgets the handles without closing them, so whatever an earlier flow opened must be closed
// before a common set-up runs again.
void set_all_invalid() {
    // Walks the struct as an array of handles starting at hDisp. That holds only while hDisp is
    // the first member and the struct contains nothing but QZ_HANDLE members.
    QZ_HANDLE* h = &_stSourceHandle.hDisp;
    for (size_t i = 0; i < sizeof _stSourceHandle / sizeof(QZ_HANDLE); ++i) h[i] = QZ_INVALID_HANDLE;
}

// Reports only the result of the volume call; the result of selecting output source 0 is dropped.
QZ_RESULT set_aout_volume(QZ_HANDLE h, QZ_U32 path, QZ_U8 volume) {
    QZ_RESULT r = QZ_AOUT_SetVolume(h, path, volume);
    QZ_AOUT_SetOutputSource(h, 0);
    return r;
}

// Needs both outputs open, which SourceCommonInit sees to. The injplay flow opens output A alone
// and does not call this.
void mute_aout(QZ_U8 mute) {
    QZ_AOUT_SetMute(_stSourceHandle.hAoutA, 0, kAoutPathA, mute);
    QZ_AOUT_SetMute(_stSourceHandle.hAoutB, 0, kAoutPathB, mute);
}

// Display 0 and its window 0, got when open already, else opened.
bool open_display_window() {
    QZ_DISPLAY_InitParams_t di = {sizeof(QZ_DISPLAY_InitParams_t)};
    QZ_DISPLAY_Init(&di);
    if (QZ_DISPLAY_GetDisplayHandle(0, &_stSourceHandle.hDisp) != QZ_OK) QZ_DISPLAY_Open(0, &_stSourceHandle.hDisp);
    if (_stSourceHandle.hDisp == QZ_INVALID_HANDLE) return false;
    // The window is looked up on the display handle, so the display has to be valid by this point.
    if (QZ_DISPLAY_GetWindowHandle(0, _stSourceHandle.hDisp, &_stSourceHandle.hWin) != QZ_OK)
        QZ_DISPLAY_OpenWindowHandle(0, _stSourceHandle.hDisp, &_stSourceHandle.hWin);
    return _stSourceHandle.hWin != QZ_INVALID_HANDLE;
}

// Closes the window before the display it was opened on, and resets both handles so that they
// can't be mistaken for open ones.
void close_display_window() {
    QZ_DISPLAY_CloseWindowHandle(_stSourceHandle.hWin);
    QZ_DISPLAY_Close(_stSourceHandle.hDisp);
    QZ_DISPLAY_DeInit();
    _stSourceHandle.hWin = _stSourceHandle.hDisp = QZ_INVALID_HANDLE;
}

// Audio output A on path 4, got when the open fails.
bool open_aout_a() {
    QZ_AOUT_InitParams_t ai{};
    ai.u16Size = sizeof ai;
    QZ_AOUT_Init(&ai);
    QZ_AOUT_OpenParams_t ao{};
    ao.eOpenPath = kAoutPathA;
    if (QZ_AOUT_Open(&ao, &_stSourceHandle.hAoutA) != QZ_OK) QZ_AOUT_GetHandle(&_stSourceHandle.hAoutA, kAoutPathA);
    // Success is read from the handle and not from the return codes. This works because the handle
    // is invalid on entry, after set_all_invalid or after the last take-down.
    return _stSourceHandle.hAoutA != QZ_INVALID_HANDLE;
}

void init_sys() {
    QZ_SYS_InitParams_t sys{};
    sys.u16SizeofStructure = sizeof sys;
    QZ_SYS_Init(&sys);
}

// The window at its output rectangle, applied and enabled.
void show_at(const QZ_DISPLAY_Rect_t* out) {
    // The input rectangle is left alone, unlike in apply_rects: the callers show decoded video,
    // whose size is not among their parameters.
    QZ_DISPLAY_UpdateWindowOutputRect(_stSourceHandle.hWin, out);
    QZ_DISPLAY_ApplyWindowRect(_stSourceHandle.hWin);
    QZ_DISPLAY_EnableWindow(_stSourceHandle.hWin);
}

// A null rectangle leaves that side of the window as it was; apply and enable happen in either
// case.
void apply_rects(QZ_HANDLE win, const QZ_DISPLAY_Rect_t* in, const QZ_DISPLAY_Rect_t* out) {
    if (in) QZ_DISPLAY_UpdateWindowInputRect(win, in);
    if (out) QZ_DISPLAY_UpdateWindowOutputRect(win, out);
    QZ_DISPLAY_ApplyWindowRect(win);
    QZ_DISPLAY_EnableWindow(win);
}

// The counterpart of showing the window: throughout these flows a hidden window is muted with Z
// order 1, and a shown one is unmuted with Z order 0.
void hide_window() {
    QZ_DISPLAY_EnableWindowMute(_stSourceHandle.hWin, 1);
    QZ_DISPLAY_SetWindowZOrder(_stSourceHandle.hWin, 1);
    QZ_DISPLAY_DisableWindow(_stSourceHandle.hWin);
}

// GPIO, IIC and the tuner in the given mode, as both broadcast sources open them.
void open_front(QZ_U32 mode) {
    // Goes from the GPIO over the IIC bus to the tuner; close_front closes them in the reverse
    // order.
    QZ_GPIO_InitParams_t gi{};
    gi.u16SizeofStructure = sizeof gi;
    QZ_GPIO_Init(&gi);
    QZ_GPIO_OpenParams_t go{};
    go.u16SizeofStructure = sizeof go;
    QZ_GPIO_Open(&go, &_stSourceHandle.hGpio);
    QZ_IIC_InitParams_t ii{};
    ii.u16SizeofStructure = sizeof ii;
    ii.u32Param = 1;
    QZ_IIC_Init(&ii);
    QZ_IIC_OpenParams_t io{};
    io.u16SizeofStructure = sizeof io;
    QZ_IIC_Open(&io, &_stSourceHandle.hIic);
    QZ_IIC_SetSpeed(_stSourceHandle.hIic, 1);
    QZ_TUNER_InitParams_t ti{};
    ti.u16Size = sizeof ti;
    QZ_TUNER_Init(&ti);
    QZ_TUNER_OpenParams_t to{};
    to.u16Size = sizeof to;
    to.u8Index = 0xFF;
    // DTV passes the mode from its parameters. Analog TV opens with PAL and gives the detected
    // mode later, in the tune parameters.
    to.eMode = mode;
    QZ_TUNER_Open(&to, &_stSourceHandle.hTuner);
}

// The tuner, IIC and GPIO handles keep their values after the close.
void close_front() {
    // The three handles are closed before any of the modules is shut down, and both rounds run
    // from the tuner back to the GPIO.
    QZ_TUNER_Close(_stSourceHandle.hTuner);
    QZ_IIC_Close(_stSourceHandle.hIic);
    QZ_GPIO_Close(_stSourceHandle.hGpio);
    QZ_TUNER_DeInit();
    QZ_IIC_DeInit();
    QZ_GPIO_DeInit();
}

// Only opens the decoder. The caller has to connect an input afterwards, and that choice decides
// what close_audio must be given.
void open_audio(QZ_U32 player_type, QZ_U32 input_kind) {
    QZ_AUDIO_InitParams_t ai{};
    ai.u16Size = sizeof ai;
    QZ_AUDIO_Init(&ai);
    QZ_AUDIO_OpenParams_t ao{};
    ao.u16Size = sizeof ao;
    ao.ePlayerType = player_type;
    ao.eInputKind = input_kind;
    QZ_AUDIO_Open(&ao, &_stSourceHandle.hAudio);
}

// The input must be the one given to QZ_AUDIO_ConnectInput: the external input, the analog front
// end, or QZ_INVALID_HANDLE for the demultiplexed flows. Callers close that input only after this,
// so it is still open while it is being disconnected.
void close_audio(QZ_HANDLE input) {
    QZ_AUDIO_DisconnectInput(_stSourceHandle.hAudio, input);
    QZ_AUDIO_Close(_stSourceHandle.hAudio);
    QZ_AUDIO_DeInit();
    _stSourceHandle.hAudio = QZ_INVALID_HANDLE;
}

// Video decoder 0 of the stream type, its monitor 0 (with the callback, when one is given) and
// the audio decoder of the input kind.
void open_decoders(QZ_U32 stream_type, QZ_VMON_EventCallback on_video, QZ_U32 input_kind) {
    QZ_VIDEO_InitParams_t vi{};
    vi.u16Size = sizeof vi;
    QZ_VIDEO_Init(&vi);
    QZ_VIDEO_PlayerAttr_t vo{};
    vo.u16Size = sizeof vo;
    vo.eStreamType = stream_type;
    QZ_VIDEO_Open(&vo, &_stSourceHandle.hVideo);
    QZ_VMON_InitParams_t mi{};
    mi.u16Size = sizeof mi;
    QZ_VMON_Init(&mi);
    QZ_VMON_Open(0, &_stSourceHandle.hVmon);
    // Only DTV passes a callback. The file flows pass null, so nothing unmutes the window for them
    // and their play functions do it themselves.
    if (on_video) {
        QZ_VMON_CallbackParams_t cb = {QZ_VMON_EVENT_START_DONE, on_video, 0};
        QZ_VMON_RegisterCallback(_stSourceHandle.hVmon, &cb);
    }
    open_audio(0, input_kind);
}

// The demultiplexer path the filters were last opened on: the sync takes its PCR there.
QZ_U32 _u32FilterPath = kLivePath;

// The demultiplexer path with its audio and video filters, and the sync of path 0.
void open_filters(QZ_U32 path, const QZ_DMX_PathSet_t& ps, bool switch_path) {
    // start_chain reads this later when it fills in the sync mode, so the filters have to be
    // opened before the chain is started.
    _u32FilterPath = path;
    QZ_DMX_InitParams_t dmi{};
    dmi.u16Size = sizeof dmi;
    QZ_DMX_Init(&dmi);
    // The path is registered before the two filters that name it are opened.
    QZ_DMX_PathRegister(path, &ps);
    if (switch_path) QZ_DMX_PathSwitch(path);
    QZ_DMX_OpenParams_t fo{};
    fo.u16Size = sizeof fo;
    fo.u32Path = path;
    fo.eFilterType = E_QZ_DMX_FILTER_TYPE_AUDIO;
    QZ_DMX_Open(&fo, &_stSourceHandle.hAudioFilter);
    // The parameters are reused for the second filter; only the type differs, so both filters sit
    // on the same path.
    fo.eFilterType = E_QZ_DMX_FILTER_TYPE_VIDEO;
    QZ_DMX_Open(&fo, &_stSourceHandle.hVideoFilter);
    QZ_SYNC_InitParams_t si = {sizeof(QZ_SYNC_InitParams_t)};
    QZ_SYNC_Init(&si);
    QZ_SYNC_OpenParams_t so = {8, 0, 0};
    QZ_SYNC_Open(&so, &_stSourceHandle.hSync);
}

// Polls the signal about every 30 ms and acts only on a change. Status 0 shows the window, any
// other value mutes it and puts it at Z order 1. For the readings 1, 0, 0, 2 it does nothing,
// shows, does nothing, hides.
void* _ExtinMonitor(void*) {
    // Starting from 1 means that a first reading of 1 changes nothing, while a first reading of 0
    // shows the window at once.
    QZ_U32 last = 1;
    while (!_bExtinMonitorStop) {
        msleep(30);
        QZ_U32 status = 1;
        // A failed read leaves the last status as it was, so the change is still noticed at the
        // next read that succeeds.
        if (QZ_EXTIN_GetSignalStatus(_stSourceHandle.hExtin, &status) != QZ_OK || status == last) continue;
        if (status != 0) {
            QZ_DISPLAY_EnableWindowMute(_stSourceHandle.hWin, 1);
            QZ_DISPLAY_SetWindowZOrder(_stSourceHandle.hWin, 1);
        } else {
            QZ_DISPLAY_ApplyWindowRect(_stSourceHandle.hWin);
            QZ_DISPLAY_DisableWindowMute(_stSourceHandle.hWin, 1);
            QZ_DISPLAY_SetWindowZOrder(_stSourceHandle.hWin, 0);
        }
        last = status;
    }
    // This order matters. ExtinStop returns once the stop flag is 0, and a new ExtinPlay may then
    // set the running flag to true. Were the running flag cleared last, this old thread could wipe
    // out the new thread's mark, and the next stop would not wait.
    _bExtinMonitorRunning = false;
    _bExtinMonitorStop = 0;
    return nullptr;
}

// On the video monitor's thread: the picture's size becomes the window's input, and the
// first picture unmutes window and sound.
QZ_U32 _VMonCallback(QZ_HANDLE, QZ_U32 u32EventFlags, void*) {
    if (u32EventFlags & QZ_VMON_EVENT_DISPLAY_CHANGE) {
        // The picture information may not be readable yet, so it is tried up to six times with 10
        // ms between, which holds the monitor's thread for about 60 ms at worst.
        for (int i = 0; i < 6; ++i) {
            QZ_VIDEO_PictureInfo_t info{};
            info.u16Size = sizeof info;
            if (QZ_VIDEO_GetAttr(_stSourceHandle.hVideo, E_QZ_VIDEO_ATTR_PICTURE_INFO, &info) == QZ_OK) {
                QZ_DISPLAY_Rect_t in = {0, 0, info.u16Width, info.u16Height};
                // The rectangle is applied only if the update was accepted; the callback returns 1
                // only when both calls succeed.
                bool ok = QZ_DISPLAY_UpdateWindowInputRect(_stSourceHandle.hWin, &in) == QZ_OK &&
                          QZ_DISPLAY_ApplyWindowRect(_stSourceHandle.hWin) == QZ_OK;
                return ok ? 1 : 0;
            }
            msleep(10);
        }
        return 0;
    }
    if (u32EventFlags & QZ_VMON_EVENT_START_DONE) {
        SRC_LINE("recv video on event, un mute\n");
        // Undoes the muting of both outputs and the window that DtvPlay does before it starts the
        // chain.
        mute_aout(0);
        QZ_DISPLAY_DisableWindowMute(_stSourceHandle.hWin, 1);
        QZ_DISPLAY_SetWindowZOrder(_stSourceHandle.hWin, 0);
    }
    return 1;
}

}  // namespace

// ---------------------------------------------------------------- shared set-up

QZ_U32 SourceCommonInit(void) {
    // Comes before any open, because the later checks take a handle that is still invalid as the
    // sign of failure. The external, DTV, analog and inject flows all rely on the window and the
    // outputs set up here.
    set_all_invalid();
    if (!open_display_window()) SRC_FAIL();
    if (!open_aout_a()) SRC_FAIL();
    set_aout_volume(_stSourceHandle.hAoutA, kAoutPathA, 50);
    QZ_AOUT_OpenParams_t ao{};
    ao.eOpenPath = kAoutPathB;
    QZ_AOUT_Open(&ao, &_stSourceHandle.hAoutB);
    // Output B has no fallback to an already open handle as output A has, so an open that yields
    // no handle ends the set-up.
    if (_stSourceHandle.hAoutB == QZ_INVALID_HANDLE) SRC_FAIL();
    set_aout_volume(_stSourceHandle.hAoutB, kAoutPathB, 30);
    return 1;
}

// Run this after the source's own take-down, which still needs the window in order to disconnect
// its input.
QZ_U32 SourceCommonDeInit(void) {
    close_display_window();
    QZ_AOUT_Close(_stSourceHandle.hAoutA);
    QZ_AOUT_Close(_stSourceHandle.hAoutB);
    QZ_AOUT_DeInit();
    _stSourceHandle.hAoutA = _stSourceHandle.hAoutB = QZ_INVALID_HANDLE;
    return 1;
}

void CloseAllHandle(void) {}

// ---------------------------------------------------------------- external input

QZ_U32 ExtinInitEnv(QZ_DEMO_SOURCE_ExtinParam_t* p) {
    QZ_EXTIN_InitParams_t ei{};
    ei.u16SizeofStructure = sizeof ei;
    QZ_EXTIN_Init(&ei);
    QZ_EXTIN_Open(p->eSourceType, p->u32SourceIndex, &_stSourceHandle.hExtin);
    // VGA gets no audio decoder. ExtinPlay, ExtinStop and ExtinDeInitEnv repeat this test and must
    // agree with it, or they would work on a decoder that was never opened.
    if (p->eSourceType != E_QZ_EXTIN_INPUTSOURCE_VGA) {
        bool hdmi = p->eSourceType == E_QZ_EXTIN_INPUTSOURCE_HDMI;
        // HDMI opens player type 5 with input kind 0; the other sources that have sound open type
        // 0 with kind 4.
        open_audio(hdmi ? 5 : 0, hdmi ? 0 : 4);
        QZ_AUDIO_ConnectInput(_stSourceHandle.hAudio, _stSourceHandle.hExtin);
    }
    QZ_DISPLAY_ConnectWindowInput(_stSourceHandle.hExtin, _stSourceHandle.hWin);
    return 1;
}

QZ_U32 ExtinPlay(QZ_DEMO_SOURCE_ExtinParam_t* p) {
    apply_rects(_stSourceHandle.hWin, &p->stInputRect, &p->stOutputRect);
    // Cleared before the thread exists, since a 1 left standing would end its loop at the first
    // test.
    _bExtinMonitorStop = 0;
    pthread_t tid;
    // Set before the thread is created, so that the thread's own clearing can only come later. It
    // is taken back when the creation fails; otherwise ExtinStop would wait for an acknowledgement
    // that nobody sends.
    _bExtinMonitorRunning = true;
    if (pthread_create(&tid, nullptr, _ExtinMonitor, nullptr) != 0) {
        _bExtinMonitorRunning = false;
        SRC_FAIL();
    }
    pthread_detach(tid);  // the stop waits on the flag's round trip, not on the thread
    if (p->eSourceType != E_QZ_EXTIN_INPUTSOURCE_VGA) QZ_AUDIO_Start(_stSourceHandle.hAudio, 1);
    return 1;
}

QZ_U32 ExtinStop(QZ_DEMO_SOURCE_ExtinParam_t* p) {
    // Without a running thread nobody would reset the stop flag, and the loop below would never
    // end.
    if (_bExtinMonitorRunning) {
        _bExtinMonitorStop = 1;
        // The monitor tests the flag once per 30 ms round, so the wait is normally a few rounds at
        // most. After the acknowledgement the thread touches no handle any more.
        while (_bExtinMonitorStop) {
            SRC_LINE("sleeping...\n");
            msleep(30);
        }
    }
    // Hidden only once the monitor has ended, because a signal change seen by a running monitor
    // could unmute the window again.
    hide_window();
    if (p->eSourceType != E_QZ_EXTIN_INPUTSOURCE_VGA) QZ_AUDIO_Stop(_stSourceHandle.hAudio);
    return 1;
}

// Call ExtinStop first, as a running monitor still reads the external input and the window. The
// input is closed last because both the window and the audio decoder are connected to it.
QZ_U32 ExtinDeInitEnv(QZ_DEMO_SOURCE_ExtinParam_t* p) {
    QZ_DISPLAY_DisconnectWindowInput(_stSourceHandle.hWin);
    if (p->eSourceType != E_QZ_EXTIN_INPUTSOURCE_VGA) close_audio(_stSourceHandle.hExtin);
    QZ_EXTIN_Close(_stSourceHandle.hExtin);
    QZ_EXTIN_DeInit();
    _stSourceHandle.hExtin = QZ_INVALID_HANDLE;
    _stSourceHandle.hAudio = QZ_INVALID_HANDLE;
    return 1;
}

// ---------------------------------------------------------------- DTV

QZ_U32 DtvInitEnv(QZ_DEMO_SOURCE_DtvParam_t* p) {
    // The tuner comes first, then decoders, then filters, and the window is connected last because
    // it needs the video decoder's handle.
    open_front(p->eTunerMode);
    open_decoders(E_QZ_VIDEO_STREAM_LIVE, _VMonCallback, 0);
    open_filters(kLivePath, QZ_DMX_PathSet_t{0, 0, 1, 1, 0}, false);
    QZ_DISPLAY_ConnectWindowInput(_stSourceHandle.hVideo, _stSourceHandle.hWin);
    // The sound arrives through the audio filter and not from a source handle, so an invalid
    // handle stands for the input. close_chain passes the same value to disconnect it.
    QZ_AUDIO_ConnectInput(_stSourceHandle.hAudio, QZ_INVALID_HANDLE);
    return 1;
}

// Asks for the lock about every 100 ms for up to 10 seconds, which gives at most about 100 tries.
// It blocks the caller for that time.
QZ_U32 _DtvCheckTunerLockStatus(void) {
    // On the monotonic clock, so that a change of the time of day neither cuts nor stretches the wait.
    const QZ_U32 start = _GetClockTimeMs();
    // The unsigned difference stays right when the 32-bit clock wraps: from 0xFFFFFFF0 to 0x10 it
    // is 32 ms.
    for (int tries = 1; _GetClockTimeMs() - start < 10000; ++tries) {
        if (QZ_TUNER_GetLock(_stSourceHandle.hTuner) == QZ_OK) {
            SRC_LINE("===================================\n");
            SRC_LINE("Tuner Locked!!!\n");
            SRC_LINE("===================================\n");
            return 1;
        }
        SRC_LINE("retry to lock %d\n", tries);
        msleep(100);
    }
    SRC_LINE("can not lock!!!\n");
    return 0;
}

// Starts the decoders, the monitor, the filters and the sync of the DTV and inject chains.
void start_chain(QZ_U32 apid, QZ_U32 vpid, QZ_U32 pcr, QZ_U32 acodec, QZ_U32 vcodec) {
    // Sound is started before the picture, and each decoder before the filter that feeds it, so no
    // data reaches a decoder that is not running yet.
    QZ_AUDIO_Start(_stSourceHandle.hAudio, static_cast<QZ_U8>(acodec));
    // A transport stream PID has 13 bits, so higher bits are cut off: 0x336 stays 0x336, while
    // 0x2336 would become 0x336. The PID is set before the filter starts.
    QZ_DMX_SetPid(_stSourceHandle.hAudioFilter, static_cast<QZ_U16>(apid & 0x1FFF));
    QZ_DMX_Start(_stSourceHandle.hAudioFilter);
    QZ_VIDEO_Start(_stSourceHandle.hVideo, vcodec);
    // Sent right after the decoder's start; the matching demux signal follows the start of the
    // video filter. Each signal reports a step that has just been done, so they must move together
    // with those steps.
    QZ_VMON_SendFastZapSignal(_stSourceHandle.hVmon, E_QZ_VMON_SIGNAL_VIDEO_DECODER_READY);
    QZ_U32 zero = 0, timeout = 3000;
    QZ_VMON_SetAttr(_stSourceHandle.hVmon, E_QZ_VMON_PARAMTYPE_DISPLAY_MODE, &zero);
    QZ_VMON_SetAttr(_stSourceHandle.hVmon, E_QZ_VMON_PARAMTYPE_AVSYNC_TIMEOUT, &timeout);
    QZ_VMON_Start(_stSourceHandle.hVmon);
    QZ_DMX_SetPid(_stSourceHandle.hVideoFilter, static_cast<QZ_U16>(vpid & 0x1FFF));
    QZ_DMX_Start(_stSourceHandle.hVideoFilter);
    QZ_VMON_SendFastZapSignal(_stSourceHandle.hVmon, E_QZ_VMON_SIGNAL_VIDEO_DEMUX_READY);
    QZ_SYNC_ModeParams_t mode{};
    // The sync takes its PCR from the path that open_filters used last, which lets the same code
    // serve the live and the file path.
    mode.u32Word0 = _u32FilterPath;
    mode.u16PcrPid = static_cast<QZ_U16>(pcr);
    QZ_SYNC_SetMode(_stSourceHandle.hSync, E_QZ_SYNC_MODE_PCR_MASTER, &mode);
    QZ_SYNC_Start(_stSourceHandle.hSync);
}

QZ_U32 DtvPlay(QZ_DEMO_SOURCE_DtvParam_t* p) {
    QZ_TUNER_TuneParams_t tune;
    // Clearing the whole structure leaves the fields that a mode does not set at zero.
    std::memset(&tune, 0, sizeof tune);
    // The frequency is written through stDvbc whatever the mode; the switch only adds the fields
    // that the mode needs besides.
    tune.stDvbc.u32Frequency = p->u32Frequency;
    switch (p->eTunerMode) {
        case E_QZ_TUNER_MODE_DVBC:
            // Constellation and symbol rate are fixed for cable, as the caller's parameters carry
            // only the frequency.
            tune.stDvbc.eQam = 2;
            tune.stDvbc.u16SymbolRate = 6875;
            break;
        case E_QZ_TUNER_MODE_DVBT:
        case E_QZ_TUNER_MODE_DTMB:
            tune.stDvbt.eBandwidth = 2;
            break;
        case E_QZ_TUNER_MODE_ISDBT:
            break;
        default:
            // An unknown mode is reported but not refused: the tune below still runs, with the
            // frequency alone.
            SRC_LINE("i'm die....0x%x\n", p->eTunerMode);
            break;
    }
    // Both checks come before the window and the decoders are touched, so a failed tune or a
    // missing lock returns with the chain not started.
    if (QZ_TUNER_Tune(_stSourceHandle.hTuner, &tune, 0) != QZ_OK) SRC_FAIL();
    if (!_DtvCheckTunerLockStatus()) SRC_FAIL();
    show_at(&p->stOutputRect);
    // Window and outputs are muted before the chain starts, because _VMonCallback unmutes them at
    // the first picture and may run as soon as the monitor is started.
    QZ_DISPLAY_EnableWindowMute(_stSourceHandle.hWin, 1);
    mute_aout(1);
    start_chain(p->u32AudioPid, p->u32VideoPid, p->u32PcrPid, p->u32AudioCodec, p->u32VideoCodec);
    return 1;
}

// Stops sync, filters, decoders and monitor, as the DTV and inject stops do.
void stop_chain() {
    // Works from the sync and the filters towards the decoders, so the data stops flowing before
    // the decoders themselves are stopped.
    QZ_SYNC_Stop(_stSourceHandle.hSync);
    QZ_DMX_Stop(_stSourceHandle.hAudioFilter);
    QZ_DMX_Stop(_stSourceHandle.hVideoFilter);
    QZ_AUDIO_Stop(_stSourceHandle.hAudio);
    QZ_VIDEO_Stop(_stSourceHandle.hVideo);
    QZ_VMON_Stop(_stSourceHandle.hVmon);
}

QZ_U32 DtvStop(QZ_DEMO_SOURCE_DtvParam_t*) {
    // The picture is hidden before the chain stops, so the end of decoding is not seen on the
    // screen.
    QZ_DISPLAY_SetWindowZOrder(_stSourceHandle.hWin, 1);
    QZ_DISPLAY_EnableWindowMute(_stSourceHandle.hWin, 1);
    QZ_DISPLAY_DisableWindow(_stSourceHandle.hWin);
    stop_chain();
    return 1;
}

// Sync, filters and demultiplexer, audio, video and monitor, as the DTV and inject take-downs
// close them.
void close_chain() {
    QZ_SYNC_Close(_stSourceHandle.hSync);
    QZ_SYNC_DeInit();
    QZ_DMX_Close(_stSourceHandle.hAudioFilter);
    QZ_DMX_Close(_stSourceHandle.hVideoFilter);
    QZ_DMX_DeInit();
    // close_audio also resets the audio handle, which is why it is absent from the assignments
    // below.
    close_audio(QZ_INVALID_HANDLE);
    QZ_VIDEO_Close(_stSourceHandle.hVideo);
    QZ_VIDEO_DeInit();
    QZ_VMON_Close(_stSourceHandle.hVmon);
    QZ_VMON_DeInit();
    _stSourceHandle.hSync = _stSourceHandle.hAudioFilter = _stSourceHandle.hVideoFilter = QZ_INVALID_HANDLE;
    _stSourceHandle.hVideo = _stSourceHandle.hVmon = QZ_INVALID_HANDLE;
}

QZ_U32 DtvDeInitEnv(QZ_DEMO_SOURCE_DtvParam_t*) {
    // The window lets go of the video decoder before close_chain closes it.
    QZ_DISPLAY_DisconnectWindowInput(_stSourceHandle.hWin);
    close_chain();
    close_front();
    return 1;
}

// ---------------------------------------------------------------- analog TV

QZ_U32 _GetClockTimeMs(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Milliseconds cut to 32 bits, computed in 64 bits first: 5 s and 250000000 ns give 5250. The
    // value wraps after about 49.7 days, so callers compare differences and not absolute times.
    return static_cast<QZ_U32>(static_cast<unsigned long long>(ts.tv_sec) * 1000u +
                               static_cast<unsigned long long>(ts.tv_nsec) / 1000000u);
}

// Accepts an offset that lies within a number of 31.25-wide steps derived from the type. The limit
// is lopsided: a positive offset may never exceed 31.25, a negative one may reach the full number
// of steps.
QZ_U32 SourceAfcAccepted(QZ_S32 type, QZ_FLOAT offset) {
    if (offset > 31.25f) return 0;
    // With bit 3 set the steps count down towards 15: type 15 gives 1, type 14 gives 2, type 8
    // gives 8. Type 14 thus accepts -50, as 2 steps are 62.5, but not -70. Type 0 accepts only an
    // offset of exactly 0.
    QZ_S32 steps = (type & 0x8) ? std::abs(type - 15) + 1 : type;
    return std::fabs(offset) <= static_cast<float>(steps) * 31.25f ? 1 : 0;
}

// DetectVideoStandard delivers 0 to 7: 0 and 1 become NTSC, 6 becomes SECAM, and the rest become
// PAL, as does any higher value.
QZ_U32 SourceAtvTunerMode(QZ_U32 std) {
    if (std <= 1) return E_QZ_TUNER_MODE_NTSC;
    if (std == 6) return E_QZ_TUNER_MODE_SECAM;
    return E_QZ_TUNER_MODE_PAL;
}

// Groups the detected standards for the second tune: 0 to 2 give 0, 3 stays 3, 4 to 8 give 4, 9
// stays 9, 10 to 13 give 10. Anything above falls back to 4, the value the first tune uses.
QZ_U32 SourceAtvAudioCode(QZ_U32 std) {
    if (std <= 2) return 0;
    if (std == 3) return 3;
    if (std <= 8) return 4;
    if (std == 9) return 9;
    if (std <= 13) return 10;
    return 4;
}

// The sound system numbering skips 10: 0 to 9 stay as they are, 10 to 13 move up to 11 to 14, and
// anything else becomes 15.
QZ_U32 SourceAtvSoundSystem(QZ_U32 std) {
    if (std <= 9) return std;
    if (std <= 13) return std + 1;
    return 15;
}

QZ_U32 AtvInitEnv(QZ_DEMO_SOURCE_AtvParam_t*) {
    // The outputs stay muted from here until the last step of AtvPlay, so tuning and detection are
    // not heard.
    mute_aout(1);
    open_front(E_QZ_TUNER_MODE_PAL);
    QZ_AFE_InitParams_t fi = {sizeof(QZ_AFE_InitParams_t)};
    QZ_AFE_Init(&fi);
    QZ_AFE_Open(&_stSourceHandle.hAfe);
    open_audio(E_QZ_AUDIO_PLAYER_ATV, 0);
    // The analog front end feeds both sound and picture, so it has to be open before the two
    // connections are made.
    QZ_AUDIO_ConnectInput(_stSourceHandle.hAudio, _stSourceHandle.hAfe);
    QZ_DISPLAY_ConnectWindowInput(_stSourceHandle.hAfe, _stSourceHandle.hWin);
    return 1;
}

// Polls up to 50 times with 50 ms between, about 2.5 seconds, until both stages report a lock. A
// failing call ends the wait at once instead of being retried.
QZ_U32 CheckVifVdLock(void) {
    for (int i = 0; i < 50; ++i) {
        QZ_AFE_AFCStatus_t afc{};
        afc.u16SizeofStructure = sizeof afc;
        QZ_U32 lock = 0;
        if (QZ_AFE_CheckFELockandAFC(_stSourceHandle.hAfe, 0, &afc, &lock) != QZ_OK) return 0;
        // A lock value of 0, or an AFC value out of range, counts as no lock at all; 1 means only
        // the first stage is locked, and any other value means both are.
        if (afc.u32AFCValue == QZ_AFE_AFC_OUT_OF_RANGE || lock == 0) {
            SRC_LINE("vif unlock, try again\n");
        } else if (lock == 1) {
            SRC_LINE("vif lock, but vd unlock, try again\n");
        } else {
            SRC_LINE("vif lock and vd lock done, break\n");
            QZ_AFE_AFCDistance_t dist{};
            dist.u16SizeofStructure = sizeof dist;
            if (QZ_AFE_GetAFC_Distance(_stSourceHandle.hAfe, &dist) != QZ_OK) return 0;
            std::printf("Afc Type=%d, Afc Offset=%f\n", static_cast<int>(dist.u32AFCType),
                        static_cast<double>(dist.fOffset));
            // The offset decides the result once both locks are there. A lock that is too far off
            // returns 0 straight away, without using the rounds that are left.
            return SourceAfcAccepted(static_cast<QZ_S32>(dist.u32AFCType), dist.fOffset);
        }
        msleep(50);
    }
    SRC_FAIL();
}

// Polls every 50 ms until the detector reports status 0 and a standard below 8, or until more than
// 5 seconds have passed. The output is written only on success, so a caller keeps its old value
// after a timeout.
QZ_U32 DetectVideoStandard(QZ_U32* pu32Standard) {
    QZ_U32 start = _GetClockTimeMs();
    for (;;) {
        // Both starting values fail the test below, so nothing is accepted that the calls did not
        // fill in.
        QZ_U32 status = 2, standard = 10;
        if (QZ_AFE_GetVDDetectStatus(_stSourceHandle.hAfe, &status) != QZ_OK ||
            QZ_AFE_GetVideoStandardDetection(_stSourceHandle.hAfe, &standard) != QZ_OK)
            SRC_FAIL();
        if (status == 0 && standard < 8) {
            *pu32Standard = standard;
            return 1;
        }
        // Tested after the reading, so at least one reading is made whatever the delay.
        if (_GetClockTimeMs() - start > 5000) {
            SRC_LINE("detect video standard timeout!\n");
            return 0;
        }
        msleep(50);
    }
}

// Detection has to be started through an attribute before it is polled. The video standard passed
// as the first argument is not used, and the output is written only when a standard was found.
QZ_U32 DetectAudioStandard(QZ_U32, QZ_U32* pu32Standard) {
    QZ_U8 one = 1;
    if (QZ_AUDIO_SetAttr(_stSourceHandle.hAudio, E_QZ_AUDIO_ATTR_START_DETECTION, &one) != QZ_OK) SRC_FAIL();
    QZ_U32 start = _GetClockTimeMs();
    for (;;) {
        QZ_U32 standard = QZ_AUDIO_STANDARD_NONE;
        if (QZ_AUDIO_GetAttr(_stSourceHandle.hAudio, E_QZ_AUDIO_ATTR_DETECTED_STANDARD, &standard) != QZ_OK) SRC_FAIL();
        if (standard != QZ_AUDIO_STANDARD_NONE) {
            *pu32Standard = standard;
            return 1;
        }
        if (_GetClockTimeMs() - start > 5000) {
            SRC_LINE("detect audio standard timeout!\n");
            return 0;
        }
        msleep(50);
    }
}

// Tunes twice: first with a provisional PAL setting, to get a signal on which the standards can be
// detected, then with the detected ones. Any failing step returns at once, with window and outputs
// still muted.
QZ_U32 AtvPlay(QZ_DEMO_SOURCE_AtvParam_t* p) {
    QZ_HANDLE afe = _stSourceHandle.hAfe;
    QZ_DISPLAY_EnableWindowMute(_stSourceHandle.hWin, 1);
    if (QZ_AFE_Monitor(afe) != QZ_OK) SRC_FAIL();
    if (QZ_AFE_StartAutoStandardDetection(afe) != QZ_OK) SRC_FAIL();
    // Stays on during the first tune and both detections, and is switched off before the second
    // tune.
    if (QZ_AFE_SetHsyncDetectionForTuning(afe, 1) != QZ_OK) SRC_FAIL();
    QZ_U32 ifreq = 0;
    // The intermediate frequency is read from the tuner and handed to the front end before tuning,
    // so that both work on the same one.
    if (QZ_TUNER_GetAttr(_stSourceHandle.hTuner, E_QZ_TUNER_CMD_ATV_GET_IF_FREQ, &ifreq) != QZ_OK) SRC_FAIL();
    if (QZ_AFE_SetIfFreq(afe, ifreq) != QZ_OK) SRC_FAIL();
    QZ_TUNER_TuneParams_t tune;
    std::memset(&tune, 0, sizeof tune);
    tune.stAtv.u32Frequency = p->u32Frequency;
    tune.stAtv.bVIFInternal = 1;
    tune.stAtv.eAtvTunerMode = E_QZ_TUNER_MODE_PAL;
    tune.stAtv.eAtvAudioStandard = 4;
    if (QZ_TUNER_Tune(_stSourceHandle.hTuner, &tune, 0) != QZ_OK) SRC_FAIL();
    if (!CheckVifVdLock()) SRC_FAIL();
    QZ_U32 video = 10, audio = QZ_AUDIO_STANDARD_NONE;
    if (!DetectVideoStandard(&video)) SRC_FAIL();
    if (!DetectAudioStandard(video, &audio)) SRC_FAIL();
    if (QZ_AFE_SetHsyncDetectionForTuning(afe, 0) != QZ_OK) SRC_FAIL();
    // Only the two standards change; the frequency and the other fields are carried over from the
    // first tune.
    tune.stAtv.eAtvTunerMode = SourceAtvTunerMode(video);
    tune.stAtv.eAtvAudioStandard = SourceAtvAudioCode(audio);
    if (QZ_TUNER_Tune(_stSourceHandle.hTuner, &tune, 0) != QZ_OK) SRC_FAIL();
    QZ_BOOL china = 0;
    if (QZ_AFE_IsAsiaChinaNTSCDetected(afe, &china) != QZ_OK) SRC_FAIL();
    // Overrides the detected sound after the second tune, so it affects only the audio decoder and
    // the sound system, where 10 becomes 11.
    if (china == 1) audio = 10;
    // A standard above 13 is not given to the decoder, which keeps its setting; the sound system
    // below then gets 15.
    if (audio <= 13 && QZ_AUDIO_SetAttr(_stSourceHandle.hAudio, E_QZ_AUDIO_ATTR_SIF_STANDARD, &audio) != QZ_OK) SRC_FAIL();
    if (QZ_AFE_SetVIF_SoundSystem(afe, SourceAtvSoundSystem(audio)) != QZ_OK) SRC_FAIL();
    if (QZ_AUDIO_Start(_stSourceHandle.hAudio, 1) != QZ_OK) SRC_FAIL();
    // The second tune makes the earlier lock worthless, so it is checked again before anything is
    // shown.
    if (!CheckVifVdLock()) SRC_FAIL();
    // Unlike the first detection, a timeout here does not end the play; it only costs the wait of
    // about 5 seconds.
    DetectVideoStandard(&video);
    if (QZ_AFE_Monitor(afe) != QZ_OK) SRC_FAIL();
    // The picture is shown and the sound released only after all checks have passed, with the
    // outputs unmuted last.
    apply_rects(_stSourceHandle.hWin, &p->stInputRect, &p->stOutputRect);
    QZ_DISPLAY_DisableWindowMute(_stSourceHandle.hWin, 1);
    QZ_DISPLAY_SetWindowZOrder(_stSourceHandle.hWin, 0);
    mute_aout(0);
    return 1;
}

QZ_U32 AtvStop(QZ_DEMO_SOURCE_AtvParam_t*) {
    hide_window();
    QZ_AUDIO_Stop(_stSourceHandle.hAudio);
    return 1;
}

QZ_U32 AtvDeInitEnv(QZ_DEMO_SOURCE_AtvParam_t*) {
    // Window and audio are both connected to the front end, so they are disconnected before it is
    // closed.
    QZ_DISPLAY_DisconnectWindowInput(_stSourceHandle.hWin);
    close_audio(_stSourceHandle.hAfe);
    QZ_AFE_Close(_stSourceHandle.hAfe);
    QZ_AFE_DeInit();
    _stSourceHandle.hAfe = QZ_INVALID_HANDLE;
    close_front();
    return 1;
}

// ---------------------------------------------------------------- injection sources

namespace {

constexpr const char* kStreamFile = "/data/8185.ts";
// 128 KiB: the size asked of the sink, the least free space that feed accepts, and the most that
// it reads from the file at once.
constexpr QZ_U32 kChunk = 0x20000;
// A feeder that gets no buffer this long gives up instead of waiting for ever.
constexpr QZ_U32 kNoBufferGiveUpMs = 10000;

// The last readings live outside the wait, so the first poll of a new run compares with what the
// previous run left. A difference there merely sets the count to zero.
QZ_VIDEO_DebugCounters_t _stLastVideoStatus;
QZ_U64 _u64LastVideoAttr4 = 0;
// The duration of the file the last feed played, for the bound of the play-done wait.
QZ_U32 _u32FedSeconds = 0;



// What one feeder needs of its sink: a buffer of at least a chunk, and its completion.
struct Sink {
    // The buffer it returns is usable only if failed is false, the pointer is not null and free
    // covers a chunk; feed tests all three.
    QZ_U8* (*query)(QZ_U32* free, bool* failed);
    void (*complete)(QZ_U8* buf, QZ_U32 size, bool eos);
};

// Shared by the query and its completion: the completion overwrites address, size, time stamp and
// end flag, and hands the same structure back. Only one buffer can therefore be outstanding at a
// time.
QZ_INJECT_BufferInfo_t _stInjectBuf;
QZ_U8* inject_query(QZ_U32* free, bool* failed) {
    std::memset(&_stInjectBuf, 0, sizeof _stInjectBuf);
    _stInjectBuf.u32Size = kChunk;
    *failed = QZ_INJECT_QueryFreeBuffer(_stSourceHandle.hInject, &_stInjectBuf) != QZ_OK;
    *free = _stInjectBuf.u32Size;
    return reinterpret_cast<QZ_U8*>(_stInjectBuf.u32BufAddr);
}
void inject_complete(QZ_U8* buf, QZ_U32 size, bool eos) {
    _stInjectBuf.u32BufAddr = reinterpret_cast<QZ_VIRT>(buf);
    _stInjectBuf.u32Size = size;
    _stInjectBuf.u64Pts = ~0ull;
    _stInjectBuf.bEos = eos ? 1 : 0;
    QZ_INJECT_WriteBufferComplete(_stSourceHandle.hInject, &_stInjectBuf);
}

// Works as the inject pair does, with one structure carried from the query to the completion,
// except that the buffer comes as a pointer and needs no cast.
QZ_INJPLAY_BufferInfo_t _stInjplayBuf;
QZ_U8* injplay_query(QZ_U32* free, bool* failed) {
    std::memset(&_stInjplayBuf, 0, sizeof _stInjplayBuf);
    _stInjplayBuf.u32Size = kChunk;
    *failed = QZ_INJPLAY_QueryFreeBuffer(_stSourceHandle.hInjplay, &_stInjplayBuf) != QZ_OK;
    *free = _stInjplayBuf.u32Size;
    return _stInjplayBuf.pu8Buffer;
}
void injplay_complete(QZ_U8* buf, QZ_U32 size, bool eos) {
    _stInjplayBuf.pu8Buffer = buf;
    _stInjplayBuf.u32Size = size;
    // Chunks are cut by size and not at pictures, so no single time stamp would fit one.
    _stInjplayBuf.au32Pts[0] = _stInjplayBuf.au32Pts[1] = QZ_INJPLAY_PTS_NONE;
    _stInjplayBuf.bEos = eos ? 1 : 0;
    QZ_INJPLAY_WriteBufferComplete(_stSourceHandle.hInjplay, &_stInjplayBuf);
}

// Writes the stream file in chunks straight into the sink's buffer, then the end of stream,
// and waits until it has played out.
QZ_U32 feed(const Sink& sink) {
    const std::string path = qz_sim_path(kStreamFile);
    std::string why;
    FILE* fp = qzsim::fopen_regular(path, &why);
    if (!fp) {
        SRC_LINE("[error]file open error ret\n");
        SRC_LINE("%s\n", why.c_str());
        return 0;
    }
    // Measured before the feeding starts, because _WaitForPlayDone derives its time limit from it.
    _u32FedSeconds = SourceStreamSeconds(path.c_str());
    QZ_U32 waited = 0;
    for (;;) {
        QZ_U32 free = 0;
        bool failed = false;
        QZ_U8* buf = sink.query(&free, &failed);
        // All three cases lead to the same pause and another query, though only a failed query is
        // logged.
        if (failed || !buf || free < kChunk) {
            if (failed) SRC_LINE("maybe no more free buffer, sleeping ......\n");
            // Counts only the pauses since the last usable buffer. In steps of 30 ms the limit of
            // 10000 is reached after 334 pauses, at 10020.
            if (waited >= kNoBufferGiveUpMs) {
                SRC_LINE("[error]no free buffer for %u ms, giving up\n", waited);
                std::fclose(fp);
                return 0;
            }
            msleep(30);
            waited += 30;
            continue;
        }
        // Starting again from zero bounds each single gap, and not the whole feed, so a long file
        // may take as long as it needs.
        waited = 0;
        // Reads straight into the sink's memory. A file of 300000 bytes gives chunks of 131072,
        // 131072 and 37856, and the next read returns 0. A read error returns 0 as well and ends
        // the stream the same way.
        size_t n = std::fread(buf, 1, kChunk, fp);
        if (n == 0) {
            SRC_LINE("eof\n");
            // The end of stream travels in a buffer of its own with size 0, so the last data chunk
            // needs no special treatment.
            sink.complete(buf, 0, true);
            break;
        }
        sink.complete(buf, static_cast<QZ_U32>(n), false);
    }
    std::fclose(fp);
    return _WaitForPlayDone();
}

}  // namespace

// Takes the first PCR in the first MiB and the last one in the last MiB and turns the difference
// into seconds. 0 means the length is not known: a null path, a file that doesn't open, no PCR
// found, or a clock that did not advance.
QZ_U32 SourceStreamSeconds(const char* pPath) {
    std::string why = "no file named";
    FILE* fp = pPath ? qzsim::fopen_regular(pPath, &why) : nullptr;
    if (!fp) {
        SRC_LINE("%s\n", why.c_str());
        return 0;
    }
    // Any PCR of any PID; the file's packets are 188 bytes apart from its first sync byte.
    auto scan = [fp](long from, long len, bool last, unsigned long long* out) {
        std::vector<QZ_U8> b(static_cast<size_t>(len));
        if (std::fseek(fp, from, SEEK_SET) != 0) return false;
        size_t n = std::fread(b.data(), 1, b.size(), fp);
        bool found = false;
        for (size_t i = 0; i + 188 <= n; ++i) {
            const QZ_U8* p = &b[i];
            // A sync byte counts only if another follows 188 bytes on, since 0x47 also occurs in
            // payload. The last packet in the buffer has no successor to check. Stepping byte by
            // byte until then finds the packets when the window starts in the middle of one.
            if (p[0] != 0x47 || (i + 188 < n && b[i + 188] != 0x47)) continue;
            // Needs an adaptation field, at least 7 bytes of it (one for the flags, six for the
            // PCR), and the PCR flag set.
            if ((p[3] & 0x20) && p[4] >= 7 && (p[5] & 0x10)) {
                // Joins the 33-bit base: 32 bits from four bytes and the lowest from the top of
                // the fifth. The first byte is widened before its shift, which would not fit an
                // int. Bytes 00 00 00 2D 00 give 90, one millisecond at 90 kHz. The finer
                // extension is ignored.
                unsigned long long base = (static_cast<unsigned long long>(p[6]) << 25) | (p[7] << 17) | (p[8] << 9) |
                                          (p[9] << 1) | (p[10] >> 7);
                *out = base;
                found = true;
                // The search for the first PCR stops here; the search for the last one goes on and
                // overwrites the result until the window ends.
                if (!last) return true;
            }
            // With the loop's own increment this moves on by 188, to the next packet.
            i += 187;
        }
        return found;
    };
    std::fseek(fp, 0, SEEK_END);
    long size = std::ftell(fp);
    const long window = 1024 * 1024;
    unsigned long long first = 0, last = 0;
    // The size test also covers the -1 of a failed ftell. With a file of 3 MiB the second window
    // starts at 2 MiB; with one below 1 MiB both windows span the whole file.
    bool ok = size > 0 && scan(0, std::min(size, window), false, &first) &&
              scan(std::max(0L, size - window), std::min(size, window), true, &last);
    std::fclose(fp);
    // A clock that wrapped or restarted inside the file gives no usable difference, so the length
    // counts as unknown.
    if (!ok || last <= first) return 0;
    // The PCR base runs at 90 kHz: 900000 and 3600000 give 30 seconds.
    return static_cast<QZ_U32>((last - first) / 90000);
}

// Takes playing as done when the decoders have been quiet for 15 readings in a row. A round gives
// up to three readings: pending audio, the video counters and the video PTS. With both decoders
// open that is five quiet rounds.
QZ_U32 _WaitForPlayDone(void) {
    SRC_LINE("Start To Wait Play Done\n");
    if (_stSourceHandle.hAudio == QZ_INVALID_HANDLE && _stSourceHandle.hVideo == QZ_INVALID_HANDLE) {
        SRC_LINE("no decoder to wait for\n");
        return 0;
    }
    // The file's length plus 10 seconds: 30 seconds of stream allow 40000 ms, and an unknown
    // length allows 10000.
    const QZ_U32 bound_ms = (_u32FedSeconds + 10) * 1000;
    const QZ_U32 start = _GetClockTimeMs();
    QZ_U32 cnt = 0;
    // Taken outside the lambda, because inside it __FUNCTION__ would name the lambda's call
    // operator.
    const char* fn = __FUNCTION__;
    auto step = [&cnt, fn](bool same) {
        trace(fn, __LINE__);
        if (same) {
            ++cnt;
            std::printf("u32CkPlayDoneCnt:%d\n", cnt);
        } else {
            std::printf("Set Zero\n");
            // A single sign of activity starts the count over, so a short stall in the middle of
            // the file is not enough to end the wait.
            cnt = 0;
        }
    };
    for (;;) {
        if (_stSourceHandle.hAudio != QZ_INVALID_HANDLE) {
            QZ_U8 pending = 1;
            // A failed read neither counts nor resets, so the remaining readings decide.
            if (QZ_AUDIO_GetAttr(_stSourceHandle.hAudio, E_QZ_AUDIO_ATTR_PENDING_DATA, &pending) == QZ_OK)
                step(pending == 0);
        }
        if (_stSourceHandle.hVideo != QZ_INVALID_HANDLE) {
            QZ_VIDEO_DebugCounters_t st{};
            st.u16Size = 24;
            if (QZ_VIDEO_GetAttr(_stSourceHandle.hVideo, E_QZ_VIDEO_ATTR_DEBUG_COUNTERS, &st) == QZ_OK) {
                step(st.u32Decoded == _stLastVideoStatus.u32Decoded && st.u32Error == _stLastVideoStatus.u32Error &&
                     st.u32Skipped == _stLastVideoStatus.u32Skipped && st.u32Dropped == _stLastVideoStatus.u32Dropped);
                _stLastVideoStatus = st;
            }
            QZ_U64 pts = 0;
            if (QZ_VIDEO_GetAttr(_stSourceHandle.hVideo, E_QZ_VIDEO_ATTR_CURRENT_PTS, &pts) == QZ_OK) {
                step(pts == _u64LastVideoAttr4);
                _u64LastVideoAttr4 = pts;
            }
        }
        // Tested before the time limit, so a play that finishes in the same round still counts as
        // done.
        if (cnt > 14) {
            SRC_LINE("Play Done ...\n");
            return 1;
        }
        if (_GetClockTimeMs() - start > bound_ms) {
            SRC_LINE("Play not done after %u s, giving up\n", bound_ms / 1000);
            return 0;
        }
        SRC_LINE("Wait Play Done ...u32CkPlayDoneCnt:%d\n", cnt);
        msleep(30);
    }
}

QZ_U32 InjectInitEnv(QZ_DEMO_SOURCE_InjectParam_t*) {
    init_sys();
    // No callback is given, so InjectPlay unmutes the window itself.
    open_decoders(E_QZ_VIDEO_STREAM_FILE, nullptr, 1);
    QZ_AUDIO_ConnectInput(_stSourceHandle.hAudio, QZ_INVALID_HANDLE);
    // Unlike the other two users of open_filters, this one also switches to the path after
    // registering it.
    open_filters(kFilePath, QZ_DMX_PathSet_t{0x100, 0, 0, 0, 0}, true);
    QZ_INJECT_InitParams_t ii = {sizeof(QZ_INJECT_InitParams_t)};
    QZ_INJECT_Init(&ii);
    QZ_INJECT_OpenParams_t io{};
    io.u16SizeofStructure = sizeof io;
    QZ_INJECT_Open(&io, &_stSourceHandle.hInject);
    QZ_DISPLAY_ConnectWindowInput(_stSourceHandle.hVideo, _stSourceHandle.hWin);
    return 1;
}

// Returns only when the file has been fed and has played out, or when one of the waits gave up, so
// the caller can stop straight afterwards.
QZ_U32 InjectPlay(QZ_DEMO_SOURCE_InjectParam_t* p) {
    show_at(&p->stOutputRect);
    QZ_DISPLAY_EnableWindowMute(_stSourceHandle.hWin, 1);
    start_chain(p->u32AudioPid, p->u32VideoPid, p->u32PcrPid, p->u32AudioCodec, p->u32VideoCodec);
    // Started after the chain, so that filters and decoders are running when feed writes the first
    // chunk.
    QZ_INJECT_Start(_stSourceHandle.hInject);
    QZ_DISPLAY_DisableWindowMute(_stSourceHandle.hWin, 1);
    QZ_DISPLAY_SetWindowZOrder(_stSourceHandle.hWin, 0);
    return feed(Sink{inject_query, inject_complete});
}

QZ_U32 InjectStop(QZ_DEMO_SOURCE_InjectParam_t*) {
    hide_window();
    // The injection is stopped first, so nothing is pushed into the chain while it is being
    // stopped.
    QZ_INJECT_Stop(_stSourceHandle.hInject);
    stop_chain();
    return 1;
}

QZ_U32 InjectDeInitEnv(QZ_DEMO_SOURCE_InjectParam_t*) {
    QZ_DISPLAY_DisconnectWindowInput(_stSourceHandle.hWin);
    close_chain();
    QZ_INJECT_Close(_stSourceHandle.hInject);
    QZ_INJECT_DeInit();
    // Pairs with init_sys in InjectInitEnv; in the injplay flow this pair sits in the common
    // set-up and take-down instead.
    QZ_SYS_DeInit();
    _stSourceHandle.hInject = QZ_INVALID_HANDLE;
    return 1;
}

QZ_U32 InjplayCommonInit(void) {
    // Drops whatever handles are still stored, so SourceCommonDeInit has to run before this. No
    // audio output is opened here, as InjPlayInitEnv opens its own.
    set_all_invalid();
    if (!open_display_window()) SRC_FAIL();
    init_sys();
    return 1;
}

QZ_U32 InjplayCommonDeinit(void) {
    close_display_window();
    QZ_SYS_DeInit();
    return 1;
}

QZ_U32 InjPlayInitEnv(QZ_DEMO_SOURCE_InjplayParam_t*) {
    // Output A belongs to this flow and is closed again by InjPlayDeInitEnv, so the pair can run
    // repeatedly within one common set-up.
    if (!open_aout_a()) SRC_FAIL();
    QZ_AOUT_SetVolume(_stSourceHandle.hAoutA, kAoutPathA, 50);
    open_decoders(E_QZ_VIDEO_STREAM_FILE, nullptr, 1);
    QZ_AUDIO_ConnectInput(_stSourceHandle.hAudio, QZ_INVALID_HANDLE);
    open_filters(kFilePath, QZ_DMX_PathSet_t{0x100, 0, 0, 0, 0}, false);
    // The inject module is initialised but no inject handle is opened; the take-down therefore
    // only shuts the module down.
    QZ_INJECT_InitParams_t ii = {sizeof(QZ_INJECT_InitParams_t)};
    QZ_INJECT_Init(&ii);
    QZ_INJPLAY_InitParams_t pi = {sizeof(QZ_INJPLAY_InitParams_t)};
    QZ_INJPLAY_Init(&pi);
    QZ_INJPLAY_OpenParams_t po{};
    po.u16SizeofStructure = sizeof po;
    QZ_INJPLAY_Open(&po, &_stSourceHandle.hInjplay);
    QZ_DISPLAY_ConnectWindowInput(_stSourceHandle.hVideo, _stSourceHandle.hWin);
    return 1;
}

QZ_U32 InjPlayPlay(QZ_DEMO_SOURCE_InjplayParam_t* p) {
    show_at(&p->stOutputRect);
    // This flow does not call start_chain: it describes the two streams to the injplay module and
    // starts that instead. The descriptions are set before the start.
    QZ_INJPLAY_VideoCodecData_t vcd{};
    vcd.eCodec = p->u32VideoCodec;
    vcd.u16Pid = static_cast<QZ_U16>(p->u32VideoPid);
    vcd.u8PacketSize = 188;
    QZ_INJPLAY_SetVideoCodecData(_stSourceHandle.hInjplay, &vcd);
    QZ_INJPLAY_AudioCodecData_t acd{};
    acd.eCodec = p->u32AudioCodec;
    acd.u16Pid = static_cast<QZ_U16>(p->u32AudioPid);
    acd.u8PacketSize = 188;
    QZ_INJPLAY_SetAudioCodecData(_stSourceHandle.hInjplay, &acd);
    QZ_INJPLAY_Start(_stSourceHandle.hInjplay);
    QZ_DISPLAY_SetWindowZOrder(_stSourceHandle.hWin, 0);
    QZ_DISPLAY_DisableWindowMute(_stSourceHandle.hWin, 1);
    return feed(Sink{injplay_query, injplay_complete});
}

QZ_U32 InjPlayStop(QZ_DEMO_SOURCE_InjplayParam_t*) {
    // There is no stop_chain here because InjPlayPlay started none of its parts itself.
    hide_window();
    QZ_INJPLAY_Stop(_stSourceHandle.hInjplay);
    return 1;
}

QZ_U32 InjPlayDeInitEnv(QZ_DEMO_SOURCE_InjplayParam_t*) {
    QZ_DISPLAY_DisconnectWindowInput(_stSourceHandle.hWin);
    close_chain();
    QZ_AOUT_Close(_stSourceHandle.hAoutA);
    QZ_AOUT_DeInit();
    QZ_INJECT_DeInit();
    QZ_INJPLAY_Close(_stSourceHandle.hInjplay);
    QZ_INJPLAY_DeInit();
    // The other handles were already reset by close_chain, so only these two are left.
    _stSourceHandle.hAoutA = _stSourceHandle.hInjplay = QZ_INVALID_HANDLE;
    return 1;
}

// ---------------------------------------------------------------- tests and commands

namespace {

// The fixed parameters of the tests.
constexpr QZ_U32 kVideoPid = 0x335, kAudioPid = 0x336, kPcrPid = 0x336, kVideoCodec = 11, kAudioCodec = 2;
constexpr QZ_DISPLAY_Rect_t kOutRect = {0, 0, 3840, 2160};
constexpr QZ_DISPLAY_Rect_t kExtinInRect = {0, 0, 1920, 1080};
// In the order x, y, width, height, as _VMonCallback fills it, this skips the first 20 columns and
// rows and takes 680 by 536 from there.
constexpr QZ_DISPLAY_Rect_t kAtvInRect = {20, 20, 680, 536};
// The time of day the program was built, for the banners.
constexpr const char* kBuildTime = __TIME__;

// Runs the whole life of one source. No step returns early, so the take-down runs even after a
// failed play. The results are joined bitwise, which works because each step returns exactly 0 or
// 1.
QZ_U32 run_extin(QZ_U32 type, QZ_U32 index) {
    QZ_DEMO_SOURCE_ExtinParam_t p = {type, index, kExtinInRect, kOutRect};
    QZ_U32 ok = ExtinInitEnv(&p);
    ok &= ExtinPlay(&p);
    sleep(5);
    ok &= ExtinStop(&p);
    ok &= ExtinDeInitEnv(&p);
    return ok;
}

void pass_block(const char* fn, int line) {
    // The escape codes colour the block cyan, red in fail_block; the reset comes at the end of the
    // second line, so the two must be printed together.
    std::printf("\033[1;36m<<<[QZ DEMO PASS]: %s[%d] \n", fn, line);
    std::printf("[QZ DEMO PASS END]\n\033[0m");
}

void fail_block(const char* fn, int line, const char* what) {
    std::printf("\033[1;31m[QZ DEMO ERR ]: %s[%d]: %s return FALSE,return = 0!!\n", fn, line, what);
    std::printf("[QZ DEMO ERR END]\n\033[0m");
}

// Has to be a macro so that the blocks name the calling command. It evaluates its condition once
// and returns on both ways, so nothing after it would run.
#define SRC_COMMAND(ok, what)                              \
    do {                                                   \
        if (ok) {                                          \
            pass_block(__FUNCTION__, __LINE__);            \
            return 1;                                      \
        }                                                  \
        fail_block(__FUNCTION__, __LINE__, what);          \
        return 0;                                          \
    } while (0)

}  // namespace

// Needs SourceCommonInit to have run. A failing type does not stop the others; it only makes the
// joined result 0.
QZ_U32 TestExtin(void) {
    QZ_U32 ok = 1;
    for (QZ_U32 type = 0; type <= 3; ++type) {
        SRC_LINE("Extin SrcIdx:%d\n", type);
        ok &= run_extin(type, 0);
    }
    return ok;
}

QZ_U32 TestAtv(QZ_U32 u32Frequency) {
    SRC_LINE("Atv Freq %d\n", u32Frequency);
    QZ_DEMO_SOURCE_AtvParam_t p = {u32Frequency, kAtvInRect, kOutRect};
    QZ_U32 ok = AtvInitEnv(&p);
    ok &= AtvPlay(&p);
    // The 30 seconds are for watching the picture, and pass after a failed play too, since the
    // result is looked at only at the end.
    sleep(30);
    ok &= AtvStop(&p);
    ok &= AtvDeInitEnv(&p);
    return ok;
}

QZ_U32 TestDtv(QZ_U32 u32Frequency, QZ_U32 u32TunerMode) {
    SRC_LINE("[%s]Dtv Ts 8185.TS\n", kBuildTime);
    QZ_DEMO_SOURCE_DtvParam_t p = {kAudioPid, kVideoPid, kPcrPid, u32Frequency, u32TunerMode, kAudioCodec, kVideoCodec,
                                   kOutRect};
    QZ_U32 ok = DtvInitEnv(&p);
    ok &= DtvPlay(&p);
    sleep(30);
    ok &= DtvStop(&p);
    ok &= DtvDeInitEnv(&p);
    return ok;
}

QZ_U32 TestInject(void) {
    SRC_LINE("[%s]Inject Ts 8185.TS\n", kBuildTime);
    QZ_DEMO_SOURCE_InjectParam_t p = {kAudioPid, kVideoPid, kPcrPid, kAudioCodec, kVideoCodec, kOutRect};
    QZ_U32 ok = InjectInitEnv(&p);
    // Needs no sleep as the broadcast tests do, since this call blocks until the file has played
    // out or was given up.
    ok &= InjectPlay(&p);
    ok &= InjectStop(&p);
    ok &= InjectDeInitEnv(&p);
    return ok;
}

// Works within InjplayCommonInit and InjplayCommonDeinit, and not within the common set-up of the
// other sources.
QZ_U32 TestInjPlay(void) {
    SRC_LINE("[%s]InjPlay 8185.ts\n", kBuildTime);
    QZ_DEMO_SOURCE_InjplayParam_t p = {kVideoPid, kVideoCodec, kAudioPid, kAudioCodec, kOutRect};
    QZ_U32 ok = InjPlayInitEnv(&p);
    ok &= InjPlayPlay(&p);
    ok &= InjPlayStop(&p);
    ok &= InjPlayDeInitEnv(&p);
    return ok;
}

QZ_U32 QZ_DEMO_SCRIPT_SOURCE_CommomInit(void) { SRC_COMMAND(SourceCommonInit(), "SourceCommonInit()"); }

QZ_U32 QZ_DEMO_SCRIPT_SOURCE_CommomDeInit(void) { SRC_COMMAND(SourceCommonDeInit(), "SourceCommonDeInit()"); }

QZ_U32 QZ_DEMO_SCRIPT_SOURCE_Extin(QZ_U32 eSourceType, QZ_U32 u32SourceIndex) {
    SRC_COMMAND(run_extin(eSourceType, u32SourceIndex), "Extin source");
}

QZ_U32 QZ_DEMO_SCRIPT_SOURCE_Atv(QZ_U32 u32Frequency) { SRC_COMMAND(TestAtv(u32Frequency), "TestAtv()"); }

QZ_U32 QZ_DEMO_SCRIPT_SOURCE_Dtv(QZ_U32 u32Frequency, QZ_U32 u32TunerMode) {
    SRC_COMMAND(TestDtv(u32Frequency, u32TunerMode), "TestDtv()");
}

QZ_U32 QZ_DEMO_SCRIPT_SOURCE_Inject(void) { SRC_COMMAND(TestInject(), "TestInject()"); }

QZ_U32 QZ_DEMO_SCRIPT_SOURCE_InjplayCommonInit(void) { SRC_COMMAND(InjplayCommonInit(), "InjplayCommonInit()"); }

QZ_U32 QZ_DEMO_SCRIPT_SOURCE_InjplayCommonDeInit(void) {
    SRC_COMMAND(InjplayCommonDeinit(), "InjplayCommonDeinit()");
}

QZ_U32 QZ_DEMO_SCRIPT_SOURCE_InjPlay(void) { SRC_COMMAND(TestInjPlay(), "TestInjPlay()"); }

// Runs all sources whatever fails on the way and reports one joined result; the printed lines in
// between tell which one it was.
QZ_U32 QZ_DEMO_SCRIPT_SOURCE_All(QZ_U32 u32DtvFrequency, QZ_U32 u32DtvTunerMode, QZ_U32 u32AtvFrequency) {
    QZ_U32 ok = SourceCommonInit();
    ok &= TestExtin();
    msleep(30);
    ok &= TestAtv(u32AtvFrequency);
    msleep(30);
    ok &= TestDtv(u32DtvFrequency, u32DtvTunerMode);
    msleep(30);
    ok &= TestInject();
    // Has to come before InjplayCommonInit, which marks the stored handles invalid without closing
    // them.
    ok &= SourceCommonDeInit();
    msleep(30);
    ok &= InjplayCommonInit();
    ok &= TestInjPlay();
    msleep(30);
    // The second run opens everything anew inside the same common set-up, so it depends on the
    // first one having taken its parts down completely.
    ok &= TestInjPlay();
    ok &= InjplayCommonDeinit();
    SRC_COMMAND(ok, "a source");
}

int DEMO_SOURCE_main(void) {
    // The result is not passed on: the function returns 0 either way, and success or failure shows
    // only in the printed block.
    QZ_DEMO_SCRIPT_SOURCE_All(786000, E_QZ_TUNER_MODE_DVBC, 83250);
    return 0;
}
