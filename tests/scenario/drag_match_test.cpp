// The drag-and-match modes played as a child plays them, headless and seeded, through the
// control mode: each mode from its chooser's level tile through ten visits of the two twin
// scenes to the stars; multiplication's table across the visits and back at 1 after the
// chooser; and, on addition, the ways a visit can go astray (a wrong drop, leaving during
// a follow-up, the last pair).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "app/constants.h"
#include "app/my_score.h"
#include "app/scene_names.h"
#include "modes/addition/addition.h"
#include "modes/division/division.h"
#include "modes/missing_number/missing_number.h"
#include "modes/multiplication/multiplication.h"
#include "modes/subtraction/subtraction.h"
#include "progress/level_manager.h"
#include "support/test_app.h"
#include "tests/scenario/drag_match_player.h"

using mmtest::DragMatchPlayer;
using mmtest::json;
using mmtest::TestApp;

namespace {

// One mode's names, a headless app and a player that drives it. It is no gtest fixture itself, so
// each test class inherits it beside its own gtest base. The ASSERT macros in its helpers return
// only from the helper: the calling test runs on, already marked as failed.
class Scenario {
  protected:
    // The mode must be one that modeByMode knows, because its result is dereferenced at once.
    explicit Scenario(const std::string& mode) : names(*mm::modeByMode(mode)) {}
    const mm::ModeInfo& names;
    TestApp app;
    // The player sends its commands to this same app, so a test can mix player calls and direct
    // app calls and both see one state. The lambda reaches the app through the fixture, which must
    // stay where it was built.
    DragMatchPlayer player{[this](const std::string& c) { return app.cmd(c); }};

