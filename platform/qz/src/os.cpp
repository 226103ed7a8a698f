// Model of the OS services. Tasks: each task is a thread of the model (console signals blocked); delete
// waits, bounded, for the task's own return, never ending it from outside.
#include "qz_os.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "qzsim/qzsim.h"

namespace {

using qzsim::Module;
// Keeps two separate registries, tasks and counting semaphores, each a map from a number to a
// shared object under its own lock. A task runs on its own thread and marks itself ended, which is
// what a delete waits for. A semaphore's waiters sleep on its own condition variable and are woken
// by a release or by its deletion. Shared ownership lets a thread go on using an object that has
// left the map.
constexpr auto kDeleteWait = std::chrono::seconds(5);

struct Task {
    std::thread thread;
    bool ended = false;
    std::string name;
};

// The condition variable serves all tasks, hence notify_all: each waiting delete checks its own
// task's flag.
struct OsModel {
    std::mutex mu;
    std::condition_variable ended;
    std::map<QZ_S32, std::shared_ptr<Task>> tasks;
    QZ_S32 next = 1;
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
        QZ_OS_TaskEntry_pfn entry = p->pfnEntry;
        void* arg = p->pArg;
        // Held across the thread's start and the map insert, so a task that returns at once can't
        // mark itself ended before it is registered. The entry function runs without the lock and
        // may start before *id is written.
        std::lock_guard<std::mutex> g(os().mu);
        QZ_S32 n = os().next++;
        if (os().next <= 0) os().next = 1;
        try {
            t->thread = std::thread([t, entry, arg] {
                qzsim::block_console_signals();
                // Linux allows 15 characters and a terminating null in a thread name and refuses
                // longer ones, so the name is cut.
                pthread_setname_np(pthread_self(), t->name.substr(0, 15).c_str());
                entry(arg);
                std::lock_guard<std::mutex> g2(os().mu);
                t->ended = true;
                os().ended.notify_all();
            });
            os().tasks[n] = t;
            *id = n;
        } catch (const std::system_error&) {
            // std::thread throws when no thread can be started; nothing is registered and *id
            // stays unwritten.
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
        }
    }
    // Joined outside the lock, as the task's thread may still be leaving its last locked section.
    // A std::thread destroyed without a join would terminate the program.
    if (t) t->thread.join();
    TRACE("QZ_OS_DeleteTask", qzsim::fmt("%d", n), r);
    return r;
}

// The cast keeps the low 32 bits, so the value wraps to 0 after about 49.7 days.
QZ_U32 QZ_OS_GetSystemTime(QZ_VOID) { return static_cast<QZ_U32>(qzsim::now_ms()); }

}  // extern "C"

// ---------------------------------------------------------------- counting semaphores

namespace sem {

struct Semaphore {
    std::string name;
    QZ_U32 count = 0;
    bool deleted = false;
    std::condition_variable cv;
};

struct State {
    std::mutex mu;
    std::map<QZ_S32, std::shared_ptr<Semaphore>> sems;
    QZ_S32 next = 1;
    State() {
        // A lock held by another thread at the fork would stay locked in the child, where that
        // thread doesn't exist, so the child gets a new mutex.
        qzsim::on_fork_child([this] { new (&mu) std::mutex; });
    }
};

State& st() {
    static State* s = new State;  // immortal: waits may outlive main
    return *s;
}

QZ_RESULT traced(const char* fn, const std::string& args, QZ_RESULT r) {
    qzsim::trace(qzsim::Module::OS, fn, args, r);
    return r;
}

// The caller holds st().mu. The returned pointer keeps the semaphore alive even if it is deleted
// during a wait.
std::shared_ptr<Semaphore> find(QZ_S32 id) {
    auto it = st().sems.find(id);
    return it == st().sems.end() ? nullptr : it->second;
}

}  // namespace sem

extern "C" {

using namespace sem;

QZ_RESULT QZ_OS_CreateSemaphore(const QZ_OS_SemaphoreParams_t* p, QZ_S32* ps32Id) {
    QZ_RESULT r = QZ_OK;
    if (!p || !ps32Id) {
        r = QZ_ERR_INVALID_PARAMETER;
    } else {
        auto s = std::make_shared<Semaphore>();
        s->name = p->pName ? p->pName : "";
        s->count = p->u32InitCount;
        std::lock_guard<std::mutex> g(st().mu);
        *ps32Id = st().next++;
        if (st().next <= 0) st().next = 1;
        st().sems[*ps32Id] = std::move(s);
    }
    return traced(__func__, qzsim::fmt("%s, %u", p && p->pName ? p->pName : "", p ? p->u32InitCount : 0), r);
}

QZ_RESULT QZ_OS_ObtainSemaphore(QZ_S32 s32Id, QZ_U32 u32TimeoutMs) {
    QZ_RESULT r = QZ_OK;
    {
        std::unique_lock<std::mutex> g(st().mu);
        auto s = find(s32Id);
        if (!s) {
            r = QZ_ERR_INVALID_PARAMETER;
        } else {
            auto ready = [&] { return s->count > 0 || s->deleted; };
            // Timeouts with the top bit set, such as 0xFFFFFFFF, are negative as signed values and
            // wait without limit; 0 only tests the count.
            if (static_cast<QZ_S32>(u32TimeoutMs) < 0) s->cv.wait(g, ready);
            else if (!s->cv.wait_for(g, std::chrono::milliseconds(u32TimeoutMs), ready)) r = QZ_ERR_TIMEOUT;
            if (r == QZ_OK) {
                // Deletion wins over a count that is left, so a woken waiter fails and takes
                // nothing.
                if (s->deleted) r = QZ_ERR_FAILED;
                else --s->count;
            }
        }
    }
    return traced(__func__, qzsim::fmt("%d, %u", s32Id, u32TimeoutMs), r);
}

QZ_RESULT QZ_OS_ReleaseSemaphore(QZ_S32 s32Id) {
    QZ_RESULT r = QZ_OK;
    {
        std::lock_guard<std::mutex> g(st().mu);
        auto s = find(s32Id);
        if (!s) r = QZ_ERR_INVALID_PARAMETER;
        else {
            ++s->count;
            // One unit was added, so one waiter is enough to wake.
            s->cv.notify_one();
        }
    }
    return traced(__func__, qzsim::fmt("%d", s32Id), r);
}

QZ_RESULT QZ_OS_DeleteSemaphore(QZ_S32 s32Id) {
    QZ_RESULT r = QZ_OK;
    {
        std::lock_guard<std::mutex> g(st().mu);
        auto s = find(s32Id);
        if (!s) r = QZ_ERR_INVALID_PARAMETER;
        else {
            // The flag is set before the wake-up, so every waiter finds its condition true and
            // returns QZ_ERR_FAILED; later calls with this id no longer find it.
            s->deleted = true;
            s->cv.notify_all();
            st().sems.erase(s32Id);
        }
    }
    return traced(__func__, qzsim::fmt("%d", s32Id), r);
}

}  // extern "C"
