// Scan time from lock to a full DTV database, against two bounds of the stream itself, at its
// own rate from where the broadcast starts at lock:
//  - all at once: one PAT, then every PMT it names (a scan that opens every PMT filter at once);
//  - in turn: after the first complete PAT, for each program in PAT order, the first PMT
//    section of that program that starts after the previous table was complete (the scan's
//    own flow, which opens each PMT filter only after the previous table is done).
// It also counts the PMT repeats the scan let pass: sections of a program's PMT that started
// after the previous table was complete but before the scan started that program's filter
// (read from the model's trace).
// Uses the build's default simulated device (or $QZ_SIM).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <qzsim/qzsim.h>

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
            if (qzts::pusi(p) && !begun.count(pid)) begun[pid] = abs;
            asm_[pid].feed(p, [&](const uint8_t* s, size_t n) {
                if (!qzts::section_crc_ok(s, n)) return;
                Unit u{pid, s[0], static_cast<uint16_t>(s[3] << 8 | s[4]), begun[pid], abs + qzts::kPacket};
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
                begun[pid] = abs + qzts::kPacket;  // a following section starts in a later packet at the earliest
            });
            if (qzts::pusi(p)) begun[pid] = abs;
        }
    return out;
}

// The in-turn bound (bytes) and, per program, where its table was complete and where the
// previous one was (the scan's earliest moment for that program).
size_t sequential_bound(const std::vector<Unit>& units, const std::vector<std::pair<uint16_t, uint16_t>>& order,
                        std::vector<std::pair<size_t, size_t>>* spans) {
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
        size_t prev = done;
        bool found = false;
        for (const auto& u : units)
            if (u.pid == pmt && u.table == 2 && u.program == prog && u.start >= prev) {
                done = u.end;
                found = true;
                break;
            }
        if (!found) return 0;
        spans->emplace_back(prev, done);
    }
    return done;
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
    char trace[] = "/tmp/bench_scan_trace.XXXXXX";
    int tfd = mkstemp(trace);
    if (tfd < 0) return 1;
    close(tfd);
    setenv("QZ_SIM_TRACE", trace, 1);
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
    std::vector<std::pair<size_t, size_t>> spans;
    double seq = static_cast<double>(sequential_bound(units, order, &spans)) / info.bytes_per_second;
    auto starts = filter_starts(trace);
    std::remove(trace);
    // PMT repeats let pass: sections of the program's PMT that began after the previous table
    // was complete and before the scan's filter for it started.
    int repeats = 0;
    for (size_t i = 0; i < order.size() && i < spans.size(); ++i) {
        auto it = starts.find(order[i].second);
        if (it == starts.end() || it->second < lock_ms) continue;
        double started = static_cast<double>(it->second - lock_ms) / 1e3 * info.bytes_per_second;
        for (const auto& u : units)
            if (u.pid == order[i].second && u.table == 2 && u.program == order[i].first && u.start >= spans[i].first &&
                static_cast<double>(u.start) < started)
                ++repeats;
    }
    std::fprintf(stderr, "\nscan %s, %u programs\n", ok ? "ok" : "FAILED", db.u32ProgCount);
    std::fprintf(stderr, "bound, every PMT at once after the PAT: %7.1f ms\n", bound * 1e3);
    std::fprintf(stderr, "bound, each PMT after the previous table: %7.1f ms\n", seq * 1e3);
    std::fprintf(stderr, "scan from lock to full database:        %7.1f ms (goal: in-turn bound + 20 ms: %s)\n",
                 took * 1e3, took <= seq + 0.020 ? "met" : "missed");
    std::fprintf(stderr, "PMT repeats the scan let pass:          %d\n", repeats);
    return ok ? 0 : 1;
}
