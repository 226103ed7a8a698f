// DTV zapping demo: four workers (tuner and demultiplexer, display, audio, video) that set up,
// start, stop and tear down their modules in parallel, the timed zap, the frozen last frame,
// the program table, the menu, the remote-control mode, the auto test and the console bodies.
#pragma once

#include <atomic>

#include "qz_common.h"
#include "qz_demo_dmx.h"
#include "qz_tuner.h"

#define QZ_DEMO_DTV_MAX_PROG 32
#define QZ_DEMO_DTV_MAX_SCAN_INFO 10
#define QZ_DEMO_DTV_PARAM_LEN 10

typedef struct {
    char acStandard[QZ_DEMO_DTV_PARAM_LEN];
    char acFreq[QZ_DEMO_DTV_PARAM_LEN];
    char acParam1[QZ_DEMO_DTV_PARAM_LEN];
    char acParam2[QZ_DEMO_DTV_PARAM_LEN];
} QZ_DEMO_DTV_TunerParam_t;

typedef struct {
    QZ_U32 u32ProgNum;
    QZ_DEMO_DTV_TunerParam_t stTunerParam;
    QZ_DEMO_DMX_ProgInfo_t stProgInfo;
} QZ_DEMO_DTV_ProgEntry_t;

typedef enum {
    E_DTV_CMD_NONE = 0,
    E_DTV_CMD_INIT = 1,
    E_DTV_CMD_START = 2,
    E_DTV_CMD_STOP = 3,
    E_DTV_CMD_DEINIT = 4,
} DtvCmd_e;

typedef enum {
    E_STATE_IDLE = 0,
    E_STATE_START_FREEZE = 1,
    E_STATE_WAIT_UNFREEZE = 2,
} DfbFreezeState_e;

// Time points of one zap and the statistics of the measured zaps, in milliseconds.
enum { DTV_TP_OLD_STOP, DTV_TP_LOCKED, DTV_TP_NEW_START, DTV_TP_DISP_INFO, DTV_TP_FIRST_FRAME, DTV_TP_VIDEO_ON, DTV_TP_NUM };
#define DTV_DURATION_NUM 7
typedef struct {
    QZ_U32 u32Count;
    QZ_U32 au32Point[DTV_TP_NUM];
    QZ_U32 au32Sum[DTV_DURATION_NUM];
    QZ_U32 au32Avg[DTV_DURATION_NUM];
    QZ_U32 au32Max[DTV_DURATION_NUM];
    QZ_U32 au32Min[DTV_DURATION_NUM];
} QZ_DEMO_DTV_ZappingTime_t;

// A worker's command and the controller's wait on the four of them, bounded per command.
#define DTV_CMD_WAIT_MS 5000u
#define DTV_VIDEO_ON_WAIT_MS 5000u
#define DTV_ZAP_LIMIT_MS 3000u

extern QZ_HANDLE _hDtvDisp, _hDtvWin, _hDtvAout, _hDtvAudio, _hDtvVideo, _hDtvVmon, _hDtvSync, _hDtvVideoFilt,
    _hDtvAudioFilt, _hDtvTuner, _hDtvCap;
extern std::atomic<QZ_U32> g_eTunerDmxCmd, g_eDisplayCmd, g_eAVCmd, g_eVmonSyncCmd;
extern QZ_DEMO_DTV_ProgEntry_t _stDtvCurProg;
extern QZ_U32 _u32DtvCurProgIdx;
extern QZ_U32 _eDtvSyncMode;
extern QZ_U32 _u32DtvVmonDispMode;
extern QZ_U32 _u32DtvVmonMuteType;
extern std::atomic<QZ_U8> _bDtvDfbFreeze;
extern std::atomic<QZ_U8> _bDtvVideoOn;
extern QZ_DEMO_DTV_TunerParam_t _stDtvLastTunerParam;
extern std::atomic<QZ_U32> _u32ZappingStartTime;
extern QZ_DEMO_DTV_ZappingTime_t _stZappingTime;

extern QZ_DEMO_DTV_ProgEntry_t _astDtvProg[QZ_DEMO_DTV_MAX_PROG];
extern QZ_U32 g_u32TotalProgNum;
extern QZ_DEMO_DTV_TunerParam_t _astDtvScanInfo[QZ_DEMO_DTV_MAX_SCAN_INFO];
extern QZ_U32 _u32DtvScanInfoNum;

extern std::atomic<QZ_U32> _eDfbFreezeState;
extern std::atomic<QZ_U32> _u32LastDfbEventTime;

