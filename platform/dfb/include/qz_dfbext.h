/* The maker's additions to DirectFB: memory-interface offsets, the surface lock that also
 * gives the physical address, and the layer controls the system's flows use. */
#ifndef QZ_DFBEXT_H
#define QZ_DFBEXT_H

#include <directfb.h>

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Offsets between the CPU's and the graphics engine's view of memory unit 0 or 1
 * (board.json dfb.cpu_offset and dfb.hal_offset, two units each, default 0). */
DFBResult DirectFBGetMIFCPUOffset(int iUnit, unsigned int* pu32Offset);
DFBResult DirectFBGetMIFHALOffset(int iUnit, unsigned int* pu32Offset);
/* Kept for the flows that ask for it; the model always writes through. */
DFBResult DirectFBLayerSetForceWrite(IDirectFBDisplayLayer* pLayer, int bEnable);

/* Locks the surface as its Lock does and gives, besides address and pitch, the physical
 * address at which the capture engine and the decoder reach the surface's pixels. The
 * address stays valid for the surface's life (use DirectFBSurfaceForget before releasing;
 * it waits for a capture writing into the surface). At exit, before DirectFB's own clean-up,
 * every such address goes, and Lock2 and DirectFBLayerSetLevel answer DFB_DESTROYED. */
DFBResult Lock2(IDirectFBSurface* pSurface, DFBSurfaceLockFlags eFlags, void** ppVa, QZ_PHY* pu32Pa, int* piPitch);
void DirectFBSurfaceForget(IDirectFBSurface* pSurface);

/* The primary layer's level: below the video (-1), hidden (0) or above the windows (1 and
 * more). The layer's surface, once given with DirectFBLayerAttachSurface, is then composed
 * above the windows of display 0. The result is the layer's own SetLevel answer, except that
 * a system without levels (DFB_UNSUPPORTED) is logged and answered with DFB_OK. */
DFBResult DirectFBLayerSetLevel(IDirectFBDisplayLayer* pLayer, int iLevel);
void DirectFBLayerAttachSurface(IDirectFBDisplayLayer* pLayer, IDirectFBSurface* pSurface);
void DirectFBLayerDetach(IDirectFBDisplayLayer* pLayer);

#ifdef __cplusplus
}
#endif

#endif /* QZ_DFBEXT_H */
