// External-input demo: API wrappers, the audio tests' environment, the module-test environment
// and source flows, the signal-watch threads and the event callback.
#pragma once

#include <atomic>

#include "board/qz_demo_gpio_script.h"
#include "qz_display.h"
#include "qz_extin.h"

// Shares the external-input demo's state and calls between its menus, tests and watch threads.
// Handles sit in global arrays, while the wrappers take a plain handle, so a caller first fills a
// slot through the open or get-handle wrapper and then passes that slot to the other calls.
// Showing a source joins an input handle to a window handle, waits for the signal to settle and
// then mutes or unmutes the window. State that is declared atomic can be read and written from
// different threads without a data race.
#define QZ_DEMO_EXTIN_CONSOLE_SLOTS 10

// ---------------------------------------------------------------- state
extern QZ_U8 _u8ExtinDemoDbgLevel;
// One slot per source type, with the type as index. Two ports of the same type therefore share a
// slot.
extern QZ_HANDLE _hExtinHandle[6];
extern QZ_HANDLE _hExtinGarbageHandle[6];
extern QZ_HANDLE _hExtInDisplayHandle[2];
// The menu keeps the main window in element 0 and the sub window in element 1, and puts
// QZ_INVALID_HANDLE back when it closes them.
extern QZ_HANDLE _hWinhandle[2];
extern QZ_DISPLAY_Rect_t _stMainRect;
// The menu stores the result of its last settle here, whichever window it was for.
extern std::atomic<QZ_U32> _eSignalStatus;
extern std::atomic<QZ_U8> bWatchSignalExit[2];
extern QZ_DISPLAY_Color_t _stExtinMuteColor;
extern QZ_DISPLAY_Color_t _stExtinSavedMuteColor;
extern std::atomic<QZ_U8> _bOfflineWindowOccupy[2][2];
extern QZ_U8 _FlagExtinFuctionTest;
extern std::atomic<QZ_U8> _bExtinEvent2Received;
extern std::atomic<QZ_U8> _u8ExtinTtxResult;

typedef struct {
    QZ_U8 u8WindowIndex;
    QZ_U32 eSourceType;
} QZ_DEMO_EXTIN_WatchThreadArgs_t;
extern QZ_DEMO_EXTIN_WatchThreadArgs_t _stWatchThreadArgs;
extern QZ_DEMO_EXTIN_WatchThreadArgs_t _stWatchThreadStopArgs;

// One console monitor per console slot: its window, its input, and the stop hand-over byte.
typedef struct {
    // Each field is atomic by itself, but the three do not change as a unit: a reader can see a
    // new window together with an old input.
    std::atomic<QZ_HANDLE> hWin;
    std::atomic<QZ_HANDLE> hExtin;
    std::atomic<QZ_U8> bExit;
} QZ_DEMO_EXTIN_WatchSignal_t;
extern QZ_DEMO_EXTIN_WatchSignal_t _stExtinWatchSignal[QZ_DEMO_EXTIN_CONSOLE_SLOTS];


// ---------------------------------------------------------------- API wrappers (1 when the API gives 0)
QZ_U32 QZ_DEMO_EXTIN_Init(void);
QZ_U32 QZ_DEMO_EXTIN_LoadEDID(void);
QZ_U32 QZ_DEMO_EXTIN_DeInit(void);
// The menu fills in u16SizeofStructure before this call; the structures for format, attributes and
// AVI data get the same treatment.
QZ_U32 QZ_DEMO_EXTIN_GetInputSourceCaps(QZ_U32 eType, QZ_EXTIN_InputSourceCaps_t* pstCaps);
QZ_U32 QZ_DEMO_EXTIN_Open(QZ_U32 eType, QZ_U32 u32Index, QZ_HANDLE* phExtin);
// The menu tries this first and opens the source only when the result is not 1.
QZ_U32 QZ_DEMO_EXTIN_GetHandle(QZ_U32 eType, QZ_U32 u32Index, QZ_HANDLE* phExtin);
QZ_U32 QZ_DEMO_EXTIN_Close(QZ_HANDLE hExtin);
// Preset *peStatus, as the menu does with E_QZ_EXTIN_SIGNAL_NONE, so that a failed call does not
// leave an undefined value to test.
QZ_U32 QZ_DEMO_EXTIN_GetSignalStatus(QZ_HANDLE hExtin, QZ_U32* peStatus);
QZ_U32 QZ_DEMO_EXTIN_GetVideoFormat(QZ_HANDLE hExtin, QZ_EXTIN_VideoFormat_t* pstFormat);
QZ_U32 QZ_DEMO_EXTIN_SetADCPhase(QZ_HANDLE hExtin, QZ_EXTIN_ADCPhase_t* pstPhase);
QZ_U32 QZ_DEMO_EXTIN_GetADCPhase(QZ_HANDLE hExtin, QZ_EXTIN_ADCPhase_t* pstPhase);
QZ_U32 QZ_DEMO_EXTIN_SetADCGainOffset(QZ_HANDLE hExtin, QZ_EXTIN_ADCGainOffset_t* pstGainOffset);
QZ_U32 QZ_DEMO_EXTIN_GetADCGainOffset(QZ_HANDLE hExtin, QZ_EXTIN_ADCGainOffset_t* pstGainOffset);
QZ_U32 QZ_DEMO_EXTIN_SetADCClock(QZ_HANDLE hExtin, QZ_U32 u32Clock);
QZ_U32 QZ_DEMO_EXTIN_GetADCClock(QZ_HANDLE hExtin, QZ_U32* pu32Clock);
QZ_U32 QZ_DEMO_EXTIN_RunAdcCalibration(QZ_HANDLE hExtin, QZ_U32 eType, QZ_EXTIN_ADCGainOffset_t* pstGainOffset);
QZ_U32 QZ_DEMO_EXTIN_SetPCPosition(QZ_HANDLE hExtin, QZ_S32 s32X, QZ_S32 s32Y);
QZ_U32 QZ_DEMO_EXTIN_GetPCPosition(QZ_HANDLE hExtin, QZ_S32* ps32X, QZ_S32* ps32Y);
QZ_U32 QZ_DEMO_EXTIN_HdmiGetAviInfoFrameData(QZ_HANDLE hExtin, QZ_EXTIN_AviInfoFrame_t* pstInfoFrame,
                                             QZ_EXTIN_AviPacket_t* pstPacket);
