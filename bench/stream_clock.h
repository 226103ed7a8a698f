// The moments of a looped transport stream as the broadcast plays it, and the stream's moment
// of the running play, for the benchmarks whose bounds are waits on the stream:
//  - StreamClock: each packet's moment on the stream's own clock, by its place between the
//    PCRs of the first PID that carries one (the one the broadcast paces by), each pass later
//    by the file's duration; across the loop the last PCR of a pass runs on to the first of the
//    next, and where PCRs jump by more than a second the file's mean rate holds (as the
//    broadcast does);
//  - PcrTap: a packet filter on that PID, whose PCRs tell where the stream is at any moment of
//    the run (as the broadcast rewrote them: one pass later by the file's duration), so that a
//    bound can be taken from the very moment a flow starts.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

#include "qz_dmx.h"
#include "ts.h"

namespace bench {

inline double wall_us() {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct StreamClock {
    uint16_t pid = 0;       // the PCR PID the broadcast paces by
    double pass_us = 0;     // one pass of the file
    std::vector<double> at; // each packet's moment in a pass (us: PCR / 27), pass 0's numbers
    std::vector<double> lead;  // the first pass's packets before its first PCR, as play starts

    double moment(size_t pkt, long pass) const {
        if (pass == 0 && pkt < lead.size()) return lead[pkt];
        return at[pkt] + static_cast<double>(pass) * pass_us;
    }
    // The first of `pkts` (sorted packet indexes) whose moment is at or after `t`.
    struct Hit {
        size_t pkt = 0;
        long pass = 0;
        double us = 0;
    };
    Hit next(const std::vector<size_t>& pkts, double t) const {
        Hit best;
        best.us = HUGE_VAL;
        const long p0 = static_cast<long>(std::floor((t - at.front()) / pass_us));
        for (long pass = p0 - 1; pass <= p0 + 1; ++pass)
            for (size_t k : pkts) {
                double m = moment(k, pass);
                if (m >= t && m < best.us) best = Hit{k, pass, m};
            }
        return best;
    }
    // The packet that follows `h` (the next pass's first after the file's last).
    Hit after(const Hit& h, const std::vector<size_t>& pkts) const {
        auto it = std::upper_bound(pkts.begin(), pkts.end(), h.pkt);
        Hit n = it != pkts.end() ? Hit{*it, h.pass, 0} : Hit{pkts.front(), h.pass + 1, 0};
        n.us = moment(n.pkt, n.pass);
        return n;
    }
};

inline StreamClock stream_clock(const std::vector<uint8_t>& ts) {
    StreamClock c;
    const size_t n = ts.size() / qzts::kPacket;
    if (!n) return c;
    qzts::LoopInfo info = qzts::analyse(ts.data(), n * qzts::kPacket, 250000);
    const double mean = info.bytes_per_second / 1e6;  // bytes a microsecond
    c.pass_us = static_cast<double>(info.duration_27mhz) / 27.0;
    struct Mark {
        size_t pkt;
        double pcr_us;
    };
    std::vector<Mark> marks;
    bool have = false;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = &ts[i * qzts::kPacket];
        uint64_t v;
        if (p[0] != qzts::kSync || (have && qzts::pid(p) != c.pid) || !qzts::pcr(p, &v)) continue;
        have = true;
        c.pid = qzts::pid(p);
        marks.push_back({i, static_cast<double>(v) / 27.0});
    }
    c.at.assign(n, 0);
    if (marks.empty()) {
        for (size_t i = 0; i < n; ++i) c.at[i] = static_cast<double>(i * qzts::kPacket) / mean;
        return c;
    }
    // Play starts before the first PCR at the rate of the first PCR interval.
    double rate = mean;
    if (marks.size() > 1 && marks[1].pcr_us > marks[0].pcr_us && marks[1].pcr_us - marks[0].pcr_us <= 1e6)
        rate = static_cast<double>((marks[1].pkt - marks[0].pkt) * qzts::kPacket) / (marks[1].pcr_us - marks[0].pcr_us);
    for (size_t i = 0; i < marks[0].pkt; ++i)
        c.lead.push_back(marks[0].pcr_us - static_cast<double>((marks[0].pkt - i) * qzts::kPacket) / rate);
    // Between each mark and the next (the last runs on to the first of the next pass).
    for (size_t k = 0; k < marks.size(); ++k) {
        const Mark a = marks[k];
        Mark b = k + 1 < marks.size() ? marks[k + 1] : Mark{marks[0].pkt + n, marks[0].pcr_us + c.pass_us};
        const bool plausible = b.pcr_us > a.pcr_us && b.pcr_us - a.pcr_us <= 1e6;
        for (size_t i = a.pkt; i < b.pkt; ++i) {
            double us = plausible ? a.pcr_us + (b.pcr_us - a.pcr_us) * static_cast<double>(i - a.pkt) /
                                                   static_cast<double>(b.pkt - a.pkt)
                                  : a.pcr_us + static_cast<double>((i - a.pkt) * qzts::kPacket) / mean;
            if (i >= n) c.at[i - n] = us - c.pass_us;
            else c.at[i] = us;
        }
    }
    return c;
}

// A packet filter on the clock's PID on a live path: the last PCR that came, and when.
class PcrTap {
public:
    ~PcrTap() { close(); }
    bool open(uint32_t path, uint16_t pid) {
        QZ_DMX_OpenParams_t op{};
        op.u16Size = sizeof op;
        op.u32Path = path;
        op.eFilterType = E_QZ_DMX_FILTER_TYPE_PACKET;
        op.pfnCallback = &PcrTap::on_packet;
        op.pUserParam = this;
        op.u32BufferSize = 188 * 64;
        if (QZ_DMX_Open(&op, &h_) != QZ_OK) return false;
        if (QZ_DMX_SetPid(h_, pid) != QZ_OK || QZ_DMX_Start(h_) != QZ_OK) {
            close();
            return false;
        }
        return true;
    }
    void close() {
        if (h_ == QZ_INVALID_HANDLE) return;
        QZ_DMX_Stop(h_);
        QZ_DMX_Close(h_);
        h_ = QZ_INVALID_HANDLE;
    }
    // The stream's moment (us on its clock) at wall_us() time `wall`; false before a PCR came.
    bool stream_us(double wall, double* out) {
        std::lock_guard<std::mutex> g(mu_);
        if (!have_) return false;
        *out = pcr_us_ + (wall - wall_at_);
        return true;
    }

private:
    static void on_packet(QZ_DMX_CallbackParams_t* p) {
        const double now = wall_us();
        uint64_t v;
        if (!p || !p->pu8Data || p->u32Length < qzts::kPacket || !qzts::pcr(p->pu8Data, &v)) return;
        auto* self = static_cast<PcrTap*>(p->pUserParam);
        std::lock_guard<std::mutex> g(self->mu_);
        self->pcr_us_ = static_cast<double>(v) / 27.0;
        self->wall_at_ = now;
        self->have_ = true;
    }
    QZ_HANDLE h_ = QZ_INVALID_HANDLE;
    std::mutex mu_;
    bool have_ = false;
    double pcr_us_ = 0, wall_at_ = 0;
};

}  // namespace bench
