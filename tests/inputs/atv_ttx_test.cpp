// The analog channel's teletext: the bytes the demo's callback printed, decoded by libzvbi (an
// independent decoder), give the generator's pages; a line outside the teletext lines and a
// channel without teletext fail the test with their messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture.h"
#include "inputs/qz_demo_afe.h"
#include "qztest.h"
#include "ttx_decode.h"

namespace {

using nlohmann::json;

// `lines` sets the lines the packets are put on. An empty array does not mean no lines: the first
// test passes one and still expects packets on valid lines.
json board(const std::string& teletext, const json& lines) {
    return json{{"atv",
                 {{"vif_lock_ms", 40},
                  {"vd_lock_ms", 40},
                  {"detect_ms", 60},
                  {"audio_detect_ms", 20},
                  {"ttx_lines", lines},
                  {"channels", json::array({{{"carrier_khz", 136250}, {"video", 2}, {"audio", 0}, {"teletext", teletext}}})}}}};
}

TEST(AtvTeletext, PrintedPacketsDecodeToTheGeneratorsPages) {
    qztest::TempDevice dev(board("streams/ttx_pages.t42", json::array()));
    ASSERT_EQ(QZ_ModuleTest_ATV_InstallEnv(0, 0, 1920, 1080), 1u);
    ASSERT_EQ(QZ_DEMO_ATV_BaseFlow(136250), 1u);
    // Capturing starts after the install and the tuning, so the dump to be parsed holds just what
    // the teletext step printed.
    qztest::capture_stdout();
    EXPECT_EQ(QZ_ModuleTest_ATV_TTXVBI(), 1u);
    std::string out = qztest::captured_stdout();
    // Taken down before the checks, since a failing ASSERT leaves the test at once and would skip
    // it.
    EXPECT_EQ(QZ_ModuleTest_ATV_UninstallEnv(), 1u);
    auto printed = ttx_decode::parse_dump(out);
    // Without a minimum count, an empty dump would pass the loop below unchecked.
    ASSERT_GT(printed.size(), 20u);
    for (const auto& p : printed) {
        ASSERT_EQ(p.bytes.size(), 42u);
        // The second range is the first one moved by 313 lines, to the other field: 7 becomes 320
        // and 22 becomes 335.
        EXPECT_TRUE((p.line >= 7 && p.line <= 22) || (p.line >= 320 && p.line <= 335)) << p.line;
    }
    ttx_decode::Pages pages(printed);
    ASSERT_TRUE(pages.ok());
    // Page numbers are written in hexadecimal digits, so page 100 is 0x100, not decimal 100.
    std::string p100 = pages.text(0x100), p101 = pages.text(0x101);
    EXPECT_GT(pages.seen(), 2);
    EXPECT_NE(p100.find("INDEX"), std::string::npos) << p100;
    EXPECT_NE(p100.find("NEWS ............. 101"), std::string::npos) << p100;
    EXPECT_NE(p100.find("WEATHER .......... 102"), std::string::npos) << p100;
    EXPECT_NE(p101.find("THE ANALOG CHANNEL IS SHOWN"), std::string::npos) << p101;
}

TEST(AtvTeletext, ABadLineOrNoDataFailsWithItsMessage) {
    struct Case {
        const char* name;
        std::string teletext;
        json lines;
        const char* says;
    };
    const Case cases[] = {{"line 23 among good ones", "streams/ttx_pages.t42", json::array({7, 23, 320}), "data ERROR! "},
                          {"no teletext", "", json::array(), " no callback data! "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qztest::TempDevice dev(board(c.teletext, c.lines));
        ASSERT_EQ(QZ_ModuleTest_ATV_InstallEnv(0, 0, 1920, 1080), 1u);
        ASSERT_EQ(QZ_DEMO_ATV_BaseFlow(136250), 1u);
        qztest::capture_stdout();
        // The checks from here on are EXPECTs, so a mismatch still reaches the uninstall and the
        // next case starts with the environment down.
        EXPECT_EQ(QZ_ModuleTest_ATV_TTXVBI(), 0u);
        std::string out = qztest::captured_stdout();
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_NE(out.find("[QZ_ModuleTest_ATV_TTXVBI]auto test fail"), std::string::npos);
        EXPECT_EQ(QZ_ModuleTest_ATV_UninstallEnv(), 1u);
    }
}

}  // namespace
