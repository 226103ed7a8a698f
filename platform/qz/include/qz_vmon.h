/* Video monitor module of the QZ API: one monitor per decoder path, reporting on the decoder
 * of its path (start done, display change) and holding its fast-zap signals. */
#ifndef QZ_VMON_H
#define QZ_VMON_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QZ_VMON_EVENT_START_DONE 0x1u
#define QZ_VMON_EVENT_DISPLAY_CHANGE 0x4u
#define QZ_VMON_EVENT_VIDEO_NOT_ENOUGH_FRAME_BUFFER 0x10000u

/* A monitor watches the decoder of the same path. */
typedef enum {
    E_QZ_VMON_PATH_MAIN = 0,
    E_QZ_VMON_PATH_SUB = 1,
    E_QZ_VMON_PATH_NUM = 2,
} QZ_VMON_Path_e;

typedef enum {
    E_QZ_VMON_SIGNAL_VIDEO_DECODER_READY = 2,
    E_QZ_VMON_SIGNAL_VIDEO_DEMUX_READY = 4,
} QZ_VMON_FastZapSignal_e;

typedef enum {
    E_QZ_VMON_PARAMTYPE_AVSYNC_INFO = 0,  /* one byte */
    E_QZ_VMON_PARAMTYPE_MUTE_TYPE = 1,    /* set as one byte, read back as u32 */
    E_QZ_VMON_PARAMTYPE_DISPLAY_MODE = 2, /* u32 */
    E_QZ_VMON_PARAMTYPE_DISPLAY_PATH = 4, /* u32 */
    E_QZ_VMON_PARAMTYPE_AVSYNC_TIMEOUT = 6, /* u32 */
} QZ_VMON_ParamType_e;

typedef struct {
    QZ_U16 u16Size; /* 12 */
    QZ_U16 u16Reserved[5];
} QZ_VMON_InitParams_t;

typedef QZ_U32 (*QZ_VMON_EventCallback)(QZ_HANDLE hMon, QZ_U32 u32EventFlags, void* pData);

typedef struct {
    QZ_U32 u32EventFlags;
    QZ_VMON_EventCallback pfCallback;
    QZ_U32 u32UserData;
} QZ_VMON_CallbackParams_t;

QZ_RESULT QZ_VMON_Init(const QZ_VMON_InitParams_t* pstInit);
QZ_RESULT QZ_VMON_DeInit(void);
QZ_RESULT QZ_VMON_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);
QZ_RESULT QZ_VMON_Open(QZ_U32 ePath, QZ_HANDLE* phMon);
QZ_RESULT QZ_VMON_GetHandle(QZ_U32 ePath, QZ_HANDLE* phMon);
QZ_RESULT QZ_VMON_DupHandle(QZ_HANDLE hMon, QZ_U8 bStrongRef, QZ_HANDLE* phNew);
QZ_RESULT QZ_VMON_Close(QZ_HANDLE hMon);
QZ_RESULT QZ_VMON_Start(QZ_HANDLE hMon);
QZ_RESULT QZ_VMON_Stop(QZ_HANDLE hMon);
QZ_RESULT QZ_VMON_RegisterCallback(QZ_HANDLE hMon, const QZ_VMON_CallbackParams_t* pstCb);
QZ_RESULT QZ_VMON_UnRegisterCallback(QZ_HANDLE hMon, QZ_U32 u32EventFlags);
QZ_RESULT QZ_VMON_EnableFastZap(QZ_HANDLE hMon, QZ_U8 bEnable);
QZ_RESULT QZ_VMON_SendFastZapSignal(QZ_HANDLE hMon, QZ_U32 eSignal);
QZ_RESULT QZ_VMON_ClearFastZapSignal(QZ_HANDLE hMon, QZ_U32 eSignal);
/* Read-back of the signals sent and not cleared (model inspection, for tests and dumps). */
QZ_RESULT QZ_VMON_GetFastZapSignal(QZ_HANDLE hMon, QZ_U32* pu32Signals);
QZ_RESULT QZ_VMON_SetAttr(QZ_HANDLE hMon, QZ_U32 eParam, const void* pValue);
QZ_RESULT QZ_VMON_GetAttr(QZ_HANDLE hMon, QZ_U32 eParam, void* pValue);

#ifdef __cplusplus
}
static_assert(sizeof(QZ_VMON_InitParams_t) == 12, "init record");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(QZ_VMON_CallbackParams_t) == 12, "callback record");
#endif
#endif

#endif /* QZ_VMON_H */
