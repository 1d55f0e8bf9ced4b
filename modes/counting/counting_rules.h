// The rules of the counting mode, free of display and engine state: the count band of a
// level and where the animal grid fits on the screen (the answer set is tapFlow::answerSet).
#pragma once

namespace mm::counting {

inline constexpr int TOTAL_LEVELS = 36;
inline constexpr int GRID_COLUMNS = 8;
inline constexpr double GRID_PITCH = 150;
inline constexpr double GRID_START_Y = -500;  // the first row before the fall
inline constexpr double FALL_DISTANCE = 700;
inline constexpr double PICTURE_SCALE = 0.5;  // of the animal picture's natural size

struct CountBand {
    int minCount, maxCount;
};
// Levels in bands of four; levels 25 to 28 ask for fewer animals than 21 to 24. A level
// outside 1..36 takes the nearest band.
CountBand countBandFor(int level);

// The visible area a grid must keep to, in content units.
struct Area {
    double left, right, top, bottom;
};

struct GridFit {
    double scale = 1;              // of the pitch and of the picture size, 1 for the usual grid
    double pitch = GRID_PITCH;     // between neighbouring centres, both ways
    double width = 0, height = 0;  // of one picture
    double firstRowY = 0;          // where the first row lands
    bool fitted() const { return scale < 1; }
};

// The usual grid (8 to a row, 150 apart, pictures at half size, first row landing at y 200)
// when every picture of it lies wholly inside `visible`. Otherwise pitch and picture size
// shrink by one factor, just enough for the grid to fit inside `inner` (the visible area
// less a margin), and the first row lands as near y 200 as the grid allows.
GridFit fitGrid(int animalCount, double pictureWidth, double pictureHeight, double centerX,
                const Area& visible, const Area& inner);

}  // namespace mm::counting
