// The system demo: the sweep over the default map, the DMA search, refused addresses, the chip
// id and the stand-alone menu fed from standard input.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "board/qz_demo_sys.h"
#include "console_run.h"
#include "qztest.h"

namespace {

struct SysUp {
    SysUp() {
        _u32SysSweepPauseMs = 1;
        _u8SysDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_INFO;
        EXPECT_EQ(QZ_DEMO_SCRIPT_SYS_Init(), 1u);
    }
    ~SysUp() {
        while (QZ_SYS_DeInit() == QZ_OK) {
        }
    }
};

TEST(SysDemo, SweepMapsTheAreasTheMapHasAndZeroesThem) {
    qztest::TempDevice dev;
    SysUp up;
    QZ_SYS_MmapInfo_t info{};
    ASSERT_EQ(QZ_SYS_GetMmapInfo("E_MMAP_ID_INJPLAY", &info), QZ_OK);
    QZ_VIRT va = 0;
    ASSERT_EQ(QZ_SYS_MmapPa2Va(info.u32Addr + info.u32Size - 4, &va, 4), QZ_OK);
    std::memset(reinterpret_cast<void*>(va), 0xAB, 4);
    testing::internal::CaptureStdout();
    EXPECT_EQ(QZ_DEMO_SCRIPT_SYS_MmapPa2Va(), 1u);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(qztest::count(out, " is not exist!!\n"), 12u) << out;
    EXPECT_EQ(qztest::count(out, "##############################################\n"), 15u);
    EXPECT_EQ(qztest::count(out, "Get Mmap id "), 3u);
    EXPECT_EQ(*reinterpret_cast<QZ_U32*>(va), 0u) << "the area's last word was zeroed too";
    EXPECT_EQ(QZ_DEMO_SYS_Mmap_Info_Table[14].u32Addr, info.u32Addr);
}

TEST(SysDemo, DmaSearchFindsAPlantedWordAndRefusesAddressesOutsideTheMap) {
    qztest::TempDevice dev;
    SysUp up;
    QZ_SYS_MmapInfo_t info{};
    ASSERT_EQ(QZ_SYS_GetMmapInfo("E_MMAP_ID_INJPLAY", &info), QZ_OK);
    QZ_VIRT va = 0;
    ASSERT_EQ(QZ_SYS_MmapPa2Va(info.u32Addr, &va, 4096), QZ_OK);
    std::memset(reinterpret_cast<void*>(va), 0, 4096);
    const QZ_U32 planted = 0xCAFE5A5A;
    std::memcpy(reinterpret_cast<QZ_U8*>(va) + 0x100, &planted, 4);
    QZ_U64 found = 0;
    EXPECT_EQ(QZ_SYS_DmaSearch(info.u32Addr, 4096, 0xCAFE0000, 0xFFFF, static_cast<QZ_SYS_DMA_SrcDev_e>(10), &found),
              QZ_OK);
    EXPECT_EQ(found, info.u32Addr + 0x100u);
    EXPECT_EQ(QZ_SYS_DmaSearch(info.u32Addr, 4096, 0xCAFE0000, 0, static_cast<QZ_SYS_DMA_SrcDev_e>(0), &found),
              QZ_ERR_FAILED);
    testing::internal::CaptureStdout();
    EXPECT_EQ(QZ_DEMO_SCRIPT_SYS_DmaSearch(info.u32Addr, 4096, planted, 0, static_cast<QZ_SYS_DMA_SrcDev_e>(0)), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_SYS_DmaSearch(0x1000, 4096, planted, 0, static_cast<QZ_SYS_DMA_SrcDev_e>(0)), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_SYS_DmaSearch(info.u32Addr, 4096, planted, 0, static_cast<QZ_SYS_DMA_SrcDev_e>(11)), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_SYS_MifProtect(3, 0x1000, 0x2000, 1, 0, 0, 0, 0x8D000000), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_SYS_MifProtect(3, info.u32Addr, info.u32Addr + 0x1000, 1, 0, 0, 0, 0x8D000000), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_SYS_GetDeviceId(), 1u);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Attr_ChipID = 56008b70000\n"), std::string::npos) << out;
    QZ_SYS_DeInit();
    testing::internal::CaptureStdout();
    EXPECT_EQ(QZ_DEMO_SCRIPT_SYS_GetDeviceId(), 0u) << "a failed read fails";
    testing::internal::GetCapturedStdout();
}

std::string menu(const std::string& input) {
    int p[2];
    EXPECT_EQ(pipe(p), 0);
    EXPECT_EQ(write(p[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(p[1]);
    int saved = dup(0);
    dup2(p[0], 0);
    close(p[0]);
    clearerr(stdin);
    testing::internal::CaptureStdout();
    EXPECT_EQ(DEMO_SYS_main(), 1u);
    std::string out = testing::internal::GetCapturedStdout();
    dup2(saved, 0);
    close(saved);
    clearerr(stdin);
    return out;
}

TEST(SysDemo, MenuRunsUntilAnotherNumberOrTheEndOfInput) {
    qztest::TempDevice dev;
    for (auto [input, queries] : {std::pair<std::string, size_t>{"3 3 0\n", 2}, {"3\n", 1}}) {
        std::string out = menu(input);
        EXPECT_EQ(qztest::count(out, "[E_LX_MEM] MMAP info: \n    ID     = 0x"), queries) << out;
        EXPECT_NE(out.find("    Size  = 0x1400000\n"), std::string::npos);
        EXPECT_EQ(qztest::count(out, "----- End of Sys Help -----"), 1u);
    }
    std::string out = menu("5\n");
    EXPECT_NE(out.find("Test phyaddr at 0x3ad29000\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Test phyaddr at 0x3ad29010\n"), std::string::npos) << out;
    while (QZ_SYS_DeInit() == QZ_OK) {
    }
}

}  // namespace
