// Keys and switches: a ring round one of the things on the screen that a tap would choose.
// The arrows move it to the nearest target that way, Tab to the next in reading order (rows
// from the top, each from the left); Enter or Space chooses, as a tap on the target's centre
// would. With scanning on, the ring moves on by itself every SCAN_PERIOD_MS and Space chooses.
//
// A target is an object with a tap listener, or a touch listener of its own (a button
// counts when it has an action), shown, on the screen, and not passed by (`skipFocus` on it
// or on a group above it: decorations, and a second way to the same choice).
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/display/display.h"
#include "engine/input/events.h"

namespace engine {

class Input;

class FocusRing {
  public:
    static constexpr double SCAN_PERIOD_MS = 1500;
    static constexpr int TOUCH_ID = 0;  // the touch a choice by key sends: the one a button follows
    static constexpr double RING_WIDTH = 8, RING_EDGE = 3, RING_GAP = 4;

    struct Context {
        Group* stage = nullptr;
        Input* input = nullptr;
        std::function<Bounds()> screen;      // the visible area, in content units
        std::function<bool()> inputBlocked;  // a scene change runs: no choice now
    };
    explicit FocusRing(Context c);
    ~FocusRing();

    // Whether o may take the ring, leaving aside where it is.
    static bool isTarget(const DisplayObject& o);
    // The targets now, in reading order.
    std::vector<ObjPtr> targets() const;

    // The keys it takes: "left", "right", "up", "down", "tab" (as they go down), "enter" and
    // "space" (as they come up).
    bool onKey(const KeyEvent& e);
    // Each frame: the ring follows its target, and moves on when scanning.
    void update(double now);

    void setScanning(bool on) { scanning_ = on; }
    bool scanning() const { return scanning_; }
    DisplayObject* focused() const;
    // Chooses the target with the ring, as a tap would; false when there is none.
    bool choose();

  private:
    enum class Dir { Left, Right, Up, Down };
    bool onScreen(const DisplayObject& o, const Bounds& screen) const;
    void moveTo(const ObjPtr& o);
    void next();
    void toward(Dir d);
    ObjPtr nearest(const std::vector<ObjPtr>& from) const;
    void drawRing();

    Context c_;
    Handle<> focus_;
    Point last_{};  // where the ring stood: a lost target's place
    bool hasLast_ = false;
    bool scanning_ = false;
    double lastScan_ = -1;
    std::shared_ptr<Group> ring_;
};

}  // namespace engine
