#include "ts_scramble.h"

#include <dvbcsa/dvbcsa.h>
#include <openssl/evp.h>

#include <cstring>

#include "ts.h"

namespace qzts {

bool cipher_of(uint32_t algo, Cipher* out) {
    switch (algo) {
        case 0: *out = Cipher::Csa; return true;
        case 1: *out = Cipher::AesEcb; return true;
        case 2: *out = Cipher::AesCbc; return true;
        case 5: *out = Cipher::AesCtr; return true;
        case 7: *out = Cipher::TdesEcb; return true;
        default: return false;
    }
}

size_t key_length(Cipher c) { return c == Cipher::Csa ? 8 : 16; }
bool uses_iv(Cipher c) { return c == Cipher::AesCbc || c == Cipher::AesCtr; }

PacketCipher::PacketCipher(Cipher c) : cipher_(c) {}

PacketCipher::~PacketCipher() {
    for (auto& k : keys_)
        if (k.csa) dvbcsa_key_free(static_cast<dvbcsa_key_t*>(k.csa));
}

bool PacketCipher::set_key(int parity, const uint8_t* key, size_t len) {
    if (!key || len != key_length(cipher_)) return false;
    Key& k = keys_[parity & 1];
    k.key.fill(0);
    std::memcpy(k.key.data(), key, len);
    if (cipher_ == Cipher::Csa) {
        if (!k.csa) k.csa = dvbcsa_key_alloc();
        if (!k.csa) return false;
        dvbcsa_key_set(k.key.data(), static_cast<dvbcsa_key_t*>(k.csa));
    }
    k.set = true;
    return true;
}

bool PacketCipher::set_iv(int parity, const uint8_t* iv, size_t len) {
    if ((len && !iv) || len > 16) return false;
    Key& k = keys_[parity & 1];
    k.iv.fill(0);
    if (len) std::memcpy(k.iv.data(), iv, len);
    return true;
}

bool PacketCipher::run(uint8_t* payload, size_t len, const Key& k, bool encrypt) {
    if (cipher_ == Cipher::Csa) {
        auto* key = static_cast<dvbcsa_key_t*>(k.csa);
        if (encrypt) dvbcsa_encrypt(key, payload, static_cast<unsigned>(len));
        else dvbcsa_decrypt(key, payload, static_cast<unsigned>(len));
        return true;
    }
    const EVP_CIPHER* evp = nullptr;
    size_t block = 16;
    switch (cipher_) {
        case Cipher::AesEcb: evp = EVP_aes_128_ecb(); break;
        case Cipher::AesCbc: evp = EVP_aes_128_cbc(); break;
        case Cipher::AesCtr: evp = EVP_aes_128_ctr(); block = 1; break;
        case Cipher::TdesEcb: evp = EVP_des_ede_ecb(); block = 8; break;
        default: return false;
    }
    // Block modes leave the residue under one block in clear, as the hardware does.
    size_t n = len - len % block;
    if (n == 0) return true;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx) return false;
    bool ok = EVP_CipherInit_ex(ctx, evp, nullptr, k.key.data(), uses_iv(cipher_) ? k.iv.data() : nullptr,
                                encrypt ? 1 : 0) == 1;
    int out = 0;
    ok = ok && EVP_CIPHER_CTX_set_padding(ctx, 0) == 1;
    ok = ok && EVP_CipherUpdate(ctx, payload, &out, payload, static_cast<int>(n)) == 1;
    EVP_CIPHER_CTX_free(ctx);
    return ok && static_cast<size_t>(out) == n;
}

bool PacketCipher::descramble(uint8_t* pkt) {
    uint8_t sc = scrambling(pkt);
    if (sc < 2) return false;
    const Key& k = keys_[sc & 1];
    if (!k.set) return false;
    size_t off = payload_offset(pkt);
    if (off && off < kPacket && !run(pkt + off, kPacket - off, k, false)) return false;
    pkt[3] &= 0x3F;
    return true;
}

bool PacketCipher::scramble(uint8_t* pkt, int parity) {
    const Key& k = keys_[parity & 1];
    size_t off = payload_offset(pkt);
    if (!k.set || scrambling(pkt) != 0 || !off || off >= kPacket) return false;
    if (!run(pkt + off, kPacket - off, k, true)) return false;
    pkt[3] = static_cast<uint8_t>((pkt[3] & 0x3F) | ((2 | (parity & 1)) << 6));
    return true;
}

}  // namespace qzts
