// Counting's rules as tables: the count bands, the tray's answer set, and the grid that
// fits every count on the screen.
#include "modes/counting/counting_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>

#include "components/image_table_creator.h"
#include "modes/tap_flow/tap_rules.h"

namespace {

using mm::counting::Area;

TEST(CountingRules, CountBandsByLevel) {
    struct Case {
        int level, min, max;
    } cases[] = {{1, 1, 5},    {4, 1, 5},    {5, 4, 10},   {8, 4, 10},   {9, 6, 15},   {12, 6, 15},
                 {13, 8, 20},  {16, 8, 20},  {17, 10, 25}, {20, 10, 25}, {21, 12, 30}, {24, 12, 30},
                 {25, 14, 25}, {28, 14, 25}, {29, 16, 35}, {32, 16, 35}, {33, 18, 45}, {36, 18, 45}};
    for (auto c : cases) {
        auto band = mm::counting::countBandFor(c.level);
        EXPECT_EQ(band.minCount, c.min) << "level " << c.level;
        EXPECT_EQ(band.maxCount, c.max) << "level " << c.level;
    }
}

TEST(CountingRules, TheTrayHoldsTheCountAndThreeOthersFromOneToTheMaximum) {
    struct Case {
        int count, max;
    } cases[] = {{1, 5}, {5, 5}, {3, 5}, {14, 25}, {45, 45}, {18, 45}};
    std::mt19937 gen(3);
    auto shuffle = [&](std::vector<int>& v) { std::shuffle(v.begin(), v.end(), gen); };
    for (auto c : cases) {
        std::set<int> wrongSeen;
        for (int round = 0; round < 300; ++round) {
            auto tray = mm::tapFlow::answerSet(c.count, c.max, shuffle);
            ASSERT_EQ(tray.size(), 4u);
            EXPECT_EQ(std::count(tray.begin(), tray.end(), c.count), 1) << c.count;
            EXPECT_EQ(std::set<int>(tray.begin(), tray.end()).size(), 4u) << "four different numbers";
            for (int v : tray) {
                EXPECT_GE(v, 1);
                EXPECT_LE(v, c.max);
                if (v != c.count) wrongSeen.insert(v);
            }
        }
        // The wrong numbers come from the whole of 1..max, below the band's minimum too.
        EXPECT_EQ(int(wrongSeen.size()), c.max - 1) << c.count << " of " << c.max;
    }
    // A shuffle that keeps order shows where the count goes before the second shuffle.
    auto tray = mm::tapFlow::answerSet(1, 5, [](std::vector<int>&) {});
    EXPECT_EQ(tray, (std::vector<int>{2, 3, 4, 1}));
}

// The screen a 4:3 and a 16:9 window show, the label's bottom and the tiles' highest top.
struct Screen {
    const char* name;
    double left, right, top, bottom;
};
const Screen SCREENS[] = {{"4:3", 0, 1024, 0, 768}, {"16:9", -170.667, 1194.667, 0, 768}};
constexpr double LABEL_BOTTOM = 118, TRAY_TOP = 768 - 100 - 80 - 10, MARGIN = 10, PICTURE = 80;

TEST(CountingRules, EveryCountFitsWhollyBetweenTheLabelAndTheTray) {
    for (const Screen& s : SCREENS) {
        Area visible{s.left, s.right, s.top, TRAY_TOP};
        Area inner{s.left + MARGIN, s.right - MARGIN, LABEL_BOTTOM + MARGIN, TRAY_TOP - MARGIN};
        for (int n = 1; n <= 45; ++n) {
            SCOPED_TRACE(std::string(s.name) + ", " + std::to_string(n) + " animals");
            auto fit = mm::counting::fitGrid(n, PICTURE, PICTURE, 512, visible, inner);
            double xMin = 1e9, xMax = -1e9, yMin = 1e9, yMax = -1e9;
            for (int i = 1; i <= n; ++i) {
                auto p = mm::imageTableCreator::tablePlace(i, n, 512, 8, fit.pitch, fit.pitch, fit.firstRowY,
                                                           mm::imageTableCreator::ShortRow::ByRemainder);
                xMin = std::min(xMin, p.x - fit.width / 2);
                xMax = std::max(xMax, p.x + fit.width / 2);
                yMin = std::min(yMin, p.y - fit.height / 2);
                yMax = std::max(yMax, p.y + fit.height / 2);
            }
            EXPECT_GE(xMin, s.left - 1e-9);
            EXPECT_LE(xMax, s.right + 1e-9);
            EXPECT_GE(yMin, LABEL_BOTTOM - 1e-9);
            EXPECT_LE(yMax, TRAY_TOP + 1e-9);
            EXPECT_DOUBLE_EQ(fit.width / fit.pitch, PICTURE / 150) << "pitch and size shrink alike";
            if (fit.fitted()) {
                // Just enough: the grid touches the inner area on its tighter side.
                bool tight = std::abs(xMin - inner.left) < 1e-6 ||
                             std::abs(yMax - yMin - (inner.bottom - inner.top)) < 1e-6;
                EXPECT_TRUE(tight) << "scale " << fit.scale;
            }
        }
    }
}

TEST(CountingRules, TheUsualGridStaysWhereverItIsWhollySeen) {
    struct Case {
        const char* screen;
        int count;
        bool usual;  // 8 to a row, 150 apart, first row at 200, pictures at half size
    } cases[] = {
        {"4:3", 1, true},  {"4:3", 7, true},   {"4:3", 8, false},   {"4:3", 24, false},
        {"16:9", 8, true}, {"16:9", 24, true}, {"16:9", 25, false}, {"16:9", 45, false},
    };
    for (auto c : cases) {
        const Screen& s = std::string(c.screen) == "4:3" ? SCREENS[0] : SCREENS[1];
        Area visible{s.left, s.right, s.top, TRAY_TOP};
        Area inner{s.left + MARGIN, s.right - MARGIN, LABEL_BOTTOM + MARGIN, TRAY_TOP - MARGIN};
        auto fit = mm::counting::fitGrid(c.count, PICTURE, PICTURE, 512, visible, inner);
        SCOPED_TRACE(std::string(c.screen) + ", " + std::to_string(c.count));
        EXPECT_EQ(!fit.fitted(), c.usual);
        if (c.usual) {
            EXPECT_EQ(fit.pitch, 150);
            EXPECT_EQ(fit.width, PICTURE);
            EXPECT_EQ(fit.firstRowY, 200);
        } else {
            EXPECT_LT(fit.scale, 1);
        }
    }
    // Eight across a 4:3 screen only have to come in from the edges: two rows still land at 200.
    Area inner{MARGIN, 1024 - MARGIN, LABEL_BOTTOM + MARGIN, TRAY_TOP - MARGIN};
    auto fit = mm::counting::fitGrid(16, PICTURE, PICTURE, 512, {0, 1024, 0, TRAY_TOP}, inner);
    EXPECT_NEAR(fit.scale, (1024 - 2 * MARGIN) / (7 * 150 + PICTURE), 1e-12);
    EXPECT_EQ(fit.firstRowY, 200);
}

}  // namespace
