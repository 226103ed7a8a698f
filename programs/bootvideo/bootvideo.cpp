// The boot-video player's entry, its start-up threads and its tear-down. Six start-up threads
// bring the QZ modules up side by side with the main thread, ordered by readiness flags; the
// main thread sets up the playback path and then waits for the exit flag.
#include "bootvideo.h"

#include <pthread.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <time.h>
// Android's systemTime on the platform's clocks. It is not taken from libutils: that library
// brings libbacktrace, 7z.so and libbase with it, whose loading before main would delay the
// first picture by a fifteenth.
enum { SYSTEM_TIME_REALTIME = 0, SYSTEM_TIME_MONOTONIC = 1 };
// Gives nanoseconds. The seconds are widened to 64 bits before the multiplication, so a 32-bit
// time_t cannot overflow: 2 s and 5 ns give 2000000005. A clock value other than
// SYSTEM_TIME_REALTIME reads the monotonic clock.
static int64_t systemTime(int clock) {
    struct timespec t;
    clock_gettime(clock == SYSTEM_TIME_REALTIME ? CLOCK_REALTIME : CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

#include "quvane.h"
#include "qz_aout.h"
#include "qz_display.h"
#include "qz_dmx.h"
#include "qz_flash.h"
#include "qz_inject.h"
#include "qz_injplay.h"
#include "qz_si.h"
#include "qz_swdmx.h"
#include "qz_sync.h"
#include "qz_sys.h"
#include "qz_video.h"
#include "qz_vmon.h"
#include "qzprops.h"
#include "qzsim/qzsim.h"

#include "bootvideo_internal.h"

namespace bootvideo {

namespace {

Flags g_flags;
// Filled by the start-up threads and emptied by the tear-down; QZ_INVALID_HANDLE marks an entry
// that holds nothing.
Handles g_handles;
// Which modules are up, so that each is de-initialised once, by whoever comes first.
std::atomic<bool> g_dmx_up{false}, g_video_up{false}, g_vmon_up{false}, g_display_up{false}, g_aout_up{false},
    g_sync_up{false}, g_si_up{false}, g_swdmx_up{false}, g_inject_up{false}, g_injplay_up{false};
// PID slots of the two decoder paths.
std::atomic<uint16_t> g_pid[2][2];
std::atomic<uint32_t> g_pid_value[2];

constexpr const char* kResolution4k[] = {"HDMITX_RES_4K2Kp_30Hz", "HDMITX_RES_4K2Kp_25Hz", "DACOUT_4K2KP_30",
                                         "DACOUT_4K2kP_25",       "DACOUT_4K2KP_60",       "HDMITX_RES_4K2Kp_60Hz"};

// The DMX Init retry gives up after this long.
constexpr uint64_t kDmxInitBoundMs = 5000;

// Clears a parameter structure and copies the size over its first two bytes, so with a nonzero
// size R must begin with a 16-bit size field. R must also be plain data that memset may fill. A
// size of 0 leaves the whole structure zero.
template <class R>
R zeroed(uint16_t size) {
    R r;
    std::memset(&r, 0, sizeof r);
    std::memcpy(&r, &size, sizeof size);
    return r;
}

}  // namespace

Flags& flags() { return g_flags; }
Handles& handles() { return g_handles; }

// One lock and condition for every flag: a raise wakes each wait, which then looks at its own
// flag and the exit flag.
std::mutex& flag_mu() {
    // Allocated on first use and never freed, so the lock outlives static destruction and a thread
    // still running at process exit can go on using it.
    static auto* m = new std::mutex;
    return *m;
}
std::condition_variable& flag_cv() {
    static auto* c = new std::condition_variable;
    return *c;
}

// The store is made under the lock because a waiter tests its flag and goes to sleep without
// giving up the lock in between; a raise outside it could fall into that gap and its wake-up be
// lost. The notify follows the unlock, so that woken threads do not block on it at once.
void raise(std::atomic<uint8_t>& flag) {
    {
        std::lock_guard<std::mutex> g(flag_mu());
        flag.store(1);
    }
    flag_cv().notify_all();
}

// True means the caller's own flag is up, even if exit is up as well. False means that exit alone
// ended the wait, which lets the caller skip the step that needed the flag.
bool wait_flag(std::atomic<uint8_t>& flag) {
    std::unique_lock<std::mutex> g(flag_mu());
    flag_cv().wait(g, [&flag] { return flag.load() || g_flags.exit.load(); });
    return flag.load() != 0;
}

// Puts the shared state back to its start so that DEMO_BOOTVIDEO_main can run more than once in a
// process. It must come before the start-up threads are created, because they write the same
// handles and module flags.
void reset_state() {
    std::lock_guard<std::mutex> g(flag_mu());
    for (auto* f : {&g_flags.exit, &g_flags.dmx_ready, &g_flags.video_ready, &g_flags.inject_ready,
                    &g_flags.inject_failed, &g_flags.decode_error, &g_flags.played, &g_flags.start_failed,
                    &g_flags.first_frame, &g_flags.end_asked})
        f->store(0);
    g_handles.display = g_handles.window = QZ_INVALID_HANDLE;
    for (int i = 0; i < 2; ++i) {
        g_handles.video[i] = g_handles.vmon[i] = g_handles.filter[i] = g_handles.audio[i] = QZ_INVALID_HANDLE;
        g_pid[i][0] = g_pid[i][1] = 0x1FFF;
        g_pid_value[i] = 0;
    }
    for (auto& a : g_handles.aout) a = QZ_INVALID_HANDLE;
    g_handles.audio_filter = QZ_INVALID_HANDLE;
    // The decoder paths are 0 and 1, so 2 stands for no current decoder; video_close tests for a
    // path below 2 before it indexes the handle arrays.
    g_handles.cur_dec = 2;
    for (auto* u : {&g_dmx_up, &g_video_up, &g_vmon_up, &g_display_up, &g_aout_up, &g_sync_up, &g_si_up, &g_swdmx_up,
                    &g_inject_up, &g_injplay_up})
        u->store(false);
    mbx_reset();
    inject_reset();
}

// Milliseconds since boot: clock 0 (wall time) in milliseconds does not fit the stamps.
int now_ms() { return static_cast<int>(systemTime(SYSTEM_TIME_MONOTONIC) / 1000000); }
long long now_ns() { return static_cast<long long>(systemTime(SYSTEM_TIME_MONOTONIC)); }

// The step name and the line are passed in by the caller, so the printed number is that of the
// reporting step and not of this function.
void verdict(int line, const char* step, bool pass) {
    std::printf("[AUTO_TEST][qz_demo_bootvideo][%d][%s]auto test %s\n", line, step, pass ? "pass" : "fail");
}

void write_line(const char* text) { std::printf("%s\n", text); }

// A null name gives false. The match is case-sensitive and may lie anywhere in the name, not just
// at its end.
bool is_ts_name(const char* name) { return name && std::strstr(name, ".ts") != nullptr; }

// The limits rise from test to test, so their order matters: timing 4 gives 1280 by 720, 12 gives
// 1920 by 1080, and 13 or more gives 3840 by 2160. When the timing could not be read the number is
// ignored and 1920 by 1080 is used.
void window_for_timing(bool readable, uint32_t timing, uint32_t* w, uint32_t* h) {
    if (!readable) *w = 1920, *h = 1080;
    else if (timing <= 1) *w = 720, *h = 480;
    else if (timing <= 3) *w = 720, *h = 576;
    else if (timing <= 5) *w = 1280, *h = 720;
    else if (timing <= 12) *w = 1920, *h = 1080;
    else *w = 3840, *h = 2160;
}

// A null or empty resolution gives false, and so does an exact, case-sensitive match with a name
// in kResolution4k; another name gives true. The case counts, as the table itself mixes 4K2KP and
// 4K2kP.
bool opens_output5(const char* resolution) {
    if (!resolution || !*resolution) return false;
    for (const char* k : kResolution4k)
        if (std::strcmp(resolution, k) == 0) return false;
    return true;
}

// Only the first character is looked at, so "0" mutes and "1" does not. A failed read or an empty
// value leaves the sound on.
bool user_mute(bool read_ok, const char* music) { return read_ok && music && music[0] == '0'; }

// ------------------------------------------------------------ de-initialisation routines
void dmx_deinit() {
    // The exchange reads and clears the flag in one step, so of two callers just one goes on to
    // the de-initialisation. The other routines below use the same guard, and it also skips a
    // module whose Init never succeeded.
    if (!g_dmx_up.exchange(false)) return;
    QZ_RESULT r = QZ_DMX_DeInit();
    if (r != QZ_OK)
        std::printf("\033[31m Error 0x%x: %s(%d) failed to QZ_DMX_DeInit(...)!\033[m\n", r, "_QZ_DEMO_BOOTVIDEO_DmxDeInit",
                    __LINE__);
}

// Takes things down from the inside out: the window's input, the window, the display, then the
// module. The handles are swapped out first, so a window_front call that comes later finds no
// window and does nothing.
void display_deinit() {
    if (!g_display_up.exchange(false)) return;
    QZ_HANDLE w = g_handles.window.exchange(QZ_INVALID_HANDLE), d = g_handles.display.exchange(QZ_INVALID_HANDLE);
    if (w != QZ_INVALID_HANDLE) {
        QZ_DISPLAY_DisconnectWindowInput(w);
        QZ_DISPLAY_CloseWindowHandle(w);
    }
    if (d != QZ_INVALID_HANDLE) QZ_DISPLAY_Close(d);
    QZ_DISPLAY_DeInit();
}

// Closes the outputs that were opened and then the module. A failed close returns early, so the
// module is not de-initialised while an output is still open.
void aout_deinit() {
    if (!g_aout_up.exchange(false)) return;
    for (auto& slot : g_handles.aout) {
        QZ_HANDLE h = slot.load();
        if (h == QZ_INVALID_HANDLE) continue;
        QZ_RESULT r = QZ_AOUT_Close(h);
        if (r != QZ_OK) {
            std::printf("\033[31m %s(%d)[ERROR] failed to QZ_AOUT_Close(...), err code= %d!\033[m\n",
                        "_QZ_DEMO_BOOTVIDEO_AoutDeInit", __LINE__, r);
            return;
        }
        slot = QZ_INVALID_HANDLE;
    }
    if (QZ_AOUT_DeInit() != QZ_OK) write_line("[ERROR]Aout deinit fail.");
}

void sync_deinit() {
    if (!g_sync_up.exchange(false)) return;
    QZ_RESULT r = QZ_SYNC_DeInit();
    if (r != QZ_OK)
        std::printf("\033[31m Error 0x%x: %s(%d) failed to QZ_SYNC_DeInit(...)!\033[m\n", r,
                    "_QZ_DEMO_BOOTVIDEO_DTVSyncDeInit", __LINE__);
}

void injplay_deinit() {
    if (g_injplay_up.exchange(false)) QZ_INJPLAY_DeInit();
}

// Closes the current decoder path, the monitor before the decoder. A handle is cleared only after
// its close succeeded, so after a failure it is still on record and teardown tries it once more.
// With no current path it only prints and reports a pass.
bool video_close() {
    uint32_t path = g_handles.cur_dec.load();
    if (path < 2) {
        QZ_HANDLE m = g_handles.vmon[path].load();
        if (m != QZ_INVALID_HANDLE) {
            if (QZ_VMON_Close(m) != QZ_OK) {
                std::printf("\033[31m Error: [%s][%d] failed to QZ_VMON_Close(eDecPath = %u)!\033[m\n",
                            "_QZ_DEMO_BOOTVIDEO_Close", __LINE__, path);
                verdict(__LINE__, "_QZ_DEMO_BOOTVIDEO_Close", false);
                return false;
            }
            g_handles.vmon[path] = QZ_INVALID_HANDLE;
        }
        QZ_HANDLE v = g_handles.video[path].load();
        if (v != QZ_INVALID_HANDLE) {
            if (QZ_VIDEO_Close(v) != QZ_OK) {
                std::printf("\033[31m Error: [%s][%d] failed to QZ_VIDEO_Close(eDecPath = %u)!\033[m\n",
                            "_QZ_DEMO_BOOTVIDEO_Close", __LINE__, path);
                verdict(__LINE__, "_QZ_DEMO_BOOTVIDEO_Close", false);
                return false;
            }
            g_handles.video[path] = QZ_INVALID_HANDLE;
        }
    }
    g_handles.cur_dec = 2;
    std::printf("[%s][%d] geCurDecID = E_QZ_VIDEO_DECODER_NUM\n", "_QZ_DEMO_BOOTVIDEO_Close", __LINE__);
    verdict(__LINE__, "_QZ_DEMO_BOOTVIDEO_Close", true);
    return true;
}

// The monitor module goes down before the video module, the reverse of the order in which
// Thread_QzVideo brings them up. A video module that is not up counts as success.
bool video_deinit() {
    if (g_vmon_up.exchange(false)) QZ_VMON_DeInit();
    if (!g_video_up.exchange(false)) return true;
    QZ_RESULT r = QZ_VIDEO_DeInit();
    verdict(__LINE__, "_QZ_DEMO_BOOTVIDEO_DeInit", r == QZ_OK);
    return r == QZ_OK;
}

// Puts both slots of a path back to 0x1FFF, the value reset_state gives them. A path of 2 or more
// is ignored, so the no-decoder value of cur_dec cannot index past the arrays.
void reset_pids(uint32_t path) {
    if (path >= 2) return;
    g_pid[path][0] = g_pid[path][1] = 0x1FFF;
    g_pid_value[path] = 0;
}

// Returns at once when none of the three modules is up, as after a play that is not a transport
// stream. QZ_INJPLAY is not touched here: injplay_deinit takes it down, and teardown calls that
// next.
bool inject_deinit() {
    if (!g_si_up.load() && !g_swdmx_up.load() && !g_inject_up.load()) return true;
    std::printf("test QZ_SI_DeInit time %lld \n", now_ns());
    if (g_si_up.exchange(false)) {
        QZ_RESULT r = QZ_SI_DeInit();
        if (r != QZ_OK) {
            std::printf("Error 0x%x: %s(%d) failed to execute QZ_SI_DeInit()!\n", r, "_QZ_DEMO_BOOTVIDEO_InjectDeinit",
                        __LINE__);
            return false;
        }
    }
    if (g_swdmx_up.exchange(false)) {
        QZ_RESULT r = QZ_SWDMX_DeInit();
        if (r != QZ_OK) {
            std::printf("Error 0x%x: %s(%d) failed to execute QZ_SWDMX_DeInit()!\n", r,
                        "_QZ_DEMO_BOOTVIDEO_InjectDeinit", __LINE__);
            return false;
        }
    }
    std::printf("test QZ_INJECT_DeInit time %lld \n", now_ns());
    if (g_inject_up.exchange(false)) {
        QZ_RESULT r = QZ_INJECT_DeInit();
        if (r != QZ_OK) {
            std::printf("Error 0x%x: %s(%d) failed to execute QZ_INJECT_DeInit()!\n", r,
                        "_QZ_DEMO_BOOTVIDEO_InjectDeinit", __LINE__);
            return false;
        }
    }
    std::printf("test QZ_INJPLAY_DeInit time %lld \n", now_ns());
    return true;
}

// Bringing the window to the front lifts its mute first and then gives it Z order 0; sending it
// back only sets Z order 1 and leaves the mute as it is. Without a window there is nothing to do.
void window_front(bool front) {
    QZ_HANDLE w = g_handles.window.load();
    if (w == QZ_INVALID_HANDLE) return;
    if (front) QZ_DISPLAY_DisableWindowMute(w, 1);
    QZ_DISPLAY_SetWindowZOrder(w, front ? 0 : 1);
}

// Both path and i must be 0 or 1, the bounds of g_pid.
uint16_t pid_slot(uint32_t path, int i) { return g_pid[path][i].load(); }

}  // namespace bootvideo

using namespace bootvideo;

// ------------------------------------------------------------ start-up threads
void* Thread_QzDmx(void*) {
    auto init = zeroed<QZ_DMX_InitParams_t>(sizeof(QZ_DMX_InitParams_t));
    // The deadline is fixed before the first try. With a pause of 10 ms between tries, 5000 ms
    // leaves room for about 500 of them, and at least one try is made even when exit is already
    // up.
    const uint64_t until = qzsim::now_ms() + kDmxInitBoundMs;
    QZ_RESULT r;
    while ((r = QZ_DMX_Init(&init)) != QZ_OK) {
        if (qzsim::now_ms() >= until || g_flags.exit.load()) {
            // A demultiplexer that does not come up within the bound ends the playback.
            std::printf("\033[31m Error 0x%x: %s(%d) failed to QZ_DMX_Init(...)!\033[m\n", r,
                        "_QZ_DEMO_BOOTVIDEO_DmxInit", __LINE__);
            verdict(__LINE__, "_QZ_DEMO_BOOTVIDEO_DmxInit", false);
            // start_failed makes the program return 0, and dmx_ready and exit release the threads
            // that wait, so that teardown can join them.
            raise(g_flags.start_failed);
            raise(g_flags.dmx_ready);
            raise(g_flags.exit);
            return nullptr;
        }
        qzsim::sleep_ms(10);
    }
    g_dmx_up = true;
    QZ_DMX_PathSet_t live{};
    live.u32Value = 0;
    live.u8Value1 = 0;
    live.u8Value2 = 1;
    live.u8Value3 = 1;
    bool ok = true;
    if ((r = QZ_DMX_PathRegister(0x101000, &live)) != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to call QZ_DMX_PathRegister()!!!\n", r, "_QZ_DEMO_BOOTVIDEO_DmxInit",
                    __LINE__);
        ok = false;
    } else if ((r = QZ_DMX_PathSwitch(0x101000)) != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to call QZ_DMX_PathSwitch()!!!\n", r, "_QZ_DEMO_BOOTVIDEO_DmxInit",
                    __LINE__);
        ok = false;
    } else {
        // Raised as soon as the switch succeeds, so the video thread can start its monitor while
        // the second path is still being registered. If that registration fails, the playback is
        // still ended below.
        raise(g_flags.dmx_ready);
        if ((r = QZ_DMX_PathRegister(0x11018, nullptr)) != QZ_OK) {
            std::printf("Error 0x%x: %s(%d) failed to call QZ_DMX_PathRegister()!!!\n", r,
                        "_QZ_DEMO_BOOTVIDEO_DmxInit", __LINE__);
            ok = false;
        }
    }
    if (!ok) {
        verdict(__LINE__, "_QZ_DEMO_BOOTVIDEO_DmxInit", false);
        raise(g_flags.start_failed);
        // This may be the second raise of the flag, which changes nothing: it stores 1 again and
        // wakes the waiters, who look at their flags once more.
        raise(g_flags.dmx_ready);
        raise(g_flags.exit);
    }
    return nullptr;
}

