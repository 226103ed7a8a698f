/* DSC: Transport-stream descrambler. */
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

/* A null record, or a record whose size field is 0, is accepted. Init nests with DeInit. */
QZ_RESULT QZ_DSC_Init(const QZ_DSC_InitParams_t* pstInitParams);
QZ_RESULT QZ_DSC_DeInit(void);
/* eCmd: a QZ_DBG_CMD_e. SET_LEVEL: u32Value is a QZ_DBG_LEVEL_e; DUMP_INFO: u32Value 1
 * prints everything. */
QZ_RESULT QZ_DSC_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);

#ifdef __cplusplus
}

static_assert(sizeof(QZ_DSC_InitParams_t) == 8, "DSC init record size");
static_assert(offsetof(QZ_DSC_InitParams_t, u32Param) == 4, "DSC init record: u32Param");
#endif

#endif /* QZ_DSC_H */
