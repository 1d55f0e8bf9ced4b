#include "modes/addition/addition.h"

#include "app/i18n.h"
#include "modes/drag_match/drag_match_scene.h"
#include "progress/level_manager.h"

namespace mm::addition {

dragMatch::Exercise generateExercise(int numberRange, const dragMatch::Draw& draw) {
    int a = draw(1, numberRange);
    // With numberRange 10, a = 7 leaves b from 1 to 3, so the sum stays within 10; a = 10 leaves
    // no room, so b becomes 10 and the sum 20.
    int b = numberRange - a > 0 ? draw(1, numberRange - a) : numberRange;
    dragMatch::Exercise e;
    e.operands = {a, b, a + b};
    e.answer = a + b;
    return e;
}

double textSize(const std::vector<int>& answers) {
    return dragMatch::textSizeFor(answers, TEXT_SIZE, BIG_TEXT_SIZE);
}

const DragMatchMode& mode() {
    // Built on the first call and kept for the run, so the returned reference stays valid.
    static const DragMatchMode m = [] {
        DragMatchMode d;
        d.mode = ADDITION;
        d.generateExercise = [](int numberRange, int, const dragMatch::Draw& draw) {
            return generateExercise(numberRange, draw);
        };
        d.buildCard = dragMatch::equationCard(ADDITION);
        d.textSize = textSize;
        return d;
    }();
    return m;
}

ModeInfo info() {
    ModeInfo m = dragMatchModeInfo(mode);
    m.mode = ADDITION;
    m.word = "addition";
    m.totalLevels = 60;
    m.chooserTitle = N_("Levels - Addition");
    m.chooserTellsLifeCycle = true;  // the one chooser that tells the console of its life cycle
    m.menuButton = MenuButton{"addition", 320, 340, 340, 3};
    m.reportTitle = N_("Addition");
    m.reportSign = "+";
    m.cardSign = "+";
    return m;
}

}  // namespace mm::addition

namespace mm {

LevelManager& zorb_levelmanager_addition() {
    return *levelManagerFor(ADDITION);
}
}  // namespace mm
