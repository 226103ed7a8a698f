// Model of the general-purpose pins: one object for all pins; what is set reads back.
// Inputs follow board.json ("gpio"/"inputs"); an edge on an input whose interrupt is enabled
// calls the registered callback on the GPIO callback thread.
#include "qz_gpio.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "basic_module.h"
#include "timeline.h"

namespace {

using qzsim::Module;

// The defaults describe a plain input, and Init puts all pins back to them. SetInput leaves `high`
// alone, as it counts only while `output` is true.
struct Pin {
    bool output = false;
    bool high = false;  // the logical level an output was set to
    bool invert = false;
};

// How the board drives one input pad: a fixed level, or levels from moments on (repeating every
// repeat_ms when it is not 0) after the Init, or ("from": "interrupt") after each
// EnableInterrupt of the pin, so that a device that answers the arming is there for it
// however late the arming comes.
struct Drive {
    // The level held while an interrupt-driven pad waits for its arming; it is also passed to
    // timeline_at as the fallback.
    bool level = false;
    bool from_interrupt = false;
    bool armed = false;     // enabled since the Init
    uint64_t armed_ms = 0;  // the last EnableInterrupt of the pin
    uint64_t repeat_ms = 0;
    qzmodel::Timeline<bool> timeline;  // (at_ms, level)

