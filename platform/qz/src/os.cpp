// Model of the OS services: counting semaphores with timed waits.
#include "qz_os.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "qzsim/qzsim.h"

namespace {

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

std::shared_ptr<Semaphore> find(QZ_S32 id) {
    auto it = st().sems.find(id);
    return it == st().sems.end() ? nullptr : it->second;
}

}  // namespace

extern "C" {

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
            if (static_cast<QZ_S32>(u32TimeoutMs) < 0) s->cv.wait(g, ready);
            else if (!s->cv.wait_for(g, std::chrono::milliseconds(u32TimeoutMs), ready)) r = QZ_ERR_TIMEOUT;
            if (r == QZ_OK) {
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
            s->deleted = true;
            s->cv.notify_all();
            st().sems.erase(s32Id);
        }
    }
    return traced(__func__, qzsim::fmt("%d", s32Id), r);
}

}  // extern "C"
