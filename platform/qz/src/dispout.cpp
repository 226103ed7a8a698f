// Model of the display outputs: the devices of the board ("dispout"/"devices") by type and
// id, each with its power, mute, connection and attributes; firmware images are real files
// copied into the device's state folder.
#include "qz_dispout.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "av_model.h"
#include "display_compose.h"
#include "qz_pwm.h"

namespace qzmodel {
// The waveform of a PWM channel as it stands (the PWM model's).
bool pwm_channel_attr(uint32_t channel, QZ_PWM_Attr_t* out);
}  // namespace qzmodel

namespace {

using qzmodel::hx;
// Caps the device list and sizes every per-device array in State. A device's position in the list
// is also its slot in the handle table, so one index serves them all.
constexpr uint32_t kMaxDevices = 16;

// One output as the board description gives it. load_board fills it, and the calls below only read
// it; whatever a caller can change lives in Settings at the same index.
struct Device {
    uint32_t type = 0, id = 0;
    uint16_t width = 0, height = 0;
    uint32_t pwm_min = 0, pwm_max = 255;
    std::array<uint32_t, 3> buses{};  // IIC buses of private controls 5, 7, 8
};

// What a device keeps between opens, until the module ends.
struct Settings {
    uint32_t power = 0, mute = 0;
    // Indexed by the kind that connect() takes: 0 input, 1 display, 2 window. A slot holds
    // QZ_INVALID_HANDLE until a connect of that kind succeeds.
    std::array<QZ_HANDLE, 3> conn{QZ_INVALID_HANDLE, QZ_INVALID_HANDLE, QZ_INVALID_HANDLE};
    // Raw 32-bit values by attribute number. Slots 3, 6, 9 and 10 stay unused, because those
    // attributes have fields or handling of their own; slot 8 is also reported as the timing type
    // in the device info.
    std::array<uint32_t, 11> hdmi{};
    QZ_U8 cec = 0;
    QZ_DISPOUT_HdmiAudioConfig_t audio{sizeof(QZ_DISPOUT_HdmiAudioConfig_t), 0, 0, 0, 0};
    uint32_t tv_system = 0, ttx_count = 0, ypbpr = 0;
    std::vector<uint8_t> ttx;
    QZ_U8 backlight = 0, vcc = 0;
    uint32_t panel_mode = 0, backlight_value = 0;
    QZ_DISPOUT_PanelSsc_t ssc{sizeof(QZ_DISPOUT_PanelSsc_t), 0, 0, 0, 0};
    std::array<uint32_t, QZ_DISPOUT_FRC_ATTR_COUNT> frc{};
    QZ_DISPOUT_FrcTiming_t frc_timing{0, 0};
    uint32_t frc_3d = 0;
    // The last message of private control 6, with its leading count byte.
    std::vector<uint8_t> last_message;
};

// A firmware copy of an FRC device, on its own thread.
struct Upgrade {
    qzsim::Worker worker;
    // Progress of the copy: 0 to 99 while it runs, 100 once the image is in place, 255 after a
    // failure. It is atomic because the worker writes it without the module lock while callers
    // poll it.
    std::atomic<uint32_t> status{0};
    bool started = false;
};

// What a handle refers to. It carries the position only, so the settings belong to the device:
// closing and reopening an output finds its power, mute and connections as they were left.
struct Output {
    uint32_t index = 0;  // into the device list
};

// All state of the module. `mu` guards the device list, the settings and frc_disabled. An
// upgrade's worker touches only its own status and copies taken beforehand, so it never needs the
// lock.
struct State : qzmodel::AvModel<Output> {
    State() : AvModel(qzsim::Module::DISPOUT, kMaxDevices) {}
    std::vector<Device> devices;
    std::array<Settings, kMaxDevices> settings{};
    std::array<bool, kMaxDevices> frc_disabled{};  // outlives DeInit, as the chip does
    std::array<Upgrade, kMaxDevices> upgrades;
    // Defaults for a board that names no limits: images up to 16 MiB, written at 512 KiB per
    // second.
    uint64_t firmware_max = 16u << 20, firmware_rate = 512u << 10;
};

State& st() {
    static State* s = new State;  // immortal: callback threads may outlive main
    return *s;
}

// Rebuilds the device list from the board description and puts every setting back to its default.
// The caller holds the lock. A board without a "dispout" section leaves the list empty, so no
// device can then be found; frc_disabled and the upgrades are left alone.
void load_board(State& s) {
    s.devices.clear();
    s.settings = {};
    const nlohmann::json& b = qzsim::board();
    if (!b.contains("dispout")) return;
    const auto& d = b["dispout"];
    s.firmware_max = d.value("firmware_max_bytes", s.firmware_max);
    // A configured rate of 0 is raised to 1, so the pacing always has a positive rate to work
    // with.
    s.firmware_rate = std::max<uint64_t>(1, d.value("firmware_bytes_per_s", s.firmware_rate));
    for (const auto& e : d.value("devices", nlohmann::json::array())) {
        // Further entries are ignored, since the per-device arrays have no slot for them.
        if (s.devices.size() == kMaxDevices) break;
        Device dev;
        dev.type = e.value("type", 0u);
        dev.id = e.value("id", 0u);
        dev.width = e.value("width", uint16_t{0});
        dev.height = e.value("height", uint16_t{0});
        dev.pwm_min = e.value("pwm_min", 0u);
        dev.pwm_max = e.value("pwm_max", 255u);
        auto buses = e.value("iic_buses", std::vector<uint32_t>{});
        // Missing buses stay 0 and entries after the third are dropped.
        for (size_t i = 0; i < buses.size() && i < dev.buses.size(); ++i) dev.buses[i] = buses[i];
        s.devices.push_back(dev);
    }
}

// Looks a device up by type and id; the first match wins, and `*index` is untouched when there is
// none. It takes the module lock itself, so it must not be called with the lock held, for example
// from an on_device body.
bool find_device(uint32_t type, uint32_t id, uint32_t* index) {
    std::lock_guard<std::mutex> g(st().mu);
    for (uint32_t i = 0; i < st().devices.size(); ++i)
        if (st().devices[i].type == type && st().devices[i].id == id) {
            *index = i;
            return true;
        }
    return false;
}

// Bytes as spaced lower-case hex for the trace: 0x01 and 0xab give "01 ab". A length of 0 gives an
// empty string and reads nothing.
std::string hex_bytes(const void* p, size_t n) {
    std::string s;
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) s += qzsim::fmt(i ? " %02x" : "%02x", b[i]);
    return s;
}

