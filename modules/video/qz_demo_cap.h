// Video capture: the capture flows, their callbacks that dump frames, the module test bound to
// the QZ_CAP_ commands, the capture environment the encoder installs, the automatic test and
// the stand-alone menu; and the capture console commands on their own handle tables.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

#include "board/qz_demo_gpio_script.h"
#include "qz_cap.h"

// ---------------------------------------------------------------- state shared by both paths
extern QZ_HANDLE _hCap[3];
extern QZ_U32 _u32CapFrameSize;
extern FILE* _pCapDumpFile;
extern QZ_U64 _u64CapFrameCnt;
extern QZ_U32 _u32CapAutoFrameCnt;
extern QZ_U8 _bCapAutoTest;
// One lock over the dump file, its frame counter and the frame size, taken by every path that
// opens, writes or closes the file.
extern std::mutex _CapDumpMutex;

// Appends one frame of _u32CapFrameSize bytes at `va` to the dump file, with _CapDumpMutex
// held. A frame goes whole or not at all; once one has failed no frame is written until a new
// dump file opens, so the file ends with whole frames. `why` gets the failed frame's text.
enum class CapDumped { written, failed, not_written };
CapDumped cap_dump_frame(const void* va, std::string* why);
// A dump file `path` has just opened as _pCapDumpFile (with the lock held): no failure yet.
void cap_dump_opened(const std::string& path);
// A failure of the dump not reported yet, once, for a stop or the file's close to report:
// "" when there is none. Takes the lock.
std::string cap_dump_failure_report();

// Bytes of one dumped frame: format 0 w x h x 2, 1 and 2 w x h x 4, else 0 ("pixel format not
// support").
QZ_U32 _QZ_DEMO_CAP_GetFrameSize(QZ_U16 u16Width, QZ_U16 u16Height, QZ_U32 eFormat);

// ---------------------------------------------------------------- flows
QZ_U32 QZ_DEMO_CAP_Init(void);
QZ_U32 QZ_DEMO_CAP_DeInit(void);
QZ_U32 QZ_DEMO_CAP_Open(QZ_CAP_OpenParams_t* pstPara, QZ_U8 u8CapIndex);
QZ_U32 QZ_DEMO_CAP_Close(QZ_U8 u8CapIndex);
QZ_U32 QZ_DEMO_CAP_ConnectDisplay(QZ_HANDLE hCapHandle, QZ_HANDLE hDispHandle, QZ_CAP_ConnectParams_t* pstDispPara);
QZ_U32 QZ_DEMO_CAP_ConnectWindow(QZ_HANDLE hCapHandle, QZ_HANDLE hWinHandle, QZ_CAP_ConnectParams_t* pstWinPara);
QZ_U32 QZ_DEMO_CAP_RegisterCallback(QZ_U8 u8CapIndex);
QZ_U32 QZ_DEMO_CAP_UnRegisterCallback(QZ_U8 u8CapIndex);
QZ_U32 QZ_DEMO_CAP_Start(QZ_U8 u8CapIndex);
QZ_U32 QZ_DEMO_CAP_Stop(QZ_U8 u8CapIndex);
QZ_U32 QZ_DEMO_CAP_ProcessDone(QZ_HANDLE hCapHandle, QZ_U16 u16Index);
QZ_U32 QZ_DEMO_CAP_GetCaps(QZ_U8 u8CapIndex, QZ_CAP_Caps_t* pstCapCaps);
QZ_U32 QZ_DEMO_CAP_GetHandle(QZ_U8 u8DevIndex, QZ_HANDLE* phCapHandle);
QZ_U32 QZ_DEMO_CAP_DupHandle(QZ_HANDLE hCapHandle, QZ_U8 bStrongRef, QZ_HANDLE* phCapHandle);
QZ_U32 QZ_DEMO_CAP_DumpInfo(void);
QZ_U32 QZ_DEMO_CAP_DebugLevel(QZ_U32 eDbgLevel);

// ---------------------------------------------------------------- capture environment
QZ_U32 QZ_DEMO_CAP_InstallEnv(QZ_U32* pu32CapId, QZ_U16* pu16Source, QZ_U16* pu16OutSize, QZ_U16* pu16FrameRate,
                              QZ_U32* pu32MemFormat, QZ_U16* pu16DispFlag, QZ_CAP_CallbackParams_t* pstCallbackParams);
