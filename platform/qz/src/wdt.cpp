// Model of the watchdog: while enabled a model thread checks every monitor's deadline; a miss
// is a bite, traced and counted in state/wdt.bites, and the monitor's deadline starts again.
#include "qz_wdt.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "basic_module.h"
#include "state_file.h"

namespace {

using qzsim::Module;

// Keeps a deadline per registered thread id and counts the ones that pass without a heartbeat.
// Enabling starts a detached thread that wakes at an interval set by the board, compares the age
// of the last heartbeats with their timeouts and records misses in a state file and the trace. One
// mutex guards the monitors and both flags, and one condition variable serves to wake the thread
// and to report its end. Init and Open come before the calls that take a handle.
struct Dog {};

struct Monitor {
    uint64_t timeout_ms = 0;
    uint64_t last_ms = 0;
    std::string name;
};

struct WdtModel {
    qzmodel::BasicModule basic{Module::WDT, 0, false};
    qzsim::ObjectTable<Dog> dogs{Module::WDT, 1};
    std::mutex mu;
    std::condition_variable cv;
    std::map<uint32_t, Monitor> monitors;  // by thread id
    bool enabled = false;
    bool thread_running = false;
};

WdtModel& wdt() {
    static auto* m = [] {  // immortal, as every model
        auto* w = new WdtModel;
        w->basic.answer_repeat_init_with(QZ_HAS_INITED);
        return w;
    }();
    return *m;
}

QZ_RESULT traced(const char* fn, const std::string& args, QZ_RESULT r) {
    if (qzsim::trace_enabled()) qzsim::trace(Module::WDT, fn, args, r);
    return r;
}

void count_bite(const std::string& name) {
    const std::string file = qzsim::state_path("wdt.bites");
    qzmodel::save_number(file, qzmodel::load_number(file, 0) + 1);
    if (qzsim::trace_enabled()) qzsim::trace(Module::WDT, "bite", name, QZ_ERR_TIMEOUT);
}

// Runs while the watchdog is enabled.
void watch() {
    qzsim::block_console_signals();
    const auto step = std::chrono::milliseconds(qzsim::board_value<uint64_t>("/wdt/check_interval_ms"));
    std::unique_lock<std::mutex> g(wdt().mu);
    while (wdt().enabled) {
        wdt().cv.wait_for(g, step);
        // The wait also ends early when disable_and_wait signals, and no new check may begin after
        // that.
        if (!wdt().enabled) break;
        uint64_t now = qzsim::now_ms();
        for (auto& [tid, m] : wdt().monitors) {
            // Strictly later than the timeout: with 2000 ms, a heartbeat 2000 ms old passes and
            // one 2001 ms old bites.
            if (now - m.last_ms <= m.timeout_ms) continue;
            // Without this a silent thread would bite at every check instead of at most once per
            // timeout.
            m.last_ms = now;
            std::string name = m.name;
            g.unlock();
            count_bite(name);
            g.lock();
        }
    }
    wdt().thread_running = false;
    wdt().cv.notify_all();
}

// The caller holds mu through g; waiting releases it, which lets watch see the cleared flag and
// leave. The notify cuts its interval short. With no thread running this returns at once.
void disable_and_wait(std::unique_lock<std::mutex>& g) {
    wdt().enabled = false;
    wdt().cv.notify_all();
    wdt().cv.wait(g, [] { return !wdt().thread_running; });
}

QZ_RESULT dog(QZ_HANDLE h) {
    QZ_RESULT r = QZ_OK;
    if (!wdt().basic.inited()) return QZ_ERR_NOT_INITED;
    wdt().dogs.lookup(h, &r);
    return r;
}

}  // namespace

QZ_RESULT QZ_WDT_Init(QZ_VOID) { return wdt().basic.init(__func__, nullptr); }

QZ_RESULT QZ_WDT_DeInit(QZ_VOID) {
    return wdt().basic.deinit(__func__, [] {
        std::unique_lock<std::mutex> g(wdt().mu);
        // The thread walks the monitors, so it has to be gone before they are cleared.
        disable_and_wait(g);
        wdt().monitors.clear();
        g.unlock();
        wdt().dogs.clear();
    });
}

QZ_RESULT QZ_WDT_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) { return wdt().basic.set_debug(__func__, eCmd, u32Value); }

