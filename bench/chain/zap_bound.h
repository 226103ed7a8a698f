// The stream's own bound for a channel change, shared by the zapping benchmarks: where the
// PATs, PMTs and IDR pictures of a programme start in a transport stream, its packet rate, and
// the distance from any moment to the next of each.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace zap_bound {

struct Prog {
    uint16_t pmt, video, pcr;
};
// The 786000 kHz multiplex: programmes 1 and 2 (PMT PIDs as the stream's muxer placed them).
inline const Prog kProgs[2] = {{0x100, 0x353, 0x353}, {0x101, 0x335, 0x335}};

inline uint16_t pid_of(const uint8_t* p) { return static_cast<uint16_t>(((p[1] & 0x1F) << 8) | p[2]); }

// Packet indexes of PAT starts, of PMT starts of `pmt`, and of IDR starts of `video`.
struct Marks {
    std::vector<size_t> pat, pmt, idr;
};
inline Marks marks(const std::vector<uint8_t>& ts, const Prog& pr) {
    Marks m;
    for (size_t i = 0; i + 188 <= ts.size(); i += 188) {
        const uint8_t* p = &ts[i];
        if (p[0] != 0x47 || !(p[1] & 0x40)) continue;
        uint16_t pid = pid_of(p);
        size_t n = i / 188;
        if (pid == 0) m.pat.push_back(n);
        else if (pid == pr.pmt) m.pmt.push_back(n);
        else if (pid == pr.video) {
            size_t off = (p[3] & 0x20) ? 5 + p[4] : 4;
            for (size_t k = off; k + 4 < 188; ++k)
                if (p[k] == 0 && p[k + 1] == 0 && p[k + 2] == 1 && (p[k + 3] & 0x1F) == 5) {
                    m.idr.push_back(n);
                    break;
                }
        }
    }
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
