// IR demo: the placeholder test, the stand-alone entry and the console commands over one slot.
#pragma once

#include "board/qz_demo_gpio_script.h"
#include "qz_irrt.h"

// Declares one debug level, three separate one-element handle arrays and the functions that work
// on them. The commands that act on an existing handle, such as Close, DupHandle, ReceiveRequire
// and TransmitRequire, take a handle type argument, while Open takes no argument and GetHandle
// takes an index.
extern QZ_U8 _u8IrrtDemoDbgLevel;
// Each of the three arrays has a single element, so 0 is the only valid index.
extern QZ_HANDLE _hIRRTOpen[1];
extern QZ_HANDLE _hIRRTGet[1];
extern QZ_HANDLE _hIRRTDup[1];

QZ_U32 QZ_DEMO_IRRT_Test(void);
int DEMO_IRRT_main(int argc, char** argv);
void QZ_DEMO_SCRIPT_IRRT_VariableInit(void);

QZ_U32 QZ_DEMO_SCRIPT_IRRT_Init(QZ_U8 u8Flag);
QZ_U32 QZ_DEMO_SCRIPT_IRRT_DeInit(void);
QZ_U32 QZ_DEMO_SCRIPT_IRRT_Open(void);
QZ_U32 QZ_DEMO_SCRIPT_IRRT_Close(QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_IRRT_GetHandle(QZ_U32 u32Index);
QZ_U32 QZ_DEMO_SCRIPT_IRRT_DupHandle(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_BOOL bStrongRef);
QZ_U32 QZ_DEMO_SCRIPT_IRRT_ReceiveRequire(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_IRRT_ReceiveExit(QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_IRRT_TransmitRequire(QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                           QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_IRRT_DumpInfo(QZ_BOOL bAll);
QZ_U32 QZ_DEMO_SCRIPT_IRRT_SetDebugLevel(QZ_DBG_LEVEL_e eDbgLevel);
QZ_U32 QZ_DEMO_SCRIPT_IRRT_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel);
