#include "modes/comparison/comparison_rules.h"

#include <algorithm>

namespace mm::comparison {

int numberRangeFor(int level) {
    return COUNT_BAND * std::clamp(level, 1, TOTAL_LEVELS);
}

CountRange countRangeFor(int level) {
    int range = numberRangeFor(level);
    if (range == COUNT_BAND) return {1, COUNT_BAND};
    return {range - COUNT_BAND, range};
}

double colourButtonX(double numberX, double rowX, double numberWidth, int value) {
    return numberX + rowX - (value < 10 ? numberWidth : numberWidth / 4);
}

double landingY(double usualY, const Box& block, double groupX, const Box& hearts, double gap) {
    bool besideHearts = groupX + block.xMax <= hearts.xMin || groupX + block.xMin >= hearts.xMax;
    if (besideHearts) return usualY;
    double top = usualY + block.yMin;
    return top >= hearts.yMax + gap ? usualY : usualY + (hearts.yMax + gap - top);
}

}  // namespace mm::comparison
