/* PM: Power management: standby, RTC, LED, wake-up. */
#ifndef QZ_PM_H
#define QZ_PM_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Init record (124 bytes). */
typedef struct {
    /* No size field: 124 bytes whose meaning belongs to the power controller. */
    QZ_U8 au8Control[2]; /* byte 0 0x83; byte 1 'A' or 'I' */
    QZ_U8 u8PowerKey;
    QZ_U8 au8Reserved0[47];
    QZ_U8 au8MacAddr[6]; /* bytes 50 to 55 */
    QZ_U8 au8Reserved1[64];
    QZ_U32 u32ModuleClass; /* a module class, bytes 120 to 123 */
} QZ_PM_InitParams_t;

/* Init nests with DeInit; an Init while the module is up answers QZ_HAS_INITED. */
QZ_RESULT QZ_PM_Init(const QZ_PM_InitParams_t* pstInitParams);
QZ_RESULT QZ_PM_DeInit(void);
/* eCmd: a QZ_DBG_CMD_e. SET_LEVEL: u32Value is a QZ_DBG_LEVEL_e; DUMP_INFO: u32Value 1
 * prints everything. */
QZ_RESULT QZ_PM_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);

#ifdef __cplusplus
}

static_assert(sizeof(QZ_PM_InitParams_t) == 124, "PM init record size");
static_assert(offsetof(QZ_PM_InitParams_t, u8PowerKey) == 2, "PM init record: u8PowerKey");
static_assert(offsetof(QZ_PM_InitParams_t, au8MacAddr) == 50, "PM init record: au8MacAddr");
static_assert(offsetof(QZ_PM_InitParams_t, u32ModuleClass) == 120, "PM init record: u32ModuleClass");
#endif

#endif /* QZ_PM_H */
