/*
 * Packs data into a sealed file bound to one trusted application, and unpacks it again. Encoding
 * pads the data to whole AES blocks, encrypts it in place and puts an HMAC over header and
 * ciphertext at the end. Decoding checks sizes, owner and HMAC before it decrypts, then compares
 * the digest of the clear data. Both directions derive the same two keys from the root key and the
 * application name.
 */
#include "sfile.h"

#include <cstring>

#include <openssl/crypto.h>

#include "ta_crypto.h"

namespace teeta {
namespace {

constexpr char MAGIC[4] = {'Q', 'Z', 'S', 'F'};
constexpr char FORMAT_TEXT[] = "commonTA secure file, format 1";

// Lowest byte first on any host: 1 is stored as 01 00 00 00.
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get32(const uint8_t* p) {
    // The top byte is widened to unsigned first, since shifting 128 or more by 24 would not fit a
    // signed int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The label separates the keys of one application, so encryption and HMAC do not share one.
// AES-128 uses only the first 16 of the 32 bytes.
void derive(const uint8_t root[16], const char* label, const std::string& ta, uint8_t out[32]) {
    std::string m = std::string(label) + ta;
    hmac_sha256(root, 16, reinterpret_cast<const uint8_t*>(m.data()), m.size(), out);
}

void owner_id(const std::string& ta, uint8_t out[16]) {
    uint8_t d[32];
    sha(SHA256, reinterpret_cast<const uint8_t*>(ta.data()), ta.size(), d);
    std::memcpy(out, d, 16);
}

}  // namespace

std::vector<uint8_t> sfile_encode(const uint8_t root[16], const std::string& ta,
                                  const uint8_t* data, size_t len) {
    // Rounds up to a multiple of 16: 20 becomes 32, 16 stays 16 and 0 stays 0.
    size_t enc = (len + 15) & ~static_cast<size_t>(15);
    std::vector<uint8_t> f(SFILE_DATA_OFFSET + enc + 32, 0);
    std::memcpy(f.data(), MAGIC, 4);
    put32(&f[4], 1);
    put32(&f[8], static_cast<uint32_t>(len));
    put32(&f[12], static_cast<uint32_t>(enc));
    owner_id(ta, &f[16]);
    std::memcpy(&f[32], FORMAT_TEXT, sizeof FORMAT_TEXT);
    // Covers the len clear bytes without the padding, as sfile_decode does after its resize.
    sha(SHA256, data, len, &f[64]);
    if (len) std::memcpy(&f[SFILE_DATA_OFFSET], data, len);
    uint8_t k[32], mk[32];
    static const uint8_t iv[16] = {};
    derive(root, "sfile-enc:", ta, k);
    derive(root, "sfile-mac:", ta, mk);
    aes128(AES_ECB, true, k, iv, &f[SFILE_DATA_OFFSET], &f[SFILE_DATA_OFFSET], enc);
    // Must follow the encryption, because the tag covers the ciphertext.
    hmac_sha256(mk, 32, f.data(), SFILE_DATA_OFFSET + enc, &f[SFILE_DATA_OFFSET + enc]);
    OPENSSL_cleanse(k, sizeof k);
    OPENSSL_cleanse(mk, sizeof mk);
    return f;
}

SFileKind sfile_decode(const uint8_t root[16], const std::string& ta, const uint8_t* file,
                       size_t file_len, std::vector<uint8_t>* data, std::string* why) {
    if (file_len < 4 || std::memcmp(file, MAGIC, 4) != 0) {
        data->assign(file, file + file_len);
        return SFileKind::Clear;
    }
    if (file_len < SFILE_DATA_OFFSET + 32) {
        *why = "secure file shorter than its header";
        return SFileKind::Bad;
    }
    uint32_t version = get32(file + 4), len = get32(file + 8), enc = get32(file + 12);
    // len > enc is tested first so that enc - len cannot wrap. For len 20 only enc 32 passes: 48
    // leaves a gap of 28. The cap on enc precedes the sum that is compared with file_len.
    if (version != 1 || enc % 16 != 0 || len > enc || enc - len >= 16 || enc > SFILE_MAX_DATA ||
        file_len < SFILE_DATA_OFFSET + enc + 32) {
        *why = "secure file header does not match its size";
        return SFileKind::Bad;
    }
    uint8_t id[16];
    owner_id(ta, id);
    if (std::memcmp(id, file + 16, 16) != 0) {
        *why = "secure file belongs to another trusted application";
        return SFileKind::Bad;
    }
    uint8_t k[32], mk[32], mac[32];
    derive(root, "sfile-mac:", ta, mk);
    hmac_sha256(mk, 32, file, SFILE_DATA_OFFSET + enc, mac);
    OPENSSL_cleanse(mk, sizeof mk);
    if (CRYPTO_memcmp(mac, file + SFILE_DATA_OFFSET + enc, 32) != 0) {
        *why = "secure file integrity tag does not match";
        return SFileKind::Bad;
    }
    std::vector<uint8_t> clear(enc);
    static const uint8_t iv[16] = {};
    derive(root, "sfile-enc:", ta, k);
    bool ok = aes128(AES_ECB, false, k, iv, file + SFILE_DATA_OFFSET, clear.data(), enc);
    OPENSSL_cleanse(k, sizeof k);
    uint8_t d[32];
    // Decryption needed room for whole blocks; the padding is cut off before hashing.
    clear.resize(len);
    if (!ok || !sha(SHA256, clear.data(), len, d) || std::memcmp(d, file + 64, 32) != 0) {
        *why = "secure file digest does not match";
        return SFileKind::Bad;
    }
    *data = std::move(clear);
    return SFileKind::Secure;
}

}  // namespace teeta
