// Model of the general-purpose pins: one object for all pins; what is set reads back.
#include "qz_gpio.h"

#include <array>
#include <mutex>

#include "basic_module.h"

namespace {

using qzsim::Module;

struct Pin {
    bool output = false;
    bool high = false;
    bool invert = false;
};

struct Pins {};  // the open object; the pin state is the module's and outlives a Close

struct Gpio {
    qzmodel::BasicModule basic{Module::GPIO, sizeof(QZ_GPIO_InitParams_t)};
    qzsim::ObjectTable<Pins> table{Module::GPIO, 1};
    std::mutex mu;
    std::array<Pin, 256> pins{};
};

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
    if (!gpio().basic.inited()) return QZ_ERR_NOT_INITED;
    QZ_RESULT err = QZ_OK;
    if (!gpio().table.lookup(h, &err)) return err == QZ_OK ? QZ_ERR_INVALID_HANDLE : err;
    return QZ_OK;
}

template <class F>
QZ_RESULT with_pin(QZ_HANDLE h, F&& f) {
    QZ_RESULT r = check_handle(h);
    if (r != QZ_OK) return r;
    return f();
}

void dump(bool all) {
    Gpio& g = gpio();
    g.basic.print_line("handle open: %s, references %d", g.table.is_open(0) ? "yes" : "no", g.table.refs(0));
    std::lock_guard<std::mutex> l(g.mu);
    for (size_t i = 0; i < g.pins.size(); ++i) {
        const Pin& p = g.pins[i];
        if (!all && !p.output && !p.high && !p.invert) continue;
        g.basic.print_line("pin %zu: %s, level %s%s", i, p.output ? "output" : "input",
                           p.high ? "high" : "low", p.invert ? ", inverted" : "");
    }
}

}  // namespace

QZ_RESULT QZ_GPIO_Init(const QZ_GPIO_InitParams_t* pstInitParams) {
    return gpio().basic.init(__func__, pstInitParams, [] {
        std::lock_guard<std::mutex> l(gpio().mu);
        gpio().pins.fill(Pin{});
        return QZ_OK;
    });
}

QZ_RESULT QZ_GPIO_DeInit(void) {
    return gpio().basic.deinit(__func__, [] { gpio().table.clear(); });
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
    return traced(__func__, qzsim::fmt("%p", static_cast<void*>(phGpio)), r);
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
    if (r == QZ_OK) r = phDup ? gpio().table.dup(hGpio, phDup) : QZ_ERR_INVALID_PARAMETER;
    return traced(__func__, qzsim::fmt("0x%08x, %u", hGpio, bStrongRef), r);
}

QZ_RESULT QZ_GPIO_Close(QZ_HANDLE hGpio) {
    QZ_RESULT r = check_handle(hGpio);
    if (r == QZ_OK) r = gpio().table.close(hGpio);
    return traced(__func__, qzsim::fmt("0x%08x", hGpio), r);
}

QZ_RESULT QZ_GPIO_SetInvert(QZ_HANDLE hGpio, QZ_U8 u8GpioNum, QZ_BOOL bInvert) {
    QZ_RESULT r = with_pin(hGpio, [&] {
        std::lock_guard<std::mutex> l(gpio().mu);
        gpio().pins[u8GpioNum].invert = bInvert != 0;
        return QZ_OK;
    });
    return traced(__func__, qzsim::fmt("0x%08x, %u, %u", hGpio, u8GpioNum, bInvert), r);
}

QZ_RESULT QZ_GPIO_SetInput(QZ_HANDLE hGpio, QZ_U8 u8GpioNum) {
    QZ_RESULT r = with_pin(hGpio, [&] {
        std::lock_guard<std::mutex> l(gpio().mu);
        gpio().pins[u8GpioNum].output = false;
        return QZ_OK;
    });
    return traced(__func__, qzsim::fmt("0x%08x, %u", hGpio, u8GpioNum), r);
}

QZ_RESULT QZ_GPIO_SetOutput(QZ_HANDLE hGpio, QZ_U8 u8GpioNum, QZ_GPIO_Level_e eLevel) {
    QZ_RESULT r = with_pin(hGpio, [&] {
        if (eLevel != E_QZ_GPIO_LEVEL_LOW && eLevel != E_QZ_GPIO_LEVEL_HIGH) return QZ_ERR_INVALID_PARAMETER;
        std::lock_guard<std::mutex> l(gpio().mu);
        Pin& p = gpio().pins[u8GpioNum];
        p.output = true;
        p.high = eLevel == E_QZ_GPIO_LEVEL_HIGH;
        return QZ_OK;
    });
    return traced(__func__, qzsim::fmt("0x%08x, %u, %d", hGpio, u8GpioNum, static_cast<int>(eLevel)), r);
}

QZ_RESULT QZ_GPIO_GetDirection(QZ_HANDLE hGpio, QZ_U8 u8GpioNum, QZ_U32* pu32Direction) {
    QZ_RESULT r = with_pin(hGpio, [&] {
        if (!pu32Direction) return QZ_ERR_INVALID_PARAMETER;
        std::lock_guard<std::mutex> l(gpio().mu);
        *pu32Direction = gpio().pins[u8GpioNum].output ? 0 : 1;
        return QZ_OK;
    });
    return traced(__func__, qzsim::fmt("0x%08x, %u", hGpio, u8GpioNum), r);
}

QZ_RESULT QZ_GPIO_GetOnOff(QZ_HANDLE hGpio, QZ_U8 u8GpioNum, QZ_U32* pu32OnOff, QZ_U8* pu8Invert) {
    QZ_RESULT r = with_pin(hGpio, [&] {
        if (!pu32OnOff || !pu8Invert) return QZ_ERR_INVALID_PARAMETER;
        std::lock_guard<std::mutex> l(gpio().mu);
        const Pin& p = gpio().pins[u8GpioNum];
        *pu32OnOff = p.high ? 0 : 1;
        *pu8Invert = p.invert ? 1 : 0;
        return QZ_OK;
    });
    return traced(__func__, qzsim::fmt("0x%08x, %u", hGpio, u8GpioNum), r);
}
