// The source flows from outside: demo_source shows every source in turn on the default
// device and ends with status 0, and the source commands run from a script on demo_qz, each
// passing only when its flows did.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console_run.h"
#include "qztest.h"

namespace {

using qztest::count;
using qztest::TraceCall;

// The stream the injection sources play: the default device's, else the committed DVB-C
// stream whose second programme has the same PIDs (H.264 0x335, AC-3 0x336).
void provide_stream(const qztest::TempDevice& dev) {
    const std::string path = dev.root("data/8185.ts");
    if (std::filesystem::exists(path)) return;
    std::filesystem::create_directories(dev.root("data"));
    std::filesystem::copy_file(dev.root("streams/dvbc_786000.ts"), path);
}

// The calls named `fn` (with `with` in their line), in order.
std::vector<TraceCall> named(const std::vector<TraceCall>& all, const std::string& fn, const std::string& with = "") {
    std::vector<TraceCall> v;
    for (const auto& c : all)
        if (c.fn == fn && c.line.find(with) != std::string::npos) v.push_back(c);
    return v;
}

// The index of the first call after `from` whose line holds `text`; -1 when there is none.
long find_after(const std::vector<TraceCall>& all, long from, const std::string& text) {
    for (size_t i = static_cast<size_t>(from + 1); i < all.size(); ++i)
        if (all[i].line.find(text) != std::string::npos) return static_cast<long>(i);
    return -1;
}

const char* const kPassAll = "<<<[QZ DEMO PASS]: QZ_DEMO_SCRIPT_SOURCE_All[";

TEST(DemoSource, ShowsEverySourceInTurnAndEndsWithStatusZero) {
    if (qztest::under_emulator()) GTEST_SKIP() << "runs a target program";
    qztest::TempDevice dev;
    provide_stream(dev);
    dev.enable_trace();
    auto r = qztest::run_program({"demo_source", "ignored", "arguments"}, "", dev.env(), 280000);
    ASSERT_FALSE(r.timed_out) << r.out;
    EXPECT_EQ(0, r.exit_code) << r.err;
    EXPECT_EQ(1u, count(r.out, kPassAll)) << "every source passed";
    EXPECT_EQ(0u, count(r.out, "error ret")) << r.out;
    EXPECT_EQ(1u, count(r.out, "Tuner Locked!!!")) << r.out;
    EXPECT_EQ(2u, count(r.out, "InjPlay 8185.ts")) << r.out;

    // The sources in their order: inputs 0 to 3, the analog channel, the DVB-C channel, the
    // stream through the injector, then twice through the player.
    const auto all = qztest::trace_calls(dev);
    long at = -1;
    for (const char* step : {"QZ_EXTIN_Open(0, 0)", "QZ_EXTIN_Open(1, 0)", "QZ_EXTIN_Open(2, 0)", "QZ_EXTIN_Open(3, 0)",
                             "QZ_TUNER_Tune", "83250 kHz", "786000 kHz", "QZ_INJECT_Start", "QZ_INJECT_Stop",
                             "QZ_INJPLAY_Start", "QZ_INJPLAY_Stop", "QZ_INJPLAY_Start", "QZ_INJPLAY_Stop"}) {
        long next = find_after(all, at, step);
        EXPECT_GT(next, at) << step << " missing or out of order";
        if (next > at) at = next;
    }
    EXPECT_EQ(4u, named(all, "QZ_EXTIN_Open").size());
    EXPECT_EQ(2u, named(all, "QZ_INJPLAY_Open").size());
    // The injected stream's clock comes from its PCR on 0x336 through the file input.
    EXPECT_FALSE(named(all, "QZ_SYNC_SetMode").empty());
    // Every module the run initialised is de-initialised as often.
    std::map<std::string, int> open;
    for (const auto& c : all) {
        if (c.fn == "QZ_" + c.module + "_Init") ++open[c.module];
        if (c.fn == "QZ_" + c.module + "_DeInit") --open[c.module];
    }
    for (const auto& [module, n] : open) EXPECT_EQ(0, n) << module << " left initialised";
}

TEST(SourceConsole, CommandsFromAScriptPassWhenTheirFlowsDo) {
    if (qztest::under_emulator()) GTEST_SKIP() << "runs a target program";
    qztest::TempDevice dev;
    provide_stream(dev);
    dev.enable_trace();
    const std::vector<std::string> script = {
        "// the external input, then the stream through the injector and through the player",
        "QZ_DEMO_SCRIPT_SOURCE_CommomInit",
        "QZ_DEMO_SCRIPT_SOURCE_Extin 3 0",
        "QZ_DEMO_SCRIPT_SOURCE_Inject",
        "QZ_DEMO_SCRIPT_SOURCE_CommomDeInit",
        "QZ_DEMO_SCRIPT_SOURCE_InjplayCommonInit",
        "QZ_DEMO_SCRIPT_SOURCE_InjPlay",
        "QZ_DEMO_SCRIPT_SOURCE_InjplayCommonDeInit",
    };
    const std::string path = dev.dir() + "/sources.script";
    ASSERT_TRUE(qztest::write_file(path, qztest::joined(script)));
    auto r = qztest::run_console(dev, "runscript " + path + "\n", 120000);
    ASSERT_FALSE(r.timed_out) << r.out;
    for (const char* cmd : {"CommomInit", "Extin", "Inject", "CommomDeInit", "InjplayCommonInit", "InjPlay",
                            "InjplayCommonDeInit"})
        EXPECT_EQ(1u, count(r.out, std::string("<<<[QZ DEMO PASS]: QZ_DEMO_SCRIPT_SOURCE_") + cmd + "[")) << cmd << r.out;
    EXPECT_EQ(0u, count(r.out, "[QZ DEMO ERR ]")) << r.out;
    const auto all = qztest::trace_calls(dev);
    EXPECT_EQ(1u, named(all, "QZ_AUDIO_Open", "input 4").size()) << "CVBS brings its sound";
    EXPECT_EQ(1u, named(all, "QZ_INJECT_WriteBufferComplete", "eos 1").size());

    // Without the stream file the inject command fails, and says which flow did.
    std::filesystem::remove(dev.root("data/8185.ts"));
    r = qztest::run_console(dev, "QZ_DEMO_SCRIPT_SOURCE_CommomInit\nQZ_DEMO_SCRIPT_SOURCE_Inject\n"
                                 "QZ_DEMO_SCRIPT_SOURCE_CommomDeInit\n");
    ASSERT_FALSE(r.timed_out) << r.out;
    EXPECT_EQ(1u, count(r.out, "[error]file open error ret")) << r.out;
    EXPECT_EQ(1u, count(r.out, "[QZ DEMO ERR ]: QZ_DEMO_SCRIPT_SOURCE_Inject[")) << r.out;
    EXPECT_EQ(0u, count(r.out, "<<<[QZ DEMO PASS]: QZ_DEMO_SCRIPT_SOURCE_Inject[")) << r.out;
}

}  // namespace
