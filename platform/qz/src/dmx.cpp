// The demultiplexer model: a software demultiplexer over the inputs that the broadcast player
// and stream injection feed. Filters live in a finite pool; sections, packets and PES packets
// reach the user through the DMX callback thread, or queue for ObtainData.
#include "qz_dmx.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include <qzsim/qzsim.h>

#include "av_feed.h"
#include "dmx_engine.h"
#include "dmx_feed.h"
#include "model_config.h"

namespace {

using qzsim::Module;

// One open filter: the settings from Open, the engine's part in ef, and the queue that ObtainData
// drains. The table holds it by shared_ptr and ef.owner points back to it, so its address must
// stay fixed from Open to destruction.
struct Filter {
    uint32_t index = 0;
    QZ_HANDLE handle = QZ_INVALID_HANDLE;  // the handle of the open, passed in callbacks
    uint32_t path = 0;
    uint8_t source = 0;
    uint32_t type = 0;
    QZ_DMX_Callback_pfn callback = nullptr;
    void* user = nullptr;
    uint32_t buffer_size = 0;
    uint32_t sect_mode = 0;
    uint32_t crc_mode = 0;
    bool started = false;
    // The engine is given the address of this member while the filter is started, so the filter
    // must be detached before it can be destroyed.
    qzdmx::EngineFilter ef;
    // queued items (notify and poll modes)
    std::deque<std::vector<uint8_t>> queue;
    // Bytes in the queue, not items. It must equal the sum of the sizes of the queued vectors:
    // deliver adds to it, ObtainData subtracts and Reset sets it to zero.
    size_t queued = 0;
    // The item last handed out by ObtainData. The user holds a pointer into this vector, so it may
    // change only on ReleaseData or on the next ObtainData, which replaces it.
    std::vector<uint8_t> outstanding;
    bool has_outstanding = false;
    // Items dropped because the queue was full; GetAttr reports it as the drop count.
    uint64_t overflows = 0;
};

// A recorder: copies the packets of its PIDs from its source into its ring.
struct Recorder {
    uint32_t index = 0;
    uint32_t path = 0;
    uint8_t source = 0;
    uint32_t user = 0;
    bool started = false;
    // One flag for each 13-bit PID, 0 to 0x1FFF. The calls that set or clear a flag check the
    // range first.
    std::vector<bool> pids = std::vector<bool>(8192, false);
    QZ_PHY ring = 0;         // physical start of the ring
    uint8_t* base = nullptr; // its mapping
    uint32_t size = 0;       // a whole number of 3008-byte groups
    uint32_t write = 0;      // offset of the next packet
    uint32_t stamp = 0;      // 90 kHz time of the last packet
};

constexpr uint32_t kRecGroup = 16 * 188;  // 3008: packet- and AES-block-aligned
// 512 groups of 3008 bytes make a ring of 1,540,096 bytes, which is exactly 8192 packets of 188.
constexpr uint32_t kRecRingGroups = 512;
constexpr uint32_t kRecSlots = 8;         // most recorders the board may ask for

// The pool is board.json dmx.filters (default 64), at most this many.
constexpr uint32_t kMaxFilters = 256;
// Read from the configuration at each call. The cap keeps every index that Open tries within the
// capacity of the filter table.
uint32_t pool_size() { return std::min(qzmodel::cfg_u32("/dmx/filters", 64), kMaxFilters); }

struct Pending {  // deliveries to other models, made after the lock is released
    // Chooses the delivery: true uses kind and data, false uses pid and pcr.
    bool pes;
    uint32_t path;
    qzsim::av::Kind kind;
    uint16_t pid;
    uint64_t pcr;
    std::vector<uint8_t> data;
};

// Only declared here, because Dmx owns the inputs while the methods of Input reach back into
// dmx().
class Input;

// The state shared by the API calls and the feeding threads, guarded by mu. The flag up is atomic
// so that calls can refuse early without the lock. DeInit takes mu inside the life-cycle lock, so
// code that holds mu must not enter lc.
struct Dmx {
    std::mutex mu;
    // Notified when deliver queues an item and when DeInit ends, always for all waiters, since
    // each one watches its own set of handles.
    std::condition_variable data_cv;
    qzsim::Lifecycle lc{Module::DMX};
    std::atomic<bool> up{false};  // between the first Init and the last DeInit
    qzsim::ObjectTable<Filter> filters{Module::DMX, kMaxFilters};
    // Created on first use by input() and kept through DeInit, which resets the engines but does
    // not erase them.
    std::map<uint8_t, std::unique_ptr<Input>> inputs;
    std::map<uint32_t, QZ_DMX_PathSet_t> registered;
    std::map<uint8_t, uint32_t> switched;  // port -> path chosen by PathSwitch
    std::vector<Pending> pending;           // filled under mu by the feeding thread
    std::vector<Pending> spare;             // the last flushed list, kept for its room
    qzsim::ObjectTable<Recorder> recs{Module::DMX, kRecSlots};
    // Plain pointers into recs: a recorder must leave this list before its last shared_ptr goes,
    // or on_packet would write through a dead object.
    std::vector<Recorder*> recording;       // started recorders
};

Dmx& dmx() {
    static Dmx* d = new Dmx;  // immortal: model threads may outlive main
    return *d;
}

bool valid_source(uint8_t s) { return s == 0x10 || s == 0x20 || s == 0x30 || s == 0x40 || s == 0x01 || s == 0x02; }
// The source is in bits 16 to 23, so 0x11018 has source 0x01. The upper bound is needed because
// the cast drops higher bits: 0x1101000 would otherwise pass as source 0x10.
bool valid_path(uint32_t path) { return path <= 0xFFFFFF && valid_source(static_cast<uint8_t>(path >> 16)); }

void deliver(Filter& f, const uint8_t* data, size_t len);

// Joins one source's engine to the model. The engine calls these methods from inside a feed, when
// the feeding thread already holds mu, so they use pending and recording without locking and must
// not lock mu themselves.
class Input : public qzdmx::Sink {
public:
    explicit Input(uint8_t source) : source_(source), engine_(this) {}
    qzdmx::Engine& engine() { return engine_; }
    // Open stored the Filter in ef.owner, which is how the engine's part leads back to the whole
    // filter.
    void on_data(qzdmx::EngineFilter& ef, const uint8_t* data, size_t len) override {
        deliver(*static_cast<Filter*>(ef.owner), data, len);
    }
    void on_pcr(uint16_t pid, uint64_t pcr) override {
        if (!qzsim::av::pcr_wanted()) return;  // no sync listens: most packets of a stream come by
        // The decoder paths of this source: port 0x10 (decoder 0) and 0x20 (decoder 1) at the
        // indexes the console's path map gives them.
        static const uint8_t kIdx[4][2] = {{0x00, 0x01}, {0x06, 0x07}, {0x0c, 0x0d}, {0x12, 0x13}};
        // Two paths at most. For source 0x20 the row is (0x20 >> 4) - 1 = 1, giving 0x201006 and
        // 0x202007; the sources 0x01 and 0x02 have one fixed path each.
        uint32_t paths[2];
        size_t n = 0;
        if (source_ >= 0x10 && source_ <= 0x40 && (source_ & 0x0F) == 0) {
            const uint8_t* ix = kIdx[(source_ >> 4) - 1];
            paths[n++] = (uint32_t(source_) << 16) | 0x1000 | ix[0];
            paths[n++] = (uint32_t(source_) << 16) | 0x2000 | ix[1];
        } else if (source_ == 0x01) {
            paths[n++] = 0x11018;
        } else if (source_ == 0x02) {
            paths[n++] = 0x22019;
        }
        // Only noted here and delivered by flush_pending once mu is free. The kind is a filler, as
        // a PCR delivery does not use it.
        for (size_t i = 0; i < n; ++i)
            dmx().pending.push_back(Pending{false, paths[i], qzsim::av::Kind::Video, pid, pcr, {}});
    }
    void on_packet(uint16_t pid, const uint8_t* pkt) override {
        for (Recorder* r : dmx().recording) {
            // Recorders of all sources share one list, so each input picks out its own. Several
            // recorders may take the same packet, each into its own ring.
            if (r->source != source_ || !r->pids[pid]) continue;
            std::memcpy(r->base + r->write, pkt, qzts::kPacket);
            // The last slot starts at 1,539,908; adding 188 gives 1,540,096, the ring size, so the
            // offset returns to 0 and the next packet overwrites the oldest.
            uint32_t next = r->write + qzts::kPacket;
            r->write = next >= r->size ? 0 : next;  // the size is a multiple of 188
            // Microseconds times 9/100 gives 90 kHz ticks: 1,000,000 us become 90,000. The cast
            // keeps the low 32 bits, so the stamp wraps after about 13 hours.
            r->stamp = static_cast<uint32_t>(qzsim::now_us() * 9 / 100);
        }
    }

private:
    uint8_t source_;
    // Constructed with this object as its sink, so an Input must not move; the map therefore holds
    // it through a unique_ptr.
    qzdmx::Engine engine_;
};

// One function for all inputs, empty until set_batch_descrambler fills it. Used under mu.
qzsim::dmx::BatchDescrambler& descrambler() {
    static auto* d = new qzsim::dmx::BatchDescrambler;
    return *d;
}

// Whether a descrambler exists is decided here, at attach time, while the function itself is
// looked up at each call. A change between none and some therefore needs a new attach on every
// input.
void attach_descrambler(uint8_t source, qzdmx::Engine& e) {
    if (!descrambler()) {
        e.set_descrambler({});
        return;
    }
    e.set_descrambler([source](const uint8_t* const* in, uint8_t* const* out, bool* done, size_t n) {
        return descrambler()(source, in, out, done, n);
    });
}

// Call with mu held. The first use of a source creates its engine and gives it the current
// descrambler, so an input that appears late behaves like the earlier ones.
Input& input(uint8_t source) {
    auto& in = dmx().inputs[source];
    if (!in) {
        in = std::make_unique<Input>(source);
        attach_descrambler(source, in->engine());
    }
    return *in;
}

// Under mu: an input taps its packets while a recorder of its source runs.
void retap() {
    for (auto& [src, in] : dmx().inputs) {
        // Worked out anew from all started recorders instead of switched on and off, so that
        // stopping one of two recorders on a source leaves the tap on for the other.
        bool on = false;
        for (Recorder* r : dmx().recording) on = on || r->source == src;
        in->engine().set_tap(on);
    }
}

// True for 0x10, 0x20, 0x30 and 0x40 only; 0x01 and 0x02 are valid sources but get no live feed.
bool live_source(uint8_t s) { return s >= 0x10 && s <= 0x40 && (s & 0x0F) == 0; }

// The level for each PID over the live inputs: 0 when nobody wants it, 1 for PES, video and audio
// filters, 2 for section and packet filters and for recorders. Atomic entries let live_watch read
// without mu.
std::array<std::atomic<uint8_t>, 8192>& watch() {
    static auto* w = new std::array<std::atomic<uint8_t>, 8192>();  // immortal, as the model
    return *w;
}
// The two hooks run under different conditions: before_start without mu, watch_changed from
// rewatch with mu held. The second must not call anything that takes mu, as the mutex is not
// recursive.
std::atomic<void (*)()> before_start{nullptr}, watch_changed{nullptr};

// Under mu, after a filter or recorder started or stopped: what the live inputs watch.
void rewatch() {
    // Built from zero each time, so a PID whose last user has gone falls back to 0 without any
    // counting.
    std::array<uint8_t, 8192> w{};
    Dmx& d = dmx();
    for (uint32_t i = 0; i < d.filters.capacity(); ++i) {
        auto f = d.filters.at(i);
        // Stopped filters and those on other sources do not count. The PID test guards the index
        // into w.
        if (!f || !f->started || !live_source(f->source) || f->ef.pid > 0x1FFF) continue;
        const qzdmx::Kind k = f->ef.kind;
        const uint8_t level = k == qzdmx::Kind::Section || k == qzdmx::Kind::Packet ? 2 : 1;
        // The highest demand wins: a video filter and a section filter on the same PID give max(1,
        // 2) = 2.
        w[f->ef.pid] = std::max(w[f->ef.pid], level);
    }
    for (Recorder* r : d.recording)
        if (live_source(r->source))
            for (size_t pid = 0; pid < w.size(); ++pid)
                if (r->pids[pid]) w[pid] = 2;
    // The exchange returns the old level, so publishing and comparing are one step. Entries change
    // one by one, and a reader may meet a table that is only partly updated.
    bool changed = false;
    for (size_t pid = 0; pid < w.size(); ++pid)
        if (watch()[pid].exchange(w[pid], std::memory_order_relaxed) != w[pid]) changed = true;
    // One call however many PIDs changed, and none when the table came out the same.
    if (auto fn = watch_changed.load(); changed && fn) fn();
}

// The API calls run this before they take mu, so the hook itself may use calls that lock. It runs
// even when the handle later proves bad.
void call_before_start() {
    if (auto fn = before_start.load()) fn();
}

// Call with mu held. The recorder leaves the list before retap and rewatch, because both read that
// list to see who still runs. A second stop does nothing.
void rec_stop_locked(Recorder& r) {
    if (!r.started) return;
    auto& v = dmx().recording;
    v.erase(std::remove(v.begin(), v.end(), &r), v.end());
    r.started = false;
    retap();
    rewatch();
}

// Called under mu from the feeding thread.
void deliver(Filter& f, const uint8_t* data, size_t len) {
    // Video, audio and AD filters feed the decoder models, whatever their section mode and
    // callback say. The bytes are copied because the delivery happens later, after mu is released.
    if (f.type == E_QZ_DMX_FILTER_TYPE_VIDEO || f.type == E_QZ_DMX_FILTER_TYPE_AUDIO ||
        f.type == E_QZ_DMX_FILTER_TYPE_AD) {
        auto kind = f.type == E_QZ_DMX_FILTER_TYPE_VIDEO ? qzsim::av::Kind::Video
                    : f.type == E_QZ_DMX_FILTER_TYPE_AD  ? qzsim::av::Kind::AudioAd
                                                         : qzsim::av::Kind::Audio;
        dmx().pending.push_back(Pending{true, f.path, kind, f.ef.pid, 0, std::vector<uint8_t>(data, data + len)});
        return;
    }
    // In callback mode nothing is queued: the item goes to the callback, or is dropped when there
    // is none.
    if (f.sect_mode == E_QZ_DMX_SECT_MODE_CALLBACK) {
        if (!f.callback) return;
        auto cb = f.callback;
        void* user = f.user;
        QZ_HANDLE h = f.handle;
        // The callback runs after this function has returned, so it needs its own copy of the
        // bytes. The lambda also captures the callback, user value and handle by value and never
        // touches the Filter.
        auto copy = std::make_shared<std::vector<uint8_t>>(data, data + len);
        // Posted under the filter's index, the same key that Stop, Close and DeInit pass to
        // quiesce_callbacks.
        qzsim::post_callback(Module::DMX, f.index, [cb, user, h, copy]() {
            QZ_DMX_CallbackParams_t rec{};
            rec.u32Handle = h;
            rec.pUserParam = user;
            rec.pu8Data = copy->data();
            rec.u32Length = static_cast<QZ_U32>(copy->size());
            cb(&rec);
        });
        return;
    }
    // A buffer size of 0 at Open means 65536 bytes.
    size_t limit = f.buffer_size ? f.buffer_size : 65536;
    // One item always fits, so that a PES larger than the buffer is not lost for ever.
    if (!f.queue.empty() && f.queued + len > limit) {
        // The new item is dropped and the older ones stay. With a limit of 65536 and 60000 bytes
        // queued, an item of 6000 would make 66000 and is refused.
        ++f.overflows;
        return;
    }
    f.queue.emplace_back(data, data + len);
    f.queued += len;
    dmx().data_cv.notify_all();
    // Notify mode posts one callback for each queued item, with the handle but no data; the user
    // fetches the bytes with ObtainData.
    if (f.sect_mode == E_QZ_DMX_SECT_MODE_NOTIFY && f.callback) {
        auto cb = f.callback;
        void* user = f.user;
        QZ_HANDLE h = f.handle;
        qzsim::post_callback(Module::DMX, f.index, [cb, user, h]() {
            QZ_DMX_CallbackParams_t rec{};
            rec.u32Handle = h;
            rec.pUserParam = user;
            cb(&rec);
        });
    }
}

// The PCRs of one feed arrived together: they share one arrival time.
void flush_pending(std::vector<Pending>& out) {
    uint64_t arrival = 0;
    bool stamped = false;
    for (auto& p : out) {
        if (p.pes) {
            qzsim::av::deliver_pes(p.path, p.kind, p.data.data(), p.data.size());
        } else {
            // The clock is read at the first PCR only, so a feed that brought nothing but PES
            // packets never asks for the time.
            if (!stamped) arrival = qzsim::now_us(), stamped = true;
            qzsim::av::deliver_pcr(p.path, p.pid, p.pcr, arrival);
        }
    }
    // Clearing keeps the capacity, which hand_over then saves for a later feed.
    out.clear();
}

// Stops delivery of a filter; the caller holds mu. Returns whether callbacks must be quiesced.
void stop_locked(Filter& f) {
    // Without this test a second stop would detach a filter that the engine no longer holds.
    if (!f.started) return;
    input(f.source).engine().detach(&f.ef);
    // Cleared before rewatch, which counts started filters only. The queue is left alone, so items
    // that arrived before the stop can still be obtained.
    f.started = false;
    rewatch();
}

// AD shares the engine's audio kind; deliver tells the two apart again by the filter's own type.
// Any type not listed becomes a section filter.
qzdmx::Kind kind_of(uint32_t type) {
    switch (type) {
        case E_QZ_DMX_FILTER_TYPE_PACKET: return qzdmx::Kind::Packet;
        case E_QZ_DMX_FILTER_TYPE_PES: return qzdmx::Kind::Pes;
        case E_QZ_DMX_FILTER_TYPE_VIDEO: return qzdmx::Kind::Video;
        case E_QZ_DMX_FILTER_TYPE_AUDIO:
        case E_QZ_DMX_FILTER_TYPE_AD: return qzdmx::Kind::Audio;
        default: return qzdmx::Kind::Section;
    }
}

// Turns a handle into a shared_ptr, which keeps the filter alive for the caller even if another
// thread closes it meanwhile. A lookup that gives neither object nor error code still yields
// QZ_ERR_INVALID_HANDLE.
QZ_RESULT with_filter(QZ_HANDLE h, std::shared_ptr<Filter>* out) {
    if (!dmx().up) return QZ_ERR_NOT_INITED;
    QZ_RESULT err = QZ_OK;
    *out = dmx().filters.lookup(h, &err);
    return *out ? QZ_OK : (err ? err : QZ_ERR_INVALID_HANDLE);
}

// A macro, so that the argument text is formatted only when tracing is on.
#define TRACE(fn, args, r) \
    do { if (qzsim::trace_enabled()) qzsim::trace(Module::DMX, fn, args, r); } while (0)

// The calls that act on one filter under the model's lock: look the handle up, run `body`,
// trace the call with the handle and one value.
template <class F> QZ_RESULT on_filter(const char* fn, QZ_HANDLE h, unsigned value, F&& body) {
    std::shared_ptr<Filter> f;
    QZ_RESULT r = with_filter(h, &f);
    if (!r) {
        // The body runs with mu held, so it must not take the lock again or wait for callbacks;
        // Stop is written out by hand for that reason.
        std::lock_guard<std::mutex> g(dmx().mu);
        r = body(*f);
    }
    TRACE(fn, qzsim::fmt("0x%x, %u", h, value), r);
    return r;
}

// Handed to set_debug as the printing function. It takes mu, so it must not be called with the
// lock held.
void dump(bool all) {
    Dmx& d = dmx();
    std::lock_guard<std::mutex> g(d.mu);
    std::printf("[DMX] filters (pool %u):\n", pool_size());
    for (uint32_t i = 0; i < d.filters.capacity(); ++i) {
        auto f = d.filters.at(i);
        if (!f) continue;
        std::printf("[DMX]  #%u handle 0x%x path 0x%x type %u pid 0x%x %s mode %u crc %u packets %llu\n", i,
                    f->handle, f->path, f->type, f->ef.pid, f->started ? "started" : "stopped", f->sect_mode,
                    f->crc_mode, static_cast<unsigned long long>(f->ef.packets));
        if (all)
            std::printf("[DMX]      refs %d queued %zu overflows %llu crc errors %llu\n", d.filters.refs(i),
                        f->queue.size(), static_cast<unsigned long long>(f->overflows),
                        static_cast<unsigned long long>(f->ef.crc_errors));
    }
    for (auto& [path, set] : d.registered) std::printf("[DMX]  path 0x%x registered (%u)\n", path, set.u32Value);
}

}  // namespace

