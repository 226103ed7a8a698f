// OS-layer demo: each test starts one task on the OS layer, waits and deletes it; the
// semaphore and mutex tasks obtain their object, time it and delete it.
#include "board/qz_demo_os.h"

#include <cstdio>
#include <cstring>

#include "qz_os.h"

namespace {

constexpr QZ_U32 kStackSize = 4096;
constexpr QZ_U32 kPriority = 12;

// Shared between a flow and its task, ordered by the delays (the task waits 50 ms first).
QZ_S32 _s32SemId = -1;
QZ_S32 _s32MutexId = -1;
QZ_U32 _u32SemStart, _u32SemEnd, _u32MutexStart, _u32MutexEnd;

void _TestTask(void*) { std::printf("\n Task running \n"); }

void _SemTestTask(void*) {
    QZ_OS_DelayTask(50);
    QZ_OS_ObtainSemaphore(_s32SemId, QZ_OS_WAIT_FOREVER);
    _u32SemEnd = QZ_OS_GetSystemTime();
    QZ_RESULT r = QZ_OS_DeleteSemaphore(_s32SemId);
    if (_u32SemEnd >= _u32SemStart && r == QZ_OK)
        std::printf("It cost %d ms to obtain semphore\n", static_cast<int>(_u32SemEnd - _u32SemStart));
    else
        std::printf("_SemTestTask fail\n");
}

void _MutexTestTask(void*) {
    QZ_OS_DelayTask(50);
    QZ_OS_ObtainMutex(_s32MutexId, QZ_OS_WAIT_FOREVER);
    _u32MutexEnd = QZ_OS_GetSystemTime();
    QZ_RESULT r = QZ_OS_DeleteMutex(_s32MutexId);
    if (_u32MutexEnd >= _u32MutexStart && r == QZ_OK)
        std::printf("It cost %d ms to obtain Mutex\n", static_cast<int>(_u32MutexEnd - _u32MutexStart));
    else
        std::printf("_MutexTestTaskfail\n");
}

// The task record of the tests: argument 0, priority 12, flag 1 and a 4096-byte stack from the
// OS layer (taken back when the task is deleted).
QZ_OS_TaskParams_t task_record(QZ_OS_TaskEntry_pfn entry, const char* name) {
    QZ_OS_TaskParams_t t{};
    t.pfnEntry = entry;
    t.pArg = nullptr;
    t.u32Priority = kPriority;
    t.bAutoStart = 1;
    t.pStack = QZ_OS_AllocateMemory(kStackSize);
    t.u32StackSize = kStackSize;
    t.pszName = name;
    return t;
}

// Starts the task, waits and deletes it; the messages name what failed.
QZ_U32 run_task(QZ_OS_TaskEntry_pfn entry, const char* name, QZ_U32* start, QZ_U32 wait_ms,
                const char* create_fail, const char* delete_fail) {
    QZ_OS_TaskParams_t t = task_record(entry, name);
    QZ_S32 id = -1;
    if (start) *start = QZ_OS_GetSystemTime();
    if (QZ_OS_CreateTask(&t, &id) != QZ_OK) {
        QZ_OS_FreeMemory(t.pStack);
        std::printf("%s\n", create_fail);
        return 0;
    }
    QZ_OS_DelayTask(wait_ms);
    if (QZ_OS_DeleteTask(id) != QZ_OK) {
        std::printf("%s\n", delete_fail);
        return 0;
    }
    return 1;
}

}  // namespace

QZ_U32 QZ_DEMO_OS_Task(void) {
    static char name[32] = "_TestTask";
    return run_task(_TestTask, name, nullptr, 1000, "QZ_OS_CreateTask failed", "QZ_OS_DeleteTask failed");
}

QZ_U32 QZ_DEMO_OS_Semaphore(void) {
    static char sem_name[32] = "_SemTest";
    static char task_name[32] = "_SemTestTask";
    QZ_OS_SemaphoreParams_t p{sem_name, 1};
    if (QZ_OS_CreateSemaphore(&p, &_s32SemId) != QZ_OK) {
        std::printf("QZ_OS_CreateSemaphore failed\n");
        return 0;
    }
    return run_task(_SemTestTask, task_name, &_u32SemStart, 500, "QZ_OS_CreateTask Semaphore task failed",
                    "QZ_OS_Delete Semaphore Task failed");
}

QZ_U32 QZ_DEMO_OS_Mutex(void) {
    static char mutex_name[32] = "_MutexTest";
    static char task_name[32] = "_MutexTestTask";
    QZ_OS_MutexParams_t p{mutex_name, 0};
    if (QZ_OS_CreateMutex(&p, &_s32MutexId) != QZ_OK) {
        std::printf("QZ_OS_CreateMutex failed\n");
        return 0;
    }
    return run_task(_MutexTestTask, task_name, &_u32MutexStart, 500, "QZ_OS_CreateTask Mutex task failed",
                    "QZ_OS_Delete Mutex Task failed");
}

QZ_U32 QZ_DEMO_OS_GetSystemTime(void) {
    for (int i = 0; i < 10; ++i) {
        QZ_OS_DelayTask(100);
        QZ_U32 t = QZ_OS_GetSystemTime();
        std::printf("CUR Time=%d, ret = %u\n", static_cast<int>(t), t);
    }
    return 1;
}

QZ_U32 QZ_DEMO_OS_Help(void) {
    std::printf("---------------------------------- OS Help ------------------------------------\n");
    std::printf("Set debug level: the OS layer's messages, 1 errors to 3 information\n");
    std::printf("Dump info: print the OS layer's tasks, semaphores and mutexes\n");
    std::printf("QZ_OS_TaskTest, QZ_OS_SemaphoreTest, QZ_OS_MutexTest: create, use and delete each\n");
    std::printf("QZ_OS_ShowSysTime: the system time, ten times 100 ms apart\n");
    std::printf("------------------------------- End of OS Help --------------------------------\n");
    return 1;
}
