// The keypad viewer in-process on DirectFB's headless system: events posted into the viewer's
// own event buffer, one at a time, each judged by its "Line:" line and the texts of the picture
// it drew (repeat counter, names, ESC or EXIT twice, the ten waits, set-up failures). The
// board's own keypad and IR remote are left out here; the console test plays their timeline.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "board/qz_demo_keypad.h"
#include "capture.h"
#include "console_run.h"
#include "qztest.h"

namespace {

using namespace std::chrono_literals;

// A board without input devices: only the events a test posts reach the viewer.
const nlohmann::json kNoInputDevices{{"dfb", {{"input", nlohmann::json::array()}}}};

using qztest::StdoutPipe;

DFBEvent key(DFBInputEventType type, unsigned symbol, unsigned id = DIKI_UNKNOWN, unsigned flags = 0) {
    DFBEvent e{};
    e.input.clazz = DFEC_INPUT;
    e.input.type = type;
    e.input.device_id = 7;
    e.input.flags = static_cast<DFBInputEventFlags>(DIEF_KEYSYMBOL | DIEF_KEYID | DIEF_KEYCODE | flags);
    e.input.key_symbol = static_cast<DFBInputDeviceKeySymbol>(symbol);
    e.input.key_id = static_cast<DFBInputDeviceKeyIdentifier>(id);
    e.input.key_code = 30;
    return e;
}

bool has(const std::vector<std::string>& texts, const std::string& t) {
    for (const auto& s : texts)
        if (s == t) return true;
    return false;
}

// One run of the viewer on its own thread, fed event by event.
class Viewer {
public:
    explicit Viewer(StdoutPipe& out) : out_(out) {
        result_ = std::async(std::launch::async, [] { return QZ_DEMO_KEYPADTest(); });
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (!g_bKeypadWaiting && std::chrono::steady_clock::now() < until &&
               result_.wait_for(1ms) != std::future_status::ready) {
        }
    }
    bool ready() const { return g_bKeypadWaiting; }
    // Posts one event and waits for its line; the texts of the picture it drew.
    std::vector<std::string> show(DFBEvent e) {
        post(e);
        EXPECT_TRUE(out_.wait_count("Line:", ++shown_)) << out_.text();
        return g_vKeypadFrameTexts;
    }
    void post(DFBEvent e) { g_pKeypadEvents->PostEvent(g_pKeypadEvents, &e); }
    // The viewer's result once it returned (-1 when it did not within the limit).
    int result(std::chrono::seconds limit = 20s) {
        if (result_.wait_for(limit) != std::future_status::ready) return -1;
        return static_cast<int>(result_.get());
    }

private:
    StdoutPipe& out_;
    std::future<QZ_U32> result_;
    size_t shown_ = 0;
};

TEST(KeypadViewer, ShowsKeysCountsRepeatsAndEndsOnTwoQuitReleases) {
    if (qztest::under_emulator()) GTEST_SKIP() << "Debian's armhf DirectFB finds no system under qemu-arm";
    qztest::TempDevice dev(kNoInputDevices);
    for (int run = 0; run < 2; ++run) {  // everything is released at the end: a second run works
        StdoutPipe out;
        Viewer v(out);
        ASSERT_TRUE(v.ready()) << out.text();
        auto t = v.show(key(DIET_KEYPRESS, 'a', DIKI_A));
        EXPECT_TRUE(has(t, "PRESS")) << run;
        EXPECT_TRUE(has(t, "SMALL_A"));
        EXPECT_TRUE(has(t, "A")) << "the key identifier's name";
        EXPECT_TRUE(has(t, "0x61"));
        EXPECT_TRUE(has(t, "glyph 0x61"));
        EXPECT_TRUE(has(t, "30")) << "the key code";
        EXPECT_TRUE(has(t, "<unknown> (Device ID 7)"));
        EXPECT_TRUE(has(v.show(key(DIET_KEYPRESS, 'a', DIKI_A)), "2x PRESS"));
        EXPECT_TRUE(has(v.show(key(DIET_KEYPRESS, 'a', DIKI_A)), "3x PRESS"));
        t = v.show(key(DIET_KEYPRESS, 'b', DIKI_B));
        EXPECT_TRUE(has(t, "PRESS")) << "another key starts again";
        EXPECT_FALSE(has(t, "2x PRESS"));
        // A TV key of the remote, and the one value in its range without a name.
        t = v.show(key(DIET_KEYPRESS, 0xF068));
        EXPECT_TRUE(has(t, "SOURCE"));
        EXPECT_FALSE(has(t, "glyph 0xF068")) << "no glyph for the special range";
        t = v.show(key(DIET_KEYPRESS, 0xF077));
        EXPECT_EQ(std::vector<std::string>(t.begin() + 1, t.end()), (std::vector<std::string>{"0xF077", "30", "PRESS"}));
        t = v.show(key(DIET_KEYPRESS, 0xE9));
        EXPECT_TRUE(has(t, "glyph 0xE9")) << "a printable symbol without a name shows its glyph";
        EXPECT_TRUE(has(t, "0xE9"));
        // Modifier and lock labels come with their flags only.
        t = v.show(key(DIET_KEYRELEASE, 'b', DIKI_B, DIEF_MODIFIERS | DIEF_LOCKS));
        EXPECT_TRUE(has(t, "RELEASE"));
        for (const char* l : {"Shift", "Ctrl", "Alt", "AltGr", "Meta", "Super", "Hyper", "ScrollLock", "NumLock",
                              "CapsLock"})
            EXPECT_TRUE(has(t, l)) << l;
        t = v.show(key(DIET_KEYRELEASE, 0x1B, DIKI_ESCAPE));
        EXPECT_FALSE(has(t, "Shift"));
        EXPECT_TRUE(has(t, "ESCAPE"));
        EXPECT_TRUE(has(t, "Press ESC/EXIT again to quit"));
        EXPECT_EQ(v.result(0s), -1) << "one release does not end it";
        v.post(key(DIET_KEYRELEASE, 0xF062));
        EXPECT_EQ(v.result(), 1);
        const std::string text = out.text();
        EXPECT_NE(text.find("= key:1e, flags:38, Type:1, symbol:61!!\n"), std::string::npos) << text;
        EXPECT_NE(text.find("= key:1e, flags:38, Type:2, symbol:f062!!\n"), std::string::npos) << text;
        EXPECT_EQ(qztest::count(text, "Line:"), 10u);
        EXPECT_EQ(g_pKeypadEvents, nullptr);
    }
}

DFBEvent pointer(DFBInputDeviceID dev, DFBInputEventType type, unsigned flags) {
    DFBEvent e{};
    e.input.clazz = DFEC_INPUT;
    e.input.type = type;
    e.input.device_id = dev;
    e.input.flags = static_cast<DFBInputEventFlags>(flags);
    return e;
}

void add_device(DFBInputDeviceID id, DFBInputDeviceTypeFlags type, const char* name) {
    auto* n = static_cast<QZ_KEYPAD_Device_t*>(std::calloc(1, sizeof(QZ_KEYPAD_Device_t)));
    n->device_id = id;
    n->desc.type = type;
    std::snprintf(n->desc.name, sizeof n->desc.name, "%s", name);
    n->next = g_pKeypadDevices;
    g_pKeypadDevices = n;
}

// Buttons and axes: the mouse view follows the pointer (relative and absolute, with the range
// once reported), the joystick view its axes, any other device says what happened.
TEST(KeypadViewer, ShowsMouseJoystickAndOtherDevices) {
    if (qztest::under_emulator()) GTEST_SKIP() << "Debian's armhf DirectFB finds no system under qemu-arm";
    qztest::TempDevice dev(kNoInputDevices);
    StdoutPipe out;
    Viewer v(out);
    ASSERT_TRUE(v.ready()) << out.text();
    add_device(20, DIDTF_MOUSE, "usb mouse");
    add_device(21, DIDTF_JOYSTICK, "pad");
    add_device(22, DIDTF_REMOTE, "remote");

    DFBEvent e = pointer(20, DIET_BUTTONPRESS, DIEF_BUTTONS);
    e.input.button = DIBI_LEFT;
    e.input.buttons = DIBM_LEFT;
    auto t = v.show(e);
    EXPECT_TRUE(has(t, "usb mouse (Device ID 20)"));
    for (const char* l : {"Left", "Middle", "Right", "Button 0", "(640,360)"}) EXPECT_TRUE(has(t, l)) << l;
    e = pointer(20, DIET_AXISMOTION, DIEF_AXISREL);
    e.input.axis = DIAI_X;
    e.input.axisrel = 10;
    EXPECT_TRUE(has(v.show(e), "(650,360)"));
    e = pointer(20, DIET_AXISMOTION, DIEF_AXISABS | DIEF_MIN | DIEF_MAX);
    e.input.axis = DIAI_Y;
    e.input.axisabs = 100;
    e.input.min = 0;
    e.input.max = 200;
    EXPECT_TRUE(has(v.show(e), "(650/-1,100/200)"));
    e.input.axis = DIAI_Z;
    e.input.axisabs = 5;
    EXPECT_TRUE(has(v.show(e), "Z axis (abs): 5"));

    e = pointer(21, DIET_AXISMOTION, DIEF_AXISABS);
    e.input.axis = static_cast<DFBInputDeviceAxisIdentifier>(7);
    e.input.axisabs = -32768;
    t = v.show(e);
    EXPECT_EQ(t, std::vector<std::string>{"pad (Device ID 21)"}) << "axis views only";
    e = pointer(21, DIET_BUTTONPRESS, 0);
    e.input.button = static_cast<DFBInputDeviceButtonIdentifier>(2);
    EXPECT_TRUE(has(v.show(e), "Button 2"));

    e = pointer(22, DIET_BUTTONRELEASE, 0);
    e.input.button = static_cast<DFBInputDeviceButtonIdentifier>(1);
    EXPECT_TRUE(has(v.show(e), "Button 1 released"));
    v.post(key(DIET_KEYRELEASE, 0x1B));
    v.post(key(DIET_KEYRELEASE, 0x1B));
    EXPECT_EQ(v.result(), 1);
    EXPECT_EQ(g_pKeypadDevices, nullptr) << "the list is freed at the end";
}

// Ten waits after the first event end the viewer, whatever comes; ESC releases with another
// release between them do not. An event posted while the viewer still draws the one before is
// taken without a wait, so the count of events shown is at least ten and less than those posted.
TEST(KeypadViewer, EndsAfterTenWaits) {
    if (qztest::under_emulator()) GTEST_SKIP() << "Debian's armhf DirectFB finds no system under qemu-arm";
    qztest::TempDevice dev(kNoInputDevices);
    StdoutPipe out;
    Viewer v(out);
    ASSERT_TRUE(v.ready()) << out.text();
    const unsigned releases[] = {0x1B, 'x', 0x1B, 'x', 0xF062, 'x', 0x1B, 'y', 0xF062, 'z'};
    size_t posted = 0;
    int result = -1;
    while (posted < 40 && (result = v.result(0s)) == -1) {
        v.post(key(DIET_KEYRELEASE, releases[posted % 10]));
        ++posted;
        out.wait_count("Line:", posted, 2s);
        std::this_thread::sleep_for(20ms);
    }
    if (result == -1) result = v.result();
    EXPECT_EQ(result, 1);
    const size_t shown = qztest::count(out.text(), "Line:");
    EXPECT_GE(shown, 10u);
    EXPECT_LT(shown, posted);
}

// Without its font the viewer reports the call and fails the command, and the process goes on;
// without its pictures it shows the events all the same.
TEST(KeypadViewer, MissingFontFailsTheCommandAndMissingPicturesAreLeftOut) {
    if (qztest::under_emulator()) GTEST_SKIP() << "Debian's armhf DirectFB finds no system under qemu-arm";
    qztest::TempDevice dev(kNoInputDevices);
    for (const char* f : {"gnu-keys.png", "gnome-mouse.png", "joystick.png"})
        std::filesystem::remove(dev.root(std::string("applications/bin/") + f));
    {
        StdoutPipe out;
        qztest::capture_stderr();
        Viewer v(out);
        ASSERT_TRUE(v.ready());
        std::string err = qztest::captured_stderr();
        EXPECT_NE(err.find("Couldn't load image from file '"), std::string::npos) << err;
        EXPECT_NE(err.find("gnu-keys.png"), std::string::npos);
        EXPECT_TRUE(has(v.show(key(DIET_KEYPRESS, 'q')), "SMALL_Q"));
        v.post(key(DIET_KEYRELEASE, 0x1B));
        v.post(key(DIET_KEYRELEASE, 0x1B));
        EXPECT_EQ(v.result(), 1);
    }
    std::filesystem::remove(dev.root("applications/bin/keypad.ttf"));
    qztest::capture_stderr();
    EXPECT_EQ(QZ_DEMO_KEYPADTest(), 0u);
    std::string err = qztest::captured_stderr();
    EXPECT_NE(err.find("qz_demo_keypad <"), std::string::npos) << err;
    EXPECT_NE(err.find("CreateFont"), std::string::npos) << err;
    EXPECT_EQ(g_pKeypadDfb, nullptr);
    EXPECT_EQ(g_pKeypadEvents, nullptr);
}

// One start of the viewer for the test below, run in a process of its own: ended by two ESC
// releases when DirectFB starts; its result either way.
TEST(DISABLED_KeypadStart, Once) {
    qztest::TempDevice dev(kNoInputDevices);
    int result = -1;
    {
        StdoutPipe out;
        Viewer v(out);
        if (v.ready()) {
            v.post(key(DIET_KEYRELEASE, 0x1B));
            v.post(key(DIET_KEYRELEASE, 0x1B));
        }
        result = v.result();
    }
    std::printf("viewer result %d\n", result);
}

// Without DFBARGS, or with one that names no system, the viewer runs on the headless system's
// full screen. A system that cannot start on this host is tried in a process of its own first:
// the viewer reports DirectFB's messages and the failed call and returns 0, and the process goes
// on, however DirectFB fails (some of its failures kill the process that made them, now and
// then: those cases run a few times).
TEST(KeypadViewer, ASystemThatCannotStartIsReportedAndTheProcessGoesOn) {
    if (qztest::under_emulator()) GTEST_SKIP() << "runs this binary again as a program";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    const struct {
        const char* args;     // nullptr: DFBARGS not set
        const char* display;  // nullptr: DISPLAY not set
        int runs;
        const char* result;
        std::vector<std::string> says;  // on either stream
    } cases[] = {
        {nullptr, nullptr, 1, "viewer result 1", {}},
        {"", nullptr, 1, "viewer result 1", {}},
        {"quiet", nullptr, 1, "viewer result 1", {}},
        {"system=fbdev", nullptr, 1, "viewer result 0",
         {"DirectFB/FBDev: Error opening '/nonexistent/fb0'", "DirectFBCreate(&g_pKeypadDfb)"}},
        {"system=devmem", nullptr, 1, "viewer result 0",
         {"System/DevMem: Please supply 'video-phys", "dfb: DirectFB's devmem system cannot start here"}},
        // An X display that no server serves.
        {"system=x11", ":64999", 3, "viewer result 0",
         {"X11: Error in XOpenDisplay for ':64999'", "dfb: DirectFB's x11 system cannot start here",
          "DirectFBCreate(&g_pKeypadDfb)"}},
        {"system=x11,quiet", ":64999", 1, "viewer result 0", {"dfb: DirectFB's x11 system cannot start here"}},
        {"system=foo", nullptr, 3, "viewer result 0",
         {"DirectFB/Core: Could not initialize 'system_core' core!", "dfb: DirectFB's foo system cannot start here"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.args ? c.args : "(not set)") + (c.display ? std::string(" on ") + c.display : ""));
        std::vector<std::string> cmd = {"/usr/bin/env", "-u", "DFBARGS", "-u", "DISPLAY"};
        if (c.args) cmd.push_back(std::string("DFBARGS=") + c.args);
        if (c.display) cmd.push_back(std::string("DISPLAY=") + c.display);
        for (const std::string& a : {self, std::string("--gtest_also_run_disabled_tests"),
                                     std::string("--gtest_filter=DISABLED_KeypadStart.Once")})
            cmd.push_back(a);
        for (int run = 0; run < c.runs; ++run) {
            auto r = qztest::run_program(cmd, "", {{"FRAMEBUFFER", "/nonexistent/fb0"}}, 60000);
            EXPECT_EQ(0, r.term_signal) << r.out << r.err;
            EXPECT_EQ(0, r.exit_code) << r.out << r.err;
            EXPECT_NE(std::string::npos, r.out.find(c.result)) << r.out << r.err;
            for (const std::string& text : c.says)
                EXPECT_NE(std::string::npos, (r.out + r.err).find(text)) << text << "\n" << r.out << r.err;
        }
    }
}

// The name tables are sorted (bsearch needs it) and hold the remote's keys where this system
// puts them.
TEST(KeypadViewer, NameTables) {
    for (unsigned i = 1; i < QZ_KEYPAD_SYMBOL_NAMES; ++i)
        ASSERT_LT(g_astKeypadSymbolNames[i - 1].u32Value, g_astKeypadSymbolNames[i].u32Value) << i;
    for (unsigned i = 1; i < QZ_KEYPAD_IDENTIFIER_NAMES; ++i)
        ASSERT_LT(g_astKeypadIdentifierNames[i - 1].u32Value, g_astKeypadIdentifierNames[i].u32Value) << i;
    struct Row {
        unsigned value;
        const char* name;  // nullptr: none
    } symbols[] = {{8, "BACKSPACE"},       {0x1B, "ESCAPE"},   {0xF062, "EXIT"}, {0xF068, "SOURCE"},
                   {0xF071, "SIZE"},       {0xF077, nullptr},  {0xF079, "HOLD"}, {0xF07B, "PIP"},
                   {0xF082, "DIAL_YTTV"},  {0xF083, nullptr},  {0xF563, "CUSTOM99"}, {0xF564, nullptr}};
    for (const Row& r : symbols) {
        const char* got = QZ_KEYPAD_LookupName(g_astKeypadSymbolNames, QZ_KEYPAD_SYMBOL_NAMES, r.value);
        if (r.name) EXPECT_STREQ(got, r.name) << std::hex << r.value;
        else EXPECT_EQ(got, nullptr) << std::hex << r.value;
    }
    EXPECT_STREQ(g_astKeypadIdentifierNames[0].pszName, "A");
    EXPECT_EQ(g_astKeypadIdentifierNames[0].u32Value, 0xF601u);
    EXPECT_STREQ(g_astKeypadIdentifierNames[QZ_KEYPAD_IDENTIFIER_NAMES - 1].pszName, "KP_9");
    EXPECT_EQ(g_astKeypadIdentifierNames[QZ_KEYPAD_IDENTIFIER_NAMES - 1].u32Value, 0xF674u);
    QZ_KEYPAD_Device_t b{3, {}, nullptr}, a{5, {}, &b};
    std::snprintf(a.desc.name, sizeof a.desc.name, "front panel");
    a.desc.type = DIDTF_KEYBOARD;
    b.desc.type = DIDTF_MOUSE;
    EXPECT_STREQ(get_device_name(&a, 5), "front panel");
    EXPECT_STREQ(get_device_name(&a, 4), "<unknown>");
    EXPECT_EQ(get_device_type(&a, 3), DIDTF_MOUSE);
    EXPECT_EQ(get_device_type(&a, 9), DIDTF_NONE);
}

}  // namespace
