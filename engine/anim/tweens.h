// Tweens of an object's x, y, rotation, scale and alpha. The target is held weakly: a tween
// whose target left the tree ends silently, without its completion action.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/display/display.h"
#include "engine/platform/guard.h"

namespace engine {

struct TweenTo {
    std::optional<double> x, y, rotation, xScale, yScale, alpha;
};

enum class Easing { Linear, OutQuad, InOutQuad };

struct TweenParams {
    TweenTo to;
    double time = 500;  // ms per iteration
    double delay = 0;
    int iterations = 1;  // 0 or less: without end; each iteration runs from the same start
    Easing easing = Easing::Linear;
    std::function<void(DisplayObject&)> onComplete;
    Guard guard;
};

struct TweenRecord;
using TweenHandle = std::shared_ptr<TweenRecord>;

class Tweens {
public:
    TweenHandle to(const ObjPtr& target, TweenParams p);
    void cancel(const TweenHandle& t);
    // Drops every tween, for the runtime's teardown only: a scene's tweens end through their
    // owner's guard or with their targets, never through a cancel of the whole app.
    void clear();
    void update(double now);
    void setNow(double now) { now_ = now; }
    size_t activeCount() const;

private:
    std::vector<TweenHandle> tweens_;
    double now_ = 0;
};

struct TweenRecord {
    std::weak_ptr<DisplayObject> target;
    TweenParams p;
    double created = 0;
    bool started = false;
    double startTime = 0;
    TweenTo from;
    bool cancelled = false;
    bool finished = false;
    bool active() const;
};

}  // namespace engine
