// Board-driven values that change over time: steps at moments (ms) after a start, played
// again every repeat_ms when that is not 0. The GPIO input pads and the external-input
// signal status both follow one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "qzsim/qzsim.h"

namespace qzmodel {

template <class V>
using Timeline = std::vector<std::pair<uint64_t, V>>;  // (at_ms, value), sorted by at_ms

// The value `t` ms after the start; `before` until the first step.
template <class V>
V timeline_at(const Timeline<V>& tl, uint64_t repeat_ms, uint64_t t, V before) {
    if (repeat_ms) t %= repeat_ms;
    V v = before;
    for (const auto& [at, step] : tl) {
        if (at > t) break;
        v = step;
    }
    return v;
}

// How long after `t` the value may next change: the next step, or with a repeat the start of
// the next pass (where the value goes back to its `before`); UINT64_MAX when nothing comes.
template <class V>
uint64_t timeline_next(const Timeline<V>& tl, uint64_t repeat_ms, uint64_t t) {
    if (tl.empty()) return UINT64_MAX;
    const uint64_t in = repeat_ms ? t % repeat_ms : t;
    for (const auto& step : tl) {
        if (repeat_ms && step.first >= repeat_ms) break;  // never reached within a pass
        if (step.first > in) return step.first - in;
    }
    return repeat_ms ? repeat_ms - in : UINT64_MAX;
}

// Appends the steps of a board "timeline" array (each with "at_ms"; `value` reads the rest)
// and sorts them, keeping the board's order among steps at the same moment.
template <class V, class Read>
void timeline_load(Timeline<V>& tl, const nlohmann::json& steps, Read value) {
    for (const auto& e : steps) tl.emplace_back(e.at("at_ms").template get<uint64_t>(), value(e));
    std::stable_sort(tl.begin(), tl.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

// The value of a timeline of bools `t` ms after its start (`before` until the first step),
// and the moment since which it has held true without a break (0: from the start on).
inline bool timeline_held(const Timeline<bool>& tl, uint64_t t, bool before, uint64_t* since) {
    bool v = before;
    *since = 0;
    for (const auto& [at, step] : tl) {
        if (at > t) break;
        if (step && !v) *since = at;
        v = step;
    }
    return v;
}

}  // namespace qzmodel
