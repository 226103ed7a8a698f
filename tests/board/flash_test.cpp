// The flash model as a medium (erase, program, the driver's write), its environment images,
// and the flash demo's tests, upgrade and console commands on top of it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "board/qz_demo_flash.h"
#include "capture.h"
#include "console_run.h"
#include "qzsim/qzsim.h"
#include "qztest.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kEmmcEnv = 1048576;  // the default board's eMMC environment offset

// Reads the medium's backing file directly, past the driver, so a test can see what a load would
// hide. An image shorter than at + n gives an empty vector, which callers meet as a failed
// comparison.
Bytes image_bytes(const qztest::TempDevice& dev, uint32_t type, uint32_t at, uint32_t n) {
    std::string all = qztest::read_file(dev.state(qzsim::fmt("flash-%u.img", type)));
    if (all.size() < at + n) return {};
    return Bytes(all.begin() + at, all.begin() + at + n);
}

// The CRC of an environment image as the boot loader computes it (over all but its first four bytes).
uint32_t boot_loader_crc(const Bytes& env) {
    // This is the common reflected CRC-32: it starts from all ones, takes each byte low bit first
    // and inverts the result at the end. Changing any of the three breaks agreement with images
    // made by mkenvimage.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 4; i < env.size(); ++i) {
        crc ^= env[i];
        // One step per bit: a set low bit shifts out and folds the polynomial in, a clear one just
        // shifts. A crc of 1 becomes 0xEDB88320, a crc of 2 becomes 1.
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}
uint32_t stored_crc(const Bytes& env) {
    // The field is little-endian: bytes 78 56 34 12 give 0x12345678. Each byte is widened before
    // its shift, since a promoted int would overflow into its sign bit at 24. The image must hold
    // at least four bytes.
    return uint32_t(env[0]) | uint32_t(env[1]) << 8 | uint32_t(env[2]) << 16 | uint32_t(env[3]) << 24;
}

// fn has to return normally, because the capture ends only after it. A failed ASSERT inside a
// lambda leaves that lambda alone and not the test, so the lambdas passed here use EXPECT.
std::string captured(const std::function<void()>& fn) {
    qztest::capture_stdout();
    fn();
    return qztest::captured_stdout();
}

// Repeats until the module refuses, so one call is enough however many Inits a test or a demo left
// behind, and the next test in this process starts with the module down.
void deinit_all() {
    while (QZ_FLASH_DeInit() == QZ_OK) {
    }
}

// Each test gets its own fixture object and so its own device. dev_ is a member, so it is built
// before SetUp and destroyed after TearDown: the module is down before its device goes away.
class Flash : public ::testing::Test {
protected:
    void SetUp() override {
        QZ_FLASH_InitParams_t init{8, 0, 0};
        // A fatal failure here skips the test body, but TearDown still runs and cleans up whatever
        // was initialised.
        ASSERT_EQ(QZ_FLASH_Init(&init), QZ_OK);
        QZ_FLASH_OpenParams_t open{12, 0, E_QZ_FLASH_TYPE_EMMC, 0};
        ASSERT_EQ(QZ_FLASH_Open(&open, &h_), QZ_OK);
    }
    void TearDown() override { deinit_all(); }
    // Hands the driver's result back unchecked, so that tests can expect a refusal as well as a
    // success. Inside the fixture's tests this name hides the POSIX write.
    QZ_RESULT write(uint32_t at, const void* p, uint32_t n) {
        QZ_FLASH_WriteParams_t w{E_QZ_FLASH_TYPE_EMMC, at, static_cast<const QZ_U8*>(p), n};
        return QZ_FLASH_Write(h_, &w);
    }
    Bytes read(uint32_t at, uint32_t n) {
        // The filler is neither 0xFF nor 0, so a read that leaves bytes untouched cannot pass for
        // erased flash or for a string's end.
        Bytes b(n, 0xEE);
        QZ_FLASH_ReadParams_t r{E_QZ_FLASH_TYPE_EMMC, at, b.data(), n, 0};
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_EQ(QZ_FLASH_Read(h_, &r), QZ_OK);
        return b;
    }
    qztest::TempDevice dev_;
    QZ_HANDLE h_ = QZ_INVALID_HANDLE;
};

