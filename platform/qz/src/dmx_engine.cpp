#include "dmx_engine.h"

#include <algorithm>
#include <cstring>

namespace qzdmx {

bool pattern_matches(const Pattern& p, const uint8_t* sec, size_t len) {
    bool any_negative = false, negative_differs = false;
    for (size_t k = 0; k < p.length; ++k) {
        size_t at = k == 0 ? 0 : k + 2;
        uint8_t m = p.mask[k];
        if (!m) continue;
        if (at >= len) return false;
        uint8_t diff = static_cast<uint8_t>((sec[at] ^ p.match[k]) & m);
        uint8_t neg = static_cast<uint8_t>(m & p.notmatch[k]);
        if (diff & ~neg) return false;
        if (neg) {
            any_negative = true;
            if (diff & neg) negative_differs = true;
        }
    }
    return !any_negative || negative_differs;
}

void Engine::attach(EngineFilter* f) {
    auto& st = pids_[f->pid & 0x1FFF];
    if (!st) st = std::make_unique<PidState>();
    if (std::find(st->filters.begin(), st->filters.end(), f) != st->filters.end()) return;
    st->filters.push_back(f);
    if (f->kind == Kind::Section) {
        if (st->sections++ == 0) st->sec.reset();
    } else if (f->kind != Kind::Packet) {
        if (st->pes++ == 0) st->pes_asm.reset();
    }
}

void Engine::detach(EngineFilter* f) {
    auto& st = pids_[f->pid & 0x1FFF];
    if (!st) return;
    auto it = std::find(st->filters.begin(), st->filters.end(), f);
    if (it == st->filters.end()) return;
    st->filters.erase(it);
    if (f->kind == Kind::Section) --st->sections;
    else if (f->kind != Kind::Packet) --st->pes;
}

void Engine::reset() {
    carry_.clear();
    lost_ = false;
    for (auto& st : pids_)
        if (st) {
            st->sec.reset();
            st->pes_asm.reset();
        }
}

// Every packet passes here, most of them to no filter: the rest is apart.
inline void Engine::route(const uint8_t* p) {
    uint16_t id = qzts::pid(p);
    uint64_t v;
    if ((p[3] & 0x20) && qzts::pcr(p, &v)) sink_->on_pcr(id, v);
    if (tap_) sink_->on_packet(id, p);
    PidState* st = pids_[id].get();
    if (st && !st->filters.empty()) deliver(st, p);
}

void Engine::packets(const uint8_t* first, size_t count) {
    if (!descrambler_) {
        for (size_t k = 0; k < count; ++k) route(first + k * qzts::kPacket);
        return;
    }
    if (copies_.empty()) {
        copies_.resize(kCopies * qzts::kPacket);
        in_.resize(kCopies);
        out_.resize(kCopies);
        for (size_t m = 0; m < kCopies; ++m) out_[m] = copies_.data() + m * qzts::kPacket;
        done_.reset(new bool[kCopies]);
    }
    const uint8_t** in = in_.data();
    uint8_t* const* out = out_.data();
    bool* done = done_.get();
    size_t k = 0;
    while (k < count) {
        // The packets up to the group_-th scrambled one of a parity, descrambled together,
        // then routed.
        const size_t group = group_;
        size_t end = k, m = 0, parity[2] = {0, 0};
        for (; end < count && parity[0] < group && parity[1] < group; ++end) {
            const uint8_t* p = first + end * qzts::kPacket;
            uint8_t sc = qzts::scrambling(p);
            if (sc == 0) continue;
            ++parity[sc & 1];
            in[m] = p;
            done[m] = false;
            ++m;
        }
        if (m) {
            size_t want = descrambler_(in, out, done, m);
            group_ = want && want < kGroup ? want : kGroup;
        }
        // The scrambled packets are known by their place, not read again.
        const size_t scrambled = m;
        m = 0;
        for (; k < end; ++k) {
            const uint8_t* p = first + k * qzts::kPacket;
            if (m < scrambled && p == in[m]) {
                if (done[m]) p = out[m];
                ++m;
            }
            route(p);
        }
    }
}

void Engine::deliver(PidState* st, const uint8_t* p) {
    bool scrambled = qzts::scrambling(p) != 0;
    // Sinks never attach or detach filters (the model serialises that), so the list is stable
    // for the whole packet.
    EngineFilter* const* local = st->filters.data();
    const size_t n = st->filters.size();
    for (size_t i = 0; i < n; ++i) {
        EngineFilter* f = local[i];
        ++f->packets;
        f->scrambled = scrambled;
        if (f->kind == Kind::Packet) sink_->on_data(*f, p, qzts::kPacket);
    }
    if (scrambled) return;  // nothing to assemble from scrambled payload
    if (st->sections) {
        uint64_t before = st->sec.dropped();
        st->sec.feed(p, [&](const uint8_t* sec, size_t len) {
            int crc = -1;  // unknown until a filter asks
            for (size_t i = 0; i < n; ++i) {
                EngineFilter* f = local[i];
                if (f->kind != Kind::Section || f->done) continue;
                if (!pattern_matches(f->pattern, sec, len)) continue;
                if (f->crc_mode) {
                    if (crc < 0) crc = qzts::section_crc_ok(sec, len) ? 1 : 0;
                    if (!crc) {
                        ++f->crc_errors;
                        if (f->crc_mode == 1) continue;
                    }
                }
                if (f->one_shot) f->done = true;
                sink_->on_data(*f, sec, len);
            }
        });
        if (st->sec.dropped() != before)
            for (size_t i = 0; i < n; ++i)
                if (local[i]->kind == Kind::Section) ++local[i]->cc_errors;
    }
    if (st->pes) {
        st->pes_asm.feed(p, [&](const uint8_t* pes, size_t len) {
            for (size_t i = 0; i < n; ++i) {
                EngineFilter* f = local[i];
                if (f->kind == Kind::Section || f->kind == Kind::Packet) continue;
                sink_->on_data(*f, pes, len);
            }
        });
    }
}

// Packets found in d[0..n): returns where the unprocessed tail starts (a possible packet start
// that the bytes so far cannot complete or confirm). A sync byte counts when the next packet's
// sync byte follows it; the last one of the buffer is taken unconfirmed only while in sync.
size_t Engine::scan(const uint8_t* d, size_t n) {
    size_t i = 0;
    while (i < n) {
        // In sync, the common case: each packet confirmed by the next one's sync byte.
        if (!lost_) {
            for (;;) {
                // Packets confirmed, each by the sync byte of the one after (the first checked
                // on its own, the others as the one after the last).
                size_t run = 0, room = (n - i) / qzts::kPacket;
                if (room >= 2 && d[i] == qzts::kSync) {
                    size_t most = std::min(kRun, room - 1);
                    while (run < most && d[i + (run + 1) * qzts::kPacket] == qzts::kSync) ++run;
                }
                if (!run) break;
                packets(d + i, run);
                i += run * qzts::kPacket;
            }
            if (i >= n) break;
        }
        if (d[i] != qzts::kSync) {
            if (!lost_) ++sync_losses_;
            lost_ = true;
            const void* next = std::memchr(d + i, qzts::kSync, n - i);
            if (!next) return n;
            i = static_cast<size_t>(static_cast<const uint8_t*>(next) - d);
            continue;
        }
        if (n - i < qzts::kPacket) return i;
        if (n - i > qzts::kPacket) {
            if (d[i + qzts::kPacket] != qzts::kSync) {
                if (!lost_) ++sync_losses_;
                lost_ = true;
                ++i;
                continue;
            }
        } else if (lost_) {
            return i;  // wait for the next packet to confirm this one
        }
        lost_ = false;
        packet(d + i);
        i += qzts::kPacket;
    }
    return n;
}

void Engine::feed(const uint8_t* data, size_t len) {
    size_t i = 0;
    if (!carry_.empty()) {
        // Join the tail of the last feed with enough new bytes to finish and confirm it.
        size_t old = carry_.size();
        size_t take = std::min(len, 2 * qzts::kPacket);
        carry_.insert(carry_.end(), data, data + take);
        size_t stop = scan(carry_.data(), carry_.size());
        if (stop < old) {  // still short of a packet: only when the data ran out
            carry_.erase(carry_.begin(), carry_.begin() + static_cast<long>(stop));
            return;
        }
        carry_.clear();
        i = stop - old;
    }
    size_t stop = scan(data + i, len - i);
    carry_.assign(data + i + stop, data + len);
}

}  // namespace qzdmx
