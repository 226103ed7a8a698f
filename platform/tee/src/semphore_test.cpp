// The semaphore test library: one turn on the TEE's hardware semaphore.
#include "semphore_test.h"

#include <cstdio>
#include <unistd.h>

#include "common_ta.h"
#include "kestra.h"
#include "qzsim/qzsim.h"

extern "C" int semphore_test(int num) {
    ZDrv_SEM_Init();
    std::printf("num %d trying to get semaphore\n", num);
    std::fflush(stdout);
    while (!ZDrv_SEM_Lock(ZDRV_SEM_RESOURCE_TEE, 1000)) {
    }
    // The trace marks the turn so that a test can check that no two turns overlap.
    qzsim::trace(qzsim::Module::TEE, "semphore_test", qzsim::fmt("%d, pid %d, in", num, getpid()), 0);
    std::printf("num in : %d \n", num);
    std::fflush(stdout);
    qzsim::sleep_ms(teeta::tee_setting("sema_hold_ms", 3000));
    std::printf("num out : %d \n", num);
    std::fflush(stdout);
    qzsim::trace(qzsim::Module::TEE, "semphore_test", qzsim::fmt("%d, pid %d, out", num, getpid()), 0);
    if (!ZDrv_SEM_Unlock(ZDRV_SEM_RESOURCE_TEE)) {
        std::printf("num unlock fail : %d \n", num);
        return -1;
    }
    return 0;
}
