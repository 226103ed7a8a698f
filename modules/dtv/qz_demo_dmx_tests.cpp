// The demultiplexer console's self-judging tests: eight complementary section filters on one
// PID, two numbered PES streams, and sixteen filters collecting whole tables on one PID.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include "dtv_verdict.h"
#include "qz_demo_dmx.h"
#include "qz_demo_dmx_util.h"

using qz_demo_dmx_util::open_record;

namespace blk = qz_demo_blocks;

// Runs filters against a test stream and decides by itself whether the demultiplexer delivered
// what it should. Each test prepares shared state, opens and starts its filters with a callback,
// and lets the callbacks record what arrives while it sleeps. It then stops and closes the filters
// before judging the records and freeing buffers, since a running callback may still write to
// them. The return value is 1 for a pass and 0 for a failure. These three variables set the
// section test's collecting time and the number and length of the PES test's waiting steps.
QZ_U32 _u32DmxSectTestMs = 15000;
// With the defaults a phase lasts 30 steps of 1000 ms, so the two phases take about a minute.
QZ_U32 _u32DmxPesPhaseSteps = 30;
QZ_U32 _u32DmxPesStepMs = 1000;

namespace {

// Prints the outcome and turns it into the return value of the test. The failure text depends on
// the demo message level, but the closing line is printed either way. fn and line name the place
// in the calling test.
QZ_U32 verdict(bool pass, const char* fn, int line) {
    if (pass) {
        std::printf("TestCase PASS!\n");
        blk::pass(_u8DmxDemoDbgLevel, fn, line);
    } else if (_u8DmxDemoDbgLevel >= E_QZ_DEMO_DBG_LEVEL_ERR) {
        std::printf("\033[1;31m<<<[QZ DEMO ERR ]: %s[%d] ", fn, line);
        std::printf("TestCase FAIL!\n");
        std::printf("[QZ DEMO ERR END]\n\033[0m");
    }
    std::printf("TestCase End.\n");
    return pass ? 1 : 0;
}

// Stops and closes a filter; whether both succeeded (the callbacks can no longer run).
bool stop_close(QZ_HANDLE& h) {
    // An unopened slot counts as success, so arrays may be passed through whole.
    if (h == QZ_INVALID_HANDLE) return true;
    bool ok = QZ_DMX_Stop(h) == QZ_OK;
    // The close is called even when the stop failed, because it stands before the && in the
    // expression.
    ok = QZ_DMX_Close(h) == QZ_OK && ok;
    // The handle is forgotten even after a failure, and a second call would then return true. The
    // caller has to keep the first result.
    h = QZ_INVALID_HANDLE;
    return ok;
}

// The four formats take the result code, the function name and the line in that order, which lets
// the section test pass whichever one is chosen to a single printf.
const char* const kOpenErr = "Error 0x%x:%s(%d) failed to execute QZ_DMX_Open()!!!\n";
const char* const kPidErr = "Error 0x%x: %s(%d) failed to execute QZ_DMX_SetPid()!!!\n";
const char* const kPatErr = "Error 0x%x: %s(%d) failed to execute QZ_DMX_SetPattern()!!!\n";
const char* const kStartErr = "Error 0x%x: %s(%d) failed to execute QZ_DMX_Start()!!!\n";

}  // namespace

