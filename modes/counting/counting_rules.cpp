#include "modes/counting/counting_rules.h"

#include <algorithm>
#include <array>

namespace mm::counting {

CountBand countBandFor(int level) {
    static const std::array<CountBand, 9> bands = {
        {{1, 5}, {4, 10}, {6, 15}, {8, 20}, {10, 25}, {12, 30}, {14, 25}, {16, 35}, {18, 45}}};
    int band = (std::clamp(level, 1, TOTAL_LEVELS) - 1) / 4;
    return bands[size_t(band)];
}

namespace {
struct Extent {
    double halfWidth, top, bottom;  // of the centres' span plus half a picture
};

Extent extentOf(int rows, int columns, double pitch, double w, double h, double firstRowY) {
    return {pitch * (columns - 1) / 2 + w / 2, firstRowY - h / 2, firstRowY + pitch * (rows - 1) + h / 2};
}

bool inside(const Extent& e, double centerX, const Area& a) {
    return centerX - e.halfWidth >= a.left && centerX + e.halfWidth <= a.right && e.top >= a.top &&
           e.bottom <= a.bottom;
}
}  // namespace

GridFit fitGrid(int animalCount, double pictureWidth, double pictureHeight, double centerX,
                const Area& visible, const Area& inner) {
    const int n = std::max(animalCount, 1);
    const int rows = (n + GRID_COLUMNS - 1) / GRID_COLUMNS;
    const int columns = std::min(n, GRID_COLUMNS);
    const double usualY = GRID_START_Y + FALL_DISTANCE;
    GridFit fit;
    fit.width = pictureWidth;
    fit.height = pictureHeight;
    fit.firstRowY = usualY;
    if (inside(extentOf(rows, columns, GRID_PITCH, pictureWidth, pictureHeight, usualY), centerX, visible))
        return fit;

    // The grid's width and height grow with the factor; the tightest side decides it.
    const double spanW = GRID_PITCH * (columns - 1) + pictureWidth;
    const double spanH = GRID_PITCH * (rows - 1) + pictureHeight;
    const double halfRoom = std::min(centerX - inner.left, inner.right - centerX);
    double k = std::min({1.0, 2 * halfRoom / spanW, (inner.bottom - inner.top) / spanH});
    k = std::max(k, 0.0);
    fit.scale = k;
    fit.pitch = GRID_PITCH * k;
    fit.width = pictureWidth * k;
    fit.height = pictureHeight * k;
    // As near the usual landing row as the area allows: lifted when the last row would
    // reach the tray, lowered when the first would reach the label.
    double lowest = inner.bottom - fit.pitch * (rows - 1) - fit.height / 2;
    double highest = inner.top + fit.height / 2;
    fit.firstRowY = std::max(std::min(usualY, lowest), highest);
    return fit;
}

}  // namespace mm::counting
