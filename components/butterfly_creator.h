// The flying animals: every `period` ms a faint animal picture drifts across the screen
// from left to right in 10 s; a tap makes it swell and fade with a click while it keeps
// crossing.
//
//   auto animals = ButterflyCreator::create(1000);
//   view.insert(animals->group());
//   animals->createAndMoveButterflies();
//   animals->destroy();                 // in the scene's hide
//
// Each animal in group() is an image "images/animals/<1..100>.png" at scale 0.7, alpha
// 0.5, `id` = the group's child count just after it joined, `speed` 10000 (ms per
// crossing). The component owns its click sound and releases it in destroy(). After
// destroy(), or once the object is gone, nothing of it fires.
#pragma once
#include <memory>
#include <optional>

#include "app/common.h"
#include "engine/anim/timers.h"
#include "engine/audio/audio.h"
#include "engine/display/display.h"
#include "engine/platform/guard.h"

namespace mm {

class FlyingAnimals {
  public:
    static constexpr double CROSSING_MS = 10000;
    static constexpr double SCALE = 0.7;
    static constexpr double ALPHA = 0.5;
    static constexpr double SWELL_SCALE = 2;
    static constexpr double SWELL_ALPHA = 0.01;
    static constexpr double SWELL_MS = 300;
    static constexpr int ANIMAL_PICTURES = 100;

    explicit FlyingAnimals(double periodMs);
    ~FlyingAnimals();
    FlyingAnimals(const FlyingAnimals&) = delete;
    FlyingAnimals& operator=(const FlyingAnimals&) = delete;

    const std::shared_ptr<engine::Group>& group() const { return group_; }
    double period() const { return period_; }
    bool active() const { return active_; }
    // Starts the launches: one animal per period, without end. A second call changes nothing.
    void createAndMoveButterflies();
    // Stops the launches and removes the group with every animal at once.
    void destroy();
    // Where animals are counted: every animal launched from then on crosses the screen
    // above or below `box` (stage units), `margin` clear of it, and no taller than
    // `tallest`, so that none reads as one more to count. When neither side has room, none
    // is launched.
    void keepClearOf(const engine::Bounds& box, double margin, double tallest);

  private:
    void launch();
    struct Clear {
        engine::Bounds box;
        double margin = 0, tallest = 0;
    };
    std::optional<Clear> clear_;
    std::shared_ptr<engine::Group> group_;
    double period_;
    bool active_ = true;
    engine::TimerHandle timer_;
    OwnedSound click_;
    engine::Lifetime life_;
};

// The module's name is the game's old one: it makes animals, not butterflies, hence FlyingAnimals.
namespace ButterflyCreator {
std::shared_ptr<FlyingAnimals> create(double periodMs);
}

}  // namespace mm
