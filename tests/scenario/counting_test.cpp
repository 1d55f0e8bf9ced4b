// Counting played as a child plays it, headless and seeded, through the control mode: a
// level from the chooser to its stars with wrong taps on the way, a level with a wrong tap
// in every exercise, the animals' places on two screen shapes, the fall and the tiles'
// rise, leaving in the middle of a visit, and the flying animals passing below what is counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/my_score.h"
#include "modes/counting/counting_rules.h"
#include "modes/counting/counting_scene.h"
#include "progress/level_manager.h"
#include "support/test_app.h"
#include "tests/scenario/drag_match_player.h"
#include "tests/scenario/tap_player.h"

using mmtest::DragMatchPlayer;
using mmtest::json;
using mmtest::TapPlayer;
using mmtest::TestApp;

namespace {

const std::string CHOOSER = "scene_chooseLevel_count";
const std::string PLAY = "scene_count";
// Visits alternate between the two play scenes: odd ones run in PLAY, even ones in TWIN. After
// leaving visit n the tests therefore wait for TWIN when n is odd and for PLAY when it is even.
const std::string TWIN = "scene_count2";
const std::string RECORD = "zorblm_levels_count";

// Drives one app through two players that send their commands to it. `app` has to stay the first
// member: the players' lambdas reach it through `this`, so it must be built before them and
// destroyed after them.
class CountingScenario : public ::testing::Test {
  protected:
    TestApp app;
    TapPlayer player{[this](const std::string& c) { return app.cmd(c); }};
    DragMatchPlayer buttons{[this](const std::string& c) { return app.cmd(c); }};

    // A failed ASSERT in this helper or in tapLevelTile ends the helper, not the test that called
    // it. The callers' own waitForScene checks are what stop a test that went astray.
    void goToChooser() {
        app.rt().scenes().gotoScene(CHOOSER);
        ASSERT_TRUE(buttons.waitForScene(CHOOSER));
    }
    // Nodes without a `levelNum` field read as 0, so they cannot match a level, which is numbered
    // from 1.
    void tapLevelTile(int level) {
        ASSERT_TRUE(
            mmtest::tapWhere(app, [&](const json& n) { return n["fields"].value("levelNum", 0) == level; }));
    }
    // The tally is compared as a whole before and after a visit, so a leftover of whatever kind it
    // lists shows up as a difference.
    json counts() { return app.state()["counts"]; }
    // `rfind(prefix, 0) == 0` looks at position 0 alone, which makes it a starts-with test. The
    // type is checked first, and nodes without a file compare as an empty string.
    static bool isHappySmiley(const json& n) {
        return n["type"] == "image" && n.value("file", "").rfind("images/smilies/happy/", 0) == 0;
    }