    // Returns once the chooser is shown and no scene change is running, so a tile can be tapped
    // straight after.
    void goToChooser() {
        app.rt().scenes().gotoScene(names.chooser);
        ASSERT_TRUE(player.waitForScene(names.chooser));
    }
    // Taps the chooser's grid tile of the level.
    void tapLevelTile(int level) {
        // Nodes without a levelNum read as 0, so they match no level from 1 up.
        ASSERT_TRUE(
            mmtest::tapWhere(app, [&](const json& n) { return n["fields"].value("levelNum", 0) == level; }))
            << "no tile for level " << level;
    }
    // Ends with the tray at rest. Tile places read from the state after this are their homes, not
    // points on the way in.
    void enterLevelOne() {
        goToChooser();
        tapLevelTile(1);
        ASSERT_TRUE(player.waitForScene(names.play));
        ASSERT_TRUE(player.waitForTray());
    }
    json counts() { return app.state()["counts"]; }
    int earnedHearts(const json& tree) {
        // The earned row is the one whose hearts show "images/heart2.png".
        return int(mmtest::findNodes(tree, [](const json& n) {
                       // Only visible buttons count, so a heart that is in the tree but hidden is
                       // not taken as earned.
                       return n.value("file", "") == "images/heart2.png" && n.value("visible", false) &&
                              n["type"] == "button";
                   }).size());
    }
    size_t countFile(const json& tree, const std::string& file) {
        return mmtest::nodesWithFile(tree, file).size();
    }
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: any picture of the happy folder counts, whichever one was chosen.
    static bool isHappySmiley(const json& n) {
        return n["type"] == "image" && n.value("file", "").rfind("images/smilies/happy/", 0) == 0;
    }
    // The key of this mode's entry in the answer to the "records" command.
    std::string record() const { return "zorblm_levels_" + names.word; }
    // The second operand of the card whose slot carries the tag (the multiplier, in
    // multiplication).
    static int secondOperand(const json& tree, const std::string& tag) {
        // Stays -1 when no card carries the tag or the card has no child with id 3, so a
        // comparison with a real operand then fails.
        int value = -1;
        // findNodes serves only to walk the tree here: the callback keeps its find in `value` and
        // returns false, so no nodes are collected.
        mmtest::findNodes(tree, [&](const json& n) {
            if (!n.contains("children")) return false;
            bool card = false;
            // Two passes over the children, because the operand may stand before the slot that
            // marks the card.
            for (auto& c : n["children"]) card = card || c["fields"].value("belongTo", "") == tag;
            for (auto& c : n["children"])
                if (card && c["fields"].value("id", 0) == 3) value = c["fields"]["value"];
            return false;
        });
        return value;
    }
    // Both cards are read from one dump, so the pair belongs to a single moment.
    std::pair<int, int> multipliers() {
        json tree = app.state()["tree"];
        return {secondOperand(tree, mm::GROUP_EXO_1), secondOperand(tree, mm::GROUP_EXO_2)};
    }
};

class AdditionScenario : public Scenario, public ::testing::Test {
  protected:
    AdditionScenario() : Scenario(mm::ADDITION) {}
};

class DragMatchScenario : public ::testing::TestWithParam<std::string>, public Scenario {
  protected:
    // GetParam can be used this early because gtest sets the parameter before it constructs the
    // fixture.
    DragMatchScenario() : Scenario(GetParam()) {}
};

TEST_P(DragMatchScenario, LevelOneFromTheChooserToItsStars) {
    const std::string CHOOSER = names.chooser, PLAY = names.play, TWIN = names.twin;
    goToChooser();
    // Taken while the chooser stands, before any visit, to be compared at the end with the counts
    // of the chooser that follows the ten visits.
    json before = counts();
    tapLevelTile(1);
    ASSERT_TRUE(player.waitForScene(PLAY));

    std::vector<std::string> visited;
    double finishedAt = 0;
    for (int visit = 1; visit <= 10; ++visit) {
        SCOPED_TRACE("visit " + std::to_string(visit));
        // Needed on each visit: before the tiles rest, the dump would give places from which a
        // drag could miss.
        ASSERT_TRUE(player.waitForTray());
        json s = app.state();
        visited.push_back(s["scene"]);
        EXPECT_EQ(s["score"]["levelCurrentHeart"], visit - 1);
        EXPECT_EQ(earnedHearts(s["tree"]), visit - 1) << "a new visit's bar shows the hearts so far";
        // Visit 5 gives 2 * 4 % 10 + 1 = 9, the pair 9 and 10; visit 6 gives 10 % 10 + 1 = 1, so
        // the table begins again at 1 and 2.
        if (names.mode == mm::MULTIPLICATION) {
            // The table goes on across the twins, two multipliers a visit, from 10 back to 1.
            int first = 2 * (visit - 1) % 10 + 1;
            EXPECT_EQ(multipliers(), (std::pair{first, first + 1}));
        }
        // The slots are solved singly rather than with solvePair, because the time at which the
        // second one was filled is needed below.
        ASSERT_TRUE(player.solveSlot("G2"));
        auto last = player.solveSlot("G1");
        ASSERT_TRUE(last);
        if (visit < 10) {
            s = app.state();
            EXPECT_EQ(s["score"]["levelCurrentHeart"], visit);
            EXPECT_EQ(s["score"]["levelCurrentScore"], visit);
            EXPECT_EQ(earnedHearts(s["tree"]), visit);
            // Odd visits leave by one button and even visits by the other, so both are shown to
            // lead on. Odd visits are in the play scene, hence the twin comes next.
            ASSERT_TRUE(player.press(visit % 2 ? "nextButton" : "smileyButton"));
            ASSERT_TRUE(player.waitForScene(visit % 2 ? TWIN : PLAY));
        } else {
            // The frame in which the last slot was filled, not the present time: solveSlot sends a
            // further touch after it. The return to the chooser is measured from here.
            finishedAt = *last;
        }
    }
    std::vector<std::string> expected;
    // Here i starts at 0, so visit 1 is the play scene and visit 10, with i = 9, is the twin.
    for (int i = 0; i < 10; ++i) expected.push_back(i % 2 ? TWIN : PLAY);
    EXPECT_EQ(visited, expected) << "the play scene and its twin alternate";

    // Every visit prints the four homes of its tray.
    std::vector<std::string> homes;
    for (auto& line : app.logLines())
        if (line.rfind("x = ", 0) == 0) homes.push_back(line);
    // Ten visits of four tiles each.
    ASSERT_EQ(homes.size(), 40u);
    EXPECT_EQ(std::vector<std::string>(homes.begin(), homes.begin() + 4),
              (std::vector<std::string>{"x = 137, y = 868", "x = 387, y = 868", "x = 637, y = 868",
                                        "x = 887, y = 868"}));

    // The finishing match: stars stored, next level open, the score back to 0 while the
    // bar keeps its ten hearts, a smiley growing from a tenth and balloons rising.
    json s = app.state();
    EXPECT_EQ(s["score"]["levelCurrentHeart"], 0);
    EXPECT_EQ(s["score"]["levelCurrentScore"], 0);
    EXPECT_EQ(earnedHearts(s["tree"]), 10);
    EXPECT_TRUE(app.logged("levelNum\t2"));
    auto smileys = mmtest::findNodes(s["tree"], isHappySmiley);
    ASSERT_EQ(smileys.size(), 1u);
    // This works only because no wait stands between the last match and this dump: the growth has
    // barely begun.
    EXPECT_LT(smileys[0]["xScale"].get<double>(), 0.2);
    json records = app.cmd("records")["records"][record()];
    // The record's arrays start at 0, so index 0 is level 1. Level 2 is now open and level 3 still
    // locked.
    EXPECT_EQ(records["starsOnLevel"][0], 3);
    EXPECT_EQ(records["locked"][1], false);
    EXPECT_EQ(records["locked"][2], true);

    app.wait(2000);
    s = app.state();
    smileys = mmtest::findNodes(s["tree"], isHappySmiley);
    ASSERT_EQ(smileys.size(), 1u);
    EXPECT_NEAR(smileys[0]["xScale"].get<double>(), 1.0, 0.05);
    auto balloons = mmtest::findNodes(
        s["tree"], [](const json& n) { return n.value("file", "").rfind("images/balloons/", 0) == 0; });
    EXPECT_GE(balloons.size(), 4u);
    EXPECT_TRUE(mmtest::nodesWithFile(s["tree"], "images/correct2.png").empty())
        << "the last pair gets no correct image";
    EXPECT_FALSE(DragMatchPlayer::named(s["tree"], "nextButton")) << "nor next buttons";

    // The chooser follows 10000 ms after the finishing match, after the click.
    app.wait(finishedAt + 10000 - app.rt().now() - 50);
    // The wait above ends 50 ms before the change is due. With a match at 60000 and the clock at
    // 62300 it lasts 7650 ms, up to 69950; the 100 ms below then cross 70000.
    EXPECT_EQ(app.scene(), visited.back());
    EXPECT_FALSE(app.rt().scenes().transitioning());
    EXPECT_TRUE(mmtest::findNodes(app.state()["tree"], isHappySmiley).empty()) << "faded and removed";
    // Drops the sounds of the visits, so that a click found below must come from the next 100 ms.
    app.clearCollected();
    app.wait(100);
    EXPECT_TRUE(app.rt().scenes().transitioning());
    bool clicked = false;
    for (auto& snd : app.sounds()) clicked = clicked || snd["file"] == "audio/clickbutton.mp3";
    EXPECT_TRUE(clicked);
    ASSERT_TRUE(player.waitForScene(CHOOSER));

    // Nothing of the ten visits is left behind; the chooser itself now shows level 2 open,
    // its number and three stars in place of its lock.
    json expectedCounts = before;
    // One number and three stars come and one lock goes: 1 + 3 - 1 = 3 more objects. The other
    // counts must be exactly as before.
    expectedCounts["objects"] = before["objects"].get<int>() + 3;
    EXPECT_EQ(counts(), expectedCounts);
}

INSTANTIATE_TEST_SUITE_P(FiveModes, DragMatchScenario,
                         ::testing::Values(mm::ADDITION, mm::SUBTRACTION, mm::MULTIPLICATION, mm::DIVISION,
                                           mm::MISSING_NUMBER),
                         mmtest::modeTestName<::testing::TestParamInfo<std::string>>);

class MultiplicationScenario : public Scenario, public ::testing::Test {
  protected:
    MultiplicationScenario() : Scenario(mm::MULTIPLICATION) {}
};

TEST_F(MultiplicationScenario, TheTableStartsAgainAtOneEachTimeTheChooserIsBuilt) {
    struct Case {
        const char* how;
        bool backButton;
    } cases[] = {{"back button", true}, {"back key", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        enterLevelOne();
        EXPECT_EQ(multipliers(), (std::pair{1, 2}));
        ASSERT_TRUE(player.solvePair());
        ASSERT_TRUE(player.press("nextButton"));
        ASSERT_TRUE(player.waitForScene(names.twin));
        ASSERT_TRUE(player.waitForTray());
        EXPECT_EQ(multipliers(), (std::pair{3, 4})) << "the twin goes on";
        // The next multiplier to be used: two visits have taken 1 to 4.
        EXPECT_EQ(mm::multiplicator, 5);
        if (c.backButton) {
            mmtest::tapBackButton(app);
        } else {
            app.key("back", "up");
        }
        ASSERT_TRUE(player.waitForScene(names.chooser));
        // Already back at 1 while the chooser shows, before a level is tapped.
        EXPECT_EQ(mm::multiplicator, 1);
        tapLevelTile(1);
        ASSERT_TRUE(player.waitForScene(names.play));
        ASSERT_TRUE(player.waitForTray());
        EXPECT_EQ(multipliers(), (std::pair{1, 2}));
        // Each round ends at the chooser, so the next one starts from the same place.
        app.key("back", "up");
        ASSERT_TRUE(player.waitForScene(names.chooser));
    }
}

TEST_F(AdditionScenario, AWrongDropGoesHomeAndEarnsNothing) {
    enterLevelOne();
    json s = app.state();
    auto slots = DragMatchPlayer::slots(s["tree"]);
    ASSERT_EQ(slots.size(), 2u);
    std::map<std::string, int> slotValue;
    for (auto& n : slots) slotValue[n["fields"]["belongTo"]] = n["fields"]["value"];
    // A tile that fits neither slot, dropped on the upper one.
    std::optional<json> wrong;
    for (auto& t : DragMatchPlayer::tiles(s["tree"])) {
        int v = t["fields"]["value"];
        // Should several tiles fit neither slot, the last one found is used.
        if (v != slotValue["G1"] && v != slotValue["G2"]) wrong = t;
    }
    ASSERT_TRUE(wrong);
    std::optional<json> upper;
    for (auto& n : slots)
        if (n["fields"]["belongTo"] == "G1") upper = n;
    app.clearCollected();
    // Sideways first, so that the way does not pass over the lower slot.
    auto from = mmtest::centreOf(*wrong);
    auto to = mmtest::centreOf(*upper);
    app.cmd("touch began " + std::to_string(from.first) + " " + std::to_string(from.second));
    // By these points the tile first moves along its own column to the slot's height, then across
    // to the slot.
    app.cmd("touch moved " + std::to_string(from.first) + " " + std::to_string(to.second));
    app.cmd("touch moved " + std::to_string(to.first) + " " + std::to_string(to.second));
    json held = app.state();
    // Returns all matches rather than the first, so the size checks also catch a tile that is gone
    // or doubled.
    auto tileWithId = [](const json& tree, int id) {
        std::vector<json> out;
        for (auto& t : DragMatchPlayer::tiles(tree))
            if (t["fields"]["id"] == id) out.push_back(t);
        return out;
    };
    int wrongId = (*wrong)["fields"]["id"];
    auto heldTile = tileWithId(held["tree"], wrongId);
    ASSERT_EQ(heldTile.size(), 1u);
    // The resting scale 0.8 times 1.5 gives 1.2.
    EXPECT_NEAR(heldTile[0]["xScale"].get<double>(), 0.8 * 1.5, 1e-9) << "a held tile is larger";
    app.cmd("touch ended " + std::to_string(to.first) + " " + std::to_string(to.second));
    app.wait(1500);

    s = app.state();
    EXPECT_EQ(DragMatchPlayer::slots(s["tree"]).size(), 2u) << "both slots still open";
    EXPECT_EQ(s["score"]["levelCurrentHeart"], 0);
    auto back = tileWithId(s["tree"], wrongId);
    ASSERT_EQ(back.size(), 1u);
    // Compared with the dump taken before the drag, so the tile must return to its own home, not
    // just to the tray.
    EXPECT_DOUBLE_EQ(back[0]["stageX"].get<double>(), (*wrong)["stageX"].get<double>()) << "back home";
    EXPECT_DOUBLE_EQ(back[0]["stageY"].get<double>(), (*wrong)["stageY"].get<double>());
    EXPECT_DOUBLE_EQ(back[0]["xScale"].get<double>(), 0.8) << "at the size it had before the drag";
    EXPECT_TRUE(mmtest::nodesWithFile(s["tree"], "images/correct2.png").empty());
    ASSERT_EQ(app.sounds().size(), 1u) << "only the click of the drag's start";
    EXPECT_EQ(app.sounds()[0]["file"], "audio/clickbutton.mp3");

    // The visit goes on as before.
    EXPECT_TRUE(player.solvePair());
    EXPECT_EQ(app.state()["score"]["levelCurrentHeart"], 1);
}

TEST_F(AdditionScenario, LeavingSoonAfterAMatchRunsNoFollowUp) {
    struct Case {
        const char* how;
        bool backButton;
        int heartsAfter;  // the back button resets the level score, the back key keeps it
    } cases[] = {{"back button", true, 0}, {"back key", false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Both rounds share this score and the back key keeps its heart, so it is cleared before
        // each round.
        mm::myScore.resetScore();
        goToChooser();
        json before = counts();
        tapLevelTile(1);
        ASSERT_TRUE(player.waitForScene(names.play));
        ASSERT_TRUE(player.waitForTray());
        ASSERT_TRUE(player.solvePair());
        app.wait(300);  // well within the 1000 ms of the follow-up
        if (c.backButton) {
            ASSERT_TRUE(mmtest::tapWhere(
                app, [](const json& n) { return n.value("file", "") == "images/back.png"; }));
        } else {
            app.key("back", "down");
            app.key("back", "up");
        }
        ASSERT_TRUE(player.waitForScene(names.chooser));
        // An exact match, unlike after a finished level: one heart opens no level, so the chooser
        // looks the same.
        EXPECT_EQ(counts(), before) << "nothing of the visit is left";
        app.clearCollected();
        // Long past the 1000 ms of the follow-up, so anything still pending would have shown or
        // sounded by now.
        app.wait(3000);
        json s = app.state();
        EXPECT_EQ(s["scene"], names.chooser);
        EXPECT_FALSE(DragMatchPlayer::named(s["tree"], "nextButton"));
        EXPECT_FALSE(DragMatchPlayer::named(s["tree"], "smileyButton"));
        EXPECT_TRUE(app.sounds().empty()) << "nothing of the visit plays on";
        EXPECT_EQ(s["score"]["levelCurrentHeart"], c.heartsAfter);
    }
}

TEST_F(AdditionScenario, ThePairThatEarnsTheTenthHeartShowsNoCorrectImage) {
    // Set before entering, so that a single pair takes the level from nine hearts to ten.
    mm::myScore.levelCurrentHeart = 9;
    mm::myScore.levelCurrentScore = 9;
    enterLevelOne();
    // Watch every frame of the two matches for the correct image.
    size_t seenCorrect = 0;
    for (const char* slot : {"G2", "G1"}) {
        ASSERT_TRUE(player.solveSlot(slot));
        // A second of game time, one frame at a time.
        const int frames = int(std::lround(1000 / engine::Runtime::FRAME_MS));
        for (int i = 0; i < frames; ++i) {
            // Reads before it waits, so the picture right after the drag is looked at too.
            seenCorrect += mmtest::nodesWithFile(app.state()["tree"], "images/correct2.png").size();
            app.wait(engine::Runtime::FRAME_MS);
        }
    }
    EXPECT_EQ(seenCorrect, 0u);
    json s = app.state();
    // Finishing sets the score to 0, while the bar on the screen still shows ten.
    EXPECT_EQ(s["score"]["levelCurrentHeart"], 0) << "the level was finished";
    EXPECT_EQ(earnedHearts(s["tree"]), 10);
    EXPECT_EQ(app.cmd("records")["records"][record()]["starsOnLevel"][0], 3);
    app.wait(3000);
    EXPECT_FALSE(DragMatchPlayer::named(app.state()["tree"], "nextButton"));
}

TEST_F(AdditionScenario, WithEightHeartsBothMatchesShowTheCorrectImageAndTheButtonsFollow) {
    mm::myScore.levelCurrentHeart = 8;
    mm::myScore.levelCurrentScore = 8;
    enterLevelOne();
    ASSERT_TRUE(player.solveSlot("G2"));
    EXPECT_EQ(mmtest::nodesWithFile(app.state()["tree"], "images/correct2.png").size(), 1u);
    ASSERT_TRUE(player.solveSlot("G1"));
    json s = app.state();
    // At least one, since the first match's image may still be on the screen.
    EXPECT_GE(mmtest::nodesWithFile(s["tree"], "images/correct2.png").size(), 1u);
    EXPECT_EQ(s["score"]["levelCurrentHeart"], 9);
    ASSERT_TRUE(player.press("nextButton"));
    EXPECT_TRUE(player.waitForScene(names.twin));
}

}  // namespace

// On a landscape screen and on one held upright, the two cards come to rest one above the
// other, both above the tray and wholly on the screen.
TEST(DragMatchLayout, OnEveryScreenShapeTheCardsStandAboveTheTray) {
    for (const std::string& mode : {mm::MISSING_NUMBER, mm::ADDITION}) {
        for (auto [w, h] : {std::pair{1024, 768}, std::pair{1280, 720}, std::pair{720, 1280}}) {
            SCOPED_TRACE(mode + " at " + std::to_string(w) + "x" + std::to_string(h));
            TestApp app(mmtest::screenOf(w, h));
            DragMatchPlayer player{[&](const std::string& c) { return app.cmd(c); }};
            const mm::ModeInfo& names = *mm::modeByMode(mode);
            // Set by hand, because the goto below skips the chooser's level tile.
            mm::levelManagerFor(mode)->currentLevel = 1;
            app.cmd("goto " + names.play);
            ASSERT_TRUE(player.waitForScene(names.play));
            ASSERT_TRUE(player.waitForTray());
            json s = app.state();
            const json& m = s["metrics"];
            // A card is the group that holds its answer slot.
            auto cardOf = [&](const std::string& tag) {
                // Only direct children are searched, so the groups around a card do not match and
                // exactly one is expected.
                return mmtest::findNodes(s["tree"], [&](const json& n) {
                    if (n["type"] != "group") return false;
                    for (auto& c : n.value("children", json::array()))
                        if (c["fields"].value("belongTo", "") == tag) return true;
                    return false;
                });
            };
            auto first = cardOf(mm::GROUP_EXO_1), second = cardOf(mm::GROUP_EXO_2);
            ASSERT_EQ(first.size(), 1u);
            ASSERT_EQ(second.size(), 1u);
            const json &a = first[0]["bounds"], &b = second[0]["bounds"];
            // Starts far below any screen. Each tile's bounds[1] is its top edge, so the smallest
            // is the top of the tray.
            double trayTop = 1e9;
            for (auto& t : DragMatchPlayer::tiles(s["tree"]))
                trayTop = std::min(trayTop, t["bounds"][1].get<double>());
            EXPECT_GE(a[1].get<double>(), m["screenTop"].get<double>());
            // Entries 1 and 3 of the bounds are the top and bottom edges, so half their sum is the
            // card's middle. A card from 100 to 300 has its middle at 200.
            EXPECT_LT((a[1].get<double>() + a[3].get<double>()) / 2, m["centerY"].get<double>())
                << "the first card in the upper half of the screen";
            EXPECT_LT(a[3].get<double>(), b[1].get<double>()) << "the first card above the second";
            EXPECT_LT(b[3].get<double>(), trayTop) << "the second card above the tray";
            EXPECT_LE(trayTop, m["screenBottom"].get<double>());
        }
    }
}
