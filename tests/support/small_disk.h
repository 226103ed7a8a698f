// Writers that meet a full disk or a reader that stops reading: a small file system mounted for
// the test, and a FIFO whose reader holds it open without reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qztest {

// A folder with room for `bytes` only while the object lives: a tmpfs of that size mounted at
// `dir` (made when missing, and then removed at the end), unmounted at the end. Mounting needs
// root, as CI runs; where it is not permitted, mounted() is false and reason() says why, for
// GTEST_SKIP, and limit_this_process() (for a forked child that then writes only there) stands
// in for the full disk with a limit on file size.
class SmallDisk {
public:
    SmallDisk(std::string dir, uint64_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& reason() const { return reason_; }
    std::string path(std::string_view rel) const { return dir_ + "/" + std::string(rel); }
    void limit_this_process() const;

private:
    std::string dir_, reason_;
    uint64_t bytes_;
    bool made_ = false;
    bool mounted_ = false;
};

// A FIFO made at `path` and opened by a reader that never reads on its own, so that a writer
// fills it and then waits. drain_until() reads it (what a late reader would do) to free a writer
// still blocked; the end of the object drains it briefly and closes the reader.
class StalledFifo {
public:
    explicit StalledFifo(std::string path);
    ~StalledFifo();
    StalledFifo(const StalledFifo&) = delete;
    StalledFifo& operator=(const StalledFifo&) = delete;

    bool ready() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    // Bytes written into it that wait for the reader.
    size_t waiting() const;
    // Reads and drops what comes until `done` holds or `timeout_ms` pass; true when `done` held.
    bool drain_until(const std::function<bool()>& done, int timeout_ms = 20000);

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace qztest
