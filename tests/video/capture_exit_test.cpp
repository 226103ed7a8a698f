// A program that ends while a capture runs: DirectFB's own clean-up at exit frees the layer's
// surface, and from then on neither the capture engine's write into that surface nor the
// display model's read of the raised layer may reach it. Each case runs in a child that starts
// a paced capture and calls exit(); the child's exit handler, installed before DirectFB comes
// up (so it runs after DirectFB's clean-up), waits for more frames before the process ends.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "qz_cap.h"
#include "qz_dfbext.h"
#include "qz_display.h"
#include "qzsim/qzsim.h"
#include "qztest.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;

std::atomic<int> g_frames{0};

void on_frame(QZ_HANDLE hCap, QZ_U32 u32Event, void* pData) {
    if (u32Event != QZ_CAP_EVENT_DATA || !pData) return;
    QZ_CAP_ProcessDone(hCap, static_cast<QZ_CAP_FrameInfo_t*>(pData)->u16BufferIndex);
    ++g_frames;
}

// Runs after DirectFB's clean-up: the capture goes on meanwhile, as in a program whose other
// threads are still busy while it exits.
void frames_after_directfb_clean_up() {
    int seen = g_frames.load();
    if (!qztest::wait_until([&] { return g_frames.load() >= seen + 3; }, 10000)) _exit(3);
}

struct ExitCase {
    const char* what;
    bool into_surface;  // the capture's buffer is the layer's surface, else an area of the memory map
    int level;          // the layer's level: 1 raises it over the windows, so captures compose it
};

// The child: 0 once exit() completed; 1x when the set-up failed, 3 when no frame came after
// DirectFB's clean-up (the case then showed nothing).
int capture_then_exit(const ExitCase& c) {
    std::atexit(frames_after_directfb_clean_up);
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

    QZ_DISPLAY_InitParams_t di{sizeof di};
    QZ_HANDLE disp = QZ_INVALID_HANDLE, cap = QZ_INVALID_HANDLE;
    if (QZ_DISPLAY_Init(&di) != QZ_OK || QZ_DISPLAY_Open(0, &disp) != QZ_OK) return 15;
    QZ_CAP_InitParams_t ci{sizeof ci, 0};
    QZ_CAP_OpenParams_t op{};
    op.u16SizeofStructure = sizeof op;
    op.u16Alignment = 32;
    op.u16Width = kWidth;
    op.u16Height = kHeight;
    op.u16FrameRate = 6000;
    op.eMemFormat = E_CAP_MEM_FORMAT_BGRA;
    qzsim::MemArea area;
    if (c.into_surface) {
        op.u32BufferAddr = pa;
        op.u32BufferSize = static_cast<QZ_U32>(pitch) * kHeight;
    } else if (qzsim::mem_area("E_MMAP_ID_DIP_10M_1", &area)) {
        op.u32BufferAddr = area.phy;
        op.u32BufferSize = area.size;
    }
    QZ_CAP_ConnectParams_t whole{sizeof whole, 0, 0, 0, 0, 0, 0};
    QZ_CAP_CallbackParams_t cb{QZ_CAP_EVENT_DATA, on_frame, 0};
    if (QZ_CAP_Init(&ci) != QZ_OK || QZ_CAP_Open(&op, &cap) != QZ_OK || QZ_CAP_ConnectDisplay(cap, disp, &whole) != QZ_OK ||
        QZ_CAP_RegisterCallback(cap, &cb) != QZ_OK || QZ_CAP_Start(cap) != QZ_OK)
        return 16;
    if (!qztest::wait_until([] { return g_frames.load() >= 2; }, 10000)) return 17;
    std::exit(0);
}

}  // namespace

// A use of freed memory ends the child with the sanitizer's report (or a crash) instead of 0.
TEST(CaptureAtExit, DirectFBCleanUpIsNotRacedByTheModel) {
    if (qztest::under_emulator()) GTEST_SKIP() << "Debian's armhf DirectFB finds no IDirectFB under qemu-arm";
    qztest::TempDevice dev;
    const ExitCase cases[] = {
        {"the capture writes into the hidden layer's surface", true, 0},
        {"the capture composes the raised layer into memory of the map", false, 1},
        {"the capture writes the raised layer into its own surface", true, 1},
    };
    for (const ExitCase& c : cases)
        EXPECT_EQ(qztest::run_in_child([&] { return capture_then_exit(c); }, 60), 0) << c.what;
}