namespace {

// Thread_QzVideo registers this for stream type 3. It brings the window forward once the monitor
// reports the start.
QZ_U32 on_video_on(QZ_HANDLE, QZ_U32 events, void*) {
    if (events & QZ_VMON_EVENT_START_DONE) {
        write_line("[VIDEO Notify]Yes, Get E_QZ_VMON_CALLBACK_EVENT_VIDEO_ON Notify! ");
        window_front(true);
        std::printf("_QZ_DEMO_BOOTVIDEO_QuvaneSetDisplay finish %d \n", now_ms());
    }
    return 1;
}

// Records the error, which makes DEMO_BOOTVIDEO_main return 0 even if the file played on to its
// end. Exit is not raised here, so this callback does not itself end the playback.
QZ_U32 on_decode_error(QZ_HANDLE, QZ_U32 events, void*) {
    if (events & QZ_VIDEO_EVENT_DECODE_ERROR) {
        write_line("[VIDEO Notify]Yes, Get E_QZ_VIDEO_CALLBACK_EVENT_DECODE_ERROR Notify! ");
        raise(g_flags.decode_error);
    }
    return 1;
}

}  // namespace

// Brings up the video module, then the monitor module, then opens decoder path 0 with its monitor.
// The up flags and handles are recorded step by step, so a failure halfway leaves teardown an
// exact list of what to close. Whatever failed, the end is the same: start_failed and exit.
void* Thread_QzVideo(void*) {
    for (int i = 0; i < 2; ++i) {
        g_handles.video[i] = g_handles.vmon[i] = g_handles.filter[i] = QZ_INVALID_HANDLE;
        reset_pids(i);
    }
    // Type 1 is used for a name with .ts in it and 3 for the others. The same number later decides
    // whether the callbacks are registered.
    const uint32_t stream_type = is_ts_name(play_name()) ? 1 : 3;
    write_line("start QZ_VIDEO_Init");
    auto vinit = zeroed<QZ_VIDEO_InitParams_t>(sizeof(QZ_VIDEO_InitParams_t));
    QZ_RESULT r = QZ_VIDEO_Init(&vinit);
    bool ok = r == QZ_OK;
    if (!ok) {
        std::printf("\033[31m Error 0x%x: failed to QZ_VIDEO_Init(...)!\033[m\n", r);
    } else {
        g_video_up = true;
        // The monitor's Init is held back until the demultiplexer is ready, while the video Init
        // above runs alongside it. The wait also ends on exit, so a demultiplexer that failed
        // cannot hold this thread.
        wait_flag(g_flags.dmx_ready);
        write_line("start QZ_VMON_Init");
        auto minit = zeroed<QZ_VMON_InitParams_t>(sizeof(QZ_VMON_InitParams_t));
        if ((r = QZ_VMON_Init(&minit)) != QZ_OK) {
            std::printf("\033[31m Error 0x%x: failed to QZ_VMON_Init(...)!\033[m\n", r);
            ok = false;
        } else {
            g_vmon_up = true;
        }
    }
    if (!ok) {
        verdict(__LINE__, "_QZ_DEMO_BOOTVIDEO_Init", false);
    } else {
        bool open_ok = false;
        QZ_VIDEO_PlayerAttr_t attr{};
        attr.u16Size = 12;
        attr.u8DecoderPath = 0;
        attr.eStreamType = stream_type;
        QZ_HANDLE h = QZ_INVALID_HANDLE;
        if ((r = QZ_VIDEO_Open(&attr, &h)) != QZ_OK) {
            std::printf("\033[31m Error 0x%x: [%s][%d] failed to QZ_VIDEO_Open(%d)!\033[m\n", r, "_QZ_DEMO_BOOTVIDEO_Open",
                        __LINE__, 0);
        } else {
            // The handle is stored before video_ready is raised, because Thread_QzDisplay reads it
            // as soon as it wakes. The raise does not wait for the monitor, so the window can be
            // connected while the monitor is still being opened.
            g_handles.video[0] = h;
            raise(g_flags.video_ready);
            std::printf("[%s][%d] eDecPath:%d  Handle:%d\n", "_QZ_DEMO_BOOTVIDEO_Open", __LINE__, 0, static_cast<int>(h));
            QZ_HANDLE m = QZ_INVALID_HANDLE;
            if ((r = QZ_VMON_Open(0, &m)) != QZ_OK) {
                std::printf("\033[31m Error 0x%x: [%s][%d] failed to QZ_VMON_Open(%d)!\033[m\n", r,
                            "_QZ_DEMO_BOOTVIDEO_Open", __LINE__, 0);
            } else {
                g_handles.vmon[0] = m;
                std::printf("pu8StreamType(%u) \n", stream_type);
                // Only the stream that is not .ts gets the callbacks. A failed registration is
                // printed but does not fail the start.
                if (stream_type == 3) {
                    std::printf("pu8StreamType(%u) !\n", stream_type);
                    QZ_VMON_CallbackParams_t mcb{QZ_VMON_EVENT_START_DONE, on_video_on, 0};
                    if ((r = QZ_VMON_RegisterCallback(m, &mcb)) != QZ_OK)
                        std::printf("Error 0x%x: failed to QZ_VMON_RegisterNotify(...)!\n", r);
                    QZ_VIDEO_CallbackParams_t vcb{QZ_VIDEO_EVENT_DECODE_ERROR, on_decode_error, 0};
                    if ((r = QZ_VIDEO_RegisterCallback(h, &vcb)) != QZ_OK)
                        std::printf("Error 0x%x: failed to QZ_VIDEO_RegisterNotify(...)!\n", r);
                }
                // Set only after the monitor is on record. If the monitor's open fails, cur_dec
                // stays 2, video_close skips the path, and the sweep in teardown closes the
                // decoder that was left open.
                g_handles.cur_dec = 0;
                std::printf("[%s][%d] geCurDecID = %d, ghVidDec[*pu8DecPath]  =  0x%x\n", "_QZ_DEMO_BOOTVIDEO_Open",
                            __LINE__, 0, h);
                std::printf("[%s][%d] *pu8MuteType:%d\n", "_QZ_DEMO_BOOTVIDEO_Open", __LINE__, 1);
                QZ_U32 mute_type = 1;
                // A failure here fails the start although both handles are open; they stay
                // recorded for teardown to close.
                if ((r = QZ_VMON_SetAttr(m, 1, &mute_type)) != QZ_OK)
                    std::printf("\033[31m Error 0x%x: [%s][%d] failed to QZ_DEMO_BOOTVIDEO_SetMuteType(%d)!\033[m\n", r,
                                "_QZ_DEMO_BOOTVIDEO_Open", __LINE__, 1);
                else
                    open_ok = true;
            }
        }
        if (open_ok) {
            verdict(__LINE__, "_QZ_DEMO_BOOTVIDEO_Open", true);
            verdict(__LINE__, "_QZ_DEMO_BOOTVIDEO_Init", true);
        } else {
            verdict(__LINE__, "_QZ_DEMO_BOOTVIDEO_Open", false);
            write_line("\033[31m Error: failed to _QZ_DEMO_BOOTVIDEO_Open(...)!\033[m");
            verdict(__LINE__, "_QZ_DEMO_BOOTVIDEO_Init", false);
            ok = false;
        }
    }
    if (!ok) {
        raise(g_flags.start_failed);
        raise(g_flags.exit);
    }
    return nullptr;
}

