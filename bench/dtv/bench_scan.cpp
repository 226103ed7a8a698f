// Scan time to a full DTV database, against bounds of the stream itself, from the very moment
// the scan starts, with each packet at its moment on the stream's clock (bench/stream_clock.h):
//  - all at once: the first PAT, then every PMT it names (a scan that opened every PMT filter
//    at once);
//  - in turn, a filter opened the instant the previous table is complete: for each program in
//    PAT order, its first PMT section that begins after that (no flow can);
//  - in turn as the scan's flow can reach it: the flow sees each table when it next checks its
//    flag (every kPollMs) and only then opens the next filter, so each PMT is its first section
//    that begins after the previous table's delivery and that check. Where a check falls is the
//    flow's own phase, drawn afresh for each table, so the bound is the mean over the phases,
//    and the scans are judged against it. The stream's PSI comes in bursts (a PAT and its PMTs
//    in consecutive packets, under a millisecond apart), so that a check every millisecond often
//    lets the next PMT go by: that wait is the stream's and the flow's, and the bound holds it.
// The first scan starts at the tuner's lock, where the broadcast starts the file; then the scan
// runs again at moments drawn independently over two of the stream's longest PAT intervals, on
// the running stream, each against its bound from its own moment (read off a PCR tap). Goal:
// the mean over all scans within the mean of their bounds + 20 ms. Runs on a copy of the build's
// default simulated device (or of $QZ_SIM) in a private temporary folder.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include <qzsim/qzsim.h>

#include "../bench_tmp.h"
#include "../stream_clock.h"
#include "dtv/qz_demo_dmx.h"
#include "qz_tuner.h"
#include "ts.h"

