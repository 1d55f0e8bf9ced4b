#include "modes/missing_number/missing_number.h"

#include "app/i18n.h"
#include "app/constants.h"
#include "components/exercise_creator.h"
#include "modes/drag_match/drag_match_scene.h"
#include "progress/level_manager.h"

namespace mm::missingNumber {

// A start of 12 with hidden position 3 gives 12 + 3 - 1 = 14. The start may equal numberRange, so
// later numbers of the run can lie above it.
dragMatch::Exercise generateExercise(int numberRange, const dragMatch::Draw& draw) {
    int s = draw(numberRange - START_OFFSET, numberRange);
    dragMatch::Exercise e;
    for (int i = 0; i < SEQUENCE_LENGTH; ++i) e.sequence.push_back(s + i);
    e.hiddenPosition = draw(1, SEQUENCE_LENGTH);
    e.answer = s + e.hiddenPosition - 1;
    return e;
}

bool usesText(int numberRange) {
    return numberRange > MAX_IMAGE_VALUE;
}

double textSize(const std::vector<int>& answers) {
    return dragMatch::textSizeFor(answers, TEXT_SIZE, BIG_TEXT_SIZE);
}

const DragMatchMode& mode() {
    // Built once, on the first call; the reference stays valid afterwards.
    static const DragMatchMode m = [] {
        DragMatchMode d;
        d.mode = MISSING_NUMBER;
        d.generateExercise = [](int numberRange, int, const dragMatch::Draw& draw) {
            return generateExercise(numberRange, draw);
        };
        // The default test looks at operands, which stay 0 in this mode, so the range decides
        // instead.
        d.turnsToText = [](const dragMatch::Exercise&, int numberRange) { return usesText(numberRange); };
        d.buildCard = [](const dragMatch::Exercise& e, bool useImages) {
            return useImages ? ExerciseCreator::createMissingNumbers(e.sequence, e.hiddenPosition)
                             : ExerciseCreator::createMissingNumbersText(e.sequence, e.hiddenPosition);
        };
        d.textSize = textSize;
        return d;
    }();
    return m;
}

ModeInfo info() {
    ModeInfo m = dragMatchModeInfo(mode);
    m.mode = MISSING_NUMBER;
    m.word = "missing_number";
    m.totalLevels = 60;
    m.chooserTitle = N_("Levels - Missing Number");
    m.menuButton = MenuButton{"missing-number", 704, 176, 175, 2};
    m.reportTitle = N_("Missing number");
    return m;
}

}  // namespace mm::missingNumber

namespace mm {

LevelManager& zorb_levelmanager_missing_number() {
    return *levelManagerFor(MISSING_NUMBER);
}
}  // namespace mm