QZ_U32 QZ_DEMO_CAP_Control(QZ_U8* pu8CapId, QZ_U32* pu32Cmd);
QZ_U32 QZ_DEMO_CAP_UninstallEnv(QZ_U8* pu8CapId);
QZ_U32 QZ_DEMO_CAP_ProcessDoneWithCapId(QZ_U32* pu32CapId, QZ_U16 u16Index);

// ---------------------------------------------------------------- module test and entries
QZ_U32 QZ_ModuleTest_Cap_InstallEnv(QZ_U8 u8CapType, QZ_U8 u8CapIndex, const char* psFilePath);
QZ_U32 QZ_ModuleTest_Cap_Start(QZ_U16 u16FrameRate, EN_CAP_MEM_FORMAT_e eFormat, QZ_U16 u16Width, QZ_U16 u16Height);
QZ_U32 QZ_ModuleTest_Cap_Stop(void);
QZ_U32 QZ_ModuleTest_Cap_UninstallEnv(void);
int Auto_Test_Cap_main(void);
int DEMO_CAP_main(void);

// ---------------------------------------------------------------- console commands
extern QZ_HANDLE _hCapOpen[3];
extern QZ_HANDLE _hCapGet[3];
extern QZ_HANDLE _hCapDup[3];
extern QZ_U32 _hCapGetCnt[3];
extern QZ_U32 _hCapDupCnt[3];
extern QZ_U8 _u8CapDemoDbgLevel;
void QZ_DEMO_SCRIPT_CAP_VariableInit(void);
QZ_U32 QZ_DEMO_SCRIPT_CAP_Init(void);
QZ_U32 QZ_DEMO_SCRIPT_CAP_DeInit(void);
QZ_U32 QZ_DEMO_SCRIPT_CAP_Open(QZ_U8 u8CapId, const char* as8MmapName, QZ_U16 u16Width, QZ_U16 u16Height,
                               QZ_U16 u16FrameRate, EN_CAP_MEM_FORMAT_e eFormat);
QZ_U32 QZ_DEMO_SCRIPT_CAP_Close(QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U8 u8CapId);
QZ_U32 QZ_DEMO_SCRIPT_CAP_ConnectDisplay(QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U8 u8CapId, QZ_U8 u8Flag, QZ_U32 u32DispIdx,
                                         QZ_DEMO_SCRIPT_HandleType_e eDispType);
QZ_U32 QZ_DEMO_SCRIPT_CAP_ConnectWindow(QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U8 u8CapId, QZ_U8 u8Flag, QZ_U32 u32DispIdx,
                                        QZ_U32 u32WinIdx, QZ_DEMO_SCRIPT_HandleType_e eWinType);
QZ_U32 QZ_DEMO_SCRIPT_CAP_RegisterCallback(QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U8 u8CapId);
QZ_U32 QZ_DEMO_SCRIPT_CAP_UnRegisterCallback(QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U8 u8CapId);
QZ_U32 QZ_DEMO_SCRIPT_CAP_Start(QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U8 u8CapId);
QZ_U32 QZ_DEMO_SCRIPT_CAP_Stop(QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U8 u8CapId);
QZ_U32 QZ_DEMO_SCRIPT_CAP_ProcessDone(QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U8 u8CapId, QZ_U16 u16Index);
QZ_U32 QZ_DEMO_SCRIPT_CAP_GetCaps(QZ_DEMO_SCRIPT_HandleType_e eType, QZ_U8 u8CapId);
QZ_U32 QZ_DEMO_SCRIPT_CAP_GetHandle(QZ_U8 u8CapId);
QZ_U32 QZ_DEMO_SCRIPT_CAP_DupHandle(QZ_U8 u8CapId, QZ_U8 bStrongRef);
QZ_U32 QZ_DEMO_SCRIPT_CAP_DumpInfo(void);
QZ_U32 QZ_DEMO_SCRIPT_CAP_DebugLevel(QZ_DBG_LEVEL_e eDbgLevel);
QZ_U32 QZ_DEMO_SCRIPT_CAP_CreateDumpCapDataFile(const char* ps8FileName);
QZ_U32 QZ_DEMO_SCRIPT_CAP_CloseCurrentDumpFile(void);
QZ_U32 QZ_DEMO_SCRIPT_CAP_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel);
