// OS services, memory pool and hardware semaphores of the driver library.
#include "kestra.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

#include "qzsim/qzsim.h"

namespace {

// Gives programs the driver library's clock, memory pool and semaphores on top of the simulated
// device. A physical range must first be accepted by ZvOS_MPool_Mapping, after ZvOS_MPool_Init;
// only then do the address calls translate it. The ranges and pool settings belong to this process
// and are guarded by one lock, while semaphore calls go straight to the simulator.
struct Mapping {
    uint32_t phy;
    uint32_t len;
};

std::mutex g_mu;
std::vector<Mapping> g_maps;   // what this process mapped
uint32_t g_pool_level = 0;
bool g_pool_inited = false;

// Callers hold g_mu. Subtracting the start, not adding the length, keeps a range that ends at the
// top of the 32-bit space from wrapping.
bool mapped(uint32_t phy) {
    for (const Mapping& m : g_maps)
        if (phy >= m.phy && phy - m.phy < m.len) return true;
    return false;
}

// The low six bits of a resource number select one of the arena's 64 semaphores.
uint32_t sem_id(uint32_t resource) { return resource & 0x3Fu; }

}  // namespace

extern "C" {

int ZvOS_Init(void) { return 1; }

// Wraps to 0 after 2^32 ms, about 49.7 days; differences taken in uint32_t stay right across the
// wrap.
uint32_t ZvOS_GetSystemTime(void) { return static_cast<uint32_t>(qzsim::now_ms()); }

void ZvOS_ReadMemory(void) { std::atomic_thread_fence(std::memory_order_seq_cst); }

int ZvOS_MPool_Init(void) {
    std::lock_guard<std::mutex> lk(g_mu);
    g_pool_inited = true;
    return 1;
}

int ZvOS_MPool_SetDbgLevel(uint32_t level) {
    std::lock_guard<std::mutex> lk(g_mu);
    g_pool_level = level;
    return 1;
}

int ZvOS_MPool_Mapping(uint8_t pool, uint32_t phy, uint32_t len, uint8_t cached) {
    std::lock_guard<std::mutex> lk(g_mu);
    int ok = 1;
    if (!g_pool_inited || pool != 0 || len == 0) ok = 0;
    // The range must be one stretch of the arena: both ends inside, and contiguous virtually.
    char* first = ok ? static_cast<char*>(qzsim::phys_to_virt(phy)) : nullptr;
    char* last = ok ? static_cast<char*>(qzsim::phys_to_virt(phy + (len - 1))) : nullptr;
    // The null tests come first, so the subtraction only sees real pointers. The last test refuses
    // a wrapping range: 0xFFFFF000 with length 0x2000 would end at 0xFFF.
    if (!first || !last || last - first != static_cast<std::ptrdiff_t>(len - 1) ||
        phy + (len - 1) < phy)
        ok = 0;
    if (ok && !mapped(phy)) g_maps.push_back({phy, len});
    if (!ok && g_pool_level >= 1)
        std::fprintf(stderr, "[MPOOL] mapping of 0x%x+0x%x (pool %u, cached %u) refused\n", phy, len,
                     pool, cached);
    qzsim::trace(qzsim::Module::KESTRA, "ZvOS_MPool_Mapping",
                 qzsim::fmt("%u, 0x%x, 0x%x, %u", pool, phy, len, cached), ok);
    return ok;
}

uintptr_t ZvOS_PA2KSEG1(uint32_t phy) {
    std::lock_guard<std::mutex> lk(g_mu);
    if (!mapped(phy)) return 0;
    return reinterpret_cast<uintptr_t>(qzsim::phys_to_virt(phy));
}

// The model has one view of memory, so the cached and non-cached addresses are equal.
uintptr_t ZvOS_PA2KSEG0(uint32_t phy) { return ZvOS_PA2KSEG1(phy); }

int ZDrv_MMIO_Init(void) { return 1; }

int ZDrv_SEM_Init(void) { return 1; }

// Resources with equal low six bits share a semaphore: 0x36970008 and 0x36970048 both select
// number 8. A timeout and other failures alike give 0.
int ZDrv_SEM_Lock(uint32_t resource, uint32_t timeout_ms) {
    QZ_RESULT r = qzsim::hwsem_lock(sem_id(resource), timeout_ms);
    qzsim::trace(qzsim::Module::KESTRA, "ZDrv_SEM_Lock", qzsim::fmt("0x%x, %u", resource, timeout_ms),
                 r == QZ_OK);
    return r == QZ_OK;
}

int ZDrv_SEM_Unlock(uint32_t resource) {
    QZ_RESULT r = qzsim::hwsem_unlock(sem_id(resource));
    qzsim::trace(qzsim::Module::KESTRA, "ZDrv_SEM_Unlock", qzsim::fmt("0x%x", resource), r == QZ_OK);
    return r == QZ_OK;
}

}  // extern "C"
