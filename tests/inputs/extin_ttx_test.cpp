// The CVBS and SCART ports' teletext on the default device: the bytes the module test's
// callback printed, decoded by libzvbi, give the generator's pages, on each port's own lines.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "capture.h"
#include "inputs/qz_demo_extin_test.h"
#include "qztest.h"
#include "ttx_decode.h"

namespace {

TEST(ExtinTeletext, CvbsAndScartCarryTheBoardsPages) {
    const struct {
        const char* name;
        std::set<int> lines;  // the default board's
    } ports[] = {{"cvbs", {7, 8, 21, 320, 335}}, {"scart", {7, 22, 318}}};
    for (const auto& port : ports) {
        SCOPED_TRACE(port.name);
        qztest::TempDevice dev;
        ASSERT_EQ(QZ_ModuleTest_EXTIN_InstallEnv(0, 0), 1u);
        ASSERT_EQ(QZ_ModuleTest_EXTIN_OpenSource(port.name, 0, 0, 0, 0, 720, 576), 1u);
        qztest::capture_stdout();
        const QZ_U32 r = QZ_ModuleTest_EXTIN_TTXVBI(port.name);
        const std::string out = qztest::captured_stdout();
        QZ_ModuleTest_EXTIN_CloseSource(port.name, 0, 0);
        QZ_ModuleTest_EXTIN_UninstallEnv(0, 0);
        EXPECT_EQ(r, 1u) << out.substr(0, 2000);
        const auto printed = ttx_decode::parse_dump(out);
        ASSERT_GT(printed.size(), 50u) << "a packet every 40 ms for 5 s";
        for (const auto& p : printed) {
            ASSERT_EQ(p.bytes.size(), 42u);
            EXPECT_EQ(port.lines.count(p.line), 1u) << p.line;
        }
        ttx_decode::Pages pages(printed);
        ASSERT_TRUE(pages.ok());
        const std::string p100 = pages.text(0x100), p101 = pages.text(0x101);
        EXPECT_NE(p100.find("NEWS ............. 101"), std::string::npos) << p100;
        EXPECT_NE(p101.find("THE ANALOG CHANNEL IS SHOWN"), std::string::npos) << p101;
    }
}

}  // namespace