// Opens the display and its window, then waits for the decoder before it connects the two.
// Failures to open are only printed: this thread raises neither start_failed nor exit, so the
// playback goes on without it.
void* Thread_QzDisplay(void*) {
    write_line("_QZ_DEMO_BOOTVIDEO_DisplayInit ");
    auto init = zeroed<QZ_DISPLAY_InitParams_t>(sizeof(QZ_DISPLAY_InitParams_t));
    QZ_DISPLAY_Init(&init);
    g_display_up = true;
    QZ_HANDLE d = QZ_INVALID_HANDLE, w = QZ_INVALID_HANDLE;
    // The second call runs only if the first fails, and takes the handle of a display that is
    // already open. For the window the order is turned round: an existing one is taken first, and
    // a new one is opened only if there is none.
    if (QZ_DISPLAY_Open(0, &d) != QZ_OK && QZ_DISPLAY_GetDisplayHandle(0, &d) != QZ_OK) {
        write_line("bootvideo display open display handle fail");
    } else {
        g_handles.display = d;
        if (QZ_DISPLAY_GetWindowHandle(0, d, &w) != QZ_OK && QZ_DISPLAY_OpenWindowHandle(0, d, &w) != QZ_OK) {
            write_line("bootvideo open window handle fail");
        } else {
            g_handles.window = w;
            // False means the playback ended before a decoder was opened. The connection is then
            // skipped, and display_deinit closes the window and display already recorded.
            if (wait_flag(g_flags.video_ready)) {
                write_line("QZ_DISPLAY_ConnectWindowInput ");
                QZ_DISPLAY_ConnectWindowInput(g_handles.video[0].load(), w);
                QZ_DISPLAY_EnableWindow(w);
                QZ_DISPLAY_Rect_t rect{0, 0, 1920, 1080};
                QZ_DISPLAY_OutputTiming_t timing{};
                timing.u8Size = 12;
                // If the timing cannot be read, rect keeps its first value of 1920 by 1080, the
                // size window_for_timing also gives for an unreadable timing.
                if (QZ_DISPLAY_GetOutputTiming(d, &timing) == QZ_OK) {
                    uint32_t ww, hh;
                    window_for_timing(true, timing.eTiming, &ww, &hh);
                    rect.u16Width = static_cast<QZ_U16>(ww);
                    rect.u16Height = static_cast<QZ_U16>(hh);
                    std::printf("VideoTiming : %u , width : %u , height : %u \n", timing.eTiming, ww, hh);
                }
                QZ_DISPLAY_UpdateWindowOutputRect(w, &rect);
                write_line("_QZ_DEMO_BOOTVIDEO_DisplayInit finish ");
            }
        }
    }
    return nullptr;
}

