// The rules of the comparison mode, free of display and engine state: the count of a
// level, how large the animal block can be drawn in the room it has, and where a colour
// button stands under its number (the answer set is tapFlow::answerSet).
#pragma once

namespace mm::comparison {

inline constexpr int TOTAL_LEVELS = 20;
inline constexpr int COUNT_BAND = 5;

// The numbers are written in the pictures' dark outline colour: on the pale face of every
// colour button it reads at far more than 3:1, whatever the number.
inline constexpr int NUMBER_INK_R = 0x3b, NUMBER_INK_G = 0x2a, NUMBER_INK_B = 0x4d;

// 5 x the level: the largest count and the largest wrong number.
int numberRangeFor(int level);
struct CountRange {
    int lo, hi;
};
// From numberRange - 5 to numberRange; 1 to 5 at level 1.
CountRange countRangeFor(int level);

// A rectangle of the screen, in content units.
struct Area {
    double left, right, top, bottom;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
};
struct BlockFit {
    int columns = 1, rows = 1;
    double scale = 0;  // of each picture's natural size
};
// The largest scale, at most `maxScale`, at which `count` pictures of a natural size, at
// most `maxColumns` to a row with the given gaps between them, fit within `area`.
BlockFit fitBlock(int count, double pictureWidth, double pictureHeight, const Area& area, int maxColumns,
                  double gapX, double gapY, double maxScale);

// The centre x of place `index` (from 0) of `n` places `pitch` apart, the row centred on
// `centreX`.
double placeCentreX(int index, int n, double pitch, double centreX);

// The left edge of a colour button whose number stands centred on it.
double colourButtonX(double numberCentreX, double buttonWidth);

// The text size at which a number `width` wide at `size` fits `maxWidth`: `size` when it
// fits, else shrunk in proportion.
double fittedTextSize(double size, double width, double maxWidth);

}  // namespace mm::comparison
