/* AFE: Analog front end of the TV inputs. */
#ifndef QZ_AFE_H
#define QZ_AFE_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Init record (2 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* the record's size: 2 */
} QZ_AFE_InitParams_t;

/* A null record, or a record whose size field is 0, is accepted. Init nests with DeInit. */
QZ_RESULT QZ_AFE_Init(const QZ_AFE_InitParams_t* pstInitParams);
QZ_RESULT QZ_AFE_DeInit(void);
/* eCmd: a QZ_DBG_CMD_e. SET_LEVEL: u32Value is a QZ_DBG_LEVEL_e; DUMP_INFO: u32Value 1
 * prints everything. */
QZ_RESULT QZ_AFE_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);

#ifdef __cplusplus
}

static_assert(sizeof(QZ_AFE_InitParams_t) == 2, "AFE init record size");
#endif

#endif /* QZ_AFE_H */
