/* PWM: Pulse-width modulation channels. */
#ifndef QZ_PWM_H
#define QZ_PWM_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Init record (12 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* the record's size: 12 */
    QZ_U16 u16Reserved;
    QZ_U32 u32Param; /* 0, 3 or 4 */
    QZ_U32 u32Reserved;
} QZ_PWM_InitParams_t;

/* A null record, or a record whose size field is 0, is accepted. Init nests with DeInit. */
QZ_RESULT QZ_PWM_Init(const QZ_PWM_InitParams_t* pstInitParams);
QZ_RESULT QZ_PWM_DeInit(void);
/* eCmd: a QZ_DBG_CMD_e. SET_LEVEL: u32Value is a QZ_DBG_LEVEL_e; DUMP_INFO: u32Value 1
 * prints everything. */
QZ_RESULT QZ_PWM_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);

#ifdef __cplusplus
}

static_assert(sizeof(QZ_PWM_InitParams_t) == 12, "PWM init record size");
static_assert(offsetof(QZ_PWM_InitParams_t, u32Param) == 4, "PWM init record: u32Param");
#endif

#endif /* QZ_PWM_H */
