// Every program checks its device before it starts: a refused board.json or a QZ_SIM that names
// no folder ends it at once with the reason and a non-zero status, instead of running on a
// device the user did not describe.
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qztest.h"

namespace {

struct Program {
    const char* name;
    std::vector<std::string> args;
};

// Each of them would run (or wait for ever) on a sound device.
const Program kPrograms[] = {
    {"demo_qz", {}},                       // plain mode through a link: "help help" from standard input
    {"demo_setdbglv", {}},                 // reads its console lines
    {"tee_selftest", {"-m", "sha1"}},
    {"secstore_agent", {}},                // polls for ever
    {"demo_autotest", {}},                 // every module's auto test
    {"demo_display2", {}},                 // the display console on standard input
    {"demo_dtv", {"1"}},                   // plays at power-on
    {"demo_source", {}},                   // every source in turn
    {"qz_demo_bootvideo", {}},             // plays the boot video
};

// The boot-video player ends with 0 on a device it cannot use (1 says that a video played to
// its end), and still tells the starting system that it is done where the device has its folder.
bool is_bootvideo(const Program& p) { return std::string(p.name) == "qz_demo_bootvideo"; }
const char kFinished[] = "props/zorva.videoadvert.finished";

qztest::ProgramResult run(const qztest::TempDevice& dev, const Program& p,
                          const std::map<std::string, std::string>& env) {
    std::string exe = qztest::program_path(p.name);
    EXPECT_FALSE(exe.empty()) << p.name;
    if (std::string(p.name) == "demo_qz") {
        // A name without "demo_qz" reads lines rather than keys.
        const std::string link = dev.dir() + "/qzcon";
        std::filesystem::remove(link);
        std::filesystem::create_symlink(exe, link);
        exe = link;
    }
    std::vector<std::string> args = {exe};
    args.insert(args.end(), p.args.begin(), p.args.end());
    return qztest::run_program(args, "help help\n", env, 5000);
}

TEST(DeviceStart, ARefusedBoardEndsEveryProgramAtStart) {
    const struct {
        const char* what;
        const char* board;
        const char* message;
    } boards[] = {
        {"unknown key", R"({"tuner": {"no_such_key": 1}})", "\"/tuner/no_such_key\": unknown key"},
        {"wrong type", R"({"tuner": {"lock_delay_ms": "soon"}})", "\"/tuner/lock_delay_ms\": expected an integer"},
        {"invalid JSON", "{\"tuner\": {,}}", "invalid JSON at line 1"},
        {"empty file", "", "invalid JSON"},
        {"out of range", R"({"flash": {"emmc": {"size": -1}}})", "\"/flash/emmc/size\": -1 is out of range"},
        {"under its minimum", R"({"cec": {"rx_fifo_size": 0}})", "\"/cec/rx_fifo_size\": 0 is out of range (1 to 255)"},
        {"bad array element", R"({"cec": {"inject": [1]}})", "\"/cec/inject/0\": expected an object"},
    };
    for (const auto& b : boards) {
        qztest::TempDevice dev;
        dev.write_board_text(b.board);
        for (const Program& p : kPrograms) {
            SCOPED_TRACE(std::string(b.what) + " / " + p.name);
            qztest::ProgramResult r = run(dev, p, dev.env());
            EXPECT_FALSE(r.timed_out) << "the program ran on";
            EXPECT_EQ(r.exit_code, is_bootvideo(p) ? 0 : 1) << r.out << r.err;
            if (is_bootvideo(p)) {
                EXPECT_EQ(qztest::read_file(dev.state(kFinished)), "1");
            }
            EXPECT_NE(r.err.find(std::string(p.name) + ": board.json: "), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(b.message), std::string::npos) << r.err;
            EXPECT_EQ(r.out.find("help Usage:"), std::string::npos) << "a command ran";
        }
    }
}

// A board.json that is no readable file is refused as a bad one: a FIFO does not hold the
// start, a huge file is not read.
TEST(DeviceStart, ABoardFileThatIsNoFileEndsEveryProgramAtStart) {
    const struct {
        const char* what;
        qztest::Unreadable kind;
        const char* message;
    } kinds[] = {
        {"FIFO", qztest::Unreadable::fifo, "is a FIFO, not a regular file"},
        {"folder", qztest::Unreadable::folder, "is a folder, not a regular file"},
        {"huge", qztest::Unreadable::huge, "holds 21474836480 bytes, more than the 16777216 it may"},
    };
    for (const auto& k : kinds) {
        qztest::TempDevice dev;
        const std::string board = dev.board_file();
        std::filesystem::remove(board);
        ASSERT_TRUE(qztest::make_unreadable(board, k.kind));
        for (const Program& p : kPrograms) {
            SCOPED_TRACE(std::string(k.what) + " / " + p.name);
            qztest::ProgramResult r = run(dev, p, dev.env());
            EXPECT_FALSE(r.timed_out) << "the program ran on, or hung";
            EXPECT_EQ(r.exit_code, is_bootvideo(p) ? 0 : 1) << r.out << r.err;
            if (is_bootvideo(p)) {
                EXPECT_EQ(qztest::read_file(dev.state(kFinished)), "1");
            }
            EXPECT_NE(r.err.find(std::string(p.name) + ": board.json: cannot read it: " + board + " "), std::string::npos)
                << r.err;
            EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
        }
    }
}

TEST(DeviceStart, AQzSimThatNamesNoFolderEndsEveryProgramAtStart) {
    qztest::TempDevice dev;
    const std::string missing = dev.dir() + "/no-such-device";
    for (const Program& p : kPrograms) {
        SCOPED_TRACE(p.name);
        qztest::ProgramResult r = run(dev, p, {{"QZ_SIM", missing}});
        EXPECT_FALSE(r.timed_out) << "the program ran on";
        EXPECT_EQ(r.exit_code, is_bootvideo(p) ? 0 : 1) << r.out << r.err;
        EXPECT_NE(r.err.find("QZ_SIM=" + missing + " names no folder"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("copying the default device (cp -r "), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(missing)) << "the device folder was made";
    }
}

}  // namespace
