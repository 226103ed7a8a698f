#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "qzsim/qzsim.h"
#include "qztest.h"

using namespace qzsim;

namespace {
struct Thing {
    int id;
};
}  // namespace

TEST(SimHandles, NeverZeroNorAllOnesAndCarryTheirModule) {
    for (uint32_t gen : {0u, 1u, 4095u, 4096u})
        for (uint32_t slot : {0u, 1u, 4095u}) {
            QZ_HANDLE h = make_handle(Module::WDT, gen, slot);
            EXPECT_NE(h, 0u);
            EXPECT_NE(h, QZ_INVALID_HANDLE);
            Module m;
            ASSERT_TRUE(handle_module(h, &m));
            EXPECT_EQ(m, Module::WDT);
        }
    Module m;
    EXPECT_FALSE(handle_module(0, &m));
    EXPECT_FALSE(handle_module(QZ_INVALID_HANDLE, &m));
    EXPECT_FALSE(handle_module(0x00123456u, &m));
}

// The check of a handle that one call takes to name another object: live in any table of one
// of the modules the call takes, else refused.
TEST(SimHandles, CheckedAgainstEveryTableOfTheModulesTaken) {
    ObjectTable<Thing> filters(Module::PKTMON, 4), channels(Module::PKTMON, 4), other(Module::SAR, 4);
    QZ_HANDLE f = 0, c = 0, o = 0;
    ASSERT_EQ(filters.open(1, std::make_shared<Thing>(Thing{1}), &f), QZ_OK);
    ASSERT_EQ(channels.open(2, std::make_shared<Thing>(Thing{2}), &c), QZ_OK);
    ASSERT_EQ(other.open(1, std::make_shared<Thing>(Thing{3}), &o), QZ_OK);
    EXPECT_EQ(handle_check(f, {Module::PKTMON}), QZ_OK);
    EXPECT_EQ(handle_check(c, {Module::PKTMON}), QZ_OK) << "a second table of the module";
    EXPECT_EQ(handle_check(o, {Module::PKTMON, Module::SAR}), QZ_OK);
    EXPECT_EQ(handle_check(o, {Module::PKTMON}), QZ_ERR_INVALID_HANDLE) << "a module the call does not take";
    EXPECT_EQ(handle_check(0, {Module::PKTMON}), QZ_ERR_INVALID_HANDLE);
    EXPECT_EQ(handle_check(QZ_INVALID_HANDLE, {Module::PKTMON}), QZ_ERR_INVALID_HANDLE);
    EXPECT_EQ(handle_check(f + 1, {Module::PKTMON}), QZ_ERR_INVALID_HANDLE) << "forged";
    ASSERT_EQ(filters.close(f), QZ_OK);
    EXPECT_EQ(handle_check(f, {Module::PKTMON}), QZ_ERR_INVALID_HANDLE) << "closed";
    EXPECT_FALSE(handle_live(f));
    EXPECT_TRUE(handle_live(c));
}

