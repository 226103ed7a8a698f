/* INJPLAY: Injection player (host buffers to the decoders). */
#ifndef QZ_INJPLAY_H
#define QZ_INJPLAY_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Init record (2 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* the record's size: 2 */
} QZ_INJPLAY_InitParams_t;

/* A null record, or a record whose size field is 0, is accepted. Init nests with DeInit. */
QZ_RESULT QZ_INJPLAY_Init(const QZ_INJPLAY_InitParams_t* pstInitParams);
QZ_RESULT QZ_INJPLAY_DeInit(void);
/* eCmd: a QZ_DBG_CMD_e. SET_LEVEL: u32Value is a QZ_DBG_LEVEL_e; DUMP_INFO: u32Value 1
 * prints everything. */
QZ_RESULT QZ_INJPLAY_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);

#ifdef __cplusplus
}

static_assert(sizeof(QZ_INJPLAY_InitParams_t) == 2, "INJPLAY init record size");
#endif

#endif /* QZ_INJPLAY_H */
