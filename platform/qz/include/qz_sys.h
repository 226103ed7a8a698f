/* SYS: System services: the memory map and address conversions. */
#ifndef QZ_SYS_H
#define QZ_SYS_H

#include "qz_common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Init record (12 bytes). */
typedef struct {
    QZ_U16 u16SizeofStructure; /* the record's size: 12 */
    QZ_U8 au8Reserved[10];
} QZ_SYS_InitParams_t;

/* One area of the memory map (24 bytes). */
typedef struct {
    QZ_U32 u32gID;        /* the area's number in the map */
    QZ_U32 u32Addr;       /* physical address */
    QZ_U32 u32Size;       /* bytes */
    QZ_U32 u32Align;      /* alignment of the start */
    QZ_U32 u32MemoryType; /* 0: ordinary memory */
    QZ_U32 u32IsMif0;     /* 1: behind memory interface 0 */
} QZ_SYS_MmapInfo_t;

/* The memory interfaces (24 bytes). An area behind interface 1 is addressed by the memory
 * interface's devices at its physical address plus the interval. */
typedef struct {
    QZ_U32 u32TotalSize;    /* bytes of the memory map's areas */
    QZ_U32 u32Mif0Size;     /* of those, behind interface 0 */
    QZ_U32 u32Mif1Size;     /* behind interface 1 */
    QZ_U32 u32MifInterval;  /* the board's sys.mif_interval */
    QZ_U32 au32Reserved[2];
} QZ_SYS_MemoryInfo_t;

/* A null record, or a record whose size field is 0, is accepted. Init nests with DeInit. */
QZ_RESULT QZ_SYS_Init(const QZ_SYS_InitParams_t* pstInitParams);
QZ_RESULT QZ_SYS_DeInit(void);
/* eCmd: a QZ_DBG_CMD_e. SET_LEVEL: u32Value is a QZ_DBG_LEVEL_e; DUMP_INFO prints the map. */
QZ_RESULT QZ_SYS_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value);

/* The area named `pName` ("E_DFB_JPD_WRITE", ...). QZ_ERR_FAILED for a name the board's
 * memory map does not hold. */
QZ_RESULT QZ_SYS_GetMmapInfo(const QZ_CHAR* pName, QZ_SYS_MmapInfo_t* pstMmapInfo);
/* The memory interfaces' sizes and interval. */
QZ_RESULT QZ_SYS_GetMemoryInfo(QZ_SYS_MemoryInfo_t* pstInfo);
/* Physical to virtual: the whole range [u32Pa, u32Pa + u32Size) must lie in one area of the
 * map (a size of 0 checks the first byte only). */
#ifdef __cplusplus
QZ_RESULT QZ_SYS_MmapPa2Va(QZ_PHY u32Pa, QZ_VIRT* pVa, QZ_U32 u32Size = 0);
#else
QZ_RESULT QZ_SYS_MmapPa2Va(QZ_PHY u32Pa, QZ_VIRT* pVa, QZ_U32 u32Size);
#endif
/* Virtual (an address given by MmapPa2Va) to physical. */
QZ_RESULT QZ_SYS_MmapVa2Pa(QZ_VIRT u32Va, QZ_PHY* pPa);
/* Bus address (as the graphics engine sees memory) to physical: the bus address plus the
 * board's sys.bus_offset. */
QZ_RESULT QZ_SYS_Ba2Pa(QZ_PHY u32Ba, QZ_PHY* pPa);

/* Spread-spectrum clocking of memory interface 0 or 1. */
QZ_RESULT QZ_SYS_SetMifSsc(QZ_U8 u8MifDev, QZ_U16 u16Span, QZ_U16 u16Step, QZ_BOOL bEnable);
/* Write protection of [u32Start, u32End) against the 16 client ids listed, in protection block
 * 0 to 3; the range lies in the memory map. */
QZ_RESULT QZ_SYS_MifProtect(QZ_U8 u8Block, const QZ_U8* pu8ProtectId, QZ_U32 u32Start, QZ_U32 u32End,
                            QZ_BOOL bSet);

/* The DMA engines that can search memory. */
typedef enum {
    E_QZ_SYS_DMA_SRC_DEV_COUNT = 11,
} QZ_SYS_DMA_SrcDev_e;

/* The first 32-bit word at or after u64Addr, within u32Len bytes, that equals u32Pattern in
 * every bit outside u32ExcluBit; its address goes to *pu64Found. QZ_ERR_FAILED when none does;
 * a range outside the memory map is refused. */
QZ_RESULT QZ_SYS_DmaSearch(QZ_U64 u64Addr, QZ_U32 u32Len, QZ_U32 u32Pattern, QZ_U32 u32ExcluBit,
                           QZ_SYS_DMA_SrcDev_e eDev, QZ_U64* pu64Found);

/* Attributes read by number: 20 is the chip id (64 bits, the board's sys.chip_id). */
#define QZ_SYS_ATTR_CHIP_ID 20
QZ_RESULT QZ_SYS_GetAttr(QZ_U32 u32Attr, QZ_VOID* pValue);

#ifdef __cplusplus
}

static_assert(sizeof(QZ_SYS_InitParams_t) == 12, "SYS init record size");
static_assert(sizeof(QZ_SYS_MmapInfo_t) == 24, "SYS memory-map record size");
static_assert(sizeof(QZ_SYS_MemoryInfo_t) == 24 && offsetof(QZ_SYS_MemoryInfo_t, u32MifInterval) == 12,
              "SYS memory record layout");
static_assert(offsetof(QZ_SYS_MmapInfo_t, u32Addr) == 4 && offsetof(QZ_SYS_MmapInfo_t, u32Size) == 8 &&
                  offsetof(QZ_SYS_MmapInfo_t, u32IsMif0) == 20,
              "SYS memory-map record layout");
#endif

#endif /* QZ_SYS_H */
