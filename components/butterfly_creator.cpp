#include "components/butterfly_creator.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/globals.h"

namespace mm {

FlyingAnimals::FlyingAnimals(double periodMs)
    : group_(engine::newGroup()),
      period_(periodMs),
      click_("audio/clickbutton.mp3") {
    group_->skipFocus = true;  // a tap may catch one; keys choose what plays
}

// A scene that forgot destroy() loses the animals with the component, as it would with it.
FlyingAnimals::~FlyingAnimals() {
    destroy();
}

void FlyingAnimals::createAndMoveButterflies() {
    if (!active_ || (timer_ && timer_->active())) return;
    timer_ = rt().timers().performWithDelay(
        period_, [this](engine::TimerEvent&) { launch(); }, 0, life_.guard());
}

void FlyingAnimals::keepClearOf(const engine::Bounds& box, double margin, double tallest) {
    clear_ = Clear{box, margin, tallest};
}

void FlyingAnimals::launch() {
    if (!active_) return;
    const std::string file = "images/animals/" + std::to_string(mRandom(ANIMAL_PICTURES)) + ".png";
    double scale = SCALE;
    // The heights the animal's centre may take: the whole screen, or the bands above and
    // below the counted animals.
    double lo1 = 0, hi1 = std::floor(screenHeight), lo2 = 0, hi2 = -1;
    if (clear_) {
        const double natural = getWidthHeight(file).height;
        if (natural > 0 && clear_->tallest > 0) scale = std::min(SCALE, clear_->tallest / natural);
        const double half = natural * scale / 2;
        hi1 = std::floor(clear_->box.yMin - clear_->margin - half);
        lo2 = std::ceil(clear_->box.yMax + clear_->margin + half);
        hi2 = std::floor(screenHeight);
        lo1 = 0;
        if (hi1 < lo1 && hi2 < lo2) return;  // no room to pass the counted animals by
    }
    const int room1 = hi1 >= lo1 ? int(hi1 - lo1) + 1 : 0, room2 = hi2 >= lo2 ? int(hi2 - lo2) + 1 : 0;
    const int at = mRandom(0, room1 + room2 - 1);
    if (calmMotion) return;  // drawn all the same: the exercises after it stay as they were
    auto animal = engine::newImage(group_.get(), file);
    scaleObj(animal, scale);
    animal->fields.id = group_->numChildren();
    animal->alpha = ALPHA;
    animal->fields.speed = CROSSING_MS;
    animal->x = screenLeft - 100;
    animal->y = at < room1 ? lo1 + at : lo2 + (at - room1);

    engine::TweenParams cross;
    cross.to.x = screenRight + 100;
    cross.time = CROSSING_MS;
    cross.guard = life_.guard();
    cross.onComplete = [this](engine::DisplayObject& o) {
        if (!active_) return;
        o.removeAllListeners();
        o.removeSelf();
    };
    rt().tweens().to(animal, std::move(cross));

    engine::Guard guard = life_.guard();
    engine::SoundHandle click = click_.handle();
    std::weak_ptr<engine::DisplayObject> weak = animal;
    animal->addTapListener([guard, click, weak](engine::TapEvent&) {
        auto self = weak.lock();
        if (!self || !engine::guardAlive(guard)) return false;
        engine::TweenParams swell;
        swell.to.xScale = SWELL_SCALE;
        swell.to.yScale = SWELL_SCALE;
        swell.to.alpha = SWELL_ALPHA;
        swell.time = SWELL_MS;
        swell.guard = guard;
        rt().tweens().to(self, std::move(swell));
        rt().audio().play(click);
        // Not handled: a tile or button beneath still gets the child's tap.
        return false;
    });
}

void FlyingAnimals::destroy() {
    // Clearing the flag first makes a tick or a crossing's end during teardown do nothing.
    active_ = false;
    life_.end();
    timer_.reset();  // ended with the lifetime
    group_->removeChildren();
    group_->removeSelf();
    click_.release();
}

namespace ButterflyCreator {
std::shared_ptr<FlyingAnimals> create(double periodMs) {
    return std::make_shared<FlyingAnimals>(periodMs);
}
}  // namespace ButterflyCreator

}  // namespace mm
