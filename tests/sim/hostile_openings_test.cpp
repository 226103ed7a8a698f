// Every opening of a file that a user or the device names, handed a FIFO without a writer or
// reader, a folder, a link to nothing and a huge sparse file: each call ends at once, and where
// it refuses, its message names the path and what is there. A reader of a bounded file refuses
// the huge one too; a writer takes it as the regular file it is; a stream reader reads it.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "audio/qz_demo_acap.h"
#include "board/qz_demo_bringup.h"
#include "bootvideo.h"
#include "capture.h"
#include "device_keys.h"
#include "dtv/qz_demo_pvr.h"
#include "dtv/qz_demo_tuner.h"
#include "playback/qz_demo_source.h"
#include "qz_flash.h"
#include "qzprops.h"
#include "qzsim/qzsim.h"
#include "qztest.h"
#include "state_file.h"
#include "tee_client.h"
#include "video/qz_demo_cap.h"
#include "video/qz_demo_venc.h"

bool _QZ_DEMO_DISPLAY_ReadBaseBmp(const char* pPath, std::vector<QZ_U8>* pPixels);

namespace {

namespace fs = std::filesystem;

enum class Given { fifo, folder, dangling, huge };
const struct {
    Given given;
    const char* name;
} kGiven[] = {{Given::fifo, "FIFO"}, {Given::folder, "folder"}, {Given::dangling, "link to nothing"},
              {Given::huge, "huge file"}};

// How an opening treats the huge file.
enum class Huge {
    refused,  // it reads a whole file of a bounded size
    read,     // it reads a stream, or a bounded part of one
    written,  // it writes the file, which a regular file may be
};

struct Opening {
    const char* name;
    Huge huge;
    std::function<std::string()> path;                  // where the hostile file goes
    std::function<void(const std::string& path)> open;  // the opening; messages on stdout or stderr
    const char* shown = nullptr;                        // the name its message gives, if not the path
};

void make(const std::string& path, Given g) {
    fs::create_directories(fs::path(path).parent_path());
    switch (g) {
        case Given::fifo: ASSERT_TRUE(qztest::make_unreadable(path, qztest::Unreadable::fifo)); break;
        case Given::folder: ASSERT_TRUE(qztest::make_unreadable(path, qztest::Unreadable::folder)); break;
        case Given::huge: ASSERT_TRUE(qztest::make_unreadable(path, qztest::Unreadable::huge)); break;
        case Given::dangling: fs::create_symlink(path + ".gone", path); break;
    }
}

// What the message says of each, after the path.
std::string named(Given g, Huge h) {
    switch (g) {
        case Given::fifo: return " is a FIFO";
        case Given::folder: return " is a folder";
        case Given::dangling: return " is a symbolic link to nothing";
        case Given::huge: return h == Huge::refused ? " holds 21474836480 bytes, more than the " : "";
    }
    return "";
}

class HostileOpenings : public ::testing::Test {
protected:
    void TearDown() override {
        QZ_DEMO_PVR_UninstallEnv();
        QZ_ModuleTest_TUNER_UninstallEnv();
    }
    // Runs the opening apart, with a deadline: one that waits on the FIFO is failed, and the FIFO
    // is then opened from the other side so that the opening (and the test) can end.
    std::string run(const Opening& o, const std::string& path, Given g) {
        qztest::capture_stdout();
        qztest::capture_stderr();
        auto done = std::async(std::launch::async, [&] { o.open(path); });
        const bool ended = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        // Both ends of the FIFO come and go until the opening has ended: its open goes through,
        // what it writes is drained, and its reads see the end.
        while (!ended && g == Given::fifo && done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
            char drain[4096];
            while (fd >= 0 && ::read(fd, drain, sizeof drain) > 0) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (fd >= 0) ::close(fd);
        }
        done.wait();
        std::string said = qztest::captured_stdout();
        said += qztest::captured_stderr();
        EXPECT_TRUE(ended) << "the opening waited on the file\n" << said;
        return said;
    }
    qztest::TempDevice dev{nlohmann::json::parse(R"({"tuner": {"lock_delay_ms": 50}})")};
};

TEST_F(HostileOpenings, EveryOpeningEndsAtOnceNamingWhatItWasGiven) {
    // The PVR records from and plays to the tuned default channel.
    _u32TunerLockTimeoutMs = 3000;
    char s0[] = "DVBC", s1[] = "786000", s2[] = "64", s3[] = "6875";
    char* dvbc[4] = {s0, s1, s2, s3};
    qztest::capture_stdout();
    ASSERT_EQ(1, QZ_ModuleTest_TUNER_InstallEnv(dvbc[0], dvbc[1], dvbc[2], dvbc[3]));
    ASSERT_EQ(1u, QZ_DEMO_PVR_InstallEnv(0, 0, 0, 0, 0));
    ASSERT_EQ(1u, QZ_DEMO_PVR_RecordStartDTV(0x100, 851, 851, 852, 11));
    ASSERT_EQ(1u, QZ_DEMO_PVR_PlaybackInit());
    qztest::captured_stdout();
    const std::string here = fs::current_path().string();
    const std::string work = dev.dir() + "/work";  // the folder a program runs in
    fs::create_directories(work);
    auto user_file = [this] { return dev.root("hostile/file"); };

    const Opening openings[] = {
        {"property store", Huge::refused, [this] { return dev.state("props/zorva.resolution"); },
         [](const std::string&) {
             char v[PROP_VALUE_MAX];
             EXPECT_EQ(4, property_get("zorva.resolution", v, "none"));
             EXPECT_STREQ("none", v);
         }},
        {"module debug level", Huge::refused, [this] { return dev.state("debug/DMX"); },
         [](const std::string&) { EXPECT_EQ(1u, qzsim::debug_level_get(qzsim::Module::DMX)); }},
        {"model state file (EDID, modes)", Huge::refused, [this] { return dev.state("extin/edid0.bin"); },
         [](const std::string& p) {
             uint8_t b[128];
             EXPECT_FALSE(qzmodel::load_bytes(p, b, sizeof b));
         }},
        {"model counter (RTC offset, watchdog bites)", Huge::refused, [this] { return dev.state("pm-rtc-offset"); },
         [](const std::string& p) { EXPECT_EQ(7, qzmodel::load_number(p, 7)); }},
        // The TA key is the default device's, so that the opening judged is the root key's alone:
        // making a 2048-bit key takes longer than the deadline on an emulated board.
        {"TEE root key", Huge::refused,
         [this] {
             fs::create_directories(dev.state("tee"));
             fs::copy_file(fs::path(qztest::default_device_dir()) / "state/tee/ta_key.pem", dev.state("tee/ta_key.pem"),
                           fs::copy_options::overwrite_existing);
             return dev.state("tee/root_key");
         },
         [](const std::string&) {
             teeta::DeviceKeys keys;
             std::string err;
             EXPECT_FALSE(teeta::device_keys_load(teeta::device_keys_dir(), true, &keys, &err));
             std::fprintf(stderr, "%s\n", err.c_str());
         }},
        {"TEE file read", Huge::read, user_file,
         [](const std::string& p) {
             uint8_t b[16];
             _read(p.c_str(), b, sizeof b);
         }},
        {"base bitmap", Huge::read, [this] { return dev.root("hostile/base.bmp"); },
         [](const std::string&) {
             std::vector<QZ_U8> px;
             EXPECT_FALSE(_QZ_DEMO_DISPLAY_ReadBaseBmp("/hostile/base.bmp", &px));
         }},
        {"misc devices list", Huge::read, [this] { return dev.root("proc/misc"); },
         [](const std::string&) { bringup_walker::binder_walker::instance.analyze(); }},
        {"source stream length", Huge::read, user_file,
         [](const std::string& p) { EXPECT_EQ(0u, SourceStreamSeconds(p.c_str())); }},
        {"boot video pre-parse", Huge::read, user_file,
         [](const std::string& p) {
             bootvideo::PlayProgram prog;
             EXPECT_EQ(3, bootvideo::get_ts_stream_info(p.c_str(), &prog));
         }},
        {"PVR play", Huge::read, user_file,
         [](const std::string& p) {
             // A failed start leaves its player open: the stop takes it down.
             QZ_DEMO_PVR_PlaybackStart(p.c_str(), 851, 852, 11, 2);
             QZ_DEMO_PVR_PlaybackStop();
         }},
        {"PVR record", Huge::written, user_file,
         [](const std::string& p) {
             // Each record opens its recorder, and its stop closes it.
             QZ_DEMO_PVR_RecordInit();
             QZ_DEMO_PVR_RecordStart(p.c_str());
             QZ_DEMO_PVR_RecordStop();
         }},
        {"capture dump", Huge::written, user_file,
         [](const std::string& p) {
             if (QZ_DEMO_SCRIPT_CAP_CreateDumpCapDataFile(p.c_str()) == 1) QZ_DEMO_SCRIPT_CAP_CloseCurrentDumpFile();
         }},
        {"encoder dump", Huge::written, [this] { return dev.root("data/qz_demo_venc_stream.h264"); },
         [](const std::string&) {
             const uint8_t frame[16] = {};
             _QZ_DEMO_VENC_DumpFile(frame, sizeof frame);
             _QZ_DEMO_VENC_CloseDumpFile();
         }},
        {"flash image", Huge::written, [this] { return dev.state("flash-2.img"); },
         [](const std::string&) {
             QZ_FLASH_InitParams_t init{8, 0, 0};
             QZ_FLASH_OpenParams_t open{12, 0, E_QZ_FLASH_TYPE_EMMC, 0};
             QZ_HANDLE h = QZ_INVALID_HANDLE;
             ASSERT_EQ(QZ_OK, QZ_FLASH_Init(&init));
             EXPECT_EQ(QZ_OK, QZ_FLASH_Open(&open, &h));
             std::vector<QZ_U8> env(QZ_FLASH_ENV_SIZE, 0);
             QZ_FLASH_LoadEnv(h, E_QZ_FLASH_TYPE_EMMC, env.data());
             QZ_FLASH_StoreEnv(h, E_QZ_FLASH_TYPE_EMMC, env.data());
             QZ_FLASH_DeInit();
         }},
        {"audio capture file", Huge::written, [&] { return work + "/cap.PCM"; },
         [&](const std::string&) {
             fs::current_path(work);
             QZ_DEMO_SCRIPT_ACAP_Init();
             if (QZ_DEMO_SCRIPT_ACAP_Open() == 1) QZ_DEMO_SCRIPT_ACAP_Close();
             QZ_DEMO_SCRIPT_ACAP_DeInit();
             fs::current_path(here);
         },
         "cap.PCM"},
    };
    for (const Opening& o : openings) {
        for (const auto& g : kGiven) {
            SCOPED_TRACE(std::string(o.name) + " / " + g.name);
            const std::string path = o.path();
            make(path, g.given);
            const std::string said = run(o, path, g.given);
            const std::string want = named(g.given, o.huge);
            if (!want.empty()) {
                EXPECT_NE(said.find((o.shown ? o.shown : path) + want), std::string::npos) << said;
            }
            if (g.given == Given::huge && o.huge == Huge::written) {
                // Taken as the regular file it is and written anew (the encoder's dump appends).
                EXPECT_TRUE(fs::is_regular_file(path));
            }
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    }
}

}  // namespace
