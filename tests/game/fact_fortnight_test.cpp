// A scripted child over a simulated fortnight, through the history's fact model, the
// schedule and the practice round's builder: it misses a chosen set of counts in a level on
// the first day, then answers them right; on day 9 it plays the other counts of the level
// again and misses one it knew by then. The schedule, the states and the report are checked against the
// script's own count. Every answer takes 1.5 s.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/store/record_store.h"
#include "game/report.h"
#include "progress/facts.h"
#include "progress/history.h"
#include "support/fixtures.h"

namespace facts = mm::facts;
namespace history = mm::history;

namespace {

constexpr std::int64_t DAY0 = 1798113600;  // 2026-12-24T12:00:00Z
constexpr int LEVEL = 3;
constexpr int DAYS = 14;

facts::Key countKey(int n) {
    return {"counting", {n}, 0};
}

struct Child {
    history::Store& store;
    std::int64_t date = 0;
    void answer(int n, bool right) {
        history::Unit u;
        u.mode = "counting";
        u.level = LEVEL;
        u.exercises = {{{n}, 0, right ? std::vector<int>{} : std::vector<int>{n + 1}}};
        u.ms = 1500;
        u.date = date;
        date += 20;
        ASSERT_TRUE(store.append(u));
    }
};

TEST(FactFortnight, MissedFactsComeBackOnTheirDaysUntilKnownAndTheReportCountsThem) {
    struct TzBack {
        ~TzBack() { tzset(); }
    } tzBack;
    mmtest::ScopedEnv tz("TZ", "UTC");
    tzset();
    mmtest::TempDir tmp;
    const std::vector<int> levelCounts = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const std::set<int> hard = {4, 7, 9, 12, 15};
    constexpr int AGAIN = 2, AGAIN_DAY = 9;  // a count met on day 0, missed on day 9
    // The script's own schedule: a miss on day d is back on d, then d + 1, d + 4, d + 11.
    std::map<int, std::set<int>> scheduled;
    for (int n : hard) scheduled[n] = {0, 1, 4, 11};
    scheduled[AGAIN] = {AGAIN_DAY, AGAIN_DAY + 1, AGAIN_DAY + 4};

    std::mt19937 rng(3);
    facts::Draw draw = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    history::Store store(tmp.path(), {});
    ASSERT_TRUE(store.isOpen());
    Child child{store};
    std::map<int, std::set<int>> cameBack;             // count -> days it was due and in the round
    std::map<int, std::set<int>> rightDays;            // the script's own count of right days
    std::map<int, int> lastMiss;                       // count -> day of its last miss
    std::set<int> knownBefore;                         // known at the start of the day

    auto tally = [&](int n, bool right, int day) {
        if (!right) {
            lastMiss[n] = day;
            rightDays[n].clear();
        } else if (!lastMiss.count(n) || lastMiss[n] < day) {
            rightDays[n].insert(day);
        }
    };
    for (int day = 0; day < DAYS; ++day) {
        child.date = DAY0 + std::int64_t(day) * 86400;
        history::setClock([&child] { return child.date; });
        const std::int64_t today = history::today();
        ASSERT_EQ(today, facts::dayNumber(DAY0) + day);
        if (day == 0 || day == AGAIN_DAY)
            for (int n : levelCounts) {
                // Day 9 plays only the counts right on the first day, so the hard ones keep to
                // their schedule.
                if (day == AGAIN_DAY && hard.count(n)) continue;
                const bool right = day == 0 ? !hard.count(n) : n != AGAIN;
                child.answer(n, right);
                tally(n, right, day);
            }
        // The practice round of the day, from the facts as the history holds them.
        const std::vector<facts::Fact> all = store.facts("counting");
        const std::vector<facts::Fact> due = facts::dueOn(all, today);
        if (day == AGAIN_DAY) {
            EXPECT_TRUE(knownBefore.count(AGAIN)) << "known before it is missed again";
        }
        for (const facts::Fact& f : due) {
            if (day == AGAIN_DAY && f.key == countKey(AGAIN)) continue;
            EXPECT_FALSE(knownBefore.count(f.key.shown[0])) << "count " << f.key.shown[0] << " known, yet due";
        }
        std::vector<facts::Fact> level;
        for (int n : levelCounts) {
            auto it = std::find_if(all.begin(), all.end(), [n](const facts::Fact& f) { return f.key == countKey(n); });
            level.push_back(it != all.end() ? *it : facts::Fact{countKey(n)});
        }
        const std::vector<facts::Key> round = facts::buildRound(due, level, facts::ROUND_UNITS, draw);
        ASSERT_EQ(round.size(), size_t(facts::ROUND_UNITS));
        for (const facts::Fact& f : due)
            if (std::count(round.begin(), round.end(), f.key) > 0) cameBack[f.key.shown[0]].insert(day);
        for (const facts::Key& k : round) {
            child.answer(k.shown[0], true);
            tally(k.shown[0], true, day);
        }
        knownBefore.clear();
        for (const facts::Fact& f : store.facts("counting"))
            if (f.state == facts::State::Known) knownBefore.insert(f.key.shown[0]);
        // Every hard count is known from the day of its third right day on, not before.
        for (int n : hard) EXPECT_EQ(knownBefore.count(n) == 1, day >= 11) << "count " << n << " on day " << day;
    }
    history::setClock({});

    int onTime = 0, total = 0;
    for (auto& [n, days] : scheduled)
        for (int d : days) {
            ++total;
            onTime += cameBack[n].count(d) > 0;
        }
    EXPECT_GE(onTime * 10, total * 9) << onTime << " of " << total << " on their day";
    for (auto& [n, days] : cameBack)
        for (int d : days)
            EXPECT_TRUE(scheduled[n].count(d)) << "count " << n << " came back on day " << d << ", not scheduled";

    // The script's own figures against the report's.
    int known = 0;
    std::map<std::string, int> learning;
    for (int n : levelCounts) {
        if (rightDays[n].size() >= size_t(facts::RIGHT_DAYS))
            ++known;
        else if (lastMiss.count(n))
            learning["count " + std::to_string(n)] = int(rightDays[n].size());
    }
    EXPECT_EQ(learning, (std::map<std::string, int>{{"count 2", 2}})) << "missed on day 9, right on 10 and 13";
    engine::RecordStore records(tmp.path());
    const mm::Report report = mm::buildReport(records, child.date);
    ASSERT_FALSE(report.historyUnreadable) << report.historyCause;
    ASSERT_EQ(report.modes.size(), 1u);
    const mm::ModeReport& m = report.modes[0];
    EXPECT_EQ(m.factsMet, int(levelCounts.size()));
    EXPECT_EQ(m.factsKnown, known);
    std::map<std::string, int> reported;
    for (auto& l : m.learning) reported[l.text] = l.rightDays;
    EXPECT_EQ(reported, learning);
    EXPECT_NE(mm::plainReport(report).find("count 2 (right on 2 days)"), std::string::npos);
    EXPECT_NE(mm::htmlReport(report).find(std::to_string(known) + " of 16 facts met are known"), std::string::npos);
}

}  // namespace
