// Model of the external inputs: ports from board.json, each with a signal that follows its
// timeline from the moment the input opens, settings that read back, events on the EXTIN
// callback thread, and the HDMI EDID's short audio descriptors.
#include "qz_extin.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <mutex>
#include <vector>

#include "basic_module.h"
#include "display_compose.h"
#include "extin_signal.h"
#include "mhl_cable.h"
#include "state_file.h"
#include "timeline.h"
#include "ttx.h"

namespace {

using qzsim::Module;
using qzmodel::extin::Timing;
constexpr uint32_t kTypes = E_QZ_EXTIN_INPUTSOURCE_NUM;
// A port's slot number is type * kPortsPerType + port, so type 2, port 1 is slot 21. The same
// number indexes the object table and keys the port's callbacks, so both must change together.
constexpr uint32_t kPortsPerType = 10;
// Must stay in the order of the source type enum: load_board uses a name's position here as the
// type index into the ports.
const char* const kTypeNames[kTypes] = {"ypbpr", "vga", "hdmi", "cvbs", "svideo", "scart"};

// One port as the board describes it.
struct Port {
    bool present = false;
    uint64_t repeat_ms = 0;
    qzmodel::Timeline<uint32_t> timeline;  // (at_ms, status)
    QZ_EXTIN_VideoFormat_t format{};
    uint32_t avi_itc = 0;
    uint32_t scart_pin8 = 0;
    std::vector<uint16_t> ttx_lines;
    std::vector<qzmodel::ttx::Packet> ttx_packets;  // the board's teletext file, one a line, round and round
    qzmodel::Timeline<bool> cable;    // (at_ms on the device clock, plugged); empty: plugged
    bool mhl = false;                 // the MHL source's port: plugged only while the MHL cable is in
    qzmodel::Timeline<bool> mhl_cable;  // the MHL cable on this module's clock, while the MHL module is down
    std::vector<uint32_t> read_cycle;  // statuses handed out one per read, round and round
    uint32_t format_3d = 0;            // the 3D format of the picture (a QZ_V3D_3dType_e)
    QZ_RESULT open_error = QZ_OK;      // what Open answers
    const Timing* timing = nullptr;    // the board's "timing", or null for the format as given
    qzmodel::Timeline<const Timing*> timing_steps;  // timeline steps that change the timing
    qzmodel::extin::EdidSpec edid;     // HDMI: what the port's EDID is built from

    // Steps that name a timing win over the board's fixed one, which is passed as the default.
    // Null means that the format's own numbers stand.
    const Timing* timing_at(uint64_t t) const {
        return qzmodel::timeline_at<const Timing*>(timing_steps, repeat_ms, t, timing);
    }

