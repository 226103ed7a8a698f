// Two clients of the secure update area at once, the daemon's batch handler in a thread of
// its own: each client reads the answer to its own batch, never the other's.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common_ta.h"
#include "kestra.h"
#include "qzsim/qzsim.h"
#include "qztest.h"
#include "secstore_core.h"
#include "secure_update_area.h"

namespace {

using Files = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// The daemon's loop (secstore_agent), polling often so that answers come quickly.
class Daemon {
public:
    explicit Daemon(const qztest::TempDevice& dev) {
        qzsim::MemArea area;
        if (!qzsim::mem_area("E_SECURE_UPDATE_AREA", &area)) return;
        base_ = static_cast<uint8_t*>(qzsim::phys_to_virt(area.phy));
        size_ = area.size;
        root_ = ::open(dev.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (!base_ || root_ < 0) return;
        thread_ = std::thread([this] {
            while (!stop_.load()) {
                if (static_cast<int32_t>(__atomic_load_n(reinterpret_cast<uint32_t*>(base_), __ATOMIC_ACQUIRE)) > 0 &&
                    ZDrv_SEM_Lock(ZDRV_SEM_RESOURCE_TEE, 5000)) {
                    secstore::handle_batch(base_, size_, root_, log_);
                    ZDrv_SEM_Unlock(ZDRV_SEM_RESOURCE_TEE);
                }
                qzsim::sleep_ms(1);
            }
        });
    }
    ~Daemon() {
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
        if (root_ >= 0) ::close(root_);
    }
    bool ready() const { return thread_.joinable(); }

private:
    uint8_t* base_ = nullptr;
    uint32_t size_ = 0;
    int root_ = -1;
    secstore::Log log_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(SecureUpdateArea, TwoClientsEachReadTheAnswerToTheirOwnBatch) {
    qztest::TempDevice dev;
    ASSERT_EQ(ZvOS_Init(), 1);
    Daemon daemon(dev);
    ASSERT_TRUE(daemon.ready());
    constexpr int kRounds = 30;
    std::atomic<int> refused_reported_ok{0}, good_reported_failed{0};
    std::string good_why;
    // A record that climbs out of the storage root: the daemon refuses it every time.
    std::thread refused([&] {
        for (int i = 0; i < kRounds; ++i) {
            std::string why;
            if (teeta::ta_store_via_daemon(Files{{"/Customer/../../escape", {1, 2, 3}}}, 20000, &why))
                ++refused_reported_ok;
        }
    });
    std::thread good([&] {
        for (int i = 0; i < kRounds; ++i) {
            std::string why;
            if (!teeta::ta_store_via_daemon(Files{{"/Customer/good_" + std::to_string(i), {4, 5, 6}}}, 20000, &why)) {
                ++good_reported_failed;
                good_why = why;
            }
        }
    });
    refused.join();
    good.join();
    EXPECT_EQ(refused_reported_ok.load(), 0) << "a refused batch was reported stored";
    EXPECT_EQ(good_reported_failed.load(), 0) << "a stored batch was reported failed: " << good_why;
    EXPECT_FALSE(std::filesystem::exists(dev.root("escape")));
    EXPECT_TRUE(std::filesystem::exists(dev.root("Customer/good_" + std::to_string(kRounds - 1))));
}

}  // namespace