TEST_F(Flash, BehavesLikeAFlashMedium) {
    EXPECT_EQ(read(0, 4), Bytes(4, 0xFF)) << "a new image reads erased";
    const uint8_t zeros_high[2] = {0x0F, 0xF0};
    ASSERT_EQ(QZ_FLASH_Program(h_, 0, zeros_high, 2), QZ_OK);
    const uint8_t more[2] = {0xF3, 0x3F};
    // No erase comes between the two programs, so each byte ends as the AND of both values: 0x0F &
    // 0xF3 = 0x03 and 0xF0 & 0x3F = 0x30.
    ASSERT_EQ(QZ_FLASH_Program(h_, 0, more, 2), QZ_OK);
    EXPECT_EQ(read(0, 2), (Bytes{0x03, 0x30})) << "programming only clears bits";
    ASSERT_EQ(QZ_FLASH_Erase(h_, 0, 4096), QZ_OK);
    EXPECT_EQ(read(0, 2), Bytes(2, 0xFF));
    EXPECT_EQ(QZ_FLASH_Erase(h_, 1, 4096), QZ_ERR_INVALID_PARAMETER) << "erase blocks only";

    // The driver's write: "8100" over "zorv" reads back, also across a block boundary.
    ASSERT_EQ(write(0, "zorv", 5), QZ_OK);
    // Programming alone could not do this: 'o' is 0x6F and '1' is 0x31, whose AND is 0x21. The
    // write therefore has to erase before it programs. The length of 5 includes the terminator.
    ASSERT_EQ(write(0, "8100", 5), QZ_OK);
    EXPECT_EQ(read(0, 5), (Bytes{'8', '1', '0', '0', 0}));
    Bytes across(6000);
    for (size_t i = 0; i < across.size(); ++i) across[i] = static_cast<uint8_t>(i * 7);
    // The range runs from 4000 to 9999 and so crosses both 4096 and 8192: it begins and ends
    // inside a block and covers one whole block between.
    ASSERT_EQ(write(4000, across.data(), 6000), QZ_OK);
    EXPECT_EQ(read(4000, 6000), across);
    EXPECT_EQ(read(0, 5), (Bytes{'8', '1', '0', '0', 0})) << "the rest of the first block is kept";
}

