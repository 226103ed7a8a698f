/*
 * Turns a plain text description of teletext pages into transmission packets, and picks packets
 * back out of raw bytes. parse_description builds the page list, which encode turns into one
 * header packet per page followed by its rows in ascending order. Addresses and header control
 * digits are Hamming 8/4 coded and text carries odd parity. read_packets uses the same Hamming
 * table in reverse to drop packets with an unreadable address. No state is kept between calls.
 */
#include "ttx.h"

#include <cstdlib>

namespace qzmodel::ttx {

namespace {
constexpr uint8_t kHam[16] = {0x15, 0x02, 0x49, 0x5E, 0x64, 0x73, 0x38, 0x2F,
                              0xD0, 0xC7, 0x8C, 0x9B, 0xA1, 0xB6, 0xFD, 0xEA};

// Writes exactly n bytes: short text is padded with spaces and long text is cut. Bytes of 0x80 and
// up become spaces whether char is signed or not, so a two-byte UTF-8 letter takes two columns.
void text_bytes(const std::string& s, size_t n, uint8_t* out) {
    for (size_t i = 0; i < n; ++i) {
        char c = i < s.size() ? s[i] : ' ';
        if (c < 0x20 || c > 0x7E) c = ' ';
        out[i] = odd_parity(static_cast<uint8_t>(c));
    }
}

// The five row bits straddle both bytes: magazine 1, row 23 gives the nibbles 9 (1 | 1 << 3) and
// 11 (23 >> 1).
void address(uint32_t magazine, uint32_t row, uint8_t* out) {
    out[0] = hamming84(static_cast<uint8_t>((magazine & 7) | ((row & 1) << 3)));
    out[1] = hamming84(static_cast<uint8_t>((row >> 1) & 0xF));
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}
}  // namespace

uint8_t hamming84(uint8_t nibble) { return kHam[nibble & 0xF]; }

// Code words differ in at least four bits, so one flipped bit still has a single nearest word
// (0x14 gives 0), while two flipped bits give -1.
int unhamming84(uint8_t byte) {
    int best = -1, best_dist = 9;
    for (int d = 0; d < 16; ++d) {
        int dist = __builtin_popcount(static_cast<unsigned>(kHam[d] ^ byte));
        if (dist < best_dist) {
            best_dist = dist;
            best = d;
        }
    }
    return best_dist <= 1 ? best : -1;
}

uint8_t odd_parity(uint8_t c) {
    c &= 0x7F;
    // 'A' (0x41) has two bits set and becomes 0xC1; 'C' (0x43) has three and stays.
    return (__builtin_popcount(c) & 1) ? c : static_cast<uint8_t>(c | 0x80);
}

// Stops at the first bad line; `pages` then still holds what was read before it, so use it only
// after true.
bool parse_description(std::string_view text, std::vector<Page>* pages, std::string* error) {
    pages->clear();
    size_t line_no = 0;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = trim(text.substr(0, nl));
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        ++line_no;
        if (line.empty() || line.front() == '#') continue;
        size_t sp = line.find(' ');
        std::string_view key = line.substr(0, sp);
        std::string_view rest = sp == std::string_view::npos ? std::string_view() : trim(line.substr(sp + 1));
        auto fail = [&](const char* what) {
            *error = "line " + std::to_string(line_no) + ": " + what;
            return false;
        };
        if (key == "page") {
            std::string num(rest);
            char* end = nullptr;
            unsigned long n = std::strtoul(num.c_str(), &end, 16);
            // The digits are hexadecimal, so 1AB is accepted, but 1FF is refused.
            if (num.empty() || *end || n < 0x100 || n > 0x8FF || (n & 0xFF) == 0xFF) return fail("bad page number");
            Page p;
            p.number = static_cast<uint32_t>(n);
            pages->push_back(p);
        } else if (key == "header" || key == "row") {
            if (pages->empty()) return fail("no page yet");
            if (key == "header") {
                pages->back().header = std::string(rest.substr(0, 32));
                continue;
            }
            size_t sp2 = rest.find(' ');
            std::string num(rest.substr(0, sp2));
            char* end = nullptr;
            unsigned long r = std::strtoul(num.c_str(), &end, 10);
            if (num.empty() || *end || r < 1 || r > 23) return fail("bad row number");
            auto& rows = pages->back().rows;
            // Rows skipped in the description stay empty strings, which encode sends as blank
            // rows.
            if (rows.size() < r) rows.resize(r);
            // Only one space after the number is dropped; further ones indent the text.
            rows[r - 1] = sp2 == std::string_view::npos ? std::string() : std::string(rest.substr(sp2 + 1, 40));
        } else {
            return fail("unknown key");
        }
    }
    if (pages->empty()) {
        *error = "no page";
        return false;
    }
    return true;
}

std::vector<Packet> encode(const std::vector<Page>& pages) {
    std::vector<Packet> out;
    for (const auto& p : pages) {
        uint32_t mag = (p.number >> 8) & 7;  // magazine 8 is sent as 0
        Packet h{};
        address(mag, 0, h.data());
        // Units go before tens: page 0x123 sends 3, then 2, with the 1 in the address.
        h[2] = hamming84(p.number & 0xF);
        h[3] = hamming84((p.number >> 4) & 0xF);
        h[4] = hamming84(0);          // sub-code S1
        h[5] = hamming84(0x8);        // S2 and C4: erase page
        h[6] = hamming84(0);          // S3
        h[7] = hamming84(0);          // S4, C5, C6
        h[8] = hamming84(0);          // C7 to C10
        h[9] = hamming84(0);          // C11 to C14: English
        text_bytes(p.header, 32, h.data() + 10);
        out.push_back(h);
        for (size_t r = 0; r < p.rows.size(); ++r) {
            Packet row{};
            address(mag, static_cast<uint32_t>(r + 1), row.data());
            text_bytes(p.rows[r], 40, row.data() + 2);
            out.push_back(row);
        }
    }
    return out;
}

std::vector<Packet> read_packets(const uint8_t* data, size_t size) {
    std::vector<Packet> out;
    if (!data) return out;
    // Steps by whole packets without searching for alignment; a short tail is ignored.
    for (size_t off = 0; off + kPacketBytes <= size; off += kPacketBytes) {
        if (unhamming84(data[off]) < 0 || unhamming84(data[off + 1]) < 0) continue;
        Packet p;
        for (size_t i = 0; i < kPacketBytes; ++i) p[i] = data[off + i];
        out.push_back(p);
    }
    return out;
}

}  // namespace qzmodel::ttx
