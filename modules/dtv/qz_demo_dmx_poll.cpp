// Polled and notified filters: a task that waits on the library for data, or on a semaphore
// that the filter's notify callback posts, copies each item into a small ring and dumps it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include "dtv_verdict.h"
#include "qz_demo_dmx.h"
#include "qz_demo_dmx_util.h"

using namespace qz_demo_dmx_util;

// The one registration record shared by the flows, their task and the notify callback, so only one
// task is registered at a time. A u32FiltNum other than 0 marks it as in use; zeroing the record
// frees it, which must wait until the task has ended.
QZ_DEMO_DMX_PollingParams_t _stPollingParams;
// One handle for each kind of filter, QZ_INVALID_HANDLE while none is open. The task does not read
// these but works from ahFilt in the shared record.
QZ_HANDLE _hSecFilter = QZ_INVALID_HANDLE;
QZ_HANDLE _hPktFilter = QZ_INVALID_HANDLE;
QZ_HANDLE _hPesFilter = QZ_INVALID_HANDLE;
// Slots that drain fills in turn. Once all have been used the oldest is overwritten, and the index
// is kept from one flow to the next.
QZ_U8 _au8SectRing[QZ_DEMO_DMX_RING_COUNT][QZ_DEMO_DMX_RING_SIZE];
QZ_U8 _u8SectRingIdx;
// Counts the items that were longer than a slot and so were copied only in part.
volatile QZ_U32 _u32SectRingCut;

