// The 3D environments and the automatic test over inputs whose signal statuses the board
// hands out one per read: the watch thread's third differing poll, and the automatic test's
// signal wait.
#include <gtest/gtest.h>

#include <string>

#include "capture.h"
#include "qz_extin.h"
#include "qzsim/qzsim.h"
#include "qztest.h"
#include "v3d_support.h"

namespace {

using nlohmann::json;

// A board whose VGA input reads the statuses of `cycle` in turn (or shows `status` throughout).
json vga_board(const json& cycle, uint32_t status = 0) {
    // The timeline has a single entry at 0 ms, so the status never changes with time. A change
    // between reads can come only from the cycle.
    return json{{"extin",
                 {{"inputs", json::array({{{"type", "vga"},
                                           {"index", 0},
                                           {"read_cycle", cycle},
                                           {"timeline", json::array({{{"at_ms", 0}, {"status", status}}})}},
                                          {{"type", "hdmi"}, {"index", 0}}})}}}};
}

// Compares whole names, so a function whose name merely begins with fn is not counted.
size_t count_fn(const std::vector<v3dtest::Call>& calls, const std::string& fn) {
    size_t n = 0;
    for (const auto& c : calls) n += c.fn == fn;
    return n;
}

// Waits (up to 10 s) for the trace to show `fn`; the calls up to and including it.
std::vector<v3dtest::Call> until(const qztest::TempDevice& dev, const std::string& fn) {
    // The watch acts on its own thread, so the trace is read again every 20 ms until the call
    // turns up or the time is over.
    const uint64_t end = qzsim::now_ms() + 10000;
    while (qzsim::now_ms() < end) {
        auto calls = qztest::trace_calls(dev);
        // The copy ends with the first match. Polls that the watch makes between its action and
        // this reading are cut off, which is what makes exact poll counts possible.
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].fn == fn) return std::vector<v3dtest::Call>(calls.begin(), calls.begin() + static_cast<long>(i) + 1);
        qzsim::sleep_ms(20);
    }
    // An empty list means that the time ran out, so callers must check for it before counting.
    return {};
}

