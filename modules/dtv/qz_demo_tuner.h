// Tuner demo: locking a tuner from an argument vector for every flow that needs a live stream.
#pragma once

#include "board/qz_demo_gpio_script.h"
#include "qz_common.h"
#include "qz_tuner.h"

// State shared by the flows. Locking brings the module up if needed, opens a tuner into
// _hTunerHandle and notes it as main or sub; QZ_DEMO_TUNER_Exit undoes this and shuts the module
// down after the last holder leaves.
extern QZ_U8 _gbTunerModuleInit;
extern QZ_HANDLE _hTunerHandle;
extern QZ_HANDLE _hTunerMain;
extern QZ_HANDLE _hTunerSub;
extern QZ_U32 _geCurrentTunerMode;
extern QZ_HANDLE _hTunerGpio;
// Handles for buses 0, 1, 2, 4 and 13 in that order; a bus that could not be opened stays
// QZ_INVALID_HANDLE.
extern QZ_HANDLE _hTunerIic[5];
// How long the lock check waits for lock, in ms (10 000; tests shorten it).
extern QZ_U32 _u32TunerLockTimeoutMs;

// Ready-made vectors for QZ_DEMO_TUNER_Lock, with the standard's name in element 0. Installing an
// environment rewrites the matching one and may move its strings, so do not keep copies of the
// pointers.
extern char* qz_demo_tuner_dvbc[4];
extern char* qz_demo_tuner_dtmb[3];
extern char* qz_demo_tuner_dvbt[4];
extern char* qz_demo_tuner_dvbt2[4];
extern char* qz_demo_tuner_dvbs[4];
extern char* qz_demo_tuner_atv[2];
extern char* qz_demo_auto_tuner_dvbc[4];
// Has one element more than the plain dtmb vector, and that last one is null.
extern char* qz_demo_auto_tuner_dtmb[4];
// The automatic test program's frequency (at most 7 characters); it points element 1 of both
// auto vectors here when it is given one.
extern char qz_demo_auto_tunerfreq[8];

// Returns 1 when the tuner has locked and 0 otherwise. The current handle is stored through
// phTuner in both cases, unless phTuner is null, so a failed lock still needs its exit call.
QZ_S32 QZ_DEMO_TUNER_Lock(char** argv, QZ_HANDLE* phTuner);
// Pass the handle that the lock call returned. The result is that of the close or, for the last
// tuner in use, that of the module deinit.
QZ_S32 QZ_DEMO_TUNER_Exit(QZ_HANDLE hTuner);
QZ_S32 QZ_DEMO_TUNER_Init();
// Closes the current tuner only and leaves the main and sub entries alone, so a flow that came in
// through the lock call should leave through the exit call.
QZ_S32 QZ_DEMO_TUNER_Close();
QZ_S32 QZ_DEMO_TUNER_DeInit();
// The Dvbc and Dtmb variants expect a vector that starts at the frequency; the Dvbt, Dvbs and Atv
// ones expect the standard's name first. Called directly with the wrong form, they would read each
// field one place off.
QZ_S32 QZ_DEMO_TUNER_LockDvbc(char** argv);
QZ_S32 QZ_DEMO_TUNER_LockDtmb(char** argv);
QZ_S32 QZ_DEMO_TUNER_LockDvbt(char** argv);
QZ_S32 QZ_DEMO_TUNER_LockDvbs(char** argv);
QZ_S32 QZ_DEMO_TUNER_LockAtv(char** argv);
// Needs an open current tuner. It blocks until lock or until _u32TunerLockTimeoutMs has passed,
// and returns 1 or 0.
QZ_S32 _DEMO_TUNER_CheckLockStatus();
QZ_S32 _DEMO_TUNER_Atv_CheckLockStatus();
// Gives 0 for null or an unknown name. The analog SECAM mode is spelled "SEC" here.
QZ_U32 _GetTunerModeFromString(const char* name);
// -1 for an order or bandwidth outside the accepted set.
QZ_S32 _GetQamFromInt(QZ_S32 order);
QZ_S32 _GetBandwidthFromInt(QZ_S32 mhz);
QZ_S32 _QZ_DEMO_GPIO_Init();
QZ_S32 _QZ_DEMO_GPIO_DeInit();
QZ_S32 _QZ_DEMO_IIC_Init();
QZ_S32 _QZ_DEMO_IIC_DeInit();
// Interactive steps that read their input from stdin. Open has to come before tune, because it
// sets the mode that the tune and check steps choose by.
QZ_S32 QZ_DEMO_TUNER_Cmd_Open();
QZ_S32 QZ_DEMO_TUNER_Cmd_Tune();
QZ_S32 _DEMO_TUNER_Cmd_Dvbc_Tune();
QZ_S32 _DEMO_TUNER_Cmd_Atv_Tune();
// Can also return 3, when the current mode has no lock check.
QZ_U8 QZ_DEMO_TUNER_CheckLockStatus();
QZ_S32 QZ_ModuleTest_TUNER_InstallEnv(char* s0, char* s1, char* s2, char* s3);
QZ_S32 QZ_ModuleTest_TUNER_UninstallEnv();

