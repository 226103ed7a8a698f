/* INJECT: Stream injector. */
#ifndef QZ_INJECT_H
#define QZ_INJECT_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Init record (2 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* the record's size: 2 */
} QZ_INJECT_InitParams_t;

/* Capabilities (40 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* 40 */
    QZ_U16 u16Reserved;
    QZ_U32 u32MaxTsBufferSize; /* the TS buffer of one injector, in bytes */
    QZ_U32 u32InjectorCount;
    QZ_U32 au32Reserved[7];
} QZ_INJECT_Caps_t;

typedef enum {
    E_QZ_INJECT_STREAM_TS = 0,
    E_QZ_INJECT_STREAM_VPES = 1,
    E_QZ_INJECT_STREAM_APES = 2,
    E_QZ_INJECT_STREAM_VES = 3,
    E_QZ_INJECT_STREAM_AES = 4,
} QZ_INJECT_StreamType_e;

/* Open record (12 bytes): the demultiplexer's file input (path 0 or 1) and the stream type
 * (transport streams only). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* 12 */
    QZ_U16 u16Reserved;
    QZ_U32 u32Path;
    QZ_U32 eStreamType;
} QZ_INJECT_OpenParams_t;

/* A buffer to fill (20 bytes on the 32-bit target). Query: u32Size in is what is wanted;
 * out, the buffer and the free size (a null buffer when nothing is free). Completion: the
 * bytes written from the start of the buffer. The PTS sits at byte 8 without padding after
 * the flags. */
#pragma pack(push, 4)
typedef struct {
    QZ_VIRT u32BufAddr;
    QZ_U32 u32Size;
    QZ_U64 u64Pts; /* 90 kHz; all ones: none */
    QZ_U8 bEos;
    QZ_U8 u8Flag17;
    QZ_U8 u8Flag18;
    QZ_U8 u8Reserved;
} QZ_INJECT_BufferInfo_t;
#pragma pack(pop)

typedef enum {
    E_QZ_INJECT_ATTR_PLAYBACK_PATH = 0, /* QZ_U32, read only */
    E_QZ_INJECT_ATTR_STREAM_TYPE = 1,   /* QZ_U32, read only */
    E_QZ_INJECT_ATTR_TS_PACKET_SIZE = 2, /* set: QZ_U32 188, 192 or 204; get: QZ_U8 */
} QZ_INJECT_Attr_e;

/* A null record, or a record whose size field is 0, is accepted. Init nests with DeInit. */
QZ_RESULT QZ_INJECT_Init(const QZ_INJECT_InitParams_t* pstInitParams);
QZ_RESULT QZ_INJECT_DeInit(void);
/* eCmd: a QZ_DBG_CMD_e. SET_LEVEL: u32Value is a QZ_DBG_LEVEL_e; DUMP_INFO: u32Value 1
 * prints everything. */
QZ_RESULT QZ_INJECT_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);
QZ_RESULT QZ_INJECT_GetCaps(QZ_INJECT_Caps_t* pstCaps);
QZ_RESULT QZ_INJECT_Open(const QZ_INJECT_OpenParams_t* pstOpenParams, QZ_HANDLE* phInject);
QZ_RESULT QZ_INJECT_DupHandle(QZ_HANDLE hInject, QZ_U8 bStrongRef, QZ_HANDLE* phNew);
QZ_RESULT QZ_INJECT_Close(QZ_HANDLE hInject);
/* Written packets reach the demultiplexer at the stream's own pace (its PCR) once started. */
QZ_RESULT QZ_INJECT_Start(QZ_HANDLE hInject);
QZ_RESULT QZ_INJECT_Stop(QZ_HANDLE hInject);
QZ_RESULT QZ_INJECT_QueryFreeBuffer(QZ_HANDLE hInject, QZ_INJECT_BufferInfo_t* pstBuffer);
QZ_RESULT QZ_INJECT_WriteBufferComplete(QZ_HANDLE hInject, const QZ_INJECT_BufferInfo_t* pstBuffer);
/* Drops what is written and not played yet. */
QZ_RESULT QZ_INJECT_Clear(QZ_HANDLE hInject);
QZ_RESULT QZ_INJECT_SetAttr(QZ_HANDLE hInject, QZ_U32 eAttr, const QZ_VOID* pValue);
QZ_RESULT QZ_INJECT_GetAttr(QZ_HANDLE hInject, QZ_U32 eAttr, QZ_VOID* pValue);

#ifdef __cplusplus
}

static_assert(sizeof(QZ_INJECT_InitParams_t) == 2, "INJECT init record size");
static_assert(sizeof(QZ_INJECT_Caps_t) == 40, "INJECT caps record");
static_assert(sizeof(QZ_INJECT_OpenParams_t) == 12, "INJECT open record");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(QZ_INJECT_BufferInfo_t) == 20, "INJECT buffer record");
static_assert(offsetof(QZ_INJECT_BufferInfo_t, u64Pts) == 8, "INJECT buffer record: PTS");
static_assert(offsetof(QZ_INJECT_BufferInfo_t, bEos) == 16, "INJECT buffer record: end of stream");
static_assert(offsetof(QZ_INJECT_BufferInfo_t, u8Flag18) == 18, "INJECT buffer record: third flag");
#endif
#endif

#endif /* QZ_INJECT_H */
