/* IRRT: the IR receiver and transmitter. */
#ifndef QZ_IRRT_H
#define QZ_IRRT_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Init nests with DeInit; the flag is kept. */
QZ_RESULT QZ_IRRT_Init(QZ_U8 u8Flag);
QZ_RESULT QZ_IRRT_DeInit(QZ_VOID);
/* Every Open gives a further handle to the one receiver. */
QZ_RESULT QZ_IRRT_Open(QZ_HANDLE* phIrrt);
QZ_RESULT QZ_IRRT_GetHandle(QZ_U32 u32Index, QZ_HANDLE* phIrrt);
QZ_RESULT QZ_IRRT_DupHandle(QZ_HANDLE hIrrt, QZ_BOOL bStrongRef, QZ_HANDLE* phDup);
QZ_RESULT QZ_IRRT_Close(QZ_HANDLE hIrrt);
/* The next key: from the board's ir.keys timeline (steps after Init), or a line (a number in
 * C notation) written into the FIFO state/ir0.fifo. QZ_ERR_TIMEOUT after u32TimeoutMs, and
 * QZ_ERR_FAILED when ReceiveExit ends the wait. */
QZ_RESULT QZ_IRRT_ReceiveRequire(QZ_HANDLE hIrrt, QZ_U32* pu32Key, QZ_U32 u32TimeoutMs);
QZ_RESULT QZ_IRRT_ReceiveExit(QZ_HANDLE hIrrt);
/* Sends a key: a line "0x<key>" appended to state/ir0.sent. */
QZ_RESULT QZ_IRRT_TransmitRequire(QZ_HANDLE hIrrt, QZ_U32 u32Key);
QZ_RESULT QZ_IRRT_DumpInfo(QZ_BOOL bAll);
QZ_RESULT QZ_IRRT_SetDebugLevel(QZ_U32 eDbgLevel);

#ifdef __cplusplus
}
#endif

#endif /* QZ_IRRT_H */
