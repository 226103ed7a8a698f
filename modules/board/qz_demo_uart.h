// UART demo: the read/write echo test, the receive-callback test and the host-debug switch.
#pragma once

#include "qz_uart.h"

extern QZ_HANDLE _hUart;

QZ_U32 QZ_DEMO_UART_RWTest(void);
QZ_U32 Auto_Test_Uart_main(void);
QZ_U32 QZ_DEMO_UART_Test(void);
QZ_U32 QZ_DEMO_UART_DEBUGSTART_Test(void);
int DEMO_UART_main(int argc, char** argv);
