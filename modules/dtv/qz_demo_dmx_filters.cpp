// The demultiplexer's filter reception flows: the dump callbacks, the section, packet and PES
// flows, the walk over a duplicated packet filter and the test of every filter of the pool.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "dtv_verdict.h"
#include "qz_demo_dmx.h"
#include "qz_demo_dmx_util.h"

using namespace qz_demo_dmx_util;

// Upper limit for the two packet flows, which wait_count spends in sleeps of one millisecond: 30 *
// 600 = 18000, so about 18 seconds. It is a writable global read at each call, so a new value
// applies from the next flow on.
QZ_U32 _u32DmxPacketWaitMs = 30 * 600;
QZ_U32 _u32DmxPatWaitMs = 30 * 600;

namespace {

// Waits until `*count` exceeds `above`, up to `total_ms`, looking every millisecond.
bool wait_count(const volatile QZ_U32* count, QZ_U32 above, unsigned total_ms) {
    // The count is looked at before the time, so even a limit of 0 gets one look and an item that
    // arrives during the last sleep still counts. With total_ms = 2 the loop looks at waited = 0,
    // 1 and 2, sleeps twice and then returns false. Sleeps are counted, not clock time, so the
    // real wait can run longer.
    for (unsigned waited = 0;; ++waited) {
        if (*count > above) return true;
        if (waited >= total_ms) return false;
        usleep(1000);
    }
}

// Shared body of the packet and PES callbacks. The user parameter must be null or the address of a
// QZ_U32 that stays alive while the filter can still call back; the flows pass the address of a
// local counter and wait on it with wait_count.
void dump_counted(QZ_DMX_CallbackParams_t* p, const char* fn) {
    if (!callback_ok(p, fn)) return;
    auto* count = static_cast<volatile QZ_U32*>(p->pUserParam);
    QZ_U32 n = 0;
    // One expression raises the counter and keeps the new value for the message, so the first item
    // prints as 1. Without a counter n stays 0 and the item is dumped all the same.
    if (count) *count = n = *count + 1;
    std::printf("Got Packet[%u] len = %u:\n", n, p->u32Length);
    // Only the dump is cut at 256 bytes; the line above it still prints the full length.
    hexdump(p->pu8Data, p->u32Length < 256 ? p->u32Length : 256);
}

// Opens a filter, sets its PID and starts it, with the flows' error lines.
bool open_pid_start(FilterGuard& f, const QZ_DMX_OpenParams_t& op, QZ_U16 pid, const char* fn) {
    QZ_RESULT r = QZ_DMX_Open(&op, &f.h);
    if (r != QZ_OK) {
        // Whatever a failed open left in the handle is replaced, so the guard never holds a value
        // that was not really opened.
        f.h = QZ_INVALID_HANDLE;
        std::printf("Error 0x%x: %s(%d) failed to execute QZ_DMX_Open()!!!\n", r, fn, __LINE__);
        return false;
    }
    if ((r = QZ_DMX_SetPid(f.h, pid)) != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to execute QZ_DMX_SetPid()!!!\n", r, fn, __LINE__);
        return false;
    }
    if ((r = QZ_DMX_Start(f.h)) != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to execute QZ_DMX_Start()!!!\n", r, fn, __LINE__);
        return false;
    }
    // Set only after the start succeeded. The earlier returns leave the guard with a filter that
    // is open but not started.
    f.started = true;
    return true;
}

}  // namespace

// Packs two words into six bytes, and out must have room for all six. Only the top and the bottom
// byte of w0 are used, its two middle bytes are dropped, while w1 goes in whole, high byte first.
// For example w0 = 0x12345678 and w1 = 0x9ABCDEF0 give 12 78 9A BC DE F0.
void _QZ_DEMO_DMX_BuildPattern6(QZ_U32 w0, QZ_U32 w1, QZ_U8* out) {
    out[0] = static_cast<QZ_U8>(w0 >> 24);
    out[1] = static_cast<QZ_U8>(w0);
    out[2] = static_cast<QZ_U8>(w1 >> 24);
    out[3] = static_cast<QZ_U8>(w1 >> 16);
    out[4] = static_cast<QZ_U8>(w1 >> 8);
    out[5] = static_cast<QZ_U8>(w1);
}

// Dumps the whole section, without the 256-byte cut of the counted callbacks, and then raises a
// one-byte flag through the user parameter. The flag comes last, so a flow waiting on it goes on
// only after the dump has been printed. A null parameter means dump only.
void _QZ_DEMO_DMX_SecSectionCallback(QZ_DMX_CallbackParams_t* p) {
    if (!callback_ok(p, __FUNCTION__)) return;
    std::printf("Got Sec len = %u:\n", p->u32Length);
    hexdump(p->pu8Data, p->u32Length);
    if (p->pUserParam) {
        std::atomic_thread_fence(std::memory_order_release);
        *static_cast<volatile QZ_U8*>(p->pUserParam) = 1;
    }
}

