/* IIC: IIC buses (group ids 0 to 142). */
#ifndef QZ_IIC_H
#define QZ_IIC_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Init record (8 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* the record's size: 8 */
    QZ_U16 u16Reserved;
    QZ_U32 u32Param; /* 1 for the hardware master, 0 for the software one */
} QZ_IIC_InitParams_t;

/* A null record, or a record whose size field is 0, is accepted. Init nests with DeInit. */
QZ_RESULT QZ_IIC_Init(const QZ_IIC_InitParams_t* pstInitParams);
QZ_RESULT QZ_IIC_DeInit(void);
/* eCmd: a QZ_DBG_CMD_e. SET_LEVEL: u32Value is a QZ_DBG_LEVEL_e; DUMP_INFO: u32Value 1
 * prints everything. */
QZ_RESULT QZ_IIC_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);

#define QZ_IIC_GROUP_COUNT 143

/* Open record (12 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* 12 */
    QZ_U16 u16Reserved;
    QZ_U32 u32GroupId; /* 0 to 142 */
    QZ_U32 u32Reserved;
} QZ_IIC_OpenParams_t;

/* One transfer: the register address bytes go out first, then the data is written or read. */
typedef struct {
    QZ_U16 u16SlaveAddr; /* 8-bit form, for example 0xC0 */
    QZ_U8 u8AddrCount;
    QZ_U8 u8Reserved;
    QZ_U8* pu8Addr;
    QZ_U16 u16DataLen;
    QZ_U16 u16Reserved;
    QZ_U8* pu8Data;
} QZ_IIC_Request_t;

/* One bus per group id: Open makes it, GetHandle takes a reference to the open one. */
QZ_RESULT QZ_IIC_Open(const QZ_IIC_OpenParams_t* pstOpenParams, QZ_HANDLE* phIic);
QZ_RESULT QZ_IIC_GetHandle(QZ_U32 u32GroupId, QZ_HANDLE* phIic);
QZ_RESULT QZ_IIC_DupHandle(QZ_HANDLE hIic, QZ_BOOL bStrongRef, QZ_HANDLE* phDup);
QZ_RESULT QZ_IIC_Close(QZ_HANDLE hIic);
/* Speeds 0 to 5 on the hardware master; the software master (init word 0) takes a rate in
 * kHz, 1 to 400. Others: QZ_ERR_INVALID_PARAMETER. */
QZ_RESULT QZ_IIC_SetSpeed(QZ_HANDLE hIic, QZ_U32 u32Speed);
/* A slave that is not on the bus, or is addressed with another number of register-address
 * bytes, does not answer: QZ_ERR_FAILED (as does a write to a read-only slave). A transfer
 * that would run past the slave's last register is QZ_ERR_INVALID_PARAMETER and moves
 * nothing. Transfers auto-increment from the register address. */
QZ_RESULT QZ_IIC_Write(QZ_HANDLE hIic, const QZ_IIC_Request_t* pstReq);
QZ_RESULT QZ_IIC_Read(QZ_HANDLE hIic, QZ_IIC_Request_t* pstReq);

#ifdef __cplusplus
}

static_assert(sizeof(QZ_IIC_InitParams_t) == 8, "IIC init record size");
static_assert(offsetof(QZ_IIC_InitParams_t, u32Param) == 4, "IIC init record: u32Param");
static_assert(sizeof(QZ_IIC_OpenParams_t) == 12, "IIC open record size");
static_assert(offsetof(QZ_IIC_OpenParams_t, u32GroupId) == 4, "IIC open record: group id");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(QZ_IIC_Request_t) == 16, "IIC request record size");
static_assert(offsetof(QZ_IIC_Request_t, u16DataLen) == 8, "IIC request: data length");
static_assert(offsetof(QZ_IIC_Request_t, pu8Data) == 12, "IIC request: data");
#endif
#endif

#endif /* QZ_IIC_H */
