// Arbitrary bytes as the broadcast: through the demultiplexing engine's section, PES and packet
// filters, with every delivered section handed to the PAT and PMT parsers, which also get the
// raw input as one section.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "dmx_engine.h"
#include "dtv/qz_demo_dmx.h"

namespace {

class ParseSink : public qzdmx::Sink {
public:
    void on_data(qzdmx::EngineFilter& f, const uint8_t* d, size_t n) override {
        if (f.kind != qzdmx::Kind::Section) return;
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ParseSink sink;
    qzdmx::Engine engine(&sink);
    qzdmx::EngineFilter pat, pmt, crc, pes, pkt;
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
    return 0;
}
