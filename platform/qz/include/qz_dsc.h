/* DSC: Transport-stream descrambler. A descrambler is opened on a demultiplexer path; the
 * packets of the PIDs connected to it that arrive scrambled (transport_scrambling_control 10
 * even, 11 odd) are descrambled with the key of their parity, and their scrambling bits
 * cleared, before any filter, decoder or recorder of that path sees them. */
#ifndef QZ_DSC_H
#define QZ_DSC_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Init record (8 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* the record's size: 8 */
    QZ_U16 u16Reserved;
    QZ_U32 u32Param; /* the flows pass 1, the console 0 */
} QZ_DSC_InitParams_t;

/* Descrambling algorithms. Open refuses the values without a cipher here (3, 4, 6). */
typedef enum {
    E_QZ_DSC_ALGO_CSA = 0,         /* DVB-CSA, 8-byte control words */
    E_QZ_DSC_ALGO_AES_ECB = 1,     /* AES-128-ECB, 16-byte keys, a residue under 16 bytes in clear */
    E_QZ_DSC_ALGO_AES_CBC = 2,     /* AES-128-CBC from the parity's IV in every packet, residue in clear */
    E_QZ_DSC_ALGO_RESERVED3 = 3,
    E_QZ_DSC_ALGO_RESERVED4 = 4,
    E_QZ_DSC_ALGO_AES_CTR = 5,     /* AES-128-CTR from the parity's IV in every packet */
    E_QZ_DSC_ALGO_RESERVED6 = 6,
    E_QZ_DSC_ALGO_TDES_ECB = 7,    /* two-key triple DES in ECB, 16-byte keys, residue in clear */
} QZ_DSC_Algo_e;

/* Open record (16 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* 16 */
    QZ_U16 u16Reserved;
    QZ_U32 u32Param;           /* passed through */
    QZ_U32 eDscAlgo;           /* QZ_DSC_Algo_e */
    QZ_U32 u32DmxPath;         /* source << 16 | port << 8 | index, e.g. 0x101000 */
} QZ_DSC_OpenParams_t;

/* Connect and disconnect record. */
typedef struct {
    QZ_U16 u16Pid;
    QZ_U16 u16Reserved;
    QZ_U32 au32Reserved[3];
} QZ_DSC_ConnectParams_t;

/* Key or IV of one parity (24 bytes). */
typedef enum {
    E_QZ_DSC_KEY_EVEN = 0,
    E_QZ_DSC_KEY_ODD = 1,
} QZ_DSC_KeyParity_e;

typedef struct {
    QZ_U32 eParity;     /* QZ_DSC_KeyParity_e */
    QZ_U32 u32KeyLen;   /* bytes: 8 for CSA, 16 for the others; IVs 16 (8 is taken zero-padded) */
    QZ_U8 au8Key[16];
} QZ_DSC_KeyInfo_t;

/* Attribute types of QZ_DSC_SetAttr. */
typedef enum {
    E_QZ_DSC_PARAM_SYSTEM_KEY = 0, /* pUsrParam: a QZ_DSC_SystemKey_t */
    E_QZ_DSC_PARAM_VALUE = 1,      /* pUsrParam: the 32-bit value itself */
} QZ_DSC_ParamType_e;

typedef struct {
    QZ_U32 u32KeyLen; /* 0 to 32 */
    QZ_U8 au8Key[32];
} QZ_DSC_SystemKey_t;

/* A null record, or a record whose size field is 0, is accepted. Init nests with DeInit. */
QZ_RESULT QZ_DSC_Init(const QZ_DSC_InitParams_t* pstInitParams);
QZ_RESULT QZ_DSC_DeInit(void);
/* eCmd: a QZ_DBG_CMD_e. SET_LEVEL: u32Value is a QZ_DBG_LEVEL_e; DUMP_INFO: u32Value 1
 * prints everything. */
QZ_RESULT QZ_DSC_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);
QZ_RESULT QZ_DSC_Open(const QZ_DSC_OpenParams_t* pstOpenParams, QZ_HANDLE* phDsc);
QZ_RESULT QZ_DSC_Close(QZ_HANDLE hDsc);
/* A duplicate is a handle of its own to the same descrambler: it stays usable after the
 * handle it was made from is closed. */
QZ_RESULT QZ_DSC_DupHandle(QZ_HANDLE hDsc, QZ_BOOL bStrongRef, QZ_HANDLE* phDup);
QZ_RESULT QZ_DSC_Connect(QZ_HANDLE hDsc, const QZ_DSC_ConnectParams_t* pstParams);
QZ_RESULT QZ_DSC_Disconnect(QZ_HANDLE hDsc, const QZ_DSC_ConnectParams_t* pstParams);
QZ_RESULT QZ_DSC_SetKey(QZ_HANDLE hDsc, const QZ_DSC_KeyInfo_t* pstKeyInfo);
QZ_RESULT QZ_DSC_SetIv(QZ_HANDLE hDsc, const QZ_DSC_KeyInfo_t* pstKeyInfo);
/* E_QZ_DSC_PARAM_VALUE passes the value in place of the pointer. */
QZ_RESULT QZ_DSC_SetAttr(QZ_HANDLE hDsc, QZ_U32 eParamType, QZ_VIRT pUsrParam);

#ifdef __cplusplus
}

static_assert(sizeof(QZ_DSC_InitParams_t) == 8, "DSC init record size");
static_assert(offsetof(QZ_DSC_InitParams_t, u32Param) == 4, "DSC init record: u32Param");
static_assert(sizeof(QZ_DSC_OpenParams_t) == 16, "DSC open record size");
static_assert(offsetof(QZ_DSC_OpenParams_t, eDscAlgo) == 8, "DSC open record: algorithm");
static_assert(offsetof(QZ_DSC_OpenParams_t, u32DmxPath) == 12, "DSC open record: path");
static_assert(sizeof(QZ_DSC_KeyInfo_t) == 24, "DSC key record size");
static_assert(offsetof(QZ_DSC_KeyInfo_t, au8Key) == 8, "DSC key record: key");
static_assert(sizeof(QZ_DSC_SystemKey_t) == 36, "DSC system key size");
#endif

#endif /* QZ_DSC_H */
