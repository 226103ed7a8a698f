#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <future>
#include <thread>
#include <vector>

#include "qzsim/qzsim.h"
#include "qztest.h"

using namespace qzsim;
using namespace std::chrono_literals;

namespace {

bool signal_blocked(int sig) {
    sigset_t cur;
    pthread_sigmask(SIG_BLOCK, nullptr, &cur);
    return sigismember(&cur, sig) == 1;
}

}  // namespace

TEST(SimCallbacks, RunInOrderOnTheModulesOwnThreadWithConsoleSignalsBlocked) {
    std::mutex mu;
    std::vector<int> order;
    std::promise<void> done;
    std::atomic<bool> off_caller{true}, blocked{true}, flagged{true};
    const auto caller = std::this_thread::get_id();
    for (int i = 0; i < 50; ++i) {
        post_callback(Module::CEC, static_cast<uint64_t>(i % 3), [&, i] {
            if (std::this_thread::get_id() == caller) off_caller = false;
            if (!signal_blocked(SIGINT) || !signal_blocked(SIGQUIT)) blocked = false;
            if (!on_callback_thread(Module::CEC) || on_callback_thread(Module::SMC)) flagged = false;
            std::lock_guard<std::mutex> g(mu);
            order.push_back(i);
            if (i == 49) done.set_value();
        });
    }
    ASSERT_EQ(done.get_future().wait_for(5s), std::future_status::ready);
    // The promise lives on this stack: let the callback that set it return first.
    for (uint64_t key = 0; key < 3; ++key) quiesce_callbacks(Module::CEC, key);
    EXPECT_TRUE(off_caller);
    EXPECT_TRUE(blocked);
    EXPECT_TRUE(flagged);
    EXPECT_FALSE(on_callback_thread(Module::CEC));
    std::vector<int> want(50);
    for (int i = 0; i < 50; ++i) want[static_cast<size_t>(i)] = i;
    EXPECT_EQ(order, want);
}

TEST(SimCallbacks, ACallbackMayQuiesceItsOwnObject) {
    // What a callback does when it calls Stop/Close of the object that called it.
    std::promise<void> done;
    post_callback(Module::PKTMON, 7, [&] {
        quiesce_callbacks(Module::PKTMON, 7);
        done.set_value();
    });
    EXPECT_EQ(done.get_future().wait_for(5s), std::future_status::ready) << "quiesce from its own callback deadlocked";
    quiesce_callbacks(Module::PKTMON, 7);  // the callback has returned before `done` goes
}

TEST(SimCallbacks, QuiesceFromAnotherThreadWaitsForTheRunningOneAndDropsQueuedOnes) {
    std::promise<void> started;
    std::atomic<bool> finished{false};
    std::atomic<int> later_same{0}, later_other{0};
    post_callback(Module::VMON, 1, [&] {
        started.set_value();
        sleep_ms(200);
        finished = true;
    });
    post_callback(Module::VMON, 1, [&] { ++later_same; });
    post_callback(Module::VMON, 2, [&] { ++later_other; });
    post_callback(Module::VMON, 1, [&] { ++later_same; });
    started.get_future().wait();
    quiesce_callbacks(Module::VMON, 1);
    EXPECT_TRUE(finished) << "quiesce returned while the object's callback was running";

    // Other objects' callbacks still run; the quiesced object's queued ones never do.
    std::promise<void> flushed;
    post_callback(Module::VMON, 3, [&] { flushed.set_value(); });
    ASSERT_EQ(flushed.get_future().wait_for(5s), std::future_status::ready);
    quiesce_callbacks(Module::VMON, 3);
    EXPECT_EQ(later_same, 0);
    EXPECT_EQ(later_other, 1);
}

TEST(SimCallbacks, QuiesceOfAnIdleKeyDoesNotWaitForOthers) {
    std::promise<void> started, release;
    auto rel = release.get_future().share();
    post_callback(Module::CAP, 1, [&, rel] {
        started.set_value();
        rel.wait();
    });
    started.get_future().wait();
    auto t0 = now_ms();
    quiesce_callbacks(Module::CAP, 2);
    EXPECT_LT(now_ms() - t0, 1000u);
    release.set_value();
    quiesce_callbacks(Module::CAP, 1);
}

