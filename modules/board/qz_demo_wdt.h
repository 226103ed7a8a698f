// Watchdog demo: install, and a test that enables the watchdog and feeds it from a heartbeat
// thread until Ctrl-C.
#pragma once

#include "qz_wdt.h"

extern QZ_HANDLE _hWdt;

QZ_U32 QZ_DEMO_WDT_InstallEnv(void);
QZ_U32 QZ_DEMO_WDT_UninstallEnv(void);
QZ_U32 QZ_DEMO_WDT_Test(void);
void delay(QZ_U32 u32Count);
int QZ_DEMO_WDT_Start(const char* pSelect);
int DEMO_WDT_main(int argc, char** argv);
