/*
 * Pure arithmetic for the comparison mode: the level sets the range of counts, and the other
 * functions turn sizes and positions into a layout.
 */
#include "modes/comparison/comparison_rules.h"

#include <algorithm>

namespace mm::comparison {

int numberRangeFor(int level) {
    // Levels outside 1 to 20 are clamped: 0 gives 5 and 25 gives 100.
    return COUNT_BAND * std::clamp(level, 1, TOTAL_LEVELS);
}

CountRange countRangeFor(int level) {
    int range = numberRangeFor(level);
    // Without this case level 1 would start at 0 and could ask for an empty block.
    if (range == COUNT_BAND) return {1, COUNT_BAND};
    return {range - COUNT_BAND, range};
}

BlockFit fitBlock(int count, double pictureWidth, double pictureHeight, const Area& area, int maxColumns,
                  double gapX, double gapY, double maxScale) {
    BlockFit fit;
    count = std::max(count, 1);
    fit.columns = std::clamp(count, 1, std::max(maxColumns, 1));
    // Rounds up: 12 pictures in 5 columns need 3 rows.
    fit.rows = (count + fit.columns - 1) / fit.columns;
    double byWidth = (area.width() - (fit.columns - 1) * gapX) / (fit.columns * std::max(pictureWidth, 1.0));
    double byHeight = (area.height() - (fit.rows - 1) * gapY) / (fit.rows * std::max(pictureHeight, 1.0));
    // Gaps wider than the area make a quotient negative; the scale then becomes 0.
    fit.scale = std::max(0.0, std::min({maxScale, byWidth, byHeight}));
    return fit;
}

double placeCentreX(int index, int n, double pitch, double centreX) {
    // Three places 100 apart around 480 stand at 380, 480 and 580.
    return centreX + (index - (n - 1) / 2.0) * pitch;
}

double colourButtonX(double numberCentreX, double buttonWidth) {
    return numberCentreX - buttonWidth / 2;
}

double fittedTextSize(double size, double width, double maxWidth) {
    if (width <= maxWidth || width <= 0) return size;
    return size * maxWidth / width;
}

}  // namespace mm::comparison
