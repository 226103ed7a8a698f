// Model of the MHL port: an MHL source on one HDMI input (board.json "mhl"): its cable over
// time, the CBUS that comes up a while after the cable, its device capability bytes, and the
// remote keys it sends while the TV shows that input, delivered to the registered callback on
// the module's callback thread. IR keys sent to it are traced.
#include "qz_mhl.h"

#include <array>
#include <cstring>

#include "av_model.h"
#include "basic_module.h"
#include "extin_signal.h"
#include "mhl_cable.h"
#include "qz_extin.h"
#include "timeline.h"

namespace {

using qzmodel::hx;

// Ties a cable timeline, a selected input and a list of timed remote keys into one port. Init
// loads them from the board and starts the key thread; SourceChange then marks the port as shown,
// which starts the clock for the keys. The thread picks due keys under the state's lock but posts
// them after letting it go. Cable state has a separate lock, taken after the state's lock where
// both are needed, and CBUS state is worked out from it on demand.
struct Port {};

struct State : qzmodel::AvModel<Port> {
    State() : AvModel(qzsim::Module::MHL, 1) {}
    uint32_t port = 0;
    uint32_t cbus_delay_ms = 0;
    std::array<uint8_t, 16> devcap{};
    bool multi_port = false;
    // Kept sorted by time, because the key thread looks only at the entry under next_key.
    std::vector<std::pair<uint64_t, uint32_t>> rcp;  // (at_ms after the source change, key)
    QZ_MHL_CallbackParams_t cb{};
    uint8_t auto_switch = 0;
    uint32_t vbus = 0;
    bool selected = false;
    // Zero point for the times in rcp; set when the port goes from not shown to shown.
    uint64_t selected_ms = 0;
    size_t next_key = 0;
    // Created by the first Init and then reused: DeInit stops the worker but doesn't free it.
    qzsim::Worker* keys = nullptr;
};

State& st() {
    static State* s = new State;  // immortal: model threads may outlive main
    return *s;
}

qzmodel::BasicModule& basic() {
    static auto* m = new qzmodel::BasicModule(qzsim::Module::MHL, sizeof(QZ_MHL_InitParams_t));
    return *m;
}

// The cable's timeline and its start (the Init), apart from the port's state under its own lock
// that is never held while calling out: the external-input model reads it under its lock.
struct Cable {
    std::mutex mu;
    qzmodel::Timeline<bool> steps;
    uint64_t start_ms = 0;
    // True between Init and DeInit; while false, cable_at reports failure and leaves its outputs
    // untouched.
    bool up = false;
};

Cable& cable() {
    static auto* c = new Cable;
    return *c;
}

// A module that isn't up counts as cable out. since_ms is then not written, so callers may use it
// only after a true result.
bool cable_in(uint64_t* since_ms) {
    bool in = false;
    return qzmodel::mhl::cable_at(qzsim::now_ms(), &in, since_ms) && in;
}

bool cable_in() {
    uint64_t since;
    return cable_in(&since);
}

// The CBUS comes up cbus_delay_ms after the cable has been in without a break.
bool cbus_up() {
    uint64_t since = 0;
    // A cable in since 2000 with a delay of 500 gives a CBUS from 2500 on. Pulling the cable and
    // putting it back moves since, so the delay starts over.
    return cable_in(&since) && qzsim::now_ms() >= since + st().cbus_delay_ms;
}

// The caller holds st().mu; cable().mu is taken inside it. Keep that order, as the key thread and
// the debug print nest the two locks the same way.
void load_board() {
    const auto& m = qzsim::board().at("mhl");
    st().port = m.at("port").get<uint32_t>();
    {
        std::lock_guard<std::mutex> g(cable().mu);
        cable().steps.clear();
        qzmodel::timeline_load(cable().steps, m.at("cable"), [](const nlohmann::json& e) { return e.at("plugged").get<bool>(); });
        cable().start_ms = qzsim::now_ms();
        cable().up = true;
    }
    st().cbus_delay_ms = m.at("cbus_delay_ms").get<uint32_t>();
    // Capability bytes the board leaves out read as 0, and those past the sixteenth are ignored.
    st().devcap.fill(0);
    size_t i = 0;
    for (const auto& b : m.at("devcap"))
        if (i < st().devcap.size()) st().devcap[i++] = static_cast<uint8_t>(b.get<uint32_t>());
    st().multi_port = m.at("multi_port").get<bool>();
    st().rcp.clear();
    for (const auto& k : m.at("rcp")) st().rcp.emplace_back(k.at("at_ms").get<uint64_t>(), k.at("key").get<uint32_t>());
    // The stable sort keeps keys with equal times in the board's order.
    std::stable_sort(st().rcp.begin(), st().rcp.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

// The key thread: while the MHL port is shown, each due key goes to the callback.
void key_pump(qzsim::Worker& w) {
    while (w.wait_for(5)) {
        QZ_MHL_RcpCallback_t fn = nullptr;
        uint32_t key = 0;
        {
            std::lock_guard<std::mutex> g(st().mu);
            // The cursor stays put while the port is hidden or the cable is out, so a key that
            // falls due with the cable out is delivered late, once it is back, and not lost.
            if (!st().selected || st().next_key >= st().rcp.size() || !cable_in()) continue;
            const auto& [at, k] = st().rcp[st().next_key];
            // With the port shown at 10000, a key at 200 is due from 10200.
            if (qzsim::now_ms() - st().selected_ms < at) continue;
            ++st().next_key;
            fn = st().cb.pfnRcpCallback;
            key = k;
        }
        // The cursor has already moved on, so a key that falls due with no callback registered is
        // used up.
        if (!fn) continue;
        // fn and key are captured by value, so the posted call doesn't read the shared state,
        // which may have changed by the time it runs.
        qzsim::post_callback(qzsim::Module::MHL, 0, [fn, key] {
            const QZ_U32 r = fn(0, key);
            qzsim::trace(qzsim::Module::MHL, r == 0 ? "rcpk" : "rcpe", qzsim::fmt("0x%x", key), 0);
        });
    }
}

QZ_RESULT with(QZ_HANDLE h, const char* fn, const std::string& args, const std::function<QZ_RESULT()>& body) {
    return st().with(h, fn, args, [&](Port&) { return body(); });
}

}  // namespace

bool qzmodel::mhl::cable_at(uint64_t now_ms, bool* in, uint64_t* since_ms) {
    std::lock_guard<std::mutex> g(cable().mu);
    if (!cable().up) return false;
    // The timeline counts from Init. With a start of 1000, a now of 4000 looks up 3000, and a
    // change found at 2500 is returned as 3500 in device time. A now before the start is held at
    // 0, as the unsigned subtraction would wrap.
    const uint64_t t = now_ms > cable().start_ms ? now_ms - cable().start_ms : 0;
    *in = qzmodel::timeline_held(cable().steps, t, false, since_ms);
    *since_ms += cable().start_ms;
    return true;
}

extern "C" {

QZ_RESULT QZ_MHL_Init(const QZ_MHL_InitParams_t* pstInitParams) {
    return basic().init(__func__, pstInitParams, [] {
        {
            std::lock_guard<std::mutex> g(st().mu);
            load_board();
            st().cb = QZ_MHL_CallbackParams_t{};
            st().auto_switch = 0;
            st().selected = false;
            st().next_key = 0;
        }
        // Started after the lock is released and the state is filled, since the thread takes that
        // lock and reads the board's keys.
        if (!st().keys) st().keys = new qzsim::Worker;
        st().keys->start("QzMhlRcp", key_pump);
        return st().lc.init();
    });
}

QZ_RESULT QZ_MHL_DeInit(void) {
    return basic().deinit(__func__, [] {
        // The order matters: stopping the thread first means it posts nothing more, so the quiesce
        // after it deals with the last callbacks before the handles are cleared.
        if (st().keys) st().keys->stop();
        qzsim::quiesce_callbacks(qzsim::Module::MHL, 0);
        {
            std::lock_guard<std::mutex> g(st().mu);
            st().table.clear();
            st().selected = false;
        }
        {
            std::lock_guard<std::mutex> g(cable().mu);
            cable().up = false;
        }
        st().lc.deinit();
    });
}

QZ_RESULT QZ_MHL_SetDebug(QZ_U32 eCmd, QZ_U32 u32Value) {
    return basic().set_debug(__func__, eCmd, u32Value, [](bool) {
        std::lock_guard<std::mutex> g(st().mu);
        basic().print_line("port hdmi %u cable %u auto switch %u", st().port, cable_in() ? 1u : 0u, st().auto_switch);
    });
}

QZ_RESULT QZ_MHL_Open(const QZ_MHL_OpenParams_t* pstOpenParams, QZ_HANDLE* phMhl) {
    return st().open(__func__, "", qzsim::init_record_ok(pstOpenParams, sizeof(QZ_MHL_OpenParams_t)), 0,
                     std::make_shared<Port>(), phMhl);
}

QZ_RESULT QZ_MHL_Close(QZ_HANDLE hMhl) {
    return st().close(__func__, hMhl, [](const std::shared_ptr<Port>&, uint32_t) {
        // Done ahead of clearing the callback and before this function takes mu.
        qzsim::quiesce_callbacks(qzsim::Module::MHL, 0);
        std::lock_guard<std::mutex> g(st().mu);
        st().cb = QZ_MHL_CallbackParams_t{};
        st().selected = false;
    });
}

QZ_RESULT QZ_MHL_GetHandle(QZ_U32 u32Index, QZ_HANDLE* phMhl) {
    return st().get(__func__, qzsim::fmt("%u", u32Index), u32Index == 0, 0, phMhl);
}

QZ_RESULT QZ_MHL_DupHandle(QZ_HANDLE hMhl, QZ_U8 bStrongRef, QZ_HANDLE* phNew) {
    return st().dup(__func__, hMhl, bStrongRef, phNew);
}

QZ_RESULT QZ_MHL_RegisterCallback(QZ_HANDLE hMhl, const QZ_MHL_CallbackParams_t* pstCallback) {
    return with(hMhl, __func__, hx(hMhl), [&] {
        if (!pstCallback) return QZ_ERR_INVALID_PARAMETER;
        st().cb = *pstCallback;
        return QZ_OK;
    });
}

QZ_RESULT QZ_MHL_SourceChange(QZ_HANDLE hMhl, QZ_HANDLE hExtin) {
    uint32_t type = 0, port = 0;
    // Looked up before the body runs; a failed lookup is kept in input and reported from there as
    // an invalid handle.
    const bool input = qzmodel::extin::handle_input(hExtin, &type, &port);
    return with(hMhl, __func__, qzsim::fmt("%s, %s", hx(hMhl).c_str(), hx(hExtin).c_str()), [&] {
        if (!input || type != E_QZ_EXTIN_INPUTSOURCE_HDMI) return QZ_ERR_INVALID_HANDLE;
        const bool mhl = port == st().port;
        // Only a change from hidden to shown restarts the key list. Choosing the MHL input again
        // while it is shown leaves the clock and cursor alone, and another HDMI input just hides
        // the port.
        if (mhl && !st().selected) {
            st().selected_ms = qzsim::now_ms();
            st().next_key = 0;
        }
        st().selected = mhl;
        return QZ_OK;
    });
}

QZ_RESULT QZ_MHL_IRKeyProcess(QZ_HANDLE hMhl, QZ_U32 u32IRKeyCode) {
    return with(hMhl, __func__, qzsim::fmt("%s, %u", hx(hMhl).c_str(), u32IRKeyCode), [&] {
        if (!cable_in()) return QZ_ERR_FAILED;
        qzsim::trace(qzsim::Module::MHL, "ir_sent", qzsim::fmt("%u", u32IRKeyCode), 0);
        return QZ_OK;
    });
}

QZ_RESULT QZ_MHL_PowerDown(QZ_HANDLE hMhl) {
    return with(hMhl, __func__, hx(hMhl), [] {
        // The next SourceChange to this port counts as a fresh selection, so its keys play again
        // from the first.
        st().selected = false;
        return QZ_OK;
    });
}

QZ_RESULT QZ_MHL_GetSourceDevCap(QZ_HANDLE hMhl, QZ_U8 u8DevCapIdx, QZ_U8* pu8DevCapData) {
    return with(hMhl, __func__, qzsim::fmt("%s, %u", hx(hMhl).c_str(), u8DevCapIdx), [&] {
        // Valid indexes are 0 to 15. They are checked before the CBUS, so a bad index gives the
        // same error with or without a cable.
        if (!pu8DevCapData || u8DevCapIdx >= st().devcap.size()) return QZ_ERR_INVALID_PARAMETER;
        if (!cbus_up()) return QZ_ERR_FAILED;
        *pu8DevCapData = st().devcap[u8DevCapIdx];
        return QZ_OK;
    });
}

QZ_RESULT QZ_MHL_GetCableDetectStatus(QZ_HANDLE hMhl) {
    // The answer is the return code itself: QZ_ERR_FAILED here means no cable. The CBUS and auto
    // switch queries work the same way.
    return with(hMhl, __func__, hx(hMhl), [] { return cable_in() ? QZ_OK : QZ_ERR_FAILED; });
}

QZ_RESULT QZ_MHL_GetCbusStatus(QZ_HANDLE hMhl) {
    return with(hMhl, __func__, hx(hMhl), [] { return cbus_up() ? QZ_OK : QZ_ERR_FAILED; });
}

QZ_RESULT QZ_MHL_GetAutoSwitch(QZ_HANDLE hMhl) {
    return with(hMhl, __func__, hx(hMhl), [] { return st().auto_switch ? QZ_OK : QZ_ERR_FAILED; });
}

QZ_RESULT QZ_MHL_SetAutoSwitch(QZ_HANDLE hMhl, QZ_U8 bEnable) {
    return with(hMhl, __func__, qzsim::fmt("%s, %u", hx(hMhl).c_str(), bEnable), [&] {
        st().auto_switch = bEnable ? 1 : 0;
        return QZ_OK;
    });
}

QZ_RESULT QZ_MHL_SetVbusControl(QZ_HANDLE hMhl, QZ_U32 eVbusCtrlType) {
    return with(hMhl, __func__, qzsim::fmt("%s, %u", hx(hMhl).c_str(), eVbusCtrlType), [&] {
        if (eVbusCtrlType >= E_QZ_MHL_VBUS_CTRL_MAX) return QZ_ERR_INVALID_PARAMETER;
        st().vbus = eVbusCtrlType;
        return QZ_OK;
    });
}

QZ_RESULT QZ_MHL_IsSupportMultiPort(QZ_HANDLE hMhl) {
    return with(hMhl, __func__, hx(hMhl), [] { return st().multi_port ? QZ_OK : QZ_ERR_NOT_SUPPORT; });
}

}  // extern "C"
