/* PCMCIA: the common-interface slot and its module. */
#ifndef QZ_PCMCIA_H
#define QZ_PCMCIA_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Init takes no record, only the polarity of the slot's interrupt line. Init nests with
 * DeInit. A dispatcher that hands every module a parameter block calls it with the
 * block's first byte as the flag (an all-zero block means low-active). */
QZ_RESULT QZ_PCMCIA_Init(QZ_BOOL bHighActiveTrigger);
QZ_RESULT QZ_PCMCIA_DeInit(void);
/* eCmd: a QZ_DBG_CMD_e. SET_LEVEL: u32Value is a QZ_DBG_LEVEL_e; DUMP_INFO: u32Value 1
 * prints everything. */
QZ_RESULT QZ_PCMCIA_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);

#ifdef __cplusplus
}
#endif

#endif /* QZ_PCMCIA_H */
