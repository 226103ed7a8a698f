// The system demo: the sweep over the default map, the DMA search, refused addresses, the chip
// id and the stand-alone menu fed from standard input.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "board/qz_demo_sys.h"
#include "capture.h"
#include "console_run.h"
#include "qztest.h"

namespace {

// Holds the system module up for one test. It is declared after the TempDevice, so it is destroyed
// first and DeInit still finds the device. The loop also undoes further Inits made during the
// test.
struct SysUp {
    SysUp() {
        // The sweep pauses between areas; 1 ms keeps the test short. The variable is global and is
        // not put back.
        _u32SysSweepPauseMs = 1;
        _u8SysDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_INFO;
        EXPECT_EQ(QZ_DEMO_SCRIPT_SYS_Init(), 1u);
    }
    ~SysUp() {
        while (QZ_SYS_DeInit() == QZ_OK) {
        }
    }
};

// A board whose map holds three of the sweep's fifteen areas (and one it does not sweep).
TEST(SysDemo, SweepMapsTheAreasTheMapHasAndZeroesThem) {
    qztest::TempDevice dev(nlohmann::json::parse(R"({"memory": [
      {"name": "E_MMAP_ID_PVR_BUFFER", "phy": 16777216, "size": 8192},
      {"name": "E_OTHER", "phy": 16809984, "size": 4096},
      {"name": "E_MMAP_ID_MAD_SE", "phy": 16842752, "size": 4096},
      {"name": "E_MMAP_ID_INJPLAY", "phy": 16908288, "size": 65536}
    ]})"));
    SysUp up;
    QZ_VIRT other = 0, last = 0;
    ASSERT_EQ(QZ_SYS_MmapPa2Va(16809984, &other, 4096), QZ_OK);
    // The last four bytes of the 64 KiB area are marked, so a sweep that stops early would leave
    // 0xAB there.
    ASSERT_EQ(QZ_SYS_MmapPa2Va(16908288 + 65536 - 4, &last, 4), QZ_OK);
    std::memset(reinterpret_cast<void*>(other), 0xAB, 4096);
    std::memset(reinterpret_cast<void*>(last), 0xAB, 4);
    qztest::capture_stdout();
    EXPECT_EQ(QZ_DEMO_SCRIPT_SYS_MmapPa2Va(), 1u);
    std::string out = qztest::captured_stdout();
    // The sweep names 15 areas and the map has 3 of them, so 12 are reported missing, while the
    // separator line is printed for all 15.
    EXPECT_EQ(qztest::count(out, " is not exist!!\n"), 12u) << out;
    EXPECT_NE(out.find("E_MMAP_ID_PVR_DOWNLOAD is not exist!!\n"), std::string::npos);
    EXPECT_EQ(qztest::count(out, "##############################################\n"), 15u);
    EXPECT_EQ(qztest::count(out, "Get Mmap id "), 3u);
    // The printout is in hexadecimal: 16842752 is 0x1010000 and 4096 is 0x1000.
    EXPECT_NE(out.find("Get Mmap id E_MMAP_ID_MAD_SE\nMmap.addr = 1010000,Mmap.size = 1000\n"), std::string::npos)
        << out;
    EXPECT_EQ(*reinterpret_cast<QZ_U32*>(last), 0u) << "the area's last word was zeroed too";
    EXPECT_EQ(*reinterpret_cast<QZ_U8*>(other + 4095), 0xABu) << "an area the sweep does not name is left alone";
    // The sweep leaves what it found in the shared table; index 14 is the last of the fifteen
    // entries.
    EXPECT_EQ(QZ_DEMO_SYS_Mmap_Info_Table[2].u32Size, 8192u);
    EXPECT_EQ(QZ_DEMO_SYS_Mmap_Info_Table[14].u32Addr, 16908288u);
}

