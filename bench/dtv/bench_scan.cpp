// Scan time from lock to a full DTV database, against the stream's own bound: the time until
// one PAT and then every PMT it names have passed, at the stream's rate.
// Uses the build's default simulated device (or $QZ_SIM).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include "dtv/qz_demo_dmx.h"
#include "qz_tuner.h"
#include "ts.h"

namespace {

// Seconds from the start of the file until the end of the first PAT and then of each PMT.
double stream_bound(const std::vector<uint8_t>& d, double bps) {
    std::map<uint16_t, qzts::SectionAssembler> asm_;
    std::map<uint16_t, bool> pmts;  // PMT PID -> seen after the PAT
    bool pat = false;
    for (size_t at = 0; at + qzts::kPacket <= d.size(); at += qzts::kPacket) {
        const uint8_t* p = &d[at];
        uint16_t pid = qzts::pid(p);
        if (pid != 0 && !pmts.count(pid)) continue;
        asm_[pid].feed(p, [&](const uint8_t* s, size_t n) {
            if (pid == 0 && !pat && s[0] == 0 && qzts::section_crc_ok(s, n)) {
                pat = true;
                for (size_t e = 8; e + 4 <= n - 4; e += 4)
                    if ((s[e] << 8 | s[e + 1]) != 0) pmts[static_cast<uint16_t>((s[e + 2] & 0x1F) << 8 | s[e + 3])] = false;
            } else if (pat && pid != 0 && s[0] == 2) {
                pmts[pid] = true;
            }
        });
        bool all = pat && !pmts.empty();
        for (auto& [k, v] : pmts) all = all && v;
        if (all) return static_cast<double>(at + qzts::kPacket) / bps;
    }
    return -1;
}

}  // namespace

int main() {
    FILE* f = std::fopen(QZ_STREAMS_DIR "/dvbc_786000.ts", "rb");
    if (!f) return 1;
    std::vector<uint8_t> d;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) d.insert(d.end(), buf, buf + n);
    std::fclose(f);
    qzts::LoopInfo info = qzts::analyse(d.data(), d.size() / 188 * 188, 1e6);
    double bound = stream_bound(d, info.bytes_per_second);

    QZ_TUNER_Init(nullptr);
    QZ_TUNER_OpenParams_t op{sizeof op, 0xFF, 0, E_QZ_TUNER_MODE_DVBC};
    QZ_HANDLE h;
    if (QZ_TUNER_Open(&op, &h) != QZ_OK) return 1;
    QZ_TUNER_TuneParams_t p;
    std::memset(&p, 0, sizeof p);
    p.stDvbc.u32Frequency = 786000;
    p.stDvbc.eQam = E_QZ_TUNER_QAM_64;
    p.stDvbc.u16SymbolRate = 6875;
    QZ_TUNER_Tune(h, &p, 0);
    while (QZ_TUNER_GetLock(h) != QZ_OK) std::this_thread::sleep_for(std::chrono::microseconds(200));
    auto t0 = std::chrono::steady_clock::now();
    QZ_DEMO_DMX_InstallEnv(0);
    int ok = QZ_DEMO_DMX_Scan();
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    QZ_DEMO_DMX_DtvDatabase_t db;
    QZ_DEMO_DMX_GetDtvDatabase(&db);
    QZ_DEMO_DMX_UninstallEnv();
    QZ_TUNER_Close(h);
    QZ_TUNER_DeInit();
    std::fprintf(stderr, "\nscan %s, %u programs\n", ok ? "ok" : "FAILED", db.u32ProgCount);
    std::fprintf(stderr, "stream bound (one PAT, then every PMT): %7.1f ms\n", bound * 1e3);
    std::fprintf(stderr, "scan from lock to full database:        %7.1f ms (goal: bound + 20 ms)\n", took * 1e3);
    return ok ? 0 : 1;
}
