// The simulated input devices' plan, read from the board for the DirectFB input driver.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "qzsim/qzsim.h"
#include "sim_input.h"

namespace {

// Turns the board's dfb.input list into the plain C values the input driver asks for: how many
// devices there are, what each one is and which keys it sends. Each call reads the board afresh
// through this accessor and keeps no state. Lookups throw on a missing or mistyped entry, and the
// callers turn that into 0, so no exception crosses into the C driver.
const nlohmann::json& devices() { return qzsim::board().at("dfb").at("input"); }

}  // namespace

extern "C" {

int qz_sim_input_count(void) {
    try {
        return static_cast<int>(devices().size());
    } catch (const std::exception&) {
        return 0;
    }
}

// A negative n becomes a huge index, which `at` refuses like one past the end.
int qz_sim_input_device(int n, char* name, unsigned int len, int* remote) {
    try {
        const auto& d = devices().at(static_cast<size_t>(n));
        std::snprintf(name, len, "%s", d.at("name").get<std::string>().c_str());
        *remote = d.at("remote").get<bool>() ? 1 : 0;
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

int qz_sim_input_keys(int n, qz_sim_key_t* out, int max) {
    std::vector<qz_sim_key_t> keys;
    try {
        for (const auto& k : devices().at(static_cast<size_t>(n)).at("keys"))
            keys.push_back({k.at("at_ms").get<unsigned int>(), k.at("press").get<bool>() ? 1 : 0,
                            k.at("symbol").get<unsigned int>(), k.at("id").get<unsigned int>(), k.at("code").get<int>()});
    } catch (const std::exception&) {
        return 0;
    }
    // Sorted before the cut to `max`, so the earliest events are kept. Events of one moment stay
    // in board order: a press and release both at 50 ms are not swapped.
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.at_ms < b.at_ms; });
    const int got = std::min(static_cast<int>(keys.size()), max);
    std::copy(keys.begin(), keys.begin() + got, out);
    return got;
}

}  // extern "C"
