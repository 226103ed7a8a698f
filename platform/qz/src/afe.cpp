// Model of the analog front end. An analog tune takes a channel of the board's "atv" plan;
// from the tune (or from the signal's return on the channel's timeline) the VIF locks after
// vif_lock_ms, the VD vd_lock_ms later, and the standard detection ends detect_ms after the
// tune or its restart. A locked channel shows a picture of its standard's size and, while
// VBI output is on, hands one teletext packet a frame to the callback of event 1.
#include "qz_afe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "atv_model.h"
#include "basic_module.h"
#include "display_compose.h"
#include "state_file.h"
#include "ttx.h"

namespace {

using qzsim::Module;

// One switch of a channel's signal. at_ms counts from the tune and not from the start of the
// program, so a channel's timeline plays again from its beginning after each tune.
struct Change {
    uint32_t at_ms;
    bool signal;
};

// One entry of the board's "channels". Left out, video is 8, which detected() does not accept as a
// standard, and audio is 15, the same value that attribute 17 gives while nothing is detected.
struct Channel {
    uint32_t carrier_khz = 0;
    uint32_t video = 8;
    uint32_t audio = 15;
    uint32_t mts = 0;
    bool china_ntsc = false;
    std::vector<Change> timeline;
    std::string teletext;
};

// The board's tuning data with its defaults. The lock and detection times are in milliseconds;
// signal_since() and the functions built on it add them to the start of the signal.
struct Plan {
    uint32_t capture_khz = 1000;
    double step_khz = 62.5;
    uint32_t vif_ms = 200, vd_ms = 300, detect_ms = 400, audio_ms = 100;
    std::vector<uint16_t> ttx_lines;
    std::vector<Channel> channels;
};

// Reads the "atv" part of the board. An exception ends the reading and keeps what was filled in
// before it: without "atv" every default stands, and without "ttx_lines" the reading stops before
// the channels, so no tune finds one.
Plan read_plan() {
    Plan p;
    try {
        const auto& a = qzsim::board().at("atv");
        p.capture_khz = a.value("capture_khz", 1000u);
        p.step_khz = a.value("step_khz", 62.5);
        p.vif_ms = a.value("vif_lock_ms", 200u);
        p.vd_ms = a.value("vd_lock_ms", 300u);
        p.detect_ms = a.value("detect_ms", 400u);
        p.audio_ms = a.value("audio_detect_ms", 100u);
        for (const auto& l : a.at("ttx_lines"))
            if (l.is_number_unsigned()) p.ttx_lines.push_back(l.get<uint16_t>());
        for (const auto& c : a.at("channels")) {
            Channel ch;
            ch.carrier_khz = c.value("carrier_khz", 0u);
            ch.video = c.value("video", 8u);
            ch.audio = c.value("audio", 15u);
            ch.mts = c.value("mts", 0u);
            ch.china_ntsc = c.value("china_ntsc", false);
            ch.teletext = c.value("teletext", "");
            if (c.contains("timeline") && c.at("timeline").is_array())
                for (const auto& e : c.at("timeline"))
                    if (e.is_object()) ch.timeline.push_back({e.value("at_ms", 0u), e.value("signal", true)});
            // signal_since() stops at the first change that lies ahead, so the changes must be in
            // rising order. The stable sort keeps the board's order for equal times, and the later
            // of them decides.
            std::stable_sort(ch.timeline.begin(), ch.timeline.end(),
                             [](const Change& x, const Change& y) { return x.at_ms < y.at_ms; });
            p.channels.push_back(ch);
        }
    } catch (const std::exception&) {
    }
    return p;
}

// Standards by their tuner family: NTSC 0 and 1, SECAM 6, PAL the others.
int family(uint32_t std) { return std <= 1 ? 0 : std == 6 ? 2 : 1; }
// The standards with 525 lines. They get a 480-line picture at 29.97 frames a second and a 33 ms
// teletext period; the others get 576 lines, 25 frames and 40 ms.
bool lines525(uint32_t std) { return std <= 1 || std == 3 || std == 5; }

// A factory record before any write: the board's bytes (atv.vif_factory / atv.vd_factory, the
// documented factory values by default); bytes the board leaves out read as 0.
std::vector<uint8_t> default_factory(const char* key, size_t n) {
    // Zeroes first, so a short array, or one that throws at a bad entry, still gives a record of
    // full length: the bytes read so far are kept and the rest is 0.
    std::vector<uint8_t> v(n, 0);
    try {
        const auto& a = qzsim::board().at("atv").at(key);
        for (size_t i = 0; i < n && i < a.size(); ++i) v[i] = a.at(i).get<uint8_t>();
    } catch (const std::exception&) {
    }
    return v;
}

// Empty because the handle table needs an object to refer to; the state of the front end is in
// Afe, and a tune can change it without a handle being open.
struct Fe {};

// The one front end. mu guards the tune, the settings, the callback and the packets. It is not
// recursive and ttx_body() takes it in every round, so the thread is started and stopped without
// holding it.
struct Afe {
    std::mutex mu;
    qzmodel::BasicModule basic{Module::AFE, sizeof(QZ_AFE_InitParams_t)};
    qzsim::ObjectTable<Fe> table{Module::AFE, 1};
    Plan plan;
    // the tune
    bool tuned = false;
    uint32_t freq_khz = 0, tuner_mode = 0, tuner_audio = 15;
    // Both are set by a tune, but only detect_from_ms moves when the standard detection is
    // restarted; the VIF and VD locks go on counting from tune_ms.
    uint64_t tune_ms = 0, detect_from_ms = 0;
    // Index into plan.channels, -1 when the tune found none. It belongs to the plan read by the
    // same tune, so the two must be replaced together.
    int ch = -1;
    // Set when the standard asked for is of another family than the channel's. It keeps the VD
    // from locking, and with that the signal from reaching LOCKED.
    bool std_mismatch = false;
    bool china_kept = false;  // the China NTSC case detected before a retune to the same frequency
    // Values up to 7 name a standard and 8 names none. In QZ_AFE_GetVideoStandard the forced one
    // comes before the set one, and both before the detected one.
    uint32_t set_std = 8, forced_std = 8;
    // settings
    QZ_BOOL hsync = 0, internal_vif = 1, vif_handler = 0, china_detection = 0;
    uint32_t if_freq = 0, if_type = 0, rf_band = 0, sound = 15, user_param = 0;
    // VBI
    bool vbi_config = false, vbi_enabled = false;
    uint32_t cb_flags = 0;
    QZ_AFE_Callback_t cb = nullptr;
    std::vector<qzmodel::ttx::Packet> packets;
    // Name of the file that `packets` came from. It is also kept after a failed load, which is
    // what prevents a new attempt on every frame.
    std::string packets_of;
    // Running counters, taken modulo the list size at use. A new packet file restarts next_packet,
    // while next_line goes on through the lines.
    size_t next_packet = 0, next_line = 0;
    qzsim::Worker ttx;
    // the audio decoder on the front end
    uint8_t audio14 = 0;
    uint32_t audio_sif = 15;
    // Start of the sound detection in milliseconds; 0 means that none was started since the tune.
    uint64_t audio_detect_from = 0;
};

Afe& afe() {
    static auto* a = new Afe;  // immortal: model threads may outlive main
    return *a;
}

// The arguments are evaluated only while tracing is on, so they must have no side effects. The
// do/while makes it a single statement.
#define TRACE(fn, args, r) \
    do { if (qzsim::trace_enabled()) qzsim::trace(Module::AFE, fn, args, r); } while (0)

// The pointer leads into a.plan, which a tune replaces, so it may be used only while mu is held.
const Channel* channel(const Afe& a) { return a.ch >= 0 ? &a.plan.channels[static_cast<size_t>(a.ch)] : nullptr; }

// When the signal last came (from the tune or its return on the timeline); false without one.
bool signal_since(const Afe& a, uint64_t now, uint64_t* since) {
    // The signal counts as present from the tune until a change says otherwise. With changes
    // {1000, off} and {3000, on}, 2000 ms after the tune gives false, and 3500 ms gives true with
    // *since at tune + 3000. An "on" while the signal is already there does not move the start, so
    // it does not restart the locks.
    const Channel* c = channel(a);
    if (!a.tuned || !c) return false;
    uint64_t t = now - a.tune_ms;
    bool present = true;
    uint64_t from = 0;
    for (const auto& e : c->timeline) {
        if (e.at_ms > t) break;
        if (e.signal && !present) from = e.at_ms;
        present = e.signal;
    }
    *since = a.tune_ms + from;
    return present;
}

// No lock is stored anywhere: each query works it out from the clock. With the default times and a
// signal from 0, the VIF locks at 200 ms, the standard is detected at 400 ms and the VD locks at
// 500 ms, which is when signal_status() turns to LOCKED.
bool vif_locked(const Afe& a, uint64_t now) {
    uint64_t s;
    return signal_since(a, now, &s) && now >= s + a.plan.vif_ms;
}
bool vd_locked(const Afe& a, uint64_t now) {
    uint64_t s;
    return signal_since(a, now, &s) && now >= s + a.plan.vif_ms + a.plan.vd_ms && !a.std_mismatch;
}
// A channel whose video is above 7 is never detected, and so never reaches LOCKED either.
bool detected(const Afe& a, uint64_t now) {
    uint64_t s;
    const Channel* c = channel(a);
    if (!signal_since(a, now, &s) || !c || c->video > 7 || now < s + a.plan.vif_ms) return false;
    // The later of the signal's start and the last restart counts. With a signal from 0 and a
    // restart at 1000 ms, the default 400 ms make the standard known again at 1400 ms; until then
    // the signal is back to DETECTING.
    return now >= std::max(s, a.detect_from_ms) + a.plan.detect_ms;
}
// china_kept only saves the wait for the VIF after a retune to the same frequency; the signal
// itself must still be there.
bool china_detected(const Afe& a, uint64_t now) {
    uint64_t s;
    const Channel* c = channel(a);
    return c && c->china_ntsc && signal_since(a, now, &s) && (a.china_kept || now >= s + a.plan.vif_ms);
}
// LOCKED needs both the VD lock and a finished standard detection; the VIF lock alone gives
// DETECTING.
uint32_t signal_status(const Afe& a, uint64_t now) {
    if (!vif_locked(a, now)) return QZ_AFE_SIGNAL_NONE;
    return vd_locked(a, now) && detected(a, now) ? QZ_AFE_SIGNAL_LOCKED : QZ_AFE_SIGNAL_DETECTING;
}

// The distance in AFC units (half the tuner step), rounded up, as a 4-bit signed code.
void afc_distance(const Afe& a, uint64_t now, uint32_t* type, float* offset) {
    *type = 0;
    *offset = 0;
    // Without a VIF lock both results stay 0, the same as for a carrier that is met exactly. A
    // caller that must tell the two apart has to ask for the lock as well.
    const Channel* c = channel(a);
    if (!c || !vif_locked(a, now)) return;
    double off = static_cast<double>(c->carrier_khz) - static_cast<double>(a.freq_khz);
    double unit = a.plan.step_khz / 2;
    // With a step of 62.5 kHz the unit is 31.25 kHz: a carrier 100 kHz away is 3.2 units and gives
    // 4. The 1e-9 keeps an exact multiple from being rounded up, so 62.5 kHz stays at 2. A step of
    // 0 or less gives 0 units instead of a division by zero.
    long units = unit > 0 ? static_cast<long>(std::ceil(std::fabs(off) / unit - 1e-9)) : 0;
    // A carrier above the tuned frequency gives 0 to 7. One below gives 16 minus the units, so 4
    // units become 12 and 8 or more become 8. The extra test for 0 units keeps the code from
    // becoming 16, which does not fit 4 bits.
    if (off >= 0) *type = static_cast<uint32_t>(std::min(units, 7L));
    else *type = units == 0 ? 0 : static_cast<uint32_t>(16 - std::min(units, 8L));
    *offset = static_cast<float>(off);
}

// The common path of the calls on a handle: module initialised, handle known, then body under mu.
// The clock is read after mu is taken, so no tune can slip in between the time and the state it is
// compared with. The body must not take mu again, nor stop the teletext thread.
template <class F> QZ_RESULT on_afe(const char* fn, QZ_HANDLE h, const std::string& args, F&& body) {
    QZ_RESULT r = QZ_OK;
    if (!afe().basic.inited()) r = QZ_ERR_NOT_INITED;
    else if (!afe().table.lookup(h, &r)) r = r ? r : QZ_ERR_INVALID_HANDLE;
    else {
        std::lock_guard<std::mutex> g(afe().mu);
        r = body(afe(), qzsim::now_ms());
    }
    // Traced after mu is released, and for refused calls too.
    TRACE(fn, qzsim::fmt("0x%x%s%s", h, args.empty() ? "" : ", ", args.c_str()), r);
    return r;
}

// Stores a value in the field named by the member pointer, under mu. The value is not checked;
// calls with a limited range have a body of their own.
template <class T> QZ_RESULT set_value(const char* fn, QZ_HANDLE h, T Afe::*field, T v) {
    return on_afe(fn, h, qzsim::fmt("%u", static_cast<unsigned>(v)), [field, v](Afe& a, uint64_t) {
        a.*field = v;
        return QZ_OK;
    });
}

// A null pointer is refused before the module and the handle are looked at, so it gives
// QZ_ERR_INVALID_PARAMETER even before Init. On an error *out is left untouched.
template <class T, class G> QZ_RESULT get_value(const char* fn, QZ_HANDLE h, T* out, G&& get) {
    if (!out) {
        TRACE(fn, qzsim::fmt("0x%x, null", h), QZ_ERR_INVALID_PARAMETER);
        return QZ_ERR_INVALID_PARAMETER;
    }
    return on_afe(fn, h, "", [out, &get](Afe& a, uint64_t now) {
        *out = static_cast<T>(get(a, now));
        return QZ_OK;
    });
}

// Called with mu held, on each frame that is to carry a packet. It returns at once while the file
// name is the same, and a channel without teletext leaves the list empty.
void load_packets(Afe& a) {
    const Channel* c = channel(a);
    std::string file = c ? c->teletext : std::string();
    if (file == a.packets_of) return;
    a.packets_of = file;
    a.packets.clear();
    a.next_packet = 0;
    if (file.empty()) return;
    std::string why;
    // Said once per file: the channel's packets are looked for again only when it changes.
    if (!qzmodel::ttx::read_packet_file(qzsim::root_path(file), &a.packets, &why))
        std::fprintf(stderr, "qzsim: AFE: the channel's teletext is not sent: %s\n", why.c_str());
}

// One packet a frame while VBI output is on, the callback wants event 1 and the channel is
// locked; lines 7 to 22 and 320 to 335, or the board's.
void ttx_body(qzsim::Worker& w) {
    // Built once, on the first run: 16 lines from each range, 32 in all. It serves only when the
    // board's own list is empty.
    static const std::vector<uint16_t> kLines = [] {
        std::vector<uint16_t> v;
        for (uint16_t l = 7; l <= 22; ++l) v.push_back(l);
        for (uint16_t l = 320; l <= 335; ++l) v.push_back(l);
        return v;
    }();
    for (;;) {
        uint32_t period = 40;
        qzmodel::ttx::Packet pkt{};
        uint16_t line = 0;
        QZ_AFE_Callback_t cb = nullptr;
        {
            // The lock covers only the choice of the packet. It is released before the callback is
            // posted and before the wait, so the calls of the API are not held up for a frame.
            std::lock_guard<std::mutex> g(afe().mu);
            Afe& a = afe();
            uint64_t now = qzsim::now_ms();
            const Channel* c = channel(a);
            if (c && lines525(c->video)) period = 33;
            if (a.vbi_enabled && a.cb && (a.cb_flags & E_QZ_AFE_CALLBACK_EVENT_TTX_VBI_DATA) &&
                signal_status(a, now) == QZ_AFE_SIGNAL_LOCKED) {
                load_packets(a);
                if (!a.packets.empty()) {
                    // The packet is copied, since a later tune may replace the list before the
                    // posted callback runs.
                    pkt = a.packets[a.next_packet++ % a.packets.size()];
                    const auto& lines = a.plan.ttx_lines.empty() ? kLines : a.plan.ttx_lines;
                    line = lines[a.next_line++ % lines.size()];
                    cb = a.cb;
                }
            }
        }
        if (cb) {
            // The callback gets its own copies of packet and line. The lambda is mutable because
            // the record points into its copy of the packet; record and data last only for the
            // call, so the receiver must copy what it wants to keep.
            qzsim::post_callback(Module::AFE, 0, [cb, pkt, line]() mutable {
                // The first member tells the two ranges of lines apart: 7 to 22 give 1, and 320 to
                // 335 give 0.
                QZ_AFE_VBIData_t d{static_cast<QZ_BOOL>(line < 313), static_cast<QZ_U8>(pkt.size()), line, pkt.data()};
                cb(0, E_QZ_AFE_CALLBACK_EVENT_TTX_VBI_DATA, &d);
            });
        }
        // The wait is also where the thread ends, when it returns false.
        if (!w.wait_for(period)) return;
    }
}

// VBI output may be enabled before or after the callback is registered: both calls come here, and
// the thread starts with whichever completes the pair. mu is released before the start, as the
// thread takes it at once.
void ttx_start_if_wanted() {
    bool want;
    {
        std::lock_guard<std::mutex> g(afe().mu);
        want = afe().vbi_enabled && afe().cb;
    }
    if (want && !afe().ttx.running()) afe().ttx.start("qz-afe-ttx", ttx_body);
}

// The thread is stopped first, so that nothing new is posted while the callbacks already posted
// are waited for. Call it without mu, which the thread needs to finish its round.
void ttx_stop() {
    afe().ttx.stop();
    qzsim::quiesce_callbacks(Module::AFE, 0);
}

// Gives the display the picture behind an AFE handle. False means that the handle names no open
// front end; true with pic->valid unset means an open one with nothing to show.
bool source_picture(QZ_HANDLE h, qzsim::display::SourcePicture* pic) {
    if (!afe().basic.inited() || !afe().table.lookup(h)) return false;
    std::lock_guard<std::mutex> g(afe().mu);
    Afe& a = afe();
    uint64_t now = qzsim::now_ms();
    const Channel* c = channel(a);
    *pic = {};
    if (!c || signal_status(a, now) != QZ_AFE_SIGNAL_LOCKED) return true;  // black
    pic->valid = true;
    pic->width = 720;
    pic->height = lines525(c->video) ? 480 : 576;
    pic->frame_rate_x1000 = lines525(c->video) ? 29970 : 25000;
    pic->interlaced = true;
    // Frames since the tune: 2000 ms at 25000 give 2000 * 25000 / 1000000 = 50.
    pic->frame = (now - a.tune_ms) * pic->frame_rate_x1000 / 1000000;
    // The low 12 bits of the carrier, so 48250 kHz gives 3194. The seed stays the same for as long
    // as the channel does.
    pic->seed = c->carrier_khz & 0xFFF;
    return true;
}

// Any value but 2 means the VD record, here and in factory_size(), so callers must sort out other
// parameter types first.
std::string factory_file(uint32_t which) { return qzsim::state_path(which == 2 ? "afe/vif_factory.bin" : "afe/vd_factory.bin"); }
size_t factory_size(uint32_t which) { return which == 2 ? sizeof(QZ_AFE_VifFactoryParams_t) : sizeof(QZ_AFE_VdFactoryParams_t); }

}  // namespace

