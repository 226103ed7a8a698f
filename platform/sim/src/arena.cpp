// The physical memory arena (state/phys.mem, mapped shared) and the hardware semaphores in
// its header page.
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <shared_mutex>
#include <vector>

#include "core_internal.h"
#include "qzsim/qzsim.h"

namespace qzsim {

namespace {

constexpr uint32_t kSemCount = 64;
constexpr size_t kHeaderSize = 4096;
constexpr size_t kPage = 4096;
constexpr uint32_t kMagic = 0x515a4d32;  // "QZM2"
constexpr uint64_t kMaxArena = detail::kArenaBytes;

struct Header {
    uint32_t magic;
    uint32_t mutex_size;  // a file made by a build with another pthread layout is remade
    uint32_t sem_count;
    uint32_t robust;
    // The process holding each semaphore (0: free). Where the kernel's robust list is not
    // available (user-mode emulators), a dead holder is recognised by this.
    uint32_t owner[kSemCount];
    pthread_mutex_t sems[kSemCount];
};
static_assert(sizeof(Header) <= kHeaderSize, "the semaphores fit in the header page");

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

int flock_retry(int fd, int op) {
    int r;
    do {
        r = flock(fd, op);
    } while (r != 0 && errno == EINTR);
    return r;
}

void init_header(Header* h) {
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
    pthread_mutexattr_destroy(&a);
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
    int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        fprintf(stderr, "qzsim: cannot open %s: %s\n", file.c_str(), strerror(errno));
        return;
    }
    // One process at a time sizes the file and sets up the semaphores.
    if (flock_retry(fd, LOCK_EX) != 0) {
        fprintf(stderr, "qzsim: cannot lock %s: %s\n", file.c_str(), strerror(errno));
        close(fd);
        return;
    }
    struct stat st;
    bool ok = fstat(fd, &st) == 0;
    if (ok && static_cast<uint64_t>(st.st_size) < off) ok = ftruncate(fd, static_cast<off_t>(off)) == 0;
    void* p = MAP_FAILED;
    if (ok) p = mmap(nullptr, static_cast<size_t>(off), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        fprintf(stderr, "qzsim: cannot map %s: %s\n", file.c_str(), strerror(errno));
    } else {
        auto* h = static_cast<Header*>(p);
        if (__atomic_load_n(&h->magic, __ATOMIC_ACQUIRE) != kMagic || h->mutex_size != sizeof(pthread_mutex_t) ||
            h->sem_count != kSemCount)
            init_header(h);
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

bool process_gone(uint32_t pid) { return pid != 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

// The holder's process ended without the kernel releasing the lock: make the lock anew,
// once, for whichever waiter notices first.
void repair_if_holder_gone(Header* h, uint32_t id) {
    uint32_t holder = __atomic_load_n(&h->owner[id], __ATOMIC_ACQUIRE);
    if (!process_gone(holder)) return;
    if (!__atomic_compare_exchange_n(&h->owner[id], &holder, 0u, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        return;
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
    pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
    if (h->robust) pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&h->sems[id], &a);
    pthread_mutexattr_destroy(&a);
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
    __atomic_store_n(&h->owner[id], static_cast<uint32_t>(getpid()), __ATOMIC_RELEASE);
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
