// demo_qz at its prompt has loaded neither FFmpeg (the media module), DirectFB nor libcrypto: a
// start pays for none of them. The first command that needs one brings it, and works.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "console_run.h"
#include "piped_program.h"
#include "qztest.h"

namespace {

TEST(LateLibraries, NoneAtThePromptEachWithTheFirstCommandThatUsesIt) {
    if (qztest::under_emulator()) GTEST_SKIP() << "runs demo_qz, a target program";
    qztest::TempDevice dev;
    const std::string console = dev.dir() + "/qzcon";  // a name without demo_qz: plain mode
    ASSERT_EQ(0, ::symlink(DEMO_QZ_PATH, console.c_str()));
    qztest::PipedProgram p({console}, dev.env());
    ASSERT_TRUE(p.started()) << p.error();
    ASSERT_TRUE(p.wait_for("QZ > ", 10000)) << p.out();
    for (const char* lib : {"libavcodec", "libavformat", "qzmedia_ffmpeg", "libdirectfb", "libdirect-", "libcrypto"})
        EXPECT_FALSE(p.maps(lib)) << lib << " mapped at the prompt";

    // A picture shown on the video path: DirectFB decodes the file, the display model's scaler
    // (FFmpeg's, in the media module) draws it.
    ASSERT_TRUE(p.write_input("QZ_PHOTO_SetParam 0\nQZ_PHOTO_Init\nQZ_PHOTO_Decode\nQZ_PHOTO_Display 0 0 0 0 320 180\n"));
    ASSERT_TRUE(p.wait_for("show_on_video", 20000)) << p.out();
    ASSERT_TRUE(p.wait_for("QZ > ", 20000, p.out().find("show_on_video"))) << p.out();
    for (const char* lib : {"libavcodec", "qzmedia_ffmpeg", "libdirectfb"})
        EXPECT_TRUE(p.maps(lib)) << lib << " not mapped after the commands that use it";
    ASSERT_TRUE(p.write_input("QZ_PHOTO_DeInit\n"));
    p.close_input();
    EXPECT_EQ(p.wait_exit(20000), 0) << p.out() << p.err();
    for (const char* fn : {"QZ_PHOTO_Init", "QZ_PHOTO_Decode", "QZ_PHOTO_DeInit"})
        EXPECT_NE(p.out().find(std::string("[") + fn + "]auto test pass"), std::string::npos) << fn << "\n" << p.out();
    EXPECT_EQ(p.err().find("cannot load"), std::string::npos) << p.err();
}

}  // namespace
