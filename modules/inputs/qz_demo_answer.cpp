#include "inputs/qz_demo_answer.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
constexpr int kConsoleInput = 3;
std::atomic<QZ_DEMO_AnswerSource> answer_source{nullptr};
}  // namespace

void QZ_DEMO_SetAnswerSource(QZ_DEMO_AnswerSource source) { answer_source = source; }

bool QZ_DEMO_ReadAnswerLine(char* line, size_t size) {
    if (!line || size == 0) return false;
    if (QZ_DEMO_AnswerSource source = answer_source.load()) {
        const int r = source(line, size);
        if (r == 1) {
            std::printf("%s\n", line);  // the answer stands after its question, as typed
            return true;
        }
        if (r == 0) {
            line[0] = '\0';
            return false;
        }
    }
    // Byte by byte from the descriptor: nothing after the line is taken from the script or
    // the pipe that follows it. The raw console keeps the terminal on descriptor 3 and gives
    // standard input /dev/zero, so a terminal there is the operator's.
    const int fd = !isatty(STDIN_FILENO) && isatty(kConsoleInput) ? kConsoleInput : STDIN_FILENO;
    const bool echo = isatty(fd) != 0;
    size_t n = 0;
    bool any = false;
    for (;;) {
        char c;
        ssize_t r = ::read(fd, &c, 1);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        any = true;
        if (c == '\n' || c == '\r') {
            if (echo) std::printf("\n");
            break;
        }
        if (echo) std::printf("%c", c);
        if (n + 1 < size) line[n++] = c;
    }
    line[n] = '\0';
    if (echo) std::fflush(stdout);
    return any;
}

bool QZ_DEMO_AnswerNumber(const char* line, long* value) {
    if (!line || !value) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(line, &end, 10);
    if (end == line || errno == ERANGE) return false;
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') ++end;
    if (*end) return false;
    *value = v;
    return true;
}

bool QZ_DEMO_ReadAnswerNumber(long* value, bool* ended) {
    char line[256];
    if (ended) *ended = false;
    if (!QZ_DEMO_ReadAnswerLine(line, sizeof line)) {
        if (ended) *ended = true;
        return false;
    }
    return QZ_DEMO_AnswerNumber(line, value);
}
