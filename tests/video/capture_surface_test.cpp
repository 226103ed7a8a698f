// Captures into a graphics surface, which its owner may free: a frame is written and reported
// only while the surface is mapped, and a program that ends while a capture runs does not let
// the model reach a surface that DirectFB's own clean-up at exit has freed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "qz_cap.h"
#include "qz_dfbext.h"
#include "qz_display.h"
#include "qzsim/qzsim.h"
#include "qztest.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;

// Frames reported, by capture device (0: into memory of the map, 1: into a surface).
std::atomic<int> g_frames[2];

void on_frame(QZ_HANDLE hCap, QZ_U32 u32Event, void* pData) {
    if (u32Event != QZ_CAP_EVENT_DATA || !pData) return;
    const auto* info = static_cast<QZ_CAP_FrameInfo_t*>(pData);
    ++g_frames[info->u32BufferAddr >= 0xC0000000u ? 1 : 0];  // host ranges lie above the map
    QZ_CAP_ProcessDone(hCap, info->u16BufferIndex);
}

// Opens, connects to all of `disp` and registers capture `index` at `rate` (x 100, 0: one
// frame per start) into [pa, pa + size); invalid handle when any step fails.
QZ_HANDLE open_capture(QZ_U8 index, QZ_HANDLE disp, QZ_PHY pa, QZ_U32 size, QZ_U16 rate) {
    QZ_CAP_OpenParams_t op{};
    op.u16SizeofStructure = sizeof op;
    op.u8CapIndex = index;
    op.u32BufferAddr = pa;
    op.u32BufferSize = size;
    op.u16Alignment = 32;
    op.u16Width = kWidth;
    op.u16Height = kHeight;
    op.u16FrameRate = rate;
    op.eMemFormat = E_CAP_MEM_FORMAT_BGRA;
    QZ_CAP_ConnectParams_t whole{sizeof whole, 0, 0, 0, 0, 0, 0};
    QZ_CAP_CallbackParams_t cb{QZ_CAP_EVENT_DATA, on_frame, 0};
    QZ_HANDLE cap = QZ_INVALID_HANDLE;
    if (QZ_CAP_Open(&op, &cap) != QZ_OK) return QZ_INVALID_HANDLE;
    if (QZ_CAP_ConnectDisplay(cap, disp, &whole) != QZ_OK || QZ_CAP_RegisterCallback(cap, &cb) != QZ_OK) {
        QZ_CAP_Close(cap);
        return QZ_INVALID_HANDLE;
    }
    return cap;
}

// Display 0 open and the capture engine up; the area of the map the reference capture uses.
bool bring_up(QZ_HANDLE* disp, qzsim::MemArea* area) {
    QZ_DISPLAY_InitParams_t di{sizeof di};
    QZ_CAP_InitParams_t ci{sizeof ci, 0};
    return QZ_DISPLAY_Init(&di) == QZ_OK && QZ_DISPLAY_Open(0, disp) == QZ_OK && QZ_CAP_Init(&ci) == QZ_OK &&
           qzsim::mem_area("E_MMAP_ID_DIP_10M_1", area);
}

// Runs after DirectFB's clean-up: the captures go on meanwhile, as in a program whose other
// threads are still busy while it exits. The frames of the capture into the map show that the
// capture thread, which serves every device in turn, has run the others' ticks too.
void frames_after_directfb_clean_up() {
    int seen = g_frames[0].load();
    if (!qztest::wait_until([&] { return g_frames[0].load() >= seen + 3; }, 10000)) _exit(3);
}

struct ExitCase {
    const char* what;
    bool into_surface;  // a second capture writes into the layer's surface
    int level;          // the layer's level: 1 raises it over the windows, so captures compose it
};

