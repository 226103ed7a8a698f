// The property store: state/props/<key>, written to a temporary file beside it and renamed
// over the old one, so a reader sees the old value or the new one, never a part. Only the
// "persist." properties outlive a power cut, so only their writes wait for the disk.
#include "qzprops.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "qzsim/qzsim.h"

namespace {

bool key_ok(const char* key) {
    if (!key || !*key) return false;
    size_t n = strnlen(key, PROP_KEY_MAX);
    if (n >= PROP_KEY_MAX || key[0] == '.') return false;
    for (size_t i = 0; i < n; ++i) {
        char c = key[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::string key_file(const char* key) { return qzsim::state_path(std::string("props/") + key); }

int copy_out(char* value, const char* from, size_t n) {
    if (n > PROP_VALUE_MAX - 1) n = PROP_VALUE_MAX - 1;
    std::memcpy(value, from, n);
    value[n] = '\0';
    return static_cast<int>(n);
}

}  // namespace

extern "C" {

int property_get(const char* key, char* value, const char* default_value) {
    if (!value) return 0;
    if (key_ok(key)) {
        const std::string file = key_file(key);
        std::string text, err;
        // A value is never longer than PROP_VALUE_MAX - 1; a FIFO, folder or bigger file in
        // its place is no value (and must not hold the caller), so the default answers.
        if (qzsim::file_present(file)) {
            if (qzsim::read_regular(file, PROP_VALUE_MAX - 1, &text, &err))
                return copy_out(value, text.data(), text.size());
            std::fprintf(stderr, "property %s: %s\n", key, err.c_str());
        }
    }
    if (default_value) return copy_out(value, default_value, strlen(default_value));
    value[0] = '\0';
    return 0;
}

int property_set(const char* key, const char* value) {
    if (!key_ok(key) || !value) return -1;
    size_t n = strnlen(value, PROP_VALUE_MAX);
    if (n >= PROP_VALUE_MAX) return -1;
    std::string err;
    const bool persistent = std::strncmp(key, "persist.", 8) == 0;
    if (!qzsim::replace_file(key_file(key), value, n, &err, 0644, persistent)) {
        std::fprintf(stderr, "property %s not set: %s\n", key, err.c_str());
        return -1;
    }
    return 0;
}

}  // extern "C"