namespace {

constexpr QZ_U32 kLivePath = 0x101000, kFilePath = 0x11018;

// Prints errno, so it must come straight after the call that failed, before anything else can
// change it.
void sem_error(int line, int r) { std::printf("[SEMAPHORE] %s: %d: %d: %s\n", "qz_demo_dmx", line, r, std::strerror(errno)); }

int sem_wait_retry(sem_t* s) {
    int r;
    // A signal can interrupt the wait with EINTR, which is no result, so it starts again. Any
    // other error is returned.
    while ((r = sem_wait(s)) != 0 && errno == EINTR) {
    }
    return r;
}

// The inner loop of both tasks: take items from one filter while more are pending.
void drain(QZ_DEMO_DMX_PollingParams_t* p, QZ_HANDLE h) {
    QZ_BOOL more = QZ_TRUE;
    // Starts as true so that a first item is asked for; after that QZ_DMX_ObtainData decides.
    // Testing bExit between items lets a stop request cut a long backlog short.
    while (more && !p->bExit) {
        QZ_U8* data = nullptr;
        QZ_U32 len = 0;
        // Nothing was obtained, so there is nothing to release either.
        if (QZ_DMX_ObtainData(h, &data, &len, &more) != QZ_OK) break;
        p->u32RecvCount = p->u32RecvCount + 1;
        if (p->bOneShot) {
            // The exit flag is only tested at the top of the loop, so the item in hand is still
            // copied, dumped and released. A waiting flow may see bOneShotDone before that dump
            // appears.
            p->bOneShotDone = 1;
            p->bExit = 1;
        }
        // With slots of 4096 bytes, an item of 5000 is copied and dumped as 4096 and the cut
        // counter goes up by one, while the release below still gets 5000.
        QZ_U32 copied = len;
        if (copied > QZ_DEMO_DMX_RING_SIZE) {
            copied = QZ_DEMO_DMX_RING_SIZE;  // the ring holds 4096 bytes of each item
            _u32SectRingCut = _u32SectRingCut + 1;
        }
        QZ_U8* slot = _au8SectRing[_u8SectRingIdx];
        // The data is the library's until it is released, so the copy comes first and the dump
        // reads the copy.
        std::memcpy(slot, data, copied);
        std::printf("Got Sec len = %u:\n", copied);
        hexdump(slot, copied < 256 ? copied : 256);
        _u8SectRingIdx = static_cast<QZ_U8>((_u8SectRingIdx + 1) % QZ_DEMO_DMX_RING_COUNT);
        // Gives back the pointer and the full length exactly as obtained, not the shortened one.
        if (QZ_DMX_ReleaseData(h, data, len) != QZ_OK) std::printf("Error: fail to call QZ_DMX_ReleaseSectData()!\n");
    }
}

// The task's last use of the shared record. _QZ_DEMO_DMX_StopPolling blocks on this post, so each
// way out of a task that was given a record has to come through here.
void task_exit(QZ_DEMO_DMX_PollingParams_t* p, const char* name) {
    std::printf("Exit %s() \n", name);
    if (sem_post(&p->semExit) != 0) sem_error(__LINE__, -1);
}

QZ_DMX_OpenParams_t poll_open_record(QZ_U32 type, QZ_U32 crc, bool file_in, bool one_shot, QZ_U32 size, QZ_U32 mode) {
    // Opened without callback or user parameter, as polling needs neither; the notify flow fills
    // in both afterwards.
    QZ_DMX_OpenParams_t op = open_record(type, crc, nullptr, nullptr, size, file_in ? kFilePath : kLivePath, mode);
    op.bOneShot = one_shot ? 1 : 0;
    return op;
}

// Ends the registered task. A start flow also stops and closes the flow filter the task
// served, whose handle it is about to overwrite.
void end_registered_task(QZ_HANDLE* flow_handle) {
    if (_stPollingParams.u32FiltNum != 0) {
        // Remembered to find out which flow the task belonged to. Starting a PES flow while a
        // section flow runs ends the section's task and closes its filter. The task goes first, so
        // that it is not left waiting on a closed handle.
        QZ_HANDLE served = _stPollingParams.ahFilt[0];
        _QZ_DEMO_DMX_StopPolling(&_stPollingParams);
        for (QZ_HANDLE* h : {&_hSecFilter, &_hPktFilter, &_hPesFilter})
            if (*h != QZ_INVALID_HANDLE && *h == served) {
                QZ_DMX_Stop(*h);
                QZ_DMX_Close(*h);
                *h = QZ_INVALID_HANDLE;
            }
    }
    // Only after the task was joined, since the record holds its thread id and semaphores.
    std::memset(&_stPollingParams, 0, sizeof _stPollingParams);
    if (flow_handle && *flow_handle != QZ_INVALID_HANDLE) {  // a filter without a task
        QZ_DMX_Stop(*flow_handle);
        QZ_DMX_Close(*flow_handle);
        *flow_handle = QZ_INVALID_HANDLE;
    }
}

void one_shot_wait(const char* fn, int line, const char* stop_name) {
    // Looks every half second, 20 times at most, so it gives up after about 10 seconds. The filter
    // and the record stay in place in either case until the stop call.
    for (int i = 0; i < 20 && !_stPollingParams.bOneShotDone; ++i) usleep(500 * 1000);
    if (_stPollingParams.u32RecvCount == 0) std::printf("Error: wait section timeout!!!\n");
    else std::printf("%s(%d) got %u data completely!!!\n", fn, line, _stPollingParams.u32RecvCount);
    std::printf("One shot complete, please remember to call %s!!!\n", stop_name);
}

QZ_S32 stop_flow(QZ_HANDLE* h) {
    // A stop without an open filter does nothing and still returns 1, so it can be repeated.
    if (*h != QZ_INVALID_HANDLE) {
        // The filter is stopped first so that no new data comes in, then the task is ended, and
        // only then is the handle closed, because the task may use it until it has been joined.
        QZ_DMX_Stop(*h);
        if (_stPollingParams.u32FiltNum != 0) {
            _QZ_DEMO_DMX_StopPolling(&_stPollingParams);
            std::memset(&_stPollingParams, 0, sizeof _stPollingParams);
        }
        QZ_DMX_Close(*h);
        *h = QZ_INVALID_HANDLE;
    }
    return 1;
}

QZ_S32 section_flow(const char* fn, bool notify, QZ_U32 pid, QZ_U32 m0, QZ_U32 m1, QZ_U32 k0, QZ_U32 k1, QZ_U8 crc,
                    QZ_BOOL file_in, QZ_BOOL one_shot) {
    // Comes before anything else, because the steps below overwrite both the shared record and the
    // handle.
    end_registered_task(&_hSecFilter);
    // Allocated before the filter is opened, so a failure here has nothing to undo.
    PatternArrays pat;
    if (!pat.alloc(6)) {
        std::printf("Error: failed to malloc memory for patterh, match, mask!!!\n");
        return 0;
    }
    auto op = poll_open_record(E_QZ_DMX_FILTER_TYPE_SECTION, crc, file_in, one_shot, 0x4000,
                               notify ? E_QZ_DMX_SECT_MODE_NOTIFY : E_QZ_DMX_SECT_MODE_POLL);
    if (notify) {
        // The user parameter is the global record, which outlives the filter, so a late callback
        // still finds it.
        op.pfnCallback = _QZ_DEMO_DMX_NotifyCallback;
        op.pUserParam = &_stPollingParams;
    }
    std::printf("%s\n", file_in ? "FileIn mode" : "LiveIn mode");
    std::printf("CRC mode = %d\n", crc);
    // Undoes whatever was reached so far through the normal stop path, which copes with a filter
    // whose task never started. After a failed open the handle is invalid and there is nothing to
    // stop.
    auto failed = [](const char* what, QZ_RESULT r) {
        std::printf("Error 0x%x: failed to execute %s()!!!\n", r, what);
        if (_hSecFilter != QZ_INVALID_HANDLE) QZ_DEMO_DMX_StopSection();
        return 0;
    };
    QZ_RESULT r = QZ_DMX_Open(&op, &_hSecFilter);
    if (r != QZ_OK) {
        _hSecFilter = QZ_INVALID_HANDLE;
        return failed("QZ_DMX_Open", r);
    }
    // Filled in before the task starts, because the task reads the handles and the filter count as
    // soon as it runs.
    _stPollingParams.u32FiltNum = 1;
    _stPollingParams.ahFilt[0] = _hSecFilter;
    _stPollingParams.bOneShot = one_shot ? 1 : 0;
    _stPollingParams.bNotify = notify ? 1 : 0;
    // The task is up before the filter starts. The notify callback drops its call while
    // bTaskRunning is 0, so data arriving earlier would wake nobody.
    if ((r = _QZ_DEMO_DMX_StartPolling(&_stPollingParams, notify ? _QZ_DEMO_DMX_NotifyPollingTask
                                                                  : _QZ_DEMO_DMX_PollingTask)) != 0)
        return failed("_QZ_DEMO_DMX_StartSectPolling", r);
    if ((r = QZ_DMX_SetPid(_hSecFilter, static_cast<QZ_U16>(pid))) != QZ_OK) return failed("QZ_DMX_SetPid", r);
    _QZ_DEMO_DMX_BuildPattern6(m0, m1, pat.match);
    _QZ_DEMO_DMX_BuildPattern6(k0, k1, pat.mask);
    print_pattern6(pat);
    QZ_DMX_PatternParams_t pp;
    std::memset(&pp, 0, sizeof pp);
    pp.pu8Match = pat.match;
    pp.pu8Mask = pat.mask;
    pp.u8Length = 6;
    if ((r = QZ_DMX_SetPattern(_hSecFilter, &pp)) != QZ_OK) return failed("QZ_DMX_SetPattern", r);
    if ((r = QZ_DMX_Start(_hSecFilter)) != QZ_OK) return failed("QZ_DMX_Start", r);
    // One-shot mode waits here for the item but does not stop anything; the filter stays open
    // until the caller stops it.
    if (one_shot) one_shot_wait(fn, __LINE__, "QZ_DMX_StopSec");
    return 1;
}

QZ_S32 data_flow(const char* fn, QZ_HANDLE* handle, QZ_U32 type, QZ_U32 size, QZ_U32 pid, QZ_BOOL file_in,
                 QZ_BOOL one_shot, const char* stop_name, QZ_S32 (*stop)()) {
    // Serves both packets and PES: the caller gives the handle to use and the stop function that
    // belongs to it, and the rest follows the section flow without a pattern.
    end_registered_task(handle);
    auto op = poll_open_record(type, 0, file_in, one_shot, size, E_QZ_DMX_SECT_MODE_POLL);
    std::printf("%s\n", file_in ? "FileIn mode" : "LiveIn mode");
    auto failed = [handle, stop](const char* what, QZ_RESULT r) {
        std::printf("Error 0x%x: failed to execute %s()!!!\n", r, what);
        if (*handle != QZ_INVALID_HANDLE) stop();
        return 0;
    };
    QZ_RESULT r = QZ_DMX_Open(&op, handle);
    if (r != QZ_OK) {
        *handle = QZ_INVALID_HANDLE;
        return failed("QZ_DMX_Open", r);
    }
    _stPollingParams.u32FiltNum = 1;
    _stPollingParams.ahFilt[0] = *handle;
    _stPollingParams.bOneShot = one_shot ? 1 : 0;
    if ((r = _QZ_DEMO_DMX_StartPolling(&_stPollingParams, _QZ_DEMO_DMX_PollingTask)) != 0)
        return failed("_QZ_DEMO_DMX_StartSectPolling", r);
    if ((r = QZ_DMX_SetPid(*handle, static_cast<QZ_U16>(pid))) != QZ_OK) return failed("QZ_DMX_SetPid", r);
    if ((r = QZ_DMX_Start(*handle)) != QZ_OK) return failed("QZ_DMX_Start", r);
    if (one_shot) one_shot_wait(fn, __LINE__, stop_name);
    return 1;
}

}  // namespace