    // Plays one visit: `wrongFirst` taps a wrong number first. Returns the game time of the
    // correct tap.
    double playVisit(bool wrongFirst) {
        // Checks here are EXPECT rather than ASSERT because the function returns a value, and
        // gtest's fatal assertions need a void function.
        EXPECT_TRUE(player.waitForAnswers());
        json s = app.state();
        auto grid = TapPlayer::named(s["tree"], "animalGrid");
        EXPECT_TRUE(grid);
        // The count comes from the pictures in the tree, not from the grid's own `value`, so the
        // comparison below sets two independent sources against each other.
        int count = int(TapPlayer::animals(s["tree"]).size());
        EXPECT_EQ((*grid)["fields"]["value"], count) << "the dump shows as many pictures as the count";
        if (wrongFirst) {
            auto wrong = player.wrongValue();
            EXPECT_TRUE(wrong);
            // The resting place is read before the tap, since the shake moves this same x. It
            // serves twice: x must exceed it 60 ms after the wrong tap and equal it again a second
            // later.
            double restX = (*grid)["x"].get<double>();
            // Sounds collected earlier are dropped so that the single wrong.mp3 expected below
            // belongs to this tap.
            app.clearCollected();
            player.tapValue(*wrong);
            app.wait(60);
            json after = app.state();
            EXPECT_GT(TapPlayer::named(after["tree"], "animalGrid").value()["x"].get<double>(), restX)
                << "the grid shakes";
            EXPECT_EQ(mmtest::nodesWithFile(after["tree"], "images/wrong.png").size(), 1u);
            EXPECT_EQ(mmtest::countSound(app, "audio/wrong.mp3"), 1);
            app.wait(1000);
            after = app.state();
            EXPECT_DOUBLE_EQ(TapPlayer::named(after["tree"], "animalGrid").value()["x"].get<double>(), restX)
                << "and comes back to its place";
            EXPECT_TRUE(mmtest::nodesWithFile(after["tree"], "images/wrong.png").empty());
        }
        auto answer = player.tapValue(count);
        EXPECT_TRUE(answer);
        // The time is the one reported with the tap, not the clock after it, so the caller can
        // measure the delay to the chooser exactly. It is 0 if no tile was tapped.
        return answer ? (*answer)["time"].get<double>() : 0;
    }
};

// Hearts count finished exercises, while the score counts those solved without a wrong tap. With
// mistakes in visits 1 to 3, ten hearts give a score of 7.
TEST_F(CountingScenario, ALevelWithThreeWrongTapsEndsWithScoreSevenAndTwoStars) {
    goToChooser();
    json before = counts();
    tapLevelTile(1);
    ASSERT_TRUE(buttons.waitForScene(PLAY));
    std::vector<std::string> visited;
    double finishedAt = 0;
    for (int visit = 1; visit <= 10; ++visit) {
        SCOPED_TRACE("visit " + std::to_string(visit));
        visited.push_back(app.scene());
        double at = playVisit(visit <= 3);
        json s = app.state();
        if (visit < 10) {
            EXPECT_EQ(s["score"]["levelCurrentHeart"], visit);
            // The three spoilt visits come first, so the score lags three behind the hearts: 0
            // after visit 2, 2 after visit 5.
            EXPECT_EQ(s["score"]["levelCurrentScore"], std::max(0, visit - 3));
            EXPECT_EQ(mmtest::nodesWithFile(s["tree"], "images/correct2.png").size(), 1u);
            // A second tap, right or wrong, after the correct one changes nothing.
            app.clearCollected();
            player.tapValue(player.count());
            EXPECT_EQ(app.state()["score"]["levelCurrentHeart"], visit);
            EXPECT_EQ(mmtest::countSound(app, "audio/wrong.mp3"), 0);
            // Odd visits leave by the next button and even ones by the smiley, so one level shows
            // that both lead on to the following exercise.
            const char* first = visit % 2 ? "nextButton" : "smileyButton";
            const char* other = visit % 2 ? "smileyButton" : "nextButton";
            ASSERT_TRUE(buttons.press(first));
            // Cleared after the press, so its own click is not counted and a click from the second
            // button would stand out.
            app.clearCollected();
            // The other button and a second release of the same one count no more.
            auto again = TapPlayer::named(app.state()["tree"], other);
            ASSERT_TRUE(again);
            player.tapAt(*again);
            EXPECT_EQ(mmtest::countSound(app, "audio/clickbutton.mp3"), 0);
            ASSERT_TRUE(buttons.waitForScene(visit % 2 ? TWIN : PLAY));
        } else {
            finishedAt = at;
        }
    }
    std::vector<std::string> expected;
    // `i` starts at 0 while visits start at 1, so even `i` is an odd visit and belongs to PLAY.
    for (int i = 0; i < 10; ++i) expected.push_back(i % 2 ? TWIN : PLAY);
    EXPECT_EQ(visited, expected);

    json s = app.state();
    EXPECT_TRUE(mmtest::nodesWithFile(s["tree"], "images/correct2.png").empty())
        << "the tenth heart gets no correct image";
    EXPECT_FALSE(TapPlayer::named(s["tree"], "nextButton"));
    // The record's arrays start at level 1: index 0 holds the stars just earned, index 1 tells
    // whether level 2 has been opened by them.
    json rec = app.cmd("records")["records"][RECORD];
    EXPECT_EQ(rec["starsOnLevel"][0], 2) << "level score 7";
    EXPECT_EQ(rec["locked"][1], false);
    auto smileys = mmtest::findNodes(s["tree"], isHappySmiley);
    ASSERT_EQ(smileys.size(), 1u);
    app.wait(2000);
    // A state dump is a snapshot, so the smiley has to be looked up again to see its grown scale.
    smileys = mmtest::findNodes(app.state()["tree"], isHappySmiley);
    ASSERT_EQ(smileys.size(), 1u);
    EXPECT_NEAR(smileys[0]["xScale"].get<double>(), 1.0, 0.05) << "grown to its full size";

    // The wait is worked out from the finishing tap, so time already spent does not matter. With a
    // tap at 40000 and the clock at 42000 it lasts 2950 ms and stops at 44950; the next 100 ms
    // cross the 45000 mark, which pins the change of scene to within 50 ms either way.
    app.wait(finishedAt + 5000 - app.rt().now() - 50);
    EXPECT_FALSE(app.rt().scenes().transitioning());
    app.wait(100);
    EXPECT_TRUE(app.rt().scenes().transitioning()) << "the chooser 5000 ms after the finishing tap";
    ASSERT_TRUE(buttons.waitForScene(CHOOSER));
    json expectedCounts = before;
    expectedCounts["objects"] = before["objects"].get<int>() + 3;  // level 2 open, with its stars row
    EXPECT_EQ(counts(), expectedCounts);
}

TEST_F(CountingScenario, WrongTapsCostTheLevelScoreAndTheStars) {
    struct Case {
        int withMistake, stars;
    } cases[] = {{2, 3}, {6, 1}};
    // Two mistakes leave a score of 8 for three stars, six leave 4 for one star. Both cases play
    // level 1 in the same app, so the second also requires a poorer replay to replace the better
    // stars in the record.
    for (auto c : cases) {
        SCOPED_TRACE(std::to_string(c.withMistake) + " exercises with a wrong tap");
        goToChooser();
        tapLevelTile(1);
        ASSERT_TRUE(buttons.waitForScene(PLAY));
        for (int visit = 1; visit <= 10; ++visit) {
            // Mistakes fall in the last exercises: visits 9 and 10 for two, 5 to 10 for six. The
            // finishing exercise thus has a wrong tap too, unlike in the test above.
            playVisit(visit > 10 - c.withMistake);
            if (visit < 10) {
                ASSERT_TRUE(buttons.press("nextButton"));
                ASSERT_TRUE(buttons.waitForScene(visit % 2 ? TWIN : PLAY));
            }
        }
        EXPECT_EQ(app.cmd("records")["records"][RECORD]["starsOnLevel"][0], c.stars);
        app.wait(5200);
        ASSERT_TRUE(buttons.waitForScene(CHOOSER));
    }
}

TEST_F(CountingScenario, AWrongTapInEveryExerciseFillsTheBarWithoutAScore) {
    goToChooser();
    tapLevelTile(1);
    ASSERT_TRUE(buttons.waitForScene(PLAY));
    for (int visit = 1; visit <= 10; ++visit) {
        SCOPED_TRACE("visit " + std::to_string(visit));
        playVisit(true);
        if (visit < 10) {
            // Hearts still advance here, but an exercise with a wrong tap never adds to the score,
            // even once it is answered correctly.
            EXPECT_EQ(app.state()["score"]["levelCurrentScore"], 0);
            ASSERT_TRUE(buttons.press("nextButton"));
            ASSERT_TRUE(buttons.waitForScene(visit % 2 ? TWIN : PLAY));
        }
    }
    json s = app.state();
    EXPECT_TRUE(mmtest::findNodes(s["tree"], isHappySmiley).empty()) << "nothing to celebrate";
    json rec = app.cmd("records")["records"][RECORD];
    EXPECT_EQ(rec["starsOnLevel"][0], 0);
    // Finishing without a star must not open the next level.
    EXPECT_EQ(rec["locked"][1], true);
    app.wait(5100);
    ASSERT_TRUE(buttons.waitForScene(CHOOSER)) << "the child is taken back to the chooser";
    // The full bar must not carry over into the next level played, so the hearts are back at 0
    // once the chooser is shown.
    EXPECT_EQ(app.state()["score"]["levelCurrentHeart"], 0);
}

TEST(CountingLayout, EveryAnimalIsWhollySeenAboveTheTray) {
    struct Case {
        int w, h, level;
    } cases[] = {{1024, 768, 1},  {1024, 768, 20},  {1024, 768, 36},
                 {1920, 1080, 1}, {1920, 1080, 20}, {1920, 1080, 36}};
    for (auto c : cases) {
        // Each seed gives its own run of random choices, so a placing that fits by luck on one of
        // them is less likely to hide a fault.
        for (uint64_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + ", level " +
                         std::to_string(c.level) + ", seed " + std::to_string(seed));
            TestApp app(mmtest::screenOf(c.w, c.h, seed));
            TapPlayer player{[&](const std::string& cmd) { return app.cmd(cmd); }};
            // The level is set directly instead of through the chooser, and before the scene is
            // entered, so that the scene builds its pictures for it.
            mm::zorb_levelmanager_count().currentLevel = c.level;
            app.rt().scenes().gotoScene(PLAY);
            app.settle();
            ASSERT_TRUE(player.waitForAnswers());
            json s = app.state();
            const json& m = s["metrics"];
            auto grid = TapPlayer::named(s["tree"], "animalGrid");
            ASSERT_TRUE(grid);
            int count = (*grid)["fields"]["value"];
            auto band = mm::counting::countBandFor(c.level);
            EXPECT_GE(count, band.minCount);
            EXPECT_LE(count, band.maxCount);
            auto animals = TapPlayer::animals(s["tree"]);
            ASSERT_EQ(int(animals.size()), count);
            // Bounds run left, top, right, bottom with y growing downwards. The smallest top among
            // the tiles is the strictest limit for the animals, as the largest bottom among the
            // label's nodes is below. The extreme starting values give way to the first real one.
            double trayTop = 1e9;
            for (auto& t : TapPlayer::answers(s["tree"]))
                trayTop = std::min(trayTop, t["bounds"][1].get<double>());
            // The label with its outline.
            auto label = mmtest::nodesWithText(s["tree"], "Level " + std::to_string(c.level));
            ASSERT_FALSE(label.empty());
            double labelBottom = -1e9;
            for (auto& l : label) labelBottom = std::max(labelBottom, l["bounds"][3].get<double>());
            for (auto& a : animals) {
                const json& b = a["bounds"];
                // Screen edges come from the running app because they depend on the screen's
                // shape. The small tolerance absorbs rounding for animals placed right at an edge.
                EXPECT_GE(b[0].get<double>(), m["screenLeft"].get<double>() - 1e-3);
                EXPECT_LE(b[2].get<double>(), m["screenRight"].get<double>() + 1e-3);
                EXPECT_GE(b[1].get<double>(), labelBottom);
                EXPECT_LE(b[3].get<double>(), trayTop);
            }
        }
    }
}

