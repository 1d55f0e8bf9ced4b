/*
 * Turns elapsed time into property values: to() queues a record, and update() waits out its delay,
 * captures the start values once, then writes interpolated values each frame until the iterations
 * are used up. Values are computed from the captured start, never from the previous frame, so
 * frame rate does not affect the path. Cancelled, finished or orphaned records are only skipped
 * until the sweep at the end of update().
 */
#include "engine/anim/tweens.h"

#include <algorithm>

namespace engine {

namespace {
double ease(Easing e, double t) {
    switch (e) {
        case Easing::Linear: return t;
        case Easing::OutQuad: return t * (2 - t);
        // The two halves meet at t = 0.5, where both formulas give 0.5.
        case Easing::InOutQuad: return t < 0.5 ? 2 * t * t : -1 + (4 - 2 * t) * t;
    }
    return t;
}

// Fills just the fields that `to` sets. apply() dereferences the same ones unchecked, so this must
// run before it.
void captureFrom(TweenRecord& r, const DisplayObject& o) {
    const TweenTo& to = r.p.to;
    if (to.x) r.from.x = o.x;
    if (to.y) r.from.y = o.y;
    if (to.rotation) r.from.rotation = o.rotation;
    if (to.xScale) r.from.xScale = o.xScale;
    if (to.yScale) r.from.yScale = o.yScale;
    if (to.alpha) r.from.alpha = o.alpha;
}

void apply(TweenRecord& r, DisplayObject& o, double k) {
    auto lerp = [k](double a, double b) { return a + (b - a) * k; };
    const TweenTo& to = r.p.to;
    if (to.x) o.x = lerp(*r.from.x, *to.x);
    if (to.y) o.y = lerp(*r.from.y, *to.y);
    if (to.rotation) o.rotation = lerp(*r.from.rotation, *to.rotation);
    if (to.xScale) o.xScale = lerp(*r.from.xScale, *to.xScale);
    if (to.yScale) o.yScale = lerp(*r.from.yScale, *to.yScale);
    if (to.alpha) o.alpha = std::clamp(lerp(*r.from.alpha, *to.alpha), 0.0, 1.0);
}
}  // namespace

bool TweenRecord::active() const {
    if (cancelled || finished || !guardAlive(p.guard)) return false;
    auto t = target.lock();
    return t && !t->removed();
}

TweenHandle Tweens::to(const ObjPtr& target, TweenParams p) {
    auto r = std::make_shared<TweenRecord>();
    r->target = target;
    r->p = std::move(p);
    r->created = now_;
    // A dead target still yields a non-null handle, already cancelled and never queued.
    if (!target || target->removed()) {
        r->cancelled = true;
        return r;
    }
    tweens_.push_back(r);
    return r;
}

void Tweens::cancel(const TweenHandle& t) {
    if (t) t->cancelled = true;
}

void Tweens::clear() {
    for (auto& t : tweens_) t->cancelled = true;
}

void Tweens::update(double now) {
    now_ = now;
    // Completions may start tweens (they wait for the next frame) or cancel them (only
    // marked): the list is walked by index up to its length at the start.
    for (size_t i = 0, n = tweens_.size(); i < n; ++i) {
        // A copy of the handle, since a completion that starts a tween can reallocate the vector.
        const TweenHandle r = tweens_[i];
        if (!r->active()) continue;
        auto target = r->target.lock();
        double begin = r->created + r->p.delay;
        if (now + 1e-9 < begin) continue;
        if (!r->started) {
            r->started = true;
            // Starts from the planned time, not this frame's: planned for 100 and first seen at
            // 110, it is already 10 ms in. The start values, though, are those the object has now,
            // after the delay.
            r->startTime = begin;
            captureFrom(*r, *target);
        }
        double dur = std::max(r->p.time, 0.0);
        double elapsed = now - r->startTime;
        // With no duration a finite tween counts as complete at once, which also avoids the
        // division.
        int iter = dur > 0 ? static_cast<int>(elapsed / dur) : r->p.iterations;
        bool endless = r->p.iterations <= 0;
        // Writes the exact end values, whatever the overshoot, and marks the tween finished before
        // its completion action runs.
        if (!endless && iter >= r->p.iterations) {
            apply(*r, *target, 1.0);
            r->finished = true;
            if (r->p.onComplete) {
                auto fn = r->p.onComplete;
                fn(*target);
            }
            continue;
        }
        // The position within the current iteration: 700 ms into 500 ms iterations gives iter 1
        // and k = 0.4.
        double k = dur > 0 ? (elapsed - iter * dur) / dur : 1.0;
        apply(*r, *target, ease(r->p.easing, std::clamp(k, 0.0, 1.0)));
    }
    std::erase_if(tweens_, [](const TweenHandle& t) { return !t->active(); });
}

size_t Tweens::activeCount() const {
    return static_cast<size_t>(std::count_if(tweens_.begin(), tweens_.end(), [](auto& t) { return t->active(); }));
}

}  // namespace engine
