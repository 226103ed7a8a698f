// System-services demo.
#include "board/qz_demo_sys.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace blk = qz_demo_blocks;

// Level the console commands below hand to the blk helpers with each report; it starts at errors
// and QZ_DEMO_SCRIPT_SYS_SetDemoDebugLevel replaces it.
QZ_U8 _u8SysDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
QZ_U32 _u32SysSweepPauseMs = 1000;

// The names are the keys that QZ_DEMO_SCRIPT_SYS_MmapPa2Va looks up; it fills in size and address,
// and an entry whose lookup fails keeps what it had. QZ_DEMO_SYS_MMAP_COUNT must grow with the
// rows: too small does not compile, too large adds rows with an empty name.
QZ_DEMO_SYS_Mmap_Info_t QZ_DEMO_SYS_Mmap_Info_Table[QZ_DEMO_SYS_MMAP_COUNT] = {
    {"E_MMAP_ID_PVR_DOWNLOAD", 0, 0, 0},        {"E_MMAP_ID_PVR_UPLOAD", 0, 0, 0},
    {"E_MMAP_ID_PVR_BUFFER", 0, 0, 0},          {"E_DFB_JPD_WRITE", 0, 0, 0},
    {"E_MMAP_ID_QUVANE_DATA", 0, 0, 0},         {"E_MMAP_ID_QUVANE_BITSTREAM", 0, 0, 0},
    {"E_MMAP_ID_QUVANE_BITSTREAM_EXT", 0, 0, 0}, {"E_MMAP_ID_MAD_DEC", 0, 0, 0},
    {"E_MMAP_ID_MAD_SE", 0, 0, 0},              {"E_MMAP_ID_VDEC_CPU", 0, 0, 0},
    {"E_MMAP_ID_VDEC_FRAMEBUFFER_SD", 0, 0, 0}, {"E_MMAP_ID_VDEC_BITSTREAM", 0, 0, 0},
    {"E_MMAP_ID_DMX_SECBUF", 0, 0, 0},          {"E_MMAP_ID_DIP_20M", 0, 0, 0},
    {"E_MMAP_ID_INJPLAY", 0, 0, 0},
};

