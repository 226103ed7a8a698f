// Opening, reading and writing the files that programs are given: only regular files (or, for
// a stream written, a FIFO that a reader holds), read in bounded chunks, never more than the
// reader's format allows; no open waits, and a path of the device stays inside the device.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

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

std::string real_path(const std::string& path) {
    char* r = ::realpath(path.c_str(), nullptr);
    if (!r) return {};
    std::string out = r;
    std::free(r);
    return out;
}

bool below(const std::string& path, const std::string& folder, std::string* rest) {
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0) return false;
    if (path.size() > folder.size() && path[folder.size()] != '/') return false;
    *rest = path.substr(folder.size());
    return true;
}

// A link whose file is gone: an open for writing would make the file it names, wherever that is.
bool dangling_link(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0;
}

// Opens without waiting (a FIFO without a writer, or for writing without a reader, cannot
// hold the open; a socket does not open at all, ENXIO) and keeps only a regular file, or a FIFO
// where `fifo_ok`; the descriptor is made blocking again. -1 with the reason naming the path,
// `tail` after it.
int open_checked(const std::string& path, int oflags, mode_t mode, bool fifo_ok, const char* tail,
                 std::string* error, uint64_t* size) {
    int fd = ::open(path.c_str(), oflags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        const int err = errno;
        if (fd >= 0) ::close(fd);
        if (fd < 0 && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            const bool no_reader = fifo_ok && S_ISFIFO(st.st_mode) && err == ENXIO;
            set_error(error, path + " is " + kind_of(st.st_mode) + (no_reader ? " with no reader" : ", not a regular file") +
                                 tail);
        } else if (fd < 0 && dangling_link(path)) {
            set_error(error, path + " is a symbolic link to nothing" + tail);
        } else {
            set_error(error, path + ": " + std::strerror(err));
        }
        return -1;
    }
    if (!S_ISREG(st.st_mode) && !(fifo_ok && S_ISFIFO(st.st_mode))) {
        set_error(error, path + " is " + kind_of(st.st_mode) + ", not a regular file" + tail);
        ::close(fd);
        return -1;
    }
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    if (size) *size = static_cast<uint64_t>(st.st_size);
    return fd;
}

// `n` bytes of `byte` written at `at`; false with errno set.
bool write_bytes(int fd, uint64_t at, uint64_t n, uint8_t byte) {
    const std::vector<char> buf(static_cast<size_t>(std::min<uint64_t>(n, 64 * 1024)), static_cast<char>(byte));
    while (n) {
        const size_t take = static_cast<size_t>(std::min<uint64_t>(n, buf.size()));
        ssize_t w = ::pwrite(fd, buf.data(), take, static_cast<off_t>(at));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = ENOSPC;
            return false;
        }
        at += static_cast<uint64_t>(w);
        n -= static_cast<uint64_t>(w);
    }
    return true;
}

// For a file system that allocates nothing ahead: the holes below the old end are written with
// the zeros they read as, and the part from it to `size` with `fill`. The caller holds the
// file's lock, and the processes that map it do so only once it is whole, so no hole is being
// written through a mapping meanwhile.
bool write_missing(int fd, uint64_t old, uint64_t size, uint8_t fill) {
    const uint64_t end = std::min(old, size);
    for (uint64_t at = 0; at < end;) {
        const off_t hole = ::lseek(fd, static_cast<off_t>(at), SEEK_HOLE);
        if (hole < 0 || static_cast<uint64_t>(hole) >= end) break;  // no holes (or none told)
        const off_t data = ::lseek(fd, hole, SEEK_DATA);             // -1: a hole to the end
        const uint64_t stop = data < 0 ? end : std::min<uint64_t>(static_cast<uint64_t>(data), end);
        if (!write_bytes(fd, static_cast<uint64_t>(hole), stop - static_cast<uint64_t>(hole), 0)) return false;
        at = stop;
    }
    return old >= size || write_bytes(fd, old, size - old, fill);
}

}  // namespace

bool inside_device(const std::string& path, std::string* error) {
#ifdef QZ_REAL_DEVICE
    (void)path;
    (void)error;
    return true;
#else
    // Only a path below the device folder is a device path; one that a user typed elsewhere is
    // the user's. Each part of it that exists is followed as the open would, and must land
    // inside the device folder.
    const std::string& dir = device_dir();
    const std::string real_dir = real_path(dir);
    if (real_dir.empty()) return true;
    std::string rest;
    std::string at;
    if (below(path, dir, &rest)) at = dir;
    else if (below(path, real_dir, &rest)) at = real_dir;
    else return true;
    size_t pos = 0;
    while (pos < rest.size()) {
        size_t next = rest.find('/', pos + 1);
        if (next == std::string::npos) next = rest.size();
        at += rest.substr(pos, next - pos);
        pos = next;
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0) break;  // nothing further exists to follow
        // Only a link or ".." can lead out of a folder that is inside.
        const std::string part = at.substr(at.rfind('/') + 1);
        if (!S_ISLNK(st.st_mode) && part != "..") continue;
        const std::string real = real_path(at);
        if (real.empty()) {
            set_error(error, at + " is a symbolic link to nothing" +
                                 (errno == ELOOP ? std::string(" (a loop)") : std::string()));
            return false;
        }
        std::string ignored;
        if (!below(real, real_dir, &ignored)) {
            set_error(error, S_ISLNK(st.st_mode)
                                 ? at + " is a symbolic link leading out of the device folder " + dir + ": refused"
                                 : path + " leads out of the device folder " + dir + ": refused");
            return false;
        }
    }
    return true;
