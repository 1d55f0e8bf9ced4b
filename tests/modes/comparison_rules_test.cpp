// Comparison's rules as tables: the count of a level, the wrong numbers, how large the animal
// block is drawn in its room, and where a number stands on its colour button.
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

TEST(ComparisonRules, TheBlockIsAsLargeAsItsRoomAllows) {
    using mm::comparison::Area;
    struct Case {
        const char* what;
        int count;
        Area area;
        int columns, rows;
        double scale;
    } cases[] = {
        // 200 x 200 pictures, up to 12 to a row, gaps 5 and 3, at most half size.
        {"one animal: half size, no larger", 1, {0, 1000, 0, 500}, 1, 1, 0.5},
        {"five in a row: half size", 5, {0, 1000, 0, 500}, 5, 1, 0.5},
        {"a hundred on a 4:3 screen: the height decides",
         100,
         {10, 1014, 131, 613},
         12,
         9,
         (482 - 24) / 1800.0},
        {"a hundred on an upright screen: the width decides",
         100,
         {10, 1014, 131, 1180},
         12,
         9,
         (1004 - 55) / 2400.0},
        {"exactly twelve: one full row", 12, {0, 2455, 0, 100}, 12, 1, 0.5},
        {"no room: nothing drawn rather than a negative size", 5, {0, 10, 0, 10}, 5, 1, 0},
    };
    for (const Case& c : cases) {
        auto fit = mm::comparison::fitBlock(c.count, 200, 200, c.area, 12, 5, 3, 0.5);
        EXPECT_EQ(fit.columns, c.columns) << c.what;
        EXPECT_EQ(fit.rows, c.rows) << c.what;
        EXPECT_NEAR(fit.scale, c.scale, 1e-12) << c.what;
        if (fit.scale > 0) {
            EXPECT_LE(fit.columns * 200 * fit.scale + (fit.columns - 1) * 5, c.area.width() + 1e-9) << c.what;
            EXPECT_LE(fit.rows * 200 * fit.scale + (fit.rows - 1) * 3, c.area.height() + 1e-9) << c.what;
        }
    }
}

TEST(ComparisonRules, EachNumberStandsCentredOnItsButtonAndWithinIt) {
    // Four places 120 apart about 512: 332, 452, 572, 692; a 100-wide button's left edge 50
    // to the left of its number's centre.
    const double centres[] = {332, 452, 572, 692};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(mm::comparison::placeCentreX(i, 4, 120, 512), centres[i]);
        EXPECT_DOUBLE_EQ(mm::comparison::colourButtonX(centres[i], 100), centres[i] - 50);
    }
    // A number that fits keeps its size; "100", 66 wide at 44, shrinks to 55 wide.
    EXPECT_DOUBLE_EQ(mm::comparison::fittedTextSize(44, 48, 55), 44);
    EXPECT_DOUBLE_EQ(mm::comparison::fittedTextSize(44, 66, 55), 44 * 55 / 66.0);
}

}  // namespace