// Named by type and id rather than by list position, so reordering the board's devices does not
// hand one device the image of another. Type 2, id 0 gives "dispout/2-0.img".
std::string image_path(const Device& d) { return qzsim::state_path(qzsim::fmt("dispout/%u-%u.img", d.type, d.id)); }

// The bytes of a firmware file, or false for a missing, empty, unreadable, special or oversized one.
bool read_firmware(const char* path, uint64_t max, std::vector<uint8_t>* out) {
    struct stat sb{};
    // The file is checked before it is opened or any memory is reserved: opening a FIFO could
    // block, and the limit bounds the allocation below.
    if (!path || ::stat(path, &sb) != 0 || !S_ISREG(sb.st_mode) || sb.st_size <= 0 ||
        static_cast<uint64_t>(sb.st_size) > max)
        return false;
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out->assign(static_cast<size_t>(sb.st_size), 0);
    f.read(reinterpret_cast<char*>(out->data()), static_cast<std::streamsize>(out->size()));
    // A file that shrank after the size was taken gives a short read and is refused; one that grew
    // is read only up to the size seen.
    return f.gcount() == static_cast<std::streamsize>(out->size());
}

// Writes `bytes` (at `rate` bytes per second when a worker paces it) beside the image and
// renames it over the old one once it is synced; `progress` sees the part written.
bool store_image(const std::string& dest, const std::vector<uint8_t>& bytes, qzsim::Worker* pace, uint64_t rate,
                 const std::function<void(uint64_t)>& progress) {
    std::string tmp = dest + ".part";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    // A paced copy writes a tenth of the rate and then waits 100 ms: at 524288 bytes per second
    // that is 52428 bytes per step. The minimum of 1 keeps the loop advancing for rates below 10.
    // Without a worker everything goes out in one write.
    const uint64_t chunk = pace ? std::max<uint64_t>(1, rate / 10) : bytes.size();
    bool ok = true;
    for (uint64_t at = 0; ok && at < bytes.size(); at += chunk) {
        uint64_t n = std::min<uint64_t>(chunk, bytes.size() - at);
        ok = std::fwrite(bytes.data() + at, 1, n, f) == n;
        if (progress) progress(at + n);
        // No wait follows the last chunk. When wait_for returns false the copy ends as a failure,
        // and the partial file is removed below.
        if (ok && pace && at + n < bytes.size() && !pace->wait_for(100)) ok = false;
    }
    // The data must reach the disk before the rename, or a crash could leave the new name on
    // incomplete contents. `ok` comes last in both lines so that the flush and the close run even
    // after a failed write; otherwise the stream would leak.
    ok = std::fflush(f) == 0 && ::fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    // The rename replaces the old image in one step. Until then the old one stays whole, so any
    // earlier failure costs only the ".part" file.
    if (ok) ok = std::rename(tmp.c_str(), dest.c_str()) == 0;
    if (!ok) std::remove(tmp.c_str());
    return ok;
}

void dump(bool) {
    for (uint32_t i = 0; i < kMaxDevices; ++i)
        if (st().table.is_open(i))
            std::printf("[DISPOUT] device %u:%u power %u mute 0x%x refs %d\n", st().devices[i].type, st().devices[i].id,
                        st().settings[i].power, st().settings[i].mute, st().table.refs(i));
    std::printf("[DISPOUT] init count %d, debug level %u\n", st().lc.count(), qzsim::debug_level_get(st().module()));
}