namespace qzsim::dmx {

namespace {

// Under mu: takes the deliveries a feed made, leaving the spare list's room for the next.
std::vector<Pending> take_pending() {
    Dmx& d = ::dmx();
    std::vector<Pending> out;
    // Three lists change places: out receives the deliveries, pending takes the empty but roomy
    // spare, and spare is left without room until hand_over returns a list.
    out.swap(d.pending);
    d.pending.swap(d.spare);
    return out;
}

// Delivers them without the lock, and keeps the list for its room.
void hand_over(std::vector<Pending>& out) {
    // Without mu, so a receiver that calls back into this API does not deadlock.
    flush_pending(out);
    // A list that never held anything has no room worth keeping, so the lock is not taken for it.
    if (!out.capacity()) return;
    Dmx& d = ::dmx();
    std::lock_guard<std::mutex> g(d.mu);
    // Feeds from several threads may each bring a list back; the one with the most room stays.
    if (d.spare.capacity() < out.capacity()) d.spare.swap(out);
}

}  // namespace

// Parses under mu and delivers after releasing it. Packets of this one source reach its filters,
// its recorders and the decoder models in that one pass.
void feed(uint8_t source, const uint8_t* data, size_t len) {
    Dmx& d = ::dmx();
    std::vector<Pending> out;
    {
        std::lock_guard<std::mutex> g(d.mu);
        // Data that comes before Init or after DeInit is dropped. The flag is read under mu
        // because DeInit clears it under the same lock.
        if (!d.up) return;
        input(source).engine().feed(data, len);
        out = take_pending();
    }
    hand_over(out);
}

// Wraps a function for single packets as a batch one. An empty fn leaves the batch function empty
// too, which takes the descrambler off all inputs.
void set_descrambler(Descrambler fn) {
    BatchDescrambler each;
    if (fn)
        each = [fn = std::move(fn)](uint8_t source, const uint8_t* const* in, uint8_t* const* out, bool* done, size_t n) {
            for (size_t i = 0; i < n; ++i) {
                // The function works in place, so each packet is first copied to its output and
                // the input stays as it was.
                std::memcpy(out[i], in[i], qzts::kPacket);
                fn(source, out[i]);
                done[i] = true;
            }
            return size_t{0};
        };
    set_batch_descrambler(std::move(each));
}

void set_batch_descrambler(BatchDescrambler fn) {
    std::lock_guard<std::mutex> g(::dmx().mu);
    descrambler() = std::move(fn);
    // Needed because attach_descrambler fixes at attach time whether an engine has a descrambler
    // at all.
    for (auto& [s, in] : ::dmx().inputs) attach_descrambler(s, in->engine());
}

// Creates the input if the source has not been used yet.
void input_reset(uint8_t source) {
    std::lock_guard<std::mutex> g(::dmx().mu);
    input(source).engine().reset();
}

// Takes no lock, so a feeder can ask for each packet. The mask keeps the index in range: 0x3FFF
// reads entry 0x1FFF.
uint8_t live_watch(uint16_t pid) { return watch()[pid & 0x1FFF].load(std::memory_order_relaxed); }

void set_watch_hooks(void (*before)(), void (*changed)()) {
    before_start = before;
    watch_changed = changed;
}

// Gives the same bytes to every live input that exists. The others come into being when a filter
// or recorder on them starts, and only then get data.
void feed_live(const uint8_t* data, size_t len) {
    Dmx& d = ::dmx();
    std::vector<Pending> out;
    {
        std::lock_guard<std::mutex> g(d.mu);
        if (!d.up) return;
        input(kLive1);  // live input 1 is always there
        for (auto& [s, in] : d.inputs)
            if (live_source(s)) in->engine().feed(data, len);
        // Taken once after all inputs are fed, so the PCRs from all of them are delivered with one
        // arrival time.
        out = take_pending();
    }
    hand_over(out);
}

void live_reset() {
    std::lock_guard<std::mutex> g(::dmx().mu);
    input(kLive1);
    for (auto& [s, in] : ::dmx().inputs)
        if (live_source(s)) in->engine().reset();
}

}  // namespace qzsim::dmx

