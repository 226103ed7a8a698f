// Model of the OS services. Tasks: each task is a thread of the model (console signals blocked); delete
// waits, bounded, for the task's own return, never ending it from outside.
#include "qz_os.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <set>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "qzsim/qzsim.h"

namespace {

using qzsim::Module;
constexpr auto kDeleteWait = std::chrono::seconds(5);

struct Task {
    std::thread thread;
    bool ended = false;
    std::string name;
    void* stack = nullptr;
};

// A semaphore, or a mutex as a semaphore of one held by one thread at a time.
struct Sync {
    bool mutex = false;
    uint32_t count = 0;
    bool deleted = false;
    std::thread::id holder;
    std::string name;
};

struct OsModel {
    std::mutex mu;
    std::condition_variable ended;
    std::condition_variable sync_changed;
    std::map<QZ_S32, std::shared_ptr<Task>> tasks;
    std::map<QZ_S32, std::shared_ptr<Sync>> syncs;
    std::set<void*> memory;
    QZ_S32 next = 1;
    QZ_S32 next_sync = 1;
};

OsModel& os() {
    static auto* m = new OsModel;  // immortal: tasks may outlive main
    return *m;
}

#define TRACE(fn, args, r) \
    do { if (qzsim::trace_enabled()) qzsim::trace(Module::OS, fn, args, r); } while (0)

}  // namespace