// Runs `body` with the device and its settings under the lock, traced with `args`.
using Body = std::function<QZ_RESULT(const Device&, Settings&, uint32_t index)>;
// The common path of the calls that work on an open handle. lookup turns the handle into an index
// or sets the error in `r`, in which case the body does not run; a bad handle is therefore
// reported before any bad argument. The trace is written after the lock is released. Bodies run
// with the lock held and must not call on_device or find_device, which would lock it again.
QZ_RESULT on_device(QZ_HANDLE h, const char* fn, const std::string& args, const Body& body) {
    QZ_RESULT r = QZ_OK;
    uint32_t index = 0;
    if (st().lookup(h, &r, &index)) {
        std::lock_guard<std::mutex> g(st().mu);
        r = body(st().devices[index], st().settings[index], index);
    }
    return st().traced(fn, args, r);
}

// Copies a value out to the caller. The size written is that of T, so the type of the field passed
// decides how much room the caller needs: one byte for `cec`, four for an `hdmi` slot. memcpy
// makes no demand on the pointer's alignment.
template <class T>
QZ_RESULT put(void* p, const T& v) {
    if (!p) return QZ_ERR_INVALID_PARAMETER;
    std::memcpy(p, &v, sizeof v);
    return QZ_OK;
}
// The reverse of put: reads sizeof(T) bytes from the caller into a field. A null pointer leaves
// the field as it was.
template <class T>
QZ_RESULT take(const void* p, T* v) {
    if (!p) return QZ_ERR_INVALID_PARAMETER;
    std::memcpy(v, p, sizeof *v);
    return QZ_OK;
}

// Builds the trace arguments of a set call. `n` bytes are read from the caller's memory before the
// handle or the attribute is checked, so `n` must not exceed what that attribute really passes; 0
// leaves the value out.
std::string attr_args(QZ_HANDLE h, QZ_U32 attr, const void* p, size_t n) {
    std::string s = qzsim::fmt("%s, %u", hx(h).c_str(), attr);
    if (p && n) s += ", " + hex_bytes(p, n);
    return s;
}

// Each connect takes a live object of its own kind: an input (a decoder, an external input,
// the front end), a display, or a window; any other handle is refused.
bool of_kind(uint32_t kind, QZ_HANDLE other) {
    using qzsim::Module;
    uint32_t display = 0;
    QZ_HANDLE input = QZ_INVALID_HANDLE;
    switch (kind) {
    case 0: return qzsim::handle_check(other, {Module::VIDEO, Module::EXTIN, Module::AFE}) == QZ_OK;
    // display_index_of accepts windows as well as displays, so a handle that window_input
    // recognises is ruled out here.
    case 1: return qzsim::display::display_index_of(other, &display) && !qzsim::display::window_input(other, &input);
    default: return qzsim::display::window_input(other, &input);
    }
}

// Shared by the three connect calls. `kind` indexes `conn` directly and must be 0 to 2. A refused
// handle leaves the earlier connection in place, an accepted one replaces it. The check calls into
// the display module with this module's lock held, so nothing on that path may call back into
// these functions.
QZ_RESULT connect(QZ_HANDLE hOut, uint32_t kind, QZ_HANDLE other, const char* fn) {
    return on_device(hOut, fn, qzsim::fmt("%s, %s", hx(hOut).c_str(), hx(other).c_str()),
                     [&](const Device&, Settings& s, uint32_t) {
                         if (!of_kind(kind, other)) return QZ_ERR_INVALID_HANDLE;
                         s.conn[kind] = other;
                         return QZ_OK;
                     });
}

// An attribute of another kind of output is a wrong argument, not a feature the board lacks.
constexpr QZ_RESULT kOtherKind = QZ_ERR_INVALID_PARAMETER;

bool is_panel(const Device& d) { return d.type == E_QZ_DISPOUT_DEVICE_PANEL; }
bool is_frc(const Device& d) { return d.type == E_QZ_DISPOUT_DEVICE_FRC; }

}  // namespace


extern "C" {

QZ_RESULT QZ_DISPOUT_Init(const QZ_DISPOUT_InitParams_t* pstInitParams) {
    return st().init(__func__, pstInitParams, sizeof(QZ_DISPOUT_InitParams_t), [] {
        std::lock_guard<std::mutex> g(st().mu);
        load_board(st());
        return QZ_OK;
    });
}

QZ_RESULT QZ_DISPOUT_DeInit(void) {
    // The callback drops the handles only. Devices and settings are replaced when load_board runs
    // at the next init.
    return st().deinit(__func__, [] { st().table.clear(); });
}

QZ_RESULT QZ_DISPOUT_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) { return st().set_debug(__func__, eCmd, u32Value, dump); }

