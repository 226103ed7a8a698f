// Model of the power controller: one object per module class, the LED mode, the callbacks of
// a wake-up, and the RTC (the host clock plus an offset in state/pm-rtc-offset, shared by the
// device's processes). Standby never suspends the host: it waits for the board's wake-up
// ("pm"/"wake") or an enabled RTC match, with RTC waits shortened by "pm"/"time_scale".
#include "qz_pm.h"

#include <sys/time.h>

#include <array>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "basic_module.h"
#include "model_config.h"
#include "state_file.h"

namespace {

using qzsim::Module;

// The table entry carries no state of its own: LED mode, callbacks and RTC match sit in Pm, so all
// handles act on the same values whatever class they were opened for.
struct PmObj {};

// `mu` guards the plain fields and the callback list; the table is also used without it. DeInit
// empties only the callbacks and the table, so the LED values, the match and the last wake-up
// source outlive it.
struct Pm {
    qzmodel::BasicModule basic{Module::PM, sizeof(QZ_PM_InitParams_t), false};
    qzsim::ObjectTable<PmObj> table{Module::PM, QZ_PM_CLASS_COUNT};
    std::mutex mu;
    // Pairs a handle with its function. One handle may stand here several times and is then called
    // once per entry.
    std::vector<std::pair<QZ_HANDLE, QZ_PM_Callback_t>> callbacks;
    QZ_PM_Type_e led_type = E_QZ_PM_TYPE_0;
    QZ_PM_LedMode_e led_mode = E_QZ_PM_LED_0;
    uint32_t led_freq = 0;
    uint32_t match = 0;
    bool match_enabled = false;
    QZ_PM_WakeUpSource_e wake = E_QZ_PM_WAKEUP_NONE;
};

// Built on first use and never deleted, so a thread still running at process exit does not meet a
// destroyed mutex.
Pm& pm() {
    static Pm* m = [] {
        auto* m = new Pm;
        // The power controller tells a caller that it is already up.
        m->basic.answer_repeat_init_with(QZ_HAS_INITED);
        m->basic.trace_record_bytes();
        return m;
    }();
    return *m;
}

QZ_RESULT traced(const char* function, const std::string& args, QZ_RESULT r) {
    qzsim::trace(Module::PM, function, args, r);
    return r;
}

// ---------------------------------------------------------------- RTC
int64_t host_secs() {
    struct timeval tv {};
    gettimeofday(&tv, nullptr);
    return tv.tv_sec;
}

// What to add to the host clock to get the RTC. It is read from the state file on each call, so a
// change made by another process is seen at once.
int64_t rtc_offset() {
    return qzmodel::load_number(qzsim::state_path("pm-rtc-offset"), 0);
}

// Written whole through a temporary file, so another process never reads half of it.
void rtc_offset_set(int64_t off) { qzmodel::save_number(qzsim::state_path("pm-rtc-offset"), off); }

// With the host at 1000 s and an offset of -400 the RTC reads 600. The sum is taken in 64 bits and
// only then cut to the 32 bits the API carries.
uint32_t rtc_now() { return static_cast<uint32_t>(host_secs() + rtc_offset()); }

// How many RTC seconds pass per host second of a wait. A configured 0 becomes 1, because callers
// divide by it.
uint32_t time_scale() {
    uint32_t s = qzmodel::cfg_u32("/pm/time_scale", 1);
    return s ? s : 1;
}

// Sleeps `secs` RTC seconds over the time scale; the RTC advances by all of them.
void rtc_sleep(uint32_t secs) {
    // Read before the sleep, as the target is counted from here. With the RTC at 1000, 60 seconds
    // and a scale of 10, the host sleeps 6000 ms and the RTC must then read 1060.
    uint32_t rtc_before = rtc_now();
    qzsim::sleep_ms(static_cast<uint32_t>(uint64_t(secs) * 1000 / time_scale()));
    // The host clock moved by the shortened wait only, so the offset is computed anew against the
    // host time after the sleep. Without this the RTC in the example would stop at 1006.
    rtc_offset_set(int64_t(rtc_before) + secs - host_secs());
}

QZ_RESULT need_init() { return pm().basic.inited() ? QZ_OK : QZ_ERR_NOT_INITED; }

// Gives the reason a handle is refused. The init check comes first, and a lookup that finds
// nothing without setting an error still ends as an invalid handle.
QZ_RESULT check_handle(QZ_HANDLE h) {
    QZ_RESULT r = need_init();
    if (r != QZ_OK) return r;
    QZ_RESULT err = QZ_OK;
    if (!pm().table.lookup(h, &err)) return err == QZ_OK ? QZ_ERR_INVALID_HANDLE : err;
    return QZ_OK;
}

// The wake-up: the source is kept and every registered callback is called on the PM thread.
void woke(QZ_PM_WakeUpSource_e source) {
    // The list is copied under the lock and posted after it is released: a callback may call QZ_PM
    // functions that take `mu`, which is not recursive. The source is stored before posting, so a
    // callback asking for the wake-up source gets the new one.
    std::vector<std::pair<QZ_HANDLE, QZ_PM_Callback_t>> cbs;
    {
        std::lock_guard<std::mutex> l(pm().mu);
        pm().wake = source;
        cbs = pm().callbacks;
    }
    for (const auto& [h, cb] : cbs) qzsim::post_callback(Module::PM, 0, [h = h, cb = cb, source] { cb(h, source); });
}

// What a standby waits for: the board's wake-up, or the RTC match when it comes first.
QZ_RESULT sleep_until_wake(const char* function) {
    // Blocks the calling thread for the whole standby and returns the init error at once if there
    // is one. The match is copied under the lock and the wait runs without it, so other threads
    // can go on using the module, but a match they set now does not alter a wait already begun.
    QZ_RESULT r = need_init();
    if (r == QZ_OK) {
        uint32_t after_ms = qzmodel::cfg_u32("/pm/wake/after_ms", 500);
        auto source = static_cast<QZ_PM_WakeUpSource_e>(qzmodel::cfg_u32("/pm/wake/source", E_QZ_PM_WAKEUP_IR));
        bool enabled;
        uint32_t match;
        {
            std::lock_guard<std::mutex> l(pm().mu);
            enabled = pm().match_enabled;
            match = pm().match;
        }
        uint32_t now = rtc_now();
        // `match > now` guards the unsigned subtraction and leaves out a match already reached.
        // The match must also beat the board: 2 s ahead at scale 10 is 200 ms, less than the
        // default 500, so the RTC wakes; at scale 1 it is 2000 ms and the board wakes first. On a
        // tie the board wins.
        if (enabled && match > now && uint64_t(match - now) * 1000 / time_scale() < after_ms) {
            rtc_sleep(match - now);
            source = E_QZ_PM_WAKEUP_RTC;
        } else {
            qzsim::sleep_ms(after_ms);
        }
        qzsim::trace(Module::PM, function, qzsim::fmt("woken by %d", static_cast<int>(source)), 0);
        woke(source);
    }
    return r;
}

void dump(bool) {
    Pm& m = pm();
    std::lock_guard<std::mutex> l(m.mu);
    for (uint32_t c = 0; c < QZ_PM_CLASS_COUNT; ++c)
        if (m.table.is_open(c)) m.basic.print_line("class %u: open, references %d", c, m.table.refs(c));
    m.basic.print_line("LED type %d mode %d frequency %u; callbacks %zu; wake-up source %d", m.led_type, m.led_mode,
                       m.led_freq, m.callbacks.size(), m.wake);
}

}  // namespace

