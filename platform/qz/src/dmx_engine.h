// The demultiplexing core of one input: routes each packet by PID to the filters attached to
// it, assembles sections and PES packets once per PID, applies section patterns and the CRC
// mode, and hands results to a sink. No threads and no locks: the DMX model serialises calls.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ts.h"

namespace qzdmx {

enum class Kind : uint8_t { Section, Packet, Pes, Video, Audio };

constexpr size_t kPatternMax = 16;

struct Pattern {
    uint8_t length = 0;
    uint8_t match[kPatternMax] = {};
    uint8_t mask[kPatternMax] = {};
    uint8_t notmatch[kPatternMax] = {};
};

// Whether a section passes the pattern (see QZ_DMX_PatternParams_t).
bool pattern_matches(const Pattern& p, const uint8_t* sec, size_t len);

struct EngineFilter {
    Kind kind = Kind::Section;
    uint16_t pid = qzts::kNullPid;
    uint8_t crc_mode = 0;  // 0 none, 1 drop bad, 2 deliver bad (counted)
    bool one_shot = false;
    bool done = false;     // one-shot filter that delivered
    Pattern pattern;
    // counters
    uint64_t packets = 0;
    uint64_t crc_errors = 0;
    uint64_t cc_errors = 0;
    bool scrambled = false;
    void* owner = nullptr;  // the model's filter
};

class Sink {
public:
    virtual ~Sink() = default;
    virtual void on_data(EngineFilter& f, const uint8_t* data, size_t len) = 0;
    virtual void on_pcr(uint16_t pid, uint64_t pcr_27mhz) = 0;
    // Every packet as the filters see it (after the descrambler), while taps are on.
    virtual void on_packet(uint16_t /*pid*/, const uint8_t* /*pkt*/) {}
};

class Engine {
public:
    explicit Engine(Sink* sink) : sink_(sink) {}
    void attach(EngineFilter* f);
    void detach(EngineFilter* f);
    // Feeds any bytes: packets are found by their sync byte, so a lost sync is skipped and a
    // packet split across two calls is joined.
    void feed(const uint8_t* data, size_t len);
    // Drops every assembly in progress (the input's stream changed).
    void reset();
    // Called on the scrambled packets of a run in sync (or on one packet found on its own)
    // before they are routed (the descrambler model): for each in[i] it descrambles, it writes
    // the whole packet, descrambled and with its scrambling bits cleared, to out[i] and sets
    // done[i] (false on entry); the others are routed as they came, uncopied. It returns how
    // many packets of one parity it would take together in its next call (0: all it can).
    using Descrambler = std::function<size_t(const uint8_t* const* in, uint8_t* const* out, bool* done, size_t n)>;
    void set_descrambler(Descrambler d) {
        descrambler_ = std::move(d);
        group_ = kGroup;
    }
    uint64_t sync_losses() const { return sync_losses_; }
    // Whether the sink sees every packet (a recorder is running on this input).
    void set_tap(bool on) { tap_ = on; }

private:
    struct PidState {
        std::vector<EngineFilter*> filters;
        int sections = 0, pes = 0;
        qzts::SectionAssembler sec;
        qzts::PesAssembler pes_asm;
    };
    // Packets that arrive together are taken in runs of at most kRun, and the scrambled ones
    // of a run go to the descrambler in groups that end when one parity has group_ of them
    // (at most kGroup), as the descrambler asks: the bitslice cipher works in batches per key,
    // so long groups leave fewer batches part-filled, while the block ciphers are quicker
    // with groups whose copies stay in the first-level cache until they are routed.
    static constexpr size_t kRun = 4096;
    static constexpr size_t kGroup = 1024;
    static constexpr size_t kCopies = 2 * kGroup;
    void packets(const uint8_t* first, size_t count);
    void packet(const uint8_t* p) { packets(p, 1); }
    void route(const uint8_t* p);  // inline in the source, its only caller
    void deliver(PidState* st, const uint8_t* p);
    size_t scan(const uint8_t* d, size_t n);
    Sink* sink_;
    Descrambler descrambler_;
    size_t group_ = kGroup;
    // A group's scrambled packets, the descrambler's output for them and what it descrambled.
    std::vector<const uint8_t*> in_;
    std::vector<uint8_t*> out_;
    std::unique_ptr<bool[]> done_;
    std::vector<uint8_t> copies_;
    std::array<std::unique_ptr<PidState>, 8192> pids_{};
    std::vector<uint8_t> carry_;  // a packet start the last feed could not finish
    bool lost_ = false;
    bool tap_ = false;
    uint64_t sync_losses_ = 0;
};

}  // namespace qzdmx
