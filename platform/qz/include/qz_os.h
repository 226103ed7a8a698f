/* OS: operating-system services of the QZ API (counting semaphores). */
#ifndef QZ_OS_H
#define QZ_OS_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    const QZ_CHAR* pName;
    QZ_U32 u32InitCount;
} QZ_OS_SemaphoreParams_t;

/* A time-out whose top bit is set (as 0xFFFFFF00) waits for ever. */
#define QZ_OS_WAIT_FOREVER 0xFFFFFFFFu

/* Counting semaphores; ids are above 0. */
QZ_RESULT QZ_OS_CreateSemaphore(const QZ_OS_SemaphoreParams_t* pstParams, QZ_S32* ps32Id);
/* QZ_ERR_TIMEOUT when the count stayed 0 for u32TimeoutMs. */
QZ_RESULT QZ_OS_ObtainSemaphore(QZ_S32 s32Id, QZ_U32 u32TimeoutMs);
/* Any thread may release. */
QZ_RESULT QZ_OS_ReleaseSemaphore(QZ_S32 s32Id);
QZ_RESULT QZ_OS_DeleteSemaphore(QZ_S32 s32Id);

#ifdef __cplusplus
}
#endif

#endif /* QZ_OS_H */