    uint32_t status_at(uint64_t t) const {
        return qzmodel::timeline_at<uint32_t>(timeline, repeat_ms, t, E_QZ_EXTIN_SIGNAL_NONE);
    }
    // Whether the cable is in at device time `now` (the port's own timeline runs from `epoch`),
    // and since when (device time). The MHL port reads the MHL model's cable, on its clock.
    bool plugged_at(uint64_t now, uint64_t epoch, uint64_t* since) const {
        // The timeline counts from the module's epoch while callers work in device time, so the
        // epoch is taken off here and added back to since. With epoch 5000, a plug at 2000 is
        // reported as 7000. A port without cable steps counts as plugged.
        bool in = qzmodel::timeline_held(cable, now - epoch, true, since);
        *since += epoch;
        if (!mhl) return in;
        bool mhl_in = false;
        uint64_t mhl_since = 0;
        // When the MHL model cannot answer, the port falls back to its own copy of the cable
        // timeline, which runs from this module's epoch. Here the default is unplugged, unlike the
        // port's own cable.
        if (!qzmodel::mhl::cable_at(now, &mhl_in, &mhl_since)) {
            mhl_in = qzmodel::timeline_held(mhl_cable, now - epoch, false, &mhl_since);
            mhl_since += epoch;
        }
        *since = std::max(*since, mhl_since);
        return in && mhl_in;
    }
};

// An open input and its settings.
struct Input {
    // Shared by every duplicate of the handle, so settings, the callback and the read counter
    // belong to the open port and not to one handle. A new open starts from the defaults below.
    uint32_t type = 0, port = 0;
    uint64_t opened_ms = 0;
    QZ_EXTIN_ADCPhase_t phase{32, 32, 32};
    QZ_EXTIN_ADCGainOffset_t gain_offset{0x1000, 0x1000, 0x1000, 0x800, 0x800, 0x800};
    uint32_t clock = 1344;
    int32_t x = 0, y = 0;
    bool user_tv = false;
    uint32_t tv_system = E_QZ_EXTIN_TVSYSTEM_NONE;
    bool vbi_config = false, vbi_enabled = false;
    // The last record given to QZ_EXTIN_UpdatePcModeTable; QZ_EXTIN_GetAttr reports its mode index
    // when the current timing has none.
    QZ_EXTIN_PcModeInfo_t pc_mode{};
    // callback
    uint32_t mask = 0;
    QZ_EXTIN_Callback_t cb = nullptr;
    // What the next poll compares with. Open and RegisterCallback set it too, so that a state that
    // already holds is not reported as a change.
    uint32_t last_status = E_QZ_EXTIN_SIGNAL_NONE;
    size_t reads = 0;  // status reads, for a port with a read cycle
    const Timing* last_timing = nullptr;  // the timing the events worker saw last
    // Lines and packets advance together but wrap on their own lengths, so a given packet need not
    // land on the same line each round.
    size_t next_line = 0, next_packet = 0;
    uint64_t next_ttx_ms = 0;
};

// All state of the module. mu guards the ports, the EDIDs and the contents of the inputs. It is
// not recursive, so code that runs under on_input must not call anything that takes it again.
struct Extin {
    qzmodel::BasicModule basic{Module::EXTIN, sizeof(QZ_EXTIN_InitParams_t)};
    qzsim::ObjectTable<Input> table{Module::EXTIN, kTypes * kPortsPerType};
    std::mutex mu;
    std::array<std::array<Port, kPortsPerType>, kTypes> ports{};
    std::vector<uint8_t> edid_sads;  // the audio descriptors of the HDMI EDID
    // Started by the first successful Open or RegisterCallback that finds it idle, and stopped in
    // DeInit before the table is cleared.
    qzsim::Worker events;
    uint64_t epoch_ms = 0;  // the cables' clock starts at the Init that starts the module
    // An empty entry marks a port that the board does not have; the other EDID code relies on that
    // to skip it.
    std::array<std::vector<uint8_t>, kPortsPerType> edid;  // each HDMI port's EDID, kept in state/
    std::array<bool, kPortsPerType> edid_loaded{};         // put on the port by an EDID-load Init
    std::string board_error;
};

Extin& extin() {
    // Never deleted, so the worker and callback threads cannot meet a destroyed object while the
    // process exits.
    static auto* m = new Extin;
    return *m;
}

std::string hx(QZ_HANDLE h) { return qzsim::fmt("0x%08x", h); }

// Passes the result through unchanged, so an entry point can trace and return in one statement on
// success and failure alike.
QZ_RESULT traced(const char* function, const std::string& args, QZ_RESULT r) {
    qzsim::trace(Module::EXTIN, function, args, r);
    return r;
}

// The time on an input's signal timeline, which runs from the later of the open and the plug;
// false while the cable is out.
bool signal_clock(const Input& in, uint64_t* t) {
    // Call with mu held. Opened at 1000 and plugged at 4000, the timeline reads 500 at time 4500:
    // replugging starts the signal's timeline again. The time is written even when the cable is
    // out, since timing_of uses it without looking at the result.
    const Extin& e = extin();
    const Port& p = e.ports[in.type][in.port];
    const uint64_t now = qzsim::now_ms();
    uint64_t since = 0;
    const bool plugged = p.plugged_at(now, e.epoch_ms, &since);
    *t = now - std::max(in.opened_ms, since);
    return plugged;
}

// An unplugged port reads no signal; a plugged one follows its timeline.
uint32_t status_of(const Input& in) {
    uint64_t t;
    if (!signal_clock(in, &t)) return E_QZ_EXTIN_SIGNAL_NONE;
    return extin().ports[in.type][in.port].status_at(t);
}

const Timing* timing_of(const Input& in) {
    uint64_t t;
    // The plug state is ignored on purpose of the callers: a timing comes back for an unplugged
    // port too, so code that needs a live signal must also check status_of.
    signal_clock(in, &t);
    return extin().ports[in.type][in.port].timing_at(t);
}

// The port's format with its current timing over it.
QZ_EXTIN_VideoFormat_t format_of(const Input& in) {
    // Works on a copy. A timing replaces only size, scan and frame rate; colour space, TV system,
    // SCART RGB and HDMI type remain what the board says.
    QZ_EXTIN_VideoFormat_t f = extin().ports[in.type][in.port].format;
    if (const Timing* t = timing_of(in)) {
        f.u32Width = t->width;
        f.u32Height = t->height;
        f.bInterlace = t->interlaced;
        f.u32FrameRate = t->frame_rate_x1000;
    }
    return f;
}

std::string edid_file(uint32_t port) { return qzsim::state_path("extin/edid_hdmi" + std::to_string(port) + ".bin"); }
std::string pc_mode_file(uint32_t mode) { return qzsim::state_path("extin/pcmode" + std::to_string(mode) + ".bin"); }

using qzmodel::load_bytes;
using qzmodel::save_bytes;

// The EDIDs of the HDMI ports: the kept ones, or built from the board and kept.
void load_edids(Extin& e) {
    // A kept file wins over the board, so editing the EDID in the board has no effect on a port
    // with a saved one until QZ_EXTIN_SETATTR_EDID_RESET rebuilds it.
    for (uint32_t p = 0; p < kPortsPerType; ++p) {
        e.edid[p].clear();
        const Port& port = e.ports[E_QZ_EXTIN_INPUTSOURCE_HDMI][p];
        if (!port.present) continue;
        std::vector<uint8_t> bytes(256);
        if (!load_bytes(edid_file(p), bytes.data(), bytes.size())) {
            bytes = qzmodel::extin::edid_build(port.edid);
            save_bytes(edid_file(p), bytes.data(), bytes.size());
        }
        e.edid[p] = std::move(bytes);
    }
}

// False (with the key named in board_error) for a board the model cannot hold.
bool load_board(Extin& e) {
    // Starts from blank ports, so nothing of an earlier Init survives a changed board. A missing
    // "extin" section is valid and leaves the module with no ports.
    for (auto& t : e.ports) t.fill(Port{});
    e.board_error.clear();
    const nlohmann::json& b = qzsim::board();
    if (!b.contains("extin")) return true;
    size_t n = 0;
    for (const auto& in : b.at("extin").value("inputs", nlohmann::json::array())) {
        // The counter advances before an entry can be skipped, so the position in an error message
        // matches the entry's position in the board.
        const std::string key = "extin/inputs/" + std::to_string(n++);
        std::string name = in.at("type").get<std::string>();
        auto it = std::find(std::begin(kTypeNames), std::end(kTypeNames), name);
        uint32_t index = in.at("index").get<uint32_t>();
        if (it == std::end(kTypeNames)) continue;  // not a port of this chip
        if (index >= kPortsPerType) {
            e.board_error = key + "/index: at most " + std::to_string(kPortsPerType) + " ports of a type";
            return false;
        }
        Port& p = e.ports[it - std::begin(kTypeNames)][index];
        p.present = true;
        p.repeat_ms = in.at("repeat_ms").get<uint64_t>();
        // The same timeline array is walked twice: here for the statuses, and further down for the
        // steps that change the timing.
        qzmodel::timeline_load(p.timeline, in.at("timeline"),
                               [](const nlohmann::json& s) { return s.at("status").get<uint32_t>(); });
        QZ_EXTIN_VideoFormat_t& f = p.format;
        f.u16SizeofStructure = sizeof f;
        f.u32Width = in.at("width").get<uint32_t>();
        f.u32Height = in.at("height").get<uint32_t>();
        f.bInterlace = in.at("interlaced").get<bool>();
        f.u32FrameRate = in.at("frame_rate").get<uint32_t>();
        f.u32ColorSpace = in.at("color_space").get<uint32_t>();
        f.eTvSystem = in.at("tv_system").get<uint32_t>();
        f.bScartRgb = in.at("scart_rgb").get<bool>();
        f.u32HdmiType = in.at("hdmi_type").get<uint32_t>();
        p.avi_itc = in.at("avi_itc").get<uint32_t>();
        p.scart_pin8 = in.at("scart_pin8").get<uint32_t>();
        for (const auto& l : in.at("ttx_lines")) p.ttx_lines.push_back(l.get<uint16_t>());
        const std::string teletext = in.at("teletext").get<std::string>();
        std::string why;
        // An empty name means no teletext and is accepted; a named file that cannot be read fails
        // the whole board.
        if (!teletext.empty() && !qzmodel::ttx::read_packet_file(qzsim::root_path(teletext), &p.ttx_packets, &why)) {
            e.board_error = key + "/teletext: " + why;
            return false;
        }
        qzmodel::timeline_load(p.cable, in.at("cable"), [](const nlohmann::json& s) { return s.at("plugged").get<bool>(); });
        for (const auto& v : in.at("read_cycle")) {
            // A negative or non-integer entry is reported with its key rather than being converted
            // to some other status.
            if (!v.is_number_unsigned()) {
                e.board_error = key + "/read_cycle: statuses are numbers from 0";
                return false;
            }
            p.read_cycle.push_back(v.get<uint32_t>());
        }
        p.open_error = static_cast<QZ_RESULT>(in.at("open_error").get<int>());
        p.format_3d = in.at("format_3d").get<uint32_t>();
        const std::string timing = in.at("timing").get<std::string>();
        // The assignment inside the condition is intended: an empty name leaves timing null, a
        // known one sets it, and an unknown one fails the load.
        if (!timing.empty() && !(p.timing = qzmodel::extin::timing_named(timing))) {
            e.board_error = key + "/timing: unknown timing \"" + timing + "\"";
            return false;
        }
        size_t step = 0;
        for (const auto& st : in.at("timeline")) {
            const std::string t = st.value("timing", std::string());
            const Timing* tt = t.empty() ? nullptr : qzmodel::extin::timing_named(t);
            if (!t.empty() && !tt) {
                e.board_error = key + "/timeline/" + std::to_string(step) + "/timing: unknown timing \"" + t + "\"";
                return false;
            }
            // Steps without a timing add nothing, so this list can be shorter than the status
            // timeline; both use the same at_ms clock.
            if (tt) p.timing_steps.emplace_back(st.at("at_ms").get<uint64_t>(), tt);
            ++step;
        }
        const nlohmann::json& ed = in.at("edid");
        p.edid.name = ed.at("name").get<std::string>();
        for (const auto& v : ed.at("vics")) p.edid.vics.push_back(v.get<uint8_t>());
        for (const auto& v : ed.at("sads")) p.edid.sads.push_back(v.get<uint8_t>());
        p.edid.port = index;
    }
    // The MHL source's HDMI port: its cable is in only while the MHL cable is too.
    if (b.contains("mhl")) {
        // Has to follow the loop over the inputs, because it marks a port that must already be
        // present. A port number that names no HDMI port of the board is passed over without an
        // error.
        const nlohmann::json& m = b.at("mhl");
        const uint32_t index = m.at("port").get<uint32_t>();
        if (index < kPortsPerType && e.ports[E_QZ_EXTIN_INPUTSOURCE_HDMI][index].present) {
            Port& p = e.ports[E_QZ_EXTIN_INPUTSOURCE_HDMI][index];
            p.mhl = true;
            qzmodel::timeline_load(p.mhl_cable, m.at("cable"), [](const nlohmann::json& s) { return s.at("plugged").get<bool>(); });
        }
    }
    return true;
}

// The input of a handle, or the reason there is none.
std::shared_ptr<Input> lookup(QZ_HANDLE h, QZ_RESULT* r) {
    if (!extin().basic.inited()) {
        *r = QZ_ERR_NOT_INITED;
        return nullptr;
    }
    // A null input is never paired with QZ_OK: if the table gives no reason, the handle is
    // reported as invalid. Callers can therefore return *r as it stands.
    QZ_RESULT err = QZ_OK;
    auto in = extin().table.lookup(h, &err);
    *r = in ? QZ_OK : (err == QZ_OK ? QZ_ERR_INVALID_HANDLE : err);
    return in;
}

// Runs `f(input)` under the model's lock when the handle is good and its type one of `types`
// (a bit per source type).
template <class F>
QZ_RESULT on_input(QZ_HANDLE h, uint32_t types, F&& f) {
    QZ_RESULT r;
    // Checks run in a fixed order: module, handle, input type, then whatever f tests. A null
    // output pointer on a bad handle thus reports the handle. The shared pointer keeps the input
    // alive during f even if another thread closes it.
    auto in = lookup(h, &r);
    if (!in) return r;
    if (!(types & (1u << in->type))) return QZ_ERR_NOT_SUPPORT;
    // f runs with mu held, which the helpers status_of, timing_of and format_of need for the port
    // data.
    std::lock_guard<std::mutex> l(extin().mu);
    return f(*in);
}

// Type 2 gives mask 4; on_input tests a handle's type against such a mask and answers
// QZ_ERR_NOT_SUPPORT when its bit is missing.
constexpr uint32_t bit(QZ_EXTIN_INPUTSOURCE_TYPE_e t) { return 1u << t; }
constexpr uint32_t kAll = (1u << kTypes) - 1;
constexpr uint32_t kAdc = bit(E_QZ_EXTIN_INPUTSOURCE_VGA) | bit(E_QZ_EXTIN_INPUTSOURCE_YPBPR) |
                          bit(E_QZ_EXTIN_INPUTSOURCE_SCART);
constexpr uint32_t kPc = bit(E_QZ_EXTIN_INPUTSOURCE_VGA);
constexpr uint32_t kHdmi = bit(E_QZ_EXTIN_INPUTSOURCE_HDMI);
constexpr uint32_t kScart = bit(E_QZ_EXTIN_INPUTSOURCE_SCART);
constexpr uint32_t kTv = bit(E_QZ_EXTIN_INPUTSOURCE_CVBS) | bit(E_QZ_EXTIN_INPUTSOURCE_SVIDEO) | kScart;
constexpr uint32_t kVbi = kTv | bit(E_QZ_EXTIN_INPUTSOURCE_YPBPR);

// Raises event 2 when an input's signal turns stable and hands out teletext lines, for every
// input with a callback.
void watch_events(qzsim::Worker& w) {
    // Each pass collects its findings under mu and delivers them after releasing it. State is
    // sampled, so a change that is undone between two passes goes unnoticed.
    Extin& e = extin();
    while (w.wait_for(10)) {
        struct Ev {
            uint32_t key;
            QZ_EXTIN_Callback_t cb;
            uint32_t event;
            uint16_t line;
            // Held by value, so the event does not depend on the port's packet list after the lock
            // is released.
            qzmodel::ttx::Packet packet;
        };
        std::vector<Ev> evs;
        struct Resize {
            uint32_t key, width, height;
        };
        std::vector<Resize> resized;
        {
            std::lock_guard<std::mutex> l(e.mu);
            uint64_t now = qzsim::now_ms();
            for (uint32_t k = 0; k < kTypes * kPortsPerType; ++k) {
                auto in = e.table.at(k);
                if (!in) continue;
                // A new timing: one event 2 and a size change on the windows that show it.
                const Timing* tm = timing_of(*in);
                // Timings are compared by address, so a switch between two table entries counts
                // even if their sizes match. This comes before the callback test because windows
                // need the new size with or without a callback.
                if (tm != in->last_timing) {
                    in->last_timing = tm;
                    const QZ_EXTIN_VideoFormat_t f = format_of(*in);
                    resized.push_back({k, f.u32Width, f.u32Height});
                    if (in->cb && (in->mask & E_QZ_EXTIN_CALLBACK_EVENT_SIGNAL_STABLE))
                        evs.push_back({k, in->cb, E_QZ_EXTIN_CALLBACK_EVENT_SIGNAL_STABLE, 0, {}});
                }
                // Without a callback last_status is left as it was; QZ_EXTIN_RegisterCallback
                // brings it up to date before events can be raised.
                if (!in->cb) continue;
                uint32_t st = status_of(*in);
                if (st != in->last_status) {
                    if (st == E_QZ_EXTIN_SIGNAL_STABLE && (in->mask & E_QZ_EXTIN_CALLBACK_EVENT_SIGNAL_STABLE))
                        evs.push_back({k, in->cb, E_QZ_EXTIN_CALLBACK_EVENT_SIGNAL_STABLE, 0, {}});
                    in->last_status = st;
                }
                const Port& p = e.ports[in->type][in->port];
                if (in->vbi_enabled && (in->mask & E_QZ_EXTIN_CALLBACK_EVENT_TTX_VBI_DATA) && !p.ttx_lines.empty() &&
                    !p.ttx_packets.empty() && st == E_QZ_EXTIN_SIGNAL_STABLE && now >= in->next_ttx_ms) {
                    uint16_t line = p.ttx_lines[in->next_line++ % p.ttx_lines.size()];
                    evs.push_back({k, in->cb, E_QZ_EXTIN_CALLBACK_EVENT_TTX_VBI_DATA, line,
                                   p.ttx_packets[in->next_packet++ % p.ttx_packets.size()]});
                    // Counted from this pass rather than from the previous due time, so a delayed
                    // worker does not send a burst of lines to catch up.
                    in->next_ttx_ms = now + 40;
                }
            }
        }
        // Called without mu: source_picture takes that lock, so a display that asked for the
        // picture from inside this call would otherwise deadlock.
        for (const Resize& z : resized)
            qzsim::display::source_resized(
                [&e, z](QZ_HANDLE h) {
                    // Matches by table slot rather than by handle value, so a window connected
                    // through a duplicated handle is found as well.
                    QZ_RESULT r;
                    uint32_t index = 0;
                    return e.table.lookup(h, &r, &index) && index == z.key;
                },
                z.width, z.height);
        // Posted under the slot number, the key that Close, UnRegisterCallback and DeInit pass to
        // quiesce_callbacks. A different key here would let events escape them.
        for (const Ev& ev : evs)
            qzsim::post_callback(Module::EXTIN, ev.key, [e = ev]() mutable {
                QZ_EXTIN_TtxVbiData_t d{static_cast<QZ_BOOL>(e.line < 313), static_cast<QZ_U8>(e.packet.size()), e.line,
                                        e.packet.data()};
                // The handle argument is 0, not the input's handle, and only teletext events carry
                // a record; a callback must accept null for the others.
                e.cb(0, e.event, e.event == E_QZ_EXTIN_CALLBACK_EVENT_TTX_VBI_DATA ? &d : nullptr);
            });
    }
}

// What a window connected to an input shows: its format while the signal is stable.
bool source_picture(QZ_HANDLE h, qzsim::display::SourcePicture* pic) {
    QZ_RESULT r;
    uint32_t index = 0;
    // The display keeps this function across a DeInit, so it has to answer for itself when the
    // module is down.
    if (!extin().basic.inited()) return false;
    auto in = extin().table.lookup(h, &r, &index);
    if (!in) return false;
    std::lock_guard<std::mutex> l(extin().mu);
    const QZ_EXTIN_VideoFormat_t f = format_of(*in);
    // False is returned only when there is no such input. An unstable signal returns true with
    // valid cleared, and the size is still filled in.
    pic->valid = status_of(*in) == E_QZ_EXTIN_SIGNAL_STABLE;
    pic->width = f.u32Width;
    pic->height = f.u32Height;
    pic->frame_rate_x1000 = f.u32FrameRate;
    pic->interlaced = f.bInterlace;
    // Milliseconds times frames per 1000 seconds, over a million: 2000 ms at 25000 is frame 50. It
    // counts from the open, not from the plug, and a rate of 0 is treated as 1.
    pic->frame = (qzsim::now_ms() - in->opened_ms) * std::max<uint32_t>(f.u32FrameRate, 1) / 1000000;
    // The slot number in the low bits gives each port its own seed; slot 21 yields 0xE0015.
    pic->seed = 0xE0000 | index;
    return true;
}

void dump(bool all) {
    Extin& e = extin();
    // Takes mu itself, since status_of reads port data, so it must not be called with the lock
    // held.
    std::lock_guard<std::mutex> l(e.mu);
    for (uint32_t t = 0; t < kTypes; ++t)
        for (uint32_t p = 0; p < kPortsPerType; ++p) {
            uint32_t k = t * kPortsPerType + p;
            if (!e.ports[t][p].present) continue;
            auto in = e.table.at(k);
            // Closed ports are listed only when everything is asked for; ports that the board
            // lacks are left out either way.
            if (!in && !all) continue;
            e.basic.print_line("%s %u: %s, references %d%s", kTypeNames[t], p, in ? "open" : "closed", e.table.refs(k),
                               in ? qzsim::fmt(", signal %u", status_of(*in)).c_str() : "");
        }
    e.basic.print_line("EDID audio descriptors: %zu bytes", e.edid_sads.size());
    for (uint32_t p = 0; p < kPortsPerType; ++p)
        if (!e.edid[p].empty())
            e.basic.print_line("hdmi %u EDID: %zu bytes%s", p, e.edid[p].size(), e.edid_loaded[p] ? ", loaded" : "");
}

}  // namespace

