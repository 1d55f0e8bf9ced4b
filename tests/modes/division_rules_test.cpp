// The pure rules of division: the dividend's band by range, the divisor list, the draw of
// an exact division, the display variant by level and the tiles' text size.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/platform/random.h"
#include "modes/division/division.h"
#include "support/scripted_draw.h"

using mm::dragMatch::Exercise;
using mmtest::ScriptedDraw;

namespace {

// Neighbouring ranges overlap in one number: 20 closes range 20's band and opens range 30's, so
// either can draw it. The lower bound is range - 10 except for range 10, which starts at 1 instead
// of 0.
TEST(DivisionRules, DividendBandsShareTheirBoundaries) {
    struct Case {
        int range, lo, hi;
    } cases[] = {{10, 1, 10},    {20, 10, 20},    {30, 20, 30},   {90, 80, 90},
                 {100, 90, 100}, {110, 100, 110}, {150, 140, 150}};
    for (auto c : cases) {
        auto b = mm::division::dividendBand(c.range);
        EXPECT_EQ(b.lo, c.lo) << c.range;
        EXPECT_EQ(b.hi, c.hi) << c.range;
    }
}

// The order counts because the draw picks a divisor by its place in this list. A square names its
// root once: 10 for 100, 12 for 144.
TEST(DivisionRules, TheDivisorListHoldsEveryDivisorInOrder) {
    struct Case {
        int a;
        std::vector<int> divisors;
    } cases[] = {{1, {1}},
                 {7, {1, 7}},
                 {12, {1, 2, 3, 4, 6, 12}},
                 {97, {1, 97}},
                 {100, {1, 2, 4, 5, 10, 20, 25, 50, 100}},
                 {144, {1, 2, 3, 4, 6, 8, 9, 12, 16, 18, 24, 36, 48, 72, 144}}};
    for (const auto& c : cases) EXPECT_EQ(mm::division::divisorsOf(c.a), c.divisors) << c.a;
}

// Two draws make an exercise, in this order: the dividend from the band, then a one-based place in
// its divisor list. For 12, place 4 of {1, 2, 3, 4, 6, 12} gives 4 and the quotient 3. The
// recorded bounds show that the second draw reaches exactly to the list's length, 6 for 12 and 15
// for 144.
TEST(DivisionRules, TheDrawTakesADividendFromTheBandAndADivisorByItsPlaceInTheList) {
    struct Case {
        const char* what;
        int range;
        std::vector<int> script;
        std::vector<std::pair<int, int>> asked;
        std::array<int, 3> operands;
    } cases[] = {
        {"1 / 1 at levels 1-4", 10, {1, 1}, {{1, 10}, {1, 1}}, {1, 1, 1}},
        {"a prime by 1", 10, {7, 1}, {{1, 10}, {1, 2}}, {7, 1, 7}},
        {"a prime by itself", 10, {7, 2}, {{1, 10}, {1, 2}}, {7, 7, 1}},
        {"12 by its fourth divisor", 20, {12, 4}, {{10, 20}, {1, 6}}, {12, 4, 3}},
        {"the shared boundary 20 at levels 9-12", 30, {20, 5}, {{20, 30}, {1, 6}}, {20, 10, 2}},
        {"level 60", 150, {144, 10}, {{140, 150}, {1, 15}}, {144, 18, 8}},
    };
    for (const Case& c : cases) {
        ScriptedDraw d{c.script};
        Exercise e = mm::division::generateExercise(c.range, d.fn());
        EXPECT_EQ(d.asked, c.asked) << c.what;
        EXPECT_EQ(e.operands, c.operands) << c.what;
        EXPECT_EQ(e.answer, c.operands[2]) << c.what;
    }
}

TEST(DivisionRules, RandomDrawsAreExactAndEachDivisorIsEquallyLikely) {
    engine::Random random(3);
    auto draw = [&](int lo, int hi) { return random.uniform(lo, hi); };
    for (int range : {10, 20, 100, 150}) {
        auto band = mm::division::dividendBand(range);
        std::set<int> dividends;
        // A band holds at most eleven numbers, so 3000 draws reach both of its ends.
        for (int i = 0; i < 3000; ++i) {
            auto [a, b, q] = mm::division::generateExercise(range, draw).operands;
            ASSERT_TRUE(a >= band.lo && a <= band.hi) << a;
            ASSERT_EQ(a % b, 0) << a << " / " << b;
            ASSERT_EQ(q * b, a);
            dividends.insert(a);
        }
        EXPECT_EQ(*dividends.begin(), band.lo) << range;
        EXPECT_EQ(*dividends.rbegin(), band.hi) << range;
    }
    // 12 has six divisors: each comes about a sixth of the time, not the small ones more.
    std::map<int, int> byDivisor;
    const int n = 6000;
    for (int i = 0; i < n; ++i) {
        // Starts again for each exercise, so the first draw is always the dividend 12, which range
        // 20's band contains, and only the divisor's place is random.
        int tries = 0;
        auto fixed12 = [&](int lo, int hi) { return tries++ == 0 ? 12 : random.uniform(lo, hi); };
        byDivisor[mm::division::generateExercise(20, fixed12).operands[1]]++;
    }
    ASSERT_EQ(byDivisor.size(), 6u);
    // 1000 expected for each divisor, give or take 200.
    for (auto [divisor, count] : byDivisor) EXPECT_NEAR(count, n / 6, n / 30) << "divisor " << divisor;
}

// The variant follows from the dividend alone, as neither divisor nor quotient can exceed it.
// Level 36 draws from 80 to 90, so always pictures; level 37 from 90 to 100, where only 100 needs
// text; level 41 from 100 to 110, so always text.
TEST(DivisionRules, ImagesUpToLevel36TextAtLevel37OnlyFor100AndAlwaysFromLevel41) {
    engine::Random random(8);
    auto draw = [&](int lo, int hi) { return random.uniform(lo, hi); };
    struct Case {
        int level;
        const char* rule;
    } cases[] = {{4, "never"},     {36, "never"},  {37, "only 100"},
                 {40, "only 100"}, {41, "always"}, {60, "always"}};
    const auto& mode = mm::division::mode();
    for (auto c : cases) {
        int range = mm::dragMatch::numberRangeFor(c.level);
        std::string rule = c.rule;
        int texts = 0;
        for (int i = 0; i < 500; ++i) {
            Exercise e = mode.generateExercise(range, c.level, draw);
            bool text = mode.turnsToText(e, range);
            texts += text;
            bool expected = rule == "always" || (rule == "only 100" && e.operands[0] == 100);
            ASSERT_EQ(text, expected) << rule << ": " << e.operands[0];
        }
        // Without a 100 among the 500 draws, the check above would pass without ever having seen
        // text at these levels.
        if (rule == "only 100") {
            EXPECT_GT(texts, 0) << "100 comes now and then at level " << c.level;
        }
    }
    EXPECT_EQ(mm::division::textSize({29, 73, 59, 99}), 150) << "small quotients keep the large text";
    // One number of three digits, here 118, is enough to bring the size down for all four; 99
    // still keeps 150.
    EXPECT_EQ(mm::division::textSize({29, 118, 59, 2}), 100);
}

}  // namespace
