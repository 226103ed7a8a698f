// DTV zapping demo: the frozen last frame. At a zap the freeze thread has the capture engine copy
// the display's picture into the DirectFB primary layer's own surface, raises the layer over
// the video and unfreezes the window; video on takes the layer down again.
#include <pthread.h>
#include <semaphore.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "qz_cap.h"
#include "qz_demo_dtv.h"
#include "qz_dfbext.h"
#include "qz_display.h"
#include "qz_vmon.h"

#define DTV_LOG(fmt, ...) std::printf("[%s][%d]" fmt, __FUNCTION__, __LINE__, ##__VA_ARGS__)

std::atomic<QZ_U32> _eDfbFreezeState{E_STATE_IDLE};
std::atomic<QZ_U32> _u32LastDfbEventTime{0};

namespace {

sem_t g_StartFreezeSemId, g_CapDoneSemId, g_UnFreezeDoneSemId;
std::atomic<QZ_U8> _bFreezeThreadExit{0};
// What the semaphores' posts were for: a zap's start and a take-down, each carried out also when
// the thread is told to end at the same time; a post without its flag only wakes the thread.
std::atomic<QZ_U8> s_bStartPosted{0}, s_bUnfreezePosted{0};
pthread_mutex_t _DfbFreezeMutex = PTHREAD_MUTEX_INITIALIZER;
IDirectFB* m_pDirectFB = nullptr;
IDirectFBDisplayLayer* m_pDFBLayer = nullptr;
IDirectFBSurface* m_pImage_surface = nullptr;
DFBResult s_eLastDfbResult = DFB_OK;
pthread_t s_tidFreeze;
bool s_bFreezeUp = false;
constexpr QZ_U32 kCapWaitMs = 2000;

// A guarded DirectFB call: its failure prints the two error lines and DirectFB's text of the
// result, and the freeze step fails (the zap then falls back to blank muting).
bool dfb_ok(DFBResult r, const char* text, const char* fn, int line) {
    s_eLastDfbResult = r;
    if (r == DFB_OK) return true;
    std::printf("DFB error %s <%d>:\n\t", fn, line);
    std::fprintf(stderr, "%s <%d>:\n\t%s: %s\n", "qz_demo_dtv", line, text, DirectFBErrorString(r));
    return false;
}
#define DFB_GUARD(x) dfb_ok((x), #x, __FUNCTION__, __LINE__)

void sem_wait_retry(sem_t* s) {
    while (sem_wait(s) != 0 && errno == EINTR) {
    }
}

void sem_drain(sem_t* s) {
    while (sem_trywait(s) == 0) {
    }
}

// Waits for a post until ms from now on the real-time clock: true when posted.
bool sem_wait_ms(sem_t* s, QZ_U32 ms) {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    ts.tv_sec += ms / 1000;
    ts.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (ts.tv_nsec >= 1000000000L) {
        ts.tv_sec += 1;
        ts.tv_nsec -= 1000000000L;
    }
    for (;;) {
        if (sem_timedwait(s, &ts) == 0) return true;
        if (errno != EINTR) return false;
    }
}

void _CapCallback(QZ_HANDLE, QZ_U32 u32Event, void*) {
    if (u32Event != QZ_CAP_EVENT_DATA) return;
    if (_eDfbFreezeState == E_STATE_START_FREEZE) sem_post(&g_CapDoneSemId);
    std::printf("cap done ");
}

void release_layer() {
    if (m_pImage_surface) {
        DirectFBSurfaceForget(m_pImage_surface);
        m_pImage_surface->Release(m_pImage_surface);
        m_pImage_surface = nullptr;
    }
    if (m_pDFBLayer) {
        DirectFBLayerDetach(m_pDFBLayer);
        m_pDFBLayer->Release(m_pDFBLayer);
        m_pDFBLayer = nullptr;
    }
}

// Captures display 0 into the primary layer and raises it; 1, or 0 with the window unfrozen.
QZ_S32 freeze_enable() {
    QZ_U16 w = 0, h = 0;
    _GetDisplaySize(&w, &h);
    if (w == 3840 && h == 2160) {
        w = 1920;
        h = 1080;
        std::printf("DFB:3840*2160--->1920*1080\n");
    }
    unsigned int cpu0 = 0, hal0 = 0, cpu1 = 0, hal1 = 0;
    DirectFBGetMIFCPUOffset(1, &cpu1);
    DirectFBGetMIFHALOffset(1, &hal1);
    DirectFBGetMIFCPUOffset(0, &cpu0);
    DirectFBGetMIFHALOffset(0, &hal0);
    QZ_S32 ret = 0;
    void* va = nullptr;
    QZ_PHY pa = 0;
    int pitch = 0;
    bool layer_ok = false;
    if (!m_pDirectFB) {
        DTV_LOG("no DirectFB main interface\n");
    } else if (DFB_GUARD(m_pDirectFB->GetDisplayLayer(m_pDirectFB, DLID_PRIMARY, &m_pDFBLayer)) && !m_pDFBLayer) {
        DTV_LOG("m_pDFBLayer is NULL\n");
    } else if (m_pDFBLayer && DFB_GUARD(DirectFBLayerSetForceWrite(m_pDFBLayer, 1)) &&
               DFB_GUARD(m_pDFBLayer->SetCooperativeLevel(m_pDFBLayer, DLSCL_EXCLUSIVE))) {
        DFBDisplayLayerConfig stLayerdesc;
        std::memset(&stLayerdesc, 0, sizeof stLayerdesc);
        stLayerdesc.flags =
            static_cast<DFBDisplayLayerConfigFlags>(DLCONF_WIDTH | DLCONF_HEIGHT | DLCONF_PIXELFORMAT | DLCONF_BUFFERMODE);
        stLayerdesc.width = w;
        stLayerdesc.height = h;
        stLayerdesc.pixelformat = DSPF_ARGB;
        stLayerdesc.buffermode = DLBM_FRONTONLY;
        if (DFB_GUARD(m_pDFBLayer->SetConfiguration(m_pDFBLayer, &stLayerdesc)) &&
            DFB_GUARD(m_pDFBLayer->GetSurface(m_pDFBLayer, &m_pImage_surface))) {
            DirectFBLayerAttachSurface(m_pDFBLayer, m_pImage_surface);
            DirectFBLayerSetLevel(m_pDFBLayer, -1);
            layer_ok = DFB_GUARD(Lock2(m_pImage_surface, DSLF_WRITE, &va, &pa, &pitch)) &&
                       DFB_GUARD(m_pImage_surface->Unlock(m_pImage_surface)) &&
                       DFB_GUARD(DirectFBLayerSetForceWrite(m_pDFBLayer, 0));
        }
    }
    if (layer_ok) {
        std::printf("address:%x\n phy_address: %x\n dfb_mif0_cpu_offset: %x\n dfb_mif0_hal_offset: %x \n "
                    "dfb_mif1_cpu_offset: %x\n dfb_mif1_hal_offset:%x\n",
                    static_cast<unsigned>(reinterpret_cast<uintptr_t>(va)), pa, cpu0, hal0, cpu1, hal1);
        QZ_CAP_OpenParams_t op;
        std::memset(&op, 0, sizeof op);
        op.u16SizeofStructure = sizeof op;
        op.u32BufferAddr = _DtvMifConvert(pa, cpu0, hal0, cpu1, hal1);
        op.u32BufferSize = static_cast<QZ_U32>(pitch) * h;
        op.u16Alignment = 32;
        op.u16Width = w;
        op.u16Height = h;
        op.eMemFormat = 1;
        bool failed = false;
        if (QZ_CAP_Open(&op, &_hDtvCap) != QZ_OK) {
            DTV_LOG("QZ_CAP_Open ERROR!\n");
            failed = true;
            _hDtvCap = QZ_INVALID_HANDLE;
        }
        QZ_CAP_ConnectParams_t cp;
        std::memset(&cp, 0, sizeof cp);
        cp.u16SizeofStructure = sizeof cp;
        QZ_CAP_ConnectDisplay(_hDtvCap, _hDtvDisp, &cp);
        QZ_CAP_CallbackParams_t cb = {QZ_CAP_EVENT_DATA, _CapCallback, 0};
        if (QZ_CAP_RegisterCallback(_hDtvCap, &cb) != QZ_OK) {
            DTV_LOG("QZ_CAP_RegisterCallback error!\n");
            failed = true;
        }
        sem_drain(&g_CapDoneSemId);
        if (QZ_CAP_Start(_hDtvCap) != QZ_OK) {
            DTV_LOG("QZ_CAP_Start ERROR!\n");
        } else if (!failed) {
            if (sem_wait_ms(&g_CapDoneSemId, kCapWaitMs)) {
                DirectFBLayerSetLevel(m_pDFBLayer, 1);
                ret = 1;
            } else {
                DTV_LOG("wait cap done timeout!\n");
            }
        }
        if (_hDtvCap != QZ_INVALID_HANDLE) {
            if (QZ_CAP_UnRegisterCallback(_hDtvCap, 1) != QZ_OK) DTV_LOG("QZ_CAP_UnRegisterCallback error!\n");
            if (QZ_CAP_Stop(_hDtvCap) != QZ_OK) DTV_LOG("QZ_CAP_Stop error!\n");
            if (QZ_CAP_Close(_hDtvCap) != QZ_OK) DTV_LOG("QZ_CAP_Close error!\n");
            _hDtvCap = QZ_INVALID_HANDLE;
        }
    }
    // The window is unfrozen whatever failed, so that the new program can show.
    if (QZ_DISPLAY_UnFreezeWindow(_hDtvWin) != QZ_OK) ret = 0;
    return ret;
}

QZ_S32 freeze_takedown() {
    if (m_pDFBLayer) {
        DFB_GUARD(m_pDFBLayer->SetCooperativeLevel(m_pDFBLayer, DLSCL_EXCLUSIVE));
        DFB_GUARD(DirectFBLayerSetLevel(m_pDFBLayer, 0));
    }
    release_layer();
    if (!s_bFreezeUp) QZ_DISPLAY_DisableWindowMute(_hDtvWin, 1);
    // Also during a capture: the thread then finds the take-down done when it starts waiting.
    if (_eDfbFreezeState != E_STATE_IDLE) {
        s_bUnfreezePosted = 1;
        sem_post(&g_UnFreezeDoneSemId);
    }
    return 1;
}

// Ends only between freezes (idle, or waiting for a take-down): a zap that froze the window and
// posted its start before the end was asked gets its frozen frame (and its "freeze done").
void* ShowFreezeImageByDFBThread(void*) {
    for (;;) {
        switch (_eDfbFreezeState.load()) {
        case E_STATE_IDLE:
            if (_bFreezeThreadExit && !s_bStartPosted) return nullptr;
            DTV_LOG("E_STATE_IDLE\n");
            sem_wait_retry(&g_StartFreezeSemId);
            if (!s_bStartPosted.exchange(0)) break;  // woken to end
            _PrintDFBCheckPiont("start freeze");
            _eDfbFreezeState = E_STATE_START_FREEZE;
            break;
        case E_STATE_START_FREEZE:
            DTV_LOG("E_STATE_START_FREEZE\n");
            if (_DfbFreezeImage(1) == 1) {
                _eDfbFreezeState = E_STATE_WAIT_UNFREEZE;
            } else {
                DTV_LOG("DFB Freeze failed,change to mute...\n");
                QZ_U8 blank = 0;
                QZ_VMON_SetAttr(_hDtvVmon, E_QZ_VMON_PARAMTYPE_MUTE_TYPE, &blank);
                _DfbFreezeImage(0);
                _eDfbFreezeState = E_STATE_IDLE;
                s_bUnfreezePosted = 0;
                sem_drain(&g_UnFreezeDoneSemId);
            }
            _PrintDFBCheckPiont("freeze done");
            break;
        default:
            DTV_LOG("E_STATE_WAIT_UNFREEZE\n");
            sem_wait_retry(&g_UnFreezeDoneSemId);
            if (!s_bUnfreezePosted.exchange(0)) {
                if (_bFreezeThreadExit) return nullptr;  // the frame is still up: the deinit releases it
                break;
            }
            _eDfbFreezeState = E_STATE_IDLE;
            DTV_LOG("wait g_UnFreezeDoneSemId ok!\n");
            _PrintDFBCheckPiont("unfreeze done");
            break;
        }
    }
}

}  // namespace

