// Display-output test steps on the cached output handle, the timing test, and the
// module-test functions that the console binds.
#include "qz_demo_dispout_test.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/qz_demo_display.h"
#include "dtv/dtv_verdict.h"
#include "qz_demo_dispout.h"
#include "qzsim/qzsim.h"

#define DO_TAG "qz_demo_dispout"

// _hDispout is the handle the test steps work on. It is an alias: the open, get and dup slots
// record which call produced a handle, and closing goes through those three. _hValidDispout is the
// handle that a duplicate is made from. Zero means that nothing is held.
QZ_HANDLE _hDispout = 0, _hOpenDispout = 0, _hGetDispout = 0, _hDupDispout = 0, _hValidDispout = 0;
// Device that the cached handle belongs to; 0xFF marks that none has been chosen yet. InitOpen
// compares a request with this pair to decide between reuse and reopening.
QZ_U32 _eDeviceType = 0xFF, _eDeviceId = 0xFF;
// Handles of other modules, only read in the code below. They start at 0 and must be set before
// the connect tests and the timing test use them.
QZ_HANDLE _hVdec = 0, _hDispHandle = 0, _hDisplayWindow = 0;
QZ_U32 qz_demo_dispout[30] = {0};
// The two lists run in parallel: one index picks the display timing here and the matching output
// timing below, so entries must be added or moved in both. Index 5, for example, pairs display
// timing 11 with output timing 7. The length 12 is also written into the loop and the limit of
// TestTiming.
QZ_U32 _eDisplayTimingList[12] = {1, 3, 4, 5, 6, 11, 7, 12, 15, 21, 16, 14};
QZ_U32 _eDispoutTimingList[12] = {1, 3, 4, 5, 6, 7, 8, 9, 13, 24, 26, 25};
QZ_U32 _u32DispoutTimingPauseMs = 10000;

namespace {

void pass(int line, const char* fn) { DTV_VERDICT_PASS(DO_TAG, line, fn); }
void fail(int line, const char* fn) { DTV_VERDICT_FAIL(DO_TAG, line, fn); }

// The common shape: the cached handle, one flow, extra lines on success, then the verdict.
template <class Body>
QZ_U32 step(const char* fn, int line, QZ_U32* t, QZ_U32* i, Body body) {
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    // InitOpen either reuses the cached output or switches the cache to the requested device
    // before the body runs.
    if (QZ_DEMO_DISPOUT_InitOpen(&h, t, i) != 0) {
        fail(line, fn);
        return 3;
    }
    QZ_U32 r = body(h);
    // At this level 0 is success; any other code is printed as a failure and handed back
    // unchanged.
    if (r == 0) pass(line, fn);
    else fail(line, fn);
    return r;
}
// A macro, so that __func__ and __LINE__ are those of the test that uses it. The body is variadic
// because the preprocessor splits a lambda at commas outside parentheses, as in a declaration of
// two variables.
#define STEP(t, i, ...) step(__func__, __LINE__, t, i, __VA_ARGS__)

// Reads twice, first into the caller's preset, then into `second`; 3 when the reads differ.
template <class Read, class Print>
QZ_U32 read_twice(const char* fn, int line, QZ_U32* t, QZ_U32* i, QZ_U32 first, QZ_U32 second, Read read, Print print) {
    // The return type is spelled out since the body returns both a QZ_U32 and the int 3, which
    // deduction would reject.
    return step(fn, line, t, i, [&](QZ_HANDLE h) -> QZ_U32 {
        // Different presets expose a getter that reports success without writing its output: with
        // a first preset of 4 and a second of 31, a and b would stay 4 and 31 and the step would
        // return 3. The two presets have to differ for this to work.
        QZ_U32 a = first, b = second;
        QZ_U32 r = read(h, &a);
        if (r != 0) {
            fail(line, fn);
            return r;
        }
        print(a);
        r = read(h, &b);
        if (r == 0 && a != b) return 3;
        return r;
    });
}

// Turns the TEST result, 0 for success, into the console result, 1 for success; a code such as 3
// or 5 becomes 0.
QZ_U32 ok(QZ_U32 r) { return r == 0 ? 1u : 0u; }

// Zeroing the slot makes a second call do nothing, since 0 stands for an empty slot.
void close_if(QZ_HANDLE* h) {
    if (*h != 0) QZ_DISPOUT_Close(*h);
    *h = 0;
}

}  // namespace

// Gives the handle for a type and id, opening the device only when it is not the cached one. A
// null pointer counts as 0 for either value, and phDispout may be null when only the cache should
// be filled. With type 0, id 0 cached, the same request returns at once, while type 4, id 0 closes
// the held handles and opens the new device.
QZ_U32 QZ_DEMO_DISPOUT_InitOpen(QZ_HANDLE* phDispout, const QZ_U32* peType, const QZ_U32* pu32Id) {
    QZ_U32 type = peType ? *peType : 0, id = pu32Id ? *pu32Id : 0;
    if (_hDispout != 0) {
        if (_eDeviceType == type && _eDeviceId == id) {
            if (phDispout) *phDispout = _hDispout;
            return 0;
        }
        std::puts("bf QZ_DEMO_DISPOUT_Close ");
        // All three slots are emptied, as they may each hold a handle of the old device. _hDispout
        // gets no close of its own because it is a copy of one of them.
        close_if(&_hGetDispout);
        close_if(&_hDupDispout);
        close_if(&_hOpenDispout);
        // Cleared before the new open, so that a failure there cannot leave the closed handle in
        // the cache.
        _hDispout = 0;
        _hValidDispout = 0;
        std::puts("af QZ_DEMO_DISPOUT_Close ");
    } else {
        // Initialisation runs only when no handle is cached; a switch from one device to another
        // skips it.
        QZ_DEMO_DISPOUT_Init();
    }
    QZ_DISPOUT_SetDebug(0, 3);
    std::puts("bf QZ_DEMO_DISPOUT_Open ");
    QZ_DISPOUT_OpenParams_t open{};
    open.u8SizeofStructure = sizeof open;
    open.eType = type;
    open.u32DeviceId = id;
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    // When the open is refused, an existing handle is asked for instead. The slot written records
    // which call succeeded, so that the handle can be found and closed later.
    if (QZ_DISPOUT_Open(&open, &h) == QZ_OK) {
        _hOpenDispout = h;
        _hDispout = h;
    } else if (QZ_DISPOUT_GetHandle(type, id, &h) == QZ_OK) {
        _hGetDispout = h;
        _hDispout = h;
    }
    std::puts("af QZ_DEMO_DISPOUT_Open ");
    _hValidDispout = _hDispout;
    // Recorded whatever the outcome. If neither call gave a handle, _hDispout is 0 and the next
    // request tries again instead of matching this pair.
    _eDeviceType = type;
    _eDeviceId = id;
    if (phDispout) *phDispout = _hDispout;
    return 0;
}