QZ_RESULT QZ_DISPOUT_Open(const QZ_DISPOUT_OpenParams_t* p, QZ_HANDLE* phOut) {
    // Filled even for a null `p`, so that a refused call can still be traced with its arguments.
    uint32_t type = p ? p->eType : 0, id = p ? p->u32DeviceId : 0, index = 0;
    std::string args = p ? qzsim::fmt("%u, %u", type, id) : "NULL";
    QZ_RESULT r;
    if (!st().lc.inited()) r = QZ_ERR_NOT_INITED;
    else if (!p || !phOut) r = QZ_ERR_INVALID_PARAMETER;
    else if (!find_device(type, id, &index)) r = QZ_ERR_NOT_AVAILABLE;
    else {
        // The table slot is the device's position, so every handle of one output reaches the same
        // Settings.
        auto o = std::make_shared<Output>();
        o->index = index;
        r = st().table.open(index, o, phOut);
    }
    return st().traced(__func__, args, r);
}
QZ_RESULT QZ_DISPOUT_GetHandle(QZ_U32 eType, QZ_U32 u32DeviceId, QZ_HANDLE* phOut) {
    uint32_t index = 0;
    bool known = st().lc.inited() && find_device(eType, u32DeviceId, &index);
    return st().get(__func__, qzsim::fmt("%u, %u", eType, u32DeviceId), known, index, phOut);
}
QZ_RESULT QZ_DISPOUT_DupHandle(QZ_HANDLE hOut, QZ_U8 bStrongRef, QZ_HANDLE* phNew) {
    return st().dup(__func__, hOut, bStrongRef, phNew);
}
QZ_RESULT QZ_DISPOUT_Close(QZ_HANDLE hOut) { return st().close(__func__, hOut, nullptr); }

QZ_RESULT QZ_DISPOUT_EnableMute(QZ_HANDLE hOut, QZ_U32 u32Mute) {
    return on_device(hOut, __func__, qzsim::fmt("%s, %u", hx(hOut).c_str(), u32Mute), [&](const Device&, Settings& s, uint32_t) {
        // The mute is a mask whose bits are set and cleared independently: enabling 0x1 and then
        // 0x4 gives 0x5, and disabling 0x1 afterwards leaves 0x4.
        s.mute |= u32Mute;
        return QZ_OK;
    });
}
QZ_RESULT QZ_DISPOUT_DisableMute(QZ_HANDLE hOut, QZ_U32 u32Mute) {
    return on_device(hOut, __func__, qzsim::fmt("%s, %u", hx(hOut).c_str(), u32Mute), [&](const Device&, Settings& s, uint32_t) {
        s.mute &= ~u32Mute;
        return QZ_OK;
    });
}
QZ_RESULT QZ_DISPOUT_GetMute(QZ_HANDLE hOut, QZ_U32* pu32Mute) {
    return on_device(hOut, __func__, hx(hOut), [&](const Device&, Settings& s, uint32_t) { return put(pu32Mute, s.mute); });
}
QZ_RESULT QZ_DISPOUT_PowerOn(QZ_HANDLE hOut) {
    return on_device(hOut, __func__, hx(hOut), [&](const Device&, Settings& s, uint32_t) {
        s.power = 1;
        return QZ_OK;
    });
}
QZ_RESULT QZ_DISPOUT_PowerOff(QZ_HANDLE hOut) {
    return on_device(hOut, __func__, hx(hOut), [&](const Device&, Settings& s, uint32_t) {
        s.power = 0;
        return QZ_OK;
    });
}
QZ_RESULT QZ_DISPOUT_GetPower(QZ_HANDLE hOut, QZ_U32* pu32On) {
    return on_device(hOut, __func__, hx(hOut), [&](const Device&, Settings& s, uint32_t) { return put(pu32On, s.power); });
}
QZ_RESULT QZ_DISPOUT_ConnectInput(QZ_HANDLE hOut, QZ_HANDLE hInput) { return connect(hOut, 0, hInput, __func__); }
QZ_RESULT QZ_DISPOUT_ConnectDisplay(QZ_HANDLE hOut, QZ_HANDLE hDisplay) { return connect(hOut, 1, hDisplay, __func__); }
QZ_RESULT QZ_DISPOUT_ConnectWindow(QZ_HANDLE hOut, QZ_HANDLE hWindow) { return connect(hOut, 2, hWindow, __func__); }
QZ_RESULT QZ_DISPOUT_GetConnection(QZ_HANDLE hOut, QZ_U32 u32Kind, QZ_HANDLE* phOther) {
    return on_device(hOut, __func__, qzsim::fmt("%s, %u", hx(hOut).c_str(), u32Kind), [&](const Device&, Settings& s, uint32_t) {
        // Returns the handle as it was stored, without checking that the object is still open. A
        // kind that was never connected gives QZ_INVALID_HANDLE with QZ_OK.
        return u32Kind < 3 ? put(phOther, s.conn[u32Kind]) : QZ_ERR_INVALID_PARAMETER;
    });
}
QZ_RESULT QZ_DISPOUT_UserCmd(QZ_HANDLE hOut, QZ_U32 u32Cmd, const void* pParams, QZ_U32 u32Len) {
    std::string args = qzsim::fmt("%s, %u, %u", hx(hOut).c_str(), u32Cmd, u32Len);
    // The limit is tested here as well as in the body, because the bytes are read for the trace
    // before the body runs. The command has no effect beyond being traced.
    if (pParams && u32Len <= 256) args += ", " + hex_bytes(pParams, u32Len);
    return on_device(hOut, __func__, args, [&](const Device&, Settings&, uint32_t) {
        return pParams && u32Len <= 256 ? QZ_OK : QZ_ERR_INVALID_PARAMETER;
    });
}