namespace {

// The slot picks the output from kAoutOutputs and is also the place where the handle is kept for
// aout_deinit.
void aout_open(int slot, bool mute) {
    const uint32_t output = kAoutOutputs[slot];
    QZ_AOUT_OpenParams_t p{};
    p.eOpenPath = output;
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    QZ_RESULT r = QZ_AOUT_Open(&p, &h);
    if (r != QZ_OK) {
        std::printf("\033[31m %s(%d)[ERROR] failed to QZ_AOUT_Open(...), err code= %d!\033[m\n",
                    "_QZ_DEMO_BOOTVIDEO_AoutOpen", __LINE__, r);
        // An output that will not open may be open already, so its existing handle is asked for;
        // if that fails too, the slot stays invalid and is skipped at the close.
        if (QZ_AOUT_GetHandle(&h, output) != QZ_OK) return;
    }
    g_handles.aout[slot] = h;
    // The mute is set before the volume. If muting fails, the function returns without setting the
    // volume to 64.
    if (mute && (r = QZ_AOUT_SetMute(h, 0, output, 1)) != QZ_OK) {
        std::printf("\033[31m %s(%d)[Warning] failed to QZ_AOUT_SetMute(...), err code= %d!\033[m\n",
                    "_QZ_DEMO_BOOTVIDEO_AoutOpen", __LINE__, r);
        return;
    }
    if ((r = QZ_AOUT_SetVolume(h, output, 64)) != QZ_OK)
        std::printf("\033[31m %s(%d)[Warning] failed to QZ_AOUT_SetVolume(...), err code= %d!\033[m\n",
                    "_QZ_DEMO_BOOTVIDEO_AoutOpen", __LINE__, r);
}

// Reads the variable "music" from the flash environment. A failure at any step gives false, so the
// sound stays on when the setting cannot be read. The handle is closed only if it was opened, and
// the module is de-initialised on each route past a successful Init.
bool read_music_mute() {
    auto init = zeroed<QZ_FLASH_InitParams_t>(sizeof(QZ_FLASH_InitParams_t));
    if (QZ_FLASH_Init(&init) != QZ_OK) {
        write_line("QZ_FLASH_Init fail!!!");
        return false;
    }
    bool mute = false;
    QZ_FLASH_OpenParams_t op{};
    op.u16SizeofStructure = sizeof op;
    op.eFlashType = E_QZ_FLASH_TYPE_EMMC;
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    if (QZ_FLASH_Open(&op, &h) != QZ_OK) {
        std::printf("QZ_FLASH_Open fail");
    } else {
        // The environment block goes on the heap, which spares the thread's stack, and is freed
        // when the branch ends.
        std::vector<QZ_U8> env(QZ_FLASH_ENV_SIZE);
        if (QZ_FLASH_LoadEnv(h, E_QZ_FLASH_TYPE_EMMC, env.data()) != QZ_OK) {
            write_line("QZ_FLASH_LoadEnv fail!!!");
        } else {
            // The value buffer holds the longest value the environment can give.
            char value[QZ_FLASH_ENV_VALUE_MAX + 1] = {0};
            bool ok = QZ_FLASH_GetEnvVar(h, env.data(), "music", value) == QZ_OK;
            mute = user_mute(ok, value);
        }
        QZ_FLASH_Close(h);
    }
    QZ_FLASH_DeInit();
    return mute;
}

}  // namespace

