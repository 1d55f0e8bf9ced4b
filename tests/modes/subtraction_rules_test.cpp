// The pure rules of subtraction: the draw with its redraw of b, the operands' order, the
// display variant and the tiles' text size.
#include <gtest/gtest.h>

#include <set>

#include "engine/platform/random.h"
#include "modes/subtraction/subtraction.h"
#include "support/scripted_draw.h"

using mm::dragMatch::Exercise;
using mmtest::ScriptedDraw;

namespace {

TEST(SubtractionRules, TheDrawAsksForTheRightRangesAndPutsTheLargerFirst) {
    struct Case {
        const char* what;
        int range;
        std::vector<int> script;
        // The pairs are the lowest and highest value of each request. The first runs to range - 1
        // and the second to range - a, so a = 7 in range 10 leaves 1 to 3 for b.
        std::vector<std::pair<int, int>> asked;
        std::array<int, 3> operands;
    } cases[] = {
        {"a the larger", 10, {7, 2}, {{1, 9}, {1, 3}}, {7, 2, 5}},
        {"b the larger comes first", 10, {2, 6}, {{1, 9}, {1, 8}}, {6, 2, 4}},
        {"a = 9 at levels 1-4 leaves b only 1", 10, {9, 1}, {{1, 9}, {1, 1}}, {9, 1, 8}},
        {"b equal to a is drawn again, from the same range",
         10,
         {3, 3, 3, 5},
         {{1, 9}, {1, 7}, {1, 7}, {1, 7}},
         {5, 3, 2}},
        {"the smallest result", 20, {10, 9}, {{1, 19}, {1, 10}}, {10, 9, 1}},
        {"the largest result", 150, {149, 1}, {{1, 149}, {1, 1}}, {149, 1, 148}},
    };
    for (const Case& c : cases) {
        ScriptedDraw d{c.script};
        Exercise e = mm::subtraction::generateExercise(c.range, d.fn());
        // The requests are compared too, so a right result drawn from a wrong range still fails.
        EXPECT_EQ(d.asked, c.asked) << c.what;
        EXPECT_EQ(e.operands, c.operands) << c.what;
        EXPECT_EQ(e.answer, c.operands[2]) << c.what;
    }
}

TEST(SubtractionRules, RandomDrawsNeverGiveEqualOperandsOrAResultOutsideOneToRangeMinusTwo) {
    // The fixed seed repeats the same draws in every run, so the extremes expected below do not
    // come and go.
    engine::Random random(5);
    auto draw = [&](int lo, int hi) { return random.uniform(lo, hi); };
    for (int range : {10, 50, 110, 150}) {
        std::set<int> results, firsts;
        // The largest result needs range - 1 and 1 as operands. For 150 that is about one draw in
        // 75 at best, so 4000 draws leave ample room for it.
        for (int i = 0; i < 4000; ++i) {
            auto [a, b, r] = mm::subtraction::generateExercise(range, draw).operands;
            ASSERT_GT(a, b) << a << " - " << b;
            ASSERT_GE(b, 1);
            ASSERT_GE(a, 2);
            ASSERT_LE(a + b, range);
            ASSERT_EQ(r, a - b);
            results.insert(r);
            firsts.insert(a);
        }
        // The set is sorted, so its ends are the smallest and largest results. The bounds must be
        // reached, not just respected.
        EXPECT_EQ(*results.begin(), 1) << range;
        EXPECT_EQ(*results.rbegin(), range - 2) << range;
        EXPECT_EQ(*firsts.rbegin(), range - 1) << range;
    }
}

TEST(SubtractionRules, TextComesOnlyWithAFirstOperandAbove99AndTheTilesShrinkTo50ForThreeDigits) {
    struct Variant {
        std::array<int, 3> operands;
        // The first operand is the largest of the three numbers, so it alone decides. 60 - 50
        // stays without text although the two add up to 110.
        bool text;
    } variants[] = {{{99, 1, 98}, false}, {{100, 3, 97}, true}, {{60, 50, 10}, false}, {{149, 1, 148}, true}};
    for (auto v : variants) {
        Exercise e;
        e.operands = v.operands;
        e.answer = v.operands[2];
        EXPECT_EQ(mm::subtraction::mode().turnsToText(e, 150), v.text)
            << v.operands[0] << " - " << v.operands[1];
    }
    struct Size {
        // The number of three digits stands first in one tray and third in another, so its place
        // must not matter.
        std::vector<int> answers;
        double size;
    } sizes[] = {{{1, 2, 3, 99}, 150}, {{100, 1, 2, 3}, 50}, {{3, 4, 148, 5}, 50}};
    for (const auto& s : sizes) EXPECT_EQ(mm::subtraction::textSize(s.answers), s.size);
}

}  // namespace