TEST_F(Flash, RefusedRangesChangeNothing) {
    // These five bytes end exactly at the medium's size, 8388608, so the last possible range is
    // accepted. They also leave content at the end that a clipped write from the first case below
    // would alter.
    ASSERT_EQ(write(8388608 - 5, "tail", 5), QZ_OK);
    std::string before = qztest::read_file(dev_.state("flash-2.img"));
    // The first case ends one byte past the medium. In the second, 0xFFFFFFFF + 2 is 1 in 32 bits,
    // so a check of the sum alone would let it through.
    struct Case {
        const char* what;
        uint32_t type, at, n;
        bool null_data;
        QZ_RESULT r;
    } cases[] = {
        {"past the end", E_QZ_FLASH_TYPE_EMMC, 8388608 - 4, 5, false, QZ_ERR_INVALID_PARAMETER},
        {"offset wraps", E_QZ_FLASH_TYPE_EMMC, 0xFFFFFFFF, 2, false, QZ_ERR_INVALID_PARAMETER},
        {"null data with a length", E_QZ_FLASH_TYPE_EMMC, 0, 5, true, QZ_ERR_INVALID_PARAMETER},
        {"another type than the handle's", E_QZ_FLASH_TYPE_SPI, 0, 5, false, QZ_ERR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QZ_FLASH_WriteParams_t w{c.type, c.at, c.null_data ? nullptr : reinterpret_cast<const QZ_U8*>("12345"), c.n};
        EXPECT_EQ(QZ_FLASH_Write(h_, &w), c.r);
    }
    // The whole image file is compared, so a stray change at any offset shows, not just one in the
    // refused ranges.
    EXPECT_EQ(qztest::read_file(dev_.state("flash-2.img")), before);
    QZ_FLASH_OpenParams_t absent{12, 0, E_QZ_FLASH_TYPE_NAND, 0};
    QZ_HANDLE h1;
    EXPECT_EQ(QZ_FLASH_Open(&absent, &h1), QZ_ERR_NOT_AVAILABLE);
}

TEST_F(Flash, ReadsAnImageMadeByTheBootLoaderTools) {
    // env_mkenvimage.bin: mkenvimage -s 65536 of bootdelay=3, ethaddr=02:1a:2b:3c:4d:5e,
    // music=0ff, TEST_String=Seeded_By_Tool (padding 0xFF).
    std::string fixture;
    ASSERT_TRUE(qztest::read_fixture(qztest::source_dir() + "/tests/board/fixtures/env_mkenvimage.bin", &fixture));
    ASSERT_EQ(fixture.size(), 65536u);
    // The image goes in as raw bytes and not through SetEnvVar, so the load has to understand a
    // layout and CRC that this driver did not produce.
    ASSERT_EQ(write(kEmmcEnv, fixture.data(), 65536), QZ_OK);
    std::vector<QZ_U8> env(QZ_FLASH_ENV_SIZE);
    ASSERT_EQ(QZ_FLASH_LoadEnv(h_, E_QZ_FLASH_TYPE_EMMC, env.data()), QZ_OK);
    char v[QZ_FLASH_ENV_VALUE_MAX + 1];
    ASSERT_EQ(QZ_FLASH_GetEnvVar(h_, env.data(), "TEST_String", v), QZ_OK);
    EXPECT_STREQ(v, "Seeded_By_Tool");
    ASSERT_EQ(QZ_FLASH_GetEnvVar(h_, env.data(), "ethaddr", v), QZ_OK);
    EXPECT_STREQ(v, "02:1a:2b:3c:4d:5e");
    // "TEST" is a prefix of a stored name, and "music=0ff" is a whole stored entry. A lookup that
    // compared too few or too many characters would find one of them.
    EXPECT_EQ(QZ_FLASH_GetEnvVar(h_, env.data(), "TEST", v), QZ_ERR_FAILED) << "whole names only";
    EXPECT_EQ(QZ_FLASH_GetEnvVar(h_, env.data(), "music=0ff", v), QZ_ERR_FAILED);

    // A bad CRC loads the board's defaults.
    fixture[10] ^= 1;
    // Byte 10 lies behind the four CRC bytes, so the data no longer matches the stored CRC.
    // Nothing has been stored in the environment's second copy on this new device, so there is no
    // whole image to fall back on.
    ASSERT_EQ(write(kEmmcEnv, fixture.data(), 65536), QZ_OK);
    ASSERT_EQ(QZ_FLASH_LoadEnv(h_, E_QZ_FLASH_TYPE_EMMC, env.data()), QZ_OK);
    EXPECT_EQ(QZ_FLASH_GetEnvVar(h_, env.data(), "ethaddr", v), QZ_ERR_FAILED);
}

TEST_F(Flash, SetAndGetEnvVarKeepTheirBounds) {
    std::vector<QZ_U8> env(QZ_FLASH_ENV_SIZE);
    ASSERT_EQ(QZ_FLASH_LoadEnv(h_, E_QZ_FLASH_TYPE_EMMC, env.data()), QZ_OK);
    char v[QZ_FLASH_ENV_VALUE_MAX + 1];
    std::string longest(QZ_FLASH_ENV_VALUE_MAX, 'x');
    ASSERT_EQ(QZ_FLASH_SetEnvVar(h_, env.data(), "a", longest.c_str()), QZ_OK);
    ASSERT_EQ(QZ_FLASH_GetEnvVar(h_, env.data(), "a", v), QZ_OK);
    EXPECT_EQ(std::string(v), longest);
    // Setting accepts a value one character over the limit; the refusal comes from GetEnvVar,
    // whose caller has room for QZ_FLASH_ENV_VALUE_MAX characters and a terminator.
    ASSERT_EQ(QZ_FLASH_SetEnvVar(h_, env.data(), "a", (longest + "y").c_str()), QZ_OK);
    // The buffer still holds the previous value, so it is overwritten with a marker to make any
    // write by the refused call visible.
    std::memset(v, 'z', sizeof v);
    EXPECT_EQ(QZ_FLASH_GetEnvVar(h_, env.data(), "a", v), QZ_ERR_INVALID_PARAMETER);
    EXPECT_EQ(v[0], 'z') << "a longer value writes nothing";

    std::vector<QZ_U8> before = env;
    EXPECT_EQ(QZ_FLASH_SetEnvVar(h_, env.data(), "b=c", "1"), QZ_ERR_INVALID_PARAMETER);
    // 70000 characters cannot fit in a 65536-byte environment copy. The name "b=c" above is
    // refused since '=' separates name from value.
    EXPECT_EQ(QZ_FLASH_SetEnvVar(h_, env.data(), "big", std::string(70000, 'q').c_str()), QZ_ERR_INVALID_PARAMETER);
    EXPECT_EQ(env, before) << "refused edits leave the image";
    ASSERT_EQ(QZ_FLASH_SetEnvVar(h_, env.data(), "a", ""), QZ_OK);
    EXPECT_EQ(QZ_FLASH_GetEnvVar(h_, env.data(), "a", v), QZ_ERR_FAILED) << "an empty value deletes";
}

// ---------------------------------------------------------------- environments that outlive
// a kill and a second writer

QZ_HANDLE open_flash(uint32_t type) {
    // Serves the tests that don't use the fixture. A failure is recorded but not fatal, and the
    // handle then stays QZ_INVALID_HANDLE. The caller ends with deinit_all().
    QZ_FLASH_InitParams_t init{8, 0, 0};
    EXPECT_EQ(QZ_FLASH_Init(&init), QZ_OK);
    QZ_FLASH_OpenParams_t open{12, 0, type, 0};
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    EXPECT_EQ(QZ_FLASH_Open(&open, &h), QZ_OK);
    return h;
}

// Loads from the medium on each call, so it sees what another process has stored. The bracketed
// results keep a failed load and a missing variable apart from the values these tests store.
std::string env_var(QZ_HANDLE h, uint32_t type, const char* name) {
    std::vector<QZ_U8> env(QZ_FLASH_ENV_SIZE);
    if (QZ_FLASH_LoadEnv(h, type, env.data()) != QZ_OK) return "(no load)";
    char v[QZ_FLASH_ENV_VALUE_MAX + 1];
    return QZ_FLASH_GetEnvVar(h, env.data(), name, v) == QZ_OK ? v : "(absent)";
}

// A full load, edit and store that stops at the first failure; an empty value deletes the name.
// Nothing here locks, so another process may store between this load and this store, which the
// two-writer test below depends on.
bool set_and_store(QZ_HANDLE h, uint32_t type, const std::string& name, const std::string& value) {
    std::vector<QZ_U8> env(QZ_FLASH_ENV_SIZE);
    return QZ_FLASH_LoadEnv(h, type, env.data()) == QZ_OK &&
           QZ_FLASH_SetEnvVar(h, env.data(), name.c_str(), value.c_str()) == QZ_OK &&
           QZ_FLASH_StoreEnv(h, type, env.data()) == QZ_OK;
}

// A child stores without pause while the parent kills it at varied moments. After each kill the
// parent loads the environment afresh and checks that an untouched variable survived and that no
// completed store was lost.
TEST(FlashEnv, AStoreKilledMidwayLeavesTheEnvironmentWhole) {
    struct Medium {
        uint32_t type;
        uint32_t copies[2];  // where the default board keeps the environment's two copies
    } media[] = {{E_QZ_FLASH_TYPE_EMMC, {1048576, 1048576 + 65536}}, {E_QZ_FLASH_TYPE_SPI, {4128768, 4128768 - 65536}}};
    // Both counters run over both media. Once two cut copies have been counted, the remaining
    // kills stop at fifteen a medium.
    int cut_short = 0, kills = 0;
    for (const Medium& m : media) {
        SCOPED_TRACE(m.type);
        qztest::TempDevice dev;
        QZ_HANDLE h = open_flash(m.type);
        ASSERT_TRUE(set_and_store(h, m.type, "kept", "from before"));
        // The kills are spread over the time a store takes on this machine.
        std::vector<QZ_U8> env(QZ_FLASH_ENV_SIZE);
        ASSERT_EQ(QZ_FLASH_LoadEnv(h, m.type, env.data()), QZ_OK);
        const auto t0 = std::chrono::steady_clock::now();
        // Stores the loaded environment back unchanged; the mean of five runs scales the delay
        // before each kill.
        for (int i = 0; i < 5; ++i) ASSERT_EQ(QZ_FLASH_StoreEnv(h, m.type, env.data()), QZ_OK);
        const auto store_us =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count() / 5;
        // Fifteen kills a medium, and more (up to a hundred) until some came in the middle of a
        // store, so that the test shows what it means to on a machine of any speed.
        for (int kill_no = 0; kill_no < 15 || (cut_short < 2 && kill_no < 100); ++kill_no, ++kills) {
            int fds[2];
            ASSERT_EQ(pipe(fds), 0);
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                close(fds[0]);
                // Each number is sent as its store begins: once it is read, the one before is stored.
                std::vector<QZ_U8> env(QZ_FLASH_ENV_SIZE);
                // The child has no way out of this loop but a kill or _exit(1). _exit skips the
                // exit handlers and the flushing of stdio buffers that were copied from the test
                // process.
                for (uint32_t gen = 1;; ++gen)
                    if (QZ_FLASH_LoadEnv(h, m.type, env.data()) != QZ_OK ||
                        QZ_FLASH_SetEnvVar(h, env.data(), "gen", std::to_string(gen).c_str()) != QZ_OK ||
                        write(fds[1], &gen, sizeof gen) != sizeof gen || QZ_FLASH_StoreEnv(h, m.type, env.data()) != QZ_OK)
                        _exit(1);
            }
            // With the parent's write end closed, a child that dies early makes the read below
            // return 0 and fail the test, instead of blocking it forever.
            close(fds[1]);
            uint32_t gen = 0;
            // Reads one to three numbers: kill 4 reads 4 % 3 + 1 = 2 of them, so gen is 2. The
            // pipe buffers, so the child may already be further on and gen is a lower bound.
            for (int i = 0; i < 1 + kill_no % 3; ++i) ASSERT_EQ(read(fds[0], &gen, sizeof gen), ssize_t(sizeof gen));
            // The kill comes at another point of the store each time.
            std::this_thread::sleep_for(std::chrono::microseconds(store_us * (kill_no * 7 % 15) / 15));
            // SIGKILL can't be caught, so the child gets no chance to finish its store. The delay
            // before it steps through fifteenths of a store's time in the order 0, 7, 14, 6, 13;
            // as 7 and 15 share no factor, fifteen kills use each fraction once.
            kill(child, SIGKILL);
            int status = 0;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            close(fds[0]);
            ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed on its own";
            EXPECT_EQ(env_var(h, m.type, "kept"), "from before") << "kill " << kill_no;
            std::string g = env_var(h, m.type, "gen");
            // If 3 was read, store 2 had finished, so the value must be at least 2. A missing
            // variable is allowed only while store 1 may be unfinished. The environment carries
            // over between kills, so with gen at 1 an earlier child's number may still show.
            EXPECT_TRUE(g == "(absent)" ? gen == 1 : std::stoul(g) + 1 >= gen) << "kill " << kill_no << ": " << g;
            // A copy neither whole, obsolete nor erased: the kill came in the middle of a store.
            for (uint32_t at : m.copies) {
                Bytes c = image_bytes(dev, m.type, at, 65536);
                if (stored_crc(c) != boot_loader_crc(c) && stored_crc(c) != 0 && c != Bytes(65536, 0xFF)) ++cut_short;
            }
        }
        deinit_all();
    }
    // Without this, a run whose kills all fell between stores would pass without having tested
    // anything.
    EXPECT_GT(cut_short, 0) << "no kill came during a store: the test showed nothing";
    std::printf("%d of %d kills came in the middle of a store\n", cut_short, kills);
}