    // Gives the raw pad level, before any inversion. The timeline is read relative to its start:
    // with an Init at 1000 ms and now at 1250 ms, an "init" drive is looked up at 250 ms.
    bool pad_at(uint64_t now, uint64_t up_ms) const {
        // Until the pin is armed, armed_ms holds no real moment, so the timeline must not be
        // consulted.
        if (from_interrupt && !armed) return level;
        return qzmodel::timeline_at(timeline, repeat_ms, now - start(up_ms), level);
    }
    // ms from `now` until the pad may change; never while it waits for its arming (which the
    // watch is woken for).
    uint64_t next_change(uint64_t now, uint64_t up_ms) const {
        if (from_interrupt && !armed) return UINT64_MAX;
        return qzmodel::timeline_next(timeline, repeat_ms, now - start(up_ms));
    }
    // armed_ms is renewed by each EnableInterrupt, so enabling the pin again restarts its timeline
    // from the beginning.
    uint64_t start(uint64_t up_ms) const { return from_interrupt ? armed_ms : up_ms; }
};

struct Pins {};  // the open object; the pin state is the module's and outlives a Close

// mu guards the pin, drive, pad, interrupt and callback fields. basic, table and edges are used
// without relying on it, and edges must be stopped with mu free because its thread takes the lock
// on every pass.
struct Gpio {
    qzmodel::BasicModule basic{Module::GPIO, sizeof(QZ_GPIO_InitParams_t)};
    qzsim::ObjectTable<Pins> table{Module::GPIO, 1};
    std::mutex mu;
    // There is one slot for each value of an 8-bit pin number, so the calls below index with
    // u8GpioNum without a range check.
    std::array<Pin, 256> pins{};
    std::array<Drive, 256> drives{};
    std::vector<std::pair<uint32_t, uint8_t>> pads;  // device function -> pad
    uint64_t up_ms = 0;
    // interrupts
    std::bitset<256> enabled;
    std::array<uint8_t, 256> setting{};
    std::bitset<256> last;  // logical level at the last look
    QZ_GPIO_Callback_t cb = nullptr;
    QZ_HANDLE cb_handle = QZ_INVALID_HANDLE;
    qzsim::Worker edges;
};

// The object is created on first use and never destroyed, so no destructor runs at process exit
// while the edge thread may still be using it.
Gpio& gpio() {
    static auto* g = new Gpio;
    return *g;
}

QZ_RESULT traced(const char* function, const std::string& args, QZ_RESULT r) {
    qzsim::trace(Module::GPIO, function, args, r);
    return r;
}

// The module must be up and the handle one of its own.
QZ_RESULT check_handle(QZ_HANDLE h) {
    // This is tested first, so a handle kept across a DeInit reports the missing Init and not a
    // bad handle.
    if (!gpio().basic.inited()) return QZ_ERR_NOT_INITED;
    QZ_RESULT err = QZ_OK;
    // A lookup may fail without giving a reason; that becomes an invalid handle, so a failure
    // never comes back as QZ_OK.
    if (!gpio().table.lookup(h, &err)) return err == QZ_OK ? QZ_ERR_INVALID_HANDLE : err;
    return QZ_OK;
}

// Runs `f` only for a good handle and passes its result on. mu is not held when `f` starts: each
// body locks it for itself, and UnRegisterCallback depends on that because forget_callback takes
// the same non-recursive mutex.
template <class F>
QZ_RESULT with_pin(QZ_HANDLE h, F&& f) {
    QZ_RESULT r = check_handle(h);
    if (r != QZ_OK) return r;
    return f();
}

// Logical level of a pin now (g.mu held).
bool logical_level(const Gpio& g, size_t pin) {
    const Pin& p = g.pins[pin];
    // Inversion applies to inputs only. An output reads back the level it was set to, while an
    // inverted input whose pad is low reads high.
    if (p.output) return p.high;
    return g.drives[pin].pad_at(qzsim::now_ms(), g.up_ms) != p.invert;
}

// false with a message on standard error for a value the board cannot mean.
bool load_board(Gpio& g) {
    // Resetting the drives also disarms them, so after a new Init the interrupt-driven timelines
    // wait for EnableInterrupt again. Without a "gpio" section every pad stays low and no device
    // function is known.
    g.drives.fill(Drive{});
    g.pads.clear();
    const nlohmann::json& b = qzsim::board();
    if (!b.contains("gpio")) return true;
    const nlohmann::json& s = b.at("gpio");
    for (const auto& f : s.value("device_functions", nlohmann::json::array()))
        g.pads.emplace_back(f.at("function").get<uint32_t>(), f.at("pad").get<uint8_t>());
    for (const auto& in : s.value("inputs", nlohmann::json::array())) {
        uint32_t pin = in.at("pin").get<uint32_t>();
        // A larger number has no slot in the arrays, so the entry is passed over without failing
        // the load.
        if (pin > 255) continue;
        Drive& d = g.drives[pin];
        d.level = in.at("level").get<int>() != 0;
        const std::string from = in.at("from").get<std::string>();
        // Any other word fails the load, and Init then returns QZ_ERR_INVALID_PARAMETER.
        if (from != "init" && from != "interrupt") {
            std::fprintf(stderr, "board.json: gpio/inputs (pin %u)/from: \"init\" or \"interrupt\", not \"%s\"\n", pin,
                         from.c_str());
            return false;
        }
        d.from_interrupt = from == "interrupt";
        d.repeat_ms = in.at("repeat_ms").get<uint64_t>();
        qzmodel::timeline_load(d.timeline, in.at("timeline"),
                               [](const nlohmann::json& e) { return e.at("level").get<int>() != 0; });
    }
    return true;
}

// Looks at the enabled input pins whenever one of their pads may change (the board's timeline)
// or a call changes what they read, and reports their edges; sleeps while nothing can change.
void watch_edges(qzsim::Worker& w) {
    Gpio& g = gpio();
    // Zero makes the first pass happen at once after the start.
    uint64_t next = 0;  // ms until a pad may change
    // The cap keeps the cast to 32 bits lossless. A change 90 s away costs one extra look after 60
    // s, which finds nothing and waits for the remaining 30 s. UINT64_MAX means no change is due,
    // so only a wake ends that wait.
    while (next == UINT64_MAX ? w.wait() : w.wait_for(static_cast<uint32_t>(std::min<uint64_t>(next, 60000)))) {
        std::vector<QZ_GPIO_InterruptData_t> fired;
        QZ_GPIO_Callback_t cb;
        QZ_HANDLE h;
        {
            std::lock_guard<std::mutex> l(g.mu);
            // Callback and handle are copied together under the lock, so a registration made
            // during the pass cannot mix the two.
            cb = g.cb;
            h = g.cb_handle;
            // Recomputed on every pass as the minimum over the watched pins; with none enabled it
            // stays at "never".
            next = UINT64_MAX;
            const uint64_t now_ms = qzsim::now_ms();
            for (size_t pin = 0; pin < 256; ++pin) {
                if (!g.enabled[pin] || g.pins[pin].output) continue;
                next = std::min(next, g.drives[pin].next_change(now_ms, g.up_ms));
                bool now = logical_level(g, pin);
                if (now == g.last[pin]) continue;
                // The baseline moves even when the edge is not wanted. A rising-only pin that goes
                // high, low, high therefore reports both rises.
                g.last[pin] = now;
                uint8_t s = g.setting[pin];
                // A setting that is neither rising nor falling reports both edges.
                bool wanted = s == QZ_GPIO_INTERRUPT_RISING ? now : s == QZ_GPIO_INTERRUPT_FALLING ? !now : true;
                if (wanted) fired.push_back({static_cast<QZ_U8>(pin), static_cast<QZ_U8>(now), 0});
            }
        }
        // Edges seen while no callback is registered are dropped, not kept for a later one, since
        // the baseline has already moved.
        if (!cb) continue;
        // Each edge becomes its own callback, with everything captured by value because `fired` is
        // gone by the time it runs. The record handed over is a local copy that lives only for
        // that call.
        for (const QZ_GPIO_InterruptData_t& d : fired)
            qzsim::post_callback(Module::GPIO, 0, [cb, h, d] {
                QZ_GPIO_InterruptData_t data = d;
                cb(h, QZ_GPIO_EVENT_INTERRUPT, &data);
            });
    }
}

// A call changed what a pin reads or which pins are watched: the watch looks at once.
void pins_changed() {
    if (gpio().edges.running()) gpio().edges.wake();
}

// The callback is cleared first, so later passes of the watch find none. quiesce_callbacks then
// runs with mu released, so a callback still under way can call functions that take the lock.
void forget_callback() {
    {
        std::lock_guard<std::mutex> l(gpio().mu);
        gpio().cb = nullptr;
        gpio().cb_handle = QZ_INVALID_HANDLE;
    }
    qzsim::quiesce_callbacks(Module::GPIO, 0);
}

void dump(bool all) {
    Gpio& g = gpio();
    g.basic.print_line("handle open: %s, references %d", g.table.is_open(0) ? "yes" : "no", g.table.refs(0));
    std::lock_guard<std::mutex> l(g.mu);
    g.basic.print_line("callback: %s, interrupts enabled: %zu", g.cb ? "yes" : "no", g.enabled.count());
    for (size_t i = 0; i < g.pins.size(); ++i) {
        const Pin& p = g.pins[i];
        // Unless all pins are asked for, a pin still in its default state with no interrupt is
        // left out.
        if (!all && !p.output && !p.high && !p.invert && !g.enabled[i]) continue;
        g.basic.print_line("pin %zu: %s, level %s%s%s", i, p.output ? "output" : "input",
                           logical_level(g, i) ? "high" : "low", p.invert ? ", inverted" : "",
                           g.enabled[i] ? ", interrupt" : "");
    }
}

}  // namespace

