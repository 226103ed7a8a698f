// The frame-rate-converter kit: the bytes each command hands the chip, the progress bar byte
// for byte from a scripted status, and a firmware update from a real file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "capture.h"
#include "dispout/qz_demo_dispout_kit.h"
#include "console_run.h"
#include "qz_iic.h"
#include "qztest.h"

namespace {

// Runs the converter kit's commands against a temporary device and reads from the trace which
// bytes reached the chip, then checks the progress bar and a full firmware update. Each command
// brings up the modules it needs and gives them back itself, so the tests also check that nothing
// stays held. The bar is driven on its own by a scripted status callback and writes into a pipe,
// which lets its output be compared exactly. Step and stall times are globals, shortened for a run
// and then restored.
std::string trace_text(const qztest::TempDevice& dev) {
    std::string all;
    for (const auto& l : dev.trace_lines()) all += l + "\n";
    return all;
}

TEST(DispoutKit, CommandsHandTheChipTheirBytes) {
    qztest::TempDevice dev;
    dev.enable_trace();
    qztest::capture_stdout();
    // The 16-bit value is sent high byte first after a leading 07, so 0x1234 appears in the trace
    // as 07 12 34, followed by the five single bytes.
    EXPECT_EQ(dispout_kit::frc_send_pelk(0x1234, 1, 2, 3, 4, 5), 1u);
    EXPECT_EQ(dispout_kit::frc_send_bexa(1, 2, 3, 4), 1u);
    EXPECT_EQ(dispout_kit::frc_unlock_bridge(), 1u);
    EXPECT_EQ(dispout_kit::frc_timing(static_cast<QZ_DISPOUT_TimingType_e>(3), static_cast<QZ_DISPOUT_TimingType_e>(5)), 1u);
    // Disabling makes the next command fail because the bus number can't be read. Enabling again
    // and repeating the same command shows that the state caused the failure, not the argument.
    EXPECT_EQ(dispout_kit::frc_disable(), 1u);
    EXPECT_EQ(dispout_kit::frc_memc(E_DEVICE_DISPOUT_FRC_MFC_MAX), 0u) << "a disabled FRC fails the command";
    EXPECT_EQ(dispout_kit::frc_enable(), 1u);
    EXPECT_EQ(dispout_kit::frc_memc(E_DEVICE_DISPOUT_FRC_MFC_MAX), 1u);
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("get dispout gid error.\n"), std::string::npos) << "a disabled FRC names no bus\n" << out;
    std::string t = trace_text(dev);
    EXPECT_NE(t.find(", 6, 07 12 34 01 02 03 04 05) = 0"), std::string::npos) << t;
    EXPECT_NE(t.find(", 6, 04 01 02 03 04) = 0"), std::string::npos);
    EXPECT_NE(t.find(", 6, 00) = 0"), std::string::npos);
    EXPECT_NE(t.find(", 15, 03 00 00 00 05 00 00 00) = 0"), std::string::npos) << "the timing is two 32-bit words";
    EXPECT_EQ(qztest::count(t, "QZ_IIC_Open("), qztest::count(t, "QZ_IIC_Close(")) << "every bus is given back";
    // The API's DeInit succeeds while an init is held, so a refusal here means that no command,
    // the failed one included, left one behind.
    EXPECT_NE(QZ_DISPOUT_DeInit(), QZ_OK) << "every command de-initialises what it initialised";
}

// A command whose bus-id read fails (the FRC disabled) took no IIC, so it gives none back:
// another holder's IIC stays up.
TEST(DispoutKit, AFailedBusReadLeavesAnotherHoldersIic) {
    qztest::TempDevice dev;
    QZ_IIC_InitParams_t init{};
    init.u16SizeofStructure = sizeof init;
    // Stands in for another user of the bus. IIC inits are counted, so one DeInit too many inside
    // a command would take this one away, and the open below would fail.
    ASSERT_EQ(QZ_IIC_Init(&init), QZ_OK);
    qztest::capture_stdout();
    EXPECT_EQ(dispout_kit::frc_disable(), 1u);
    EXPECT_EQ(dispout_kit::frc_timing(static_cast<QZ_DISPOUT_TimingType_e>(1), static_cast<QZ_DISPOUT_TimingType_e>(1)), 0u);
    EXPECT_EQ(dispout_kit::frc_enable(), 1u);
    std::string out = qztest::captured_stdout();
    EXPECT_NE(out.find("get dispout gid error.\n"), std::string::npos) << out;
    QZ_IIC_OpenParams_t open{};
    open.u16SizeofStructure = sizeof open;
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    EXPECT_EQ(QZ_IIC_Open(&open, &h), QZ_OK) << "the other holder's IIC is still up";
    EXPECT_EQ(QZ_IIC_Close(h), QZ_OK);
    EXPECT_EQ(QZ_IIC_DeInit(), QZ_OK);
    EXPECT_NE(QZ_IIC_DeInit(), QZ_OK) << "only its own Init was left";
}

TEST(DispoutKit, NoFrcDeviceFailsEveryCommand) {
    // The board is given a single device, type 0 with id 0, so there is no converter to open.
    qztest::TempDevice dev(nlohmann::json{{"dispout", {{"devices", nlohmann::json::array({{{"type", 0}, {"id", 0}}})}}}});
    qztest::capture_stdout();
    EXPECT_EQ(dispout_kit::frc_send_bexa(1, 2, 3, 4), 0u);
    // The file doesn't exist either, but the open error comes first, which is why the message is
    // counted twice.
    EXPECT_EQ(dispout_kit::frc_pelk_updatefirmware("/x_MERGE.bin"), 0u);
    std::string out = qztest::captured_stdout();
    EXPECT_EQ(qztest::count(out, "dispout open error!\n"), 2u) << out;
    while (QZ_DISPOUT_DeInit() == QZ_OK) {
    }
}

