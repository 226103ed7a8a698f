// Handles, object tables, module life cycle.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <unistd.h>
#include <cstring>
#include <vector>

#include "core_internal.h"
#include "qzsim/qzsim.h"

namespace qzsim {

namespace {
constexpr uint32_t kSlotBits = 12;
constexpr uint32_t kGenBits = 12;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
constexpr uint32_t kGenMask = (1u << kGenBits) - 1;
constexpr uint32_t kMaxRefs = 1u << kSlotBits;

// Generations are drawn from one counter per module, so a handle of one table of a module
// (a DMX filter) is not mistaken for a handle of another table of the same module (a DMX
// channel) unless the counter has wrapped in between.
std::atomic<uint32_t>* module_generations() {
    static auto* p = new std::atomic<uint32_t>[static_cast<size_t>(Module::COUNT_)]();
    return p;
}

uint32_t next_generation(Module m) {
    auto& c = module_generations()[static_cast<size_t>(m)];
    for (;;) {
        uint32_t g = (c.fetch_add(1, std::memory_order_relaxed) + 1) & kGenMask;
        if (g != 0) return g;
    }
}
}  // namespace

QZ_HANDLE make_handle(Module m, uint32_t generation, uint32_t slot) {
    return (static_cast<uint32_t>(m) << 24) | ((generation & kGenMask) << kSlotBits) | (slot & kSlotMask);
}

bool handle_module(QZ_HANDLE h, Module* m) {
    uint32_t tag = h >> 24;
    if (h == 0 || h == QZ_INVALID_HANDLE || tag == 0 || tag >= static_cast<uint32_t>(Module::COUNT_))
        return false;
    if (m) *m = static_cast<Module>(tag);
    return true;
}

// ---- ObjectTable
// Each handle is one reference and has a reference slot of its own, so that a closed handle
// is stale even while a Dup of it keeps the object alive.

struct ObjectTableBase::Impl {
    struct Object {
        std::shared_ptr<void> obj;
        int refs = 0;
    };
    struct Ref {
        uint32_t gen = 0;  // 0: free
        uint32_t index = 0;
    };
    mutable std::mutex mu;
    std::vector<Object> objects;
    std::vector<Ref> refs;
    std::vector<uint32_t> free_refs;

    // Looks up a live reference; returns its slot or -1.
    long find(Module m, QZ_HANDLE h) const {
        Module hm;
        if (!handle_module(h, &hm) || hm != m) return -1;
        uint32_t slot = h & kSlotMask;
        uint32_t gen = (h >> kSlotBits) & kGenMask;
        if (slot >= refs.size() || refs[slot].gen == 0 || refs[slot].gen != gen) return -1;
        return static_cast<long>(slot);
    }

