// Opening and reading the files that readers are given: only regular files, read in bounded
// chunks, never more than the reader's format allows.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "qzsim/qzsim.h"

namespace qzsim {

namespace {

const char* kind_of(mode_t m) {
    if (S_ISDIR(m)) return "a folder";
    if (S_ISFIFO(m)) return "a FIFO";
    if (S_ISCHR(m)) return "a character device";
    if (S_ISBLK(m)) return "a block device";
    if (S_ISSOCK(m)) return "a socket";
    return "not a regular file";
}

void set_error(std::string* error, const std::string& text) {
    if (error) *error = text;
}

}  // namespace

int open_regular(const std::string& path, std::string* error, uint64_t* size) {
    if (path.empty()) {
        set_error(error, "no file named");
        return -1;
    }
    // Not blocking, so that a FIFO without a writer cannot hold the open; a socket does not
    // open at all (ENXIO), which is reported as what it is.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat st {};
    if (fd < 0) {
        const int err = errno;
        if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            set_error(error, path + " is " + kind_of(st.st_mode) + ", not a regular file");
        else
            set_error(error, path + ": " + std::strerror(err));
        return -1;
    }
    if (::fstat(fd, &st) != 0) {
        set_error(error, path + ": " + std::strerror(errno));
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        set_error(error, path + " is " + kind_of(st.st_mode) + ", not a regular file");
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (size) *size = static_cast<uint64_t>(st.st_size);
    return fd;
}

FILE* fopen_regular(const std::string& path, std::string* error, uint64_t* size) {
    int fd = open_regular(path, error, size);
    if (fd < 0) return nullptr;
    FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        set_error(error, path + ": " + std::strerror(errno));
        ::close(fd);
    }
    return f;
}

template <class Bytes>
bool read_regular_into(const std::string& path, uint64_t max_bytes, Bytes* out, std::string* error) {
    uint64_t size = 0;
    int fd = open_regular(path, error, &size);
    if (fd < 0) return false;
    auto too_big = [&](uint64_t n) {
        set_error(error, path + " holds " + std::to_string(n) + " bytes, more than the " + std::to_string(max_bytes) +
                             " it may");
        ::close(fd);
        return false;
    };
    // The size is checked first, so that a huge (or sparse) file is refused without a read;
    // the reads are bounded too, in case it grows meanwhile.
    if (size > max_bytes) return too_big(size);
    out->clear();
    char buf[64 * 1024];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            set_error(error, path + ": " + std::strerror(errno));
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        if (out->size() + static_cast<uint64_t>(n) > max_bytes) return too_big(out->size() + static_cast<uint64_t>(n));
        out->insert(out->end(), buf, buf + n);
    }
    ::close(fd);
    return true;
}

bool read_regular(const std::string& path, uint64_t max_bytes, std::vector<uint8_t>* out, std::string* error) {
    return read_regular_into(path, max_bytes, out, error);
}

bool read_regular(const std::string& path, uint64_t max_bytes, std::string* out, std::string* error) {
    return read_regular_into(path, max_bytes, out, error);
}

}  // namespace qzsim
