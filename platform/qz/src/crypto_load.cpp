// The cipher, descrambler and scrambler models take OpenSSL's ciphers from libcrypto, which is
// loaded by the first call into it rather than at every program's start: most runs never
// cipher a byte. These are the only entries the models take from it; each goes on to the
// library's own. A library that cannot be loaded is named once, and the calls fail as OpenSSL's
// own do (no context, no cipher, 0).
#include <dlfcn.h>

#include <cstdio>
#include <mutex>

#include <openssl/evp.h>

namespace {

void* library() {
    static void* handle = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        handle = dlopen(QZ_CRYPTO_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* e = dlerror();
            std::fprintf(stderr, "qz: cannot load %s: %s\n", QZ_CRYPTO_SONAME, e ? e : "not found");
        }
    });
    return handle;
}

template <class F>
F entry(const char* name) {
    void* h = library();
    return h ? reinterpret_cast<F>(dlsym(h, name)) : nullptr;
}

}  // namespace

// One forwarding entry: looked up once, then called straight through.
#define QZ_CRYPTO_ENTRY(ret, name, params, args, fail)      \
    extern "C" ret name params {                              \
        using Fn = ret(*) params;                             \
        static const Fn fn = entry<Fn>(#name);                \
        return fn ? fn args : fail;                           \
    }

QZ_CRYPTO_ENTRY(EVP_CIPHER_CTX*, EVP_CIPHER_CTX_new, (void), (), nullptr)
extern "C" void EVP_CIPHER_CTX_free(EVP_CIPHER_CTX* c) {
    using Fn = void (*)(EVP_CIPHER_CTX*);
    static const Fn fn = entry<Fn>("EVP_CIPHER_CTX_free");
    if (fn) fn(c);
}
QZ_CRYPTO_ENTRY(int, EVP_CIPHER_CTX_set_padding, (EVP_CIPHER_CTX * c, int pad), (c, pad), 0)
QZ_CRYPTO_ENTRY(int, EVP_CIPHER_get_block_size, (const EVP_CIPHER* c), (c), 0)
QZ_CRYPTO_ENTRY(int, EVP_CipherInit_ex,
                (EVP_CIPHER_CTX * c, const EVP_CIPHER* t, ENGINE* e, const unsigned char* k, const unsigned char* iv,
                 int enc),
                (c, t, e, k, iv, enc), 0)
QZ_CRYPTO_ENTRY(int, EVP_CipherUpdate,
                (EVP_CIPHER_CTX * c, unsigned char* out, int* outl, const unsigned char* in, int inl),
                (c, out, outl, in, inl), 0)
QZ_CRYPTO_ENTRY(int, EVP_DecryptUpdate,
                (EVP_CIPHER_CTX * c, unsigned char* out, int* outl, const unsigned char* in, int inl),
                (c, out, outl, in, inl), 0)
QZ_CRYPTO_ENTRY(int, EVP_EncryptUpdate,
                (EVP_CIPHER_CTX * c, unsigned char* out, int* outl, const unsigned char* in, int inl),
                (c, out, outl, in, inl), 0)
QZ_CRYPTO_ENTRY(const EVP_CIPHER*, EVP_aes_128_cbc, (void), (), nullptr)
QZ_CRYPTO_ENTRY(const EVP_CIPHER*, EVP_aes_128_ctr, (void), (), nullptr)
QZ_CRYPTO_ENTRY(const EVP_CIPHER*, EVP_aes_128_ecb, (void), (), nullptr)
QZ_CRYPTO_ENTRY(const EVP_CIPHER*, EVP_aes_192_ecb, (void), (), nullptr)
QZ_CRYPTO_ENTRY(const EVP_CIPHER*, EVP_aes_256_ecb, (void), (), nullptr)
QZ_CRYPTO_ENTRY(const EVP_CIPHER*, EVP_des_ede3_ecb, (void), (), nullptr)
QZ_CRYPTO_ENTRY(const EVP_CIPHER*, EVP_des_ede_ecb, (void), (), nullptr)