// Spreads the sections of one table over eight filters on the same PID and checks that extra table
// ids 1 to count arrived without a drop. count is the highest id expected, so the record table has
// count + 1 entries and entry 0 is not judged. With count 0 only the section length flag decides
// once the filters have run.
QZ_U32 QZ_DEMO_SCRIPT_DMX_TestReciveSection(QZ_U32 pid, QZ_U32 count) {
    static const char* fn = "QZ_DEMO_SCRIPT_DMX_TestReciveSection";
    _bSectLengthError = 0;
    // The table is indexed by one byte of the section: a larger count would only allocate
    // entries no section can reach (and 0xFFFFFFFF wraps to none at all).
    if (count > 255) {
        std::printf("count %u exceeds 255, the highest extra table id\n", count);
        DMX_FAIL();
        return verdict(false, fn, __LINE__);
    }
    _pstExtraIdInfo = static_cast<QZ_DEMO_DMX_ExtraIdInfo_t*>(std::calloc(count + 1, sizeof(QZ_DEMO_DMX_ExtraIdInfo_t)));
    if (!_pstExtraIdInfo) {
        std::printf("malloc memory fail\n");
        DMX_FAIL();
        return 0;
    }
    // -1 marks an id that has not received a section yet, since 0 is a valid section number.
    for (QZ_U32 i = 0; i <= count; ++i) _pstExtraIdInfo[i].s32LastSecNum = -1;
    _pu8SectCopyBuf = static_cast<QZ_U8*>(std::malloc(QZ_DEMO_DMX_SECT_COPY_SIZE));
    if (!_pu8SectCopyBuf) {
        std::printf("malloc memory fail\n");
        DMX_FAIL();
        std::free(_pstExtraIdInfo);
        _pstExtraIdInfo = nullptr;
        return verdict(false, fn, __LINE__);
    }
    QZ_HANDLE filt[8];
    QZ_U8 match[8][14], mask[8][14], notm[8][14];
    // Set before the first open, so that the clean-up can tell unopened filters from open ones.
    for (auto& h : filt) h = QZ_INVALID_HANDLE;
    volatile QZ_U32 limit = count;  // the callbacks' user parameter
    bool result = true;
    for (int c = 0; c < 8; ++c) {
        std::memset(match[c], 0, 14);
        std::memset(mask[c], 0, 14);
        std::memset(notm[c], 0, 14);
        // The low byte of the shifted value yields prefixes of ones. Filter 0 has match 0x00 and
        // mask 0x80 and takes 0x00 to 0x7F, filter 1 has 0x80 and 0xC0 and takes 0x80 to 0xBF, and
        // filter 7 has 0xFE and 0xFF and takes 0xFE alone. The ranges do not overlap, so a section
        // passes at most one filter.
        match[c][2] = static_cast<QZ_U8>(0xFF00u >> c);
        mask[c][2] = static_cast<QZ_U8>(0xFF00u >> (c + 1));
        std::printf("got one filter match:%x,mask:%x\n", match[c][2], mask[c][2]);
        match[c][0] = 0x3C;
        mask[c][0] = 0xFF;
    }
    // The first failure ends the set-up, and the filters opened until then are closed further
    // down.
    for (int c = 0; c < 8 && result; ++c) {
        auto op = open_record(E_QZ_DMX_FILTER_TYPE_SECTION, 0, _QZ_DEMO_DMX_ReceiveSectionCallback,
                              const_cast<QZ_U32*>(&limit), 0x4000);
        QZ_RESULT r = QZ_DMX_Open(&op, &filt[c]);
        const char* err = nullptr;
        if (r != QZ_OK) {
            filt[c] = QZ_INVALID_HANDLE;
            err = kOpenErr;
        } else if ((r = QZ_DMX_SetPid(filt[c], static_cast<QZ_U16>(pid))) != QZ_OK) {
            err = kPidErr;
        } else {
            QZ_DMX_PatternParams_t pp;
            std::memset(&pp, 0, sizeof pp);
            pp.pu8Match = match[c];
            pp.pu8Mask = mask[c];
            pp.pu8NotMatch = notm[c];
            pp.u8Length = 14;
            if ((r = QZ_DMX_SetPattern(filt[c], &pp)) != QZ_OK) err = kPatErr;
            else if ((r = QZ_DMX_Start(filt[c])) != QZ_OK) err = kStartErr;
        }
        if (err) {
            std::printf(err, r, fn, __LINE__);
            DMX_FAIL();
            result = false;
        }
    }
    // The filters collect during this sleep. The product is a 32-bit number of microseconds, so
    // the time must stay at or below 4294967 ms.
    if (result) usleep(_u32DmxSectTestMs * 1000);
    bool closed = true;
    // stop_close comes first in the expression, so the remaining filters are still closed after
    // one has failed.
    for (auto& h : filt) closed = stop_close(h) && closed;
    if (result) {
        for (QZ_U32 e = 1; e <= count; ++e) {
            const auto& info = _pstExtraIdInfo[e];
            std::printf("extra table id:%x receive %x packet status:%s\n", e, info.u32RecvCount, info.bDropped ? "fail" : "pass");
            // An id that received nothing fails as well, so a silent stream cannot pass.
            if (info.bDropped || info.u32RecvCount == 0) result = false;
        }
    }
    // Freed only when no callback can reach them any more.
    if (closed) {
        // If a filter could not be closed, both buffers stay allocated and the globals go on
        // pointing at them for a late callback.
        std::free(_pstExtraIdInfo);
        std::free(_pu8SectCopyBuf);
        _pstExtraIdInfo = nullptr;
        _pu8SectCopyBuf = nullptr;
    }
    return verdict(result && !_bSectLengthError, fn, __LINE__);
}

