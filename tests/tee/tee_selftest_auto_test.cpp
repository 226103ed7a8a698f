// tee_selftest's auto-test: every mode once, one report.
#include <gtest/gtest.h>

#include "tee_device.h"

namespace {

TEST(TeeSelftestAuto, RunsEveryModeIntoTheReport) {
    teetest::TeeDevice tee;
    // The storage modes of the run hand files to this daemon, so it has to be up before the
    // program starts.
    teetest::Daemon daemon(tee);
    ASSERT_TRUE(daemon.ready());
    qztest::ProgramResult r = tee.run({"-m", "auto-test"}, 240000);
    EXPECT_EQ(r.exit_code, 0);
    const std::string report = qztest::read_file(tee.dev().root("Customer/Report_Auto_test"));
    // The order matters: entry i names the verdict looked for in run i. aes128-ecb stands twice
    // because it is run twice.
    const char* const order[] = {
        "aes128-cbc", "aes128-ecb", "aes128-ecb", "aes128-ctr", "aes128-cbc-cts", "sha224", "sha512", "sha384",
        "sha256", "sha1", "crypto", "aes128-ecb-keyladder", "sstore", "up", "ask-TA-do-sstore", "read-sfile",
        "mbx", "sema-test", "mem-test", "mbx-test", "sha1-performance-test", "aes128-ctr-performance-test",
        "aes128-ecb-performance-test", "aes-mbx-test", "aes-multi-test", "rsa1024-performance-test",
        "hardware-memcpy", "rsa2048-auth", "dscmb-test"};
    // Each run starts with the banner; its verdicts follow (eight for the semaphore test).
    std::vector<std::string> runs;
    const std::string banner = "tee_selftest.exeZVIF";
    // Cuts the report at each banner. A piece reaches up to the next banner, and the last one to
    // the end of the text.
    for (size_t p = report.find(banner); p != std::string::npos;) {
        size_t next = report.find(banner, p + 1);
        runs.push_back(report.substr(p, next == std::string::npos ? std::string::npos : next - p));
        p = next;
    }
    ASSERT_EQ(runs.size(), 29u) << report;
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(order[i]);
        const std::string verdict = std::string("[TEE][") + order[i] + "][";
        // Without files aes128-ctr has no built-in pattern and reports a failure, yet the
        // auto-test as a whole still passes.
        const std::string expected = std::string(order[i]) == "aes128-ctr" ? "Fail]" : "Pass]";
        size_t n = 0;
        for (size_t p = runs[i].find(verdict); p != std::string::npos; p = runs[i].find(verdict, p + 1)) {
            // "Pass]" and "Fail]" are both five characters long, so one comparison covers either
            // verdict.
            EXPECT_EQ(runs[i].substr(p + verdict.size(), 5), expected);
            ++n;
        }
        // The count catches a run that printed no verdict, which the loop above would let through.
        EXPECT_EQ(n, std::string(order[i]) == "sema-test" ? 8u : 1u);
    }
    // The report is shown at the end, before the parent's own verdict.
    EXPECT_NE(r.out.find("[TEE][dscmb-test][Pass]"), std::string::npos);
    EXPECT_NE(r.out.find("[TEE][auto-test][Pass]"), std::string::npos);
}

}  // namespace
