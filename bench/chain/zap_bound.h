// The stream's own bound for a channel change, shared by the zapping benchmarks: where the
// random-access points (every I picture, IDR or not) and the PES starts of a programme lie in a
// transport stream, its picture-group length on the stream's clock, the wait from any moment
// until the next I picture is complete, and zap moments drawn independently of each other.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "../stream_clock.h"
#include "qzmedia/media.h"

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

// Packet indexes of the PES starts of `video` whose picture is an I picture: the points a
// decoder can start on.
struct Marks {
    std::vector<size_t> rap;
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

// The picture-group length: distances between consecutive random-access points (looping) on
// the stream's clock, in ms.
struct Gop {
    double min_ms = 0, mean_ms = 0, max_ms = 0;
};
inline Gop gop(const bench::StreamClock& c, const std::vector<size_t>& rap) {
    Gop g;
    if (rap.empty()) return g;
    g.min_ms = 1e300;
    for (size_t i = 0; i < rap.size(); ++i) {
        double ms = ((i + 1 < rap.size() ? c.moment(rap[i + 1], 0) : c.moment(rap.front(), 1)) - c.moment(rap[i], 0)) / 1000;
        g.min_ms = std::min(g.min_ms, ms);
        g.max_ms = std::max(g.max_ms, ms);
        g.mean_ms += ms / static_cast<double>(rap.size());
    }
    return g;
}

// The wait from stream moment `t` until the first I picture from then on is complete: a video
// PES without a length is complete when the next PES of the PID begins (`pes`: its PES starts).
inline double picture_wait_us(const bench::StreamClock& c, const std::vector<size_t>& rap,
                              const std::vector<size_t>& pes, double t) {
    return c.after(c.next(rap, t), pes).us - t;
}

// The wait from stream moment `t` until the last packet of the first I picture from then on
// is in: the bound of a decoder that reads the picture as it arrives and knows where it ends.
// `last`: each random-access point's last packet (last_packets). `*which`: the index in `rap`.
inline double picture_in_us(const bench::StreamClock& c, const std::vector<size_t>& rap,
                            const std::vector<size_t>& last, double t, size_t* which = nullptr) {
    const bench::StreamClock::Hit h = c.next(rap, t);
    const size_t k = static_cast<size_t>(std::lower_bound(rap.begin(), rap.end(), h.pkt) - rap.begin());
    if (which) *which = k;
    return c.moment(last[k], h.pass) - t;
}

// The mean and the largest of a wait over every moment of a pass, in ms.
template <class Wait>
inline void wait_over_pass(const bench::StreamClock& c, const Wait& wait_us, double* mean_ms, double* max_ms) {
    constexpr int kSteps = 20000;
    *mean_ms = *max_ms = 0;
    for (int k = 0; k < kSteps; ++k) {
        const double ms = wait_us(c.at.front() + c.pass_us * k / kSteps) / 1000;
        *mean_ms += ms / kSteps;
        *max_ms = std::max(*max_ms, ms);
    }
}
inline void picture_wait_over_pass(const bench::StreamClock& c, const std::vector<size_t>& rap,
                                   const std::vector<size_t>& pes, double* mean_ms, double* max_ms) {
    wait_over_pass(c, [&](double t) { return picture_wait_us(c, rap, pes, t); }, mean_ms, max_ms);
}
inline void picture_in_over_pass(const bench::StreamClock& c, const std::vector<size_t>& rap,
                                 const std::vector<size_t>& last, double* mean_ms, double* max_ms) {
    wait_over_pass(c, [&](double t) { return picture_in_us(c, rap, last, t); }, mean_ms, max_ms);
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

// Packet indexes of the PES starts on `pid`.
inline std::vector<size_t> pes_starts(const std::vector<uint8_t>& ts, uint16_t pid) {
    std::vector<size_t> v;
    for (size_t i = 0; i + 188 <= ts.size(); i += 188)
        if (ts[i] == 0x47 && (ts[i + 1] & 0x40) && pid_of(&ts[i]) == pid) v.push_back(i / 188);
    return v;
}
// For each PES start of `pid` in `starts` (packet indexes), its last packet with payload: the
// one before the next start of the PID (or the file's end).
inline std::vector<size_t> last_packets(const std::vector<uint8_t>& ts, uint16_t pid, const std::vector<size_t>& starts) {
    std::vector<size_t> v;
    for (size_t s : starts) {
        size_t last = s;
        for (size_t i = (s + 1) * 188; i + 188 <= ts.size(); i += 188) {
            if (ts[i] != 0x47 || pid_of(&ts[i]) != pid || !(ts[i + 3] & 0x10)) continue;
            if (ts[i + 1] & 0x40) break;
            last = i / 188;
        }
        v.push_back(last);
    }
    return v;
}

// The elementary-stream bytes of the PES that starts at packet `start` of `pid`.
inline std::vector<uint8_t> pes_payload(const std::vector<uint8_t>& ts, uint16_t pid, size_t start) {
    std::vector<uint8_t> pes;
    for (size_t i = start * 188; i + 188 <= ts.size(); i += 188) {
        const uint8_t* p = &ts[i];
        if (p[0] != 0x47 || pid_of(p) != pid || !(p[3] & 0x10)) continue;
        if ((p[1] & 0x40) && i != start * 188) break;
        const size_t off = (p[3] & 0x20) ? 5 + p[4] : 4;
        if (off < 188) pes.insert(pes.end(), p + off, p + 188);
    }
    if (pes.size() < 9 || pes.size() < 9u + pes[8]) return {};
    return std::vector<uint8_t>(pes.begin() + 9 + pes[8], pes.end());
}

// The time libavcodec takes to decode each random-access point's picture as the decoder's first
// (the model's decoder is opened at the start, before the picture comes), the best of a few
// runs, in ms; `*at_once` false when a picture came out only at the end of the input.
inline std::vector<double> first_picture_decode_ms(const std::vector<uint8_t>& ts, uint16_t pid,
                                                   const std::vector<size_t>& rap, bool* at_once) {
    std::vector<double> v;
    *at_once = true;
    for (size_t s : rap) {
        const std::vector<uint8_t> es = pes_payload(ts, pid, s);
        double best = HUGE_VAL;
        for (int run = 0; run < 5; ++run) {
            qzmedia::Decoder d;
            if (es.empty() || !d.open(11)) break;
            std::vector<qzmedia::PicturePtr> out;
            const double t0 = bench::wall_us();
            d.decode(es.data(), es.size(), false, 0, &out);
            if (out.empty()) {
                *at_once = false;
                d.drain(&out);
            }
            best = std::min(best, (bench::wall_us() - t0) / 1000);
        }
        v.push_back(best == HUGE_VAL ? 0 : best);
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
