// tsgen --scramble: writes a copy of a clear stream in which the packets of the chosen PIDs are
// DVB-CSA scrambled under the demo's control words, the parity changing every second of the
// stream's own time (its PCR), even first.
#include "scramble.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ts.h"
#include "ts_scramble.h"

namespace {

// Loads the whole input, edits it in place and writes it out once. A single walk over the packets
// follows the clock and scrambles payloads of the chosen PIDs with the key slot that the elapsed
// stream time selects; other packets pass through unchanged. The result goes to a ".part" file
// that is renamed only when complete.
constexpr uint8_t kOddCw[8] = {0x5A, 0x7E, 0x0C, 0x1D, 0x2E, 0x3F, 0x40, 0x51};
constexpr uint8_t kEvenCw[8] = {0x8E, 0x2B, 0x7A, 0x05, 0xC4, 0xD9, 0x1F, 0x36};

bool read_all(const char* path, std::vector<uint8_t>& out) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    // A read error ends the loop just as end of file does, so only ferror tells a cut-off read
    // from a whole one.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace

int scramble_main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: tsgen --scramble CLEAR.ts OUTPUT.ts PID...\n");
        return 2;
    }
    std::vector<uint16_t> pids;
    for (int i = 4; i < argc; ++i) pids.push_back(static_cast<uint16_t>(std::strtoul(argv[i], nullptr, 0)));
    std::vector<uint8_t> ts;
    // The empty test must come before ts[0]: a size of 0 also passes the modulo test.
    if (!read_all(argv[2], ts) || ts.empty() || ts.size() % qzts::kPacket || ts[0] != qzts::kSync) {
        std::fprintf(stderr, "tsgen: %s is not a readable stream of 188-byte packets\n", argv[2]);
        return 1;
    }
    qzts::PacketCipher csa(qzts::Cipher::Csa);
    csa.set_key(0, kEvenCw, sizeof kEvenCw);
    csa.set_key(1, kOddCw, sizeof kOddCw);
    bool have_pcr = false;
    uint64_t first = 0, now = 0;
    for (size_t at = 0; at < ts.size(); at += qzts::kPacket) {
        uint8_t* p = &ts[at];
        uint64_t pcr;
        // Read before the PID filter, so the clock may come from a packet that is not itself
        // scrambled.
        if (qzts::pcr(p, &pcr)) {
            if (!have_pcr) first = pcr;
            have_pcr = true;
            now = pcr;
        }
        bool chosen = false;
        for (uint16_t pid : pids) chosen = chosen || qzts::pid(p) == pid;
        if (!chosen || !qzts::has_payload(p)) continue;
        // PCR counts at 27 MHz: 40,500,000 ticks after the first gives 1, the odd key; 54,000,000
        // gives 2, even again. Before the first PCR both values are 0, hence even.
        int parity = static_cast<int>(((now - first) / 27000000) & 1);
        csa.scramble(p, parity);
    }
    std::string tmp = std::string(argv[3]) + ".part";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        std::perror(tmp.c_str());
        return 1;
    }
    bool ok = std::fwrite(ts.data(), 1, ts.size(), f) == ts.size();
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), argv[3]) != 0) {
        std::perror(argv[3]);
        std::remove(tmp.c_str());
        return 1;
    }
    return 0;
}
