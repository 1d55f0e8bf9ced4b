// The hearts bar: ten hearts at the top right of a play scene, one turned to its earned
// picture for each heart of the level score (myScore.levelCurrentHeart).
//
//   auto bar = HeartCreator::create();   // already shows the hearts earned so far
//   view.insert(bar->group());
//   bar->setHeartsVisibility();          // after a heart is earned
//   bar->destroy();                      // in the scene's hide
//
// The group holds two rows (unearnedRow(), earnedRow()) of levelMaxScore buttons each,
// laid out by MyGridView at half the picture's natural size, 10 apart edge to edge, the
// last heart's centre half a heart plus 5 from the screen's right edge, y screenTop + 40.
// The earned row lies over the unearned one; heart k is earned when it is visible there.
// The buttons have no release action: touching a heart does nothing.
#pragma once
#include <memory>

#include "engine/display/display.h"

namespace mm {

class HeartsBar {
  public:
    static constexpr double HEART_SCALE = 0.5;
    static constexpr double GAP = 10;
    static constexpr double TOP_OFFSET = 40;
    static constexpr double RIGHT_MARGIN = 5;

    HeartsBar();
    HeartsBar(const HeartsBar&) = delete;
    HeartsBar& operator=(const HeartsBar&) = delete;

    const std::shared_ptr<engine::Group>& group() const { return group_; }
    const std::shared_ptr<engine::Group>& unearnedRow() const { return unearned_; }
    const std::shared_ptr<engine::Group>& earnedRow() const { return earned_; }
    // Turns hearts 1..levelCurrentHeart to earned; never turns one back.
    void setHeartsVisibility();
    // Removes both rows with their hearts; the empty group stays for the scene to drop.
    void destroy();

  private:
    std::shared_ptr<engine::Group> group_, unearned_, earned_;
};

// The module makes the bar of hearts; the type is named for what it is, HeartsBar.
namespace HeartCreator {
std::shared_ptr<HeartsBar> create();
}

}  // namespace mm
