// Model of the 3D converter: one unit with its conversion table (the init record as received),
// the current format, the attributes, the conversion rule last set, dual view, and event
// callbacks on the unit's callback thread.
#include "qz_v3d.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "basic_module.h"
#include "display_compose.h"
#include "extin_signal.h"

namespace {

using qzsim::Module;

// The open unit; its settings start afresh with every Open.
struct Unit {
    uint32_t format = E_QZ_V3D_NONE;
    // Written by SetAttr and read back by GetAttr, except the panel GPIO, which shows just in the
    // debug dump.
    uint8_t detect_flag = 0, lr_switch = 0, panel_gpio = 0;
    uint16_t gain = 0, offset = 0;
    // This record and the rule start with their size filled in and the rest zero, so a Get before
    // any Set returns a record that the matching Set would accept.
    QZ_V3D_FormatDetectParams_t detect{sizeof(QZ_V3D_FormatDetectParams_t), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    QZ_V3D_ConvRule_t rule{sizeof(QZ_V3D_ConvRule_t), 0, 0, 0, 0, 0};
    uint32_t dual_view = 0;
};

// Handle, function and user pointer together are the identity of a registration; `flags` is the
// mask of events it wants.
struct Registration {
    QZ_HANDLE handle;
    QZ_V3D_Callback_f fn;
    void* user;
    uint32_t flags;
};

struct V3d {
    qzmodel::BasicModule basic{Module::V3D, sizeof(QZ_V3D_InitParams_t)};
    qzsim::ObjectTable<Unit> table{Module::V3D, 1};
    std::mutex mu;  // the unit's settings and the registrations
    std::vector<Registration> regs;

