#include "modes/multiplication/multiplication.h"

#include "app/constants.h"
#include "app/globals.h"

namespace mm::multiplication {

dragMatch::Exercise generateExercise(int level, int& multiplier) {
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

}  // namespace mm::multiplication
