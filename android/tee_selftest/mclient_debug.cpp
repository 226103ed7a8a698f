/*
 * Prints the program's messages and byte dumps, each kind gated by its own bit of the shared mask
 * mclientDbgLevel. The print functions test their bit first and return without output when it is
 * clear, so a new mask takes effect at the next call. The two level setters share one table that
 * turns a level of 0 to 4 into a single-bit code, which then either selects the local mask or goes
 * to the client library.
 */
#include "mclient_debug.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "tee_client.h"

uint32_t mclientDbgLevel = 2;

namespace {

// Text beyond 1023 characters is cut, and the closing line break is decided from what was kept, so
// a cut line still ends properly.
void vline(const char* fmt, va_list ap) {
    char buf[1024];
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    if (n < 0) return;
    size_t len = std::strlen(buf);
    std::fputs(buf, stdout);
    if (len == 0 || buf[len - 1] != '\n') std::fputc('\n', stdout);
}

int level_code(uint8_t level) {
    static const int codes[5] = {1, 2, 4, 8, 16};
    return level <= 4 ? codes[level] : -1;
}

}  // namespace

void mclient_error(const char* fn, int line, const char* fmt, ...) {
    if (!(mclientDbgLevel & MCLIENT_ERROR)) return;
    std::printf("\033[0;31m[CA:ERROR] %s:%d: \033[0m", fn, line);
    va_list ap;
    va_start(ap, fmt);
    vline(fmt, ap);
    va_end(ap);
}

void mclient_info(const char* fmt, ...) {
    if (!(mclientDbgLevel & MCLIENT_INFO)) return;
    va_list ap;
    va_start(ap, fmt);
    std::vprintf(fmt, ap);
    va_end(ap);
}

void mclient_trace(const char* fn, const char* what) {
    if (!(mclientDbgLevel & MCLIENT_TRACE)) return;
    std::printf("\033[0;32m[CA:TRACE] %s \033[0m%s\n", fn, what);
}

void mclient_debug(const char* fn, int line, const char* fmt, ...) {
    if (!(mclientDbgLevel & MCLIENT_DEBUG)) return;
    std::printf("\033[0;34m[CA:DEBUG] %s:%d: \033[0m", fn, line);
    va_list ap;
    va_start(ap, fmt);
    vline(fmt, ap);
    va_end(ap);
}

void mclient_dump_ranges(const uint8_t* buf, size_t len, const size_t (*ranges)[2], size_t nranges) {
    if (!(mclientDbgLevel & MCLIENT_DUMP)) return;
    for (size_t i = 0; buf && i < len; ++i) {
        bool hidden = false;
        for (size_t r = 0; r < nranges; ++r)
            if (i >= ranges[r][0] && i < ranges[r][1]) hidden = true;
        if (hidden) std::fputs("0x??, ", stdout);
        else std::printf("0x%x, ", buf[i]);
        if (i != 0 && i % 16 == 0) std::fputc('\n', stdout);
    }
    std::fputc('\n', stdout);
}

void mclient_dump(const uint8_t* buf, size_t len, size_t redact_from, size_t redact_to) {
    const size_t r[1][2] = {{redact_from, redact_to}};
    mclient_dump_ranges(buf, len, r, 1);
}

// Turns a single-bit code into a mask with that bit and those below it: level 3 gives code 8 and
// mask 15, which prints everything except dumps. Codes up to 16 that are not a single bit, such as
// 0 or 3, select mask 2.
int _SetDbgLevel(uint32_t code) {
    if (code > 16) return 0;
    switch (code) {
    case 1: mclientDbgLevel = 1; break;
    case 2: mclientDbgLevel = 3; break;
    case 4: mclientDbgLevel = 7; break;
    case 8: mclientDbgLevel = 15; break;
    case 16: mclientDbgLevel = 31; break;
    default: mclientDbgLevel = 2; break;
    }
    std::printf("mclientDbgLevel=%d\n", static_cast<int>(mclientDbgLevel));
    return 1;
}

int setMClientDebugLevel(uint8_t level) {
    int code = level_code(level);
    if (code < 0) {
        CA_ERROR("wrong level");
        return -1;
    }
    _SetDbgLevel(static_cast<uint32_t>(code));
    return 0;
}

int setTEEClientDebugLevel(uint8_t level) {
    int code = level_code(level);
    if (code < 0) {
        CA_ERROR("wrong level");
        return -1;
    }
    TEEC_SetDbgLevel(static_cast<uint32_t>(code));
    return 0;
}
