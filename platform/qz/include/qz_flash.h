/* FLASH: SPI flash, eMMC and their environments. */
#ifndef QZ_FLASH_H
#define QZ_FLASH_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Init record (8 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* the record's size: 8 */
    QZ_U16 u16Reserved;
    QZ_U32 u32Reserved;
} QZ_FLASH_InitParams_t;

/* A null record, or a record whose size field is 0, is accepted. Init nests with DeInit. */
QZ_RESULT QZ_FLASH_Init(const QZ_FLASH_InitParams_t* pstInitParams);
QZ_RESULT QZ_FLASH_DeInit(void);
/* eCmd: a QZ_DBG_CMD_e. SET_LEVEL: u32Value is a QZ_DBG_LEVEL_e; DUMP_INFO: u32Value 1
 * prints everything. */
QZ_RESULT QZ_FLASH_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);

/* The flash devices: 0 the SPI NOR flash, 2 the eMMC; the board has no type 1. */
typedef enum {
    E_QZ_FLASH_TYPE_SPI = 0,
    E_QZ_FLASH_TYPE_NAND = 1,
    E_QZ_FLASH_TYPE_EMMC = 2,
} QZ_FLASH_Type_e;

/* Open record (12 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* 12 */
    QZ_U16 u16Reserved;
    QZ_U32 eFlashType; /* a QZ_FLASH_Type_e */
    QZ_U32 u32Reserved;
} QZ_FLASH_OpenParams_t;

/* Write request (16 bytes on the 32-bit target). */
typedef struct {
    QZ_U32 eFlashType;
    QZ_U32 u32Offset;
    const QZ_U8* pu8Data;
    QZ_U32 u32Len;
} QZ_FLASH_WriteParams_t;

/* Read request (20 bytes on the 32-bit target). */
typedef struct {
    QZ_U32 eFlashType;
    QZ_U32 u32Offset;
    QZ_U8* pu8Buf;
    QZ_U32 u32Len;
    QZ_U32 u32Reserved;
} QZ_FLASH_ReadParams_t;

/* Upgrade record (16 bytes on the 32-bit target): two image paths, each NUL-terminated
 * within its buffer size. */
typedef struct {
    const char* pszImage1; /* the boot loader */
    const char* pszImage2;
    QZ_U32 u32Image1Size;  /* the size of the path buffers */
    QZ_U32 u32Image2Size;
} QZ_FLASH_UpgradeParams_t;

/* An environment image: a 32-bit CRC-32 (little-endian) of the rest, then "name=value" texts,
 * each ended by a NUL, the last one followed by a second NUL. */
#define QZ_FLASH_ENV_SIZE 65536
/* The longest value GetEnvVar hands out; its destination holds this plus the NUL. */
#define QZ_FLASH_ENV_VALUE_MAX 255

/* Each Open of a flash type gives a new handle to the same device (an open type is not
 * busy), so a second Open of a slot keeps working; Close drops one handle. Type 1 is
 * QZ_ERR_NOT_AVAILABLE. */
QZ_RESULT QZ_FLASH_Open(const QZ_FLASH_OpenParams_t* pstOpenParams, QZ_HANDLE* phFlash);
QZ_RESULT QZ_FLASH_GetHandle(QZ_U32 eFlashType, QZ_HANDLE* phFlash);
QZ_RESULT QZ_FLASH_DupHandle(QZ_HANDLE hFlash, QZ_BOOL bStrongRef, QZ_HANDLE* phDup);
QZ_RESULT QZ_FLASH_Close(QZ_HANDLE hFlash);

/* The medium is flash: erased bytes read 0xFF, programming only clears bits, and neither
 * holds in a bad block. Write does what the driver does for a caller: per erase block it
 * reads, erases, merges the new bytes, programs and verifies (QZ_ERR_FAILED when a block
 * does not verify). A range past the end of the device, or a null pointer with a length, is
 * QZ_ERR_INVALID_PARAMETER and nothing is written. The request's type must be the handle's. */
QZ_RESULT QZ_FLASH_Write(QZ_HANDLE hFlash, const QZ_FLASH_WriteParams_t* pstWrite);
QZ_RESULT QZ_FLASH_Read(QZ_HANDLE hFlash, QZ_FLASH_ReadParams_t* pstRead);
/* The raw operations under Write: Erase sets whole erase blocks (offset and length aligned
 * to them) to 0xFF; Program clears the bits that are 0 in the data, no erase before. */
QZ_RESULT QZ_FLASH_Erase(QZ_HANDLE hFlash, QZ_U32 u32Offset, QZ_U32 u32Len);
QZ_RESULT QZ_FLASH_Program(QZ_HANDLE hFlash, QZ_U32 u32Offset, const QZ_U8* pu8Data, QZ_U32 u32Len);

/* The environment of a flash type, QZ_FLASH_ENV_SIZE bytes at the board's env_offset.
 * LoadEnv fills pu8Env; an image whose CRC is wrong loads the board's env_defaults.
 * StoreEnv writes pu8Env back (its CRC set first). */
QZ_RESULT QZ_FLASH_LoadEnv(QZ_HANDLE hFlash, QZ_U32 eFlashType, QZ_U8* pu8Env);
QZ_RESULT QZ_FLASH_StoreEnv(QZ_HANDLE hFlash, QZ_U32 eFlashType, QZ_U8* pu8Env);
/* Adds or replaces a variable in the image, or deletes it when the value is empty (or null).
 * A name that is empty or holds '=', or an image without room: QZ_ERR_INVALID_PARAMETER,
 * and the image is unchanged. */
QZ_RESULT QZ_FLASH_SetEnvVar(QZ_HANDLE hFlash, QZ_U8* pu8Env, const char* pszName, const char* pszValue);
/* Copies the value of the variable whose whole name matches, with its NUL, into pszValue
 * (at most QZ_FLASH_ENV_VALUE_MAX + 1 bytes). Absent: QZ_ERR_FAILED; a longer value:
 * QZ_ERR_INVALID_PARAMETER, pszValue untouched. */
QZ_RESULT QZ_FLASH_GetEnvVar(QZ_HANDLE hFlash, const QZ_U8* pu8Env, const char* pszName, char* pszValue);
/* Writes the two image files (device paths) one after the other into the eMMC boot region
 * and verifies them; files that do not fit together are refused before anything is written. */
QZ_RESULT QZ_FLASH_Upgrade(QZ_HANDLE hFlash, const QZ_FLASH_UpgradeParams_t* pstUpgrade);

#ifdef __cplusplus
}

static_assert(sizeof(QZ_FLASH_InitParams_t) == 8, "FLASH init record size");
static_assert(sizeof(QZ_FLASH_OpenParams_t) == 12, "FLASH open record size");
static_assert(offsetof(QZ_FLASH_OpenParams_t, eFlashType) == 4, "FLASH open record: type");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(QZ_FLASH_WriteParams_t) == 16, "FLASH write request size");
static_assert(sizeof(QZ_FLASH_ReadParams_t) == 20, "FLASH read request size");
static_assert(sizeof(QZ_FLASH_UpgradeParams_t) == 16, "FLASH upgrade record size");
#endif
#endif

#endif /* QZ_FLASH_H */
