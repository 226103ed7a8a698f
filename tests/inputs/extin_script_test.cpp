// The external-input console's handle tables: the slot map, the accessor other modules use.
#include <gtest/gtest.h>

#include "inputs/qz_demo_extin_script.h"
#include "qztest.h"

namespace {

constexpr QZ_HANDLE kNone = QZ_INVALID_HANDLE;

struct SlotCase {
    QZ_U32 type, index, slot;
};

TEST(ExtinSlotMap, EveryInputHasItsOwnSlotAndOthersNone) {
    const SlotCase cases[] = {
        {E_QZ_EXTIN_INPUTSOURCE_YPBPR, 0, 0}, {E_QZ_EXTIN_INPUTSOURCE_VGA, 0, 1},
        {E_QZ_EXTIN_INPUTSOURCE_HDMI, 0, 2},  {E_QZ_EXTIN_INPUTSOURCE_HDMI, 1, 3},
        {E_QZ_EXTIN_INPUTSOURCE_HDMI, 2, 4},  {E_QZ_EXTIN_INPUTSOURCE_CVBS, 0, 7},
        {E_QZ_EXTIN_INPUTSOURCE_SVIDEO, 0, 8}, {E_QZ_EXTIN_INPUTSOURCE_SCART, 0, 9},
        // No slot: a fourth HDMI port, another type's second port, a type past the list.
        {E_QZ_EXTIN_INPUTSOURCE_HDMI, 3, QZ_DEMO_EXTIN_NO_SLOT}, {E_QZ_EXTIN_INPUTSOURCE_VGA, 1, QZ_DEMO_EXTIN_NO_SLOT},
        {E_QZ_EXTIN_INPUTSOURCE_SCART, 7, QZ_DEMO_EXTIN_NO_SLOT}, {6, 0, QZ_DEMO_EXTIN_NO_SLOT},
    };
    for (const SlotCase& c : cases)
        EXPECT_EQ(QzExtinTransIdx(c.type, c.index), c.slot) << "type " << c.type << " index " << c.index;
}

TEST(ExtinGetHandleEx, TakesTheChosenTableAndWritesEvenAnEmptySlot) {
    QZ_DEMO_SCRIPT_EXTIN_VariableInit();
    _hEXTINOpen[3] = 0x1234;  // HDMI port 1
    _hEXTINDup[9] = 0x5678;   // SCART
    QZ_HANDLE h = 0;
    EXPECT_EQ(QZ_DEMO_SCRIPT_EXTIN_GetHandleEx(E_QZ_EXTIN_INPUTSOURCE_HDMI, 1, 0, &h), 1u);
    EXPECT_EQ(h, 0x1234u);
    h = 0;
    EXPECT_EQ(QZ_DEMO_SCRIPT_EXTIN_GetHandleEx(E_QZ_EXTIN_INPUTSOURCE_HDMI, 2, 0, &h), 1u) << "an empty slot";
    EXPECT_EQ(h, kNone) << "port 2 never sees port 1's handle";
    h = 0;
    EXPECT_EQ(QZ_DEMO_SCRIPT_EXTIN_GetHandleEx(E_QZ_EXTIN_INPUTSOURCE_SCART, 0, 2, &h), 1u);
    EXPECT_EQ(h, 0x5678u);
    h = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(QZ_DEMO_SCRIPT_EXTIN_GetHandleEx(E_QZ_EXTIN_INPUTSOURCE_SCART, 0, 3, &h), 1u) << "a type past 2";
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(h, kNone);
    EXPECT_NE(out.find("]auto test fail"), std::string::npos) << out;
    EXPECT_NE(out.find("hExtin == NULL, peHandleType = 3"), std::string::npos) << out;
    // No slot: nothing written, result 0.
    h = 0;
    EXPECT_EQ(QZ_DEMO_SCRIPT_EXTIN_GetHandleEx(E_QZ_EXTIN_INPUTSOURCE_VGA, 1, 0, &h), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_EXTIN_GetHandleEx(7, 0, 0, &h), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_EXTIN_GetHandleEx(E_QZ_EXTIN_INPUTSOURCE_VGA, 0, 0, nullptr), 0u);
    EXPECT_EQ(h, 0u);
    QZ_DEMO_SCRIPT_EXTIN_VariableInit();
}

}  // namespace
