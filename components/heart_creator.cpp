/*
 * Shows the score as two rows of hearts laid on the same places, and marks a heart earned by
 * swapping which of the two is visible. The rows are built once from the level's maximum, so a
 * later change of it does not alter their length; only the earned count is read again on each
 * update.
 */
#include "components/heart_creator.h"

#include <algorithm>
#include <vector>

#include "app/globals.h"
#include "app/my_score.h"
#include "components/my_grid_view.h"

namespace mm {

namespace {
void buildRow(const std::shared_ptr<engine::Group>& row, const std::string& file,
              std::optional<bool> visible) {
    WidthHeight size = getWidthHeight(file);
    // A negative maximum would become a huge size_t, hence the floor of 0.
    std::vector<ImageParam> records(
        size_t(std::max(myScore.levelMaxScore, 0)),
        ImageParam(file, size.width, size.height, HeartsBar::HEART_SCALE, HeartsBar::HEART_SCALE));
    MyGridView::create(row, screenLeft, screenTop + HeartsBar::TOP_OFFSET, records, myScore.levelMaxScore,
                       HeartsBar::GAP, 0, {}, visible, 0.5);
    // Right-align the row: its width counts the hidden hearts too.
    row->x = screenRight - row->width() + (row->x - screenLeft) - HeartsBar::RIGHT_MARGIN;
}
}  // namespace

HeartsBar::HeartsBar() {
    group_ = engine::newGroup();
    unearned_ = engine::newGroup(group_.get());
    earned_ = engine::newGroup(group_.get());
    buildRow(unearned_, "images/heart.png", std::nullopt);
    buildRow(earned_, "images/heart2.png", false);
    setHeartsVisibility();
}

void HeartsBar::setHeartsVisibility() {
    // The child counts bound the index: 12 earned over rows of 10 turns 10, and a negative count
    // turns none.
    int earned = std::min({myScore.levelCurrentHeart, earned_->numChildren(), unearned_->numChildren()});
    for (int k = 0; k < earned; ++k) {
        earned_->child(k)->isVisible = true;
        unearned_->child(k)->isVisible = false;
    }
}

void HeartsBar::destroy() {
    unearned_->removeSelf();
    earned_->removeSelf();
}

namespace HeartCreator {
std::shared_ptr<HeartsBar> create() {
    return std::make_shared<HeartsBar>();
}
}  // namespace HeartCreator

}  // namespace mm