void* Thread_QzAout(void*) {
    auto init = zeroed<QZ_AOUT_InitParams_t>(sizeof(QZ_AOUT_InitParams_t));
    QZ_RESULT r = QZ_AOUT_Init(&init);
    write_line("bootvideo aout init ");
    if (r != QZ_OK) {
        std::printf("\033[31m %s(%d)[ERROR]Aout init fail.\033[m\n", "_QZ_DEMO_BOOTVIDEO_AoutInit", __LINE__);
    } else {
        g_aout_up = true;
        bool mute = read_music_mute();
        std::printf("AudioUserMute %d \n", mute ? 1 : 0);
        // The user's mute applies to the first two outputs only; the third, and the fourth when it
        // is opened, are opened unmuted.
        aout_open(0, mute);
        aout_open(1, mute);
        aout_open(2, false);
        char res[PROP_VALUE_MAX] = {0};
        // With a null default an unset property leaves res empty, and opens_output5 then returns
        // false, so the fourth output stays closed.
        property_get("zorva.resolution", res, nullptr);
        if (opens_output5(res)) aout_open(3, false);
    }
    return nullptr;
}

// A failed Init is printed but raises no flag, so the playback goes on; g_sync_up stays false and
// sync_deinit then has nothing to do.
void* Thread_QzSync(void*) {
    auto init = zeroed<QZ_SYNC_InitParams_t>(sizeof(QZ_SYNC_InitParams_t));
    QZ_RESULT r = QZ_SYNC_Init(&init);
    if (r != QZ_OK) {
        std::printf("\033[31m Error 0x%x: %s(%d) failed to QZ_SYNC_Init(...)!\033[m\n", r,
                    "_QZ_DEMO_BOOTVIDEO_DTVSyncInit", __LINE__);
        verdict(__LINE__, "_QZ_DEMO_BOOTVIDEO_DTVSyncInit", false);
    } else {
        g_sync_up = true;
    }
    return nullptr;
}