// ---------------------------------------------------------------- console commands
extern QZ_HANDLE _hTUNEROpen[2];
// Each table has two entries, so the u32Index of the console commands below can only be 0 or 1.
extern QZ_HANDLE _hTUNERGet[2];
extern QZ_HANDLE _hTUNERDup[2];
extern QZ_U32 _hTUNEROpenCnt[2];
extern QZ_U32 _hTUNERGetCnt[2];
extern QZ_U32 _hTUNERDupCnt[2];
extern QZ_U8 _u8TunerDemoDbgLevel;

void QZ_DEMO_SCRIPT_TUNER_VariableInit();
QZ_S32 QZ_DEMO_SCRIPT_TUNER_Init();
QZ_S32 QZ_DEMO_SCRIPT_TUNER_DeInit();
QZ_S32 QZ_DEMO_SCRIPT_TUNER_Open(QZ_U32 u32Index, const char* pu8Standard, QZ_U8 bGetIfOpenFail);
QZ_S32 QZ_DEMO_SCRIPT_TUNER_Close(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_S32 QZ_DEMO_SCRIPT_TUNER_GetHandle(QZ_U32 u32Index, QZ_TUNER_Mode_e eMode);
QZ_S32 QZ_DEMO_SCRIPT_TUNER_DupHandle(QZ_U32 u32Index, QZ_BOOL bStrongRef);
QZ_S32 QZ_DEMO_SCRIPT_TUNER_SetPower(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_BOOL bEnPower,
                                     QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_S32 QZ_DEMO_SCRIPT_TUNER_SetLoopThrough(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_BOOL bOn,
                                           QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_S32 QZ_DEMO_SCRIPT_TUNER_SetPlpGroupId(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U8 u8PlpId,
                                          QZ_U8 u8GroupId, QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_S32 QZ_DEMO_SCRIPT_TUNER_SetDemodType(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U8 u8Type,
                                         QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_S32 QZ_DEMO_SCRIPT_TUNER_SetTsSerial(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_BOOL bSerial,
                                        QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_S32 QZ_DEMO_SCRIPT_TUNER_Reset(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_BOOL bReset,
                                  QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_S32 QZ_DEMO_SCRIPT_TUNER_Tune(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, const char* pu8Standard,
                                 QZ_U32 u32TuneModel, QZ_U32 p1, QZ_U32 p2, QZ_U32 p3, QZ_U32 p4, QZ_U32 p5, QZ_U32 p6,
                                 QZ_U32 p7, QZ_U32 p8, QZ_U32 p9, QZ_U32 p10, QZ_U32 p11);
QZ_S32 QZ_DEMO_SCRIPT_TUNER_Dtv_CheckLockStatus(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_S32 QZ_DEMO_SCRIPT_TUNER_Atv_CheckLockStatus(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_S32 QZ_DEMO_SCRIPT_TUNER_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel);
QZ_S32 QZ_DEMO_SCRIPT_TUNER_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel);
// Reads the analog IF frequency of a table entry into the caller's variable.
QZ_S32 QZ_DEMO_SCRIPT_TUNER_GetCurrentIfFreq(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                             QZ_U32* pu32RetIfFreq);
QZ_S32 QZ_DEMO_TUNER_Cmd_Help();
void QZ_DEMO_TUNER_Help(char** argv);
QZ_S32 Auto_Test_Tuner_main();
int DEMO_TUNER_main(int argc, char** argv);
