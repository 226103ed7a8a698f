// The flash environment image: CRC and "name=value" entries.
#include "flash_env.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace qzmodel::flashenv {

namespace {
// The table is filled once, on the first call, and is read-only afterwards. Entry i is the CRC
// register left after byte i has been shifted out bit by bit, low bit first. For i = 128, seven
// shifts bring the 1 down to bit 0 and the eighth replaces it with 0xEDB88320.
const std::array<uint32_t, 256>& crc_table() {
    static const std::array<uint32_t, 256> t = [] {
        std::array<uint32_t, 256> r{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            r[i] = c;
        }
        return r;
    }();
    return t;
}
constexpr size_t kCrcBytes = 4;
}  // namespace

// The register starts as all ones, so leading zero bytes change the result. With n = 0 the two
// inversions cancel and the result is 0.
uint32_t crc32(const uint8_t* data, size_t n) {
    const uint32_t* t = crc_table().data();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) c = t[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

bool crc_ok(const uint8_t* img, size_t n) {
    if (n < kCrcBytes) return false;
    // Shifting bytes together makes the value independent of the host's byte order: 78 56 34 12
    // reads as 0x12345678.
    uint32_t stored = uint32_t(img[0]) | uint32_t(img[1]) << 8 | uint32_t(img[2]) << 16 | uint32_t(img[3]) << 24;
    return stored == crc32(img + kCrcBytes, n - kCrcBytes);
}

Vars parse(const uint8_t* img, size_t n) {
    Vars out;
    size_t pos = kCrcBytes;
    // With n of 4 or less the loop is not entered, so n - pos cannot wrap. The CRC is not
    // consulted here; that is crc_ok's job.
    while (pos < n && img[pos] != 0) {
        const void* z = std::memchr(img + pos, 0, n - pos);
        if (!z) break;  // no terminator before the end
        size_t end = static_cast<size_t>(static_cast<const uint8_t*>(z) - img);
        std::string_view entry(reinterpret_cast<const char*>(img + pos), end - pos);
        size_t eq = entry.find('=');
        // The split is at the first '=', so "a=b=c" gives the name "a" and the value "b=c". An
        // entry with an empty name, such as "=x", is dropped.
        if (eq != std::string_view::npos && eq > 0)
            out.emplace_back(std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1)));
        pos = end + 1;
    }
    return out;
}

bool build(uint8_t* img, size_t n, const Vars& vars) {
    if (n < kCrcBytes + 2) return false;
    // For "a=1" and "b=" the need is 4 + 3 + 1 = 8 bytes.
    size_t need = 1;  // the closing NUL
    for (const auto& [k, v] : vars) need += k.size() + 1 + v.size() + 1;
    if (vars.empty()) need = 2;
    if (need > n - kCrcBytes) return false;
    // This wipes older text and also supplies each terminator, which the loop below merely steps
    // over. It must come after the size checks, which promise an untouched image on failure.
    std::memset(img + kCrcBytes, 0, n - kCrcBytes);
    size_t pos = kCrcBytes;
    for (const auto& [k, v] : vars) {
        std::memcpy(img + pos, k.data(), k.size());
        pos += k.size();
        img[pos++] = '=';
        std::memcpy(img + pos, v.data(), v.size());
        pos += v.size() + 1;
    }
    // The CRC covers the zero padding too, so it is computed last and depends on n.
    uint32_t c = crc32(img + kCrcBytes, n - kCrcBytes);
    for (size_t i = 0; i < kCrcBytes; ++i) img[i] = static_cast<uint8_t>(c >> (8 * i));
    return true;
}

bool set(uint8_t* img, size_t n, std::string_view name, std::string_view value) {
    if (name.empty() || name.find('=') != std::string_view::npos || name.find('\0') != std::string_view::npos ||
        value.find('\0') != std::string_view::npos)
        return false;
    Vars vars = parse(img, n);
    bool found = false;
    for (auto it = vars.begin(); it != vars.end();) {
        if (it->first != name) {
            ++it;
            continue;
        }
        // The first match takes the new value in place and later duplicates go: setting a to 9 in
        // a=1, b=2, a=3 leaves a=9, b=2. An empty value removes every match.
        if (found || value.empty()) {
            it = vars.erase(it);
            continue;
        }
        it->second = std::string(value);
        found = true;
        ++it;
    }
    if (!found && !value.empty()) vars.emplace_back(std::string(name), std::string(value));
    return build(img, n, vars);
}

bool find(const uint8_t* img, size_t n, std::string_view name, std::string* value) {
    for (auto& [k, v] : parse(img, n))
        if (k == name) {
            *value = std::move(v);
            return true;
        }
    return false;
}

Vars merge(const Vars& current, const Vars& base, const Vars& mine) {
    auto value_in = [](const Vars& vars, const std::string& name) -> const std::string* {
        for (const auto& [k, v] : vars)
            if (k == name) return &v;
        return nullptr;
    };
    Vars out = current;
    auto named = [](const std::string& name) { return [&name](const auto& e) { return e.first == name; }; };
    // With base a=1, b=2, mine a=5 and current a=1, b=3, c=4, this drops b, although the other
    // writer changed it, and the next loop yields a=5, c=4.
    for (const auto& b : base)
        if (!value_in(mine, b.first)) out.erase(std::remove_if(out.begin(), out.end(), named(b.first)), out.end());
    for (const auto& m : mine) {
        const std::string* was = value_in(base, m.first);
        if (was && *was == m.second) continue;  // not this writer's edit
        auto it = std::find_if(out.begin(), out.end(), named(m.first));
        if (it != out.end())
            it->second = m.second;
        else
            out.push_back(m);
    }
    return out;
}

}  // namespace qzmodel::flashenv
