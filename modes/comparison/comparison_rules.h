// The rules of the comparison mode, free of display and engine state: the count of a
// level, where a colour button stands under its number, and where the animal block lands
// (the answer set is tapFlow::answerSet).
#pragma once

namespace mm::comparison {

inline constexpr int TOTAL_LEVELS = 20;
inline constexpr int COUNT_BAND = 5;

// 5 x the level: the largest count and the largest wrong number.
int numberRangeFor(int level);
struct CountRange {
    int lo, hi;
};
// From numberRange - 5 to numberRange; 1 to 5 at level 1.
CountRange countRangeFor(int level);

// The left edge of a number's colour button: a number below 10 stands one number width in
// from it, a larger one a quarter of its width.
double colourButtonX(double numberX, double rowX, double numberWidth, int value);

struct Box {
    double xMin, yMin, xMax, yMax;
};
// Where the animal block's group lands: at `usualY`, unless the block would then slip under
// the hearts bar (drawn above the scene); then just low enough to clear it by `gap`.
// `block` is the block's extent within its group.
double landingY(double usualY, const Box& block, double groupX, const Box& hearts, double gap);

}  // namespace mm::comparison
