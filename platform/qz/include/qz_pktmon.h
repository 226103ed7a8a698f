/* PKTMON: Packet monitor. One monitor per kind watches the packets of one PID on live input 1
 * and reports each second: packets, continuity errors, scrambled packets, PES starts and, for
 * video and audio, the last PTS. */
#ifndef QZ_PKTMON_H
#define QZ_PKTMON_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    E_QZ_PKTMON_KIND_VIDEO = 0,
    E_QZ_PKTMON_KIND_AUDIO = 1,
    E_QZ_PKTMON_KIND_PACKET = 2,
} QZ_PKTMON_Kind_e;

/* Flag set of QZ_PKTMON_Create: bits 0 to 2 count packets, continuity and scrambling; bit 3
 * adds the PES count, bit 4 the last PTS. */
#define QZ_PKTMON_FLAG_BASE 0x07u
#define QZ_PKTMON_FLAG_PES 0x08u
#define QZ_PKTMON_FLAG_PTS 0x10u

/* Creates the monitor of a kind on a 13-bit PID (replacing that kind's monitor). */
QZ_RESULT QZ_PKTMON_Create(QZ_U32 eKind, QZ_U16 u16Pid, QZ_U8 u8Flags, QZ_U8 u8Value);
/* Stops the kind's monitor after its last report. */
QZ_RESULT QZ_PKTMON_Destroy(QZ_U32 eKind);
/* 0 stops the reports, 1 to 4 print them. */
QZ_RESULT QZ_PKTMON_SetDebugLevel(QZ_U32 eLevel);

#ifdef __cplusplus
}
#endif

#endif /* QZ_PKTMON_H */