// The child: 0 once exit() completed; 1x when the set-up failed, 3 when no frame came after
// DirectFB's clean-up (the case then showed nothing).
int capture_then_exit(const ExitCase& c) {
    std::atexit(frames_after_directfb_clean_up);  // before DirectFB's own handler, so it runs after
    IDirectFB* dfb = nullptr;
    IDirectFBDisplayLayer* layer = nullptr;
    IDirectFBSurface* surface = nullptr;
    if (DirectFBInit(nullptr, nullptr) != DFB_OK || DirectFBCreate(&dfb) != DFB_OK) return 10;
    if (dfb->GetDisplayLayer(dfb, DLID_PRIMARY, &layer) != DFB_OK ||
        layer->SetCooperativeLevel(layer, DLSCL_EXCLUSIVE) != DFB_OK)
        return 11;
    DFBDisplayLayerConfig lc;
    std::memset(&lc, 0, sizeof lc);
    lc.flags = static_cast<DFBDisplayLayerConfigFlags>(DLCONF_WIDTH | DLCONF_HEIGHT | DLCONF_PIXELFORMAT | DLCONF_BUFFERMODE);
    lc.width = kWidth;
    lc.height = kHeight;
    lc.pixelformat = DSPF_ARGB;
    lc.buffermode = DLBM_FRONTONLY;
    if (layer->SetConfiguration(layer, &lc) != DFB_OK || layer->GetSurface(layer, &surface) != DFB_OK) return 12;
    surface->Clear(surface, 0x20, 0x40, 0x60, 0xFF);
    DirectFBLayerAttachSurface(layer, surface);
    if (DirectFBLayerSetLevel(layer, c.level) != DFB_OK) return 13;
    void* va = nullptr;
    QZ_PHY pa = 0;
    int pitch = 0;
    if (Lock2(surface, DSLF_WRITE, &va, &pa, &pitch) != DFB_OK) return 14;
    surface->Unlock(surface);

    QZ_HANDLE disp = QZ_INVALID_HANDLE;
    qzsim::MemArea area;
    if (!bring_up(&disp, &area)) return 15;
    QZ_HANDLE into_map = open_capture(0, disp, area.phy, area.size, 6000);
    QZ_HANDLE into_surface =
        c.into_surface ? open_capture(1, disp, pa, static_cast<QZ_U32>(pitch) * kHeight, 6000) : QZ_INVALID_HANDLE;
    if (into_map == QZ_INVALID_HANDLE || (c.into_surface && into_surface == QZ_INVALID_HANDLE)) return 16;
    if (QZ_CAP_Start(into_map) != QZ_OK || (c.into_surface && QZ_CAP_Start(into_surface) != QZ_OK)) return 17;
    if (!qztest::wait_until([&] { return g_frames[0].load() >= 2 && (!c.into_surface || g_frames[1].load() >= 2); },
                            10000))
        return 18;
    std::exit(0);
}

}  // namespace

// The surface is unmapped after Open and before the frame: nothing is written and no frame is
// reported. A single frame into the map, started after, comes after the surface's on the one
// capture thread, so its arrival says the surface's frame was taken.
TEST(CaptureIntoSurface, AFrameOnlyWhileTheSurfaceIsMapped) {
    qztest::TempDevice dev;
    QZ_HANDLE disp = QZ_INVALID_HANDLE;
    qzsim::MemArea area;
    ASSERT_TRUE(bring_up(&disp, &area));
    for (bool mapped : {true, false}) {
        SCOPED_TRACE(mapped ? "mapped" : "unmapped before the frame");
        constexpr uint32_t kUntouched = 0x12345678;
        std::vector<uint32_t> pixels(size_t(kWidth) * kHeight, kUntouched);
        QZ_PHY pa = qzsim::host_range_map(pixels.data(), pixels.size() * 4);
        ASSERT_NE(pa, 0u);
        QZ_HANDLE surface = open_capture(1, disp, pa, static_cast<QZ_U32>(pixels.size() * 4), 0);
        QZ_HANDLE map = open_capture(0, disp, area.phy, area.size, 0);
        ASSERT_NE(surface, QZ_INVALID_HANDLE);
        ASSERT_NE(map, QZ_INVALID_HANDLE);
        if (!mapped) qzsim::host_range_unmap(pixels.data());
        int before[2] = {g_frames[0].load(), g_frames[1].load()};
        ASSERT_EQ(QZ_CAP_Start(surface), QZ_OK);
        ASSERT_EQ(QZ_CAP_Start(map), QZ_OK);
        ASSERT_TRUE(qztest::wait_until([&] { return g_frames[0].load() > before[0]; }));
        EXPECT_EQ(g_frames[1].load() - before[1], mapped ? 1 : 0);
        EXPECT_EQ(pixels[0] != kUntouched, mapped);
        EXPECT_EQ(QZ_CAP_Stop(surface), QZ_OK);
        EXPECT_EQ(QZ_CAP_Stop(map), QZ_OK);
        EXPECT_EQ(QZ_CAP_Close(surface), QZ_OK);
        EXPECT_EQ(QZ_CAP_Close(map), QZ_OK);
        qzsim::host_range_unmap(pixels.data());
    }
    QZ_CAP_DeInit();
    QZ_DISPLAY_Close(disp);
    QZ_DISPLAY_DeInit();
}

// Each case in a child that calls exit() while the captures run. A use of freed memory ends
// the child with the sanitizer's report (or a crash) instead of 0.
TEST(CaptureIntoSurface, DirectFBCleanUpAtExitIsNotRacedByTheModel) {
    if (qztest::under_emulator()) GTEST_SKIP() << "Debian's armhf DirectFB finds no IDirectFB under qemu-arm";
    qztest::TempDevice dev;
    const ExitCase cases[] = {
        {"a capture writes into the hidden layer's surface", true, 0},
        {"a capture composes the raised layer", false, 1},
        {"a capture writes into the raised layer's own surface", true, 1},
    };
    for (const ExitCase& c : cases)
        EXPECT_EQ(qztest::run_in_child([&] { return capture_then_exit(c); }, 60), 0) << c.what;
}
