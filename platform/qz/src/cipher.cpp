// Model of the cipher engine: AES-128-ECB (OpenSSL) in place on the physical arena.
#include "qz_cipher.h"

#include <openssl/evp.h>

#include <array>
#include <memory>
#include <mutex>

#include "basic_module.h"

namespace {

using qzsim::Module;

struct Engine {
    bool keyed = false;
    std::array<uint8_t, 16> key{};
};

struct CipherModel {
    qzmodel::BasicModule basic{Module::CIPHER, sizeof(QZ_CIPHER_InitParams_t)};
    std::mutex mu;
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
    else if (!d) r = QZ_ERR_INVALID_PARAMETER;
    else if (!(e = cipher().engines.lookup(h, &r))) {
    } else if (!(p = arena_range(d->u32PhyAddr, d->u32Length))) r = QZ_ERR_INVALID_PARAMETER;
    if (r == QZ_OK) {
        std::array<uint8_t, 16> key;
        {
            std::lock_guard<std::mutex> g(cipher().mu);
            if (!e->keyed) r = QZ_ERR_FAILED;
            key = e->key;
        }
        size_t n = d->u32Length - d->u32Length % 16;  // the tail under a block stays as it is
        if (r == QZ_OK && n) {
            EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
            int out = 0;
            bool ok = ctx && EVP_CipherInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key.data(), nullptr, encrypt) == 1 &&
                      EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
                      EVP_CipherUpdate(ctx, p, &out, p, static_cast<int>(n)) == 1 && static_cast<size_t>(out) == n;
            EVP_CIPHER_CTX_free(ctx);
            if (!ok) r = QZ_ERR_FAILED;
        }
    }
    TRACE(fn, d ? qzsim::fmt("0x%x, %u bytes at 0x%x", h, d->u32Length, d->u32PhyAddr) : "null", r);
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
        if (a->eAlgo != E_QZ_CIPHER_ALGO_AES || a->eMode != E_QZ_CIPHER_MODE_ECB) r = QZ_ERR_NOT_SUPPORT;
        else if (a->u32KeyLen != 16) r = QZ_ERR_INVALID_PARAMETER;
        else {
            std::lock_guard<std::mutex> g(cipher().mu);
            std::copy(a->au8Key, a->au8Key + 16, e->key.begin());
            e->keyed = true;
        }
    }
    TRACE(__func__, a ? qzsim::fmt("0x%x, algo %u, mode %u, key length %u", h, a->eAlgo, a->eMode, a->u32KeyLen) : "null", r);
    return r;
}

QZ_RESULT QZ_CIPHER_Encrypt(QZ_HANDLE h, const QZ_CIPHER_Data_t* d) { return run(__func__, h, d, true); }
QZ_RESULT QZ_CIPHER_Decrypt(QZ_HANDLE h, const QZ_CIPHER_Data_t* d) { return run(__func__, h, d, false); }

}  // extern "C"
