// Arbitrary bytes as the broadcast: through the demultiplexing engine's section, PES and packet
// filters, with every delivered section handed to the PAT and PMT parsers and the two section
// reception checks, every PES packet to the PES check; the parsers and checks also get the raw
// input as one unit.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <semaphore.h>

#include "dmx_engine.h"
#include "dtv/qz_demo_dmx.h"

// The monitor thread's filter calls, which the checks link against; the fuzzer never runs it.
extern "C" QZ_RESULT QZ_DMX_Stop(QZ_HANDLE) { return QZ_OK; }
extern "C" QZ_RESULT QZ_DMX_Close(QZ_HANDLE) { return QZ_OK; }

namespace {

QZ_U32 g_max_ext = 255;
QZ_DEMO_DMX_ExtraIdInfo_t g_ext[256];
QZ_U8 g_copy[QZ_DEMO_DMX_SECT_COPY_SIZE];
QZ_U8 g_pes[QZ_DEMO_DMX_PES_BUF_SIZE];
QZ_DEMO_DMX_PesRecv_t g_pes_ctx;
QZ_U32 g_index[2] = {0, 1};

void reset_checks() {
    for (auto& e : g_ext) e = {0, -1, 0};
    _pstExtraIdInfo = g_ext;
    _pu8SectCopyBuf = g_copy;
    g_pes_ctx = {1, -1, g_pes, 0};
    for (auto& f : _astCommonPidFilter) {
        std::free(f.pu8SecTrace);
        f = QZ_DEMO_DMX_CommonPidFilter_t{};
        f.s32LastSecNum = -1;
        f.hFilter = QZ_INVALID_HANDLE;
        f.s32State = 1;
    }
}

void check(QZ_DMX_Callback_pfn cb, void* user, const uint8_t* d, size_t n) {
    QZ_DMX_CallbackParams_t rec{};
    rec.pUserParam = user;
    rec.pu8Data = const_cast<uint8_t*>(d);
    rec.u32Length = static_cast<QZ_U32>(n);
    cb(&rec);
}

void sections(const uint8_t* d, size_t n) {
    check(_QZ_DEMO_DMX_ReceiveSectionCallback, &g_max_ext, d, n);
    check(_QZ_DEMO_DMX_FiltersCommonPidCallback, &g_index[n & 1], d, n);
}

class ParseSink : public qzdmx::Sink {
public:
    void on_data(qzdmx::EngineFilter& f, const uint8_t* d, size_t n) override {
        if (f.kind == qzdmx::Kind::Pes) check(_QZ_DEMO_DMX_ReceivePESCallback, &g_pes_ctx, d, n);
        if (f.kind != qzdmx::Kind::Section) return;
        sections(d, n);
        QZ_DEMO_DMX_DtvDatabase_t db{};
        QZ_DEMO_DMX_ProgInfo_t prog{};
        _ParsePAT(d, static_cast<QZ_U32>(n), &db);
        _ParsePMT(d, static_cast<QZ_U32>(n), &prog);
    }
    void on_pcr(uint16_t, uint64_t) override {}
};

}  // namespace

// The parsers' error lines go to standard output; the fuzzer's own summary (standard error)
// must be what a run shows.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    int null_fd = ::open("/dev/null", O_WRONLY);
    if (null_fd >= 0) ::dup2(null_fd, 1);
    return 0;
}

// One engine for the run: building its per-PID table and tearing it down cost more than most
// inputs. Each input gets fresh filters (clean counters, one-shot not yet done) on an engine
// reset of what the last input left half assembled.
static qzdmx::Engine& shared_engine() {
    static ParseSink sink;
    static qzdmx::Engine e(&sink);
    return e;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool sem_ready = sem_init(&sect_info_sem, 0, 0) == 0;
    (void)sem_ready;
    reset_checks();
    static qzdmx::EngineFilter pat, pmt, crc, pes, pkt;
    qzdmx::Engine& engine = shared_engine();
    for (auto* f : {&pat, &pmt, &crc, &pes, &pkt}) {
        engine.detach(f);
        *f = qzdmx::EngineFilter{};
    }
    engine.reset();
    pat.pid = 0;
    pmt.pid = 0x100;
    pmt.pattern.length = 1;
    pmt.pattern.match[0] = 0x02;
    pmt.pattern.mask[0] = 0xFF;
    crc.pid = 0x100;
    crc.crc_mode = 1;
    crc.one_shot = true;
    pes.kind = qzdmx::Kind::Pes;
    pes.pid = 0x100;
    pkt.kind = qzdmx::Kind::Packet;
    pkt.pid = 0;
    for (auto* f : {&pat, &pmt, &crc, &pes, &pkt}) engine.attach(f);
    // Split the input once so that a packet also straddles two feeds.
    size_t half = size / 2;
    engine.feed(data, half);
    engine.feed(data + half, size - half);

    QZ_DEMO_DMX_DtvDatabase_t db{};
    QZ_DEMO_DMX_ProgInfo_t prog{};
    _ParsePAT(data, static_cast<QZ_U32>(size), &db);
    _ParsePMT(data, static_cast<QZ_U32>(size), &prog);
    sections(data, size);
    check(_QZ_DEMO_DMX_ReceivePESCallback, &g_pes_ctx, data, size);
    while (sem_trywait(&sect_info_sem) == 0) {
    }
    return 0;
}
