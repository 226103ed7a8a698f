// CI-module demo: the flow layer (install, reset and CIS check, buffer negotiation, the six-step
// EN 50221 handshake, the auto test and the stand-alone test) and the console commands (one slot
// of handles, the card-information record, the CIS image and the negotiated buffer size, and the
// console's exchange).
#pragma once

#include "board/qz_demo_gpio_script.h"
#include "qz_pcmcia.h"

extern QZ_U8 _u8PcmciaDemoDbgLevel;
extern QZ_HANDLE _hPCMCIAOpen[1];
extern QZ_HANDLE _hPCMCIAGet[1];
extern QZ_HANDLE _hPCMCIADup[1];
extern QZ_PCMCIA_Info_t _stInfo;
extern QZ_U8 _pau8RDataBuf[256];
extern QZ_U16 _u16InfoLen;
// The six link-layer messages of the exchange (byte 0 the length).
extern const QZ_U8 au1MsgXmt[6][20];

// ---- flow layer
extern QZ_HANDLE _hPcmciaFlow;      // the CI handle of every flow (0 before the install flow)
extern QZ_PCMCIA_Info_t _stCiInfo;  // the card-information record of the flows
extern QZ_U16 _u16CiBufSize;        // the negotiated link buffer size
extern QZ_U8 u32SendPos;            // the handshake step, 0 to 5; 6 once complete
extern QZ_U8 buf[256];              // the last message read from the module (the exchange's too)
extern QZ_PCMCIA_Module_e eModule;  // the module QZ_DEMO_PCMCIA_Init opens
// How long the flows wait for a card, for the module's DA or FR, or for a reply to what they
// sent, before they give up with the fail verdict (ms; 10 s).
extern QZ_U32 _u32CiWaitLimitMs;

QZ_U32 QZ_DEMO_PCMCIA_InstallEnv(QZ_PCMCIA_Module_e eModule, QZ_HANDLE* phPcmcia);
QZ_U32 QZ_ModuleTest_PCMCIA_InstallEnv(QZ_PCMCIA_Module_e eModule);
QZ_U32 QZ_DEMO_PCMCIA_UninstallEnv(QZ_HANDLE hPcmcia);
QZ_U32 QZ_ModuleTest_PCMCIA_UninstallEnv(void);
QZ_U32 QZ_DEMO_PCMCIA_Init(void);
QZ_U32 QZ_DEMO_PCMCIA_Deinit(void);
QZ_U32 QZ_DEMO_PCMCIA_Enable_Interrupt(QZ_BOOL bEnable);
QZ_U32 QZ_DEMO_PCMCIA_InstallBC(void);
void _fCB_CI(QZ_HANDLE hPcmcia, QZ_U32 u32Param, const QZ_PCMCIA_Event_t* pstEvent);
void QzPcmciaEventCallbackFunc(QZ_HANDLE hPcmcia, QZ_U32 u32Param, const QZ_PCMCIA_Event_t* pstEvent);
QZ_U32 QZ_DEMO_PCMCIA_Detect(void);
QZ_U32 QZ_DEMO_PCMCIA_Reset(void);
QZ_U32 QZ_DEMO_PCMCIA_Initcam(void);
// 1: data available (DA), 2: free (FR); 0 when neither came within the wait limit or the card left.
QZ_U32 QZ_DEMO_PCMCIA_ReadCamStatus(void);
QZ_U32 QZ_DEMO_PCMCIA_ReadCamData(QZ_U16* pu16Len);
QZ_U32 QZ_DEMO_PCMCIA_WriteCamData(void);
QZ_U32 QZ_DEMO_PCMCIA_CreateTc(void);
QZ_U32 Auto_Test_Pcmcia_main(void);
QZ_U32 DEMO_PCMCIA_main(void);

// ---- console commands
// Shaped like a command but not in the catalogue: registers QzPcmciaEventCallbackFunc.
QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_RegisterCallback(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                              QZ_U32 u32Param);

void QZ_DEMO_SCRIPT_PCMCIA_VariableInit(void);
QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_Init(QZ_BOOL bHighActiveTrigger);
QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_DeInit(void);
QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_Open(QZ_U32 u32Index, QZ_PCMCIA_Module_e eModule);
QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_Close(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_GetHandle(QZ_U32 u32Index);
QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_DupHandle(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_BOOL bStrongRef);
QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_Detect(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_Interrupt(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_BOOL bEnable);
QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_CheckDataAvailable(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_NegotiateBufferSize(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_ParseAttribMem(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_ReadAttribMem(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U16 u16SPos,
                                           QZ_U16 u16Count);
QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_ReadData(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_ReadIOMem(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_ResetHW(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_ResetInterface(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_SwitchToIOMode(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_WriteAttribMem(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_WriteBufferSize(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_WriteData(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_WriteIOMem(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel);
QZ_U32 QZ_DEMO_SCRIPT_PCMCIA_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel);
QZ_U32 QZ_DEMO_SCRIPTS_PCMCIA_ExChange(QZ_U32 u32Index, QZ_DEMO_SCRIPT_HandleType_e eHandleType);