// Receives two PES streams one after the other, each on its own PID and with its own filter buffer
// size. One context serves both phases, so its fields are reset before each open. The first phase
// that fails ends the test and the second is then not run.
QZ_U32 QZ_DEMO_SCRIPT_DMX_TestRecivePES() {
    static const char* fn = "QZ_DEMO_SCRIPT_DMX_TestRecivePES";
    QZ_DEMO_DMX_PesRecv_t ctx;
    std::memset(&ctx, 0, sizeof ctx);
    ctx.pu8PesBuf = static_cast<QZ_U8*>(std::malloc(QZ_DEMO_DMX_PES_BUF_SIZE));
    if (!ctx.pu8PesBuf) {
        std::printf("failure malloc memory fail\n");
        DMX_FAIL();
        return 0;
    }
    struct Phase {
        QZ_U16 pid;
        QZ_U32 size;
        const char* fail;
    };
    const Phase phases[2] = {{0x1DF0, 16384, "pes 10Mbps, 5K per packet length ,test fail"},
                             {0x1DEF, 131072, "pes 15Mbps, 32K per packet length ,test fail"}};
    bool result = true, closed = true;
    for (const auto& ph : phases) {
        // The callback gets this context as its user parameter. u32Ok starts at 1 and ends the
        // wait when it becomes 0, and -1 says that no packet number has been seen yet.
        ctx.u32Ok = 1;
        ctx.s32LastPktNum = -1;
        ctx.u32PesCount = 0;
        auto op = open_record(E_QZ_DMX_FILTER_TYPE_PES, 0, _QZ_DEMO_DMX_ReceivePESCallback, &ctx, ph.size);
        QZ_HANDLE h = QZ_INVALID_HANDLE;
        QZ_RESULT r = QZ_DMX_Open(&op, &h);
        if (r != QZ_OK) {
            std::printf(kOpenErr, r, fn, __LINE__);
            DMX_FAIL();
            result = false;
            break;
        }
        if ((r = QZ_DMX_SetPid(h, ph.pid)) != QZ_OK || (r = QZ_DMX_Start(h)) != QZ_OK) {
            std::printf(r == QZ_OK ? kStartErr : kPidErr, r, fn, __LINE__);
            DMX_FAIL();
            closed = stop_close(h) && closed;
            result = false;
            break;
        }
        QZ_U32 steps = 0;
        // Waiting in steps lets a failure end the phase early instead of after the full time.
        while (steps < _u32DmxPesPhaseSteps && ctx.u32Ok) {
            usleep(_u32DmxPesStepMs * 1000);
            ++steps;
        }
        if ((r = QZ_DMX_Stop(h)) != QZ_OK) {
            std::printf("Error 0x%x: %s(%d) failed to execute QZ_DMX_Stop()!!!\n", r, fn, __LINE__);
            DMX_FAIL();
            result = false;
        }
        // Called even if the stop failed. Only a failed close marks the buffer as still in use.
        if ((r = QZ_DMX_Close(h)) != QZ_OK) {
            std::printf("Error 0x%x: %s(%d) failed to execute QZ_DMX_Close()!!!\n", r, fn, __LINE__);
            DMX_FAIL();
            result = false;
            closed = false;
        }
        if (!result) break;
        // A phase passes if it ran its full number of steps, no error was flagged and at least one
        // PES packet was counted. The last condition keeps an absent stream from passing.
        if (!(steps == _u32DmxPesPhaseSteps && ctx.u32Ok && ctx.u32PesCount != 0)) {
            std::printf("%s\n", ph.fail);
            DMX_FAIL();
            result = false;
            break;
        }
    }
    // A filter that could not be closed may still write into the buffer: it is kept then.
    if (closed) std::free(ctx.pu8PesBuf);
    return verdict(result, fn, __LINE__);
}

