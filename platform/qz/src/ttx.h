// Teletext packets (42 bytes: the magazine and row address in Hamming 8/4, then the header's
// page address and control bits in Hamming 8/4 and text, or 40 text bytes, in odd parity).
// Pure functions: the generator writes packet files from a page description, the front-end
// model reads them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qzmodel::ttx {

constexpr size_t kPacketBytes = 42;
using Packet = std::array<uint8_t, kPacketBytes>;

uint8_t hamming84(uint8_t nibble);
// -1 for a byte with two or more bit errors.
int unhamming84(uint8_t byte);
uint8_t odd_parity(uint8_t c);

struct Page {
    uint32_t number = 0x100;           // magazine and page, hexadecimal 100 to 8FF
    std::vector<std::string> rows;     // rows 1 to 23, at most 40 characters each
    std::string header = "QZ TELETEXT";  // the header's 32 characters of text
};

// "page 100" starts a page, "header TEXT" sets its header, "row N TEXT" a row; "#" lines
// are comments. false with *error naming the line for anything else.
bool parse_description(std::string_view text, std::vector<Page>* pages, std::string* error);
std::vector<Packet> encode(const std::vector<Page>& pages);

// The packets of a packet file: whole 42-byte records whose address decodes; a truncated
// tail and garbled records are dropped.
std::vector<Packet> read_packets(const uint8_t* data, size_t size);
// A packet file holds at most one service's worth of packets: every page of the eight
// magazines with every row, several times over.
constexpr size_t kMaxFilePackets = 65536;
// The packets of the regular file at `path` (read_packets of its bytes, ttx_file.cpp); false
// with *error naming the path when it is no regular file or holds more than kMaxFilePackets.
bool read_packet_file(const std::string& path, std::vector<Packet>* out, std::string* error);

}  // namespace qzmodel::ttx
