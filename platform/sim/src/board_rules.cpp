// What board.json values may hold beyond their type: the ranges of integer keys, the shape of
// the elements of arrays whose default is empty, and the rules across keys. A path names a key
// as the error messages do; "*" stands for any one step (an array index or a free-form key).
#include <cstdint>
#include <limits>
#include <string_view>

#include "core_internal.h"

using nlohmann::json;

namespace qzsim::detail {

namespace {

constexpr uint64_t kU32Max = std::numeric_limits<uint32_t>::max();
constexpr int64_t kI32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kI32Max = std::numeric_limits<int32_t>::max();

struct IntRange {
    const char* path;
    int64_t min;
    uint64_t max;
};

// Keys that hold other than a 32-bit field's values. Every other integer key holds 0 to
// 4294967295 when its default is not negative, a signed 32-bit value when it is.
const IntRange kIntRanges[] = {
    {"/sys/chip_id", 0, std::numeric_limits<uint64_t>::max()},
    // Each medium is an image file of this size in state/.
    {"/flash/*/size", 0, 1ull << 30},
    {"/flash/*/erase_block", 1, 1ull << 24},
    // Each area is a part of the arena file that every process maps.
    {"/memory/*/size", 0, kArenaBytes},
    {"/rm/preempt_after_ms", -1, kI32Max},
    {"/extin/inputs/*/open_error", 0, 10},  // a result code
    {"/cec/inject/*/frame/*", 0, 0xFF},
    {"/iic/devices/*/fill", 0, 0xFF},
    {"/iic/devices/*/registers/*/data/*", 0, 0xFF},
    {"/atv/ttx_lines/*", 0, 0xFFFF},
    {"/atv/vif_factory/*", 0, 0xFF},  // the factory records' bytes
    {"/atv/vd_factory/*", 0, 0xFF},
    {"/extin/inputs/*/ttx_lines/*", 0, 0xFFFF},
};

// The element of arrays that are empty by default; other empty arrays take anything.
struct ElementShape {
    const char* path;
    const char* shape;
};
const ElementShape kElementShapes[] = {
    {"/cec/inject", R"({"at_ms": 0, "frame": []})"},
    {"/cec/inject/*/frame", "0"},
    {"/ir/keys", R"({"at_ms": 0, "key": 0})"},
    {"/atv/ttx_lines", "0"},
    {"/atv/channels/*/timeline", R"({"at_ms": 0, "signal": true})"},
    {"/extin/inputs/*/ttx_lines", "0"},
    {"/extin/inputs/*/read_cycle", "0"},
    {"/dispout/devices/*/iic_buses", "0"},
    {"/flash/*/bad_blocks", "0"},
};

bool path_matches(std::string_view pattern, std::string_view path) {
    // Most paths are of another section: told at the first letter, for every integer the board holds.
    if (pattern.size() > 1 && path.size() > 1 && pattern[1] != '*' && pattern[1] != path[1]) return false;
    while (!pattern.empty() && !path.empty()) {
        if (pattern.front() != '/' || path.front() != '/') return false;
        pattern.remove_prefix(1);
        path.remove_prefix(1);
        const size_t pe = pattern.find('/'), te = path.find('/');
        std::string_view p = pattern.substr(0, pe), t = path.substr(0, te);
        if (p != "*" && p != t) return false;
        pattern.remove_prefix(pe == std::string_view::npos ? pattern.size() : pe);
        path.remove_prefix(te == std::string_view::npos ? path.size() : te);
    }
    return pattern.empty() && path.empty();
}

}  // namespace

bool board_int_in_range(const std::string& path, const json& def, const json& user, std::string* error) {
    int64_t min = 0;
    uint64_t max = kU32Max;
    if (def.is_number_integer() && def.get<int64_t>() < 0) {
        min = kI32Min;
        max = kI32Max;
    }
    for (const IntRange& r : kIntRanges)
        if (path_matches(r.path, path)) {
            min = r.min;
            max = r.max;
            break;
        }
    const bool ok = user.is_number_unsigned() ? user.get<uint64_t>() <= max
                                              : user.get<int64_t>() >= min &&
                                                    (user.get<int64_t>() < 0 || static_cast<uint64_t>(user.get<int64_t>()) <= max);
    if (ok) return true;
    if (error)
        *error = "board.json: \"" + path + "\": " + user.dump() + " is out of range (" + std::to_string(min) +
                 " to " + std::to_string(max) + ")";
    return false;
}

const json* board_element_shape(const std::string& path) {
    static const std::vector<json>* shapes = [] {
        auto* v = new std::vector<json>;
        for (const ElementShape& e : kElementShapes) v->push_back(json::parse(e.shape));
        return v;
    }();
    for (size_t i = 0; i < std::size(kElementShapes); ++i)
        if (path_matches(kElementShapes[i].path, path)) return &(*shapes)[i];
    return nullptr;
}

bool board_check_whole(const json& board, std::string* error) {
    uint64_t need = 0;
    if (!arena_fits(board, &need)) {
        if (error)
            *error = "board.json: \"/memory\": the areas need " + std::to_string(need) + " bytes, more than the " +
                     std::to_string(kArenaBytes) + " the arena maps";
        return false;
    }
    return true;
}

}  // namespace qzsim::detail
