// Freeze-image test on DirectFB's primary layer and the capture engine.
#include "video/qz_demo_video_freeze.h"

#include <directfb.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "display/qz_demo_display.h"
#include "dtv/dtv_verdict.h"
#include "dtv/qz_demo_dmx.h"
#include "dtv/qz_demo_tuner.h"
#include "qz_cap.h"
#include "qz_dfbext.h"
#include "qz_display.h"
#include "video/qz_demo_video_moduletest.h"

// Takes a still of display 0 through the capture engine into DirectFB's primary layer and keeps it
// over the video while the decoder moves to another programme. For each zap the test freezes the
// window, builds the layer and starts a capture; the capture callback sets a flag and raises the
// layer, and the test polls that flag before it closes the capture and restarts the decoder. The
// start-done event then comes back through freeze_hook, which releases the layer. The layer
// pointers are shared under one lock, while the capture handle and the done flag tell the hook
// whether a release is allowed. DirectFB must have been created before a still is asked for.
#define VID_TAG "qz_demo_video"

// Every checked DirectFB failure ends the process with DirectFB's own report.
#define DFBCHECK(x)                                                                                    \
    do {                                                                                               \
        DFBResult err_ = (x);                                                                          \
        if (err_ != DFB_OK) {                                                                          \
            std::fprintf(stderr, "DFB error %s <%d>:\n\t", VID_TAG, __LINE__);                        \
            std::fprintf(stderr, "%s <%d>:\n\t", VID_TAG, __LINE__);                                   \
            DirectFBErrorFatal(#x, err_);                                                              \
        }                                                                                              \
    } while (0)

// Valid from a successful QZ_CAP_Open until QZ_DEMO_VIDEO_FinalizeCap. freeze_hook reads a valid
// handle as a capture still under way.
QZ_HANDLE _hFreezeCap = QZ_INVALID_HANDLE;
// Written on the capture callback's thread and polled by the test, so volatile makes every poll
// read memory again.
volatile QZ_U8 gu8FreezeCapDone = 0;
// Counts the zaps of one run and outlives the call. The test sets it back to 0 at its end, since a
// leftover 5 would make the next run skip its loop.
QZ_U32 u32TestChannel = 0;

namespace {

IDirectFB* m_pDirectFB = nullptr;
// Null whenever no still exists. The callback and the release path both test it under the lock
// before they use it.
IDirectFBDisplayLayer* m_pDFBLayer = nullptr;
IDirectFBSurface* m_pImage_surface = nullptr;
// The layer and its surface are raised by the capture callback and released by the monitor's
// start-done callback, on two library threads: one lock keeps either from using what the
// other has released.
std::mutex& layer_mu() {
    // The mutex is allocated once and never deleted, so a library thread that calls back during
    // process exit still finds it alive.
    static auto* m = new std::mutex;
    return *m;
}

// Runs when the engine has delivered its picture. The flag is set before the lock is taken, so the
// polling test need not wait for the lock. The layer goes from level -1 to 1 only if it still
// exists.
void _QZ_DEMO_VIDEO_CapDoneCallback(QZ_HANDLE, QZ_U32, void*) {
    gu8FreezeCapDone = 1;
    std::lock_guard<std::mutex> g(layer_mu());
    if (m_pDFBLayer) DirectFBLayerSetLevel(m_pDFBLayer, 1);
}

// The start-done event takes a frozen picture away only once its capture has ended: the first
// programme's own start-done (or one during a capture) must not release the surface the
// capture engine is writing.
void freeze_hook(QZ_U8 bShow) {
    // A hide request passes only with the handle invalid and the flag set. At the very first start
    // the handle is invalid but the flag is 0, so nothing happens; during a capture the valid
    // handle stops it; after a finished and closed capture both conditions hold and the layer
    // goes. Show requests pass unchecked.
    if (!bShow && (_hFreezeCap != QZ_INVALID_HANDLE || !gu8FreezeCapDone)) return;
    QZ_DEMO_ShowFreezeImageByDFB(bShow);
}

}  // namespace

void QZ_DEMO_VIDEO_FreezeLayerSize(QZ_U32 eTiming, QZ_U32* pu32Width, QZ_U32* pu32Height) {
    // Indexed by the timing value: 3 gives 720 x 576 and 25 gives 1920 x 540. A value of 26 or
    // more, such as 30, never reaches the table and gets 1920 x 1080.
    static const QZ_U16 sizes[26][2] = {
        {720, 240},   {720, 480},   {720, 288},   {720, 576},   {1280, 720},  {1280, 720},  {1920, 540},
        {1920, 540},  {1920, 1080}, {1920, 1080}, {1920, 1080}, {1920, 1080}, {1920, 1080}, {1920, 1080},
        {1920, 1080}, {1920, 1080}, {1920, 1080}, {1920, 1080}, {1920, 1080}, {1920, 1080}, {1920, 1080},
        {1920, 1080}, {1920, 1080}, {1920, 1080}, {1920, 1080}, {1920, 540},
    };
    *pu32Width = eTiming < 26 ? sizes[eTiming][0] : 1920;
    *pu32Height = eTiming < 26 ? sizes[eTiming][1] : 1080;
}

// With zero it takes the still down, and repeating that is harmless because each pointer is tested
// and then nulled. With nonzero it builds the hidden layer and starts one capture, returning
// without waiting for it. The result is 1 when the capture runs, 0 when a capture call fails and
// 255 when there is no layer. After a 0 the layer and an opened capture are left standing, and the
// caller must undo both.
QZ_U32 QZ_DEMO_ShowFreezeImageByDFB(QZ_U32 bEnable) {
    std::printf("QZ_DEMO_ShowFreezeImageByDFB enable:%d\n", static_cast<int>(bEnable));
    if (!bEnable) {
        std::lock_guard<std::mutex> g(layer_mu());
        if (m_pDFBLayer) {
            DFBCHECK(m_pDFBLayer->SetCooperativeLevel(m_pDFBLayer, DLSCL_EXCLUSIVE));
            DFBCHECK(DirectFBLayerSetLevel(m_pDFBLayer, 0));
        }
        // The surface came from the layer, so it is let go first, while the layer still exists.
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
        return 1;
    }
    // The layer takes its size from the current output timing, and the same width and height later
    // describe the capture buffer, so both must come from this one reading.
    QZ_DISPLAY_OutputTiming_t timing{};
    timing.u8Size = sizeof timing;
    QZ_DISPLAY_GetOutputTiming(_hDisplay0Handle, &timing);
    std::printf("QZ_DEMO_ShowFreezeImageByDFB eVideo timing %d\n", static_cast<int>(timing.eTiming));
    QZ_U32 w = 0, h = 0;
    QZ_DEMO_VIDEO_FreezeLayerSize(timing.eTiming, &w, &h);
    unsigned int cpu0 = 0, hal0 = 0, cpu1 = 0, hal1 = 0;
    DirectFBGetMIFCPUOffset(1, &cpu1);
    DirectFBGetMIFHALOffset(1, &hal1);
    DirectFBGetMIFCPUOffset(0, &cpu0);
    DirectFBGetMIFHALOffset(0, &hal0);
    void* va = nullptr;
    QZ_PHY pa = 0;
    int pitch = 0;
    {
        // The lock covers only the building of the layer and ends before the capture starts, so
        // the capture callback does not have to wait for the setup calls below.
        std::lock_guard<std::mutex> g(layer_mu());
        DFBCHECK(m_pDirectFB->GetDisplayLayer(m_pDirectFB, DLID_PRIMARY, &m_pDFBLayer));
        if (!m_pDFBLayer) {
            std::printf("m_pDFBLayer is NULL");
            return 255;
        }
        DFBCHECK(m_pDFBLayer->SetCooperativeLevel(m_pDFBLayer, DLSCL_EXCLUSIVE));
        DFBDisplayLayerConfig cfg{};
        // DirectFB applies just the fields named in flags. A field filled in below without its
        // flag here would be ignored.
        cfg.flags = static_cast<DFBDisplayLayerConfigFlags>(DLCONF_WIDTH | DLCONF_HEIGHT | DLCONF_PIXELFORMAT |
                                                            DLCONF_BUFFERMODE);
        cfg.width = static_cast<int>(w);
        cfg.height = static_cast<int>(h);
        cfg.pixelformat = DSPF_ARGB;
        // With a single front buffer the captured picture lands directly in what the layer shows,
        // and no flip is needed.
        cfg.buffermode = DLBM_FRONTONLY;
        DFBCHECK(m_pDFBLayer->SetConfiguration(m_pDFBLayer, &cfg));
        DFBCHECK(m_pDFBLayer->GetSurface(m_pDFBLayer, &m_pImage_surface));
        DirectFBLayerAttachSurface(m_pDFBLayer, m_pImage_surface);
        // Level -1 holds the layer back while its surface is still being filled. The callback
        // raises it once the picture is complete.
        DirectFBLayerSetLevel(m_pDFBLayer, -1);
        // Locked just to learn the addresses and the row pitch. The processor draws nothing here;
        // the capture engine fills the surface later.
        DFBCHECK(Lock2(m_pImage_surface, DSLF_WRITE, &va, &pa, &pitch));
        DFBCHECK(m_pImage_surface->Unlock(m_pImage_surface));
    }
    std::printf("address:%x\n phy_address: %x\n dfb_mif0_cpu_offset: %x\n dfb_mif0_hal_offset: %x \n "
                "dfb_mif1_cpu_offset: %x\n dfb_mif1_hal_offset:%x\n",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(va)), pa, cpu0, hal0, cpu1, hal1);
    // Translates the surface's physical address from the processor's view to the one given to the
    // capture engine, using the offsets of the memory block it lies in. With cpu0 0x10000000, hal0
    // 0 and cpu1 0x60000000, address 0x12000000 becomes 0x02000000. With hal1 0x80000000, address
    // 0x61000000 lies in the second block and becomes 0x81000000.
    if (pa > cpu0 && pa < cpu1) pa = pa - cpu0 + hal0;
    if (pa > cpu1) pa = pa - cpu1 + hal1;

    QZ_CAP_InitParams_t init{sizeof(QZ_CAP_InitParams_t), 0};
    if (QZ_CAP_Init(&init) != QZ_OK) {
        std::printf("%s, %d: QZ_CAP_Init ERROR!\n", __FUNCTION__, __LINE__);
        return 0;
    }
    QZ_CAP_OpenParams_t open{};
    open.u16SizeofStructure = sizeof open;
    open.u32BufferAddr = pa;
    // Pitch is in bytes per row, so it already includes padding. An unpadded ARGB row of 1920
    // pixels takes 7680 bytes, and 1080 rows make 8294400.
    open.u32BufferSize = static_cast<QZ_U32>(pitch) * h;
    open.u16Alignment = 32;
    open.u16Width = static_cast<QZ_U16>(w);
    // The layer's own height: 1080 rows would not fit a layer of a smaller output timing.
    open.u16Height = static_cast<QZ_U16>(h);
    open.eMemFormat = 1;
    if (QZ_CAP_Open(&open, &_hFreezeCap) != QZ_OK) {
        std::printf("%s, %d: QZ_CAP_Open ERROR!\n", __FUNCTION__, __LINE__);
        return 0;
    }
    QZ_CAP_ConnectParams_t conn{};
    conn.u16SizeofStructure = sizeof conn;
    (void)QZ_CAP_ConnectDisplay(_hFreezeCap, _hDisplay0Handle, &conn);
    // Registered before the start, so that even a very quick capture finds its callback in place.
    QZ_CAP_CallbackParams_t cb{QZ_CAP_EVENT_DATA, _QZ_DEMO_VIDEO_CapDoneCallback, 0};
    if (QZ_CAP_RegisterCallback(_hFreezeCap, &cb) != QZ_OK) {
        std::printf("%s, %d: QZ_CAP_RegisterCallback error!\n", __FUNCTION__, __LINE__);
        return 0;
    }
    // Cleared before the start and not after it. A leftover 1 would end the test's polling at
    // once, and clearing later could wipe out a capture that had already finished.
    gu8FreezeCapDone = 0;
    if (QZ_CAP_Start(_hFreezeCap) != QZ_OK) {
        std::printf("%s, %d: QZ_CAP_Start ERROR!\n", __FUNCTION__, __LINE__);
        return 0;
    }
    return 1;
}

