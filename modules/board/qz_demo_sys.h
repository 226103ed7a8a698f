// System-services demo: the memory-map sweep, MIF settings, the DMA search and the chip id from
// the console, and the stand-alone menu.
#pragma once

#include "board/qz_demo_gpio_script.h"
#include "qz_sys.h"

#define QZ_DEMO_SYS_MMAP_COUNT 15

typedef struct {
    QZ_CHAR acName[64];
    QZ_U32 u32Size;
    QZ_U32 u32Addr;
    QZ_U32 u32Reserved;
} QZ_DEMO_SYS_Mmap_Info_t;

extern QZ_U8 _u8SysDemoDbgLevel;
extern QZ_DEMO_SYS_Mmap_Info_t QZ_DEMO_SYS_Mmap_Info_Table[QZ_DEMO_SYS_MMAP_COUNT];

QZ_U32 QZ_DEMO_SCRIPT_SYS_Init(void);
QZ_U32 QZ_DEMO_SCRIPT_SYS_DeInit(void);
QZ_U32 QZ_DEMO_SCRIPT_SYS_MmapPa2Va(void);
QZ_U32 QZ_DEMO_SCRIPT_SYS_SetMifSsc(QZ_U8 u8MifDev, QZ_U16 u16MifSpan, QZ_U16 u16MifStep, QZ_BOOL bSscEnable);
QZ_U32 QZ_DEMO_SCRIPT_SYS_MifProtect(QZ_U8 u8Blockx, QZ_U32 u32Start, QZ_U32 u32End, QZ_BOOL bSetFlag, QZ_U32 u32Id0,
                                     QZ_U32 u32Id1, QZ_U32 u32Id2, QZ_U32 u32Id3);
QZ_U32 QZ_DEMO_SCRIPT_SYS_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel);
QZ_U32 QZ_DEMO_SCRIPT_SYS_SetDebugLevel(QZ_DBG_LEVEL_e eDgbLevel);
QZ_U32 QZ_DEMO_SCRIPT_SYS_DmaSearch(QZ_U64 u64Addr, QZ_U32 u32Len, QZ_U32 u32Pattern, QZ_U32 u32ExcluBit,
                                    QZ_SYS_DMA_SrcDev_e eDev);
QZ_U32 QZ_DEMO_SCRIPT_SYS_GetDeviceId(void);
QZ_U32 QZ_DEMO_SCRIPT_SYS_Ba2Pa(const QZ_U32* pu32Baddr);
QZ_U32 QZ_DEMO_SCRIPT_SYS_Pa2Ba(const QZ_U32* pu32Paddr);

QZ_U32 QZ_DEMO_SYS_SetDebug(QZ_U32 u32Level);
QZ_U32 QZ_DEMO_SYS_SetMifSsc(void);
QZ_U32 QZ_DEMO_SYS_GetMmapInfo(void);
QZ_U32 QZ_DEMO_SYS_SetMifProtect(void);
QZ_U32 QZ_DEMO_SYS_MmapPa2Va(void);
QZ_U32 QZ_DEMO_SYS_Help(void);
QZ_U32 DEMO_SYS_main(void);

// The pauses of the sweep (1 s and 2 s on the board); tests shorten them.
extern QZ_U32 _u32SysSweepPauseMs;
