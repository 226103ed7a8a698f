// The physical memory arena (state/phys.mem, mapped shared) and the hardware semaphores in
// its header page.
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "core_internal.h"
#include "qzsim/qzsim.h"

namespace qzsim {

namespace {

constexpr uint32_t kSemCount = 64;
constexpr size_t kHeaderSize = 4096;
constexpr size_t kPage = 4096;
constexpr uint32_t kMagic = 0x515a4d33;  // "QZM3": the owner records beside the semaphores
constexpr uint64_t kMaxArena = detail::kArenaBytes;

struct Header {
    uint32_t magic;
    uint32_t mutex_size;  // a file made by a build with another pthread layout is remade
    uint32_t sem_count;
    uint32_t robust;
    // The process holding each semaphore (0: free or not yet recorded). Where the kernel's robust
    // list is not available (user-mode emulators), or the lock word is a copy that no kernel
    // looks after, a holder that is gone is recognised by this.
    uint32_t owner[kSemCount];
    pthread_mutex_t sems[kSemCount];
    // The holder's start time (clock ticks after boot, 0: unknown): a process that got the pid
    // after the holder ended started later.
    uint64_t owner_start[kSemCount];
    // Bumped by each holder once it has recorded itself: a watcher that sees it unchanged saw no
    // holder come and go.
    uint32_t taken[kSemCount];
    // The file and the boot the semaphores belong to. Holders of another boot, or of the file
    // this one was copied from, hold nothing here.
    uint64_t file_dev;
    uint64_t file_ino;
    char boot_id[40];
};
static_assert(sizeof(Header) <= kHeaderSize, "the semaphores and their owners fit in the header page");

struct Area {
    MemArea area;
    size_t offset;  // in the file
};

// Host memory given a physical range (host_range_map), in a window above the board's areas.
struct HostRange {
    uint8_t* p;
    QZ_PHY phy;
    uint64_t len;
};
constexpr QZ_PHY kHostWindow = 0xC0000000u;
constexpr uint64_t kHostSlot = 64ull << 20;  // each mapping gets 64 MiB of addresses
constexpr uint32_t kHostSlots = 16;

struct Arena {
    std::mutex mu;
    bool opened = false;
    uint8_t* base = nullptr;
    size_t size = 0;
    std::vector<Area> areas;
    std::vector<HostRange> host;
    // Held shared while a device writes or reads a host range, alone while one is unmapped: the
    // memory behind a range goes only once no device is in it. Taken before `mu`.
    std::shared_mutex host_use;
    bool host_closed = false;  // the process is ending: no more host ranges
};

// The host range holding [phy, phy + len) whole, with the lock held.
uint8_t* host_lookup(const Arena& ar, QZ_PHY phy, uint64_t len) {
    for (const auto& h : ar.host)
        if (phy >= h.phy && phy - h.phy < h.len && phy - h.phy + len <= h.len) return h.p + (phy - h.phy);
    return nullptr;
}

Arena& arena() {
    static Arena* p = new Arena;
    return *p;
}

// The identity of this boot (empty where the kernel does not tell it).
const std::string& boot_id() {
    static const std::string id = [] {
        std::string s;
        if (FILE* f = std::fopen("/proc/sys/kernel/random/boot_id", "re")) {
            char buf[64] = {};
            if (std::fgets(buf, sizeof buf, f)) s = buf;
            std::fclose(f);
        }
        while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
        return s.substr(0, sizeof(Header::boot_id) - 1);
    }();
    return id;
}

bool same_life(const Header* h, const struct stat& st) {
    return h->file_dev == static_cast<uint64_t>(st.st_dev) && h->file_ino == static_cast<uint64_t>(st.st_ino) &&
           std::strncmp(h->boot_id, boot_id().c_str(), sizeof h->boot_id) == 0;
}

void init_header(Header* h, const struct stat& st) {
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
    pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
    // Robust lists are missing under some emulators: then process-shared at least.
    uint32_t robust = pthread_mutex_init(&h->sems[0], &a) == 0;
    if (!robust) {
        pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_STALLED);
        pthread_mutex_init(&h->sems[0], &a);
    }
    for (uint32_t i = 1; i < kSemCount; ++i) pthread_mutex_init(&h->sems[i], &a);
    for (auto& o : h->owner) o = 0;
    for (auto& o : h->owner_start) o = 0;
    for (auto& t : h->taken) t = 0;
    pthread_mutexattr_destroy(&a);
    h->file_dev = static_cast<uint64_t>(st.st_dev);
    h->file_ino = static_cast<uint64_t>(st.st_ino);
    std::memset(h->boot_id, 0, sizeof h->boot_id);
    std::memcpy(h->boot_id, boot_id().data(), boot_id().size());
    h->mutex_size = sizeof(pthread_mutex_t);
    h->sem_count = kSemCount;
    h->robust = robust;
    __atomic_store_n(&h->magic, kMagic, __ATOMIC_RELEASE);
}

// The board's memory areas as they lie in the arena file, and the file's size.
std::vector<Area> areas_of(const nlohmann::json& b, uint64_t* end) {
    std::vector<Area> areas;
    uint64_t off = kHeaderSize;
    auto it = b.find("memory");
    const nlohmann::json mem = it != b.end() && it->is_array() ? *it : nlohmann::json::array();
    for (const auto& e : mem) {
        if (!e.is_object()) continue;
        Area a;
        a.area.name = e.value("name", "");
        a.area.phy = e.value("phy", 0u);
        a.area.size = e.value("size", 0u);
        a.offset = static_cast<size_t>(off);
        areas.push_back(a);
        off += (uint64_t(a.area.size) + kPage - 1) / kPage * kPage;
    }
    *end = off;
    return areas;
}

// Reads the memory map of the board and maps the arena. Called with the arena's lock held.
void open_locked(Arena& ar) {
    if (ar.opened) return;
    ar.opened = true;
    ar.areas.clear();
    uint64_t off = 0;
    ar.areas = areas_of(board(), &off);
    if (off > kMaxArena) {
        fprintf(stderr, "qzsim: the board's memory map needs %llu bytes, more than the %llu the arena maps\n",
                static_cast<unsigned long long>(off), static_cast<unsigned long long>(kMaxArena));
        return;
    }
    std::string file = state_path("phys.mem");
    std::string why;
    int fd = open_output(file, O_RDWR, &why);
    if (fd < 0) {
        fprintf(stderr, "qzsim: the device's memory is not available: %s\n", why.c_str());
        return;
    }
    // One process at a time sizes the file and sets up the semaphores.
    if (flock_retry(fd, LOCK_EX) != 0) {
        fprintf(stderr, "qzsim: cannot lock %s: %s\n", file.c_str(), strerror(errno));
        close(fd);
        return;
    }
    // Its blocks are taken at every open, also where another process sized it (sparse, by an
    // older build): a disk that cannot hold them is refused here, by name, where the first
    // touch of a page that the disk cannot back would end the process with SIGBUS.
    struct stat st {};
    bool ok = allocate_file(fd, file, off, 0, &why);
    if (!ok) fprintf(stderr, "qzsim: the device's memory is not available: %s\n", why.c_str());
    if (ok && fstat(fd, &st) != 0) {
        fprintf(stderr, "qzsim: cannot read %s: %s\n", file.c_str(), strerror(errno));
        ok = false;
    }
    void* p = MAP_FAILED;
    if (ok) {
        p = mmap(nullptr, static_cast<size_t>(off), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED) fprintf(stderr, "qzsim: cannot map %s: %s\n", file.c_str(), strerror(errno));
    }
    if (p != MAP_FAILED) {
        // Devices touch their memory here and there, not in file order: without this, each
        // first touch of a part of the file reads (or zero-fills) the disk's whole read-ahead
        // window around it, 8 MiB and 3 to 4 ms on a common disk.
        madvise(p, static_cast<size_t>(off), MADV_RANDOM);
        auto* h = static_cast<Header*>(p);
        // A copied device, or one that outlived a boot, holds lock words nobody will release:
        // its semaphores are made anew by the first process that opens it here.
        if (__atomic_load_n(&h->magic, __ATOMIC_ACQUIRE) != kMagic || h->mutex_size != sizeof(pthread_mutex_t) ||
            h->sem_count != kSemCount || !same_life(h, st))
            init_header(h, st);
        ar.base = static_cast<uint8_t*>(p);
        ar.size = static_cast<size_t>(off);
    }
    flock_retry(fd, LOCK_UN);
    close(fd);  // the mapping stays
}

Header* header() {
    Arena& ar = arena();
    std::lock_guard<std::mutex> g(ar.mu);
    open_locked(ar);
    return reinterpret_cast<Header*>(ar.base);
}

}  // namespace

