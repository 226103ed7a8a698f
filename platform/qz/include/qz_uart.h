/* UART: Serial port. */
#ifndef QZ_UART_H
#define QZ_UART_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Init record (8 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* the record's size: 8 */
    QZ_U16 u16Reserved;
    QZ_U32 u32Reserved;
} QZ_UART_InitParams_t;

/* A null record, or a record whose size field is 0, is accepted. Init nests with DeInit. */
QZ_RESULT QZ_UART_Init(const QZ_UART_InitParams_t* pstInitParams);
QZ_RESULT QZ_UART_DeInit(void);
/* eCmd: a QZ_DBG_CMD_e. SET_LEVEL: u32Value is a QZ_DBG_LEVEL_e; DUMP_INFO: u32Value 1
 * prints everything. */
QZ_RESULT QZ_UART_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);

#ifdef __cplusplus
}

static_assert(sizeof(QZ_UART_InitParams_t) == 8, "UART init record size");
#endif

#endif /* QZ_UART_H */