TEST(SimWorker, StopWakesTheWaitAndJoins) {
    Worker w;
    std::atomic<int> rounds{0};
    std::atomic<bool> blocked{false};
    w.start("test-worker", [&](Worker& self) {
        blocked = signal_blocked(SIGINT) && signal_blocked(SIGQUIT);
        while (!self.should_stop()) {
            ++rounds;
            if (!self.wait_for(60000)) break;
        }
    });
    while (rounds == 0) sleep_ms(1);
    EXPECT_TRUE(w.running());
    auto t0 = now_ms();
    w.stop();
    EXPECT_LT(now_ms() - t0, 2000u) << "stop() did not wake wait_for()";
    EXPECT_FALSE(w.running());
    EXPECT_TRUE(blocked);

    // A body that stops its own worker returns normally; it can then be started again.
    std::promise<void> done;
    w.start("self-stop", [&](Worker& self) {
        self.stop();
        EXPECT_TRUE(self.should_stop());
        done.set_value();
    });
    ASSERT_EQ(done.get_future().wait_for(5s), std::future_status::ready);
    w.stop();
    std::atomic<bool> ran{false};
    w.start("again", [&](Worker&) { ran = true; });
    w.stop();
    EXPECT_TRUE(ran);
}

// wake() ends a wait without a timeout and a long timed one; one given before the body waits
// is kept for its next wait; stop() ends a wait without a timeout too.
TEST(SimWorker, WakeEndsTheWaitAndIsNotLostBeforeIt) {
    Worker w;
    std::mutex mu;
    std::condition_variable cv;
    int rounds = 0;
    std::atomic<bool> go{false};
    w.start("wake-worker", [&](Worker& self) {
        while (!go) sleep_ms(1);  // the first wake() comes before any wait
        for (;;) {
            bool more = rounds % 2 ? self.wait_for(60000) : self.wait();
            {
                std::lock_guard<std::mutex> g(mu);
                ++rounds;
            }
            cv.notify_all();
            if (!more) return;
        }
    });
    w.wake();
    go = true;
    for (int want = 1; want <= 4; ++want) {
        std::unique_lock<std::mutex> lk(mu);
        ASSERT_TRUE(cv.wait_for(lk, 10s, [&] { return rounds >= want; })) << "round " << want;
        lk.unlock();
        if (want < 4) w.wake();
    }
    w.stop();
    EXPECT_EQ(5, rounds);  // the last wait, ended by stop()
    EXPECT_FALSE(w.running());
}

TEST(SimFork, TheChildUsesTheModelAfresh) {
    qztest::TempDevice dev;
    // The parent has a running callback thread and a worker, and holds a semaphore.
    std::promise<void> warm;
    post_callback(Module::OS, 0, [&] { warm.set_value(); });
    warm.get_future().wait();
    Worker w;
    w.start("parent-worker", [](Worker& self) {
        while (self.wait_for(1000)) {
        }
    });
    ASSERT_EQ(hwsem_lock(3, 1000), QZ_OK);

    static std::atomic<int> handler_runs{0};
    static bool registered = false;
    if (!registered) on_fork_child([] { ++handler_runs; });
    registered = true;

    int rc = qztest::run_in_child([&] {
        if (handler_runs != 1) return 1;
        // The emulator of the ARM build cannot start threads in a forked child.
        if (!qztest::under_emulator()) {
            std::atomic<bool> ran{false};
            post_callback(Module::OS, 0, [&] { ran = true; });
            for (int i = 0; i < 500 && !ran; ++i) sleep_ms(10);
            if (!ran) return 2;
            quiesce_callbacks(Module::OS, 0);
        }
        if (w.running()) return 3;  // the parent's worker does not exist here
        w.stop();                   // nor does stopping it hang
        if (hwsem_lock(4, 1000) != QZ_OK) return 4;
        if (hwsem_unlock(4) != QZ_OK) return 5;
        if (hwsem_lock(3, 100) != QZ_ERR_TIMEOUT) return 6;  // still the parent's
        return 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(handler_runs, 0);  // only the child ran it
    EXPECT_EQ(hwsem_unlock(3), QZ_OK);
    w.stop();
}

TEST(SimTime, SleepRetriesWhenInterrupted) {
    struct sigaction sa {}, old {};
    sa.sa_handler = [](int) {};
    sigaction(SIGUSR1, &sa, &old);
    const pthread_t me = pthread_self();
    std::thread poke([me] {
        for (int i = 0; i < 5; ++i) {
            std::this_thread::sleep_for(20ms);
            pthread_kill(me, SIGUSR1);
        }
    });
    auto t0 = now_ms();
    sleep_ms(300);
    auto took = now_ms() - t0;
    poke.join();
    sigaction(SIGUSR1, &old, nullptr);
    EXPECT_GE(took, 295u);
}
