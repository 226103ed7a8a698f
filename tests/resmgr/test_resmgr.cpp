// libqz_resmgr_glibc loaded with dlopen, as an outside process does; this process provides
// the resource manager's client classes (the model of platform/rm).
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "qztest.h"
#include "rm_sim.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Library {
    int (*reg)() = nullptr;
    int (*dereg)() = nullptr;
    int (*request)() = nullptr;
    int (*set_release)(void (*)()) = nullptr;
};

const Library& lib() {
    static Library* l = [] {
        auto* out = new Library;
        void* h = dlopen(QZ_RESMGR_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            ADD_FAILURE() << dlerror();
            return out;
        }
        out->reg = reinterpret_cast<int (*)()>(dlsym(h, "qz_resmgr_register"));
        out->dereg = reinterpret_cast<int (*)()>(dlsym(h, "qz_resmgr_deregister"));
        out->request = reinterpret_cast<int (*)()>(dlsym(h, "qz_resmgr_do_request"));
        out->set_release = reinterpret_cast<int (*)(void (*)())>(dlsym(h, "qz_resmgr_set_release_func"));
        return out;
    }();
    return *l;
}

// What the release function saw: how often it ran, and how many returns the manager had
// recorded when it last ran (the user must stop before the components go back).
std::atomic<int> gReleases{0};
std::atomic<int> gReturnsAtRelease{-1};
void on_release() {
    ++gReleases;
    gReturnsAtRelease = rm_sim::count("return");
}

