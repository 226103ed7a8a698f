/*
 * Wraps OpenSSL's ciphers, digests, HMAC and RSA signatures in calls that take byte buffers and
 * report success as a bool. AES requests are sorted by mode in aes128 and carried out by
 * run_cipher; the key ladder is two such requests in a row. Signing and verifying share load_pem
 * for the key and rsa_ctx for the padding and digest settings. OpenSSL objects are made within a
 * call and held by unique_ptr, so early returns release them.
 */
#include "ta_crypto.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/core_names.h>
#include <openssl/params.h>
#include <sys/random.h>

namespace teeta {
namespace {

// One deleter serves several OpenSSL types: the overload matching the pointer picks the right free
// function.
struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
    void operator()(BIO* b) const { BIO_free(b); }
    void operator()(EVP_CIPHER* c) const { EVP_CIPHER_free(c); }
};

// For ECB and CBC, len must be a multiple of 16, as padding is off. The last check reports failure
// if the cipher gave out fewer bytes than it took in.
bool run_cipher(const EVP_CIPHER* cipher, bool encrypt, const uint8_t* key, const uint8_t* iv,
                const uint8_t* in, uint8_t* out, size_t len, const OSSL_PARAM* params) {
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || !cipher) return false;
    if (EVP_CipherInit_ex2(ctx.get(), cipher, key, iv, encrypt ? 1 : 0, params) != 1) return false;
    // Keeps the output as long as the input; with padding on, encrypting 16 bytes would give 32.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    int n = 0, m = 0;
    if (len > 0 && EVP_CipherUpdate(ctx.get(), out, &n, in, static_cast<int>(len)) != 1) return false;
    if (EVP_CipherFinal_ex(ctx.get(), out + n, &m) != 1) return false;
    return static_cast<size_t>(n + m) == len;
}

}  // namespace

bool aes128(uint32_t mode, bool encrypt, const uint8_t key[16], const uint8_t iv[16],
            const uint8_t* in, uint8_t* out, size_t len) {
    // OpenSSL takes the length as an int; this is the largest multiple of 16 that fits.
    if (len > 0x7FFFFFF0u) return false;
    switch (mode) {
    case AES_ECB:
    case AES_CBC: {
        // With len 20, 16 bytes go through the cipher and 4 are copied as they are. Below 16
        // nothing is encrypted and the call still succeeds.
        size_t whole = len & ~static_cast<size_t>(15);
        const EVP_CIPHER* c = mode == AES_ECB ? EVP_aes_128_ecb() : EVP_aes_128_cbc();
        if (whole && !run_cipher(c, encrypt, key, iv, in, out, whole, nullptr)) return false;
        if (whole != len && in != out) std::memmove(out + whole, in + whole, len - whole);
        return true;
    }
    case AES_CTR:
        return run_cipher(EVP_aes_128_ctr(), encrypt, key, iv, in, out, len, nullptr);
    case AES_CBC_CTS: {
        if (len < 16) return false;
        // The stealing variant is chosen by a parameter, so the cipher is fetched by name. A
        // failed fetch leaves a null pointer, which run_cipher turns into false.
        std::unique_ptr<EVP_CIPHER, CtxFree> c(EVP_CIPHER_fetch(nullptr, "AES-128-CBC-CTS", nullptr));
        // params keeps a pointer to this array, so it has to live until run_cipher returns. Size 0
        // lets OpenSSL measure the string.
        char cs3[] = "CS3";
        OSSL_PARAM params[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_CIPHER_PARAM_CTS_MODE, cs3, 0), OSSL_PARAM_END};
        return run_cipher(c.get(), encrypt, key, iv, in, out, len, params);
    }
    default:
        return false;
    }
}

size_t sha_len(ShaAlg alg) {
    switch (alg) {
    case SHA1: return 20;
    case SHA224: return 28;
    case SHA256: return 32;
    case SHA384: return 48;
    case SHA512: return 64;
    }
    return 0;
}

bool sha(ShaAlg alg, const uint8_t* msg, size_t len, uint8_t* out) {
    const EVP_MD* md = nullptr;
    switch (alg) {
    case SHA1: md = EVP_sha1(); break;
    case SHA224: md = EVP_sha224(); break;
    case SHA256: md = EVP_sha256(); break;
    case SHA384: md = EVP_sha384(); break;
    case SHA512: md = EVP_sha512(); break;
    }
    unsigned int n = 0;
    // An empty vector may hand over a null pointer, so an empty message is given a valid address
    // instead.
    static const uint8_t empty = 0;
    return EVP_Digest(len ? msg : &empty, len, out, &n, md, nullptr) == 1 && n == sha_len(alg);
}

