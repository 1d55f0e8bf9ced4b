// One-shot and repeating timers on the runtime's clock.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/platform/guard.h"

namespace engine {

struct TimerEvent {
    int count = 0;  // how many times this timer has fired, this call included
    double time = 0;
};

struct TimerRecord;
using TimerHandle = std::shared_ptr<TimerRecord>;

class Timers {
public:
    // iterations: 1 fires once, n fires n times, 0 or less repeats without end.
    TimerHandle performWithDelay(double delayMs, std::function<void(TimerEvent&)> fn, int iterations = 1,
                                 Guard guard = {});
    void cancel(const TimerHandle& t);
    void cancelAll();
    // Fires every timer due by `now`, each at most once per call, in order of due time.
    void update(double now);
    void setNow(double now) { now_ = now; }
    size_t activeCount() const;

private:
    std::vector<TimerHandle> timers_;
    double now_ = 0;
    unsigned long seq_ = 0;
};

struct TimerRecord {
    double delay = 0;
    double due = 0;
    int iterations = 1;
    int fired = 0;
    bool cancelled = false;
    unsigned long seq = 0;
    Guard guard;
    std::function<void(TimerEvent&)> fn;
    bool active() const { return !cancelled && guardAlive(guard); }
};

}  // namespace engine
