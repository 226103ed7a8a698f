// Descrambling throughput of the descrambler model on the default channel's scrambled programme
// (program 3's video and audio, DVB-CSA under the demo's control words, the parity changing
// every second): its scrambled packets, in stream order, fed in one piece to the
// demultiplexer's live input by the road the broadcast's feeds take, so the figure holds the
// demultiplexer's copy and hand-over too.
// Its peer, in the same run and on the same packets: libdvbcsa's batch API, batches of its own
// size per parity. The same for AES-128 in ECB and CBC (the clear programme scrambled here with
// the CSA stream's parities) against one kept OpenSSL context per key, one call per packet (and
// the IV set afresh in CBC). Each peer does what the model does to a packet apart from the
// demultiplexing: copies it out of the buffer the model is fed into a slot of its own (the
// model too holds the descrambled packets until it routes them), finds the payload, deciphers
// it in place and clears the scrambling bits. Figures are in MB/s of
// scrambled packets; the goal is 80 % of each peer. For scale, the whole stream fed (clear
// packets routed too) is shown beside.
// Usage: bench_descramble [SECONDS per measurement [CSA|AES-ECB|AES-CBC]]
// (it runs on a copy of the device in a private temporary folder that it removes)
#include <dvbcsa/dvbcsa.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../bench_tmp.h"
#include "dmx_feed.h"
#include "qz_dmx.h"
#include "qz_dsc.h"
#include "ts.h"
#include "ts_scramble.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint16_t kVideo = 0x350, kAudio = 0x352;
const uint8_t kOddCw[8] = {0x5A, 0x7E, 0x0C, 0x1D, 0x2E, 0x3F, 0x40, 0x51};
const uint8_t kEvenCw[8] = {0x8E, 0x2B, 0x7A, 0x05, 0xC4, 0xD9, 0x1F, 0x36};
const uint8_t kAesKey[2][16] = {{0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87, 0x98, 0xA9, 0xBA, 0xCB, 0xDC, 0xED, 0xFE, 0x0F},
                                {0x01, 0x12, 0x23, 0x34, 0x45, 0x56, 0x67, 0x78, 0x89, 0x9A, 0xAB, 0xBC, 0xCD, 0xDE, 0xEF, 0xF0}};
const uint8_t kIv[2][16] = {{0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF},
                            {0x0F, 0x1F, 0x2F, 0x3F, 0x4F, 0x5F, 0x6F, 0x7F, 0x8F, 0x9F, 0xAF, 0xBF, 0xCF, 0xDF, 0xEF, 0xFF}};

Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Calls `pass` until `secs` have gone by; passes per second.
template <class F> double rate(double secs, F&& pass) {
    pass();  // warm
    auto t0 = std::chrono::steady_clock::now();
    long n = 0;
    double s = 0;
    do {
        pass();
        ++n;
        s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    } while (s < secs);
    return static_cast<double>(n) / s;
}

// The scrambled packets of a stream (their offsets) and their bytes.
struct Programme {
    Bytes ts;
    std::vector<size_t> at;
    Bytes only;  // the scrambled packets alone
    double mb() const { return static_cast<double>(at.size()) * qzts::kPacket / 1e6; }
};

Programme programme(Bytes ts) {
    Programme p{std::move(ts), {}, {}};
    for (size_t at = 0; at + qzts::kPacket <= p.ts.size(); at += qzts::kPacket)
        if (qzts::scrambling(&p.ts[at]) >= 2) {
            p.at.push_back(at);
            p.only.insert(p.only.end(), p.ts.begin() + static_cast<long>(at), p.ts.begin() + static_cast<long>(at + qzts::kPacket));
        }
    return p;
}

// The clear stream with every packet that the CSA stream scrambles scrambled with `c` instead,
// under the same parity.
Bytes rescrambled(const Bytes& clear, const Bytes& csa, qzts::Cipher c) {
    qzts::PacketCipher pc(c);
    for (int par = 0; par < 2; ++par) {
        pc.set_key(par, kAesKey[par], 16);
        pc.set_iv(par, kIv[par], 16);
    }
    Bytes out = clear;
    for (size_t at = 0; at + qzts::kPacket <= out.size(); at += qzts::kPacket) {
        uint8_t sc = qzts::scrambling(&csa[at]);
        if (sc >= 2) pc.scramble(&out[at], sc & 1);
    }
    return out;
}

