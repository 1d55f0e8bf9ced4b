// The pure rules of multiplication: the level's table with a multiplier that runs from 1
// to 10 and wraps, the app-wide multiplier that the mode's draws take, the display variant,
// the tray of four different numbers and the tiles' text size.
#include <gtest/gtest.h>

#include <set>

#include "app/globals.h"
#include "modes/drag_match/drag_match_rules.h"
#include "modes/multiplication/multiplication.h"
#include "support/scripted_draw.h"

using mm::dragMatch::Exercise;

namespace {

// The multiplier goes in by reference. Each call multiplies by the value it is given and leaves
// the next one in its place, so level 7 with 4 gives 7, 4, 28 and leaves 5. With 10 the product is
// still taken times 10, and only then does the value go back to 1.
TEST(MultiplicationRules, LevelTimesTheMultiplierWhichMovesOnAndWrapsFromTenToOne) {
    struct Case {
        int level, multiplier;
        std::array<int, 3> operands;
        int next;
    } cases[] = {{1, 1, {1, 1, 1}, 2},       {7, 4, {7, 4, 28}, 5},      {10, 9, {10, 9, 90}, 10},
                 {10, 10, {10, 10, 100}, 1}, {60, 10, {60, 10, 600}, 1}, {60, 1, {60, 1, 60}, 2}};
    for (auto c : cases) {
        int m = c.multiplier;
        Exercise e = mm::multiplication::generateExercise(c.level, m);
        EXPECT_EQ(e.operands, c.operands) << c.level << " x " << c.multiplier;
        EXPECT_EQ(e.answer, c.operands[2]);
        EXPECT_EQ(m, c.next) << c.level << " x " << c.multiplier;
    }
}

TEST(MultiplicationRules, TheModeTakesTheAppWideMultiplierAndTwentyDrawsGoThroughTheTableTwice) {
    // This value is shared by the whole process, so it is set here to make the sequence start at 1
    // whatever ran before.
    mm::multiplicator = 1;
    mmtest::ScriptedDraw none;  // the table draws nothing at random
    std::vector<int> multipliers;
    for (int i = 0; i < 20; ++i) {
        Exercise e = mm::multiplication::mode().generateExercise(30, 12, none.fn());
        // The second argument is the level and becomes the first operand. The range of 30 leaves
        // no trace in the exercise.
        EXPECT_EQ(e.operands[0], 12);
        multipliers.push_back(e.operands[1]);
    }
    EXPECT_EQ(multipliers, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_TRUE(none.asked.empty());
    EXPECT_EQ(mm::multiplicator, 1);
}

TEST(MultiplicationRules, TextExactlyWhenAProductIsOver99) {
    struct Case {
        int level, multiplier;
        // The cases sit on both sides of the limit: 33 x 3 = 99 stays as it is, 34 x 3 = 102 turns
        // to text.
        bool text;
    } cases[] = {{10, 9, false}, {10, 10, true}, {60, 1, false},
                 {60, 2, true},  {33, 3, false}, {34, 3, true}};
    for (auto c : cases) {
        int m = c.multiplier;
        Exercise e = mm::multiplication::generateExercise(c.level, m);
        EXPECT_EQ(mm::multiplication::mode().turnsToText(e, mm::dragMatch::numberRangeFor(c.level)), c.text)
            << c.level << " x " << c.multiplier;
    }
    EXPECT_EQ(mm::multiplication::textSize({1, 2, 3, 99}), 150);
    // One number of three digits is enough to shrink the whole tray.
    EXPECT_EQ(mm::multiplication::textSize({1, 2, 100, 110}), 100);
}

TEST(MultiplicationRules, EveryVisitOfEveryLevelOffersFourDifferentNumbersWithCandidatesInTheRange) {
    // Shuffles that leave the candidates in order: the two smallest, the likeliest to clash.
    auto keep = [](std::vector<int>&) {};
    for (int level = 1; level <= 60; ++level) {
        int range = mm::dragMatch::numberRangeFor(level);
        // A visit takes two multipliers in a row, so the odd ones give the five pairs from 1 and 2
        // to 9 and 10.
        for (int m = 1; m <= 9; m += 2) {
            int p1 = level * m, p2 = level * (m + 1);
            auto answers = mm::dragMatch::answerList(range, p1, p2, keep);
            std::set<int> distinct(answers.begin(), answers.end());
            ASSERT_EQ(distinct.size(), 4u) << "level " << level << ", multipliers " << m << " and " << m + 1;
            EXPECT_TRUE(distinct.count(p1) && distinct.count(p2));
            for (int v : answers) {
                // The products are left out of the bound, since they follow the level and reach
                // 600.
                if (v != p1 && v != p2) {
                    EXPECT_LE(v, range);
                }
            }
        }
    }
}

}  // namespace
