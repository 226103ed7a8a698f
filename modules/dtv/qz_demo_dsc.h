// Descrambler demo: the flows on a live program, the module-test chain around them, the auto
// test, the stand-alone entry and the console commands over two-slot handle tables.
#pragma once

#include "board/qz_demo_gpio_script.h"
#include "qz_common.h"
#include "qz_dsc.h"

// ---------------------------------------------------------------- state
extern QZ_HANDLE _hDscDemoHandle;
extern QZ_HANDLE _hDscDemoDupHandle;
extern QZ_U16 _u16DscVideoPid;
extern QZ_U16 _u16DscAudioPid;
extern QZ_U8 _u8DscDemoDbgLevel;
extern QZ_U8 _bDscInit;
extern QZ_U8 _bDscUseDupHandle;
// The console's SetCw zeroes both control word buffers before filling them, so a command that
// gives one parity also wipes the stored copy of the other.
extern QZ_U8 gau8DscOddCW[16];
extern QZ_U8 gau8DscEvenCW[16];
extern QZ_U8 gau8DscOddIV[16];
extern QZ_U8 gau8DscEvenIV[16];
extern QZ_U8 gau8DscSystemKey[32];
extern QZ_U32 gu32DscCwLen;
extern QZ_U32 gu32DscIvLen;
extern QZ_HANDLE _hDscTuner;
extern QZ_HANDLE _hDscDispHandle;
extern QZ_HANDLE _hDscDisplayWindow;
extern QZ_HANDLE _hDscVdec;
// The console's Open fills entry 0 only; DupHandle takes its source from the entry of the slot it
// is given.
extern QZ_HANDLE _hDscOpen[2];
extern QZ_HANDLE _hDscGet[2];
extern QZ_HANDLE _hDscDup[2];
// Reference counts per slot for the handles in _hDscGet and _hDscDup. Closing such a handle counts
// down first, so handle and counter have to change together.
extern QZ_U32 _hDscGetCnt[2];
extern QZ_U32 _hDscDupCnt[2];

// Auto-test parameters.
extern QZ_U32 qz_demo_dsc[5];
extern QZ_U32 qz_demo_dsc_other_env[9];
extern char* qz_demo_dsc_dmx_env[4];
// Declared without a size, so sizeof does not work on these four texts in a file that sees only
// this header.
extern char qz_demo_dsc_OddKey[];
extern char qz_demo_dsc_EvenKey[];
extern char qz_demo_dsc_OddIv[];
extern char qz_demo_dsc_EvenIv[];
// How long each auto-test run plays, in seconds (10; tests shorten it).
extern QZ_U32 _u32DscAutoTestPlaySeconds;

// Converts hex text into bytes (at most u32Limit); returns the number of bytes written.
QZ_U32 _QZ_DEMO_DSC_HexStrToBytes(QZ_U8* pu8Out, const char* pszText, QZ_U32 u32Limit);

// ---------------------------------------------------------------- flows (1 pass, 0 fail)
QZ_U32 QZ_DEMO_DSC_Init(void);
QZ_U32 QZ_DEMO_DSC_DeInit(void);
QZ_U32 QZ_DEMO_DSC_ConnectAv(QZ_U32 eDscAlgo, QZ_U16 u16VideoPid, QZ_U16 u16AudioPid, QZ_U32 bUseDupHandle);
QZ_U32 QZ_DEMO_DSC_DisconnectAv(void);
QZ_U32 QZ_DEMO_DSC_SetCw(const char* pszOddKey, const char* pszEvenKey, QZ_U32 u32Len);
QZ_U32 QZ_DEMO_DSC_SetIv(const char* pszOddIv, const char* pszEvenIv, QZ_U32 u32Len);
QZ_U32 QZ_DEMO_DSC_SetDebug(QZ_U32 u32Level);
QZ_U32 QZ_DEMO_DSC_DumpInfo(QZ_U8 bAll);
QZ_U32 QZ_DEMO_DSC_Help(void);
// 0 success, 3 failure.
QZ_U32 QZ_DEMO_DSC_InstallEnv(void);
QZ_U32 QZ_DEMO_DSC_UnInstallEnv(void);
QZ_U32 _QZ_DSC_InstallEnv(char* s1, char* s2, char* s3, char* s4, QZ_U32 u32DmxPath, QZ_U8 u8DispIndex,
                          QZ_U8 u8WindowIndex, QZ_U8 u8VdecId, QZ_U32 u32VideoArg1, QZ_U32 u32VideoArg2,
                          QZ_U32 u32VideoArg3, QZ_U32 u32AudioPid, QZ_U32 u32AudioCodec);
