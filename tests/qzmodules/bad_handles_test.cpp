// Every call that takes a handle refuses a bad one with QZ_ERR_INVALID_HANDLE: 0, the value
// with all bits set, a closed handle, and a live handle of another module. One table per
// module header lists its calls; a call that also names another object (an input to connect,
// a window to capture) is checked in that argument too, with its own module's handles.
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "qz_acap.h"
#include "qz_afe.h"
#include "qz_aout.h"
#include "qz_audio.h"
#include "qz_cap.h"
#include "qz_cec.h"
#include "qz_cipher.h"
#include "qz_display.h"
#include "qz_dispout.h"
#include "qz_dmx.h"
#include "qz_dsc.h"
#include "qz_extin.h"
#include "qz_flash.h"
#include "qz_gpio.h"
#include "qz_iic.h"
#include "qz_inject.h"
#include "qz_injplay.h"
#include "qz_irrt.h"
#include "qz_mhl.h"
#include "qz_pcmcia.h"
#include "qz_pm.h"
#include "qz_pwm.h"
#include "qz_si.h"
#include "qz_smc.h"
#include "qz_swdmx.h"
#include "qz_sync.h"
#include "qz_sys.h"
#include "qz_tuner.h"
#include "qz_uart.h"
#include "qz_v3d.h"
#include "qz_venc.h"
#include "qz_video.h"
#include "qz_vmon.h"
#include "qz_wdt.h"
#include "qzsim/qzsim.h"
#include "qztest.h"

