// Whole small files of the state folder, replaced through a file aside so that a reader
// finds the old content or the new one, never a part. They are read through the shared reader:
// a FIFO, folder or oversized file in their place is refused at once, with its name on stderr.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qzsim/qzsim.h"

namespace qzmodel {

inline bool save_bytes(const std::string& file, const void* data, size_t n) {
    std::string err;
    if (qzsim::replace_file(file, data, n, &err)) return true;
    std::fprintf(stderr, "qzsim: %s\n", err.c_str());
    return false;
}

// Exactly n bytes, or false.
inline bool load_bytes(const std::string& file, void* data, size_t n) {
    std::string bytes, err;
    if (!qzsim::read_regular(file, n, &bytes, &err)) {
        if (qzsim::file_present(file)) std::fprintf(stderr, "qzsim: %s\n", err.c_str());
        return false;
    }
    if (bytes.size() != n) return false;
    std::memcpy(data, bytes.data(), n);
    return true;
}

// A decimal number kept as a line of text, or `fallback` when there is none.
inline long long load_number(const std::string& file, long long fallback) {
    std::string text, err;
    if (!qzsim::read_regular(file, 32, &text, &err)) {
        if (qzsim::file_present(file)) std::fprintf(stderr, "qzsim: %s\n", err.c_str());
        return fallback;
    }
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    return end == text.c_str() ? fallback : v;
}

inline bool save_number(const std::string& file, long long v) {
    const std::string text = std::to_string(v) + "\n";
    return save_bytes(file, text.data(), text.size());
}

}  // namespace qzmodel
