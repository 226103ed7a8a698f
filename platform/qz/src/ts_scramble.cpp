#include "ts_scramble.h"

#include <dvbcsa/dvbcsa.h>
#include <openssl/evp.h>

#include <cstring>
#include <vector>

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

namespace {

const EVP_CIPHER* evp_of(Cipher c) {
    switch (c) {
        case Cipher::AesEcb: return EVP_aes_128_ecb();
        case Cipher::AesCbc: return EVP_aes_128_cbc();
        case Cipher::AesCtr: return EVP_aes_128_ctr();
        case Cipher::TdesEcb: return EVP_des_ede_ecb();
        default: return nullptr;
    }
}

// Under this many packets of one key the bitslice cipher costs more than one packet at a time:
// a batch call costs about what 15 one-packet calls do at 128 packets a batch.
size_t batch_from() {
    static const size_t n = dvbcsa_bs_batch_size() / 8;
    return n;
}

}  // namespace

PacketCipher::PacketCipher(Cipher c)
    : cipher_(c), block_(c == Cipher::AesEcb || c == Cipher::AesCbc ? 16 : c == Cipher::TdesEcb ? 8 : 1), iv_(uses_iv(c)) {}

PacketCipher::~PacketCipher() {
    for (auto& k : keys_) free_key(k);
}

void PacketCipher::free_key(Key& k) {
    if (k.csa) dvbcsa_key_free(static_cast<dvbcsa_key_t*>(k.csa));
    if (k.csa_bs) dvbcsa_bs_key_free(static_cast<dvbcsa_bs_key_t*>(k.csa_bs));
    for (auto& c : k.ctx) EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(c));
    k.csa = k.csa_bs = k.ctx[0] = k.ctx[1] = nullptr;
    k.set = false;
}

