// An HDMI input shown through the console's source commands, as a user drives them: the board's
// timeline drops the signal and brings it back while the source is open, and the model's trace
// shows the window muted (red) on the loss and shown again when the signal is stable; closing
// stops the watch and tears the input and the window down. From lines on standard input and
// from a script run with runscript.
#include <cstdint>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "console_run.h"
#include "menu_driver.h"
#include "qztest.h"

namespace {

using qztest::count;
using qztest::joined;
using qztest::run_console;

// Moments of the signal timeline after the input opens, and how late a 30 ms poll may see them
// (generous: the sanitizer build and a busy machine are slower; the steps are further apart).
constexpr uint64_t kLostAt = 3000, kBackAt = 5000, kLate = 1000;
// The trace stamps a call when it returns, while the input's timeline starts inside the Open: on
// a loaded machine the steps may show up to this much before the open's stamp + their time.
constexpr uint64_t kSkew = 150;

nlohmann::json hdmi_board(const char* timeline) {
    return nlohmann::json::parse(std::string(R"({"extin": {"inputs": [
        {"type": "hdmi", "index": 0, "width": 1920, "height": 1080, "frame_rate": 60000, "hdmi_type": 1,
         "timeline": )") + timeline + "}]}}");
}

std::string drop_and_return() {
    return "[{\"at_ms\": 0, \"status\": 0}, {\"at_ms\": " + std::to_string(kLostAt) +
           ", \"status\": 1}, {\"at_ms\": " + std::to_string(kBackAt) + ", \"status\": 0}]";
}

// One call of the model's trace.
using Call = qztest::TraceCall;
using qztest::trace_calls;

// The calls of `fn` from `from` ms up to (not including) `to` ms.
std::vector<Call> between(const std::vector<Call>& v, const std::string& fn, uint64_t from, uint64_t to) {
    std::vector<Call> r;
    for (const Call& c : v)
        if (c.fn == fn && c.ms >= from && c.ms < to) r.push_back(c);
    return r;
}

const Call* first(const std::vector<Call>& v, const std::string& fn) {
    for (const Call& c : v)
        if (c.fn == fn) return &c;
    return nullptr;
}

// The source road with a pause of `secs` while the source is open.
std::string source_road(bool script, unsigned secs, const qztest::TempDevice& dev) {
    const std::string pause = script ? "Sleep:" + std::to_string(secs) : "Sleep " + std::to_string(secs);
    const std::vector<std::string> lines = {
        "QZ_ModuleTest_EXTIN_InstallEnv 0 0",
        "QZ_ModuleTest_EXTIN_OpenSource hdmi 0 0 0 0 1920 1080",
        pause,
        "QZ_ModuleTest_EXTIN_CloseSource hdmi 0 0",
        "QZ_ModuleTest_EXTIN_UninstallEnv 0 0",
    };
    if (!script) return joined(lines);
    const std::string path = dev.dir() + "/hdmi_source.script";
    EXPECT_TRUE(qztest::write_file(path, "// HDMI 1 in the main window\n" + joined(lines)));
    return "runscript " + path + "\n";
}

// Where the close's calls begin in `v`: its mute, the last one before the input's close. (By
// place in the trace, not time: the watch's last call may share the millisecond.)
size_t closing_at(const std::vector<Call>& v) {
    size_t at = v.size();
    for (size_t i = 0; i < v.size() && v[i].fn != "QZ_EXTIN_Close"; ++i)
        if (v[i].fn == "QZ_DISPLAY_EnableWindowMute") at = i;
    return at;
}