extern "C" {

QZ_RESULT QZ_DMX_Init(const QZ_DMX_InitParams_t* p) {
    QZ_RESULT r = QZ_ERR_INVALID_PARAMETER;
    // The board's dmx.init_failures: that many first Inits of the process fail.
    static std::atomic<uint32_t> failed{0};
    // The parameters are tested first, so a bad Init does not use up a failure. With init_failures
    // at 2, the first two good calls return QZ_ERR_FAILED and the third goes on to the life cycle.
    if (qzsim::init_record_ok(p, sizeof(QZ_DMX_InitParams_t)) &&
        failed.load() < qzsim::board_value<uint32_t>("/dmx/init_failures")) {
        ++failed;
        r = QZ_ERR_FAILED;
    } else if (qzsim::init_record_ok(p, sizeof(QZ_DMX_InitParams_t))) r = dmx().lc.init([] {
        dmx().up = true;
        return QZ_OK;
    });
    // A repeated Init is what the flows do; it is not an error here.
    if (r == QZ_HAS_INITED) r = QZ_OK;
    TRACE("QZ_DMX_Init", "", r);
    return r;
}

QZ_RESULT QZ_DMX_DeInit(void) {
    Dmx& d = dmx();
    std::vector<uint32_t> keys;
    QZ_RESULT r = d.lc.deinit([&d, &keys] {
        std::lock_guard<std::mutex> g(d.mu);
        // Cleared first and under mu, so a feed that gets the lock afterwards turns back at once.
        d.up = false;
        for (uint32_t i = 0; i < d.filters.capacity(); ++i)
            if (auto f = d.filters.at(i)) {
                // The engine holds the address of the filter's ef, so each filter is detached
                // before the table is cleared.
                stop_locked(*f);
                keys.push_back(i);
            }
        d.filters.clear();
        // The list goes before the recorders it points to, and before rewatch, which walks it.
        d.recording.clear();
        d.recs.clear();
        rewatch();
        for (auto& [s, in] : d.inputs) in->engine().set_tap(false);
        d.registered.clear();
        d.switched.clear();
        for (auto& [s, in] : d.inputs) in->engine().reset();
    });
    // Outside the life-cycle lock: a running callback may call the API.
    for (uint32_t k : keys) qzsim::quiesce_callbacks(Module::DMX, k);
    // Wakes the threads in WaitDataArrived, which then see that up is false and return
    // QZ_ERR_TIMEOUT instead of sleeping to their deadline.
    d.data_cv.notify_all();
    TRACE("QZ_DMX_DeInit", "", r);
    return r;
}

QZ_RESULT QZ_DMX_GetCaps(QZ_DMX_Caps_t* c) {
    QZ_RESULT r = QZ_OK;
    if (!c) r = QZ_ERR_INVALID_PARAMETER;
    else if (!dmx().up) r = QZ_ERR_NOT_INITED;
    else {
        // The memset would wipe the caller's size, so it is saved and put back.
        uint16_t size = c->u16Size;
        std::memset(c, 0, sizeof(*c));
        c->u16Size = size;
        c->u32PidFilterNum = pool_size();
        c->u32LiveInputNum = qzmodel::cfg_u32("/dmx/live_inputs", 4);
        c->u32FileInputNum = qzmodel::cfg_u32("/dmx/file_inputs", 2);
        c->u32SectionFilter = qzmodel::cfg_u32("/dmx/pattern_depth", 16);
        c->u32VideoPathNum = qzmodel::cfg_u32("/dmx/video_paths", 2);
        c->u32AudioPathNum = qzmodel::cfg_u32("/dmx/audio_paths", 2);
        c->u32PvrNum = qzmodel::cfg_u32("/dmx/recorders", 2);
    }
    TRACE("QZ_DMX_GetCaps", "", r);
    return r;
}

QZ_RESULT QZ_DMX_SetDebug(QZ_U32 cmd, QZ_U32 value) {
    QZ_RESULT r = qzsim::set_debug(dmx().lc, static_cast<int>(cmd), value, dump);
    TRACE("QZ_DMX_SetDebug", qzsim::fmt("%u, %u", cmd, value), r);
    return r;
}

QZ_RESULT QZ_DMX_PathRegister(QZ_U32 path, const QZ_DMX_PathSet_t* set) {
    QZ_RESULT r = QZ_OK;
    if (!dmx().up) r = QZ_ERR_NOT_INITED;
    else if (!valid_path(path)) r = QZ_ERR_INVALID_PARAMETER;
    else {
        std::lock_guard<std::mutex> g(dmx().mu);
        QZ_DMX_PathSet_t s{};
        // A null set registers the path with zeroed settings.
        if (set) s = *set;
        dmx().registered[path] = s;  // registering again updates the settings
    }
    TRACE("QZ_DMX_PathRegister", qzsim::fmt("0x%x", path), r);
    return r;
}

QZ_RESULT QZ_DMX_PathQuery(QZ_U32 path, QZ_DMX_PathSet_t* set) {
    QZ_RESULT r = QZ_OK;
    if (!set) r = QZ_ERR_INVALID_PARAMETER;
    else if (!dmx().up) r = QZ_ERR_NOT_INITED;
    else if (!valid_path(path)) r = QZ_ERR_INVALID_PARAMETER;
    else {
        std::lock_guard<std::mutex> g(dmx().mu);
        // Three outcomes: a registered path gives its settings, an unregistered live path gives
        // zeros, and any other fails. For 0x11018 the shift gives 0x01, below 0x10, so it must be
        // registered.
        auto it = dmx().registered.find(path);
        if (it != dmx().registered.end()) *set = it->second;
        else if (path >> 16 >= 0x10) *set = QZ_DMX_PathSet_t{};  // live paths need no registration
        else r = QZ_ERR_FAILED;
    }
    TRACE("QZ_DMX_PathQuery", qzsim::fmt("0x%x", path), r);
    return r;
}

QZ_RESULT QZ_DMX_PathSwitch(QZ_U32 path) {
    QZ_RESULT r = QZ_OK;
    if (!dmx().up) r = QZ_ERR_NOT_INITED;
    else if (!valid_path(path)) r = QZ_ERR_INVALID_PARAMETER;
    else {
        std::lock_guard<std::mutex> g(dmx().mu);
        // The key is bits 8 to 15: 0x201006 is stored under 0x10, and a later switch to 0x30100c
        // has the same key and replaces it.
        dmx().switched[static_cast<uint8_t>(path >> 8)] = path;
    }
    TRACE("QZ_DMX_PathSwitch", qzsim::fmt("0x%x", path), r);
    return r;
}

// Takes the lowest free index in the pool and opens the filter stopped; SetPid, SetPattern and
// Start follow. A full pool gives QZ_ERR_NOT_AVAILABLE.
QZ_RESULT QZ_DMX_Open(const QZ_DMX_OpenParams_t* p, QZ_HANDLE* out) {
    Dmx& d = dmx();
    QZ_RESULT r = QZ_OK;
    if (!p || !out) r = QZ_ERR_INVALID_PARAMETER;
    else if (!d.up) r = QZ_ERR_NOT_INITED;
    else if (p->u16Size != 0 && p->u16Size != sizeof(QZ_DMX_OpenParams_t) && p->u16Size != 40)
        r = QZ_ERR_INVALID_PARAMETER;  // 40: the record's size on the 32-bit target
    else if (!valid_path(p->u32Path)) r = QZ_ERR_INVALID_PARAMETER;
    else if (p->eFilterType > E_QZ_DMX_FILTER_TYPE_AD || p->eFilterType == 3 || p->eFilterType == 4) r = QZ_ERR_NOT_SUPPORT;
    else if (p->eCrcMode > E_QZ_DMX_SECT_CRC_COUNT || p->eSectMode > E_QZ_DMX_SECT_MODE_POLL) r = QZ_ERR_INVALID_PARAMETER;
    else {
        // Held from the search to the open, so that two threads cannot choose the same index.
        std::lock_guard<std::mutex> g(d.mu);
        uint32_t idx = 0, pool = pool_size();
        while (idx < pool && d.filters.is_open(idx)) ++idx;
        if (idx == pool) {
            r = QZ_ERR_NOT_AVAILABLE;  // the pool is exhausted
        } else {
            auto f = std::make_shared<Filter>();
            f->index = idx;
            f->path = p->u32Path;
            f->source = static_cast<uint8_t>(p->u32Path >> 16);
            f->type = p->eFilterType;
            f->callback = p->pfnCallback;
            f->user = p->pUserParam;
            f->buffer_size = p->u32BufferSize;
            f->sect_mode = p->eSectMode;
            f->crc_mode = p->eCrcMode;
            f->ef.kind = kind_of(p->eFilterType);
            f->ef.crc_mode = static_cast<uint8_t>(p->eCrcMode);
            f->ef.one_shot = p->bOneShot != 0;
            f->ef.owner = f.get();
            // The shared_ptr is moved into the table on the next line, and the handle is known
            // only after that. The filter is not started yet, so no callback can carry the unset
            // handle.
            Filter* raw = f.get();
            r = d.filters.open(idx, std::move(f), out);
            if (r == QZ_OK) raw->handle = *out;
        }
    }
    TRACE("QZ_DMX_Open", p ? qzsim::fmt("path 0x%x type %u", p->u32Path, p->eFilterType) : "null", r);
    return r;
}

QZ_RESULT QZ_DMX_Close(QZ_HANDLE h) {
    Dmx& d = dmx();
    QZ_RESULT r;
    if (!d.up) r = QZ_ERR_NOT_INITED;
    else {
        // Set only when the close ends the filter; while other references remain the filter runs
        // on. Declared outside the locked block so that the filter outlives the wait for its
        // callbacks.
        std::shared_ptr<Filter> last;
        uint32_t idx = 0;
        {
            std::lock_guard<std::mutex> g(d.mu);
            // The lookup comes first because it also gives the index, which quiesce_callbacks
            // needs once the handle is gone.
            auto f = d.filters.lookup(h, &r, &idx);
            if (f) r = d.filters.close(h, &last);
            else if (!r) r = QZ_ERR_INVALID_HANDLE;
            if (last) stop_locked(*last);
        }
        // Done after mu is released: a running callback may itself call a function that takes the
        // lock, and waiting with it held would deadlock.
        if (last) qzsim::quiesce_callbacks(Module::DMX, idx);
    }
    TRACE("QZ_DMX_Close", qzsim::fmt("0x%x", h), r);
    return r;
}

QZ_RESULT QZ_DMX_DupHandle(QZ_HANDLE h, QZ_BOOL strong, QZ_HANDLE* out) {
    QZ_RESULT r;
    if (!out) r = QZ_ERR_INVALID_PARAMETER;
    else if (!dmx().up) r = QZ_ERR_NOT_INITED;
    else r = dmx().filters.dup(h, out);
    TRACE("QZ_DMX_DupHandle", qzsim::fmt("0x%x, %u", h, strong), r);
    return r;
}

QZ_RESULT QZ_DMX_SetPid(QZ_HANDLE h, QZ_U16 pid) {
    call_before_start();
    return on_filter("QZ_DMX_SetPid", h, pid, [pid](Filter& f) {
        if (pid > 0x1FFF) return QZ_ERR_INVALID_PARAMETER;
        bool was = f.started;
        // A running filter comes off the engine while its PID changes, so the engine never holds a
        // filter whose PID moved under it. A stopped one just stores the PID.
        if (was) input(f.source).engine().detach(&f.ef);
        f.ef.pid = pid;
        if (was) {
            input(f.source).engine().attach(&f.ef);
            rewatch();
        }
        return QZ_OK;
    });
}

QZ_RESULT QZ_DMX_GetPid(QZ_HANDLE h, QZ_U16* pid) {
    if (!pid) return QZ_ERR_INVALID_PARAMETER;
    return on_filter("QZ_DMX_GetPid", h, 0, [pid](Filter& f) {
        *pid = f.ef.pid;
        return QZ_OK;
    });
}

QZ_RESULT QZ_DMX_SetCrcMode(QZ_HANDLE h, QZ_U32 mode) {
    return on_filter("QZ_DMX_SetCrcMode", h, mode, [mode](Filter& f) {
        if (mode > E_QZ_DMX_SECT_CRC_COUNT) return QZ_ERR_INVALID_PARAMETER;
        // Kept twice: this copy answers GetCrcMode and the dump, the one in ef is what the engine
        // uses. Both must change together.
        f.crc_mode = mode;
        f.ef.crc_mode = static_cast<uint8_t>(mode);
        return QZ_OK;
    });
}

QZ_RESULT QZ_DMX_GetCrcMode(QZ_HANDLE h, QZ_U32* mode) {
    if (!mode) return QZ_ERR_INVALID_PARAMETER;
    return on_filter("QZ_DMX_GetCrcMode", h, 0, [mode](Filter& f) {
        *mode = f.crc_mode;
        return QZ_OK;
    });
}

QZ_RESULT QZ_DMX_SetPattern(QZ_HANDLE h, const QZ_DMX_PatternParams_t* p) {
    std::shared_ptr<Filter> f;
    QZ_RESULT r = p ? with_filter(h, &f) : QZ_ERR_INVALID_PARAMETER;
    uint32_t depth = qzmodel::cfg_u32("/dmx/pattern_depth", 16) & 0xFF;
    // Two limits apply, the configured depth and the size of the pattern arrays; the second keeps
    // the copies below within bounds.
    if (!r && (p->u8Length > depth || p->u8Length > qzdmx::kPatternMax)) r = QZ_ERR_INVALID_PARAMETER;
    if (!r && p->u8Length && (!p->pu8Match || !p->pu8Mask)) r = QZ_ERR_INVALID_PARAMETER;
    if (!r) {
        qzdmx::Pattern pat;
        pat.length = p->u8Length;
        std::memcpy(pat.match, p->pu8Match, pat.length);
        std::memcpy(pat.mask, p->pu8Mask, pat.length);
        // The not-match bytes are optional; without them the pattern keeps its default ones.
        if (p->pu8NotMatch) std::memcpy(pat.notmatch, p->pu8NotMatch, pat.length);
        std::lock_guard<std::mutex> g(dmx().mu);
        // The pattern is built outside the lock and assigned whole under it, so a feed cannot
        // match against a half-written one.
        f->ef.pattern = pat;
    }
    TRACE("QZ_DMX_SetPattern", qzsim::fmt("0x%x, %u", h, p ? p->u8Length : 0), r);
    return r;
}

QZ_RESULT QZ_DMX_ClearPattern(QZ_HANDLE h) {
    return on_filter("QZ_DMX_ClearPattern", h, 0, [](Filter& f) {
        f.ef.pattern = qzdmx::Pattern{};
        return QZ_OK;
    });
}

QZ_RESULT QZ_DMX_Start(QZ_HANDLE h) {
    call_before_start();
    return on_filter("QZ_DMX_Start", h, 0, [](Filter& f) {
        if (f.ef.pid > 0x1FFF) return QZ_ERR_FAILED;
        if (!f.started) {
            // Only a real start clears the packet count and the done flag; Start on a running
            // filter returns QZ_OK and its count goes on.
            f.ef.done = false;
            f.ef.packets = 0;
            f.started = true;
            input(f.source).engine().attach(&f.ef);
            rewatch();
        }
        return QZ_OK;
    });
}

// Does not use on_filter, which holds mu throughout the body: the wait for callbacks must come
// after the lock is released. On return no callback of this filter is still running, unless a new
// start lets one in.
QZ_RESULT QZ_DMX_Stop(QZ_HANDLE h) {
    std::shared_ptr<Filter> f;
    QZ_RESULT r = with_filter(h, &f);
    if (!r) {
        {
            std::lock_guard<std::mutex> g(dmx().mu);
            stop_locked(*f);
        }
        qzsim::quiesce_callbacks(Module::DMX, f->index);
    }
    TRACE("QZ_DMX_Stop", qzsim::fmt("0x%x", h), r);
    return r;
}

QZ_RESULT QZ_DMX_Reset(QZ_HANDLE h) {
    return on_filter("QZ_DMX_Reset", h, 0, [](Filter& f) {
        // Only queued items go; the item already handed out stays, so the user's pointer remains
        // good until ReleaseData.
        f.queue.clear();
        f.queued = 0;
        f.ef.done = false;
        return QZ_OK;
    });
}

QZ_RESULT QZ_DMX_ChangeSectionBufferSize(QZ_HANDLE h, QZ_U32 size) {
    return on_filter("QZ_DMX_ChangeSectionBufferSize", h, size, [size](Filter& f) {
        // Zero is refused here, though Open takes it as the default size. A smaller size drops
        // nothing already queued; it only holds back new items.
        if (size == 0) return QZ_ERR_INVALID_PARAMETER;
        f.buffer_size = size;
        return QZ_OK;
    });
}

QZ_RESULT QZ_DMX_GetAttr(QZ_HANDLE h, QZ_U32 attr, QZ_VOID* value) {
    std::shared_ptr<Filter> f;
    QZ_RESULT r = value ? with_filter(h, &f) : QZ_ERR_INVALID_PARAMETER;
    if (!r) {
        Dmx& d = dmx();
        std::lock_guard<std::mutex> g(d.mu);
        switch (attr) {
            case E_QZ_DMX_PACKET_COUNT: {
                auto* rec = static_cast<QZ_DMX_PktCntInfo_t*>(value);
                // Callers pass size and path 0: the filter's own path answers then.
                if (!rec->u32Path) rec->u32Path = f->path;
                rec->u32Count = static_cast<QZ_U32>(f->ef.packets);
                break;
            }
            case E_QZ_DMX_AV_PACKET_COUNT:
            case E_QZ_DMX_AV_DROP_COUNT:
            case E_QZ_DMX_AV_ERROR_COUNT: {
                auto* rec = static_cast<QZ_DMX_AvPktCntInfo_t*>(value);
                if (!rec->u32Path) rec->u32Path = f->path;
                uint64_t v = 0, a = 0;
                // Sums over every open filter on the path, not just the one of the handle, and
                // includes stopped ones. Video with 100 packets, audio with 40 and AD with 10 give
                // a video count of 100 and an audio count of 50.
                for (uint32_t i = 0; i < d.filters.capacity(); ++i) {
                    auto o = d.filters.at(i);
                    if (!o || o->path != rec->u32Path) continue;
                    uint64_t n = attr == E_QZ_DMX_AV_PACKET_COUNT ? o->ef.packets
                                 : attr == E_QZ_DMX_AV_DROP_COUNT ? o->overflows
                                                                 : o->ef.cc_errors;
                    if (o->type == E_QZ_DMX_FILTER_TYPE_VIDEO) v += n;
                    else if (o->type == E_QZ_DMX_FILTER_TYPE_AUDIO || o->type == E_QZ_DMX_FILTER_TYPE_AD) a += n;
                }
                rec->u32VideoCount = static_cast<QZ_U32>(v);
                rec->u32AudioCount = static_cast<QZ_U32>(a);
                break;
            }
            case E_QZ_DMX_SCRAMBLE_STATUS:
                *static_cast<QZ_U32*>(value) = f->ef.scrambled ? 1 : 0;
                break;
            default:
                r = QZ_ERR_INVALID_PARAMETER;
        }
    }
    TRACE("QZ_DMX_GetAttr", qzsim::fmt("0x%x, %u", h, attr), r);
    return r;
}

// Waits until at least one of the given handles has a queued item. It returns the ready handles in
// phReady and their number in u32ReadyNum.
QZ_RESULT QZ_DMX_WaitDataArrived(QZ_DMX_WaitParams_t* w) {
    Dmx& d = dmx();
    QZ_RESULT r = QZ_OK;
    if (!w || (w->u32HandleNum && !w->phHandles) || (w->u32ReadyNum && !w->phReady)) r = QZ_ERR_INVALID_PARAMETER;
    else if (!d.up) r = QZ_ERR_NOT_INITED;
    else {
        // The field is the room on entry and the count on return. With room for 2 and 3 handles
        // ready, the first two are written and the count is 2.
        uint32_t room = w->u32ReadyNum;
        // Fixed once, so wake-ups for other filters do not lengthen the wait. The steady clock
        // ignores changes of the wall time.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(w->u32TimeoutMs);
        std::unique_lock<std::mutex> g(d.mu);
        for (;;) {
            uint32_t ready = 0;
            for (uint32_t i = 0; i < w->u32HandleNum; ++i) {
                // Looked up again in each pass, because the wait releases mu and a handle may be
                // closed meanwhile; such a handle is skipped.
                auto f = d.filters.lookup(w->phHandles[i]);
                if (f && !f->queue.empty()) {
                    if (ready < room) w->phReady[ready] = w->phHandles[i];
                    ++ready;
                }
            }
            if (ready) {
                w->u32ReadyNum = std::min(ready, room);
                break;
            }
            if (!d.up || d.data_cv.wait_until(g, deadline) == std::cv_status::timeout) {
                // An item may have been queued between the timeout and getting mu back, so the
                // queues are checked once more. If one has data, the loop starts again to fill
                // phReady.
                bool any = false;
                for (uint32_t i = 0; i < w->u32HandleNum && !any; ++i) {
                    auto f = d.filters.lookup(w->phHandles[i]);
                    any = f && !f->queue.empty();
                }
                if (any) continue;
                w->u32ReadyNum = 0;
                r = QZ_ERR_TIMEOUT;
                break;
            }
        }
    }
    return r;
}

QZ_RESULT QZ_DMX_ObtainData(QZ_HANDLE h, QZ_U8** data, QZ_U32* len, QZ_BOOL* more) {
    std::shared_ptr<Filter> f;
    QZ_RESULT r = (data && len) ? with_filter(h, &f) : QZ_ERR_INVALID_PARAMETER;
    if (!r) {
        std::lock_guard<std::mutex> g(dmx().mu);
        if (f->queue.empty()) {
            r = QZ_ERR_FAILED;
            if (more) *more = QZ_FALSE;
        } else {
            // Moved, not copied, so the returned pointer is into the vector the filter now holds.
            // A second ObtainData before ReleaseData replaces it and ends the life of the first
            // pointer.
            f->outstanding = std::move(f->queue.front());
            f->queue.pop_front();
            // An item stops counting against the buffer size once it is obtained, not when it is
            // released.
            f->queued -= f->outstanding.size();
            f->has_outstanding = true;
            *data = f->outstanding.data();
            *len = static_cast<QZ_U32>(f->outstanding.size());
            if (more) *more = f->queue.empty() ? QZ_FALSE : QZ_TRUE;
        }
    }
    return r;
}

QZ_RESULT QZ_DMX_ReleaseData(QZ_HANDLE h, QZ_U8* data, QZ_U32 len) {
    std::shared_ptr<Filter> f;
    QZ_RESULT r = with_filter(h, &f);
    if (!r) {
        std::lock_guard<std::mutex> g(dmx().mu);
        // The pointer must be the very one ObtainData gave. A shorter length is accepted, yet the
        // whole item is released.
        if (!f->has_outstanding || data != f->outstanding.data() || len > f->outstanding.size()) {
            r = QZ_ERR_INVALID_PARAMETER;
        } else {
            f->has_outstanding = false;
            f->outstanding.clear();
        }
    }
    return r;
}

}  // extern "C"