// The differing polls need not follow one another. With 0 1 0 1 0 the zeros are polls 1, 3 and 5,
// so the watch acts on the fifth: the ones in between neither count nor start the count again.
TEST(V3dWatch, ActsOnTheThirdPollThatDiffers) {
    struct Case {
        const char* name;
        json cycle;
        const char* action;
        size_t polls;
    } cases[] = {{"signal from the start", json::array({0}), "QZ_DISPLAY_DisableWindowMute", 3},
                 {"0 1 0 1 0", json::array({0, 1, 0, 1, 0}), "QZ_DISPLAY_DisableWindowMute", 5},
                 {"unstable", json::array({2}), "QZ_DISPLAY_EnableWindowMute", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a board of its own, so its cycle starts from the first status and its
        // trace holds no calls of the case before.
        qztest::TempDevice dev(vga_board(c.cycle));
        v3dtest::reset();
        dev.enable_trace();
        qztest::capture_stdout();
        ASSERT_EQ(QZ_ModuleTest_V3D_InstallEnv(1, nullptr, nullptr, nullptr, nullptr, 0x1FFF, 0x1FFF, 0x1FFF), 1u);
        EXPECT_EQ(eV3dTestCase, 1u);
        auto calls = until(dev, c.action);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(count_fn(calls, "QZ_EXTIN_GetSignalStatus"), c.polls);
        // The action itself is the one call expected. An earlier mute or unmute, in either
        // direction, would make the sum 2.
        EXPECT_EQ(count_fn(calls, "QZ_DISPLAY_EnableWindowMute") + count_fn(calls, "QZ_DISPLAY_DisableWindowMute"), 1u);
        QZ_ModuleTest_V3D_UninstallEnv();
        qztest::captured_stdout();
        EXPECT_EQ(eV3dTestCase, 0u);
        v3dtest::reset();
    }
}

// The second installation is made without taking the first one down, and there is a single
// uninstall at the end. Both watches must have stopped by then.
TEST(V3dWatch, ASecondInstallEndsTheFirstWatch) {
    qztest::TempDevice dev(vga_board(json::array()));
    v3dtest::reset();
    dev.enable_trace();
    qztest::capture_stdout();
    ASSERT_EQ(QZ_ModuleTest_V3D_InstallEnv(1, nullptr, nullptr, nullptr, nullptr, 0, 0, 0), 1u);
    ASSERT_EQ(QZ_ModuleTest_V3D_InstallEnv(2, nullptr, nullptr, nullptr, nullptr, 0, 0, 0), 1u);
    QZ_ModuleTest_V3D_UninstallEnv();
    // Counted after the uninstall has returned, so any further poll must come from a watch that is
    // still running.
    const size_t polls = count_fn(qztest::trace_calls(dev), "QZ_EXTIN_GetSignalStatus");
    qzsim::sleep_ms(300);  // ten polls' time: a watch left running would show
    EXPECT_EQ(count_fn(qztest::trace_calls(dev), "QZ_EXTIN_GetSignalStatus"), polls);
    qztest::captured_stdout();
    v3dtest::reset();
}

TEST(V3dEnv, BareDisplayAndNothingInstalledTouchNeitherVideoNorInputs) {
    qztest::TempDevice dev;
    v3dtest::reset();
    dev.enable_trace();
    qztest::capture_stdout();
    ASSERT_EQ(QZ_ModuleTest_V3D_InstallEnv(9, nullptr, nullptr, nullptr, nullptr, 0, 0, 0), 1u);
    EXPECT_EQ(eV3dTestCase, 9u);
    QZ_ModuleTest_V3D_UninstallEnv();
    EXPECT_EQ(eV3dTestCase, 0u);
    // With nothing installed, uninstalling again reports 0 and prints the failure marker searched
    // for below, and the case number stays 0.
    EXPECT_EQ(QZ_ModuleTest_V3D_UninstallEnv(), 0u) << "no unit to close";
    const std::string out = qztest::captured_stdout();
    EXPECT_EQ(eV3dTestCase, 0u);
    for (const auto& c : qztest::trace_calls(dev)) {
        EXPECT_NE(c.module, "VIDEO") << c.line;
        EXPECT_NE(c.module, "EXTIN") << c.line;
    }
    EXPECT_NE(out.find("[AUTO_TEST][qz_demo_v3d]"), std::string::npos) << out;
    v3dtest::reset();
}

struct AutoCase {
    const char* name;
    json cycle;
    uint32_t status;
    int result;
    size_t polls;     // the signal wait's reads
    size_t passes;    // the 3D steps' pass verdicts
    bool unmuted;     // the unmute path after the wait
};

// The wait ends on the fifth read that shows a signal, in a row or not. With 1 1 0 1 0 0 0 0 0 the
// zeros are reads 3, 5, 6, 7 and 8, so it ends after 8 reads. Status 2 also counts as a signal but
// skips the unmute path. With status 1 throughout, the wait gives up after 101 reads and none of
// the 3D steps run.
TEST(V3dAutoTest, SignalWaitAndSteps) {
    const AutoCase cases[] = {
        {"stable VGA", json::array(), 0, 1, 5, 43, true},
        {"no signal", json::array(), 1, 0, 101, 0, false},
        {"1 1 0 1 0 0 0 0 0", json::array({1, 1, 0, 1, 0, 0, 0, 0, 0}), 0, 1, 8, 43, true},
        {"unstable", json::array(), 2, 1, 5, 43, false},
    };
    for (const AutoCase& c : cases) {
        SCOPED_TRACE(c.name);
        qztest::TempDevice dev(vga_board(c.cycle, c.status));
        v3dtest::reset();
        dev.enable_trace();
        qztest::capture_stdout();
        const int r = Auto_Test_V3d_main();
        const std::string out = qztest::captured_stdout();
        EXPECT_EQ(r, c.result) << out;
        const auto calls = qztest::trace_calls(dev);
        EXPECT_EQ(count_fn(calls, "QZ_EXTIN_GetSignalStatus"), c.polls);
        EXPECT_EQ(qztest::count(out, "[QZ_DEMO_AutoTest_V3d]auto test pass"), c.passes) << out;
        // Failure is reported once for the whole run, not once for each step that was left out.
        EXPECT_EQ(qztest::count(out, "[QZ_DEMO_AutoTest_V3d]auto test fail"), c.result ? 0u : 1u) << out;
        if (!c.result) {
            EXPECT_NE(out.find("No signal"), std::string::npos);
        }
        // The wait's own rectangles mark the unmute path.
        bool full = false;
        // The window can be given other rectangles during the run, so only the full 1920 by 1080
        // one is taken as the sign of the unmute path.
        for (const auto& k : calls)
            if (k.fn == "QZ_DISPLAY_UpdateWindowOutputRect" && k.line.find("{0, 0, 1920, 1080}") != std::string::npos)
                full = true;
        EXPECT_EQ(full, c.unmuted);
        v3dtest::reset();
    }
}

}  // namespace
