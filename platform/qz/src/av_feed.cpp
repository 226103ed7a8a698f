#include "av_feed.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>


namespace qzsim::av {
namespace {

// A sink is shared so that a delivery in progress keeps it alive; `busy` serialises a
// delivery with detach, which waits on it.
struct PesEntry {
    PesSink fn;
    std::mutex busy;
};
struct PcrEntry {
    PcrSink fn;
    std::mutex busy;
};

struct Registry {
    std::mutex mu;
    std::map<std::pair<uint32_t, int>, std::shared_ptr<PesEntry>> pes;
    std::map<uint32_t, std::shared_ptr<PcrEntry>> pcr;
    // pcr.size(), read without the lock (pcr_wanted).
    std::atomic<size_t> pcr_sinks{0};
};

Registry& reg() {
    static Registry* r = new Registry;  // immortal: model threads may outlive main
    return *r;
}

// The demultiplexer's file inputs feed the decoders of their path as the live paths do:
// file input 0 (0x11018) decoder 0, file input 1 (0x22019) decoder 1.
uint32_t decoder_path(uint32_t path) {
    if (path == 0x11018) return 0x101000;
    if (path == 0x22019) return 0x102001;
    return path;
}

}  // namespace

void attach_pes_sink(uint32_t path, Kind kind, PesSink sink) {
    auto e = std::make_shared<PesEntry>();
    e->fn = std::move(sink);
    std::lock_guard<std::mutex> g(reg().mu);
    reg().pes[{path, static_cast<int>(kind)}] = std::move(e);
}

void detach_pes_sink(uint32_t path, Kind kind) {
    std::shared_ptr<PesEntry> e;
    {
        std::lock_guard<std::mutex> g(reg().mu);
        auto it = reg().pes.find({path, static_cast<int>(kind)});
        if (it == reg().pes.end()) return;
        e = std::move(it->second);
        reg().pes.erase(it);
    }
    std::lock_guard<std::mutex> wait(e->busy);  // a running delivery finishes first
}

bool has_pes_sink(uint32_t path, Kind kind) {
    std::lock_guard<std::mutex> g(reg().mu);
    return reg().pes.count({path, static_cast<int>(kind)}) != 0;
}

void attach_pcr_sink(uint32_t path, PcrSink sink) {
    auto e = std::make_shared<PcrEntry>();
    e->fn = std::move(sink);
    std::lock_guard<std::mutex> g(reg().mu);
    reg().pcr[path] = std::move(e);
    reg().pcr_sinks = reg().pcr.size();
}

void detach_pcr_sink(uint32_t path) {
    std::shared_ptr<PcrEntry> e;
    {
        std::lock_guard<std::mutex> g(reg().mu);
        auto it = reg().pcr.find(path);
        if (it == reg().pcr.end()) return;
        e = std::move(it->second);
        reg().pcr.erase(it);
        reg().pcr_sinks = reg().pcr.size();
    }
    std::lock_guard<std::mutex> wait(e->busy);
}

void deliver_pes(uint32_t path, Kind kind, const uint8_t* pes, size_t len) {
    std::shared_ptr<PesEntry> e;
    {
        std::lock_guard<std::mutex> g(reg().mu);
        auto it = reg().pes.find({decoder_path(path), static_cast<int>(kind)});
        if (it == reg().pes.end()) return;
        e = it->second;
    }
    std::lock_guard<std::mutex> b(e->busy);
    if (e->fn) e->fn(pes, len);
}

bool pcr_wanted() { return reg().pcr_sinks.load(std::memory_order_relaxed) != 0; }

void deliver_pcr(uint32_t path, uint16_t pid, uint64_t pcr_27mhz, uint64_t arrival_us) {
    if (!pcr_wanted()) return;
    std::shared_ptr<PcrEntry> e;
    {
        std::lock_guard<std::mutex> g(reg().mu);
        auto it = reg().pcr.find(path);
        if (it == reg().pcr.end()) return;
        e = it->second;
    }
    std::lock_guard<std::mutex> b(e->busy);
    if (e->fn) e->fn(pid, pcr_27mhz, arrival_us);
}

}  // namespace qzsim::av
