// The demultiplexer environment and the console's path map.
#include <gtest/gtest.h>

#include <string>

#include "capture.h"
#include "dtv/qz_demo_dmx.h"
#include "qztest.h"

namespace {

// Checks the demultiplexer demo's environment calls and the console's path map by three kinds of
// evidence: return values, captured stdout and the library calls recorded in the device's trace.
// Tests that count library calls turn tracing on before making them, then pass the trace to a
// helper that counts matching lines, not occurrences within a line. The demo keeps its state in
// globals such as _eDmxPath and _u8DmxDemoDbgLevel, so a test sets the ones it depends on.
int count_lines(const std::vector<std::string>& lines, const std::string& what) {
    int n = 0;
    for (const auto& l : lines) n += l.find(what) != std::string::npos;
    return n;
}

TEST(DmxEnv, InstallSetsThePathOfTheIndexAndRegistersTheFilePaths) {
    qztest::TempDevice dev;
    dev.enable_trace();
    // Seeded with a known path so that the refused index 26 can be shown to leave it untouched.
    _eDmxPath = 0x101000;
    qztest::capture_stdout();
    EXPECT_EQ(3, QZ_DEMO_DMX_InstallEnv(26));
    std::string out = qztest::captured_stdout();
    EXPECT_EQ(0x101000u, _eDmxPath);  // unchanged, and only the verdict line printed
    EXPECT_EQ(0u, out.find("[AUTO_TEST][qz_demo_dmx]["));
    EXPECT_NE(std::string::npos, out.find("auto test fail\n"));
    // The first newline is also the last character, which proves that exactly one line was
    // printed.
    EXPECT_EQ(out.find('\n'), out.size() - 1);

    EXPECT_EQ(0, QZ_DEMO_DMX_InstallEnv(19));
    // The low byte of a path value is its index: 19 is 0x13, the end of 0x402013.
    EXPECT_EQ(0x402013u, _eDmxPath);
    EXPECT_EQ(16, _u8PatternDepth);
    EXPECT_EQ(0, QZ_DEMO_DMX_InstallEnv(0));  // a second install: the library answers 0 again
    EXPECT_EQ(0x101000u, _eDmxPath);
    auto trace = dev.trace_lines();
    // Both installs, index 19 and then index 0, register the two file paths, hence 2 of each. The
    // selected path 0x402013 is stored but not registered.
    EXPECT_EQ(2, count_lines(trace, "QZ_DMX_PathRegister(0x11018) = 0"));
    EXPECT_EQ(2, count_lines(trace, "QZ_DMX_PathRegister(0x22019) = 0"));
    EXPECT_EQ(0, count_lines(trace, "QZ_DMX_PathRegister(0x402013)"));
    EXPECT_EQ(0, QZ_DEMO_DMX_UninstallEnv());
    EXPECT_EQ(0, QZ_DEMO_DMX_UninstallEnv());
}

TEST(DmxEnv, OneVideoPathGetsOnlyTheFirstFilePath) {
    qztest::TempDevice dev(nlohmann::json::parse(R"({"dmx": {"file_inputs": 2, "video_paths": 1}})"));
    dev.enable_trace();
    EXPECT_EQ(1, QZ_DEMO_DMX_Init());
    auto trace = dev.trace_lines();
    EXPECT_EQ(1, count_lines(trace, "QZ_DMX_PathRegister(0x11018)"));
    EXPECT_EQ(0, count_lines(trace, "QZ_DMX_PathRegister(0x22019)"));
    EXPECT_EQ(1, QZ_DEMO_DMX_DeInit());
}

TEST(DmxEnv, DebugLevelsAndSourceSwitch) {
    qztest::TempDevice dev;
    dev.enable_trace();
    ASSERT_EQ(1, QZ_DEMO_DMX_Init());
    qztest::capture_stdout();
    // Here 1 means success and 0 refusal, the reverse of InstallEnv, which answers 0 on success.
    EXPECT_EQ(0, QZ_DEMO_DMX_SetDebug(5));
    EXPECT_EQ(1, QZ_DEMO_DMX_SetDebug(3));
    EXPECT_EQ(0, QZ_DEMO_DMX_SourceSwitch(2));
    EXPECT_EQ(1, QZ_DEMO_DMX_SourceSwitch(1));
    std::string out = qztest::captured_stdout();
    EXPECT_NE(std::string::npos, out.find("unsupport debug mode\n"));
    EXPECT_NE(std::string::npos, out.find("DBG: information\n"));
    EXPECT_NE(std::string::npos, out.find("unsupport Path mode\n"));
    EXPECT_NE(std::string::npos, out.find("DmxPath: FILEIN\n"));
    auto trace = dev.trace_lines();
    EXPECT_EQ(1, count_lines(trace, "QZ_DMX_SetDebug("));  // level 5 never reaches the library
    EXPECT_EQ(1, count_lines(trace, "QZ_DMX_PathSwitch(0x11018) = 0"));
    EXPECT_EQ(1, QZ_DEMO_DMX_DeInit());
}

TEST(DmxConsoleState, VariableInitAndPathMap) {
    QZ_DEMO_SCRIPT_DMX_VariableInit();
    QZ_DEMO_SCRIPT_DMX_VariableInit();  // twice is the same as once
    for (int i = 0; i < QZ_DEMO_DMX_FILTER_SLOTS; ++i) {
        ASSERT_EQ(QZ_INVALID_HANDLE, _hDmxFiltOpen[i]);
        ASSERT_EQ(QZ_INVALID_HANDLE, _hDmxFiltDup[i]);
        ASSERT_EQ(0u, _hDmxFiltDupCnt[i]);
    }
    EXPECT_EQ(QZ_INVALID_HANDLE, _hDmxRecOpen[1]);
    EXPECT_EQ(0x101000u, QZ_DEMO_SCRIPT_DMX_PathMapVal(0));
    EXPECT_EQ(0x11018u, QZ_DEMO_SCRIPT_DMX_PathMapVal(24));
    EXPECT_EQ(0x22019u, QZ_DEMO_SCRIPT_DMX_PathMapVal(25));
    // Index and value must stay in step: entry 25 is 0x22019, whose low byte 0x19 is 25 again.
    for (QZ_U32 i = 0; i < QZ_DEMO_DMX_PATH_COUNT; ++i) EXPECT_EQ(i, QZ_DEMO_SCRIPT_DMX_PathMapVal(i) & 0xFF);
    struct {
        QZ_U8 level;
        bool prints;
    } cases[] = {{1, true}, {0, false}};
    // The level decides only whether the error is printed; index 26 gives 0xFFFFFFFF at both
    // levels.
    for (auto c : cases) {
        _u8DmxDemoDbgLevel = c.level;
        qztest::capture_stdout();
        EXPECT_EQ(0xFFFFFFFFu, QZ_DEMO_SCRIPT_DMX_PathMapVal(26));
        std::string out = qztest::captured_stdout();
        EXPECT_EQ(c.prints, out.find("DMX[QZ DEMO ERR END]\n") != std::string::npos) << out;
        EXPECT_EQ(c.prints, !out.empty());
    }
    // The loop ends with level 0, so the global is put back to 1 to keep error printing on for
    // later tests.
    _u8DmxDemoDbgLevel = 1;
}

}  // namespace
