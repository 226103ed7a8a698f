// IIC demo: the write-and-read tests, the auto test, init flows and the console commands
// over one slot per IIC group id.
#pragma once

#include "board/qz_demo_gpio_script.h"
#include "qz_iic.h"

// The table size follows the library's group count, so a group id below it serves directly as an
// index. The arrays and the range check both use this value.
#define QZ_DEMO_IIC_SLOTS QZ_IIC_GROUP_COUNT

extern QZ_U8 _u8IicDemoDbgLevel;
extern QZ_HANDLE _hIICOpen[QZ_DEMO_IIC_SLOTS];
extern QZ_HANDLE _hIICGet[QZ_DEMO_IIC_SLOTS];
extern QZ_HANDLE _hIICDup[QZ_DEMO_IIC_SLOTS];
// One counter per group and kind: close lowers only the counter of the chosen type, so a got
// handle and an opened one are released independently.
extern QZ_U32 _u32IICOpenCnt[QZ_DEMO_IIC_SLOTS];
extern QZ_U32 _u32IICGetCnt[QZ_DEMO_IIC_SLOTS];
extern QZ_U32 _u32IICDupCnt[QZ_DEMO_IIC_SLOTS];

// Tests: 0 pass, 255 fail.
QZ_U32 QZ_DEMO_IIC_Start(void);
QZ_U32 QZ_DEMO_SWIIC_Start(void);
QZ_U32 Auto_Test_Iic_main(void);
int DEMO_IIC_main(int argc, char** argv);
// QZ_DEMO_SWIIC_Start calls this itself, so it needs no separate call beforehand.
void Demo_init(void);
// Flows: 1 pass, 0 fail.
QZ_U32 QZ_DEMO_IIC_Init(void);
QZ_U32 QZ_DEMO_IIC_DeInit(void);
void QZ_DEMO_SCRIPT_IIC_VariableInit(void);

QZ_U32 QZ_DEMO_SCRIPT_IIC_Init(void);
QZ_U32 QZ_DEMO_SCRIPT_IIC_DeInit(void);
// Ids from QZ_DEMO_IIC_SLOTS up give 0 without a library call. A non-zero flag tries
// QZ_IIC_GetHandle after a failed open.
QZ_U32 QZ_DEMO_SCRIPT_IIC_Open(QZ_U32 u32IIcGid, QZ_U8 bGetHandleIfOpenFail);
QZ_U32 QZ_DEMO_SCRIPT_IIC_Close(QZ_U32 u32IIcGid, QZ_DEMO_SCRIPT_HandleType_e eHandleType);
QZ_U32 QZ_DEMO_SCRIPT_IIC_GetHandle(QZ_U32 u32IIcGid);
QZ_U32 QZ_DEMO_SCRIPT_IIC_DupHandle(QZ_U32 u32IIcGid, QZ_BOOL bStrongRef);
// A speed above 5 gives 0; eFrom has no effect.
QZ_U32 QZ_DEMO_SCRIPT_IIC_SetSpeed(QZ_U32 u32IIcGid, QZ_DEMO_SCRIPT_HandleType_e eHandleType, QZ_U32 u32Speed,
                                   QZ_DEMO_SCRIPT_ParamFromType_e eFrom);
QZ_U32 QZ_DEMO_SCRIPT_IIC_SetDebugLevel(QZ_U32 u32IIcGid, QZ_DEMO_SCRIPT_HandleType_e eHandleType,
                                        QZ_DBG_LEVEL_e eDbgLevel);
QZ_U32 QZ_DEMO_SCRIPT_IIC_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel);
