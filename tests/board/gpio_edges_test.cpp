// The GPIO edge watch sleeps while no watched pad can change, wakes at the board timeline's
// moments while one can, and looks at once when a call changes what a pin reads.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "qz_gpio.h"
#include "qztest.h"
#include "thread_wakeups.h"

namespace {

struct Edges {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<QZ_GPIO_InterruptData_t> seen;
    size_t count(QZ_U8 pin) {
        std::lock_guard<std::mutex> g(mu);
        size_t n = 0;
        for (const auto& d : seen) n += d.u8GpioNum == pin;
        return n;
    }
    bool wait_for(QZ_U8 pin, size_t n) {
        std::unique_lock<std::mutex> lk(mu);
        return cv.wait_for(lk, std::chrono::seconds(5), [&] {
            size_t k = 0;
            for (const auto& d : seen) k += d.u8GpioNum == pin;
            return k >= n;
        });
    }
} edges;

void on_edge(QZ_HANDLE, QZ_U32, void* data) {
    {
        std::lock_guard<std::mutex> g(edges.mu);
        edges.seen.push_back(*static_cast<QZ_GPIO_InterruptData_t*>(data));
    }
    edges.cv.notify_all();
}

TEST(GpioEdgeWatch, SleepsUntilAPadCanChange) {
    // Pin 11 holds its level; pin 12 rises 50 ms into every 100 ms and falls at the next pass.
    qztest::TempDevice dev(nlohmann::json::parse(R"({"gpio": {"inputs": [
        {"pin": 11, "level": 0},
        {"pin": 12, "level": 0, "repeat_ms": 100, "timeline": [{"at_ms": 50, "level": 1}]}]}})"));
    ASSERT_EQ(QZ_GPIO_Init(nullptr), QZ_OK);
    QZ_GPIO_OpenParams_t op{};
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_GPIO_Open(&op, &h), QZ_OK);
    QZ_GPIO_CallbackParams_t cb = {0, on_edge, 0};
    ASSERT_EQ(QZ_GPIO_RegisterCallback(h, &cb), QZ_OK);
    ASSERT_EQ(QZ_GPIO_EnableInterrupt(h, QZ_GPIO_Interrupt_t{sizeof(QZ_GPIO_Interrupt_t), 11, 0}), QZ_OK);

    // Nothing can change pin 11 but a call: the watch does not wake.
    long now = qztest::settled_thread_wakeups("qz-gpio-edges");
    ASSERT_GE(now, 0) << "no edge watch";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(0, qztest::thread_wakeups("qz-gpio-edges") - now) << "woke with nothing to watch";

    // A call that flips the logical level is an edge at once.
    ASSERT_EQ(QZ_GPIO_SetInvert(h, 11, 1), QZ_OK);
    EXPECT_TRUE(edges.wait_for(11, 1));

    // Pin 12's timeline: both edges of every pass reach the callback, and the watch wakes at
    // the timeline's moments (20 a second), not at a polling pace.
    ASSERT_EQ(QZ_GPIO_EnableInterrupt(h, QZ_GPIO_Interrupt_t{sizeof(QZ_GPIO_Interrupt_t), 12, 0}), QZ_OK);
    EXPECT_TRUE(edges.wait_for(12, 6)) << "three passes";
    now = qztest::thread_wakeups("qz-gpio-edges");
    const size_t before = edges.count(12);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_LE(qztest::thread_wakeups("qz-gpio-edges") - now, 60);
    EXPECT_GT(edges.count(12), before);
    ASSERT_EQ(QZ_GPIO_DisableInterrupt(h), QZ_OK);
    EXPECT_EQ(QZ_GPIO_Close(h), QZ_OK);
    EXPECT_EQ(QZ_GPIO_DeInit(), QZ_OK);
}

}  // namespace
