// Feeds the CIS parser the input as a CIS of exactly its length (at most 64 KiB - 1) and checks
// that the texts it reports are terminated inside their fields.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "qz_pcmcia.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t n = size > 0xFFFF ? 0xFFFF : size;
    std::vector<QZ_U8> cis(data, data + n);  // exactly the bytes: ASan sees any overread
    QZ_PCMCIA_Info_t info;
    QZ_PCMCIA_ParseCis(cis.data(), static_cast<QZ_U16>(n), &info);
    if (!std::memchr(info.pszManufacturer, 0, sizeof info.pszManufacturer) ||
        !std::memchr(info.pszProduct, 0, sizeof info.pszProduct))
        __builtin_trap();
    return 0;
}
