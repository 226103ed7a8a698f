/*
 * Checks the QZ_SYS calls against a temporary device: the nesting of Init and DeInit, the lookup
 * of named memory areas, and the translation between physical and virtual addresses. Each test
 * makes its device first and initialises the library after it, so the library is shut down before
 * the device goes away. The Init count belongs to the process, so each test has to bring it back
 * to zero.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "qz_sys.h"
#include "qztest.h"

namespace {

// Holds one Init for a scope. Declare it after the TempDevice: locals are destroyed in reverse
// order, so DeInit runs while the device still exists.
struct SysUp {
    SysUp() {
        QZ_SYS_InitParams_t p{};
        p.u16SizeofStructure = sizeof p;
        EXPECT_EQ(QZ_SYS_Init(&p), QZ_OK);
    }
    ~SysUp() { QZ_SYS_DeInit(); }
};

QZ_SYS_MmapInfo_t info_of(const char* name, QZ_RESULT* r) {
    // The buffer is zero-filled and at most 63 characters are copied, so the name stays
    // terminated.
    char padded[64] = {};
    std::strncpy(padded, name, sizeof padded - 1);
    QZ_SYS_MmapInfo_t info{};
    *r = QZ_SYS_GetMmapInfo(padded, &info);
    return info;
}

}  // namespace

TEST(SysModel, InitNestsAndEverythingElseNeedsIt) {
    qztest::TempDevice dev;
    QZ_SYS_MmapInfo_t info{};
    QZ_VIRT va = 0;
    QZ_PHY pa = 0;
    EXPECT_EQ(QZ_SYS_GetMmapInfo("E_DFB_JPD_WRITE", &info), QZ_ERR_NOT_INITED);
    EXPECT_EQ(QZ_SYS_MmapPa2Va(0x10000000, &va), QZ_ERR_NOT_INITED);
    EXPECT_EQ(QZ_SYS_Ba2Pa(0x10000000, &pa), QZ_ERR_NOT_INITED);
    EXPECT_EQ(QZ_SYS_DeInit(), QZ_ERR_NOT_INITED);

    QZ_SYS_InitParams_t bad{};
    // A size of 8 is refused and adds nothing to the count, while a zero size and a null pointer
    // below are both accepted and counted.
    bad.u16SizeofStructure = 8;
    EXPECT_EQ(QZ_SYS_Init(&bad), QZ_ERR_INVALID_PARAMETER);
    QZ_SYS_InitParams_t zero{};  // the all-zero record some flows pass
    ASSERT_EQ(QZ_SYS_Init(&zero), QZ_OK);
    ASSERT_EQ(QZ_SYS_Init(nullptr), QZ_OK);
    EXPECT_EQ(QZ_SYS_SetDebug(QZ_DBG_CMD_SET_LEVEL, 4), QZ_OK);
    EXPECT_EQ(QZ_SYS_DeInit(), QZ_OK);
    QZ_RESULT r;
    info_of("E_DFB_JPD_WRITE", &r);
    EXPECT_EQ(r, QZ_OK) << "one Init is still counted";
    EXPECT_EQ(QZ_SYS_DeInit(), QZ_OK);
    info_of("E_DFB_JPD_WRITE", &r);
    EXPECT_EQ(r, QZ_ERR_NOT_INITED);
}

TEST(SysModel, DefaultMapHoldsTheCaptureAreas) {
    qztest::TempDevice dev;
    SysUp up;
    struct Case {
        const char* name;
        uint32_t min_size;
    } cases[] = {
        {"E_DFB_JPD_WRITE", 1382400},          // a 720 x 480 frame of 32-bit pixels
        {"E_MMAP_ID_DIP_10M_1", 10u << 20},
        {"E_SECURE_UPDATE_AREA", 1},
    };
    for (const auto& c : cases) {
        QZ_RESULT r;
        QZ_SYS_MmapInfo_t info = info_of(c.name, &r);
        ASSERT_EQ(r, QZ_OK) << c.name;
        EXPECT_GE(info.u32Size, c.min_size) << c.name;
        EXPECT_NE(info.u32Addr, 0u) << c.name;
        EXPECT_EQ(info.u32IsMif0, 1u) << c.name;
        QZ_VIRT va = 0;
        ASSERT_EQ(QZ_SYS_MmapPa2Va(info.u32Addr, &va, info.u32Size), QZ_OK) << c.name;
        ASSERT_NE(va, 0u);
        QZ_PHY back = 0;
        // The area's last byte is translated back, so the mapping is checked at its far end and
        // not just at its start.
        ASSERT_EQ(QZ_SYS_MmapVa2Pa(va + info.u32Size - 1, &back), QZ_OK);
        EXPECT_EQ(back, info.u32Addr + info.u32Size - 1);
    }
    QZ_RESULT r;
    info_of("E_NO_SUCH_AREA", &r);
    EXPECT_EQ(r, QZ_ERR_FAILED);
    EXPECT_EQ(QZ_SYS_GetMmapInfo(nullptr, nullptr), QZ_ERR_INVALID_PARAMETER);
}

TEST(SysModel, Pa2VaChecksTheWholeRange) {
    qztest::TempDevice dev(nlohmann::json::parse(R"({"memory": [
      {"name": "A", "phy": 1048576, "size": 8192},
      {"name": "B", "phy": 1056768, "size": 4096}
    ]})"));
    SysUp up;
    struct Case {
        QZ_PHY pa;
        uint32_t size;
        bool ok;
    } cases[] = {
        {1048576, 0, true},        // first byte, the two-argument form
        {1048576, 8192, true},     // the whole area
        {1048576 + 8191, 1, true}, // last byte
        {1048576 + 4096, 8192, false},  // runs past A into B: two areas are not one range
        {1048576 - 1, 0, false},
        {1056768 + 4096, 0, false},
        {0, 0, false},
    };
    // A ends at 1056768, where B begins. The fourth case starts at 1052672 and ends at 1060864,
    // which is exactly B's end, so its bytes all lie in some area and it fails for crossing the
    // border alone.
    for (const auto& c : cases) {
        QZ_VIRT va = 0;
        EXPECT_EQ(QZ_SYS_MmapPa2Va(c.pa, &va, c.size) == QZ_OK, c.ok) << c.pa << " + " << c.size;
    }
    // What one mapping writes, another reads at the same physical address.
    QZ_VIRT a = 0, b = 0;
    ASSERT_EQ(QZ_SYS_MmapPa2Va(1048576 + 100, &a), QZ_OK);
    std::memcpy(reinterpret_cast<void*>(a), "frame", 6);
    // This mapping starts 100 bytes below the first one, so the text written through `a` has to
    // appear at b + 100.
    ASSERT_EQ(QZ_SYS_MmapPa2Va(1048576, &b, 200), QZ_OK);
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 100), "frame");

    QZ_PHY pa = 0;
    EXPECT_EQ(QZ_SYS_Ba2Pa(1048576 + 64, &pa), QZ_OK);
    EXPECT_EQ(pa, 1048576u + 64);
    // The address of a local variable lies in no mapped area, so it has no physical address.
    EXPECT_EQ(QZ_SYS_MmapVa2Pa(reinterpret_cast<QZ_VIRT>(&pa), &pa), QZ_ERR_INVALID_PARAMETER);
}