QZ_U32 QZ_DEMO_EXTIN_PCAuto(QZ_HANDLE hExtin);
QZ_U32 QZ_DEMO_EXTIN_GetScartPin8Level(QZ_HANDLE hExtin, QZ_U32* pu32Level);
QZ_U32 QZ_DEMO_EXTIN_SetUserTVSystem(QZ_HANDLE hExtin, QZ_BOOL bEnable, QZ_U32 eTvSystem);
QZ_U32 QZ_DEMO_EXTIN_GetUserTVSystem(QZ_HANDLE hExtin, QZ_U32* peTvSystem);
QZ_U32 QZ_DEMO_EXTIN_GetAttr(QZ_HANDLE hExtin, QZ_U32 eAttr, QZ_EXTIN_Attr_t* pstAttr);
// What pParam must point to depends on u32Attr; for QZ_EXTIN_SETATTR_VBI_INIT the menu passes a
// 12-byte block.
QZ_U32 QZ_DEMO_EXTIN_SetAttr(QZ_HANDLE hExtin, QZ_U32 u32Attr, void* pParam);
QZ_U32 QZ_DEMO_EXTIN_EnableVBIDataOutput(QZ_HANDLE hExtin, QZ_BOOL bEnable);
QZ_U32 QZ_DEMO_EXTIN_RegisterCallback(QZ_HANDLE hExtin, QZ_EXTIN_CallbackParams_t* pstCallback);
// Takes the event mask itself, not the callback block that was used to register.
QZ_U32 QZ_DEMO_EXTIN_UnRegisterCallback(QZ_HANDLE hExtin, QZ_U32 u32EventMask);

// ---------------------------------------------------------------- environments and source flows
// The audio module's EXTIN environment declares these two itself (weak, 32-bit signed result).
QZ_S32 QZ_DEMO_EXTIN_InstallEnv(QZ_U32 eType, QZ_U32 u32Index, QZ_HANDLE* phExtin);
// The handle comes first here and the type second, unlike the install call, which starts with the
// type.
QZ_S32 QZ_DEMO_EXTIN_UnInstallEnv(QZ_HANDLE hExtin, QZ_U32 eType);
QZ_U32 QZ_ModuleTest_EXTIN_InstallEnv(QZ_U8 u8DispIndex, QZ_U8 u8WinIndex);
QZ_U32 QZ_ModuleTest_EXTIN_UninstallEnv(QZ_U8 u8DispIndex, QZ_U8 u8WinIndex);
QZ_U32 QZ_ModuleTest_EXTIN_OpenSource(const char* pName, QZ_U8 u8DispIndex, QZ_U8 u8WinIndex, QZ_U16 u16X, QZ_U16 u16Y,
                                      QZ_U16 u16Width, QZ_U16 u16Height);
QZ_U32 QZ_ModuleTest_EXTIN_CloseSource(const char* pName, QZ_U8 u8DispIndex, QZ_U8 u8WinIndex);
// The settle after a source is shown (status at its end; the polls that differed), and the
// bounded wait while offline detection holds a window (false when it never let go).
QZ_U32 _QZ_DEMO_EXTIN_Settle(QZ_HANDLE hExtin, int* pDiffering);
// The menu marks the window as connected before it calls this.
bool _QZ_DEMO_EXTIN_WaitWindowFree(QZ_U32 u32DispIndex, QZ_U32 u32WinIndex);
// Splits a source word into a type and a port index, which the menu keeps as its current source.
QZ_U32 _QZ_ModuleTest_EXTIN_GetSourceType(const char* pName, QZ_U32* peType, QZ_U32* pu32Index);

// ---------------------------------------------------------------- threads, callback, occupancy
QZ_U32 CreatThreadWatchSignal(QZ_DEMO_EXTIN_WatchThreadArgs_t* pstArgs);
QZ_U32 DestroyThreadWatchSignal(QZ_DEMO_EXTIN_WatchThreadArgs_t* pstArgs);
// The void* argument and result give this the shape of a POSIX thread start routine.
void* WatchSignal(void* pArgs);
void* QzDemoWatchSignal(void* pSlotBlock);
void QZEXTINEventCallback(QZ_U32 u32First, QZ_U32 u32Event, void* pData);
QZ_U8 QZ_DEMO_EXTIN_CheckOfflineDetect_ConnectedStatus(QZ_U32 u32DispIndex, QZ_U32 u32WinIndex);
QZ_U32 QZ_DEMO_EXTIN_ZAPPOfflineDetect_WindowOccupy(QZ_U32 u32DispIndex, QZ_U32 u32WinIndex, QZ_U8 u8Value);

// The console's tables and their initialiser: inputs/qz_demo_extin_script.h.
void QZ_DEMO_SCRIPT_EXTIN_VariableInit(void);
