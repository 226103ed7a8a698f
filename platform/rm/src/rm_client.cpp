// The resource manager model: one manager per process, with its own thread on which every
// answer, preemption and return notice reaches the clients' listeners. An answer that is on
// its way is delivered even when the client has given everything back or is gone meanwhile,
// as an asynchronous service does; the manager only stops counting the components as held.
#include "RMClient.h"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qzsim/qzsim.h"
#include "rm_sim.h"

namespace {

using android::RMClientListener;
using android::RMResponse;
using android::sp;

// What the manager knows of one client. A request sets `waiting`; its answer clears that and sets
// `held` when granted; a return or a preemption clears both. The two flags only steer preemption
// and bookkeeping: listeners are called from queued functions that carry their own reference, so
// erasing this entry does not cancel an answer on its way.
struct ClientState {
    sp<RMClientListener> listener;
    bool waiting = false;  // a request is not answered yet
    bool held = false;     // granted and not given back
};

class Manager {
public:
    int add_client(const sp<RMClientListener>& listener) {
        std::lock_guard<std::mutex> l(mu_);
        int id = next_id_++;
        clients_[id].listener = listener;
        note_locked("register", id);
        return id;
    }

    void remove_client(int id) {
        std::lock_guard<std::mutex> l(mu_);
        clients_.erase(id);
        note_locked("unregister", id);
    }

    // The board settings are read once per request, so a board reloaded before the answer falls
    // due does not change that answer. An unknown id ends silently, with no event and no notice.
    void request(int id, const android::Vector<android::ComponentType>& components) {
        int delay = qzsim::board_value<int>("/rm/grant_delay_ms");
        bool refuse = qzsim::board_value<bool>("/rm/refuse");
        int preempt_after = qzsim::board_value<int>("/rm/preempt_after_ms");
        sp<RMClientListener> listener;
        {
            std::lock_guard<std::mutex> l(mu_);
            auto it = clients_.find(id);
            if (it == clients_.end()) return;
            it->second.waiting = true;
            listener = it->second.listener;
            note_locked("request", id);
        }
        // Posted after the block above has released `mu_`, because post() takes that same
        // non-recursive mutex. The function owns copies of the listener and the components, since
        // the client may be gone when it runs.
        post(std::max(delay, 0), [this, id, listener, components, refuse] {
            {
                std::lock_guard<std::mutex> l(mu_);
                auto it = clients_.find(id);
                // A client that returned or was preempted meanwhile is no longer waiting, so it
                // does not become a holder, though the event and the notice still go out.
                if (it != clients_.end() && it->second.waiting) {
                    it->second.waiting = false;
                    it->second.held = !refuse;
                }
                note_locked(refuse ? "refuse" : "grant", id);
            }
            listener->handleRequestDone(refuse ? nullptr : new RMResponse(components));
        });
        // Counted from the request, not from the grant: with a grant delay of 50 and a preemption
        // after 20, the client is preempted while waiting at 20 and still gets its answer at 50.
        if (preempt_after >= 0) post(preempt_after, [this, id] { preempt(id); });
    }

    // Logs and notifies even when the client held nothing; only an unknown id is ignored.
    void give_back(int id) {
        sp<RMClientListener> listener;
        {
            std::lock_guard<std::mutex> l(mu_);
            auto it = clients_.find(id);
            if (it == clients_.end()) return;
            it->second.waiting = it->second.held = false;
            listener = it->second.listener;
            note_locked("return", id);
        }
        post(0, [listener] { listener->handleAllResourcesReturned(); });
    }

    // Runs on the manager's thread, since both callers post it, and so may call the listener
    // directly once the lock is released. The check on the flags makes a late or second preemption
    // do nothing.
    void preempt(int id) {
        sp<RMClientListener> listener;
        {
            std::lock_guard<std::mutex> l(mu_);
            auto it = clients_.find(id);
            if (it == clients_.end() || !(it->second.waiting || it->second.held)) return;
            it->second.waiting = it->second.held = false;
            listener = it->second.listener;
            note_locked("preempt", id);
        }
        listener->handleResourcePreempted();
    }

    void preempt_all() {
        std::vector<int> ids;
        {
            std::lock_guard<std::mutex> l(mu_);
            for (const auto& [id, c] : clients_)
                if (c.waiting || c.held) ids.push_back(id);
        }
        // The ids are collected first because post() locks `mu_`. A client that gives back before
        // its turn is skipped by the check in preempt().
        for (int id : ids) post(0, [this, id] { preempt(id); });
    }

