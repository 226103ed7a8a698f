// Model of the cipher engine: AES and TDES in ECB (OpenSSL) in place, on a virtual address or
// on the physical arena. Each engine keeps one OpenSSL context per direction, made when its key
// is set, so a call costs its ciphering and not a key schedule.
#include "qz_cipher.h"

#include <openssl/evp.h>

#include <memory>
#include <mutex>

#include "basic_module.h"

namespace {

using qzsim::Module;

struct Engine {
    std::mutex mu;  // one call at a time uses the contexts, as on the one engine of the chip
    uint32_t algo = E_QZ_CIPHER_ALGO_AES;
    uint32_t key_len = 0;
    EVP_CIPHER_CTX* ctx[2] = {};  // [0] decrypts, [1] encrypts; null until keyed
    size_t block = 16;
    ~Engine() { drop_key(); }
    bool keyed() const { return ctx[0] != nullptr; }
    void drop_key() {
        for (auto& c : ctx) EVP_CIPHER_CTX_free(c);  // clears the key schedule
        ctx[0] = ctx[1] = nullptr;
    }
};

// The OpenSSL cipher of an algorithm and key length; null for a pair the engine lacks.
const EVP_CIPHER* evp_of(uint32_t algo, uint32_t key_len) {
    if (algo == E_QZ_CIPHER_ALGO_AES) {
        if (key_len == 16) return EVP_aes_128_ecb();
        if (key_len == 24) return EVP_aes_192_ecb();
        if (key_len == 32) return EVP_aes_256_ecb();
    } else if (algo == E_QZ_CIPHER_ALGO_TDES) {
        if (key_len == 16) return EVP_des_ede_ecb();
        if (key_len == 24) return EVP_des_ede3_ecb();
    }
    return nullptr;
}

struct CipherModel {
    qzmodel::BasicModule basic{Module::CIPHER, sizeof(QZ_CIPHER_InitParams_t)};
    qzsim::ObjectTable<Engine> engines{Module::CIPHER, 4};
};

CipherModel& cipher() {
    static auto* m = new CipherModel;  // immortal, as every model
    return *m;
}

#define TRACE(fn, args, r) \
    do { if (qzsim::trace_enabled()) qzsim::trace(Module::CIPHER, fn, args, r); } while (0)

// The range's bytes when it lies in the memory map as one run, else null.
uint8_t* arena_range(QZ_PHY phy, uint32_t len) {
    if (len == 0 || phy + static_cast<uint64_t>(len) > 0x100000000ull) return nullptr;
    auto* first = static_cast<uint8_t*>(qzsim::phys_to_virt(phy));
    auto* last = static_cast<uint8_t*>(qzsim::phys_to_virt(phy + len - 1));
    if (!first || !last || last - first != static_cast<std::ptrdiff_t>(len - 1)) return nullptr;
    return first;
}

QZ_RESULT run(const char* fn, QZ_HANDLE h, const QZ_CIPHER_Data_t* d, bool encrypt) {
    QZ_RESULT r = QZ_OK;
    std::shared_ptr<Engine> e;
    uint8_t* p = nullptr;
    if (!cipher().basic.inited()) r = QZ_ERR_NOT_INITED;
    else if (!(e = cipher().engines.lookup(h, &r))) {
    } else if (!d || d->u32Length == 0) r = QZ_ERR_INVALID_PARAMETER;
    else if (d->u32VirAddr) p = reinterpret_cast<uint8_t*>(d->u32VirAddr);
    else if (!(p = arena_range(d->u32PhyAddr, d->u32Length))) r = QZ_ERR_INVALID_PARAMETER;
    if (r == QZ_OK) {
        std::lock_guard<std::mutex> g(e->mu);
        size_t n = d->u32Length - d->u32Length % e->block;  // the tail under a block stays as it is
        int out = 0;
        if (!e->keyed()) r = QZ_ERR_FAILED;
        else if (n && (EVP_CipherUpdate(e->ctx[encrypt ? 1 : 0], p, &out, p, static_cast<int>(n)) != 1 ||
                       static_cast<size_t>(out) != n))
            r = QZ_ERR_FAILED;
    }
    TRACE(fn, d ? qzsim::fmt("0x%x, %u bytes at %s0x%x", h, d->u32Length, d && d->u32VirAddr ? "virtual " : "",
                             d && d->u32VirAddr ? 0u : d->u32PhyAddr)
                : "null",
          r);
    return r;
}

}  // namespace

