/* CIPHER: Block-cipher engine. It works in place on physical memory (the board's memory map). */
#ifndef QZ_CIPHER_H
#define QZ_CIPHER_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Init record (4 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* the record's size: 4 */
    QZ_U16 u16Reserved;
} QZ_CIPHER_InitParams_t;

/* Open record (8 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* 8 */
    QZ_U16 u16Reserved;
    QZ_U32 u32Reserved;
} QZ_CIPHER_OpenParams_t;

typedef enum {
    E_QZ_CIPHER_ALGO_AES = 0,
    E_QZ_CIPHER_ALGO_TDES = 1,
} QZ_CIPHER_Algo_e;

typedef enum {
    E_QZ_CIPHER_MODE_ECB = 0,
} QZ_CIPHER_Mode_e;

/* Attribute record (44 bytes): the algorithm, its mode and the key. AES takes keys of 16, 24
 * or 32 bytes, TDES of 16 (two keys) or 24 (three keys); ECB needs no IV. */
typedef struct {
    QZ_U32 eAlgo;     /* QZ_CIPHER_Algo_e */
    QZ_U32 eMode;     /* QZ_CIPHER_Mode_e */
    QZ_U32 u32KeyLen; /* bytes of au8Key in use */
    QZ_U8 au8Key[32];
} QZ_CIPHER_Attr_t;

/* Data record (12 bytes on the 32-bit target): the bytes are ciphered in place, at the virtual
 * address when it is not 0, else at the physical one, whose range must lie in one area of the
 * memory map. A tail under one block (16 bytes for AES, 8 for TDES) stays as it is. */
typedef struct {
    QZ_U32 u32Length;
    QZ_VIRT u32VirAddr;
    QZ_PHY u32PhyAddr;
} QZ_CIPHER_Data_t;

/* A null record, or a record whose size field is 0, is accepted. Init nests with DeInit. */
QZ_RESULT QZ_CIPHER_Init(const QZ_CIPHER_InitParams_t* pstInitParams);
QZ_RESULT QZ_CIPHER_DeInit(void);
/* eCmd: a QZ_DBG_CMD_e. SET_LEVEL: u32Value is a QZ_DBG_LEVEL_e; DUMP_INFO: u32Value 1
 * prints everything. */
QZ_RESULT QZ_CIPHER_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);
QZ_RESULT QZ_CIPHER_Open(const QZ_CIPHER_OpenParams_t* pstOpenParams, QZ_HANDLE* phCipher);
/* A new reference to engine u32Index (0), which must be open. */
QZ_RESULT QZ_CIPHER_GetHandle(QZ_U32 u32Index, QZ_HANDLE* phCipher);
/* A further handle to the same engine, valid after hCipher is closed. */
QZ_RESULT QZ_CIPHER_DupHandle(QZ_HANDLE hCipher, QZ_BOOL bStrongRef, QZ_HANDLE* phDup);
QZ_RESULT QZ_CIPHER_Close(QZ_HANDLE hCipher);
QZ_RESULT QZ_CIPHER_SetAttr(QZ_HANDLE hCipher, const QZ_CIPHER_Attr_t* pstAttr);
QZ_RESULT QZ_CIPHER_Encrypt(QZ_HANDLE hCipher, const QZ_CIPHER_Data_t* pstData);
QZ_RESULT QZ_CIPHER_Decrypt(QZ_HANDLE hCipher, const QZ_CIPHER_Data_t* pstData);

#ifdef __cplusplus
}

static_assert(sizeof(QZ_CIPHER_InitParams_t) == 4, "CIPHER init record size");
static_assert(sizeof(QZ_CIPHER_OpenParams_t) == 8, "CIPHER open record size");
static_assert(sizeof(QZ_CIPHER_Attr_t) == 44, "CIPHER attribute record size");
static_assert(offsetof(QZ_CIPHER_Attr_t, au8Key) == 12, "CIPHER attribute record: key");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(QZ_CIPHER_Data_t) == 12, "CIPHER data record size");
static_assert(offsetof(QZ_CIPHER_Data_t, u32PhyAddr) == 8, "CIPHER data record: address");
#endif
#endif

#endif /* QZ_CIPHER_H */
