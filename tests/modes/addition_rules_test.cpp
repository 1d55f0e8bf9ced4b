// The pure rules of addition and of the drag-and-match family: number range by level, the
// exercise draw, the display variant, the tray's answer set and the tiles' text size.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "engine/platform/random.h"
#include "modes/addition/addition.h"
#include "modes/drag_match/drag_match_rules.h"
#include "support/scripted_draw.h"

using mm::dragMatch::Exercise;

namespace {

using mmtest::ScriptedDraw;

// Levels go in blocks of four and each block adds ten: level 5 opens the second block with 20,
// level 57 the fifteenth with 150. Level 61 would give 160 but is held at 150, and level 0 still
// gets 10.
TEST(DragMatchRules, NumberRangeGrowsByTenEveryFourLevelsUpTo150) {
    struct Case {
        int level, range;
    } cases[] = {{1, 10},   {4, 10},   {5, 20},   {8, 20},   {9, 30},   {16, 40},  {17, 50},
                 {20, 50},  {21, 60},  {36, 90},  {37, 100}, {40, 100}, {41, 110}, {53, 140},
                 {56, 140}, {57, 150}, {60, 150}, {61, 150}, {0, 10}};
    for (auto c : cases) EXPECT_EQ(mm::dragMatch::numberRangeFor(c.level), c.range) << "level " << c.level;
}

// The first number comes from 1 to the range, the second from 1 to what is left of it: with range
// 10 and a = 3 the second request is 1 to 7. When a equals the range nothing is left, so b takes
// the range without a draw and the sum is twice the range.
TEST(AdditionRules, TheDrawAsksForTheRightRangesAndAddsUp) {
    struct Case {
        const char* what;
        int range;
        std::vector<int> script;
        std::vector<std::pair<int, int>> asked;
        std::array<int, 3> operands;
    } cases[] = {
        {"an ordinary draw", 10, {3, 5}, {{1, 10}, {1, 7}}, {3, 5, 8}},
        {"a one below the range leaves b only 1", 10, {9, 1}, {{1, 10}, {1, 1}}, {9, 1, 10}},
        {"a = numberRange gives b = numberRange, no second draw", 10, {10}, {{1, 10}}, {10, 10, 20}},
        {"the same at 50 reaches 100", 50, {50}, {{1, 50}}, {50, 50, 100}},
        {"and at 150", 150, {150}, {{1, 150}}, {150, 150, 300}},
        {"the smallest a", 50, {1, 49}, {{1, 50}, {1, 49}}, {1, 49, 50}},
    };
    for (const Case& c : cases) {
        // Hands out the scripted numbers in turn and records the bounds of each request, so the
        // ranges asked for are checked as well as the result.
        ScriptedDraw d{c.script};
        Exercise e = mm::addition::generateExercise(c.range, d.fn());
        EXPECT_EQ(d.asked, c.asked) << c.what;
        EXPECT_EQ(e.operands, c.operands) << c.what;
        EXPECT_EQ(e.answer, c.operands[2]) << c.what << ": the slot's value is the sum";
    }
}

TEST(AdditionRules, RandomDrawsStayInsideTheirRanges) {
    // A fixed seed, so a failing run can be repeated exactly.
    engine::Random random(11);
    auto draw = [&](int lo, int hi) { return random.uniform(lo, hi); };
    for (int range : {10, 20, 50, 150}) {
        std::set<int> firstOperands;
        for (int i = 0; i < 3000; ++i) {
            Exercise e = mm::addition::generateExercise(range, draw);
            auto [a, b, r] = e.operands;
            firstOperands.insert(a);
            ASSERT_EQ(r, a + b);
            ASSERT_GE(b, 1);
            // The one case in which the sum may exceed the range: at range 10 it is 10 + 10 = 20.
            // All other sums lie between 1 + 1 = 2 and the range.
            if (a == range) {
                ASSERT_EQ(b, range) << "a = numberRange gives b = numberRange";
            } else {
                ASSERT_LE(r, range) << a << " + " << b;
                ASSERT_GE(r, 2);
            }
        }
        // The set is sorted, so its first and last elements are the smallest and largest first
        // number drawn. Both ends of the range must really occur.
        EXPECT_EQ(*firstOperands.begin(), 1) << range;
        EXPECT_EQ(*firstOperands.rbegin(), range) << range;
    }
}

// The limit lies between 99 and 100, and the sum alone can cross it, as in 50 + 50.
TEST(AdditionRules, ANumberAbove99AnywhereTurnsTheCardToText) {
    struct Case {
        std::array<int, 3> operands;
        bool text;
    } cases[] = {{{50, 49, 99}, false}, {{50, 50, 100}, true}, {{1, 1, 2}, false},
                 {{100, 1, 101}, true}, {{3, 120, 123}, true}, {{99, 0, 99}, false}};
    const auto& mode = mm::addition::mode();
    for (auto c : cases) {
        Exercise e;
        e.operands = c.operands;
        e.answer = c.operands[2];
        // The range passed is 150 every time, yet 1 + 1 stays without text: the exercise's numbers
        // decide, not the level's range.
        EXPECT_EQ(mode.turnsToText(e, 150), c.text) << c.operands[0] << " + " << c.operands[1];
    }
}

TEST(DragMatchRules, CandidatesAreTheRangeWithoutTheTwoResults) {
    // Both ends are included, and numbers in "without" that lie outside them have no effect.
    auto range = [](int from, int to, std::set<int> without) {
        std::vector<int> out;
        for (int n = from; n <= to; ++n)
            if (!without.count(n)) out.push_back(n);
        return out;
    };
    struct Case {
        const char* what;
        int numberRange, r1, r2;
        std::vector<int> candidates;
    } cases[] = {
        {"two results inside the range", 10, 5, 7, {1, 2, 3, 4, 6, 8, 9, 10}},
        {"10 + 10: all of 1 to 10 but the other result", 10, 20, 3, range(1, 10, {3})},
        {"equal results leave out one number", 10, 4, 4, range(1, 10, {4})},
        {"the range's own ends", 150, 1, 150, range(2, 149, {})},
    };
    // The order is compared too: candidates come in ascending order, on which the tray test relies
    // when it expects 1 and 2 first. A result outside the range, such as 20 with range 10, removes
    // nothing.
    for (const Case& c : cases)
        EXPECT_EQ(mm::dragMatch::answerCandidates(c.numberRange, c.r1, c.r2), c.candidates) << c.what;
}

TEST(DragMatchRules, TheTrayHoldsTwoCandidatesAndBothResults) {
    // Fixed rearrangements in place of a random shuffle make the tray's exact order predictable.
    auto keep = [](std::vector<int>&) {};
    auto reverse = [](std::vector<int>& v) { std::reverse(v.begin(), v.end()); };
    // With reverse, the candidates 1 2 3 4 6 8 9 10 begin with 10 and 9. The results 5 and 7 are
    // added, and the list 10 9 5 7 is reversed to 7 5 9 10. Shuffling the list alone would give 7
    // 5 2 1.
    struct Case {
        const char* what;
        int numberRange, r1, r2;
        mm::dragMatch::Shuffle shuffle;
        std::vector<int> answers;
    } cases[] = {
        {"candidates 1 and 2, then the results", 10, 5, 7, keep, {1, 2, 5, 7}},
        {"equal results appear twice", 10, 4, 4, keep, {1, 2, 4, 4}},
        {"a result above the range still comes", 10, 20, 3, keep, {1, 2, 20, 3}},
        // Both shuffles take effect: the candidates' (10 and 9 come first) and the list's.
        {"both lists are shuffled", 10, 5, 7, reverse, {7, 5, 9, 10}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mm::dragMatch::answerList(c.numberRange, c.r1, c.r2, c.shuffle), c.answers) << c.what;
}

// One size serves all the tiles, and a single answer of 100 or more anywhere in the list is enough
// to shrink it: 99 keeps 150, while 100 gives 100.
TEST(AdditionRules, TilesTextIs150Or100WithAnAnswerOf100OrMore) {
    struct Case {
        std::vector<int> answers;
        double size;
    } cases[] = {{{1, 2, 3, 99}, 150},
                 {{99, 98, 97, 96}, 150},
                 {{100, 1, 2, 3}, 100},
                 {{3, 4, 150, 5}, 100},
                 {{1, 2, 3, 300}, 100}};
    for (const auto& c : cases) EXPECT_EQ(mm::addition::textSize(c.answers), c.size) << c.answers[0];
}

}  // namespace