TEST_F(CountingScenario, TheAnimalsFallOneByOneAndTheTilesRiseAfterTheLast) {
    mm::zorb_levelmanager_count().currentLevel = 9;  // 6 to 15 animals
    app.rt().scenes().gotoScene(PLAY);
    app.settle();
    json s = app.state();
    int n = int(TapPlayer::animals(s["tree"]).size());
    double shownAt = app.rt().now();
    app.clearCollected();
    auto landed = [&] {
        int k = 0;
        // A picture turns as it falls and counts as landed when its rotation is exactly 360. The
        // comparison adds 1 or 0 to the tally.
        for (auto& a : TapPlayer::animals(app.state()["tree"])) k += a["rotation"].get<double>() == 360;
        return k;
    };
    // Picture i lands 300 + 200 (i - 1) + 500 ms after show "did", with a pop.
    for (int i = 1; i <= n; ++i) {
        // Each landing is bracketed by 40 ms on both sides. Picture 3 is due 1200 ms after the
        // show, so two must be down at 1160 and three at 1240. Waiting relative to `shownAt` keeps
        // the error from adding up over the pictures.
        app.wait(shownAt + 800 + 200 * (i - 1) - 40 - app.rt().now());
        EXPECT_EQ(landed(), i - 1) << "picture " << i;
        app.wait(80);
        EXPECT_EQ(landed(), i) << "picture " << i;
        EXPECT_EQ(mmtest::countSound(app, "audio/pop.mp3"), i);
    }
    double tileY = TapPlayer::answers(app.state()["tree"])[0]["stageY"];
    EXPECT_GT(tileY, 768) << "the tiles wait below the screen";
    // The loop ended 40 ms after the last landing, so the tiles are checked about 890 ms after it.
    app.wait(200 + 600 + 50);
    for (auto& t : TapPlayer::answers(app.state()["tree"]))
        EXPECT_NEAR(t["stageY"].get<double>(), 668, 10.01);
    EXPECT_EQ(mmtest::countSound(app, "audio/pop.mp3"), n + 1) << "and a pop when they are up";
}

