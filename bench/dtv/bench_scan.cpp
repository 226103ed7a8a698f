// Scan time from lock to a full DTV database, against bounds of the stream itself, at its own
// rate from where the broadcast starts at lock:
//  - all at once: one PAT, then every PMT it names (a scan that opens every PMT filter at once);
//  - in turn, filters opened at once: after the first complete PAT, for each program in PAT
//    order, the first PMT section of that program that starts after the previous table was
//    complete (a filter that opens the instant the previous table ends: no flow can);
//  - in turn, as the scan's flow can reach it: each PMT's next repetition that begins after
//    the previous table was delivered. The tuner hands the demultiplexer what is due once per
//    feed period, so a table is delivered at the end of the feed that completes it, and a
//    section whose first packet came in that feed or before is out of reach of the next
//    filter. The scan is judged against this one.
// It also counts the PMT repeats the scan let pass: sections of a program's PMT that began
// after the previous table was delivered but before the scan started that program's filter
// (read from the model's trace).
// Runs on a copy of the build's default simulated device (or of $QZ_SIM) in a private
// temporary folder, which holds the trace too.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <qzsim/qzsim.h>

#include "../bench_tmp.h"
#include "dtv/qz_demo_dmx.h"
#include "qz_tuner.h"
#include "ts.h"

namespace {

// Seconds from the start of the file until the end of the first PAT and then of each PMT.
double stream_bound(const std::vector<uint8_t>& d, double bps) {
    std::map<uint16_t, qzts::SectionAssembler> asm_;
    std::map<uint16_t, bool> pmts;  // PMT PID -> seen after the PAT
    bool pat = false;
    for (size_t at = 0; at + qzts::kPacket <= d.size(); at += qzts::kPacket) {
        const uint8_t* p = &d[at];
        uint16_t pid = qzts::pid(p);
        if (pid != 0 && !pmts.count(pid)) continue;
        asm_[pid].feed(p, [&](const uint8_t* s, size_t n) {
            if (pid == 0 && !pat && s[0] == 0 && qzts::section_crc_ok(s, n)) {
                pat = true;
                for (size_t e = 8; e + 4 <= n - 4; e += 4)
                    if ((s[e] << 8 | s[e + 1]) != 0) pmts[static_cast<uint16_t>((s[e + 2] & 0x1F) << 8 | s[e + 3])] = false;
            } else if (pat && pid != 0 && s[0] == 2) {
                pmts[pid] = true;
            }
        });
        bool all = pat && !pmts.empty();
        for (auto& [k, v] : pmts) all = all && v;
        if (all) return static_cast<double>(at + qzts::kPacket) / bps;
    }
    return -1;
}

// One section as the stream carries it: where its first and last packets lie (byte offsets).
struct Unit {
    uint16_t pid;
    uint8_t table;
    uint16_t program;  // PMT: program_number
    size_t start, end;
};

// Every PAT and PMT section of two passes of the looped file, with its packet span.
std::vector<Unit> psi_units(const std::vector<uint8_t>& d, std::vector<std::pair<uint16_t, uint16_t>>* pat_order) {
    std::vector<Unit> out;
    std::map<uint16_t, qzts::SectionAssembler> asm_;
    std::map<uint16_t, size_t> begun;  // PID -> start of the section being assembled
    std::map<uint16_t, bool> pmt_pids;
    const size_t len = d.size() / qzts::kPacket * qzts::kPacket;
    for (size_t pass = 0; pass < 2; ++pass)
        for (size_t at = 0; at < len; at += qzts::kPacket) {
            const uint8_t* p = &d[at];
            uint16_t pid = qzts::pid(p);
            if (pid != 0 && !pmt_pids.count(pid)) continue;
            size_t abs = pass * len + at;
            // The first section this packet completes began in an earlier packet unless the
            // packet starts a section at its payload's first byte (pointer field 0); every
            // later one began here.
            const size_t off = qzts::payload_offset(p);
            const bool ends_earlier = !qzts::pusi(p) || (off < qzts::kPacket && p[off] != 0);
            const size_t earlier = begun.count(pid) ? begun[pid] : abs;
            int completed = 0;
            asm_[pid].feed(p, [&](const uint8_t* s, size_t n) {
                const size_t start = completed++ == 0 && ends_earlier ? earlier : abs;
                if (!qzts::section_crc_ok(s, n)) return;
                Unit u{pid, s[0], static_cast<uint16_t>(s[3] << 8 | s[4]), start, abs + qzts::kPacket};
                if (pid == 0 && s[0] == 0 && pat_order->empty())
                    for (size_t e = 8; e + 4 <= n - 4; e += 4) {
                        uint16_t prog = static_cast<uint16_t>(s[e] << 8 | s[e + 1]);
                        uint16_t pmt = static_cast<uint16_t>((s[e + 2] & 0x1F) << 8 | s[e + 3]);
                        if (prog) {
                            pat_order->emplace_back(prog, pmt);
                            pmt_pids[pmt] = true;
                        }
                    }
                out.push_back(u);
            });
            if (qzts::pusi(p)) begun[pid] = abs;  // a section that starts here and goes on
        }
    return out;
}

// The tuner's feed period (ms): every period the broadcast hands over what has come due.
constexpr double kFeedMs = 5;

// The in-turn bound (bytes): after the first complete PAT, for each program in PAT order, the
// first PMT section of that program that `reachable` allows after the previous table, ending
// with the last table's delivery. Per program, the previous table's delivery and the end of
// its own table go into *spans.
template <class Reachable, class Delivered>
size_t sequential_bound(const std::vector<Unit>& units, const std::vector<std::pair<uint16_t, uint16_t>>& order,
                        Reachable reachable, Delivered delivered, std::vector<std::pair<size_t, size_t>>* spans) {
    size_t done = 0;
    bool pat = false;
    for (const auto& u : units)
        if (u.pid == 0 && u.table == 0) {
            done = u.end;
            pat = true;
            break;
        }
    if (!pat) return 0;
    for (auto [prog, pmt] : order) {
        size_t prev = delivered(done);
        bool found = false;
        for (const auto& u : units)
            if (u.pid == pmt && u.table == 2 && u.program == prog && reachable(u, prev)) {
                done = u.end;
                found = true;
                break;
            }
        if (!found) return 0;
        spans->emplace_back(prev, done);
    }
    return delivered(done);
}

// The model trace's start of each PID's filter, in ms.
std::map<uint16_t, uint64_t> filter_starts(const std::string& trace) {
    std::ifstream in(trace);
    std::map<std::string, uint16_t> pid_of;
    std::map<uint16_t, uint64_t> starts;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        uint64_t ms;
        std::string mod, call;
        if (!(ls >> ms >> mod) || mod != "DMX") continue;
        std::getline(ls, call);
        unsigned h = 0, v = 0;
        if (std::sscanf(call.c_str(), " QZ_DMX_SetPid(0x%x, %u)", &h, &v) == 2) pid_of[std::to_string(h)] = static_cast<uint16_t>(v);
        else if (std::sscanf(call.c_str(), " QZ_DMX_Start(0x%x", &h) == 1 && pid_of.count(std::to_string(h))) {
            uint16_t pid = pid_of[std::to_string(h)];
            if (!starts.count(pid)) starts[pid] = ms;
        }
    }
    return starts;
}

}  // namespace