QZ_RESULT QZ_DISPOUT_GetDeviceIdList(QZ_U32 eDeviceType, QZ_DISPOUT_DeviceIdList_t* pstList) {
    QZ_RESULT r = QZ_OK;
    if (!st().lc.inited()) r = QZ_ERR_NOT_INITED;
    else if (!pstList || eDeviceType >= QZ_DISPOUT_TYPE_COUNT) r = QZ_ERR_INVALID_PARAMETER;
    else {
        std::lock_guard<std::mutex> g(st().mu);
        // Ids are listed in board order. A valid type without devices succeeds with a count of 0.
        pstList->u8Count = 0;
        for (const Device& d : st().devices)
            if (d.type == eDeviceType && pstList->u8Count < 255) pstList->au8Ids[pstList->u8Count++] = static_cast<QZ_U8>(d.id);
    }
    return st().traced(__func__, qzsim::fmt("%u", eDeviceType), r);
}

QZ_RESULT QZ_DISPOUT_HdmiSetAttr(QZ_HANDLE hOut, QZ_U32 u32Attr, const void* pValue) {
    // Bytes to trace for each attribute: the whole structure for 3, one byte for 6, none for 10,
    // whose value is a path and is added as text below. Numbers above 8 pass a null pointer on the
    // next line, so nothing is read for an attribute that may not exist.
    size_t n = u32Attr == 3 ? sizeof(QZ_DISPOUT_HdmiAudioConfig_t) : u32Attr == 6 ? 1 : u32Attr == 10 ? 0 : 4;
    std::string args = attr_args(hOut, u32Attr, u32Attr <= 8 ? pValue : nullptr, n);
    if (u32Attr == 10 && pValue) args += qzsim::fmt(", \"%.255s\"", static_cast<const char*>(pValue));
    return on_device(hOut, __func__, args, [&](const Device& d, Settings& s, uint32_t) -> QZ_RESULT {
        bool hdmi = d.type == E_QZ_DISPOUT_DEVICE_HDMI;
        // A panel shares just the timing type attribute with HDMI; every other attribute needs an
        // HDMI device.
        if (!hdmi && !(is_panel(d) && u32Attr == E_QZ_DISPOUT_HDMI_ATTR_TIMINGTYPE)) return kOtherKind;
        switch (u32Attr) {
            case 3: return take(pValue, &s.audio);
            case 6: return take(pValue, &s.cec);
            case 9: return QZ_ERR_NOT_SUPPORT;
            case 10: {
                std::vector<uint8_t> bytes;
                if (!pValue) return QZ_ERR_INVALID_PARAMETER;
                if (!read_firmware(static_cast<const char*>(pValue), st().firmware_max, &bytes)) return QZ_ERR_FAILED;
                // With no worker the image is written unpaced and under the module lock, so the
                // call returns only once the file is synced and renamed, and other calls on the
                // module wait for it.
                return store_image(image_path(d), bytes, nullptr, 0, {}) ? QZ_OK : QZ_ERR_FAILED;
            }
            // Attributes 3 and 6 were taken above; the rest up to 8 are plain 32-bit values in
            // `hdmi`.
            default: return u32Attr <= 8 ? take(pValue, &s.hdmi[u32Attr]) : QZ_ERR_INVALID_PARAMETER;
        }
    });
}
QZ_RESULT QZ_DISPOUT_HdmiGetAttr(QZ_HANDLE hOut, QZ_U32 u32Attr, void* pValue) {
    return on_device(hOut, __func__, qzsim::fmt("%s, %u", hx(hOut).c_str(), u32Attr), [&](const Device& d, Settings& s, uint32_t) -> QZ_RESULT {
        bool hdmi = d.type == E_QZ_DISPOUT_DEVICE_HDMI;
        if (!hdmi && !(is_panel(d) && u32Attr == E_QZ_DISPOUT_HDMI_ATTR_TIMINGTYPE)) return kOtherKind;
        switch (u32Attr) {
            case 3: return put(pValue, s.audio);
            case 6: return put(pValue, s.cec);
            case 9: {
                // Assembled on request from the device and its settings, which is why setting
                // attribute 9 is refused.
                QZ_DISPOUT_DeviceInfo_t info{};
                info.u16SizeofStructure = sizeof info;
                info.eDeviceType = d.type;
                info.u32DeviceId = d.id;
                info.eTimingType = s.hdmi[8];
                info.u32PowerOn = s.power;
                info.u32Mute = s.mute;
                return put(pValue, info);
            }
            case 10: return QZ_ERR_NOT_SUPPORT;
            default: return u32Attr <= 8 ? put(pValue, s.hdmi[u32Attr]) : QZ_ERR_INVALID_PARAMETER;
        }
    });
}