QZ_U32 _DtvMifConvert(QZ_U32 pa, QZ_U32 cpu0, QZ_U32 hal0, QZ_U32 cpu1, QZ_U32 hal1) {
    if (pa > cpu0 && pa < cpu1) pa = pa + hal0 - cpu0;
    if (pa > cpu1) pa = pa + hal1 - cpu1;
    return pa;
}

void _PrintDFBCheckPiont(const char* pText) {
    QZ_U32 now = _GetTimeMs();
    DTV_LOG("[DFB Event] %s: from last DFB event: %u ms,from zapping start: %u ms\n", pText,
            now - _u32LastDfbEventTime.load(), now - _u32ZappingStartTime.load());
    _u32LastDfbEventTime = now;
}

void _DtvPostStartFreeze(void) {
    if (s_bFreezeUp) {
        s_bStartPosted = 1;
        sem_post(&g_StartFreezeSemId);
        return;
    }
    // No freeze thread (its set-up failed): the zap hides the picture with the window mute.
    QZ_DISPLAY_UnFreezeWindow(_hDtvWin);
    QZ_DISPLAY_EnableWindowMute(_hDtvWin, 1);
}

QZ_S32 _DfbFreezeImage(QZ_U32 u32Enable) {
    pthread_mutex_lock(&_DfbFreezeMutex);
    DTV_LOG("enable: %d\n", u32Enable);
    QZ_S32 ret = u32Enable ? freeze_enable() : freeze_takedown();
    pthread_mutex_unlock(&_DfbFreezeMutex);
    return ret;
}