namespace {

// How often the scan's flow checks whether its filter's callback has parsed the table
// (qz_demo_dmx_util.h: wait_flag, 1 ms between checks within the Part's total waits).
constexpr double kPollMs = 1;

// One section as the stream carries it: its first and last packets (indexes over the passes
// that psi_units reads).
struct Unit {
    uint16_t pid;
    uint8_t table;
    uint16_t program;  // PMT: program_number
    size_t first, last;
};

// Every PAT and PMT section of two passes of the looped file, with its packets; `pat_order`
// gets the programs of the first PAT with their PMT PIDs.
std::vector<Unit> psi_units(const std::vector<uint8_t>& d, std::vector<std::pair<uint16_t, uint16_t>>* pat_order) {
    std::vector<Unit> out;
    std::map<uint16_t, qzts::SectionAssembler> asm_;
    std::map<uint16_t, size_t> begun;  // PID -> first packet of the section being assembled
    std::map<uint16_t, bool> pmt_pids;
    const size_t n = d.size() / qzts::kPacket;
    for (size_t pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < n; ++i) {
            const uint8_t* p = &d[i * qzts::kPacket];
            uint16_t pid = qzts::pid(p);
            if (pid != 0 && !pmt_pids.count(pid)) continue;
            const size_t abs = pass * n + i;
            // The first section this packet completes began in an earlier packet unless the
            // packet starts a section at its payload's first byte (pointer field 0); every
            // later one began here.
            const size_t off = qzts::payload_offset(p);
            const bool ends_earlier = !qzts::pusi(p) || (off < qzts::kPacket && p[off] != 0);
            const size_t earlier = begun.count(pid) ? begun[pid] : abs;
            int completed = 0;
            asm_[pid].feed(p, [&](const uint8_t* s, size_t len) {
                const size_t first = completed++ == 0 && ends_earlier ? earlier : abs;
                if (!qzts::section_crc_ok(s, len)) return;
                if (pid == 0 && s[0] == 0 && pat_order->empty())
                    for (size_t e = 8; e + 4 <= len - 4; e += 4) {
                        uint16_t prog = static_cast<uint16_t>(s[e] << 8 | s[e + 1]);
                        uint16_t pmt = static_cast<uint16_t>((s[e + 2] & 0x1F) << 8 | s[e + 3]);
                        if (prog) {
                            pat_order->emplace_back(prog, pmt);
                            pmt_pids[pmt] = true;
                        }
                    }
                out.push_back(Unit{pid, s[0], static_cast<uint16_t>(s[3] << 8 | s[4]), first, abs});
            });
            if (qzts::pusi(p)) begun[pid] = abs;  // a section that starts here and goes on
        }
    return out;
}

// The sections with their moments on the stream's clock, over the passes around `t`. The
// second pass of psi_units is the steady one (the first also holds sections PIDs learnt late).
struct Timed {
    const Unit* u;
    double first_us, last_us;
};
std::vector<Timed> timed_units(const bench::StreamClock& c, const std::vector<Unit>& units, size_t n, double t) {
    std::vector<Timed> out;
    const long p0 = static_cast<long>(std::floor((t - c.at.front()) / c.pass_us));
    for (long pass = std::max(0L, p0 - 1); pass <= p0 + 2; ++pass)
        for (const Unit& u : units) {
            const long up = static_cast<long>(u.first / n);
            if (up != (pass == 0 ? 0 : 1)) continue;  // pass 1 on: psi_units' second pass, moved on
            const long shift = pass - up;
            const long lp = static_cast<long>(u.last / n);
            out.push_back(Timed{&u, c.moment(u.first % n, up + shift), c.moment(u.last % n, lp + shift)});
        }
    std::sort(out.begin(), out.end(), [](const Timed& a, const Timed& b) { return a.first_us < b.first_us; });
    return out;
}

// From stream moment `t`: the first PAT that begins then or later, then for each program in
// PAT order its first PMT section that begins later than react_us[k] after the previous table
// (the k-th) was complete; the end is the last table's completion plus its react_us.
// Microseconds from t; `all_at_once` instead takes every PMT's first section after the PAT.
double scan_bound(const std::vector<Timed>& units, const std::vector<std::pair<uint16_t, uint16_t>>& order, double t,
                  const std::vector<double>& react_us, bool all_at_once = false) {
    double done = -1;
    for (const Timed& x : units)
        if (x.u->pid == 0 && x.u->table == 0 && x.first_us >= t) {
            done = x.last_us;
            break;
        }
    if (done < 0) return HUGE_VAL;
    const double pat = done;
    double end = done;
    for (size_t k = 0; k < order.size(); ++k) {
        const auto [prog, pmt] = order[k];
        const double open = all_at_once ? pat : done + react_us[k];
        bool found = false;
        for (const Timed& x : units)
            if (x.u->pid == pmt && x.u->table == 2 && x.u->program == prog && x.first_us > open) {
                done = x.last_us;
                end = std::max(end, done);
                found = true;
                break;
            }
        if (!found) return HUGE_VAL;
    }
    return (all_at_once ? end : done + react_us[order.size()]) - t;
}

// The flow's bound over the phases of its checks: after each table's delivery its next check
// comes 0 to kPollMs later, independently for each table (the mean over many draws, and the
// best and worst phases).
struct FlowBound {
    double mean_ms = 0, best_ms = 0, worst_ms = 0;
};
FlowBound flow_bound(const std::vector<Timed>& units, const std::vector<std::pair<uint16_t, uint16_t>>& order,
                     double t) {
    FlowBound b;
    std::vector<double> r(order.size() + 1, 0.0);
    b.best_ms = scan_bound(units, order, t, r) / 1000;
    std::fill(r.begin(), r.end(), kPollMs * 1000);
    b.worst_ms = scan_bound(units, order, t, r) / 1000;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> phase(0, kPollMs * 1000);
    constexpr int kDraws = 400;
    for (int k = 0; k < kDraws; ++k) {
        for (double& x : r) x = phase(rng);
        b.mean_ms += scan_bound(units, order, t, r) / 1000 / kDraws;
    }
    return b;
}

double run_scan(int* ok, uint32_t* programs) {
    const double t0 = bench::wall_us();
    *ok = QZ_DEMO_DMX_Scan();
    const double took = (bench::wall_us() - t0) / 1000;
    QZ_DEMO_DMX_DtvDatabase_t db;
    std::memset(&db, 0, sizeof db);
    QZ_DEMO_DMX_GetDtvDatabase(&db);
    *programs = db.u32ProgCount;
    return took;
}

}  // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::atoi(argv[1]) : 30;
    bench::TempDir tmp;
    if (!tmp || tmp.device().empty()) return 1;
    FILE* f = std::fopen(QZ_STREAMS_DIR "/dvbc_786000.ts", "rb");
    if (!f) return 1;
    std::vector<uint8_t> d;
    uint8_t buf[65536];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) d.insert(d.end(), buf, buf + got);
    std::fclose(f);
    const size_t n = d.size() / qzts::kPacket;
    const bench::StreamClock clock = bench::stream_clock(d);
    std::vector<std::pair<uint16_t, uint16_t>> order;
    const std::vector<Unit> units = psi_units(d, &order);
    if (order.empty() || clock.at.empty()) return 1;
    double pat_gap_ms = 0, last_pat = -1;
    for (const Unit& u : units)
        if (u.pid == 0 && u.table == 0 && u.first >= n) {
            const double m = clock.moment(u.first % n, 1);
            if (last_pat >= 0) pat_gap_ms = std::max(pat_gap_ms, (m - last_pat) / 1000);
            last_pat = m;
        }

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
    const double lock = bench::wall_us();
    QZ_DEMO_DMX_InstallEnv(0);
    struct Scan {
        double took_ms;
        FlowBound bound;
        double at_once_ms, instant_ms;
        int ok;
        uint32_t programs;
    };
    std::vector<Scan> scans;
    std::vector<double> starts;  // wall_us of each scan's start
    // The first from the lock on, the demultiplexer's install included.
    Scan first{};
    run_scan(&first.ok, &first.programs);
    first.took_ms = (bench::wall_us() - lock) / 1000;
    scans.push_back(first);
    starts.push_back(lock);
    bench::PcrTap tap;
    if (!tap.open(0x100000, clock.pid)) {
        std::fprintf(stderr, "bench_scan: no packet filter for the stream's PCRs\n");
        return 1;
    }
    std::mt19937 rng(20261227);
    std::uniform_real_distribution<double> wait_ms(50, 50 + 2 * pat_gap_ms);
    for (int i = 0; i < repeats; ++i) {
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(wait_ms(rng)));
        Scan s{};
        starts.push_back(bench::wall_us());
        s.took_ms = run_scan(&s.ok, &s.programs);
        scans.push_back(s);
    }
    // The stream's moment of each start, from the tap's PCRs (the first PCR came after the lock).
    for (size_t i = 0; i < scans.size(); ++i) {
        double t;
        if (!tap.stream_us(starts[i], &t)) return 1;
        const auto timed = timed_units(clock, units, n, t);
        scans[i].bound = flow_bound(timed, order, t);
        const std::vector<double> none(order.size() + 1, 0.0);
        scans[i].at_once_ms = scan_bound(timed, order, t, none, true) / 1000;
        scans[i].instant_ms = scan_bound(timed, order, t, none) / 1000;
    }
    tap.close();
    QZ_DEMO_DMX_UninstallEnv();
    QZ_TUNER_Close(h);
    QZ_TUNER_DeInit();

    bool all_ok = true;
    for (const Scan& s : scans) all_ok = all_ok && s.ok;
    const Scan& s0 = scans[0];
    std::fprintf(stderr, "\nscans %s, %u programs; stream paced by the PCRs of PID 0x%x; the flow checks its flag every %.0f ms\n",
                 all_ok ? "ok" : "FAILED", s0.programs, clock.pid, kPollMs);
    std::fprintf(stderr, "from the lock (where the broadcast starts the file):\n");
    std::fprintf(stderr, "  bound, every PMT at once after the PAT:                 %7.1f ms\n", s0.at_once_ms);
    std::fprintf(stderr, "  bound, each PMT after the previous table (no wait):     %7.1f ms\n", s0.instant_ms);
    std::fprintf(stderr, "  bound, each PMT after the flow's next check:            %7.1f ms over the checks' phase "
                         "(%.1f ~ %.1f)\n", s0.bound.mean_ms, s0.bound.best_ms, s0.bound.worst_ms);
    std::fprintf(stderr, "  scan from lock to full database:                        %7.1f ms\n", s0.took_ms);
    double took = 0, bound = 0, at_once = 0, instant = 0, diff_max = -HUGE_VAL, diff_min = HUGE_VAL;
    for (const Scan& s : scans) {
        took += s.took_ms;
        bound += s.bound.mean_ms;
        at_once += s.at_once_ms;
        instant += s.instant_ms;
        diff_max = std::max(diff_max, s.took_ms - s.bound.mean_ms);
        diff_min = std::min(diff_min, s.took_ms - s.bound.mean_ms);
    }
    const double k = static_cast<double>(scans.size());
    std::fprintf(stderr, "then %zu more scans on the running stream, at moments drawn over %.0f ms; each scan's bounds "
                         "from its own moment (ms):\n",
                 scans.size() - 1, 2 * pat_gap_ms);
    std::fprintf(stderr, "  scan  measured  flow's bound (mean over phases)  every PMT at once  each PMT in turn\n");
    for (size_t i = 0; i < scans.size(); ++i)
        std::fprintf(stderr, "  %4zu  %8.1f  %31.1f  %17.1f  %16.1f\n", i, scans[i].took_ms, scans[i].bound.mean_ms,
                     scans[i].at_once_ms, scans[i].instant_ms);
    std::fprintf(stderr, "all %zu: measured mean %.1f ms; at the same moments the flow's bound mean %.1f ms, every PMT "
                         "at once mean %.1f ms, each PMT in turn mean %.1f ms; measured - flow's bound %.1f ~ %.1f ms "
                         "(one scan's check phase against the mean over phases)\n",
                 scans.size(), took / k, bound / k, at_once / k, instant / k, diff_min, diff_max);
    std::fprintf(stderr, "  goal: the mean within the flow's bound + 20 ms: %s\n", took / k <= bound / k + 20 ? "met" : "missed");
    return all_ok ? 0 : 1;
}
