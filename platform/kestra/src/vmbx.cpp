// Model of the mailbox: per class a queue on this side, and one queue at the coprocessor.
// Every message is traced, in either direction.
#include "vmbx.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "qzsim/qzsim.h"

namespace {

// One direction's backlog. Senders compare the backlog with `size` before pushing, and closing or
// unregistering clears it, so an unregistered queue holds no messages.
struct Queue {
    bool registered = false;
    uint32_t size = 0;
    std::deque<ZDrv_VMBX_Msg_t> msgs;
};

// One mutex guards all the fields. `cv_local` serves receivers of every class, so it needs
// notify_all: notify_one could wake a thread waiting on another class and leave the right one
// asleep. 256 slots cover every uint8_t class, so no range check is needed.
struct Mailbox {
    std::mutex mu;
    std::condition_variable cv_local, cv_remote;
    bool enabled = false;
    Queue local[256];
    Queue remote;
};

Mailbox& mb() {
    static auto* m = new Mailbox;  // immortal: the coprocessor's thread may outlive main
    return *m;
}

// Called after the mailbox lock is released, so output does not hold up the other side, but lines
// from two threads may appear in another order than their queue operations.
void trace(const char* fn, const std::string& args, int r) {
    if (qzsim::trace_enabled()) qzsim::trace(qzsim::Module::KESTRA, fn, args, r);
}

bool msg_ok(const ZDrv_VMBX_Msg_t* m) { return m && m->u8ParamCount <= ZDRV_VMBX_MAX_PARAMS; }

// Waits on `cv` until `ready` or the time runs out; EINTR-safe by construction.
template <class Ready>
bool wait_ms(std::unique_lock<std::mutex>& g, std::condition_variable& cv, uint32_t ms, Ready ready) {
    // The lock is released while sleeping and held again on return, so callers must test the queue
    // state afresh.
    return cv.wait_for(g, std::chrono::milliseconds(ms), ready);
}

}  // namespace

namespace kestra::vmbx {

std::string describe(const ZDrv_VMBX_Msg_t& m) {
    std::string s = qzsim::fmt("class %u, index %u, %u:", m.u8Class, m.u8Index, m.u8ParamCount);
    // The second bound matters because ZDrv_VMBX_SendMsg also traces messages it refused for too
    // large a count.
    for (unsigned i = 0; i < m.u8ParamCount && i < ZDRV_VMBX_MAX_PARAMS; ++i) s += qzsim::fmt(" %02x", m.au8Param[i]);
    return s;
}

void remote_open(uint32_t queue_size) {
    std::lock_guard<std::mutex> g(mb().mu);
    mb().remote.registered = true;
    // A size of 0 would refuse every send, since 0 >= 0 already counts as full.
    mb().remote.size = queue_size ? queue_size : 1;
    mb().remote.msgs.clear();
}

void remote_close() {
    {
        std::lock_guard<std::mutex> g(mb().mu);
        mb().remote.registered = false;
        mb().remote.msgs.clear();
    }
    mb().cv_remote.notify_all();
}

// Does not depend on `enabled`: messages sent earlier wait in the queue until ZDrv_VMBX_Enable
// lets the receiver take them.
int remote_send(const ZDrv_VMBX_Msg_t& msg) {
    int r = ZDRV_VMBX_OK;
    {
        std::lock_guard<std::mutex> g(mb().mu);
        Queue& q = mb().local[msg.u8Class];
        if (!q.registered) r = ZDRV_VMBX_ERR_NOT_REGISTERED;
        else if (q.msgs.size() >= q.size) r = ZDRV_VMBX_ERR_FULL;
        else q.msgs.push_back(msg);
    }
    if (r == ZDRV_VMBX_OK) mb().cv_local.notify_all();
    trace("coprocessor send", describe(msg), r);
    return r;
}

bool remote_recv(ZDrv_VMBX_Msg_t* out, uint32_t ms, const std::atomic<bool>& stop) {
    std::unique_lock<std::mutex> g(mb().mu);
    Queue& q = mb().remote;
    wait_ms(g, mb().cv_remote, ms, [&] { return !q.msgs.empty() || stop.load(); });
    // Stop wins over waiting messages, which then stay queued.
    if (stop.load() || q.msgs.empty()) return false;
    *out = q.msgs.front();
    q.msgs.pop_front();
    return true;
}

// The empty locked block closes a gap: the stop flag is set without the mutex, so a receiver could
// have tested it and not yet be asleep. Taking the lock first ensures that the notification
// reaches it.
void remote_wake() {
    { std::lock_guard<std::mutex> g(mb().mu); }
    mb().cv_remote.notify_all();
}

}  // namespace kestra::vmbx

