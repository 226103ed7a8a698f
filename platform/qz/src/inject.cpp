// Model of the injector: a transport-stream sink per demultiplexer file input. What the caller
// writes is kept in the injector's TS buffer and a pump hands it to the demultiplexer packet
// by packet at the stream's own pace (its PCR), as the broadcast reaches the live inputs.
// Packets of 192 bytes (a 4-byte time code first) and 204 bytes (16 check bytes after) are cut
// to their 188 transport bytes.
#include "qz_inject.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "basic_module.h"
#include "dmx_feed.h"
#include "model_config.h"
#include "ts.h"

namespace {

using qzsim::Module;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kInjectors = 2;
constexpr uint32_t kMinTsBuffer = 128 * 1024;
// Twice the feeders' 128 KiB chunk: a chunk is not a whole number of packets, so its tail
// waits in the buffer for the next one, and a feeder that asks for a whole chunk of free room
// must still get it.
constexpr uint32_t kDefaultTsBuffer = 256 * 1024;
constexpr double kFallbackBytesPerSecond = 1572864;  // a stream without PCR

// The setting can raise the buffer but not shrink it below the floor: 65536 in the configuration
// still gives 131072.
uint32_t ts_buffer_bytes() { return std::max(kMinTsBuffer, qzmodel::cfg_u32("/inject/ts_buffer_bytes", kDefaultTsBuffer)); }

// One open injector. The caller's threads and the pump thread share it, so the playing state below
// mu is touched with mu held; index and stream_type are set before the table gets the object and
// do not change afterwards.
struct Injector {
    uint32_t index = 0;
    QZ_U32 stream_type = 0;
    QZ_U32 packet_size = qzts::kPacket;

    std::mutex mu;
    bool started = false;
    // The block lent to the caller by QueryFreeBuffer. It does not count as held until
    // WriteBufferComplete copies it into pending.
    Bytes staging;
    Bytes pending;    // written, not played yet
    size_t at = 0;    // played bytes of pending
    bool eos = false;
    // Seconds of play since the first PCR; it advances only in ticks that find the injector
    // started.
    double clock = 0;
    bool have_pcr = false;
    uint64_t first_pcr = 0;
    double stream_time = 0;
    // 0 means no tick since the start, so the next one measures no elapsed time.
    uint64_t last_tick_ms = 0;
    qzsim::Worker pump;