QZ_RESULT QZ_EXTIN_Init(const QZ_EXTIN_InitParams_t* pstInitParams) {
    QZ_RESULT r = extin().basic.init(__func__, pstInitParams, [] {
        static std::once_flag registered;
        // Registered once per process, because DeInit does not remove it and a later Init would
        // add it again.
        std::call_once(registered, [] { qzsim::display::register_source(Module::EXTIN, source_picture); });
        std::lock_guard<std::mutex> l(extin().mu);
        // Set before the board is read, as the start of the clock that the cable timelines run on.
        extin().epoch_ms = qzsim::now_ms();
        // The reason goes to stderr because the caller sees only the result code; the failing key
        // is in the text.
        if (!load_board(extin())) {
            std::fprintf(stderr, "board.json: %s\n", extin().board_error.c_str());
            return QZ_ERR_INVALID_PARAMETER;
        }
        load_edids(extin());
        // Cleared first, so that after a DeInit the flags reflect only this Init; the block below
        // sets them again if the caller asked for it.
        extin().edid_loaded.fill(false);
        return QZ_OK;
    });
    // An EDID-load Init, first or nested, puts each HDMI port's EDID on its port.
    if ((r == QZ_OK || r == QZ_HAS_INITED) && pstInitParams && pstInitParams->u16SizeofStructure != 0 &&
        pstInitParams->bLoadEdid) {
        // A structure size of 0 makes bLoadEdid ignored. Ports without an EDID stay unmarked.
        std::lock_guard<std::mutex> l(extin().mu);
        for (uint32_t p = 0; p < kPortsPerType; ++p) extin().edid_loaded[p] = !extin().edid[p].empty();
    }
    return r;
}

