// The files of the device's state that a model keeps open, its memory (mapped shared) and its
// flash images: they hold their blocks from the moment they are opened, so a disk without room
// is a clear error naming the file, never a signal later; and they open only inside the device.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture.h"
#include "qz_flash.h"
#include "qzsim/qzsim.h"
#include "qztest.h"
#include "small_disk.h"

namespace {

namespace fs = std::filesystem;

// The size of the memory file for the board's areas: a header page, then each area in whole pages.
uint64_t memory_file_size() {
    uint64_t n = 4096;
    for (const auto& e : qzsim::board()["memory"]) n += (e.value("size", 0ull) + 4095) / 4096 * 4096;
    return n;
}

// 0 for a missing file.
uint64_t size_of(const std::string& path) {
    std::error_code ec;
    const uint64_t n = fs::file_size(path, ec);
    return ec ? 0 : n;
}

// Every area of the device's memory written whole, as devices do; how many could be.
int touch_every_area() {
    int mapped = 0;
    for (const auto& e : qzsim::board()["memory"]) {
        qzsim::MemArea a;
        if (!qzsim::mem_area(e.value("name", ""), &a)) continue;
        if (void* p = qzsim::phys_to_virt(a.phy)) {
            std::memset(p, 0x5A, a.size);
            ++mapped;
        }
    }
    return mapped;
}

// LoadEnv and StoreEnv of a flash type, from Init to DeInit; both results.
std::pair<QZ_RESULT, QZ_RESULT> load_and_store_env(uint32_t type) {
    QZ_FLASH_InitParams_t init{8, 0, 0};
    QZ_FLASH_OpenParams_t open{12, 0, type, 0};
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    if (QZ_FLASH_Init(&init) != QZ_OK || QZ_FLASH_Open(&open, &h) != QZ_OK) return {QZ_ERR_NOT_INITED, QZ_ERR_NOT_INITED};
    std::vector<QZ_U8> env(QZ_FLASH_ENV_SIZE, 0);
    const QZ_RESULT load = QZ_FLASH_LoadEnv(h, type, env.data());
    const QZ_RESULT store = QZ_FLASH_StoreEnv(h, type, env.data());
    while (QZ_FLASH_DeInit() == QZ_OK) {
    }
    return {load, store};
}

TEST(StateFiles, ADiskWithoutRoomIsAnErrorNamingTheFileNeverASignal) {
    const struct {
        const char* what;
        bool sized_before;  // the memory file left sparse at its full size by another process
    } cases[] = {{"memory made here", false}, {"memory sized, sparse, by another process", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qztest::TempDevice dev;
        qztest::SmallDisk disk(dev.state(), 512 * 1024);
        if (!disk.mounted()) {
            std::fprintf(stderr, "note: %s\n", disk.reason().c_str());
            // A limit on file size leaves a file its size: only a full disk can refuse its blocks.
            if (c.sized_before) continue;
        }
        const std::string mem = dev.state("phys.mem"), said_file = dev.dir() + "/stderr.txt";
        const uint64_t size = memory_file_size();
        if (c.sized_before) {
            int fd = ::open(mem.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
            ::close(fd);
        }
        const int rc = qztest::run_in_child([&] {
            disk.limit_this_process();
            int fd = ::open(said_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0 || ::dup2(fd, 2) < 0) return 10;
            qzsim::device_reload();
            if (touch_every_area() != 0) return 1;
            if (qzsim::hwsem_lock(3, 100) != QZ_ERR_FAILED) return 2;
            const auto env = load_and_store_env(E_QZ_FLASH_TYPE_EMMC);
            return env.first == QZ_ERR_FAILED && env.second == QZ_ERR_FAILED ? 0 : 3;
        });
        const std::string said = qztest::read_file(said_file);
        EXPECT_EQ(rc, 0) << "the child's status (135: SIGBUS)\n" << said;
        const std::string why = disk.mounted() ? "No space left on device" : "File too large";
        EXPECT_NE(said.find(mem + ": no room for its " + std::to_string(size) + " bytes: " + why), std::string::npos)
            << said;
        const std::string img = dev.state("flash-2.img");
        EXPECT_NE(said.find(img + ": no room for its 8388608 bytes: " + why), std::string::npos) << said;
        // Nothing half made is left in their place (what was there stays).
        EXPECT_EQ(size_of(mem), c.sized_before ? size : 0u);
        EXPECT_EQ(size_of(img), 0u);
    }
}

// A link planted at a file of the state, or the state folder itself a link, leading out of the
// device: refused naming the link, and the file it points to is left as it was.
TEST(StateFiles, ALinkOutOfTheDeviceIsRefusedAndNothingOutsideIsWritten) {
    const struct {
        const char* what;
        const char* link;  // below state/, "" for state/ itself
        bool memory, spi, emmc;  // which of them the link takes away
    } cases[] = {
        {"memory file", "phys.mem", true, false, false},
        {"SPI flash image", "flash-0.img", false, true, false},
        {"eMMC flash image", "flash-2.img", false, false, true},
        {"state folder", "", true, true, true},
    };
    const char* const kFiles[] = {"phys.mem", "flash-0.img", "flash-2.img"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qztest::TempDevice dev;
        const std::string outside = dev.dir() + ".outside";
        fs::create_directories(outside);
        for (const char* f : kFiles) ASSERT_TRUE(qztest::write_file(outside + "/" + f, "outside"));
        const std::string link = *c.link ? dev.state(c.link) : dev.dir() + "/state";
        if (*c.link) {
            fs::create_symlink(outside + "/" + c.link, link);
        } else {
            fs::remove_all(link);
            fs::create_directory_symlink(outside, link);
        }
        qzsim::device_reload();

        qztest::capture_stderr();
        const bool memory = touch_every_area() != 0;
        const auto spi = load_and_store_env(E_QZ_FLASH_TYPE_SPI);
        const auto emmc = load_and_store_env(E_QZ_FLASH_TYPE_EMMC);
        const std::string said = qztest::captured_stderr();

        EXPECT_NE(said.find(link + " is a symbolic link leading out of the device folder " + dev.dir() + ": refused"),
                  std::string::npos)
            << said;
        EXPECT_EQ(memory, !c.memory) << said;
        const QZ_RESULT spi_want = c.spi ? QZ_ERR_FAILED : QZ_OK, emmc_want = c.emmc ? QZ_ERR_FAILED : QZ_OK;
        EXPECT_EQ(spi, std::make_pair(spi_want, spi_want));
        EXPECT_EQ(emmc, std::make_pair(emmc_want, emmc_want));
        for (const char* f : kFiles) EXPECT_TRUE(qztest::read_file(outside + "/" + f) == "outside") << f << " written";
        EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 3) << "made outside";
        fs::remove(link);
        fs::remove_all(outside);
    }
}

}  // namespace