namespace {

// Turns a driver result into a console command's 1 or 0. QZ_ERR_NOT_SUPPORT counts as a pass, so a
// service the driver says it lacks does not fail the command. The driver call has already run when
// this is entered: call is only its text for the error report, and fn and line are the caller's.
QZ_U32 judge(const char* fn, int line, const char* call, QZ_RESULT r) {
    if (r == QZ_OK || r == QZ_ERR_NOT_SUPPORT) {
        blk::pass(_u8SysDemoDbgLevel, fn, line);
        return 1;
    }
    blk::err_call(_u8SysDemoDbgLevel, fn, line, call, r);
    return 0;
}

void pause_ms(QZ_U32 ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void print_mmap(const char* name, const QZ_SYS_MmapInfo_t& info) {
    std::printf("[%s] MMAP info: \n", name);
    std::printf("    ID     = 0x%x\n", info.u32gID);
    std::printf("    Addr = 0x%x\n", info.u32Addr);
    std::printf("    Size  = 0x%x\n", info.u32Size);
    std::printf("    Align = 0x%x\n", info.u32Align);
    std::printf("    isMif0 = %d\n", static_cast<int>(info.u32IsMif0));
}

}  // namespace

// ---------------------------------------------------------------- console commands

QZ_U32 QZ_DEMO_SCRIPT_SYS_Init(void) {
    QZ_SYS_InitParams_t stInitParams{};
    stInitParams.u16SizeofStructure = sizeof stInitParams;
    return judge(__FUNCTION__, __LINE__, "QZ_SYS_Init(&stInitParams)", QZ_SYS_Init(&stInitParams));
}

QZ_U32 QZ_DEMO_SCRIPT_SYS_DeInit(void) { return judge(__FUNCTION__, __LINE__, "QZ_SYS_DeInit()", QZ_SYS_DeInit()); }

QZ_U32 QZ_DEMO_SCRIPT_SYS_MmapPa2Va(void) {
    QZ_VIRT va = 0;
    for (auto& e : QZ_DEMO_SYS_Mmap_Info_Table) {
        QZ_SYS_MmapInfo_t info;
        std::memset(&info, 0, sizeof info);
        // A region the lookup refuses is only reported, and the sweep goes on with the next name.
        if (QZ_SYS_GetMmapInfo(e.acName, &info) != QZ_OK) {
            std::printf("%s is not exist!!\n", e.acName);
        } else {
            pause_ms(_u32SysSweepPauseMs);
            std::printf("Get Mmap id %s\n", e.acName);
            e.u32Addr = info.u32Addr;
            e.u32Size = info.u32Size;
            std::printf("Mmap.addr = %x,Mmap.size = %x\n", e.u32Addr, e.u32Size);
            // A mapping counts only when the call succeeds and the address is not zero, since the
            // address is written through below.
            if (QZ_SYS_MmapPa2Va(e.u32Addr, &va, e.u32Size) == QZ_OK && va) {
                std::printf("mmap id: %s,mapping PA : 0x%x to VA : 0x%lx\n", e.acName, e.u32Addr,
                            static_cast<unsigned long>(va));
                std::printf("Let me try memset size is 0x%x to 0 this mmap to check mmap success!!\n", e.u32Size);
                pause_ms(2 * _u32SysSweepPauseMs);
                // Writing every byte shows that the whole mapped range can be reached, and it
                // destroys what the region held.
                std::memset(reinterpret_cast<void*>(va), 0, e.u32Size);
            }
        }
        std::printf("##############################################\n");
    }
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_SYS_SetMifSsc(QZ_U8 u8MifDev, QZ_U16 u16MifSpan, QZ_U16 u16MifStep, QZ_BOOL bSscEnable) {
    return judge(__FUNCTION__, __LINE__, "QZ_SYS_SetMifSsc(u8MifDev, u16MifSpan, u16MifStep, bSscEnable)",
                 QZ_SYS_SetMifSsc(u8MifDev, u16MifSpan, u16MifStep, bSscEnable));
}

// Spreads the four id words over sixteen bytes, lowest byte first: u32Id0 = 0x04030201 gives bytes
// 0 to 3 the values 1, 2, 3, 4, and u32Id3 fills bytes 12 to 15. The byte list that
// QZ_DEMO_SYS_SetMifProtect builds, 0x8D in byte 15 alone, is therefore u32Id3 = 0x8D000000 with
// the other words 0.
QZ_U32 QZ_DEMO_SCRIPT_SYS_MifProtect(QZ_U8 u8Blockx, QZ_U32 u32Start, QZ_U32 u32End, QZ_BOOL bSetFlag, QZ_U32 u32Id0,
                                     QZ_U32 u32Id1, QZ_U32 u32Id2, QZ_U32 u32Id3) {
    QZ_U8 pu8ProtectId[16];
    const QZ_U32 words[4] = {u32Id0, u32Id1, u32Id2, u32Id3};
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b) pu8ProtectId[w * 4 + b] = static_cast<QZ_U8>(words[w] >> (8 * b));
    return judge(__FUNCTION__, __LINE__, "QZ_SYS_MifProtect(u8Blockx, pu8ProtectId, u32Start, u32End, bSetFlag)",
                 QZ_SYS_MifProtect(u8Blockx, pu8ProtectId, u32Start, u32End, bSetFlag));
}

QZ_U32 QZ_DEMO_SCRIPT_SYS_SetDemoDebugLevel(QZ_DEMO_DBG_LEVEL_e eLevel) {
    // Stored first, so that the call on the next line is already given the new level.
    _u8SysDemoDbgLevel = static_cast<QZ_U8>(eLevel);
    blk::demo_level_set(_u8SysDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_SYS_SetDebugLevel(QZ_DBG_LEVEL_e eDgbLevel) {
    return judge(__FUNCTION__, __LINE__, "QZ_SYS_SetDebug(QZ_DBG_CMD_SET_LEVEL ,(QZ_U32)eDgbLevel)",
                 QZ_SYS_SetDebug(QZ_DBG_CMD_SET_LEVEL, static_cast<QZ_U32>(eDgbLevel)));
}

QZ_U32 QZ_DEMO_SCRIPT_SYS_DmaSearch(QZ_U64 u64Addr, QZ_U32 u32Len, QZ_U32 u32Pattern, QZ_U32 u32ExcluBit,
                                    QZ_SYS_DMA_SrcDev_e eDev) {
    QZ_U64 pu64RetAddr = 0;
    return judge(__FUNCTION__, __LINE__, "QZ_SYS_DmaSearch(u64Addr, u32Len, u32Pattern, u32ExcluBit, eDev, &pu64RetAddr)",
                 QZ_SYS_DmaSearch(u64Addr, u32Len, u32Pattern, u32ExcluBit, eDev, &pu64RetAddr));
}

// A failed read fails the command (it would print a made-up id of 0).
QZ_U32 QZ_DEMO_SCRIPT_SYS_GetDeviceId(void) {
    QZ_U64 id = 0;
    QZ_RESULT r = QZ_SYS_GetAttr(QZ_SYS_ATTR_CHIP_ID, &id);
    // Unlike in judge, QZ_ERR_NOT_SUPPORT fails here as well, because there is no id to show.
    if (r != QZ_OK) {
        blk::err_call(_u8SysDemoDbgLevel, __FUNCTION__, __LINE__, "QZ_SYS_GetAttr(E_QZ_SYS_ATTR_CHIP_ID, &u64ChipId)", r);
        return 0;
    }
    char text[64];
    std::snprintf(text, sizeof text, "Attr_ChipID = %llx\n", static_cast<unsigned long long>(id));
    blk::info_text(_u8SysDemoDbgLevel, __FUNCTION__, __LINE__, text);
    blk::pass(_u8SysDemoDbgLevel, __FUNCTION__, __LINE__);
    return 1;
}

QZ_U32 QZ_DEMO_SCRIPT_SYS_Ba2Pa(const QZ_U32* pu32Baddr) {
    QZ_U32 u32Paddr = 0;
    // A null pointer never reaches the driver; it becomes a parameter error that judge reports
    // like a driver failure.
    QZ_RESULT r = pu32Baddr ? QZ_SYS_Ba2Pa(*pu32Baddr, &u32Paddr) : QZ_ERR_INVALID_PARAMETER;
    if (r == QZ_OK) {
        char text[32];
        std::snprintf(text, sizeof text, "u32Paddr:%u\n", u32Paddr);
        blk::info_text(_u8SysDemoDbgLevel, __FUNCTION__, __LINE__, text);
    }
    return judge(__FUNCTION__, __LINE__, "QZ_SYS_Ba2Pa(*pu32Baddr,&u32Paddr)", r);
}

// The reverse of Ba2Pa: the offset is read by converting bus address 0.
QZ_U32 QZ_DEMO_SCRIPT_SYS_Pa2Ba(const QZ_U32* pu32Paddr) {
    QZ_U32 u32Offset = 0;
    // This supposes that the two address spaces differ by a fixed offset. If bus address 0
    // converts to 0x20000000, physical 0x20001000 becomes bus address 0x1000, printed in decimal
    // as 4096.
    QZ_RESULT r = pu32Paddr ? QZ_SYS_Ba2Pa(0, &u32Offset) : QZ_ERR_INVALID_PARAMETER;
    // A physical address below the offset has no bus address, and the unsigned subtraction would
    // wrap: 0x1000 less 0x20000000 gives 0xE0001000. The test of r comes first because it also
    // keeps a null pointer from being read.
    if (r == QZ_OK && *pu32Paddr < u32Offset) r = QZ_ERR_INVALID_PARAMETER;
    if (r == QZ_OK) {
        char text[32];
        std::snprintf(text, sizeof text, "u32Baddr:%u\n", *pu32Paddr - u32Offset);
        blk::info_text(_u8SysDemoDbgLevel, __FUNCTION__, __LINE__, text);
    }
    return judge(__FUNCTION__, __LINE__, "QZ_SYS_Ba2Pa(*pu32Paddr,&u32Baddr)", r);
}

// ---------------------------------------------------------------- stand-alone menu

QZ_U32 QZ_DEMO_SYS_SetDebug(QZ_U32 u32Level) {
    std::printf("%s,%s,%d\n", "qz_demo_sys.cpp", __FUNCTION__, __LINE__);
    static const char* const names[] = {"DBG: none", "DBG: error", "DBG: warning", "DBG: information", "DBG: all"};
    // names has entries 0 to 4, so the range check has to come before the lookup.
    if (u32Level > 4) {
        std::printf("unsupport debug mode\n");
        return 0;
    }
    std::printf("%s\n", names[u32Level]);
    QZ_SYS_SetDebug(QZ_DBG_CMD_SET_LEVEL, u32Level);
    return 1;
}

QZ_U32 QZ_DEMO_SYS_SetMifSsc(void) {
    std::printf("%s,%s,%d\n", "qz_demo_sys.cpp", __FUNCTION__, __LINE__);
    std::printf("--> Set MIF0 SSC\n");
    if (QZ_SYS_SetMifSsc(0, 20, 1, 1) != QZ_OK) {
        std::printf("-->t FAILED\n");
        return 0;
    }
    std::printf("--> Set MIF1 SSC\n");
    if (QZ_SYS_SetMifSsc(1, 20, 1, 1) != QZ_OK) {
        std::printf("--> FAILED\n");
        return 0;
    }
    return 1;
}

QZ_U32 QZ_DEMO_SYS_GetMmapInfo(void) {
    std::printf("%s,%s,%d\n", "qz_demo_sys.cpp", __FUNCTION__, __LINE__);
    char name[64] = {0};
    std::snprintf(name, sizeof name, "%s", "E_LX_MEM");
    QZ_SYS_MmapInfo_t info;
    std::memset(&info, 0, sizeof info);
    if (QZ_SYS_GetMmapInfo(name, &info) != QZ_OK) {
        std::printf("Get MMAP information failed\n");
        return 0;
    }
    print_mmap(name, info);
    return 1;
}

QZ_U32 QZ_DEMO_SYS_SetMifProtect(void) {
    std::printf("%s,%s,%d\n", "qz_demo_sys.cpp", __FUNCTION__, __LINE__);
    QZ_U8 ids[16] = {0};
    ids[15] = 0x8D;
    // The same range is first passed with flag 0 and then with flag 1. The || skips the second
    // call when the first fails, and a successful run ends with the flag at 1.
    if (QZ_SYS_MifProtect(3, ids, 0, 0x100000, 0) != QZ_OK || QZ_SYS_MifProtect(3, ids, 0, 0x100000, 1) != QZ_OK) {
        std::printf("Set MIF protect failed\n");
        return 0;
    }
    return 1;
}

QZ_U32 QZ_DEMO_SYS_MmapPa2Va(void) {
    QZ_U32 pa = 0x3AD29000;
    QZ_U32 mapped = 0;
    for (int round = 0; round < 2; ++round) {
        QZ_VIRT va = 0;
        std::printf("Test phyaddr at 0x%x\n", pa);
        if (QZ_SYS_MmapPa2Va(pa, &va, 4) == QZ_OK && va) {
            std::printf("mapping PA : 0x%x to VA : 0x%lx\n", pa, static_cast<unsigned long>(va));
            const QZ_U32 word = 0x12345678;
            std::memcpy(reinterpret_cast<void*>(va), &word, sizeof word);
            std::printf("please check : busybox devmem 0x%x 32\nif showing 0x12345678 means test OK\n", pa);
            // One good mapping in either round is enough for a result of 1; a later failure does
            // not clear it.
            mapped = 1;
        } else {
            std::printf("QZ_SYS_MmapPa2Va failed\n");
        }
        if (QZ_SYS_MmapVa2Pa(va, &pa) == QZ_OK) std::printf("get VA : 0x%lx to PA : 0x%x\n", static_cast<unsigned long>(va), pa);
        else std::printf("QZ_SYS_MmapVa2Pa failed\n");
        // The reverse lookup was given pa to store its answer in, so the step starts from there.
        // When it returns the address that was mapped, the second round tests 0x3AD29010.
        pa += 16;
    }
    return mapped;
}

QZ_U32 QZ_DEMO_SYS_Help(void) {
    std::printf("---------------------------------- Sys Help ------------------------------------\n");
    std::printf("Usage: [num]\n");
    std::printf("\t 1. Set debug level\n");
    std::printf("\t 2. MIF SSC test\n");
    std::printf("\t 3. Get MMAP info:\n");
    std::printf("\t 4. MIF protect test:\n");
    std::printf("\t 5. MMAP PA to VA:\n");
    std::printf("------------------------------- End of Sys Help --------------------------------\n");
    return 1;
}

QZ_U32 DEMO_SYS_main(void) {
    QZ_SYS_InitParams_t init{};
    QZ_SYS_Init(&init);
    int n = 0;
    // The loop ends at end of input, at text that is not a number and at a number outside 1 to 5;
    // each way leads to the help text.
    while (std::scanf("%d", &n) == 1) {
        if (n == 1) QZ_DEMO_SYS_SetDebug(4);
        else if (n == 2) QZ_DEMO_SYS_SetMifSsc();
        else if (n == 3) QZ_DEMO_SYS_GetMmapInfo();
        else if (n == 4) QZ_DEMO_SYS_SetMifProtect();
        else if (n == 5) QZ_DEMO_SYS_MmapPa2Va();
        else break;
    }
    QZ_DEMO_SYS_Help();
    return 1;
}
