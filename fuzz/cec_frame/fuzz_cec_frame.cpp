// A received CEC frame of any bytes through the frame check, the descriptor copy and the
// descriptor decode, as the receive processing runs them.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "inputs/qz_demo_cec.h"

namespace {
struct Frame {
    const uint8_t* bytes;
    size_t len;
};
bool fits(void* ctx, QZ_U32 type, QZ_U8 len) {
    const Frame* f = static_cast<const Frame*>(ctx);
    return QzCecRawFits(f->bytes, f->len, type, len);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 16) return 0;
    QZ_CEC_MsgInfo_t m;
    std::memset(&m, 0, sizeof m);
    m.enHeader = data[0] >> 4;
    m.enOpcode = size > 1 ? data[1] : 0;
    for (size_t i = 2; i < size; ++i) m.au8Operand[i - 2] = data[i];
    m.u8MsgLen = static_cast<QZ_U8>(size);
    Frame f{data, size};
    const char* text = nullptr;
    (void)QzCecOpcodeName(m.enOpcode);
    if (QzCecCheckFrame(&m, fits, &f, &text) && m.enOpcode == 0xA3) {
        QZ_U8 buf[12];
        const size_t n = QzCecCopySads(&m, buf);
        QZ_AOUT_HdmiArcCapability_t caps[4];
        QZ_U32 count = 0;
        QzCecSadsToArc(buf, n, caps, &count);
        if (count > 4) __builtin_trap();
    }
    // The raw length, whatever the frame check said, never reaches past the buffer.
    m.u8MsgLen = data[size - 1];
    QZ_U8 buf[12];
    QzCecCopySads(&m, buf);
    return 0;
}
