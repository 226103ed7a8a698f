// The property store: state/props/<key>, written to a temporary file beside it and renamed
// over the old one, so a reader sees the old value or the new one, never a part.
#include "qzprops.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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
        int fd = open(key_file(key).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            char buf[PROP_VALUE_MAX];
            ssize_t n;
            do n = read(fd, buf, sizeof buf - 1);
            while (n < 0 && errno == EINTR);
            close(fd);
            if (n >= 0) return copy_out(value, buf, static_cast<size_t>(n));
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
    const std::string path = key_file(key);
    const std::string tmp = path + ".new." + std::to_string(getpid());
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    size_t done = 0;
    while (done < n) {
        ssize_t w = write(fd, value + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
    bool ok = done == n && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return -1;
    }
    return 0;
}

}  // extern "C"
