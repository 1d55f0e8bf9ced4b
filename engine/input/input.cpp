#include "engine/input/input.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/display/display.h"
#include "engine/input/focus.h"

namespace engine {

namespace {
Input* gCurrent = nullptr;

bool visibleForHits(const DisplayObject& o) {
    // This flag overrides both visibility and alpha, so an invisible object can still catch
    // touches.
    if (o.isHitTestable) return true;
    return o.isVisible && o.alpha > 0;
}

struct Near {
    std::shared_ptr<DisplayObject> obj;
    double distance;
};

// Top-down walk: later children are drawn on top, so they are offered the event first.
// A group is offered the event after its children, when one of them was hit. Targets missed
// whose touch area holds the point go to `near`.
bool collect(const std::shared_ptr<DisplayObject>& o, const Affine& parentToStage, Point p, bool taps,
             std::vector<std::shared_ptr<DisplayObject>>& out, std::vector<Near>& near) {
    if (!visibleForHits(*o)) return false;
    Affine m = parentToStage * o->localTransform();
    bool hit = false;
    if (o->kind() == Kind::Group) {
        auto& g = static_cast<Group&>(*o);
        const auto& kids = g.children();  // the walk runs no listener: the tree holds still
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            hit = collect(*it, m, p, taps, out, near) || hit;
    } else {
        if (o->kind() == Kind::Button) {
            auto& b = static_cast<Group&>(*o);
            Affine cm = m * b.childTransform();
            const auto& kids = b.children();
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) collect(*it, cm, p, taps, out, near);
        }
        hit = m.invertible() && o->hitLocal(m.inverse().apply(p));
    }
    const bool listens = taps ? o->hasTapListeners() : o->hasTouchListeners();
    if (hit && listens) out.push_back(o);
    if (!hit && listens && o->kind() != Kind::Group && FocusRing::isTarget(*o)) {
        Bounds area = Input::touchArea(*o);
        if (!area.empty && area.contains(p)) {
            double cx = (area.xMin + area.xMax) / 2, cy = (area.yMin + area.yMax) / 2;
            near.push_back({o, std::hypot(p.x - cx, p.y - cy)});
        }
    }
    return hit;
}
}  // namespace

Input::Input() { gCurrent = this; }
Input::~Input() {
    if (gCurrent == this) gCurrent = nullptr;
}

Input& Input::current() {
    if (gCurrent) return *gCurrent;
    // Objects made without a runtime (pure tests) still get a router of their own.
    static Input* fallback = [] {
        auto* in = new Input();
        // The constructor has just registered the fallback; clearing that keeps it in use only
        // while no other Input is current.
        gCurrent = nullptr;
        return in;
    }();
    return *fallback;
}

void Input::setFocus(DisplayObject* o, int touchId) {
    // Only a weak reference is kept, so focus does not keep an object alive. The object must
    // already be owned by a shared_ptr. Passing nullptr releases the touch.
    if (o)
        focus_[touchId] = o->shared_from_this();
    else
        focus_.erase(touchId);
}

DisplayObject* Input::focus(int touchId) const {
    auto it = focus_.find(touchId);
    if (it == focus_.end()) return nullptr;
    auto p = it->second.lock();
    return (p && !p->removed()) ? p.get() : nullptr;
}

std::vector<std::shared_ptr<DisplayObject>> Input::hitCandidates(Group& stage, double x, double y, bool taps) {
    std::vector<std::shared_ptr<DisplayObject>> out;
    std::vector<Near> near;
    collect(stage.shared_from_this(), Affine{}, {x, y}, taps, out, near);
    std::stable_sort(near.begin(), near.end(),
                     [](const Near& a, const Near& b) { return a.distance < b.distance; });
    for (auto& n : near) out.push_back(n.obj);
    return out;
}

double Input::minTargetUnits() {
    const Input& in = current();
    return in.minTargetUnits_ ? in.minTargetUnits_() : 0;
}

Bounds Input::touchArea(const DisplayObject& o) {
    Bounds b = o.stageBounds();
    if (b.empty || !FocusRing::isTarget(o)) return b;
    const double least = minTargetUnits();
    auto grow = [least](double& lo, double& hi) {
        if (hi - lo >= least) return;
        double mid = (lo + hi) / 2;
        lo = mid - least / 2;
        hi = mid + least / 2;
    };
    grow(b.xMin, b.xMax);
    grow(b.yMin, b.yMax);
    return b;
}

