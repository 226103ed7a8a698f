// The audio capture's file "cap.PCM" on a full disk: each read goes in whole or not at all, and
// a write that fails fails the step that made it (the capture test, the counted read, the stop
// of the read monitor) instead of reads that go on and pass.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "audio/qz_demo_acap.h"
#include "capture.h"
#include "console_run.h"
#include "qztest.h"
#include "small_disk.h"

namespace {

constexpr long kRead = QZ_ACAP_READ_UNIT;

class AcapFullDisk : public testing::Test {
protected:
    void SetUp() override {
        if (!disk_.mounted()) {
            GTEST_SKIP() << disk_.reason();
        }
        ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
        ASSERT_EQ(chdir(disk_.path("").c_str()), 0);  // "cap.PCM" is made in the working folder
        moved_ = true;
    }
    void TearDown() override {
        if (moved_) {
            EXPECT_EQ(chdir(cwd_), 0);
        }
    }
    // What the file holds, in whole reads; a failure when it ends inside one.
    long whole_reads() {
        const long size = static_cast<long>(qztest::read_file(disk_.path("cap.PCM")).size());
        EXPECT_EQ(size % kRead, 0) << size;
        return size / kRead;
    }
    static std::string kept(long reads) {
        return "WRITE cap.PCM fail!!!!!!! (No space left on device: the file keeps " + std::to_string(reads) + " whole reads)";
    }

    // A capture that delivers at once: the disk fills in a moment.
    qztest::TempDevice dev_{nlohmann::json{{"acap", {{"realtime", false}}}}};
    qztest::SmallDisk disk_{dev_.dir() + "/small", 1 << 20};
    char cwd_[4096] = {};
    bool moved_ = false;
};

TEST_F(AcapFullDisk, TheCaptureTestEndsAtTheFailedWriteAndFails) {
    qztest::capture_stdout();
    const QZ_U32 r = QZ_DEMO_ACAPTEST();
    const std::string out = qztest::captured_stdout();
    EXPECT_EQ(r, 0u);
    const long reads = whole_reads();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(qztest::count(out, kept(reads)), 1u) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
    EXPECT_EQ(qztest::count(out, "QZ_ACAP_Read OK!!!!!!!"), size_t(reads) + 1) << "reads go on after the failure";
    EXPECT_NE(out.find("QZ_ACAP_TEST Fail!!!!!!!"), std::string::npos);
    EXPECT_EQ(out.find("QZ_ACAP_TEST OK!!!!!!!"), std::string::npos);
    // The capture was taken down: the test runs again (and fails again the same way).
    unlink("cap.PCM");
    qztest::capture_stdout();
    EXPECT_EQ(QZ_DEMO_ACAPTEST(), 0u);
    EXPECT_NE(qztest::captured_stdout().find(kept(reads)), std::string::npos);
}

// The console's reads, counted or by the monitor: the write that fails ends them and fails the
// read command, or the stop that ends the monitor.
TEST_F(AcapFullDisk, ConsoleReadsEndAtTheFailedWrite) {
    for (const bool monitor : {false, true}) {
        SCOPED_TRACE(monitor ? "monitor" : "counted");
        std::string out;
        QZ_U32 read = 9, stop = 9;
        {
            qztest::StdoutPipe pipe;
            ASSERT_EQ(QZ_DEMO_SCRIPT_ACAP_Init(), 1u);
            ASSERT_EQ(QZ_DEMO_SCRIPT_ACAP_Open(), 1u);
            ASSERT_EQ(QZ_DEMO_SCRIPT_ACAP_SetAttr(0, 10), 1u);
            ASSERT_EQ(QZ_DEMO_SCRIPT_ACAP_Start(), 1u);
            read = QZ_DEMO_SCRIPT_ACAP_Read(10000, monitor ? 1 : 0);
            if (monitor) {
                EXPECT_TRUE(pipe.wait_count("WRITE cap.PCM fail!!!!!!!", 1));
            }
            stop = QZ_DEMO_SCRIPT_ACAP_Stop();
            EXPECT_EQ(QZ_DEMO_SCRIPT_ACAP_Close(), 1u) << "the stop reported the failure";
            EXPECT_EQ(QZ_DEMO_SCRIPT_ACAP_DeInit(), 1u);
            out = pipe.end();
        }
        EXPECT_EQ(read, monitor ? 1u : 0u);
        EXPECT_EQ(stop, monitor ? 0u : 1u);
        const long reads = whole_reads();
        EXPECT_GT(reads, 0);
        EXPECT_EQ(qztest::count(out, kept(reads)), 1u) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
        EXPECT_EQ(qztest::count(out, "QZ_ACAP_Read OK!!!!!!!"), size_t(reads) + 1) << "reads go on after the failure";
        EXPECT_EQ(out.find("the read monitor ended at a failed write of cap.PCM") != std::string::npos, monitor) << out;
        unlink("cap.PCM");
    }
}

}  // namespace
