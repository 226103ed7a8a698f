// Callback threads, worker threads, signals and fork.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <thread>
#include <vector>

#include "core_internal.h"
#include "qzsim/qzsim.h"

namespace qzsim {

namespace {

constexpr size_t kModules = static_cast<size_t>(Module::COUNT_);

void name_thread(const std::string& name) {
    std::string n = name.substr(0, 15);  // the kernel keeps 15 characters
    pthread_setname_np(pthread_self(), n.c_str());
}

// ---- callback threads

struct Callback {
    uint64_t key;
    std::function<void()> fn;
};

struct CallbackQueue {
    std::mutex mu;
    std::condition_variable wake;  // work arrived
    std::condition_variable idle;  // a callback finished
    std::deque<Callback> queue;
    bool started = false;
    bool busy = false;
    uint64_t running_key = 0;
};

// The module whose callback thread this is (COUNT_ on other threads).
thread_local Module tl_callback_module = Module::COUNT_;

// One queue per module, made on first use. After fork the child gets fresh ones: the old
// ones may be locked by threads that do not exist there (they are left unfreed on purpose).
std::atomic<CallbackQueue*>* queues() {
    static auto* p = new std::atomic<CallbackQueue*>[kModules]();
    return p;
}

CallbackQueue* queue_of(Module m) {
    auto& slot = queues()[static_cast<size_t>(m)];
    CallbackQueue* q = slot.load(std::memory_order_acquire);
    if (q) return q;
    auto* fresh = new CallbackQueue;
    if (slot.compare_exchange_strong(q, fresh, std::memory_order_acq_rel)) return fresh;
    delete fresh;
    return q;
}

void callback_loop(Module m, CallbackQueue* q) {
    block_console_signals();
    name_thread(std::string("qz-cb-") + module_name(m));
    tl_callback_module = m;
    std::unique_lock<std::mutex> lk(q->mu);
    for (;;) {
        q->wake.wait(lk, [q] { return !q->queue.empty(); });
        Callback cb = std::move(q->queue.front());
        q->queue.pop_front();
        q->busy = true;
        q->running_key = cb.key;
        lk.unlock();
        try {
            if (cb.fn) cb.fn();
        } catch (const std::exception& e) {
            fprintf(stderr, "qzsim: %s callback threw: %s\n", module_name(m), e.what());
        } catch (...) {
            fprintf(stderr, "qzsim: %s callback threw\n", module_name(m));
        }
        cb.fn = nullptr;  // what it captured is released before quiesce() returns
        lk.lock();
        q->busy = false;
        q->idle.notify_all();
    }
}

// ---- fork

struct ForkHandlers {
    std::mutex mu;
    std::vector<std::function<void()>> fns;
};

ForkHandlers& fork_handlers() {
    static ForkHandlers* p = new ForkHandlers;
    return *p;
}

void after_fork_child();

}  // namespace

void post_callback(Module m, uint64_t key, std::function<void()> fn) {
    detail::ensure_fork_handlers();
    CallbackQueue* q = queue_of(m);
    std::lock_guard<std::mutex> g(q->mu);
    if (!q->started) {
        std::thread(callback_loop, m, q).detach();
        q->started = true;
    }
    q->queue.push_back(Callback{key, std::move(fn)});
    q->wake.notify_one();
}

void quiesce_callbacks(Module m, uint64_t key) {
    CallbackQueue* q = queue_of(m);
    std::deque<Callback> dropped;  // destroyed after the lock is released
    std::unique_lock<std::mutex> lk(q->mu);
    for (auto it = q->queue.begin(); it != q->queue.end();) {
        if (it->key == key) {
            dropped.push_back(std::move(*it));
            it = q->queue.erase(it);
        } else {
            ++it;
        }
    }
    // On the module's own callback thread the running callback is the caller itself.
    if (tl_callback_module == m) return;
    q->idle.wait(lk, [&] { return !(q->busy && q->running_key == key); });
}

bool on_callback_thread(Module m) { return tl_callback_module == m; }

// ---- Worker

namespace {
thread_local const void* tl_worker = nullptr;
}

struct Worker::Impl {
    std::mutex mu;   // guards the wake-up of wait_for
    std::mutex ctl;  // serialises start/stop from other threads
    std::condition_variable cv;
    std::atomic<bool> stop{false};
    std::atomic<bool> running{false};
    bool woken = false;  // under mu
    std::thread* thread = nullptr;
    pid_t pid = 0;
};

Worker::Worker() : impl_(new Impl) {}

Worker::~Worker() {
    if (tl_worker == impl_.get()) {
        // Destroyed by its own body: the thread cannot join itself; it ends on its own.
        impl_->stop = true;
        if (impl_->thread) {
            impl_->thread->detach();
            delete impl_->thread;
            impl_->thread = nullptr;
        }
        // The body is still running on this Impl, so it is left allocated.
        (void)impl_.release();
        return;
    }
    stop();
}

// In a forked child the thread does not exist: forget it (and its locks) without touching it.
template <class P> static void forget_if_forked(P& impl) {
    if (impl->thread && impl->pid != getpid()) {
        (void)impl.release();
        impl.reset(new typename P::element_type);
    }
}

void Worker::start(const std::string& name, std::function<void(Worker&)> body) {
    detail::ensure_fork_handlers();
    forget_if_forked(impl_);
    if (tl_worker == impl_.get()) return;  // a body cannot restart its own worker
    stop();
    Impl* im = impl_.get();
    std::lock_guard<std::mutex> g(im->ctl);
    im->stop = false;
    im->running = true;
    im->pid = getpid();
    im->thread = new std::thread([this, im, name, body = std::move(body)] {
        block_console_signals();
        name_thread(name);
        tl_worker = im;
        try {
            body(*this);
        } catch (const std::exception& e) {
            fprintf(stderr, "qzsim: worker %s threw: %s\n", name.c_str(), e.what());
        } catch (...) {
            fprintf(stderr, "qzsim: worker %s threw\n", name.c_str());
        }
        im->running = false;
    });
}

void Worker::stop() {
    forget_if_forked(impl_);
    Impl* im = impl_.get();
    {
        std::lock_guard<std::mutex> g(im->mu);
        im->stop = true;
    }
    im->cv.notify_all();
    if (tl_worker == im) return;  // the body returns by itself; a later stop() joins it
    std::lock_guard<std::mutex> g(im->ctl);
    if (im->thread) {
        im->thread->join();
        delete im->thread;
        im->thread = nullptr;
    }
    im->running = false;
}

bool Worker::running() const { return impl_->running && impl_->pid == getpid(); }

bool Worker::should_stop() const { return impl_->stop; }

bool Worker::wait_for(uint32_t ms) {
    Impl* im = impl_.get();
    std::unique_lock<std::mutex> lk(im->mu);
    im->cv.wait_for(lk, std::chrono::milliseconds(ms), [im] { return im->stop.load() || im->woken; });
    im->woken = false;
    return !im->stop;
}

bool Worker::wait() {
    Impl* im = impl_.get();
    std::unique_lock<std::mutex> lk(im->mu);
    im->cv.wait(lk, [im] { return im->stop.load() || im->woken; });
    im->woken = false;
    return !im->stop;
}

void Worker::wake() {
    Impl* im = impl_.get();
    {
        std::lock_guard<std::mutex> g(im->mu);
        im->woken = true;
    }
    im->cv.notify_all();
}

void block_console_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGQUIT);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void on_fork_child(std::function<void()> fn) {
    detail::ensure_fork_handlers();
    ForkHandlers& h = fork_handlers();
    std::lock_guard<std::mutex> g(h.mu);
    h.fns.push_back(std::move(fn));
}

namespace {

void fork_prepare() { fork_handlers().mu.lock(); }
void fork_parent() { fork_handlers().mu.unlock(); }

void after_fork_child() {
    fork_handlers().mu.unlock();
    detail::device_after_fork();
    detail::threads_after_fork();
    detail::arena_after_fork();
    detail::handles_after_fork();
    // The handler list is not changed while they run: a handler may register another one.
    std::vector<std::function<void()>> fns;
    {
        std::lock_guard<std::mutex> g(fork_handlers().mu);
        fns = fork_handlers().fns;
    }
    for (auto& fn : fns) fn();
}

}  // namespace

namespace detail {

void ensure_fork_handlers() {
    static std::once_flag once;
    std::call_once(once, [] { pthread_atfork(fork_prepare, fork_parent, after_fork_child); });
}

void threads_after_fork() {
    // The parent's queues stay reachable, so that a child ending with exit() shows no leak.
    static auto* left = new std::vector<CallbackQueue*>;
    for (size_t i = 0; i < kModules; ++i)
        if (CallbackQueue* q = queues()[i].exchange(nullptr)) left->push_back(q);
    tl_callback_module = Module::COUNT_;
    tl_worker = nullptr;
}

}  // namespace detail

}  // namespace qzsim