bool hmac_sha256(const uint8_t* key, size_t key_len, const uint8_t* msg, size_t len,
                 uint8_t out[32]) {
    unsigned int n = 0;
    static const uint8_t empty = 0;
    return HMAC(EVP_sha256(), key, static_cast<int>(key_len), len ? msg : &empty, len, out, &n) &&
           n == 32;
}

// The root key encrypts ladder_key into k1, and k1 then decrypts cipher_key into content_key. Each
// value is a single block, so ECB needs no chaining and the IV has no effect. k1 is wiped whether
// or not the steps succeed.
bool keyladder_derive(const uint8_t root[16], const uint8_t ladder_key[16],
                      const uint8_t cipher_key[16], uint8_t content_key[16]) {
    uint8_t k1[16];
    static const uint8_t zero_iv[16] = {};
    bool ok = aes128(AES_ECB, true, root, zero_iv, ladder_key, k1, 16) &&
              aes128(AES_ECB, false, k1, zero_iv, cipher_key, content_key, 16);
    OPENSSL_cleanse(k1, sizeof k1);
    return ok;
}

namespace {
std::unique_ptr<EVP_PKEY, CtxFree> load_pem(const std::string& pem) {
    std::unique_ptr<BIO, CtxFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) return nullptr;
    EVP_PKEY* k = nullptr;
    // A private PEM serves rsa_verify as well, since it contains the public half. Text that does
    // not parse gives a null key, which callers test.
    if (pem.find("PRIVATE KEY") != std::string::npos)
        k = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr);
    else
        k = PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr);
    return std::unique_ptr<EVP_PKEY, CtxFree>(k);
}

std::unique_ptr<EVP_PKEY_CTX, CtxFree> rsa_ctx(EVP_PKEY* key, bool sign) {
    std::unique_ptr<EVP_PKEY_CTX, CtxFree> ctx(EVP_PKEY_CTX_new(key, nullptr));
    if (!ctx) return nullptr;
    // The init call must come first, because padding and digest can only be set on a context that
    // knows its operation. Setting the digest hashes nothing: it tells OpenSSL that the 32 bytes
    // passed later are a SHA-256 result.
    if ((sign ? EVP_PKEY_sign_init(ctx.get()) : EVP_PKEY_verify_init(ctx.get())) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha256()) != 1)
        return nullptr;
    return ctx;
}
}  // namespace

bool rsa_verify(const std::string& pem, int bits, const uint8_t digest[32], const uint8_t* sig) {
    auto key = load_pem(pem);
    // The size check also fixes how much of sig is read: 2048 bits means 256 bytes.
    if (!key || EVP_PKEY_get_bits(key.get()) != bits) return false;
    auto ctx = rsa_ctx(key.get(), false);
    return ctx && EVP_PKEY_verify(ctx.get(), sig, static_cast<size_t>(bits / 8), digest, 32) == 1;
}

bool rsa_sign(const std::string& private_pem, int bits, const uint8_t digest[32], uint8_t* sig) {
    auto key = load_pem(private_pem);
    if (!key || EVP_PKEY_get_bits(key.get()) != bits) return false;
    auto ctx = rsa_ctx(key.get(), true);
    // n goes in as the room in sig and comes back as the length written.
    size_t n = static_cast<size_t>(bits / 8);
    return ctx && EVP_PKEY_sign(ctx.get(), sig, &n, digest, 32) == 1 &&
           n == static_cast<size_t>(bits / 8);
}

bool rsa_generate(int bits, std::string* private_pem) {
    std::unique_ptr<EVP_PKEY, CtxFree> key(EVP_RSA_gen(static_cast<unsigned>(bits)));
    if (!key) return false;
    std::unique_ptr<BIO, CtxFree> bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return false;
    char* p = nullptr;
    long n = BIO_get_mem_data(bio.get(), &p);
    // p points into memory owned by the BIO and has no terminator, so the text is copied by length
    // before the BIO is freed.
    private_pem->assign(p, static_cast<size_t>(n));
    return true;
}

// getrandom may return fewer bytes than asked or be interrupted, so the loop continues until out
// is full. After false, out may be partly filled.
bool random_bytes(uint8_t* out, size_t len) {
    size_t got = 0;
    while (got < len) {
        ssize_t n = getrandom(out + got, len - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace teeta