    // Needs mu, and relies on at never passing the end of pending, since the subtraction is
    // unsigned.
    size_t held() const { return pending.size() - at; }
};

struct InjectModel {
    qzmodel::BasicModule basic{Module::INJECT, sizeof(QZ_INJECT_InitParams_t)};
    qzsim::ObjectTable<Injector> injectors{Module::INJECT, kInjectors};
};

InjectModel& model() {
    static auto* m = new InjectModel;  // immortal: the pumps may outlive main
    return *m;
}

// The arguments are evaluated only while tracing is on, so they must not have side effects.
#define TRACE(fn, args, r) \
    do { if (qzsim::trace_enabled()) qzsim::trace(Module::INJECT, fn, args, r); } while (0)

uint8_t source_of(const Injector& in) { return static_cast<uint8_t>(0x01 + in.index); }

// Where the transport bytes start within a packet of the given size.
size_t lead_of(QZ_U32 packet_size) { return packet_size == 192 ? 4 : 0; }

// One tick of the pump: the packets that the play clock allows, in 188-byte form.
void tick(Injector& in) {
    Bytes out;
    uint8_t source;
    {
        std::lock_guard<std::mutex> g(in.mu);
        uint64_t now = qzsim::now_ms();
        double dt = in.last_tick_ms ? static_cast<double>(now - in.last_tick_ms) / 1000.0 : 0;
        in.last_tick_ms = now;
        if (!in.started) return;
        in.clock += dt;
        const size_t size = in.packet_size, lead = lead_of(in.packet_size);
        // Used until a PCR turns up. A 5 ms tick allows about 7864 bytes; the test comes before
        // each packet, so 42 packets of 188 bytes go out (7896). With no elapsed time one packet
        // still goes.
        const double budget = dt * kFallbackBytesPerSecond;
        size_t played = 0;
        // An incomplete packet stays in pending until later writes complete it.
        while (in.held() >= size) {
            const uint8_t* pkt = in.pending.data() + in.at + lead;
            if (pkt[0] != qzts::kSync) {
                ++in.at;  // out of step: on from the next byte
                continue;
            }
            uint64_t pcr;
            // Only packets with a PCR are held against the clock. Once there has been one, the
            // packets after it follow freely up to the next PCR that lies ahead.
            if (qzts::pcr(pkt, &pcr)) {
                if (!in.have_pcr) {
                    in.have_pcr = true;
                    in.first_pcr = pcr;
                    // The first PCR is time zero, so its own packet passes at once and later ones
                    // are timed from it.
                    in.clock = 0;
                }
                // PCR ticks run at 27 MHz: one 2,700,000 above the first is due at 0.1 s. A PCR
                // below the first takes the last stream time reached, which the clock has already
                // passed, so it does not hold the stream.
                double t = pcr >= in.first_pcr ? static_cast<double>(pcr - in.first_pcr) / 27e6 : in.stream_time;
                // The packet is not consumed; the next tick tries it again with a later clock.
                if (t > in.clock) break;
                in.stream_time = t;
            } else if (!in.have_pcr && played >= budget && played > 0) {
                break;
            }
            out.insert(out.end(), pkt, pkt + qzts::kPacket);
            // Steps over the whole packet, including the time code or check bytes that were not
            // copied to out.
            in.at += size;
            played += size;
        }
        // Erasing moves the remaining bytes, so it waits until at least half of pending has been
        // played instead of running for each packet. A fully played buffer is emptied here too.
        if (in.at > 0 && in.at * 2 >= in.pending.size()) {
            in.pending.erase(in.pending.begin(), in.pending.begin() + static_cast<std::ptrdiff_t>(in.at));
            in.at = 0;
        }
        source = source_of(in);
    }
    if (!out.empty()) qzsim::dmx::feed(source, out.data(), out.size());
}

// Common frame of the calls on a handle: checks the module, looks up the injector, runs f and
// traces the result. The local shared_ptr keeps the injector alive until f returns, even if
// another thread closes the handle meanwhile.
template <class F>
QZ_RESULT on_injector(const char* fn, QZ_HANDLE h, const std::string& args, F&& f) {
    QZ_RESULT r = QZ_OK;
    std::shared_ptr<Injector> p;
    if (!model().basic.inited()) r = QZ_ERR_NOT_INITED;
    else if ((p = model().injectors.lookup(h, &r))) r = f(*p, p);
    TRACE(fn, qzsim::fmt("0x%x", h) + args, r);
    return r;
}

// Ends playing but keeps pending, the clock and the PCR base, so a later start goes on where this
// one stopped. The pump is stopped with mu released: tick takes mu, and a stop that waited for it
// under the lock would never return.
void halt(const std::shared_ptr<Injector>& p) {
    {
        std::lock_guard<std::mutex> g(p->mu);
        p->started = false;
    }
    p->pump.stop();
}

}  // namespace

QZ_RESULT QZ_INJECT_Init(const QZ_INJECT_InitParams_t* pstInitParams) {
    return model().basic.init(__func__, pstInitParams);
}

QZ_RESULT QZ_INJECT_DeInit(void) {
    return model().basic.deinit(__func__, [] {
        // Pumps are halted before the table lets go of their injectors; slots without an injector
        // are skipped.
        for (uint32_t i = 0; i < kInjectors; ++i)
            if (auto p = model().injectors.at(i)) halt(p);
        model().injectors.clear();
    });
}

QZ_RESULT QZ_INJECT_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) {
    return model().basic.set_debug(__func__, eCmd, u32Value);
}

QZ_RESULT QZ_INJECT_GetCaps(QZ_INJECT_Caps_t* c) {
    QZ_RESULT r = QZ_OK;
    if (!model().basic.inited()) r = QZ_ERR_NOT_INITED;
    else if (!c || (c->u16SizeofStructure != 0 && c->u16SizeofStructure != sizeof *c)) r = QZ_ERR_INVALID_PARAMETER;
    else {
        // The same figure that QueryFreeBuffer uses as its limit.
        c->u32MaxTsBufferSize = ts_buffer_bytes();
        c->u32InjectorCount = kInjectors;
    }
    TRACE(__func__, "", r);
    return r;
}