void _QZ_DEMO_DMX_PacketCallback(QZ_DMX_CallbackParams_t* p) { dump_counted(p, __FUNCTION__); }
void _QZ_DEMO_DMX_PesCallback(QZ_DMX_CallbackParams_t* p) { dump_counted(p, __FUNCTION__); }

// Receives one section that fits the pattern and returns 1, or 0 on the first step that fails;
// each exit leaves one verdict. The filter gets its PID and pattern before it is started, so
// nothing is received under a half-made setup.
QZ_S32 QZ_DEMO_DMX_Section(QZ_U32 pid, QZ_U32 m0, QZ_U32 m1, QZ_U32 k0, QZ_U32 k1) {
    PatternArrays pat;
    if (!pat.alloc(6)) {
        std::printf("Error: %s(%d) failed to V_MALLOC memory for patterh, match, mask!!!\n", __FUNCTION__, __LINE__);
        DMX_FAIL();
        return 0;
    }
    // Declared before the guard on purpose: locals are destroyed in reverse order, so the flag the
    // callback writes to outlives the guard of the filter.
    volatile QZ_U8 got = 0;
    FilterGuard f;
    auto op = open_record(E_QZ_DMX_FILTER_TYPE_SECTION, E_QZ_DMX_SECT_CRC_CHECK, _QZ_DEMO_DMX_SecSectionCallback,
                          const_cast<QZ_U8*>(&got), 0x4000);
    QZ_RESULT r = QZ_DMX_Open(&op, &f.h);
    if (r != QZ_OK) {
        f.h = QZ_INVALID_HANDLE;
        std::printf("Error 0x%x: %s(%d) failed to execute QZ_DMX_Open()!!!\n", r, __FUNCTION__, __LINE__);
        DMX_FAIL();
        return 0;
    }
    // The cast keeps the low 16 bits of the argument: 0x10011 would become 0x0011.
    if ((r = QZ_DMX_SetPid(f.h, static_cast<QZ_U16>(pid))) != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to execute QZ_DMX_SetPid()!!!\n", r, __FUNCTION__, __LINE__);
        DMX_FAIL();
        return 0;
    }
    _QZ_DEMO_DMX_BuildPattern6(m0, m1, pat.match);
    _QZ_DEMO_DMX_BuildPattern6(k0, k1, pat.mask);
    print_pattern6(pat);
    if (!pattern_and_start(f, pat, 6, __FUNCTION__)) {
        DMX_FAIL();
        return 0;
    }
    if (!wait_flag(&got, 30 * 100)) {
        std::printf("Error! %s:%d wait Sec timeout!!!\n", __FUNCTION__, __LINE__);
        DMX_FAIL();  // so that a harness reading verdict lines sees the failure
        return 0;
    }
    // Done while the filter is still open, and part of the verdict: a section that arrived does
    // not count as a pass if the pattern can't be cleared.
    if ((r = QZ_DMX_ClearPattern(f.h)) != QZ_OK) {
        std::printf("Error 0x%x: %s(%d) failed to execute QZ_DMX_ClearPattern()!!!\n", r, __FUNCTION__, __LINE__);
        DMX_FAIL();
        return 0;
    }
    DMX_PASS();
    return 1;
}

namespace {
// The packet and PES flows: more than two items within the wait, each judged with a verdict.
QZ_S32 counted_flow(const char* fn, QZ_U32 type, QZ_DMX_Callback_pfn cb, QZ_U32 size, QZ_U32 pid, unsigned wait_ms,
                    const char* what) {
    volatile QZ_U32 count = 0;
    FilterGuard f;
    // The const_cast only takes volatile off to fit the parameter of open_record; dump_counted
    // puts it back before touching the counter.
    auto op = open_record(type, 0, cb, const_cast<QZ_U32*>(&count), size);
    if (!open_pid_start(f, op, static_cast<QZ_U16>(pid), fn)) {
        DTV_VERDICT_FAIL("qz_demo_dmx", __LINE__, fn);
        return 0;
    }
    // The count must exceed 2, so the third item ends the wait: 2 > 2 is false, 3 > 2 is true.
    if (!wait_count(&count, 2, wait_ms)) {
        std::printf("Error! %s:%d wait %s timeout!!!\n", fn, __LINE__, what);
        DTV_VERDICT_FAIL("qz_demo_dmx", __LINE__, fn);  // the packet flow judges itself as the PES flow does
        return 0;
    }
    DTV_VERDICT_PASS("qz_demo_dmx", __LINE__, fn);
    return 1;
}
}  // namespace