QZ_RESULT QZ_DISPOUT_CvbsSetAttr(QZ_HANDLE hOut, QZ_U32 u32Attr, const void* pValue) {
    std::string args = qzsim::fmt("%s, %u", hx(hOut).c_str(), u32Attr);
    // The descriptor is copied out before the handle is looked up, because the trace shows its
    // contents. `ttx_ok` requires a data pointer and at most 4096 bytes, which bounds the hex
    // dump; the body relies on the same result.
    QZ_DISPOUT_TtxData_t ttx{};
    bool ttx_ok = false;
    if (u32Attr == E_QZ_DISPOUT_CVBS_ATTR_TTXDATA && pValue) {
        std::memcpy(&ttx, pValue, sizeof ttx);
        ttx_ok = ttx.pu8Data && ttx.u32Length <= 4096;
        args += qzsim::fmt(", length %u, count %u", ttx.u32Length, ttx.u32Count);
        if (ttx_ok) args += ", " + hex_bytes(ttx.pu8Data, ttx.u32Length);
    } else if (u32Attr == E_QZ_DISPOUT_CVBS_ATTR_TVSYSTEM && pValue) {
        args += ", " + hex_bytes(pValue, 4);
    }
    return on_device(hOut, __func__, args, [&](const Device& d, Settings& s, uint32_t) -> QZ_RESULT {
        if (d.type != E_QZ_DISPOUT_DEVICE_CVBS) return kOtherKind;
        if (u32Attr == E_QZ_DISPOUT_CVBS_ATTR_TVSYSTEM) {
            uint32_t v = 0;
            // Checked in a local first, so a refused value leaves the current system unchanged.
            if (take(pValue, &v) != QZ_OK || v > E_QZ_DISPOUT_TVSYS_PAL) return QZ_ERR_INVALID_PARAMETER;
            s.tv_system = v;
            return QZ_OK;
        }
        if (u32Attr == E_QZ_DISPOUT_CVBS_ATTR_TTXDATA) {
            if (!ttx_ok) return QZ_ERR_INVALID_PARAMETER;
            // Replaces the earlier data with a copy, so the caller may reuse its buffer
            // afterwards. A length of 0 with a valid pointer empties it.
            s.ttx.assign(ttx.pu8Data, ttx.pu8Data + ttx.u32Length);
            s.ttx_count = ttx.u32Count;
            return QZ_OK;
        }
        return QZ_ERR_NOT_SUPPORT;
    });
}
QZ_RESULT QZ_DISPOUT_CvbsGetAttr(QZ_HANDLE hOut, QZ_U32 u32Attr, void* pValue) {
    return on_device(hOut, __func__, qzsim::fmt("%s, %u", hx(hOut).c_str(), u32Attr), [&](const Device& d, Settings& s, uint32_t) -> QZ_RESULT {
        if (d.type != E_QZ_DISPOUT_DEVICE_CVBS) return kOtherKind;
        return u32Attr == E_QZ_DISPOUT_CVBS_ATTR_TVSYSTEM ? put(pValue, s.tv_system) : QZ_ERR_NOT_SUPPORT;
    });
}
QZ_RESULT QZ_DISPOUT_YpbprSetAttr(QZ_HANDLE hOut, QZ_U32 u32Attr, const void* pValue) {
    return on_device(hOut, __func__, attr_args(hOut, u32Attr, pValue, 4), [&](const Device& d, Settings& s, uint32_t) -> QZ_RESULT {
        if (d.type != E_QZ_DISPOUT_DEVICE_YPBPR) return kOtherKind;
        return u32Attr == 0 ? take(pValue, &s.ypbpr) : QZ_ERR_INVALID_PARAMETER;
    });
}
QZ_RESULT QZ_DISPOUT_YpbprGetAttr(QZ_HANDLE hOut, QZ_U32 u32Attr, void* pValue) {
    return on_device(hOut, __func__, qzsim::fmt("%s, %u", hx(hOut).c_str(), u32Attr), [&](const Device& d, Settings& s, uint32_t) -> QZ_RESULT {
        if (d.type != E_QZ_DISPOUT_DEVICE_YPBPR) return kOtherKind;
        return u32Attr == 0 ? put(pValue, s.ypbpr) : QZ_ERR_INVALID_PARAMETER;
    });
}

