// What the display, video, monitor, audio, audio-output and sync models share: one life
// cycle, one handle table, one lock for the objects' fields (never held while user code
// runs), and the handle-level calls that differ only by module.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "qzsim/qzsim.h"

namespace qzmodel {

inline std::string hx(QZ_HANDLE h) { return qzsim::fmt("0x%x", h); }

template <class T>
class AvModel {
public:
    AvModel(qzsim::Module m, uint32_t capacity) : lc(m), table(m, capacity), module_(m) {
        // A fork may happen while another thread holds the lock; the child starts with it free.
        qzsim::on_fork_child([this] { new (&mu) std::mutex; });
    }

    qzsim::Lifecycle lc;
    qzsim::ObjectTable<T> table;
    std::mutex mu;

    qzsim::Module module() const { return module_; }

    QZ_RESULT traced(const char* fn, const std::string& args, QZ_RESULT r) const {
        qzsim::trace(module_, fn, args, r);
        return r;
    }

    // The object of `h`, or null with QZ_ERR_NOT_INITED / QZ_ERR_INVALID_HANDLE.
    std::shared_ptr<T> lookup(QZ_HANDLE h, QZ_RESULT* err, uint32_t* index = nullptr) {
        if (!lc.inited()) {
            *err = QZ_ERR_NOT_INITED;
            return nullptr;
        }
        auto o = table.lookup(h, err, index);
        if (!o) *err = QZ_ERR_INVALID_HANDLE;
        return o;
    }

    // Runs `body` on the object of `h` under the model's lock and traces the call.
    QZ_RESULT with(QZ_HANDLE h, const char* fn, const std::string& args, const std::function<QZ_RESULT(T&)>& body) {
        QZ_RESULT r = QZ_OK;
        if (auto o = lookup(h, &r)) {
            std::lock_guard<std::mutex> g(mu);
            r = body(*o);
        }
        return traced(fn, args, r);
    }

    // Init with the record check (a null or size-0 record is the dispatcher's and accepted).
    QZ_RESULT init(const char* fn, const void* record, uint16_t size, const std::function<QZ_RESULT()>& setup = {}) {
        return traced(fn, "", qzsim::init_record_ok(record, size) ? lc.init(setup) : QZ_ERR_INVALID_PARAMETER);
    }
    QZ_RESULT deinit(const char* fn, const std::function<void()>& teardown) { return traced(fn, "", lc.deinit(teardown)); }
    QZ_RESULT set_debug(const char* fn, QZ_U32 cmd, QZ_U32 value, const std::function<void(bool)>& dump) {
        return traced(fn, qzsim::fmt("%u, %u", cmd, value), qzsim::set_debug(lc, static_cast<int>(cmd), value, dump));
    }
    // GetCaps: `fill` writes the record once the module is up and the pointer is not null.
    template <class Caps, class Fill>
    QZ_RESULT caps(const char* fn, Caps* c, Fill fill) {
        QZ_RESULT r = QZ_OK;
        if (!lc.inited()) r = QZ_ERR_NOT_INITED;
        else if (!c) r = QZ_ERR_INVALID_PARAMETER;
        else fill(*c);
        return traced(fn, "", r);
    }

    // Open of the object at `index` (`valid`: the index and out pointer are acceptable).
    QZ_RESULT open(const char* fn, const std::string& args, bool valid, uint32_t index, std::shared_ptr<T> obj,
                   QZ_HANDLE* out) {
        QZ_RESULT r;
        if (!lc.inited()) r = QZ_ERR_NOT_INITED;
        else if (!valid || !out) r = QZ_ERR_INVALID_PARAMETER;
        else r = table.open(index, std::move(obj), out);
        return traced(fn, args, r);
    }
    QZ_RESULT get(const char* fn, const std::string& args, bool valid, uint32_t index, QZ_HANDLE* out) {
        QZ_RESULT r;
        if (!lc.inited()) r = QZ_ERR_NOT_INITED;
        else if (!valid || !out) r = QZ_ERR_INVALID_PARAMETER;
        else r = table.get(index, out);
        return traced(fn, args, r);
    }
    QZ_RESULT dup(const char* fn, QZ_HANDLE h, QZ_U8 strong, QZ_HANDLE* out) {
        QZ_RESULT r = QZ_OK;
        if (lookup(h, &r)) r = out ? table.dup(h, out) : QZ_ERR_INVALID_PARAMETER;
        return traced(fn, qzsim::fmt("%s, %u", hx(h).c_str(), strong), r);
    }
    // Close of one handle; `on_last` runs (without the lock) when it ended the object.
    QZ_RESULT close(const char* fn, QZ_HANDLE h, const std::function<void(const std::shared_ptr<T>&, uint32_t)>& on_last) {
        QZ_RESULT r = QZ_OK;
        uint32_t index = 0;
        if (lookup(h, &r, &index)) {
            std::shared_ptr<T> last;
            r = table.close(h, &last);
            if (r == QZ_OK && last) {
                if (on_last) on_last(last, index);
                qzsim::quiesce_callbacks(module_, index);
            }
        }
        return traced(fn, hx(h), r);
    }
    // Unregistration waits for a running callback of the object.
    void quiesce(QZ_HANDLE h) {
        uint32_t index;
        if (table.lookup(h, nullptr, &index)) qzsim::quiesce_callbacks(module_, index);
    }

    // Callback registration on the object's `cb` (a Registration below), traced with the flags.
    template <class Params>
    QZ_RESULT register_callback(const char* fn, QZ_HANDLE h, const Params* p) {
        return with(h, fn, qzsim::fmt("%s, 0x%x", hx(h).c_str(), p ? p->u32EventFlags : 0), [&](T& o) -> QZ_RESULT {
            if (!p) return QZ_ERR_INVALID_PARAMETER;
            return o.cb.add(p->u32EventFlags, p->pfCallback, h);
        });
    }
    // Unregistration, then a wait for a running callback of the object.
    QZ_RESULT unregister_callback(const char* fn, QZ_HANDLE h, QZ_U32 flags) {
        QZ_RESULT r = with(h, fn, qzsim::fmt("%s, 0x%x", hx(h).c_str(), flags), [&](T& o) -> QZ_RESULT {
            o.cb.remove(flags);
            return QZ_OK;
        });
        if (r == QZ_OK) quiesce(h);
        return r;
    }

private:
    qzsim::Module module_;
};

// A callback registration: flags accumulate over registrations, the latest function is the
// one called, and unregistering all flags drops the function.
template <class Fn>
struct Registration {
    QZ_U32 flags = 0;
    Fn fn = nullptr;
    QZ_HANDLE handle = QZ_INVALID_HANDLE;

    QZ_RESULT add(QZ_U32 f, Fn function, QZ_HANDLE h) {
        if (!function) return QZ_ERR_INVALID_PARAMETER;
        flags |= f;
        fn = function;
        handle = h;
        return QZ_OK;
    }
    void remove(QZ_U32 f) {
        flags &= ~f;
        if (!flags) fn = nullptr;
    }
};

}  // namespace qzmodel