// The path doubles as the slot in the table. The pointers are tested before any field is read, and
// a structure size of 0 is accepted as well as the exact one.
QZ_RESULT QZ_INJECT_Open(const QZ_INJECT_OpenParams_t* p, QZ_HANDLE* out) {
    QZ_RESULT r = QZ_OK;
    if (!model().basic.inited()) r = QZ_ERR_NOT_INITED;
    else if (!p || !out || (p->u16SizeofStructure != 0 && p->u16SizeofStructure != sizeof *p)) r = QZ_ERR_INVALID_PARAMETER;
    else if (p->u32Path >= kInjectors) r = QZ_ERR_INVALID_PARAMETER;
    else if (p->eStreamType != E_QZ_INJECT_STREAM_TS) r = QZ_ERR_NOT_SUPPORT;
    if (r == QZ_OK) {
        auto in = std::make_shared<Injector>();
        in->index = p->u32Path;
        in->stream_type = p->eStreamType;
        r = model().injectors.open(p->u32Path, in, out);
        // Reset only after the slot was obtained, so a failed open leaves the demultiplexer input
        // undisturbed.
        if (r == QZ_OK) qzsim::dmx::input_reset(source_of(*in));
    }
    TRACE(__func__, p ? qzsim::fmt("path %u, type %u", p->u32Path, p->eStreamType) : "null", r);
    return r;
}

// bStrongRef is only traced; it does not change the duplicate.
QZ_RESULT QZ_INJECT_DupHandle(QZ_HANDLE h, QZ_U8 bStrongRef, QZ_HANDLE* out) {
    QZ_RESULT r = QZ_OK;
    if (!model().basic.inited()) r = QZ_ERR_NOT_INITED;
    else if (!out) r = QZ_ERR_INVALID_PARAMETER;
    else r = model().injectors.dup(h, out);
    TRACE(__func__, qzsim::fmt("0x%x, %u", h, bStrongRef), r);
    return r;
}

QZ_RESULT QZ_INJECT_Close(QZ_HANDLE h) {
    QZ_RESULT r = QZ_OK;
    std::shared_ptr<Injector> last;
    if (!model().basic.inited()) r = QZ_ERR_NOT_INITED;
    else r = model().injectors.close(h, &last);
    // The pump is halted only if the table handed the injector back in last; otherwise it plays
    // on.
    if (last) halt(last);
    TRACE(__func__, qzsim::fmt("0x%x", h), r);
    return r;
}

QZ_RESULT QZ_INJECT_Start(QZ_HANDLE h) {
    return on_injector(__func__, h, "", [](Injector& in, const std::shared_ptr<Injector>& sp) {
        {
            std::lock_guard<std::mutex> g(in.mu);
            // A second start succeeds without starting the pump again.
            if (in.started) return QZ_OK;
            in.started = true;
            // Keeps the time spent stopped out of the clock: after a 10 s stop the first tick adds
            // 0 s, not 10.
            in.last_tick_ms = 0;
        }
        // The injector owns the pump, so a shared_ptr in the pump's function would form a cycle
        // and keep the injector from being freed.
        std::weak_ptr<Injector> w = sp;
        in.pump.start("INJECT pump", [w](qzsim::Worker& wk) {
            // The 5 ms are only a rhythm: tick measures the real time passed, so late wake-ups do
            // not slow the stream.
            while (wk.wait_for(5)) {
                auto p = w.lock();
                if (!p) return;
                tick(*p);
            }
        });
        return QZ_OK;
    });
}

QZ_RESULT QZ_INJECT_Stop(QZ_HANDLE h) {
    return on_injector(__func__, h, "", [](Injector&, const std::shared_ptr<Injector>& sp) {
        halt(sp);
        return QZ_OK;
    });
}

// u32Size is the wanted size on entry, 0 for all free room, and the granted size on return. Lack
// of room is no error: the call returns QZ_OK with address 0 and the free size. With a limit of
// 262144 and 200000 held, a request for 131072 gets address 0 and 62144.
QZ_RESULT QZ_INJECT_QueryFreeBuffer(QZ_HANDLE h, QZ_INJECT_BufferInfo_t* b) {
    if (!b) return QZ_ERR_INVALID_PARAMETER;
    return on_injector(__func__, h, qzsim::fmt(", %u", b->u32Size), [b](Injector& in, auto&) {
        const uint32_t cap = ts_buffer_bytes();
        std::lock_guard<std::mutex> g(in.mu);
        // The limit is read anew on each call; the min keeps the unsigned subtraction from
        // wrapping should more be held than it allows.
        const uint32_t free = static_cast<uint32_t>(cap - std::min<size_t>(cap, in.held()));
        uint32_t want = b->u32Size ? std::min(b->u32Size, cap) : free;
        if (want == 0 || want > free) {
            b->u32BufAddr = 0;
            b->u32Size = free;
            return QZ_OK;
        }
        // A new grant replaces the previous one, so only the latest block can be completed. A
        // refused query leaves the earlier grant as it was.
        in.staging.assign(want, 0);
        b->u32BufAddr = reinterpret_cast<QZ_VIRT>(in.staging.data());
        b->u32Size = want;
        return QZ_OK;
    });
}

