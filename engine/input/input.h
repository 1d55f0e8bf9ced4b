// Routing of touches, taps and keys. Touches go top-down to the first object whose
// listener reports them handled, or straight to the object that holds the touch's focus.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <variant>
#include <vector>

#include "engine/display/geometry.h"
#include "engine/input/events.h"
#include "engine/platform/guard.h"

namespace engine {

class DisplayObject;
class Group;

class Input {
public:
    using KeyListener = std::function<bool(const KeyEvent&)>;

    Input();
    ~Input();
    static Input& current();

    void setFocus(DisplayObject* o, int touchId = 0);
    DisplayObject* focus(int touchId = 0) const;

    void queueTouch(TouchEvent e) { queue_.push_back(e); }
    void queueTap(TapEvent e) { queue_.push_back(e); }
    void queueKey(KeyEvent e) { queue_.push_back(std::move(e)); }

    // Delivers everything queued. While `sceneInputBlocked()`, touches and taps are dropped
    // (a scene transition runs); keys always reach the key listeners. It is asked before
    // every event, since an event of the batch may start a transition. While `keysHeld()`
    // (a scene change is asked for and its scene not built yet), a key and everything
    // behind it wait for the next call: a key then meets the back-key target of the scene
    // coming in, as it would had the scene been built at the request.
    void deliverQueued(Group& stage, double now, const std::function<bool()>& sceneInputBlocked,
                       const std::function<bool()>& keysHeld = {});

    bool dispatchTouch(Group& stage, TouchEvent e);
    bool dispatchTap(Group& stage, TapEvent e);
    bool dispatchKey(const KeyEvent& e);

    int addKeyListener(KeyListener fn, Guard guard = {});
    void removeKeyListener(int id);

    // Objects under a stage point that would be offered a touch (or tap), top first; then
    // the targets whose touch area (below) holds the point though their picture does not,
    // the nearest first.
    static std::vector<std::shared_ptr<DisplayObject>> hitCandidates(Group& stage, double x, double y, bool taps);

    // A target smaller than this on the screen takes touches in a box of this size about its
    // centre; its picture stays as it is. In the screen's points (CSS pixels in a browser).
    static constexpr double MIN_TARGET_POINTS = 48;
    // How many content units the minimum is now; 0 (none) unless the game asks for it.
    void setMinTargetUnits(std::function<double()> fn) { minTargetUnits_ = std::move(fn); }
    static double minTargetUnits();
    // Where a target takes touches, on the stage: its bounds, grown to the minimum. Others:
    // their bounds.
    static Bounds touchArea(const DisplayObject& o);

private:
    using Queued = std::variant<TouchEvent, TapEvent, KeyEvent>;
    std::deque<Queued> queue_;
    std::map<int, std::weak_ptr<DisplayObject>> focus_;
    std::map<int, TouchEvent> starts_;
    struct KeyEntry {
        int id;
        KeyListener fn;
        Guard guard;
    };
    std::vector<KeyEntry> keys_;
    int nextKeyId_ = 1;
    std::function<double()> minTargetUnits_;
};

}  // namespace engine
