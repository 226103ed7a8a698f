// Reception checks: the common-PID callback and the monitor that closes finished filters, the
// per-table section order check and the numbered-PES check.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <semaphore.h>

#include "qz_demo_dmx.h"
#include "qz_demo_dmx_util.h"

using namespace qz_demo_dmx_util;

// Checks that sections and numbered PES packets arrive complete and in order. The common-PID
// callback records arrivals per filter and, when a filter is finished, marks it and posts a
// semaphore; the monitor thread then stops and closes it, so the callback never closes a filter
// itself. The other two callbacks stand alone and report through their own records and flags. The
// semaphore must be initialised, and the records preset, before filters and monitor start.
QZ_DEMO_DMX_CommonPidFilter_t _astCommonPidFilter[QZ_DEMO_DMX_COMMON_PID_FILTERS];
volatile QZ_U8 _bSectMonitorExit;
volatile QZ_U8 _bSectMonitorDone;
sem_t sect_info_sem;
QZ_DEMO_DMX_ExtraIdInfo_t* _pstExtraIdInfo;
QZ_U8* _pu8SectCopyBuf;
volatile QZ_U8 _bSectLengthError;
volatile QZ_U32 _u32SectCopyCut;
volatile QZ_U32 _u32PesCopyCut;

namespace {

// The line is passed in so that an error message points to the caller and not to this helper.
void post_info(int line) {
    if (sem_post(&sect_info_sem) != 0)
        std::printf("[SEMAPHORE] %s: %d: %d: %s\n", "qz_demo_dmx", line, -1, std::strerror(errno));
}

// Pairs with the release store below: whoever reads state 2 also sees what the callback wrote
// before setting it.
QZ_S32 state_of(const QZ_DEMO_DMX_CommonPidFilter_t& e) { return __atomic_load_n(&e.s32State, __ATOMIC_ACQUIRE); }
void set_state(QZ_DEMO_DMX_CommonPidFilter_t& e, QZ_S32 s) { __atomic_store_n(&e.s32State, s, __ATOMIC_RELEASE); }

}  // namespace

void _QZ_DEMO_DMX_FiltersCommonPidCallback(QZ_DMX_CallbackParams_t* p) {
    if (!callback_ok(p, __FUNCTION__)) return;
    if (!p->pUserParam || p->u32Length < 8) return;
    QZ_U32 i = *static_cast<const QZ_U32*>(p->pUserParam);
    if (i >= QZ_DEMO_DMX_COMMON_PID_FILTERS) return;
    auto& e = _astCommonPidFilter[i];
    const QZ_U8* sec = p->pu8Data;
    QZ_S32 n = sec[6], l = sec[7];
    // The first section fixes the table's last number; later sections are measured against it even
    // if they carry another one.
    if (e.s32LastSecNum == -1) e.s32LastSecNum = l;
    const QZ_S32 L = e.s32LastSecNum;
    if (state_of(e) == 2) return;
    if (!e.pu8SecTrace) {
        e.pu8SecTrace = static_cast<QZ_U8*>(std::malloc(3 * static_cast<size_t>(L + 1)));
        if (!e.pu8SecTrace) {
            std::printf("alloc sectiontracebuffer of the %uth filter fail.\n", i);
            set_state(e, 2);
            post_info(__LINE__);
            return;
        }
        std::memset(e.pu8SecTrace, 0xFF, 3 * static_cast<size_t>(L + 1));
    }
    // Ends a filter that never completes: with last section 3 the log takes 8 arrivals and the
    // ninth finishes it.
    if (e.u32RecvCount >= 2u * static_cast<QZ_U32>(L + 1)) {  // the log is full
        set_state(e, 2);
        post_info(__LINE__);
        return;
    }
    QZ_U8* log = e.pu8SecTrace + L + 1;
    // Each number must follow the one before or be 0, where the table starts again. After 2, a 3
    // or a 0 is fine and a 4 sets the flag. The first arrival may be any number.
    if (e.u32RecvCount > 0 && n != log[e.u32RecvCount - 1] + 1 && n != 0) e.bDropped = 1;
    log[e.u32RecvCount] = static_cast<QZ_U8>(n);
    ++e.u32RecvCount;
    // Must come before the mark is written, because n indexes the marks and those end at L.
    if (n > L) {
        std::printf("the %uth filters receive unusual packages,cancel (nSecNum,nLastNum)(%d,%d)\n", i, n, L);
        if (state_of(e) != 3) set_state(e, 2);
        post_info(__LINE__);
        return;
    }
    e.pu8SecTrace[n] = static_cast<QZ_U8>(n);
    // Finished once each place from 0 to L holds its own number, in whatever order they arrived.
    for (QZ_S32 k = 0; k <= L; ++k)
        if (e.pu8SecTrace[k] != k) return;
    set_state(e, 2);
    post_info(__LINE__);
}

