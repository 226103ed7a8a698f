// Measures a duration between start() and stop(), in microseconds, on the monotonic clock
// (the utility classes of the platform have none).
#pragma once

#include <time.h>

#include <cstdint>

namespace android {

class DurationTimer {
public:
    void start() { mStartUs = nowUs(); }
    void stop() { mStopUs = nowUs(); }
    // From the last start() to the last stop().
    int64_t durationUsecs() const { return mStopUs - mStartUs; }

private:
    static int64_t nowUs() {
        struct timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
    }
    int64_t mStartUs = 0;
    int64_t mStopUs = 0;
};

}  // namespace android