// The descrambler model: one slot on live input 1 with both PIDs connected and both keys.
struct Model {
    QZ_HANDLE dsc = QZ_INVALID_HANDLE;
    bool open(uint32_t algo) {
        QZ_DSC_OpenParams_t op{};
        op.u16SizeofStructure = sizeof op;
        op.eDscAlgo = algo;
        op.u32DmxPath = 0x101000;
        if (QZ_DSC_Open(&op, &dsc) != QZ_OK) return false;
        for (uint16_t pid : {kVideo, kAudio}) {
            QZ_DSC_ConnectParams_t cp{};
            cp.u16Pid = pid;
            if (QZ_DSC_Connect(dsc, &cp) != QZ_OK) return false;
        }
        for (QZ_U32 par : {0u, 1u}) {
            QZ_DSC_KeyInfo_t k{};
            k.eParity = par;
            k.u32KeyLen = algo == 0 ? 8 : 16;
            std::memcpy(k.au8Key, algo == 0 ? (par ? kOddCw : kEvenCw) : kAesKey[par], k.u32KeyLen);
            if (QZ_DSC_SetKey(dsc, &k) != QZ_OK) return false;
            if (algo == 2) {
                std::memcpy(k.au8Key, kIv[par], 16);
                k.u32KeyLen = 16;
                if (QZ_DSC_SetIv(dsc, &k) != QZ_OK) return false;
            }
        }
        return true;
    }
    void close() {
        QZ_DSC_Close(dsc);
        dsc = QZ_INVALID_HANDLE;
    }
};

// Packets of the video PID as a packet filter sees them, for the check that the model's pass
// really descrambles.
struct Collect {
    std::mutex mu;
    std::vector<Bytes> got;
    static void on(QZ_DMX_CallbackParams_t* p) {
        auto* c = static_cast<Collect*>(p->pUserParam);
        std::lock_guard<std::mutex> g(c->mu);
        if (p->pu8Data && p->u32Length == qzts::kPacket) c->got.emplace_back(p->pu8Data, p->pu8Data + qzts::kPacket);
    }
};