// Ends the capture in the reverse order of its setup. A failing step is only printed, so the later
// ones still run. The handle is invalidated last, which is what lets freeze_hook release the
// layer. Without an open capture the call does nothing.
void QZ_DEMO_VIDEO_FinalizeCap(void) {
    if (_hFreezeCap == QZ_INVALID_HANDLE) return;
    if (QZ_CAP_UnRegisterCallback(_hFreezeCap, 1) != QZ_OK)
        std::printf("%s, %d: QZ_CAP_UnRegisterCallback error!\n", __FUNCTION__, __LINE__);
    if (QZ_CAP_Stop(_hFreezeCap) != QZ_OK) std::printf("%s, %d: QZ_CAP_Stop error!\n", __FUNCTION__, __LINE__);
    if (QZ_CAP_Close(_hFreezeCap) != QZ_OK) std::printf("%s, %d: QZ_CAP_Close error!\n", __FUNCTION__, __LINE__);
    if (QZ_CAP_DeInit() != QZ_OK) std::printf("%s, %d: QZ_CAP_DeInit\n", __FUNCTION__, __LINE__);
    _hFreezeCap = QZ_INVALID_HANDLE;
}

namespace {
// The early returns end the test: the flag must not outlive it.
QZ_U32 early_return() {
    gbFreezeImageTest = 0;
    return 0;
}
}  // namespace

