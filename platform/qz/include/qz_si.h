/* SI: Transport-stream information parser. A software parser over bytes: it finds the packet
 * size (188, 192 with its 4-byte prefix, 204) and the first sync, then takes chunks of any size
 * and collects the PAT and the PMTs it lists. */
#ifndef QZ_SI_H
#define QZ_SI_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Results beside the common ones. */
#define QZ_SI_MORE_DATA 1 /* QZ_SI_Parse: the PAT or one of its PMTs is still missing */
#define QZ_SI_TIMEOUT 13  /* QZ_SI_ResyncTs, QZ_SI_ResetParser */

#define QZ_SI_MAX_PROG 16
#define QZ_SI_MAX_VIDEO 8
#define QZ_SI_MAX_AUDIO 8

/* Init record (8 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* the record's size: 8 */
    QZ_U16 u16Reserved;
    QZ_U32 u32Reserved;
} QZ_SI_InitParams_t;

/* Open record (8 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* 8 */
    QZ_U16 u16Reserved;
    QZ_U32 eSrcInput; /* QZ_DMX_SrcInput_e: 0x100, 0x101, ... */
} QZ_SI_OpenParams_t;

/* Data handed to the parser (12 bytes on the 32-bit target). */
typedef struct {
    const QZ_U8* pu8Data;
    QZ_U32 u32DataLen;
    QZ_U32 u32Timeout;
} QZ_SI_ParseData_t;

/* What QZ_SI_CheckTsSync found (8 bytes). */
typedef struct {
    QZ_U32 u32FirstSyncOffset; /* of the first sync byte (0x47) in the data */
    QZ_U8 u8PacketSize;        /* 188, 192 or 204 */
    QZ_U8 au8Reserved[3];
} QZ_SI_TsSyncInfo_t;

typedef struct {
    QZ_U32 u32Timeout;
    QZ_U8 u8PacketSize;
    QZ_U8 au8Reserved[3];
} QZ_SI_ResyncTs_t;

/* Stream-type conversion input (2 bytes). */
typedef struct {
    QZ_U8 u8StreamType;
    QZ_U8 bHDMV;
} QZ_SI_StreamType_t;

typedef struct {
    QZ_U16 pid;
    QZ_U8 stream_type;
    QZ_U8 u8Reserved;
} QZ_SI_VideoInfo_t;

typedef struct {
    QZ_U16 pid;
    QZ_U8 stream_type;
    QZ_CHAR ISO_639_language_code[4]; /* empty when its first byte is 0 */
    QZ_U8 audio_type;
} QZ_SI_AudioInfo_t;

/* One program (112 bytes). */
typedef struct {
    QZ_U8 bParsed; /* its PMT was parsed */
    QZ_U8 HDMV;
    QZ_U16 ProgramNumber;
    QZ_U16 PMT_PID;
    QZ_U16 PCR_PID;
    QZ_U32 VideoCount;
    QZ_SI_VideoInfo_t astVideo[QZ_SI_MAX_VIDEO];
    QZ_U32 AudioCount;
    QZ_SI_AudioInfo_t astAudio[QZ_SI_MAX_AUDIO];
} QZ_SI_ProgInfo_t;

/* The stream information (1,800 bytes). */
typedef struct {
    QZ_U8 bParsed; /* the PAT was parsed */
    QZ_U8 version_number;
    QZ_U16 u16Reserved;
    QZ_U32 u32ProgCnt;
    QZ_SI_ProgInfo_t astProg[QZ_SI_MAX_PROG];
} QZ_SI_StreamInfo_t;

/* A null record, or a record whose size field is 0, is accepted. Init nests with DeInit. */
QZ_RESULT QZ_SI_Init(const QZ_SI_InitParams_t* pstInitParams);
QZ_RESULT QZ_SI_DeInit(void);
/* eCmd: a QZ_DBG_CMD_e. SET_LEVEL: u32Value is a QZ_DBG_LEVEL_e; DUMP_INFO: u32Value 1
 * prints everything. */
QZ_RESULT QZ_SI_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);
QZ_RESULT QZ_SI_Open(const QZ_SI_OpenParams_t* pstParams, QZ_HANDLE* phSi);
QZ_RESULT QZ_SI_Close(QZ_HANDLE hSi);
QZ_RESULT QZ_SI_DupHandle(QZ_HANDLE hSi, QZ_BOOL bStrongRef, QZ_HANDLE* phDup);
/* Finds the packet size and the first sync of a stream in the data; fails when there is none. */
QZ_RESULT QZ_SI_CheckTsSync(const QZ_SI_ParseData_t* pstData, QZ_SI_TsSyncInfo_t* pstSyncInfo);
/* The next data starts at a sync byte of packets of this size. */
QZ_RESULT QZ_SI_ResyncTs(QZ_HANDLE hSi, const QZ_SI_ResyncTs_t* pstResync);
/* Forgets partial packets and sections; what was parsed stays. */
QZ_RESULT QZ_SI_ResetParser(QZ_HANDLE hSi);
/* QZ_OK once the PAT and every PMT it lists are in, QZ_SI_MORE_DATA before. */
QZ_RESULT QZ_SI_Parse(QZ_HANDLE hSi, const QZ_SI_ParseData_t* pstData);
QZ_RESULT QZ_SI_GetStreamInfo(QZ_HANDLE hSi, QZ_SI_StreamInfo_t* pstInfo);
/* Codec 0 means no codec for that stream type. */
QZ_RESULT QZ_SI_VideoStreamType2CodecType(const QZ_SI_StreamType_t* pstType, QZ_U32* peCodec);
QZ_RESULT QZ_SI_AudioStreamType2CodecType(const QZ_SI_StreamType_t* pstType, QZ_U32* peCodec);

#ifdef __cplusplus
}

static_assert(sizeof(QZ_SI_InitParams_t) == 8, "SI init record size");
static_assert(sizeof(QZ_SI_OpenParams_t) == 8, "SI open record size");
static_assert(sizeof(QZ_SI_TsSyncInfo_t) == 8, "SI sync record size");
static_assert(offsetof(QZ_SI_TsSyncInfo_t, u8PacketSize) == 4, "SI sync record: size");
static_assert(sizeof(QZ_SI_ResyncTs_t) == 8, "SI resync record size");
static_assert(sizeof(QZ_SI_StreamType_t) == 2, "SI stream type record");
static_assert(sizeof(QZ_SI_AudioInfo_t) == 8, "SI audio entry");
static_assert(offsetof(QZ_SI_AudioInfo_t, ISO_639_language_code) == 3, "SI audio entry: language");
static_assert(offsetof(QZ_SI_AudioInfo_t, audio_type) == 7, "SI audio entry: audio type");
static_assert(sizeof(QZ_SI_ProgInfo_t) == 112, "SI program entry");
static_assert(offsetof(QZ_SI_ProgInfo_t, VideoCount) == 8, "SI program: video count");
static_assert(offsetof(QZ_SI_ProgInfo_t, AudioCount) == 44, "SI program: audio count");
static_assert(offsetof(QZ_SI_ProgInfo_t, astAudio) == 48, "SI program: audio entries");
static_assert(sizeof(QZ_SI_StreamInfo_t) == 1800, "SI stream information");
static_assert(offsetof(QZ_SI_StreamInfo_t, astProg) == 8, "SI stream information: programs");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(QZ_SI_ParseData_t) == 12, "SI parse record");
#endif
#endif

#endif /* QZ_SI_H */
