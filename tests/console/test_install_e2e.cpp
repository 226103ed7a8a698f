// `cmake --install` into a fresh prefix gives programs that start and work from there: every
// installed program and library finds its libraries, demo_qz loads the media module installed
// beside it for its first decode, and the boot-video player plays a file through the
// coprocessor, sound and picture. The install stands alone: moved elsewhere it finds its parts
// relative to itself, a part it lacks is named in one message (never taken from the build
// tree), and a program of one's own, in C or in C++, links the resource-manager client library
// with the client model installed beside it by the README's own lines.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console_run.h"
#include "piped_program.h"
#include "qztest.h"

namespace {

namespace fs = std::filesystem;

// One install per run of this binary, into a folder of its own.
class Install : public ::testing::Test {
protected:
    static std::string& scratch() {
        static std::string* s = new std::string;
        return *s;
    }
    static std::string& prefix() {
        static std::string* p = new std::string;
        return *p;
    }
    static std::string& install_error() {
        static std::string* e = new std::string;
        return *e;
    }
    static void SetUpTestSuite() {
        if (qztest::under_emulator()) return;
        std::string tmpl = (fs::temp_directory_path() / "qz-install-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) {
            install_error() = "cannot make " + tmpl;
            return;
        }
        scratch() = tmpl;
        prefix() = tmpl + "/prefix";
        auto inst = qztest::run_program({QZ_CMAKE_COMMAND, "--install", qztest::build_dir(), "--prefix", prefix()},
                                        "", {}, 120000);
        if (!inst.exited_ok()) install_error() = inst.out + inst.err;
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        if (!scratch().empty()) fs::remove_all(scratch(), ec);
    }
    void SetUp() override {
        if (qztest::under_emulator()) GTEST_SKIP() << "installs and runs the target's programs";
        ASSERT_EQ(install_error(), "");
    }
    // A copy of the install at another place, for a test that takes parts away.
    static std::string moved_copy(const std::string& name) {
        const std::string to = scratch() + "/" + name;
        fs::copy(prefix(), to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        return to;
    }
    // The environment of a program that relies on its default device.
    static std::map<std::string, std::string> default_device_env() { return {{"QZ_SIM", ""}, {"QZ_SIM_DEFAULT", ""}}; }
};

TEST_F(Install, ProgramsStartAndDecodeFromThePrefix) {
    qztest::TempDevice dev;
    int checked = 0;
    for (const char* sub : {"/bin", "/lib"}) {
        for (const auto& e : fs::directory_iterator(prefix() + sub)) {
            auto l = qztest::run_program({"/usr/bin/ldd", e.path().string()});
            if (l.out.find("=>") == std::string::npos) continue;  // not a dynamic program or library
            ++checked;
            EXPECT_EQ(l.out.find("not found"), std::string::npos) << e.path() << "\n" << l.out;
        }
    }
    EXPECT_GE(checked, 10);

    const std::string console = dev.dir() + "/qzcon";  // a name without demo_qz: plain mode
    ASSERT_EQ(0, ::symlink((prefix() + "/bin/demo_qz").c_str(), console.c_str()));
    qztest::PipedProgram p({console}, dev.env());
    ASSERT_TRUE(p.started()) << p.error();
    ASSERT_TRUE(p.write_input("QZ_PHOTO_SetParam 0\nQZ_PHOTO_Init\nQZ_PHOTO_Decode\nQZ_PHOTO_Display 0 0 0 0 320 180\n"));
    ASSERT_TRUE(p.wait_for("show_on_video", 20000)) << p.out() << p.err();
    ASSERT_TRUE(p.wait_for("QZ > ", 20000, p.out().find("show_on_video"))) << p.out();
    EXPECT_TRUE(p.maps(prefix() + "/bin/qzmedia_ffmpeg.so")) << "the media module beside the program";
    ASSERT_TRUE(p.write_input("QZ_PHOTO_DeInit\n"));
    p.close_input();
    EXPECT_EQ(p.wait_exit(20000), 0) << p.out() << p.err();
    EXPECT_NE(p.out().find("[QZ_PHOTO_DeInit]auto test pass"), std::string::npos) << p.out();

    auto env = dev.env();
    env["BootVideoFile"] = "/data/boot.mp4";
    auto boot = qztest::run_program({prefix() + "/bin/qz_demo_bootvideo"}, "", env, 60000);
    EXPECT_EQ(boot.exit_code, 1) << "played to its end\n" << boot.out << boot.err;
}

// Moved elsewhere, the install's programs take the default device and the media module it
// carries, wherever it lies.
TEST_F(Install, AMovedInstallFindsItsPartsRelativeToItself) {
    const std::string moved = moved_copy("moved");
    const std::string console = scratch() + "/qzcon-moved";
    ASSERT_EQ(0, ::symlink((moved + "/bin/demo_qz").c_str(), console.c_str()));
    qztest::PipedProgram p({console}, default_device_env());
    ASSERT_TRUE(p.started()) << p.error();
    ASSERT_TRUE(p.write_input("QZ_PHOTO_SetParam 0\nQZ_PHOTO_Init\nQZ_PHOTO_Decode\nQZ_PHOTO_Display 0 0 0 0 320 180\n"));
    ASSERT_TRUE(p.wait_for("show_on_video", 20000)) << p.out() << p.err();
    EXPECT_TRUE(p.maps(moved + "/bin/qzmedia_ffmpeg.so"));
    EXPECT_FALSE(p.maps(qztest::build_dir())) << "nothing of the build tree";
    p.close_input();
    EXPECT_EQ(p.wait_exit(20000), 0) << p.out() << p.err();
    // The state it wrote is the moved install's own device's.
    EXPECT_TRUE(fs::exists(moved + "/share/qz/sim-default/state")) << moved;
}

// An install without its default device or its media module names the missing part in one
// message, and takes nothing from the build tree.
TEST_F(Install, AMissingPartIsNamedAndNotTakenFromTheBuildTree) {
    const std::string no_device = moved_copy("no-device");
    fs::remove_all(no_device + "/share/qz/sim-default");
    const std::string want = "the default device " + no_device + "/share/qz/sim-default is missing";
    for (const char* program : {"demo_qz", "demo_autotest", "demo_display2", "demo_dtv", "demo_source",
                                "qz_demo_bootvideo", "demo_setdbglv", "tee_selftest", "secstore_agent"}) {
        SCOPED_TRACE(program);
        auto r = qztest::run_program({no_device + "/bin/" + program}, "", default_device_env(), 20000);
        // The boot-video player's 1 would say that a video played to its end.
        EXPECT_EQ(r.exit_code, std::string(program) == "qz_demo_bootvideo" ? 0 : 1) << r.out << r.err;
        EXPECT_EQ(qztest::count(r.err, want), 1u) << r.err;
        EXPECT_EQ(r.out, "");
    }

    const std::string no_module = moved_copy("no-module");
    fs::remove(no_module + "/bin/qzmedia_ffmpeg.so");
    const std::string console = scratch() + "/qzcon-no-module";
    ASSERT_EQ(0, ::symlink((no_module + "/bin/demo_qz").c_str(), console.c_str()));
    auto r = qztest::run_program(
        {console}, "QZ_PHOTO_SetParam 0\nQZ_PHOTO_Init\nQZ_PHOTO_Decode\nQZ_PHOTO_Display 0 0 0 0 320 180\nQZ_PHOTO_DeInit\n",
        default_device_env(), 30000);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(qztest::count(r.err + r.out, "media: cannot load the media module " + no_module + "/bin/qzmedia_ffmpeg.so"),
              1u)
        << r.out << r.err;
    EXPECT_EQ(qztest::count(r.err + r.out, "media: cannot load"), 1u) << "one message";
    EXPECT_EQ((r.out + r.err).find(qztest::build_dir()), std::string::npos) << r.out << r.err;
}

// The README's line (indented by four blanks) that begins with `start`, as its words.
std::vector<std::string> readme_words(const std::string& start) {
    std::istringstream in(qztest::read_file(qztest::source_dir() + "/README.md"));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("    " + start, 0) != 0) continue;
        std::vector<std::string> words;
        std::istringstream w(line);
        for (std::string word; w >> word;) words.push_back(word);
        return words;
    }
    return {};
}

