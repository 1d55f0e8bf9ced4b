#include "modes/subtraction/subtraction.h"

#include <algorithm>

#include "app/i18n.h"
#include "modes/drag_match/drag_match_scene.h"
#include "progress/level_manager.h"

namespace mm::subtraction {

dragMatch::Exercise generateExercise(int numberRange, const dragMatch::Draw& draw) {
    int a = draw(1, numberRange - 1);
    // The redraw ends: b can equal a only while a is at most half the range, and then the
    // range of b holds other numbers too.
    int b = draw(1, numberRange - a);
    while (b == a) b = draw(1, numberRange - a);
    int first = std::max(a, b), second = std::min(a, b);
    dragMatch::Exercise e;
    e.operands = {first, second, first - second};
    e.answer = first - second;
    return e;
}

double textSize(const std::vector<int>& answers) {
    return dragMatch::textSizeFor(answers, TEXT_SIZE, BIG_TEXT_SIZE);
}

const DragMatchMode& mode() {
    static const DragMatchMode m = [] {
        DragMatchMode d;
        d.mode = SUBTRACTION;
        d.generateExercise = [](int numberRange, int, const dragMatch::Draw& draw) {
            return generateExercise(numberRange, draw);
        };
        d.buildCard = dragMatch::equationCard(SUBTRACTION);
        d.textSize = textSize;
        // The tray waits for a poll that finds both cards landed.
        d.trayTiming.start = TrayTiming::Start::PollCardsInPlace;
        return d;
    }();
    return m;
}

ModeInfo info() {
    ModeInfo m = dragMatchModeInfo(mode);
    m.mode = SUBTRACTION;
    m.word = "subtraction";
    m.totalLevels = 60;
    m.chooserTitle = N_("Levels - Subtraction");
    m.menuButton = MenuButton{"subtraction", 704, 340, 340, 4};
    m.reportTitle = N_("Subtraction");
    m.reportSign = "\u2212";
    m.cardSign = "-";
    return m;
}

}  // namespace mm::subtraction

namespace mm {

LevelManager& zorb_levelmanager_subtraction() {
    return *levelManagerFor(SUBTRACTION);
}
}  // namespace mm
