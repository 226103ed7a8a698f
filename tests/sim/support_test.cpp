/*
 * Checks the helpers the simulator tests rely on: a temporary device folder, a runner for child
 * programs, capture of standard output and the reading of fixtures. Most checks provoke a failure
 * on purpose and then look at how it is reported, by status, message or log text. The capture
 * cases fail by design, so they are disabled and run in a second process of this same binary,
 * whose output is then searched. Files made for a check live in the temporary device's folder.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "capture.h"
#include "qzsim/qzsim.h"
#include "qztest.h"

namespace fs = std::filesystem;

TEST(SimTempDevice, CopiesTheDefaultPatchesTheBoardAndCleansUp) {
    std::string dir;
    const char* before = getenv("QZ_SIM");
    // Copied before the device exists, since changing the environment can invalidate the pointer
    // from getenv. An unset variable becomes "", so unset and empty compare equal at the end.
    const std::string before_s = before ? before : "";
    {
        qztest::TempDevice dev(nlohmann::json::parse(R"({"memory": [{"name": "ONLY", "phy": 4096, "size": 4096}]})"));
        dir = dev.dir();
        EXPECT_EQ(getenv("QZ_SIM"), dir);
        EXPECT_TRUE(fs::is_directory(dir + "/root"));
        EXPECT_TRUE(fs::is_directory(dir + "/state"));
        EXPECT_TRUE(fs::is_empty(dir + "/state"));
        std::string err;
        ASSERT_TRUE(qzsim::board_load(&err)) << err;
        // The patch's one-entry array is the whole list: arrays are replaced, not merged with the
        // default areas.
        ASSERT_EQ(qzsim::board()["memory"].size(), 1u);
        EXPECT_EQ(qzsim::board()["memory"][0]["name"], "ONLY");
        // Sections the patch did not name keep their defaults.
        for (auto it = qzsim::board_defaults().begin(); it != qzsim::board_defaults().end(); ++it)
            EXPECT_TRUE(qzsim::board().contains(it.key())) << it.key();
    }
    // The device went out of scope at the brace above, which is why its path was kept in a string
    // outside.
    EXPECT_FALSE(fs::exists(dir));
    const char* after = getenv("QZ_SIM");
    EXPECT_EQ(after ? std::string(after) : std::string(), before_s);
}

TEST(SimRunProgram, CapturesOutputStatusAndTimesOut) {
    // The shell prints the two input lines swapped, so the output proves that both were read; the
    // variable goes to stderr to show the streams are kept apart.
    auto r = qztest::run_program({"/bin/sh", "-c", "read a; read b; echo \"$b $a\"; echo \"$QZ_X\" >&2; exit 3"},
                                 "one\ntwo\n", {{"QZ_X", "seen"}});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.out, "two one\n");
    EXPECT_EQ(r.err, "seen\n");

    auto t0 = qzsim::now_ms();
    r = qztest::run_program({"/bin/sh", "-c", "sleep 30"}, "", {}, 300);
    EXPECT_TRUE(r.timed_out);
    // The bound is loose for slow machines, yet far below the 30 seconds the sleep would take.
    EXPECT_LT(qzsim::now_ms() - t0, 5000u);

    // A program that never reads a large input does not hang the runner.
    r = qztest::run_program({"/bin/sh", "-c", "exit 0"}, std::string(1 << 20, 'x'));
    EXPECT_TRUE(r.exited_ok());

    r = qztest::run_program({"no_such_program_here"});
    // No real exit status can be -1, as those run from 0 to 255.
    EXPECT_EQ(r.exit_code, -1);
    EXPECT_NE(r.err.find("no program named"), std::string::npos);
}

// Run only by CaptureReachesTheLog, in a child run of this binary: a failure inside a capture,
// a capture left open by a fatal assertion, and a test after it that captures again.
TEST(DISABLED_CaptureCases, FailsWhileCapturing) {
    qztest::capture_stdout();
    std::printf("flow line one\n");
    // EXPECT does not return, so this report lands between two captured lines, and the comparison
    // below shows it stayed out.
    EXPECT_EQ(1, 2) << "the failure's own text";
    std::printf("flow line two\n");
    EXPECT_EQ(qztest::captured_stdout(), "flow line one\nflow line two\n") << "the report stays out of the text";
}
TEST(DISABLED_CaptureCases, LeavesACaptureOpen) {
    qztest::capture_stdout();
    std::printf("left open\n");
    ASSERT_TRUE(false) << "returns with the capture open";
}
TEST(DISABLED_CaptureCases, CapturesAfterwards) {
    // Relies on running after the case above, in order of declaration: its open capture must have
    // been ended by now.
    qztest::capture_stdout();
    std::printf("fresh\n");
    EXPECT_EQ(qztest::captured_stdout(), "fresh\n");
}

TEST(SimCapture, FailuresAndCapturedTextReachTheLog) {
    if (qztest::under_emulator()) GTEST_SKIP() << "runs this binary again as a program";
    const std::string self = fs::read_symlink("/proc/self/exe");
    // The filter also keeps the child from running this test again, which would start children
    // without end.
    auto r = qztest::run_program({self, "--gtest_also_run_disabled_tests", "--gtest_filter=DISABLED_CaptureCases.*"});
    EXPECT_EQ(r.exit_code, 1) << r.out;
    // Each report in its place, then what the flow printed, replayed.
    const size_t report = r.out.find("the failure's own text");
    const size_t replay = r.out.find("--- standard output captured while the test failed:\nflow line one\nflow line two\n");
    ASSERT_NE(report, std::string::npos) << r.out;
    ASSERT_NE(replay, std::string::npos) << r.out;
    EXPECT_LT(report, replay);
    EXPECT_NE(r.out.find("returns with the capture open"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("captured while the test failed:\nleft open\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[       OK ] DISABLED_CaptureCases.CapturesAfterwards"), std::string::npos) << r.out;
    // GoogleTest's own complaint when a capture starts while another is open.
    EXPECT_EQ(r.out.find("Only one stdout capturer"), std::string::npos) << r.out;
}

// A fixture that is not there, is empty or is no JSON fails by its name; one that is there reads.
TEST(SimSupport, FixturesThatCannotBeReadFailByName) {
    qztest::TempDevice dev;
    const std::string missing = dev.dir() + "/no_such.json", empty = dev.dir() + "/empty.json",
                      broken = dev.dir() + "/broken.json", good = dev.dir() + "/good.json";
    ASSERT_TRUE(qztest::write_file(empty, ""));
    ASSERT_TRUE(qztest::write_file(broken, "{\"a\": "));
    ASSERT_TRUE(qztest::write_file(good, "{\"a\": 1}"));
    nlohmann::json doc;
    std::string text;
    auto r = qztest::read_fixture(missing, &text);
    EXPECT_FALSE(r);
    EXPECT_NE(std::string(r.message()).find("cannot read the fixture " + missing), std::string::npos) << r.message();
    r = qztest::read_fixture(empty, &doc);
    EXPECT_FALSE(r);
    EXPECT_NE(std::string(r.message()).find(empty + " (it is empty)"), std::string::npos) << r.message();
    r = qztest::read_fixture(broken, &doc);
    EXPECT_FALSE(r);
    EXPECT_NE(std::string(r.message()).find(broken + " is no JSON"), std::string::npos) << r.message();
    // Neither failed read left a partial value behind.
    EXPECT_TRUE(doc.is_null());
    ASSERT_TRUE(qztest::read_fixture(good, &doc));
    EXPECT_EQ(1, doc["a"].get<int>());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(qztest::read_fixture(good, &bytes));
    // The raw text {"a": 1} is 8 characters, so the byte overload does not parse.
    EXPECT_EQ(8u, bytes.size());
}
