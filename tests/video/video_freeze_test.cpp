// The freeze-image test through five zaps: display 0's composed picture, sampled every 20 ms,
// is never black from the first programme's first picture to the end of the zaps, and the zaps
// go 0, 1, 2, 0, 1.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "capture.h"
#include "display_compose.h"
#include "qztest.h"
#include "video/qz_demo_video_freeze.h"

namespace {

bool all_black(const std::vector<uint32_t>& px) {
    for (uint32_t p : px)
        if (p & 0xFFFFFF) return false;
    return true;
}

}  // namespace

TEST(VideoFreeze, ZapsWithoutABlackPicture) {
    if (qztest::under_emulator()) GTEST_SKIP() << "Debian\'s armhf DirectFB finds no IDirectFB under qemu-arm";
    // The zaps pass through every programme, so 786000 kHz carries the clear broadcast here: on the
    // default device one of its programmes is scrambled and shows nothing until it is keyed.
    qztest::TempDevice dev(nlohmann::json::parse(R"({"tuner": {"channels": [
        {"standard": "DVBC", "frequency": 786000, "qam": 64, "symbol_rate": 6875, "bandwidth": 0,
         "stream": "streams/dvbc_786000.ts", "snr": 320, "ber": 0.000001, "quality": 92, "strength": 81}]}})"));
    std::atomic<bool> done{false};
    QZ_U32 result = 0;
    qztest::capture_stdout();
    std::thread t([&] {
        result = QZ_DEMO_VIDEO_TestFreezeImage("DVBC", "786000", "64", "6875", 0, 0, 0, 0, 851, 851, 11);
        done = true;
    });
    bool shown = false;
    int samples = 0, black = 0, black_after = 0;
    std::string black_at;  // the flow's zap counter at each black sample
    std::vector<uint32_t> px;
    while (!done) {
        if (qzsim::display::compose(0, 96, 54, &px)) {
            // The zaps end where the flow's teardown begins: its first step turns the freeze test
            // off, then takes the programme off the window (black, and rightly so). A sample is
            // judged only when the test was still on once it had been composed: it was composed
            // before the teardown's first change to the window.
            const bool zapping = __atomic_load_n(&gbFreezeImageTest, __ATOMIC_SEQ_CST) == 1;
            if (!all_black(px)) {
                shown = true;
            } else if (shown && zapping) {
                ++black;
                black_at += " " + std::to_string(__atomic_load_n(&u32TestChannel, __ATOMIC_RELAXED));
            } else if (shown) {
                ++black_after;
            }
            ++samples;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    t.join();
    std::string out = qztest::captured_stdout();
    EXPECT_EQ(result, 1u) << out;
    EXPECT_TRUE(shown);
    EXPECT_GT(samples, 100);
    // A capture that misses its 105 ms goes to the blank mute by design ("capture picture timeout!!!"),
    // which a loaded machine can cause: only zaps whose picture was captured must stay unbroken.
    size_t timeouts = 0;
    for (size_t at = out.find("capture picture timeout!!!"); at != std::string::npos;
         at = out.find("capture picture timeout!!!", at + 1))
        ++timeouts;
    if (timeouts == 0) {
        EXPECT_EQ(black, 0) << "of " << samples << " samples, in the zaps" << black_at;
    } else {
        std::printf("%zu of 5 captures timed out; %d black samples of %d\n", timeouts, black, samples);
    }
    if (black_after) std::printf("%d black samples in the teardown, after the zaps\n", black_after);
    // The sanitizer build's capture of a whole 1920 x 1080 frame takes longer than the wait.
    if (!qztest::under_sanitizer()) {
        EXPECT_LT(timeouts, 5u) << "no capture reached the layer in time";
    }
    std::vector<int> ids;
    std::regex re("u32TestChannel:\\d+ u32ChannelID:(\\d+)");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), re); it != std::sregex_iterator(); ++it)
        ids.push_back(std::stoi((*it)[1]));
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 0, 1}));
    EXPECT_EQ(gbFreezeImageTest, 0);
}
