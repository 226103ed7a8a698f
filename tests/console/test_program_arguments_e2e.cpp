// Every program's command line: "-h" and "--help" print its usage on standard output and end
// with status 0 before anything runs (on a device that would be refused too); a wrong argument,
// where the program takes arguments, prints the usage on standard error with status 2
// (tee_selftest and secstore_agent keep their own refusals); an argument of a program that
// takes none changes nothing.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console_run.h"
#include "qztest.h"

namespace {

struct Row {
    const char* program;
    std::vector<std::string> args;
    int status;
    const char* usage_on;  // "out", "err" or "" (no usage expected)
    const char* also;      // more text the program prints there, or nullptr
};

const char* const kPrograms[] = {"demo_qz",        "demo_autotest", "demo_display2", "demo_dtv",
                                 "demo_source",    "qz_demo_bootvideo", "demo_setdbglv", "tee_selftest",
                                 "secstore_agent"};

std::string usage_line(const std::string& program) {
    return "usage: " + std::string(program == "qz_demo_bootvideo" ? "[BootVideoFile=DEVICE_PATH] " : "") + program;
}

TEST(ProgramArguments, HelpPrintsTheUsageAndRunsNothing) {
    // A refused board: only a request for the usage can end with 0 on it.
    qztest::TempDevice dev;
    ASSERT_TRUE(qztest::write_file(dev.dir() + "/board.json", "{\"no_such_key\": 1}"));
    for (const char* program : kPrograms) {
        for (const char* flag : {"-h", "--help"}) {
            SCOPED_TRACE(std::string(program) + " " + flag);
            auto r = qztest::run_program({program, flag}, "", dev.env(), 20000);
            EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
            EXPECT_EQ(r.out.rfind(usage_line(program), 0), 0u) << r.out;
            EXPECT_EQ(r.err, "");
        }
    }
    // tee_selftest's usage holds the mode list its bare run shows.
    auto r = qztest::run_program({"tee_selftest", "-h"}, "", dev.env(), 20000);
    for (const char* mode : {"auto-test", "aes128-ecb", "sha256", "sema-test", "gen-random-test"})
        EXPECT_NE(r.out.find("    " + std::string(mode) + "\n"), std::string::npos) << mode;
}

TEST(ProgramArguments, AWrongArgumentGivesTheUsageAndItsStatus) {
    qztest::TempDevice dev;
    const Row rows[] = {
        // A FREQ that is not a number of kHz runs nothing (it would tune no channel for minutes).
        {"demo_autotest", {"abc"}, 2, "err", "frequency \"abc\" is not a number of kHz"},
        {"demo_autotest", {"-1"}, 2, "err", "frequency \"-1\" is not a number of kHz"},
        {"demo_autotest", {"--verbose"}, 2, "err", nullptr},
        {"demo_autotest", {"12345678"}, 2, "err", "is longer than 7 characters"},
        // Its options of its own: an unknown one is passed over, and without a mode nothing runs.
        {"tee_selftest", {"-x"}, 255, "", "fail~fail~fail~"},
        // More arguments than a memory map and -d: refused before anything is mapped.
        {"secstore_agent", {"a", "b", "c"}, 255, "err", nullptr},
    };
    for (const Row& row : rows) {
        std::vector<std::string> args{row.program};
        args.insert(args.end(), row.args.begin(), row.args.end());
        SCOPED_TRACE(args.size() > 1 ? std::string(row.program) + " " + row.args[0] : row.program);
        auto r = qztest::run_program(args, "", dev.env(), 20000);
        EXPECT_EQ(r.exit_code, row.status) << r.out << r.err;
        const std::string where = std::string(row.usage_on) == "out" ? r.out : r.err;
        if (*row.usage_on) {
            EXPECT_NE(where.find(usage_line(row.program)), std::string::npos) << r.out << r.err;
        }
        if (row.also) {
            EXPECT_NE((r.out + r.err).find(row.also), std::string::npos) << r.out << r.err;
        }
        EXPECT_EQ(qztest::count(r.out, "AutoTest KeyWord"), 0u) << "nothing ran";
    }
}

// The display console and the debug-level tool take no arguments: whatever a launcher passes,
// they run as they do without, reading their lines from standard input.
TEST(ProgramArguments, AnArgumentOfAProgramThatTakesNoneIsIgnored) {
    const struct {
        const char* program;
        std::vector<std::string> args;
        const char* input;
        const char* shows;  // on standard output: what the input did
    } rows[] = {
        {"demo_display2", {"getcaps"}, "getcaps 0\n", "Command: getcaps\n"},
        {"demo_display2", {"-x", "1", "--verbose"}, "getcaps 0\n", "Command: getcaps\n"},
        {"demo_setdbglv", {"QzSetDmxDbgLv=5"}, "QzSetCecDbgLv=QZ_DBG_ALL\nExit\n", "set CEC debug level ok...\n"},
        {"demo_setdbglv", {"-v"}, "Exit\n", "[SetDbgLv][INFO]exit now...\n"},
    };
    for (const auto& row : rows) {
        qztest::TempDevice dev;
        std::vector<std::string> args{row.program};
        args.insert(args.end(), row.args.begin(), row.args.end());
        SCOPED_TRACE(std::string(row.program) + " " + row.args[0]);
        auto r = qztest::run_program(args, row.input, dev.env(), 30000);
        EXPECT_TRUE(r.exited_ok()) << r.exit_code << "\n" << r.out << r.err;
        EXPECT_NE(r.out.find(row.shows), std::string::npos) << r.out;
        EXPECT_EQ(r.err.find("usage:"), std::string::npos) << r.err;
    }
}

}  // namespace
