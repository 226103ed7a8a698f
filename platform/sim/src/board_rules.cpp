// What board.json values may hold beyond their type: the ranges of number keys, the forms of
// string keys, the shape of the elements of arrays whose default is empty, and the rules across
// keys. A path names a key
// as the error messages do; "*" stands for any one step (an array index or a free-form key).
#include <cstdint>
#include <cstdio>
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
    // A video decoder's elementary-stream buffer, in bytes.
    {"/video/es_buffer_size", 4096, 64u << 20},
    {"/rm/preempt_after_ms", -1, kI32Max},
    {"/extin/inputs/*/open_error", 0, 10},  // a result code
    {"/cec/inject/*/frame/*", 0, 0xFF},
    {"/iic/devices/*/fill", 0, 0xFF},
    {"/iic/devices/*/registers/*/data/*", 0, 0xFF},
    {"/atv/ttx_lines/*", 0, 0xFFFF},
    {"/atv/vif_factory/*", 0, 0xFF},  // the factory records' bytes
    {"/atv/vd_factory/*", 0, 0xFF},
    {"/extin/inputs/*/ttx_lines/*", 0, 0xFFFF},
    // What a front end reports: percentages, and the SNR in tenths of a dB.
    {"/tuner/channels/*/quality", 0, 100},
    {"/tuner/channels/*/strength", 0, 100},
    {"/tuner/channels/*/snr", 0, 1000},
    // A card's information field size (ISO/IEC 7816-3) and the reader's two slots.
    {"/smc/slots/*/ifsc", 1, 254},
    {"/smc/slots/*/slot", 0, 1},
    // The CEC bus: a receive FIFO of at most 255 frames, 4-bit logical addresses, the device
    // types, power states and 24-bit vendor ids of the CEC messages.
    {"/cec/rx_fifo_size", 1, 255},
    {"/cec/peers/*/logical", 0, 15},
    {"/cec/peers/*/device_type", 0, 7},
    {"/cec/peers/*/power_status", 0, 3},
    {"/cec/peers/*/vendor_id", 0, 0xFFFFFF},
    // GPIO pins are numbered within a byte; a level is 0 or 1.
    {"/gpio/inputs/*/pin", 0, 255},
    {"/gpio/inputs/*/level", 0, 1},
    {"/gpio/inputs/*/timeline/*/level", 0, 1},
};

struct NumberRange {
    const char* path;
    double min, max;
};
// Keys of real numbers, with their physical range.
const NumberRange kNumberRanges[] = {
    {"/tuner/channels/*/ber", 0.0, 1.0},  // a bit error ratio
    {"/atv/step_khz", 1.0, 1000.0},       // a tuning step
};