QZ_RESULT QZ_EXTIN_DeInit(void) {
    return extin().basic.deinit(__func__, [] {
        // The order matters: with the worker stopped nothing new is posted, then the callbacks of
        // each slot are quiesced, and only then do the inputs go. mu is not held here because the
        // worker takes it on each pass.
        extin().events.stop();
        for (uint32_t k = 0; k < kTypes * kPortsPerType; ++k) qzsim::quiesce_callbacks(Module::EXTIN, k);
        extin().table.clear();
    });
}

QZ_RESULT QZ_EXTIN_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) {
    return extin().basic.set_debug(__func__, eCmd, u32Value, dump);
}

QZ_RESULT QZ_EXTIN_GetInputSourceCaps(QZ_U32 eSourceType, QZ_EXTIN_InputSourceCaps_t* pstCaps) {
    QZ_RESULT r = QZ_OK;
    if (!extin().basic.inited())
        r = QZ_ERR_NOT_INITED;
    else if (!pstCaps || eSourceType >= kTypes)
        r = QZ_ERR_INVALID_PARAMETER;
    else {
        std::lock_guard<std::mutex> l(extin().mu);
        uint32_t n = 0;
        // Counts the ports that the board describes, open or not. A type with none answers QZ_OK
        // with a count of 0.
        for (const Port& p : extin().ports[eSourceType]) n += p.present;
        pstCaps->u16SizeofStructure = sizeof *pstCaps;
        pstCaps->u32InputSourceCount = n;
    }
    return traced(__func__, qzsim::fmt("%u", eSourceType), r);
}