// Two processes each add 40 variables of their own and delete one old one, every time by a full
// load, edit and store. A store that simply wrote its whole buffer could undo what the other
// process stored since the load.
TEST(FlashEnv, TwoWritersAtOnceKeepEachOthersVariables) {
    qztest::TempDevice dev;
    QZ_HANDLE h = open_flash(E_QZ_FLASH_TYPE_EMMC);
    ASSERT_TRUE(set_and_store(h, E_QZ_FLASH_TYPE_EMMC, "old_0", "x"));
    ASSERT_TRUE(set_and_store(h, E_QZ_FLASH_TYPE_EMMC, "old_1", "x"));
    constexpr int kStores = 40;
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            // The pipe is the starting gate. The read below ends when every write end is closed,
            // so a child that kept its own copy open would wait forever.
            close(go[1]);
            char c;
            // End of file returns 0 and ends the loop; only an interrupted read is tried again.
            while (read(go[0], &c, 1) < 0 && errno == EINTR) {
            }
            for (int i = 0; i < kStores; ++i)
                if (!set_and_store(h, E_QZ_FLASH_TYPE_EMMC, "w" + std::to_string(w) + "_" + std::to_string(i), "v"))
                    _exit(1);
            // Each deletes its own old variable: a deletion is an edit too.
            _exit(set_and_store(h, E_QZ_FLASH_TYPE_EMMC, "old_" + std::to_string(w), "") ? 0 : 2);
        }
    }
    close(go[0]);
    close(go[1]);  // both start at once
    for (pid_t p : writers) {
        int status = 0;
        while (waitpid(p, &status, 0) < 0 && errno == EINTR) {
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<QZ_U8> env(QZ_FLASH_ENV_SIZE);
    ASSERT_EQ(QZ_FLASH_LoadEnv(h, E_QZ_FLASH_TYPE_EMMC, env.data()), QZ_OK);
    char v[QZ_FLASH_ENV_VALUE_MAX + 1];
    std::vector<std::string> lost;
    for (int w = 0; w < 2; ++w)
        for (int i = 0; i < kStores; ++i) {
            std::string name = "w" + std::to_string(w) + "_" + std::to_string(i);
            if (QZ_FLASH_GetEnvVar(h, env.data(), name.c_str(), v) != QZ_OK) lost.push_back(name);
        }
    // The message is built only when the check fails, and then lost has a first element.
    EXPECT_TRUE(lost.empty()) << lost.size() << " variables lost, the first " << lost[0];
    // The deletions must outlast the other writer's stores too: a merge that merely added missing
    // names would bring these back.
    EXPECT_EQ(QZ_FLASH_GetEnvVar(h, env.data(), "old_0", v), QZ_ERR_FAILED);
    EXPECT_EQ(QZ_FLASH_GetEnvVar(h, env.data(), "old_1", v), QZ_ERR_FAILED);
    deinit_all();
}

// A load while another process stores sees one whole environment, the one before or the one
// after: never neither copy, which would give the board's default and lose every variable.
TEST(FlashEnv, ALoadWhileAnotherProcessStoresSeesAWholeEnvironment) {
    qztest::TempDevice dev;
    QZ_HANDLE h = open_flash(E_QZ_FLASH_TYPE_EMMC);
    ASSERT_TRUE(set_and_store(h, E_QZ_FLASH_TYPE_EMMC, "kept", "from before"));
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        close(go[0]);
        const char c = 1;
        // The byte is sent before the first store, so the parent starts loading while most of the
        // 400 stores are still to come.
        bool ok = write(go[1], &c, 1) == 1;
        for (int i = 0; ok && i < 400; ++i) ok = set_and_store(h, E_QZ_FLASH_TYPE_EMMC, "gen", std::to_string(i));
        _exit(ok ? 0 : 1);
    }
    close(go[1]);
    char c;
    ASSERT_EQ(read(go[0], &c, 1), 1);
    close(go[0]);
    std::vector<QZ_U8> env(QZ_FLASH_ENV_SIZE);
    char v[QZ_FLASH_ENV_VALUE_MAX + 1];
    int loads = 0, lost = 0;
    for (;; ++loads) {
        int status = 0;
        // waitpid returns 0 while the writer runs. Asking before the load gives one last load
        // after the writer has ended, and the loop then leaves without waiting for the same child
        // twice. That last load is not counted in loads.
        const bool writing = waitpid(writer, &status, WNOHANG) == 0;
        ASSERT_EQ(QZ_FLASH_LoadEnv(h, E_QZ_FLASH_TYPE_EMMC, env.data()), QZ_OK);
        // The writer never edits "kept", so a load without it did not come from either whole copy.
        if (QZ_FLASH_GetEnvVar(h, env.data(), "kept", v) != QZ_OK) ++lost;
        if (!writing) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            break;
        }
    }
    EXPECT_EQ(lost, 0) << "of " << loads << " loads beside the stores";
    deinit_all();
}

