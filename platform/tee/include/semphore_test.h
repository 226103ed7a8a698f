/* The semaphore test library: one process's turn on the TEE's hardware semaphore. */
#ifndef SEMPHORE_TEST_H
#define SEMPHORE_TEST_H

#ifdef __cplusplus
extern "C" {
#endif

/* Takes semaphore ZDRV_SEM_RESOURCE_TEE (retrying every second), holds it for the device's
 * "tee/sema_hold_ms" (3 s by default) and releases it. `num` only labels the lines.
 * 0 when the turn was taken and released, -1 otherwise. */
int semphore_test(int num);

#ifdef __cplusplus
}
#endif

#endif /* SEMPHORE_TEST_H */
