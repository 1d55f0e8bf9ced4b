// The pure rules of the missing number: runs of four from the top of the range, the hidden
// place, the answer that can lie above the range, the variant by range alone and the size
// of the tiles' text.
#include <gtest/gtest.h>

#include <set>

#include "engine/platform/random.h"
#include "modes/missing_number/missing_number.h"
#include "support/scripted_draw.h"

using mm::dragMatch::Exercise;
using mmtest::ScriptedDraw;

namespace {

TEST(MissingNumberRules, ARunOfFourFromTheTopOfTheRangeWithOneNumberHidden) {
    struct Case {
        const char* what;
        int range;
        std::vector<int> script;
        // The bounds of each draw in order: the start from range - 5 to range, then the place from
        // 1 to 4. At range 90 a start of 88 with place 3 gives the answer 88 + 2 = 90.
        std::vector<std::pair<int, int>> asked;
        std::vector<int> sequence;
        int position, answer;
    } cases[] = {
        {"the lowest start at levels 1-4, first hidden", 10, {5, 1}, {{5, 10}, {1, 4}}, {5, 6, 7, 8}, 1, 5},
        {"the highest start, last hidden: above the range",
         10,
         {10, 4},
         {{5, 10}, {1, 4}},
         {10, 11, 12, 13},
         4,
         13},
        {"level 36", 90, {88, 3}, {{85, 90}, {1, 4}}, {88, 89, 90, 91}, 3, 90},
        {"level 60", 150, {147, 2}, {{145, 150}, {1, 4}}, {147, 148, 149, 150}, 2, 148},
    };
    for (const Case& c : cases) {
        // A new script for each case, so both the numbers and the list of asked bounds start
        // afresh.
        ScriptedDraw d{c.script};
        Exercise e = mm::missingNumber::generateExercise(c.range, d.fn());
        EXPECT_EQ(d.asked, c.asked) << c.what;
        EXPECT_EQ(e.sequence, c.sequence) << c.what;
        EXPECT_EQ(e.hiddenPosition, c.position) << c.what;
        EXPECT_EQ(e.answer, c.answer) << c.what;
    }
}

TEST(MissingNumberRules, RandomDrawsUseEveryStartAndEveryPlace) {
    // A fixed seed makes the 2000 draws the same in each run, so the checks on complete sets below
    // do not fail by chance.
    engine::Random random(2);
    auto draw = [&](int lo, int hi) { return random.uniform(lo, hi); };
    for (int range : {10, 90, 150}) {
        std::set<int> starts, places;
        int aboveRange = 0;
        for (int i = 0; i < 2000; ++i) {
            Exercise e = mm::missingNumber::generateExercise(range, draw);
            ASSERT_EQ(e.sequence.size(), 4u);
            for (size_t k = 1; k < 4; ++k) ASSERT_EQ(e.sequence[k], e.sequence[0] + int(k));
            // The place counts from 1 and the vector from 0, hence the minus one.
            ASSERT_EQ(e.answer, e.sequence[size_t(e.hiddenPosition - 1)]);
            starts.insert(e.sequence[0]);
            places.insert(e.hiddenPosition);
            // The comparison adds 0 or 1. At range 10 a run from 10 ends at 13, so hiding its last
            // number counts here.
            aboveRange += e.answer > range;
        }
        EXPECT_EQ(starts, (std::set<int>{range - 5, range - 4, range - 3, range - 2, range - 1, range}));
        EXPECT_EQ(places, (std::set<int>{1, 2, 3, 4}));
        EXPECT_GT(aboveRange, 0) << "the answer can lie above " << range;
    }
}

TEST(MissingNumberRules, TheRangeAloneDecidesTheVariant) {
    struct Case {
        int range;
        std::vector<int> sequence;
        // Neither the run nor the answer matters: 93 at range 90 keeps the pictures, while a run
        // up to only 98 at range 100 is text.
        bool text;
    } cases[] = {{10, {10, 11, 12, 13}, false},
                 {90, {90, 91, 92, 93}, false},
                 {100, {95, 96, 97, 98}, true},
                 {150, {145, 146, 147, 148}, true}};
    for (const auto& c : cases) {
        Exercise e;
        e.sequence = c.sequence;
        e.hiddenPosition = 4;
        e.answer = c.sequence[3];
        EXPECT_EQ(mm::missingNumber::mode().turnsToText(e, c.range), c.text) << c.range;
    }
    EXPECT_EQ(mm::missingNumber::textSize({95, 96, 97, 98}), 150);
    // A single number of three digits is enough to bring the size from 150 down to 100. The
    // numbers need not be a run for this rule.
    EXPECT_EQ(mm::missingNumber::textSize({95, 96, 97, 100}), 100);
}

}  // namespace
