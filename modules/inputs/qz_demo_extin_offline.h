// External-input offline detection: a task that probes every port no window of display 0
// shows and records whether a signal is present.
#pragma once

#include <pthread.h>

#include <atomic>

#include "inputs/qz_demo_extin.h"

#define QZ_DEMO_EXTIN_OFFLINE_PORTS 10

extern std::atomic<QZ_U8> _offlineCreate;
extern std::atomic<QZ_U8> _bofflineExit;
extern QZ_EXTIN_InputSourceCaps_t stInputCap[E_QZ_EXTIN_INPUTSOURCE_NUM];
extern std::atomic<QZ_U32> _eOfflineSignalStatus[E_QZ_EXTIN_INPUTSOURCE_NUM][QZ_DEMO_EXTIN_OFFLINE_PORTS];
extern QZ_U32 _eLastDetectStatus;
extern QZ_U8 _u8LastWindowConnected;

QZ_U32 QZ_ModuleTest_EXTIN_OpenOffLineDetect(void);
QZ_U32 QZ_ModuleTest_EXTIN_CloseOfflineDetect(void);
QZ_U32 QZ_ModuleTest_EXTIN_GetOffLineDetectStatus(void);
QZ_U32 QZ_DEMO_EXTIN_DetectSignalStatus(QZ_HANDLE hExtin, QZ_U32* peStatus);
void* _QZ_Offline_Task(void* pArg);
