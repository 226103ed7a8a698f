// `cmake --install` into a fresh prefix gives programs that start and work from there: every
// installed program and library finds its libraries, demo_qz loads the media module installed
// beside it for its first decode, and the boot-video player plays a file through the
// coprocessor, sound and picture.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "piped_program.h"
#include "qztest.h"

namespace {

namespace fs = std::filesystem;

TEST(Install, ProgramsStartAndDecodeFromThePrefix) {
    if (qztest::under_emulator()) GTEST_SKIP() << "installs and runs the target's programs";
    qztest::TempDevice dev;
    const std::string prefix = dev.dir() + "/prefix";
    auto inst = qztest::run_program({QZ_CMAKE_COMMAND, "--install", qztest::build_dir(), "--prefix", prefix}, "", {},
                                    120000);
    ASSERT_TRUE(inst.exited_ok()) << inst.out << inst.err;

    int checked = 0;
    for (const char* sub : {"/bin", "/lib"}) {
        for (const auto& e : fs::directory_iterator(prefix + sub)) {
            auto l = qztest::run_program({"/usr/bin/ldd", e.path().string()});
            if (l.out.find("=>") == std::string::npos) continue;  // not a dynamic program or library
            ++checked;
            EXPECT_EQ(l.out.find("not found"), std::string::npos) << e.path() << "\n" << l.out;
        }
    }
    EXPECT_GE(checked, 10);

    const std::string console = dev.dir() + "/qzcon";  // a name without demo_qz: plain mode
    ASSERT_EQ(0, ::symlink((prefix + "/bin/demo_qz").c_str(), console.c_str()));
    qztest::PipedProgram p({console}, dev.env());
    ASSERT_TRUE(p.started()) << p.error();
    ASSERT_TRUE(p.write_input("QZ_PHOTO_SetParam 0\nQZ_PHOTO_Init\nQZ_PHOTO_Decode\nQZ_PHOTO_Display 0 0 0 0 320 180\n"));
    ASSERT_TRUE(p.wait_for("show_on_video", 20000)) << p.out() << p.err();
    ASSERT_TRUE(p.wait_for("QZ > ", 20000, p.out().find("show_on_video"))) << p.out();
    EXPECT_TRUE(p.maps(prefix + "/bin/qzmedia_ffmpeg.so")) << "the media module beside the program";
    ASSERT_TRUE(p.write_input("QZ_PHOTO_DeInit\n"));
    p.close_input();
    EXPECT_EQ(p.wait_exit(20000), 0) << p.out() << p.err();
    EXPECT_NE(p.out().find("[QZ_PHOTO_DeInit]auto test pass"), std::string::npos) << p.out();

    auto env = dev.env();
    env["BootVideoFile"] = "/data/boot.mp4";
    auto boot = qztest::run_program({prefix + "/bin/qz_demo_bootvideo"}, "", env, 60000);
    EXPECT_EQ(boot.exit_code, 1) << "played to its end\n" << boot.out << boot.err;
}

}  // namespace