namespace qzmodel::atv {

// Takes over a new tune: reads the plan afresh, restarts the locks and looks for the channel. The
// set and forced standards stay, but their mismatch is cleared until a standard is set again.
void tuned(uint32_t frequency_khz, uint32_t tuner_mode, uint32_t audio_standard) {
    std::lock_guard<std::mutex> g(afe().mu);
    Afe& a = afe();
    // A retune to the frequency it is on (in the standards just detected) restarts the locks,
    // but what the front end detected on the carrier stays detected.
    const uint64_t before = qzsim::now_ms();
    // Must come before the plan, the frequency and the tune time are replaced, since
    // china_detected() judges the old tune by them.
    a.china_kept = a.tuned && a.freq_khz == frequency_khz && china_detected(a, before);
    a.plan = read_plan();
    a.tuned = true;
    a.freq_khz = frequency_khz;
    a.tuner_mode = tuner_mode;
    a.tuner_audio = audio_standard;
    a.tune_ms = a.detect_from_ms = qzsim::now_ms();
    a.std_mismatch = false;
    a.audio_detect_from = 0;
    a.ch = -1;
    // The nearest carrier within capture_khz wins, the first one on a tie. With 1000 kHz and a
    // tune to 48000, carriers at 47500 and 48250 are 500 and 250 away, so the second is taken.
    // Starting one above the limit lets a carrier at exactly 1000 kHz count.
    uint32_t best = a.plan.capture_khz + 1;
    for (size_t i = 0; i < a.plan.channels.size(); ++i) {
        uint32_t c = a.plan.channels[i].carrier_khz;
        // The smaller is taken from the larger because the numbers are unsigned and a negative
        // difference would wrap.
        uint32_t d = c > frequency_khz ? c - frequency_khz : frequency_khz - c;
        if (d <= a.plan.capture_khz && d < best) {
            best = d;
            a.ch = static_cast<int>(i);
        }
    }
}

bool vif_locked() {
    std::lock_guard<std::mutex> g(afe().mu);
    // The :: reaches the function of the file with two arguments, which this function's own name
    // hides inside the namespace.
    return ::vif_locked(afe(), qzsim::now_ms());
}

// Reads the board itself, so it works before the first tune and needs no lock. Both steps are
// exact in binary, which is why == is enough.
uint32_t step_code() {
    double s = read_plan().step_khz;
    return s == 62.5 ? 2 : s == 50.0 ? 1 : 0;
}

// False means that the attribute is not one of the front end's, and *result is then left alone.
// The value must point to at least one byte.
bool audio_set_attr(uint32_t attr, const void* value, QZ_RESULT* result) {
    if (attr != 14 && attr != 15 && attr != 16) return false;
    std::lock_guard<std::mutex> g(afe().mu);
    uint8_t v;
    std::memcpy(&v, value, 1);  // one byte: the callers pass bytes and 32-bit numbers alike
    if (attr == 14) afe().audio14 = v;
    else if (attr == 15) afe().audio_sif = v;
    else if (v && !afe().audio_detect_from) afe().audio_detect_from = qzsim::now_ms();  // a running one goes on
    *result = QZ_OK;
    return true;
}

// Writes four bytes for every attribute it knows, including the ones that were set as one byte.
// For an unknown attribute it returns false and touches neither value nor result.
bool audio_get_attr(uint32_t attr, void* value, QZ_RESULT* result) {
    std::lock_guard<std::mutex> g(afe().mu);
    Afe& a = afe();
    uint32_t v;
    uint64_t now = qzsim::now_ms();
    const Channel* c = channel(a);
    switch (attr) {
    case 14: v = a.audio14; break;
    case 15: v = a.audio_sif; break;
    case 17:
        v = 15;
        // The sound standard needs a detection started since the tune, audio_ms gone by since that
        // start, and a VIF lock at this moment. A start at 1000 ms gives the channel's value from
        // 1100 ms on with the default time, and 15 before.
        if (c && a.audio_detect_from && now >= a.audio_detect_from + a.plan.audio_ms && ::vif_locked(a, now))
            v = c->audio;
        break;
    case 22: v = c && ::vif_locked(a, now) ? c->mts : 0; break;
    default: return false;
    }
    std::memcpy(value, &v, 4);
    *result = QZ_OK;
    return true;
}

}  // namespace qzmodel::atv