void* Thread_QzInject(void*) {
    QZ_RESULT r;
    const char* failed = nullptr;
    QZ_SWDMX_InitParams_t sw{};
    auto si = zeroed<QZ_SI_InitParams_t>(sizeof(QZ_SI_InitParams_t));
    auto inj = zeroed<QZ_INJECT_InitParams_t>(sizeof(QZ_INJECT_InitParams_t));
    auto ip = zeroed<QZ_INJPLAY_InitParams_t>(sizeof(QZ_INJPLAY_InitParams_t));
    // In this chain the comma sets a module's up flag only after its Init succeeded and before the
    // next one is tried. If QZ_INJECT_Init fails, for example, the flags of QZ_SWDMX and QZ_SI are
    // true, failed names QZ_INJECT_Init, and teardown takes down just those two.
    if ((r = QZ_SWDMX_Init(&sw)) != QZ_OK) failed = "QZ_SWDMX_Init";
    else if (g_swdmx_up = true, (r = QZ_SI_Init(&si)) != QZ_OK) failed = "QZ_SI_Init";
    else if (g_si_up = true, (r = QZ_INJECT_Init(&inj)) != QZ_OK) failed = "QZ_INJECT_Init";
    else if (g_inject_up = true, (r = QZ_INJPLAY_Init(&ip)) != QZ_OK) failed = "QZ_INJPLAY_Init";
    else g_injplay_up = true;
    if (failed) {
        std::printf("Error 0x%x: %s(%d) failed to execute %s()!\n", r, "_QZ_DEMO_BOOTVIDEO_InjectInit", __LINE__, failed);
        // The main thread waits for the injection modules: it tears down (what came up) instead.
        raise(g_flags.start_failed);
        raise(g_flags.inject_failed);
        raise(g_flags.exit);
        return nullptr;
    }
    // Raised only with all four modules up, since inject_play in the main thread starts on it.
    raise(g_flags.inject_ready);
    return nullptr;
}