QZ_S32 QZ_DEMO_DMX_Packet(QZ_U32 pid) {
    return counted_flow(__FUNCTION__, E_QZ_DMX_FILTER_TYPE_PACKET, _QZ_DEMO_DMX_PacketCallback, 0x17800, pid,
                        _u32DmxPacketWaitMs, "Packet");
}

QZ_S32 QZ_DEMO_DMX_PES(QZ_U32 pid) {
    // The limit of 180 * 100 = 18000 ms equals the packet flow's starting value but is a constant
    // here, so changing _u32DmxPacketWaitMs does not move it.
    return counted_flow(__FUNCTION__, E_QZ_DMX_FILTER_TYPE_PES, _QZ_DEMO_DMX_PesCallback, 0x40000, pid, 180 * 100, "PES");
}

QZ_S32 QZ_DEMO_DMX_Packet_Test(QZ_U32 pid) {
    volatile QZ_U32 count = 0;
    FilterGuard first, f;
    auto op = open_record(E_QZ_DMX_FILTER_TYPE_PACKET, 0, _QZ_DEMO_DMX_PacketCallback, const_cast<QZ_U32*>(&count), 0x17800);
    // The function's name is spelled out because __FUNCTION__ inside a lambda would name the
    // lambda. The line is passed in for the same reason, so the message points at the failing
    // call.
    auto fail = [](const char* call, QZ_RESULT r, int line) {
        std::printf("Error 0x%x: %s(%d) failed to execute %s()!!!\n", r, "QZ_DEMO_DMX_Packet_Test", line, call);
        DMX_FAIL();
        return 0;
    };
    QZ_RESULT r = QZ_DMX_Open(&op, &first.h);
    if (r != QZ_OK) {
        first.h = QZ_INVALID_HANDLE;
        return fail("QZ_DMX_Open", r, __LINE__);
    }
    if ((r = QZ_DMX_DupHandle(first.h, 1, &f.h)) != QZ_OK) {
        // Here the first guard still owns the original handle; only the duplicate is marked as
        // absent.
        f.h = QZ_INVALID_HANDLE;
        return fail("QZ_DMX_DupHandle", r, __LINE__);
    }
    QZ_DMX_Close(first.h);  // the duplicate keeps the filter
    // Cleared by hand after the close, so the guard does not end up with a handle that is already
    // closed.
    first.h = QZ_INVALID_HANDLE;
    if ((r = QZ_DMX_SetPid(f.h, static_cast<QZ_U16>(pid))) != QZ_OK) return fail("QZ_DMX_SetPid", r, __LINE__);
    if ((r = QZ_DMX_Start(f.h)) != QZ_OK) return fail("QZ_DMX_Start", r, __LINE__);
    f.started = true;
    wait_count(&count, 2, _u32DmxPacketWaitMs);  // running out of time is no failure here
    // The reset is made while the filter is running, and the stop follows. The PID, buffer size
    // and counter calls below then work on a filter that is stopped but still open.
    if ((r = QZ_DMX_Reset(f.h)) != QZ_OK) return fail("QZ_DMX_Reset", r, __LINE__);
    QZ_DMX_Stop(f.h);
    f.started = false;
    QZ_U16 got = 0;
    if ((r = QZ_DMX_GetPid(f.h, &got)) != QZ_OK) return fail("QZ_DMX_GetPid", r, __LINE__);
    std::printf(" Get pid:%hu \n", got);
    // Twice the size the filter was opened with: 2 * 0x17800 = 0x2F000.
    if ((r = QZ_DMX_ChangeSectionBufferSize(f.h, 0x2F000)) != QZ_OK)
        return fail("QZ_DMX_ChangeSectionBufferSize", r, __LINE__);
    QZ_DMX_PktCntInfo_t pc;
    std::memset(&pc, 0, sizeof pc);
    pc.u16Size = 12;
    pc.u32Path = _eDmxPath;
    if ((r = QZ_DMX_GetAttr(f.h, E_QZ_DMX_PACKET_COUNT, &pc)) != QZ_OK) return fail("QZ_DMX_GetAttr", r, __LINE__);
    std::printf("PktCnt:%u \n", pc.u32Count);
    QZ_DMX_AvPktCntInfo_t av;
    std::memset(&av, 0, sizeof av);
    av.u16Size = 16;
    av.u32Path = _eDmxPath;
    if ((r = QZ_DMX_GetAttr(f.h, E_QZ_DMX_AV_DROP_COUNT, &av)) != QZ_OK) return fail("QZ_DMX_GetAttr", r, __LINE__);
    std::printf("u32VidPktCnt:%u\n u32AudPktCnt:%u\n", av.u32VideoCount, av.u32AudioCount);
    // The record goes in again with the size and path set for the first query. These lines print
    // the error counts under the same labels as the drop counts above.
    if ((r = QZ_DMX_GetAttr(f.h, E_QZ_DMX_AV_ERROR_COUNT, &av)) != QZ_OK) return fail("QZ_DMX_GetAttr", r, __LINE__);
    std::printf("u32VidPktCnt:%u\n u32AudPktCnt:%u\n", av.u32VideoCount, av.u32AudioCount);
    DMX_PASS();
    return 1;
}

