/*
 * Runs the numbered commands of a trusted application inside the calling process. ta_invoke()
 * turns the operation record into a Buf and passes it on to the handler that the command number
 * selects. The request handlers check lengths and offsets before they touch the data, then write
 * the result to the caller's output buffer; a refusal leaves its text in why and returns false.
 * What outlasts a call is the session's content key, set by the key ladder and usable by later AES
 * commands, the process-wide print level, and the RSA-1024 key and signature kept for command 27.
 */
#include "common_ta.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

#include <openssl/crypto.h>

#include "qzsim/qzsim.h"
#include "sfile.h"
#include "ta_crypto.h"

#if QZ_HAVE_DVBCSA
#include <dvbcsa/dvbcsa.h>
#endif

namespace teeta {
namespace {

// One level for the whole process, not one per session: command 13 in one session changes what
// ta_log_level() returns for the others.
std::atomic<uint32_t> g_ta_level{1};

uint32_t rd32(const uint8_t* p) {
    // Reading byte by byte works at unaligned offsets. The top byte is made unsigned first,
    // because 0x80 or more shifted left by 24 does not fit a signed int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

struct Buf {
    uint8_t* in = nullptr;
    uint32_t in_len = 0;
    uint8_t* out = nullptr;
    uint32_t out_len = 0;
};

// A null record, a null pointer or a buffer of another kind gives a null pointer with length 0, so
// handlers need only test the Buf. The lengths are copies: the caller's u32OutLen is not updated
// with the size of a result.
Buf buffers(TEEC_Operation* op) {
    Buf b;
    if (!op) return b;
    if (op->u8IntType == TEEC_MEM_TEMP_INPUT && op->pIntBuf) {
        b.in = static_cast<uint8_t*>(op->pIntBuf);
        b.in_len = op->u32IntLen;
    }
    if (op->u8OutType == TEEC_MEM_TEMP_OUTPUT && op->pOutBuf) {
        b.out = static_cast<uint8_t*>(op->pOutBuf);
        b.out_len = op->u32OutLen;
    }
    return b;
}

// The result is false in every case, so a check can refuse and return in one statement. why must
// not be null.
bool fail(std::string* why, const char* text) {
    *why = text;
    return false;
}

// The request holds the data offset at byte 4, length at 8, mode at 12, key source at 16, a key at
// 20 to 35 and the IV at 36 to 51. The header stays 52 bytes long even when source 1 takes the key
// from the session.
bool cmd_aes(Session& s, bool encrypt, const Buf& b, std::string* why) {
    if (!b.in || b.in_len < 52) return fail(why, "AES request shorter than its header");
    uint32_t off = rd32(b.in + 4), len = rd32(b.in + 8), mode = rd32(b.in + 12), src = rd32(b.in + 16);
    // The length is compared with what remains after off, since off + len could wrap around. With
    // in_len 68 and off 52, a len of 16 passes and 17 is refused.
    if (off < 52 || off > b.in_len || len > b.in_len - off) return fail(why, "AES data outside the request");
    if (!b.out || b.out_len < len) return fail(why, "AES output buffer too small");
    const uint8_t* key = nullptr;
    if (src == 2) key = b.in + 20;
    else if (src == 1 && s.has_content_key) key = s.content_key;
    else return fail(why, "AES key source not available");
    if (!aes128(mode, encrypt, key, b.in + 36, b.in + off, b.out, len))
        return fail(why, "AES mode or length not supported");
    return true;
}

bool cmd_digest(ShaAlg alg, bool reversed, const Buf& b, std::string* why) {
    if (!b.in || b.in_len < 8) return fail(why, "digest request shorter than its header");
    uint32_t off = rd32(b.in), len = rd32(b.in + 4);
    if (off < 8 || off > b.in_len || len > b.in_len - off) return fail(why, "message outside the request");
    size_t n = sha_len(alg);
    if (!b.out || b.out_len < n) return fail(why, "digest output buffer too small");
    // Sized for SHA-512, the longest digest. Hashing into this local array also keeps the output
    // untouched when sha() fails.
    uint8_t d[64];
    if (!sha(alg, b.in + off, len, d)) return fail(why, "digest failed");
    // When reversed, a 32-byte digest puts d[31] into out[0] and d[0] into out[31].
    for (size_t i = 0; i < n; ++i) b.out[i] = reversed ? d[n - 1 - i] : d[i];
    return true;
}

// The ladder key is read from bytes 24 to 39 of the request and the cipher key from off. The
// derived key goes into the session and is not returned to the caller.
bool cmd_keyladder(const DeviceKeys& k, Session& s, const Buf& b, std::string* why) {
    if (!b.in || b.in_len < 56) return fail(why, "key-ladder request shorter than its header");
    uint32_t off = rd32(b.in), len = rd32(b.in + 4), mode = rd32(b.in + 16), src = rd32(b.in + 20);
    if (off < 56 || off > b.in_len || len != 16 || len > b.in_len - off)
        return fail(why, "key-ladder data is not one 16-byte key");
    if (mode != AES_ECB || src != 2) return fail(why, "key-ladder mode or key source not supported");
    if (!keyladder_derive(k.root, b.in + 24, b.in + off, s.content_key))
        return fail(why, "key ladder failed");
    // Set only after a successful derivation; until then cmd_aes() refuses key source 1.
    s.has_content_key = true;
    return true;
}

bool cmd_rsa2048(const DeviceKeys& k, const Buf& b, std::string* why) {
    if (!b.in || b.in_len < 304) return fail(why, "signature request shorter than 304 bytes");
    uint32_t doff = rd32(b.in), dlen = rd32(b.in + 4), soff = rd32(b.in + 8), slen = rd32(b.in + 12);
    // Both offsets count from the end of the 16-byte header. The 304-byte minimum (16 + 32 + 256)
    // makes payload at least 288, so the subtractions below cannot wrap. At exactly 304 bytes,
    // doff may reach 256 and soff 32.
    uint32_t payload = b.in_len - 16;
    if (dlen != 32 || slen != 256 || doff > payload - 32 || soff > payload - 256)
        return fail(why, "signature request fields out of range");
    if (!rsa_verify(k.ta_pem, 2048, b.in + 16 + doff, b.in + 16 + soff))
        return fail(why, "signature rejected");
    return true;
}

bool self_test(std::string* why) {
    // FIPS-197 appendix C.1 and FIPS 180-4 "abc".
    static const uint8_t key[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    static const uint8_t pt[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                   0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    static const uint8_t ct[16] = {0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30,
                                   0xd8, 0xcd, 0xb7, 0x80, 0x70, 0xb4, 0xc5, 0x5a};
    static const uint8_t abc256[32] = {
        0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40, 0xde, 0x5d, 0xae, 0x22, 0x23,
        0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17, 0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
    uint8_t out[32];
    // ECB uses no IV; this one only fills the parameter.
    static const uint8_t iv[16] = {};
    if (!aes128(AES_ECB, true, key, iv, pt, out, 16) || std::memcmp(out, ct, 16) != 0)
        return fail(why, "AES self test failed");
    if (!sha(SHA256, reinterpret_cast<const uint8_t*>("abc"), 3, out) || std::memcmp(out, abc256, 32) != 0)
        return fail(why, "SHA-256 self test failed");
    return true;
}

bool descrambler_test(std::string* why) {
#if QZ_HAVE_DVBCSA
    uint8_t cw[8], clear[184], data[184];
    if (!random_bytes(cw, sizeof cw) || !random_bytes(clear, sizeof clear)) return fail(why, "no random numbers");
    struct dvbcsa_key_s* key = dvbcsa_key_alloc();
    if (!key) return fail(why, "descrambler key");
    dvbcsa_key_set(cw, key);
    std::memcpy(data, clear, sizeof data);
    dvbcsa_encrypt(key, data, sizeof data);
    // Without this check, a cipher that left the data alone would pass the round trip.
    bool changed = std::memcmp(data, clear, sizeof data) != 0;
    dvbcsa_decrypt(key, data, sizeof data);
    dvbcsa_key_free(key);
    if (!changed || std::memcmp(data, clear, sizeof data) != 0) return fail(why, "descrambler round trip failed");
    return true;
#else
    return fail(why, "descrambler not built");
#endif
}

bool performance(uint8_t cmd, std::string* why) {
    std::vector<uint8_t> buf(4096, 0x5A), out(4096);
    uint8_t key[16] = {}, iv[16] = {}, d[32];
    // RSA-1024: one key and signature per process (making the key is the slow part), then
    // 1000 verifications.
    static std::string rsa1024;
    static uint8_t sig[128];
    // Runs before the loop, so the 1000 rounds contain no key generation. If signing fails, the
    // key is cleared again; otherwise the next call would find a key and skip making its
    // signature.
    if (cmd == 27 && rsa1024.empty()) {
        if (!sha(SHA256, buf.data(), 64, d) || !rsa_generate(1024, &rsa1024) ||
            !rsa_sign(rsa1024, 1024, d, sig)) {
            rsa1024.clear();
            return fail(why, "RSA-1024 key");
        }
    }
    for (int i = 0; i < 1000; ++i) {
        bool ok = true;
        switch (cmd) {
        case 24: ok = sha(SHA1, buf.data(), buf.size(), d); break;
        case 25: ok = aes128(AES_CTR, true, key, iv, buf.data(), out.data(), buf.size()); break;
        case 26: ok = aes128(AES_ECB, true, key, iv, buf.data(), out.data(), buf.size()); break;
        // The digest is computed again here because d is local: when the key already exists from
        // an earlier call, nothing above has filled it.
        default: ok = sha(SHA256, buf.data(), 64, d) && rsa_verify(rsa1024, 1024, d, sig); break;
        }
        if (!ok) return fail(why, "performance operation failed");
    }
    return true;
}

bool hardware_copy(std::string* why) {
    std::vector<uint8_t> a(65536), b(65536);
    if (!random_bytes(a.data(), a.size())) return fail(why, "no random numbers");
    std::memcpy(b.data(), a.data(), a.size());
    return std::memcmp(a.data(), b.data(), a.size()) == 0 || fail(why, "copy differs");
}

// Accepts sizes from 1 to 1048576 bytes and echoes the size word only after the round trip has
// matched.
bool multi_size(const Buf& b, std::string* why) {
    if (!b.in || b.in_len < 4 || !b.out || b.out_len < 4) return fail(why, "size word missing");
    uint32_t size = rd32(b.in);
    if (size == 0 || size > (1u << 20)) return fail(why, "size out of range");
    std::vector<uint8_t> data(size, 0xA5);
    uint8_t key[16] = {}, iv[16] = {};
    for (int i = 0; i < 16; ++i) key[i] = static_cast<uint8_t>(i);
    // Both passes work in place, so the buffer must hold 0xA5 throughout again after the second
    // one.
    if (!aes128(AES_CBC, true, key, iv, data.data(), data.data(), size) ||
        !aes128(AES_CBC, false, key, iv, data.data(), data.data(), size))
        return fail(why, "AES failed");
    for (uint8_t v : data)
        if (v != 0xA5) return fail(why, "AES round trip differs");
    std::memcpy(b.out, &size, 4);
    return true;
}

// Builds test_0 to test_15, each with the same 15 bytes 0x31 to 0x3F encoded under the root key,
// and hands them over as one batch.
bool ta_writes_files(const DeviceKeys& k, std::string* why) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    uint8_t content[15];
    for (int i = 0; i < 15; ++i) content[i] = static_cast<uint8_t>(0x31 + i);
    for (int i = 0; i < 16; ++i)
        files.emplace_back("/Customer/test_" + std::to_string(i),
                           sfile_encode(k.root, "commonTA", content, sizeof content));
    return ta_store_via_daemon(files, tee_setting("sstore_timeout_ms", 5000), why);
}

}  // namespace

uint32_t ta_log_level() { return g_ta_level.load(); }

// The fallback covers a missing "tee" object or key, a value that is negative, fractional or not a
// number, and an exception while reading the board settings.
uint32_t tee_setting(const char* key, uint32_t fallback) {
    try {
        const nlohmann::json& b = qzsim::board();
        auto t = b.find("tee");
        if (t != b.end() && t->is_object()) {
            auto v = t->find(key);
            if (v != t->end() && v->is_number_unsigned()) return v->get<uint32_t>();
        }
    } catch (...) {
    }
    return fallback;
}

bool ta_invoke(const DeviceKeys& keys, Session& s, uint8_t cmd, TEEC_Operation* op, std::string* why) {
    Buf b = buffers(op);
    switch (cmd) {
    case 1: return true;
    case 5: return self_test(why);
    case 6: return cmd_aes(s, false, b, why);
    case 7: return cmd_aes(s, true, b, why);
    case 10: return cmd_digest(SHA256, true, b, why);
    case 11: return cmd_keyladder(keys, s, b, why);
    case 13:
        if (!b.in || b.in_len < 1 || b.in[0] > 4) return fail(why, "debug level must be 0 to 4");
        g_ta_level = b.in[0];
        return true;
    case 14:
        // Only the presence of the record is checked; the files written do not depend on its
        // buffers.
        if (!op) return fail(why, "operation record missing");
        return ta_writes_files(keys, why);
    case 18: return cmd_digest(SHA1, true, b, why);
    case 20: return cmd_digest(SHA384, false, b, why);
    case 21: return cmd_digest(SHA512, false, b, why);
    case 22: return cmd_digest(SHA224, false, b, why);
    case 23:
        if (!b.in || b.in_len < 1 || !b.out || b.out_len < 1) return fail(why, "one byte in and out expected");
        if (!descrambler_test(why)) return false;
        b.out[0] = 1;
        return true;
    case 24: case 25: case 26: case 27: return performance(cmd, why);
    case 28: return hardware_copy(why);
    case 29: return cmd_rsa2048(keys, b, why);
    case 30: return multi_size(b, why);
    case 32: {
        if (!b.out || b.out_len < 4) return fail(why, "4-byte output expected");
        uint32_t v = 0;
        // 0 is what a failed generator leaves, so it is never handed out.
        while (v == 0)
            if (!random_bytes(reinterpret_cast<uint8_t*>(&v), 4)) return fail(why, "no random numbers");
        std::memcpy(b.out, &v, 4);
        return true;
    }
    default:
        return fail(why, "unknown command");
    }
}

}  // namespace teeta