long ms_since(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

bool has_event(const std::string& e) {
    auto ev = rm_sim::events();
    return std::find(ev.begin(), ev.end(), e) != ev.end();
}

class ResMgr : public ::testing::Test {
protected:
    qztest::TempDevice device;

    void SetUp() override {
        const Library& l = lib();
        ASSERT_TRUE(l.reg && l.dereg && l.request && l.set_release) << "an exported function is missing";
        rm_sim::wait_idle(5000);
        rm_sim::clear_events();
        gReleases = 0;
        gReturnsAtRelease = -1;
        ASSERT_EQ(l.set_release(on_release), 1);
    }
    void TearDown() override {
        lib().dereg();
        rm_sim::wait_idle(5000);
    }
    void manager(int grant_delay_ms, bool refuse = false, int preempt_after_ms = -1) {
        device.patch_board({{"rm", {{"grant_delay_ms", grant_delay_ms},
                                    {"refuse", refuse},
                                    {"preempt_after_ms", preempt_after_ms}}}});
    }
};

TEST_F(ResMgr, GrantWithinTheWaitIsHeldUntilDeregistration) {
    // 0: the answer may come before the wait starts; it still counts.
    for (int delay : {0, 100, 1500}) {
        SCOPED_TRACE(delay);
        rm_sim::clear_events();
        manager(delay);
        ASSERT_EQ(lib().reg(), 1);
        auto t = Clock::now();
        EXPECT_EQ(lib().request(), 1);
        EXPECT_GE(ms_since(t), delay - 10);
        EXPECT_EQ(lib().request(), 1) << "held already";
        EXPECT_EQ(rm_sim::count("request"), 1) << "no second request while held";
        EXPECT_EQ(lib().dereg(), 1);
        // A callback may still hold the context for a moment; the client ends with it.
        ASSERT_TRUE(rm_sim::wait_idle(2000));
        EXPECT_EQ(rm_sim::count("return"), 1);
        EXPECT_EQ(rm_sim::count("unregister"), 1);
        EXPECT_EQ(gReleases.load(), 0);
    }
}

TEST_F(ResMgr, RefusalFailsAndRenewsTheRegistration) {
    manager(50, true);
    ASSERT_EQ(lib().reg(), 1);
    EXPECT_EQ(lib().request(), 0);
    ASSERT_TRUE(rm_sim::wait_idle(2000));
    EXPECT_TRUE(has_event("refuse 1"));
    EXPECT_TRUE(has_event("unregister 1")) << "the old client is gone";
    EXPECT_EQ(rm_sim::count("register"), 2);
    manager(50, false);
    EXPECT_EQ(lib().request(), 1) << "the fresh client asks again";
    EXPECT_TRUE(has_event("grant 2"));
    EXPECT_EQ(gReleases.load(), 0);
}

// The grant comes 4 s after the request: the 2 s wait has ended, the context was replaced,
// and the answer reaches a listener whose registration is over.
TEST_F(ResMgr, LateGrantAfterTheTimeOutIsDroppedSafely) {
    manager(4000);
    ASSERT_EQ(lib().reg(), 1);
    auto t = Clock::now();
    EXPECT_EQ(lib().request(), 0);
    long waited = ms_since(t);
    EXPECT_GE(waited, 1950);
    EXPECT_LT(waited, 3900) << "ended by the time-out, not by the grant";
    EXPECT_EQ(rm_sim::count("register"), 2) << "a fresh registration after the time-out";
    ASSERT_TRUE(rm_sim::wait_idle(6000));
    EXPECT_TRUE(has_event("grant 1"));
    EXPECT_EQ(gReleases.load(), 0);
    manager(20);
    EXPECT_EQ(lib().request(), 1);
    EXPECT_TRUE(has_event("grant 2"));
}

TEST_F(ResMgr, PreemptionReleasesOnceBeforeTheReturn) {
    manager(20);
    ASSERT_EQ(lib().reg(), 1);
    ASSERT_EQ(lib().request(), 1);
    int returns_before = rm_sim::count("return");
    rm_sim::preempt_all();
    ASSERT_TRUE(rm_sim::wait_idle(2000));
    EXPECT_EQ(gReleases.load(), 1);
    EXPECT_EQ(gReturnsAtRelease.load(), returns_before) << "released before giving back";
    EXPECT_EQ(rm_sim::count("return"), returns_before + 1);
    rm_sim::preempt_all();  // nothing is held now
    ASSERT_TRUE(rm_sim::wait_idle(2000));
    EXPECT_EQ(gReleases.load(), 1);
    EXPECT_EQ(lib().request(), 1) << "asks again after the preemption";
    EXPECT_EQ(rm_sim::count("request"), 2);
}

// The manager takes the components back while the request still waits for its answer; the
// answer, already on its way, arrives afterwards.
TEST_F(ResMgr, PreemptionDuringTheRequestReleasesExactlyOnce) {
    manager(2000, false, 100);
    ASSERT_EQ(lib().reg(), 1);
    auto t = Clock::now();
    EXPECT_EQ(lib().request(), 0) << "taken back before it was granted";
    EXPECT_LT(ms_since(t), 1900) << "the wait ends with the preemption";
    ASSERT_TRUE(rm_sim::wait_idle(4000));
    EXPECT_EQ(gReleases.load(), 1);
    EXPECT_TRUE(has_event("grant 1"));
    EXPECT_EQ(rm_sim::count("return"), 2) << "the preemption's, then the stale grant's";
    manager(20);
    EXPECT_EQ(lib().request(), 1);
    EXPECT_EQ(rm_sim::count("register"), 1) << "same registration";
    EXPECT_EQ(gReleases.load(), 1);
}

TEST_F(ResMgr, DeregistrationEndsAWaitingRequest) {
    EXPECT_EQ(lib().request(), 0) << "not registered";
    EXPECT_EQ(lib().dereg(), 0) << "not registered";
    manager(4000);  // far later than the deregistration's wake, however slow the machine
    ASSERT_EQ(lib().reg(), 1);
    std::atomic<int> result{-1};
    std::atomic<long> ended_at{0};
    auto t = Clock::now();
    std::thread waiter([&] {
        result = lib().request();
        ended_at = ms_since(t);
    });
    EXPECT_TRUE(qztest::wait_until([] { return rm_sim::count("request") == 1; })) << "the request reached the manager";
    EXPECT_EQ(lib().dereg(), 1);
    waiter.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_LT(ended_at.load(), 3500) << "woken by the deregistration";
    ASSERT_TRUE(rm_sim::wait_idle(8000));
    EXPECT_TRUE(has_event("grant 1")) << "the late answer came and was dropped";
    EXPECT_EQ(rm_sim::count("register"), 1) << "no renewal after deregistration";
    EXPECT_EQ(lib().request(), 0);
    manager(20);
    ASSERT_EQ(lib().reg(), 1);
    EXPECT_EQ(lib().request(), 1);
}

TEST_F(ResMgr, SecondRegistrationEndsTheFirst) {
    manager(20);
    ASSERT_EQ(lib().reg(), 1);
    ASSERT_EQ(lib().request(), 1);
    ASSERT_EQ(lib().reg(), 1);
    ASSERT_TRUE(rm_sim::wait_idle(2000));
    EXPECT_TRUE(has_event("return 1"));
    EXPECT_TRUE(has_event("unregister 1"));
    EXPECT_EQ(lib().request(), 1);
    EXPECT_TRUE(has_event("grant 2"));
}

}  // namespace
