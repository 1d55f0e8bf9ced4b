#include "modes/subtraction/subtraction.h"

#include <algorithm>

#include "app/constants.h"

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

}  // namespace mm::subtraction