extern "C" {

QZ_RESULT QZ_AFE_Init(const QZ_AFE_InitParams_t* pstInitParams) {
    return afe().basic.init(__func__, pstInitParams, [] {
        // The flag is static, so the picture source is registered once in the process, however
        // often the module is initialised again.
        static std::once_flag registered;
        std::call_once(registered, [] { qzsim::display::register_source(Module::AFE, source_picture); });
        return QZ_OK;
    });
}

QZ_RESULT QZ_AFE_DeInit(void) {
    return afe().basic.deinit(__func__, [] {
        // Before mu is taken, because the thread needs mu to end. After it no callback is running,
        // and the table and the callback can be cleared.
        ttx_stop();
        std::lock_guard<std::mutex> g(afe().mu);
        afe().table.clear();
        afe().vbi_enabled = afe().vbi_config = false;
        afe().cb = nullptr;
        afe().cb_flags = 0;
    });
}

QZ_RESULT QZ_AFE_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) {
    return afe().basic.set_debug(__func__, eCmd, u32Value, [](bool) {
        std::lock_guard<std::mutex> g(afe().mu);
        Afe& a = afe();
        uint64_t now = qzsim::now_ms();
        const Channel* c = channel(a);
        a.basic.print_line("tuned %u kHz, channel %s, signal %u", a.freq_khz,
                           c ? std::to_string(c->carrier_khz).c_str() : "none", signal_status(a, now));
    });
}

