#include "components/top_down_image_mover.h"

#include <cmath>

#include "app/globals.h"

namespace mm {

TopDownImageMover::TopDownImageMover(Mode mode, const engine::ObjPtr& target, double y0, double amplitude)
    : mode_(mode), target_(target), y0_(y0), amplitude_(amplitude) {
    // The lambda captures a bare `this`, so it must not outlive the mover; the guard sees to that.
    rt().addFrameListener([this](double now) { step(now); }, life_.guard());
}

std::shared_ptr<TopDownImageMover> TopDownImageMover::create(const std::shared_ptr<engine::Group>& group,
                                                             double y0, double amplitude) {
    return std::make_shared<TopDownImageMover>(Mode::Children, group, y0, amplitude);
}

std::shared_ptr<TopDownImageMover> TopDownImageMover::new2(const engine::ObjPtr& object, double y0,
                                                           double amplitude) {
    return std::make_shared<TopDownImageMover>(Mode::Object, object, y0, amplitude);
}

void TopDownImageMover::step(double now) {
    auto target = target_.lock();
    if (!target) return;
    double wave = calmMotion ? 0 : amplitude_ * std::sin(ANGULAR_SPEED * now);
    if (mode_ == Mode::Object) {
        target->y = y0_ - wave;
        return;
    }
    if (target->kind() != engine::Kind::Group && target->kind() != engine::Kind::Button) return;
    const auto& kids = static_cast<engine::Group&>(*target).children();
    for (size_t i = 0; i < kids.size(); ++i) kids[i]->y = (i % 2 == 0) ? y0_ + wave : y0_ - wave;
}

// Ending life_ is what stops the frames; running_ is only reported.
void TopDownImageMover::destroy() {
    running_ = false;
    life_.end();
    auto target = target_.lock();
    if (!target) return;
    if (mode_ == Mode::Object) {
        target->removeSelf();
    } else if (target->kind() == engine::Kind::Group || target->kind() == engine::Kind::Button) {
        removeTableListeners(static_cast<engine::Group*>(target.get()));
    }
}

}  // namespace mm