TEST_F(CountingScenario, LeavingDuringTheFallOrBeforeTheCorrectImageFadedLeavesNothingBehind) {
    struct Case {
        const char* when;
        bool answer;  // tap the right number before leaving
        double waitMs;
        bool backButton;
    } cases[] = {{"during the fall, by the back key", false, 1000, false},
                 {"during the fall, by the back button", false, 600, true},
                 {"before the correct image faded", true, 300, true},
                 {"while the smiley's bobbing is still to start", true, 1500, true},
                 {"after the buttons came", true, 2500, false}};
    for (auto c : cases) {
        SCOPED_TRACE(c.when);
        // The score is global and the cases that answer leave a heart in it. Resetting it lets
        // each case begin a level from its first exercise.
        mm::myScore.resetScore();
        goToChooser();
        json before = counts();
        tapLevelTile(1);
        ASSERT_TRUE(buttons.waitForScene(PLAY));
        // Cases without an answer skip this wait, because it would let the fall finish and they
        // have to leave in the middle of it.
        if (c.answer) {
            ASSERT_TRUE(player.waitForAnswers());
            player.tapValue(player.count());
        }
        app.wait(c.waitMs);
        if (c.backButton) {
            mmtest::tapBackButton(app);
        } else {
            app.key("back", "down");
            app.key("back", "up");
        }
        ASSERT_TRUE(buttons.waitForScene(CHOOSER));
        EXPECT_EQ(counts(), before) << "no tween, timer or object of the visit is left";
        app.clearCollected();
        // A timer that outlived the visit would go off during these three seconds, as a pop or as
        // a change of scene.
        app.wait(3000);
        EXPECT_EQ(app.scene(), CHOOSER);
        EXPECT_EQ(mmtest::countSound(app, "audio/pop.mp3"), 0);
    }
}