bool mem_area(std::string_view name, MemArea* out) {
    Arena& ar = arena();
    std::lock_guard<std::mutex> g(ar.mu);
    open_locked(ar);
    for (const auto& a : ar.areas) {
        if (a.area.name == name) {
            if (out) *out = a.area;
            return true;
        }
    }
    return false;
}

void* phys_to_virt(QZ_PHY phy) {
    Arena& ar = arena();
    std::lock_guard<std::mutex> g(ar.mu);
    open_locked(ar);
    if (uint8_t* h = host_lookup(ar, phy, 1)) return h;
    if (!ar.base) return nullptr;
    for (const auto& a : ar.areas) {
        if (phy >= a.area.phy && phy - a.area.phy < a.area.size) return ar.base + a.offset + (phy - a.area.phy);
    }
    return nullptr;
}

void* phys_range_to_virt(QZ_PHY phy, uint64_t len) {
    Arena& ar = arena();
    std::lock_guard<std::mutex> g(ar.mu);
    open_locked(ar);
    if (uint8_t* h = host_lookup(ar, phy, len ? len : 1)) return h;
    if (!ar.base) return nullptr;
    for (const auto& a : ar.areas) {
        if (phy < a.area.phy || phy - a.area.phy >= a.area.size) continue;
        uint64_t off = phy - a.area.phy;
        if (off + len > a.area.size) return nullptr;
        return ar.base + a.offset + off;
    }
    return nullptr;
}

