// The capture test of the console on a board whose idle capture delivers at once: ten
// thousand reads of 12,288 bytes into "cap.PCM".
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "console_run.h"
#include "qztest.h"

namespace {

using qztest::count;

qztest::ProgramResult run_in(const qztest::TempDevice& dev, const std::string& input, int timeout_ms) {
    char old[4096];
    EXPECT_NE(getcwd(old, sizeof old), nullptr);
    EXPECT_EQ(chdir(dev.dir().c_str()), 0);
    auto r = qztest::run_console(dev, input, timeout_ms);
    EXPECT_EQ(chdir(old), 0);
    return r;
}

// Ten thousand reads on a board whose idle capture delivers at once.
TEST(AudioCaptureTest, WritesTenThousandReadsOnANonRealtimeBoard) {
    qztest::TempDevice dev(nlohmann::json{{"acap", {{"realtime", false}}}});
    auto r = run_in(dev, "QZ_DEMO_ACAPTEST\n", 280000);
    ASSERT_FALSE(r.timed_out);
    EXPECT_NE(r.out.find("QZ_ACAP_TEST OK!!!!!!!"), std::string::npos);
    EXPECT_EQ(count(r.out, "QZ_ACAP_Read OK!!!!!!!"), 10000u);
    EXPECT_EQ(qztest::read_file(dev.dir() + "/cap.PCM").size(), 122880000u);
    unlink((dev.dir() + "/cap.PCM").c_str());
}

}  // namespace