extern "C" {

QZ_RESULT QZ_OS_CreateTask(const QZ_OS_TaskParams_t* p, QZ_S32* id) {
    QZ_RESULT r = (!p || !p->pfnEntry || !id) ? QZ_ERR_INVALID_PARAMETER : QZ_OK;
    if (r == QZ_OK) {
        auto t = std::make_shared<Task>();
        t->name = p->pszName ? p->pszName : "";
        t->stack = p->pStack;
        QZ_OS_TaskEntry_pfn entry = p->pfnEntry;
        void* arg = p->pArg;
        std::lock_guard<std::mutex> g(os().mu);
        QZ_S32 n = os().next++;
        if (os().next <= 0) os().next = 1;
        try {
            t->thread = std::thread([t, entry, arg] {
                qzsim::block_console_signals();
                pthread_setname_np(pthread_self(), t->name.substr(0, 15).c_str());
                entry(arg);
                std::lock_guard<std::mutex> g2(os().mu);
                t->ended = true;
                os().ended.notify_all();
            });
            os().tasks[n] = t;
            *id = n;
        } catch (const std::system_error&) {
            r = QZ_ERR_MEMORY_ALLOCATE;
        }
    }
    TRACE("QZ_OS_CreateTask", p && p->pszName ? p->pszName : "", r);
    return r;
}

QZ_RESULT QZ_OS_DeleteTask(QZ_S32 n) {
    std::shared_ptr<Task> t;
    QZ_RESULT r = QZ_OK;
    {
        std::unique_lock<std::mutex> g(os().mu);
        auto it = os().tasks.find(n);
        if (it == os().tasks.end()) {
            r = QZ_ERR_INVALID_PARAMETER;
        } else if (it->second->thread.get_id() == std::this_thread::get_id()) {
            r = QZ_ERR_BUSY;  // a task cannot wait for its own end
        } else if (!os().ended.wait_for(g, kDeleteWait, [&] { return it->second->ended; })) {
            r = QZ_ERR_TIMEOUT;
        } else {
            t = it->second;
            os().tasks.erase(it);
            if (t->stack && os().memory.erase(t->stack)) std::free(t->stack);
        }
    }
    if (t) t->thread.join();
    TRACE("QZ_OS_DeleteTask", qzsim::fmt("%d", n), r);
    return r;
}

QZ_U32 QZ_OS_GetSystemTime(QZ_VOID) { return static_cast<QZ_U32>(qzsim::now_ms()); }

QZ_VOID QZ_OS_DelayTask(QZ_U32 ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

QZ_VOID* QZ_OS_AllocateMemory(QZ_U32 size) {
    void* p = size ? std::calloc(1, size) : nullptr;
    if (p) {
        std::lock_guard<std::mutex> g(os().mu);
        os().memory.insert(p);
    }
    return p;
}

QZ_RESULT QZ_OS_FreeMemory(QZ_VOID* p) {
    std::lock_guard<std::mutex> g(os().mu);
    if (!os().memory.erase(p)) return QZ_ERR_INVALID_PARAMETER;
    std::free(p);
    return QZ_OK;
}

}  // extern "C"

namespace {

QZ_RESULT create_sync(const char* fn, const char* name, bool mutex, uint32_t count, QZ_S32* id) {
    QZ_RESULT r = id ? QZ_OK : QZ_ERR_INVALID_PARAMETER;
    if (r == QZ_OK) {
        auto s = std::make_shared<Sync>();
        s->mutex = mutex;
        s->count = mutex ? 1 : count;
        s->name = name ? name : "";
        std::lock_guard<std::mutex> g(os().mu);
        *id = os().next_sync++;
        if (os().next_sync <= 0) os().next_sync = 1;
        os().syncs[*id] = s;
    }
    TRACE(fn, name ? name : "", r);
    return r;
}

std::shared_ptr<Sync> find_sync(QZ_S32 id, bool mutex) {
    auto it = os().syncs.find(id);
    return it != os().syncs.end() && it->second->mutex == mutex ? it->second : nullptr;
}

QZ_RESULT obtain_sync(const char* fn, QZ_S32 id, bool mutex, uint32_t timeout_ms) {
    QZ_RESULT r = QZ_OK;
    {
        std::unique_lock<std::mutex> g(os().mu);
        std::shared_ptr<Sync> s = find_sync(id, mutex);
        if (!s) {
            r = QZ_ERR_INVALID_PARAMETER;
        } else {
            auto ready = [&] { return s->deleted || s->count > 0; };
            if (static_cast<int32_t>(timeout_ms) < 0) os().sync_changed.wait(g, ready);  // QZ_OS_WAIT_FOREVER and above
            else if (!os().sync_changed.wait_for(g, std::chrono::milliseconds(timeout_ms), ready)) r = QZ_ERR_TIMEOUT;
            if (r == QZ_OK && s->deleted) r = QZ_ERR_FAILED;
            if (r == QZ_OK) {
                --s->count;
                if (mutex) s->holder = std::this_thread::get_id();
            }
        }
    }
    TRACE(fn, qzsim::fmt("%d, %u", id, timeout_ms), r);
    return r;
}

QZ_RESULT release_sync(const char* fn, QZ_S32 id, bool mutex) {
    QZ_RESULT r = QZ_OK;
    {
        std::lock_guard<std::mutex> g(os().mu);
        std::shared_ptr<Sync> s = find_sync(id, mutex);
        if (!s) r = QZ_ERR_INVALID_PARAMETER;
        else if (mutex && (s->count > 0 || s->holder != std::this_thread::get_id())) r = QZ_ERR_FAILED;
        else {
            ++s->count;
            s->holder = std::thread::id();
            os().sync_changed.notify_all();
        }
    }
    TRACE(fn, qzsim::fmt("%d", id), r);
    return r;
}

QZ_RESULT delete_sync(const char* fn, QZ_S32 id, bool mutex) {
    QZ_RESULT r = QZ_OK;
    {
        std::lock_guard<std::mutex> g(os().mu);
        std::shared_ptr<Sync> s = find_sync(id, mutex);
        if (!s) r = QZ_ERR_INVALID_PARAMETER;
        else {
            s->deleted = true;  // waiters wake with an error
            os().syncs.erase(id);
            os().sync_changed.notify_all();
        }
    }
    TRACE(fn, qzsim::fmt("%d", id), r);
    return r;
}

}  // namespace

extern "C" {

QZ_RESULT QZ_OS_CreateSemaphore(const QZ_OS_SemaphoreParams_t* p, QZ_S32* id) {
    if (!p) return QZ_ERR_INVALID_PARAMETER;
    return create_sync(__func__, p->pszName, false, p->u32InitCount, id);
}
QZ_RESULT QZ_OS_ObtainSemaphore(QZ_S32 id, QZ_U32 ms) { return obtain_sync(__func__, id, false, ms); }
QZ_RESULT QZ_OS_ReleaseSemaphore(QZ_S32 id) { return release_sync(__func__, id, false); }
QZ_RESULT QZ_OS_DeleteSemaphore(QZ_S32 id) { return delete_sync(__func__, id, false); }

QZ_RESULT QZ_OS_CreateMutex(const QZ_OS_MutexParams_t* p, QZ_S32* id) {
    if (!p) return QZ_ERR_INVALID_PARAMETER;
    return create_sync(__func__, p->pszName, true, 1, id);
}
QZ_RESULT QZ_OS_ObtainMutex(QZ_S32 id, QZ_U32 ms) { return obtain_sync(__func__, id, true, ms); }
QZ_RESULT QZ_OS_ReleaseMutex(QZ_S32 id) { return release_sync(__func__, id, true); }
QZ_RESULT QZ_OS_DeleteMutex(QZ_S32 id) { return delete_sync(__func__, id, true); }

}  // extern "C"
