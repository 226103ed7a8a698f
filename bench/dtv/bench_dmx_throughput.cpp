// Demultiplexer throughput: a 1 GB stream (the 786000 kHz programme stream looped, counters and
// clocks carried on) read from the page cache through 8 PID filters and 2 section filters,
// against reading the same file with no work. Prints both rates and their ratio. The stream is
// written into a private temporary folder, removed at the end.
// Usage: bench_dmx_throughput [STREAM.ts] [MB]
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../bench_tmp.h"
#include "dmx_engine.h"
#include "ts.h"

namespace {

// Builds a long looped stream file, then times two kinds of pass over it: plain reads, and reads
// whose pieces go through the engine with ten filters attached. make_file must succeed first,
// since pass_over only reads what is on disk. Both timings share pass_over, so they differ just in
// the callback. The engine reports matches to the counter, whose totals are printed with the
// rates.
class Counter : public qzdmx::Sink {
public:
    uint64_t items = 0, sections = 0, bytes = 0;
    void on_data(qzdmx::EngineFilter& f, const uint8_t*, size_t n) override {
        ++items;
        // A section also counts as an item, so sections is a part of items and not an addition to
        // it.
        if (f.kind == qzdmx::Kind::Section) ++sections;
        bytes += n;
    }
    void on_pcr(uint16_t, uint64_t) override {}
};

// Writes whole passes of the source, so the file can exceed `want`: with 100,000,000-byte passes
// and 1,073,741,824 wanted, 11 passes give 1,100,000,000 bytes.
bool make_file(const std::string& src, const std::string& dst, uint64_t want) {
    FILE* in = std::fopen(src.c_str(), "rb");
    if (!in) return false;
    std::vector<uint8_t> d;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) d.insert(d.end(), buf, buf + n);
    std::fclose(in);
    // Drops a partial last packet, so that each pass joins the next on a packet boundary.
    d.resize(d.size() / qzts::kPacket * qzts::kPacket);
    if (d.empty()) return false;
    qzts::LoopInfo info = qzts::analyse(d.data(), d.size(), 1e6);
    qzts::LoopState st;
    std::string tmp = dst + ".part";
    FILE* out = std::fopen(tmp.c_str(), "wb");
    if (!out) return false;
    std::vector<uint8_t> pass(d.size());
    for (uint64_t written = 0; written < want; written += pass.size()) {
        if (written) qzts::begin_pass(st, info);
        // rewrite changes packets in place, so each pass starts from the untouched source; only
        // `st` carries over.
        pass = d;
        for (size_t at = 0; at < pass.size(); at += qzts::kPacket) qzts::rewrite(pass.data() + at, st, info);
        if (std::fwrite(pass.data(), 1, pass.size(), out) != pass.size()) {
            std::fclose(out);
            std::remove(tmp.c_str());
            return false;
        }
    }
    // Closing flushes the buffered tail, so a failure here counts as a failed write and the final
    // name is not given.
    return std::fclose(out) == 0 && std::rename(tmp.c_str(), dst.c_str()) == 0;
}

// Reads the whole file in 1 MiB pieces, handing each to `work`; returns seconds.
template <class F> double pass_over(const std::string& path, uint64_t* total, F&& work) {
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return -1;
    // 1,048,576 is not a multiple of 188: the first piece ends 100 bytes into a packet, so the
    // callback must accept split packets.
    std::vector<uint8_t> buf(1 << 20);
    auto t0 = std::chrono::steady_clock::now();
    off_t at = 0;
    for (;;) {
        ssize_t n = ::pread(fd, buf.data(), buf.size(), at);
        // End of file and a read error both end the pass; `total` then holds the bytes handed over
        // so far.
        if (n <= 0) break;
        work(buf.data(), static_cast<size_t>(n));
        at += n;
    }
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ::close(fd);
    *total = static_cast<uint64_t>(at);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    std::string src = argc > 1 ? argv[1] : QZ_STREAMS_DIR "/dvbc_786000.ts";
    uint64_t mb = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1024;
    bench::TempDir tmp;
    if (!tmp) return 1;
    const std::string file = tmp.file(std::to_string(mb) + "mb.ts");
    std::printf("writing %s ...\n", file.c_str());
    if (!make_file(src, file, mb << 20)) {
        std::fprintf(stderr, "cannot make %s from %s\n", file.c_str(), src.c_str());
        return 1;
    }
    uint64_t total = 0;
    // Volatile keeps the compiler from dropping the byte read from each piece.
    volatile uint8_t sink_byte = 0;
    pass_over(file, &total, [&](const uint8_t* d, size_t n) { sink_byte = sink_byte + d[n - 1]; });  // warm the cache
    double t_read = pass_over(file, &total, [&](const uint8_t* d, size_t n) { sink_byte = sink_byte + d[n - 1]; });

    Counter counter;
    qzdmx::Engine engine(&counter);
    // Sized once, because attach is given the elements' addresses and growth would move them.
    std::vector<qzdmx::EngineFilter> filters(10);
    const uint16_t pids[8] = {851, 852, 821, 822, 848, 850, 0, 0x100};
    for (int i = 0; i < 8; ++i) {
        filters[i].kind = qzdmx::Kind::Packet;
        filters[i].pid = pids[i];
    }
    // PIDs 0 and 0x100 are also in the packet list, so their packets serve two filters each.
    filters[8].pid = 0;  // PAT
    filters[8].crc_mode = 1;
    filters[8].pattern.length = 1;
    filters[8].pattern.mask[0] = 0xFF;
    filters[9].pid = 0x100;  // a PMT
    filters[9].crc_mode = 1;
    filters[9].pattern.length = 1;
    filters[9].pattern.match[0] = 0x02;
    filters[9].pattern.mask[0] = 0xFF;
    for (auto& f : filters) engine.attach(&f);
    double t_dmx = pass_over(file, &total, [&](const uint8_t* d, size_t n) { engine.feed(d, n); });

    double gb = static_cast<double>(total) / 1e9;
    std::printf("stream: %.3f GB\n", gb);
    std::printf("read only (the limit):            %8.2f GB/s (%.3f s)\n", gb / t_read, t_read);
    std::printf("8 PID + 2 section filters:        %8.2f GB/s (%.3f s), %llu items, %llu sections\n", gb / t_dmx, t_dmx,
                static_cast<unsigned long long>(counter.items),
                static_cast<unsigned long long>(counter.sections));
    // Both passes cover the same bytes, so the inverse ratio of times is the ratio of rates: 0.2 s
    // against 0.4 s gives 50%.
    std::printf("ratio: %.0f%% of the limit (goal: 50%%)\n", 100.0 * t_read / t_dmx);
    return 0;
}
