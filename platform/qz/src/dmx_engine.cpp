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
    partial_len_ = 0;
    for (auto& st : pids_)
        if (st) {
            st->sec.reset();
            st->pes_asm.reset();
        }
}

void Engine::packet(const uint8_t* p) {
    uint16_t id = qzts::pid(p);
    uint64_t v;
    if ((p[3] & 0x20) && qzts::pcr(p, &v)) sink_->on_pcr(id, v);
    PidState* st = pids_[id].get();
    if (!st || st->filters.empty()) return;
    bool scrambled = qzts::scrambling(p) != 0;
    // Copy: a callback of the sink must not see the list change under it.
    EngineFilter* local[64];
    size_t n = std::min<size_t>(st->filters.size(), 64);
    std::copy_n(st->filters.begin(), n, local);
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

void Engine::feed(const uint8_t* data, size_t len) {
    size_t i = 0;
    if (partial_len_) {
        size_t need = qzts::kPacket - partial_len_;
        size_t take = std::min(need, len);
        std::memcpy(partial_ + partial_len_, data, take);
        partial_len_ += take;
        i = take;
        if (partial_len_ < qzts::kPacket) return;
        packet(partial_);
        partial_len_ = 0;
    }
    bool lost = false;
    while (i < len) {
        if (data[i] != qzts::kSync) {
            if (!lost) ++sync_losses_;
            lost = true;
            const void* next = std::memchr(data + i, qzts::kSync, len - i);
            if (!next) return;
            i = static_cast<const uint8_t*>(next) - data;
            continue;
        }
        if (len - i < qzts::kPacket) {
            partial_len_ = len - i;
            std::memcpy(partial_, data + i, partial_len_);
            return;
        }
        // After a loss, a sync byte counts only when the next packet's sync follows it.
        if (lost && len - i >= 2 * qzts::kPacket && data[i + qzts::kPacket] != qzts::kSync) {
            ++i;
            continue;
        }
        lost = false;
        packet(data + i);
        i += qzts::kPacket;
    }
}

}  // namespace qzdmx