// The forms a string key may take.
enum class Form {
    HexBytes,    // hex bytes, two digits each, separated by spaces
    HexDigits,   // hex digits, no spaces
    OneOf,       // one of the names in `values`, separated by '|'
    CecPhysical, // four numbers 0 to 15 joined by dots
    Printable,   // printable ASCII
    Identifier,  // letters, digits and '_'
    Path,        // no control characters
};
struct StringRule {
    const char* path;
    Form form;
    size_t min, max;     // bytes for HexBytes and HexDigits' digits, else characters
    const char* values;  // OneOf: the names; HexBytes: the first byte's values, or null
    const char* what;    // the form, as the message tells it
};
const StringRule kStringRules[] = {
    {"/smc/slots/*/atr", Form::HexBytes, 2, 33, "3B|3F",
     "an answer to reset: 2 to 33 hex bytes such as \"3B 7A 13\", the first 3B or 3F"},
    {"/smc/slots/*/apdus/*/command", Form::HexBytes, 4, 261, nullptr, "a command APDU: 4 to 261 hex bytes"},
    {"/smc/slots/*/apdus/*/reply", Form::HexBytes, 2, 258, nullptr,
     "a reply APDU: 2 to 258 hex bytes, the status word last"},
    {"/smc/slots/*/edc", Form::OneOf, 0, 0, "lrc|crc", "the error detection code: \"lrc\" or \"crc\""},
    {"/pvr/key", Form::HexDigits, 32, 32, nullptr, "an AES-128 key: 32 hex digits"},
    {"/cec/peers/*/physical", Form::CecPhysical, 7, 11, nullptr,
     "a physical address: four numbers 0 to 15 joined by dots, such as \"1.0.0.0\""},
    {"/cec/peers/*/osd_name", Form::Printable, 1, 14, nullptr, "an OSD name: 1 to 14 printable ASCII characters"},
    {"/extin/inputs/*/edid/name", Form::Printable, 0, 13, nullptr,
     "a monitor name: at most 13 printable ASCII characters"},
    {"/extin/inputs/*/type", Form::OneOf, 0, 0, "ypbpr|vga|hdmi|cvbs|svideo|scart",
     "an input type: ypbpr, vga, hdmi, cvbs, svideo or scart"},
    {"/gpio/inputs/*/from", Form::OneOf, 0, 0, "init|interrupt",
     "a start of the input's timeline: \"init\" or \"interrupt\""},
    {"/tuner/channels/*/standard", Form::OneOf, 0, 0, "DVBT|DVBC|DVBS|DTMB|ATSC|PAL|SEC|NTSC|ISDBC|DVBT2|ISDBT|ISDBS",
     "a standard: DVBT, DVBC, DVBS, DTMB, ATSC, PAL, SEC, NTSC, ISDBC, DVBT2, ISDBT or ISDBS"},
    {"/memory/*/name", Form::Identifier, 1, 63, nullptr, "an area name: 1 to 63 letters, digits or '_'"},
    {"/dfb/input/*/name", Form::Printable, 1, 31, nullptr, "a device name: 1 to 31 printable ASCII characters"},
    {"/flash/env_defaults/*", Form::Path, 0, 255, nullptr,
     "an environment value: at most 255 characters, no control characters"},
    {"/tuner/channels/*/stream", Form::Path, 0, 4095, nullptr, "a path: at most 4095 bytes, no control characters"},
    {"/atv/channels/*/teletext", Form::Path, 0, 4095, nullptr, "a path: at most 4095 bytes, no control characters"},
    {"/extin/inputs/*/teletext", Form::Path, 0, 4095, nullptr, "a path: at most 4095 bytes, no control characters"},
    {"/ci/slots/*/cis", Form::Path, 0, 4095, nullptr, "a path: at most 4095 bytes, no control characters"},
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

int hex_digit(char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

bool one_of(std::string_view names, std::string_view v) {
    while (!names.empty()) {
        const size_t bar = names.find('|');
        if (names.substr(0, bar) == v) return true;
        names.remove_prefix(bar == std::string_view::npos ? names.size() : bar + 1);
    }
    return false;
}

bool form_ok(const StringRule& r, const std::string& v) {
    switch (r.form) {
        case Form::HexBytes: {
            size_t n = 0;
            int first = -1;
            for (size_t i = 0; i < v.size();) {
                if (v[i] == ' ') {
                    ++i;
                    continue;
                }
                // Two digits, then a space or the end.
                if (i + 1 >= v.size() || hex_digit(v[i]) < 0 || hex_digit(v[i + 1]) < 0) return false;
                if (i + 2 < v.size() && v[i + 2] != ' ') return false;
                if (n++ == 0) first = hex_digit(v[i]) * 16 + hex_digit(v[i + 1]);
                i += 2;
            }
            if (n < r.min || n > r.max) return false;
            if (!r.values) return true;
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", first);
            return one_of(r.values, hex);
        }
        case Form::HexDigits:
            for (char c : v)
                if (hex_digit(c) < 0) return false;
            return v.size() >= r.min && v.size() <= r.max;
        case Form::OneOf: return one_of(r.values, v);
        case Form::CecPhysical: {
            int parts = 0;
            size_t i = 0;
            while (parts < 4) {
                unsigned n = 0, digits = 0;
                while (i < v.size() && v[i] >= '0' && v[i] <= '9' && digits < 3) n = n * 10 + unsigned(v[i++] - '0'), ++digits;
                if (!digits || n > 15) return false;
                if (++parts < 4 && (i >= v.size() || v[i++] != '.')) return false;
            }
            return i == v.size();
        }
        case Form::Printable:
        case Form::Identifier:
        case Form::Path:
            if (v.size() < r.min || v.size() > r.max) return false;
            for (unsigned char c : v) {
                const bool ok = r.form == Form::Path         ? c >= 0x20 && c != 0x7F
                                : r.form == Form::Printable ? c >= 0x20 && c < 0x7F
                                                            : (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                                                                  (c >= 'a' && c <= 'z') || c == '_';
                if (!ok) return false;
            }
            return true;
    }
    return false;
}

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
    // The parser keeps every non-negative number as unsigned: both ends are checked either way.
    bool ok;
    if (user.is_number_unsigned()) {
        const uint64_t v = user.get<uint64_t>();
        ok = v <= max && (min <= 0 || v >= static_cast<uint64_t>(min));
    } else {
        const int64_t v = user.get<int64_t>();
        ok = v >= min && (v < 0 || static_cast<uint64_t>(v) <= max);
    }
    if (ok) return true;
    if (error)
        *error = "board.json: \"" + path + "\": " + user.dump() + " is out of range (" + std::to_string(min) +
                 " to " + std::to_string(max) + ")";
    return false;
}

bool board_number_in_range(const std::string& path, const json& user, std::string* error) {
    for (const NumberRange& r : kNumberRanges) {
        if (!path_matches(r.path, path)) continue;
        const double v = user.get<double>();
        if (v >= r.min && v <= r.max) return true;
        if (error) {
            char range[64];
            std::snprintf(range, sizeof range, "%g to %g", r.min, r.max);
            *error = "board.json: \"" + path + "\": " + user.dump() + " is out of range (" + range + ")";
        }
        return false;
    }
    return true;
}

bool board_string_in_form(const std::string& path, const json& user, std::string* error) {
    for (const StringRule& r : kStringRules) {
        if (!path_matches(r.path, path)) continue;
        if (form_ok(r, user.get<std::string>())) return true;
        if (error) {
            std::string shown = user.dump(-1, ' ', true, json::error_handler_t::replace);
            if (shown.size() > 80) shown = shown.substr(0, 76) + "...\"";
            *error = "board.json: \"" + path + "\": " + shown + " is not " + r.what;
        }
        return false;
    }
    return true;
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
    // The names of the default environment's variables: what SetEnvVar would take.
    auto f = board.find("flash");
    if (f != board.end() && f->is_object()) {
        auto e = f->find("env_defaults");
        if (e != f->end() && e->is_object())
            for (auto it = e->begin(); it != e->end(); ++it) {
                const std::string& k = it.key();
                if (k == "*") continue;
                if (!k.empty() && k.find('=') == std::string::npos && k.find('\0') == std::string::npos &&
                    k.size() <= 255)
                    continue;
                if (error)
                    *error = "board.json: \"/flash/env_defaults/" + k +
                             "\": a variable name is 1 to 255 characters, with no '=' in it";
                return false;
            }
    }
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