TEST_F(CountingScenario, TheSmileyButtonBobsAfterASecond) {
    goToChooser();
    tapLevelTile(1);
    ASSERT_TRUE(buttons.waitForScene(PLAY));
    ASSERT_TRUE(player.waitForAnswers());
    player.tapValue(player.count());
    app.wait(1000);  // the correct image fades, then the buttons start sliding in
    // Six samples 100 ms apart follow the button over half a second, since a single reading could
    // not tell rest from motion.
    auto ys = [&] {
        std::vector<double> out;
        for (int i = 0; i < 6; ++i) {
            out.push_back(
                TapPlayer::named(app.state()["tree"], "smileyButton").value()["stageY"].get<double>());
            app.wait(100);
        }
        return out;
    };
    auto still = ys();
    json gone = app.state();
    EXPECT_DOUBLE_EQ(TapPlayer::named(gone["tree"], "animalGrid").value()["y"].get<double>(), -600)
        << "the grid has left upwards";
    EXPECT_DOUBLE_EQ(TapPlayer::named(gone["tree"], "answerTray").value()["y"].get<double>(), 768 + 200)
        << "and the tray downwards";
    // The button is already sliding in during these samples, so the exact match also shows that
    // the slide leaves its height alone.
    for (double y : still) EXPECT_DOUBLE_EQ(y, 384 - 120) << "not yet bobbing";
    app.wait(500);
    auto moving = ys();
    EXPECT_NE(*std::min_element(moving.begin(), moving.end()),
              *std::max_element(moving.begin(), moving.end()));
    // The inequality above proves movement; this bounds it to ten units around the resting height
    // of 264, so a button drifting away would fail.
    for (double y : moving) EXPECT_NEAR(y, 264, 10.001);
}

}  // namespace

