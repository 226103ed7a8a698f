// OS-layer demo: a task, a semaphore and a mutex each obtained from a task, and the system time.
#pragma once

#include "qz_common.h"

// 1 pass, 0 fail.
QZ_U32 QZ_DEMO_OS_Task(void);
QZ_U32 QZ_DEMO_OS_Semaphore(void);
QZ_U32 QZ_DEMO_OS_Mutex(void);
QZ_U32 QZ_DEMO_OS_GetSystemTime(void);
QZ_U32 QZ_DEMO_OS_Help(void);
