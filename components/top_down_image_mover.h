// Bobbing: moves the children of a group, or one object, up and down about a rest height
// on a sine wave, frame by frame. The phase comes from the app's clock, so every bobbing
// object of the app moves in step; only y is written, so a slide in x can run alongside.
//
//   auto bob = TopDownImageMover::create(tray, 668, 10);   // children: odd up, even down
//   auto bob = TopDownImageMover::new2(smiley, 264, 10);    // the object itself
//   bob->destroy();                                         // in the scene's hide
//
// create: child i (from 1) at y0 + a sin(0.004 t) when i is odd, y0 - a sin(0.004 t) when
// even; destroy() stops it and drops every listener of the children, which stay in place.
// new2: the object at y0 - a sin(0.004 t); destroy() stops it and removes the object.
// Once the mover object is gone the bobbing stops too (the objects stay where they are).
#pragma once
#include <memory>

#include "engine/display/display.h"
#include "engine/platform/guard.h"

namespace mm {

class TopDownImageMover {
  public:
    static constexpr double ANGULAR_SPEED = 0.004;  // radians per ms: a period of about 1.57 s

    enum class Mode { Children, Object };

    TopDownImageMover(Mode mode, const engine::ObjPtr& target, double y0, double amplitude);
    TopDownImageMover(const TopDownImageMover&) = delete;
    TopDownImageMover& operator=(const TopDownImageMover&) = delete;

    static std::shared_ptr<TopDownImageMover> create(const std::shared_ptr<engine::Group>& group, double y0,
                                                     double amplitude);
    static std::shared_ptr<TopDownImageMover> new2(const engine::ObjPtr& object, double y0, double amplitude);

    Mode mode() const { return mode_; }
    // The moved group (create) or object (new2); null once it left the tree.
    engine::ObjPtr target() const { return target_.lock(); }
    bool running() const { return running_; }
    void destroy();

  private:
    void step(double now);
    Mode mode_;
    engine::Handle<> target_;
    double y0_, amplitude_;
    bool running_ = true;
    engine::Lifetime life_;
};

}  // namespace mm