QZ_RESULT QZ_AFE_Open(QZ_HANDLE* phAfe) {
    QZ_RESULT r;
    if (!phAfe) r = QZ_ERR_INVALID_PARAMETER;
    else if (!afe().basic.inited()) r = QZ_ERR_NOT_INITED;
    else r = afe().table.open(0, std::make_shared<Fe>(), phAfe);
    TRACE("QZ_AFE_Open", "", r);
    return r;
}

QZ_RESULT QZ_AFE_GetHandle(QZ_HANDLE* phAfe) {
    QZ_RESULT r;
    if (!phAfe) r = QZ_ERR_INVALID_PARAMETER;
    else if (!afe().basic.inited()) r = QZ_ERR_NOT_INITED;
    else r = afe().table.get(0, phAfe);
    TRACE("QZ_AFE_GetHandle", "", r);
    return r;
}

QZ_RESULT QZ_AFE_DupHandle(QZ_HANDLE hAfe, QZ_BOOL bStrongRef, QZ_HANDLE* phDup) {
    QZ_RESULT r;
    if (!phDup) r = QZ_ERR_INVALID_PARAMETER;
    else if (!afe().basic.inited()) r = QZ_ERR_NOT_INITED;
    else r = afe().table.dup(hAfe, phDup);
    TRACE("QZ_AFE_DupHandle", qzsim::fmt("0x%x, %u", hAfe, bStrongRef), r);
    return r;
}

