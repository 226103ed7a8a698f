// CI-module console commands: one slot of handles, the card-information record, the CIS image
// and the negotiated buffer size, and the console's EN 50221 exchange.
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
