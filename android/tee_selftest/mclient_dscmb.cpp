// Descrambler test inside the trusted application.
#include <cstdlib>

#include "mclient_common.h"
#include "mclient_debug.h"

// One byte serves as both input and output. The result turns 0 only after a successful command,
// and a failed close takes it back to -1.
int8_t doDSCMB_TEST() {
    int8_t result = -1;
    uint32_t session = 0;
    bool opened = TEEC_OpenSession(&session, TA_NAME) == 1;
    auto* byte = static_cast<uint8_t*>(std::calloc(1, 1));
    if (opened && byte && _send_command(session, byte, 1, byte, 1, CMD_DSCMB) == 0) result = 0;
    if (opened && TEEC_CloseSession(session) == 0) result = -1;
    std::free(byte);
    return result;
}
