#include "modes/multiplication/multiplication.h"

#include "app/i18n.h"
#include "app/globals.h"
#include "modes/drag_match/drag_match_scene.h"
#include "progress/level_manager.h"

namespace mm::multiplication {

dragMatch::Exercise generateExercise(int level, int& multiplier) {
    // The value is kept before the step, so level 7 with multiplier 10 gives 7 x 10 = 70 and
    // leaves 1 for the next draw.
    int m = multiplier;
    multiplier = multiplier >= LAST_MULTIPLIER ? 1 : multiplier + 1;
    dragMatch::Exercise e;
    e.operands = {level, m, level * m};
    e.answer = level * m;
    return e;
}

double textSize(const std::vector<int>& answers) {
    return dragMatch::textSizeFor(answers, TEXT_SIZE, BIG_TEXT_SIZE);
}

const DragMatchMode& mode() {
    static const DragMatchMode m = [] {
        DragMatchMode d;
        d.mode = MULTIPLICATION;
        d.generateExercise = [](int, int level, const dragMatch::Draw&) {
            return generateExercise(level, multiplicator);
        };
        d.buildCard = dragMatch::equationCard(MULTIPLICATION);
        d.textSize = textSize;
        return d;
    }();
    return m;
}

ModeInfo info() {
    ModeInfo m = dragMatchModeInfo(mode);
    m.mode = MULTIPLICATION;
    m.word = "multiplication";
    m.totalLevels = 60;
    m.chooserTitle = N_("Levels - Multiplication");
    m.chooserBuilt = [] { multiplicator = 1; };  // every level starts its table at 1
    m.menuButton = MenuButton{"multiplication", 320, 512, 510, 6};
    m.reportTitle = N_("Multiplication");
    m.reportSign = "\u00d7";
    m.cardSign = "\xC3\x97";  // "×", as on the sign picture
    return m;
}

}  // namespace mm::multiplication

namespace mm {

LevelManager& zorb_levelmanager_multiplication() {
    return *levelManagerFor(MULTIPLICATION);
}
}  // namespace mm