QZ_RESULT QZ_AFE_Close(QZ_HANDLE hAfe) {
    QZ_RESULT r;
    std::shared_ptr<Fe> last;
    if (!afe().basic.inited()) r = QZ_ERR_NOT_INITED;
    else r = afe().table.close(hAfe, &last);
    // Only the close that hands back the object stops the teletext and forgets the callback; while
    // other handles are open they go on. The tune and the settings outlive the close.
    if (last) {
        ttx_stop();
        std::lock_guard<std::mutex> g(afe().mu);
        afe().vbi_enabled = false;
        afe().cb = nullptr;
        afe().cb_flags = 0;
    }
    TRACE("QZ_AFE_Close", qzsim::fmt("0x%x", hAfe), r);
    return r;
}

QZ_RESULT QZ_AFE_Monitor(QZ_HANDLE hAfe) {
    // There is nothing to advance, since the locks are worked out from the clock on each query;
    // only the module and the handle are checked.
    return on_afe(__func__, hAfe, "", [](Afe&, uint64_t) { return QZ_OK; });
}
QZ_RESULT QZ_AFE_SetHsyncDetectionForTuning(QZ_HANDLE hAfe, QZ_BOOL bEnable) {
    return set_value(__func__, hAfe, &Afe::hsync, bEnable);
}
// Starts the detect_ms anew from now and drops the mismatch of an earlier set standard, so the VD
// can lock again.
QZ_RESULT QZ_AFE_StartAutoStandardDetection(QZ_HANDLE hAfe) {
    return on_afe(__func__, hAfe, "", [](Afe& a, uint64_t now) {
        a.detect_from_ms = now;
        a.std_mismatch = false;
        return QZ_OK;
    });
}
QZ_RESULT QZ_AFE_AsiaChinaNTSCDetection(QZ_HANDLE hAfe) {
    return set_value(__func__, hAfe, &Afe::china_detection, static_cast<QZ_BOOL>(1));
}
QZ_RESULT QZ_AFE_IsAsiaChinaNTSCDetected(QZ_HANDLE hAfe, QZ_BOOL* pbDetected) {
    return get_value(__func__, hAfe, pbDetected, [](const Afe& a, uint64_t now) { return china_detected(a, now); });
}
QZ_RESULT QZ_AFE_SetIfFreq(QZ_HANDLE hAfe, QZ_U32 u32IfFrequency) {
    return set_value(__func__, hAfe, &Afe::if_freq, u32IfFrequency);
}
QZ_RESULT QZ_AFE_SetIfFreqType(QZ_HANDLE hAfe, QZ_U32 eIfFreqType) {
    return set_value(__func__, hAfe, &Afe::if_type, eIfFreqType);
}
QZ_RESULT QZ_AFE_SetPeakingParameters(QZ_HANDLE hAfe, QZ_U32 eRfBand) {
    return set_value(__func__, hAfe, &Afe::rf_band, eRfBand);
}
QZ_RESULT QZ_AFE_IsInternalVIF(QZ_HANDLE hAfe, QZ_BOOL* pbInternal) {
    return get_value(__func__, hAfe, pbInternal, [](const Afe& a, uint64_t) { return a.internal_vif; });
}
QZ_RESULT QZ_AFE_SetInternalVIF(QZ_HANDLE hAfe, QZ_BOOL bInternal) {
    return set_value(__func__, hAfe, &Afe::internal_vif, bInternal);
}
QZ_RESULT QZ_AFE_VIFHandler(QZ_HANDLE hAfe, QZ_BOOL bEnable) {
    return set_value(__func__, hAfe, &Afe::vif_handler, bEnable);
}