TEST(SimObjectTable, StaleForeignAndForgedHandlesAreRefused) {
    ObjectTable<Thing> dmx(Module::DMX, 8), dmx_other(Module::DMX, 8), video(Module::VIDEO, 8);
    QZ_HANDLE h = 0, hv = 0, ho = 0;
    ASSERT_EQ(dmx.open(3, std::make_shared<Thing>(Thing{3}), &h), QZ_OK);
    ASSERT_EQ(video.open(3, std::make_shared<Thing>(Thing{30}), &hv), QZ_OK);
    ASSERT_EQ(dmx_other.open(3, std::make_shared<Thing>(Thing{31}), &ho), QZ_OK);
    uint32_t index = 99;
    ASSERT_NE(dmx.lookup(h, nullptr, &index), nullptr);
    EXPECT_EQ(index, 3u);

    struct Case {
        const char* what;
        QZ_HANDLE h;
    } cases[] = {
        {"another module's handle", hv},
        {"another table of the same module", ho},
        {"zero", 0},
        {"all ones", QZ_INVALID_HANDLE},
        {"forged generation", h ^ (1u << 12)},
        {"forged slot", h + 1},
    };
    for (const auto& c : cases) {
        QZ_RESULT err = QZ_OK;
        EXPECT_EQ(dmx.lookup(c.h, &err), nullptr) << c.what;
        EXPECT_EQ(err, QZ_ERR_INVALID_HANDLE) << c.what;
        QZ_HANDLE d;
        EXPECT_EQ(dmx.dup(c.h, &d), QZ_ERR_INVALID_HANDLE) << c.what;
        EXPECT_EQ(dmx.close(c.h), QZ_ERR_INVALID_HANDLE) << c.what;
    }
    EXPECT_EQ(dmx.refs(3), 1);  // none of the refused calls touched the object

    ASSERT_EQ(dmx.close(h), QZ_OK);
    QZ_RESULT err = QZ_OK;
    EXPECT_EQ(dmx.lookup(h, &err), nullptr);
    EXPECT_EQ(err, QZ_ERR_INVALID_HANDLE);
    EXPECT_EQ(dmx.close(h), QZ_ERR_INVALID_HANDLE);  // no double close

    // Reopening the same index gives a handle the old one does not alias.
    QZ_HANDLE h2;
    ASSERT_EQ(dmx.open(3, std::make_shared<Thing>(Thing{4}), &h2), QZ_OK);
    EXPECT_NE(h2, h);
    EXPECT_EQ(dmx.lookup(h), nullptr);
    EXPECT_EQ(dmx.lookup(h2)->id, 4);
}

TEST(SimObjectTable, OpenGetDupCloseReferences) {
    ObjectTable<Thing> t(Module::TUNER, 4);
    QZ_HANDLE h, g, d;
    EXPECT_EQ(t.get(1, &g), QZ_ERR_FAILED);  // Get on an object that is not open
    EXPECT_EQ(t.open(4, std::make_shared<Thing>(Thing{0}), &h), QZ_ERR_INVALID_PARAMETER);
    EXPECT_EQ(t.open(1, nullptr, &h), QZ_ERR_INVALID_PARAMETER);
    ASSERT_EQ(t.open(1, std::make_shared<Thing>(Thing{1}), &h), QZ_OK);
    EXPECT_EQ(t.open(1, std::make_shared<Thing>(Thing{2}), &g), QZ_ERR_BUSY);
    ASSERT_EQ(t.get(1, &g), QZ_OK);
    ASSERT_EQ(t.dup(h, &d), QZ_OK);
    EXPECT_EQ(t.refs(1), 3);
    EXPECT_EQ(std::set<QZ_HANDLE>({h, g, d}).size(), 3u);

    std::shared_ptr<Thing> last;
    ASSERT_EQ(t.close(h, &last), QZ_OK);
    EXPECT_EQ(last, nullptr);
    ASSERT_EQ(t.close(g, &last), QZ_OK);
    EXPECT_EQ(last, nullptr);
    // The Dup outlives the handles it came from.
    ASSERT_NE(t.lookup(d), nullptr);
    EXPECT_EQ(t.lookup(d)->id, 1);
    ASSERT_EQ(t.close(d, &last), QZ_OK);
    ASSERT_NE(last, nullptr);  // the last close hands the object over
    EXPECT_EQ(last->id, 1);
    EXPECT_FALSE(t.is_open(1));
    EXPECT_EQ(t.get(1, &g), QZ_ERR_FAILED);  // Get on a closed object fails
}

TEST(SimObjectTable, ClearForgetsEveryHandle) {
    ObjectTable<Thing> t(Module::AUDIO, 2);
    QZ_HANDLE a, b;
    ASSERT_EQ(t.open(0, std::make_shared<Thing>(Thing{0}), &a), QZ_OK);
    ASSERT_EQ(t.dup(a, &b), QZ_OK);
    t.clear();
    EXPECT_EQ(t.lookup(a), nullptr);
    EXPECT_EQ(t.lookup(b), nullptr);
    EXPECT_EQ(t.open(0, std::make_shared<Thing>(Thing{0}), &a), QZ_OK);
}

