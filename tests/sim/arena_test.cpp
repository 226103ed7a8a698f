#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <cstring>
#include <thread>
#include <vector>

#include "qzsim/qzsim.h"
#include "qztest.h"

using namespace qzsim;

namespace {

// Runs `fn` in a forked child that maps the arena anew, as another process does.
int in_other_process(const std::function<int()>& fn) {
    return qztest::run_in_child([&] {
        device_reload();
        return fn();
    });
}

const nlohmann::json kMemory = nlohmann::json::parse(R"({"memory": [
  {"name": "LOW", "phy": 4096, "size": 8192},
  {"name": "ODD", "phy": 1048576, "size": 100},
  {"name": "HIGH", "phy": 268435456, "size": 65536}
]})");

}  // namespace

TEST(SimArena, MapsTheBoardsAreasBothWays) {
    qztest::TempDevice dev(kMemory);
    MemArea a;
    ASSERT_TRUE(mem_area("ODD", &a));
    EXPECT_EQ(a.phy, 1048576u);
    EXPECT_EQ(a.size, 100u);
    EXPECT_FALSE(mem_area("NONE", &a));

    struct Case {
        QZ_PHY phy;
        bool inside;
    } cases[] = {
        {4096, true},       {4096 + 8191, true}, {4096 + 8192, false}, {4095, false},
        {1048576 + 99, true}, {1048576 + 100, false}, {268435456, true}, {0, false},
    };
    for (const auto& c : cases) {
        void* p = phys_to_virt(c.phy);
        EXPECT_EQ(p != nullptr, c.inside) << c.phy;
        if (!p) continue;
        QZ_PHY back = 0;
        ASSERT_TRUE(virt_to_phys(p, &back)) << c.phy;
        EXPECT_EQ(back, c.phy);
    }
    // Areas do not overlap in the file: writing one end of an area leaves the next intact.
    auto* low = static_cast<uint8_t*>(phys_to_virt(4096));
    auto* odd = static_cast<uint8_t*>(phys_to_virt(1048576));
    memset(odd, 0x5A, 100);
    memset(low, 0xA5, 8192);
    EXPECT_EQ(odd[0], 0x5A);
    int x;
    QZ_PHY ph;
    EXPECT_FALSE(virt_to_phys(&x, &ph));
}