extern "C" {

QZ_RESULT QZ_CIPHER_Init(const QZ_CIPHER_InitParams_t* pstInitParams) {
    return cipher().basic.init(__func__, pstInitParams);
}

QZ_RESULT QZ_CIPHER_DeInit(void) {
    return cipher().basic.deinit(__func__, [] { cipher().engines.clear(); });
}

QZ_RESULT QZ_CIPHER_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) { return cipher().basic.set_debug(__func__, eCmd, u32Value); }

QZ_RESULT QZ_CIPHER_Open(const QZ_CIPHER_OpenParams_t* p, QZ_HANDLE* out) {
    QZ_RESULT r = QZ_OK;
    if (!cipher().basic.inited()) r = QZ_ERR_NOT_INITED;
    else if (!p || !out || (p->u16SizeofStructure != 0 && p->u16SizeofStructure != sizeof *p)) r = QZ_ERR_INVALID_PARAMETER;
    else r = cipher().engines.open(0, std::make_shared<Engine>(), out);  // one engine: a second open is busy
    TRACE(__func__, "", r);
    return r;
}

QZ_RESULT QZ_CIPHER_GetHandle(QZ_U32 index, QZ_HANDLE* out) {
    QZ_RESULT r = !cipher().basic.inited() ? QZ_ERR_NOT_INITED
                  : !out || index != 0     ? QZ_ERR_INVALID_PARAMETER
                                           : cipher().engines.get(index, out);
    TRACE(__func__, qzsim::fmt("%u", index), r);
    return r;
}

QZ_RESULT QZ_CIPHER_DupHandle(QZ_HANDLE h, QZ_BOOL bStrongRef, QZ_HANDLE* out) {
    QZ_RESULT r = !cipher().basic.inited() ? QZ_ERR_NOT_INITED
                  : !out                   ? QZ_ERR_INVALID_PARAMETER
                                           : cipher().engines.dup(h, out);
    TRACE(__func__, qzsim::fmt("0x%x, %u", h, bStrongRef), r);
    return r;
}

QZ_RESULT QZ_CIPHER_Close(QZ_HANDLE h) {
    QZ_RESULT r = cipher().basic.inited() ? cipher().engines.close(h) : QZ_ERR_NOT_INITED;
    TRACE(__func__, qzsim::fmt("0x%x", h), r);
    return r;
}

// The trace names the algorithm and mode, never the key.
QZ_RESULT QZ_CIPHER_SetAttr(QZ_HANDLE h, const QZ_CIPHER_Attr_t* a) {
    QZ_RESULT r = QZ_OK;
    std::shared_ptr<Engine> e;
    if (!cipher().basic.inited()) r = QZ_ERR_NOT_INITED;
    else if (!a) r = QZ_ERR_INVALID_PARAMETER;
    else if ((e = cipher().engines.lookup(h, &r))) {
        if ((a->eAlgo != E_QZ_CIPHER_ALGO_AES && a->eAlgo != E_QZ_CIPHER_ALGO_TDES) || a->eMode != E_QZ_CIPHER_MODE_ECB)
            r = QZ_ERR_NOT_SUPPORT;
        else if (!evp_of(a->eAlgo, a->u32KeyLen)) r = QZ_ERR_INVALID_PARAMETER;  // also the all-zero record
        else {
            const EVP_CIPHER* evp = evp_of(a->eAlgo, a->u32KeyLen);
            std::lock_guard<std::mutex> g(e->mu);
            e->drop_key();
            for (int enc = 0; enc < 2 && r == QZ_OK; ++enc) {
                e->ctx[enc] = EVP_CIPHER_CTX_new();
                if (!e->ctx[enc] || EVP_CipherInit_ex(e->ctx[enc], evp, nullptr, a->au8Key, nullptr, enc) != 1 ||
                    EVP_CIPHER_CTX_set_padding(e->ctx[enc], 0) != 1)
                    r = QZ_ERR_FAILED;
            }
            if (r != QZ_OK) e->drop_key();
            e->algo = a->eAlgo;
            e->key_len = a->u32KeyLen;
            e->block = static_cast<size_t>(EVP_CIPHER_block_size(evp));
        }
    }
    TRACE(__func__, a ? qzsim::fmt("0x%x, algo %u, mode %u, key length %u", h, a->eAlgo, a->eMode, a->u32KeyLen) : "null", r);
    return r;
}

QZ_RESULT QZ_CIPHER_Encrypt(QZ_HANDLE h, const QZ_CIPHER_Data_t* d) { return run(__func__, h, d, true); }
QZ_RESULT QZ_CIPHER_Decrypt(QZ_HANDLE h, const QZ_CIPHER_Data_t* d) { return run(__func__, h, d, false); }

}  // extern "C"
