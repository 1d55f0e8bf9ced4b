// What a parent sees after real play: two levels of addition played through the control
// mode with wrong drops along the way, then the report, in the game's process and from the
// binary; a level of counting with wrong taps, the same way; and two children's profiles
// played in turn, each keeping its own stars.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/scene_names.h"
#include "engine/store/record_store.h"
#include "game/profile.h"
#include "game/report.h"
#include "modes/drag_match/drag_match_scene.h"
#include "modes/level_completion.h"
#include "progress/facts.h"
#include "progress/history.h"
#include "support/test_app.h"
#include "tests/scenario/drag_match_player.h"
#include "tests/scenario/tap_player.h"
#include "tests/support/chromium.h"

using mmtest::DragMatchPlayer;
using mmtest::json;
using mmtest::TapPlayer;
using mmtest::TestApp;
namespace fs = std::filesystem;
namespace history = mm::history;

namespace {

const std::string CHOOSER = "scene_chooseLevel_addition";

// Fixes the wall clock of the history for one test (at the real time it started, so that the
// binary's report, on the real clock, sees the same week).
struct FixedClock {
    std::int64_t at = std::int64_t(std::time(nullptr));
    FixedClock() {
        history::setClock([t = at] { return t; });
    }
    ~FixedClock() { history::setClock({}); }
};

// What the test did, to hold the report against.
struct Played {
    struct Fact {
        int tries = 0, wrong = 0;
    };
    std::map<std::string, Fact> facts;
    // Per unit (in order), per card, the values dropped wrongly.
    std::vector<std::array<std::vector<int>, 2>> wrongDrops;
};

class Parents : public ::testing::Test {
  protected:
    FixedClock clock;

    static std::string factOf(const mm::dragMatch::Exercise& e) {
        return std::to_string(e.operands[0]) + " + " + std::to_string(e.operands[1]);
    }

    // Drops a tile that fits neither slot on the slot of the card (0 upper, 1 lower), going
    // up first and then sideways; returns the tile's value.
    static int dropWrong(TestApp& app, int card) {
        json s = app.state();
        auto slots = DragMatchPlayer::slots(s["tree"]);
        std::optional<json> target;
        std::set<int> answers;
        for (auto& n : slots) {
            answers.insert(n["fields"]["value"].get<int>());
            if (n["fields"]["belongTo"] == (card == 0 ? "G1" : "G2")) target = n;
        }
        std::optional<json> tile;
        for (auto& t : DragMatchPlayer::tiles(s["tree"]))
            if (!answers.count(t["fields"]["value"].get<int>())) tile = t;
        EXPECT_TRUE(target && tile);
        if (!target || !tile) return 0;
        auto from = mmtest::centreOf(*tile);
        auto to = mmtest::centreOf(*target);
        auto at = [](double x, double y) { return std::to_string(x) + " " + std::to_string(y); };
        app.cmd("touch began " + at(from.first, from.second));
        app.cmd("touch moved " + at(from.first, to.second));
        app.cmd("touch moved " + at(to.first, to.second));
        app.cmd("touch ended " + at(to.first, to.second));
        app.wait(100);
        return (*tile)["fields"]["value"].get<int>();
    }

    // Plays a level from its chooser tile to the chooser's return. `wrong` gives, per visit
    // (1 to 10), the cards to drop a wrong tile on first, once per entry.
    static void playLevel(TestApp& app, int level, const std::map<int, std::vector<int>>& wrong,
                          Played& played, int visits = 10) {
        DragMatchPlayer player{[&app](const std::string& c) { return app.cmd(c); }};
        app.rt().scenes().gotoScene(CHOOSER);
        ASSERT_TRUE(player.waitForScene(CHOOSER));
        ASSERT_TRUE(
            mmtest::tapWhere(app, [&](const json& n) { return n["fields"].value("levelNum", 0) == level; }))
            << "no open tile for level " << level;
        for (int visit = 1; visit <= visits; ++visit) {
            SCOPED_TRACE("level " + std::to_string(level) + ", visit " + std::to_string(visit));
            ASSERT_TRUE(player.waitForTray());
            auto* scene = dynamic_cast<mm::DragMatchScene*>(app.rt().scenes().current());
            ASSERT_TRUE(scene);
            std::array<std::vector<int>, 2> drops;
            if (auto w = wrong.find(visit); w != wrong.end())
                for (int card : w->second) {
                    int value = dropWrong(app, card);
                    drops[size_t(card)].push_back(value);
                    played.facts[factOf(scene->exercise(card))].wrong += 1;
                }
            for (int card = 0; card < 2; ++card) played.facts[factOf(scene->exercise(card))].tries += 1;
            ASSERT_TRUE(player.solvePair());
            played.wrongDrops.push_back(drops);
            if (visit < visits) {
                const std::string twin = mm::twinOf(scene->name());
                ASSERT_TRUE(player.press("nextButton"));
                ASSERT_TRUE(player.waitForScene(twin));
            }
        }
        if (visits == 10) {
            ASSERT_TRUE(player.waitForScene(CHOOSER, 12000));
        }
    }

