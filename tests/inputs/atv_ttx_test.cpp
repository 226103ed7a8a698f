// The analog channel's teletext: the bytes the demo's callback printed, decoded by libzvbi (an
// independent decoder), give the generator's pages; a line outside the teletext lines and a
// channel without teletext fail the test with their messages.
#include <gtest/gtest.h>
#include <libzvbi.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "inputs/qz_demo_afe.h"
#include "qztest.h"

namespace {

using nlohmann::json;

json board(const std::string& teletext, const json& lines) {
    return json{{"atv",
                 {{"vif_lock_ms", 40},
                  {"vd_lock_ms", 40},
                  {"detect_ms", 60},
                  {"audio_detect_ms", 20},
                  {"ttx_lines", lines},
                  {"channels", json::array({{{"carrier_khz", 136250}, {"video", 2}, {"audio", 0}, {"teletext", teletext}}})}}}};
}

struct Printed {
    int line = 0;
    std::vector<uint8_t> bytes;
};

// The callback's blocks: "u16LineNumber :  N" and the " [b] " bytes up to the block's end.
std::vector<Printed> parse_dump(const std::string& out) {
    std::vector<Printed> v;
    std::istringstream in(out);
    std::string l;
    while (std::getline(in, l)) {
        if (l.find("Callback Start") != std::string::npos) v.emplace_back();
        if (v.empty()) continue;
        auto p = l.find("u16LineNumber :  ");
        if (p != std::string::npos) v.back().line = std::atoi(l.c_str() + p + 17);
        for (size_t at = l.find(" ["); at != std::string::npos; at = l.find(" [", at + 1))
            v.back().bytes.push_back(static_cast<uint8_t>(std::atoi(l.c_str() + at + 2)));
    }
    return v;
}

std::string page_text(vbi_decoder* dec, int pgno) {
    vbi_page pg;
    if (!vbi_fetch_vt_page(dec, &pg, pgno, VBI_ANY_SUBNO, VBI_WST_LEVEL_1p5, 25, TRUE)) return "";
    std::vector<char> buf(4096);
    int n = vbi_print_page_region(&pg, buf.data(), static_cast<int>(buf.size()), "UTF-8", TRUE, FALSE, 0, 1, 40, 24);
    vbi_unref_page(&pg);
    return std::string(buf.data(), n > 0 ? static_cast<size_t>(n) : 0);
}

TEST(AtvTeletext, PrintedPacketsDecodeToTheGeneratorsPages) {
    qztest::TempDevice dev(board("streams/ttx_pages.t42", json::array()));
    ASSERT_EQ(QZ_ModuleTest_ATV_InstallEnv(0, 0, 1920, 1080), 1u);
    ASSERT_EQ(QZ_DEMO_ATV_BaseFlow(136250), 1u);
    testing::internal::CaptureStdout();
    EXPECT_EQ(QZ_ModuleTest_ATV_TTXVBI(), 1u);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(QZ_ModuleTest_ATV_UninstallEnv(), 1u);
    auto printed = parse_dump(out);
    ASSERT_GT(printed.size(), 20u);
    vbi_decoder* dec = vbi_decoder_new();
    ASSERT_NE(dec, nullptr);
    // The decoder keeps pages for a client that listens for them.
    int pages_seen = 0;
    vbi_event_handler_register(
        dec, VBI_EVENT_TTX_PAGE, [](vbi_event*, void* n) { ++*static_cast<int*>(n); }, &pages_seen);
    double t = 1;
    for (const auto& p : printed) {
        ASSERT_EQ(p.bytes.size(), 42u);
        EXPECT_TRUE((p.line >= 7 && p.line <= 22) || (p.line >= 320 && p.line <= 335)) << p.line;
        vbi_sliced s{};
        s.id = VBI_SLICED_TELETEXT_B;
        s.line = static_cast<unsigned>(p.line);
        std::copy(p.bytes.begin(), p.bytes.end(), s.data);
        vbi_decode(dec, &s, 1, t += 0.04);
    }
    std::string p100 = page_text(dec, 0x100), p101 = page_text(dec, 0x101);
    vbi_decoder_delete(dec);
    EXPECT_GT(pages_seen, 2);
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
        testing::internal::CaptureStdout();
        EXPECT_EQ(QZ_ModuleTest_ATV_TTXVBI(), 0u);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_NE(out.find("[QZ_ModuleTest_ATV_TTXVBI]auto test fail"), std::string::npos);
        EXPECT_EQ(QZ_ModuleTest_ATV_UninstallEnv(), 1u);
    }
}

}  // namespace