TEST(SimArena, TwoProcessesShareTheBytes) {
    qztest::TempDevice dev;
    MemArea a;
    ASSERT_TRUE(mem_area("E_SECURE_UPDATE_AREA", &a));
    EXPECT_EQ(a.size, 524288u);
    auto* p = static_cast<char*>(phys_to_virt(a.phy + 16));
    ASSERT_NE(p, nullptr);
    strcpy(p, "from parent");
    int rc = in_other_process([&] {
        auto* q = static_cast<char*>(phys_to_virt(a.phy + 16));
        if (!q || strcmp(q, "from parent") != 0) return 1;
        strcpy(q, "from child");
        return 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_STREQ(p, "from child");
}

// Host memory that a device reaches by physical address (a graphics surface) goes only once no
// device is in it: an unmapping waits for the access under way, and later ones are refused.
TEST(SimArena, AHostRangeGoesOnlyOnceNoDeviceIsInIt) {
    qztest::TempDevice dev;
    std::vector<uint8_t> host(4096, 0);
    QZ_PHY pa = host_range_map(host.data(), host.size());
    ASSERT_NE(pa, 0u);
    std::atomic<bool> inside{false}, release{false}, written{false}, unmapping{false};
    std::thread device([&] {
        EXPECT_TRUE(with_phys_range(pa + 100, 16, [&](void* p) {
            inside = true;
            qztest::wait_until([&] { return release.load(); });
            std::memset(p, 0x5A, 16);
            written = true;
        }));
    });
    ASSERT_TRUE(qztest::wait_until([&] { return inside.load(); }));
    bool written_before_unmapped = false;
    std::thread owner([&] {
        unmapping = true;
        host_range_unmap(host.data());
        written_before_unmapped = written.load();
    });
    ASSERT_TRUE(qztest::wait_until([&] { return unmapping.load(); }));
    release = true;
    owner.join();
    device.join();
    EXPECT_TRUE(written_before_unmapped);
    EXPECT_EQ(host[100], 0x5A);
    EXPECT_FALSE(with_phys_range(pa + 100, 16, [](void*) { ADD_FAILURE() << "reached an unmapped range"; }));
    // Out of the range, or running past its end: refused while it is mapped too.
    pa = host_range_map(host.data(), host.size());
    EXPECT_FALSE(with_phys_range(pa + 4090, 16, [](void*) {}));
    EXPECT_TRUE(with_phys_range(pa + 4080, 16, [](void*) {}));
    host_range_unmap(host.data());

    // Closing (the process ends) unmaps every range and gives none from then on; in a child,
    // since it cannot be undone.
    int rc = qztest::run_in_child([&] {
        QZ_PHY a = host_range_map(host.data(), host.size());
        if (!a || !with_phys_range(a, 1, [](void*) {})) return 1;
        host_ranges_close();
        if (with_phys_range(a, 1, [](void*) {}) || phys_to_virt(a)) return 2;
        return host_range_map(host.data(), host.size()) == 0 ? 0 : 3;
    });
    EXPECT_EQ(rc, 0);
}

TEST(SimArena, SemaphoresAreSharedAndTimedLockTimesOut) {
    qztest::TempDevice dev;
    EXPECT_EQ(hwsem_lock(64, 10), QZ_ERR_INVALID_PARAMETER);
    EXPECT_EQ(hwsem_unlock(64), QZ_ERR_INVALID_PARAMETER);
    ASSERT_EQ(hwsem_lock(5, 100), QZ_OK);
    int rc = in_other_process([] {
        auto t0 = now_ms();
        if (hwsem_lock(5, 150) != QZ_ERR_TIMEOUT) return 1;
        auto took = now_ms() - t0;
        if (took < 140 || took > 3000) return 2;
        if (hwsem_lock(6, 100) != QZ_OK) return 3;  // the others stay free
        return hwsem_unlock(6) == QZ_OK ? 0 : 4;
    });
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(hwsem_unlock(5), QZ_OK);
    rc = in_other_process([] { return hwsem_lock(5, 1000) == QZ_OK && hwsem_unlock(5) == QZ_OK ? 0 : 1; });
    EXPECT_EQ(rc, 0);
}

TEST(SimArena, ASemaphoreWhoseHolderDiedIsUsable) {
    qztest::TempDevice dev;
    int rc = in_other_process([] { return hwsem_lock(9, 100) == QZ_OK ? 0 : 1; });  // exits holding it
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(hwsem_lock(9, 1000), QZ_OK);
    EXPECT_EQ(hwsem_unlock(9), QZ_OK);
    EXPECT_EQ(hwsem_lock(9, 100), QZ_OK);
    EXPECT_EQ(hwsem_unlock(9), QZ_OK);
}

TEST(SimArena, ALockWhoseHolderIsGoneOrWasNeverRecordedIsFreed) {
    qztest::TempDevice dev;
    ASSERT_EQ(hwsem_lock(19, 100), QZ_OK);  // maps the arena here too
    ASSERT_EQ(hwsem_unlock(19), QZ_OK);
    struct Case {
        const char* what;
        std::optional<uint32_t> owner;  // the owner word left in the file, if not the holder's
        std::optional<uint64_t> start;  // the holder's start time left, if not its own
        uint64_t least_ms;              // a record of no holder is watched a while before it is believed
    } cases[] = {
        {"the holder's own pid, now of no process", std::nullopt, std::nullopt, 0},
        // pid 1 lives, and started long before the holder did.
        {"a pid now of an unrelated live process", 1u, std::nullopt, 0},
        {"no owner recorded", 0u, std::nullopt, 1000},
        // A live pid without a start time proves nothing: judged as no owner.
        {"pid 1 with no start time", 1u, 0u, 1000},
        {"the test's parent with no start time", static_cast<uint32_t>(getppid()), 0u, 1000},
    };
    uint32_t id = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(qztest::leave_stale_lock(dev, id, c.owner, c.start));
        const uint64_t t0 = now_ms();
        EXPECT_EQ(hwsem_lock(id, 20000), QZ_OK);
        EXPECT_GE(now_ms() - t0, c.least_ms);
        EXPECT_EQ(hwsem_unlock(id), QZ_OK);
        EXPECT_EQ(in_other_process([&] { return hwsem_lock(id, 1000) == QZ_OK && hwsem_unlock(id) == QZ_OK ? 0 : 1; }), 0)
            << "made anew, it works for everyone";
        ++id;
    }
    // A live holder keeps its lock for longer than any of those waits.
    ASSERT_EQ(hwsem_lock(id, 100), QZ_OK);
    EXPECT_EQ(in_other_process([&] { return hwsem_lock(id, 2500) == QZ_ERR_TIMEOUT ? 0 : 1; }), 0);
    // So does one of the waiter's own threads, even with no start time recorded.
    ASSERT_TRUE(qztest::rewrite_owner_start(dev, id, 0));
    QZ_RESULT waited = QZ_OK;
    std::thread([&] { waited = hwsem_lock(id, 2500); }).join();
    EXPECT_EQ(waited, QZ_ERR_TIMEOUT);
    EXPECT_EQ(hwsem_unlock(id), QZ_OK);
}

TEST(SimArena, ACopyOfADeviceWhoseLockWasHeldStartsWithItFree) {
    qztest::TempDevice from;
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        close(ready[0]);
        close(release[1]);
        device_reload();
        char c = hwsem_lock(30, 1000) == QZ_OK ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(1);
        while (read(release[0], &c, 1) < 0 && errno == EINTR) {
        }
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    {
        qztest::TempDevice to;
        std::filesystem::copy_file(from.state("phys.mem"), to.state("phys.mem"),
                                   std::filesystem::copy_options::overwrite_existing);
        EXPECT_EQ(in_other_process([] { return hwsem_lock(30, 100) == QZ_OK ? 0 : 1; }), 0)
            << "the holder holds the lock of the other device, not of this one";
    }
    EXPECT_EQ(in_other_process([] { return hwsem_lock(30, 100) == QZ_ERR_TIMEOUT ? 0 : 1; }), 0)
        << "on its own device the holder keeps it";
    close(release[1]);
    int status = 0;
    while (waitpid(holder, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(ready[0]);
}