// What closing and uninstalling do, from the close on: the watch stops, the window is muted
// with its own colour back, disconnected, the input closed, the module and the display down.
void expect_torn_down(const std::vector<Call>& v) {
    std::vector<std::string> order;
    for (size_t i = closing_at(v); i < v.size(); ++i)
        if (v[i].fn != "QZ_EXTIN_GetSignalStatus") order.push_back(v[i].fn);
    const std::vector<std::string> close = {"QZ_DISPLAY_EnableWindowMute", "QZ_DISPLAY_SetWindowMuteColor",
                                            "QZ_DISPLAY_SetWindowZOrder", "QZ_DISPLAY_DisconnectWindowInput",
                                            "QZ_EXTIN_Close", "QZ_EXTIN_DeInit"};
    ASSERT_GE(order.size(), close.size());
    EXPECT_EQ(close, std::vector<std::string>(order.begin(), order.begin() + static_cast<long>(close.size())));
    EXPECT_EQ("QZ_DISPLAY_DeInit", order.back());
    // No poll of the input once it is closed.
    const Call* closed = first(v, "QZ_EXTIN_Close");
    ASSERT_NE(nullptr, closed);
    bool after = false;
    for (const Call& c : v) {
        after = after || &c == closed;
        if (after) {
            EXPECT_NE("QZ_EXTIN_GetSignalStatus", c.fn) << c.line;
        }
    }
}

// ---------------------------------------------------------------- the main road

struct Way {
    const char* name;
    bool script;
};

void PrintTo(const Way& w, std::ostream* os) { *os << w.name; }

class HdmiSource : public testing::TestWithParam<Way> {};

TEST_P(HdmiSource, MutesOnLossShowsWhenStableAndClosingTearsDown) {
    qztest::TempDevice dev(hdmi_board(drop_and_return().c_str()));
    dev.enable_trace();
    const auto r = run_console(dev, source_road(GetParam().script, 7, dev));
    ASSERT_FALSE(r.timed_out) << r.out;
    EXPECT_EQ(0, r.exit_code) << r.err;
    const std::string& out = r.out;
    EXPECT_EQ(0u, count(out, "auto test fail")) << out;
    for (const char* v : {"[QZ_DEMO_DISPLAY_InstallEnv]auto test pass", "[QZ_DEMO_EXTIN_Init]auto test pass",
                          "[QZ_DEMO_EXTIN_Open]auto test pass", "[QZ_DEMO_DISPLAY_ConnectWindowInput]auto test pass",
                          "[QZ_DEMO_EXTIN_Close]auto test pass", "[QZ_DEMO_EXTIN_DeInit]auto test pass",
                          "[QZ_DEMO_DISPLAY_UninstallEnv]auto test pass"})
        EXPECT_EQ(1u, count(out, v)) << v << "\n" << out;
    // The loss mutes in red.
    EXPECT_NE(std::string::npos, out.find("r= 0xff g=0x0 b=0x0")) << out;
    if (GetParam().script) {
        EXPECT_EQ(std::string::npos, out.find("load failed")) << out;
        EXPECT_EQ(std::string::npos, out.find("next (A(bort)/R(etry)/I(gnore))?")) << out;
    }

    const std::vector<Call> v = trace_calls(dev);
    const Call* open = first(v, "QZ_EXTIN_Open");
    const Call* close = first(v, "QZ_EXTIN_Close");
    ASSERT_NE(nullptr, open);
    ASSERT_NE(nullptr, close);
    EXPECT_NE(std::string::npos, open->line.find("QZ_EXTIN_Open(2, 0) = 0")) << open->line;
    const uint64_t t0 = open->ms;
    ASSERT_GT(close->ms, t0 + kBackAt + kLate) << "the source closed before the signal came back";
    const auto close_mutes = between(v, "QZ_DISPLAY_EnableWindowMute", t0 + kBackAt - kSkew, close->ms + 1);
    ASSERT_FALSE(close_mutes.empty()) << "the close did not mute";

    // Stable at the first poll, after the watch's 1 s pause: shown.
    const auto shown = between(v, "QZ_DISPLAY_DisableWindowMute", t0, t0 + kLostAt - kSkew);
    ASSERT_EQ(1u, shown.size());
    EXPECT_GE(shown[0].ms, t0 + 1000);
    EXPECT_EQ(0u, between(v, "QZ_DISPLAY_EnableWindowMute", t0, t0 + kLostAt - kSkew).size());
    // Lost: the red colour, then muted, soon after; never shown while lost.
    const auto muted = between(v, "QZ_DISPLAY_EnableWindowMute", t0 + kLostAt - kSkew, t0 + kBackAt - kSkew);
    const auto red = between(v, "QZ_DISPLAY_SetWindowMuteColor", t0 + kLostAt - kSkew, t0 + kBackAt - kSkew);
    ASSERT_GE(muted.size(), 1u);
    ASSERT_GE(red.size(), 1u);
    EXPECT_LT(muted[0].ms, t0 + kLostAt + kLate);
    EXPECT_LE(red[0].ms, muted[0].ms);
    EXPECT_NE(std::string::npos, muted[0].line.find("0x1) = 0")) << muted[0].line;
    EXPECT_EQ(0u, between(v, "QZ_DISPLAY_DisableWindowMute", t0 + kLostAt - kSkew, t0 + kBackAt - kSkew).size());
    // Back: shown once, soon after, and stays shown until the close mutes it.
    const auto back = between(v, "QZ_DISPLAY_DisableWindowMute", t0 + kBackAt - kSkew, close->ms);
    ASSERT_EQ(1u, back.size());
    EXPECT_LT(back[0].ms, t0 + kBackAt + kLate);
    EXPECT_EQ(1u, between(v, "QZ_DISPLAY_EnableWindowMute", t0 + kBackAt - kSkew, close->ms + 1).size())
        << "only the close mutes after the signal is back";

    expect_torn_down(v);
}

