/* SMC: Smart-card interface. */
#ifndef QZ_SMC_H
#define QZ_SMC_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Init record (24 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* the record's size: 24 */
    QZ_U16 u16Reserved;
    QZ_U32 eVccMode; /* a QZ_SMC_VccMode_e, 0 to 2 */
    QZ_U8 au8Reserved[16];
} QZ_SMC_InitParams_t;

/* A null record, or a record whose size field is 0, is accepted. Init nests with DeInit. */
QZ_RESULT QZ_SMC_Init(const QZ_SMC_InitParams_t* pstInitParams);
QZ_RESULT QZ_SMC_DeInit(void);
/* eCmd: a QZ_DBG_CMD_e. SET_LEVEL: u32Value is a QZ_DBG_LEVEL_e; DUMP_INFO: u32Value 1
 * prints everything. */
QZ_RESULT QZ_SMC_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);

#ifdef __cplusplus
}

static_assert(sizeof(QZ_SMC_InitParams_t) == 24, "SMC init record size");
static_assert(offsetof(QZ_SMC_InitParams_t, eVccMode) == 4, "SMC init record: eVccMode");
#endif

#endif /* QZ_SMC_H */
