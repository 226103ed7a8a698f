// The library's waitable value.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ValueUpdateListener.h"

namespace {

using android::sp;
using android::ValueUpdateListener;
using Clock = std::chrono::steady_clock;

long ms_since(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// The value is set before anyone waits, so the wait has to look at the current value first and not
// only at later sets.
TEST(Waitable, ValueHeldAlreadyAnswersAtOnce) {
    sp<ValueUpdateListener<bool>> v = new ValueUpdateListener<bool>(false);
    v->set(true);
    auto t = Clock::now();
    // Five seconds in microseconds; the limit below is half of that.
    EXPECT_TRUE(v->waitForValue(true, 5000000));
    EXPECT_LT(ms_since(t), 2500) << "not after the time-out";
}

TEST(Waitable, TimesOutWithoutTheValue) {
    sp<ValueUpdateListener<bool>> v = new ValueUpdateListener<bool>(false);
    auto t = Clock::now();
    // 150000 microseconds are 150 ms, and the lower bound allows 10 ms for rounding and clock
    // differences.
    EXPECT_FALSE(v->waitForValue(true, 150000));
    long waited = ms_since(t);
    EXPECT_GE(waited, 140);
    EXPECT_LT(waited, 5000) << "the time-out is in microseconds";
    v->set(false);  // a set of another value hands out nothing
    EXPECT_FALSE(v->waitForValue(true, 1000));
}

// A waiter that rechecked the value after waking would find false again and sleep on to its
// time-out. The set itself must therefore settle the wait for those already waiting.
TEST(Waitable, SetWakesEveryWaiterEvenWhenTheValueChangesAgain) {
    sp<ValueUpdateListener<bool>> v = new ValueUpdateListener<bool>(false);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] { woken += v->waitForValue(true, 3000000) ? 1 : 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // all three wait by now
    auto t = Clock::now();
    v->set(true);
    v->set(false);  // before they wake: their tickets were handed out already
    for (auto& w : waiters) w.join();
    EXPECT_EQ(woken.load(), 3);
    EXPECT_LT(ms_since(t), 2500) << "woken by the set, not after the time-out";
}

}  // namespace
