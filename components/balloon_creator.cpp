#include "components/balloon_creator.h"

#include <cmath>

#include "app/globals.h"

namespace mm {

namespace {
// A whole number in [lo, hi]; screen edges are not whole on wide screens.
int wholeBetween(double lo, double hi) {
    // Rounds inward to stay inside the range: -10.5 to 10.5 draws from -10 to 10.
    return mRandom(int(std::ceil(lo)), int(std::floor(hi)));
}
}  // namespace

Balloons::Balloons() : group_(engine::newGroup()), click_("audio/clickbutton.mp3") {
    group_->skipFocus = true;  // a tap may catch one; keys choose what plays
}

Balloons::~Balloons() {
    destroy();
}

bool Balloons::running() const {
    return timers_[0] && timers_[0]->active();
}

void Balloons::createAndMoveBalloons() {
    if (destroyed_ || running()) return;
    for (auto& t : timers_)
        t = rt().timers().performWithDelay(
            PERIOD_MS, [this](engine::TimerEvent&) { launchPair(); }, 0, life_.guard());
}

void Balloons::launchPair() {
    launch("images/balloons/", BALLOON_PICTURES);
    launch("images/confetis/", CONFETTI_PICTURES);
}

void Balloons::launch(const std::string& folder, int pictures) {
    auto item = engine::newImage(group_.get(), folder + std::to_string(mRandom(pictures)) + ".png");
    item->fields.speed = RISE_MS;
    scaleObj(item, SCALE);
    item->x = wholeBetween(screenLeft + 30, screenRight - 30);
    item->y = screenBottom + 100;
    const double toX = wholeBetween(screenLeft, screenRight);

    if (calmMotion) {
        // Still, for as long as a rising one is in sight: where its rise would have ended,
        // at a height taken from that place, so that the balloons spread over the screen.
        const double span = screenRight - screenLeft;
        const double k = span > 0 ? (toX - screenLeft) / span : 0.5;
        item->x = toX;
        item->y = screenTop + 100 + k * (screenHeight - 200);
        std::weak_ptr<engine::DisplayObject> still = item;
        rt().timers().performWithDelay(
            RISE_MS,
            [still](engine::TimerEvent&) {
                if (auto o = still.lock()) o->removeSelf();
            },
            1, life_.guard());
    } else {
        engine::TweenParams rise;
        rise.to.x = toX;
        rise.to.y = screenTop - 50;
        rise.time = RISE_MS;
        rise.guard = life_.guard();
        rise.onComplete = [](engine::DisplayObject& o) { o.removeSelf(); };
        rt().tweens().to(item, std::move(rise));
    }

    engine::Guard guard = life_.guard();
    engine::SoundHandle click = click_.handle();
    std::weak_ptr<engine::DisplayObject> weak = item;
    item->addTapListener([guard, click, weak](engine::TapEvent&) {
        auto self = weak.lock();
        if (!self || !engine::guardAlive(guard)) return false;
        self->alpha = TAPPED_ALPHA;
        rt().audio().play(click);
        return false;  // a button beneath still gets the tap
    });
}

void Balloons::destroy() {
    // The destructor calls this too, so after an explicit destroy() every step runs a second time.
    destroyed_ = true;
    life_.end();
    for (auto& t : timers_) t.reset();  // ended with the lifetime
    group_->removeChildren();
    group_->removeSelf();
    click_.release();
}

namespace BalloonCreator {
std::shared_ptr<Balloons> create() {
    return std::make_shared<Balloons>();
}
}  // namespace BalloonCreator

}  // namespace mm