INSTANTIATE_TEST_SUITE_P(Console, HdmiSource, testing::Values(Way{"Lines", false}, Way{"Script", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- no signal at all

TEST(HdmiSourceNoSignal, IsMutedRedOnceNeverShownAndClosingTearsDown) {
    qztest::TempDevice dev(hdmi_board(R"([{"at_ms": 0, "status": 1}])"));
    dev.enable_trace();
    const char* const prompt = "QZ > ";
    qztest::MenuDriver m({qztest::console_program(dev)}, dev.env());
    ASSERT_TRUE(m.reach({prompt}));
    ASSERT_TRUE(m.step("QZ_ModuleTest_EXTIN_InstallEnv 0 0", {prompt}));
    ASSERT_TRUE(m.step("QZ_ModuleTest_EXTIN_OpenSource hdmi 0 0 0 0 1920 1080", {prompt}));
    // The close comes once the watch has muted the lost input, however late its poll ran.
    const auto muted_by_watch = [&] {
        bool opened = false;
        for (const Call& c : trace_calls(dev)) {
            opened = opened || c.fn == "QZ_EXTIN_Open";
            if (opened && c.fn == "QZ_DISPLAY_EnableWindowMute") return true;
        }
        return false;
    };
    ASSERT_TRUE(qztest::wait_until(muted_by_watch)) << m.out();
    ASSERT_TRUE(m.step("QZ_ModuleTest_EXTIN_CloseSource hdmi 0 0", {prompt}));
    EXPECT_EQ(0, m.finish("QZ_ModuleTest_EXTIN_UninstallEnv 0 0")) << m.err();
    EXPECT_EQ(0u, count(m.out(), "auto test fail")) << m.out();
    EXPECT_NE(m.out().find("r= 0xff g=0x0 b=0x0"), std::string::npos) << m.out();

    const std::vector<Call> v = trace_calls(dev);
    const Call* open = first(v, "QZ_EXTIN_Open");
    const Call* close = first(v, "QZ_EXTIN_Close");
    ASSERT_NE(nullptr, open);
    ASSERT_NE(nullptr, close);
    EXPECT_EQ(0u, between(v, "QZ_DISPLAY_DisableWindowMute", 0, UINT64_MAX).size()) << "never shown";
    const auto muted = between(v, "QZ_DISPLAY_EnableWindowMute", open->ms, close->ms + 1);
    // The watch's one red mute, then the close's.
    ASSERT_EQ(2u, muted.size());
    EXPECT_GE(muted[0].ms, open->ms + 1000);
    EXPECT_LT(muted[0].ms, open->ms + 1000 + kLate);
    expect_torn_down(v);
}

}  // namespace
