// tsgen --twin 192|204: writes a stream's twin with other packet sizes: 192 puts the 4-byte
// arrival time stamp of M2TS before each packet, 204 appends 16 bytes of (zero) parity.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "scramble.h"
#include "ts.h"

// Copies the input one packet at a time, wrapping each in the extra bytes of the chosen size, and
// gives the output its final name only if every read, sync check and write succeeded.
int twin_main(int argc, char** argv) {
    if (argc != 5 || (std::strcmp(argv[2], "192") != 0 && std::strcmp(argv[2], "204") != 0)) {
        std::fprintf(stderr, "usage: tsgen --twin 192|204 INPUT.ts OUTPUT\n");
        return 2;
    }
    // The second character is enough, as only "192" and "204" get here.
    const bool m2ts = argv[2][1] == '9';
    FILE* in = std::fopen(argv[3], "rb");
    if (!in) {
        std::perror(argv[3]);
        return 1;
    }
    std::string tmp = std::string(argv[4]) + ".part";
    FILE* out = std::fopen(tmp.c_str(), "wb");
    if (!out) {
        std::perror(tmp.c_str());
        std::fclose(in);
        return 1;
    }
    uint8_t p[qzts::kPacket];
    bool ok = true;
    uint32_t n = 0;
    size_t got;
    while ((got = std::fread(p, 1, sizeof p, in)) == sizeof p) {
        if (p[0] != qzts::kSync) {
            std::fprintf(stderr, "tsgen: %s: packet %u has no sync byte\n", argv[3], n);
            ok = false;
            break;
        }
        if (m2ts) {
            // 1504 is a packet's bits (188 * 8), so one tick per bit means 27 Mbit/s; packet 2
            // gets 3008, bytes 00 00 0B C0. The mask keeps 30 bits, leaving the top two clear, and
            // the product's 32-bit wrap doesn't disturb them.
            uint32_t ats = (n * 1504u) & 0x3FFFFFFFu;  // a steady 27 MHz arrival clock
            uint8_t h[4] = {static_cast<uint8_t>(ats >> 24), static_cast<uint8_t>(ats >> 16),
                            static_cast<uint8_t>(ats >> 8), static_cast<uint8_t>(ats)};
            ok = ok && std::fwrite(h, 1, 4, out) == 4;
        }
        ok = ok && std::fwrite(p, 1, sizeof p, out) == sizeof p;
        if (!m2ts) {
            static const uint8_t parity[16] = {};
            ok = ok && std::fwrite(parity, 1, sizeof parity, out) == sizeof parity;
        }
        ++n;
    }
    // A final piece of 1 to 187 bytes leaves got nonzero and fails the run, so the input must end
    // on a packet boundary.
    ok = ok && got == 0 && !std::ferror(in);
    std::fclose(in);
    ok = (std::fclose(out) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), argv[4]) != 0) {
        std::fprintf(stderr, "tsgen: cannot write %s\n", argv[4]);
        std::remove(tmp.c_str());
        return 1;
    }
    return 0;
}