// Empties the cache completely. Unlike a device switch in InitOpen it also resets the type and id,
// and because _hDispout is 0 afterwards, the next InitOpen runs the initialisation again.
void qz_dispout_cached_reset(void) {
    close_if(&_hGetDispout);
    close_if(&_hDupDispout);
    close_if(&_hOpenDispout);
    _hDispout = 0;
    _hValidDispout = 0;
    _eDeviceType = 0xFF;
    _eDeviceId = 0xFF;
}

// The empty body makes the open itself the whole test: type 0 and id 0 go through InitOpen and a
// verdict is printed.
QZ_U32 QZ_DEMO_DISPOUT_TEST_Init(void) {
    QZ_U32 t = 0, i = 0;
    return STEP(&t, &i, [](QZ_HANDLE) { return 0u; });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_DeInit(void) {
    QZ_U32 t = 4, i = 0;
    return STEP(&t, &i, [](QZ_HANDLE) { return 0u; });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_Open(QZ_U32* t, QZ_U32* i) { return STEP(t, i, [](QZ_HANDLE) { return 0u; }); }
QZ_U32 QZ_DEMO_DISPOUT_TEST_Close(QZ_U32* t, QZ_U32* i) { return STEP(t, i, [](QZ_HANDLE) { return 0u; }); }

QZ_U32 QZ_DEMO_DISPOUT_TEST_SetTimingType(QZ_U32* t, QZ_U32* i, QZ_U32* v) {
    std::puts("st QZ_DEMO_DISPOUT_TEST_SetTimingType ");
    QZ_HANDLE h = QZ_INVALID_HANDLE;
    // This first open serves to show the handle in the log. The step that follows calls InitOpen
    // again with the same type and id and so gets the cached handle.
    QZ_DEMO_DISPOUT_InitOpen(&h, t, i);
    std::printf("af QZ_DEMO_DISPOUT_InitOpen ,hDispout=%d\n", static_cast<int>(h));
    return STEP(t, i, [&](QZ_HANDLE hh) {
        std::puts("bf QZ_DEMO_DISPOUT_SetTimingType ");
        QZ_U32 r = QZ_DEMO_DISPOUT_SetTimingType(hh, v ? *v : 0);
        std::puts("af QZ_DEMO_DISPOUT_SetTimingType ");
        return r;
    });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_GetTimingType(QZ_U32* t, QZ_U32* i, QZ_U32* v) {
    return read_twice(
        __func__, __LINE__, t, i, v ? *v : 0, 31, [](QZ_HANDLE h, QZ_U32* o) { return QZ_DEMO_DISPOUT_GetTimingType(h, o); },
        [](QZ_U32 a) { std::printf("Current Timing Type is %d \n", static_cast<int>(a)); });
}
// v is passed on as a pointer, null included, whereas the timing setter replaces null by 0.
QZ_U32 QZ_DEMO_DISPOUT_TEST_SetColorType(QZ_U32* t, QZ_U32* i, QZ_U32* v) {
    return STEP(t, i, [&](QZ_HANDLE h) { return QZ_DEMO_DISPOUT_SetColorType(h, v); });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_GetColorType(QZ_U32* t, QZ_U32* i, QZ_U32* v) {
    return read_twice(
        __func__, __LINE__, t, i, v ? *v : 0, 4, [](QZ_HANDLE h, QZ_U32* o) { return QZ_DEMO_DISPOUT_GetColorType(h, o); },
        [](QZ_U32) {});
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_SetColorDepthType(QZ_U32* t, QZ_U32* i, QZ_U32* v) {
    return STEP(t, i, [&](QZ_HANDLE h) { return QZ_DEMO_DISPOUT_SetColorDepthType(h, v); });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_GetColorDepthType(QZ_U32* t, QZ_U32* i, QZ_U32* v) {
    return read_twice(
        __func__, __LINE__, t, i, v ? *v : 0, 5,
        [](QZ_HANDLE h, QZ_U32* o) { return QZ_DEMO_DISPOUT_GetColorDepthType(h, o); }, [](QZ_U32) {});
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_SetOutputMode(QZ_U32* t, QZ_U32* i, QZ_U32* v) {
    return STEP(t, i, [&](QZ_HANDLE h) { return QZ_DEMO_DISPOUT_SetOutputMode(h, v); });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_GetOutputMode(QZ_U32* t, QZ_U32* i, QZ_U32* v) {
    return read_twice(
        __func__, __LINE__, t, i, v ? *v : 0, 5, [](QZ_HANDLE h, QZ_U32* o) { return QZ_DEMO_DISPOUT_GetOutputMode(h, o); },
        [](QZ_U32 a) { std::printf("Current output mode is %d \n", static_cast<int>(a)); });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_SetAudioConfiguration(QZ_U32* t, QZ_U32* i, QZ_U32* f, QZ_U32* c, QZ_U32* k) {
    return STEP(t, i, [&](QZ_HANDLE h) { return QZ_DEMO_DISPOUT_SetAudioConfiguration(h, f, c, k); });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_GetAudioConfiguration(QZ_U32* t, QZ_U32* i, QZ_U32* f, QZ_U32* c, QZ_U32* k) {
    // read_twice handles a single value, so this test repeats its pattern for three. The reads
    // start from the caller's values and from 0, 2, 0, and memcmp compares all three at once, so
    // one difference is enough for code 3. A getter that left only the channel count unwritten
    // would show up with a caller value of 8 against the preset 2.
    return STEP(t, i, [&](QZ_HANDLE h) -> QZ_U32 {
        QZ_U32 a[3] = {f ? *f : 0, c ? *c : 0, k ? *k : 0}, b[3] = {0, 2, 0};
        QZ_U32 r = QZ_DEMO_DISPOUT_GetAudioConfiguration(h, &a[0], &a[1], &a[2]);
        if (r != 0) {
            // The name is written out because __func__ inside a lambda names its operator(), not
            // the test.
            fail(__LINE__, "QZ_DEMO_DISPOUT_TEST_GetAudioConfiguration");
            return r;
        }
        std::printf("Current HDMI Audio Frequency is %d \n", static_cast<int>(a[0]));
        std::printf("Current HDMI Audio Channel Count is %d \n", static_cast<int>(a[1]));
        std::printf("Current HDMI Audio Coding Type is %d \n", static_cast<int>(a[2]));
        r = QZ_DEMO_DISPOUT_GetAudioConfiguration(h, &b[0], &b[1], &b[2]);
        if (r == 0 && std::memcmp(a, b, sizeof a) != 0) return 3;
        return r;
    });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_Set3DFormat(QZ_U32* t, QZ_U32* i, QZ_U32* v) {
    return STEP(t, i, [&](QZ_HANDLE h) { return QZ_DEMO_DISPOUT_Set3DFormat(h, v ? *v : 0); });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_Get3DFormat(QZ_U32* t, QZ_U32* i, QZ_U32* v) {
    return STEP(t, i, [&](QZ_HANDLE h) {
        // The legend comes first, since the result is shown as a bare number. A result of 8, for
        // example, is the SidebySide_Half line; 7 and 9 to 14 have no line.
        std::printf(
            "E_QZ_DISPOUT_3D_FramePacking = 0, /* 0000 */\n"
            "E_QZ_DISPOUT_3D_FieldAlternative = 1, /* 0001 */\n"
            "E_QZ_DISPOUT_3D_LineAlternative = 2, /* 0010 */\n"
            "E_QZ_DISPOUT_3D_SidebySide_FULL = 3, /* 0011 */\n"
            "E_QZ_DISPOUT_3D_L_Dep = 4, /* 0100 */\n"
            "E_QZ_DISPOUT_3D_L_Dep_Graphic_Dep = 5, /* 0101 */\n"
            "E_QZ_DISPOUT_3D_TopandBottom = 6, /* 0110 */\n"
            "E_QZ_DISPOUT_3D_SidebySide_Half = 8, /* 1000 */\n"
            "E_QZ_DISPOUT_3D_Not_in_Use = 15, /* 1111 */\n");
        QZ_U32 fmt = v ? *v : 0;
        QZ_U32 r = QZ_DEMO_DISPOUT_Get3DFormat(h, &fmt);
        if (r == 0) std::printf("Current output 3D Format is %d \n ", static_cast<int>(fmt));
        return r;
    });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_SetTvSystem(QZ_U32* t, QZ_U32* i, QZ_U32* v) {
    return STEP(t, i, [&](QZ_HANDLE h) { return QZ_DEMO_DISPOUT_SetTvSystem(h, v ? *v : 0); });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_GetTvSystem(QZ_U32* t, QZ_U32* i, QZ_U32* v) {
    return STEP(t, i, [&](QZ_HANDLE h) {
        // The value read stays in x and is not printed, so the verdict tells only whether the call
        // succeeded.
        QZ_U32 x = v ? *v : 0;
        return QZ_DEMO_DISPOUT_GetTvSystem(h, &x);
    });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_TtxData(QZ_U32* t, QZ_U32* i, QZ_U32*) {
    static const char kText[] = "test for send ttx data!!";
    return STEP(t, i, [&](QZ_HANDLE h) {
        // 24 is the length of the text without its terminating null, so it has to change with the
        // text.
        return QZ_DEMO_DISPOUT_TtxData(h, reinterpret_cast<const QZ_U8*>(kText), 24, 1);
    });
}
// The debug call takes no handle, but going through the step still opens or switches the cached
// output.
QZ_U32 QZ_DEMO_DISPOUT_TEST_SetDebug(QZ_U32* t, QZ_U32* i, QZ_U32* v) {
    return STEP(t, i, [&](QZ_HANDLE) { return QZ_DEMO_DISPOUT_SetDebug(v); });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_Help(void) {
    QZ_U32 r = QZ_DEMO_DISPOUT_Help();
    pass(__LINE__, __func__);
    return r;
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_MonitorStatus(QZ_U32* t, QZ_U32* i) {
    return STEP(t, i, [](QZ_HANDLE h) {
        std::printf("---------MonitorStatus------------ \n ");
        // The value of the handle itself travels in the pointer, converted by way of uintptr_t;
        // the argument is not the address of a variable.
        QZ_DEMO_DISPOUT_MonitorStatus(reinterpret_cast<void*>(static_cast<uintptr_t>(h)));
        return 0u;
    });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_SetPwm(QZ_U32* t, QZ_U32* i, QZ_U32* duty, QZ_U32* period, QZ_U32* shift, QZ_U16* div,
                                   QZ_U8* dben, QZ_U8* reset, QZ_U8* vdben) {
    return STEP(t, i, [&](QZ_HANDLE h) {
        // Each null pointer leaves its field at 0, so a caller may give only part of the settings.
        QZ_DISPOUT_PwmSetting_t s{};
        s.u16SizeofStructure = sizeof s;
        s.u32Duty = duty ? *duty : 0;
        s.u32Period = period ? *period : 0;
        s.u32Shift = shift ? *shift : 0;
        s.u16Div = div ? *div : 0;
        s.bDben = dben ? *dben : 0;
        s.bResetEn = reset ? *reset : 0;
        s.bVdben = vdben ? *vdben : 0;
        return QZ_DEMO_DISPOUT_SetPwm(h, &s);
    });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_GetPwm(QZ_U32* t, QZ_U32* i) {
    return STEP(t, i, [](QZ_HANDLE h) {
        QZ_DISPOUT_PwmSetting_t s{};
        s.u16SizeofStructure = sizeof s;
        return QZ_DEMO_DISPOUT_GetPwm(h, &s);
    });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_SetBacklight(QZ_U32* t, QZ_U32* i, QZ_U32* v) {
    // Only the low 8 bits of v get through: 1 stays 1, while 256 becomes 0.
    return STEP(t, i, [&](QZ_HANDLE h) { return QZ_DEMO_DISPOUT_SetBacklight(h, static_cast<QZ_U8>(v ? *v : 0)); });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_GetBacklight(QZ_U32* t, QZ_U32* i, QZ_U32* v) {
    return STEP(t, i, [&](QZ_HANDLE h) {
        QZ_U8 b = static_cast<QZ_U8>(v ? *v : 0);
        QZ_U32 r = QZ_DEMO_DISPOUT_GetBacklight(h, &b);
        if (r == 0) std::printf("Current backlight enable is %d \n ", b);
        return r;
    });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_SetBacklightValue(QZ_U32* t, QZ_U32* i, QZ_U32* v) {
    return STEP(t, i, [&](QZ_HANDLE h) { return QZ_DEMO_DISPOUT_SetBacklightValue(h, v ? *v : 0); });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_GetBacklightValue(QZ_U32* t, QZ_U32* i, QZ_U32* v) {
    return STEP(t, i, [&](QZ_HANDLE h) {
        // The preset is cut to its low byte, so 300 starts as 44; the getter still has a full
        // QZ_U32 to write to.
        QZ_U32 x = v ? (*v & 0xFF) : 0;
        QZ_U32 r = QZ_DEMO_DISPOUT_GetBacklightValue(h, &x);
        if (r == 0) std::printf("Current backlight enable is %d \n ", static_cast<int>(x));
        return r;
    });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_SetVCC(QZ_U32* t, QZ_U32* i, QZ_U32* v) {
    return STEP(t, i, [&](QZ_HANDLE h) { return QZ_DEMO_DISPOUT_SetVCC(h, static_cast<QZ_U8>(v ? *v : 0)); });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_GetVCC(QZ_U32* t, QZ_U32* i, QZ_U32* v) {
    return STEP(t, i, [&](QZ_HANDLE h) {
        QZ_U8 b = static_cast<QZ_U8>(v ? *v : 0);
        QZ_U32 r = QZ_DEMO_DISPOUT_GetVCC(h, &b);
        if (r == 0) std::printf("Current VCC enable is %d \n ", b);
        return r;
    });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_SetPanelOutputMode(QZ_U32* t, QZ_U32* i, QZ_U32* v) {
    return STEP(t, i, [&](QZ_HANDLE h) { return QZ_DEMO_DISPOUT_SetPanelOutputMode(h, v ? *v : 0); });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_GetPanelOutputMode(QZ_U32* t, QZ_U32* i, QZ_U32* v) {
    return STEP(t, i, [&](QZ_HANDLE h) {
        std::printf(
            "E_QZ_DISPOUT_PANEL_OUTPUT_NO_OUTPUT = 0,\n"
            "E_QZ_DISPOUT_PANEL_OUTPUT_CLK_ONLY = 1,\n"
            "E_QZ_DISPOUT_PANEL_OUTPUT_DATA_ONLY = 2,\n"
            "E_QZ_DISPOUT_PANEL_OUTPUT_CLK_DATA = 3,\n");
        QZ_U32 x = v ? *v : 0;
        QZ_U32 r = QZ_DEMO_DISPOUT_GetPanelOutputMode(h, &x);
        if (r == 0) std::printf("Current panel output mode is %d \n ", static_cast<int>(x));
        return r;
    });
}
// The cached handle follows the re-opened panel, so later steps use the new one.
QZ_U32 QZ_DEMO_DISPOUT_TEST_ChangePanelId(QZ_U32* t, QZ_U32* i, QZ_U32* v) {
    return STEP(t, i, [&](QZ_HANDLE h) {
        QZ_U32 id = v ? *v : 0;
        // Passed by address because the call may replace the handle; h keeps the old one for the
        // slot checks below.
        QZ_HANDLE nh = h;
        QZ_U32 r = QZ_DEMO_DISPOUT_ChangePanelId(&nh, id);
        // Takes the old handle out of whichever slot held it, so that a later close does not reach
        // it through that slot.
        if (h == _hOpenDispout) _hOpenDispout = 0;
        else if (h == _hGetDispout) _hGetDispout = 0;
        else if (h == _hDupDispout) _hDupDispout = 0;
        // A handle that comes back belongs to the open slot from now on, and the cache pair
        // becomes type 0 with the new id. After a change to id 2, a step for type 0, id 2 reuses
        // this handle, while one for type 0, id 0 closes it and opens again.
        if (nh != QZ_INVALID_HANDLE) {
            _hOpenDispout = nh;
            _hDispout = _hValidDispout = nh;
            _eDeviceType = 0;
            _eDeviceId = id;
        } else if (r == 0 || h != nh) {
            // With no handle left the cache is emptied, and the next step opens its device afresh.
            _hDispout = _hValidDispout = 0;
        }
        if (r == 0) std::printf("Current panel id is %d \n ", static_cast<int>(id));
        return r;
    });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_UserCmd(QZ_U32* t, QZ_U32* i) { return STEP(t, i, [](QZ_HANDLE h) { return QZ_DEMO_DISPOUT_UserCmd(h); }); }
QZ_U32 QZ_DEMO_DISPOUT_TEST_PowerOn(QZ_U32* t, QZ_U32* i) { return STEP(t, i, [](QZ_HANDLE h) { return QZ_DEMO_DISPOUT_PowerOn(h); }); }
QZ_U32 QZ_DEMO_DISPOUT_TEST_PowerOff(QZ_U32* t, QZ_U32* i) { return STEP(t, i, [](QZ_HANDLE h) { return QZ_DEMO_DISPOUT_PowerOff(h); }); }
QZ_U32 QZ_DEMO_DISPOUT_TEST_ConnectInput(QZ_U32* t, QZ_U32* i) {
    // The source is the global _hVdec, so whatever creates that handle has to store it there
    // first.
    return STEP(t, i, [](QZ_HANDLE h) { return QZ_DEMO_DISPOUT_ConnectInput(h, _hVdec); });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_ConnectDisplay(QZ_U32* t, QZ_U32* i) {
    return STEP(t, i, [](QZ_HANDLE h) { return QZ_DEMO_DISPOUT_ConnectDisplay(h, _hDispHandle); });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_ConnectWindow(QZ_U32* t, QZ_U32* i) {
    return STEP(t, i, [](QZ_HANDLE h) { return QZ_DEMO_DISPOUT_ConnectWindow(h, _hDisplayWindow); });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_EnableMute(QZ_U32* t, QZ_U32* i) {
    // The call takes a pointer, hence the local. DisableMute sends the same 1: the function
    // called, not the value, separates on from off.
    QZ_U32 one = 1;
    return STEP(t, i, [&](QZ_HANDLE h) { return QZ_DEMO_DISPOUT_EnableMute(h, &one); });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_DisableMute(QZ_U32* t, QZ_U32* i) {
    QZ_U32 one = 1;
    return STEP(t, i, [&](QZ_HANDLE h) { return QZ_DEMO_DISPOUT_DisableMute(h, &one); });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_DumpInfo(QZ_U32* t, QZ_U32* i) { return STEP(t, i, [](QZ_HANDLE) { return QZ_DEMO_DISPOUT_DumpInfo(0); }); }
// A parameter called step would hide the helper that STEP expands to, hence step_.
QZ_U32 QZ_DEMO_DISPOUT_TEST_SetPanelSsc(QZ_U32* t, QZ_U32* i, QZ_U8* enable, QZ_U16* span, QZ_U16* step_) {
    return STEP(t, i, [&](QZ_HANDLE h) {
        return QZ_DEMO_DISPOUT_SetPanelSsc(h, enable ? *enable : 0, span ? *span : 0, step_ ? *step_ : 0);
    });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_GetPanelSsc(QZ_U32* t, QZ_U32* i, QZ_U8* enable, QZ_U16* span, QZ_U16* step_) {
    return STEP(t, i, [&](QZ_HANDLE h) {
        QZ_U8 e = enable ? *enable : 0;
        QZ_U16 s = span ? *span : 0, st = step_ ? *step_ : 0;
        QZ_U32 r = QZ_DEMO_DISPOUT_GetPanelSsc(h, &e, &s, &st);
        if (r == 0)
            std::printf("QZ_DEMO_DISPOUT_GetPanelSsc bSscEnable = %d, u16SscSpan = %d, u16SscStep = %d\n ", e, s, st);
        return r;
    });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_SetPanelSscDisable(QZ_U32* t, QZ_U32* i) {
    return STEP(t, i, [](QZ_HANDLE h) { return QZ_DEMO_DISPOUT_SetPanelSscDisable(h); });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_SetPanelSscFrequency(QZ_U32* t, QZ_U32* i, QZ_U16* span) {
    return STEP(t, i, [&](QZ_HANDLE h) { return QZ_DEMO_DISPOUT_SetPanelSscFrequency(h, span ? *span : 0); });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_SetPanelSscRatio(QZ_U32* t, QZ_U32* i, QZ_U16* step_) {
    return STEP(t, i, [&](QZ_HANDLE h) { return QZ_DEMO_DISPOUT_SetPanelSscRatio(h, step_ ? *step_ : 0); });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_GetPanelInfo(QZ_U32* t, QZ_U32* i, QZ_U16* w, QZ_U16* hgt) {
    return STEP(t, i, [&](QZ_HANDLE h) {
        // Locals take the read so that the caller's variables change only on success; after a
        // failure they keep their old content. Either pointer may be null, and then that value is
        // just printed.
        QZ_U16 a = w ? *w : 0, b = hgt ? *hgt : 0;
        QZ_U32 r = QZ_DEMO_DISPOUT_GetPanelInfo(h, &a, &b);
        if (r == 0) {
            std::printf("QZ_DEMO_DISPOUT_GetPanelInfo u16Width =%d ,u16Height =%d\n ", a, b);
            if (w) *w = a;
            if (hgt) *hgt = b;
        }
        return r;
    });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_GetPwmRange(QZ_U32* t, QZ_U32* i, QZ_U32* max, QZ_U32* min) {
    return STEP(t, i, [&](QZ_HANDLE h) {
        QZ_U32 a = max ? *max : 0, b = min ? *min : 0;
        QZ_U32 r = QZ_DEMO_DISPOUT_GetPwmRange(h, &a, &b);
        if (r == 0) {
            std::printf("QZ_DEMO_DISPOUT_GetPwmRange max pwm value = %u, min pwm value = %u\n", a, b);
            if (max) *max = a;
            if (min) *min = b;
        }
        return r;
    });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_SetAudioMute(QZ_U32* t, QZ_U32* i, QZ_U32* v) {
    return STEP(t, i, [&](QZ_HANDLE h) { return QZ_DEMO_DISPOUT_SetAudioMute(h, v); });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_GetAudioMute(QZ_U32* t, QZ_U32* i, QZ_U32* v) {
    return STEP(t, i, [&](QZ_HANDLE h) {
        QZ_U32 x = v ? *v : 0;
        QZ_U32 r = QZ_DEMO_DISPOUT_GetAudioMute(h, &x);
        if (r == 0) std::printf("Current Hdmi Audio Mute is %d \n ", static_cast<int>(x));
        return r;
    });
}
// The value argument is ignored. The format comes from element 15 of the shared array, which
// starts as 0, so it must be stored there before this call.
QZ_U32 QZ_DEMO_DISPOUT_TEST_SetAudioSourceFormat(QZ_U32* t, QZ_U32* i, QZ_U32*) {
    return STEP(t, i, [](QZ_HANDLE h) { return QZ_DEMO_DISPOUT_SetAudioSourceFormat(h, &qz_demo_dispout[15]); });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_SetCecEnable(QZ_U32* t, QZ_U32* i, QZ_U32* v) {
    return STEP(t, i, [&](QZ_HANDLE h) {
        QZ_U8 b = static_cast<QZ_U8>(v ? *v : 0);
        return QZ_DEMO_DISPOUT_SetCecEnable(h, &b);
    });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_UpgradeImage(QZ_U32* t, QZ_U32* i, const char* path) {
    return STEP(t, i, [&](QZ_HANDLE h) { return QZ_DEMO_DISPOUT_UpgradeImage(h, path); });
}
QZ_U32 QZ_DEMO_DISPOUT_TEST_GetDeviceIdList(QZ_U32* t, QZ_U32* i, QZ_U32* listType) {
    return STEP(t, i, [&](QZ_HANDLE) {
        // The list belongs to no handle, so the one from the step is left unused. The count that
        // comes back bounds the print loop, and a count of 0 prints nothing.
        QZ_DISPOUT_DeviceIdList_t list{};
        list.u16SizeofStructure = sizeof list;
        QZ_U32 r = QZ_DEMO_DISPOUT_GetDeviceIdList(listType ? *listType : 0, &list);
        if (r == 0)
            for (QZ_U8 n = 0; n < list.u8Count; ++n)
                std::printf("Support Deviceidlist.abDeviceIdList[%d] = %d\n", n, list.au8Ids[n]);
        return r;
    });
}

// ---------------------------------------------------------------- timing test

int _qz_dispout_demo_getRandom(void) { return std::rand(); }

namespace {

// One entry of the lists: 0 done, 5 the skipped 4K1K entry, else the failure code.
QZ_U32 timing_entry(QZ_U32 e, QZ_HANDLE hHdmi, QZ_HANDLE hCvbs, bool single, int line) {
    static const char* const kFn = "QZ_DEMO_DISPOUT_TEST_TestTiming";
    QZ_U32 hdmi_timing = _eDispoutTimingList[e];
    // Tested before anything is touched, so the skipped entry, index 11, leaves the display and
    // the outputs as they were.
    if (hdmi_timing == 25) {
        std::puts("not support 4k1k timing ");
        return 5;
    }
    std::puts("bf QZ_DEMO_DISPLAY_SetOutputTiming ");
    QZ_U32 ok = QZ_DEMO_DISPLAY_SetOutputTiming(_hDispHandle, _eDisplayTimingList[e]);
    std::puts("af QZ_DEMO_DISPLAY_SetOutputTiming ");
    // The display call reports success as 1, unlike the QZ_RESULT calls below, where QZ_OK is
    // success.
    if (ok != 1) {
        fail(line, kFn);
        return 3;
    }
    std::puts("bf QZ_DISPOUT_HdmiSetAttr set timing ");
    QZ_RESULT r = QZ_DISPOUT_HdmiSetAttr(hHdmi, E_QZ_DISPOUT_HDMI_ATTR_TIMINGTYPE, &hdmi_timing);
    std::puts("af QZ_DISPOUT_HdmiSetAttr set timing ");
    if (r != QZ_OK) {
        fail(line, kFn);
        return static_cast<QZ_U32>(r);
    }
    // Keeps the result in _s32DispoutLastResult and uses text as the format string, so each text
    // needs exactly one %d. The code goes back to the caller, where any non-zero value ends the
    // entry.
    auto judged = [&](QZ_RESULT res, const char* text) {
        _s32DispoutLastResult = res;
        if (res != QZ_OK) {
            std::printf(text, static_cast<int>(res));
            fail(line, kFn);
        }
        return static_cast<QZ_U32>(res);
    };
    // CVBS is off while its TV system and source change, and is powered on last. If a step in
    // between fails, it stays off.
    if (QZ_U32 x = judged(QZ_DISPOUT_PowerOff(hCvbs), "QZ_DISPOUT_PowerOff(hCvbsDispout) return FALSE,return = %d!!\n")) return x;
    // For these timings the entry still counts as done, with CVBS left powered off.
    if (hdmi_timing == 13 || hdmi_timing == 24 || hdmi_timing == 26) {
        std::puts("CVBS Not support 4k2k@30,25,60!");
    } else {
        // Index 5 has output timing 7 and gets TV system 6; index 6 has output timing 8 and gets
        // 0.
        QZ_U32 tv = (hdmi_timing == 3 || hdmi_timing == 4 || hdmi_timing == 6 || hdmi_timing == 7) ? 6 : 0;
        if (QZ_U32 x = judged(QZ_DISPOUT_CvbsSetAttr(hCvbs, E_QZ_DISPOUT_CVBS_ATTR_TVSYSTEM, &tv),
                              "QZ_DISPOUT_CvbsSetAttr(hCvbsDispout, E_QZ_DISPOUT_CVBS_ATTR_TVSYSTEM , (void*)&etype_cvbs) "
                              "return FALSE,return = %d!!\n"))
            return x;
        if (QZ_U32 x = judged(QZ_DISPOUT_ConnectDisplay(hCvbs, _hDispHandle),
                              "QZ_DISPOUT_ConnectDisplay(hCvbsDispout, _hDispHandle) return FALSE,return = %d!!\n"))
            return x;
        if (QZ_U32 x = judged(QZ_DISPOUT_PowerOn(hCvbs), "QZ_DISPOUT_PowerOn(hCvbsDispout) return FALSE,return = %d!!\n"))
            return x;
    }
    // A list run prints one pass at its end, so an entry prints its own only when it is run alone;
    // failures are printed in both cases.
    if (single) pass(line, kFn);
    return 0;
}

}  // namespace

// The HDMI output uses the cached handle, while CVBS is opened separately, since the cache holds
// one device at a time. The index selects the work: 0 to 11 run one entry, 255 runs the list, and
// other values run none. A null index means 0.
QZ_U32 QZ_DEMO_DISPOUT_TEST_TestTiming(QZ_U32* hdmiType, QZ_U32* hdmiId, QZ_U32* cvbsType, QZ_U32* cvbsId, QZ_U32* index) {
    std::puts("st QZ_DEMO_DISPOUT_TEST_SetTimingType ");
    QZ_HANDLE hHdmi = QZ_INVALID_HANDLE;
    QZ_U32 r = QZ_DEMO_DISPOUT_InitOpen(&hHdmi, hdmiType, hdmiId);
    std::printf("af QZ_DEMO_DISPOUT_InitOpen ,hHdmiDispout=%d\n", static_cast<int>(hHdmi));
    if (r != 0) {
        fail(__LINE__, __func__);
        return r;
    }
    QZ_DISPOUT_OpenParams_t open{};
    open.u8SizeofStructure = sizeof open;
    open.eType = cvbsType ? *cvbsType : 4;
    open.u32DeviceId = cvbsId ? *cvbsId : 0;
    QZ_HANDLE hCvbs = QZ_INVALID_HANDLE;
    QZ_RESULT cr = QZ_DISPOUT_Open(&open, &hCvbs);
    if (cr != QZ_OK) {
        std::puts("bf QZ_DISPOUT_GetHandle ");
        cr = QZ_DISPOUT_GetHandle(open.eType, open.u32DeviceId, &hCvbs);
        std::printf("af QZ_DISPOUT_GetHandle ,hCvbsDispout=%d\n", static_cast<int>(hCvbs));
    }
    QZ_DEMO_RegisterDisplayCallback(_hDispHandle);
    QZ_U32 idx = index ? *index : 0;
    if (idx == 255) {
        for (QZ_U32 e = 0; e < 12; ++e) {
            QZ_U32 x = timing_entry(e, hHdmi, hCvbs, false, __LINE__);
            // The skipped entry goes on without a pause, while a failure ends the whole run at
            // once. With the lists and the pause as set above, 11 entries run and each is followed
            // by 10 seconds, 110 seconds of waiting in all.
            if (x == 5) continue;
            if (x != 0) return x;
            qzsim::sleep_ms(_u32DispoutTimingPauseMs);
        }
        pass(__LINE__, __func__);
        return 0;
    }
    // No list entry exists for such an index, 12 for example, so the verdict rests on whether a
    // CVBS handle could be obtained.
    if (idx > 11) {
        if (cr != QZ_OK) {
            fail(__LINE__, __func__);
            return static_cast<QZ_U32>(cr);
        }
        pass(__LINE__, __func__);
        return 0;
    }
    return timing_entry(idx, hHdmi, hCvbs, true, __LINE__);
}

QZ_U32 QZ_DEMO_DISPOUT_STRESS_TEST_TestTiming(QZ_U32 u32Count) {
    std::printf("QZ_DEMO_DISPOUT_STRESS_TEST_TestTiming : [TestCount=%d,TimingMax=%d]\n", static_cast<int>(u32Count), 12);
    bool all = true;
    for (QZ_U32 n = 0; n < u32Count; ++n) {
        // The remainder by 11 gives 0 to 10 and so leaves out index 11, the skipped entry, whose
        // code 5 would count as a failure here.
        QZ_U32 r = static_cast<QZ_U32>(_qz_dispout_demo_getRandom()) % 11;
        std::printf("QZ_DEMO_DISPOUT_STRESS_TEST_TestTiming : [NowTiming=%d]\n", static_cast<int>(r));
        // The call stands before the && so that later rounds still run after a failure; the other
        // way round, the first failure would stop further testing. The result is 1 only if each
        // round passed, and a count of 0 gives 1.
        all = QZ_DEMO_DISPOUT_MODULE_TEST_TestTiming(0, 0, 4, 7, r) == 1 && all;
        qzsim::sleep_ms(_u32DispoutTimingPauseMs);
    }
    return all ? 1 : 0;
}

// ---------------------------------------------------------------- module-test functions

QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetTimingType(QZ_U32 t, QZ_U32 i, QZ_U32 v) { return ok(QZ_DEMO_DISPOUT_TEST_SetTimingType(&t, &i, &v)); }
// Wrappers of this shape take plain values and hand the addresses of their own parameters to the
// TEST function, so it sees no null pointer and nothing is written back to the caller. Here v is
// the preset of the first read.
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_GetTimingType(QZ_U32 t, QZ_U32 i, QZ_U32 v) { return ok(QZ_DEMO_DISPOUT_TEST_GetTimingType(&t, &i, &v)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetColorType(QZ_U32 t, QZ_U32 i, QZ_U32 v) { return ok(QZ_DEMO_DISPOUT_TEST_SetColorType(&t, &i, &v)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_GetColorType(QZ_U32 t, QZ_U32 i, QZ_U32 v) { return ok(QZ_DEMO_DISPOUT_TEST_GetColorType(&t, &i, &v)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetColorDepthType(QZ_U32 t, QZ_U32 i, QZ_U32 v) { return ok(QZ_DEMO_DISPOUT_TEST_SetColorDepthType(&t, &i, &v)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_GetColorDepthType(QZ_U32 t, QZ_U32 i, QZ_U32 v) { return ok(QZ_DEMO_DISPOUT_TEST_GetColorDepthType(&t, &i, &v)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetOutputMode(QZ_U32 t, QZ_U32 i, QZ_U32 v) { return ok(QZ_DEMO_DISPOUT_TEST_SetOutputMode(&t, &i, &v)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_GetOutputMode(QZ_U32 t, QZ_U32 i, QZ_U32 v) { return ok(QZ_DEMO_DISPOUT_TEST_GetOutputMode(&t, &i, &v)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_Set3DFormat(QZ_U32 t, QZ_U32 i, QZ_U32 v) { return ok(QZ_DEMO_DISPOUT_TEST_Set3DFormat(&t, &i, &v)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_Get3DFormat(QZ_U32 t, QZ_U32 i, QZ_U32 v) { return ok(QZ_DEMO_DISPOUT_TEST_Get3DFormat(&t, &i, &v)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetTvSystem(QZ_U32 t, QZ_U32 i, QZ_U32 v) { return ok(QZ_DEMO_DISPOUT_TEST_SetTvSystem(&t, &i, &v)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_TtxData(QZ_U32 t, QZ_U32 i, QZ_U32 v) { return ok(QZ_DEMO_DISPOUT_TEST_TtxData(&t, &i, &v)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetDebug(QZ_U32 t, QZ_U32 i, QZ_U32 v) { return ok(QZ_DEMO_DISPOUT_TEST_SetDebug(&t, &i, &v)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetBacklight(QZ_U32 t, QZ_U32 i, QZ_U32 v) { return ok(QZ_DEMO_DISPOUT_TEST_SetBacklight(&t, &i, &v)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetBacklightValue(QZ_U32 t, QZ_U32 i, QZ_U32 v) { return ok(QZ_DEMO_DISPOUT_TEST_SetBacklightValue(&t, &i, &v)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetVCC(QZ_U32 t, QZ_U32 i, QZ_U32 v) { return ok(QZ_DEMO_DISPOUT_TEST_SetVCC(&t, &i, &v)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetPanelOutputMode(QZ_U32 t, QZ_U32 i, QZ_U32 v) { return ok(QZ_DEMO_DISPOUT_TEST_SetPanelOutputMode(&t, &i, &v)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_ChangePanelId(QZ_U32 t, QZ_U32 i, QZ_U32 v) { return ok(QZ_DEMO_DISPOUT_TEST_ChangePanelId(&t, &i, &v)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetAudioMute(QZ_U32 t, QZ_U32 i, QZ_U32 v) { return ok(QZ_DEMO_DISPOUT_TEST_SetAudioMute(&t, &i, &v)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_GetAudioMute(QZ_U32 t, QZ_U32 i, QZ_U32 v) { return ok(QZ_DEMO_DISPOUT_TEST_GetAudioMute(&t, &i, &v)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetAudioSourceFormat(QZ_U32 t, QZ_U32 i, QZ_U32 v) { return ok(QZ_DEMO_DISPOUT_TEST_SetAudioSourceFormat(&t, &i, &v)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetCecEnable(QZ_U32 t, QZ_U32 i, QZ_U32 v) { return ok(QZ_DEMO_DISPOUT_TEST_SetCecEnable(&t, &i, &v)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_GetDeviceIdList(QZ_U32 t, QZ_U32 i, QZ_U32 listType) { return ok(QZ_DEMO_DISPOUT_TEST_GetDeviceIdList(&t, &i, &listType)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_Close(QZ_U32 t, QZ_U32 i) { return ok(QZ_DEMO_DISPOUT_TEST_Close(&t, &i)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_Open(QZ_U32 t, QZ_U32 i) { return ok(QZ_DEMO_DISPOUT_TEST_Open(&t, &i)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_UserCmd(QZ_U32 t, QZ_U32 i) { return ok(QZ_DEMO_DISPOUT_TEST_UserCmd(&t, &i)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_PowerOn(QZ_U32 t, QZ_U32 i) { return ok(QZ_DEMO_DISPOUT_TEST_PowerOn(&t, &i)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_PowerOff(QZ_U32 t, QZ_U32 i) { return ok(QZ_DEMO_DISPOUT_TEST_PowerOff(&t, &i)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_ConnectInput(QZ_U32 t, QZ_U32 i) { return ok(QZ_DEMO_DISPOUT_TEST_ConnectInput(&t, &i)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_ConnectDisplay(QZ_U32 t, QZ_U32 i) { return ok(QZ_DEMO_DISPOUT_TEST_ConnectDisplay(&t, &i)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_ConnectWindow(QZ_U32 t, QZ_U32 i) { return ok(QZ_DEMO_DISPOUT_TEST_ConnectWindow(&t, &i)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_EnableMute(QZ_U32 t, QZ_U32 i) { return ok(QZ_DEMO_DISPOUT_TEST_EnableMute(&t, &i)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_DisableMute(QZ_U32 t, QZ_U32 i) { return ok(QZ_DEMO_DISPOUT_TEST_DisableMute(&t, &i)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_DumpInfo(QZ_U32 t, QZ_U32 i) { return ok(QZ_DEMO_DISPOUT_TEST_DumpInfo(&t, &i)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetPanelSscDisable(QZ_U32 t, QZ_U32 i) { return ok(QZ_DEMO_DISPOUT_TEST_SetPanelSscDisable(&t, &i)); }
// v is read once for the preset, with null taken as 0. The test works on the copy x, so the
// caller's variable keeps its old content.
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_GetTvSystem(QZ_U32 t, QZ_U32 i, QZ_U32* v) { QZ_U32 x = v ? *v : 0; return ok(QZ_DEMO_DISPOUT_TEST_GetTvSystem(&t, &i, &x)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_GetBacklight(QZ_U32 t, QZ_U32 i, QZ_U32* v) { QZ_U32 x = v ? *v : 0; return ok(QZ_DEMO_DISPOUT_TEST_GetBacklight(&t, &i, &x)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_GetBacklightValue(QZ_U32 t, QZ_U32 i, QZ_U32* v) { QZ_U32 x = v ? *v : 0; return ok(QZ_DEMO_DISPOUT_TEST_GetBacklightValue(&t, &i, &x)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_GetVCC(QZ_U32 t, QZ_U32 i, QZ_U32* v) { QZ_U32 x = v ? *v : 0; return ok(QZ_DEMO_DISPOUT_TEST_GetVCC(&t, &i, &x)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_GetPanelOutputMode(QZ_U32 t, QZ_U32 i, QZ_U32* v) { QZ_U32 x = v ? *v : 0; return ok(QZ_DEMO_DISPOUT_TEST_GetPanelOutputMode(&t, &i, &x)); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_Init(void) { return ok(QZ_DEMO_DISPOUT_TEST_Init()); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_DeInit(void) { return ok(QZ_DEMO_DISPOUT_TEST_DeInit()); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_Help(void) { return ok(QZ_DEMO_DISPOUT_TEST_Help()); }
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_TestTiming(QZ_U32 ht, QZ_U32 hi, QZ_U32 ct, QZ_U32 ci, QZ_U32 index) {
    return ok(QZ_DEMO_DISPOUT_TEST_TestTiming(&ht, &hi, &ct, &ci, &index));
}
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_TestAllTiming(QZ_U32 ht, QZ_U32 hi, QZ_U32 ct, QZ_U32 ci) {
    // 255 is the index that makes TestTiming run the whole list.
    QZ_U32 all = 255;
    return ok(QZ_DEMO_DISPOUT_TEST_TestTiming(&ht, &hi, &ct, &ci, &all));
}
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetAudioConfiguration(QZ_U32 t, QZ_U32 i, QZ_U32 f, QZ_U32 c, QZ_U32 k) {
    return ok(QZ_DEMO_DISPOUT_TEST_SetAudioConfiguration(&t, &i, &f, &c, &k));
}
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_GetAudioConfiguration(QZ_U32 t, QZ_U32 i, QZ_U32 f, QZ_U32 c, QZ_U32 k) {
    return ok(QZ_DEMO_DISPOUT_TEST_GetAudioConfiguration(&t, &i, &f, &c, &k));
}
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_GetPwm(QZ_U32 t, QZ_U32 i) {
    std::printf("\n======get pwm ===== %s====%d \n", __func__, __LINE__);
    return ok(QZ_DEMO_DISPOUT_TEST_GetPwm(&t, &i));
}
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetPwm(QZ_U32 t, QZ_U32 i, QZ_U32 duty, QZ_U32 period, QZ_U32 shift, QZ_U16 div,
                                          QZ_U8 dben, QZ_U8 reset, QZ_U8 vdben) {
    return ok(QZ_DEMO_DISPOUT_TEST_SetPwm(&t, &i, &duty, &period, &shift, &div, &dben, &reset, &vdben));
}
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetPanelSsc(QZ_U32 t, QZ_U32 i, QZ_U32 enable, QZ_U32 span, QZ_U32 step_) {
    // The console numbers are cut to the widths of the TEST function: an enable of 256 becomes 0
    // and a span of 65537 becomes 1.
    QZ_U8 e = static_cast<QZ_U8>(enable);
    QZ_U16 s = static_cast<QZ_U16>(span), st = static_cast<QZ_U16>(step_);
    return ok(QZ_DEMO_DISPOUT_TEST_SetPanelSsc(&t, &i, &e, &s, &st));
}
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_GetPanelSsc(QZ_U32 t, QZ_U32 i, QZ_U32 enable, QZ_U32 span, QZ_U32 step_) {
    QZ_U8 e = static_cast<QZ_U8>(enable);
    QZ_U16 s = static_cast<QZ_U16>(span), st = static_cast<QZ_U16>(step_);
    return ok(QZ_DEMO_DISPOUT_TEST_GetPanelSsc(&t, &i, &e, &s, &st));
}
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetPanelSscFrequency(QZ_U32 t, QZ_U32 i, QZ_U32 span) {
    QZ_U16 s = static_cast<QZ_U16>(span);
    return ok(QZ_DEMO_DISPOUT_TEST_SetPanelSscFrequency(&t, &i, &s));
}
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetPanelSscRatio(QZ_U32 t, QZ_U32 i, QZ_U32 step_) {
    QZ_U16 s = static_cast<QZ_U16>(step_);
    return ok(QZ_DEMO_DISPOUT_TEST_SetPanelSscRatio(&t, &i, &s));
}
// The caller's pointers go straight through, so unlike the GetVCC wrapper this one does hand the
// values back, on success.
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_GetPanelInfo(QZ_U32 t, QZ_U32 i, QZ_U16* w, QZ_U16* h) {
    return ok(QZ_DEMO_DISPOUT_TEST_GetPanelInfo(&t, &i, w, h));
}
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_GetPwmRange(QZ_U32 t, QZ_U32 i, QZ_U32* max, QZ_U32* min) {
    return ok(QZ_DEMO_DISPOUT_TEST_GetPwmRange(&t, &i, max, min));
}
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_UpgradeImage(QZ_U32 t, QZ_U32 i, char* path) {
    return ok(QZ_DEMO_DISPOUT_TEST_UpgradeImage(&t, &i, path));
}
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_DupHandle(QZ_U32 u32StrongRef) {
    // Only one duplicate is kept, so the previous one is closed before a new one takes its slot.
    if (_hDupDispout != 0) {
        QZ_DISPOUT_Close(_hDupDispout);
        _hDupDispout = 0;
    }
    QZ_HANDLE h = 0;
    // The source is _hValidDispout and not _hDispout, because _hDispout may still be the duplicate
    // that was just closed.
    if (QZ_DISPOUT_DupHandle(_hValidDispout, static_cast<QZ_U8>(u32StrongRef), &h) != QZ_OK) return 0;
    _hDupDispout = h;
    // Steps for the cached type and id now work on the duplicate, while _hValidDispout stays on
    // its source for the next call.
    _hDispout = h;
    return 1;
}
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_GetHandle(void) {
    if (_hGetDispout != 0) {
        QZ_DISPOUT_Close(_hGetDispout);
        _hGetDispout = 0;
    }
    QZ_HANDLE h = 0;
    // Asks for the cached device type, which starts as 0xFF, so a test has to have opened an
    // output first.
    if (QZ_DISPOUT_GetHandle(_eDeviceType, 0, &h) != QZ_OK) return 0;
    _hGetDispout = h;
    // Unlike a duplicate, a got handle also becomes the source for later duplicates.
    _hDispout = _hValidDispout = h;
    return 1;
}
// No CVBS attribute carries WSS data: the commands are kept for scripts that name them and fail.
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetOutputWss(QZ_U32, QZ_U32, QZ_U32) {
    fail(__LINE__, __func__);
    return 0;
}
QZ_U32 QZ_DEMO_DISPOUT_MODULE_TEST_SetOutput525Wss(QZ_U32, QZ_U32, QZ_U32) {
    fail(__LINE__, __func__);
    return 0;
}