// Takes the first u32Size bytes of the lent block into pending; the rest is dropped.
QZ_RESULT QZ_INJECT_WriteBufferComplete(QZ_HANDLE h, const QZ_INJECT_BufferInfo_t* b) {
    if (!b) return QZ_ERR_INVALID_PARAMETER;
    return on_injector(__func__, h, qzsim::fmt(", %u bytes, eos %u", b->u32Size, b->bEos), [b](Injector& in, auto&) {
        std::lock_guard<std::mutex> g(in.mu);
        // Only the buffer the query gave out may be completed, and no more of it than it holds.
        if (b->u32Size > in.staging.size()) return QZ_ERR_INVALID_PARAMETER;
        // With 0 bytes the address is not compared, so an end of stream can be given without a
        // buffer.
        if (b->u32Size && b->u32BufAddr != reinterpret_cast<QZ_VIRT>(in.staging.data())) return QZ_ERR_INVALID_PARAMETER;
        in.pending.insert(in.pending.end(), in.staging.begin(), in.staging.begin() + b->u32Size);
        // Ends the grant: completing the same block again with a size above 0 fails the size
        // check.
        in.staging.clear();
        if (b->bEos) in.eos = true;
        return QZ_OK;
    });
}

// Drops what was written but not played. The pump keeps running if started, and a block already
// lent can still be completed.
QZ_RESULT QZ_INJECT_Clear(QZ_HANDLE h) {
    return on_injector(__func__, h, "", [](Injector& in, auto&) {
        std::lock_guard<std::mutex> g(in.mu);
        in.pending.clear();
        in.at = 0;
        // The next PCR becomes the new time zero, and tick then restarts the clock.
        in.have_pcr = false;
        in.eos = false;
        qzsim::dmx::input_reset(source_of(in));
        return QZ_OK;
    });
}

QZ_RESULT QZ_INJECT_SetAttr(QZ_HANDLE h, QZ_U32 attr, const QZ_VOID* value) {
    if (!value) return QZ_ERR_INVALID_PARAMETER;
    return on_injector(__func__, h, qzsim::fmt(", %u", attr), [attr, value](Injector& in, auto&) {
        if (attr != E_QZ_INJECT_ATTR_TS_PACKET_SIZE) return QZ_ERR_NOT_SUPPORT;
        const QZ_U32 v = *static_cast<const QZ_U32*>(value);
        if (v != 188 && v != 192 && v != 204) return QZ_ERR_INVALID_PARAMETER;
        std::lock_guard<std::mutex> g(in.mu);
        // Applies from the next tick to the bytes already pending as well, so set the size before
        // writing packets of that size.
        in.packet_size = v;
        return QZ_OK;
    });
}

QZ_RESULT QZ_INJECT_GetAttr(QZ_HANDLE h, QZ_U32 attr, QZ_VOID* value) {
    if (!value) return QZ_ERR_INVALID_PARAMETER;
    return on_injector(__func__, h, qzsim::fmt(", %u", attr), [attr, value](Injector& in, auto&) {
        std::lock_guard<std::mutex> g(in.mu);
        switch (attr) {
            case E_QZ_INJECT_ATTR_PLAYBACK_PATH: *static_cast<QZ_U32*>(value) = in.index; return QZ_OK;
            case E_QZ_INJECT_ATTR_STREAM_TYPE: *static_cast<QZ_U32*>(value) = in.stream_type; return QZ_OK;
            // Written as a single byte, unlike the two 32-bit values above; 204, the largest size
            // SetAttr accepts, fits.
            case E_QZ_INJECT_ATTR_TS_PACKET_SIZE: *static_cast<QZ_U8*>(value) = static_cast<QZ_U8>(in.packet_size); return QZ_OK;
            default: return QZ_ERR_NOT_SUPPORT;
        }
    });
}