// Engine.
QZ_S32 QZ_DEMO_DTV_InitEnv(char** argv);
QZ_S32 QZ_DEMO_DTV_DeInitEnv(void);
QZ_S32 QZ_DEMO_DTV_PlayProgram(const QZ_DEMO_DTV_ProgEntry_t* pstProg, QZ_U32 eSyncMode);
QZ_S32 QZ_DEMO_DTV_StopPlay(void);
QZ_S32 QZ_DEMO_DTV_SetSyncMode(const QZ_DEMO_DTV_ProgEntry_t* pstProg, QZ_U32 eSyncMode);
QZ_S32 QZ_DEMO_DTV_CheckTunerLockStatus(void);
void _GetDisplaySize(QZ_U16* pu16Width, QZ_U16* pu16Height);
QZ_U32 _GetTimeMs(void);
QZ_U32 _GetZappingTimeMs(void);
void _ResetZappingTimeResult(void);
// Folds the current zap into the statistics and prints them: 1. A time point not yet in is
// waited for until the zap's deadline (DTV_VIDEO_ON_WAIT_MS after the new program started);
// a zap still missing one then is reported incomplete and left out: 0.
QZ_S32 _PrintZappingTimeResult(void);
// Sets the six time points of the current zap, whose deadline is u32WaitMs from now (0: a
// zap that is over), for tests of the statistics.
void _DtvSetTimePoints(const QZ_U32 au32Point[DTV_TP_NUM], QZ_U32 u32WaitMs = 0);
QZ_U32 _DtvVideoCallback(QZ_HANDLE hDec, QZ_U32 u32Events, void* pData);
QZ_U32 _DtvVMonCallback(QZ_HANDLE hMon, QZ_U32 u32Events, void* pData);
// Pure pieces of the engine, exposed for their tables.
QZ_U32 _DtvVideoCodecOf(QZ_U8 u8StreamType);
QZ_U32 _DtvAudioCodecOf(const QZ_DEMO_DMX_ProgInfo_t* pstProg);
void _DtvDisplaySizeOf(QZ_U32 eTiming, QZ_U16* pu16Width, QZ_U16* pu16Height);
// Waits until the video monitor reported video on, checking every 10 ms: 1, or 0 after u32Ms.
QZ_S32 _DtvWaitVideoOn(QZ_U32 u32Ms);

// Frozen last frame.
QZ_S32 InitDfbFreeze(void);
QZ_S32 DeInitDfbFreeze(void);
QZ_S32 _DfbFreezeImage(QZ_U32 u32Enable);
void _PrintDFBCheckPiont(const char* pText);
void _DtvPostStartFreeze(void);
// The physical address of a layer surface as the memory unit sees it.
QZ_U32 _DtvMifConvert(QZ_U32 u32Phy, QZ_U32 u32Mif0Cpu, QZ_U32 u32Mif0Hal, QZ_U32 u32Mif1Cpu, QZ_U32 u32Mif1Hal);

// Scan and program table.
QZ_S32 QZ_DEMO_DTV_Scan(const char* pStandard, const char* pFreq, const char* pParam1, const char* pParam2);
QZ_S32 QZ_DEMO_DTV_ShowProgramList(void);
QZ_S32 _DtvConfigTunerScanInfo(void);
void _DtvPrintTunerScanInfo(void);
// Reads one line of standard input into a buffer of u32Size bytes (cleared by the caller):
// the characters stored, longer lines cut; -1 at the end of input.
QZ_S32 GetLine(char* pBuf, QZ_U32 u32Size);
void _DtvClearProgramTable(void);

// Menu, remote control, auto test, console.
int DEMO_DTV_main(int argc, char** argv);
QZ_S32 _DtvRemoteMode(void);
int Auto_Test_Dtv_main(void);
QZ_S32 QZ_DEMO_DTV_PlayAfterPowOn(void);
QZ_S32 QZ_DEMO_SCRIPT_DTV_Scan(char* pStandard, char* pFreq, char* pParam1, char* pParam2);
QZ_S32 QZ_DEMO_SCRIPT_DTV_Play(QZ_U32 eSyncMode, QZ_U8 bFreeze, QZ_U8 bPlayAll);
QZ_S32 QZ_DEMO_SCRIPT_DTV_Exit(void);

// One remote-control key press: the new selection from the current one (the remote mode's
// key table, without the device).
struct DtvRemoteState {
    QZ_U32 u32Selection;
    QZ_U32 u32Previous;
    bool bTwoKey;
    bool bPending;
    QZ_U32 u32Pending;
};
// Returns false for the back key.
bool _DtvRemoteKey(DtvRemoteState* pst, QZ_U16 u16Code);