// The default device has every area the sweep names, the menu and the bring-up checks look up,
// with the entry's id, alignment and memory unit; a board's own keys read back.
TEST(SysDemo, DefaultMapHoldsEverySweepAreaWithItsKeys) {
    {
        // The inner block ends the default device and its module before the second device is made.
        qztest::TempDevice dev;
        SysUp up;
        // The names come from the demo's own table, so a name added there must also be in the
        // default map.
        for (const auto& e : QZ_DEMO_SYS_Mmap_Info_Table) {
            QZ_SYS_MmapInfo_t info{};
            ASSERT_EQ(QZ_SYS_GetMmapInfo(e.acName, &info), QZ_OK) << e.acName;
            QZ_VIRT va = 0;
            EXPECT_EQ(QZ_SYS_MmapPa2Va(info.u32Addr, &va, info.u32Size), QZ_OK) << e.acName;
            EXPECT_EQ(info.u32Addr % info.u32Align, 0u) << e.acName;
            EXPECT_EQ(info.u32IsMif0, 1u) << e.acName;
        }
        QZ_SYS_MmapInfo_t a{}, b{};
        ASSERT_EQ(QZ_SYS_GetMmapInfo("E_MMAP_ID_INJPLAY", &a), QZ_OK);
        EXPECT_GE(a.u32Size, 1u << 20);
        ASSERT_EQ(QZ_SYS_GetMmapInfo("E_DFB_JPD_WRITE", &b), QZ_OK);
        EXPECT_GE(b.u32Size, 1382400u);
        EXPECT_NE(a.u32gID, b.u32gID);
        ASSERT_EQ(QZ_SYS_GetMmapInfo("E_MMAP_ID_QUVANE_DATA", &a), QZ_OK);
        // 0x11000 is 64 KiB plus 0x1000, and the strict comparison asks for something beyond that.
        EXPECT_GT(a.u32Size, 0x11000u) << "the shared block, the 64 KiB after it and a rest";
        ASSERT_EQ(QZ_SYS_GetMmapInfo("E_LX_MEM", &a), QZ_OK);
        ASSERT_EQ(QZ_SYS_GetMmapInfo("E_EMAC_MEM", &b), QZ_OK);
        EXPECT_EQ(a.u32Addr, 0x3A000000u);
        EXPECT_EQ(a.u32Size, 20u << 20);
        // 0x3A000000 plus 20 MiB, or 0x1400000, is 0x3B400000, where the next area has to begin
        // without a gap.
        EXPECT_EQ(a.u32Addr + a.u32Size, b.u32Addr);
    }
    qztest::TempDevice dev(nlohmann::json::parse(R"({"memory": [
      {"name": "A", "phy": 16777216, "size": 8192},
      {"name": "B", "id": 77, "phy": 16842752, "size": 4096, "align": 65536, "mif0": false},
      {"name": "C", "phy": 16908288, "size": 4096}
    ]})"));
    SysUp up;
    QZ_SYS_MmapInfo_t a{}, b{}, c{};
    ASSERT_EQ(QZ_SYS_GetMmapInfo("A", &a), QZ_OK);
    ASSERT_EQ(QZ_SYS_GetMmapInfo("B", &b), QZ_OK);
    ASSERT_EQ(QZ_SYS_GetMmapInfo("C", &c), QZ_OK);
    EXPECT_EQ(a.u32gID, 0u) << "without an id, the entry's place in the list";
    // The explicit 77 of B does not shift the numbering: C is third in the list and gets 2.
    EXPECT_EQ(c.u32gID, 2u);
    EXPECT_EQ(a.u32Align, 4096u);
    EXPECT_EQ(a.u32IsMif0, 1u);
    EXPECT_EQ(b.u32gID, 77u);
    EXPECT_EQ(b.u32Align, 65536u);
    EXPECT_EQ(b.u32IsMif0, 0u);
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
    // Bits set in the mask are ignored. With 0xFFFF the low half does not count, so 0xCAFE5A5A
    // matches 0xCAFE0000; with mask 0 in the next search all 32 bits count and nothing is found.
    EXPECT_EQ(QZ_SYS_DmaSearch(info.u32Addr, 4096, 0xCAFE0000, 0xFFFF, static_cast<QZ_SYS_DMA_SrcDev_e>(10), &found),
              QZ_OK);
    // The result is a physical address, not the mapped one through which the word was written.
    EXPECT_EQ(found, info.u32Addr + 0x100u);
    EXPECT_EQ(QZ_SYS_DmaSearch(info.u32Addr, 4096, 0xCAFE0000, 0, static_cast<QZ_SYS_DMA_SrcDev_e>(0), &found),
              QZ_ERR_FAILED);
    qztest::capture_stdout();
    EXPECT_EQ(QZ_DEMO_SCRIPT_SYS_DmaSearch(info.u32Addr, 4096, planted, 0, static_cast<QZ_SYS_DMA_SrcDev_e>(0)), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_SYS_DmaSearch(0x1000, 4096, planted, 0, static_cast<QZ_SYS_DMA_SrcDev_e>(0)), 0u);
    // The address and the word are good here; the source device 11 is what gets refused, while 10
    // was accepted above.
    EXPECT_EQ(QZ_DEMO_SCRIPT_SYS_DmaSearch(info.u32Addr, 4096, planted, 0, static_cast<QZ_SYS_DMA_SrcDev_e>(11)), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_SYS_MifProtect(3, 0x200000, 0x201000, 1, 0, 0, 0, 0x8D000000), 0u);  // no memory there
    EXPECT_EQ(QZ_DEMO_SCRIPT_SYS_MifProtect(3, info.u32Addr, info.u32Addr + 0x1000, 1, 0, 0, 0, 0x8D000000), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_SYS_GetDeviceId(), 1u);
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("Attr_ChipID = 56008b70000\n"), std::string::npos) << out;
    // This undoes the Init made by SysUp, so the read below has no module to ask. The loop in the
    // destructor then ends at once.
    QZ_SYS_DeInit();
    qztest::capture_stdout();
    EXPECT_EQ(QZ_DEMO_SCRIPT_SYS_GetDeviceId(), 0u) << "a failed read fails";
    qztest::captured_stdout();
}

