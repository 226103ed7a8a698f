// Memory allocation and read/write test in this process.
#include <cstdio>
#include <cstdlib>

#include "mclient_common.h"

namespace {
// Allocates twenty blocks of random size, writes and reads back every byte, then frees them all.
// The pointers stay in one table, so that a failed allocation can release the earlier blocks.
constexpr int kBlocks = 20;
void* g_blocks[kBlocks];
}  // namespace

int8_t MemAllocTest() {
    int8_t result = 0;
    for (void*& b : g_blocks) b = nullptr;
    for (int slot = 0; slot < kBlocks; ++slot) {
        // The remainder is 0 to 65534, so adding 1 gives 1 to 65535 and never a zero-size request.
        int size = static_cast<int>(lrand48() % 65535) + 1;
        // Volatile forces a real store and load for each byte; otherwise the compiler could drop
        // the check.
        auto* p = static_cast<volatile uint8_t*>(std::malloc(static_cast<size_t>(size)));
        if (!p) {
            // Slots not yet filled are null, which free ignores.
            for (void*& b : g_blocks) {
                std::free(b);
                b = nullptr;
            }
            std::printf("Memory alloc[%d] Fail,Count[%d]\n", slot, size);
            return -1;
        }
        g_blocks[slot] = const_cast<uint8_t*>(p);
        std::printf("Memory alloc[%d] Success,Count[%d]\n", slot, size);
        for (int i = 0; i < size; ++i) {
            p[i] = 0xFF;
            if (p[i] != 0xFF) {
                // A byte that does not read back is a failed test, not only a line.
                std::printf("Memory[%d]R/W Test Fail,Count[%d]\n", slot, i);
                result = -1;
            }
        }
        std::printf("Memory[%d]R/W Test Done,Count[%d]\n", slot, size);
    }
    for (int slot = 0; slot < kBlocks; ++slot) {
        if (!g_blocks[slot]) {
            std::printf("Memory alloc Free[%d] Fail \n", slot);
            result = -1;
            continue;
        }
        std::free(g_blocks[slot]);
        g_blocks[slot] = nullptr;
        std::printf("Memory alloc Free[%d] Done \n", slot);
    }
    return result;
}