int main() {
    bench::TempDir tmp;
    if (!tmp || tmp.device().empty()) return 1;
    const std::string trace = tmp.file("trace");
    setenv("QZ_SIM_TRACE", trace.c_str(), 1);
    qzsim::device_reload();
    FILE* f = std::fopen(QZ_STREAMS_DIR "/dvbc_786000.ts", "rb");
    if (!f) return 1;
    std::vector<uint8_t> d;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) d.insert(d.end(), buf, buf + n);
    std::fclose(f);
    qzts::LoopInfo info = qzts::analyse(d.data(), d.size() / 188 * 188, 1e6);
    double bound = stream_bound(d, info.bytes_per_second);

    QZ_TUNER_Init(nullptr);
    QZ_TUNER_OpenParams_t op{sizeof op, 0xFF, 0, E_QZ_TUNER_MODE_DVBC};
    QZ_HANDLE h;
    if (QZ_TUNER_Open(&op, &h) != QZ_OK) return 1;
    QZ_TUNER_TuneParams_t p;
    std::memset(&p, 0, sizeof p);
    p.stDvbc.u32Frequency = 786000;
    p.stDvbc.eQam = E_QZ_TUNER_QAM_64;
    p.stDvbc.u16SymbolRate = 6875;
    QZ_TUNER_Tune(h, &p, 0);
    while (QZ_TUNER_GetLock(h) != QZ_OK) std::this_thread::sleep_for(std::chrono::microseconds(200));
    auto t0 = std::chrono::steady_clock::now();
    const uint64_t lock_ms = qzsim::now_ms();
    QZ_DEMO_DMX_InstallEnv(0);
    int ok = QZ_DEMO_DMX_Scan();
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    QZ_DEMO_DMX_DtvDatabase_t db;
    QZ_DEMO_DMX_GetDtvDatabase(&db);
    QZ_DEMO_DMX_UninstallEnv();
    QZ_TUNER_Close(h);
    QZ_TUNER_DeInit();
    std::vector<std::pair<uint16_t, uint16_t>> order;
    auto units = psi_units(d, &order);
    // Filters opened at once: a section is in reach when it starts after the previous table's
    // last packet.
    std::vector<std::pair<size_t, size_t>> at_once_spans;
    auto at_end = [](size_t end) { return end; };
    auto starts_after = [](const Unit& u, size_t prev) { return u.start >= prev; };
    const double at_once = static_cast<double>(sequential_bound(units, order, starts_after, at_end, &at_once_spans)) /
                           info.bytes_per_second;
    // The scan's flow: a table is delivered at the end of the feed in which its last packet
    // came due; a section is in reach when its first packet comes due in a later feed. Where
    // the feeds fall on the stream depends on when the tuner's worker wakes, so the bound is
    // the best over every phase of the feeds (and the mean over them is what a scan can expect).
    const double feed_bytes = info.bytes_per_second * kFeedMs / 1e3;
    auto later_feed = [&](const Unit& u, size_t delivered) { return u.start + qzts::kPacket > delivered; };
    constexpr int kPhases = 50;
    double seq = 0, seq_mean = 0;
    std::vector<std::pair<size_t, size_t>> spans;
    for (int ph = 0; ph < kPhases; ++ph) {
        const double phase = feed_bytes * ph / kPhases;
        auto feed_end = [&](size_t end) {
            return static_cast<size_t>(phase + std::ceil((static_cast<double>(end) - phase) / feed_bytes) * feed_bytes);
        };
        std::vector<std::pair<size_t, size_t>> sp;
        const double t = static_cast<double>(sequential_bound(units, order, later_feed, feed_end, &sp)) /
                         info.bytes_per_second;
        seq_mean += t / kPhases;
        if (ph == 0 || t < seq) {
            seq = t;
            spans = sp;
        }
    }
    auto starts = filter_starts(trace);
    // PMT repeats let pass: sections of the program's PMT that began after the previous table
    // was delivered and before the scan's filter for it started.
    int repeats = 0;
    for (size_t i = 0; i < order.size() && i < spans.size(); ++i) {
        auto it = starts.find(order[i].second);
        if (it == starts.end() || it->second < lock_ms) continue;
        double started = static_cast<double>(it->second - lock_ms) / 1e3 * info.bytes_per_second;
        for (const auto& u : units)
            if (u.pid == order[i].second && u.table == 2 && u.program == order[i].first &&
                later_feed(u, spans[i].first) && static_cast<double>(u.start) < started)
                ++repeats;
    }
    std::fprintf(stderr, "\nscan %s, %u programs; stream %.0f bytes/s, fed every %.0f ms\n", ok ? "ok" : "FAILED",
                 db.u32ProgCount, info.bytes_per_second, kFeedMs);
    std::fprintf(stderr, "bound, every PMT at once after the PAT:         %7.1f ms\n", bound * 1e3);
    std::fprintf(stderr, "bound, each PMT after the previous table's end: %7.1f ms (a filter opened that instant)\n",
                 at_once * 1e3);
    std::fprintf(stderr, "bound, each PMT's next repetition after the previous table is delivered (the scan's flow):\n");
    std::fprintf(stderr, "                                                %7.1f ms at the best phase of the feeds,"
                         " %.1f ms over all phases\n",
                 seq * 1e3, seq_mean * 1e3);
    std::fprintf(stderr, "scan from lock to full database:                %7.1f ms (goal: the flow's bound + 20 ms: %s)\n",
                 took * 1e3, took <= seq + 0.020 ? "met" : "missed");
    std::fprintf(stderr, "PMT repeats the scan let pass:                  %d\n", repeats);
    return ok ? 0 : 1;
}
