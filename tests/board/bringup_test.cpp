// The bring-up checks on the default map, a short E_LX_MEM, and device nodes made in a
// temporary device (as root) against a /proc/misc file.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "board/qz_demo_bringup.h"
#include "capture.h"
#include "console_run.h"
#include "qztest.h"

namespace {

using namespace bringup_walker;

// Runs the numbered checks through select_one and walk, and judges them by the count they return
// and by the text printed between capture_stdout and captured_stdout. A fresh TempDevice per test
// supplies what the checks examine: its memory map, or the files under its root. The map or files
// must therefore be in place before the check is called.
TEST(Bringup, ListsTheChecksAndPassesTheDefaultMap) {
    qztest::TempDevice dev;
    qztest::capture_stdout();
    EXPECT_EQ(select_one(0, LEVEL_0), 1u);
    EXPECT_EQ(select_one(1, LEVEL_3), 1u);
    EXPECT_EQ(select_one(3, LEVEL_0), 0u) << "no third check";
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("1. mmap_walker...ready!\n2. binder_walker...ready!\n"), std::string::npos) << out;
    EXPECT_NE(out.find("E_LX_MEM gID:"), std::string::npos);
}

TEST(Bringup, ShortLxMemGivesTheSizeMessage) {
    // This map gives E_LX_MEM 0x1000000 bytes (16 MB), under the 0x1400000 (20 MB) that the
    // expected message names as the minimum.
    nlohmann::json mem = nlohmann::json::array(
        {{{"name", "E_LX_MEM"}, {"phy", 0x3A000000u}, {"size", 0x1000000u}},
         {{"name", "E_EMAC_MEM"}, {"phy", 0x3B000000u}, {"size", 0x1000u}},
         {{"name", "E_MMAP_ID_INJPLAY"}, {"phy", 0x11CF0000u}, {"size", 0x100000u}}});
    qztest::TempDevice dev(nlohmann::json{{"memory", mem}});
    qztest::capture_stdout();
    EXPECT_EQ(select_one(1, LEVEL_0), 0u);
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("E_LX_MEM size to small! (1000000) < (1400000)"), std::string::npos) << out;
}

TEST(Bringup, DeviceNodesAgainstTheMiscList) {
    qztest::TempDevice dev;
    mkdir(dev.root("dev").c_str(), 0755);
    mkdir(dev.root("proc").c_str(), 0755);
    qztest::capture_stdout();
    EXPECT_EQ(walk(LEVEL_1), 0u) << "no nodes";
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("/dev/binder stat failed!"), std::string::npos) << out;
    EXPECT_EQ(out.find("/dev/ashmem"), std::string::npos) << "not examined after the first failure";
    EXPECT_NE(out.find("binder_walker found some thing"), std::string::npos);
    // Skipping here rather than at the top keeps the missing-node part running for ordinary users.
    if (geteuid() != 0) GTEST_SKIP() << "making device nodes needs root";
    ASSERT_EQ(mknod(dev.root("dev/binder").c_str(), S_IFCHR | 0600, makedev(10, 55)), 0);
    ASSERT_EQ(mknod(dev.root("dev/ashmem").c_str(), S_IFCHR | 0600, makedev(10, 56)), 0);
    std::string long_name(100, 'x');
    // The entry with minor 55 is called vndbinder, yet the binder node must still pass; the
    // 100-character name must not upset the reading of the list.
    std::ofstream(dev.root("proc/misc")) << " 55 vndbinder\n" << " 56 ashmem\n 57 " << long_name << "\n";
    qztest::capture_stdout();
    EXPECT_EQ(select_one(2, LEVEL_3), 1u);
    qztest::captured_stdout();
    // Opening the stream truncates the old list, so binder now has minor 54 against the node's 55.
    std::ofstream(dev.root("proc/misc")) << " 54 binder\n";
    qztest::capture_stdout();
    EXPECT_EQ(select_one(2, LEVEL_0), 0u);
    out = qztest::captured_stdout();
    EXPECT_NE(out.find("file binder device minor id is: 55 but misc id is:54"), std::string::npos) << out;
}

}  // namespace
