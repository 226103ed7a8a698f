// Picture demo: a still picture decoded by a DirectFB image provider and shown, rotated and
// scaled, through video decoder 0 (a fixed 1920 x 1080 YUY2 frame) or the primary layer.
#pragma once

#include <directfb.h>

#include "qz_common.h"

// Starts out zeroed, and QZ_PHOTO_DeInit releases what it still holds before freeing it.
struct QZ_PHOTO_Context_t {
    IDirectFB* pDirectFB;
    // Lives within one decode call and is null again afterwards.
    IDirectFBImageProvider* provider;
    IDirectFBSurface* picture;
    // Source of the final blit: picture itself, or a separate rotated copy that must be released.
    // Null between display calls.
    IDirectFBSurface* internal;
    // Target of the blit: the decoder's frame or the layer's surface, depending on the route.
    IDirectFBSurface* primary;
    DFBSurfaceDescription pic_sdsc;
    IDirectFBDisplayLayer* layer;
};

extern QZ_PHOTO_Context_t* gpPhotoContext;
extern QZ_U32 gbPhotoVideoPath;
extern QZ_U8 gbPhotoVideoReady;
extern QZ_HANDLE ghPhotoVideo[2];
extern QZ_HANDLE ghPhotoWindow[2];
extern QZ_HANDLE ghPhotoDisplay;

QZ_U32 QZ_PHOTO_Init(QZ_PHOTO_Context_t** ppContext);
QZ_U32 QZ_PHOTO_DeInit(QZ_PHOTO_Context_t* pContext);
QZ_U32 QZ_PHOTO_Decode(QZ_PHOTO_Context_t* pContext, const char* pu8PhotoFileName);
QZ_U32 QZ_PHOTO_Display(QZ_PHOTO_Context_t* pContext, QZ_U32 u32WinIndex, QZ_U32 u32Rotate, QZ_S32 s32X, QZ_S32 s32Y,
                        QZ_U32 u32Width, QZ_U32 u32Height);
// Chooses the route for later calls. It does not move a picture already on screen.
QZ_U32 QZ_PHOTO_SetParam(QZ_U32 u32Mode);
// Acts on the route selected now, so change the mode after hiding, not before.
QZ_U32 QZ_PHOTO_Hide(QZ_PHOTO_Context_t* pContext, QZ_U32 u32WinIndex);
QZ_U32 QZ_PHOTO_Show(QZ_PHOTO_Context_t* pContext, QZ_U32 u32WinIndex);

QZ_U32 QZ_DEMO_PHOTO_Init(void);
QZ_U32 QZ_DEMO_PHOTO_DeInit(void);
QZ_U32 QZ_DEMO_PHOTO_Decode(void);
QZ_U32 QZ_DEMO_PHOTO_Display(QZ_U32 u32WinIndex, QZ_U32 u32Rotate, QZ_S32 s32X, QZ_S32 s32Y, QZ_U32 u32Width,
                             QZ_U32 u32Height);
QZ_U32 QZ_DEMO_PHOTO_SetParam(QZ_U32 u32Mode);
QZ_U32 QZ_DEMO_PHOTO_Hide(QZ_U32 u32WinIndex);
QZ_U32 QZ_DEMO_PHOTO_Show(QZ_U32 u32WinIndex);
