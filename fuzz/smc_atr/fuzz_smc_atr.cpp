// Feeds the ATR parser the input as an ATR of exactly its length (at most 33 bytes read) and
// checks that what it reports stays inside those bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "board/qz_demo_smc_atr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t n = size > QZ_DEMO_SMC_ATR_MAX ? QZ_DEMO_SMC_ATR_MAX : size;
    std::vector<QZ_U8> atr(data, data + n);  // exactly the bytes: ASan sees any overread
    QZ_DEMO_SMC_AtrInfo_t info;
    QZ_DEMO_SMC_ParseAtrBytes(atr.data(), static_cast<QZ_U8>(n), &info);
    if (info.u8HistOffset + info.u8HistLen > n) __builtin_trap();
    (void)QZ_DEMO_SMC_TimingOf(&info);
    return 0;
}
