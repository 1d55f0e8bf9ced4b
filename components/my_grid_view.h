// A row-wrapped grid of buttons made from picture records (the hearts bar, the comparison
// mode's animal grid and number row).
//
//   create(group, startX, startY, records, columns, gapX, gapY, onRelease, visible, anchorX)
//
// Button i (from 1, `fields.id` = i) gets record i's picture at its width and height, its
// scale, and the horizontal anchor; its centre (anchor 0.5) or left edge (anchor 0) stands
// at the cursor. The cursor then moves right by the button's displayed width plus gapX;
// after every `columns` buttons it returns to startX and moves down by the displayed
// height of the last button plus gapY. Without onRelease a button does nothing; a given
// `visible` is applied to every button. A null group gets a new one; it is returned.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "components/image_param.h"
#include "engine/display/display.h"
#include "engine/input/events.h"

namespace mm::MyGridView {

using ReleaseFn = std::function<void(engine::TouchEvent&)>;

std::shared_ptr<engine::Group> create(std::shared_ptr<engine::Group> group, double startX, double startY,
                                      const std::vector<ImageParam>& records, int columns, double gapX,
                                      double gapY, ReleaseFn onRelease = {},
                                      std::optional<bool> visible = std::nullopt, double anchorX = 0.5);

}  // namespace mm::MyGridView