// Replaces every `from` in `text` by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The README's recipe that begins with `start` ("cc myprog.c"), for this build and install: its
// compiler (with this build's sanitizer flags where it has them, and `language` given to `-x`
// there), the install's folders for DIR, this machine's library folder, `src` and `exe`.
std::vector<std::string> recipe(const std::string& start, const std::string& compiler, const char* language,
                                const std::string& prefix, const std::string& src, const std::string& exe) {
    const std::vector<std::string> words = readme_words(start);
    if (words.size() < 2) return {};
    std::vector<std::string> args{compiler};
    std::istringstream flags(QZ_C_FLAGS);
    for (std::string f; flags >> f;) args.push_back(f);
    const bool typed = *QZ_C_FLAGS != 0;  // the C++ driver compiles the C program there
    if (typed) args.insert(args.end(), {"-x", language});
    for (size_t i = 1; i < words.size(); ++i) {
        std::string w = words[i];
        if (i == 1) {
            args.push_back(src);
            if (typed) args.insert(args.end(), {"-x", "none"});
            continue;
        }
        if (words[i - 1] == "-o") w = exe;
        // In steps, so that nothing of the prefix itself is replaced.
        w = replaced(replaced(w, "DIR/lib", "\1"), "DIR", "\2");
        w = replaced(w, "/x86_64-linux-gnu/", "/" QZ_LIBRARY_ARCHITECTURE "/");
        w = replaced(replaced(w, "\1", prefix + "/" + QZ_INSTALL_LIBDIR), "\2", prefix);
        args.push_back(w);
    }
    return args;
}