QZ_RESULT QZ_PM_Init(const QZ_PM_InitParams_t* pstInitParams) {
    return pm().basic.init(__func__, pstInitParams);
}

QZ_RESULT QZ_PM_DeInit(void) {
    return pm().basic.deinit(__func__, [] {
        // Called before the lock is taken, since a callback in progress may itself need `mu`
        // through a QZ_PM call.
        qzsim::quiesce_callbacks(Module::PM, 0);
        std::lock_guard<std::mutex> l(pm().mu);
        pm().callbacks.clear();
        pm().table.clear();
    });
}

QZ_RESULT QZ_PM_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) {
    return pm().basic.set_debug(__func__, eCmd, u32Value, dump);
}

QZ_RESULT QZ_PM_Open(const QZ_PM_OpenParams_t* pstOpenParams, QZ_HANDLE* phPm) {
    QZ_RESULT r = need_init();
    // Read ahead of the checks only so that the trace can name the class; a null record is traced
    // as class 0 and then refused.
    uint32_t c = pstOpenParams ? pstOpenParams->eModuleClass : 0;
    if (r == QZ_OK && (!phPm || !pstOpenParams || !qzsim::init_record_ok(pstOpenParams, sizeof(QZ_PM_OpenParams_t)) ||
                       c >= QZ_PM_CLASS_COUNT))
        r = QZ_ERR_INVALID_PARAMETER;
    if (r == QZ_OK) r = pm().table.open(c, std::make_shared<PmObj>(), phPm);
    return traced(__func__, qzsim::fmt("class %u", c), r);
}

