// The maker's DirectFB additions on Debian's DirectFB. Headless hosts run DirectFB's dummy
// system (set by the loader unless DFBARGS says otherwise), whose layers have no levels: the level is
// kept here and the layer's surface is handed to the display model, which composes it above
// the windows.
#include "qz_dfbext.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "display_compose.h"
#include "qzsim/qzsim.h"

namespace {

struct LayerState {
    std::mutex mu;
    IDirectFBDisplayLayer* layer = nullptr;
    IDirectFBSurface* surface = nullptr;
    int level = 0;
    bool gone = false;  // DirectFB is about to free its surfaces: the layer is never read again
};
LayerState& layer_state() {
    static auto* s = new LayerState;
    return *s;
}

// DirectFB frees its surfaces in its own exit handler while the model's threads may still be
// capturing into one or composing the layer. This handler is installed once a surface is
// handed to the model, so after DirectFB's (installed when its core came up) and it runs
// first: it waits for a read or write under way and refuses every later one.
void surfaces_leaving() {
    {
        LayerState& s = layer_state();
        std::lock_guard<std::mutex> g(s.mu);
        s.gone = true;
        s.layer = nullptr;
        s.surface = nullptr;
    }
    qzsim::host_ranges_close();
}
void guard_exit() {
    static std::once_flag once;
    std::call_once(once, [] { std::atexit(surfaces_leaving); });
}

// A copy of the layer's pixels for the display model (on the model's thread).
bool layer_picture(qzsim::display::Layer* out) {
    LayerState& s = layer_state();
    std::lock_guard<std::mutex> g(s.mu);
    if (!s.surface || s.level < 1) return false;
    int w = 0, h = 0;
    if (s.surface->GetSize(s.surface, &w, &h) != DFB_OK || w <= 0 || h <= 0) return false;
    void* p = nullptr;
    int pitch = 0;
    if (s.surface->Lock(s.surface, DSLF_READ, &p, &pitch) != DFB_OK) return false;
    out->level = s.level;
    out->width = static_cast<uint32_t>(w);
    out->height = static_cast<uint32_t>(h);
    out->argb.resize(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(&out->argb[size_t(y) * w], static_cast<uint8_t*>(p) + size_t(y) * pitch, size_t(w) * 4);
    s.surface->Unlock(s.surface);
    return true;
}

unsigned int board_offset(const char* key, int unit) {
    try {
        const auto& v = qzsim::board().at("dfb").at(key);
        return unit >= 0 && static_cast<size_t>(unit) < v.size() ? v.at(static_cast<size_t>(unit)).get<unsigned int>() : 0;
    } catch (...) {
        return 0;
    }
}

}  // namespace

extern "C" {

DFBResult DirectFBGetMIFCPUOffset(int iUnit, unsigned int* pu32Offset) {
    if (!pu32Offset || iUnit < 0 || iUnit > 1) return DFB_INVARG;
    *pu32Offset = board_offset("cpu_offset", iUnit);
    return DFB_OK;
}

DFBResult DirectFBGetMIFHALOffset(int iUnit, unsigned int* pu32Offset) {
    if (!pu32Offset || iUnit < 0 || iUnit > 1) return DFB_INVARG;
    *pu32Offset = board_offset("hal_offset", iUnit);
    return DFB_OK;
}

DFBResult DirectFBLayerSetForceWrite(IDirectFBDisplayLayer* pLayer, int) { return pLayer ? DFB_OK : DFB_INVARG; }

// Each addition that calls DirectFB holds the layer state's lock and looks at `gone` first, so
// that none reaches DirectFB once its clean-up at exit has begun.
DFBResult Lock2(IDirectFBSurface* pSurface, DFBSurfaceLockFlags eFlags, void** ppVa, QZ_PHY* pu32Pa, int* piPitch) {
    if (!pSurface || !ppVa || !pu32Pa || !piPitch) return DFB_INVARG;
    LayerState& s = layer_state();
    std::lock_guard<std::mutex> g(s.mu);
    if (s.gone) return DFB_DESTROYED;
    int w = 0, h = 0;
    DFBResult r = pSurface->GetSize(pSurface, &w, &h);
    if (r != DFB_OK) return r;
    r = pSurface->Lock(pSurface, eFlags, ppVa, piPitch);
    if (r != DFB_OK) return r;
    guard_exit();
    QZ_PHY pa = qzsim::host_range_map(*ppVa, uint64_t(*piPitch) * static_cast<uint64_t>(h));
    if (!pa) {
        pSurface->Unlock(pSurface);
        return DFB_NOVIDEOMEMORY;
    }
    *pu32Pa = pa;
    return DFB_OK;
}

void DirectFBSurfaceForget(IDirectFBSurface* pSurface) {
    if (!pSurface) return;
    LayerState& s = layer_state();
    std::lock_guard<std::mutex> g(s.mu);
    if (s.gone) return;  // every surface was forgotten then
    void* p = nullptr;
    int pitch = 0;
    if (pSurface->Lock(pSurface, DSLF_READ, &p, &pitch) == DFB_OK) {
        qzsim::host_range_unmap(p);
        pSurface->Unlock(pSurface);
    }
    if (s.surface == pSurface) s.surface = nullptr;
}

DFBResult DirectFBLayerSetLevel(IDirectFBDisplayLayer* pLayer, int iLevel) {
    if (!pLayer) return DFB_INVARG;
    LayerState& s = layer_state();
    std::lock_guard<std::mutex> g(s.mu);
    if (s.gone) return DFB_DESTROYED;
    DFBResult r = pLayer->SetLevel(pLayer, iLevel);
    if (r == DFB_UNSUPPORTED) {
        static bool told = false;  // once a process
        if (!told) std::fprintf(stderr, "qz_dfbext: the layer has no levels here; the display model keeps them\n");
        told = true;
        r = DFB_OK;
    }
    if (r == DFB_OK) {
        s.layer = pLayer;
        s.level = iLevel;
    }
    return r;
}

void DirectFBLayerAttachSurface(IDirectFBDisplayLayer* pLayer, IDirectFBSurface* pSurface) {
    guard_exit();
    LayerState& s = layer_state();
    {
        std::lock_guard<std::mutex> g(s.mu);
        if (s.gone) return;
        s.layer = pLayer;
        s.surface = pSurface;
    }
    qzsim::display::register_layer(0, layer_picture);
}

void DirectFBLayerDetach(IDirectFBDisplayLayer* pLayer) {
    qzsim::display::register_layer(0, {});
    LayerState& s = layer_state();
    std::lock_guard<std::mutex> g(s.mu);
    if (s.layer == pLayer) {
        s.layer = nullptr;
        s.surface = nullptr;
        s.level = 0;
    }
}

}  // extern "C"
