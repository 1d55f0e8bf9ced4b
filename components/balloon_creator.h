// The celebration balloons: once started, two balloons and two pieces of confetti rise
// from below the screen every 500 ms, each in 5 s, until the component is destroyed.
//
//   auto balloons = BalloonCreator::create();
//   view.insert(balloons->group());
//   balloons->createAndMoveBalloons();   // at the level's completion
//   balloons->destroy();                 // in the scene's hide
//
// Items in group() are images "images/balloons/<1..8>.png" and "images/confetis/<1..6>.png"
// at scale 0.8, `speed` 5000 (ms per rise). A tap makes one nearly transparent with a
// click; it keeps rising. The component owns its click sound and releases it in destroy().
// After destroy(), or once the object is gone, nothing of it fires.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "app/common.h"
#include "engine/anim/timers.h"
#include "engine/audio/audio.h"
#include "engine/display/display.h"
#include "engine/platform/guard.h"

namespace mm {

class Balloons {
  public:
    static constexpr double PERIOD_MS = 500;
    static constexpr double RISE_MS = 5000;
    static constexpr double SCALE = 0.8;
    static constexpr double TAPPED_ALPHA = 0.01;
    static constexpr int BALLOON_PICTURES = 8;
    static constexpr int CONFETTI_PICTURES = 6;

    Balloons();
    ~Balloons();
    Balloons(const Balloons&) = delete;
    Balloons& operator=(const Balloons&) = delete;

    const std::shared_ptr<engine::Group>& group() const { return group_; }
    bool running() const;
    // Starts the two launch timers. A second call changes nothing.
    void createAndMoveBalloons();
    // Removes every item and the group at once, stops the launches, releases the sound.
    void destroy();

  private:
    void launchPair();
    void launch(const std::string& folder, int pictures);
    std::shared_ptr<engine::Group> group_;
    std::array<engine::TimerHandle, 2> timers_;
    OwnedSound click_;
    bool destroyed_ = false;
    engine::Lifetime life_;
};

// The module makes the rising balloons; the type is named for what it is, Balloons.
namespace BalloonCreator {
std::shared_ptr<Balloons> create();
}

}  // namespace mm