// Wakes on a post or after half a second, closes the filters in state 2 and ends when all 16
// records are in state 3 or an exit is asked for. An idle record therefore keeps it running.
void* SectionMonitorThread(void*) {
    pthread_setname_np(pthread_self(), "SectionMonitorThread");
    bool made_any = false, last_ok = false;
    while (!_bSectMonitorExit) {
        struct timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        // sem_timedwait wants an absolute time with nanoseconds below one second: 700 ms plus 500
        // ms becomes one more second and 200 ms.
        ts.tv_nsec += 500 * 1000000L;
        if (ts.tv_nsec >= 1000000000L) {
            ts.tv_sec += 1;
            ts.tv_nsec -= 1000000000L;
        }
        if (sem_timedwait(&sect_info_sem, &ts) != 0 && errno != ETIMEDOUT && errno != EINTR)
            std::printf("[SEMAPHORE] %s: %d: %d: %s\n", "qz_demo_dmx", __LINE__, -1, std::strerror(errno));
        bool all_closed = true;
        for (int i = 0; i < QZ_DEMO_DMX_COMMON_PID_FILTERS; ++i) {
            auto& e = _astCommonPidFilter[i];
            if (state_of(e) == 2) {
                if (e.hFilter != QZ_INVALID_HANDLE) {
                    made_any = true;
                    if (QZ_DMX_Stop(e.hFilter) != QZ_OK) {
                        std::printf("1Cancel %dth filter fail.\n", i);
                        last_ok = false;
                        all_closed = false;
                        // The record stays in state 2, so the next pass tries this filter again;
                        // the filters after it also wait for that pass.
                        break;
                    }
                    if (QZ_DMX_Close(e.hFilter) != QZ_OK) {
                        std::printf("2Cancel %dth filter fail.\n", i);
                        last_ok = false;
                        all_closed = false;
                        break;
                    }
                    last_ok = true;
                    e.hFilter = QZ_INVALID_HANDLE;
                }
                set_state(e, 3);
            }
            if (state_of(e) != 3) all_closed = false;
        }
        if (all_closed) break;
    }
    bool all = true;
    for (auto& e : _astCommonPidFilter) all = all && state_of(e) == 3;
    // Success needs every record closed, at least one real handle handled and the last cancel
    // without error.
    _bSectMonitorExit = (all && made_any && last_ok) ? 1 : 0;
    std::atomic_thread_fence(std::memory_order_release);
    _bSectMonitorDone = 1;
    return nullptr;
}

void _QZ_DEMO_DMX_ReceiveSectionCallback(QZ_DMX_CallbackParams_t* p) {
    if (!callback_ok(p, __FUNCTION__)) return;
    if (!p->pUserParam) return;
    const QZ_U8* sec = p->pu8Data;
    // The length in the section header must equal the delivered length; the 8-byte minimum covers
    // the bytes read up to sec[7].
    if (p->u32Length < 8 || section_total(sec) != p->u32Length) {
        _bSectLengthError = 1;
        std::printf("section length don't match length from callback\n");
        return;
    }
    QZ_U32 m = *static_cast<const QZ_U32*>(p->pUserParam);
    QZ_U32 e = sec[4];
    if (e > m) {
        std::printf("error receive big extra table id:%x\n", e);
        return;
    }
    if (!_pstExtraIdInfo) return;
    auto& info = _pstExtraIdInfo[e];
    QZ_S32 n = sec[6], prev = info.s32LastSecNum, last = sec[7];
    // Accepted are the first section, the next number, a 0, and anything after the last section.
    // With last 7 and previous 2, a 3 passes and a 5 counts as a drop.
    if (n != prev + 1 && prev != -1 && prev != last && n != 0) {
        info.bDropped = 1;
        std::printf("extra id:%x drop packet ,cur:%x last:%x\n", e, n, prev);
    }
    info.s32LastSecNum = n;
    ++info.u32RecvCount;
    if (_pu8SectCopyBuf) {
        QZ_U32 len = p->u32Length;
        if (len > QZ_DEMO_DMX_SECT_COPY_SIZE) {
            len = QZ_DEMO_DMX_SECT_COPY_SIZE;  // a section of up to 4098 bytes: keep what fits
            _u32SectCopyCut = _u32SectCopyCut + 1;
        }
        std::memcpy(_pu8SectCopyBuf, sec, len);
    }
}

void _QZ_DEMO_DMX_ReceivePESCallback(QZ_DMX_CallbackParams_t* p) {
    if (!callback_ok(p, __FUNCTION__)) return;
    auto* r = static_cast<QZ_DEMO_DMX_PesRecv_t*>(p->pUserParam);
    if (!r) return;
    const QZ_U8* d = p->pu8Data;
    if (p->u32Length < 3 || d[0] != 0 || d[1] != 0 || d[2] != 1) {
        std::printf("errror:get one pkt without 001 starting \n");
        r->u32Ok = 0;
        return;
    }
    // The number occupies bytes 11 to 14, so 15 bytes are the least that can be read.
    if (p->u32Length < 15) {  // too short to carry its number
        std::printf("drop pkt now:%d last:%d\n", -1, r->s32LastPktNum);
        r->u32Ok = 0;
        return;
    }
    // Big-endian: bytes 00 00 01 02 give 258. Widening before the shift keeps the top byte out of
    // a signed int.
    QZ_S32 s = static_cast<QZ_S32>((QZ_U32(d[11]) << 24) | (QZ_U32(d[12]) << 16) | (QZ_U32(d[13]) << 8) | d[14]);
    // The number comes from the stream: the next one is counted modulo 2^32, so that the
    // packet after 0x7FFFFFFF is 0x80000000 and the sum cannot overflow.
    const bool next = static_cast<QZ_U32>(s) == static_cast<QZ_U32>(r->s32LastPktNum) + 1u;
    if (r->s32LastPktNum == -1 || next || s == 0) {
        std::printf("get pes:%u pkt num:%d\n", p->u32Length, s);
        if (r->pu8PesBuf) {
            QZ_U32 len = p->u32Length;
            if (len > QZ_DEMO_DMX_PES_BUF_SIZE) {
                len = QZ_DEMO_DMX_PES_BUF_SIZE;
                _u32PesCopyCut = _u32PesCopyCut + 1;
            }
            std::memcpy(r->pu8PesBuf, d, len);
        }
        r->s32LastPktNum = s;
        r->u32PesCount = r->u32PesCount + 1;
    } else {
        // The last number is left alone, so after 5 a 7 fails, and so does a following 8; only 6
        // or 0 is accepted again.
        r->u32Ok = 0;
        std::printf("drop pkt now:%d last:%d\n", s, r->s32LastPktNum);
    }
}
