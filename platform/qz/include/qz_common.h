/* Common types of the QZ API: integer types, handles, result codes, debug commands. */
#ifndef QZ_COMMON_H
#define QZ_COMMON_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t QZ_U8;
typedef uint16_t QZ_U16;
typedef uint32_t QZ_U32;
typedef uint64_t QZ_U64;
typedef int8_t QZ_S8;
typedef int16_t QZ_S16;
typedef int32_t QZ_S32;
typedef int64_t QZ_S64;
typedef char QZ_CHAR;
typedef float QZ_FLOAT;
typedef double QZ_DOUBLE;
typedef void QZ_VOID;

/* A boolean is one byte: 0 is false, 1 is true. */
typedef QZ_U8 QZ_BOOL;
#define QZ_TRUE ((QZ_BOOL)1)
#define QZ_FALSE ((QZ_BOOL)0)

/* A handle is never 0 and never all ones; all ones means "no handle". */
typedef QZ_U32 QZ_HANDLE;
#define QZ_INVALID_HANDLE ((QZ_HANDLE)0xFFFFFFFFu)

/* Pointers and virtual addresses are pointer-sized, physical addresses 32-bit. */
typedef uintptr_t QZ_VIRT;
typedef QZ_U32 QZ_PHY;

/* PIDs are 13-bit; 0x1FFF means "no PID". */
#define QZ_INVALID_PID ((QZ_U16)0x1FFF)

typedef QZ_S32 QZ_RESULT;
#define QZ_OK 0
#define QZ_ERR_FAILED 1
#define QZ_HAS_INITED 2
#define QZ_ERR_INVALID_HANDLE 3
#define QZ_ERR_INVALID_PARAMETER 4
#define QZ_ERR_NOT_SUPPORT 5
#define QZ_ERR_NOT_INITED 6
#define QZ_ERR_BUSY 7
#define QZ_ERR_TIMEOUT 8
#define QZ_ERR_MEMORY_ALLOCATE 9
#define QZ_ERR_NOT_AVAILABLE 10

/* The command of every module's SetDebug call. */
typedef enum {
    QZ_DBG_CMD_SET_LEVEL = 0, /* value: a QZ_DBG_LEVEL_e */
    QZ_DBG_CMD_DUMP_INFO = 1, /* value: 0 for a summary, 1 for everything */
} QZ_DBG_CMD_e;

/* A module's own message level. */
typedef enum {
    QZ_DBG_LEVEL_NONE = 0,
    QZ_DBG_LEVEL_ERR = 1,
    QZ_DBG_LEVEL_WARN = 2,
    QZ_DBG_LEVEL_INFO = 3,
    QZ_DBG_LEVEL_ALL = 4,
    QZ_DBG_LEVEL_HANDLE_DUMP = 5,
} QZ_DBG_LEVEL_e;

#ifdef __cplusplus
}
#endif

#endif /* QZ_COMMON_H */