// Waits on the library for any of the registered filters and drains those reported ready, until
// bExit is set. Errors and rounds without data only lead to another wait.
void* _QZ_DEMO_DMX_PollingTask(void* arg) {
    pthread_setname_np(pthread_self(), "SectPollingTask");
    auto* p = static_cast<QZ_DEMO_DMX_PollingParams_t*>(arg);
    if (!p) {
        std::printf("Error: got NULL entry data!\n");
        std::printf("Exit with NULL entry data!!!\n");
        return nullptr;
    }
    QZ_HANDLE handles[QZ_DEMO_DMX_POLL_MAX];
    // Held to the size of the local arrays, whatever count the record carries.
    QZ_U32 n = p->u32FiltNum < QZ_DEMO_DMX_POLL_MAX ? p->u32FiltNum : QZ_DEMO_DMX_POLL_MAX;
    for (QZ_U32 i = 0; i < n; ++i) handles[i] = p->ahFilt[i];
    while (!p->bExit) {
        QZ_HANDLE ready[QZ_DEMO_DMX_POLL_MAX];
        // Built anew each round because u32ReadyNum works both ways: it goes in as the room in
        // ready and is read afterwards as the number of filters with data.
        QZ_DMX_WaitParams_t w;
        std::memset(&w, 0, sizeof w);
        w.u32Reserved = 1;
        w.u32HandleNum = n;
        w.phHandles = handles;
        w.u32ReadyNum = QZ_DEMO_DMX_POLL_MAX;
        w.phReady = ready;
        // The limit brings the loop back to its bExit test when no data comes, as nothing else
        // wakes this wait on a stop.
        w.u32TimeoutMs = 1000;
        if (QZ_DMX_WaitDataArrived(&w) != QZ_OK) continue;
        if (w.u32ReadyNum == 0) {
            std::printf("Error: no sction??\n");
            continue;
        }
        for (QZ_U32 i = 0; i < w.u32ReadyNum && i < QZ_DEMO_DMX_POLL_MAX && !p->bExit; ++i) drain(p, ready[i]);
    }
    task_exit(p, "_QZ_DEMO_DMX_PollingTask");
    return nullptr;
}