QZ_U32 QZ_ModuleTest_DSC_InstallEnv(char* s1, char* s2, char* s3, char* s4, QZ_U32 u32DmxPath, QZ_U32 u32DispIndex,
                                    QZ_U32 u32WindowIndex, QZ_U32 u32VdecId, QZ_U32 u32VideoArg1, QZ_U32 u32VideoArg2,
                                    QZ_U32 u32VideoArg3, QZ_U32 u32AudioPid, QZ_U32 u32AudioCodec);
QZ_U32 QZ_ModuleTest_DSC_UninstallEnv(void);
QZ_U32 Auto_Test_Dsc_main(void);
int DEMO_DSC_main(void);

// ---------------------------------------------------------------- console commands
void QZ_DEMO_SCRIPT_DSC_VariableInit(void);
// From here on 0 means failure or a refused argument and non-zero means success, the reverse of
// the InstallEnv functions above.
QZ_U32 QZ_DEMO_SCRIPT_DSC_Init(void);
QZ_U32 QZ_DEMO_SCRIPT_DSC_DeInit(void);
// Takes no slot: a successful open lands in slot 0 and replaces what was there, while a failed one
// leaves the slot as it was.
QZ_U32 QZ_DEMO_SCRIPT_DSC_Open(QZ_U32 u32Value, QZ_U8 u8Algo, QZ_U32 u32DmxPath);
QZ_U32 QZ_DEMO_SCRIPT_DSC_DupHandle(QZ_U32 u32Slot, QZ_BOOL bStrongRef);
QZ_U32 QZ_DEMO_SCRIPT_DSC_Close(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Slot);
// Connects one PID per call, so separate video and audio PIDs take two calls.
QZ_U32 QZ_DEMO_SCRIPT_DSC_Connect(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Slot, QZ_U16 u16Pid);
QZ_U32 QZ_DEMO_SCRIPT_DSC_Disconnect(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Slot, QZ_U16 u16Pid);
// Both texts are hex and either one may be null, but not both. u32Len counts key bytes, not hex
// digits, and may be at most 16.
QZ_U32 QZ_DEMO_SCRIPT_DSC_SetCw(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Slot, const char* pszOdd,
                                const char* pszEven, QZ_U32 u32Len);
QZ_U32 QZ_DEMO_SCRIPT_DSC_SetIv(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Slot, const char* pszOdd,
                                const char* pszEven, QZ_U32 u32Len);
// Takes raw bytes for one parity. A non-null pu8Key must point to at least as many bytes as the
// key record holds, because that whole array is copied whatever u32Len says.
QZ_U32 QZ_DEMO_SCRIPT_DSC_SetKey(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Slot, QZ_U32 u32Parity,
                                 QZ_U32 u32Len, const QZ_U8* pu8Key);
// pszKey and u32Len matter only for the system key parameter; other types pass u32Value on.
QZ_U32 QZ_DEMO_SCRIPT_DSC_SetAttr(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Slot,
                                  QZ_DSC_ParamType_e eParamType, QZ_U32 u32Value, QZ_U32 u32Len, const char* pszKey);
QZ_U32 QZ_DEMO_SCRIPT_DSC_DumpInfo(QZ_U8 bAll);
QZ_U32 QZ_DEMO_SCRIPT_DSC_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel);
QZ_U32 QZ_DEMO_SCRIPT_DSC_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel);
