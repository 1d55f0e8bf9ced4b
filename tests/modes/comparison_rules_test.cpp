// Comparison's rules as tables: the count of a level, the wrong numbers, where a colour
// button stands under its number, and where the animal block lands beside the hearts bar.
#include "modes/comparison/comparison_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "modes/tap_flow/tap_rules.h"

namespace {

TEST(ComparisonRules, TheCountLiesAtMostFiveBelowFiveTimesTheLevel) {
    struct Case {
        int level, range, lo, hi;
    } cases[] = {{1, 5, 1, 5},     {2, 10, 5, 10},   {3, 15, 10, 15},
                 {10, 50, 45, 50}, {19, 95, 90, 95}, {20, 100, 95, 100}};
    for (auto c : cases) {
        EXPECT_EQ(mm::comparison::numberRangeFor(c.level), c.range) << c.level;
        auto r = mm::comparison::countRangeFor(c.level);
        EXPECT_EQ(r.lo, c.lo) << c.level;
        EXPECT_EQ(r.hi, c.hi) << c.level;
    }
}

TEST(ComparisonRules, WrongNumbersComeFromOneToTheRange) {
    std::mt19937 gen(11);
    auto shuffle = [&](std::vector<int>& v) { std::shuffle(v.begin(), v.end(), gen); };
    struct Case {
        int count, range;
    } cases[] = {{5, 5}, {1, 5}, {95, 100}, {100, 100}};
    for (auto c : cases) {
        std::set<int> seen;
        for (int round = 0; round < 2000; ++round) {
            auto row = mm::tapFlow::answerSet(c.count, c.range, shuffle);
            ASSERT_EQ(row.size(), 4u);
            EXPECT_EQ(std::count(row.begin(), row.end(), c.count), 1);
            EXPECT_EQ(std::set<int>(row.begin(), row.end()).size(), 4u);
            for (int v : row)
                if (v != c.count) seen.insert(v);
        }
        EXPECT_GE(*seen.begin(), 1);
        EXPECT_LE(*seen.rbegin(), c.range);
        EXPECT_EQ(int(seen.size()), c.range - 1) << "every other number of 1.." << c.range;
    }
}

TEST(ComparisonRules, AColourButtonStandsOneWidthOrAQuarterWidthLeftOfItsNumber) {
    struct Case {
        double numberX, rowX, width;
        int value;
        double x;
    } cases[] = {
        {0, 300, 26, 9, 274}, {86, 300, 26, 1, 360}, {0, 300, 52, 10, 287}, {112, 300, 78, 100, 392.5}};
    for (auto c : cases)
        EXPECT_DOUBLE_EQ(mm::comparison::colourButtonX(c.numberX, c.rowX, c.width, c.value), c.x) << c.value;
}

TEST(ComparisonRules, TheBlockLandsClearOfTheHeartsBar) {
    const mm::comparison::Box hearts{629, 26.5, 1019, 53.5};
    struct Case {
        const char* what;
        mm::comparison::Box block;
        double groupX, landing;
    } cases[] = {
        {"a narrow block beside the bar keeps its place", {-21.6, -31.6, 166.2, 11.6}, 418.1, 63.6},
        {"a wide block under the bar comes down to clear it",
         {-21.6, -31.6, 551.8, 381.2},
         247.4,
         63.6 + 26.5},
        {"a block already below the bar keeps its place", {-21.6, 0, 551.8, 381.2}, 247.4, 63.6},
        {"a block left of the bar by a hair keeps its place", {0, -31.6, 100, 11.6}, 529, 63.6},
    };
    for (auto c : cases)
        EXPECT_NEAR(mm::comparison::landingY(63.6, c.block, c.groupX, hearts, 5), c.landing, 1e-9) << c.what;
}

}  // namespace