// Whether one pass through the model gives the clear stream's video packets.
bool model_descrambles(const Bytes& scrambled, const Bytes& clear) {
    std::vector<Bytes> want;
    for (size_t at = 0; at + qzts::kPacket <= clear.size(); at += qzts::kPacket)
        if (qzts::pid(&clear[at]) == kVideo) want.emplace_back(clear.begin() + at, clear.begin() + at + qzts::kPacket);
    Collect c;
    QZ_DMX_OpenParams_t op{};
    op.u16Size = sizeof op;
    op.u32Path = 0x101000;
    op.eFilterType = E_QZ_DMX_FILTER_TYPE_PACKET;
    op.pfnCallback = Collect::on;
    op.pUserParam = &c;
    QZ_HANDLE f = QZ_INVALID_HANDLE;
    if (QZ_DMX_Open(&op, &f) != QZ_OK || QZ_DMX_SetPid(f, kVideo) != QZ_OK || QZ_DMX_Start(f) != QZ_OK) return false;
    qzsim::dmx::feed(qzsim::dmx::kLive1, scrambled.data(), scrambled.size());
    // The callbacks come on the model's thread: wait for all of them (a stop drops the rest).
    for (int i = 0; i < 5000; ++i) {
        {
            std::lock_guard<std::mutex> g(c.mu);
            if (c.got.size() >= want.size()) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    QZ_DMX_Stop(f);
    QZ_DMX_Close(f);
    std::lock_guard<std::mutex> g(c.mu);
    return c.got == want;
}

struct Figures;
void report(const char* what, double mb, const Figures& f, const char* peer_name);



struct Figures {
    double model = 0, whole = 0, peer = 0;  // passes per second
};

// The model (the scrambled packets alone, and the whole stream) and the peer measured in turn,
// in many short rounds, the best round of each kept: a machine busy with other work slows some
// rounds of one side, not the comparison, and short rounds make a quiet one likely for both.
Figures compare(double secs, const Programme& p, const std::function<void()>& peer) {
    constexpr int kRounds = 25;
    Figures f;
    for (int round = 0; round < kRounds; ++round) {
        f.model = std::max(f.model, rate(secs / kRounds, [&] { qzsim::dmx::feed(qzsim::dmx::kLive1, p.only.data(), p.only.size()); }));
        f.peer = std::max(f.peer, rate(secs / kRounds, peer));
        f.whole = std::max(f.whole, rate(secs / kRounds, [&] { qzsim::dmx::feed(qzsim::dmx::kLive1, p.ts.data(), p.ts.size()); }));
    }
    return f;
}

void report(const char* what, double mb, const Figures& f, const char* peer_name) {
    std::printf("%-8s model %7.1f MB/s   %-25s %7.1f MB/s   %5.1f %% of the peer (goal 80 %%)   whole stream fed: %7.1f MB/s\n",
                what, f.model * mb, peer_name, f.peer * mb, 100.0 * f.model / f.peer, f.whole * mb);
}

}  // namespace

int main(int argc, char** argv) {
    const double secs = argc > 1 ? std::atof(argv[1]) : 2.5;
    const std::string only = argc > 2 ? argv[2] : "";
    auto chosen = [&](const char* name) { return only.empty() || only == name; };
    bench::TempDir tmp;
    if (!tmp || tmp.device().empty()) return 1;
    int rc = 0;
    {
        const Bytes clear = read_file(QZ_STREAMS_DIR "/dvbc_786000.ts");
        const Bytes csa = read_file(QZ_CSA_STREAM);
        if (clear.empty() || clear.size() != csa.size()) {
            std::fprintf(stderr, "cannot read %s and %s\n", QZ_STREAMS_DIR "/dvbc_786000.ts", QZ_CSA_STREAM);
            return 1;
        }
        QZ_DMX_InitParams_t ip{};
        ip.u16Size = sizeof ip;
        QZ_DSC_InitParams_t dp{};
        if (QZ_DMX_Init(&ip) != QZ_OK || QZ_DSC_Init(&dp) != QZ_OK) {
            std::fprintf(stderr, "the demultiplexer or descrambler model does not come up\n");
            return 1;
        }
        std::printf("stream: %zu packets, %zu of them scrambled; %.1f s per figure\n", clear.size() / qzts::kPacket,
                    programme(csa).at.size(), secs);
        std::vector<uint8_t> work;

        // DVB-CSA
        if (chosen("CSA")) {
            Programme p = programme(csa);
            Model m;
            if (!m.open(0) || !model_descrambles(p.ts, clear)) {
                std::fprintf(stderr, "the model does not descramble the CSA programme\n");
                rc = 1;
            }
            dvbcsa_bs_key_t* keys[2] = {dvbcsa_bs_key_alloc(), dvbcsa_bs_key_alloc()};
            dvbcsa_bs_key_set(kEvenCw, keys[0]);
            dvbcsa_bs_key_set(kOddCw, keys[1]);
            const size_t size = dvbcsa_bs_batch_size();
            std::vector<dvbcsa_bs_batch_s> batch[2];
            work.resize(p.at.size() * qzts::kPacket);
            auto flush = [&](int par) {
                batch[par].push_back({nullptr, 0});
                dvbcsa_bs_decrypt(keys[par], batch[par].data(), 184);
                batch[par].clear();
            };
            Figures f = compare(secs, p, [&] {
                for (size_t i = 0; i < p.at.size(); ++i) {
                    uint8_t* w = &work[i * qzts::kPacket];
                    std::memcpy(w, &p.only[i * qzts::kPacket], qzts::kPacket);
                    int par = qzts::scrambling(w) & 1;
                    size_t off = qzts::payload_offset(w);
                    batch[par].push_back({w + off, static_cast<unsigned>(qzts::kPacket - off)});
                    if (batch[par].size() == size) flush(par);
                }
                for (int par = 0; par < 2; ++par)
                    if (!batch[par].empty()) flush(par);
                for (size_t i = 0; i < p.at.size(); ++i) work[i * qzts::kPacket + 3] &= 0x3F;
            });
            m.close();
            for (auto* k : keys) dvbcsa_bs_key_free(k);
            report("CSA", p.mb(), f, "libdvbcsa batch API");
        }

        // AES-128, ECB and CBC
        struct Aes {
            const char* name;
            uint32_t algo;
            qzts::Cipher cipher;
            const EVP_CIPHER* (*evp)();
        } aes[] = {{"AES-ECB", 1, qzts::Cipher::AesEcb, EVP_aes_128_ecb}, {"AES-CBC", 2, qzts::Cipher::AesCbc, EVP_aes_128_cbc}};
        for (const Aes& a : aes) {
            if (!chosen(a.name)) continue;
            Programme p = programme(rescrambled(clear, csa, a.cipher));
            Model m;
            if (!m.open(a.algo) || !model_descrambles(p.ts, clear)) {
                std::fprintf(stderr, "the model does not descramble the %s programme\n", a.name);
                rc = 1;
            }
            EVP_CIPHER_CTX* ctx[2];
            for (int par = 0; par < 2; ++par) {
                ctx[par] = EVP_CIPHER_CTX_new();
                EVP_DecryptInit_ex(ctx[par], a.evp(), nullptr, kAesKey[par], kIv[par]);
                EVP_CIPHER_CTX_set_padding(ctx[par], 0);
            }
            const bool iv = a.algo == 2;
            work.resize(p.at.size() * qzts::kPacket);
            Figures f = compare(secs, p, [&] {
                for (size_t i = 0; i < p.at.size(); ++i) {
                    uint8_t* w = &work[i * qzts::kPacket];
                    std::memcpy(w, &p.only[i * qzts::kPacket], qzts::kPacket);
                    int par = qzts::scrambling(w) & 1;
                    size_t off = qzts::payload_offset(w);
                    int len = static_cast<int>((qzts::kPacket - off) / 16 * 16), out = 0;
                    if (iv) EVP_DecryptInit_ex(ctx[par], nullptr, nullptr, nullptr, kIv[par]);
                    EVP_DecryptUpdate(ctx[par], w + off, &out, w + off, len);
                    w[3] &= 0x3F;
                }
            });
            m.close();
            for (auto* c : ctx) EVP_CIPHER_CTX_free(c);
            report(a.name, p.mb(), f, "one kept OpenSSL context");
        }
        QZ_DSC_DeInit();
        QZ_DMX_DeInit();
    }
    return rc;
}
