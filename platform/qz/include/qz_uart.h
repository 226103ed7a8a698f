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

/* Open record (8 bytes): the port (0) and its mode word. */
typedef struct {
    QZ_U32 u32Port;
    QZ_U32 u32Mode;
} QZ_UART_OpenParams_t;

/* Data record: the bytes and their count; a read sets the count to the bytes it got. */
typedef struct {
    QZ_U8* pu8Data;
    QZ_U32 u32Count;
} QZ_UART_Data_t;

/* Called on the module's callback thread for every byte received, with the record's value. */
typedef QZ_VOID (*QZ_UART_RxCallback_pfn)(QZ_U32 u32Value, QZ_U8 u8Char);

typedef struct {
    QZ_UART_RxCallback_pfn pfnCallback;
    QZ_U32 u32Value;
} QZ_UART_CallbackParams_t;

/* A null record, or a record whose size field is 0, is accepted. Init nests with DeInit. */
QZ_RESULT QZ_UART_Init(const QZ_UART_InitParams_t* pstInitParams);
QZ_RESULT QZ_UART_DeInit(void);
/* eCmd: a QZ_DBG_CMD_e. SET_LEVEL: u32Value is a QZ_DBG_LEVEL_e; DUMP_INFO: u32Value 1
 * prints everything. */
QZ_RESULT QZ_UART_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);
/* The port is a raw pseudo-terminal whose name the model writes to state/uart0.pty; every
 * byte passes as it is. Each open starts with nothing pending, and the board's uart.peer (the
 * line's far end) types its steps at their moments after the open. */
QZ_RESULT QZ_UART_Open(const QZ_UART_OpenParams_t* pstOpenParams, QZ_HANDLE* phUart);
QZ_RESULT QZ_UART_Close(QZ_HANDLE hUart);
QZ_RESULT QZ_UART_Write(QZ_HANDLE hUart, const QZ_UART_Data_t* pstData);
/* Waits until the count has arrived, or gives QZ_ERR_TIMEOUT after uart.read_timeout_ms with
 * the count set to what did. */
QZ_RESULT QZ_UART_Read(QZ_HANDLE hUart, QZ_UART_Data_t* pstData);
QZ_RESULT QZ_UART_PutChar(QZ_HANDLE hUart, QZ_CHAR cChar);
/* While a callback is registered the bytes go to it instead of Read. */
QZ_RESULT QZ_UART_RegisterCallback(QZ_HANDLE hUart, const QZ_UART_CallbackParams_t* pstCallback);
QZ_RESULT QZ_UART_SetBaudrate(QZ_HANDLE hUart, QZ_U32 u32Baudrate);
/* 1 hands the port to the host debugging tool, 0 takes it back. */
QZ_RESULT QZ_UART_HostioDebug(QZ_BOOL bEnable);

#ifdef __cplusplus
}

static_assert(sizeof(QZ_UART_InitParams_t) == 8, "UART init record size");
#endif

#endif /* QZ_UART_H */
