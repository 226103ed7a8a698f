// A value that threads can wait for. A waiter takes a ticket for the value it awaits; set()
// of that value hands out every ticket taken for it, so a waiter that was handed its ticket
// is done even when the value has changed again before it woke.
#pragma once

#include <utils/Condition.h>
#include <utils/KeyedVector.h>
#include <utils/Mutex.h>
#include <utils/RefBase.h>
#include <utils/SortedVector.h>

#include <cstdint>

#include "DurationTimer.h"

namespace android {

template <class T>
class WaitingQueue {
public:
    int take(const T& value) {
        Mutex::Autolock l(mLock);
        int ticket = mNext++;
        ssize_t i = mTickets.indexOfKey(value);
        if (i < 0) {
            SortedVector<int> s;
            s.add(ticket);
            mTickets.add(value, s);
        } else {
            mTickets.editValueAt(i).add(ticket);
        }
        return ticket;
    }
    bool contains(const T& value, int ticket) {
        Mutex::Autolock l(mLock);
        ssize_t i = mTickets.indexOfKey(value);
        return i >= 0 && mTickets.valueAt(i).indexOf(ticket) >= 0;
    }
    void remove(const T& value, int ticket) {
        Mutex::Autolock l(mLock);
        ssize_t i = mTickets.indexOfKey(value);
        if (i >= 0) mTickets.editValueAt(i).remove(ticket);
    }
    void removeAll(const T& value) {
        Mutex::Autolock l(mLock);
        mTickets.removeItem(value);
    }

private:
    Mutex mLock;
    int mNext = 0;
    KeyedVector<T, SortedVector<int>> mTickets;
};

template <class T>
class ValueUpdateListener : public RefBase {
public:
    explicit ValueUpdateListener(const T& initial) : mValue(initial) {}
    virtual ~ValueUpdateListener() {
        Mutex::Autolock l(mLock);
        mCond.broadcast();
    }

    void set(const T& value) {
        Mutex::Autolock l(mLock);
        mValue = value;
        mQueue.removeAll(value);
        mCond.broadcast();
    }

    T get() {
        Mutex::Autolock l(mLock);
        return mValue;
    }

    // True when the value is (or was set to) `value` within `timeoutUs` microseconds.
    bool waitForValue(const T& value, int64_t timeoutUs) {
        {
            Mutex::Autolock l(mLock);
            if (mValue == value) return true;
        }
        int ticket = mQueue.take(value);
        DurationTimer timer;
        timer.start();
        bool result = false;
        {
            Mutex::Autolock l(mLock);
            for (;;) {
                timer.stop();
                int64_t elapsed = timer.durationUsecs();
                if (mValue == value || !mQueue.contains(value, ticket)) {
                    result = true;
                    break;
                }
                if (elapsed >= timeoutUs) break;
                mCond.waitRelative(mLock, static_cast<nsecs_t>(timeoutUs - elapsed) * 1000);
            }
        }
        mQueue.remove(value, ticket);
        return result;
    }

private:
    Mutex mLock;
    Condition mCond;
    T mValue;
    WaitingQueue<T> mQueue;
};

}  // namespace android