QZ_RESULT QZ_GPIO_Init(const QZ_GPIO_InitParams_t* pstInitParams) {
    return gpio().basic.init(__func__, pstInitParams, [] {
        Gpio& g = gpio();
        std::lock_guard<std::mutex> l(g.mu);
        // `setting` and `last` are not cleared, because EnableInterrupt writes both before a pin
        // is watched.
        g.pins.fill(Pin{});
        g.enabled.reset();
        g.cb = nullptr;
        g.cb_handle = QZ_INVALID_HANDLE;
        // This moment is time zero for all "init" timelines.
        g.up_ms = qzsim::now_ms();
        return load_board(g) ? QZ_OK : QZ_ERR_INVALID_PARAMETER;
    });
}

QZ_RESULT QZ_GPIO_DeInit(void) {
    return gpio().basic.deinit(__func__, [] {
        // The order matters: once the watch has stopped nothing posts new callbacks, so
        // forget_callback deals with the last of them. Done the other way round, a pass already
        // under way could post one afterwards.
        gpio().edges.stop();
        forget_callback();
        {
            std::lock_guard<std::mutex> l(gpio().mu);
            gpio().enabled.reset();
        }
        gpio().table.clear();
    });
}

QZ_RESULT QZ_GPIO_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) {
    return gpio().basic.set_debug(__func__, eCmd, u32Value, dump);
}

QZ_RESULT QZ_GPIO_Open(const QZ_GPIO_OpenParams_t* pstOpenParams, QZ_HANDLE* phGpio) {
    QZ_RESULT r;
    if (!gpio().basic.inited())
        r = QZ_ERR_NOT_INITED;
    else if (!phGpio || !qzsim::init_record_ok(pstOpenParams, sizeof(QZ_GPIO_OpenParams_t)))
        r = QZ_ERR_INVALID_PARAMETER;
    else
        r = gpio().table.open(0, std::make_shared<Pins>(), phGpio);
    return traced(__func__, pstOpenParams ? qzsim::fmt("size=%u", pstOpenParams->u16SizeofStructure) : "NULL", r);
}

QZ_RESULT QZ_GPIO_GetHandle(QZ_HANDLE* phGpio) {
    QZ_RESULT r;
    if (!gpio().basic.inited())
        r = QZ_ERR_NOT_INITED;
    else if (!phGpio)
        r = QZ_ERR_INVALID_PARAMETER;
    else
        r = gpio().table.get(0, phGpio);
    return traced(__func__, "", r);
}

