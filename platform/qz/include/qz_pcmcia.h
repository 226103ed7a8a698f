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

typedef enum {
    E_QZ_PCMCIA_MODULE_A = 0,
    E_QZ_PCMCIA_MODULE_B = 1,
} QZ_PCMCIA_Module_e;

/* What the card's CIS tells (372 bytes). */
typedef struct {
    QZ_U32 ConfigOffset;     /* attribute address of the configuration option register */
    QZ_U8 Config;            /* the value that selects the DVB configuration */
    QZ_U8 bNumConfigs;       /* configuration-table entries found */
    QZ_U8 u8VersMajor;       /* VERS_1 */
    QZ_U8 u8VersMinor;
    QZ_U16 wManufacturerId;  /* MANFID, 0 without one */
    QZ_U16 wCardId;
    QZ_U8 bINT;              /* the entry asks for an interrupt */
    QZ_U8 bDvbCi;            /* CONFIG carries the CCST_CIF "DVB_CI_V1.00" */
    QZ_U8 bDvbHost;          /* an entry names "DVB_HOST" */
    QZ_U8 bDvbModule;        /* and "DVB_CI_MODULE" */
    QZ_CHAR pszManufacturer[128];
    QZ_CHAR pszProduct[128];
    QZ_U8 au8Reserved[100];
} QZ_PCMCIA_Info_t;

/* Walks the tuples of cis[0..len): stays within len whatever the links say. QZ_OK when the
 * walk reached CISTPL_END with a DVB configuration; QZ_ERR_FAILED otherwise (the fields found
 * so far are kept). */
QZ_RESULT QZ_PCMCIA_ParseCis(const QZ_U8* pu8Cis, QZ_U16 u16Len, QZ_PCMCIA_Info_t* pstInfo);

/* What a card event tells: byte 0 set on insertion, byte 1 on removal. */
typedef struct {
    QZ_U8 bInsert;
    QZ_U8 bRemove;
    QZ_U8 au8Reserved[2];
} QZ_PCMCIA_Event_t;

/* Called on the module's callback thread for a card inserted into or removed from the slot of
 * a handle whose interrupt is enabled; u32Param is the record's first word. */
typedef void (*QZ_PCMCIA_Callback_t)(QZ_HANDLE hPcmcia, QZ_U32 u32Param, const QZ_PCMCIA_Event_t* pstEvent);

typedef struct {
    QZ_U32 u32Param;
    QZ_PCMCIA_Callback_t pfnCallback;
} QZ_PCMCIA_CallbackParams_t;

QZ_RESULT QZ_PCMCIA_Open(QZ_HANDLE* phPcmcia, QZ_PCMCIA_Module_e eModule);
QZ_RESULT QZ_PCMCIA_DupHandle(QZ_HANDLE hPcmcia, QZ_BOOL bStrongRef, QZ_HANDLE* phDup);
QZ_RESULT QZ_PCMCIA_Close(QZ_HANDLE hPcmcia);
QZ_RESULT QZ_PCMCIA_Detect(QZ_HANDLE hPcmcia, QZ_BOOL* pbDetect);
QZ_RESULT QZ_PCMCIA_Enable_Interrupt(QZ_HANDLE hPcmcia, QZ_BOOL bEnable);
/* One callback per handle; a null function takes it away. */
QZ_RESULT QZ_PCMCIA_RegisterCallback(QZ_HANDLE hPcmcia, const QZ_PCMCIA_CallbackParams_t* pstCallback);
/* The module's DA bit. */
QZ_RESULT QZ_PCMCIA_CheckDataAvailable(QZ_HANDLE hPcmcia, QZ_BOOL* pbAvailable);
/* Resets the card: memory mode, no configuration, no transport connection. */
QZ_RESULT QZ_PCMCIA_ResetHW(QZ_HANDLE hPcmcia);
/* Attribute byte i is CIS byte i; writing the configuration register's value there selects the
 * configuration and with it I/O mode. */
QZ_RESULT QZ_PCMCIA_ReadAttribMem(QZ_HANDLE hPcmcia, QZ_U16 u16Addr, QZ_U8* pu8Value);
QZ_RESULT QZ_PCMCIA_WriteAttribMem(QZ_HANDLE hPcmcia, QZ_U16 u16Addr, QZ_U8 u8Value);
QZ_RESULT QZ_PCMCIA_ParseAttribMem(QZ_HANDLE hPcmcia, const QZ_U8* pu8Cis, QZ_U16 u16Len, QZ_PCMCIA_Info_t* pstInfo);
QZ_RESULT QZ_PCMCIA_SwitchToIOMode(QZ_HANDLE hPcmcia, const QZ_PCMCIA_Info_t* pstInfo);
/* The command register's RS: drops a waiting reply, leaves the module free. */
QZ_RESULT QZ_PCMCIA_ResetInterface(QZ_HANDLE hPcmcia);
/* SR then SW: reads the module's buffer size (0 for a broken module). */
QZ_RESULT QZ_PCMCIA_NegotiateBufferSize(QZ_HANDLE hPcmcia, const QZ_PCMCIA_Info_t* pstInfo, QZ_U16* pu16Size);
QZ_RESULT QZ_PCMCIA_WriteBufferSize(QZ_HANDLE hPcmcia, QZ_U16 u16Size);
/* I/O registers: 0 data, 1 command/status (status bits 0x80 DA, 0x40 FR). */
QZ_RESULT QZ_PCMCIA_ReadIOMem(QZ_HANDLE hPcmcia, QZ_U16 u16Addr, QZ_U8* pu8Value);
QZ_RESULT QZ_PCMCIA_WriteIOMem(QZ_HANDLE hPcmcia, QZ_U16 u16Addr, QZ_U8 u8Value);
/* One link-layer packet each way; a read with a capacity under the waiting reply is refused and
 * leaves the reply. The module splits an answer longer than the written buffer size into
 * packets of that size, all but the last marked "more". */
QZ_RESULT QZ_PCMCIA_ReadData(QZ_HANDLE hPcmcia, QZ_U8* pu8Buffer, QZ_U16 u16Capacity, QZ_U16* pu16Len);
QZ_RESULT QZ_PCMCIA_WriteData(QZ_HANDLE hPcmcia, const QZ_U8* pu8Data, QZ_U16 u16Len);

#ifdef __cplusplus
}
static_assert(sizeof(QZ_PCMCIA_Info_t) == 372, "PCMCIA information record");
static_assert(sizeof(QZ_PCMCIA_Event_t) == 4, "PCMCIA event record");
#endif

#endif /* QZ_PCMCIA_H */
