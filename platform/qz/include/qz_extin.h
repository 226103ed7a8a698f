/* EXTIN: External inputs (HDMI, VGA, YPbPr, CVBS). */
#ifndef QZ_EXTIN_H
#define QZ_EXTIN_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Init record (28 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* the record's size: 28 */
    QZ_U16 u16Reserved;
    QZ_U32 u32Reserved;
    QZ_BOOL bLoadEdid; /* set for the EDID load */
    QZ_U8 au8Reserved[19];
} QZ_EXTIN_InitParams_t;

/* A null record, or a record whose size field is 0, is accepted. Init nests with DeInit. */
QZ_RESULT QZ_EXTIN_Init(const QZ_EXTIN_InitParams_t* pstInitParams);
QZ_RESULT QZ_EXTIN_DeInit(void);
/* eCmd: a QZ_DBG_CMD_e. SET_LEVEL: u32Value is a QZ_DBG_LEVEL_e; DUMP_INFO: u32Value 1
 * prints everything. */
QZ_RESULT QZ_EXTIN_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);

#ifdef __cplusplus
}

static_assert(sizeof(QZ_EXTIN_InitParams_t) == 28, "EXTIN init record size");
static_assert(offsetof(QZ_EXTIN_InitParams_t, bLoadEdid) == 8, "EXTIN init record: bLoadEdid");
#endif

#endif /* QZ_EXTIN_H */