// Serves only the first registered filter. One wake-up can take several items, since drain goes on
// while more are pending, so posts and items need not match.
void* _QZ_DEMO_DMX_NotifyPollingTask(void* arg) {
    pthread_setname_np(pthread_self(), "NotifyPollingTask");
    auto* p = static_cast<QZ_DEMO_DMX_PollingParams_t*>(arg);
    if (!p) {
        std::printf("Error: got NULL entry data!\n");
        std::printf("Exit with NULL entry data!!!\n");
        return nullptr;
    }
    if (p->ahFilt[0] == QZ_INVALID_HANDLE) {
        std::printf("Error: Invalid handle!\n");
    } else {
        while (!p->bExit) {
            // Has no time limit, so setting bExit alone would not end the task;
            // _QZ_DEMO_DMX_StopPolling also posts this semaphore.
            if (sem_wait_retry(&p->semNotify) != 0) {
                sem_error(__LINE__, -1);
                break;
            }
            drain(p, p->ahFilt[0]);
        }
    }
    // Reached after an invalid handle or a semaphore error as well, because the stopping side
    // waits for this post in each case.
    task_exit(p, "_QZ_DEMO_DMX_NotifyPollingTask");
    return nullptr;
}

// Takes no data itself: it only wakes the task, which then obtains the items in its own thread.
void _QZ_DEMO_DMX_NotifyCallback(QZ_DMX_CallbackParams_t* p) {
    if (!p) {
        std::printf("Error: got invalid parameter pointer(0x%x)!!!\n", 0);
        return;
    }
    if (!p->pUserParam) {
        std::printf("Error: got invalid pUsrParam(0x%x)!!!\n", 0);
        return;
    }
    auto* pp = static_cast<QZ_DEMO_DMX_PollingParams_t*>(p->pUserParam);
    // A notify filter opened without a notify task has no semaphore to post.
    if (!pp->bNotify || !pp->bTaskRunning) return;
    if (sem_post(&pp->semNotify) != 0) sem_error(__LINE__, -1);
}