#endif
}

bool file_present(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

int open_regular(const std::string& path, std::string* error, uint64_t* size) {
    if (path.empty()) {
        set_error(error, "no file named");
        return -1;
    }
    if (!inside_device(path, error)) return -1;
    return open_checked(path, O_RDONLY, 0, false, "", error, size);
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

int open_output(const std::string& path, int flags, std::string* error, bool stream, unsigned mode) {
    if (path.empty()) {
        set_error(error, "no file named");
        return -1;
    }
    if (!inside_device(path, error)) return -1;
    const char* tail = ": refused, nothing written";
    if (dangling_link(path)) {
        set_error(error, path + " is a symbolic link to nothing" + tail);
        return -1;
    }
    // A stream may go to a FIFO that a reader holds; read back, it could not be.
    const bool both = (flags & O_ACCMODE) == O_RDWR;
    return open_checked(path, (flags & ~O_ACCMODE) | (both ? O_RDWR : O_WRONLY) | O_CREAT, static_cast<mode_t>(mode),
                        stream && !both, tail, error, nullptr);
}

FILE* fopen_output(const std::string& path, const char* mode, std::string* error, bool stream) {
    const std::string m = mode ? mode : "w";
    int flags = m.find('+') != std::string::npos ? O_RDWR : O_WRONLY;
    flags |= m[0] == 'a' ? O_APPEND : O_TRUNC;
    int fd = open_output(path, flags, error, stream);
    if (fd < 0) return nullptr;
    FILE* f = ::fdopen(fd, m.c_str());
    if (!f) {
        set_error(error, path + ": " + std::strerror(errno));
        ::close(fd);
    }
    return f;
}

int flock_retry(int fd, int op) {
    int r;
    do {
        r = ::flock(fd, op);
    } while (r != 0 && errno == EINTR);
    return r;
}

bool allocate_file(int fd, const std::string& path, uint64_t size, uint8_t fill, std::string* error) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        set_error(error, path + ": " + std::strerror(errno));
        return false;
    }
    const uint64_t old = static_cast<uint64_t>(st.st_size);
    // Every block counted: the file is whole (a hole counts none). The allocation itself walks
    // every page of a tmpfs file, tens of milliseconds for the device's memory.
    if (size == 0 || (old == size && static_cast<uint64_t>(st.st_blocks) * 512 >= size)) return true;
    int r;
    do {
        r = ::fallocate(fd, 0, 0, static_cast<off_t>(size));
    } while (r != 0 && errno == EINTR);
    bool ok = r == 0;
    if (!ok && (errno == EOPNOTSUPP || errno == ENOSYS))
        ok = write_missing(fd, old, size, fill);
    else if (ok && fill != 0 && old < size)
        ok = write_bytes(fd, old, size - old, fill);
    if (!ok) {
        const int err = errno;
        // Nothing lies beyond the old end yet: the space taken is given back.
        if (old < size) {
            const int gone = ::ftruncate(fd, static_cast<off_t>(old));
            (void)gone;  // the refusal stands either way
        }
        set_error(error, path + ": no room for its " + std::to_string(size) + " bytes: " + std::strerror(err));
        return false;
    }
    return true;
}

bool replace_file(const std::string& path, const void* data, size_t n, std::string* error, unsigned mode,
                  bool durable) {
    if (path.empty()) {
        set_error(error, "no file named");
        return false;
    }
    if (!inside_device(path, error)) return false;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0) {
            set_error(error, path + " is a symbolic link to nothing: refused, nothing written");
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            set_error(error, path + " is " + kind_of(st.st_mode) + ", not a regular file: refused, nothing written");
            return false;
        }
    }
    // A name of its own beside the file, made new: a FIFO or a link planted at a fixed
    // temporary name can neither hold the write nor take it elsewhere.
    std::string tmp = path + ".XXXXXX";
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        set_error(error, path + ": " + std::strerror(errno));
        return false;
    }
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < n) {
        ssize_t w = ::write(fd, p + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
    const int err = done == n ? 0 : errno;
    bool ok = done == n && ::fchmod(fd, static_cast<mode_t>(mode)) == 0 && (!durable || ::fsync(fd) == 0);
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        set_error(error, path + ": " + std::strerror(err ? err : errno));
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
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
