#include "small_disk.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>

namespace qztest {

SmallDisk::SmallDisk(std::string dir, uint64_t bytes) : dir_(std::move(dir)), bytes_(bytes) {
    if (::mkdir(dir_.c_str(), 0755) == 0) {
        made_ = true;
    } else if (errno != EEXIST) {
        reason_ = dir_ + ": " + std::strerror(errno);
        return;
    }
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        reason_ = "no small file system for the full disk: mounting a tmpfs at " + dir_ + " failed (" +
                  std::strerror(errno) + "; it needs root, as CI runs)";
        return;
    }
    mounted_ = true;
}

SmallDisk::~SmallDisk() {
    // Lazily: a descriptor the code under test still holds must not keep the folder mounted.
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    if (made_) ::rmdir(dir_.c_str());
}

void SmallDisk::limit_this_process() const {
    if (mounted_) return;
    // A file may not grow past the disk's size; the refused write fails with EFBIG instead of
    // ending the process.
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit r{static_cast<rlim_t>(bytes_), static_cast<rlim_t>(bytes_)};
    ::setrlimit(RLIMIT_FSIZE, &r);
}

StalledFifo::StalledFifo(std::string path) : path_(std::move(path)) {
    if (::mkfifo(path_.c_str(), 0600) == 0) fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

StalledFifo::~StalledFifo() {
    if (fd_ < 0) return;
    drain_until([] { return false; }, 200);
    ::close(fd_);
}

size_t StalledFifo::waiting() const {
    int n = 0;
    return fd_ >= 0 && ::ioctl(fd_, FIONREAD, &n) == 0 && n > 0 ? static_cast<size_t>(n) : 0;
}

bool StalledFifo::drain_until(const std::function<bool()>& done, int timeout_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    char buf[65536];
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0) continue;
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n == 0) ::usleep(10000);  // no writer holds it now: nothing to free yet
        else if (n < 0 && errno != EAGAIN && errno != EINTR) return done();
    }
    return true;
}

}  // namespace qztest