// Opens all its filters on one PID and has each collect a table, while SectionMonitorThread runs
// beside them. State 0 in an entry means not started, 1 started and 3 closed. The entries, the
// semaphore and the monitor flags are global, so two runs must not overlap.
QZ_U32 QZ_DEMO_SCRIPT_DMX_TestFiltersCommonPid() {
    static const char* fn = "QZ_DEMO_SCRIPT_DMX_TestFiltersCommonPid";
    // The callbacks receive pointers into this array. Being static, it stays valid after the
    // function has returned.
    static QZ_U32 index[QZ_DEMO_DMX_COMMON_PID_FILTERS];
    QZ_U8 match[4][14], mask[4][14], notm[4][14];
    // Filter i uses pattern i % 4, so filters 0, 4 and 8 all ask for id 4 and filters 1, 5 and 9
    // for id 1. Several filters thus want the same sections at the same time.
    const QZ_U8 ext[4] = {4, 1, 2, 3};
    for (int k = 0; k < 4; ++k) {
        std::memset(match[k], 0, 14);
        std::memset(mask[k], 0, 14);
        std::memset(notm[k], 0, 14);
        match[k][0] = 0x3C;
        match[k][2] = ext[k];
        // Byte 1 is compared as well and its match is 0, so the upper byte of the id must be 0.
        mask[k][0] = mask[k][1] = mask[k][2] = 0xFF;
    }
    bool thread_made = false, sem_made = false;
    pthread_t tid;
    _bSectMonitorExit = 0;
    _bSectMonitorDone = 0;
    for (auto& e : _astCommonPidFilter) {
        // A run judges only what it received itself.
        e.bDropped = 0;
        __atomic_store_n(&e.s32State, 0, __ATOMIC_RELEASE);
        e.hFilter = QZ_INVALID_HANDLE;
    }
    // The semaphore has to exist before the thread and the callbacks start. If it or the thread
    // cannot be made, setup_ok stays false and no filter is opened.
    if (sem_init(&sect_info_sem, 0, 0) != 0) {
        std::printf("[SEMAPHORE] %s: %d: %d: %s\n", "qz_demo_dmx", __LINE__, -1, std::strerror(errno));
        DMX_FAIL();
    } else {
        sem_made = true;
        pthread_attr_t attr;
        int r = pthread_attr_init(&attr);
        if (r != 0) {
            if (r != 110) std::printf("[PTHREAD] %s: %d: %s: %s\n", "qz_demo_dmx", __LINE__, "pthread_attr_init(&thread_attr)", std::strerror(r));
            DMX_FAIL();
        } else {
            pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_JOINABLE);
            pthread_attr_setschedpolicy(&attr, SCHED_OTHER);
            r = pthread_create(&tid, &attr, SectionMonitorThread, nullptr);
            pthread_attr_destroy(&attr);
            if (r != 0) {
                if (r != 110)
                    std::printf("[PTHREAD] %s: %d: %s: %s\n", "qz_demo_dmx", __LINE__,
                                "pthread_create(&tid, &thread_attr, SectionMonitorThread, NULL)", std::strerror(r));
                DMX_FAIL();
            } else {
                thread_made = true;
            }
        }
    }
    bool setup_ok = thread_made;
    for (int i = 0; i < QZ_DEMO_DMX_COMMON_PID_FILTERS && setup_ok; ++i) {
        auto& e = _astCommonPidFilter[i];
        // Reset before the filter opens, because the callback may run as soon as the filter is
        // started. -1 again stands for nothing received.
        e.s32LastSecNum = -1;
        e.u32RecvCount = 0;
        index[i] = static_cast<QZ_U32>(i);
        auto op = open_record(E_QZ_DMX_FILTER_TYPE_SECTION, 1, _QZ_DEMO_DMX_FiltersCommonPidCallback, &index[i], 65536);
        QZ_RESULT r = QZ_DMX_Open(&op, &e.hFilter);
        if (r != QZ_OK) {
            e.hFilter = QZ_INVALID_HANDLE;
            std::printf(kOpenErr, r, fn, __LINE__);
            DMX_FAIL();
            setup_ok = false;
            break;
        }
        if ((r = QZ_DMX_SetPid(e.hFilter, 1502)) != QZ_OK) {
            std::printf(kPidErr, r, fn, __LINE__);
            DMX_FAIL();
            setup_ok = false;
            break;
        }
        QZ_DMX_PatternParams_t pp;
        std::memset(&pp, 0, sizeof pp);
        pp.pu8Match = match[i % 4];
        pp.pu8Mask = mask[i % 4];
        pp.pu8NotMatch = notm[i % 4];
        pp.u8Length = 14;
        if ((r = QZ_DMX_SetPattern(e.hFilter, &pp)) != QZ_OK) {
            std::printf(kPatErr, r, fn, __LINE__);
            DMX_FAIL();
            setup_ok = false;
            break;
        }
        if ((r = QZ_DMX_Start(e.hFilter)) != QZ_OK) {
            std::printf("Error 0x%x: %s(%d) failed to execute QZ_DMX_Start(%d)!!!\n", r, fn, __LINE__, i);
            DMX_FAIL();
            setup_ok = false;
            break;
        }
        // A filter that finished before this line keeps its state.
        QZ_S32 idle = 0;
        __atomic_compare_exchange_n(&e.s32State, &idle, 1, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
    }
    if (setup_ok) {
        std::printf("Waiting !! about(10s).........\n");
        // Waits at most 51 times 200 ms, about 10.2 s, and leaves earlier once the monitor reports
        // that it is done.
        for (int w = 0; w < 51 && !_bSectMonitorDone; ++w) usleep(200 * 1000);
    }
    // Set before the join, so that a monitor still waiting for unfinished filters is told to end.
    _bSectMonitorExit = 1;
    // Joining before the loop below keeps the monitor from running alongside the closing of the
    // handles.
    if (thread_made) {
        void* res = nullptr;
        int r = pthread_join(tid, &res);
        if (r != 0 && r != 110)
            std::printf("[PTHREAD] %s: %d: %s: %s\n", "qz_demo_dmx", __LINE__, "pthread_join(tid, &result)", std::strerror(r));
    }
    bool result = true;
    for (int i = 0; i < QZ_DEMO_DMX_COMMON_PID_FILTERS; ++i) {
        auto& e = _astCommonPidFilter[i];
        QZ_S32 st = __atomic_load_n(&e.s32State, __ATOMIC_ACQUIRE);
        // A started filter that is not yet closed is stopped and closed here, and its state then
        // becomes 3. One already at 3 is left alone, so it is not closed twice. st keeps the value
        // from before, which the check for unstarted filters needs.
        if (st != 0 && st != 3) {
            if (e.hFilter != QZ_INVALID_HANDLE) {
                if (QZ_DMX_Stop(e.hFilter) != QZ_OK) std::printf("Cancel %dth filter fail.\n", i);
                if (QZ_DMX_Close(e.hFilter) != QZ_OK) std::printf("Cancel %dth filter fail.\n", i);
                e.hFilter = QZ_INVALID_HANDLE;
            }
            __atomic_store_n(&e.s32State, 3, __ATOMIC_RELEASE);
        } else if (st == 0 && e.hFilter != QZ_INVALID_HANDLE) {  // opened but never started
            QZ_DMX_Close(e.hFilter);
            e.hFilter = QZ_INVALID_HANDLE;
        }
        // The trace has two parts: slots 0 to s32LastSecNum are indexed by section number, and the
        // order of arrival follows behind them. With a last number of 7 the printed sequence
        // starts at slot 8.
        if (e.bDropped && e.pu8SecTrace) {
            std::printf("The %d Filter got dropped packets, the sequence is (lastNum:%d):\n", i, e.s32LastSecNum);
            for (QZ_U32 k = 0; k < e.u32RecvCount; ++k) std::printf("%d ", e.pu8SecTrace[e.s32LastSecNum + 1 + k]);
            std::printf("\n");
            result = false;
        } else if (e.s32LastSecNum > 0) {
            bool ok = true;
            // A complete table has its own number in each slot, so slot 3 must hold 3. The first
            // mismatch means a section is missing.
            for (QZ_S32 j = 0; e.pu8SecTrace && j <= e.s32LastSecNum; ++j)
                if (e.pu8SecTrace[j] != j) {
                    ok = false;
                    break;
                }
            if (ok) {
                std::printf("The %dth filter is OK!\n", i);
            } else {
                std::printf("The %dth filter can't recieve all section:\n", i);
                for (QZ_S32 j = 0; j < 3 * (e.s32LastSecNum + 1); ++j) std::printf("%x ", e.pu8SecTrace[j]);
                std::printf("\n");
                result = false;
            }
        } else if (e.s32LastSecNum < 0) {
            std::printf("The %d Filter don't receive any package. please check whether is the test stream(oc_test.ts).\n", i);
            result = false;
        }
        // Also catches a broken set-up: the filter that failed and those after it are still in
        // state 0, which makes the test fail.
        if (st == 0) {
            std::printf("The %d Filter has stopped.\n", i);
            result = false;
        }
        // Freed after the filter has been closed, as the callback records into it. Clearing the
        // pointer lets the next run start without an old trace.
        std::free(e.pu8SecTrace);
        e.pu8SecTrace = nullptr;
    }
    // Destroyed last, when the thread has been joined and the filters have been closed, so that
    // nobody is left to post or wait on it.
    if (sem_made && sem_destroy(&sect_info_sem) != 0)
        std::printf("[SEMAPHORE] %s: %d: %d: %s\n", "qz_demo_dmx", __LINE__, -1, std::strerror(errno));
    _bSectMonitorExit = 0;
    _bSectMonitorDone = 0;
    return verdict(result, fn, __LINE__);
}
