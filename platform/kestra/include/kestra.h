/* The driver library as the programs call it, organised by function family.
 * Physical memory is the simulated device's shared arena (qzsim), so that two processes
 * mapping the same physical address see the same bytes. */
#ifndef KESTRA_H
#define KESTRA_H

#include <stddef.h>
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

/* ------------------------------------------------------------ mailbox */
/* The mailbox between this processor and the media-codec coprocessor. A message names a
 * class; what this side sends goes to the coprocessor, whatever its class, and what the
 * coprocessor sends waits in this side's queue of its class until received. Every call is
 * thread-safe. Results: ZDRV_VMBX_OK or one of the errors below. */
#define ZDRV_VMBX_OK 0
#define ZDRV_VMBX_ERR_PARAM 1          /* a bad class, record or count */
#define ZDRV_VMBX_ERR_NOT_REGISTERED 2 /* the class is not registered (on this side or, on a send, the other) */
#define ZDRV_VMBX_ERR_FULL 3           /* the receiving queue is full */
#define ZDRV_VMBX_ERR_NO_MSG 4         /* nothing arrived within the wait */
#define ZDRV_VMBX_ERR_NOT_ENABLED 5    /* the mailbox is not enabled */

#define ZDRV_VMBX_MAX_PARAMS 10
/* One message (24 bytes). Multi-byte numbers in the parameters are big-endian. */
typedef struct {
    uint32_t u32Role;       /* 1 on sent messages */
    uint32_t u32Reserved0;
    uint8_t u8Control;      /* 0 */
    uint8_t u8Class;
    uint8_t u8Index;        /* the command */
    uint8_t u8ParamCount;   /* at most ZDRV_VMBX_MAX_PARAMS */
    uint8_t au8Param[ZDRV_VMBX_MAX_PARAMS];
    uint16_t u16Reserved1;  /* 0 */
} ZDrv_VMBX_Msg_t;

/* A queue's status (16 bytes). */
typedef struct {
    uint32_t u32State;        /* 1 registered */
    uint32_t u32PendingCount; /* messages waiting */
    uint32_t u32QueueSize;
    uint32_t u32Reserved;
} ZDrv_VMBX_QueueStatus_t;

/* Receive flags: ZDRV_VMBX_RECV_NORMAL takes the oldest message of the class. */
#define ZDRV_VMBX_RECV_NORMAL 4

/* Registers a queue of `queue_size` messages (1 to 256) for class `cls` on this side. */
int ZDrv_VMBX_RegisterMSG(uint8_t cls, uint16_t queue_size);
int ZDrv_VMBX_UnRegisterMSG(uint8_t cls);
/* Turns the mailbox on (1) or off (0); sends and receives need it on. */
int ZDrv_VMBX_Enable(uint8_t enable);
int ZDrv_VMBX_SendMsg(const ZDrv_VMBX_Msg_t* msg);
/* The oldest message of class `cls`, waiting up to `wait_ms` for one (0: do not wait). */
int ZDrv_VMBX_RecvMsg(uint8_t cls, ZDrv_VMBX_Msg_t* msg, uint32_t wait_ms, uint32_t flags);
int ZDrv_VMBX_GetMsgQueueStatus(uint8_t cls, ZDrv_VMBX_QueueStatus_t* status);

#ifdef __cplusplus
}
static_assert(sizeof(ZDrv_VMBX_Msg_t) == 24, "mailbox message");
static_assert(offsetof(ZDrv_VMBX_Msg_t, u8Class) == 9 && offsetof(ZDrv_VMBX_Msg_t, au8Param) == 12 &&
                  offsetof(ZDrv_VMBX_Msg_t, u16Reserved1) == 22,
              "mailbox message layout");
#endif

#endif /* KESTRA_H */
