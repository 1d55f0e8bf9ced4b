#include "modes/division/division.h"

#include "app/i18n.h"
#include "modes/drag_match/drag_match_scene.h"
#include "progress/level_manager.h"

namespace mm::division {

Band dividendBand(int numberRange) {
    // Small ranges share one band starting at 1, which keeps the dividend above zero and its
    // divisor list filled.
    if (numberRange <= BAND_WIDTH) return {1, BAND_WIDTH};
    return {numberRange - BAND_WIDTH, numberRange};
}

std::vector<int> divisorsOf(int a) {
    std::vector<int> out;
    for (int i = 1; i <= a; ++i)
        if (a % i == 0) out.push_back(i);
    return out;
}

dragMatch::Exercise generateExercise(int numberRange, const dragMatch::Draw& draw) {
    Band band = dividendBand(numberRange);
    int a = draw(band.lo, band.hi);
    std::vector<int> divisors = divisorsOf(a);
    // The draw counts from 1, the vector from 0. For a = 12 the divisors are 1, 2, 3, 4, 6, 12; a
    // draw of 4 picks index 3, so b = 4 and the quotient is 3.
    int b = divisors[size_t(draw(1, int(divisors.size())) - 1)];
    dragMatch::Exercise e;
    e.operands = {a, b, a / b};
    e.answer = a / b;
    return e;
}

double textSize(const std::vector<int>& answers) {
    return dragMatch::textSizeFor(answers, TEXT_SIZE, BIG_TEXT_SIZE);
}

const DragMatchMode& mode() {
    static const DragMatchMode m = [] {
        DragMatchMode d;
        d.mode = DIVISION;
        d.generateExercise = [](int numberRange, int, const dragMatch::Draw& draw) {
            return generateExercise(numberRange, draw);
        };
        // The dividend is the largest number of a division: text exactly from 100 on, as
        // the default turn to text says.
        d.buildCard = dragMatch::equationCard(DIVISION);
        d.textSize = textSize;
        return d;
    }();
    return m;
}

ModeInfo info() {
    ModeInfo m = dragMatchModeInfo(mode);
    m.mode = DIVISION;
    m.word = "division";
    m.totalLevels = 60;
    m.chooserTitle = N_("Levels - Division");
    m.menuButton = MenuButton{"division", 704, 512, 510, 5};
    m.reportTitle = N_("Division");
    m.reportSign = "\u00f7";
    m.cardSign = "\xC3\xB7";
    return m;
}

}  // namespace mm::division

namespace mm {

LevelManager& zorb_levelmanager_division() {
    return *levelManagerFor(DIVISION);
}
}  // namespace mm