namespace {

// What every pointer argument points at: zeros, big enough for any record of the API.
alignas(16) uint8_t g_scratch[1 << 16];

// Picks the neutral argument for one parameter type. The choice is made at compile time, so only
// the return that fits T is compiled: the cast would not compile for a record passed by value, nor
// nullptr for an integer.
template <class T>
T filler() {
    if constexpr (std::is_pointer_v<T>) {
        // Callback parameters must be told apart from data pointers first: the scratch block is
        // data, and a call that jumped to it would crash, so callbacks get null instead.
        if constexpr (std::is_function_v<std::remove_pointer_t<T>>) return nullptr;
        else return reinterpret_cast<T>(g_scratch);
    } else {
        // Value-initialisation covers the remaining types: 0 for integers and enums, false for
        // flags, a zeroed record for a struct passed by value. A handle parameter without an entry
        // in the map ends up here too and is passed as 0.
        return T{};
    }
}

using Handles = std::map<size_t, QZ_HANDLE>;

// Calls `fn` with the given handles at their argument positions, the scratch block for every
// pointer and 0 for every other argument.
template <class... A, size_t... I>
QZ_RESULT call_at(QZ_RESULT (*fn)(A...), const Handles& h, std::index_sequence<I...>) {
    // The std::type_identity value carries the parameter type, so that T can be deduced for each
    // argument in the pack expansion below. For QZ_DISPLAY_OpenWindowHandle with the map {1:
    // display}, argument 0 becomes zero, argument 1 the display handle and argument 2 a pointer to
    // the scratch block.
    auto arg = [&h]<class T>(size_t i, std::type_identity<T>) -> T {
        // A map entry is used only where the parameter's type is the same as QZ_HANDLE. A table
        // that names a wrong position therefore still compiles: its entry is ignored and the
        // argument gets its filler.
        if constexpr (std::is_same_v<T, QZ_HANDLE>) {
            auto it = h.find(i);
            if (it != h.end()) return it->second;
        }
        return filler<T>();
    };
    // A call may write through its pointers, so the block is cleared before each one; otherwise a
    // result left by one call would be the input record of the next. Pointer arguments of the same
    // call share this one block.
    std::memset(g_scratch, 0, sizeof g_scratch);
    return fn(arg(I, std::type_identity<A>{})...);
}

// Turns a function of arbitrary signature into a uniform callable, so that calls with different
// parameter lists can sit in one table. A... is deduced from the prototype in the module's header,
// which is why the tables never spell out parameters, and a changed prototype needs no edit here
// as long as the handle keeps its position.
template <class... A>
std::function<QZ_RESULT(const Handles&)> caller(QZ_RESULT (*fn)(A...)) {
    return [fn](const Handles& h) { return call_at(fn, h, std::index_sequence_for<A...>{}); };
}

// One handle argument of one call: `pos` gets the bad handles of `kind` ("" : the header's own
// object); `others` are given live handles of theirs.
struct Probe {
    // Text for the failure message only; the call itself goes through `call`.
    std::string fn;
    // Zero-based argument index. The sync mode probes use 9 instead, a key that set_mode reads and
    // that is no argument position.
    size_t pos;
    // A key of kinds(). It decides which closed handle is tried and which module counts as
    // foreign.
    std::string kind;
    // Argument position to kind name. These are resolved to handles only when the test runs, since
    // no module is up while the tables are built.
    std::map<size_t, std::string> others;
    // True leaves out only the all-ones probe for this argument; 0, a closed handle and a foreign
    // handle must still be refused.
    bool none_allowed;  // the value with all bits set means "no object" here
    std::function<QZ_RESULT(const Handles&)> call;
    // The default lets the macros that need no extra kinds stop after `call`.
    std::vector<std::string> wrong = {};  // live objects of other kinds that `pos` refuses too
};

// The usual case: the handle is the first argument and belongs to the header's own kind.
// H(QZ_DMX_Start) in the DMX table tries bad handles at argument 0 with "DMX" as the kind.
#define H(fn) Probe{#fn, 0, "", {}, false, caller(fn)}
// For calls whose handle is not the first argument, such as QZ_DISPLAY_OpenWindowHandle, which
// takes the display at position 1.
#define HAT(fn, pos) Probe{#fn, pos, "", {}, false, caller(fn)}
// The own object first, then one of `kind`; both arguments are checked.
#define PAIR(fn, own, kind) Probe{#fn, 0, own, {{1, kind}}, false, caller(fn)}, Probe{#fn, 1, kind, {{0, own}}, false, caller(fn)}
// As PAIR, but the second argument may be all ones. Only the second probe carries the true flag,
// so all ones is still refused as the first argument: QZ_AUDIO_ConnectInput gets four bad handles
// at position 0 and three at position 1.
#define PAIR_NONE(fn, own, kind) Probe{#fn, 0, own, {{1, kind}}, false, caller(fn)}, Probe{#fn, 1, kind, {{0, own}}, true, caller(fn)}
// As PAIR, and the second argument refuses live objects of the `wrong` kinds as well.
#define PAIR_ONLY(fn, own, kind, ...) \
    Probe{#fn, 0, own, {{1, kind}}, false, caller(fn)}, Probe{#fn, 1, kind, {{0, own}}, false, caller(fn), {__VA_ARGS__}}
// As PAIR with the positions swapped: `kind` is argument 0 and the own object argument 1.
// QZ_DISPLAY_ConnectWindowInput is listed with "VIDEO", "WINDOW", so the video handle comes first
// and the window second.
#define PAIR_REV(fn, kind, own) Probe{#fn, 1, own, {{0, kind}}, false, caller(fn)}, Probe{#fn, 0, kind, {{1, own}}, false, caller(fn)}

// The decoders a sync mode names in its record: `word` of the record takes the handle under
// test (key 9), `others` fill the other words (key word + 1); key 0 is the sync.
QZ_RESULT set_mode(const Handles& h, QZ_U32 mode, int word) {
    // The handles under test sit inside a record here, out of reach of call_at, which only fills
    // arguments. The record is therefore built by hand, with defaults that stay in place wherever
    // no handle is written over them: mode 2 tests word 3 and leaves u32Word0 as set below, while
    // modes 3 and 4 replace it.
    QZ_SYNC_ModeParams_t m{};
    m.u32Word0 = 0x101000;
    m.u16PcrPid = 0x100;
    // Indexed by word number. Entry 2 is null because that word takes no handle here, so `word`
    // must be 0, 1 or 3. Keys 1 to 4 of the map select words 0 to 3, which keeps them clear of key
    // 0 for the sync and key 9 for the tested handle. For mode 4, key 2 puts the AUDIO handle in
    // u32Word1 while key 9 goes to u32Word0.
    QZ_U32* words[] = {&m.u32Word0, &m.u32Word1, nullptr, &m.u32Word3};
    for (const auto& [pos, v] : h)
        if (pos >= 1 && pos <= 4 && words[pos - 1]) *words[pos - 1] = v;
    *words[word] = h.at(9);
    // at() throws if key 0 or key 9 is absent, so a table entry without a sync or a tested handle
    // fails loudly instead of testing handle 0.
    return QZ_SYNC_SetMode(h.at(0), mode, &m);
}
// Builds a probe whose call goes through set_mode. The companions come in as variadic arguments
// because the preprocessor does not treat braces as grouping: {{2, "AUDIO"}} is split at its
// comma, and __VA_ARGS__ puts the pieces back together. `mode` and `word` are pasted into the
// lambda as literals, so it captures nothing.
#define SYNC_MODE(mode, word, kind, ...)                                                              \
    Probe {                                                                                           \
        "QZ_SYNC_SetMode(mode " #mode ", word " #word ")", 9, kind, others_with_sync(__VA_ARGS__), false, \
            [](const Handles& h) { return set_mode(h, mode, word); }                                  \
    }
// Adds the live sync that set_mode expects under key 0, so the table entries name only the
// decoders. An entry with {} ends up with the sync alone.
std::map<size_t, std::string> others_with_sync(std::map<size_t, std::string> o) {
    o[0] = "SYNC";
    return o;
}

// How to bring up a module and open one object of a kind.
struct Kind {
    // Kinds may share a module, as DISPLAY and WINDOW do. Env compares this field to bring a
    // module up once and to pick a handle from a different one.
    qzsim::Module module;
    // Returns nothing because the entries check the result with ASSERT_EQ, which can only be used
    // in a function returning void.
    std::function<void()> init;
    std::function<QZ_RESULT(QZ_HANDLE*)> open;
    std::function<QZ_RESULT(QZ_HANDLE)> close;
    std::function<void()> deinit;
};

// Env and kinds() need each other: Env looks its recipes up in the table, and the WINDOW recipe
// asks the environment for a display. These declarations let Env be defined first and the table
// after it.
class Env;
const std::map<std::string, Kind>& kinds();

// Returns a zeroed record whose first two bytes hold its own size, written by offset so that no
// field name is needed. It suits records that begin with a 16-bit size: a 40-byte record starts
// with the value 40 and is zero after that. T must be trivially copyable and smaller than 64 KiB,
// or the size would not fit.
template <class T>
T sized() {
    T r{};
    const auto n = static_cast<uint16_t>(sizeof(T));
    std::memcpy(&r, &n, sizeof n);
    return r;
}

// The objects a table needs, each opened once (after one open and close that left the closed
// handle), closed and brought down at the end.
class Env {
public:
    // Objects are closed in the reverse of the order they were opened, so one that was opened on
    // top of another goes first: a WINDOW is closed before the DISPLAY it was opened on. Modules
    // are brought down only after the last close, as a close needs its module up.
    ~Env() {
        for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
            const Kind& k = kinds().at(*it);
            if (live_.count(*it)) k.close(live_[*it]);
        }
        // Reverse order of bring-up, with each module taken down once however many kinds it
        // served.
        for (auto it = inited_.rbegin(); it != inited_.rend(); ++it) it->second();
    }
    // Opens the object on first request and returns the same handle afterwards, so probes of one
    // table share their objects. If preparing it fails, a fatal failure is recorded and the result
    // is 0; the caller has to check for that before using it.
    QZ_HANDLE live(const std::string& kind) {
        prepare(kind);
        return live_[kind];
    }
    // Preparing the kind also leaves a live object of it open, so the closed handle is tried
    // against a module that is up and in use. The check relies on the second open giving a new
    // value: if the module reused the first one, this would be the live handle.
    QZ_HANDLE closed(const std::string& kind) {
        prepare(kind);
        return closed_[kind];
    }
    // A live handle of a module other than `kind`'s.
    QZ_HANDLE foreign(const std::string& kind) {
        // GPIO serves as the stranger, and PWM takes its place when the kind itself belongs to
        // GPIO. Modules are compared, not kind names. The chosen module is brought up and its
        // object opened as a side effect of asking.
        return live(kinds().at(kind).module == qzsim::Module::GPIO ? "PWM" : "GPIO");
    }

private:
    // Does the work behind live() and closed(): module up, one open and close for the closed
    // handle, then the open that stays. It returns early for a kind already prepared, and it may
    // be re-entered from k.open for another kind. It returns void so that ASSERT_EQ can leave it.
    void prepare(const std::string& kind) {
        if (live_.count(kind)) return;
        const Kind& k = kinds().at(kind);
        bool up = false;
        // WINDOW and DISPLAY share one module, so the second of them finds it up and skips the
        // init; a linear search does for the few modules that one table needs.
        for (auto& [m, d] : inited_) up = up || m == k.module;
        if (!up) {
            k.init();
            // Recorded before the open below for two reasons. Opening a WINDOW calls
            // live("DISPLAY"), and that nested prepare must see the module as up or it would init
            // it again. And if the open fails, the destructor still brings the module down.
            inited_.emplace_back(k.module, k.deinit);
        }
        QZ_HANDLE h = QZ_INVALID_HANDLE;
        ASSERT_EQ(k.open(&h), QZ_OK) << "open of " << kind;
        ASSERT_EQ(k.close(h), QZ_OK) << "close of " << kind;
        closed_[kind] = h;
        // Opened only after the first handle was closed, so the recipe never needs two objects of
        // a kind at the same time.
        ASSERT_EQ(k.open(&h), QZ_OK) << "second open of " << kind;
        live_[kind] = h;
        // Added last, after anything opened from inside k.open. Preparing WINDOW first thus gives
        // DISPLAY, WINDOW, and the destructor walks it backwards. A kind whose open failed is not
        // listed, so it is not closed.
        order_.push_back(kind);
    }
    // The first member: it is built before a module is brought up and destroyed after the
    // destructor's body has closed the objects and taken the modules down.
    qztest::TempDevice dev_;
    // Modules in order of bring-up, each with the deinit of the kind that brought it up.
    std::vector<std::pair<qzsim::Module, std::function<void()>>> inited_;
    // Handles by kind name; an entry in live_ marks the kind as prepared.
    std::map<std::string, QZ_HANDLE> live_, closed_;
    // Kinds in the order their lasting open completed, kept because the maps above are sorted by
    // name.
    std::vector<std::string> order_;
};

// The environment of the running test. The open recipes take only a handle pointer and live in a
// static table that outlasts each Env, so the WINDOW recipe finds its display through this
// pointer. It must be set before a window is asked for.
Env* g_env = nullptr;

// Drops the data it is given: the tests need an open SWDMX object, not its output.
QZ_U32 swdmx_sink(QZ_HANDLE, QZ_U8*, QZ_U32, QZ_U32, QZ_U64, QZ_U8, QZ_U8) { return 0; }

// One table entry for a module with a single kind of object. `M` serves both as the map key and as
// the qzsim::Module enumerator, so the two cannot drift apart; WINDOW has no module of its own and
// is written out instead. `open_call` is evaluated inside a lambda whose parameter is `h`, which
// is where the entries get that name. A comma in an entry must stand inside parentheses, or the
// preprocessor would split the argument there. The result of the deinit is ignored.
#define KIND(M, init_call, open_call, close_fn, deinit_call)                                                   \
    {                                                                                                          \
        #M, Kind {                                                                                             \
            qzsim::Module::M, [] { ASSERT_EQ(init_call, QZ_OK) << #M " init"; }, [](QZ_HANDLE* h) { return open_call; }, \
                [](QZ_HANDLE h) { return close_fn(h); }, [] { deinit_call; }                                   \
        }                                                                                                      \
    }

// Built on first use and kept for the whole run, so references into it stay valid through nested
// prepare calls. Each recipe has to fill its record well enough for the open to succeed, since Env
// treats anything but QZ_OK as a fatal failure. Names used in the tables must be keys here; at()
// throws on an unknown one.
const std::map<std::string, Kind>& kinds() {
    static const std::map<std::string, Kind> k = {
        KIND(ACAP, QZ_ACAP_Init(nullptr), [&] {
            auto o = sized<QZ_ACAP_OpenParams_t>();
            o.u32Value = 10;
            return QZ_ACAP_Open(&o, h);
        }(),
             QZ_ACAP_Close, QZ_ACAP_DeInit()),
        KIND(AFE, QZ_AFE_Init(nullptr), QZ_AFE_Open(h), QZ_AFE_Close, QZ_AFE_DeInit()),
        KIND(AOUT, QZ_AOUT_Init(nullptr), [&] {
            QZ_AOUT_OpenParams_t o{};
            o.eOpenPath = QZ_AOUT_PATH_SPDIF;
            return QZ_AOUT_Open(&o, h);
        }(), QZ_AOUT_Close, QZ_AOUT_DeInit()),
        KIND(AUDIO, QZ_AUDIO_Init(nullptr), [&] { auto o = sized<QZ_AUDIO_OpenParams_t>(); return QZ_AUDIO_Open(&o, h); }(),
             QZ_AUDIO_Close, QZ_AUDIO_DeInit()),
        KIND(CAP, (QZ_SYS_Init(nullptr), QZ_CAP_Init(nullptr)), [&] {
            // The capture buffer is a memory area that SYS looks up by name. That is why this
            // entry brings SYS up before CAP and takes it down after. The comma operator in the
            // init hands only CAP's result to the check; a missing area shows up here, as a failed
            // open.
            QZ_SYS_MmapInfo_t area{};
            if (QZ_SYS_GetMmapInfo("E_DFB_JPD_WRITE", &area) != QZ_OK) return QZ_ERR_FAILED;
            auto o = sized<QZ_CAP_OpenParams_t>();
            o.u32BufferAddr = area.u32Addr;
            o.u32BufferSize = area.u32Size;
            o.u16Alignment = 32;
            o.u16Width = 64;
            o.u16Height = 32;
            o.eMemFormat = 1;
            return QZ_CAP_Open(&o, h);
        }(), QZ_CAP_Close, (QZ_CAP_DeInit(), QZ_SYS_DeInit())),
        KIND(CEC, QZ_CEC_Init(nullptr), [&] { auto o = sized<QZ_CEC_OpenParams_t>(); return QZ_CEC_Open(&o, h); }(),
             QZ_CEC_Close, QZ_CEC_DeInit()),
        KIND(CIPHER, QZ_CIPHER_Init(nullptr), [&] { auto o = sized<QZ_CIPHER_OpenParams_t>(); return QZ_CIPHER_Open(&o, h); }(),
             QZ_CIPHER_Close, QZ_CIPHER_DeInit()),
        KIND(DISPLAY, QZ_DISPLAY_Init(nullptr), QZ_DISPLAY_Open(0, h), QZ_DISPLAY_Close, QZ_DISPLAY_DeInit()),
        {"WINDOW", Kind{qzsim::Module::DISPLAY, [] { ASSERT_EQ(QZ_DISPLAY_Init(nullptr), QZ_OK); },
                        [](QZ_HANDLE* h) { return QZ_DISPLAY_OpenWindowHandle(0, g_env->live("DISPLAY"), h); },
                        QZ_DISPLAY_CloseWindowHandle, [] { QZ_DISPLAY_DeInit(); }}},
        KIND(DISPOUT, QZ_DISPOUT_Init(nullptr), [&] {
            QZ_DISPOUT_OpenParams_t o{};
            // The size field of this record is a single byte, so it is set by name; sized() would
            // write two bytes.
            o.u8SizeofStructure = sizeof o;
            o.eType = E_QZ_DISPOUT_DEVICE_CVBS;
            return QZ_DISPOUT_Open(&o, h);
        }(), QZ_DISPOUT_Close, QZ_DISPOUT_DeInit()),
        KIND(DMX, QZ_DMX_Init(nullptr), [&] {
            auto o = sized<QZ_DMX_OpenParams_t>();
            o.u32Path = 0x101000;
            o.eFilterType = E_QZ_DMX_FILTER_TYPE_PES;
            return QZ_DMX_Open(&o, h);
        }(), QZ_DMX_Close, QZ_DMX_DeInit()),
        KIND(DSC, QZ_DSC_Init(nullptr), [&] {
            auto o = sized<QZ_DSC_OpenParams_t>();
            o.u32DmxPath = 0x101000;
            return QZ_DSC_Open(&o, h);
        }(), QZ_DSC_Close, QZ_DSC_DeInit()),
        KIND(EXTIN, QZ_EXTIN_Init(nullptr), QZ_EXTIN_Open(E_QZ_EXTIN_INPUTSOURCE_YPBPR, 0, h), QZ_EXTIN_Close,
             QZ_EXTIN_DeInit()),
        KIND(FLASH, QZ_FLASH_Init(nullptr), [&] { auto o = sized<QZ_FLASH_OpenParams_t>(); return QZ_FLASH_Open(&o, h); }(),
             QZ_FLASH_Close, QZ_FLASH_DeInit()),
        KIND(GPIO, QZ_GPIO_Init(nullptr), [&] { auto o = sized<QZ_GPIO_OpenParams_t>(); return QZ_GPIO_Open(&o, h); }(),
             QZ_GPIO_Close, QZ_GPIO_DeInit()),
        KIND(IIC, QZ_IIC_Init(nullptr), [&] { auto o = sized<QZ_IIC_OpenParams_t>(); return QZ_IIC_Open(&o, h); }(),
             QZ_IIC_Close, QZ_IIC_DeInit()),
        KIND(INJECT, QZ_INJECT_Init(nullptr), [&] { auto o = sized<QZ_INJECT_OpenParams_t>(); return QZ_INJECT_Open(&o, h); }(),
             QZ_INJECT_Close, QZ_INJECT_DeInit()),
        KIND(INJPLAY, QZ_INJPLAY_Init(nullptr),
             [&] { auto o = sized<QZ_INJPLAY_OpenParams_t>(); return QZ_INJPLAY_Open(&o, h); }(), QZ_INJPLAY_Close,
             QZ_INJPLAY_DeInit()),
        KIND(IRRT, QZ_IRRT_Init(0), QZ_IRRT_Open(h), QZ_IRRT_Close, QZ_IRRT_DeInit()),
        KIND(MHL, QZ_MHL_Init(nullptr), [&] { auto o = sized<QZ_MHL_OpenParams_t>(); return QZ_MHL_Open(&o, h); }(),
             QZ_MHL_Close, QZ_MHL_DeInit()),
        KIND(PCMCIA, QZ_PCMCIA_Init(QZ_FALSE), QZ_PCMCIA_Open(h, QZ_PCMCIA_Module_e{}), QZ_PCMCIA_Close, QZ_PCMCIA_DeInit()),
        KIND(PM, QZ_PM_Init(nullptr), [&] { auto o = sized<QZ_PM_OpenParams_t>(); return QZ_PM_Open(&o, h); }(), QZ_PM_Close,
             QZ_PM_DeInit()),
        KIND(PWM, QZ_PWM_Init(nullptr), [&] { auto o = sized<QZ_PWM_OpenParams_t>(); return QZ_PWM_Open(&o, h); }(),
             QZ_PWM_Close, QZ_PWM_DeInit()),
        KIND(SI, QZ_SI_Init(nullptr), [&] {
            auto o = sized<QZ_SI_OpenParams_t>();
            o.eSrcInput = 0x100;
            return QZ_SI_Open(&o, h);
        }(), QZ_SI_Close, QZ_SI_DeInit()),
        KIND(SMC, QZ_SMC_Init(nullptr), [&] {
            auto o = sized<QZ_SMC_OpenParams_t>();
            o.u16ClockValue = 372;
            return QZ_SMC_Open(&o, h);
        }(), QZ_SMC_Close, QZ_SMC_DeInit()),
        KIND(SWDMX, QZ_SWDMX_Init(nullptr), [&] {
            // The record holds only a pointer to the characters. Being static, the string outlives
            // the open call, so the pointer stays valid as long as the object might use it.
            static const std::string file = qztest::default_device_dir() + "/root/streams/si_2prog.ts";
            QZ_SWDMX_OpenParams_t o{};
            o.pszFileName = file.c_str();
            o.u16Pid = 0x201;
            o.pfnCallback = swdmx_sink;
            return QZ_SWDMX_Open(&o, h);
        }(), QZ_SWDMX_Close, QZ_SWDMX_DeInit()),
        KIND(SYNC, QZ_SYNC_Init(nullptr), [&] { auto o = sized<QZ_SYNC_OpenParams_t>(); return QZ_SYNC_Open(&o, h); }(),
             QZ_SYNC_Close, QZ_SYNC_DeInit()),
        KIND(TUNER, QZ_TUNER_Init(nullptr), [&] {
            auto o = sized<QZ_TUNER_OpenParams_t>();
            o.u8Index = 0xFF;
            o.eMode = E_QZ_TUNER_MODE_DVBC;
            return QZ_TUNER_Open(&o, h);
        }(),
             QZ_TUNER_Close, QZ_TUNER_DeInit()),
        KIND(UART, QZ_UART_Init(nullptr), [&] { QZ_UART_OpenParams_t o{}; return QZ_UART_Open(&o, h); }(), QZ_UART_Close,
             QZ_UART_DeInit()),
        KIND(V3D, QZ_V3D_Init(nullptr), [&] { auto o = sized<QZ_V3D_OpenParams_t>(); return QZ_V3D_Open(&o, h); }(),
             QZ_V3D_Close, QZ_V3D_DeInit()),
        KIND(VENC, QZ_VENC_Init(nullptr), [&] {
            auto o = sized<QZ_VENC_OpenParams_t>();
            // The nested records have size fields of their own. sized() writes only the first two
            // bytes of the outer record, so these would otherwise stay 0.
            o.stAttr.u16SizeofStructure = 56;
            o.stAttr.stFrame.u16SizeofStructure = 56;
            o.stAttr.stFrame.u32Width = 320;
            o.stAttr.stFrame.u32Height = 240;
            o.stAttr.stFrame.u32FrameRate = 3000;
            o.stAttr.u32OutputBitrate = 500;
            o.stAttr.u16PbetweenI = 29;
            o.u32Reserved = 1;
            return QZ_VENC_Open(&o, h);
        }(), QZ_VENC_Close, QZ_VENC_DeInit()),
        KIND(VIDEO, QZ_VIDEO_Init(nullptr), [&] { auto o = sized<QZ_VIDEO_PlayerAttr_t>(); return QZ_VIDEO_Open(&o, h); }(),
             QZ_VIDEO_Close, QZ_VIDEO_DeInit()),
        KIND(VMON, QZ_VMON_Init(nullptr), QZ_VMON_Open(0, h), QZ_VMON_Close, QZ_VMON_DeInit()),
        KIND(WDT, QZ_WDT_Init(), QZ_WDT_Open(h), QZ_WDT_Close, QZ_WDT_DeInit()),
    };
    return k;
}

// One module header and its table; each becomes one test instance.
struct Header {
    // File name of the header. The test name is cut out of it by position, so it needs the
    // three-character prefix and the two-character ".h" ending.
    const char* name;
    // A key of kinds(), used for probes that leave their own kind empty.
    const char* own;
    std::vector<Probe> probes;
};

// Building the tables calls no module function: a probe stores a function pointer and kind names,
// and objects are opened when its test runs. To add a call, list it under its header with H if the
// handle comes first, HAT if it stands elsewhere, or a PAIR form if it names two objects. H means
// the header's own kind, so the window calls in the display table that use it are given a closed
// DISPLAY handle.
std::vector<Header> headers() {
    return {
        {"qz_acap.h", "ACAP",
         {
         H(QZ_ACAP_Close), H(QZ_ACAP_SetAttr), H(QZ_ACAP_Start), H(QZ_ACAP_Stop), H(QZ_ACAP_Read),
         }},
        {"qz_afe.h", "AFE",
         {
         H(QZ_AFE_Close), H(QZ_AFE_DupHandle), H(QZ_AFE_Monitor), H(QZ_AFE_SetHsyncDetectionForTuning),
         H(QZ_AFE_StartAutoStandardDetection), H(QZ_AFE_AsiaChinaNTSCDetection), H(QZ_AFE_IsAsiaChinaNTSCDetected),
         H(QZ_AFE_SetIfFreq), H(QZ_AFE_SetIfFreqType), H(QZ_AFE_SetPeakingParameters), H(QZ_AFE_IsInternalVIF),
         H(QZ_AFE_SetInternalVIF), H(QZ_AFE_VIFHandler), H(QZ_AFE_CheckFELockandAFC), H(QZ_AFE_GetAFC_Distance),
         H(QZ_AFE_SetAttr), H(QZ_AFE_GetAttr), H(QZ_AFE_GetSignalStatus), H(QZ_AFE_GetVideoStandardDetection),
         H(QZ_AFE_GetVDDetectStatus), H(QZ_AFE_GetVideoStandard), H(QZ_AFE_SetVideoStandard),
         H(QZ_AFE_ForceVideoStandard), H(QZ_AFE_SetVIF_SoundSystem), H(QZ_AFE_IsVDLocked),
         H(QZ_AFE_EnableVBIDataOutput), H(QZ_AFE_RegisterCallback), H(QZ_AFE_UnRegisterCallback),
         }},
        {"qz_aout.h", "AOUT",
         {
         H(QZ_AOUT_DupHandle), H(QZ_AOUT_Close), H(QZ_AOUT_SetVolume), H(QZ_AOUT_GetVolume), H(QZ_AOUT_SetMute),
         H(QZ_AOUT_GetMute), H(QZ_AOUT_SetTrackMode), H(QZ_AOUT_GetTrackMode), H(QZ_AOUT_SetDelay),
         H(QZ_AOUT_GetDelay), H(QZ_AOUT_SetDigitalMode), H(QZ_AOUT_GetDigitalMode), H(QZ_AOUT_SetBalance),
         H(QZ_AOUT_GetBalance), H(QZ_AOUT_SetOutputSource), H(QZ_AOUT_GetOutputSource), H(QZ_AOUT_SetAttr),
         H(QZ_AOUT_GetAttr), H(QZ_AOUT_AdvSound_ProcessEnable), H(QZ_AOUT_AdvSound_SubProcessEnable),
         H(QZ_AOUT_AdvSound_SetParam), H(QZ_AOUT_AdvSoundSetParam2),
         }},
        {"qz_audio.h", "AUDIO",
         {
         H(QZ_AUDIO_DupHandle), H(QZ_AUDIO_Close), PAIR_NONE(QZ_AUDIO_ConnectInput, "AUDIO", "EXTIN"),
         PAIR_NONE(QZ_AUDIO_DisconnectInput, "AUDIO", "EXTIN"), H(QZ_AUDIO_Start), H(QZ_AUDIO_EnableAd),
         H(QZ_AUDIO_Stop), H(QZ_AUDIO_Pause), H(QZ_AUDIO_Resume), H(QZ_AUDIO_RegisterCallback),
         H(QZ_AUDIO_UnRegisterCallback), H(QZ_AUDIO_GetAttr), H(QZ_AUDIO_SetAttr),
         }},
        {"qz_cap.h", "CAP",
         {
         H(QZ_CAP_Close), H(QZ_CAP_RegisterCallback), H(QZ_CAP_UnRegisterCallback),
         PAIR(QZ_CAP_ConnectDisplay, "CAP", "DISPLAY"), PAIR(QZ_CAP_ConnectWindow, "CAP", "WINDOW"), H(QZ_CAP_Start),
         H(QZ_CAP_Stop), H(QZ_CAP_ProcessDone), H(QZ_CAP_GetCaps), H(QZ_CAP_DupHandle),
         }},
        {"qz_cec.h", "CEC",
         {
         H(QZ_CEC_Close), H(QZ_CEC_DupHandle), H(QZ_CEC_Enable), H(QZ_CEC_Disable), H(QZ_CEC_SetLogicalAddr),
         H(QZ_CEC_SendTxPolling), H(QZ_CEC_SendTxMsg), H(QZ_CEC_CheckTxFrame), H(QZ_CEC_GetRxMsgCnt),
         H(QZ_CEC_SetRxMsgCnt), H(QZ_CEC_GetRxMsgInfo), H(QZ_CEC_GetRxFifoIdx), H(QZ_CEC_SetRxFifoIdx),
         H(QZ_CEC_GetRxFifoCnt), H(QZ_CEC_GetRxData), H(QZ_CEC_SetArcControl), H(QZ_CEC_SetWakeUpConfig),
         }},
        {"qz_cipher.h", "CIPHER",
         {
         H(QZ_CIPHER_DupHandle), H(QZ_CIPHER_Close), H(QZ_CIPHER_SetAttr), H(QZ_CIPHER_Encrypt),
         H(QZ_CIPHER_Decrypt),
         }},
        {"qz_display.h", "DISPLAY",
         {
         H(QZ_DISPLAY_Close), HAT(QZ_DISPLAY_OpenWindowHandle, 1), HAT(QZ_DISPLAY_GetWindowHandle, 1),
         H(QZ_DISPLAY_CloseWindowHandle), H(QZ_DISPLAY_Dup), H(QZ_DISPLAY_RegisterDisplayCallback),
         H(QZ_DISPLAY_UnRegisterDisplayCallback), H(QZ_DISPLAY_RegisterWindowCallback),
         H(QZ_DISPLAY_UnRegisterWindowCallback), PAIR_REV(QZ_DISPLAY_ConnectWindowInput, "VIDEO", "WINDOW"),
         H(QZ_DISPLAY_DisconnectWindowInput), H(QZ_DISPLAY_EnableWindow), H(QZ_DISPLAY_DisableWindow),
         H(QZ_DISPLAY_GetWindowEnableStatus), H(QZ_DISPLAY_EnableWindowMute), H(QZ_DISPLAY_DisableWindowMute),
         H(QZ_DISPLAY_SetWindowMuteColor), H(QZ_DISPLAY_GetWindowMuteStatus), H(QZ_DISPLAY_UpdateWindowInputRect),
         H(QZ_DISPLAY_UpdateWindowOutputRect), H(QZ_DISPLAY_GetWindowInputRect), H(QZ_DISPLAY_GetWindowOutputRect),
         H(QZ_DISPLAY_ApplyWindowRect), H(QZ_DISPLAY_UpdatePointToPoint), H(QZ_DISPLAY_UpdatePanorama),
         H(QZ_DISPLAY_FreezeWindow), H(QZ_DISPLAY_UnFreezeWindow), H(QZ_DISPLAY_SetDisplayColor),
         H(QZ_DISPLAY_GetDisplayColor), H(QZ_DISPLAY_SetWindowAlpha), H(QZ_DISPLAY_GetWindowAlpha),
         H(QZ_DISPLAY_SetWindowZOrder), H(QZ_DISPLAY_GetWindowZOrder), H(QZ_DISPLAY_SetOutputTiming),
         H(QZ_DISPLAY_GetOutputTiming), H(QZ_DISPLAY_SetAttr), H(QZ_DISPLAY_GetAttr), H(QZ_DISPLAY_SetPixelShift),
         H(QZ_DISPLAY_GetPixelShift), H(QZ_DISPLAY_GenerateTestPattern), H(QZ_DISPLAY_GetWindowAttr),
         H(QZ_DISPLAY_SetWindowAttr), H(QZ_DISPLAY_SetWindowPictureMode), H(QZ_DISPLAY_GetWindowPictureMode),
         H(QZ_DISPLAY_SetWindowColorTemperature), H(QZ_DISPLAY_GetWindowColorTemperature), H(QZ_DISPLAY_SetNR),
         H(QZ_DISPLAY_GetNR), H(QZ_DISPLAY_EnableGameMode), H(QZ_DISPLAY_DisableGameMode), H(QZ_DISPLAY_GetGameMode),
         H(QZ_DISPLAY_EnableXVYCC), H(QZ_DISPLAY_DisableXVYCC), H(QZ_DISPLAY_GetXVYCC), H(QZ_DISPLAY_GetPQStatus),
         H(QZ_DISPLAY_GetMotion), H(QZ_DISPLAY_SetMPEGNR), H(QZ_DISPLAY_GetMPEGNR), H(QZ_DISPLAY_EnableFilmMode),
         H(QZ_DISPLAY_DisableFilmMode), H(QZ_DISPLAY_GetFilmMode), H(QZ_DISPLAY_SetDemoMode),
         H(QZ_DISPLAY_GetDemoMode), H(QZ_DISPLAY_SetGAMMA), H(QZ_DISPLAY_GetGAMMA), H(QZ_DISPLAY_SetInputColorRange),
         H(QZ_DISPLAY_SetDynamicContrastMode), H(QZ_DISPLAY_SetDynamicContrastCurve),
         H(QZ_DISPLAY_GetDynamicContrastCurve), H(QZ_DISPLAY_GetLumaHistogram), H(QZ_DISPLAY_GetAverageLuma),
         H(QZ_DISPLAY_LumaReportWindow), H(QZ_DISPLAY_SetPixelReportWindow), H(QZ_DISPLAY_GetPixelReport),
         H(QZ_DISPLAY_SetPQGRuleStatus), H(QZ_DISPLAY_GetPQGRuleStatus), H(QZ_DISPLAY_SetAdvancedColor),
         H(QZ_DISPLAY_GetAdvancedColor), H(QZ_DISPLAY_SetMode), H(QZ_DISPLAY_SetHdrMetadata),
         H(QZ_DISPLAY_SetHdrLevel), H(QZ_DISPLAY_GetHdrStatus),
         }},
        {"qz_dispout.h", "DISPOUT",
         {
         H(QZ_DISPOUT_DupHandle), H(QZ_DISPOUT_Close), H(QZ_DISPOUT_EnableMute), H(QZ_DISPOUT_DisableMute),
         H(QZ_DISPOUT_GetMute), H(QZ_DISPOUT_PowerOn), H(QZ_DISPOUT_PowerOff), H(QZ_DISPOUT_GetPower),
         PAIR_ONLY(QZ_DISPOUT_ConnectInput, "DISPOUT", "VIDEO", "DISPLAY", "WINDOW", "DISPOUT"),
         PAIR_ONLY(QZ_DISPOUT_ConnectDisplay, "DISPOUT", "DISPLAY", "WINDOW", "VIDEO", "EXTIN", "AFE", "DISPOUT"),
         PAIR_ONLY(QZ_DISPOUT_ConnectWindow, "DISPOUT", "WINDOW", "DISPLAY", "VIDEO", "EXTIN", "AFE", "DISPOUT"),
         H(QZ_DISPOUT_GetConnection), H(QZ_DISPOUT_UserCmd),
         H(QZ_DISPOUT_HdmiSetAttr), H(QZ_DISPOUT_HdmiGetAttr), H(QZ_DISPOUT_CvbsSetAttr), H(QZ_DISPOUT_CvbsGetAttr),
         H(QZ_DISPOUT_YpbprSetAttr), H(QZ_DISPOUT_YpbprGetAttr), H(QZ_DISPOUT_PanelSetAttr),
         H(QZ_DISPOUT_PanelGetAttr), H(QZ_DISPOUT_FRCSetAttr), H(QZ_DISPOUT_FRCGetAttr), H(QZ_DISPOUT_PrivateCtrl),
         }},
        {"qz_dmx.h", "DMX",
         {
         H(QZ_DMX_Close), H(QZ_DMX_DupHandle), H(QZ_DMX_SetPid), H(QZ_DMX_GetPid), H(QZ_DMX_SetCrcMode),
         H(QZ_DMX_GetCrcMode), H(QZ_DMX_SetPattern), H(QZ_DMX_ClearPattern), H(QZ_DMX_Start), H(QZ_DMX_Stop),
         H(QZ_DMX_Reset), H(QZ_DMX_ChangeSectionBufferSize), H(QZ_DMX_GetAttr), H(QZ_DMX_ObtainData),
         H(QZ_DMX_ReleaseData), H(QZ_DMX_RecClose), H(QZ_DMX_RecStart), H(QZ_DMX_RecStop), H(QZ_DMX_RecReset),
         H(QZ_DMX_RecAddPid), H(QZ_DMX_RecRemovePid), H(QZ_DMX_RecGetAttr), H(QZ_DMX_RecSetAttr),
         }},
        {"qz_dsc.h", "DSC",
         {
         H(QZ_DSC_Close), H(QZ_DSC_DupHandle), H(QZ_DSC_Connect), H(QZ_DSC_Disconnect), H(QZ_DSC_SetKey),
         H(QZ_DSC_SetIv), H(QZ_DSC_SetAttr),
         }},
        {"qz_extin.h", "EXTIN",
         {
         H(QZ_EXTIN_DupHandle), H(QZ_EXTIN_Close), H(QZ_EXTIN_GetSignalStatus), H(QZ_EXTIN_GetVideoFormat),
         H(QZ_EXTIN_SetADCPhase), H(QZ_EXTIN_GetADCPhase), H(QZ_EXTIN_SetADCGainOffset),
         H(QZ_EXTIN_GetADCGainOffset), H(QZ_EXTIN_SetADCClock), H(QZ_EXTIN_GetADCClock),
         H(QZ_EXTIN_RunAdcCalibration), H(QZ_EXTIN_SetPCPosition), H(QZ_EXTIN_GetPCPosition), H(QZ_EXTIN_PCAuto),
         H(QZ_EXTIN_UpdatePcModeTable), H(QZ_EXTIN_HdmiGetAviInfoFrameData), H(QZ_EXTIN_GetScartPin8Level),
         H(QZ_EXTIN_SetUserTVSystem), H(QZ_EXTIN_GetUserTVSystem), H(QZ_EXTIN_GetAttr), H(QZ_EXTIN_SetAttr),
         H(QZ_EXTIN_EnableVBIDataOutput), H(QZ_EXTIN_RegisterCallback), H(QZ_EXTIN_UnRegisterCallback),
         }},
        {"qz_flash.h", "FLASH",
         {
         H(QZ_FLASH_DupHandle), H(QZ_FLASH_Close), H(QZ_FLASH_Write), H(QZ_FLASH_Read), H(QZ_FLASH_Erase),
         H(QZ_FLASH_Program), H(QZ_FLASH_LoadEnv), H(QZ_FLASH_StoreEnv), H(QZ_FLASH_SetEnvVar),
         H(QZ_FLASH_GetEnvVar), H(QZ_FLASH_Upgrade),
         }},
        {"qz_gpio.h", "GPIO",
         {
         H(QZ_GPIO_DupHandle), H(QZ_GPIO_Close), H(QZ_GPIO_SetInvert), H(QZ_GPIO_SetInput), H(QZ_GPIO_SetOutput),
         H(QZ_GPIO_GetDirection), H(QZ_GPIO_GetOnOff), H(QZ_GPIO_RegisterCallback), H(QZ_GPIO_UnRegisterCallback),
         H(QZ_GPIO_EnableInterrupt), H(QZ_GPIO_DisableInterrupt),
         }},
        {"qz_iic.h", "IIC",
         {
         H(QZ_IIC_DupHandle), H(QZ_IIC_Close), H(QZ_IIC_SetSpeed), H(QZ_IIC_Write), H(QZ_IIC_Read),
         }},
        {"qz_inject.h", "INJECT",
         {
         H(QZ_INJECT_DupHandle), H(QZ_INJECT_Close), H(QZ_INJECT_Start), H(QZ_INJECT_Stop),
         H(QZ_INJECT_QueryFreeBuffer), H(QZ_INJECT_WriteBufferComplete), H(QZ_INJECT_Clear), H(QZ_INJECT_SetAttr),
         H(QZ_INJECT_GetAttr),
         }},
        {"qz_injplay.h", "INJPLAY",
         {
         H(QZ_INJPLAY_Close), H(QZ_INJPLAY_SetVideoCodecData), H(QZ_INJPLAY_SetAudioCodecData),
         H(QZ_INJPLAY_RegisterCallback), H(QZ_INJPLAY_Start), H(QZ_INJPLAY_Stop), H(QZ_INJPLAY_Pause),
         H(QZ_INJPLAY_Resume), H(QZ_INJPLAY_FastForward), H(QZ_INJPLAY_SlowForward), H(QZ_INJPLAY_Clear),
         H(QZ_INJPLAY_StepDisp), H(QZ_INJPLAY_QueryFreeBuffer), H(QZ_INJPLAY_WriteBufferComplete),
         H(QZ_INJPLAY_GetAttr), H(QZ_INJPLAY_DupHandle), H(QZ_INJPLAY_UnRegisterCallback),
         H(QZ_INJPLAY_FastBackward), H(QZ_INJPLAY_Seek), H(QZ_INJPLAY_GetPlaybackState), H(QZ_INJPLAY_SetAttr),
         }},
        {"qz_irrt.h", "IRRT",
         {
         H(QZ_IRRT_DupHandle), H(QZ_IRRT_Close), H(QZ_IRRT_ReceiveRequire), H(QZ_IRRT_ReceiveExit),
         H(QZ_IRRT_TransmitRequire),
         }},
        {"qz_mhl.h", "MHL",
         {
         H(QZ_MHL_Close), H(QZ_MHL_DupHandle), H(QZ_MHL_RegisterCallback), PAIR(QZ_MHL_SourceChange, "MHL", "EXTIN"),
         H(QZ_MHL_IRKeyProcess), H(QZ_MHL_PowerDown), H(QZ_MHL_GetSourceDevCap), H(QZ_MHL_GetCableDetectStatus),
         H(QZ_MHL_GetCbusStatus), H(QZ_MHL_GetAutoSwitch), H(QZ_MHL_SetAutoSwitch), H(QZ_MHL_SetVbusControl),
         H(QZ_MHL_IsSupportMultiPort),
         }},
        {"qz_pcmcia.h", "PCMCIA",
         {
         H(QZ_PCMCIA_DupHandle), H(QZ_PCMCIA_Close), H(QZ_PCMCIA_Detect), H(QZ_PCMCIA_Enable_Interrupt),
         H(QZ_PCMCIA_RegisterCallback), H(QZ_PCMCIA_CheckDataAvailable), H(QZ_PCMCIA_ResetHW),
         H(QZ_PCMCIA_ReadAttribMem), H(QZ_PCMCIA_WriteAttribMem), H(QZ_PCMCIA_ParseAttribMem),
         H(QZ_PCMCIA_SwitchToIOMode), H(QZ_PCMCIA_ResetInterface), H(QZ_PCMCIA_NegotiateBufferSize),
         H(QZ_PCMCIA_WriteBufferSize), H(QZ_PCMCIA_ReadIOMem), H(QZ_PCMCIA_WriteIOMem), H(QZ_PCMCIA_ReadData),
         H(QZ_PCMCIA_WriteData),
         }},
        {"qz_pm.h", "PM",
         {
         H(QZ_PM_DupHandle), H(QZ_PM_Close), H(QZ_PM_RegisterCallback), H(QZ_PM_UnRegisterCallback),
         H(QZ_PM_SetLedMode), H(QZ_PM_GetLedMode),
         }},
        {"qz_pwm.h", "PWM",
         {
         H(QZ_PWM_DupHandle), H(QZ_PWM_Close), H(QZ_PWM_SetAttr), H(QZ_PWM_GetAttr),
         }},
        {"qz_si.h", "SI",
         {
         H(QZ_SI_Close), H(QZ_SI_DupHandle), H(QZ_SI_ResyncTs), H(QZ_SI_ResetParser), H(QZ_SI_Parse),
         H(QZ_SI_GetStreamInfo),
         }},
        {"qz_smc.h", "SMC",
         {
         H(QZ_SMC_DupHandle), H(QZ_SMC_Close), H(QZ_SMC_RegisterCallback), H(QZ_SMC_GetStatus), H(QZ_SMC_SetClock),
         H(QZ_SMC_Reset), H(QZ_SMC_Activate), H(QZ_SMC_Deactivate), H(QZ_SMC_GetAtr), H(QZ_SMC_SetStandard),
         H(QZ_SMC_SetPps), H(QZ_SMC_SetBgt), H(QZ_SMC_SetBwt), H(QZ_SMC_SetEgt), H(QZ_SMC_SetWt), H(QZ_SMC_SetClass),
         H(QZ_SMC_Transfer), H(QZ_SMC_Send), H(QZ_SMC_Receive), H(QZ_SMC_StressTest),
         }},
        {"qz_swdmx.h", "SWDMX",
         {
         H(QZ_SWDMX_Close),
         }},
        {"qz_sync.h", "SYNC",
         {
         SYNC_MODE(2, 3, "AUDIO", {}), SYNC_MODE(3, 0, "AUDIO", {}), SYNC_MODE(4, 0, "VIDEO", {{2, "AUDIO"}}),
         SYNC_MODE(6, 1, "AUDIO", {{1, "VIDEO"}}), H(QZ_SYNC_DupHandle), H(QZ_SYNC_Close), H(QZ_SYNC_SetMode), H(QZ_SYNC_Start), H(QZ_SYNC_Stop),
         H(QZ_SYNC_ReSync), H(QZ_SYNC_GetStc), H(QZ_SYNC_SetStc), H(QZ_SYNC_GetPcr), H(QZ_SYNC_SetAttr),
         H(QZ_SYNC_GetAttr),
         }},
        {"qz_tuner.h", "TUNER",
         {
         H(QZ_TUNER_Close), H(QZ_TUNER_DupHandle), H(QZ_TUNER_Tune), H(QZ_TUNER_GetLock),
         H(QZ_TUNER_GetFrontendType), H(QZ_TUNER_GetSnr), H(QZ_TUNER_GetBer), H(QZ_TUNER_GetAttr),
         H(QZ_TUNER_GetTpsInfo), H(QZ_TUNER_SetPower), H(QZ_TUNER_SetLoopThrough), H(QZ_TUNER_SetPlpGroupId),
         H(QZ_TUNER_SetDemodType), H(QZ_TUNER_SetTsSerial), H(QZ_TUNER_Reset),
         }},
        {"qz_uart.h", "UART",
         {
         H(QZ_UART_Close), H(QZ_UART_Write), H(QZ_UART_Read), H(QZ_UART_PutChar), H(QZ_UART_RegisterCallback),
         H(QZ_UART_SetBaudrate),
         }},
        {"qz_v3d.h", "V3D",
         {
         H(QZ_V3D_Close), H(QZ_V3D_DupHandle), H(QZ_V3D_Enable3d), H(QZ_V3D_Enable3dTo2d),
         PAIR(QZ_V3D_Detect3dFormat, "V3D", "WINDOW"), H(QZ_V3D_EnableDualView), H(QZ_V3D_Set3dConvertRule),
         H(QZ_V3D_Get3dConvertRule), H(QZ_V3D_SetAttr), H(QZ_V3D_GetAttr), H(QZ_V3D_RegisterCallback),
         H(QZ_V3D_UnRegisterCallback),
         }},
        {"qz_venc.h", "VENC",
         {
         H(QZ_VENC_Close), H(QZ_VENC_SetAttr), H(QZ_VENC_GetAttr), H(QZ_VENC_Start), H(QZ_VENC_Stop),
         H(QZ_VENC_PutFrame), H(QZ_VENC_RequestIFrame), H(QZ_VENC_GetHeaderInfo), H(QZ_VENC_Flush),
         H(QZ_VENC_RegisterCallback), H(QZ_VENC_UnRegisterCallback),
         }},
        {"qz_video.h", "VIDEO",
         {
         H(QZ_VIDEO_DupHandle), H(QZ_VIDEO_Close), H(QZ_VIDEO_Start), H(QZ_VIDEO_Stop), H(QZ_VIDEO_RegisterCallback),
         H(QZ_VIDEO_UnRegisterCallback), H(QZ_VIDEO_GetAttr), H(QZ_VIDEO_Pause), H(QZ_VIDEO_Resume),
         H(QZ_VIDEO_FreezeDisp), H(QZ_VIDEO_StepDisp), H(QZ_VIDEO_SetSpeed), H(QZ_VIDEO_SetTrickMode),
         H(QZ_VIDEO_GetTrickMode), H(QZ_VIDEO_Flush), H(QZ_VIDEO_SetEndOfStream), H(QZ_VIDEO_IsPlayDone),
         H(QZ_VIDEO_GetDecQVacancy), H(QZ_VIDEO_PlayIFrame), H(QZ_VIDEO_StopIFrame), H(QZ_VIDEO_SetCodecParam),
         H(QZ_VIDEO_Clear), H(QZ_VIDEO_SetMode), H(QZ_VIDEO_SetAttr),
         }},
        {"qz_vmon.h", "VMON",
         {
         H(QZ_VMON_DupHandle), H(QZ_VMON_Close), H(QZ_VMON_Start), H(QZ_VMON_Stop), H(QZ_VMON_RegisterCallback),
         H(QZ_VMON_UnRegisterCallback), H(QZ_VMON_EnableFastZap), H(QZ_VMON_SendFastZapSignal),
         H(QZ_VMON_ClearFastZapSignal), H(QZ_VMON_GetFastZapSignal), H(QZ_VMON_SetAttr), H(QZ_VMON_GetAttr),
         }},
        {"qz_wdt.h", "WDT",
         {
         H(QZ_WDT_Close), H(QZ_WDT_InitHeartBeatMonitor), H(QZ_WDT_AddMonitor), H(QZ_WDT_SendHeartBeat),
         H(QZ_WDT_Enable),
         }},    };
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Header.
// Without it, a test parameter would be printed as raw bytes.
void PrintTo(const Header& h, std::ostream* os) { *os << h.name; }

// Carries no state; the environment is a local of the test body, so its lifetime ends with the
// body.
class BadHandles : public testing::TestWithParam<Header> {};

// Runs the table of one header. For each probe it collects the live companions, lists the bad
// handles, and makes one call per bad handle, expecting the same error each time.
TEST_P(BadHandles, EveryHandleArgumentRefusesZeroAllOnesClosedAndForeign) {
    const Header& hd = GetParam();
    // A fresh environment per header: only the modules that its table needs are brought up, and
    // they are down again before the next header's test starts.
    Env env;
    // Has to precede the first live() or closed(), since either may open a WINDOW.
    g_env = &env;
    for (const Probe& p : hd.probes) {
        const std::string kind = p.kind.empty() ? hd.own : p.kind;
        Handles given;
        // The other handle arguments are valid, so that a refusal can only be put down to the
        // argument under test.
        for (const auto& [pos, k] : p.others) given[pos] = env.live(k);
        struct Bad {
            const char* what;
            QZ_HANDLE h;
        };
        // Asking for the closed handle also brings the kind's module up, so even the call with 0
        // meets an initialised module and is judged on its handle. The second argument of
        // QZ_DISPOUT_ConnectInput ends up with seven bad handles: these three, all ones, and the
        // live DISPLAY, WINDOW and DISPOUT.
        std::vector<Bad> bad = {{"0", 0}, {"closed", env.closed(kind)}, {"foreign", env.foreign(kind)}};
        if (!p.none_allowed) bad.push_back({"all ones", QZ_INVALID_HANDLE});
        // The label borrows the characters of a string in the test parameter, which outlives this
        // list.
        for (const std::string& w : p.wrong) bad.push_back({w.c_str(), env.live(w)});
        // A failed ASSERT inside Env leaves only the function it stands in, so the body has to
        // look for it; going on would test with handles that were never opened. It breaks instead
        // of returning so that g_env is still cleared below.
        if (testing::Test::HasFatalFailure()) break;
        for (const Bad& b : bad) {
            // Copied for each bad handle so that the companions stay as they are and only the
            // entry at `pos` differs between calls.
            Handles h = given;
            h[p.pos] = b.h;
            // EXPECT lets the loop go on, so one run reports each call that accepts a bad handle.
            // A message ends like "QZ_DMX_Start argument 0 (DMX): closed".
            EXPECT_EQ(p.call(h), QZ_ERR_INVALID_HANDLE) << p.fn << " argument " << p.pos << " (" << kind << "): " << b.what;
        }
    }
    // Cleared while env still exists, so the pointer never dangles. The destructor that runs next
    // only closes and deinits, and the recipes for that do not use it.
    g_env = nullptr;
}

// Names each instance after its header, so a single module can be picked with a filter. GoogleTest
// allows only letters, digits and underscores in such names, which rules out the file name with
// its dot, and the names must be unique, so a header may have only one table.
INSTANTIATE_TEST_SUITE_P(PerHeader, BadHandles, testing::ValuesIn(headers()), [](const auto& info) {
    std::string n = info.param.name;
    std::string out;
    // Drops three characters in front and two at the end: "qz_acap.h" has 9, so substr(3, 4) gives
    // "acap".
    for (char c : n.substr(3, n.size() - 5)) out += c;
    return out;
});

}  // namespace