TEST(SimLifecycle, InitNestsAndDeInitTearsDownAtZero) {
    Lifecycle lc(Module::SMC);
    int setups = 0, teardowns = 0;
    auto setup = [&] {
        ++setups;
        EXPECT_FALSE(lc.inited());  // asked from inside setup: answers, does not deadlock
        return QZ_OK;
    };
    auto teardown = [&] { ++teardowns; };
    EXPECT_EQ(lc.deinit(teardown), QZ_ERR_NOT_INITED);
    EXPECT_EQ(lc.init(setup), QZ_OK);
    EXPECT_EQ(lc.init(setup), QZ_OK);
    EXPECT_EQ(setups, 1);
    EXPECT_EQ(lc.count(), 2);
    EXPECT_EQ(lc.deinit(teardown), QZ_OK);
    EXPECT_EQ(teardowns, 0);
    EXPECT_TRUE(lc.inited());
    EXPECT_EQ(lc.deinit(teardown), QZ_OK);
    EXPECT_EQ(teardowns, 1);
    EXPECT_FALSE(lc.inited());
    EXPECT_EQ(lc.deinit(teardown), QZ_ERR_NOT_INITED);
    EXPECT_EQ(teardowns, 1);

    // A failing setup leaves the module uninitialised and the next Init tries again.
    EXPECT_EQ(lc.init([] { return QZ_ERR_FAILED; }), QZ_ERR_FAILED);
    EXPECT_FALSE(lc.inited());
    EXPECT_EQ(lc.init(setup), QZ_OK);
    EXPECT_EQ(setups, 2);
}

// A thread of the parent is inside the first Init, holding the life cycle's lock, when the
// process forks: in the child, where that thread does not exist, Init and DeInit still work.
TEST(SimLifecycle, AForkedChildIsNotBlockedByAnInitInProgress) {
    Lifecycle lc(Module::SMC);
    std::atomic<bool> entered{false}, release{false};
    std::thread t([&] {
        lc.init([&] {
            entered = true;
            while (!release) sleep_ms(1);
            return QZ_OK;
        });
    });
    while (!entered) sleep_ms(1);
    int rc = qztest::run_in_child(
        [&] {
            if (lc.inited()) return 1;  // the parent's Init had not finished
            if (lc.init() != QZ_OK || lc.count() != 1) return 2;
            if (lc.deinit() != QZ_OK || lc.inited()) return 3;
            return 0;
        },
        5);
    release = true;
    t.join();
    EXPECT_EQ(rc, 0);  // 142 (SIGALRM) when the child waited for the lost lock
    EXPECT_EQ(lc.count(), 1);
}

TEST(SimLifecycle, InitRecordCheck) {
    struct Rec {
        uint16_t size;
        uint16_t pad;
        uint32_t x;
    };
    const Rec zero{0, 0, 0}, right{sizeof(Rec), 0, 7}, wrong{sizeof(Rec) + 1, 0, 7};
    EXPECT_TRUE(init_record_ok(nullptr, sizeof(Rec)));
    EXPECT_TRUE(init_record_ok(&zero, sizeof(Rec)));
    EXPECT_TRUE(init_record_ok(&right, sizeof(Rec)));
    EXPECT_FALSE(init_record_ok(&wrong, sizeof(Rec)));
}

TEST(SimModules, NamesFollowTheEnumeration) {
    EXPECT_STREQ(module_name(Module::ACAP), "ACAP");
    EXPECT_STREQ(module_name(Module::DMX), "DMX");
    EXPECT_STREQ(module_name(Module::WDT), "WDT");
    EXPECT_STREQ(module_name(Module::PROPS), "PROPS");
    Module m;
    ASSERT_TRUE(module_from_name("dMx", &m));
    EXPECT_EQ(m, Module::DMX);
    EXPECT_FALSE(module_from_name("DMXX", &m));
    EXPECT_FALSE(module_from_name("", &m));
}