// A list of statuses and the position of the next one. The list must not be empty, because the
// callback computes size() - 1, which would wrap.
struct Script {
    std::vector<QZ_S32> statuses;
    size_t at = 0;
};
int scripted(void* ctx, QZ_S32* status) {
    auto* s = static_cast<Script*>(ctx);
    // Past the end, the last status is repeated for good. That lets {5} act as an update that has
    // stalled.
    QZ_S32 v = s->statuses[std::min(s->at++, s->statuses.size() - 1)];
    *status = v;
    // 255 stands for a failed status read: the callback returns 0 for it and 1 for any other
    // value.
    return v == 255 ? 0 : 1;
}

// Runs the bar on a pipe in place of standard output and returns what it wrote.
std::string bar(Script script, bool* success) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    // Keeps the real standard output so that it can be put back on descriptor 1 after the run.
    int saved = ::dup(1);
    ::dup2(fds[1], 1);
    ::close(fds[1]);
    _u32KitArrowStepMs = 0;
    progress_record rec{scripted, &script, 1, 100, 0};
    *success = show_update_progress(&rec);
    _u32KitArrowStepMs = 100;
    ::dup2(saved, 1);
    ::close(saved);
    std::string s;
    char buf[4096];
    // The read ends at end of file, which comes only because both write ends are closed by now:
    // fds[1] directly and descriptor 1 by the second dup2. Nothing reads while the bar runs, so
    // its output must fit in the pipe's buffer.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) s.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    return s;
}

TEST(DispoutKit, ProgressBarByteForByte) {
    bool ok = false;
    std::string frame = std::string(101, ' ') + "]\r[>";
    std::string arrows;
    for (int i = 0; i < 30; ++i) arrows += "\b=>";
    std::string more;
    for (int i = 30; i < 100; ++i) more += "\b=>";
    (void)more;
    // A poll that brings no progress, like the first 0 and the repeated 30, draws one spinner
    // character and a backspace. The rise to 30 draws 30 arrows, and 100 goes straight to the
    // success line without the other 70.
    std::string s = bar({{0, 30, 30, 100}}, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(s, frame + "\\\b" + arrows + "|\b" + "\r[" + std::string(46, ' ') + "\033[1;32mSUCCESS!\033[0m" +
                     std::string(46, ' ') + "]\r\n");
    // The ten arrows are drawn before the failed read, then the failure line returns to the start
    // and overwrites them.
    s = bar({{10, 255}}, &ok);
    EXPECT_FALSE(ok);
    std::string ten;
    for (int i = 0; i < 10; ++i) ten += "\b=>";
    EXPECT_EQ(s, frame + ten + "\r[" + std::string(47, '-') + "\033[1;31mFAILED!\033[0m" + std::string(47, '-') + "]\r\n");
    s = bar({{150}}, &ok);
    EXPECT_FALSE(ok) << "a status past the target fails instead of drawing past the bar";
    EXPECT_EQ(s.find("=>"), std::string::npos);
    // With the limit at 20 ms, the endlessly repeated 5 ends the wait quickly; at the usual 60000
    // this case would take a minute.
    _u32KitStallLimitMs = 20;
    s = bar({{5}}, &ok);
    _u32KitStallLimitMs = 60000;
    EXPECT_FALSE(ok) << "a status that stops moving ends the wait";
    EXPECT_NE(s.find("FAILED!"), std::string::npos);
}

TEST(DispoutKit, FirmwareUpdateStoresTheFile) {
    // At 8 MiB per second the 1 MiB file needs about an eighth of a second, so the bar sees
    // progress while the test stays short.
    qztest::TempDevice dev(nlohmann::json{{"dispout", {{"firmware_bytes_per_s", 8 << 20}}}});
    std::string good = dev.dir() + "/fw_MERGE.bin", empty = dev.dir() + "/empty_MERGE.bin";
    std::string bytes(1 << 20, '\0');
    // A fixed seed gives the same bytes on every run, so a mismatch can be reproduced.
    std::mt19937 rng(19);
    for (char& c : bytes) c = static_cast<char>(rng());
    std::ofstream(good, std::ios::binary) << bytes;
    std::ofstream(empty, std::ios::binary).flush();
    _u32KitArrowStepMs = 1;
    qztest::capture_stdout();
    EXPECT_EQ(dispout_kit::frc_pelk_updatefirmware(good.c_str()), 1u);
    EXPECT_EQ(dispout_kit::frc_pelk_updatefirmware(empty.c_str()), 0u);
    std::string out = qztest::captured_stdout();
    _u32KitArrowStepMs = 100;
    EXPECT_EQ(qztest::count(out, "SUCCESS!"), 1u) << out;
    EXPECT_EQ(qztest::count(out, "FAILED!"), 1u);
    // Read after both updates, so it checks two things: the first file was stored whole, and the
    // failed empty one didn't replace it.
    std::ifstream img(dev.state("dispout/1-2.img"), std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(img), {}) == bytes) << "the old image stays after the empty file";
}

}  // namespace