QZ_RESULT QZ_GPIO_DupHandle(QZ_HANDLE hGpio, QZ_BOOL bStrongRef, QZ_HANDLE* phDup) {
    QZ_RESULT r = check_handle(hGpio);
    // bStrongRef appears only in the trace; both kinds of duplicate are made the same way.
    if (r == QZ_OK) r = phDup ? gpio().table.dup(hGpio, phDup) : QZ_ERR_INVALID_PARAMETER;
    return traced(__func__, qzsim::fmt("0x%08x, %u", hGpio, bStrongRef), r);
}

QZ_RESULT QZ_GPIO_Close(QZ_HANDLE hGpio) {
    QZ_RESULT r = check_handle(hGpio);
    std::shared_ptr<Pins> last;
    if (r == QZ_OK) r = gpio().table.close(hGpio, &last);
    // `last` stays null while other references keep the object open, and then callback and
    // interrupts carry on. Pin directions and levels are kept even after the final close, and the
    // edge thread stays running with nothing to watch.
    if (last) {  // the object ends: its callback and interrupts with it
        forget_callback();
        std::lock_guard<std::mutex> l(gpio().mu);
        gpio().enabled.reset();
    }
    return traced(__func__, qzsim::fmt("0x%08x", hGpio), r);
}

QZ_RESULT QZ_GPIO_SetInvert(QZ_HANDLE hGpio, QZ_U8 u8GpioNum, QZ_BOOL bInvert) {
    QZ_RESULT r = with_pin(hGpio, [&] {
        std::lock_guard<std::mutex> l(gpio().mu);
        gpio().pins[u8GpioNum].invert = bInvert != 0;
        return QZ_OK;
    });
    // Inverting an enabled input flips what it reads, so the watch sees an edge and may call back
    // although the pad itself did not move.
    pins_changed();
    return traced(__func__, qzsim::fmt("0x%08x, %u, %u", hGpio, u8GpioNum, bInvert), r);
}

QZ_RESULT QZ_GPIO_SetInput(QZ_HANDLE hGpio, QZ_U8 u8GpioNum) {
    QZ_RESULT r = with_pin(hGpio, [&] {
        std::lock_guard<std::mutex> l(gpio().mu);
        gpio().pins[u8GpioNum].output = false;
        return QZ_OK;
    });
    // As an input the pin reads its board drive again, which may differ from the level last seen.
    pins_changed();
    return traced(__func__, qzsim::fmt("0x%08x, %u", hGpio, u8GpioNum), r);
}

QZ_RESULT QZ_GPIO_SetOutput(QZ_HANDLE hGpio, QZ_U8 u8GpioNum, QZ_GPIO_Level_e eLevel) {
    QZ_RESULT r = with_pin(hGpio, [&] {
        // A caller can pass any integer as the enum, so this is checked before the pin is touched.
        if (eLevel != E_QZ_GPIO_LEVEL_LOW && eLevel != E_QZ_GPIO_LEVEL_HIGH) return QZ_ERR_INVALID_PARAMETER;
        std::lock_guard<std::mutex> l(gpio().mu);
        Pin& p = gpio().pins[u8GpioNum];
        p.output = true;
        p.high = eLevel == E_QZ_GPIO_LEVEL_HIGH;
        return QZ_OK;
    });
    pins_changed();
    return traced(__func__, qzsim::fmt("0x%08x, %u, %d", hGpio, u8GpioNum, static_cast<int>(eLevel)), r);
}

// Writes 0 for an output and 1 for an input.
QZ_RESULT QZ_GPIO_GetDirection(QZ_HANDLE hGpio, QZ_U8 u8GpioNum, QZ_U32* pu32Direction) {
    QZ_RESULT r = with_pin(hGpio, [&] {
        if (!pu32Direction) return QZ_ERR_INVALID_PARAMETER;
        std::lock_guard<std::mutex> l(gpio().mu);
        *pu32Direction = gpio().pins[u8GpioNum].output ? 0 : 1;
        return QZ_OK;
    });
    return traced(__func__, qzsim::fmt("0x%08x, %u", hGpio, u8GpioNum), r);
}

// The level is written the other way round: 0 for logically high, 1 for low. An inverted input
// with a low pad is logically high, so it gives 0 with the invert flag 1.
QZ_RESULT QZ_GPIO_GetOnOff(QZ_HANDLE hGpio, QZ_U8 u8GpioNum, QZ_U32* pu32OnOff, QZ_U8* pu8Invert) {
    QZ_RESULT r = with_pin(hGpio, [&] {
        if (!pu32OnOff || !pu8Invert) return QZ_ERR_INVALID_PARAMETER;
        std::lock_guard<std::mutex> l(gpio().mu);
        *pu32OnOff = logical_level(gpio(), u8GpioNum) ? 0 : 1;
        *pu8Invert = gpio().pins[u8GpioNum].invert ? 1 : 0;
        return QZ_OK;
    });
    return traced(__func__, qzsim::fmt("0x%08x, %u", hGpio, u8GpioNum), r);
}