QZ_PHY host_range_map(void* p, uint64_t len) {
    if (!p || !len || len > kHostSlot) return 0;
    Arena& ar = arena();
    std::lock_guard<std::mutex> g(ar.mu);
    if (ar.host_closed) return 0;
    for (auto& h : ar.host)
        if (h.p == p) {
            h.len = len;
            return h.phy;
        }
    for (uint32_t slot = 0; slot < kHostSlots; ++slot) {
        QZ_PHY phy = kHostWindow + static_cast<QZ_PHY>(slot * kHostSlot);
        bool used = false;
        for (const auto& h : ar.host) used = used || h.phy == phy;
        if (used) continue;
        ar.host.push_back({static_cast<uint8_t*>(p), phy, len});
        return phy;
    }
    return 0;
}

void host_range_unmap(void* p) {
    Arena& ar = arena();
    std::unique_lock<std::shared_mutex> use(ar.host_use);
    std::lock_guard<std::mutex> g(ar.mu);
    for (size_t i = 0; i < ar.host.size(); ++i)
        if (ar.host[i].p == p) {
            ar.host.erase(ar.host.begin() + static_cast<long>(i));
            return;
        }
}

void host_ranges_close() {
    Arena& ar = arena();
    std::unique_lock<std::shared_mutex> use(ar.host_use);
    std::lock_guard<std::mutex> g(ar.mu);
    ar.host.clear();
    ar.host_closed = true;
}

bool with_phys_range(QZ_PHY phy, uint64_t len, const std::function<void(void*)>& fn) {
    std::shared_lock<std::shared_mutex> use(arena().host_use);
    void* p = phys_range_to_virt(phy, len);
    if (!p) return false;
    fn(p);
    return true;
}

bool virt_to_phys(const void* p, QZ_PHY* out) {
    Arena& ar = arena();
    std::lock_guard<std::mutex> g(ar.mu);
    open_locked(ar);
    if (!p) return false;
    auto* b = static_cast<const uint8_t*>(p);
    for (const auto& h : ar.host)
        if (b >= h.p && static_cast<uint64_t>(b - h.p) < h.len) {
            if (out) *out = h.phy + static_cast<QZ_PHY>(b - h.p);
            return true;
        }
    if (!ar.base) return false;
    for (const auto& a : ar.areas) {
        const uint8_t* start = ar.base + a.offset;
        if (b >= start && static_cast<size_t>(b - start) < a.area.size) {
            if (out) *out = a.area.phy + static_cast<QZ_PHY>(b - start);
            return true;
        }
    }
    return false;
}