namespace {

// The children of the group that holds the node named `name`, in drawing order.
std::optional<json> siblingsOf(const json& node, const std::string& name) {
    // Searches depth first and returns the whole array that contains the match, not the match
    // itself. Nodes without children supply an empty array, and a name found nowhere gives
    // nullopt.
    for (auto& c : node.value("children", json::array())) {
        if (c["fields"].value("name", "") == name) return node["children"];
        if (auto found = siblingsOf(c, name)) return found;
    }
    return std::nullopt;
}
// Both the speed and the picture's folder must fit; a node lacking either field gets a default
// that fails the test.
bool isFlyingAnimal(const json& n) {
    return n["fields"].value("speed", 0.0) == 10000 && n.value("file", "").rfind("images/animals/", 0) == 0;
}

}  // namespace

// In both tap modes the faint flying animals pass above the background but below the animals
// to be counted (and the numbers), and a tap on one still makes it swell.
TEST(TapModes, FlyingAnimalsPassBelowWhatIsCounted) {
    for (const char* play : {"scene_count", "scene_comparison"}) {
        SCOPED_TRACE(play);
        TestApp app;
        TapPlayer player{[&](const std::string& c) { return app.cmd(c); }};
        DragMatchPlayer buttons{[&](const std::string& c) { return app.cmd(c); }};
        app.cmd(std::string("goto ") + play);
        ASSERT_TRUE(buttons.waitForScene(play));
        ASSERT_TRUE(player.waitForAnswers());
        app.wait(3500);  // one animal at least is in flight
        json s = app.state();
        auto layers = siblingsOf(s["tree"], "animalGrid");
        ASSERT_TRUE(layers);
        int background = -1, flying = -1, grid = -1;
        for (int i = 0; i < int(layers->size()); ++i) {
            const json& layer = (*layers)[size_t(i)];
            if (!mmtest::nodesWithFile(layer, "images/background.png").empty() && background < 0) background = i;
            if (!mmtest::findNodes(layer, isFlyingAnimal).empty()) flying = i;
            if (layer["fields"].value("name", "") == "animalGrid") grid = i;
        }
        ASSERT_GE(flying, 0) << "an animal in flight";
        EXPECT_LT(background, flying);
        EXPECT_LT(flying, grid);

        // An animal no answer lies over (they pass the counted ones by, so some fly under
        // the row of answers, which takes the tap first).
        auto clearOfAnswers = [&](const json& tree) -> std::optional<json> {
            for (auto& a : mmtest::findNodes(tree, isFlyingAnimal)) {
                auto [x, y] = mmtest::centreOf(a);
                bool under = false;
                for (auto& t : TapPlayer::answers(tree)) {
                    const json& b = t["bounds"];
                    under = under || (x > b[0].get<double>() - 40 && x < b[2].get<double>() + 40 &&
                                      y > b[1].get<double>() - 40 && y < b[3].get<double>() + 40);
                }
                if (!under) return a;
            }
            return std::nullopt;
        };
        std::optional<json> free = clearOfAnswers(s["tree"]);
        for (int tries = 0; !free && tries < 20; ++tries) {
            app.wait(500);
            free = clearOfAnswers(app.state()["tree"]);
        }
        ASSERT_TRUE(free) << "an animal in flight clear of the answers";
        int id = (*free)["fields"]["id"];
        player.tapAt(*free);
        app.wait(400);
        auto tapped = mmtest::findNodes(app.state()["tree"], [&](const json& n) {
            return isFlyingAnimal(n) && n["fields"].value("id", 0) == id;
        });
        ASSERT_EQ(tapped.size(), 1u);
        EXPECT_NEAR(tapped[0]["xScale"].get<double>(), 2.0, 0.05) << "swollen by the tap";
    }
}