// Hands out the open object with the lowest class number, as the caller names no class.
QZ_RESULT QZ_PM_GetHandle(QZ_HANDLE* phPm) {
    QZ_RESULT r = need_init();
    if (r == QZ_OK && !phPm) r = QZ_ERR_INVALID_PARAMETER;
    if (r == QZ_OK) {
        // This stands when no class is open. The loop ends at the first successful get, and a
        // failed get moves on to the next class.
        r = QZ_ERR_FAILED;
        for (uint32_t c = 0; c < QZ_PM_CLASS_COUNT && r != QZ_OK; ++c)
            if (pm().table.is_open(c)) r = pm().table.get(c, phPm);
    }
    return traced(__func__, "", r);
}

QZ_RESULT QZ_PM_DupHandle(QZ_HANDLE hPm, QZ_BOOL bStrongRef, QZ_HANDLE* phDup) {
    QZ_RESULT r = check_handle(hPm);
    if (r == QZ_OK) r = phDup ? pm().table.dup(hPm, phDup) : QZ_ERR_INVALID_PARAMETER;
    return traced(__func__, qzsim::fmt("0x%08x, %u", hPm, bStrongRef), r);
}

QZ_RESULT QZ_PM_Close(QZ_HANDLE hPm) {
    QZ_RESULT r = check_handle(hPm);
    if (r == QZ_OK) r = pm().table.close(hPm);
    if (r == QZ_OK) {
        // Only entries registered under this very handle value go; those made through a duplicate
        // stay with the duplicate. A close that failed leaves the list untouched.
        std::lock_guard<std::mutex> l(pm().mu);
        auto& cbs = pm().callbacks;
        std::erase_if(cbs, [hPm](const auto& e) { return e.first == hPm; });
    }
    return traced(__func__, qzsim::fmt("0x%08x", hPm), r);
}

// Adds to the list and never replaces: registering twice under one handle gives two calls per
// wake-up until UnRegisterCallback or Close removes both.
QZ_RESULT QZ_PM_RegisterCallback(QZ_HANDLE hPm, const QZ_PM_CallbackParams_t* pstCallback) {
    QZ_RESULT r = check_handle(hPm);
    if (r == QZ_OK && (!pstCallback || !pstCallback->pfnCallback)) r = QZ_ERR_INVALID_PARAMETER;
    if (r == QZ_OK) {
        std::lock_guard<std::mutex> l(pm().mu);
        pm().callbacks.emplace_back(hPm, pstCallback->pfnCallback);
    }
    return traced(__func__, qzsim::fmt("0x%08x", hPm), r);
}

// The entries are erased first, so that no later wake-up can post them again, and only then are
// callbacks already posted dealt with. The inner scope releases `mu` before quiesce_callbacks, for
// the same reason as in DeInit.
QZ_RESULT QZ_PM_UnRegisterCallback(QZ_HANDLE hPm) {
    QZ_RESULT r = check_handle(hPm);
    if (r == QZ_OK) {
        {
            std::lock_guard<std::mutex> l(pm().mu);
            std::erase_if(pm().callbacks, [hPm](const auto& e) { return e.first == hPm; });
        }
        qzsim::quiesce_callbacks(Module::PM, 0);
    }
    return traced(__func__, qzsim::fmt("0x%08x", hPm), r);
}

// There is one LED state for the module, not one per type: setting a second type replaces the
// first. A structure size of 0 is accepted as well as the exact size, and the frequency is stored
// unchecked.
QZ_RESULT QZ_PM_SetLedMode(QZ_HANDLE hPm, QZ_PM_Type_e eType, QZ_PM_LedMode_e eLedMode, QZ_PM_LedFreq_t stFreq) {
    QZ_RESULT r = check_handle(hPm);
    if (r == QZ_OK && (eType > E_QZ_PM_TYPE_1 || eLedMode > E_QZ_PM_LED_4 ||
                       (stFreq.u16SizeofStructure != 0 && stFreq.u16SizeofStructure != sizeof stFreq)))
        r = QZ_ERR_INVALID_PARAMETER;
    if (r == QZ_OK) {
        std::lock_guard<std::mutex> l(pm().mu);
        pm().led_type = eType;
        pm().led_mode = eLedMode;
        pm().led_freq = stFreq.u32Freq;
    }
    return traced(__func__, qzsim::fmt("0x%08x, %d, %d, %u", hPm, eType, eLedMode, stFreq.u32Freq), r);
}

