// The 3D unit's model: handles and references, the formats it shows, the attributes by
// selector, detection from the window's source, the conversion rule, and the event callbacks.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "qz_display.h"
#include "qz_extin.h"
#include "qz_v3d.h"
#include "qztest.h"
#include "v3d_support.h"

namespace {

// Drives the 3D unit through its public calls on a temporary device and checks the answers, the
// stored state and the events. Each test calls v3dtest::reset() first, so that no module count or
// open handle survives from an earlier test. Tests that need a working unit get one from
// open_unit, which initialises with the record built here and opens unit 0; the first two tests
// make those calls themselves to watch references and repeated Inits. For events, an Events object
// is passed as the callback's user pointer and carries what the unit's thread saw back to the test
// under a mutex.
QZ_V3D_InitParams_t init_record() {
    QZ_V3D_InitParams_t r{};
    r.u16SizeofStructure = sizeof r;
    // Each rule has its own size field beside the outer one. All are filled here, so a test can
    // spoil a single entry and know that it alone caused the refusal.
    for (auto& g : r.astRules)
        for (auto& x : g) x.u16SizeofStructure = sizeof x;
    return r;
}

// EXPECT is used because ASSERT needs a function that returns void. If Open fails, the caller gets
// QZ_INVALID_HANDLE and its own calls fail after it.
QZ_HANDLE open_unit() {
    QZ_V3D_InitParams_t rec = init_record();
    EXPECT_EQ(QZ_V3D_Init(&rec), QZ_OK);
    QZ_V3D_OpenParams_t open{sizeof open, 0, 0};
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    EXPECT_EQ(QZ_V3D_Open(&open, &h), QZ_OK);
    return h;
}

TEST(V3dModel, InitKeepsTheNewerRecordAndRefusesBadRuleSizes) {
    qztest::TempDevice dev;
    v3dtest::reset();
    QZ_V3D_OpenParams_t open{sizeof open, 0, 0};
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    EXPECT_EQ(QZ_V3D_Open(&open, &h), QZ_ERR_NOT_INITED);
    QZ_V3D_InitParams_t rec = init_record();
    // One entry off by one, 19 for 20, makes Init refuse the whole record. The refusal takes no
    // reference: the two Inits that succeed below are undone by exactly two DeInits.
    rec.astRules[3][14].u16SizeofStructure = 19;
    EXPECT_EQ(QZ_V3D_Init(&rec), QZ_ERR_INVALID_PARAMETER);
    // The debug tool's record: only the outer size.
    QZ_V3D_InitParams_t tool{};
    // The rules' own sizes stay 0 here, even in the entry that has an input set. Init takes 0 but
    // not 19.
    tool.u16SizeofStructure = sizeof tool;
    tool.astRules[0][1].eInput = 1;
    EXPECT_EQ(QZ_V3D_Init(&tool), QZ_OK);
    rec = init_record();
    // This value makes the second record differ from the tool's, so the comparison below can tell
    // which of the two was kept.
    rec.astRules[2][5].ePanel = 6;
    EXPECT_EQ(QZ_V3D_Init(&rec), QZ_OK) << "a repeated Init answers 0";
    // The bytes are parsed from the unit's printed dump and come back empty if its line is absent,
    // so the size is asserted before memcmp reads them.
    const std::vector<uint8_t> kept = v3dtest::init_record();
    ASSERT_EQ(kept.size(), sizeof rec);
    EXPECT_EQ(std::memcmp(kept.data(), &rec, sizeof rec), 0) << "the newer record";
    EXPECT_EQ(QZ_V3D_DeInit(), QZ_OK);
    EXPECT_EQ(QZ_V3D_Open(&open, &h), QZ_OK) << "still up: the two Inits nest";
    EXPECT_EQ(QZ_V3D_DeInit(), QZ_OK);
    // The last DeInit ran with h still open. Close then answers that the module is down, not that
    // the handle is bad.
    EXPECT_EQ(QZ_V3D_Close(h), QZ_ERR_NOT_INITED);
}

TEST(V3dModel, OneUnitByOpenGetAndDupHandles) {
    qztest::TempDevice dev;
    v3dtest::reset();
    QZ_HANDLE got = QZ_INVALID_HANDLE, dup = QZ_INVALID_HANDLE, other = QZ_INVALID_HANDLE;
    QZ_V3D_InitParams_t rec = init_record();
    ASSERT_EQ(QZ_V3D_Init(&rec), QZ_OK);
    EXPECT_EQ(QZ_V3D_GetHandle(0, &got), QZ_ERR_FAILED) << "nothing open yet";
    QZ_V3D_OpenParams_t open{sizeof open, 0, 0};
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    ASSERT_EQ(QZ_V3D_Open(&open, &h), QZ_OK);
    EXPECT_EQ(QZ_V3D_Open(&open, &other), QZ_ERR_BUSY);
    EXPECT_EQ(QZ_V3D_GetHandle(1, &got), QZ_ERR_INVALID_PARAMETER);
    EXPECT_EQ(QZ_V3D_GetHandle(0, nullptr), QZ_ERR_INVALID_PARAMETER);
    ASSERT_EQ(QZ_V3D_GetHandle(0, &got), QZ_OK);
    // The duplicate is made from the got handle, not from the opened one. The unit now has three
    // references, and the closes below drop them one by one: h, then got, with dup left.
    ASSERT_EQ(QZ_V3D_DupHandle(got, 1, &dup), QZ_OK);
    EXPECT_NE(got, h);
    EXPECT_NE(dup, got);
    // Every handle drives the same unit.
    ASSERT_EQ(QZ_V3D_Enable3d(dup, E_QZ_V3D_CHECK_BOARD), QZ_OK);
    QZ_U32 f = 0;
    EXPECT_EQ(QZ_V3D_GetAttr(h, E_QZ_V3D_PARAMTYPE_3D_FORMAT, &f), QZ_OK);
    EXPECT_EQ(f, 8u);
    EXPECT_EQ(QZ_V3D_Close(h), QZ_OK);
    // A second close of the same handle is refused and takes no reference from the others, as the
    // read through got shows next.
    EXPECT_EQ(QZ_V3D_Close(h), QZ_ERR_INVALID_HANDLE);
    EXPECT_EQ(QZ_V3D_GetAttr(got, E_QZ_V3D_PARAMTYPE_3D_FORMAT, &f), QZ_OK) << "the got handle keeps it open";
    EXPECT_EQ(QZ_V3D_Close(got), QZ_OK);
    EXPECT_EQ(QZ_V3D_Open(&open, &other), QZ_ERR_BUSY) << "the duplicate still holds it";
    // DeInit with the duplicate left open ends it.
    EXPECT_EQ(QZ_V3D_DeInit(), QZ_OK);
    ASSERT_EQ(QZ_V3D_Init(&rec), QZ_OK);
    // A handle from before the DeInit stays dead after a new Init; it must not come alive again
    // with the module.
    EXPECT_EQ(QZ_V3D_Enable3d(dup, 1), QZ_ERR_INVALID_HANDLE);
    EXPECT_EQ(QZ_V3D_Open(&open, &h), QZ_OK);
    EXPECT_EQ(QZ_V3D_Enable3d(0x12345678, 1), QZ_ERR_INVALID_HANDLE) << "a handle of another module";
    v3dtest::reset();
}

TEST(V3dModel, FormatsCapsAttributesAndTheRule) {
    qztest::TempDevice dev;
    v3dtest::reset();
    QZ_V3D_Caps_t caps{sizeof caps, 0, 0};
    EXPECT_EQ(QZ_V3D_GetCaps(&caps), QZ_ERR_NOT_INITED);
    const QZ_HANDLE h = open_unit();
    EXPECT_EQ(QZ_V3D_GetCaps(nullptr), QZ_ERR_INVALID_PARAMETER);
    ASSERT_EQ(QZ_V3D_GetCaps(&caps), QZ_OK);
    for (uint32_t f = 0; f < 16; ++f) {
        // Formats 10, 13, 14 and 15 are refused. Format 9 can be shown but not turned into 2D,
        // which is the one difference between the two lists.
        const bool shown = f <= 9 || f == 11 || f == 12;
        const bool as_2d = f <= 8 || f == 11 || f == 12;
        EXPECT_EQ(caps.u32Formats >> f & 1u, shown ? 1u : 0u) << f;
        EXPECT_EQ(QZ_V3D_Enable3d(h, f), shown ? QZ_OK : QZ_ERR_INVALID_PARAMETER) << f;
        QZ_U32 now = 99;
        ASSERT_EQ(QZ_V3D_GetAttr(h, 0, &now), QZ_OK);
        if (shown) {
            EXPECT_EQ(now, f);
        }
        // Starting from format 2 makes both outcomes visible: a conversion that works leaves 0,
        // and a refused one leaves 2. For f = 9 the call fails and 2 is read back.
        ASSERT_EQ(QZ_V3D_Enable3d(h, 2), QZ_OK);
        EXPECT_EQ(QZ_V3D_Enable3dTo2d(h, f), as_2d ? QZ_OK : QZ_ERR_INVALID_PARAMETER) << f;
        ASSERT_EQ(QZ_V3D_GetAttr(h, 0, &now), QZ_OK);
        EXPECT_EQ(now, as_2d ? 0u : 2u) << f;
    }
    // Selectors: each reads and writes exactly its size; a guard byte after it stays.
    struct Sel {
        uint32_t sel;
        size_t size;
        bool set, get;
    } sels[] = {{0, 4, false, true}, {1, 1, true, true}, {2, 1, true, true}, {3, 2, true, true},
                {4, 2, true, true},  {5, 4, false, true}, {6, 20, true, true}, {7, 1, true, false},
                {8, 0, false, false}, {100, 0, false, false}};
    for (const Sel& s : sels) {
        // The largest attribute has 20 bytes, so 24 leave room for the guard byte at index s.size.
        uint8_t in[24], out[24];
        std::memset(in, 0, sizeof in);
        for (size_t i = 0; i < s.size; ++i) in[i] = static_cast<uint8_t>(0x40 + i);
        // Selector 6 takes a record that starts with its own 16-bit size. The bytes 20, 0 read as
        // 20 in little-endian order; the counting pattern would give 0x4140 and be refused.
        if (s.sel == 6) in[0] = 20, in[1] = 0;
        in[s.size] = 0xEE;
        EXPECT_EQ(QZ_V3D_SetAttr(h, s.sel, in), s.set ? QZ_OK : QZ_ERR_INVALID_PARAMETER) << s.sel;
        std::memset(out, 0xAA, sizeof out);
        EXPECT_EQ(QZ_V3D_GetAttr(h, s.sel, out), s.get ? QZ_OK : QZ_ERR_INVALID_PARAMETER) << s.sel;
        if (s.get) {
            EXPECT_EQ(out[s.size], 0xAA) << "selector " << s.sel << " wrote past its size";
        }
        // Only selectors 1, 2, 3, 4 and 6 go both ways. 0 and 5 can only be read and 7 only
        // written, so there is nothing to compare for them.
        if (s.set && s.get) {
            EXPECT_EQ(std::memcmp(in, out, s.size), 0) << s.sel;
        }
        EXPECT_EQ(QZ_V3D_SetAttr(h, s.sel, nullptr), QZ_ERR_INVALID_PARAMETER);
        EXPECT_EQ(QZ_V3D_GetAttr(h, s.sel, nullptr), QZ_ERR_INVALID_PARAMETER);
    }
    QZ_V3D_2dTo3dCapability_t cap{};
    ASSERT_EQ(QZ_V3D_GetAttr(h, 5, &cap), QZ_OK);
    EXPECT_EQ(cap.u16SizeofStructure, 4u);
    QZ_V3D_FormatDetectParams_t bad{};
    bad.u16SizeofStructure = 4;
    EXPECT_EQ(QZ_V3D_SetAttr(h, 6, &bad), QZ_ERR_INVALID_PARAMETER) << "the record's size is checked";
    // The rule: zeros before any, then the last one set.
    QZ_V3D_ConvRule_t r{};
    ASSERT_EQ(QZ_V3D_Get3dConvertRule(h, &r), QZ_OK);
    EXPECT_EQ(r.u16SizeofStructure, 20u);
    EXPECT_EQ(r.eInput + r.eOutput + r.ePelk + r.ePanel, 0u);
    // Four different values, so that two swapped fields would show in the memcmp. The refused rule
    // of fives must leave this one stored.
    QZ_V3D_ConvRule_t set{20, 0, 1, 2, 3, 4};
    ASSERT_EQ(QZ_V3D_Set3dConvertRule(h, &set), QZ_OK);
    QZ_V3D_ConvRule_t unsized{0, 0, 5, 5, 5, 5};
    EXPECT_EQ(QZ_V3D_Set3dConvertRule(h, &unsized), QZ_ERR_INVALID_PARAMETER);
    ASSERT_EQ(QZ_V3D_Get3dConvertRule(h, &r), QZ_OK);
    EXPECT_EQ(std::memcmp(&r, &set, sizeof r), 0);
    EXPECT_EQ(QZ_V3D_EnableDualView(h, 1), QZ_OK);
    v3dtest::reset();
}

TEST(V3dModel, DetectionAnswersTheWindowSourcesFormat) {
    nlohmann::json board = {{"extin",
                             {{"inputs", nlohmann::json::array({{{"type", "vga"}, {"index", 0}, {"format_3d", 2}}})}}}};
    qztest::TempDevice dev(board);
    v3dtest::reset();
    const QZ_HANDLE h = open_unit();
    QZ_DISPLAY_InitParams_t di{sizeof di};
    ASSERT_EQ(QZ_DISPLAY_Init(&di), QZ_OK);
    QZ_HANDLE disp, win, in;
    ASSERT_EQ(QZ_DISPLAY_Open(0, &disp), QZ_OK);
    ASSERT_EQ(QZ_DISPLAY_OpenWindowHandle(0, disp, &win), QZ_OK);
    // Starts at 7 so that the 0 for a window with no input is seen to be written by the call.
    QZ_U32 f = 7;
    EXPECT_EQ(QZ_V3D_Detect3dFormat(h, disp, &f), QZ_ERR_INVALID_HANDLE) << "a display is no window";
    EXPECT_EQ(QZ_V3D_Detect3dFormat(h, win, nullptr), QZ_ERR_INVALID_PARAMETER);
    ASSERT_EQ(QZ_V3D_Detect3dFormat(h, win, &f), QZ_OK);
    EXPECT_EQ(f, 0u) << "nothing connected";
    QZ_EXTIN_InitParams_t ei{};
    ei.u16SizeofStructure = sizeof ei;
    ASSERT_EQ(QZ_EXTIN_Init(&ei), QZ_OK);
    ASSERT_EQ(QZ_EXTIN_Open(1, 0, &in), QZ_OK);
    ASSERT_EQ(QZ_DISPLAY_ConnectWindowInput(in, win), QZ_OK);
    ASSERT_EQ(QZ_V3D_Detect3dFormat(h, win, &f), QZ_OK);
    EXPECT_EQ(f, 2u);
    v3dtest::reset();
}

// Events arrive on the unit's thread: a format change gives 1, a detection 2.
struct Events {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<QZ_U32> flags;
    std::thread::id thread;
    bool block = false, running = false;