// Creates the semaphores and the task, and returns 0, or 3 on failure. The caller must have zeroed
// the record and filled in the filters, bOneShot and bNotify; a leftover bTaskRunning would make
// the error paths wait for a task that does not exist.
QZ_S32 _QZ_DEMO_DMX_StartPolling(QZ_DEMO_DMX_PollingParams_t* p, QZ_DEMO_DMX_TaskFn fn) {
    if (sem_init(&p->semExit, 0, 0) != 0) {
        sem_error(__LINE__, -1);
        return 3;
    }
    if (p->bNotify && sem_init(&p->semNotify, 0, 0) != 0) {
        sem_error(__LINE__, -1);
        // Destroyed by hand, since bSemReady is not set yet and _QZ_DEMO_DMX_StopPolling would
        // pass over it.
        sem_destroy(&p->semExit);
        return 3;
    }
    p->bSemReady = 1;
    // Both flags are cleared before the thread exists; clearing them later could wipe out what a
    // quick one-shot task has already set.
    p->bExit = 0;
    p->bOneShotDone = 0;
    pthread_attr_t attr;
    int r = pthread_attr_init(&attr);
    if (r != 0) {
        if (r != 110) std::printf("[PTHREAD] %s: %d: %s: %s\n", "qz_demo_dmx", __LINE__, "pthread_attr_init(&thread_attr)", std::strerror(r));
        DMX_FAIL();
        // No task is marked as running yet, so this call only destroys the semaphores.
        _QZ_DEMO_DMX_StopPolling(p);
        return 3;
    }
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_JOINABLE);
    pthread_attr_setschedpolicy(&attr, SCHED_OTHER);
    // The 4096-byte stack the flows ask for is below what printf needs on a host; the request
    // is left out and the default stack used.
    pthread_t tid;
    r = pthread_create(&tid, &attr, fn, p);
    pthread_attr_destroy(&attr);
    if (r != 0) {
        if (r != 110)
            std::printf("[PTHREAD] %s: %d: %s: %s\n", "qz_demo_dmx", __LINE__,
                        "pthread_create(&tid, &thread_attr, pStartFun, (void *)pstPollingParams)", std::strerror(r));
        DMX_FAIL();
        _QZ_DEMO_DMX_StopPolling(p);
        return 3;
    }
    // The thread id is stored before bTaskRunning is set, because that flag is what allows the
    // stopping side to join.
    p->tid = tid;
    p->bTaskRunning = 1;
    return 0;
}