bool Input::dispatchTouch(Group& stage, TouchEvent e) {
    if (e.phase == TouchPhase::Began) {
        e.xStart = e.x;
        e.yStart = e.y;
        // Remembered per touch id, so later phases can report where the finger went down. A touch
        // that begins at (10, 20) and moves to (50, 20) still has xStart 10.
        starts_[e.id] = e;
    } else if (auto it = starts_.find(e.id); it != starts_.end()) {
        e.xStart = it->second.x;
        e.yStart = it->second.y;
    }
    if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Cancelled) starts_.erase(e.id);

    if (DisplayObject* f = focus(e.id)) {
        // Holds the object while its listener runs, since the listener may drop the last other
        // reference to it.
        auto keep = f->shared_from_this();
        f->deliverTouch(e);
        // Focus is exclusive: the event counts as handled whatever the listener returned.
        return true;
    }
    // No usable object was found above, so whatever entry remains points to one that is gone or
    // removed.
    focus_.erase(e.id);
    for (auto& o : hitCandidates(stage, e.x, e.y, false)) {
        // The list was made before any listener ran; an earlier one may have taken this object off
        // the stage.
        if (o->removed()) continue;
        if (o->deliverTouch(e)) return true;
    }
    return false;
}

bool Input::dispatchTap(Group& stage, TapEvent e) {
    for (auto& o : hitCandidates(stage, e.x, e.y, true)) {
        if (o->removed()) continue;
        if (o->deliverTap(e)) return true;
    }
    return false;
}

bool Input::dispatchKey(const KeyEvent& e) {
    // A listener may add or remove listeners, which would invalidate iteration over keys_. One
    // added now first hears the next key; one removed now is caught by the id check below.
    auto entries = keys_;
    for (auto& k : entries) {
        if (!guardAlive(k.guard)) continue;
        bool stillThere = false;
        for (auto& cur : keys_) stillThere = stillThere || cur.id == k.id;
        if (stillThere && k.fn(e)) return true;
    }
    return false;
}

int Input::addKeyListener(KeyListener fn, Guard guard) {
    keys_.push_back({nextKeyId_, std::move(fn), std::move(guard)});
    return nextKeyId_++;
}

void Input::removeKeyListener(int id) {
    std::erase_if(keys_, [id](const KeyEntry& k) { return k.id == id; });
}

void Input::deliverQueued(Group& stage, double now, const std::function<bool()>& sceneInputBlocked,
                          const std::function<bool()>& keysHeld) {
    std::deque<Queued> batch;
    // Events queued by listeners during delivery land in the emptied queue_ and wait for the next
    // call.
    batch.swap(queue_);
    for (auto it = batch.begin(); it != batch.end(); ++it) {
        Queued& q = *it;
        if (std::holds_alternative<KeyEvent>(q) && keysHeld && keysHeld()) {
            // Ahead of anything queued meanwhile, in their order.
            queue_.insert(queue_.begin(), std::make_move_iterator(it), std::make_move_iterator(batch.end()));
            break;
        }
        if (auto* t = std::get_if<TouchEvent>(&q)) {
            t->time = now;
            if (!sceneInputBlocked()) {
                dispatchTouch(stage, *t);
            } else if (t->phase != TouchPhase::Began && t->phase != TouchPhase::Moved && focus(t->id)) {
                // A finger lifted during a scene change lets go of what it held, but fires nothing.
                t->phase = TouchPhase::Cancelled;
                dispatchTouch(stage, *t);
            }
        } else if (auto* tap = std::get_if<TapEvent>(&q)) {
            tap->time = now;
            if (!sceneInputBlocked()) dispatchTap(stage, *tap);
        } else {
            dispatchKey(std::get<KeyEvent>(q));
        }
    }
    // Listeners with a dead guard are dropped here, once the batch is done.
    std::erase_if(keys_, [](const KeyEntry& k) { return !guardAlive(k.guard); });
}

}  // namespace engine
