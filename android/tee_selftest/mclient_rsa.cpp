// RSA-2048 signature check by the trusted application.
#include <cstdlib>
#include <cstring>

#include "mclient_common.h"
#include "mclient_debug.h"
#include "tee_device_vectors.h"

int8_t doRSA2048Auth() {
    constexpr uint32_t BLOCK = 304;
    auto* block = static_cast<uint8_t*>(std::calloc(1, BLOCK));
    if (!block) {
        CA_ERROR("malloc fail");
        return -1;
    }
    // The block is a 16-byte header of four words, then the 32-byte hash at offset 16 and the
    // 256-byte signature at offset 48, which ends exactly at 304.
    put_le32(block + 0, 0);
    put_le32(block + 4, 32);
    put_le32(block + 8, 32);
    put_le32(block + 12, 256);
    std::memcpy(block + 16, u8Hash, 32);
    std::memcpy(block + 48, u8Signature, 256);
    uint32_t session = 0;
    if (TEEC_OpenSession(&session, TA_NAME) != 1) {
        std::free(block);
        CA_ERROR("Open session fail");
        return -1;
    }
    // No output buffer is passed, so the verdict on the signature comes solely from the return
    // value.
    int r = _send_command(session, block, BLOCK, nullptr, 0, CMD_RSA2048);
    TEEC_CloseSession(session);
    std::free(block);
    return r == 0 ? 0 : -1;
}