    // Static, so that it fits the plain function pointer; the object comes back through the user
    // pointer, so it must outlive the registration.
    static void cb(QZ_HANDLE, QZ_U32 f, void* user) {
        auto* e = static_cast<Events*>(user);
        std::unique_lock<std::mutex> l(e->mu);
        e->flags.push_back(f);
        e->thread = std::this_thread::get_id();
        e->running = true;
        e->cv.notify_all();
        // Waiting releases the mutex, so the test can look at the fields and clear block while the
        // callback is still running. With block false it returns at once, and the two-second limit
        // keeps a failed test from hanging.
        e->cv.wait_for(l, std::chrono::seconds(2), [e] { return !e->block; });
        e->running = false;
    }
    bool wait_count(size_t n) {
        std::unique_lock<std::mutex> l(mu);
        return cv.wait_for(l, std::chrono::seconds(10), [&] { return flags.size() >= n; });
    }
};

TEST(V3dModel, CallbacksOnTheUnitsThreadAndUnregisterWaits) {
    qztest::TempDevice dev;
    v3dtest::reset();
    const QZ_HANDLE h = open_unit();
    Events ev;
    QZ_V3D_CallbackParams_t p{QZ_V3D_EVENT_FORMAT_CHANGED, Events::cb, &ev};
    ASSERT_EQ(QZ_V3D_RegisterCallback(h, &p), QZ_OK);
    p.u32EventFlags = QZ_V3D_EVENT_FORMAT_DETECTED;
    ASSERT_EQ(QZ_V3D_RegisterCallback(h, &p), QZ_OK) << "the second registration adds its event";
    QZ_V3D_CallbackParams_t none{1, nullptr, nullptr};
    EXPECT_EQ(QZ_V3D_RegisterCallback(h, &none), QZ_ERR_INVALID_PARAMETER);
    ASSERT_EQ(QZ_V3D_Enable3d(h, 1), QZ_OK);
    // Waiting for the first event before asking for a detection fixes the order that the check
    // below expects, 1 and then 2.
    ASSERT_TRUE(ev.wait_count(1));
    QZ_DISPLAY_InitParams_t di{sizeof di};
    ASSERT_EQ(QZ_DISPLAY_Init(&di), QZ_OK);
    QZ_HANDLE disp, win;
    ASSERT_EQ(QZ_DISPLAY_Open(0, &disp), QZ_OK);
    ASSERT_EQ(QZ_DISPLAY_OpenWindowHandle(0, disp, &win), QZ_OK);
    QZ_U32 f;
    ASSERT_EQ(QZ_V3D_Detect3dFormat(h, win, &f), QZ_OK);
    ASSERT_TRUE(ev.wait_count(2));
    {
        // The lock lives only in this scope. Held any longer, it would stop the next callback
        // before it could record its event.
        std::lock_guard<std::mutex> l(ev.mu);
        EXPECT_EQ(ev.flags, (std::vector<QZ_U32>{1, 2}));
        EXPECT_NE(ev.thread, std::this_thread::get_id());
        ev.block = true;
    }
    // A callback held running: UnRegister returns only after it ends.
    ASSERT_EQ(QZ_V3D_Enable3d(h, 2), QZ_OK);
    ASSERT_TRUE(ev.wait_count(3));
    // The main thread will be inside UnRegisterCallback, so another thread has to let the callback
    // go. The 50 ms give the unregistration time to start waiting.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::lock_guard<std::mutex> l(ev.mu);
        ev.block = false;
        ev.cv.notify_all();
    });
    // The mask covers both registered events. When the call returns, running must be false
    // already, which is what proves that it waited.
    EXPECT_EQ(QZ_V3D_UnRegisterCallback(h, 0xFFFF), QZ_OK);
    {
        std::lock_guard<std::mutex> l(ev.mu);
        EXPECT_FALSE(ev.running);
    }
    release.join();
    ASSERT_EQ(QZ_V3D_Enable3d(h, 3), QZ_OK);
    ASSERT_EQ(QZ_V3D_Close(h), QZ_OK);  // quiesces: nothing more can arrive
    std::lock_guard<std::mutex> l(ev.mu);
    EXPECT_EQ(ev.flags.size(), 3u) << "nothing after the unregistration";
    v3dtest::reset();
}

}  // namespace