    static std::string run(const std::string& args, int& status) {
        std::string cmd = "env SDL_VIDEODRIVER=no_such_driver SDL_AUDIODRIVER=dummy " +
                          std::string(MATHMEADOW_BINARY) + " " + args + " 2>&1";
        std::string out;
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return out;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        int st = pclose(p);
        status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        return out;
    }

    // The report's lines but its date.
    static std::vector<std::string> withoutDate(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);)
            if (l.rfind("as of ", 0) != 0) lines.push_back(l);
        return lines;
    }

    // Level 1: a wrong drop on the upper card in visit 1; two on the upper card and one on
    // the lower one in visit 3. Level 2: one on the lower card in visit 2, one each in visit 5.
    static void playTwoLevels(TestApp& app, Played& played) {
        playLevel(app, 1, {{1, {0}}, {3, {0, 0, 1}}}, played);
        if (::testing::Test::HasFatalFailure()) return;
        playLevel(app, 2, {{2, {1}}, {5, {0, 1}}}, played);
    }
};

TEST_F(Parents, TwoLevelsOfAdditionWithWrongDropsAreWhatTheReportSays) {
    TestApp app;
    Played played;
    // Time in the mode's scenes by the control mode's clock: from the chooser's arrival to
    // the menu's, the feedback, next buttons, fades and celebrations all included.
    DragMatchPlayer player{[&app](const std::string& c) { return app.cmd(c); }};
    app.rt().scenes().gotoScene(CHOOSER);
    ASSERT_TRUE(player.waitForScene(CHOOSER));
    const double enteredAt = app.state()["time"].get<double>();
    playTwoLevels(app, played);
    ASSERT_FALSE(HasFatalFailure());
    const double playedMs = app.rt().now();
    app.rt().scenes().gotoScene("scene_menu");
    ASSERT_TRUE(player.waitForScene("scene_menu"));
    const double inModeMs = app.state()["time"].get<double>() - enteredAt;

    // The history: one unit per pair, with the values dropped on each card.
    auto units = history::read(app.rt().store());
    ASSERT_EQ(units.size(), 20u);
    double ms = 0;
    for (size_t i = 0; i < units.size(); ++i) {
        SCOPED_TRACE("unit " + std::to_string(i + 1));
        EXPECT_EQ(units[i].mode, "addition");
        EXPECT_EQ(units[i].level, i < 10 ? 1 : 2);
        ASSERT_EQ(units[i].exercises.size(), 2u);
        EXPECT_EQ(units[i].exercises[0].wrong, played.wrongDrops[i][0]);
        EXPECT_EQ(units[i].exercises[1].wrong, played.wrongDrops[i][1]);
        EXPECT_EQ(units[i].finished, i == 9 || i == 19);
        EXPECT_EQ(units[i].date, clock.at);
        EXPECT_GT(units[i].ms, 0);
        ms += units[i].ms;
    }
    EXPECT_LT(ms, playedMs) << "time from each visit's show, within the game time of the run";

    engine::RecordStore store(app.dataDir());
    mm::Report r = mm::buildReport(store, clock.at);
    ASSERT_EQ(r.modes.size(), 1u);
    const mm::ModeReport& a = r.modes[0];
    EXPECT_EQ(a.mode, "addition");
    EXPECT_EQ(a.levelsOpen, 3);
    std::vector<int> stars(60, 0);
    stars[0] = stars[1] = 3;  // wrong drops cost a drag-and-match level no stars
    EXPECT_EQ(a.stars, stars);
    ASSERT_EQ(a.finishedLastWeek.size(), 2u);
    EXPECT_EQ(a.finishedLastWeek[0].level, 1);
    EXPECT_EQ(a.finishedLastWeek[1].level, 2);
    EXPECT_NEAR(a.msPlayed, inModeMs, 0.1 * inModeMs) << "time played, against the clock";
    EXPECT_GT(a.msPlayed, ms * 1.5) << "more than the visits' time to their answers";
    EXPECT_EQ(a.exercises, 40);
    EXPECT_EQ(a.lastPlayed, clock.at);

    // Exactly the facts dropped wrongly on, with their tries over both levels.
    std::map<std::string, std::pair<int, int>> expected, reported;
    for (auto& [text, f] : played.facts)
        if (f.wrong) expected[text] = {f.tries, f.wrong};
    for (auto& f : r.missed) reported[f.text] = {f.tries, f.wrong};
    EXPECT_EQ(reported, expected);
    EXPECT_FALSE(expected.empty());
    for (size_t i = 1; i < r.missed.size(); ++i) EXPECT_GE(r.missed[i - 1].missed, r.missed[i].missed);
    int missedFirst = 0;
    for (auto& drops : played.wrongDrops)
        for (auto& card : drops) missedFirst += !card.empty();
    EXPECT_EQ(a.missedFirstTry, missedFirst) << "exercises missed at the first try, not drops";

    const std::string plain = mm::plainReport(r);
    std::cout << plain;
    for (const std::string& line :
         {std::string("Addition"), std::string("  levels open: 3 of 60"),
          std::string("  stars: level 1: 3 stars, level 2: 3 stars"),
          std::string("  finished in the last 7 days: level 1 (3 stars), level 2 (3 stars)")}) {
        auto lines = withoutDate(plain);
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << " in\n" << plain;
    }
    for (auto& f : r.missed)
        EXPECT_NE(
            plain.find("  " + f.text + ": missed " + std::to_string(f.missed) + " of " +
                       std::to_string(f.tries) + (f.tries == 1 ? " time" : " times") + " at the first try"),
            std::string::npos)
            << plain;

    // The binary says the same.
    int status = -1;
    std::string out = run("--report --data-dir '" + app.dataDir().string() + "'", status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(withoutDate(out), withoutDate(plain));
}

// A tap mode through the same path: a level of counting from its chooser, with wrong numbers
// tapped before the right one in three visits (two in one of them). Each visit is one unit
// with the count shown and the wrong values in the order tapped, and the report's facts read
// "count N".
TEST_F(Parents, ALevelOfCountingWithWrongTapsIsWhatTheReportSays) {
    const std::string chooser = "scene_chooseLevel_count";
    const std::map<int, size_t> wrongTapsIn = {{2, 1}, {5, 2}, {8, 1}};  // visit: wrong taps
    TestApp app;
    TapPlayer player{[&app](const std::string& c) { return app.cmd(c); }};
    DragMatchPlayer buttons{[&app](const std::string& c) { return app.cmd(c); }};
    app.rt().scenes().gotoScene(chooser);
    ASSERT_TRUE(buttons.waitForScene(chooser));
    ASSERT_TRUE(mmtest::tapWhere(app, [](const json& n) { return n["fields"].value("levelNum", 0) == 1; }));
    ASSERT_TRUE(buttons.waitForScene("scene_count"));

    struct Visit {
        int count = 0;
        std::vector<int> wrong;
        double readyAt = 0, solvedAt = 0;  // game time: the scene seen shown, the right tap
    };
    std::vector<Visit> visits;
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE("visit " + std::to_string(n));
        Visit v;
        v.readyAt = app.rt().now();
        ASSERT_TRUE(player.waitForAnswers());
        const json tree = app.state()["tree"];
        v.count = int(TapPlayer::animals(tree).size());
        const auto w = wrongTapsIn.find(n);
        const size_t wrongTaps = w == wrongTapsIn.end() ? 0 : w->second;
        // Different wrong numbers, so that the order kept is the order tapped.
        for (auto& a : TapPlayer::answers(tree))
            if (a["fields"]["value"] != v.count && v.wrong.size() < wrongTaps)
                v.wrong.push_back(a["fields"]["value"].get<int>());
        ASSERT_EQ(v.wrong.size(), wrongTaps);
        for (int value : v.wrong) ASSERT_TRUE(player.tapValue(value));
        auto answer = player.tapValue(v.count);
        ASSERT_TRUE(answer);
        v.solvedAt = (*answer)["time"].get<double>();
        visits.push_back(v);
        if (n < 10) {
            const std::string twin = mm::twinOf(app.scene());
            ASSERT_TRUE(buttons.press("nextButton"));
            ASSERT_TRUE(buttons.waitForScene(twin));
        }
    }
    ASSERT_TRUE(buttons.waitForScene(chooser, 12000));
    const int stars = mm::starsFor(10 - int(wrongTapsIn.size()));
    ASSERT_GT(stars, 0);
    EXPECT_EQ(app.cmd("records")["records"]["zorblm_levels_count"]["starsOnLevel"][0], stars);

    auto units = history::read(app.rt().store());
    ASSERT_EQ(units.size(), visits.size());
    std::map<std::string, std::pair<int, int>> expected;  // fact: tries, wrong
    for (size_t i = 0; i < units.size(); ++i) {
        SCOPED_TRACE("unit " + std::to_string(i + 1));
        const Visit& v = visits[i];
        EXPECT_EQ(units[i].mode, "counting");
        EXPECT_EQ(units[i].level, 1);
        ASSERT_EQ(units[i].exercises.size(), 1u);
        EXPECT_EQ(units[i].exercises[0].shown, std::vector<int>{v.count});
        EXPECT_EQ(units[i].exercises[0].hidden, 0);
        EXPECT_EQ(units[i].exercises[0].wrong, v.wrong);
        EXPECT_EQ(units[i].finished, i == 9);
        EXPECT_EQ(units[i].stars, i == 9 ? stars : 0);
        EXPECT_EQ(units[i].date, clock.at);
        // From the visit's show "did" (kept in whole ms): the scene change was seen over
        // within one step of the player's wait.
        EXPECT_GE(units[i].ms, v.solvedAt - v.readyAt - 0.5);
        EXPECT_LE(units[i].ms, v.solvedAt - v.readyAt + DragMatchPlayer::STEP_MS + 0.5);
        auto& [tries, wrong] = expected["count " + std::to_string(v.count)];
        tries += 1;
        wrong += int(v.wrong.size());
    }
    // The facts as the play gave them: every count met; learning, those missed or slower
    // than 3 s at some visit (all on one day, so none is right on a day since).
    std::set<std::string> met, learning;
    for (size_t i = 0; i < units.size(); ++i) {
        const std::string text = "count " + std::to_string(visits[i].count);
        met.insert(text);
        if (!visits[i].wrong.empty() || units[i].ms > mm::facts::GOOD_MS) learning.insert(text);
    }
    std::erase_if(expected, [](const auto& fact) { return fact.second.second == 0; });
    ASSERT_FALSE(expected.empty());

    engine::RecordStore store(app.dataDir());
    mm::Report r = mm::buildReport(store, clock.at);
    ASSERT_EQ(r.modes.size(), 1u) << "counting only";
    const mm::ModeReport& c = r.modes[0];
    EXPECT_EQ(c.mode, "counting");
    EXPECT_EQ(c.levelsOpen, 2);
    std::vector<int> levelStars(size_t(c.totalLevels), 0);
    levelStars[0] = stars;
    EXPECT_EQ(c.stars, levelStars);
    ASSERT_EQ(c.finishedLastWeek.size(), 1u);
    EXPECT_EQ(c.finishedLastWeek[0].level, 1);
    EXPECT_EQ(c.finishedLastWeek[0].stars, stars);
    EXPECT_EQ(c.factsMet, int(met.size()));
    EXPECT_EQ(c.factsKnown, 0) << "one day of play knows nothing yet";
    std::set<std::string> reportedLearning;
    for (auto& l : c.learning) {
        reportedLearning.insert(l.text);
        EXPECT_EQ(l.rightDays, 0) << l.text;
    }
    EXPECT_EQ(reportedLearning, learning);

    // The plain report lists that level with its stars, and exactly the counts missed.
    const std::string plain = mm::plainReport(r);
    std::cout << plain;
    const std::string starsText = std::to_string(stars) + (stars == 1 ? " star" : " stars");
    auto lines = withoutDate(plain);
    for (const std::string& line :
         {std::string("Counting"), "  levels open: 2 of " + std::to_string(c.totalLevels),
          "  stars: level 1: " + starsText, "  finished in the last 7 days: level 1 (" + starsText + ")"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << " in\n" << plain;
    std::set<std::string> expectedFacts, reportedFacts;
    // Each visit is one exercise, so each with a wrong tap is missed once; the numbers chosen
    // are the ones tapped.
    std::map<std::string, std::vector<int>> chosen;
    for (auto& v : visits)
        for (int w : v.wrong) {
            auto& c = chosen["count " + std::to_string(v.count)];
            if (std::find(c.begin(), c.end(), w) == c.end()) c.push_back(w);
        }
    for (auto& f : r.missed) reportedFacts.insert(f.text);
    for (auto& [text, f] : expected) expectedFacts.insert(text);
    EXPECT_EQ(reportedFacts, expectedFacts);
    for (auto& f : r.missed) {
        std::vector<int> got = f.chosen, want = chosen[f.text];
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << f.text;
        EXPECT_NE(plain.find("  " + f.text + ": missed "), std::string::npos) << plain;
    }
    auto facts =
        std::find(lines.begin(), lines.end(), "Facts to practise (most often missed at the first try):");
    ASSERT_NE(facts, lines.end()) << plain;
    EXPECT_EQ(size_t(std::find(facts, lines.end(), "") - facts - 1), expected.size()) << plain;

    int status = -1;
    std::string out = run("--report --data-dir '" + app.dataDir().string() + "'", status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(withoutDate(out), withoutDate(plain));
}

// Only a drop counts: a tile held over a slot of another value on its way elsewhere, or
// taken back to the tray from there, is no wrong answer.
TEST_F(Parents, OnlyADropOnAnotherSlotIsAWrongAnswer) {
    TestApp app;
    DragMatchPlayer player{[&app](const std::string& c) { return app.cmd(c); }};
    app.rt().scenes().gotoScene(CHOOSER);
    ASSERT_TRUE(player.waitForScene(CHOOSER));
    ASSERT_TRUE(mmtest::tapWhere(app, [](const json& n) { return n["fields"].value("levelNum", 0) == 1; }));
    ASSERT_TRUE(player.waitForTray());
    json s = app.state();
    auto upper = DragMatchPlayer::slotOf(s["tree"], "G1"), lower = DragMatchPlayer::slotOf(s["tree"], "G2");
    ASSERT_TRUE(upper && lower);
    const int upperValue = (*upper)["fields"]["value"], lowerValue = (*lower)["fields"]["value"];
    ASSERT_NE(upperValue, lowerValue) << "this seed's first pair has two answers";
    auto tileOf = [&](int value) {
        for (auto& t : DragMatchPlayer::tiles(app.state()["tree"]))
            if (t["fields"]["value"] == value) return mmtest::centreOf(t);
        ADD_FAILURE() << "no tile " << value;
        return std::pair<double, double>{0, 0};
    };
    auto at = [](std::pair<double, double> p) {
        return std::to_string(p.first) + " " + std::to_string(p.second);
    };
    const auto upperAt = mmtest::centreOf(*upper), lowerAt = mmtest::centreOf(*lower);

    // The upper card's answer over the lower slot and back home.
    const auto home = tileOf(upperValue);
    app.cmd("touch began " + at(home));
    app.cmd("touch moved " + at(lowerAt));
    app.cmd("touch moved " + at(home));
    app.cmd("touch ended " + at(home));
    // Then over the lower slot again, held there, and on up to its own slot.
    app.cmd("touch began " + at(home));
    app.cmd("touch moved " + at(lowerAt));
    app.wait(200);
    app.cmd("touch moved " + at(upperAt));
    app.cmd("touch ended " + at(upperAt));
    ASSERT_FALSE(DragMatchPlayer::slotOf(app.state()["tree"], "G1")) << "the upper slot is filled";
    ASSERT_TRUE(player.solveSlot("G2"));

    auto units = history::read(app.rt().store());
    ASSERT_EQ(units.size(), 1u);
    EXPECT_TRUE(units[0].exercises[0].wrong.empty());
    EXPECT_TRUE(units[0].exercises[1].wrong.empty());
}

TEST_F(Parents, ThePageOfThoseTwoLevelsInABrowser) {
    const std::string browser = mmtest::Chromium::find();
    if (browser.empty()) GTEST_SKIP() << "chromium is not installed (scripts/test installs it)";
    TestApp app;
    Played played;
    playTwoLevels(app, played);
    ASSERT_FALSE(HasFatalFailure());
    engine::RecordStore store(app.dataDir());
    mm::Report r = mm::buildReport(store, clock.at);
    ASSERT_FALSE(r.missed.empty());

    // Written by the binary, loaded by the browser; a picture of it, report_scenario.png,
    // is left beside the tests.
    const fs::path page = app.dataDir() / "report.html";
    int status = -1;
    std::string out =
        run("--report --html '" + page.string() + "' --data-dir '" + app.dataDir().string() + "'", status);
    ASSERT_EQ(status, 0) << out;
    mmtest::Chromium chromium(browser);
    std::string dom = chromium.dumpDom(page, status);
    ASSERT_EQ(status, 0);
    EXPECT_NE(dom.find("<h2>Addition</h2>"), std::string::npos) << dom;
    EXPECT_EQ(dom.find("<h2>Counting</h2>"), std::string::npos) << "a mode not played is not shown";
    EXPECT_NE(dom.find("<dd class=\"open\">3 of 60</dd>"), std::string::npos);
    EXPECT_NE(dom.find("<dd class=\"stars\">level 1: 3 stars, level 2: 3 stars</dd>"), std::string::npos);
    EXPECT_NE(dom.find("<title>level 1: 3 stars</title>"), std::string::npos);
    EXPECT_NE(dom.find("<title>level 2: 3 stars</title>"), std::string::npos);
    EXPECT_NE(dom.find("<title>level 3: 0 stars</title>"), std::string::npos);
    EXPECT_NE(dom.find("<title>level 4: 0 stars (locked)</title>"), std::string::npos);
    // The facts played wrongly, and those only, in the report's order.
    std::string items;
    for (auto& [text, f] : played.facts)
        EXPECT_EQ(dom.find("<li>" + text + ":") != std::string::npos, f.wrong > 0) << text;
    size_t at = dom.find("<ol class=\"facts\">");
    ASSERT_NE(at, std::string::npos);
    for (auto& f : r.missed) {
        items = "<li>" + f.text + ": missed " + std::to_string(f.missed) + " of " + std::to_string(f.tries);
        const size_t next = dom.find(items, at);
        EXPECT_NE(next, std::string::npos) << items << " in its place in\n" << dom.substr(at);
        if (next != std::string::npos) at = next;
    }
    EXPECT_EQ(chromium.screenshot(page, fs::current_path() / "report_scenario.png"), 0);
}

// Children's names in three scripts, each with stars of their own; the same name in
// capitals and with a combining diaeresis is the same child.
TEST_F(Parents, ProfilesOfAnyScriptPlayedInTurnKeepTheirOwnStars) {
    const std::string zoe = "Zo\xc3\xab", li = "\xe6\x9d\x8e\xe9\x9b\xb7",
                      ana = "\xd0\x90\xd0\xbd\xd0\xb0";  // Zoë, 李雷, Ана
    const std::string zoeCapitalsCombining = "ZOE\xcc\x88";
    mmtest::TempDir data;
    auto as = [&](const std::string& name) {
        mmtest::TestOptions o;
        o.dataDir = data.path();
        o.profile = name;
        return o;
    };
    auto stored = [](TestApp& app) { return app.cmd("records")["records"]["zorblm_levels_addition"]; };
    // The chooser's earned stars: the ones drawn whole, not faint.
    auto starsShown = [](TestApp& app) {
        size_t n = 0;
        for (auto& star : mmtest::nodesWithFile(app.state()["tree"], "images/staryellow.png"))
            n += star.value("alpha", 0.0) == 1.0;
        return n;
    };
    Played played;
    {
        TestApp ann(as(zoe));
        playLevel(ann, 1, {{2, {0}}}, played);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(stored(ann)["starsOnLevel"][0], 3);
    }
    {
        TestApp ben(as(li));
        DragMatchPlayer player{[&ben](const std::string& c) { return ben.cmd(c); }};
        ben.rt().scenes().gotoScene(CHOOSER);
        ASSERT_TRUE(player.waitForScene(CHOOSER));
        json mine = stored(ben);
        EXPECT_EQ(mine["starsOnLevel"][0], 0) << "Li Lei starts afresh";
        EXPECT_EQ(mine["locked"][1], true);
        EXPECT_EQ(starsShown(ben), 0u);
        // Three pairs of level 1, then off to the menu: no stars yet.
        playLevel(ben, 1, {}, played, 3);
        ASSERT_FALSE(HasFatalFailure());
    }
    {
        TestApp ana_(as(ana));
        DragMatchPlayer player{[&ana_](const std::string& c) { return ana_.cmd(c); }};
        ana_.rt().scenes().gotoScene(CHOOSER);
        ASSERT_TRUE(player.waitForScene(CHOOSER));
        EXPECT_EQ(stored(ana_)["starsOnLevel"][0], 0) << "Ana starts afresh";
        EXPECT_EQ(starsShown(ana_), 0u);
    }
    {
        TestApp ann(as(zoeCapitalsCombining));
        DragMatchPlayer player{[&ann](const std::string& c) { return ann.cmd(c); }};
        ann.rt().scenes().gotoScene(CHOOSER);
        ASSERT_TRUE(player.waitForScene(CHOOSER));
        json mine = stored(ann);
        EXPECT_EQ(mine["starsOnLevel"][0], 3) << "Zoe's stars are where she left them";
        EXPECT_EQ(mine["locked"][1], false);
        EXPECT_EQ(starsShown(ann), 3u) << "level 1's three stars on the chooser";
    }
    // Each in a folder of its own; the data directory itself holds no one's records.
    for (const std::string& name : {zoe, li}) {
        EXPECT_TRUE(fs::exists(mm::recordDir(data.path(), name) / "zorblm_levels_addition.json")) << name;
        EXPECT_TRUE(fs::exists(mm::recordDir(data.path(), name) / "mathmeadow_history.sqlite")) << name;
    }
    EXPECT_EQ(mm::profileNames(data.path()), (std::vector<std::string>{zoe, ana, li}))
        << "three children, each by the name first typed";
    EXPECT_FALSE(fs::exists(data.path() / "zorblm_levels_addition.json"));
    EXPECT_FALSE(fs::exists(data.path() / "mathmeadow_history.sqlite"));

    int status = -1;
    const std::string dir = " --data-dir '" + data.path().string() + "'";
    std::string annReport = run("--report --profile '" + zoe + "'" + dir, status);
    EXPECT_EQ(status, 0) << annReport;
    EXPECT_NE(annReport.find("Math Meadow: what " + zoe + " practised"), std::string::npos) << annReport;
    EXPECT_NE(annReport.find("  stars: level 1: 3 stars\n"), std::string::npos) << annReport;
    EXPECT_NE(annReport.find("  finished in the last 7 days: level 1 (3 stars)\n"), std::string::npos);
    std::string benReport = run("--report --profile '" + li + "'" + dir, status);
    EXPECT_EQ(status, 0) << benReport;
    EXPECT_NE(benReport.find("  levels open: 1 of 60\n"), std::string::npos) << benReport;
    EXPECT_NE(benReport.find("  stars: none yet\n"), std::string::npos) << benReport;
    EXPECT_NE(benReport.find("  finished in the last 7 days: none\n"), std::string::npos) << benReport;
    EXPECT_NE(benReport.find("none: no wrong answers so far"), std::string::npos)
        << "Zoe's wrong drop is hers";
}

}  // namespace
