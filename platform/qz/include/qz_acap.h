/* Audio capture module of the QZ API: reads the PCM of a capture source as 48 kHz 16-bit
 * stereo, paced by the capture clock. */
#ifndef QZ_ACAP_H
#define QZ_ACAP_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Capture devices 0 and 1. */
typedef enum {
    E_QZ_ACAP_DEVICE_0 = 0,
    E_QZ_ACAP_DEVICE_1 = 1,
    E_QZ_ACAP_DEVICE_NUM = 2,
} QZ_ACAP_AudioDeviceType_e;

/* Capture sources 0 to 34. Source 10 is the main decoder's sound after the audio-description
 * mix, scaled by the output's capture volume (attribute 31) and silenced by its capture mute
 * (attribute 33); source 11 the AD decoder's sound alone, source 12 the second decoder's.
 * Any other source has nothing behind it here and captures silence. */
typedef enum {
    E_QZ_ACAP_SOURCE_MAIN_MIX = 10,
    E_QZ_ACAP_SOURCE_AD = 11,
    E_QZ_ACAP_SOURCE_SUB = 12,
    E_QZ_ACAP_SOURCE_NUM = 35,
} QZ_ACAP_AudioCaptureSourceType_e;

#define QZ_ACAP_RATE 48000u
#define QZ_ACAP_CHANNELS 2u
/* A read's unit in the demo: 64 ms. */
#define QZ_ACAP_READ_UNIT 12288u

typedef struct {
    QZ_U16 u16Size; /* 4 */
    QZ_U16 u16Reserved;
} QZ_ACAP_InitParams_t;

typedef struct {
    QZ_U16 u16Size; /* 12 */
    QZ_U16 u16Reserved;
    QZ_U32 u32Reserved;
    QZ_U32 u32Value; /* 10 */
} QZ_ACAP_OpenParams_t;

/* Attribute 0: device and source. */
#define QZ_ACAP_ATTR_SOURCE 0u
typedef struct {
    QZ_U16 u16Size; /* 12 */
    QZ_U16 u16Reserved;
    QZ_U32 eAudioDeviceType;
    QZ_U32 eAudioCaptureSourceType;
} QZ_ACAP_SourceAttr_t;

QZ_RESULT QZ_ACAP_Init(const QZ_ACAP_InitParams_t* pstInit);
QZ_RESULT QZ_ACAP_DeInit(void);
QZ_RESULT QZ_ACAP_Open(const QZ_ACAP_OpenParams_t* pstOpen, QZ_HANDLE* phAcap);
QZ_RESULT QZ_ACAP_Close(QZ_HANDLE hAcap);
QZ_RESULT QZ_ACAP_SetAttr(QZ_HANDLE hAcap, QZ_U32 eAttr, const void* pAttr);
QZ_RESULT QZ_ACAP_Start(QZ_HANDLE hAcap);
QZ_RESULT QZ_ACAP_Stop(QZ_HANDLE hAcap);
/* Fills the whole buffer (a multiple of 4 bytes) and returns QZ_OK; refused unless started.
 * On a real-time board the read waits until the capture clock has produced the data. */
QZ_RESULT QZ_ACAP_Read(QZ_HANDLE hAcap, void* pBuffer, QZ_U32 u32Size);

#ifdef __cplusplus
}
static_assert(sizeof(QZ_ACAP_InitParams_t) == 4, "init record");
static_assert(sizeof(QZ_ACAP_OpenParams_t) == 12, "open record");
static_assert(sizeof(QZ_ACAP_SourceAttr_t) == 12, "attribute record");
#endif

#endif /* QZ_ACAP_H */