namespace {

timespec realtime_after(uint64_t ms) {
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    t.tv_sec += static_cast<time_t>(ms / 1000);
    t.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec += 1;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

// A process's start time in clock ticks after boot, 0 when it cannot be read. The thread
// group leader's own task entry is read: user-mode emulators answer /proc/<pid>/stat of their
// own process themselves, with other figures than the kernel's.
uint64_t process_start(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/task/%d/stat", static_cast<int>(pid), static_cast<int>(pid));
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char buf[1024];
    ssize_t n;
    do {
        n = read(fd, buf, sizeof buf - 1);
    } while (n < 0 && errno == EINTR);
    close(fd);
    if (n <= 0) return 0;
    buf[n] = 0;
    // The name in parentheses may hold anything: the fields start after its last ')'. The start
    // time is field 22; the state after the name is field 3.
    const char* p = std::strrchr(buf, ')');
    if (!p) return 0;
    ++p;
    for (int field = 3; field < 22; ++field) {
        while (*p == ' ') ++p;
        while (*p && *p != ' ') ++p;
        if (!*p) return 0;
    }
    return std::strtoull(p, nullptr, 10);
}

// This process's start time (looked up again after a fork).
uint64_t own_start() {
    static std::atomic<pid_t> pid{0};
    static std::atomic<uint64_t> start{0};
    const pid_t me = getpid();
    if (pid.load(std::memory_order_acquire) != me) {
        start.store(process_start(me), std::memory_order_relaxed);
        pid.store(me, std::memory_order_release);
    }
    return start.load(std::memory_order_relaxed);
}

// What a semaphore's owner record tells of its holder.
enum class Holder {
    live,     // a process of that pid that started when the holder did, or this process
    gone,     // no such process, or one that started at another time (the pid was given again)
    unknown,  // no holder recorded, or a pid without its start: a live process of that pid
              // proves nothing, so the lock is judged as one with no owner
};

Holder holder_of(uint32_t pid, uint64_t start) {
    if (pid == 0) return Holder::unknown;
    if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return Holder::gone;
    if (static_cast<pid_t>(pid) == getpid()) {
        // One of this process's threads, unless an ended process of this pid took the lock.
        const uint64_t mine = own_start();
        return start == 0 || mine == 0 || start == mine ? Holder::live : Holder::gone;
    }
    if (start == 0) return Holder::unknown;
    uint64_t now = process_start(static_cast<pid_t>(pid));
    return now != 0 && now != start ? Holder::gone : Holder::live;
}

// How long a lock held by no live recorded owner is watched before it is made anew. A holder
// records itself right after it takes the lock, so a lock with no record for longer than a
// short pause is one whose holder ended before it could, or a lock word copied from elsewhere.
// A recorded holder found gone is known sooner; the short wait covers a waiter that has just
// taken over a dead holder's lock and not yet recorded itself.
constexpr uint64_t kUnrecordedGraceMs = 1500;
constexpr uint64_t kGoneGraceMs = 250;

// What this process last saw of a semaphore it waits for: the record, and since when.
struct Watch {
    bool on = false;
    uint32_t pid = 0, taken = 0;
    uint64_t start = 0, since = 0;
};
struct Watches {
    std::mutex mu;
    Watch w[kSemCount];
};
Watches& watches() {
    static auto* p = new Watches;
    return *p;
}

void make_anew(Header* h, uint32_t id) {
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
    pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
    if (h->robust) pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&h->sems[id], &a);
    pthread_mutexattr_destroy(&a);
}

// Called after a wait for the lock timed out (someone holds it). A lock whose holder is gone
// or was never recorded, seen so with no holder coming or going for its grace, is made anew,
// once, by whichever waiter claims it first.
void repair_if_holder_gone(Header* h, uint32_t id) {
    const uint32_t taken = __atomic_load_n(&h->taken[id], __ATOMIC_ACQUIRE);
    const uint32_t pid = __atomic_load_n(&h->owner[id], __ATOMIC_ACQUIRE);
    const uint64_t start = __atomic_load_n(&h->owner_start[id], __ATOMIC_ACQUIRE);
    const Holder holder = holder_of(pid, start);
    const bool unrecorded = holder == Holder::unknown;
    const uint64_t now = now_ms();
    Watches& ws = watches();
    std::unique_lock<std::mutex> g(ws.mu);
    Watch& w = ws.w[id];
    if (holder == Holder::live) {
        w.on = false;
        return;
    }
    if (!w.on || w.pid != pid || w.start != start || w.taken != taken) {
        w = Watch{true, pid, taken, start, now};
        return;
    }
    if (now - w.since < (unrecorded ? kUnrecordedGraceMs : kGoneGraceMs)) return;
    w.on = false;
    uint32_t expect = taken;
    if (!__atomic_compare_exchange_n(&h->taken[id], &expect, taken + 1, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        return;  // a holder recorded itself meanwhile, or another waiter did this
    __atomic_store_n(&h->owner[id], 0u, __ATOMIC_RELEASE);
    std::fprintf(stderr, "qzsim: hardware semaphore %u freed: its holder %s\n", id,
                 pid == 0 ? "was never recorded" : unrecorded ? "left no start time" : "is gone");
    make_anew(h, id);
}

}  // namespace

QZ_RESULT hwsem_lock(uint32_t id, uint32_t timeout_ms) {
    if (id >= kSemCount) return QZ_ERR_INVALID_PARAMETER;
    Header* h = header();
    if (!h) return QZ_ERR_FAILED;
    pthread_mutex_t* m = &h->sems[id];
    const bool forever = timeout_ms == UINT32_MAX;
    const uint64_t deadline = now_ms() + timeout_ms;
    int rc;
    // Waits in slices so that a holder that died unnoticed by the kernel is found meanwhile.
    for (;;) {
        uint64_t now = now_ms();
        uint64_t slice = forever ? 100 : std::min<uint64_t>(100, deadline > now ? deadline - now : 0);
        timespec until = realtime_after(slice);
        rc = pthread_mutex_timedlock(m, &until);
        if (rc == EINTR) continue;
        if (rc != ETIMEDOUT) break;
        repair_if_holder_gone(h, id);
        if (!forever && now_ms() >= deadline) {
            // One last try: the repair above may just have freed it.
            rc = pthread_mutex_trylock(m);
            if (rc == EBUSY) rc = ETIMEDOUT;
            break;
        }
    }
    switch (rc) {
        case 0: break;
        case EOWNERDEAD:  // the holder died: the lock is ours and usable again
            pthread_mutex_consistent(m);
            break;
        case ETIMEDOUT: return QZ_ERR_TIMEOUT;
        default: return QZ_ERR_FAILED;
    }
    // The start first: a reader that sees the pid sees the start that goes with it.
    __atomic_store_n(&h->owner_start[id], own_start(), __ATOMIC_RELEASE);
    __atomic_store_n(&h->owner[id], static_cast<uint32_t>(getpid()), __ATOMIC_RELEASE);
    __atomic_add_fetch(&h->taken[id], 1u, __ATOMIC_ACQ_REL);
    return QZ_OK;
}

QZ_RESULT hwsem_unlock(uint32_t id) {
    if (id >= kSemCount) return QZ_ERR_INVALID_PARAMETER;
    Header* h = header();
    if (!h) return QZ_ERR_FAILED;
    uint32_t prev = __atomic_exchange_n(&h->owner[id], 0u, __ATOMIC_ACQ_REL);
    if (pthread_mutex_unlock(&h->sems[id]) != 0) {
        __atomic_store_n(&h->owner[id], prev, __ATOMIC_RELEASE);  // not ours: leave it as it was
        return QZ_ERR_FAILED;
    }
    return QZ_OK;
}

namespace detail {

void arena_after_fork() {
    new (&arena().mu) std::mutex;
    new (&watches().mu) std::mutex;
    new (&arena().host_use) std::shared_mutex;  // a device thread of the parent may have held it
}

void arena_reload() {
    Arena& ar = arena();
    std::lock_guard<std::mutex> g(ar.mu);
    // The old mapping stays: a model may still hold pointers into it.
    ar.opened = false;
    ar.base = nullptr;
    ar.size = 0;
    ar.areas.clear();
}

bool arena_fits(const nlohmann::json& board, uint64_t* bytes) {
    areas_of(board, bytes);
    return *bytes <= kMaxArena;
}

}  // namespace detail

}  // namespace qzsim