// Runs the menu with a pipe in place of standard input. The whole input is written before anything
// reads it, so it has to fit into the pipe's buffer. Closing the write end is what gives the menu
// its end of input.
std::string menu(const std::string& input) {
    int p[2];
    EXPECT_EQ(pipe(p), 0);
    EXPECT_EQ(write(p[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(p[1]);
    // The real standard input is kept in a duplicate and put back after the run.
    int saved = dup(0);
    dup2(p[0], 0);
    close(p[0]);
    // The end-of-file mark on stdin is sticky, so it is cleared before the run and again after it;
    // otherwise a later read could fail at once.
    clearerr(stdin);
    qztest::capture_stdout();
    EXPECT_EQ(DEMO_SYS_main(), 1u);
    std::string out = qztest::captured_stdout();
    dup2(saved, 0);
    close(saved);
    clearerr(stdin);
    return out;
}

TEST(SysDemo, MenuRunsUntilAnotherNumberOrTheEndOfInput) {
    qztest::TempDevice dev;
    // The first input asks twice and leaves by 0; the second asks once and leaves because the
    // input ends.
    for (auto [input, queries] : {std::pair<std::string, size_t>{"3 3 0\n", 2}, {"3\n", 1}}) {
        std::string out = menu(input);
        EXPECT_EQ(qztest::count(out, "[E_LX_MEM] MMAP info: \n    ID     = 0x"), queries) << out;
        EXPECT_NE(out.find("    Size  = 0x1400000\n"), std::string::npos);
        EXPECT_EQ(qztest::count(out, "----- End of Sys Help -----"), 1u);
    }
    // The protection test's fixed range is memory the default board has.
    std::string out = menu("4\n");
    EXPECT_EQ(out.find("Set MIF protect failed"), std::string::npos) << out;
    out = menu("5\n");
    // Both addresses lie inside E_LX_MEM, which runs from 0x3A000000 to 0x3B400000 on the default
    // device.
    EXPECT_NE(out.find("Test phyaddr at 0x3ad29000\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Test phyaddr at 0x3ad29010\n"), std::string::npos) << out;
    // There is no SysUp in this test, so any Init the menu runs left behind is undone here.
    while (QZ_SYS_DeInit() == QZ_OK) {
    }
}

}  // namespace
