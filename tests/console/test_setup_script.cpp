// setup.sh run builds only what the console needs and starts the console in the build's
// working folder, so that the files a road writes land there and not in the source tree;
// setup.sh test builds everything. The script runs from a copy in a scratch folder, with
// stand-ins for dpkg-query (every package installed), cmake (which logs its arguments) and the
// console (which says where it started).
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "console_run.h"
#include "qztest.h"

namespace {

bool write_script(const std::string& path, const std::string& body) {
    return qztest::write_file(path, "#!/bin/sh\n" + body) && ::chmod(path.c_str(), 0755) == 0;
}

struct SetupCopy {
    qztest::TempDevice scratch;  // only its folder is used
    std::string top = scratch.dir() + "/src", bin = scratch.dir() + "/bin", log = scratch.dir() + "/cmake.log";
    bool ready() {
        return qztest::write_file(top + "/setup.sh", qztest::read_file(qztest::source_dir() + "/setup.sh")) &&
               ::chmod((top + "/setup.sh").c_str(), 0755) == 0 &&
               write_script(bin + "/dpkg-query", "printf 'install ok installed'\n") &&
               write_script(bin + "/cmake", "echo \"$*\" >> '" + log + "'\n") &&
               write_script(top + "/build/default/console/demo_qz", "echo \"console in $PWD\"\n");
    }
    qztest::ProgramResult run(const std::string& what) {
        return qztest::run_program({"/bin/sh", "-c", "cd / && exec \"$0\" \"$1\"", top + "/setup.sh", what}, "",
                                   {{"PATH", bin + ":/usr/bin:/bin"}}, 20000);
    }
};

TEST(SetupScript, RunBuildsTheConsolesPartsAndStartsItInTheWorkingFolder) {
    if (qztest::under_emulator()) GTEST_SKIP() << "runs the host's shell";
    SetupCopy s;
    ASSERT_TRUE(s.ready());
    auto r = s.run("run");
    ASSERT_TRUE(r.exited_ok()) << r.out << r.err;
    EXPECT_EQ(r.out, "console in " + s.top + "/build/default/work\n") << r.err;
    const std::string log = qztest::read_file(s.log);
    EXPECT_NE(log.find("--build --preset default -j"), std::string::npos) << log;
    for (const char* target : {"demo_qz", "qz_sim_default", "qzmedia_ffmpeg"})
        EXPECT_NE(log.find(std::string("--target ") + target), std::string::npos) << target << "\n" << log;
    EXPECT_EQ(qztest::count(log, "--target"), 3u) << log;
}

TEST(SetupScript, TestBuildsEverything) {
    if (qztest::under_emulator()) GTEST_SKIP() << "runs the host's shell";
    SetupCopy s;
    ASSERT_TRUE(s.ready());
    ASSERT_TRUE(write_script(s.bin + "/ctest", "echo ctest \"$*\"\n"));
    auto r = s.run("test");
    ASSERT_TRUE(r.exited_ok()) << r.out << r.err;
    const std::string log = qztest::read_file(s.log);
    EXPECT_NE(log.find("--build --preset default -j"), std::string::npos) << log;
    EXPECT_EQ(log.find("--target"), std::string::npos) << log;
    EXPECT_NE(r.out.find("ctest --preset default"), std::string::npos) << r.out;
}

}  // namespace