QZ_S32 InitDfbFreeze(void) {
    if (s_bFreezeUp) return 1;  // one freeze thread at a time
    sem_init(&g_StartFreezeSemId, 0, 0);
    sem_init(&g_CapDoneSemId, 0, 0);
    sem_init(&g_UnFreezeDoneSemId, 0, 0);
    // Without DirectFB each freeze falls back to blank muting. The main interface, once made,
    // stays for the process: DirectFB's core is not brought up twice in one process.
    if (!m_pDirectFB && DFB_GUARD(DirectFBInit(nullptr, nullptr))) {
        if (!DFB_GUARD(DirectFBCreate(&m_pDirectFB))) m_pDirectFB = nullptr;
    }
    QZ_CAP_InitParams_t ci;
    std::memset(&ci, 0, sizeof ci);
    ci.u16SizeofStructure = sizeof ci;
    QZ_RESULT r = QZ_CAP_Init(&ci);
    bool ok = r == QZ_OK;
    if (!ok) DTV_LOG("QZ_CAP_Init ERROR! eRet = %d\n", r);
    _bFreezeThreadExit = 0;
    s_bStartPosted = 0;
    s_bUnfreezePosted = 0;
    _eDfbFreezeState = E_STATE_IDLE;
    if (ok && pthread_create(&s_tidFreeze, nullptr, ShowFreezeImageByDFBThread, nullptr) != 0) {
        DTV_LOG("create thread fail!!! ");
        QZ_CAP_DeInit();
        ok = false;
    }
    if (!ok) {
        sem_destroy(&g_StartFreezeSemId);
        sem_destroy(&g_CapDoneSemId);
        sem_destroy(&g_UnFreezeDoneSemId);
        return 0;
    }
    s_bFreezeUp = true;
    return 1;
}

QZ_S32 DeInitDfbFreeze(void) {
    if (!s_bFreezeUp) return 1;
    // Wake the thread wherever it waits, join it (after the freeze a zap's stop may just have
    // started), and only then destroy what it waits on.
    _bFreezeThreadExit = 1;
    sem_post(&g_StartFreezeSemId);
    sem_post(&g_UnFreezeDoneSemId);
    pthread_join(s_tidFreeze, nullptr);
    s_bFreezeUp = false;
    _eDfbFreezeState = E_STATE_IDLE;
    pthread_mutex_lock(&_DfbFreezeMutex);
    release_layer();
    pthread_mutex_unlock(&_DfbFreezeMutex);
    sem_destroy(&g_StartFreezeSemId);
    sem_destroy(&g_CapDoneSemId);
    sem_destroy(&g_UnFreezeDoneSemId);
    QZ_RESULT r = QZ_CAP_DeInit();
    if (r != QZ_OK) {
        DTV_LOG("QZ_CAP_DeInit ERROR! eRet = %d", r);
        return 0;
    }
    return 1;
}
