/* The driver library as the programs call it, organised by function family.
 * Physical memory is the simulated device's shared arena (qzsim), so that two processes
 * mapping the same physical address see the same bytes. */
#ifndef KESTRA_H
#define KESTRA_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------ OS services */
/* Starts the OS layer; 1 on success. Repeated calls are harmless. */
int ZvOS_Init(void);
/* Milliseconds of a monotonic clock. */
uint32_t ZvOS_GetSystemTime(void);
/* Read barrier: memory written by another party is seen after this call. */
void ZvOS_ReadMemory(void);

/* ------------------------------------------------------------ memory pool and mapping */
/* Starts the memory pool; 1 on success. */
int ZvOS_MPool_Init(void);
/* Print level of the memory pool (0 quiet, 1 errors, 2 and up trace); 1 on success. */
int ZvOS_MPool_SetDbgLevel(uint32_t level);
/* Maps [phy, phy+len) of pool `pool` cached (1) or non-cached (0); 1 when the whole range
 * lies in one memory area of the board, else 0. */
int ZvOS_MPool_Mapping(uint8_t pool, uint32_t phy, uint32_t len, uint8_t cached);
/* Non-cached virtual address of a physical address mapped before; 0 when not mapped. */
uintptr_t ZvOS_PA2KSEG1(uint32_t phy);
/* Cached virtual address of a physical address mapped before; 0 when not mapped. */
uintptr_t ZvOS_PA2KSEG0(uint32_t phy);

/* ------------------------------------------------------------ register access */
/* Starts register access; 1 on success. */
int ZDrv_MMIO_Init(void);

/* ------------------------------------------------------------ hardware semaphores */
/* Resource numbers name the chip's hardware semaphores; the low six bits select one of the
 * 64 semaphores, which every process of the device shares. */
#define ZDRV_SEM_RESOURCE_TEE 0x36970008u
int ZDrv_SEM_Init(void);
/* Takes the semaphore of `resource`, waiting up to `timeout_ms`; non-zero when held. */
int ZDrv_SEM_Lock(uint32_t resource, uint32_t timeout_ms);
/* Releases it; non-zero on success (0 when this process does not hold it). */
int ZDrv_SEM_Unlock(uint32_t resource);

#ifdef __cplusplus
}
#endif

#endif /* KESTRA_H */