// Builds a program by `command` (a README recipe), runs it on `dev` and finds `want` in what it
// prints.
void built_and_run(const std::vector<std::string>& command, const std::string& exe, const qztest::TempDevice& dev,
                   const std::string& want) {
    ASSERT_FALSE(command.empty()) << "no such line in the README";
    auto cc = qztest::run_program(command, "", {}, 120000);
    ASSERT_TRUE(cc.exited_ok()) << cc.out << cc.err;
    auto r = qztest::run_program({exe}, "", dev.env(), 30000);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(want), std::string::npos) << r.out << r.err;
}

// The resource-manager client library takes its client classes from the process: a program of
// one's own links it with the installed client model, as the README's line shows, and runs; one
// in C++ that uses the client classes itself links too, by its own line.
TEST_F(Install, AProgramOfOnesOwnLinksTheResourceManagerClient) {
#ifndef QZ_HAVE_RMCLIENT
    GTEST_SKIP() << "the resource-manager client is not built here";
#endif
    qztest::TempDevice dev;
    const std::string src = scratch() + "/rm_user.c", exe = scratch() + "/rm_user";
    ASSERT_TRUE(qztest::write_file(src, R"(#include <stdio.h>
#include <qz_resmgr.h>
static void on_release(void) {}
int main(void) {
    int r = qz_resmgr_register();
    int s = qz_resmgr_set_release_func(on_release);
    int q = qz_resmgr_do_request();
    int d = qz_resmgr_deregister();
    printf("register %d release %d request %d deregister %d\n", r, s, q, d);
    return r && s && q && d ? 0 : 1;
}
)"));
    built_and_run(recipe("cc myprog.c ", QZ_C_COMPILER, "c", prefix(), src, exe), exe, dev,
                  "register 1 release 1 request 1 deregister 1");

    // In C++, the library's client beside a client of the program's own, granted on the manager's
    // thread.
    const std::string cxx_src = scratch() + "/rm_user.cpp", cxx_exe = scratch() + "/rm_user_cxx";
    ASSERT_TRUE(qztest::write_file(cxx_src, R"(#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <RMClient.h>
#include <qz_resmgr.h>
namespace {
std::mutex mu;
std::condition_variable cv;
bool answered = false, granted = false;
struct Listener : android::RMClientListener {
    void handleRequestDone(const android::sp<android::RMResponse>& response) override {
        std::lock_guard<std::mutex> l(mu);
        answered = true;
        granted = response != nullptr && response->components().size() == 1;
        cv.notify_all();
    }
    bool handleResourcePreempted() override { return true; }
    void handleAllResourcesReturned() override {}
};
}  // namespace
int main() {
    int r = qz_resmgr_register(), q = qz_resmgr_do_request();
    android::sp<android::RMClient> client = new android::RMClient(new Listener, 2001);
    android::sp<android::RMRequest> request = new android::RMRequest;
    request->addComponent(10);
    client->requestResourcesAsync(request);
    bool own;
    {
        std::unique_lock<std::mutex> l(mu);
        own = cv.wait_for(l, std::chrono::seconds(20), [] { return answered; }) && granted;
    }
    client->returnAllResources();
    int d = qz_resmgr_deregister();
    std::printf("register %d request %d own client %d deregister %d\n", r, q, own ? 1 : 0, d);
    return r && q && own && d ? 0 : 1;
}
)"));
    built_and_run(recipe("c++ myprog.cpp ", QZ_CXX_COMPILER, "c++", prefix(), cxx_src, cxx_exe), cxx_exe, dev,
                  "register 1 request 1 own client 1 deregister 1");
}

}  // namespace
