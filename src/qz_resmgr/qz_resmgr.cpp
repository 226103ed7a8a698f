// The resource-manager client library: one registration (a context) at a time, a request
// for the six media components, and the release function that the user sets for the moment
// the resource manager takes them back.
//
// The manager's answers and preemptions arrive on its own threads, possibly late: after the
// wait has timed out, after a renewed registration or after deregistration. So a context is
// reference-counted, its listener is cut loose from it when the registration ends (a late
// callback then finds no context), and the request state lives under the context's lock.
#include "qz_resmgr.h"

#include <android/log.h>
#include <utils/Mutex.h>
#include <utils/RefBase.h>
#include <utils/StrongPointer.h>

#include <atomic>

#include "RMClient.h"
#include "ValueUpdateListener.h"

using namespace android;

namespace {

const char kTag[] = "qz_resmgr";
const char kSource[] = "../../../src/qz_resmgr/qz_resmgr";
const ComponentType kComponents[] = {10, 11, 13, 16, 1000, 1001};
const RMClientPriority kPriority = 2002;
const int64_t kGrantWaitUs = 2000000;

#define QZ_RESMGR_TRACE() \
    __android_log_print(ANDROID_LOG_INFO, kTag, "\033[32m %s %s %d \033[0m \n", kSource, __func__, __LINE__)
#define QZ_RESMGR_EVENT(...) __android_log_print(ANDROID_LOG_ERROR, kTag, "[QZ_RESMGR] " __VA_ARGS__)
#define QZ_RESMGR_INFO(...) __android_log_print(ANDROID_LOG_INFO, kTag, __VA_ARGS__)
#define QZ_RESMGR_ERROR(...) __android_log_print(ANDROID_LOG_ERROR, kTag, __VA_ARGS__)

std::atomic<void (*)()> gReleaseFunc{nullptr};

class QzResMgrRMClientListener;

// Idle: nothing asked for; Requesting: asked, no answer yet; Held: granted, not given back.
enum class RequestState { Idle, Requesting, Held };

struct QzResMgrRmContext : public RefBase {
    sp<QzResMgrRMClientListener> listener;
    sp<RMClient> client;
    sp<RMResponse> response;
    sp<ValueUpdateListener<bool>> waiter;

    Mutex lock;  // guards what follows and `response`
    RequestState state = RequestState::Idle;
    bool isRequest = false;             // the components are requested or held
    bool preemptedInRequest = false;    // the manager took them back before its answer
    bool ended = false;                 // the registration is over
};

class QzResMgrRMClientListener : public RMClientListener {
public:
    explicit QzResMgrRMClientListener(QzResMgrRmContext* ctx) : mCtx(ctx) {}

    // The registration ends: later callbacks find no context.
    void detach() {
        Mutex::Autolock l(mLock);
        mCtx = nullptr;
    }

    void handleRequestDone(const sp<RMResponse>& response) override;
    bool handleResourcePreempted() override;
    void handleAllResourcesReturned() override {}

private:
    sp<QzResMgrRmContext> context() {
        Mutex::Autolock l(mLock);
        return sp<QzResMgrRmContext>(mCtx);  // alive while attached: detach() comes first
    }
    Mutex mLock;
    QzResMgrRmContext* mCtx;
};

void QzResMgrRMClientListener::handleRequestDone(const sp<RMResponse>& response) {
    QZ_RESMGR_TRACE();
    sp<QzResMgrRmContext> ctx = context();
    if (ctx == nullptr) {
        QZ_RESMGR_EVENT("answer after the registration ended, dropped\n");
        return;
    }
    bool stale;
    {
        Mutex::Autolock l(ctx->lock);
        stale = ctx->state != RequestState::Requesting;
        if (!stale) ctx->response = response;
    }
    if (stale) {
        // Nobody waits for it (the manager took the request back meanwhile): give a grant
        // back rather than hold components that no one uses.
        QZ_RESMGR_EVENT("answer to no pending request, given back\n");
        if (response != nullptr) ctx->client->returnAllResources();
        return;
    }
    ctx->waiter->set(true);
}

bool QzResMgrRMClientListener::handleResourcePreempted() {
    QZ_RESMGR_TRACE();
    sp<QzResMgrRmContext> ctx = context();
    if (ctx == nullptr) return true;
    bool wasRequested, inRequest;
    {
        Mutex::Autolock l(ctx->lock);
        QZ_RESMGR_EVENT("handleResourcePreempted isRequest[%u]\n", ctx->isRequest ? 1u : 0u);
        wasRequested = ctx->isRequest;
        inRequest = ctx->state == RequestState::Requesting;
        if (inRequest) ctx->preemptedInRequest = true;
        ctx->state = RequestState::Idle;
        ctx->isRequest = false;
    }
    // Once per grant: a repeated notice, or one when nothing is asked for, releases nothing.
    void (*release)() = gReleaseFunc.load();
    if (wasRequested && release) release();
    QZ_RESMGR_EVENT("returnAllResources Start\n");
    ctx->client->returnAllResources();
    QZ_RESMGR_EVENT("returnAllResources End\n");
    if (inRequest) ctx->waiter->set(true);  // the waiting request ends, unanswered
    return true;
}

// The current registration; the lock also orders register/deregister against each other.
Mutex& ctxLock() {
    static Mutex* m = new Mutex;
    return *m;
}
QzResMgrRmContext* rmCtx = nullptr;  // holds one strong reference while registered

void registerLocked() {
    QzResMgrRmContext* ctx = new QzResMgrRmContext;
    ctx->incStrong(&rmCtx);
    ctx->waiter = new ValueUpdateListener<bool>(false);
    ctx->listener = new QzResMgrRMClientListener(ctx);
    ctx->client = new RMClient(ctx->listener, kPriority);
    rmCtx = ctx;
}

void deregisterLocked() {
    QzResMgrRmContext* ctx = rmCtx;
    if (!ctx) return;
    rmCtx = nullptr;
    ctx->listener->detach();
    {
        Mutex::Autolock l(ctx->lock);
        ctx->ended = true;
        ctx->state = RequestState::Idle;
        ctx->isRequest = false;
    }
    ctx->client->returnAllResources();
    ctx->waiter->set(true);  // a request still waiting ends now
    {
        Mutex::Autolock l(ctx->lock);
        ctx->response.clear();
    }
    ctx->decStrong(&rmCtx);  // waiting requests keep theirs until they return
}

sp<QzResMgrRmContext> current() {
    Mutex::Autolock l(ctxLock());
    return sp<QzResMgrRmContext>(rmCtx);
}

// After a failed wait: a fresh registration, unless this one has been replaced or ended.
void renew(const sp<QzResMgrRmContext>& ctx) {
    Mutex::Autolock l(ctxLock());
    if (rmCtx != ctx.get()) return;
    deregisterLocked();
    registerLocked();
}

}  // namespace

