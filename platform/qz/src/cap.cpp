// Model of the capture engine: life cycle, debug level, and captures of a display's composed
// picture into frame buffers of the physical arena.
#include "qz_cap.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstring>
#include <vector>

#include "av_model.h"
#include "display_compose.h"

namespace {

using qzmodel::hx;

struct Capture {
    QZ_CAP_OpenParams_t open{};
    QZ_HANDLE display = QZ_INVALID_HANDLE;
    QZ_HANDLE window = QZ_INVALID_HANDLE;  // ConnectWindow: the window's picture instead
    QZ_CAP_ConnectParams_t area{};
    qzmodel::Registration<QZ_CAP_EventCallback> cb;
    bool started = false;
    std::vector<bool> busy;  // buffers the caller holds
    uint32_t slot = 0;
};

struct State : qzmodel::AvModel<Capture> {
    State() : AvModel(qzsim::Module::CAP, QZ_CAP_DEVICES) {}
};

State& st() {
    static State* s = new State;  // immortal: callback threads may outlive main
    return *s;
}

void dump(bool) {
    std::printf("[CAP] init count %d, debug level %u\n", st().lc.count(), qzsim::debug_level_get(st().module()));
    for (uint32_t i = 0; i < QZ_CAP_DEVICES; ++i)
        if (auto c = st().table.at(i))
            std::printf("[CAP] capture %u %ux%u started %d\n", i, c->open.u16Width, c->open.u16Height, c->started);
}

uint32_t frame_size(const QZ_CAP_OpenParams_t& o) {
    uint32_t bpp = (o.eMemFormat == 1 || o.eMemFormat == 2) ? 4 : 2;
    return static_cast<uint32_t>(o.u16Width) * o.u16Height * bpp;
}
uint32_t stride_of(const QZ_CAP_OpenParams_t& o) {
    uint32_t a = std::max<uint32_t>(o.u16Alignment, 1);
    return (frame_size(o) + a - 1) / a * a;
}

// The picture a capture takes, at its open size: the window's picture, or the display's
// composed picture cropped to the connected rectangle when that is not all zero.
bool picture_of(const Capture& c, std::vector<uint32_t>* out) {
    const QZ_CAP_OpenParams_t& o = c.open;
    if (c.window != QZ_INVALID_HANDLE) return qzsim::display::compose_window(c.window, o.u16Width, o.u16Height, out);
    uint32_t disp = 0;
    if (!qzsim::display::display_index_of(c.display, &disp)) return false;
    const QZ_CAP_ConnectParams_t& a = c.area;
    if (!a.u16Width || !a.u16Height) return qzsim::display::compose(disp, o.u16Width, o.u16Height, out);
    uint32_t ow = 0, oh = 0;
    std::vector<uint32_t> whole;
    if (!qzsim::display::output_size(disp, &ow, &oh) || !qzsim::display::compose(disp, ow, oh, &whole)) return false;
    uint32_t x0 = std::min<uint32_t>(a.u16X, ow - 1), y0 = std::min<uint32_t>(a.u16Y, oh - 1);
    uint32_t cw = std::min<uint32_t>(a.u16Width, ow - x0), ch = std::min<uint32_t>(a.u16Height, oh - y0);
    out->assign(size_t(o.u16Width) * o.u16Height, 0);
    for (uint32_t y = 0; y < o.u16Height; ++y)
        for (uint32_t x = 0; x < o.u16Width; ++x)
            (*out)[size_t(y) * o.u16Width + x] =
                whole[size_t(y0 + y * ch / o.u16Height) * ow + x0 + x * cw / o.u16Width];
    return true;
}

// One frame into the first free buffer, then the data callback (on the capture thread).
void capture_one(QZ_HANDLE h) {
    QZ_RESULT r;
    uint32_t index = 0;
    auto c = st().lookup(h, &r, &index);
    if (!c) return;
    Capture snap;
    int buf = -1;
    {
        std::lock_guard<std::mutex> g(st().mu);
        if (!c->started) return;
        for (size_t i = 0; i < c->busy.size(); ++i)
            if (!c->busy[i]) {
                buf = static_cast<int>(i);
                break;
            }
        if (buf < 0) return;  // every buffer is held: the frame is dropped
        c->busy[buf] = true;
        snap = *c;
    }
    const QZ_CAP_OpenParams_t& o = snap.open;
    std::vector<uint32_t> argb;
    bool ok = picture_of(snap, &argb);
    QZ_PHY pa = o.u32BufferAddr + static_cast<QZ_PHY>(buf) * stride_of(o);
    // Writes stop at the end of the area the capture was opened on, whatever the frame size.
    uint32_t bpp = frame_size(o) / (uint32_t(o.u16Width) * o.u16Height);
    uint32_t row = uint32_t(o.u16Width) * bpp;
    uint64_t room = uint64_t(o.u32BufferAddr) + o.u32BufferSize - pa;
    uint32_t rows = static_cast<uint32_t>(std::min<uint64_t>(o.u16Height, room / row));
    auto* dst = static_cast<uint8_t*>(qzsim::phys_range_to_virt(pa, uint64_t(rows) * row));
    if (ok && dst && rows) {
        if (o.eMemFormat == 1 || o.eMemFormat == 2) {
            for (size_t i = 0; i < size_t(rows) * o.u16Width; ++i) {
                uint32_t p = argb[i];
                dst[4 * i] = static_cast<uint8_t>(p);
                dst[4 * i + 1] = static_cast<uint8_t>(p >> 8);
                dst[4 * i + 2] = static_cast<uint8_t>(p >> 16);
                dst[4 * i + 3] = static_cast<uint8_t>(p >> 24);
            }
        } else {
            std::memset(dst, 0x80, size_t(rows) * row);
        }
    }
    if (snap.cb.fn && (snap.cb.flags & QZ_CAP_EVENT_DATA)) {
        QZ_CAP_FrameInfo_t info{pa, frame_size(o), static_cast<QZ_U16>(buf), 0};
        snap.cb.fn(h, QZ_CAP_EVENT_DATA, &info);
    }
}

}  // namespace