QZ_RESULT QZ_WDT_Open(QZ_HANDLE* out) {
    QZ_RESULT r = !wdt().basic.inited() ? QZ_ERR_NOT_INITED
                  : !out                ? QZ_ERR_INVALID_PARAMETER
                                        : wdt().dogs.open(0, std::make_shared<Dog>(), out);
    return traced(__func__, "", r);
}

QZ_RESULT QZ_WDT_GetHandle(QZ_HANDLE* out) {
    QZ_RESULT r = !wdt().basic.inited() ? QZ_ERR_NOT_INITED : !out ? QZ_ERR_INVALID_PARAMETER : wdt().dogs.get(0, out);
    return traced(__func__, "", r);
}

QZ_RESULT QZ_WDT_Close(QZ_HANDLE h) {
    QZ_RESULT r = wdt().basic.inited() ? QZ_OK : QZ_ERR_NOT_INITED;
    std::shared_ptr<Dog> last;
    if (r == QZ_OK) r = wdt().dogs.close(h, &last);
    // Only a close that hands back the object stops the watching; the monitors stay registered for
    // a later Open and Enable.
    if (r == QZ_OK && last) {
        std::unique_lock<std::mutex> g(wdt().mu);
        disable_and_wait(g);
    }
    return traced(__func__, qzsim::fmt("0x%x", h), r);
}

QZ_RESULT QZ_WDT_InitHeartBeatMonitor(QZ_HANDLE h) {
    QZ_RESULT r = dog(h);
    if (r == QZ_OK) {
        std::lock_guard<std::mutex> g(wdt().mu);
        wdt().monitors.clear();
    }
    return traced(__func__, qzsim::fmt("0x%x", h), r);
}

QZ_RESULT QZ_WDT_AddMonitor(QZ_HANDLE h, const QZ_WDT_Monitor_t* m, QZ_U32 sec) {
    QZ_RESULT r = dog(h);
    if (r == QZ_OK && (!m || sec == 0)) r = QZ_ERR_INVALID_PARAMETER;
    if (r == QZ_OK) {
        std::lock_guard<std::mutex> g(wdt().mu);
        // Adding a thread id again replaces its timeout and name and restarts its deadline.
        Monitor& mon = wdt().monitors[m->u32Tid];
        // Widened before multiplying: 5000000 s is 5000000000 ms, more than 32 bits hold.
        mon.timeout_ms = uint64_t(sec) * 1000;
        mon.last_ms = qzsim::now_ms();
        // The length is bounded because the name may fill acName without a terminator.
        mon.name.assign(m->acName, strnlen(m->acName, sizeof m->acName));
    }
    return traced(__func__, m ? qzsim::fmt("0x%x, %u, %u s", h, m->u32Tid, sec) : "null", r);
}

QZ_RESULT QZ_WDT_SendHeartBeat(QZ_HANDLE h, const QZ_WDT_Monitor_t* m) {
    QZ_RESULT r = dog(h);
    if (r == QZ_OK && !m) r = QZ_ERR_INVALID_PARAMETER;
    if (r == QZ_OK) {
        std::lock_guard<std::mutex> g(wdt().mu);
        auto it = wdt().monitors.find(m->u32Tid);
        // A heartbeat does not register a thread; only the id is matched, not the name.
        if (it == wdt().monitors.end()) r = QZ_ERR_INVALID_PARAMETER;
        else it->second.last_ms = qzsim::now_ms();
    }
    return traced(__func__, m ? qzsim::fmt("0x%x, %u", h, m->u32Tid) : "null", r);
}

QZ_RESULT QZ_WDT_Enable(QZ_HANDLE h, QZ_BOOL on) {
    QZ_RESULT r = dog(h);
    if (r == QZ_OK) {
        std::unique_lock<std::mutex> g(wdt().mu);
        if (!on) {
            disable_and_wait(g);
        } else if (!wdt().enabled) {
            uint64_t now = qzsim::now_ms();
            // Time spent disabled must not count as silence. Enabling while already enabled skips
            // this and leaves the deadlines running.
            for (auto& [tid, m] : wdt().monitors) m.last_ms = now;
            wdt().enabled = true;
            // Set here rather than in watch, so that a disable before the new thread first runs
            // still waits for it.
            wdt().thread_running = true;
            std::thread(watch).detach();
        }
    }
    return traced(__func__, qzsim::fmt("0x%x, %u", h, on), r);
}
