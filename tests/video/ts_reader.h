// A small transport-stream reader for the decoder tests: whole PES packets and PCRs of one
// PID, read from a stream file independently of the demultiplexer model.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tstest {

struct Pcr {
    uint64_t pcr_27mhz;
    size_t packet;  // index of the packet that carried it
};

struct PidData {
    std::vector<std::vector<uint8_t>> pes;
    std::vector<Pcr> pcr;
};

inline std::vector<uint8_t> read_all(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline PidData read_pid(const std::vector<uint8_t>& ts, uint16_t pid, uint16_t pcr_pid) {
    PidData out;
    std::vector<uint8_t> cur;
    for (size_t i = 0, n = 0; i + 188 <= ts.size(); i += 188, ++n) {
        const uint8_t* p = &ts[i];
        if (p[0] != 0x47) continue;
        uint16_t ppid = static_cast<uint16_t>(((p[1] & 0x1F) << 8) | p[2]);
        bool pusi = p[1] & 0x40;
        uint8_t afc = (p[3] >> 4) & 3;
        size_t off = 4;
        if (afc & 2) {
            uint8_t afl = p[4];
            if (ppid == pcr_pid && afl >= 7 && (p[5] & 0x10)) {
                uint64_t base = (uint64_t(p[6]) << 25) | (uint64_t(p[7]) << 17) | (uint64_t(p[8]) << 9) |
                                (uint64_t(p[9]) << 1) | (p[10] >> 7);
                uint64_t ext = (uint64_t(p[10] & 1) << 8) | p[11];
                out.pcr.push_back({base * 300 + ext, n});
            }
            off = 5 + afl;
        }
        if (ppid != pid || !(afc & 1) || off >= 188) continue;
        if (pusi) {
            if (!cur.empty()) out.pes.push_back(cur);
            cur.clear();
        }
        cur.insert(cur.end(), p + off, p + 188);
    }
    if (!cur.empty()) out.pes.push_back(cur);
    return out;
}

}  // namespace tstest