extern "C" int qz_resmgr_register(void) {
    QZ_RESMGR_TRACE();
    QZ_RESMGR_EVENT("qz_resmgr_register\n");
    Mutex::Autolock l(ctxLock());
    if (rmCtx) {
        QZ_RESMGR_EVENT("the earlier registration ends first\n");
        deregisterLocked();
    }
    registerLocked();
    return 1;
}

extern "C" int qz_resmgr_deregister(void) {
    QZ_RESMGR_TRACE();
    Mutex::Autolock l(ctxLock());
    if (!rmCtx) {
        QZ_RESMGR_ERROR("qz_resmgr_deregister: not registered");
        return 0;
    }
    deregisterLocked();
    return 1;
}

extern "C" int qz_resmgr_do_request(void) {
    QZ_RESMGR_TRACE();
    sp<QzResMgrRmContext> ctx = current();
    if (ctx == nullptr) {
        QZ_RESMGR_ERROR("qz_resmgr_do_request: not registered");
        return 0;
    }
    QZ_RESMGR_TRACE();
    sp<ValueUpdateListener<bool>> waiter = ctx->waiter;
    bool alreadyAsked;
    {
        Mutex::Autolock l(ctx->lock);
        QZ_RESMGR_EVENT("requestResources isRequest[%u]\n", ctx->isRequest ? 1u : 0u);
        if (ctx->state == RequestState::Held) {
            QZ_RESMGR_INFO("Resource allocation ok");
            return 1;
        }
        alreadyAsked = ctx->state == RequestState::Requesting;
        if (!alreadyAsked) {
            ctx->state = RequestState::Requesting;
            ctx->isRequest = true;
            ctx->preemptedInRequest = false;
            ctx->response.clear();
            waiter->set(false);
        }
    }
    sp<RMRequest> request;
    if (!alreadyAsked) {
        request = new RMRequest;
        for (ComponentType c : kComponents) request->addComponent(c);
        ctx->client->requestResourcesAsync(request);
    }
    // Another thread's request that is under way: its answer is this one's too.
    bool answered = waiter->waitForValue(true, kGrantWaitUs);

    int result = 0;
    bool renewClient = false;
    {
        Mutex::Autolock l(ctx->lock);
        if (ctx->ended) {
            QZ_RESMGR_ERROR("The registration ended while waiting for resource allocation");
        } else if (ctx->state == RequestState::Held) {
            result = 1;
        } else if (ctx->preemptedInRequest) {
            QZ_RESMGR_ERROR("Resources taken back while waiting for resource allocation");
        } else if (!answered) {
            QZ_RESMGR_ERROR("Timed out while waiting until resource allocation");
            renewClient = true;
        } else if (ctx->response == nullptr) {
            QZ_RESMGR_ERROR("RMResponse is NULL");
            renewClient = true;
        } else {
            ctx->state = RequestState::Held;
            result = 1;
        }
        if (renewClient) {
            ctx->state = RequestState::Idle;
            ctx->isRequest = false;
        }
    }
    if (renewClient) renew(ctx);
    request.clear();
    if (result == 0) {
        QZ_RESMGR_ERROR("Resource allocation failed");
        return 0;
    }
    QZ_RESMGR_INFO("Resource allocation ok");
    return 1;
}

extern "C" int qz_resmgr_set_release_func(void (*func)(void)) {
    QZ_RESMGR_TRACE();
    gReleaseFunc.store(func);
    return 1;
}
