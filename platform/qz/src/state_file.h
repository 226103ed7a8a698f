// Whole small files of the state folder, replaced through a file aside so that a reader
// finds the old content or the new one, never a part.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

namespace qzmodel {

inline bool save_bytes(const std::string& file, const void* data, size_t n) {
    const std::string tmp = file + ".tmp." + std::to_string(getpid());
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data, 1, n, f) == n;
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(tmp.c_str(), file.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

// Exactly n bytes, or false.
inline bool load_bytes(const std::string& file, void* data, size_t n) {
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return false;
    const bool ok = std::fread(data, 1, n, f) == n;
    std::fclose(f);
    return ok;
}

}  // namespace qzmodel
