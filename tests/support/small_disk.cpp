// A file system with little room, for the tests of a full disk.
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>

#include "qztest.h"

namespace qztest {

SmallDisk::SmallDisk(const std::string& dir, uint64_t bytes) : dir_(dir), bytes_(bytes) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
        mounted_ = true;
        return;
    }
    why_ = "no tmpfs could be mounted over " + dir + " (" + std::strerror(errno) +
           "): a limit on file size stands in for the full disk";
}

SmallDisk::~SmallDisk() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
}

void SmallDisk::limit_this_process() const {
    if (mounted_) return;
    // A file may not grow past the disk's size; the refused write fails with EFBIG instead of
    // ending the process.
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit r{static_cast<rlim_t>(bytes_), static_cast<rlim_t>(bytes_)};
    ::setrlimit(RLIMIT_FSIZE, &r);
}

}  // namespace qztest
