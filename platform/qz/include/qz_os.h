/* OS: tasks, the system clock and counting semaphores. */
#ifndef QZ_OS_H
#define QZ_OS_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef QZ_VOID (*QZ_OS_TaskEntry_pfn)(QZ_VOID* pArg);

/* Task record (28 bytes on the 32-bit target). */
typedef struct {
    QZ_OS_TaskEntry_pfn pfnEntry;
    QZ_VOID* pArg;
    QZ_U32 u32Priority;
    QZ_U8 bAutoStart;
    QZ_U8 au8Reserved[3];
    QZ_VOID* pStack;      /* the caller's stack buffer (the model's threads keep their own) */
    QZ_U32 u32StackSize;
    const QZ_CHAR* pszName;
} QZ_OS_TaskParams_t;

/* Starts the task; its id (above 0) goes to *ps32TaskId. */
QZ_RESULT QZ_OS_CreateTask(const QZ_OS_TaskParams_t* pstTask, QZ_S32* ps32TaskId);
/* Waits (up to 5 s) for the task's entry to return, having been asked to by its caller, and
 * forgets it; a task that has already ended is forgotten at once. QZ_ERR_TIMEOUT leaves a task
 * that does not end running, and its id valid: nothing of it may be freed then. */
QZ_RESULT QZ_OS_DeleteTask(QZ_S32 s32TaskId);
/* Milliseconds of a monotonic clock. */
QZ_U32 QZ_OS_GetSystemTime(QZ_VOID);

typedef struct {
    const QZ_CHAR* pName;
    QZ_U32 u32InitCount;
} QZ_OS_SemaphoreParams_t;

/* Counting semaphores; ids are above 0. */
QZ_RESULT QZ_OS_CreateSemaphore(const QZ_OS_SemaphoreParams_t* pstParams, QZ_S32* ps32Id);
/* QZ_ERR_TIMEOUT when the count stayed 0 for u32TimeoutMs; a time-out with the top bit set
 * (as 0xFFFFFF00) waits for ever. */
QZ_RESULT QZ_OS_ObtainSemaphore(QZ_S32 s32Id, QZ_U32 u32TimeoutMs);
/* Any thread may release. */
QZ_RESULT QZ_OS_ReleaseSemaphore(QZ_S32 s32Id);
QZ_RESULT QZ_OS_DeleteSemaphore(QZ_S32 s32Id);

#ifdef __cplusplus
}
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(QZ_OS_TaskParams_t) == 28, "OS task record");
static_assert(offsetof(QZ_OS_TaskParams_t, pszName) == 24, "OS task record: name");
#endif
#endif

#endif /* QZ_OS_H */
