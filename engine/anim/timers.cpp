/*
 * Each update first gathers the due timers into a list of its own, sorts it, and only then runs
 * callbacks, so these may add or cancel timers freely. Cancelling just sets a mark, and the record
 * is dropped at the end of an update.
 */
#include "engine/anim/timers.h"

#include <algorithm>

namespace engine {

TimerHandle Timers::performWithDelay(double delayMs, std::function<void(TimerEvent&)> fn, int iterations,
                                     Guard guard) {
    auto t = std::make_shared<TimerRecord>();
    t->delay = std::max(0.0, delayMs);
    // Counts from the last time given to update() or setNow(), not from a fresh clock reading.
    t->due = now_ + t->delay;
    t->iterations = iterations;
    t->guard = std::move(guard);
    t->fn = std::move(fn);
    t->seq = ++seq_;
    timers_.push_back(t);
    return t;
}

void Timers::cancel(const TimerHandle& t) {
    if (t) t->cancelled = true;
}

void Timers::cancelAll() {
    for (auto& t : timers_) t->cancelled = true;
}

void Timers::update(double now) {
    now_ = now;
    std::vector<TimerHandle> due;
    for (auto& t : timers_)
        if (t->active() && t->due <= now + 1e-9) due.push_back(t);
    std::sort(due.begin(), due.end(), [](const TimerHandle& a, const TimerHandle& b) {
        return a->due < b->due || (a->due == b->due && a->seq < b->seq);
    });
    for (auto& t : due) {
        if (!t->active()) continue;  // cancelled by an earlier timer in this frame
        ++t->fired;
        // Count and next due time are settled before the callback runs, so a cancel from inside it
        // holds. The next time builds on the old due time: with delay 100, a timer due at 100 but
        // fired at 116 is next due at 200.
        bool last = t->iterations > 0 && t->fired >= t->iterations;
        if (last)
            t->cancelled = true;
        else
            t->due += std::max(t->delay, 1e-3);
        TimerEvent e{t->fired, now};
        auto fn = t->fn;
        fn(e);
    }
    std::erase_if(timers_, [](const TimerHandle& t) { return !t->active(); });
}

size_t Timers::activeCount() const {
    return static_cast<size_t>(std::count_if(timers_.begin(), timers_.end(), [](auto& t) { return t->active(); }));
}

}  // namespace engine