QZ_RESULT QZ_DISPOUT_PanelSetAttr(QZ_HANDLE hOut, QZ_U32 u32Attr, const void* pValue) {
    // Bytes to trace for attributes 0 to 10, matching what the switch below reads; the read-only 5
    // to 7 have 0. The entries are single bytes, so sizeof is also their count. A new attribute
    // needs an entry here as well as a case, or its value is missing from the trace.
    static const uint8_t kSize[] = {1, 1, 4, 4, 8, 0, 0, 0, 1, 2, 2};
    size_t n = u32Attr < sizeof kSize ? kSize[u32Attr] : 0;
    return on_device(hOut, __func__, attr_args(hOut, u32Attr, pValue, n), [&](const Device& d, Settings& s, uint32_t) -> QZ_RESULT {
        if (!is_panel(d)) return kOtherKind;
        switch (u32Attr) {
            case 0: return take(pValue, &s.backlight);
            case 1: return take(pValue, &s.vcc);
            case 2: return take(pValue, &s.panel_mode);
            case 3: {
                uint32_t v = 0;
                if (take(pValue, &v) != QZ_OK) return QZ_ERR_INVALID_PARAMETER;
                s.backlight_value = v;
                return QZ_OK;
            }
            case 4: {
                QZ_DISPOUT_PanelSsc_t ssc{};
                if (take(pValue, &ssc) != QZ_OK) return QZ_ERR_INVALID_PARAMETER;
                s.ssc = ssc;
                // The size field is set here rather than taken from the caller, so that reading
                // attribute 4 reports the true size.
                s.ssc.u16SizeofStructure = sizeof ssc;
                return QZ_OK;
            }
            case 8:
                if (!pValue) return QZ_ERR_INVALID_PARAMETER;
                // Works in one direction: a non-zero byte switches SSC off, while 0 changes
                // nothing. Attribute 4 is the way to switch it on. Attributes 9 and 10 edit the
                // same structure.
                if (*static_cast<const QZ_U8*>(pValue)) s.ssc.bSscEnable = 0;
                return QZ_OK;
            case 9: return take(pValue, &s.ssc.u16SscSpan);
            case 10: return take(pValue, &s.ssc.u16SscStep);
            case 5:
            case 6:
            case 7: return QZ_ERR_NOT_SUPPORT;  // read only
            default: return QZ_ERR_INVALID_PARAMETER;
        }
    });
}
QZ_RESULT QZ_DISPOUT_PanelGetAttr(QZ_HANDLE hOut, QZ_U32 u32Attr, void* pValue) {
    return on_device(hOut, __func__, qzsim::fmt("%s, %u", hx(hOut).c_str(), u32Attr), [&](const Device& d, Settings& s, uint32_t) -> QZ_RESULT {
        if (!is_panel(d)) return kOtherKind;
        switch (u32Attr) {
            case 0: return put(pValue, s.backlight);
            case 1: return put(pValue, s.vcc);
            case 2: return put(pValue, s.panel_mode);
            case 3: return put(pValue, s.backlight_value);
            case 4: return put(pValue, s.ssc);
            case 5: return put(pValue, QZ_DISPOUT_PanelInfo_t{sizeof(QZ_DISPOUT_PanelInfo_t), d.width, d.height});
            case 6: return put(pValue, QZ_DISPOUT_PwmRange_t{sizeof(QZ_DISPOUT_PwmRange_t), 0, d.pwm_min, d.pwm_max});
            case 7: {
                // Read from the PWM model at the time of the call, always from channel 0, and
                // translated field by field into this module's structure.
                QZ_PWM_Attr_t a{};
                qzmodel::pwm_channel_attr(0, &a);
                QZ_DISPOUT_PwmSetting_t p{};
                p.u16SizeofStructure = sizeof p;
                p.u32Period = a.u32PWMPeriod;
                p.u32Duty = a.u32PWMDuty;
                p.u16Div = a.u16PWMDiv;
                p.bResetEn = a.bRsten;
                p.bVdben = a.bVdben;
                p.bDben = a.bDben;
                p.u32Shift = a.u32PWMShift;
                return put(pValue, p);
            }
            default: return QZ_ERR_INVALID_PARAMETER;
        }
    });
}

