// The descrambler's ciphers on arbitrary packets: the input gives the algorithm, a key, an IV
// and the packet; descrambling never reaches outside the packet, and scrambling a clear packet
// then descrambling it gives it back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ts.h"
#include "ts_scramble.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 + 16 + 16 + qzts::kPacket) return 0;
    static const uint32_t kAlgos[] = {0, 1, 2, 5, 7};
    qzts::Cipher c;
    if (!qzts::cipher_of(kAlgos[data[0] % 5], &c)) return 0;
    qzts::PacketCipher pc(c);
    pc.set_key(0, data + 1, qzts::key_length(c));
    pc.set_key(1, data + 1, qzts::key_length(c));
    pc.set_iv(0, data + 17, 16);
    pc.set_iv(1, data + 17, 16);
    uint8_t pkt[qzts::kPacket];
    std::memcpy(pkt, data + 33, sizeof pkt);
    pkt[0] = qzts::kSync;
    uint8_t work[qzts::kPacket];
    std::memcpy(work, pkt, sizeof work);
    pc.descramble(work);
    std::memcpy(work, pkt, sizeof work);
    work[3] &= 0x3F;
    uint8_t clear[qzts::kPacket];
    std::memcpy(clear, work, sizeof clear);
    if (pc.scramble(work, data[0] >> 7)) {
        if (!pc.descramble(work) || std::memcmp(work, clear, sizeof clear) != 0) std::abort();
    }
    return 0;
}
