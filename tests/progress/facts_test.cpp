// The fact model and the schedule as pure functions: a table of tries and where they leave
// a fact, the due query, and the practice round's builder.
#include "progress/facts.h"

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/fixtures.h"

namespace facts = mm::facts;
using facts::State;

namespace {

facts::Key key(int a, int b) {
    return {"addition", {a, b, a + b}, 2};
}

struct Case {
    const char* what;
    std::vector<facts::Try> tries;  // day, right at the first try, ms
    State state;
    std::int64_t due;  // facts::NO_DAY: never due
    int rightDays;
};

constexpr std::int64_t NONE = facts::NO_DAY;
constexpr double FAST = 1200, SLOW = 3400;

TEST(FactSchedule, WhereEachRunOfTriesLeavesAFact) {
    const std::vector<Case> cases = {
        {"right once: new, never due", {{0, true, FAST}}, State::New, NONE, 1},
        {"right three times on one day: still one day", {{0, true, FAST}, {0, true, FAST}, {0, true, FAST}},
         State::New, NONE, 1},
        {"right on three days: known", {{0, true, FAST}, {2, true, FAST}, {5, true, FAST}}, State::Known, NONE, 3},
        {"exactly 3 s is in time", {{0, true, 3000}, {1, true, 3000}, {2, true, 3000}}, State::Known, NONE, 3},
        {"missed: due the same day", {{4, false, FAST}}, State::Learning, 4, 0},
        {"slow though right: learning", {{4, true, SLOW}}, State::Learning, 4, 0},
        {"missed, put right that day: tomorrow, no right day", {{4, false, FAST}, {4, true, FAST}},
         State::Learning, 5, 0},
        {"then right the next day: 3 days on", {{4, false, FAST}, {4, true, FAST}, {5, true, FAST}},
         State::Learning, 8, 1},
        {"then right 3 days on: 7 days on", {{4, false, FAST}, {4, true, FAST}, {5, true, FAST}, {8, true, FAST}},
         State::Learning, 15, 2},
        {"then right 7 days on: known",
         {{4, false, FAST}, {4, true, FAST}, {5, true, FAST}, {8, true, FAST}, {15, true, FAST}}, State::Known,
         NONE, 3},
        {"played late: the interval counts from the day it was answered",
         {{4, false, FAST}, {4, true, FAST}, {9, true, FAST}}, State::Learning, 12, 1},
        {"right days before the miss do not count", {{0, true, FAST}, {1, true, FAST}, {2, false, FAST}},
         State::Learning, 2, 0},
        {"missed again while learning: back to the same day",
         {{4, false, FAST}, {5, true, FAST}, {8, false, FAST}}, State::Learning, 8, 0},
        {"known, then missed: learning from the start",
         {{0, true, FAST}, {1, true, FAST}, {2, true, FAST}, {9, false, FAST}}, State::Learning, 9, 0},
        {"known, then slow: learning", {{0, true, FAST}, {1, true, FAST}, {2, true, FAST}, {9, true, SLOW}},
         State::Learning, 9, 0},
        {"a clock set back counts no day twice", {{6, false, FAST}, {3, true, FAST}}, State::Learning, 6, 0},
    };
    for (const Case& c : cases) {
        facts::Fact f{key(3, 4)};
        for (const facts::Try& t : c.tries) f = facts::applyTry(f, t);
        EXPECT_EQ(f.state, c.state) << c.what;
        EXPECT_EQ(f.dueDay, c.due) << c.what;
        EXPECT_EQ(f.rightDays, c.rightDays) << c.what;
        EXPECT_EQ(f.met, int(c.tries.size())) << c.what;
        int missed = 0;
        for (auto& t : c.tries) missed += !facts::isGood(t);
        EXPECT_EQ(f.missed, missed) << c.what;
    }
}

TEST(FactSchedule, DueOnADayIsEveryLearningFactFromItsDayOn) {
    facts::Fact a{key(1, 2)}, b{key(2, 3)}, c{key(3, 4)}, d{key(4, 5)};
    a = facts::applyTry(a, {3, false, FAST});                                    // due 3
    b = facts::applyTry(facts::applyTry(b, {1, false, FAST}), {1, true, FAST});  // due 2
    c = facts::applyTry(c, {0, true, FAST});                                     // new: never
    for (int day : {0, 1, 2}) d = facts::applyTry(d, {day, true, FAST});         // known: never
    const std::vector<facts::Fact> all = {a, b, c, d};
    EXPECT_TRUE(facts::dueOn(all, 1).empty());
    ASSERT_EQ(facts::dueOn(all, 2).size(), 1u);
    const auto on5 = facts::dueOn(all, 5);
    ASSERT_EQ(on5.size(), 2u);
    EXPECT_EQ(on5[0].key, b.key) << "the longest due first";
    EXPECT_EQ(on5[1].key, a.key);
}

TEST(FactSchedule, TheDayIsTheLocalCalendarDay) {
    const std::int64_t christmasEve = 1798156800 / 86400 - 1;  // 2026-12-24 as days since 1970
    {
        mmtest::ScopedEnv tz("TZ", "Europe/Berlin");
        tzset();
        // 2026-12-24 22:30 UTC is 23:30 in Berlin, still the 24th; 23:30 UTC is the 25th there.
        EXPECT_EQ(facts::dayNumber(1798151400), christmasEve);
        EXPECT_EQ(facts::dayNumber(1798155000), christmasEve + 1);
    }
    tzset();
}

// Runs of one fact in a round.
int longestRun(const std::vector<facts::Key>& round) {
    int best = 0, run = 0;
    for (size_t i = 0; i < round.size(); ++i) {
        run = i > 0 && round[i] == round[i - 1] ? run + 1 : 1;
        best = std::max(best, run);
    }
    return best;
}

facts::Fact dueFact(int a, int b, int day) {
    return facts::applyTry(facts::Fact{key(a, b)}, {day, false, FAST});
}

TEST(PracticeRound, TakesTheDueFactsFillsUpAndNeverThreeInARow) {
    std::mt19937 rng(7);
    facts::Draw draw = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    facts::Fact known{key(9, 9)};
    for (int day : {0, 1, 2}) known = facts::applyTry(known, {day, true, FAST});
    const facts::Fact waiting = facts::applyTry(dueFact(8, 8, 0), {0, true, FAST});  // due tomorrow
    const std::vector<facts::Fact> level = {known, waiting, facts::Fact{key(50, 1)}, facts::Fact{key(50, 2)},
                                            facts::Fact{key(50, 3)}};
    struct RoundCase {
        const char* what;
        int due, size;
        std::vector<facts::Fact> level;
        size_t length;
    };
    const std::vector<RoundCase> cases = {
        {"twelve due, ten taken", 12, 10, {}, 10},
        {"three due, filled from the level, the known fact last", 3, 10, level, 10},
        {"seven due: the level's facts not known fill up", 7, 10, level, 10},
        {"a pair mode's round: twenty exercises", 3, 20, level, 20},
        {"one due and nothing to fill with: two in a row at most", 1, 10, {}, 2},
        {"two due, nothing else: they alternate", 2, 10, {}, 10},
        {"nothing due, only the level", 0, 10, level, 10},
        {"nothing at all", 0, 10, {}, 0},
    };
    for (const RoundCase& c : cases) {
        std::vector<facts::Fact> due;
        for (int i = 0; i < c.due; ++i) due.push_back(dueFact(1 + i, 1, 20 - i));
        for (int seed = 0; seed < 30; ++seed) {
            rng.seed(unsigned(seed));
            const auto round = facts::buildRound(due, c.level, c.size, draw);
            ASSERT_EQ(round.size(), c.length) << c.what;
            EXPECT_LE(longestRun(round), 2) << c.what;
            std::map<facts::Key, int> times;
            for (auto& k : round) times[k]++;
            // Every due fact is in (the ten longest due when more are due).
            for (size_t i = 0; i < due.size() && c.length > 0; ++i)
                EXPECT_EQ(times.count(due[i].key), i + 10 >= due.size() ? 1u : 0u) << c.what << " " << i;
            // A known fact only when the facts not known run out.
            const bool knownNeeded = !c.level.empty() && c.due + 3 < c.size;
            EXPECT_EQ(times.count(known.key), knownNeeded ? 1u : 0u) << c.what;
            EXPECT_EQ(times.count(waiting.key), 0u) << c.what << ": a learning fact before its day";
        }
    }
    // Mixed: the first exercise is not always the same.
    std::vector<facts::Fact> due;
    for (int i = 0; i < 10; ++i) due.push_back(dueFact(1 + i, 1, 3));
    std::map<facts::Key, int> firsts;
    for (int seed = 0; seed < 40; ++seed) {
        rng.seed(unsigned(seed));
        firsts[facts::buildRound(due, {}, 10, draw).front()]++;
    }
    EXPECT_GT(firsts.size(), 4u);
}

}  // namespace
