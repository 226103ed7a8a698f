/* CEC: HDMI-CEC bus controller. */
#ifndef QZ_CEC_H
#define QZ_CEC_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Init record (8 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* the record's size: 8 */
    QZ_U16 u16Reserved;
    QZ_U32 u32Param; /* the flows pass 12000000 */
} QZ_CEC_InitParams_t;

/* A null record, or a record whose size field is 0, is accepted. Init nests with DeInit. */
QZ_RESULT QZ_CEC_Init(const QZ_CEC_InitParams_t* pstInitParams);
QZ_RESULT QZ_CEC_DeInit(void);
/* eCmd: a QZ_DBG_CMD_e. SET_LEVEL: u32Value is a QZ_DBG_LEVEL_e; DUMP_INFO: u32Value 1
 * prints everything. */
QZ_RESULT QZ_CEC_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);

#ifdef __cplusplus
}

static_assert(sizeof(QZ_CEC_InitParams_t) == 8, "CEC init record size");
static_assert(offsetof(QZ_CEC_InitParams_t, u32Param) == 4, "CEC init record: u32Param");
#endif

#endif /* QZ_CEC_H */
