/* WDT: the watchdog and its heartbeat monitors. */
#ifndef QZ_WDT_H
#define QZ_WDT_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A monitor (72 bytes): who sends its heartbeats. */
typedef struct {
    QZ_U32 u32Pid;
    QZ_U32 u32Tid;
    QZ_CHAR acName[64];
} QZ_WDT_Monitor_t;

/* QZ_OK the first time, QZ_HAS_INITED while already initialised (it nests with DeInit). */
QZ_RESULT QZ_WDT_Init(QZ_VOID);
QZ_RESULT QZ_WDT_DeInit(QZ_VOID);
QZ_RESULT QZ_WDT_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);
QZ_RESULT QZ_WDT_Open(QZ_HANDLE* phWdt);
/* A further reference to the open watchdog. */
QZ_RESULT QZ_WDT_GetHandle(QZ_HANDLE* phWdt);
QZ_RESULT QZ_WDT_Close(QZ_HANDLE hWdt);
/* Forgets every monitor. */
QZ_RESULT QZ_WDT_InitHeartBeatMonitor(QZ_HANDLE hWdt);
/* A monitor (by thread id) whose heartbeats must come at most u32TimeoutSec apart. */
QZ_RESULT QZ_WDT_AddMonitor(QZ_HANDLE hWdt, const QZ_WDT_Monitor_t* pstMonitor, QZ_U32 u32TimeoutSec);
QZ_RESULT QZ_WDT_SendHeartBeat(QZ_HANDLE hWdt, const QZ_WDT_Monitor_t* pstMonitor);
/* While enabled, a monitor that misses its deadline bites: it is traced and counted in
 * state/wdt.bites (the board is never reset). Enabling restarts every monitor's deadline. */
QZ_RESULT QZ_WDT_Enable(QZ_HANDLE hWdt, QZ_BOOL bEnable);

#ifdef __cplusplus
}
static_assert(sizeof(QZ_WDT_Monitor_t) == 72, "WDT monitor record");
#endif

#endif /* QZ_WDT_H */
