// Model of the capture engine: life cycle, debug level, and captures of a display's composed
// picture into frame buffers of the physical arena.
#include "qz_cap.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <cstring>
#include <vector>

#include "av_model.h"
#include "display_compose.h"
#include "model_config.h"
#include "qzmedia/media.h"

namespace {

using qzmodel::hx;

struct Capture {
    QZ_CAP_OpenParams_t open{};
    QZ_HANDLE display = QZ_INVALID_HANDLE;
    QZ_HANDLE window = QZ_INVALID_HANDLE;  // ConnectWindow: the window's picture instead
    QZ_CAP_ConnectParams_t area{};
    qzmodel::Registration<QZ_CAP_EventCallback> cb;  // the flags registered
    QZ_CAP_EventCallback data_fn = nullptr;          // flag 1
    QZ_CAP_EventCallback event_fn = nullptr;         // flag 2
    bool started = false;
    std::shared_ptr<qzsim::Worker> pacer;  // frames at the open's rate
    // Frames on their way to the callback thread. A late frame still takes the pictures of its
    // own tick's moment; past a few outstanding, ticks are skipped rather than piled up.
    std::shared_ptr<std::atomic<int>> in_flight = std::make_shared<std::atomic<int>>(0);
    bool told_gone = false;  // the source's closing was reported for this start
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

// Format 0 is semi-planar 4:2:0 in a slot of two bytes a pixel (the rest zero), 1 and 2 are
// 32-bit pixels, 3 packed 4:2:2.
uint32_t frame_size(const QZ_CAP_OpenParams_t& o) {
    uint32_t bpp = (o.eMemFormat == 1 || o.eMemFormat == 2) ? 4 : 2;
    return static_cast<uint32_t>(o.u16Width) * o.u16Height * bpp;
}
uint32_t max_rate() { return qzmodel::cfg_u32("/cap/max_rate_x100", 6000); }
// How many ticks a late pacer still gives, and how many frames may wait for the callback thread.
constexpr uint64_t kCatchUpTicks = 4;
constexpr int kOutstandingFrames = 3;

// The picture (0xAARRGGBB) into the slot in the memory format; `rows` of the picture fit.
void write_frame(const std::vector<uint32_t>& argb, uint32_t w, uint32_t h, uint32_t rows, uint32_t fmt,
                 uint8_t* dst, uint64_t room) {
    const auto* src = reinterpret_cast<const uint8_t*>(argb.data());
    if (fmt == 1) {  // the composed pixels are this layout already
        std::memcpy(dst, src, size_t(rows) * w * 4);
        return;
    }
    if (fmt == 2 || fmt == 3) {
        const qzmedia::Format f = fmt == 2 ? qzmedia::Format::RGBA : qzmedia::Format::YUYV;
        const size_t row = size_t(w) * (fmt == 2 ? 4 : 2);
        if (rows == h) {
            qzmedia::convert_bgra(src, w, h, size_t(w) * 4, f, w, h, dst, row);
            return;
        }
        std::vector<uint8_t> tmp(row * h);
        if (qzmedia::convert_bgra(src, w, h, size_t(w) * 4, f, w, h, tmp.data(), row))
            std::memcpy(dst, tmp.data(), row * rows);
        return;
    }
    // Semi-planar: the luma plane, the interleaved chroma plane, then zero to the slot's end.
    const size_t luma = size_t(w) * h, chroma = size_t(w) * ((h + 1) / 2);
    if (room < uint64_t(w) * h * 2) {  // a short area: as much luma as fits, nothing else
        std::vector<uint8_t> tmp(luma + chroma);
        if (qzmedia::convert_bgra(src, w, h, size_t(w) * 4, qzmedia::Format::NV12, w, h, tmp.data(), w))
            std::memcpy(dst, tmp.data(), size_t(rows) * w);
        return;
    }
    qzmedia::convert_bgra(src, w, h, size_t(w) * 4, qzmedia::Format::NV12, w, h, dst, w);
    if (luma * 2 > luma + chroma) std::memset(dst + luma + chroma, 0, luma * 2 - luma - chroma);
}
uint32_t stride_of(const QZ_CAP_OpenParams_t& o) {
    uint32_t a = std::max<uint32_t>(o.u16Alignment, 1);
    return (frame_size(o) + a - 1) / a * a;
}

// The picture a capture takes, at its open size: the window's picture, or the display's
// composed picture cropped to the connected rectangle when that is not all zero.
bool picture_of(const Capture& c, uint64_t at_us, std::vector<uint32_t>* out) {
    const QZ_CAP_OpenParams_t& o = c.open;
    if (c.window != QZ_INVALID_HANDLE)
        return qzsim::display::compose_window(c.window, o.u16Width, o.u16Height, out, at_us);
    uint32_t disp = 0;
    if (!qzsim::display::display_index_of(c.display, &disp)) return false;
    const QZ_CAP_ConnectParams_t& a = c.area;
    qzmedia::Rect area;  // all zero: the whole display
    if (a.u16Width && a.u16Height) area = qzmedia::Rect{a.u16X, a.u16Y, a.u16Width, a.u16Height};
    return qzsim::display::compose_area(disp, area, o.u16Width, o.u16Height, out, at_us);
}

// One frame into the first free buffer, then the data callback (on the capture thread). A
// paced capture takes the pictures of its tick's moment `at_us`; a single frame, the current.
void capture_one(QZ_HANDLE h, uint64_t at_us = 0) {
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
    if (!picture_of(snap, at_us, &argb)) {
        // The window or display was closed: no frame, and the buffer is free again.
        bool tell = false;
        {
            std::lock_guard<std::mutex> g(st().mu);
            if (buf < int(c->busy.size())) c->busy[buf] = false;
            tell = !c->told_gone;
            c->told_gone = true;
        }
        if (tell)
            std::fprintf(stderr, "[CAP] capture %u: its %s %s is no longer open: no frame\n", index,
                         snap.window != QZ_INVALID_HANDLE ? "window" : "display", hx(snap.display).c_str());
        return;
    }
    QZ_PHY pa = o.u32BufferAddr + static_cast<QZ_PHY>(buf) * stride_of(o);
    // Writes stop at the end of the area the capture was opened on, whatever the frame size.
    uint32_t bpp = frame_size(o) / (uint32_t(o.u16Width) * o.u16Height);
    uint32_t row = uint32_t(o.u16Width) * bpp;
    uint64_t room = uint64_t(o.u32BufferAddr) + o.u32BufferSize - pa;
    uint32_t rows = static_cast<uint32_t>(std::min<uint64_t>(o.u16Height, room / row));
    // The buffer may be a graphics surface: it is held for the write, so that its owner cannot
    // free it meanwhile (DirectFB's clean-up at exit), and one already gone gets no frame.
    bool written = !rows || qzsim::with_phys_range(pa, uint64_t(rows) * row, [&](void* dst) {
        write_frame(argb, o.u16Width, o.u16Height, rows, o.eMemFormat, static_cast<uint8_t*>(dst), room);
    });
    if (written && snap.data_fn && (snap.cb.flags & QZ_CAP_EVENT_DATA)) {
        QZ_CAP_FrameInfo_t info{pa, frame_size(o), static_cast<QZ_U16>(buf), 0};
        snap.data_fn(h, QZ_CAP_EVENT_DATA, &info);
    } else {
        std::lock_guard<std::mutex> g(st().mu);  // nobody takes the frame: its buffer is free again
        if (buf < int(c->busy.size())) c->busy[buf] = false;
    }
}

void stream_info(QZ_HANDLE h) {
    QZ_RESULT r;
    auto c = st().lookup(h, &r);
    if (!c) return;
    QZ_CAP_EventCallback fn = nullptr;
    {
        std::lock_guard<std::mutex> g(st().mu);
        if (!c->started || !(c->cb.flags & QZ_CAP_EVENT_STREAM_INFO)) return;
        fn = c->event_fn;
    }
    if (fn) fn(h, QZ_CAP_EVENT_STREAM_INFO, nullptr);
}

void stop_pacer(Capture& c) {
    std::shared_ptr<qzsim::Worker> w;
    {
        std::lock_guard<std::mutex> g(st().mu);
        w.swap(c.pacer);
    }
    if (w) w->stop();
}

}  // namespace

extern "C" {

QZ_RESULT QZ_CAP_Init(const QZ_CAP_InitParams_t* pstInitParams) {
    return st().init(__func__, pstInitParams, sizeof(QZ_CAP_InitParams_t), [] {
        qzmedia::load_ahead();  // the frames' conversions need the media module: it loads meanwhile
        return QZ_OK;
    });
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
    bool valid = p && index < QZ_CAP_DEVICES && p->u16Width && p->u16Height && p->u32BufferSize && p->eMemFormat <= 3;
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
        {
            std::lock_guard<std::mutex> g(st().mu);
            c->started = false;
        }
        if (!qzsim::on_callback_thread(qzsim::Module::CAP)) stop_pacer(*c);
    }
    return st().close(__func__, hCap, nullptr);
}
// Flag 1 names the data callback, flag 2 the stream-information one: each flag keeps its own.
QZ_RESULT QZ_CAP_RegisterCallback(QZ_HANDLE hCap, const QZ_CAP_CallbackParams_t* pstCb) {
    return st().with(hCap, __func__, qzsim::fmt("%s, 0x%x", hx(hCap).c_str(), pstCb ? pstCb->u32EventFlags : 0),
                     [&](Capture& c) -> QZ_RESULT {
                         if (!pstCb || !pstCb->pfCallback || !pstCb->u32EventFlags) return QZ_ERR_INVALID_PARAMETER;
                         c.cb.flags |= pstCb->u32EventFlags;
                         if (pstCb->u32EventFlags & QZ_CAP_EVENT_DATA) c.data_fn = pstCb->pfCallback;
                         if (pstCb->u32EventFlags & QZ_CAP_EVENT_STREAM_INFO) c.event_fn = pstCb->pfCallback;
                         return QZ_OK;
                     });
}
QZ_RESULT QZ_CAP_UnRegisterCallback(QZ_HANDLE hCap, QZ_U32 u32EventFlags) {
    QZ_RESULT r = st().with(hCap, __func__, qzsim::fmt("%s, 0x%x", hx(hCap).c_str(), u32EventFlags), [&](Capture& c) -> QZ_RESULT {
        c.cb.flags &= ~u32EventFlags;
        if (u32EventFlags & QZ_CAP_EVENT_DATA) c.data_fn = nullptr;
        if (u32EventFlags & QZ_CAP_EVENT_STREAM_INFO) c.event_fn = nullptr;
        return QZ_OK;
    });
    if (r == QZ_OK) st().quiesce(hCap);
    return r;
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
// With a frame rate, frames come at rate / 100 a second (the board caps the rate) until Stop;
// without one, a single frame per Start. The stream information follows the start once.
QZ_RESULT QZ_CAP_Start(QZ_HANDLE hCap) {
    uint32_t slot = 0, rate = 0;
    std::shared_ptr<Capture> obj;
    QZ_RESULT r = st().with(hCap, __func__, hx(hCap), [&](Capture& c) -> QZ_RESULT {
        if (c.display == QZ_INVALID_HANDLE) return QZ_ERR_FAILED;
        if (c.started) return QZ_OK;
        c.started = true;
        c.told_gone = false;
        slot = c.slot;
        rate = std::min<uint32_t>(c.open.u16FrameRate, max_rate());
        return QZ_OK;
    });
    if (r != QZ_OK) return r;
    // The frames' conversions need the media module: loaded now, not inside the first tick.
    qzmedia::available();
    QZ_RESULT e = QZ_OK;
    obj = st().lookup(hCap, &e);
    qzsim::post_callback(qzsim::Module::CAP, slot, [hCap] { stream_info(hCap); });
    if (!rate || !obj) {
        // cap.capture_delay_ms: how long the engine takes for a single frame (0: at once).
        uint32_t delay_ms = 0;
        try {
            delay_ms = qzsim::board_value<uint32_t>("/cap/capture_delay_ms");
        } catch (...) {
        }
        qzsim::post_callback(qzsim::Module::CAP, slot, [hCap, delay_ms] {
            if (delay_ms) std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
            capture_one(hCap);
        });
        return r;
    }
    auto w = std::make_shared<qzsim::Worker>();
    {
        std::lock_guard<std::mutex> g(st().mu);
        if (obj->pacer) return r;
        obj->pacer = w;
    }
    // Ticks at the capture's own clock (t0 + n periods, never drifting). A pacer woken late
    // gives the ticks it missed, each with its own moment, unless it is far behind (a stalled
    // machine), where it goes on from now.
    uint64_t period_us = 100000000ull / rate;
    std::shared_ptr<std::atomic<int>> in_flight = obj->in_flight;
    in_flight->store(0);
    w->start("cap_pacer", [hCap, slot, period_us, in_flight](qzsim::Worker& self) {
        uint64_t t0 = qzsim::now_us();
        for (uint64_t n = 0; !self.should_stop(); ++n) {
            uint64_t due = t0 + n * period_us, now = qzsim::now_us();
            if (due > now) {
                if (!self.wait_for(static_cast<uint32_t>((due - now + 999) / 1000))) break;
            } else if (now - due > kCatchUpTicks * period_us) {
                n = (now - t0) / period_us;
                continue;
            }
            if (in_flight->fetch_add(1) >= kOutstandingFrames) {
                in_flight->fetch_sub(1);
                continue;
            }
            qzsim::post_callback(qzsim::Module::CAP, slot, [hCap, in_flight, due] {
                capture_one(hCap, due);
                in_flight->fetch_sub(1);
            });
        }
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
    if (r == QZ_OK) {
        QZ_RESULT e;
        if (auto c = st().lookup(hCap, &e)) stop_pacer(*c);
        qzsim::quiesce_callbacks(qzsim::Module::CAP, slot);
    }
    return r;
}
QZ_RESULT QZ_CAP_GetCaps(QZ_HANDLE hCap, QZ_CAP_Caps_t* pstCaps) {
    return st().with(hCap, __func__, hx(hCap), [&](Capture&) -> QZ_RESULT {
        if (!pstCaps) return QZ_ERR_INVALID_PARAMETER;
        pstCaps->u16SizeofStructure = sizeof(QZ_CAP_Caps_t);
        pstCaps->u16MaxRatex100 = static_cast<QZ_U16>(std::min<uint32_t>(max_rate(), 0xFFFF));
        return QZ_OK;
    });
}
QZ_RESULT QZ_CAP_GetHandle(QZ_U8 u8DevIndex, QZ_HANDLE* phCap) {
    return st().get(__func__, qzsim::fmt("%u", u8DevIndex), u8DevIndex < QZ_CAP_DEVICES, u8DevIndex, phCap);
}
QZ_RESULT QZ_CAP_DupHandle(QZ_HANDLE hCap, QZ_U8 bStrongRef, QZ_HANDLE* phCap) {
    return st().dup(__func__, hCap, bStrongRef, phCap);
}
QZ_RESULT QZ_CAP_ProcessDone(QZ_HANDLE hCap, QZ_U16 u16BufferIndex) {
    return st().with(hCap, __func__, qzsim::fmt("%s, %u", hx(hCap).c_str(), u16BufferIndex), [&](Capture& c) -> QZ_RESULT {
        if (u16BufferIndex >= c.busy.size()) return QZ_ERR_INVALID_PARAMETER;
        c.busy[u16BufferIndex] = false;
        return QZ_OK;
    });
}

}  // extern "C"
