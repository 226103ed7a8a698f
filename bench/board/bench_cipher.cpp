// The cipher engine model (QZ_CIPHER, AES-128 in ECB, in place at a virtual address) at 16 B,
// 4 KiB and 1 MiB per call, against its peer measured in the same run on the same buffer: one
// kept OpenSSL EVP context, one EVP_EncryptUpdate per call. Goals: within 3 times at 16 B,
// within 10 % at 1 MiB.
// Usage: bench_cipher [SECONDS per size]
// (it runs on a copy of the device in a private temporary folder that it removes)
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../bench_tmp.h"
#include "qz_cipher.h"

namespace {

// Calls `call` until `secs` have gone by; calls per second.
double rate(double secs, const std::function<void()>& call) {
    call();  // warm
    auto t0 = std::chrono::steady_clock::now();
    long n = 0;
    double s = 0;
    do {
        for (int i = 0; i < 16; ++i) call();
        n += 16;
        s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    } while (s < secs);
    return static_cast<double>(n) / s;
}

}  // namespace

int main(int argc, char** argv) {
    const double secs = argc > 1 ? std::atof(argv[1]) : 2.0;
    bench::TempDir tmp;
    if (!tmp || tmp.device().empty()) return 1;
    const unsigned char key[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                                   0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
    int rc = 0;
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    QZ_CIPHER_OpenParams_t op{};
    QZ_CIPHER_Attr_t a{};
    a.eAlgo = E_QZ_CIPHER_ALGO_AES;
    a.eMode = E_QZ_CIPHER_MODE_ECB;
    a.u32KeyLen = sizeof key;
    std::copy(key, key + sizeof key, a.au8Key);
    if (QZ_CIPHER_Init(nullptr) != QZ_OK || QZ_CIPHER_Open(&op, &h) != QZ_OK || QZ_CIPHER_SetAttr(h, &a) != QZ_OK) {
        std::fprintf(stderr, "the cipher engine model does not come up\n");
        return 1;
    }
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key, nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);

    std::printf("AES-128 ECB encryption in place, %.1f s per size, best of 5 rounds each\n", secs);
    struct Size {
        size_t bytes;
        const char* goal;
    } sizes[] = {{16, "   goal: within 3 times"}, {4096, ""}, {1 << 20, "   goal: within 10 %"}};
    for (const Size& z : sizes) {
        std::vector<unsigned char> buf(z.bytes, 0x5A), check(z.bytes, 0x5A);
        QZ_CIPHER_Data_t d{};
        d.u32Length = static_cast<QZ_U32>(z.bytes);
        d.u32VirAddr = reinterpret_cast<QZ_VIRT>(buf.data());
        // Both sides must cipher alike, or the figures compare nothing.
        int out = 0;
        EVP_EncryptUpdate(ctx, check.data(), &out, check.data(), static_cast<int>(z.bytes));
        if (QZ_CIPHER_Encrypt(h, &d) != QZ_OK || buf != check) {
            std::fprintf(stderr, "the model's %zu-byte encryption differs from OpenSSL's\n", z.bytes);
            rc = 1;
        }
        double model = 0, peer = 0;
        for (int round = 0; round < 5; ++round) {
            model = std::max(model, rate(secs / 10, [&] { QZ_CIPHER_Encrypt(h, &d); }));
            peer = std::max(peer, rate(secs / 10, [&] {
                int n = 0;
                EVP_EncryptUpdate(ctx, buf.data(), &n, buf.data(), static_cast<int>(z.bytes));
            }));
        }
        const double mb = static_cast<double>(z.bytes) / 1e6;
        std::printf("%8zu B per call: model %8.1f MB/s (%.0f ns a call)   OpenSSL EVP %8.1f MB/s (%.0f ns)   ratio %.2f times%s\n",
                    z.bytes, model * mb, 1e9 / model, peer * mb, 1e9 / peer, peer / model, z.goal);
    }
    EVP_CIPHER_CTX_free(ctx);
    QZ_CIPHER_Close(h);
    QZ_CIPHER_DeInit();
    return rc;
}