bool PacketCipher::set_key(int parity, const uint8_t* key, size_t len) {
    if (!key || len != key_length(cipher_)) return false;
    Key& k = keys_[parity & 1];
    free_key(k);
    k.key.fill(0);
    std::memcpy(k.key.data(), key, len);
    if (cipher_ == Cipher::Csa) {
        auto* one = dvbcsa_key_alloc();
        auto* bs = dvbcsa_bs_key_alloc();
        k.csa = one;
        k.csa_bs = bs;
        if (!one || !bs) {
            free_key(k);
            return false;
        }
        dvbcsa_key_set(k.key.data(), one);
        dvbcsa_bs_key_set(k.key.data(), bs);
    } else {
        // The IV is given per packet: the contexts hold the key schedule only.
        for (int enc = 0; enc < 2; ++enc) {
            EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
            k.ctx[enc] = ctx;
            if (!ctx || EVP_CipherInit_ex(ctx, evp_of(cipher_), nullptr, k.key.data(), nullptr, enc) != 1 ||
                EVP_CIPHER_CTX_set_padding(ctx, 0) != 1) {
                free_key(k);
                return false;
            }
        }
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

namespace {

// A payload through a block mode's kept context. Block modes leave the residue under one
// block (`mask` keeps whole blocks) in clear, as the hardware does; each packet starts from
// the IV afresh where the mode takes one (and a counter mode from a whole block).
inline bool block_pass(void* context, const uint8_t* iv, size_t mask, bool encrypt, uint8_t* payload, size_t len) {
    int n = static_cast<int>(len & mask), out = 0;
    if (n == 0) return true;
    auto* ctx = static_cast<EVP_CIPHER_CTX*>(context);
    if (iv && EVP_CipherInit_ex(ctx, nullptr, nullptr, nullptr, iv, -1) != 1) return false;
    int r = encrypt ? EVP_EncryptUpdate(ctx, payload, &out, payload, n) : EVP_DecryptUpdate(ctx, payload, &out, payload, n);
    return r == 1 && out == n;
}

}  // namespace

inline bool PacketCipher::run(uint8_t* payload, size_t len, const Key& k, bool encrypt) {
    if (cipher_ == Cipher::Csa) {
        auto* key = static_cast<dvbcsa_key_t*>(k.csa);
        if (encrypt) dvbcsa_encrypt(key, payload, static_cast<unsigned>(len));
        else dvbcsa_decrypt(key, payload, static_cast<unsigned>(len));
        return true;
    }
    return block_pass(k.ctx[encrypt ? 1 : 0], iv_ ? k.iv.data() : nullptr, ~(block_ - 1), encrypt, payload, len);
}

// A scrambled packet whose parity's key is set.
inline bool PacketCipher::descramble_with(uint8_t* pkt, const Key& k) {
    size_t off = payload_offset(pkt);
    if (off && off < kPacket && !run(pkt + off, kPacket - off, k, false)) return false;
    pkt[3] &= 0x3F;
    return true;
}

bool PacketCipher::descramble(uint8_t* pkt) {
    uint8_t sc = scrambling(pkt);
    if (sc < 2) return false;
    const Key& k = keys_[sc & 1];
    return k.set && descramble_with(pkt, k);
}

size_t PacketCipher::descramble(const uint8_t* const* in, uint8_t* const* out, size_t n, bool* done) {
    size_t count = 0;
    if (cipher_ != Cipher::Csa) {
        // Each packet copied next to its ciphering, while it is in the cache; what the keys
        // give is read once for the batch.
        void* ctx[2];
        const uint8_t* iv[2];
        for (int par = 0; par < 2; ++par) {
            ctx[par] = keys_[par].set ? keys_[par].ctx[0] : nullptr;
            iv[par] = iv_ ? keys_[par].iv.data() : nullptr;
        }
        const size_t mask = ~(block_ - 1);
        for (size_t i = 0; i < n; ++i) {
            const uint8_t* p = in[i];
            uint8_t* o = out[i];
            uint8_t sc = scrambling(p);
            done[i] = false;
            if (sc < 2 || !ctx[sc & 1]) continue;
            if (o != p) std::memcpy(o, p, kPacket);
            size_t off = payload_offset(o);
            if (off && !block_pass(ctx[sc & 1], iv[sc & 1], mask, false, o + off, kPacket - off)) continue;
            o[3] &= 0x3F;
            done[i] = true;
            ++count;
        }
        return count;
    }
    // The payloads of each parity, ciphered a batch at a time in out (the list ends with a
    // null entry).
    thread_local std::vector<dvbcsa_bs_batch_s> group[2];
    thread_local std::vector<dvbcsa_bs_batch_s> one;
    group[0].clear();
    group[1].clear();
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = in[i];
        uint8_t sc = scrambling(p);
        done[i] = sc >= 2 && keys_[sc & 1].set;
        if (!done[i]) continue;
        ++count;
        if (out[i] != p) std::memcpy(out[i], p, kPacket);
        size_t off = payload_offset(p);
        if (off && off < kPacket) {
            group[sc & 1].push_back(dvbcsa_bs_batch_s{out[i] + off, static_cast<unsigned>(kPacket - off)});
        }
    }
    for (int par = 0; par < 2; ++par) {
        auto& g = group[par];
        const Key& k = keys_[par];
        if (g.size() < batch_from()) {
            for (auto& b : g) dvbcsa_decrypt(static_cast<dvbcsa_key_t*>(k.csa), b.data, b.len);
            continue;
        }
        const size_t size = dvbcsa_bs_batch_size();
        for (size_t at = 0; at < g.size(); at += size) {
            size_t m = g.size() - at < size ? g.size() - at : size;
            one.assign(g.begin() + static_cast<long>(at), g.begin() + static_cast<long>(at + m));
            one.push_back(dvbcsa_bs_batch_s{nullptr, 0});
            dvbcsa_bs_decrypt(static_cast<dvbcsa_bs_key_t*>(k.csa_bs), one.data(), 184);
        }
    }
    for (size_t i = 0; i < n; ++i)
        if (done[i]) out[i][3] &= 0x3F;
    return count;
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