QZ_RESULT QZ_EXTIN_Open(QZ_U32 eSourceType, QZ_U32 u32Index, QZ_HANDLE* phExtin) {
    QZ_RESULT r;
    if (!extin().basic.inited()) {
        r = QZ_ERR_NOT_INITED;
    } else if (!phExtin || eSourceType >= kTypes || u32Index >= kPortsPerType) {
        r = QZ_ERR_INVALID_PARAMETER;
    } else {
        bool present;
        QZ_RESULT refused;
        {
            // Only copies are taken out, so the table is opened later without holding mu.
            std::lock_guard<std::mutex> l(extin().mu);
            present = extin().ports[eSourceType][u32Index].present;
            refused = extin().ports[eSourceType][u32Index].open_error;
        }
        // Absence is tested before the board's open_error, so a missing port answers
        // QZ_ERR_NOT_AVAILABLE.
        if (!present) {
            r = QZ_ERR_NOT_AVAILABLE;
        } else if (refused != QZ_OK) {
            r = refused;
        } else {
            auto in = std::make_shared<Input>();
            in->type = eSourceType;
            in->port = u32Index;
            in->opened_ms = qzsim::now_ms();
            {
                std::lock_guard<std::mutex> l(extin().mu);
                const Port& p = extin().ports[eSourceType][u32Index];
                // The values at time 0 are the baseline for the worker, so the timing that a port
                // starts with is not announced as a change.
                in->last_status = p.status_at(0);
                in->last_timing = p.timing_at(0);
                // A VGA input starts on the sampling clock of its mode; the default of 1344
                // remains when the board names no timing.
                if (eSourceType == E_QZ_EXTIN_INPUTSOURCE_VGA && in->last_timing) in->clock = in->last_timing->h_total;
            }
            r = extin().table.open(eSourceType * kPortsPerType + u32Index, in, phExtin);
            // Timing changes reach the windows whether or not a callback is registered.
            if (r == QZ_OK && !extin().events.running()) extin().events.start("qz-extin-events", watch_events);
        }
    }
    return traced(__func__, qzsim::fmt("%u, %u", eSourceType, u32Index), r);
}

QZ_RESULT QZ_EXTIN_GetHandle(QZ_U32 eSourceType, QZ_U32 u32Index, QZ_HANDLE* phExtin) {
    QZ_RESULT r;
    if (!extin().basic.inited())
        r = QZ_ERR_NOT_INITED;
    else if (!phExtin || eSourceType >= kTypes || u32Index >= kPortsPerType)
        r = QZ_ERR_INVALID_PARAMETER;
    else
        r = extin().table.get(eSourceType * kPortsPerType + u32Index, phExtin);
    return traced(__func__, qzsim::fmt("%u, %u", eSourceType, u32Index), r);
}

QZ_RESULT QZ_EXTIN_DupHandle(QZ_HANDLE hExtin, QZ_BOOL bStrongRef, QZ_HANDLE* phDup) {
    QZ_RESULT r;
    // On a failed lookup r already holds the reason. bStrongRef is only traced; both kinds of
    // duplicate take the same path.
    if (lookup(hExtin, &r)) r = phDup ? extin().table.dup(hExtin, phDup) : QZ_ERR_INVALID_PARAMETER;
    return traced(__func__, qzsim::fmt("%s, %u", hx(hExtin).c_str(), bStrongRef), r);
}

QZ_RESULT QZ_EXTIN_Close(QZ_HANDLE hExtin) {
    QZ_RESULT r;
    uint32_t index = 0;
    std::shared_ptr<Input> last;
    // The slot number is fetched before the close, since the handle may no longer resolve
    // afterwards. The else branch repeats the lookup only to get the proper error code.
    if (extin().basic.inited() && extin().table.lookup(hExtin, &r, &index)) {
        r = extin().table.close(hExtin, &last);
        // Done only when the last reference goes, so closing one duplicate leaves the other's
        // events running. last keeps the input alive until this is over, and mu is not held, as a
        // callback may be calling back into the module.
        if (last) qzsim::quiesce_callbacks(Module::EXTIN, index);
    } else {
        lookup(hExtin, &r);
    }
    return traced(__func__, hx(hExtin), r);
}

QZ_RESULT QZ_EXTIN_GetSignalStatus(QZ_HANDLE hExtin, QZ_U32* peStatus) {
    QZ_RESULT r = on_input(hExtin, kAll, [&](Input& in) {
        if (!peStatus) return QZ_ERR_INVALID_PARAMETER;
        const Port& p = extin().ports[in.type][in.port];
        uint64_t since = 0;
        // A read cycle replaces the timeline for this call only: a cycle of 1, 2 reads as 1, 2, 1
        // and so on. While the cable is out the answer comes from status_of and the cycle does not
        // advance. Events and the other calls still follow the timeline.
        if (!p.read_cycle.empty() && p.plugged_at(qzsim::now_ms(), extin().epoch_ms, &since))
            *peStatus = p.read_cycle[in.reads++ % p.read_cycle.size()];
        else
            *peStatus = status_of(in);
        return QZ_OK;
    });
    return traced(__func__, hx(hExtin), r);
}