extern "C" {

QZ_RESULT QZ_CAP_Init(const QZ_CAP_InitParams_t* pstInitParams) {
    return st().init(__func__, pstInitParams, sizeof(QZ_CAP_InitParams_t));
}
QZ_RESULT QZ_CAP_DeInit(void) {
    return st().deinit(__func__, [] {
        for (uint32_t i = 0; i < QZ_CAP_DEVICES; ++i) qzsim::quiesce_callbacks(qzsim::Module::CAP, i);
        st().table.clear();
    });
}
QZ_RESULT QZ_CAP_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) { return st().set_debug(__func__, eCmd, u32Value, dump); }

QZ_RESULT QZ_CAP_Open(const QZ_CAP_OpenParams_t* p, QZ_HANDLE* phCap) {
    auto c = std::make_shared<Capture>();
    uint32_t index = p ? p->u8CapIndex : 0;
    bool valid = p && index < QZ_CAP_DEVICES && p->u16Width && p->u16Height && p->u32BufferSize;
    if (valid) {
        c->open = *p;
        uint32_t n = p->u32BufferSize / stride_of(*p);
        valid = n > 0 && qzsim::phys_range_to_virt(p->u32BufferAddr, p->u32BufferSize) != nullptr;
        c->busy.assign(std::min<uint32_t>(n, 16), false);
        c->slot = index;
    }
    return st().open(__func__, qzsim::fmt("%u, 0x%x, %u, %ux%u, %u", index, p ? p->u32BufferAddr : 0,
                                         p ? p->u32BufferSize : 0, p ? p->u16Width : 0, p ? p->u16Height : 0,
                                         p ? p->eMemFormat : 0),
                     valid, index, c, phCap);
}
QZ_RESULT QZ_CAP_Close(QZ_HANDLE hCap) {
    QZ_RESULT r;
    if (auto c = st().lookup(hCap, &r)) {
        std::lock_guard<std::mutex> g(st().mu);
        c->started = false;
    }
    return st().close(__func__, hCap, nullptr);
}
QZ_RESULT QZ_CAP_RegisterCallback(QZ_HANDLE hCap, const QZ_CAP_CallbackParams_t* pstCb) {
    return st().register_callback(__func__, hCap, pstCb);
}
QZ_RESULT QZ_CAP_UnRegisterCallback(QZ_HANDLE hCap, QZ_U32 u32EventFlags) {
    return st().unregister_callback(__func__, hCap, u32EventFlags);
}
QZ_RESULT QZ_CAP_ConnectDisplay(QZ_HANDLE hCap, QZ_HANDLE hDisp, const QZ_CAP_ConnectParams_t* p) {
    return st().with(hCap, __func__, qzsim::fmt("%s, %s", hx(hCap).c_str(), hx(hDisp).c_str()), [&](Capture& c) -> QZ_RESULT {
        uint32_t d;
        if (!qzsim::display::display_index_of(hDisp, &d)) return QZ_ERR_INVALID_HANDLE;
        c.display = hDisp;
        c.window = QZ_INVALID_HANDLE;
        c.area = p ? *p : QZ_CAP_ConnectParams_t{};
        return QZ_OK;
    });
}
QZ_RESULT QZ_CAP_ConnectWindow(QZ_HANDLE hCap, QZ_HANDLE hWin, const QZ_CAP_ConnectParams_t* p) {
    return st().with(hCap, __func__, qzsim::fmt("%s, %s", hx(hCap).c_str(), hx(hWin).c_str()), [&](Capture& c) -> QZ_RESULT {
        uint32_t d;
        qzsim::Module m;
        if (!qzsim::handle_module(hWin, &m) || m != qzsim::Module::DISPLAY || !qzsim::display::display_index_of(hWin, &d))
            return QZ_ERR_INVALID_HANDLE;
        c.display = hWin;
        c.window = hWin;
        c.area = p ? *p : QZ_CAP_ConnectParams_t{};
        return QZ_OK;
    });
}
QZ_RESULT QZ_CAP_Start(QZ_HANDLE hCap) {
    uint32_t slot = 0;
    QZ_RESULT r = st().with(hCap, __func__, hx(hCap), [&](Capture& c) -> QZ_RESULT {
        if (c.display == QZ_INVALID_HANDLE) return QZ_ERR_FAILED;
        c.started = true;
        slot = c.slot;
        return QZ_OK;
    });
    // cap.capture_delay_ms: how long the engine takes for a frame (0: at once).
    uint32_t delay_ms = 0;
    try {
        delay_ms = qzsim::board_value<uint32_t>("/cap/capture_delay_ms");
    } catch (...) {
    }
    if (r == QZ_OK)
        qzsim::post_callback(qzsim::Module::CAP, slot, [hCap, delay_ms] {
            if (delay_ms) std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
            capture_one(hCap);
        });
    return r;
}
QZ_RESULT QZ_CAP_Stop(QZ_HANDLE hCap) {
    uint32_t slot = 0;
    QZ_RESULT r = st().with(hCap, __func__, hx(hCap), [&](Capture& c) -> QZ_RESULT {
        c.started = false;
        slot = c.slot;
        return QZ_OK;
    });
    if (r == QZ_OK) qzsim::quiesce_callbacks(qzsim::Module::CAP, slot);
    return r;
}
QZ_RESULT QZ_CAP_ProcessDone(QZ_HANDLE hCap, QZ_U16 u16BufferIndex) {
    return st().with(hCap, __func__, qzsim::fmt("%s, %u", hx(hCap).c_str(), u16BufferIndex), [&](Capture& c) -> QZ_RESULT {
        if (u16BufferIndex >= c.busy.size()) return QZ_ERR_INVALID_PARAMETER;
        c.busy[u16BufferIndex] = false;
        return QZ_OK;
    });
}

}  // extern "C"