// ------------------------------------------------------------ the program
namespace bootvideo {

namespace {

// Both are set before the first start-up thread is created and not changed while one runs, so the
// threads read them without a lock.
std::string g_name, g_path;
// The start-up threads started and not yet waited for (main thread only).
std::vector<pthread_t> g_startup;

// Only a thread that really started is kept, so the later join never sees an unset pthread_t.
bool start_thread(void* (*entry)(void*)) {
    pthread_t t;
    if (pthread_create(&t, nullptr, entry, nullptr) != 0) return false;
    g_startup.push_back(t);
    return true;
}

// Looks at both paths and at the monitors too, because a start that broke off may have left one
// without the other.
bool video_open() {
    for (int i = 0; i < 2; ++i)
        if (g_handles.video[i].load() != QZ_INVALID_HANDLE || g_handles.vmon[i].load() != QZ_INVALID_HANDLE) return true;
    return false;
}

// Once no start-up thread is inside a module: each module that came up goes down once, in
// one order whatever way the playback ended.
void teardown() {
    write_line("===================bootvideo finish======================= ");
    // The join comes first because the start-up threads write the handles and up flags read below.
    // Exit must be up by now, or a thread still in wait_flag might never end and the join would
    // hang.
    join_startup_threads();
    if (video_open()) video_close();
    // A decoder the start-up left open on another path, or without its monitor.
    for (int i = 0; i < 2; ++i) {
        // The exchange clears each handle as it is taken, so one that video_close has already
        // closed comes out invalid and is not closed twice.
        QZ_HANDLE m = g_handles.vmon[i].exchange(QZ_INVALID_HANDLE), v = g_handles.video[i].exchange(QZ_INVALID_HANDLE);
        if (m != QZ_INVALID_HANDLE) QZ_VMON_Close(m);
        if (v != QZ_INVALID_HANDLE) QZ_VIDEO_Close(v);
    }
    video_deinit();
    inject_deinit();
    injplay_deinit();
    sync_deinit();
    aout_deinit();
    display_deinit();
    dmx_deinit();
}

}  // namespace

// end_asked must go up before exit: the main thread wakes on exit and tests end_asked straight
// away, so in the other order it could miss the request and skip inject_end or quvane_stop.
void end_play() {
    raise(g_flags.end_asked);
    raise(g_flags.exit);
}

// A stopped play gets here twice, once before the stop and once from teardown. Clearing the list
// makes the second call do nothing, as joining the same pthread_t twice is undefined.
void join_startup_threads() {
    for (pthread_t t : g_startup) pthread_join(t, nullptr);
    g_startup.clear();
}

// These pointers hold until the strings are assigned again, which happens at the start of the next
// run.
const char* play_name() { return g_name.c_str(); }
const char* play_path() { return g_path.c_str(); }

}  // namespace bootvideo