QZ_RESULT QZ_GPIO_RegisterCallback(QZ_HANDLE hGpio, const QZ_GPIO_CallbackParams_t* pstCallback) {
    QZ_RESULT r = with_pin(hGpio, [&] {
        if (!pstCallback || !pstCallback->pfnCallback) return QZ_ERR_INVALID_PARAMETER;
        std::lock_guard<std::mutex> l(gpio().mu);
        // There is a single callback for all pins; registering again replaces the earlier one
        // together with its handle.
        gpio().cb = pstCallback->pfnCallback;
        gpio().cb_handle = hGpio;
        return QZ_OK;
    });
    return traced(__func__, qzsim::fmt("0x%08x, %s", hGpio, pstCallback ? "record" : "NULL"), r);
}

QZ_RESULT QZ_GPIO_UnRegisterCallback(QZ_HANDLE hGpio) {
    QZ_RESULT r = with_pin(hGpio, [&] {
        forget_callback();
        return QZ_OK;
    });
    return traced(__func__, qzsim::fmt("0x%08x", hGpio), r);
}

QZ_RESULT QZ_GPIO_EnableInterrupt(QZ_HANDLE hGpio, QZ_GPIO_Interrupt_t stInterrupt) {
    QZ_RESULT r = with_pin(hGpio, [&] {
        // A size of 0 is accepted as "not filled in"; any other size must match exactly.
        if (stInterrupt.u16SizeofStructure != 0 && stInterrupt.u16SizeofStructure != sizeof(QZ_GPIO_Interrupt_t))
            return QZ_ERR_INVALID_PARAMETER;
        Gpio& g = gpio();
        {
            std::lock_guard<std::mutex> l(g.mu);
            size_t pin = stInterrupt.u8GpioNum;
            g.enabled[pin] = true;
            g.setting[pin] = stInterrupt.u8Setting;
            g.drives[pin].armed = true;
            g.drives[pin].armed_ms = qzsim::now_ms();
            // Must follow the arming, because the level of an interrupt-driven pad depends on
            // armed_ms. Taking the present level as the baseline means that enabling a pin that is
            // already high reports no edge. All of this shares one lock, so the watch never sees
            // the pin enabled with an old baseline.
            g.last[pin] = logical_level(g, pin);
        }
        // The thread is started by the first enable. Later ones must wake it, since it may be
        // sleeping without a limit and would not notice the new pin's timeline.
        if (!g.edges.running()) g.edges.start("qz-gpio-edges", watch_edges);
        else g.edges.wake();
        return QZ_OK;
    });
    return traced(__func__, qzsim::fmt("0x%08x, {%u, %u, %u}", hGpio, stInterrupt.u16SizeofStructure,
                                       stInterrupt.u8GpioNum, stInterrupt.u8Setting), r);
}

QZ_RESULT QZ_GPIO_DisableInterrupt(QZ_HANDLE hGpio) {
    QZ_RESULT r = with_pin(hGpio, [&] {
        std::lock_guard<std::mutex> l(gpio().mu);
        // Takes no pin number: interrupts of all pins are switched off together. The registered
        // callback stays, and the drives remain armed.
        gpio().enabled.reset();
        return QZ_OK;
    });
    return traced(__func__, qzsim::fmt("0x%08x", hGpio), r);
}

// Needs no handle, only an Init. The first matching entry wins; for an unknown function the result
// is QZ_ERR_INVALID_PARAMETER and the output is left untouched.
QZ_RESULT QZ_GPIO_GetGpioNumByDeviceFunction(QZ_U32 u32DeviceFunction, QZ_U8* pu8GpioNum) {
    QZ_RESULT r = QZ_ERR_INVALID_PARAMETER;
    if (!gpio().basic.inited()) {
        r = QZ_ERR_NOT_INITED;
    } else if (pu8GpioNum) {
        std::lock_guard<std::mutex> l(gpio().mu);
        for (const auto& [fn, pad] : gpio().pads)
            if (fn == u32DeviceFunction) {
                *pu8GpioNum = pad;
                r = QZ_OK;
                break;
            }
    }
    return traced(__func__, qzsim::fmt("%u", u32DeviceFunction), r);
}