    V3d() {
        basic.keep_newest_record();
        // Every rule carries its size 20, or 0 as the debug tool's zeroed rules do.
        basic.check_record_with([](const void* rec) {
            // The check runs over every rule of every group; a single rule with a size that is
            // neither 0 nor the structure's rejects the whole record.
            const auto* p = static_cast<const QZ_V3D_InitParams_t*>(rec);
            for (const auto& g : p->astRules)
                for (const auto& r : g)
                    if (r.u16SizeofStructure != 0 && r.u16SizeofStructure != sizeof(QZ_V3D_ConvRule_t)) return false;
            return true;
        });
    }
};

// Built on first use and never deleted, so a callback thread still running at process exit keeps a
// valid model.
V3d& v3d() {
    static auto* m = new V3d;
    return *m;
}

QZ_RESULT traced(const char* function, const std::string& args, QZ_RESULT r) {
    qzsim::trace(Module::V3D, function, args, r);
    return r;
}

std::string hx(QZ_HANDLE h) { return qzsim::fmt("0x%08x", h); }

// 10 and anything above 12 are refused. Format 9 can be shown in 3D but not turned into 2D, the
// one difference between the two tests.
bool shows(uint32_t format) { return format <= 9 || format == 11 || format == 12; }
bool shows_as_2d(uint32_t format) { return format <= 8 || format == 11 || format == 12; }

// Bit n stands for format n: 0x3FF for 0 to 9, plus 0x800 for 11 and 0x1000 for 12. Keep it in
// step with shows(), which decides what Enable3d takes.
constexpr uint32_t kCapsFormats = 0x1BFFu;  // 0 to 9, 11, 12

// The unit behind a handle of this module.
std::shared_ptr<Unit> unit_of(QZ_HANDLE h, QZ_RESULT* r) {
    // Sets *r on every path. `mu` is not taken here; the shared pointer keeps the unit alive
    // should another thread close it before the caller is done.
    if (!v3d().basic.inited()) {
        *r = QZ_ERR_NOT_INITED;
        return nullptr;
    }
    QZ_RESULT err = QZ_OK;
    auto u = v3d().table.lookup(h, &err);
    *r = u ? QZ_OK : (err == QZ_OK ? QZ_ERR_INVALID_HANDLE : err);
    return u;
}

// Runs `fn` on the unit of `h` under the model's lock.
template <class F>
QZ_RESULT on_unit(QZ_HANDLE h, F fn) {
    QZ_RESULT r;
    auto u = unit_of(h, &r);
    if (!u) return r;
    // Held while `fn` runs, so `fn` must not call post_event or drop_registrations, which take the
    // same plain mutex. The entry points therefore post their events after on_unit has returned.
    std::lock_guard<std::mutex> l(v3d().mu);
    return fn(*u);
}

// Hands `event` to every registration that wants it, on the callback thread.
void post_event(uint32_t event) {
    // The takers are copied under the lock and posted once it is free again. An event is a bit:
    // flags of 0x3 want events 0x1 and 0x2.
    std::vector<Registration> to;
    {
        std::lock_guard<std::mutex> l(v3d().mu);
        for (const Registration& r : v3d().regs)
            if (r.flags & event) to.push_back(r);
    }
    for (const Registration& r : to)
        qzsim::post_callback(Module::V3D, r.handle, [r, event] {
            // A registration removed meanwhile gets nothing.
            bool still = false;
            {
                // Compared by value, as the vector may have changed since the posting; clearing
                // the event's flag is enough to stop the delivery.
                std::lock_guard<std::mutex> l(v3d().mu);
                for (const Registration& c : v3d().regs)
                    if (c.handle == r.handle && c.fn == r.fn && c.user == r.user && (c.flags & event)) still = true;
            }
            // Called without `mu`, since the user's function may itself call entry points that
            // lock it.
            if (still) r.fn(r.handle, event, r.user);
        });
}

// Forgets the registrations of `h` (or of every handle) and waits for their callbacks.
void drop_registrations(QZ_HANDLE h, bool all) {
    std::vector<QZ_HANDLE> handles;
    {
        std::lock_guard<std::mutex> l(v3d().mu);
        auto& regs = v3d().regs;
        // Erased before the wait below: callbacks still queued then find no registration and do
        // nothing.
        for (auto it = regs.begin(); it != regs.end();) {
            if (all || it->handle == h) {
                handles.push_back(it->handle);
                it = regs.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Must run without `mu`: a queued callback takes that lock for its check, and waiting for it
    // with the lock held would deadlock.
    for (QZ_HANDLE x : handles) qzsim::quiesce_callbacks(Module::V3D, x);
}

std::string rule_args(const QZ_V3D_ConvRule_t& r) {
    return qzsim::fmt("{size %u, %u, %u, %u, %u}", r.u16SizeofStructure, r.eInput, r.eOutput, r.ePelk, r.ePanel);
}

std::string bytes_hex(const void* p, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += qzsim::fmt(i ? " %02x" : "%02x", static_cast<const uint8_t*>(p)[i]);
    return s;
}

// The bytes each selector reads or writes: 0 for a selector outside the table.
size_t attr_size(uint32_t sel) {
    // The copies in SetAttr and GetAttr use the same widths, and the trace reads this many bytes
    // of the caller's buffer, so a new selector needs its true size here as well as its case
    // there.
    switch (sel) {
        case E_QZ_V3D_PARAMTYPE_3D_FORMAT: return sizeof(QZ_U32);
        case E_QZ_V3D_PARAMTYPE_3D_FORMAT_DETECT_FLAG:
        case E_QZ_V3D_PARAMTYPE_3D_LR_SWITCH:
        case E_QZ_V3D_PARAMTYPE_3D_PANEL_GPIO: return 1;
        case E_QZ_V3D_PARAMTYPE_3D_GAIN:
        case E_QZ_V3D_PARAMTYPE_3D_OFFSET: return sizeof(QZ_U16);
        case E_QZ_V3D_PARAMTYPE_2DTO3D_CAPABILITY: return sizeof(QZ_V3D_2dTo3dCapability_t);
        case E_QZ_V3D_PARAMTYPE_3D_FORMAT_DETECT_PARAM: return sizeof(QZ_V3D_FormatDetectParams_t);
        default: return 0;
    }
}

void dump(bool) {
    V3d& m = v3d();
    auto u = m.table.at(0);
    std::lock_guard<std::mutex> l(m.mu);
    if (!u) {
        m.basic.print_line("unit closed");
        return;
    }
    m.basic.print_line("unit open (%d references): format %u, dual view %u", m.table.refs(0), u->format, u->dual_view);
    m.basic.print_line("detect flag %u, LR switch %u, gain %u, offset %u, panel GPIO %u", u->detect_flag, u->lr_switch,
                       u->gain, u->offset, u->panel_gpio);
    m.basic.print_line("convert rule %s", rule_args(u->rule).c_str());
    m.basic.print_line("%zu callback registrations", m.regs.size());
}

}  // namespace

QZ_RESULT QZ_V3D_Init(const QZ_V3D_InitParams_t* pstInitParams) {
    return v3d().basic.init(__func__, pstInitParams);
}

QZ_RESULT QZ_V3D_DeInit(void) {
    return v3d().basic.deinit(__func__, [] {
        // The callbacks end before the table is cleared, so none runs for a unit that is already
        // gone. With `all` set the handle plays no part.
        drop_registrations(QZ_INVALID_HANDLE, true);
        v3d().table.clear();
    });
}

QZ_RESULT QZ_V3D_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) {
    return v3d().basic.set_debug(__func__, eCmd, u32Value, dump);
}

QZ_RESULT QZ_V3D_Open(const QZ_V3D_OpenParams_t* pstOpenParams, QZ_HANDLE* phV3d) {
    QZ_RESULT r;
    if (!v3d().basic.inited())
        r = QZ_ERR_NOT_INITED;
    else if (!phV3d || !pstOpenParams || !qzsim::init_record_ok(pstOpenParams, sizeof(QZ_V3D_OpenParams_t)))
        r = QZ_ERR_INVALID_PARAMETER;
    else
        r = v3d().table.open(0, std::make_shared<Unit>(), phV3d);
    return traced(__func__, pstOpenParams ? qzsim::fmt("size=%u", pstOpenParams->u16SizeofStructure) : "NULL", r);
}

QZ_RESULT QZ_V3D_Close(QZ_HANDLE hV3d) {
    QZ_RESULT r;
    if (unit_of(hV3d, &r)) {
        // Goes before the close, while the handle is still valid; registrations under another
        // handle value are left.
        drop_registrations(hV3d, false);
        r = v3d().table.close(hV3d);
    }
    return traced(__func__, hx(hV3d), r);
}

QZ_RESULT QZ_V3D_GetHandle(QZ_U32 u32Index, QZ_HANDLE* phV3d) {
    QZ_RESULT r;
    if (!v3d().basic.inited())
        r = QZ_ERR_NOT_INITED;
    else if (!phV3d || u32Index != 0)
        r = QZ_ERR_INVALID_PARAMETER;
    else
        r = v3d().table.get(0, phV3d);
    return traced(__func__, qzsim::fmt("%u", u32Index), r);
}

QZ_RESULT QZ_V3D_DupHandle(QZ_HANDLE hV3d, QZ_BOOL bStrongRef, QZ_HANDLE* phDup) {
    QZ_RESULT r;
    if (unit_of(hV3d, &r)) r = phDup ? v3d().table.dup(hV3d, phDup) : QZ_ERR_INVALID_PARAMETER;
    return traced(__func__, qzsim::fmt("%s, %u", hx(hV3d).c_str(), bStrongRef), r);
}

QZ_RESULT QZ_V3D_GetCaps(QZ_V3D_Caps_t* pstCaps) {
    // Needs the module initialised but no open unit. The caller's size is checked first, then the
    // whole record is overwritten.
    QZ_RESULT r = QZ_OK;
    if (!v3d().basic.inited())
        r = QZ_ERR_NOT_INITED;
    else if (!pstCaps || !qzsim::init_record_ok(pstCaps, sizeof(QZ_V3D_Caps_t)))
        r = QZ_ERR_INVALID_PARAMETER;
    else
        *pstCaps = QZ_V3D_Caps_t{sizeof(QZ_V3D_Caps_t), 0, kCapsFormats};
    return traced(__func__, "", r);
}

QZ_RESULT QZ_V3D_Enable3d(QZ_HANDLE hV3d, QZ_U32 e3dType) {
    QZ_RESULT r = on_unit(hV3d, [&](Unit& u) {
        if (!shows(e3dType)) return QZ_ERR_INVALID_PARAMETER;
        u.format = e3dType;
        return QZ_OK;
    });
    // Posted after each accepted call, also when the format was already the one set.
    if (r == QZ_OK) post_event(QZ_V3D_EVENT_FORMAT_CHANGED);
    return traced(__func__, qzsim::fmt("%s, %u", hx(hV3d).c_str(), e3dType), r);
}

QZ_RESULT QZ_V3D_Enable3dTo2d(QZ_HANDLE hV3d, QZ_U32 e3dType) {
    QZ_RESULT r = on_unit(hV3d, [&](Unit& u) {
        // The type must be one that can be converted, yet it is not stored: the unit goes to no 3D
        // format whatever was passed. 9 is refused here though Enable3d takes it.
        if (!shows_as_2d(e3dType)) return QZ_ERR_INVALID_PARAMETER;
        u.format = E_QZ_V3D_NONE;
        return QZ_OK;
    });
    if (r == QZ_OK) post_event(QZ_V3D_EVENT_FORMAT_CHANGED);
    return traced(__func__, qzsim::fmt("%s, %u", hx(hV3d).c_str(), e3dType), r);
}

QZ_RESULT QZ_V3D_Detect3dFormat(QZ_HANDLE hV3d, QZ_HANDLE hWindow, QZ_U32* pe3dType) {
    QZ_RESULT r;
    uint32_t format = E_QZ_V3D_NONE;
    // The unit only has to exist; its own format is not changed by detection. The window leads to
    // its input, and the input to the format.
    if (unit_of(hV3d, &r)) {
        QZ_HANDLE input = QZ_INVALID_HANDLE;
        if (!pe3dType) {
            r = QZ_ERR_INVALID_PARAMETER;
        } else if (!qzsim::display::window_input(hWindow, &input)) {
            r = QZ_ERR_INVALID_HANDLE;
        } else {
            // An external input tells its picture's format; a decoder's picture is 2D here.
            if (!qzmodel::extin::handle_format_3d(input, &format)) format = E_QZ_V3D_NONE;
            *pe3dType = format;
        }
    }
    // Sent for a 2D result as well; the event carries no format.
    if (r == QZ_OK) post_event(QZ_V3D_EVENT_FORMAT_DETECTED);
    return traced(__func__, qzsim::fmt("%s, %s -> %u", hx(hV3d).c_str(), hx(hWindow).c_str(), format), r);
}

QZ_RESULT QZ_V3D_EnableDualView(QZ_HANDLE hV3d, QZ_U32 bEnable) {
    QZ_RESULT r = on_unit(hV3d, [&](Unit& u) {
        // Any non-zero value is kept as 1; the trace shows the value as passed.
        u.dual_view = bEnable ? 1 : 0;
        return QZ_OK;
    });
    return traced(__func__, qzsim::fmt("%s, %u", hx(hV3d).c_str(), bEnable), r);
}

QZ_RESULT QZ_V3D_Set3dConvertRule(QZ_HANDLE hV3d, const QZ_V3D_ConvRule_t* pstRule) {
    QZ_RESULT r = on_unit(hV3d, [&](Unit& u) {
        // Stricter than the init table: here a size of 0 is refused.
        if (!pstRule || pstRule->u16SizeofStructure != sizeof *pstRule) return QZ_ERR_INVALID_PARAMETER;
        u.rule = *pstRule;
        return QZ_OK;
    });
    return traced(__func__, hx(hV3d) + ", " + (pstRule ? rule_args(*pstRule) : "NULL"), r);
}

QZ_RESULT QZ_V3D_Get3dConvertRule(QZ_HANDLE hV3d, QZ_V3D_ConvRule_t* pstRule) {
    QZ_RESULT r = on_unit(hV3d, [&](Unit& u) {
        if (!pstRule) return QZ_ERR_INVALID_PARAMETER;
        *pstRule = u.rule;
        return QZ_OK;
    });
    // pstRule is dereferenced only on success, which means it was not null.
    return traced(__func__, hx(hV3d) + (r == QZ_OK ? " -> " + rule_args(*pstRule) : ""), r);
}

QZ_RESULT QZ_V3D_SetAttr(QZ_HANDLE hV3d, QZ_U32 eParamsType, const void* pData) {
    // Found before the handle is checked because the trace needs it too; 0 makes an unknown
    // selector an invalid parameter.
    const size_t n = attr_size(eParamsType);
    QZ_RESULT r = on_unit(hV3d, [&](Unit& u) {
        if (!pData || n == 0) return QZ_ERR_INVALID_PARAMETER;
        switch (eParamsType) {
            case E_QZ_V3D_PARAMTYPE_3D_FORMAT_DETECT_FLAG: std::memcpy(&u.detect_flag, pData, 1); break;
            case E_QZ_V3D_PARAMTYPE_3D_LR_SWITCH: std::memcpy(&u.lr_switch, pData, 1); break;
            case E_QZ_V3D_PARAMTYPE_3D_PANEL_GPIO: std::memcpy(&u.panel_gpio, pData, 1); break;
            case E_QZ_V3D_PARAMTYPE_3D_GAIN: std::memcpy(&u.gain, pData, 2); break;
            case E_QZ_V3D_PARAMTYPE_3D_OFFSET: std::memcpy(&u.offset, pData, 2); break;
            case E_QZ_V3D_PARAMTYPE_3D_FORMAT_DETECT_PARAM: {
                // Copied into a local first: the size is tested before the stored settings change,
                // and memcpy asks no alignment of the caller's pointer.
                QZ_V3D_FormatDetectParams_t d;
                std::memcpy(&d, pData, sizeof d);
                if (d.u16SizeofStructure != sizeof d) return QZ_ERR_INVALID_PARAMETER;
                u.detect = d;
                break;
            }
            default: return QZ_ERR_INVALID_PARAMETER;  // the format and the capability are read only
        }
        return QZ_OK;
    });
    std::string args = qzsim::fmt("%s, %u", hx(hV3d).c_str(), eParamsType);
    // The bytes are traced even for a refused call. The two read-only selectors are left out,
    // since their buffer carries no input.
    if (pData && n && eParamsType != E_QZ_V3D_PARAMTYPE_3D_FORMAT && eParamsType != E_QZ_V3D_PARAMTYPE_2DTO3D_CAPABILITY)
        args += ", " + bytes_hex(pData, n);
    return traced(__func__, args, r);
}

QZ_RESULT QZ_V3D_GetAttr(QZ_HANDLE hV3d, QZ_U32 eParamsType, void* pData) {
    const size_t n = attr_size(eParamsType);
    QZ_RESULT r = on_unit(hV3d, [&](Unit& u) {
        if (!pData || n == 0) return QZ_ERR_INVALID_PARAMETER;
        switch (eParamsType) {
            case E_QZ_V3D_PARAMTYPE_3D_FORMAT: std::memcpy(pData, &u.format, 4); break;
            case E_QZ_V3D_PARAMTYPE_3D_FORMAT_DETECT_FLAG: std::memcpy(pData, &u.detect_flag, 1); break;
            case E_QZ_V3D_PARAMTYPE_3D_LR_SWITCH: std::memcpy(pData, &u.lr_switch, 1); break;
            case E_QZ_V3D_PARAMTYPE_3D_GAIN: std::memcpy(pData, &u.gain, 2); break;
            case E_QZ_V3D_PARAMTYPE_3D_OFFSET: std::memcpy(pData, &u.offset, 2); break;
            case E_QZ_V3D_PARAMTYPE_2DTO3D_CAPABILITY: {
                const QZ_V3D_2dTo3dCapability_t c{sizeof c, 1, 1};
                std::memcpy(pData, &c, sizeof c);
                break;
            }
            case E_QZ_V3D_PARAMTYPE_3D_FORMAT_DETECT_PARAM: std::memcpy(pData, &u.detect, sizeof u.detect); break;
            default: return QZ_ERR_INVALID_PARAMETER;  // the panel GPIO is written only
        }
        return QZ_OK;
    });
    std::string args = qzsim::fmt("%s, %u", hx(hV3d).c_str(), eParamsType);
    // The buffer is read only after success, when all n bytes have just been written.
    if (r == QZ_OK) args += " -> " + bytes_hex(pData, n);
    return traced(__func__, args, r);
}

QZ_RESULT QZ_V3D_RegisterCallback(QZ_HANDLE hV3d, const QZ_V3D_CallbackParams_t* pstParams) {
    QZ_RESULT r = on_unit(hV3d, [&](Unit&) {
        if (!pstParams || !pstParams->pfnCallback) return QZ_ERR_INVALID_PARAMETER;
        // Registering the same function and user pointer again widens the mask instead of adding
        // an entry: 0x1 followed by 0x2 gives one entry with 0x3, so an event still reaches the
        // function once.
        for (Registration& reg : v3d().regs)
            if (reg.handle == hV3d && reg.fn == pstParams->pfnCallback && reg.user == pstParams->pUserData) {
                reg.flags |= pstParams->u32EventFlags;
                return QZ_OK;
            }
        v3d().regs.push_back({hV3d, pstParams->pfnCallback, pstParams->pUserData, pstParams->u32EventFlags});
        return QZ_OK;
    });
    return traced(__func__, qzsim::fmt("%s, flags 0x%x", hx(hV3d).c_str(), pstParams ? pstParams->u32EventFlags : 0u), r);
}

QZ_RESULT QZ_V3D_UnRegisterCallback(QZ_HANDLE hV3d, QZ_U32 u32EventFlags) {
    QZ_RESULT r = on_unit(hV3d, [&](Unit&) {
        // Clearing the flags first makes callbacks still queued fail their check at delivery. The
        // entries stay for now, and go after the wait.
        for (Registration& reg : v3d().regs)
            if (reg.handle == hV3d) reg.flags &= ~u32EventFlags;
        return QZ_OK;
    });
    if (r == QZ_OK) {
        // Callbacks of this handle already running finish before the call returns; registrations
        // left without events go.
        qzsim::quiesce_callbacks(Module::V3D, hV3d);
        // Locked only after the wait, for the same reason as in drop_registrations. The flags are
        // read afresh, so a registration renewed in the meantime stays.
        std::lock_guard<std::mutex> l(v3d().mu);
        auto& regs = v3d().regs;
        // erase returns the entry after the removed one, so nothing is skipped. An entry with 0x3
        // that gives up 0x1 keeps 0x2 and stays.
        for (auto it = regs.begin(); it != regs.end();) it = (it->handle == hV3d && it->flags == 0) ? regs.erase(it) : it + 1;
    }
    return traced(__func__, qzsim::fmt("%s, 0x%x", hx(hV3d).c_str(), u32EventFlags), r);
}