// Resets the state, opens the file, starts the threads, then starts the play by one of two routes:
// injection for a .ts name, quvane_setup for the rest. It sleeps until exit is raised and then
// takes everything down in its own thread.
int DEMO_BOOTVIDEO_main(int, char**) {
    reset_state();
    const char* env = std::getenv("BootVideoFile");
    g_name = env ? env : "/data/bootvideo.ts";
    const bool ts = is_ts_name(g_name.c_str());
    std::printf("playFile : %s ,  isTS : %d \n", g_name.c_str(), ts ? 1 : 0);
    std::printf("boovideo main start %d \n", now_ms());
    // The name is a path of the device, set by its start-up system.
    g_path = qz_sim_path(g_name);
    // A "1" left by an earlier run would tell a watcher that this play has ended.
    if (property_set(kFinishedProperty, "0") != 0) write_line("property_set failed ");
    // Only a regular file plays: a FIFO, device or folder would hold the open or the reads.
    std::string why;
    play_file() = qzsim::fopen_regular(g_path, &why);
    // Stays false when the file could not be opened, which makes the result 0 although no flag was
    // raised.
    bool waited = false;
    if (!play_file()) {
        write_line("file open failed, please check file is existed ");
        std::printf("%s\n", why.c_str());  // the path and the reason
    } else {
        // A thread that cannot be created does not stop the loop; the others still start, and all
        // that did are joined in teardown.
        bool set_up = true;
        for (auto entry : {Thread_QzDmx, Thread_QzVideo, Thread_QzDisplay, Thread_QzAout, Thread_QzSync})
            if (!start_thread(entry)) set_up = false;
        // The injection thread is needed only for a transport stream, so another file runs with
        // five start-up threads instead of six.
        if (ts && !start_thread(Thread_QzInject)) set_up = false;
        if (!set_up) {
            std::printf("create thread fail \n");
            raise(g_flags.start_failed);
        }
        auto sys = zeroed<QZ_SYS_InitParams_t>(0);
        QZ_SYS_Init(&sys);
        if (!set_up) {
            // Nothing is played if a thread is missing. Raising exit makes the wait below return
            // at once and releases the threads that did start.
            raise(g_flags.exit);
        } else if (!ts) {
            if (!quvane_setup()) {
                raise(g_flags.start_failed);
                raise(g_flags.exit);
            }
        } else if (wait_flag(g_flags.inject_ready)) {
            inject_play(play_path());
        }
        write_line("waiting for decode done ");
        // Normal end, failure and stop request all come through this one wait, so the tear-down
        // below is the same for each.
        wait_flag(g_flags.exit);
        waited = true;
        if (g_flags.end_asked.load()) {
            // Stopped here rather than in the signal's thread: the start-up threads and the start
            // have ended, and the play's own end may have stopped it already.
            join_startup_threads();
            if (ts) inject_end();
            else quvane_stop();
        }
        mbx_join();
        teardown();
        raise(g_flags.exit);
        QZ_SYS_DeInit();
        ZApp_MediaCodec_Destroy();
    }
    // Set on every route, a file that did not open included, so a watcher of the property is not
    // left waiting.
    if (property_set(kFinishedProperty, "1") != 0) write_line("property_set failed ");
    std::fflush(stdout);
    // 1 tells the starting system the video played to its end; 0 that it did not.
    if (g_flags.decode_error.load() || g_flags.start_failed.load() || !waited) return 0;
    // Reached only without a decode error or failed start. A play that was stopped before played
    // was raised gives 0 here.
    return g_flags.played.load() ? 1 : 0;
}

// Hands the file over through the environment variable that DEMO_BOOTVIDEO_main reads, replacing
// an earlier value. A null file or a failed setenv returns 0, the same result as a video that did
// not play to its end.
int QZ_DEMO_BOOTVIDEO_Test(char* file) {
    if (!file || setenv("BootVideoFile", file, 1) != 0) {
        write_line("setEnv failed ");
        return 0;
    }
    return DEMO_BOOTVIDEO_main(0, nullptr) & 0xFF;
}
