// Scrambling and descrambling of one transport packet's payload under a pair of keys (even and
// odd): DVB-CSA with libdvbcsa, AES-128 (ECB, CBC, CTR) and two-key triple DES with OpenSSL.
// Pure: no device state; the descrambler model and the stream generator share it. The cipher
// state a key needs (libdvbcsa's keys, OpenSSL's contexts) is made when the key is set and kept
// until the key is replaced or the PacketCipher goes, so a packet costs only its ciphering.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace qzts {

enum class Cipher : uint8_t { Csa = 0, AesEcb = 1, AesCbc = 2, AesCtr = 5, TdesEcb = 7 };

// The cipher of an algorithm number, false for a number without one.
bool cipher_of(uint32_t algo, Cipher* out);
// The key length the cipher takes (8 for CSA, 16 for the others).
size_t key_length(Cipher c);
bool uses_iv(Cipher c);

class PacketCipher {
public:
    explicit PacketCipher(Cipher c);
    ~PacketCipher();
    PacketCipher(const PacketCipher&) = delete;
    PacketCipher& operator=(const PacketCipher&) = delete;

    Cipher cipher() const { return cipher_; }
    // parity 0 even, 1 odd. A key of another length than key_length() is refused.
    bool set_key(int parity, const uint8_t* key, size_t len);
    // IVs up to 16 bytes, zero-padded.
    bool set_iv(int parity, const uint8_t* iv, size_t len);
    bool has_key(int parity) const { return keys_[parity & 1].set; }

    // Descrambles a packet whose scrambling control is 10 or 11 with the key of that parity and
    // clears the bits; false (packet unchanged) when that key is missing or the packet is clear.
    bool descramble(uint8_t* pkt);
    // The same for packets that arrive together, out of place: done[i] tells what
    // descramble(in[i]) would have returned, and when it is set out[i] holds the packet that
    // call would have left (out[i] may be in[i]). CSA runs the batch through libdvbcsa's
    // batch (bitslice) cipher. The result is the number descrambled.
    size_t descramble(const uint8_t* const* in, uint8_t* const* out, size_t n, bool* done);
    // Scrambles a clear packet with a payload under `parity` and sets the bits to 10 or 11.
    bool scramble(uint8_t* pkt, int parity);

private:
    struct Key {
        bool set = false;
        std::array<uint8_t, 16> key{};
        std::array<uint8_t, 16> iv{};
        void* csa = nullptr;     // libdvbcsa key, one packet at a time
        void* csa_bs = nullptr;  // libdvbcsa batch key
        void* ctx[2] = {};       // OpenSSL contexts: [0] decrypts, [1] encrypts
    };
    void free_key(Key& k);
    // Defined inline in the source, the only place that calls them: the packet loops inline them.
    bool run(uint8_t* payload, size_t len, const Key& k, bool encrypt);
    bool descramble_with(uint8_t* pkt, const Key& k);
    Cipher cipher_;
    size_t block_;  // what a block mode ciphers at a time, a power of two (1 for the stream ciphers)
    bool iv_;
    Key keys_[2];
};

}  // namespace qzts