void _QZ_DEMO_DMX_StopPolling(QZ_DEMO_DMX_PollingParams_t* p) {
    if (!p) return;
    if (p->bTaskRunning) {
        // Set before the post, so that a task woken by it finds the flag and leaves instead of
        // waiting again.
        p->bExit = 1;
        if (p->bNotify && sem_post(&p->semNotify) != 0) sem_error(__LINE__, -1);
        // The post tells that the task is done with its work, and the join that its thread has
        // really ended. Only then may the semaphores be destroyed.
        if (sem_wait_retry(&p->semExit) != 0) sem_error(__LINE__, -1);
        void* result = nullptr;
        int r = pthread_join(p->tid, &result);
        if (r != 0 && r != 110)
            std::printf("[PTHREAD] %s: %d: %s: %s\n", "qz_demo_dmx", __LINE__, "pthread_join(pstPollingParams->tid, &result)",
                        std::strerror(r));
        p->bTaskRunning = 0;
    }
    // Covers a record whose semaphores were never made and a second call, as the flag is cleared
    // once they are taken down.
    if (!p->bSemReady) return;
    p->bSemReady = 0;
    if (p->bNotify && sem_destroy(&p->semNotify) != 0) sem_error(__LINE__, -1);
    if (sem_destroy(&p->semExit) != 0) sem_error(__LINE__, -1);
}

QZ_S32 QZ_DEMO_DMX_PollingSection(QZ_U32 pid, QZ_U32 m0, QZ_U32 m1, QZ_U32 k0, QZ_U32 k1, QZ_U8 crc, QZ_BOOL file_in,
                                  QZ_BOOL one_shot) {
    return section_flow(__FUNCTION__, false, pid, m0, m1, k0, k1, crc, file_in, one_shot);
}

// Differs from the polling variant only in who wakes the task: the filter's callback, not a timed
// wait on the library.
QZ_S32 QZ_DEMO_DMX_NotifySection(QZ_U32 pid, QZ_U32 m0, QZ_U32 m1, QZ_U32 k0, QZ_U32 k1, QZ_U8 crc, QZ_BOOL file_in,
                                 QZ_BOOL one_shot) {
    return section_flow(__FUNCTION__, true, pid, m0, m1, k0, k1, crc, file_in, one_shot);
}

// Passes its own stop function, which data_flow calls to clean up when a step after the open
// fails.
QZ_S32 QZ_DEMO_DMX_PollingPacket(QZ_U32 pid, QZ_BOOL file_in, QZ_BOOL one_shot) {
    return data_flow(__FUNCTION__, &_hPktFilter, E_QZ_DMX_FILTER_TYPE_PACKET, 0x17800, pid, file_in, one_shot,
                     "QZ_DMX_StopPkt", QZ_DEMO_DMX_StopPacket);
}

QZ_S32 QZ_DEMO_DMX_PollingPes(QZ_U32 pid, QZ_BOOL file_in, QZ_BOOL one_shot) {
    return data_flow(__FUNCTION__, &_hPesFilter, E_QZ_DMX_FILTER_TYPE_PES, 0x40000, pid, file_in, one_shot,
                     "QZ_DMX_StopPes", QZ_DEMO_DMX_StopPes);
}

QZ_S32 QZ_DEMO_DMX_StopSection() { return stop_flow(&_hSecFilter); }
QZ_S32 QZ_DEMO_DMX_StopPacket() { return stop_flow(&_hPktFilter); }
QZ_S32 QZ_DEMO_DMX_StopPes() { return stop_flow(&_hPesFilter); }
