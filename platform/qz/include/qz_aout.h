/* Audio output module of the QZ API: output paths, each with its own volume and mute. */
#ifndef QZ_AOUT_H
#define QZ_AOUT_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Output paths: 2 S/PDIF, 3 HDMI, 4 and 5 the source flows' outputs, 11 the environment's
 * output. Paths 0 to QZ_AOUT_PATH_NUM - 1 exist. */
#define QZ_AOUT_PATH_SPDIF 2u
#define QZ_AOUT_PATH_HDMI 3u
#define QZ_AOUT_PATH_ENV 11u
#define QZ_AOUT_PATH_NUM 16u

typedef struct {
    QZ_U16 u16Size; /* 8 */
    QZ_U16 u16Reserved[3];
} QZ_AOUT_InitParams_t;

typedef struct {
    QZ_U16 u16Size; /* 4 */
    QZ_U16 u16PathCount;
} QZ_AOUT_Caps_t;

typedef struct {
    QZ_U32 eOpenPath;
    QZ_U32 u32Reserved[2];
    QZ_U32 u32Value;
} QZ_AOUT_OpenParams_t;

QZ_RESULT QZ_AOUT_Init(const QZ_AOUT_InitParams_t* pstInit);
QZ_RESULT QZ_AOUT_DeInit(void);
QZ_RESULT QZ_AOUT_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);
QZ_RESULT QZ_AOUT_GetCaps(QZ_AOUT_Caps_t* pstCaps);
QZ_RESULT QZ_AOUT_Open(const QZ_AOUT_OpenParams_t* pstOpen, QZ_HANDLE* phAout);
/* Handle first, then the path. The HDMI path (3) and path 4 are always there: their GetHandle
 * works whether or not a flow opened them, and the Close of such a handle ends only its own
 * reference. */
QZ_RESULT QZ_AOUT_GetHandle(QZ_HANDLE* phAout, QZ_U32 ePath);
QZ_RESULT QZ_AOUT_DupHandle(QZ_HANDLE hAout, QZ_U8 bStrongRef, QZ_HANDLE* phNew);
QZ_RESULT QZ_AOUT_Close(QZ_HANDLE hAout);
QZ_RESULT QZ_AOUT_SetVolume(QZ_HANDLE hAout, QZ_U32 ePath, QZ_U8 u8Volume);
QZ_RESULT QZ_AOUT_GetVolume(QZ_HANDLE hAout, QZ_U32 ePath, QZ_U8* pu8Volume);
QZ_RESULT QZ_AOUT_SetMute(QZ_HANDLE hAout, QZ_U32 eMuteType, QZ_U32 ePath, QZ_U8 bMute);
/* Reports the mute of the last type set on the path. */
QZ_RESULT QZ_AOUT_GetMute(QZ_HANDLE hAout, QZ_U32 ePath, QZ_U8* pbMute);

/* HDMI ARC capability, one per codec (2 AC-3, 10 E-AC-3, ...): SetAttr stores the record
 * under its u32CodecType; GetAttr reads back the record of the u32CodecType it is given
 * (all zero when none was set). */
#define E_QZ_AOUT_PARAMTYPE_SET_HDMI_ARC_CAPABILITY 37u
typedef struct {
    QZ_U32 u32AoutPath;
    QZ_U32 u32CodecType;
    QZ_U8 bSupport;
    QZ_U8 u8SupportCh;
    QZ_U8 u8SupportSampleRate;
    QZ_U8 u8SupportSAD;
} QZ_AOUT_HdmiArcCapability_t;
QZ_RESULT QZ_AOUT_SetAttr(QZ_HANDLE hAout, QZ_U32 eAttr, const void* pValue);
QZ_RESULT QZ_AOUT_GetAttr(QZ_HANDLE hAout, QZ_U32 eAttr, void* pValue);

#ifdef __cplusplus
}
static_assert(sizeof(QZ_AOUT_InitParams_t) == 8, "init record");
static_assert(sizeof(QZ_AOUT_OpenParams_t) == 16, "open record");
static_assert(sizeof(QZ_AOUT_HdmiArcCapability_t) == 12, "ARC record");
static_assert(offsetof(QZ_AOUT_HdmiArcCapability_t, bSupport) == 8, "ARC record");
#endif

#endif /* QZ_AOUT_H */
