// Tuner demo: locking a tuner from an argument vector for every flow that needs a live stream.
#pragma once

#include "qz_common.h"
#include "qz_tuner.h"

extern QZ_U8 _gbTunerModuleInit;
extern QZ_HANDLE _hTunerHandle;
extern QZ_HANDLE _hTunerMain;
extern QZ_HANDLE _hTunerSub;
extern QZ_U32 _geCurrentTunerMode;
extern QZ_HANDLE _hTunerGpio;
extern QZ_HANDLE _hTunerIic[5];
// How long the lock check waits for lock, in ms (10 000; tests shorten it).
extern QZ_U32 _u32TunerLockTimeoutMs;

extern char* qz_demo_tuner_dvbc[4];
extern char* qz_demo_tuner_dtmb[3];
extern char* qz_demo_tuner_dvbt[4];
extern char* qz_demo_tuner_dvbt2[4];
extern char* qz_demo_tuner_dvbs[4];
extern char* qz_demo_tuner_atv[2];
extern char* qz_demo_auto_tuner_dvbc[4];
extern char* qz_demo_auto_tuner_dtmb[4];

QZ_S32 QZ_DEMO_TUNER_Lock(char** argv, QZ_HANDLE* phTuner);
QZ_S32 QZ_DEMO_TUNER_Exit(QZ_HANDLE hTuner);
QZ_S32 QZ_DEMO_TUNER_Init();
QZ_S32 QZ_DEMO_TUNER_Close();
QZ_S32 QZ_DEMO_TUNER_DeInit();
QZ_S32 QZ_DEMO_TUNER_LockDvbc(char** argv);
QZ_S32 QZ_DEMO_TUNER_LockDtmb(char** argv);
QZ_S32 QZ_DEMO_TUNER_LockDvbt(char** argv);
QZ_S32 QZ_DEMO_TUNER_LockDvbs(char** argv);
QZ_S32 QZ_DEMO_TUNER_LockAtv(char** argv);
QZ_S32 _DEMO_TUNER_CheckLockStatus();
QZ_S32 _DEMO_TUNER_Atv_CheckLockStatus();
QZ_U32 _GetTunerModeFromString(const char* name);
// -1 for an order or bandwidth outside the accepted set.
QZ_S32 _GetQamFromInt(QZ_S32 order);
QZ_S32 _GetBandwidthFromInt(QZ_S32 mhz);
QZ_S32 _QZ_DEMO_GPIO_Init();
QZ_S32 _QZ_DEMO_GPIO_DeInit();
QZ_S32 _QZ_DEMO_IIC_Init();
QZ_S32 _QZ_DEMO_IIC_DeInit();
QZ_S32 QZ_DEMO_TUNER_Cmd_Open();
QZ_S32 QZ_DEMO_TUNER_Cmd_Tune();
QZ_S32 _DEMO_TUNER_Cmd_Dvbc_Tune();
QZ_S32 _DEMO_TUNER_Cmd_Atv_Tune();
QZ_U8 QZ_DEMO_TUNER_CheckLockStatus();
QZ_S32 QZ_ModuleTest_TUNER_InstallEnv(char* s0, char* s1, char* s2, char* s3);
QZ_S32 QZ_ModuleTest_TUNER_UninstallEnv();
void QZ_DEMO_SCRIPT_TUNER_VariableInit();