QZ_RESULT QZ_AFE_CheckFELockandAFC(QZ_HANDLE hAfe, QZ_U32 u32Reserved, QZ_AFE_AFCStatus_t* pstAfc,
                                   QZ_U32* pu32LockStatus) {
    if (!pstAfc || !pu32LockStatus) {
        TRACE(__func__, qzsim::fmt("0x%x, null", hAfe), QZ_ERR_INVALID_PARAMETER);
        return QZ_ERR_INVALID_PARAMETER;
    }
    return on_afe(__func__, hAfe, qzsim::fmt("%u", u32Reserved), [pstAfc, pu32LockStatus](Afe& a, uint64_t now) {
        uint32_t type;
        float off;
        afc_distance(a, now, &type, &off);
        bool vif = vif_locked(a, now);
        // afc_distance() gives 0 without a lock, which would read as exactly on the carrier, so
        // the out-of-range value takes its place.
        pstAfc->u32AFCValue = vif ? type : QZ_AFE_AFC_OUT_OF_RANGE;
        *pu32LockStatus = !vif ? 0 : vd_locked(a, now) ? 2 : 1;
        return QZ_OK;
    });
}

QZ_RESULT QZ_AFE_GetAFC_Distance(QZ_HANDLE hAfe, QZ_AFE_AFCDistance_t* pstDistance) {
    if (!pstDistance) {
        TRACE(__func__, qzsim::fmt("0x%x, null", hAfe), QZ_ERR_INVALID_PARAMETER);
        return QZ_ERR_INVALID_PARAMETER;
    }
    return on_afe(__func__, hAfe, "", [pstDistance](Afe& a, uint64_t now) {
        afc_distance(a, now, &pstDistance->u32AFCType, &pstDistance->fOffset);
        return QZ_OK;
    });
}