QZ_RESULT QZ_DISPOUT_FRCSetAttr(QZ_HANDLE hOut, QZ_U32 u32Attr, const void* pValue) {
    size_t n = u32Attr == QZ_DISPOUT_FRC_ATTR_TIMING ? sizeof(QZ_DISPOUT_FrcTiming_t) : u32Attr == QZ_DISPOUT_FRC_ATTR_UPGRADE ? 0 : 4;
    std::string args = attr_args(hOut, u32Attr, pValue, n);
    if (u32Attr == QZ_DISPOUT_FRC_ATTR_UPGRADE && pValue) args += qzsim::fmt(", \"%.255s\"", static_cast<const char*>(pValue));
    return on_device(hOut, __func__, args, [&](const Device& d, Settings& s, uint32_t index) -> QZ_RESULT {
        if (!is_frc(d)) return kOtherKind;
        // A disabled chip refuses every attribute, including the upgrade status, until private
        // control 4 enables it again.
        if (st().frc_disabled[index]) return QZ_ERR_NOT_AVAILABLE;
        if (u32Attr == QZ_DISPOUT_FRC_ATTR_TIMING) return take(pValue, &s.frc_timing);
        if (u32Attr == QZ_DISPOUT_FRC_ATTR_UPGRADE_STATUS) return QZ_ERR_NOT_SUPPORT;
        if (u32Attr == QZ_DISPOUT_FRC_ATTR_UPGRADE) {
            if (!pValue) return QZ_ERR_INVALID_PARAMETER;
            Upgrade& u = st().upgrades[index];
            // One copy at a time for each device. The check and the start happen under the same
            // lock, so two callers cannot both start one.
            if (u.worker.running()) return QZ_ERR_BUSY;
            // The worker outlives this call, so it gets its own copy of the path, cut at 4096
            // characters. The limits below are copied for the same reason: the worker then needs
            // no lock.
            std::string path(static_cast<const char*>(pValue), strnlen(static_cast<const char*>(pValue), 4096));
            std::string dest = image_path(d);
            uint64_t max = st().firmware_max, rate = st().firmware_rate;
            // Reset before the worker starts, so a caller polling straight away does not see the
            // 100 or 255 of an earlier upgrade.
            u.status = 0;
            u.started = true;
            // `u` may be captured by reference because State is never destroyed. The call has
            // already returned QZ_OK by the time the file is read, so a bad file shows up only as
            // status 255.
            u.worker.start("qz-frc-upgrade", [&u, path, dest, max, rate](qzsim::Worker& w) {
                std::vector<uint8_t> bytes;
                if (!read_firmware(path.c_str(), max, &bytes)) {
                    u.status = 255;
                    return;
                }
                bool ok = store_image(dest, bytes, &w, rate, [&](uint64_t done) {
                    // Held at 99 even when all bytes are written, because the sync and the rename
                    // are still to come. For a 1000000-byte image, 524280 bytes done gives 52.
                    u.status = static_cast<uint32_t>(std::min<uint64_t>(99, done * 100 / bytes.size()));
                });
                u.status = ok ? 100 : 255;
            });
            return QZ_OK;
        }
        return u32Attr < QZ_DISPOUT_FRC_ATTR_COUNT ? take(pValue, &s.frc[u32Attr]) : QZ_ERR_INVALID_PARAMETER;
    });
}
QZ_RESULT QZ_DISPOUT_FRCGetAttr(QZ_HANDLE hOut, QZ_U32 u32Attr, void* pValue) {
    return on_device(hOut, __func__, qzsim::fmt("%s, %u", hx(hOut).c_str(), u32Attr), [&](const Device& d, Settings& s, uint32_t index) -> QZ_RESULT {
        if (!is_frc(d)) return kOtherKind;
        if (st().frc_disabled[index]) return QZ_ERR_NOT_AVAILABLE;
        if (u32Attr == QZ_DISPOUT_FRC_ATTR_TIMING) return put(pValue, s.frc_timing);
        // Loads the atomic without waiting for the worker, so it can be polled during a copy.
        if (u32Attr == QZ_DISPOUT_FRC_ATTR_UPGRADE_STATUS) return put(pValue, st().upgrades[index].status.load());
        if (u32Attr == QZ_DISPOUT_FRC_ATTR_UPGRADE) return QZ_ERR_NOT_SUPPORT;
        return u32Attr < QZ_DISPOUT_FRC_ATTR_COUNT ? put(pValue, s.frc[u32Attr]) : QZ_ERR_INVALID_PARAMETER;
    });
}
QZ_RESULT QZ_DISPOUT_PrivateCtrl(QZ_HANDLE hOut, QZ_U32 u32Id, void* pParam) {
    std::string args = qzsim::fmt("%s, %u", hx(hOut).c_str(), u32Id);
    bool msg_ok = false;
    if (u32Id == 6 && pParam) {
        // The first byte of a message counts the bytes after it, and only 0, 4 and 7 are accepted.
        // A count of 4 therefore means 5 bytes are read. The length is settled here because the
        // trace reads the message before the body runs.
        uint8_t count = *static_cast<const uint8_t*>(pParam);
        msg_ok = count == 0 || count == 4 || count == 7;
        if (msg_ok) args += ", " + hex_bytes(pParam, 1u + count);
    } else if ((u32Id == 0 || u32Id == 4) && pParam) {
        args += ", " + hex_bytes(pParam, u32Id == 4 ? 1 : 4);
    }
    return on_device(hOut, __func__, args, [&](const Device& d, Settings& s, uint32_t index) -> QZ_RESULT {
        if (!is_frc(d)) return QZ_ERR_NOT_SUPPORT;
        if (!pParam) return QZ_ERR_INVALID_PARAMETER;
        // Handled before the disabled check, since this control is what enables the chip again:
        // non-zero disables, 0 enables.
        if (u32Id == 4) {
            st().frc_disabled[index] = *static_cast<const QZ_U8*>(pParam) != 0;
            return QZ_OK;
        }
        if (st().frc_disabled[index]) return QZ_ERR_NOT_AVAILABLE;
        switch (u32Id) {
            case 0: return take(pParam, &s.frc_3d);
            // Controls 5, 7 and 8 write a 32-bit bus number into the caller's parameter; a bus the
            // board did not list reads as 0.
            case 5: return put(pParam, d.buses[0]);
            case 7: return put(pParam, d.buses[1]);
            case 8: return put(pParam, d.buses[2]);
            case 6: {
                if (!msg_ok) return QZ_ERR_INVALID_PARAMETER;
                const auto* b = static_cast<const uint8_t*>(pParam);
                // Keeps the count byte along with the payload: a count of 7 stores 8 bytes.
                s.last_message.assign(b, b + 1 + b[0]);
                return QZ_OK;
            }
            default: return QZ_ERR_NOT_SUPPORT;
        }
    });
}

}  // extern "C"
