// The resource manager's client side: a process registers an RMClient with a listener, asks
// for components with an RMRequest and learns the answer, and later preemptions, through
// the listener, on the manager's own thread.
#pragma once

#include <utils/RefBase.h>
#include <utils/StrongPointer.h>
#include <utils/Vector.h>

namespace android {

typedef int32_t ComponentType;
typedef int32_t RMClientPriority;

// The answer to a granted request: the components now held.
class RMResponse : public RefBase {
public:
    explicit RMResponse(const Vector<ComponentType>& components) : mComponents(components) {}
    const Vector<ComponentType>& components() const { return mComponents; }

private:
    Vector<ComponentType> mComponents;
};

class RMRequest : public RefBase {
public:
    void addComponent(ComponentType type) { mComponents.add(type); }
    const Vector<ComponentType>& components() const { return mComponents; }

private:
    Vector<ComponentType> mComponents;
};

class RMClientListener : public RefBase {
public:
    virtual ~RMClientListener() {}
    // A granted request brings its response; a refused one brings none.
    virtual void handleRequestDone(const sp<RMResponse>& response) = 0;
    // The manager takes the components back; the client should give them up at once.
    virtual bool handleResourcePreempted() = 0;
    virtual void handleAllResourcesReturned() = 0;
};

class RMClient : public RefBase {
public:
    RMClient(const sp<RMClientListener>& listener, RMClientPriority priority);
    virtual ~RMClient();
    // The answer arrives later through the listener's handleRequestDone.
    status_t requestResourcesAsync(const sp<RMRequest>& request);
    status_t returnAllResources();
    RMClientPriority priority() const { return mPriority; }

private:
    int mId;
    RMClientPriority mPriority;
};

}  // namespace android
