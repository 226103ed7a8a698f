// Print mask and message lines of tee_selftest.
#pragma once

#include <cstddef>
#include <cstdint>

extern uint32_t mclientDbgLevel;

enum : uint32_t {
    MCLIENT_ERROR = 1,
    MCLIENT_INFO = 2,
    MCLIENT_TRACE = 4,
    MCLIENT_DEBUG = 8,
    MCLIENT_DUMP = 16,
};

// Each prints one line (a missing final line break is added) when its mask bit is set.
void mclient_error(const char* fn, int line, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void mclient_info(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void mclient_trace(const char* fn, const char* what);
void mclient_debug(const char* fn, int line, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// Byte dump under mask bit 16; bytes whose index is in [redact_from, redact_to) print as
// "0x??, " (key material never reaches the terminal).
void mclient_dump(const uint8_t* buf, size_t len, size_t redact_from = 0, size_t redact_to = 0);
void mclient_dump_ranges(const uint8_t* buf, size_t len, const size_t (*ranges)[2], size_t nranges);

#define CA_ERROR(...) mclient_error(__func__, __LINE__, __VA_ARGS__)
#define CA_INFO(...) mclient_info(__VA_ARGS__)
#define CA_DEBUG(...) mclient_debug(__func__, __LINE__, __VA_ARGS__)
#define CA_IN() mclient_trace(__func__, "IN")
#define CA_OK() mclient_trace(__func__, "OK")

// Print levels.
int _SetDbgLevel(uint32_t code);          // 1 when the mask was set, 0 when the code is above 16
int setMClientDebugLevel(uint8_t level);  // TEE debug level 0..4 -> this program's mask
int setTEEClientDebugLevel(uint8_t level);  // -> the client library's print level