// Runs the whole test on the calling thread and returns 1 on a pass, 0 on a failure. Five zaps
// with 8 seconds of play each take at least 40 seconds.
QZ_U32 QZ_DEMO_VIDEO_TestFreezeImage(const char* pszSystem, const char* pszFreq, const char* pszModulation,
                                     const char* pszSymbolRate, QZ_U32 u32DmxPath, QZ_U32 u32DispIndex,
                                     QZ_U32 u32WinIndex, QZ_U32 u32VdecId, QZ_U32 u32VideoPid, QZ_U32 u32PcrPid,
                                     QZ_U32 eCodec) {
    const QZ_U8 disp = static_cast<QZ_U8>(u32DispIndex), win = static_cast<QZ_U8>(u32WinIndex);
    const QZ_U8 vdec = static_cast<QZ_U8>(u32VdecId);
    // The flag and the hook are set before any decoder start, so the first start-done event
    // already meets freeze_hook.
    gbFreezeImageTest = 1;
    QZ_DEMO_ShowFreezeImageHook = freeze_hook;
    if (!QZ_DEMO_VIDEO_InstallTunerDmxDisplay(pszSystem, pszFreq, pszModulation, pszSymbolRate, u32DmxPath, disp, win))
        return early_return();
    std::printf("bf QZ_DEMO_VIDEO_InstallEnv!u8VdecId=%d,u32VidPid=%d,u32PcrPid=%d,u32EncodeType=%d\n", vdec,
                static_cast<int>(u32VideoPid), static_cast<int>(u32PcrPid), static_cast<int>(eCodec));
    // The still takes its timing and its picture from _hDisplay0Handle, so that handle must name
    // the display installed here, whatever index was passed.
    _hDisplay0Handle = _hVideoDispHandle;
    QZ_DISPLAY_Rect_t whole = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    QZ_DISPLAY_UpdateWindowOutputRect(_hVideoDisplayWindow, &whole);
    QZ_DISPLAY_ApplyWindowRect(_hVideoDisplayWindow);
    QZ_DISPLAY_EnableWindow(_hVideoDisplayWindow);
    QZ_DISPLAY_SetWindowZOrder(_hVideoDisplayWindow, 0);
    QZ_U32 e = QZ_DEMO_VIDEO_InstallEnv(vdec, _hVideoDisplayWindow, &_hVideoVdec);
    // This install reports success as 0, unlike the tuner and display helper above. The decoder is
    // not up yet, so only the tuner, demultiplexer and display are undone.
    if (e != 0) {
        std::printf("af QZ_DEMO_VIDEO_InstallEnv!eRet=%d\n", static_cast<int>(e));
        QZ_DEMO_TUNER_Exit(_hVideoTuner);
        QZ_DEMO_DMX_UninstallEnv();
        QZ_DEMO_DISPLAY_UninstallEnv(_hVideoDispHandle, _hVideoDisplayWindow);
        return early_return();
    }
    std::printf("bf QZ_DEMO_VIDEO_Start(%u, %u, %u)\n", u32VideoPid, u32PcrPid, eCodec);
    QZ_U32 b = QZ_DEMO_VIDEO_Start(u32VideoPid, u32PcrPid, eCodec);
    if (b == 0) {
        std::printf("Error: %s() failed to call QZ_DEMO_VIDEO_Start!!!,bRet=%d\n", __FUNCTION__, static_cast<int>(b));
        QZ_DEMO_TUNER_Exit(_hVideoTuner);
        QZ_DEMO_DMX_UninstallEnv();
        QZ_DEMO_DISPLAY_UninstallEnv(_hVideoDispHandle, _hVideoDisplayWindow);
        return early_return();
    }
    std::printf("bf QZ_VMON_RegisterCallback!");
    QZ_VMON_CallbackParams_t mcb = {QZ_VMON_EVENT_START_DONE, _VMonCallback, 0};
    // A decoder ID of 2 or more falls back to the monitor of path 0. A failed registration is
    // printed and the test goes on.
    QZ_RESULT rr = QZ_VMON_RegisterCallback(ghVidMon[geCurDecID < 2 ? geCurDecID : 0], &mcb);
    if (rr != QZ_OK) std::printf("Error 0x%x: failed to QZ_VMON_RegisterCallback(...)!\n", rr);
    DFBCHECK(DirectFBInit(nullptr, nullptr));
    DFBCHECK(DirectFBCreate(&m_pDirectFB));

    std::printf("bf QZ_DEMO_VIDEO_AutoZappingInSameFreq!");
    bool failed = false;
    // Zeroed memory makes the programme count 0 if the scan or the query fills in nothing. Their
    // results are ignored, and the count check below catches that case.
    auto* db = static_cast<QZ_DEMO_DMX_DtvDatabase_t*>(std::calloc(1, sizeof(QZ_DEMO_DMX_DtvDatabase_t)));
    if (!db) {
        std::printf("pstFreezeImageChInfo = NULL");
        DTV_VERDICT_FAIL(VID_TAG, __LINE__, __FUNCTION__);
        return early_return();
    }
    (void)QZ_DEMO_DMX_Scan();
    (void)QZ_DEMO_DMX_GetDtvDatabase(db);
    // Without a programme there is nothing to zap to.
    if (db->u32ProgCount == 0 || db->u32ProgCount > QZ_DEMO_DMX_MAX_PROG) {
        // A count above the maximum is refused too, because the loop uses it to index astProg.
        std::printf("[%s][%d] no programme to zap to\n", __FUNCTION__, __LINE__);
        failed = true;
    }
    // Five zaps, to programmes 0, 1, 2, 0, 1 of a three-programme stream.
    for (; !failed && u32TestChannel <= 4; ++u32TestChannel) {
        QZ_DEMO_VIDEO_SetMuteType(1);
        ++gu32FreezeCount;
        // The window is frozen before the capture starts, so that the engine reads a picture that
        // stands still.
        QZ_DEMO_DISPLAY_FreezeWindow(_hVideoDisplayWindow);
        if (QZ_DEMO_ShowFreezeImageByDFB(1) == 0) {
            std::printf("QZ_DEMO_ShowFreezeImageByDFB ERR!");
            // The same undo steps as in a normal zap, but the decoder is not restarted: the loop
            // ends and the common teardown below follows.
            QZ_DEMO_DISPLAY_UnFreezeWindow(_hVideoDisplayWindow);
            QZ_DEMO_ShowFreezeImageByDFB(0);
            QZ_DEMO_VIDEO_FinalizeCap();
            failed = true;
            break;
        }
        bool seen = false;
        // At most 21 checks, each miss followed by 5 ms, so the wait ends after about 105 ms.
        for (int i = 0; i < 21 && !seen; ++i) {
            seen = gu8FreezeCapDone != 0;
            if (!seen) usleep(5 * 1000);
        }
        if (seen) {
            QZ_DISPLAY_SetWindowZOrder(_hVideoDisplayWindow, 1);
        } else {
            QZ_DEMO_VIDEO_SetMuteType(0);
            std::printf("capture picture timeout!!!");
        }
        // The capture must be closed before the next start. While its handle is valid freeze_hook
        // ignores hide requests, and the new programme's start-done event would leave the still on
        // screen.
        QZ_DEMO_VIDEO_FinalizeCap();
        QZ_DEMO_DISPLAY_UnFreezeWindow(_hVideoDisplayWindow);
        QZ_DEMO_VIDEO_Stop();
        // The remainder wraps the counter to the programmes found: two of them give 0, 1, 0, 1, 0,
        // and a single one is restarted five times.
        QZ_U32 id = u32TestChannel % db->u32ProgCount;
        const QZ_DEMO_DMX_ProgInfo_t& p = db->astProg[id];
        // MPEG stream type 0x1B is H.264 and 0x42 is AVS. Anything else, such as 0x02, is started
        // as MPEG-2.
        QZ_U32 codec = p.u8VideoStreamType == 0x1B ? E_QZ_VIDEO_CODEC_H264
                       : p.u8VideoStreamType == 0x42 ? E_QZ_VIDEO_CODEC_AVS
                                                     : E_QZ_VIDEO_CODEC_MPEG2;
        QZ_DEMO_VIDEO_Start(p.u16VideoPid, p.u16PcrPid, codec);
        std::printf("\033[47;35m[%s][%d] u32TestChannel:%d u32ChannelID:%d VPid:%d  Codec:%d\033[m\n", __FUNCTION__,
                    __LINE__, static_cast<int>(u32TestChannel), static_cast<int>(id), p.u16VideoPid,
                    static_cast<int>(codec));
        // The start-done event arrives on another thread during this time and takes the still
        // away.
        sleep(8);
    }
    std::free(db);
    u32TestChannel = 0;
    // With the flag at 0 freeze_hook turns down any late start-done event, which leaves the
    // release below to this thread.
    gu8FreezeCapDone = 0;
    QZ_DISPLAY_SetWindowZOrder(_hVideoDisplayWindow, 1);
    std::printf("ed QZ_DEMO_VIDEO_TestFreezeImage");
    QZ_DEMO_ShowFreezeImageByDFB(0);  // nothing of the layer outlives the test
    QZ_DEMO_VIDEO_UninstallEnv();
    QZ_DEMO_TUNER_Exit(_hVideoTuner);
    QZ_DEMO_DMX_UninstallEnv();
    QZ_DEMO_DISPLAY_UninstallEnv(_hVideoDispHandle, _hVideoDisplayWindow);
    // A failure is reported only here, after the full teardown, so both outcomes release the same
    // things.
    if (failed) {
        DTV_VERDICT_FAIL(VID_TAG, __LINE__, __FUNCTION__);
        return 0;
    }
    DTV_VERDICT_PASS(VID_TAG, __LINE__, __FUNCTION__);
    return 1;
}
