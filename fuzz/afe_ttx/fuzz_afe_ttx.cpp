// Reads the input as a packet file (every packet kept must be a whole one whose address
// decodes) and as a page description (whatever parses must encode).
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "ttx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);  // exactly the bytes: ASan sees any overread
    auto packets = qzmodel::ttx::read_packets(bytes.data(), bytes.size());
    if (packets.size() > size / qzmodel::ttx::kPacketBytes) __builtin_trap();
    for (const auto& p : packets)
        if (qzmodel::ttx::unhamming84(p[0]) < 0 || qzmodel::ttx::unhamming84(p[1]) < 0) __builtin_trap();
    std::vector<qzmodel::ttx::Page> pages;
    std::string error;
    if (qzmodel::ttx::parse_description(std::string_view(reinterpret_cast<const char*>(bytes.data()), size), &pages,
                                        &error))
        (void)qzmodel::ttx::encode(pages);
    return 0;
}