QZ_RESULT QZ_AFE_SetAttr(QZ_HANDLE hAfe, QZ_U32 eParamType, void* pParam) {
    return on_afe(__func__, hAfe, qzsim::fmt("%u", eParamType), [eParamType, pParam](Afe& a, uint64_t) {
        switch (eParamType) {
        case E_QZ_AFE_VBI_INIT_CONFIG: a.vbi_config = true; return QZ_OK;  // no record, or 12 bytes
        case E_QZ_AFE_SET_USER_PARAM:
            if (!pParam) return QZ_ERR_INVALID_PARAMETER;
            std::memcpy(&a.user_param, pParam, 4);
            return QZ_OK;
        case E_QZ_AFE_VIF_SETFACTORYPARAMS:
        case E_QZ_AFE_VD_SETFACTORYPARAMS:
            if (!pParam) return QZ_ERR_INVALID_PARAMETER;
            // The record goes to a file of the state directory, so it outlives DeInit. pParam must
            // hold the whole record of its type.
            return qzmodel::save_bytes(factory_file(eParamType), pParam, factory_size(eParamType)) ? QZ_OK
                                                                                                 : QZ_ERR_FAILED;
        default: return QZ_ERR_INVALID_PARAMETER;
        }
    });
}

QZ_RESULT QZ_AFE_GetAttr(QZ_HANDLE hAfe, QZ_U32 eParamType, void* pParam) {
    return on_afe(__func__, hAfe, qzsim::fmt("%u", eParamType), [eParamType, pParam](Afe&, uint64_t) {
        if (!pParam || (eParamType != E_QZ_AFE_GET_VIF_FACTORYPARAMS && eParamType != E_QZ_AFE_GET_VD_FACTORYPARAMS))
            return QZ_ERR_INVALID_PARAMETER;
        size_t n = factory_size(eParamType);
        std::vector<uint8_t> v(n);
        // A saved record comes before the board's bytes. The load may fail because nothing was
        // written yet, and then the defaults fill the whole record.
        if (!qzmodel::load_bytes(factory_file(eParamType), v.data(), n))
            v = default_factory(eParamType == 2 ? "vif_factory" : "vd_factory", n);
        std::memcpy(pParam, v.data(), n);
        return QZ_OK;
    });
}

QZ_RESULT QZ_AFE_GetSignalStatus(QZ_HANDLE hAfe, QZ_U32* pu32Status) {
    return get_value(__func__, hAfe, pu32Status, [](const Afe& a, uint64_t now) { return signal_status(a, now); });
}
QZ_RESULT QZ_AFE_GetVideoStandardDetection(QZ_HANDLE hAfe, QZ_U32* peStandard) {
    return get_value(__func__, hAfe, peStandard,
                     [](const Afe& a, uint64_t now) { return detected(a, now) ? channel(a)->video : 8u; });
}
QZ_RESULT QZ_AFE_GetVDDetectStatus(QZ_HANDLE hAfe, QZ_U32* pu32Status) {
    return get_value(__func__, hAfe, pu32Status, [](const Afe& a, uint64_t now) {
        uint64_t s;
        // 1 while there is a signal whose standard is not known yet; 0 both without a signal and
        // once the detection has ended.
        return signal_since(a, now, &s) && !detected(a, now) ? 1u : 0u;
    });
}
QZ_RESULT QZ_AFE_GetVideoStandard(QZ_HANDLE hAfe, QZ_U32* peStandard) {
    return get_value(__func__, hAfe, peStandard, [](const Afe& a, uint64_t now) {
        // A forced or set standard is given back even without a signal; only when both are above 7
        // does the detection decide, with 8 until it ends.
        if (a.forced_std <= 7) return a.forced_std;
        if (a.set_std <= 7) return a.set_std;
        return detected(a, now) ? channel(a)->video : 8u;
    });
}

