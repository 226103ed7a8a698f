// A hardware semaphore left locked as a holder that the kernel did not look after leaves it.
#include <fcntl.h>
#include <pthread.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "qzsim/qzsim.h"
#include "qztest.h"

namespace qztest {

namespace {

// The process ends as one the kernel does not look after would (under an emulator, or a lock
// word copied from elsewhere): the locks it holds stay locked, with its thread's id.
void forget_robust_list() {
    static robust_list_head empty;
    empty.list.next = &empty.list;
    empty.futex_offset = 0;
    empty.list_op_pending = nullptr;
    syscall(SYS_set_robust_list, &empty, sizeof empty);
}

// The owner records in the header of state/phys.mem: the 64 owner words follow its first four
// words, then come the 64 lock words, then the owners' 64-bit start times.
constexpr uint32_t kSems = 64;
constexpr size_t kOwnerAt = 16;
constexpr size_t kStartAt = (kOwnerAt + 4 * kSems + kSems * sizeof(pthread_mutex_t) + 7) / 8 * 8;

bool write_at(const TempDevice& dev, const void* p, size_t n, size_t at) {
    int fd = ::open(dev.state("phys.mem").c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::pwrite(fd, p, n, static_cast<off_t>(at)) == static_cast<ssize_t>(n);
    ::close(fd);
    return ok;
}

}  // namespace

bool rewrite_owner_start(const TempDevice& dev, uint32_t id, uint64_t start) {
    return id < kSems && write_at(dev, &start, sizeof start, kStartAt + 8 * id);
}

bool leave_stale_lock(const TempDevice& dev, uint32_t id, std::optional<uint32_t> owner,
                      std::optional<uint64_t> start) {
    return run_in_child([&] {
               qzsim::device_reload();
               if (qzsim::hwsem_lock(id, 1000) != QZ_OK) return 1;
               forget_robust_list();
               if (start && !rewrite_owner_start(dev, id, *start)) return 2;
               return !owner || write_at(dev, &*owner, sizeof *owner, kOwnerAt + 4 * id) ? 0 : 2;
           }) == 0;
}

}  // namespace qztest