QZ_RESULT QZ_EXTIN_GetVideoFormat(QZ_HANDLE hExtin, QZ_EXTIN_VideoFormat_t* pstFormat) {
    QZ_RESULT r = on_input(hExtin, kAll, [&](Input& in) {
        if (!pstFormat) return QZ_ERR_INVALID_PARAMETER;
        if (status_of(in) != E_QZ_EXTIN_SIGNAL_STABLE) return QZ_ERR_NOT_AVAILABLE;
        *pstFormat = format_of(in);
        // A TV system forced by the user replaces only the reported one; the port's own value
        // returns when the override is disabled.
        if (in.user_tv) pstFormat->eTvSystem = in.tv_system;
        return QZ_OK;
    });
    return traced(__func__, hx(hExtin), r);
}

// Set and Get of one stored record.
#define QZ_EXTIN_RECORD_PAIR(SetName, GetName, Type, member, types)                                                \
    QZ_RESULT SetName(QZ_HANDLE hExtin, const Type* p) {                                                           \
        QZ_RESULT r = on_input(hExtin, types, [&](Input& in) {                                                     \
            if (!p) return QZ_ERR_INVALID_PARAMETER;                                                               \
            in.member = *p;                                                                                        \
            return QZ_OK;                                                                                          \
        });                                                                                                        \
        return traced(#SetName, hx(hExtin), r);                                                                    \
    }                                                                                                              \
    QZ_RESULT GetName(QZ_HANDLE hExtin, Type* p) {                                                                 \
        QZ_RESULT r = on_input(hExtin, types, [&](Input& in) {                                                     \
            if (!p) return QZ_ERR_INVALID_PARAMETER;                                                               \
            *p = in.member;                                                                                        \
            return QZ_OK;                                                                                          \
        });                                                                                                        \
        return traced(#GetName, hx(hExtin), r);                                                                    \
    }

// Each expansion defines a Set and a Get that copy one whole record of the input. A null pointer
// is checked only after the handle and type, and the contents are stored without a range check.
QZ_EXTIN_RECORD_PAIR(QZ_EXTIN_SetADCPhase, QZ_EXTIN_GetADCPhase, QZ_EXTIN_ADCPhase_t, phase, kAdc)
QZ_EXTIN_RECORD_PAIR(QZ_EXTIN_SetADCGainOffset, QZ_EXTIN_GetADCGainOffset, QZ_EXTIN_ADCGainOffset_t, gain_offset, kAdc)

QZ_RESULT QZ_EXTIN_SetADCClock(QZ_HANDLE hExtin, QZ_U32 u32Clock) {
    QZ_RESULT r = on_input(hExtin, kAdc, [&](Input& in) {
        // Kept as given: the clock range that QZ_EXTIN_GetAttr reports is not applied here.
        in.clock = u32Clock;
        return QZ_OK;
    });
    return traced(__func__, qzsim::fmt("%s, %u", hx(hExtin).c_str(), u32Clock), r);
}

QZ_RESULT QZ_EXTIN_GetADCClock(QZ_HANDLE hExtin, QZ_U32* pu32Clock) {
    QZ_RESULT r = on_input(hExtin, kAdc, [&](Input& in) {
        if (!pu32Clock) return QZ_ERR_INVALID_PARAMETER;
        *pu32Clock = in.clock;
        return QZ_OK;
    });
    return traced(__func__, hx(hExtin), r);
}

QZ_RESULT QZ_EXTIN_RunAdcCalibration(QZ_HANDLE hExtin, QZ_U32 eType, QZ_EXTIN_ADCGainOffset_t* pstGainOffset) {
    QZ_RESULT r = on_input(hExtin, kAdc, [&](Input& in) {
        if (!pstGainOffset || eType > E_QZ_EXTIN_ADC_CALIBRATION_EXTERNAL) return QZ_ERR_INVALID_PARAMETER;
        if (status_of(in) != E_QZ_EXTIN_SIGNAL_STABLE) return QZ_ERR_FAILED;  // nothing to calibrate against
        // The result is fixed, equal to the values of a fresh input, and it overwrites gains and
        // offsets set earlier by the caller.
        in.gain_offset = {0x1000, 0x1000, 0x1000, 0x800, 0x800, 0x800};
        *pstGainOffset = in.gain_offset;
        return QZ_OK;
    });
    return traced(__func__, qzsim::fmt("%s, %u", hx(hExtin).c_str(), eType), r);
}

QZ_RESULT QZ_EXTIN_SetPCPosition(QZ_HANDLE hExtin, QZ_S32 s32X, QZ_S32 s32Y) {
    QZ_RESULT r = on_input(hExtin, kPc, [&](Input& in) {
        // Positions are stored and read back; QZ_EXTIN_PCAuto is the other place that changes
        // them.
        in.x = s32X;
        in.y = s32Y;
        return QZ_OK;
    });
    return traced(__func__, qzsim::fmt("%s, %d, %d", hx(hExtin).c_str(), s32X, s32Y), r);
}

QZ_RESULT QZ_EXTIN_GetPCPosition(QZ_HANDLE hExtin, QZ_S32* ps32X, QZ_S32* ps32Y) {
    QZ_RESULT r = on_input(hExtin, kPc, [&](Input& in) {
        if (!ps32X || !ps32Y) return QZ_ERR_INVALID_PARAMETER;
        *ps32X = in.x;
        *ps32Y = in.y;
        return QZ_OK;
    });
    return traced(__func__, hx(hExtin), r);
}

QZ_RESULT QZ_EXTIN_PCAuto(QZ_HANDLE hExtin) {
    QZ_RESULT r = on_input(hExtin, kPc, [&](Input& in) {
        if (status_of(in) != E_QZ_EXTIN_SIGNAL_STABLE) return QZ_ERR_FAILED;
        // The auto adjustment lands on the mode's own clock, phase and position: those kept for
        // the mode, else the mode's totals.
        const Timing* t = timing_of(in);
        // These defaults are set first and hold if no usable record is found, so a failed load
        // cannot leave a mix of old and new settings.
        in.clock = t ? t->h_total : 1344;
        in.phase = {40, 40, 40};
        in.x = 0;
        in.y = 0;
        QZ_EXTIN_PcModeInfo_t kept{};
        // A mode number of 0 has no saved record. The stored structure size must match as well, so
        // a record that was saved with that field unset is not used.
        if (t && t->pc_mode && load_bytes(pc_mode_file(t->pc_mode), &kept, sizeof kept) &&
            kept.u16SizeofStructure == sizeof kept) {
            in.clock = kept.u32AdcClock;
            in.phase = kept.stPhase;
            in.x = kept.s32PositionX;
            in.y = kept.s32PositionY;
        }
        return QZ_OK;
    });
    return traced(__func__, hx(hExtin), r);
}

QZ_RESULT QZ_EXTIN_UpdatePcModeTable(QZ_HANDLE hExtin, const QZ_EXTIN_PcModeInfo_t* pstMode, QZ_BOOL bSave) {
    QZ_RESULT r = on_input(hExtin, kPc, [&](Input& in) {
        if (!pstMode) return QZ_ERR_INVALID_PARAMETER;
        // Kept in the input before the save is tried, so it stays in force even when the call then
        // answers QZ_ERR_FAILED.
        in.pc_mode = *pstMode;
        // The mode index names the file, so saving again for the same mode replaces the earlier
        // record. It is written as the caller filled it, and QZ_EXTIN_PCAuto later checks its size
        // field.
        if (bSave && !save_bytes(pc_mode_file(pstMode->u8ModeIndex), pstMode, sizeof *pstMode)) return QZ_ERR_FAILED;
        return QZ_OK;
    });
    return traced(__func__, qzsim::fmt("%s, %u", hx(hExtin).c_str(), bSave), r);
}

QZ_RESULT QZ_EXTIN_HdmiGetAviInfoFrameData(QZ_HANDLE hExtin, QZ_EXTIN_AviInfoFrame_t* pstInfoFrame,
                                           QZ_EXTIN_AviPacket_t* pstPacket) {
    QZ_RESULT r = on_input(hExtin, kHdmi, [&](Input& in) {
        if (!pstInfoFrame || !pstPacket) return QZ_ERR_INVALID_PARAMETER;
        if (status_of(in) != E_QZ_EXTIN_SIGNAL_STABLE) return QZ_ERR_NOT_AVAILABLE;
        std::memset(pstInfoFrame, 0, sizeof *pstInfoFrame);
        std::memset(pstPacket, 0, sizeof *pstPacket);
        const Port& p = extin().ports[in.type][in.port];
        const QZ_EXTIN_VideoFormat_t f = format_of(in);
        const Timing* t = timing_of(in);
        // Without a timing named by the board, one is looked up from the format's size, scan and
        // rate.
        if (!t) t = qzmodel::extin::timing_like(f.u32Width, f.u32Height, f.bInterlace, f.u32FrameRate);
        const auto frame = qzmodel::extin::avi_infoframe(t, f.u32Width, f.u32Height, f.u32ColorSpace, p.avi_itc != 0);
        pstInfoFrame->u16SizeofStructure = sizeof *pstInfoFrame;
        pstInfoFrame->u32ITC = p.avi_itc;
        // Both outputs receive the same frame bytes, so the parsed and the packet form cannot
        // disagree.
        std::memcpy(pstInfoFrame->au8Data, frame.data(), frame.size());
        pstPacket->u16SizeofStructure = sizeof *pstPacket;
        std::memcpy(pstPacket->au8Packet, frame.data(), frame.size());
        return QZ_OK;
    });
    return traced(__func__, hx(hExtin), r);
}

QZ_RESULT QZ_EXTIN_GetScartPin8Level(QZ_HANDLE hExtin, QZ_U32* pu32Level) {
    QZ_RESULT r = on_input(hExtin, kScart, [&](Input& in) {
        if (!pu32Level) return QZ_ERR_INVALID_PARAMETER;
        *pu32Level = extin().ports[in.type][in.port].scart_pin8;
        return QZ_OK;
    });
    return traced(__func__, hx(hExtin), r);
}

QZ_RESULT QZ_EXTIN_SetUserTVSystem(QZ_HANDLE hExtin, QZ_BOOL bEnable, QZ_U32 eTvSystem) {
    QZ_RESULT r = on_input(hExtin, kTv, [&](Input& in) {
        // QZ_EXTIN_TVSYSTEM_NONE is the highest value accepted. The check applies when disabling
        // too, and the value is stored then as well.
        if (eTvSystem > E_QZ_EXTIN_TVSYSTEM_NONE) return QZ_ERR_INVALID_PARAMETER;
        in.user_tv = bEnable != 0;
        in.tv_system = eTvSystem;
        return QZ_OK;
    });
    return traced(__func__, qzsim::fmt("%s, %u, %u", hx(hExtin).c_str(), bEnable, eTvSystem), r);
}

QZ_RESULT QZ_EXTIN_GetUserTVSystem(QZ_HANDLE hExtin, QZ_U32* peTvSystem) {
    // Returns the stored system whether or not the override is enabled; it is
    // QZ_EXTIN_TVSYSTEM_NONE until one is set.
    QZ_RESULT r = on_input(hExtin, kTv, [&](Input& in) {
        if (!peTvSystem) return QZ_ERR_INVALID_PARAMETER;
        *peTvSystem = in.tv_system;
        return QZ_OK;
    });
    return traced(__func__, hx(hExtin), r);
}

QZ_RESULT QZ_EXTIN_GetAttr(QZ_HANDLE hExtin, QZ_U32 eAttr, QZ_EXTIN_Attr_t* pstAttr) {
    QZ_RESULT r = on_input(hExtin, kAll, [&](Input& in) {
        // The record carries every attribute whatever the number asked for.
        if (!pstAttr) return QZ_ERR_INVALID_PARAMETER;
        std::memset(pstAttr, 0, sizeof *pstAttr);
        pstAttr->u16SizeofStructure = sizeof *pstAttr;
        pstAttr->u16PhaseRange = 63;
        pstAttr->u32GainRange = 0x1FFF;
        pstAttr->u32OffsetRange = 0xFFF;
        const Timing* t = timing_of(in);
        // The range is the line total plus or minus a twentieth: 1344 / 20 = 67 gives 1277 to
        // 1411. Without a timing a fixed range is reported.
        pstAttr->u16PcMinClock = static_cast<QZ_U16>(t ? t->h_total - t->h_total / 20 : 1200);
        pstAttr->u16PcMaxClock = static_cast<QZ_U16>(t ? t->h_total + t->h_total / 20 : 1500);
        pstAttr->u8PcModeIndex = t && t->pc_mode ? t->pc_mode : in.pc_mode.u8ModeIndex;
        const QZ_EXTIN_VideoFormat_t f = format_of(in);
        // The timing's total comes first; otherwise it is derived from the active height, 576
        // giving 625 and 480 giving 525, and other heights give 0.
        pstAttr->u16VdVTotal = static_cast<QZ_U16>(t                    ? t->v_total
                                                   : f.u32Height == 576 ? 625
                                                   : f.u32Height == 480 ? 525
                                                                        : 0);
        return QZ_OK;
    });
    return traced(__func__, qzsim::fmt("%s, %u", hx(hExtin).c_str(), eAttr), r);
}

// Attributes 1 and 2 are the module's EDID and take no input (the CEC side passes the invalid
// handle); other attributes belong to an input.
QZ_RESULT QZ_EXTIN_SetAttr(QZ_HANDLE hExtin, QZ_U32 u32Attr, void* pParam) {
    QZ_RESULT r;
    // These two bypass on_input, so the handle is neither checked nor used.
    if (u32Attr == QZ_EXTIN_SETATTR_EDID_SAD || u32Attr == QZ_EXTIN_SETATTR_EDID_RESET) {
        if (!extin().basic.inited()) {
            r = QZ_ERR_NOT_INITED;
        } else if (u32Attr == QZ_EXTIN_SETATTR_EDID_RESET) {
            std::lock_guard<std::mutex> l(extin().mu);
            extin().edid_sads.clear();
            // The board's EDID comes back on every HDMI port.
            for (uint32_t p = 0; p < kPortsPerType; ++p) {
                const Port& port = extin().ports[E_QZ_EXTIN_INPUTSOURCE_HDMI][p];
                if (!port.present) continue;
                // The rebuilt EDID also replaces the saved file, so the reset still holds after
                // the next Init.
                extin().edid[p] = qzmodel::extin::edid_build(port.edid);
                save_bytes(edid_file(p), extin().edid[p].data(), extin().edid[p].size());
            }
            r = QZ_OK;
        } else {
            auto* d = static_cast<const QZ_EXTIN_EdidDescriptor_t*>(pParam);
            // Descriptors are three bytes each, so 30 bytes is ten of them; an empty or uneven
            // list is refused before any EDID is touched.
            if (!d || !d->pu8Data || d->u32Count == 0 || d->u32Count % 3 != 0 || d->u32Count > 30) {
                r = QZ_ERR_INVALID_PARAMETER;
            } else {
                std::lock_guard<std::mutex> l(extin().mu);
                // The bytes are copied, so the caller's buffer need not outlive the call.
                extin().edid_sads.assign(d->pu8Data, d->pu8Data + d->u32Count);
                // Every HDMI port's EDID carries the new audio descriptors.
                for (uint32_t p = 0; p < kPortsPerType; ++p) {
                    std::vector<uint8_t>& ed = extin().edid[p];
                    // Ports without an EDID are skipped, and one whose audio data could not be
                    // replaced is not saved; neither case fails the call.
                    if (ed.empty() || !qzmodel::extin::edid_replace_audio(&ed, extin().edid_sads)) continue;
                    save_bytes(edid_file(p), ed.data(), ed.size());
                }
                r = QZ_OK;
            }
        }
    } else {
        r = on_input(hExtin, kAll, [&](Input& in) {
            // Every input attribute takes a record; a missing one is refused, never read.
            if (u32Attr != QZ_EXTIN_SETATTR_VBI_INIT || !pParam) return QZ_ERR_INVALID_PARAMETER;
            // Only the fact that the setup was given is recorded; the contents of the record are
            // not read.
            in.vbi_config = true;
            return QZ_OK;
        });
    }
    return traced(__func__, qzsim::fmt("%s, %u, %s", hx(hExtin).c_str(), u32Attr, pParam ? "record" : "NULL"), r);
}

QZ_RESULT QZ_EXTIN_EnableVBIDataOutput(QZ_HANDLE hExtin, QZ_BOOL bEnable) {
    QZ_RESULT r = on_input(hExtin, kVbi, [&](Input& in) {
        // This alone starts nothing: the worker also needs a callback with the teletext event in
        // its mask, lines and packets from the board, and a stable signal.
        in.vbi_enabled = bEnable != 0;
        return QZ_OK;
    });
    return traced(__func__, qzsim::fmt("%s, %u", hx(hExtin).c_str(), bEnable), r);
}

QZ_RESULT QZ_EXTIN_RegisterCallback(QZ_HANDLE hExtin, const QZ_EXTIN_CallbackParams_t* pstCallback) {
    QZ_RESULT r = on_input(hExtin, kAll, [&](Input& in) {
        if (!pstCallback || !pstCallback->pfnCallback || pstCallback->u32EventMask == 0)
            return QZ_ERR_INVALID_PARAMETER;
        in.cb = pstCallback->pfnCallback;
        // Masks add up while the function is replaced: registering 0x2 and then 0x4 leaves 0x6,
        // all delivered to the latest function.
        in.mask |= pstCallback->u32EventMask;
        // The present state becomes the baseline, so a signal that is already stable raises no
        // event; the caller has to read the status once itself.
        in.last_status = status_of(in);
        return QZ_OK;
    });
    if (r == QZ_OK && !extin().events.running()) extin().events.start("qz-extin-events", watch_events);
    return traced(__func__, qzsim::fmt("%s, 0x%x", hx(hExtin).c_str(), pstCallback ? pstCallback->u32EventMask : 0),
                  r);
}

QZ_RESULT QZ_EXTIN_UnRegisterCallback(QZ_HANDLE hExtin, QZ_U32 u32EventMask) {
    uint32_t index = 0;
    QZ_RESULT r = on_input(hExtin, kAll, [&](Input& in) {
        if (u32EventMask == 0) return QZ_ERR_INVALID_PARAMETER;
        in.mask &= ~u32EventMask;
        // The function is dropped only with its last event, so removing one bit leaves the others
        // being delivered.
        if (in.mask == 0) in.cb = nullptr;
        index = in.type * kPortsPerType + in.port;
        return QZ_OK;
    });
    // Runs after on_input has released mu, because a callback in progress may itself be waiting
    // for that lock. The slot number was saved inside for this.
    if (r == QZ_OK) qzsim::quiesce_callbacks(Module::EXTIN, index);
    return traced(__func__, qzsim::fmt("%s, 0x%x", hx(hExtin).c_str(), u32EventMask), r);
}

// Inside this function a plain extin would name the namespace, so the accessor needs the leading
// ::. On failure *format is left untouched.
bool qzmodel::extin::handle_format_3d(QZ_HANDLE h, uint32_t* format) {
    QZ_RESULT r = QZ_OK;
    auto in = lookup(h, &r);
    if (!in) return false;
    *format = ::extin().ports[in->type][in->port].format_3d;
    return true;
}

bool qzmodel::extin::handle_input(QZ_HANDLE h, uint32_t* type, uint32_t* port) {
    QZ_RESULT r = QZ_OK;
    auto in = lookup(h, &r);
    if (!in) return false;
    // Either output may be null when the caller wants only the other, or only to know whether the
    // handle is an open input.
    if (type) *type = in->type;
    if (port) *port = in->port;
    return true;
}
