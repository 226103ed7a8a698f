// Random numbers from the trusted application.
#include <cstdio>
#include <cstdlib>

#include "mclient_common.h"
#include "mclient_debug.h"

namespace {
constexpr int kSeriesLength = 100;
}

// Non-zero when a number arrived (stored in *number), 0 on failure.
int GenRandomNumber(uint32_t session, uint32_t* number) {
    // The operation carries no input, only a 4-byte output that the trusted application fills.
    TEEC_Operation op{};
    uint32_t word = 0;
    op.u8IntType = TEEC_MEM_NONE;
    op.pOutBuf = &word;
    op.u32OutLen = 4;
    op.u8OutType = TEEC_MEM_TEMP_OUTPUT;
    if (TEEC_InvokeCommand(session, CMD_RANDOM, &op) != 1) {
        CA_ERROR("Invoke command failed");
        return 0;
    }
    // The word was zeroed before the call, so zero also covers a command that reported success but
    // delivered nothing. A genuine zero is therefore rejected too.
    if (word == 0) {
        CA_ERROR("Gen Random Number Failed");
        return 0;
    }
    *number = word;
    return 1;
}

int8_t doGenRandomNumber() {
    uint32_t session = 0;
    if (TEEC_OpenSession(&session, TA_NAME) != 1) {
        CA_ERROR("TEEC_OpenSession failed");
        return 1;
    }
    int8_t result = 0;
    uint32_t number = 0;
    if (!GenRandomNumber(session, &number)) {
        CA_ERROR("GenRandomNumber function return failed ");
        result = 1;
    }
    if (TEEC_CloseSession(session) == 0) {
        CA_ERROR("TEEC_CloseSession failed");
        result = 1;
    }
    return result;
}

// Draws up to 100 numbers in one session and fails on the first repeat or failed draw; either way
// control falls through to the close below.
int8_t doGenRandomNumberTest() {
    uint32_t session = 0;
    if (TEEC_OpenSession(&session, TA_NAME) != 1) {
        CA_ERROR("TEEC_OpenSession failed");
        return 1;
    }
    uint32_t numbers[kSeriesLength] = {};
    int8_t result = 0;
    for (int i = 0; i < kSeriesLength && result == 0; ++i) {
        uint32_t n = 0;
        if (!GenRandomNumber(session, &n)) {
            CA_ERROR("GenRandomNumber failed at %d th number\n", i);
            result = 1;
            break;
        }
        // Compares the new number with those already kept, newest first: for i = 3 it checks
        // indexes 2, 1 and 0. The break leaves just this inner loop; the outer one stops because
        // result is no longer 0.
        for (int j = i - 1; j >= 0; --j) {
            if (numbers[j] == n) {
                CA_ERROR("Found a duplicate number at %d th, value : %d\n", j, static_cast<int>(n));
                result = 1;
                break;
            }
        }
        numbers[i] = n;
    }
    if (TEEC_CloseSession(session) == 0) {
        CA_ERROR("TEEC_CloseSession failed");
        result = 1;
    }
    return result;
}
