// ffmpeg's frame checksums as the sound tests keep them (framemd5 files), and the MD5 of a
// decoded frame to compare with them. Header-only: a test using it links OpenSSL::Crypto.
#pragma once

#include <openssl/evp.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "qztest.h"

namespace qztest {

inline std::string md5_hex(const void* p, size_t n) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    EVP_Digest(p, n, d, &len, EVP_md5(), nullptr);
    std::string s;
    char b[3];
    for (unsigned i = 0; i < len; ++i) {
        std::snprintf(b, sizeof b, "%02x", d[i]);
        s += b;
    }
    return s;
}

// The checksum of each frame line of a framemd5 file, in order.
inline std::vector<std::string> framemd5(const std::string& path) {
    std::vector<std::string> out;
    for (const std::string& l : read_lines(path)) {
        if (l.empty() || l[0] == '#') continue;
        out.push_back(l.substr(l.rfind(' ') + 1));
    }
    return out;
}

}  // namespace qztest
