// How a drag-and-match card's exercise goes into the history, for the operation modes and
// the missing-number mode alike.
#include <gtest/gtest.h>

#include <algorithm>

#include "modes/drag_match/drag_match_history.h"

namespace {

// The result is stored twice, as third operand and as answer; nothing here computes it, so the
// caller passes a matching c.
mm::dragMatch::Exercise operation(int a, int b, int c) {
    mm::dragMatch::Exercise e;
    e.operands = {a, b, c};
    e.answer = c;
    return e;
}

// The place counts from one and is clamped only for the answer: place 9 in {1, 2} answers 2, yet
// hiddenPosition stays 9, leaving historyExercise to bring it into the run. The run needs at least
// one number, or the clamp's bounds would cross.
mm::dragMatch::Exercise run(std::vector<int> numbers, int hiddenPosition) {
    mm::dragMatch::Exercise e;
    e.sequence = std::move(numbers);
    e.hiddenPosition = hiddenPosition;
    e.answer = e.sequence.at(size_t(std::clamp(hiddenPosition, 1, int(e.sequence.size())) - 1));
    return e;
}

TEST(DragMatchHistory, ACardsNumbersAndItsQuestionMark) {
    struct Case {
        const char* what;
        mm::dragMatch::Exercise exercise;
        std::vector<int> shown;
        int hidden;
    } cases[] = {
        {"an operation asks its result", operation(7, 8, 15), {7, 8, 15}, 2},
        {"a run, third place hidden", run({3, 4, 5, 6}, 3), {3, 4, 5, 6}, 2},
        {"a run, first place hidden", run({10, 11, 12}, 1), {10, 11, 12}, 0},
        {"a run, last place hidden", run({10, 11, 12}, 3), {10, 11, 12}, 2},
        {"a place past the run stays in it", run({1, 2}, 9), {1, 2}, 1},
    };
    // The history counts from zero, so place 3 becomes 2. The equal wrong answers must both
    // survive, in a list of two.
    for (auto& c : cases) {
        auto e = mm::historyExercise(c.exercise, {9, 9});
        EXPECT_EQ(e.shown, c.shown) << c.what;
        EXPECT_EQ(e.hidden, c.hidden) << c.what;
        EXPECT_EQ(e.wrong, (std::vector<int>{9, 9})) << c.what;
        EXPECT_EQ(e.shown[size_t(e.hidden)], c.exercise.answer) << c.what << ": the hidden number is the answer";
    }
}

}  // namespace