TEST(FlashDemo, AutoTestLeavesThePatternAndTheVariableRight) {
    qztest::TempDevice dev;
    std::string out = captured([] { EXPECT_EQ(Auto_Test_Flash_main(), 1u); });
    EXPECT_EQ(qztest::verdicts(out), (std::vector<std::string>{"qz_demo_flash _FLASH_READ_EMMC pass",
                                                               "qz_demo_flash QZ_DEMO_FLASH_SetEnvTest_EMMC pass"}))
        << out;
    EXPECT_EQ(image_bytes(dev, 2, 0, 5), (Bytes{'8', '1', '0', '0', 0}));
    Bytes env = image_bytes(dev, 2, kEmmcEnv, 65536);
    ASSERT_EQ(env.size(), 65536u);
    // sizeof counts the terminator, so the 23 compared bytes also prove that the value ends there
    // and that this entry comes first after the CRC.
    const char entry[] = "TEST_String=Test_Value";
    EXPECT_EQ(std::memcmp(env.data() + 4, entry, sizeof entry), 0);
    // The CRC as the boot loader computes it (the fixture's tool agrees, see above).
    EXPECT_EQ(stored_crc(env), boot_loader_crc(env));
    deinit_all();
}

TEST(FlashDemo, BadBlockAtOffsetZeroFailsTheRun) {
    // The bad block is the one at offset 0, where the auto test writes its "8100" pattern.
    qztest::TempDevice dev(nlohmann::json{{"flash", {{"emmc", {{"bad_blocks", {0}}}}}}});
    std::string out = captured([] { EXPECT_EQ(Auto_Test_Flash_main(), 0u); });
    EXPECT_EQ(qztest::count(out, "[_FLASH_READ_EMMC]auto test fail"), 1u) << out;
    EXPECT_NE(out.find("QZ_FLASH_Write test emmc read write fail"), std::string::npos);
    deinit_all();
}