namespace {
QZ_RESULT set_standard(const char* fn, QZ_HANDLE h, QZ_U32 std, uint32_t Afe::*field) {
    return on_afe(fn, h, qzsim::fmt("%u", std), [std, field](Afe& a, uint64_t) {
        if (std > E_QZ_AFE_VIDEOSTANDARD_AUTO) return QZ_ERR_INVALID_PARAMETER;
        a.*field = std;
        const Channel* c = channel(a);
        // Only the family is compared: standard 0 on a channel of standard 2 is NTSC against PAL
        // and blocks the VD lock, while 2 against 4 is PAL on both sides and does not. A value
        // above 7, or a tune without a channel, leaves the flag as it was.
        if (c && c->video <= 7 && std <= 7) a.std_mismatch = family(std) != family(c->video);
        return QZ_OK;
    });
}
}  // namespace

QZ_RESULT QZ_AFE_SetVideoStandard(QZ_HANDLE hAfe, QZ_U32 eStandard) {
    return set_standard(__func__, hAfe, eStandard, &Afe::set_std);
}
QZ_RESULT QZ_AFE_ForceVideoStandard(QZ_HANDLE hAfe, QZ_U32 eStandard) {
    return set_standard(__func__, hAfe, eStandard, &Afe::forced_std);
}
QZ_RESULT QZ_AFE_SetVIF_SoundSystem(QZ_HANDLE hAfe, QZ_U32 eSifStandard) {
    return on_afe(__func__, hAfe, qzsim::fmt("%u", eSifStandard), [eSifStandard](Afe& a, uint64_t) {
        if (eSifStandard > E_QZ_AFE_SIF_NOTSTANDARD) return QZ_ERR_INVALID_PARAMETER;
        a.sound = eSifStandard;
        return QZ_OK;
    });
}
QZ_RESULT QZ_AFE_IsVDLocked(QZ_HANDLE hAfe, QZ_BOOL* pbLocked) {
    return get_value(__func__, hAfe, pbLocked, [](const Afe& a, uint64_t now) { return vd_locked(a, now); });
}

QZ_RESULT QZ_AFE_EnableVBIDataOutput(QZ_HANDLE hAfe, QZ_BOOL bEnable) {
    QZ_RESULT r = set_value(__func__, hAfe, &Afe::vbi_enabled, static_cast<bool>(bEnable));
    // set_value() has released mu by now, which both the start and the stop of the thread need.
    // After a successful disable no teletext callback is still under way.
    if (r == QZ_OK) {
        if (bEnable) ttx_start_if_wanted();
        else ttx_stop();
    }
    return r;
}

QZ_RESULT QZ_AFE_RegisterCallback(QZ_HANDLE hAfe, const QZ_AFE_CallbackParams_t* pstCallback) {
    QZ_RESULT r = on_afe(__func__, hAfe, pstCallback ? qzsim::fmt("0x%x", pstCallback->u32EventFlags) : "null",
                         [pstCallback](Afe& a, uint64_t) {
                             if (!pstCallback || !pstCallback->pfnCallback || pstCallback->u32EventFlags == 0)
                                 return QZ_ERR_INVALID_PARAMETER;
                             // There is one callback for all events: a further registration
                             // replaces the function, while its event flags are added to those
                             // already there.
                             a.cb = pstCallback->pfnCallback;
                             a.cb_flags |= pstCallback->u32EventFlags;
                             return QZ_OK;
                         });
    if (r == QZ_OK) ttx_start_if_wanted();
    return r;
}

QZ_RESULT QZ_AFE_UnRegisterCallback(QZ_HANDLE hAfe, QZ_U32 u32EventFlags) {
    bool none_left = false;
    QZ_RESULT r = on_afe(__func__, hAfe, qzsim::fmt("0x%x", u32EventFlags), [u32EventFlags, &none_left](Afe& a, uint64_t) {
        if (u32EventFlags == 0) return QZ_ERR_INVALID_PARAMETER;
        a.cb_flags &= ~u32EventFlags;
        none_left = a.cb_flags == 0;
        // The function is dropped only with its last event; until then it stays for the others.
        if (none_left) a.cb = nullptr;
        return QZ_OK;
    });
    if (r == QZ_OK) {
        // Nothing of the events taken off arrives once this returns.
        if (u32EventFlags & E_QZ_AFE_CALLBACK_EVENT_TTX_VBI_DATA) afe().ttx.stop();
        qzsim::quiesce_callbacks(Module::AFE, 0);
        // Stopping the thread also ended it for a callback that remains, so it is started again if
        // VBI output is still on. If it was not stopped, this does nothing.
        if (!none_left) ttx_start_if_wanted();
    }
    return r;
}

}  // extern "C"
