// Operator input of the stand-alone entries: one line at a time from standard input, bounded,
// blocking, and false at the end of input (so a menu ends instead of spinning).
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>

inline bool dtv_read_line(char* buf, size_t size) {
    if (!buf || size == 0) return false;
    std::fflush(stdout);
    if (!std::fgets(buf, static_cast<int>(size), stdin)) {
        buf[0] = '\0';
        return false;
    }
    size_t n = std::strlen(buf);
    if (n && buf[n - 1] == '\n') {
        buf[--n] = '\0';
    } else if (n + 1 == size) {
        // Longer than the buffer: the rest of the line is dropped, not read as the next answer.
        int c;
        while ((c = std::fgetc(stdin)) != EOF && c != '\n') {
        }
    }
    if (n && buf[n - 1] == '\r') buf[--n] = '\0';
    return true;
}