TEST(FlashDemo, UpgradeFitsBothImagesOrWritesNothing) {
    qztest::TempDevice dev;
    std::filesystem::create_directories(dev.root("config"));
    ASSERT_TRUE(qztest::write_file(dev.root("config/kelbo.bin"), std::string(5000, 'K')));
    ASSERT_TRUE(qztest::write_file(dev.root("config/uboot.bin"), "uboot image"));
    std::string out = captured([] { EXPECT_EQ(_FLASH_EMMC_UPDATE(), 1u); });
    EXPECT_NE(out.find("UPDATE EMMC TEST PASS !"), std::string::npos) << out;
    // Byte 4999 is the last of the 5000-byte first image. The second starts at the next multiple
    // of 4096, which is 8192, so the two share no erase block.
    EXPECT_EQ(image_bytes(dev, 2, 2097152 + 4999, 1), Bytes{'K'});
    EXPECT_EQ(image_bytes(dev, 2, 2097152 + 8192, 5), (Bytes{'u', 'b', 'o', 'o', 't'}));

    ASSERT_TRUE(qztest::write_file(dev.root("config/uboot.bin"), std::string(4194304, 'U')));
    // Taken after the successful upgrade, so the comparison below would show even a partly written
    // uboot.bin.
    std::string before = qztest::read_file(dev.state("flash-2.img"));
    out = captured([] { EXPECT_EQ(_FLASH_EMMC_UPDATE(), 0u); });
    EXPECT_NE(out.find("QZ_FLASH_Upgrade update fail"), std::string::npos) << out;
    EXPECT_EQ(qztest::read_file(dev.state("flash-2.img")), before);
    EXPECT_NE(QZ_FLASH_DeInit(), QZ_OK) << "the failed upgrade closed and took the module down";
}