QZ_S32 QZ_DEMO_DMX_TestAllFilters() {
    constexpr int kMax = 100;
    QZ_HANDLE kept[kMax];
    // Filled in first so that the closing loop at the end can tell used slots from those never
    // reached.
    for (auto& h : kept) h = QZ_INVALID_HANDLE;
    int tested = 0;
    bool ended_well = false;  // the pool ran out, or every iteration passed
    bool failed = false;
    for (int i = 0; i < kMax; ++i) {
        // Cleared for each filter, because a u8PatParsed left over from the last round would end
        // the wait at once. The previous filter was stopped at the end of its round, before this
        // clearing.
        std::memset(&_stDmxDatabase, 0, sizeof _stDmxDatabase);
        auto op = open_record(E_QZ_DMX_FILTER_TYPE_SECTION, E_QZ_DMX_SECT_CRC_CHECK, _QZ_DEMO_DMX_PatSectionCallback,
                              &_stDmxDatabase, 0x1000);
        QZ_HANDLE h = QZ_INVALID_HANDLE;
        QZ_RESULT r = QZ_DMX_Open(&op, &h);
        if (r != QZ_OK) {
            std::printf("Error 0x%x: %s(%d) failed to execute QZ_DMX_Open()!!!\n", r, __FUNCTION__, __LINE__);
            ended_well = r == QZ_ERR_NOT_AVAILABLE;  // no free filter left: the expected end
            break;
        }
        // The guard exists only once the open succeeded. Each break below it leaves the filter to
        // the guard, so a filter that failed never gets into kept.
        FilterGuard f;
        f.h = h;
        if ((r = QZ_DMX_SetPid(h, 0)) != QZ_OK) {
            std::printf("Error 0x%x: %s(%d) failed to execute QZ_DMX_SetPid()!!!\n", r, __FUNCTION__, __LINE__);
            DMX_FAIL();
            failed = true;
            break;
        }
        if ((r = QZ_DMX_Start(h)) != QZ_OK) {
            std::printf("Error 0x%x: %s(%d) failed to execute QZ_DMX_Start()!!!\n", r, __FUNCTION__, __LINE__);
            DMX_FAIL();
            failed = true;
            break;
        }
        f.started = true;
        if (!wait_flag(&_stDmxDatabase.u8PatParsed, _u32DmxPatWaitMs)) {
            std::printf("Error! %s:%d wait PAT timeout!!!\n", __FUNCTION__, __LINE__);
            failed = true;
            break;
        }
        QZ_DMX_Stop(h);
        f.started = false;
        std::printf("Test[%d]PAT transport stream id = 0x%x, got %u program count.\n", i, _stDmxDatabase.u16TsId,
                    _stDmxDatabase.u32ProgCount);
        // The count comes from the parsed table, so the loop is also held to the size of astProg.
        for (QZ_U32 k = 0; k < _stDmxDatabase.u32ProgCount && k < QZ_DEMO_DMX_MAX_PROG; ++k)
            if (_stDmxDatabase.astProg[k].u8Valid)
                std::printf("Prog[%u], pid = 0x%x, program number = 0x%x\n", k, _stDmxDatabase.astProg[k].u16PmtPid,
                            _stDmxDatabase.astProg[k].u16ProgNum);
        // Ownership moves from the guard to the array. Keeping each filter open is what makes the
        // next open take another one, until the pool is empty or 100 were tested.
        kept[i] = h;
        f.h = QZ_INVALID_HANDLE;  // kept open
        ++tested;
        if (i == kMax - 1) ended_well = true;
    }
    // If the sixth open (i = 5) reports QZ_ERR_NOT_AVAILABLE, tested is 5, five handles are closed
    // and the run passes. If the very first open reports it, tested is 0 and the run fails.
    std::printf("We have tested %d dmx filters!!!\n", tested);
    for (auto& h : kept)
        if (h != QZ_INVALID_HANDLE) {
            QZ_DMX_Close(h);
            h = QZ_INVALID_HANDLE;
        }
    std::printf("TestAllFilters test finnished.\n");
    // Only a run that tested filters and ended where it should is a pass.
    if (tested > 0 && ended_well && !failed) {
        DMX_PASS();
        return 1;
    }
    DMX_FAIL();
    return 0;
}
