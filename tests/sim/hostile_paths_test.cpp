// Files that are no readable input, handed to every reader: a FIFO with no writer, a folder, a
// huge sparse file and a missing one. Each reader refuses them at once (a FIFO would hold it
// for ever, a huge file fill memory) and the program goes on.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture.h"
#include "demo_script.h"
#include "playback/qz_demo_inject.h"
#include "qz_audio.h"
#include "qz_extin.h"
#include "qz_flash.h"
#include "qz_pcmcia.h"
#include "qzmedia/media.h"
#include "qzsim/qzsim.h"
#include "qztest.h"
#include "setdbglv.h"
#include "test_script_support.h"
#include "ttx.h"

namespace {

constexpr uint64_t kHuge = qztest::kHugeFileBytes;

// The hostile files below root/hostile/ of a device.
struct Hostile {
    const char* kind;
    const char* name;  // below root/hostile/
};
const Hostile kKinds[] = {{"FIFO", "fifo"}, {"folder", "folder"}, {"huge file", "huge"}, {"missing file", "missing"}};

void make_hostile(const qztest::TempDevice& dev) {
    std::filesystem::create_directories(dev.root("hostile"));
    ASSERT_TRUE(qztest::make_unreadable(dev.root("hostile/folder"), qztest::Unreadable::folder));
    ASSERT_TRUE(qztest::make_unreadable(dev.root("hostile/fifo"), qztest::Unreadable::fifo));
    ASSERT_TRUE(qztest::make_unreadable(dev.root("hostile/huge"), qztest::Unreadable::huge));
}

// What a refusal names: the path, and for a FIFO or folder what it is.
void expect_named(const std::string& text, const std::string& path, const Hostile& h) {
    EXPECT_NE(text.find(path), std::string::npos) << text;
    if (std::string(h.name) == "fifo") {
        EXPECT_NE(text.find("is a FIFO, not a regular file"), std::string::npos) << text;
    } else if (std::string(h.name) == "folder") {
        EXPECT_NE(text.find("is a folder, not a regular file"), std::string::npos) << text;
    }
}

TEST(HostilePaths, TheFileHelperRefusesAllButRegularFilesAndBoundsWhatItReads) {
    qztest::TempDevice dev;
    make_hostile(dev);
    const std::string sock = dev.root("hostile/sock");
    int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sock.c_str());
    const bool have_socket = sock.size() < sizeof addr.sun_path &&
                             ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ASSERT_TRUE(qztest::write_file(dev.root("hostile/small"), "0123456789"));
    const struct {
        std::string path;
        uint64_t max;
        bool ok;
        const char* message;
    } cases[] = {
        {dev.root("hostile/small"), 10, true, ""},
        {dev.root("hostile/small"), 9, false, "holds 10 bytes, more than the 9 it may"},
        {dev.root("hostile/huge"), 1 << 20, false, "holds 21474836480 bytes, more than the 1048576 it may"},
        {dev.root("hostile/fifo"), 1 << 20, false, "is a FIFO, not a regular file"},
        {dev.root("hostile/folder"), 1 << 20, false, "is a folder, not a regular file"},
        {"/dev/zero", 1 << 20, false, "is a character device, not a regular file"},
        {dev.root("hostile/missing"), 1 << 20, false, "No such file or directory"},
        {have_socket ? sock : std::string("/dev/null"), 1 << 20, false,
         have_socket ? "is a socket, not a regular file" : "is a character device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<uint8_t> bytes;
        std::string err;
        EXPECT_EQ(qzsim::read_regular(c.path, c.max, &bytes, &err), c.ok) << err;
        if (c.ok) {
            EXPECT_EQ(bytes.size(), 10u);
            continue;
        }
        EXPECT_NE(err.find(c.path), std::string::npos) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        // The open alone refuses what is not a regular file, whatever its size.
        if (c.max != 9 && c.path != dev.root("hostile/huge")) {
            EXPECT_EQ(qzsim::open_regular(c.path, &err), -1);
            EXPECT_EQ(qzsim::fopen_regular(c.path, &err), nullptr);
        }
    }
    ::close(s);
}

// A device path resolves inside the device folder: a link (or "..") that leads out of it is
// refused with its name, for reading and writing alike; a link that stays inside is followed,
// and a path a user typed outside the device is the user's.
TEST(HostilePaths, DevicePathsStayInsideTheDeviceFolder) {
    namespace fs = std::filesystem;
    qztest::TempDevice dev;
    const std::string outside = dev.dir() + ".outside";
    fs::create_directories(outside);
    ASSERT_TRUE(qztest::write_file(outside + "/secret", "outside"));
    ASSERT_TRUE(qztest::write_file(dev.root("data/inner"), "inside"));
    fs::create_directories(dev.root("links"));
    fs::create_symlink(outside + "/secret", dev.root("links/file_out"));
    fs::create_directory_symlink(outside, dev.root("links/dir_out"));
    fs::create_symlink("../data/inner", dev.root("links/file_in"));
    fs::create_symlink("loop", dev.root("links/loop"));
    const std::string out_msg = " is a symbolic link leading out of the device folder";
    const struct {
        std::string path;
        bool ok;
        std::string message;  // after the path it names
    } cases[] = {
        {dev.root("links/file_in"), true, ""},
        {outside + "/secret", true, ""},  // typed by a user
        {dev.root("links/file_out"), false, dev.root("links/file_out") + out_msg},
        {dev.root("links/dir_out/secret"), false, dev.root("links/dir_out") + out_msg},
        {dev.root("links/dir_out/new"), false, dev.root("links/dir_out") + out_msg},
        {dev.root("links/loop"), false, dev.root("links/loop") + " is a symbolic link to nothing (a loop)"},
        {qz_sim_path("/../../" + fs::path(outside).filename().string() + "/secret"), false,
         " leads out of the device folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string err;
        EXPECT_EQ(qzsim::inside_device(c.path, &err), c.ok) << err;
        std::string text;
        EXPECT_EQ(qzsim::read_regular(c.path, 1 << 10, &text, &err), c.ok && fs::exists(c.path)) << err;
        if (c.ok) continue;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(qzsim::open_output(c.path, O_TRUNC, &err), -1);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_FALSE(qzsim::replace_file(c.path, "x", 1, &err));
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    EXPECT_EQ(qztest::read_file(outside + "/secret"), "outside") << "written through a link";
    EXPECT_FALSE(fs::exists(outside + "/new")) << "made through a link";
    fs::remove_all(outside);
}

// A writer never waits on its file: a FIFO without a reader is refused at once, one with a
// reader takes a stream written but nothing else; a folder or a link to nothing is refused.
TEST(HostilePaths, WritersNeverWaitAndTakeOnlyRegularFilesOrAStreamsReader) {
    qztest::TempDevice dev;
    make_hostile(dev);
    const std::string fifo = dev.root("hostile/fifo"), dangling = dev.root("hostile/dangling");
    std::filesystem::create_symlink(dev.root("hostile/gone"), dangling);
    std::string err;
    const struct {
        std::string path;
        bool stream;
        const char* message;
    } refused[] = {
        {fifo, true, " is a FIFO with no reader"},
        {fifo, false, " is a FIFO, not a regular file"},
        {dev.root("hostile/folder"), true, " is a folder"},
        {dangling, false, " is a symbolic link to nothing"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path + (c.stream ? " (stream)" : ""));
        EXPECT_EQ(qzsim::open_output(c.path, O_TRUNC, &err, c.stream), -1);
        EXPECT_NE(err.find(c.path + c.message), std::string::npos) << err;
        EXPECT_EQ(qzsim::fopen_output(c.path, "ab", &err, c.stream), nullptr);
        EXPECT_NE(err.find(c.path + c.message), std::string::npos) << err;
    }
    EXPECT_FALSE(std::filesystem::exists(dev.root("hostile/gone"))) << "made through the link";
    // With a reader there, a stream goes to the FIFO; a file to read back does not.
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(qzsim::open_output(fifo, O_TRUNC, &err, false), -1);
    EXPECT_EQ(qzsim::open_output(fifo, O_RDWR | O_TRUNC, &err, true), -1);
    int w = qzsim::open_output(fifo, O_TRUNC, &err, true);
    ASSERT_GE(w, 0) << err;
    EXPECT_EQ(::write(w, "abc", 3), 3);
    char got[4] = {};
    EXPECT_EQ(::read(reader, got, 3), 3);
    EXPECT_STREQ(got, "abc");
    ::close(w);
    ::close(reader);
    // A huge regular file is written anew.
    w = qzsim::open_output(dev.root("hostile/huge"), O_TRUNC, &err);
    ASSERT_GE(w, 0) << err;
    ::close(w);
    EXPECT_EQ(std::filesystem::file_size(dev.root("hostile/huge")), 0u);
}

class HostileReaders : public ::testing::Test {
protected:
    void SetUp() override { make_hostile(dev); }
    // What the readers print, taken whole so that it reaches the log if a check fails.
    template <class F>
    std::string said(F&& f) {
        qztest::capture_stdout();
        qztest::capture_stderr();
        f();
        std::string out = qztest::captured_stdout();
        return out + qztest::captured_stderr();
    }
    qztest::TempDevice dev;
};

TEST_F(HostileReaders, TeletextCisUpgradeImageAndDebugLevelFile) {
    for (const Hostile& h : kKinds) {
        SCOPED_TRACE(h.kind);
        const std::string rel = std::string("hostile/") + h.name;
        const std::string path = dev.root(rel);

        // The teletext files of the analog and external inputs.
        std::vector<qzmodel::ttx::Packet> packets;
        std::string err;
        EXPECT_FALSE(qzmodel::ttx::read_packet_file(path, &packets, &err));
        EXPECT_TRUE(packets.empty());
        expect_named(err, path, h);

        dev.patch_board({{"extin", {{"inputs", {{{"type", "ypbpr"}, {"index", 0}, {"teletext", rel}}}}}}});
        std::string out = said([] { EXPECT_NE(QZ_EXTIN_Init(nullptr), QZ_OK); });
        EXPECT_NE(out.find("extin/inputs/0/teletext: "), std::string::npos) << out;
        expect_named(out, path, h);

        // The CI module's CIS: a module without one answers erased bytes.
        dev.patch_board({{"ci", {{"slots", {{{"cis", rel}}}}}}});
        out = said([] {
            ASSERT_EQ(QZ_PCMCIA_Init(0), QZ_OK);
            QZ_HANDLE hc = QZ_INVALID_HANDLE;
            ASSERT_EQ(QZ_PCMCIA_Open(&hc, E_QZ_PCMCIA_MODULE_A), QZ_OK);
            QZ_U8 v = 0;
            EXPECT_EQ(QZ_PCMCIA_ReadAttribMem(hc, 0, &v), QZ_OK);
            EXPECT_EQ(v, 0xFF);
            QZ_PCMCIA_Close(hc);
            QZ_PCMCIA_DeInit();
        });
        EXPECT_NE(out.find("the module's CIS is empty"), std::string::npos) << out;
        expect_named(out, path, h);

        // The flash upgrade's images, by device path; nothing is written.
        const std::string device_path = "/" + rel;
        out = said([&] {
            QZ_FLASH_InitParams_t ip{};
            ASSERT_EQ(QZ_FLASH_Init(&ip), QZ_OK);
            QZ_FLASH_OpenParams_t op{};
            op.u16SizeofStructure = sizeof op;
            op.eFlashType = E_QZ_FLASH_TYPE_EMMC;
            QZ_HANDLE hf = QZ_INVALID_HANDLE;
            ASSERT_EQ(QZ_FLASH_Open(&op, &hf), QZ_OK);
            QZ_FLASH_UpgradeParams_t up{device_path.c_str(), device_path.c_str(),
                                        static_cast<QZ_U32>(device_path.size() + 1),
                                        static_cast<QZ_U32>(device_path.size() + 1)};
            EXPECT_EQ(QZ_FLASH_Upgrade(hf, &up), QZ_ERR_FAILED);
            QZ_FLASH_Close(hf);
            QZ_FLASH_DeInit();
        });
        EXPECT_NE(out.find("upgrade image refused"), std::string::npos) << out;
        expect_named(out, path, h);

        // demo_setdbglv's DbgLvCfg.txt, in the folder it runs in; a missing one is no error.
        const std::string here = std::filesystem::current_path().string();
        const std::string cfg = dev.root("cfg");
        std::filesystem::create_directories(cfg);
        std::filesystem::remove(cfg + "/DbgLvCfg.txt");
        if (std::string(h.name) != "missing")
            std::filesystem::rename(path, cfg + "/DbgLvCfg.txt");
        std::filesystem::current_path(cfg);
        out = said([] { set_debug_level_from_file(); });
        std::filesystem::current_path(here);
        if (std::string(h.name) == "missing") {
            EXPECT_EQ(out, "");
        } else {
            EXPECT_NE(out.find("[SetDbgLv][ERROR]DbgLvCfg.txt"), std::string::npos) << out;
        }
        EXPECT_EQ(out.find("Set Debug Lv By File now"), std::string::npos) << out;
        std::filesystem::remove_all(cfg);
    }
}

TEST_F(HostileReaders, ScriptRunnersAndTheFourInjectionPlays) {
    QZ_DEMO_SCRIPT_INJPLAY_VariableInit();
    qztest::capture_stdout();
    ASSERT_EQ(QZ_OK, QZ_AUDIO_Init(nullptr));
    // The Init loads the media module on a thread of its own, which opens files: that is over
    // before the console's descriptors 3 and 4 are swapped below, or the two would trade them.
    ASSERT_TRUE(qzmedia::available());
    ASSERT_EQ(1u, QZ_DEMO_INJECT_Init());
    ASSERT_EQ(1u, _QZ_DEMO_INJECT_OpenAudio());
    qztest::captured_stdout();
    for (const Hostile& h : kKinds) {
        SCOPED_TRACE(h.kind);
        std::string path = dev.root(std::string("hostile/") + h.name);
        std::string out;
        {
            script_test::Console console;  // the console's own output descriptor
            EXPECT_EQ(demo_symbols::demo_runscript(path.c_str()), 0);
            out = console.direct();
        }
        if (std::string(h.name) == "huge") {
            EXPECT_NE(out.find("load failed at: huge, 1"), std::string::npos) << out;
        } else {
            expect_named(out, path, h);
        }

        // Nothing to play: each play refuses the file and leaves no player behind.
        const struct {
            const char* name;
            std::function<QZ_U32(char*)> play;
        } plays[] = {
            {"TsPlay", [](char* p) { return QZ_DEMO_INJECT_TsPlay(p, 0); }},
            {"TsAVesPlay", [](char* p) { return QZ_DEMO_INJECT_TsAVesPlay(p, 0); }},
            {"Mp3Play", [](char* p) { return QZ_DEMO_INJECT_Mp3Play(p); }},
            {"VesPlay", [](char* p) { return QZ_DEMO_INJECT_VesPlay(p); }},
        };
        for (const auto& p : plays) {
            SCOPED_TRACE(p.name);
            // A huge file of zeros is read in slices like any stream: the plain players take it.
            const bool may_play = std::string(h.name) == "huge" && (std::string(p.name) == "Mp3Play" ||
                                                                   std::string(p.name) == "VesPlay");
            QZ_U32 r = 0;
            out = said([&] {
                r = p.play(path.data());
                QZ_DEMO_INJECT_Stop();
            });
            if (!may_play) {
                EXPECT_EQ(r, 0u) << out;
            }
            if (std::string(h.name) != "huge" && !may_play) {
                EXPECT_NE(out.find(path), std::string::npos) << out;
            }
        }
    }
    qztest::capture_stdout();
    QZ_DEMO_INJECT_DeInit();
    QZ_AUDIO_DeInit();
    qztest::captured_stdout();
}

// A stream as big as a 20 GB file with a valid head, read through a stream that counts what
// it is asked for: the scans for the first and last time stamps read a bounded part of it.
struct CountingStream {
    std::string head;
    uint64_t size = 0;
    uint64_t at = 0;
    uint64_t read = 0;

    static ssize_t do_read(void* c, char* buf, size_t n) {
        auto* s = static_cast<CountingStream*>(c);
        if (s->at >= s->size) return 0;
        n = static_cast<size_t>(std::min<uint64_t>(n, s->size - s->at));
        for (size_t i = 0; i < n; ++i) buf[i] = s->at + i < s->head.size() ? s->head[s->at + i] : 0;
        s->at += n;
        s->read += n;
        return static_cast<ssize_t>(n);
    }
    static int do_seek(void* c, off64_t* off, int whence) {
        auto* s = static_cast<CountingStream*>(c);
        const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(s->at)
                                                                          : static_cast<int64_t>(s->size);
        if (base + *off < 0) return -1;
        s->at = static_cast<uint64_t>(base + *off);
        *off = static_cast<off64_t>(s->at);
        return 0;
    }
};

TEST(HostileInject, TimeStampScansOfAHugeFileAreBounded) {
    CountingStream s;
    ASSERT_TRUE(qztest::read_fixture(qztest::source_dir() + "/streams/bootvideo.ts", &s.head));
    ASSERT_GT(s.head.size(), 188u * 100);
    s.size = kHuge;
    cookie_io_functions_t io{CountingStream::do_read, nullptr, CountingStream::do_seek, nullptr};
    FILE* f = fopencookie(&s, "r", io);
    ASSERT_NE(f, nullptr);
    qztest::capture_stdout();
    const QZ_U32 r = _QZ_DEMO_INJECT_ScanTimeStamps(f, 188, 0x100);
    const std::string out = qztest::captured_stdout();
    std::fclose(f);
    EXPECT_EQ(r, 1u) << out;
    EXPECT_NE(out.find("get first pts finish"), std::string::npos) << out;
    // Far less than the file: the first time stamp is at its head, the end has none.
    EXPECT_LT(s.read, 64ull << 20) << out;
}

}  // namespace