    std::vector<std::string> events() {
        std::lock_guard<std::mutex> l(mu_);
        return log_;
    }
    void clear_events() {
        std::lock_guard<std::mutex> l(mu_);
        log_.clear();
        // After three clients `next_id_` is 4, so the base becomes 3: the next client logs as 1,
        // the third as 0 and the first as -2.
        id_base_ = next_id_ - 1;
    }

    // Functions not yet due count as pending, so a preemption set for 5000 ms ahead keeps this
    // waiting until it has run or the timeout passes. Called from a listener it cannot succeed, as
    // `busy_` is then 1.
    bool wait_idle(int timeout_ms) {
        std::unique_lock<std::mutex> l(mu_);
        return idle_cv_.wait_for(l, std::chrono::milliseconds(timeout_ms),
                                 [this] { return queue_.empty() && busy_ == 0; });
    }

private:
    void note_locked(const char* kind, int id) {
        log_.push_back(std::string(kind) + " " + std::to_string(id - id_base_));
    }

    // Must be called without `mu_`. The first post starts the thread.
    void post(int delay_ms, std::function<void()> fn) {
        std::lock_guard<std::mutex> l(mu_);
        queue_.emplace(qzsim::now_ms() + static_cast<uint64_t>(delay_ms), std::move(fn));
        if (!running_) {
            running_ = true;
            std::thread([this] { run(); }).detach();
        }
        cv_.notify_one();
    }

    // The manager's thread: delivers what is due, in time order, with no lock held.
    void run() {
        qzsim::block_console_signals();
        std::unique_lock<std::mutex> l(mu_);
        for (;;) {
            if (queue_.empty()) {
                idle_cv_.notify_all();
                cv_.wait(l);
                continue;
            }
            auto first = queue_.begin();
            uint64_t now = qzsim::now_ms();
            if (first->first > now) {
                // A new post ends this wait early, and the loop then looks again at which entry is
                // first, as the new one may be due sooner.
                cv_.wait_for(l, std::chrono::milliseconds(first->first - now));
                continue;
            }
            std::function<void()> fn = std::move(first->second);
            queue_.erase(first);
            // Raised before the lock is released, so that wait_idle() does not take an empty queue
            // for idle while the last function still runs.
            ++busy_;
            l.unlock();
            fn();
            fn = nullptr;  // drop what it holds (listeners) before taking the lock again
            l.lock();
            --busy_;
        }
    }

    std::mutex mu_;
    std::condition_variable cv_, idle_cv_;
    // Keyed by due time in ms of now_ms(); entries with equal times keep the order in which they
    // were posted.
    std::multimap<uint64_t, std::function<void()>> queue_;
    bool running_ = false;
    int busy_ = 0;
    int next_id_ = 1;
    int id_base_ = 0;  // the events count clients from 1 after each clear
    std::map<int, ClientState> clients_;
    std::vector<std::string> log_;
};

Manager*& manager_slot() {
    static Manager* m = nullptr;
    return m;
}

// Never destroyed: the manager's thread may outlive main. A forked child starts afresh
// (its thread does not exist there).
Manager& manager() {
    static std::once_flag once;
    std::call_once(once, [] {
        manager_slot() = new Manager;
        // The child gets a new manager rather than a reset one: the old mutex may have been held
        // at the fork by a thread that the child does not have.
        qzsim::on_fork_child([] { manager_slot() = new Manager; });
    });
    return *manager_slot();
}

}  // namespace

namespace android {

RMClient::RMClient(const sp<RMClientListener>& listener, RMClientPriority priority)
    : mId(manager().add_client(listener)), mPriority(priority) {}

RMClient::~RMClient() { manager().remove_client(mId); }

// OK says only that the request was passed on; a refusal reaches the listener later as a null
// response.
status_t RMClient::requestResourcesAsync(const sp<RMRequest>& request) {
    if (request == nullptr) return BAD_VALUE;
    manager().request(mId, request->components());
    return OK;
}

status_t RMClient::returnAllResources() {
    manager().give_back(mId);
    return OK;
}

}  // namespace android

namespace rm_sim {

std::vector<std::string> events() { return manager().events(); }

// The space after the kind is compared too, so only the whole word matches: "re" counts neither
// "request 1" nor "return 1".
int count(const std::string& kind) {
    int n = 0;
    for (const std::string& e : manager().events())
        if (e.compare(0, kind.size() + 1, kind + " ") == 0) ++n;
    return n;
}

void clear_events() { manager().clear_events(); }
void preempt_all() { manager().preempt_all(); }
bool wait_idle(int timeout_ms) { return manager().wait_idle(timeout_ms); }

}  // namespace rm_sim
