/* SWDMX: software demultiplexer of stream files. */
#ifndef QZ_SWDMX_H
#define QZ_SWDMX_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Init record (4 bytes): zero. */
typedef struct {
    QZ_U32 u32Reserved;
} QZ_SWDMX_InitParams_t;

/* Init nests with DeInit; a null record is accepted. */
QZ_RESULT QZ_SWDMX_Init(const QZ_SWDMX_InitParams_t* pstInitParams);
QZ_RESULT QZ_SWDMX_DeInit(void);
/* u32Level: a QZ_DBG_LEVEL_e. */
QZ_RESULT QZ_SWDMX_SetDebugLevel(QZ_U32 u32Level);

#ifdef __cplusplus
}
static_assert(sizeof(QZ_SWDMX_InitParams_t) == 4, "SWDMX init record");
#endif

#endif /* QZ_SWDMX_H */
