// Numbers and signs written at run time (above the largest number picture, and the level
// numbers of the chooser) in the number pictures' own look: a light coloured fill inside a
// dark ring, so that they read on a pale sky, a white cloud, the hills or a wooden tile alike.
//
// The fill is light enough to stand 4.5:1 against the ring, and the ring dark enough to
// stand 4.5:1 against the palest sky and the deepest green of the hills.
#pragma once
#include <memory>
#include <string>

#include "engine/display/display.h"

namespace mm {

namespace numberText {
// The ring's width, as a share of the text's size.
inline constexpr double RING_SHARE = 0.045;
// A number's fill: its own hue (neighbours far apart on the wheel, as the pictures do), made
// light; a sign's (any text that is not a number): a light gold.
engine::Color fillFor(const std::string& text);
engine::Color ringColor();
}  // namespace numberText

// Bold, centred on (x, y), with its fill and ring; not embossed (the ring does that work).
std::shared_ptr<engine::Text> newNumberText(engine::Group* parent, const std::string& text, double x,
                                            double y, double size);

}  // namespace mm