TEST(FlashConsole, OpenKeepsTheSecondHandleAndCloseRules) {
    qztest::TempDevice dev;
    QZ_DEMO_SCRIPT_FLASH_VariableInit();
    _u8FlashDemoDbgLevel = E_QZ_DEMO_DBG_LEVEL_ERR;
    ASSERT_EQ(QZ_DEMO_SCRIPT_FLASH_Init(), 1u);
    std::string out = captured([] { EXPECT_EQ(QZ_DEMO_SCRIPT_FLASH_Close(E_QZ_FLASH_TYPE_EMMC, E_QZ_DEMO_SCRIPT_HANDLE_OPEN), 0u); });
    EXPECT_NE(out.find("qz_demo_flash[QZ DEMO ERR END]"), std::string::npos) << "an error, not a warning: " << out;

    ASSERT_EQ(QZ_DEMO_SCRIPT_FLASH_Open(E_QZ_FLASH_TYPE_EMMC), 1u);
    // The table is indexed by flash type, and 2 is the eMMC's slot.
    QZ_HANDLE first = _hFLASHOpen[2];
    ASSERT_EQ(QZ_DEMO_SCRIPT_FLASH_Open(E_QZ_FLASH_TYPE_EMMC), 1u);
    EXPECT_NE(_hFLASHOpen[2], first) << "the slot keeps the second handle";
    EXPECT_EQ(QZ_DEMO_SCRIPT_FLASH_Read(E_QZ_FLASH_TYPE_EMMC, E_QZ_DEMO_SCRIPT_HANDLE_OPEN, E_QZ_DEMO_SCRIPT_PARAM_FROM_ARG), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_FLASH_Open(E_QZ_FLASH_TYPE_NAND), 0u) << "the board has no type 1";

    // Environment through the console: load, set, store, and a fresh load sees it.
    const auto A = E_QZ_DEMO_SCRIPT_HANDLE_OPEN;
    const auto F = E_QZ_DEMO_SCRIPT_PARAM_FROM_ARG;
    EXPECT_EQ(QZ_DEMO_SCRIPT_FLASH_LoadEnv(E_QZ_FLASH_TYPE_EMMC, A, F), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_FLASH_SetEnvVar(E_QZ_FLASH_TYPE_EMMC, A, "music=0", F), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_FLASH_SetEnvVar(E_QZ_FLASH_TYPE_EMMC, A, "no equals", F), 0u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_FLASH_StoreEnv(E_QZ_FLASH_TYPE_EMMC, A, F), 1u);
    // Loading again replaces the edited buffer, so the value printed next has been through the
    // medium.
    EXPECT_EQ(QZ_DEMO_SCRIPT_FLASH_LoadEnv(E_QZ_FLASH_TYPE_EMMC, A, F), 1u);
    out = captured([&] { EXPECT_EQ(QZ_DEMO_SCRIPT_FLASH_GetEnvVar(E_QZ_FLASH_TYPE_EMMC, A, "music", F), 1u); });
    EXPECT_EQ(out, "music=0\n");

    // This fills a slot of its own: closing the got handle succeeds once and then fails, while the
    // opened handle can still be closed afterwards.
    EXPECT_EQ(QZ_DEMO_SCRIPT_FLASH_GetHandle(E_QZ_FLASH_TYPE_EMMC), 1u);
    EXPECT_EQ(QZ_DEMO_SCRIPT_FLASH_Close(E_QZ_FLASH_TYPE_EMMC, E_QZ_DEMO_SCRIPT_HANDLE_GET), 1u);
    out = captured([] { EXPECT_EQ(QZ_DEMO_SCRIPT_FLASH_Close(E_QZ_FLASH_TYPE_EMMC, E_QZ_DEMO_SCRIPT_HANDLE_GET), 0u); });
    EXPECT_EQ(QZ_DEMO_SCRIPT_FLASH_Close(E_QZ_FLASH_TYPE_EMMC, A), 1u);
    EXPECT_EQ(_hFLASHOpen[2], QZ_INVALID_HANDLE);
    deinit_all();
}

}  // namespace