extern "C" {

int ZDrv_VMBX_RegisterMSG(uint8_t cls, uint16_t queue_size) {
    int r = ZDRV_VMBX_OK;
    if (queue_size == 0 || queue_size > 256) {
        r = ZDRV_VMBX_ERR_PARAM;
    } else {
        std::lock_guard<std::mutex> g(mb().mu);
        Queue& q = mb().local[cls];
        q.registered = true;
        q.size = queue_size;
        // Registering a class again drops its waiting messages and takes the new size.
        q.msgs.clear();
    }
    trace(__func__, qzsim::fmt("%u, %u", cls, queue_size), r);
    return r;
}

int ZDrv_VMBX_UnRegisterMSG(uint8_t cls) {
    int r = ZDRV_VMBX_OK;
    {
        std::lock_guard<std::mutex> g(mb().mu);
        Queue& q = mb().local[cls];
        if (!q.registered) r = ZDRV_VMBX_ERR_NOT_REGISTERED;
        q.registered = false;
        q.msgs.clear();
    }
    // Ends waits in ZDrv_VMBX_RecvMsg at once, with the not-registered error.
    mb().cv_local.notify_all();
    trace(__func__, qzsim::fmt("%u", cls), r);
    return r;
}

// Disabling keeps queued messages, and a receive already waiting can still deliver one, as it
// tests `enabled` only before the wait.
int ZDrv_VMBX_Enable(uint8_t enable) {
    {
        std::lock_guard<std::mutex> g(mb().mu);
        mb().enabled = enable != 0;
    }
    trace(__func__, qzsim::fmt("%u", enable), ZDRV_VMBX_OK);
    return ZDRV_VMBX_OK;
}

int ZDrv_VMBX_SendMsg(const ZDrv_VMBX_Msg_t* msg) {
    int r = ZDRV_VMBX_OK;
    if (!msg_ok(msg)) {
        r = ZDRV_VMBX_ERR_PARAM;
    } else {
        std::lock_guard<std::mutex> g(mb().mu);
        if (!mb().enabled) r = ZDRV_VMBX_ERR_NOT_ENABLED;
        else if (!mb().remote.registered) r = ZDRV_VMBX_ERR_NOT_REGISTERED;
        else if (mb().remote.msgs.size() >= mb().remote.size) r = ZDRV_VMBX_ERR_FULL;
        else mb().remote.msgs.push_back(*msg);
    }
    if (r == ZDRV_VMBX_OK) mb().cv_remote.notify_all();
    trace(__func__, msg ? kestra::vmbx::describe(*msg) : std::string("null"), r);
    return r;
}

int ZDrv_VMBX_RecvMsg(uint8_t cls, ZDrv_VMBX_Msg_t* msg, uint32_t wait, uint32_t flags) {
    int r = ZDRV_VMBX_OK;
    if (!msg || flags != ZDRV_VMBX_RECV_NORMAL) {
        r = ZDRV_VMBX_ERR_PARAM;
    } else {
        std::unique_lock<std::mutex> g(mb().mu);
        Queue& q = mb().local[cls];
        if (!mb().enabled) r = ZDRV_VMBX_ERR_NOT_ENABLED;
        else if (!q.registered) r = ZDRV_VMBX_ERR_NOT_REGISTERED;
        else {
            // A wait of 0 polls. Otherwise the class may be unregistered during the sleep, hence
            // the second test below.
            if (wait) wait_ms(g, mb().cv_local, wait, [&] { return !q.msgs.empty() || !q.registered; });
            if (!q.registered) r = ZDRV_VMBX_ERR_NOT_REGISTERED;
            else if (q.msgs.empty()) r = ZDRV_VMBX_ERR_NO_MSG;
            else {
                *msg = q.msgs.front();
                q.msgs.pop_front();
            }
        }
    }
    // `*msg` is filled only on success, so failures trace the class alone.
    trace(__func__, r == ZDRV_VMBX_OK ? kestra::vmbx::describe(*msg) : qzsim::fmt("%u", cls), r);
    return r;
}

// An unregistered class gets an all-zero status along with its error.
int ZDrv_VMBX_GetMsgQueueStatus(uint8_t cls, ZDrv_VMBX_QueueStatus_t* status) {
    if (!status) return ZDRV_VMBX_ERR_PARAM;
    std::lock_guard<std::mutex> g(mb().mu);
    const Queue& q = mb().local[cls];
    *status = {};
    if (!q.registered) return ZDRV_VMBX_ERR_NOT_REGISTERED;
    status->u32State = 1;
    status->u32PendingCount = static_cast<uint32_t>(q.msgs.size());
    status->u32QueueSize = q.size;
    return ZDRV_VMBX_OK;
}

}  // extern "C"
