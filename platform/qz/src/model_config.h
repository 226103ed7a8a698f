// Reading the board description with a fallback, for values a model can do without.
#pragma once

#include <cstdint>
#include <string>

#include <qzsim/qzsim.h>

namespace qzmodel {

inline uint32_t cfg_u32(const std::string& pointer, uint32_t fallback) {
    try {
        const auto& b = qzsim::board();
        auto p = nlohmann::json::json_pointer(pointer);
        if (b.contains(p) && b.at(p).is_number_unsigned()) return b.at(p).get<uint32_t>();
    } catch (const std::exception&) {
    }
    return fallback;
}

}  // namespace qzmodel
