// The stream's own bound for a channel change, shared by the zapping benchmarks: where the
// PATs, PMTs and random-access points (every I picture, IDR or not) of a programme start in a
// transport stream, its packet rate, its picture-group length, the distance from any moment
// to the next of each, and zap moments drawn independently of each other.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

namespace zap_bound {

struct Prog {
    uint16_t pmt, video, pcr;
};
// The 786000 kHz multiplex: programmes 1 and 2 (PMT PIDs as the stream's muxer placed them).
inline const Prog kProgs[2] = {{0x100, 0x353, 0x353}, {0x101, 0x335, 0x335}};

inline uint16_t pid_of(const uint8_t* p) { return static_cast<uint16_t>(((p[1] & 0x1F) << 8) | p[2]); }

// The first H.264 slice of an access unit's bytes is an I slice (slice_type 2 or 7), IDR or not.
inline bool starts_with_i_slice(const std::vector<uint8_t>& es) {
    for (size_t k = 0; k + 4 < es.size(); ++k) {
        if (es[k] != 0 || es[k + 1] != 0 || es[k + 2] != 1) continue;
        const uint8_t type = es[k + 3] & 0x1F;
        if (type != 1 && type != 5) continue;
        // The slice header's first two exp-Golomb numbers: first_mb_in_slice, slice_type
        // (emulation-prevention bytes removed).
        size_t at = k + 4, bit = 0;
        int zeros_run = 0;
        auto next_bit = [&]() -> int {
            if (at >= es.size()) return -1;
            if (bit == 0) {
                if (zeros_run >= 2 && es[at] == 3) {
                    zeros_run = 0;
                    if (++at >= es.size()) return -1;
                }
                zeros_run = es[at] == 0 ? zeros_run + 1 : 0;
            }
            int b = (es[at] >> (7 - bit)) & 1;
            if (++bit == 8) bit = 0, ++at;
            return b;
        };
        auto ue = [&]() -> long {
            int z = 0, b;
            while ((b = next_bit()) == 0)
                if (++z > 31) return -1;
            if (b < 0) return -1;
            long v = 0;
            for (int i = 0; i < z; ++i) {
                if ((b = next_bit()) < 0) return -1;
                v = v * 2 + b;
            }
            return (1L << z) - 1 + v;
        };
        if (ue() < 0) return false;
        return ue() % 5 == 2;
    }
    return false;
}

// Packet indexes of PAT starts, of PMT starts of `pmt`, and of the PES starts of `video` whose
// picture is an I picture: the points a decoder can start on.
struct Marks {
    std::vector<size_t> pat, pmt, rap;
};
inline Marks marks(const std::vector<uint8_t>& ts, const Prog& pr) {
    Marks m;
    size_t pes_at = 0;
    std::vector<uint8_t> es;  // the video PES being gathered, from its start packet on
    bool gathering = false;
    auto close_pes = [&] {
        if (!gathering) return;
        // The PES header, then the picture's bytes.
        if (es.size() > 9 && es.size() > 9u + es[8]) {
            std::vector<uint8_t> pic(es.begin() + 9 + es[8], es.end());
            if (starts_with_i_slice(pic)) m.rap.push_back(pes_at);
        }
        gathering = false;
        es.clear();
    };
    for (size_t i = 0; i + 188 <= ts.size(); i += 188) {
        const uint8_t* p = &ts[i];
        if (p[0] != 0x47) continue;
        const uint16_t pid = pid_of(p);
        const bool start = p[1] & 0x40;
        const size_t n = i / 188;
        if (start && pid == 0) m.pat.push_back(n);
        else if (start && pid == pr.pmt) m.pmt.push_back(n);
        if (pid != pr.video || !(p[3] & 0x10)) continue;
        if (start) {
            close_pes();
            gathering = true;
            pes_at = n;
        }
        size_t off = (p[3] & 0x20) ? 5 + p[4] : 4;
        if (gathering && off < 188) es.insert(es.end(), p + off, p + 188);
    }
    close_pes();
    return m;
}

// The first mark at or after `from` (looping), as a distance in packets.
inline size_t next_after(const std::vector<size_t>& v, size_t from, size_t total) {
    auto it = std::lower_bound(v.begin(), v.end(), from);
    return it != v.end() ? *it - from : v.front() + total - from;
}

inline double packets_per_second(const std::vector<uint8_t>& ts, uint16_t pcr_pid) {
    double first = -1, last = -1;
    size_t first_n = 0, last_n = 0;
    for (size_t i = 0; i + 188 <= ts.size(); i += 188) {
        const uint8_t* p = &ts[i];
        if (pid_of(p) != pcr_pid || !(p[3] & 0x20) || p[4] < 7 || !(p[5] & 0x10)) continue;
        double base = static_cast<double>((uint64_t(p[6]) << 25) | (uint64_t(p[7]) << 17) | (uint64_t(p[8]) << 9) |
                                          (uint64_t(p[9]) << 1) | (p[10] >> 7));
        if (first < 0) {
            first = base;
            first_n = i / 188;
        }
        last = base;
        last_n = i / 188;
    }
    return (last_n - first_n) / ((last - first) / 90000.0);
}

// The picture-group length: distances between consecutive random-access points (looping), in ms.
struct Gop {
    double min_ms = 0, mean_ms = 0, max_ms = 0;
};
inline Gop gop(const std::vector<size_t>& rap, size_t total, double pps) {
    Gop g;
    if (rap.empty()) return g;
    g.min_ms = 1e300;
    for (size_t i = 0; i < rap.size(); ++i) {
        size_t d = i + 1 < rap.size() ? rap[i + 1] - rap[i] : rap.front() + total - rap[i];
        double ms = d * 1000.0 / pps;
        g.min_ms = std::min(g.min_ms, ms);
        g.max_ms = std::max(g.max_ms, ms);
        g.mean_ms += ms / rap.size();
    }
    return g;
}

// Waits before each zap, drawn independently and uniformly over [floor, floor + span): with a
// span of two of the stream's longest picture groups, where a zap falls in its group does not
// depend on where the last one ended. A fixed seed, so that runs compare.
class ZapMoments {
public:
    ZapMoments(double floor_ms, const Gop& g) : floor_ms_(floor_ms), span_ms_(2 * g.max_ms) {}
    double next_ms() { return floor_ms_ + std::uniform_real_distribution<double>(0, span_ms_)(rng_); }
    double span_ms() const { return span_ms_; }

private:
    double floor_ms_, span_ms_;
    std::mt19937 rng_{20261227};
};

// Packet indexes of the PES starts on `pid`, and of the packets carrying a PCR on `pid`.
inline std::vector<size_t> pes_starts(const std::vector<uint8_t>& ts, uint16_t pid) {
    std::vector<size_t> v;
    for (size_t i = 0; i + 188 <= ts.size(); i += 188)
        if (ts[i] == 0x47 && (ts[i + 1] & 0x40) && pid_of(&ts[i]) == pid) v.push_back(i / 188);
    return v;
}
inline std::vector<size_t> pcr_packets(const std::vector<uint8_t>& ts, uint16_t pid) {
    std::vector<size_t> v;
    for (size_t i = 0; i + 188 <= ts.size(); i += 188) {
        const uint8_t* p = &ts[i];
        if (p[0] == 0x47 && pid_of(p) == pid && (p[3] & 0x20) && p[4] >= 7 && (p[5] & 0x10)) v.push_back(i / 188);
    }
    return v;
}

// The whole file, or empty when it cannot be read.
inline std::vector<uint8_t> read_stream(const char* path) {
    std::vector<uint8_t> ts;
    FILE* f = std::fopen(path, "rb");
    if (!f) return ts;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) ts.insert(ts.end(), buf, buf + n);
    std::fclose(f);
    return ts;
}

}  // namespace zap_bound