QZ_RESULT QZ_PM_GetLedMode(QZ_HANDLE hPm, QZ_PM_Type_e* peType, QZ_PM_LedMode_e* peLedMode, QZ_U32* pu32Freq) {
    QZ_RESULT r = check_handle(hPm);
    if (r == QZ_OK && (!peType || !peLedMode || !pu32Freq)) r = QZ_ERR_INVALID_PARAMETER;
    if (r == QZ_OK) {
        std::lock_guard<std::mutex> l(pm().mu);
        *peType = pm().led_type;
        *peLedMode = pm().led_mode;
        *pu32Freq = pm().led_freq;
    }
    return traced(__func__, qzsim::fmt("0x%08x", hPm), r);
}

// The three standby calls behave alike and differ only in the name traced. Each returns after the
// wake-up, not when standby begins.
QZ_RESULT QZ_PM_Standby(void) { return traced(__func__, "", sleep_until_wake("Woke")); }
QZ_RESULT QZ_PM_FastStandby(void) { return traced(__func__, "", sleep_until_wake("Woke")); }
QZ_RESULT QZ_PM_EnterStrMode(void) { return traced(__func__, "", sleep_until_wake("Woke")); }

QZ_RESULT QZ_PM_RtcInit(void) { return traced(__func__, "", need_init()); }

QZ_RESULT QZ_PM_RtcGetTime(QZ_U32* pu32Secs) {
    QZ_RESULT r = need_init();
    if (r == QZ_OK && !pu32Secs) r = QZ_ERR_INVALID_PARAMETER;
    if (r == QZ_OK) *pu32Secs = rtc_now();
    return traced(__func__, "", r);
}

// Stores a difference, not a time: setting 400 while the host reads 1000 writes -600. The host
// clock itself is untouched, and the other processes see the new time through the shared file.
QZ_RESULT QZ_PM_RtcSetTime(QZ_U32 u32Secs) {
    QZ_RESULT r = need_init();
    if (r == QZ_OK) rtc_offset_set(int64_t(u32Secs) - host_secs());
    return traced(__func__, qzsim::fmt("%u", u32Secs), r);
}

QZ_RESULT QZ_PM_RtcGetMatchTime(QZ_U32* pu32Secs) {
    QZ_RESULT r = need_init();
    if (r == QZ_OK && !pu32Secs) r = QZ_ERR_INVALID_PARAMETER;
    if (r == QZ_OK) {
        std::lock_guard<std::mutex> l(pm().mu);
        *pu32Secs = pm().match;
    }
    return traced(__func__, "", r);
}

// An absolute RTC time, not a delay. It has no effect until RtcEnableInterrupt turns it on, and it
// is looked at only when a standby begins.
QZ_RESULT QZ_PM_RtcSetMatchTime(QZ_U32 u32Secs) {
    QZ_RESULT r = need_init();
    if (r == QZ_OK) {
        std::lock_guard<std::mutex> l(pm().mu);
        pm().match = u32Secs;
    }
    return traced(__func__, qzsim::fmt("%u", u32Secs), r);
}

QZ_RESULT QZ_PM_RtcEnableInterrupt(QZ_BOOL bEnable) {
    QZ_RESULT r = need_init();
    if (r == QZ_OK) {
        std::lock_guard<std::mutex> l(pm().mu);
        pm().match_enabled = bEnable != 0;
    }
    return traced(__func__, qzsim::fmt("%u", bEnable), r);
}

// Sleeps for its own duration and ignores both the board's wake-up and the match, so the source is
// always the RTC. The mode is checked and traced but changes nothing in the wait.
QZ_RESULT QZ_PM_RtcWakeUp(QZ_U32 u32SleepSecs, QZ_PM_RtcMode_e eMode) {
    QZ_RESULT r = need_init();
    if (r == QZ_OK && eMode > E_QZ_PM_RTC_MODE_FAST) r = QZ_ERR_INVALID_PARAMETER;
    if (r == QZ_OK) {
        rtc_sleep(u32SleepSecs);
        woke(E_QZ_PM_WAKEUP_RTC);
    }
    return traced(__func__, qzsim::fmt("%u, %d", u32SleepSecs, eMode), r);
}

// Reports the latest wake-up, or E_QZ_PM_WAKEUP_NONE if the process has had none yet. Reading does
// not clear it.
QZ_RESULT QZ_PM_GetWakeUpSource(QZ_PM_WakeUpSource_e* peWakeUpSource) {
    QZ_RESULT r = need_init();
    if (r == QZ_OK && !peWakeUpSource) r = QZ_ERR_INVALID_PARAMETER;
    if (r == QZ_OK) {
        std::lock_guard<std::mutex> l(pm().mu);
        *peWakeUpSource = pm().wake;
    }
    return traced(__func__, "", r);
}