    QZ_RESULT add_ref(Module m, uint32_t index, QZ_HANDLE* out) {
        uint32_t slot;
        if (!free_refs.empty()) {
            slot = free_refs.back();
            free_refs.pop_back();
        } else {
            if (refs.size() >= kMaxRefs) return QZ_ERR_MEMORY_ALLOCATE;
            slot = static_cast<uint32_t>(refs.size());
            refs.emplace_back();
        }
        refs[slot].gen = next_generation(m);
        refs[slot].index = index;
        objects[index].refs++;
        *out = make_handle(m, refs[slot].gen, slot);
        return QZ_OK;
    }
};

namespace {
// Tables and life cycles are module globals and outlive main() (threads may still use them),
// so their state is never freed. It is listed here so that a forked child can free their
// locks (a thread that held one at fork time does not exist there), and leak checkers see it.
struct KeptState {
    std::mutex mu;
    std::vector<const void*> states;
    std::vector<std::mutex*> locks;
};
KeptState& kept() {
    static KeptState* p = new KeptState;
    return *p;
}

void keep(const void* state, std::mutex* lock) {
    detail::ensure_fork_handlers();
    std::lock_guard<std::mutex> g(kept().mu);
    kept().states.push_back(state);
    kept().locks.push_back(lock);
}
}  // namespace

namespace {
// Every table of every module, so that a handle can be checked without knowing which table
// of its module made it. Tables are never destroyed.
struct Registry {
    std::mutex mu;
    std::vector<std::vector<const ObjectTableBase::Impl*>> tables{static_cast<size_t>(Module::COUNT_)};
};
Registry& registry() {
    static Registry* p = new Registry;
    return *p;
}
}  // namespace

void detail::handles_after_fork() {
    new (&kept().mu) std::mutex;
    new (&registry().mu) std::mutex;
    for (auto* mu : kept().locks) new (mu) std::mutex;
}

ObjectTableBase::ObjectTableBase(Module m, uint32_t capacity)
    : impl_(new Impl), module_(m), capacity_(capacity) {
    impl_->objects.resize(capacity);
    keep(impl_, &impl_->mu);
    std::lock_guard<std::mutex> g(registry().mu);
    registry().tables[static_cast<size_t>(m)].push_back(impl_);
}

bool handle_live(QZ_HANDLE h) {
    Module m;
    if (!handle_module(h, &m)) return false;
    std::vector<const ObjectTableBase::Impl*> tables;
    {
        std::lock_guard<std::mutex> g(registry().mu);
        tables = registry().tables[static_cast<size_t>(m)];
    }
    for (const auto* t : tables) {
        std::lock_guard<std::mutex> g(t->mu);
        if (t->find(m, h) >= 0) return true;
    }
    return false;
}

QZ_RESULT handle_check(QZ_HANDLE h, std::initializer_list<Module> modules) {
    Module m;
    if (!handle_module(h, &m)) return QZ_ERR_INVALID_HANDLE;
    bool wanted = false;
    for (Module w : modules) wanted = wanted || w == m;
    return wanted && handle_live(h) ? QZ_OK : QZ_ERR_INVALID_HANDLE;
}

QZ_RESULT ObjectTableBase::open_any(uint32_t index, std::shared_ptr<void> obj, QZ_HANDLE* out) {
    if (!out || !obj) return QZ_ERR_INVALID_PARAMETER;
    if (index >= capacity_) return QZ_ERR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> g(impl_->mu);
    auto& o = impl_->objects[index];
    if (o.obj) return QZ_ERR_BUSY;
    o.obj = std::move(obj);
    o.refs = 0;
    QZ_RESULT r = impl_->add_ref(module_, index, out);
    if (r != QZ_OK) o.obj.reset();
    return r;
}

QZ_RESULT ObjectTableBase::get_any(uint32_t index, QZ_HANDLE* out) {
    if (!out) return QZ_ERR_INVALID_PARAMETER;
    if (index >= capacity_) return QZ_ERR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> g(impl_->mu);
    if (!impl_->objects[index].obj) return QZ_ERR_FAILED;
    return impl_->add_ref(module_, index, out);
}

QZ_RESULT ObjectTableBase::dup_any(QZ_HANDLE h, QZ_HANDLE* out) {
    if (!out) return QZ_ERR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> g(impl_->mu);
    long slot = impl_->find(module_, h);
    if (slot < 0) return QZ_ERR_INVALID_HANDLE;
    return impl_->add_ref(module_, impl_->refs[static_cast<size_t>(slot)].index, out);
}

QZ_RESULT ObjectTableBase::close_any(QZ_HANDLE h, std::shared_ptr<void>* last) {
    std::shared_ptr<void> ended;  // released after the lock: its destructor may call back in
    {
        std::lock_guard<std::mutex> g(impl_->mu);
        long slot = impl_->find(module_, h);
        if (slot < 0) return QZ_ERR_INVALID_HANDLE;
        auto& ref = impl_->refs[static_cast<size_t>(slot)];
        auto& o = impl_->objects[ref.index];
        ref.gen = 0;
        impl_->free_refs.push_back(static_cast<uint32_t>(slot));
        if (--o.refs <= 0) {
            o.refs = 0;
            ended = std::move(o.obj);
            o.obj.reset();
        }
    }
    if (last) *last = std::move(ended);
    return QZ_OK;
}

std::shared_ptr<void> ObjectTableBase::lookup_any(QZ_HANDLE h, QZ_RESULT* err, uint32_t* index) const {
    std::lock_guard<std::mutex> g(impl_->mu);
    long slot = impl_->find(module_, h);
    if (slot < 0) {
        if (err) *err = QZ_ERR_INVALID_HANDLE;
        return nullptr;
    }
    uint32_t i = impl_->refs[static_cast<size_t>(slot)].index;
    if (err) *err = QZ_OK;
    if (index) *index = i;
    return impl_->objects[i].obj;
}

std::shared_ptr<void> ObjectTableBase::at_any(uint32_t index) const {
    if (index >= capacity_) return nullptr;
    std::lock_guard<std::mutex> g(impl_->mu);
    return impl_->objects[index].obj;
}

bool ObjectTableBase::is_open(uint32_t index) const { return at_any(index) != nullptr; }

int ObjectTableBase::refs(uint32_t index) const {
    if (index >= capacity_) return 0;
    std::lock_guard<std::mutex> g(impl_->mu);
    return impl_->objects[index].refs;
}

void ObjectTableBase::clear() {
    std::vector<Impl::Object> old;  // objects end after the lock is released
    {
        std::lock_guard<std::mutex> g(impl_->mu);
        old.swap(impl_->objects);
        impl_->objects.resize(capacity_);
        for (auto& r : impl_->refs) r.gen = 0;
        impl_->free_refs.clear();
        for (uint32_t i = static_cast<uint32_t>(impl_->refs.size()); i-- > 0;) impl_->free_refs.push_back(i);
    }
}

// ---- Lifecycle
// A concurrent Init or DeInit waits for a setup or teardown to finish. The last DeInit's teardown
// runs without the lock, since it waits for the module's callbacks to end and a callback may call
// the module's Init or DeInit itself: on the module's callback thread those fail at once instead
// of waiting for a teardown that waits for them. The count is read without the lock: it is 0 from
// the start of the last DeInit until a setup has finished.

struct Lifecycle::State {
    std::mutex mu;
    std::condition_variable done;
    std::atomic<int> count{0};
    pid_t tearing = 0;  // the process whose thread runs a teardown (a forked child has none)
};

namespace {
// Waits under `lk` until no teardown runs; false on the module's callback thread while one does.
// A mark left by the parent of a forked child (whose tearing thread is not there) is cleared.
bool wait_teardown(std::unique_lock<std::mutex>& lk, std::condition_variable& done, pid_t& tearing, Module m) {
    while (tearing != 0 && tearing == getpid()) {
        if (on_callback_thread(m)) return false;
        done.wait_for(lk, std::chrono::milliseconds(50));
    }
    tearing = 0;
    return true;
}
}  // namespace

Lifecycle::Lifecycle(Module m) : module_(m), state_(new State) { keep(state_, &state_->mu); }

QZ_RESULT Lifecycle::init(const std::function<QZ_RESULT()>& setup) {
    std::unique_lock<std::mutex> lk(state_->mu);
    if (!wait_teardown(lk, state_->done, state_->tearing, module_)) return QZ_ERR_FAILED;
    if (state_->count > 0) {
        ++state_->count;
        return QZ_OK;
    }
    if (setup) {
        QZ_RESULT r = setup();
        if (r != QZ_OK) return r;
    }
    state_->count = 1;
    return QZ_OK;
}

QZ_RESULT Lifecycle::deinit(const std::function<void()>& teardown) {
    std::unique_lock<std::mutex> lk(state_->mu);
    if (!wait_teardown(lk, state_->done, state_->tearing, module_)) return QZ_ERR_NOT_INITED;
    if (state_->count == 0) return QZ_ERR_NOT_INITED;
    if (--state_->count == 0 && teardown) {
        state_->tearing = getpid();
        lk.unlock();
        teardown();
        lk.lock();
        state_->tearing = 0;
        state_->done.notify_all();
    }
    return QZ_OK;
}

bool Lifecycle::inited() const { return count() > 0; }

int Lifecycle::count() const { return state_->count.load(); }

bool init_record_ok(const void* record, uint16_t expected) {
    if (!record) return true;
    uint16_t size;
    std::memcpy(&size, record, sizeof(size));
    return size == 0 || size == expected;
}

}  // namespace qzsim
