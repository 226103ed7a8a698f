// One table over the five board consoles built on the shared handle-table family: the slot
// refusal, get twice and close twice, a handle type outside the tables, and a close whose
// counter is already 0.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "board/qz_demo_flash.h"
#include "board/qz_demo_iic.h"
#include "board/qz_demo_pm.h"
#include "board/qz_demo_pwm.h"
#include "board/qz_demo_smc.h"
#include "capture.h"
#include "console_run.h"
#include "qztest.h"

namespace {

using HT = QZ_DEMO_SCRIPT_HandleType_e;

struct Family {
    const char* name;
    const char* tag;     // the bare tag of the error block and the verdict line
    const char* close_call;  // the API close as traced
    QZ_U32 bad_slot, slot;
    std::function<void()> setup;  // variable init, module init, open into `slot`
    std::function<QZ_U32(QZ_U32)> get;
    std::function<QZ_U32(QZ_U32, HT)> close;
    QZ_HANDLE* open_tab;
    QZ_HANDLE* get_tab;
    QZ_U32* get_cnt;
    std::function<void()> teardown;
};

size_t calls(const qztest::TempDevice& dev, const std::string& text) {
    size_t n = 0;
    for (const std::string& l : dev.trace_lines()) n += l.find(text) != std::string::npos;
    return n;
}

std::string captured(const std::function<void()>& fn) {
    qztest::capture_stdout();
    fn();
    return qztest::captured_stdout();
}

const HT kGet = E_QZ_DEMO_SCRIPT_HANDLE_GET;

std::vector<Family> families() {
    return {
        {"PM", "qz_demo_pm", "QZ_PM_Close(", 5, 2,
         [] {
             QZ_DEMO_SCRIPT_PM_VariableInit();
             ASSERT_EQ(QZ_DEMO_SCRIPT_PM_Init(E_QZ_PM_CLASS_1, 70), 1u);
             ASSERT_EQ(QZ_DEMO_SCRIPT_PM_Open(E_QZ_PM_CLASS_2), 1u);
         },
         [](QZ_U32 i) { return QZ_DEMO_SCRIPT_PM_GetHandle(static_cast<QZ_PM_ModuleClass_e>(i)); },
         [](QZ_U32 i, HT t) { return QZ_DEMO_SCRIPT_PM_Close(static_cast<QZ_PM_ModuleClass_e>(i), t); }, _hPMOpen,
         _hPMGet, _u32PMGetCnt,
         [] {
             while (QZ_PM_DeInit() == QZ_OK) {
             }
         }},
        {"PWM", "qz_demo_pwm", "QZ_PWM_Close(", 9, 8,
         [] {
             QZ_DEMO_SCRIPT_PWM_VariableInit();
             ASSERT_EQ(QZ_DEMO_SCRIPT_PWM_Init(), 1u);
             ASSERT_EQ(QZ_DEMO_SCRIPT_PWM_Open(8, 0), 1u);
         },
         [](QZ_U32 i) { return QZ_DEMO_SCRIPT_PWM_GetHandle(i); },
         [](QZ_U32 i, HT t) { return QZ_DEMO_SCRIPT_PWM_Close(i, t); }, _hPWMOpen, _hPWMGet, _u32PWMGetCnt,
         [] {
             while (QZ_PWM_DeInit() == QZ_OK) {
             }
         }},
        {"SMC", "QZ_DEMO_SMC", "QZ_SMC_Close(", 2, 1,
         [] {
             QZ_DEMO_SCRIPT_SMC_VariableInit();
             ASSERT_EQ(QZ_DEMO_SCRIPT_SMC_Init(E_QZ_SMC_VCC_AUTO), 1u);
             ASSERT_EQ(QZ_DEMO_SCRIPT_SMC_Open(1, 1, E_QZ_SMC_CLOCK_1, 372, E_QZ_SMC_DETECT_HIGH), 1u);
         },
         [](QZ_U32 i) { return QZ_DEMO_SCRIPT_SMC_GetHandle(i); },
         [](QZ_U32 i, HT t) { return QZ_DEMO_SCRIPT_SMC_Close(i, t); }, _hSMCOpen, _hSMCGet, _u32SMCGetCnt,
         [] {
             while (QZ_SMC_DeInit() == QZ_OK) {
             }
         }},
        {"IIC", "qz_demo_iic", "QZ_IIC_Close(", 143, 142,
         [] {
             QZ_DEMO_SCRIPT_IIC_VariableInit();
             ASSERT_EQ(QZ_DEMO_SCRIPT_IIC_Init(), 1u);
             ASSERT_EQ(QZ_DEMO_SCRIPT_IIC_Open(142, 0), 1u);
         },
         [](QZ_U32 i) { return QZ_DEMO_SCRIPT_IIC_GetHandle(i); },
         [](QZ_U32 i, HT t) { return QZ_DEMO_SCRIPT_IIC_Close(i, t); }, _hIICOpen, _hIICGet, _u32IICGetCnt,
         [] {
             while (QZ_IIC_DeInit() == QZ_OK) {
             }
         }},
        {"FLASH", "qz_demo_flash", "QZ_FLASH_Close(", 3, 2,
         [] {
             QZ_DEMO_SCRIPT_FLASH_VariableInit();
             ASSERT_EQ(QZ_DEMO_SCRIPT_FLASH_Init(), 1u);
             ASSERT_EQ(QZ_DEMO_SCRIPT_FLASH_Open(E_QZ_FLASH_TYPE_EMMC), 1u);
         },
         [](QZ_U32 i) { return QZ_DEMO_SCRIPT_FLASH_GetHandle(static_cast<QZ_FLASH_Type_e>(i)); },
         [](QZ_U32 i, HT t) { return QZ_DEMO_SCRIPT_FLASH_Close(static_cast<QZ_FLASH_Type_e>(i), t); }, _hFLASHOpen,
         _hFLASHGet, _u32FLASHGetCnt,
         [] {
             while (QZ_FLASH_DeInit() == QZ_OK) {
             }
         }},
    };
}

TEST(BoardFamily, TheSameRulesOverEveryTable) {
    for (const Family& f : families()) {
        SCOPED_TRACE(f.name);
        qztest::TempDevice dev;
        dev.enable_trace();
        f.setup();
        const std::string bare = std::string(f.tag) + "[QZ DEMO ERR END]";

        // A slot past the tables is refused before any table or API is touched.
        std::string out = captured([&] {
            EXPECT_EQ(f.get(f.bad_slot), 0u);
            EXPECT_EQ(f.close(f.bad_slot, E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 0u);
        });
        EXPECT_EQ(qztest::count(out, bare), 2u) << out;

        // Get twice: one reference, counted twice; the first close only counts down.
        ASSERT_EQ(f.get(f.slot), 1u);
        ASSERT_EQ(f.get(f.slot), 1u);
        EXPECT_EQ(f.get_cnt[f.slot], 2u);
        size_t closes = calls(dev, f.close_call);
        EXPECT_EQ(f.close(f.slot, kGet), 1u);
        EXPECT_EQ(calls(dev, f.close_call), closes);
        EXPECT_EQ(f.close(f.slot, kGet), 1u);
        EXPECT_EQ(calls(dev, f.close_call), closes + 1);
        EXPECT_EQ(f.get_tab[f.slot], QZ_INVALID_HANDLE);

        // A type outside the tables: the fail verdict, then the close of no handle fails.
        out = captured([&] { EXPECT_EQ(f.close(f.slot, static_cast<HT>(3)), 0u); });
        EXPECT_NE(out.find(std::string("[AUTO_TEST][") + f.tag + "]"), std::string::npos) << out;
        EXPECT_NE(out.find("auto test fail"), std::string::npos) << out;

        // A handle in the slot that the console never counted: refused, the counter stays 0.
        f.get_tab[f.slot] = f.open_tab[f.slot];
        closes = calls(dev, f.close_call);
        EXPECT_EQ(f.close(f.slot, kGet), 0u);
        EXPECT_EQ(f.get_cnt[f.slot], 0u) << "no wrap";
        EXPECT_EQ(calls(dev, f.close_call), closes);
        f.get_tab[f.slot] = QZ_INVALID_HANDLE;

        EXPECT_EQ(f.close(f.slot, E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 1u);
        f.teardown();
    }
}

}  // namespace