// ---------------------------------------------------------------- recorder

namespace {

// The recorder's counterpart of with_filter, with the same rules for a missing Init and a bad
// handle.
QZ_RESULT with_rec(QZ_HANDLE h, std::shared_ptr<Recorder>* out) {
    if (!dmx().up) return QZ_ERR_NOT_INITED;
    QZ_RESULT err = QZ_OK;
    *out = dmx().recs.lookup(h, &err);
    return *out ? QZ_OK : (err ? err : QZ_ERR_INVALID_HANDLE);
}

template <class F> QZ_RESULT on_rec(const char* fn, QZ_HANDLE h, unsigned value, F&& body) {
    std::shared_ptr<Recorder> r;
    QZ_RESULT res = with_rec(h, &r);
    if (!res) {
        // As in on_filter, the body holds mu and must not take it again. The lock also keeps a
        // feed from writing to the ring meanwhile.
        std::lock_guard<std::mutex> g(dmx().mu);
        res = body(*r);
    }
    TRACE(fn, qzsim::fmt("0x%x, %u", h, value), res);
    return res;
}

}  // namespace

extern "C" {

QZ_RESULT QZ_DMX_RecOpen(const QZ_DMX_RecOpenParams_t* p, QZ_HANDLE* out) {
    Dmx& d = dmx();
    QZ_RESULT r = QZ_OK;
    qzsim::MemArea area;
    if (!p || !out) r = QZ_ERR_INVALID_PARAMETER;
    else if (!d.up) r = QZ_ERR_NOT_INITED;
    else if (p->u16Size != 0 && p->u16Size != sizeof(QZ_DMX_RecOpenParams_t)) r = QZ_ERR_INVALID_PARAMETER;
    else if (!valid_path(p->u32Path)) r = QZ_ERR_INVALID_PARAMETER;
    else if (!qzsim::mem_area("E_MMAP_ID_DMX_REC", &area)) r = QZ_ERR_MEMORY_ALLOCATE;
    else {
        const uint32_t ring = kRecRingGroups * kRecGroup;
        // The smallest of the configured number, the table slots and the whole rings that fit in
        // the area. An area of 4,000,000 bytes holds 2 rings, so a configured 3 becomes 2; an area
        // below one ring gives 0 and no recorder opens.
        uint32_t limit = std::min({qzmodel::cfg_u32("/dmx/recorders", 2), kRecSlots, area.size / ring});
        std::lock_guard<std::mutex> g(d.mu);
        uint32_t idx = 0;
        while (idx < limit && d.recs.is_open(idx)) ++idx;
        if (idx == limit) {
            r = QZ_ERR_NOT_AVAILABLE;
        } else {
            auto rec = std::make_shared<Recorder>();
            rec->index = idx;
            rec->path = p->u32Path;
            rec->source = static_cast<uint8_t>(p->u32Path >> 16);
            rec->user = p->u32UserParam;
            // Each index owns a fixed slice of the area, so recorder 1 starts 1,540,096 bytes in
            // and rings never overlap.
            rec->ring = area.phy + idx * ring;
            rec->size = ring;
            rec->base = static_cast<uint8_t*>(qzsim::phys_to_virt(rec->ring));
            if (!rec->base) r = QZ_ERR_MEMORY_ALLOCATE;
            else r = d.recs.open(idx, std::move(rec), out);
        }
    }
    TRACE("QZ_DMX_RecOpen", p ? qzsim::fmt("path 0x%x", p->u32Path) : "null", r);
    return r;
}

QZ_RESULT QZ_DMX_RecClose(QZ_HANDLE h) {
    Dmx& d = dmx();
    QZ_RESULT r;
    if (!d.up) r = QZ_ERR_NOT_INITED;
    else {
        std::lock_guard<std::mutex> g(d.mu);
        std::shared_ptr<Recorder> last;
        r = d.recs.close(h, &last);
        // The recording list holds a plain pointer to this recorder, so it is stopped before last
        // lets it go.
        if (last) rec_stop_locked(*last);
    }
    TRACE("QZ_DMX_RecClose", qzsim::fmt("0x%x", h), r);
    return r;
}

QZ_RESULT QZ_DMX_RecStart(QZ_HANDLE h, const QZ_DMX_RecStartParams_t* p) {
    call_before_start();
    return on_rec("QZ_DMX_RecStart", h, p ? p->bFlag : 0, [p](Recorder& r) {
        if (p && p->u16Size != 0 && p->u16Size != sizeof(QZ_DMX_RecStartParams_t)) return QZ_ERR_INVALID_PARAMETER;
        // Without this test a second start would list the recorder twice, and each packet would be
        // written twice into its ring.
        if (!r.started) {
            r.started = true;
            dmx().recording.push_back(&r);
            input(r.source);  // so that the tap has an input to sit on
            retap();
            rewatch();
        }
        return QZ_OK;
    });
}

QZ_RESULT QZ_DMX_RecStop(QZ_HANDLE h) {
    return on_rec("QZ_DMX_RecStop", h, 0, [](Recorder& r) {
        rec_stop_locked(r);
        return QZ_OK;
    });
}

QZ_RESULT QZ_DMX_RecReset(QZ_HANDLE h) {
    return on_rec("QZ_DMX_RecReset", h, 0, [](Recorder& r) {
        // The next packet goes to the start of the ring. The PIDs and the started state are
        // untouched.
        r.write = 0;
        r.stamp = 0;
        return QZ_OK;
    });
}

QZ_RESULT QZ_DMX_RecAddPid(QZ_HANDLE h, QZ_U16 pid) {
    call_before_start();
    return on_rec("QZ_DMX_RecAddPid", h, pid, [pid](Recorder& r) {
        if (pid > 0x1FFF) return QZ_ERR_INVALID_PARAMETER;
        r.pids[pid] = true;  // adding a PID twice (PCR on the video PID) is harmless
        // A stopped recorder does not count in the watch table; its PIDs come in with RecStart.
        if (r.started) rewatch();
        return QZ_OK;
    });
}

QZ_RESULT QZ_DMX_RecRemovePid(QZ_HANDLE h, QZ_U16 pid) {
    return on_rec("QZ_DMX_RecRemovePid", h, pid, [pid](Recorder& r) {
        // Removing a PID that is not set is an error. PIDs are flags, not counts, so one removal
        // undoes any number of additions.
        if (pid > 0x1FFF || !r.pids[pid]) return QZ_ERR_INVALID_PARAMETER;
        r.pids[pid] = false;
        if (r.started) rewatch();
        return QZ_OK;
    });
}

QZ_RESULT QZ_DMX_RecGetAttr(QZ_HANDLE h, QZ_U32 attr, QZ_VOID* value) {
    if (!value) return QZ_ERR_INVALID_PARAMETER;
    return on_rec("QZ_DMX_RecGetAttr", h, attr, [attr, value](Recorder& r) {
        switch (attr) {
            // The value must point to room for a whole pointer here, while the time stamp and
            // write pointer fill a QZ_U32.
            case E_QZ_DMX_REC_ATTR_USER_PARAM:
                *static_cast<QZ_VOID**>(value) = reinterpret_cast<QZ_VOID*>(static_cast<uintptr_t>(r.user));
                return QZ_OK;
            case E_QZ_DMX_REC_ATTR_TIMESTAMP: *static_cast<QZ_U32*>(value) = r.stamp; return QZ_OK;
            // A physical address, not an offset: three packets after a reset it is the ring start
            // plus 564.
            case E_QZ_DMX_REC_ATTR_WRITE_PTR: *static_cast<QZ_U32*>(value) = r.ring + r.write; return QZ_OK;
            case E_QZ_DMX_REC_ATTR_BUFFER: {
                auto* b = static_cast<QZ_DMX_RecBufferInfo_t*>(value);
                if (b->u16Size != 0 && b->u16Size != sizeof(QZ_DMX_RecBufferInfo_t)) return QZ_ERR_INVALID_PARAMETER;
                b->u32PhyStart = r.ring;
                b->u32Size = r.size;
                return QZ_OK;
            }
            default: return QZ_ERR_INVALID_PARAMETER;
        }
    });
}

QZ_RESULT QZ_DMX_RecSetAttr(QZ_HANDLE h, QZ_U32 attr, QZ_VOID* value) {
    if (!value) return QZ_ERR_INVALID_PARAMETER;
    return on_rec("QZ_DMX_RecSetAttr", h, attr, [attr, value](Recorder&) {
        // The prefix setting is the only one accepted, and its value is read as a single byte. The
        // recorder itself is not used, but on_rec still checks the handle.
        if (attr != E_QZ_DMX_REC_ATTR_TS_PREFIX) return QZ_ERR_INVALID_PARAMETER;
        // Only plain 188-byte packets are recorded.
        return *static_cast<QZ_U8*>(value) == 0 ? QZ_OK : QZ_ERR_NOT_SUPPORT;
    });
}

}  // extern "C"
