// A hardware semaphore left locked as a holder that the kernel did not look after leaves it.
#include <fcntl.h>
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

// The owner words of the semaphores follow the header's first four words in state/phys.mem.
bool write_owner_word(const TempDevice& dev, uint32_t id, uint32_t pid) {
    int fd = ::open(dev.state("phys.mem").c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::pwrite(fd, &pid, sizeof pid, 16 + 4 * id) == sizeof pid;
    ::close(fd);
    return ok;
}

}  // namespace

bool leave_stale_lock(const TempDevice& dev, uint32_t id, std::optional<uint32_t> owner) {
    return run_in_child([&] {
               qzsim::device_reload();
               if (qzsim::hwsem_lock(id, 1000) != QZ_OK) return 1;
               forget_robust_list();
               return !owner || write_owner_word(dev, id, *owner) ? 0 : 2;
           }) == 0;
}

}  // namespace qztest
