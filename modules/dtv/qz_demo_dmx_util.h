// Helpers the demultiplexer flows share: flag waits, hex dumps, pattern arrays, filter
// clean-up and the callback record check.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "qz_demo_dmx.h"

namespace qz_demo_dmx_util {

// A section's whole length by its section_length field (table_id to CRC_32).
inline QZ_U32 section_total(const QZ_U8* sec) { return ((static_cast<QZ_U32>(sec[1] & 0x0F) << 8) | sec[2]) + 3; }

// Waits for a flag that a callback sets, up to `total_ms`. The flag is looked at every
// millisecond, so the flow goes on as soon as the table is in rather than at the end of a
// long sleep; the time-out is the whole of the flow's polling.
inline bool wait_flag(const volatile QZ_U8* flag, unsigned total_ms) {
    for (unsigned waited = 0;; ++waited) {
        if (*flag) {
            std::atomic_thread_fence(std::memory_order_acquire);
            return true;
        }
        if (waited >= total_ms) return false;
        usleep(1000);
    }
}

// A filter's open record, cleared first; data through the callback unless `mode` says else.
inline QZ_DMX_OpenParams_t open_record(QZ_U32 type, QZ_U32 crc, QZ_DMX_Callback_pfn cb, void* user, QZ_U32 size,
                                       QZ_U32 path = _eDmxPath, QZ_U32 mode = E_QZ_DMX_SECT_MODE_CALLBACK) {
    QZ_DMX_OpenParams_t op;
    std::memset(&op, 0, sizeof op);
    op.u16Size = 40;
    op.u32Path = path;
    op.eFilterType = type;
    op.eCrcMode = crc;
    op.pfnCallback = cb;
    op.pUserParam = user;
    op.u32BufferSize = size;
    op.eSectMode = mode;
    return op;
}

inline void hexdump(const QZ_U8* p, QZ_U32 n) {
    for (QZ_U32 i = 0; i < n; ++i) {
        std::printf("%02x ", p[i]);
        if ((i + 1) % 16 == 0) std::printf("\n");
    }
    std::printf("\n");
}

// Match and mask arrays of the pattern depth; a depth below what the pattern needs is refused
// rather than overrun.
struct PatternArrays {
    QZ_U8* match = nullptr;
    QZ_U8* mask = nullptr;
    bool alloc(unsigned need) {
        if (_u8PatternDepth < need) return false;
        match = static_cast<QZ_U8*>(std::calloc(_u8PatternDepth, 1));
        mask = static_cast<QZ_U8*>(std::calloc(_u8PatternDepth, 1));
        return match && mask;
    }
    ~PatternArrays() {
        std::free(match);
        std::free(mask);
    }
};

// The six-byte pattern of the section flows as they show it.
inline void print_pattern6(const PatternArrays& pat) {
    std::printf("Pattern:");
    for (int i = 0; i < 6; ++i) std::printf("%02x ", pat.match[i]);
    std::printf("\nMask:");
    for (int i = 0; i < 6; ++i) std::printf("%02x ", pat.mask[i]);
    std::printf("\n");
}

// Stops and closes a filter on every way out of a flow.
struct FilterGuard {
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    bool started = false;
    ~FilterGuard() {
        if (h == QZ_INVALID_HANDLE) return;
        if (started) QZ_DMX_Stop(h);
        QZ_DMX_Close(h);
    }
};

// The checks both section callbacks make of the record the library hands them.
inline bool callback_ok(const QZ_DMX_CallbackParams_t* p, const char* fn) {
    if (!p) {
        std::printf("Error: %s got invalid parameter pointer(0x%x)!!!\n", fn, 0);
        return false;
    }
    if (!p->pu8Data || p->u32Length == 0) {
        std::printf("Error: %s got invalid section pointer(0x%lx) or length(%u)!!!\n", fn,
                    static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p->pu8Data)), p->u32Length);
        return false;
    }
    return true;
}

// Sets the first `len` bytes of the pattern and starts the filter, with the flows' messages.
inline bool pattern_and_start(FilterGuard& f, const PatternArrays& pat, QZ_U8 len, const char* fn) {
    QZ_DMX_PatternParams_t pp;
    std::memset(&pp, 0, sizeof pp);
    pp.pu8Match = pat.match;
    pp.pu8Mask = pat.mask;
    pp.u8Length = len;
    QZ_RESULT r = QZ_DMX_SetPattern(f.h, &pp);
    if (r != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to execute QZ_DMX_SetPattern()!!!\n", r, fn, __LINE__);
        return false;
    }
    if ((r = QZ_DMX_Start(f.h)) != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to execute QZ_DMX_Start()!!!\n", r, fn, __LINE__);
        return false;
    }
    f.started = true;
    return true;
}

}  // namespace qz_demo_dmx_util
