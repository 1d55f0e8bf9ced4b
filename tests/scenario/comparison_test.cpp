// Comparison played as a child plays it, headless and seeded, through the control mode: a
// level from its chooser to the stars, a wrong and a right tap leaving one red and one
// green button bobbing, a visit with wrong taps in the exercise history and the report, the
// next button released twice, the block of level 20 on two screen shapes, and leaving in the
// middle of a visit.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/my_score.h"
#include "engine/store/record_store.h"
#include "game/report.h"
#include "modes/comparison/comparison_scene.h"
#include "progress/history.h"
#include "progress/level_manager.h"
#include "support/test_app.h"
#include "tests/scenario/drag_match_player.h"
#include "tests/scenario/tap_player.h"

using mmtest::DragMatchPlayer;
using mmtest::json;
using mmtest::TapPlayer;
using mmtest::TestApp;

namespace {

const std::string CHOOSER = "scene_chooseLevel_comparison";
const std::string PLAY = "scene_comparison";
// The level's ten visits alternate between the two scenes: odd visits play in PLAY and even ones
// in TWIN, so a next button pressed on visit 3 must lead here.
const std::string TWIN = "scene_comparison2";
const std::string RECORD = "zorblm_levels_comparison";

// Every colour button of a position, visible or not.
std::vector<json> buttonsAt(const json& tree, int position) {
    // The check for "color" keeps out the numbers, which carry the same id as their buttons. A
    // node without an id counts as position 0, the value positionOf returns when it finds nothing.
    return mmtest::findNodes(tree, [&](const json& n) {
        return n["fields"].contains("color") && n["fields"].value("id", 0) == position;
    });
}
// Joins the colours of all visible buttons at the position instead of stopping at the first.
// Comparing the result with "red" therefore also proves that no second colour shows there: two
// visible buttons would give something like "redgreen", and none gives "".
std::string visibleColourAt(const json& tree, int position) {
    std::string shown;
    for (auto& b : buttonsAt(tree, position))
        if (b.value("visible", false)) shown += b["fields"]["color"].get<std::string>();
    return shown;
}
// Reads the number that starts the file name: a path ending in "/17.png" gives 17, because stoi
// stops at the dot. Without a slash, rfind gives npos, which wraps to 0 when 1 is added, so the
// whole string is parsed. An empty name makes stoi throw.
int pictureNumber(const json& animal) {
    std::string f = animal.value("file", "");
    auto slash = f.rfind('/');
    return std::stoi(f.substr(slash + 1));
}

// GoogleTest builds a new fixture for each test, so every test has its own app. Both players send
// their commands through lambdas that use app, so app must stay declared before them: members are
// built in this order and destroyed in reverse.
class ComparisonScenario : public ::testing::Test {
  protected:
    TestApp app;
    TapPlayer player{[this](const std::string& c) { return app.cmd(c); }};
    DragMatchPlayer buttons{[this](const std::string& c) { return app.cmd(c); }};

    // An ASSERT that fails in here ends this helper and marks the test failed, but the calling
    // test still runs its next line.
    void goToChooser() {
        app.cmd("goto " + CHOOSER);
        ASSERT_TRUE(buttons.waitForScene(CHOOSER));
    }
    // Goes round the chooser's tiles by setting the current level itself. The level has to be set
    // before the goto, since the scene makes its exercise for the level that is current when it
    // starts.
    void enterLevel(int level) {
        mm::zorb_levelmanager_comparison().currentLevel = level;
        app.cmd("goto " + PLAY);
        ASSERT_TRUE(buttons.waitForScene(PLAY));
    }
    // A snapshot of the engine's counts. Tests take one in the chooser and compare it with another
    // after coming back, so that anything a visit left behind shows as a difference.
    json counts() { return app.state()["counts"]; }
    // rfind with start position 0 can match at the beginning alone, which makes this a prefix
    // test: any picture in that directory counts as a happy smiley.
    static bool isHappySmiley(const json& n) {
        return n["type"] == "image" && n.value("file", "").rfind("images/smilies/happy/", 0) == 0;
    }
    // Turns a number into the id its buttons share. Take it from a tree in which the answers are
    // still up, because the number row goes away after the right tap while the id goes on finding
    // the buttons.
    int positionOf(const json& tree, int value) {
        auto a = TapPlayer::answerWithValue(tree, value);
        return a ? (*a)["fields"]["id"].get<int>() : 0;
    }
};

// Plays all ten visits with a single mistake, on visit 2. That gives ten hearts but a score of 9,
// which must still earn three stars and open level 2.
TEST_F(ComparisonScenario, ALevelFromItsChooserToTheStars) {
    goToChooser();
    json before = counts();
    ASSERT_TRUE(mmtest::tapWhere(app, [](const json& n) { return n["fields"].value("levelNum", 0) == 1; }));
    ASSERT_TRUE(buttons.waitForScene(PLAY));
    double finishedAt = 0;
    for (int visit = 1; visit <= 10; ++visit) {
        SCOPED_TRACE("visit " + std::to_string(visit));
        EXPECT_EQ(app.scene(), visit % 2 ? PLAY : TWIN);
        ASSERT_TRUE(player.waitForAnswers());
        json s = app.state();
        auto animals = TapPlayer::animals(s["tree"]);
        int count = int(animals.size());
        EXPECT_GE(count, 1);
        EXPECT_LE(count, 5);
        // The twin draws its animal from the first 22 pictures.
        if (visit % 2 == 0) {
            EXPECT_LE(pictureNumber(animals[0]), 22);
        }
        // Visit 1 has already earned one heart, so the count must still be 1 after the wrong tap.
        // The right tap further down then completes the same visit.
        if (visit == 2) {
            auto wrong = player.wrongValue();
            ASSERT_TRUE(wrong);
            player.tapValue(*wrong);
            EXPECT_EQ(app.state()["score"]["levelCurrentHeart"], 1) << "no heart for a wrong tap";
        }
        auto answer = player.tapValue(count);
        ASSERT_TRUE(answer);
        if (visit < 10) {
            // Visit 2 scores nothing because of its wrong tap, so from there on the score is one
            // behind: 1 after visit 1, still 1 after visit 2, 2 after visit 3 and 8 after visit 9.
            EXPECT_EQ(app.state()["score"]["levelCurrentScore"], visit >= 2 ? visit - 1 : visit);
            ASSERT_TRUE(buttons.press("nextButton"));
            ASSERT_TRUE(buttons.waitForScene(visit % 2 ? TWIN : PLAY));
        } else {
            // The app's time at the last right tap, in milliseconds. The return to the chooser is
            // measured from it further down.
            finishedAt = (*answer)["time"].get<double>();
        }
    }
    json s = app.state();
    EXPECT_TRUE(mmtest::nodesWithFile(s["tree"], "images/correct2.png").empty());
    json rec = app.cmd("records")["records"][RECORD];
    EXPECT_EQ(rec["starsOnLevel"][0], 3) << "level score 9";
    // The lists start at index 0, so entry 1 is the lock of level 2.
    EXPECT_EQ(rec["locked"][1], false);
    app.wait(2000);
    auto smileys = mmtest::findNodes(app.state()["tree"], isHappySmiley);
    ASSERT_EQ(smileys.size(), 1u);
    EXPECT_NEAR(smileys[0]["xScale"].get<double>(), 0.5, 0.03) << "the smiley grows to half its size";
    // Brackets the moment of leaving. This wait ends 50 ms short of five seconds after the last
    // tap, when no scene change may have begun; the next 100 ms carry the clock to 50 ms past it,
    // when one must be running. The sum takes off the time already spent on the smiley.
    app.wait(finishedAt + 5000 - app.rt().now() - 50);
    EXPECT_FALSE(app.rt().scenes().transitioning());
    app.wait(100);
    EXPECT_TRUE(app.rt().scenes().transitioning());
    ASSERT_TRUE(buttons.waitForScene(CHOOSER));
    // The whole snapshot is compared, so apart from the objects added here no count may differ
    // from the one taken before the level.
    json expectedCounts = before;
    expectedCounts["objects"] = before["objects"].get<int>() + 3;  // level 2 open, with its stars row
    EXPECT_EQ(counts(), expectedCounts);
}

TEST_F(ComparisonScenario, AWrongThenARightTapLeaveOneRedAndOneGreenButtonBobbing) {
    goToChooser();
    enterLevel(3);
    ASSERT_TRUE(player.waitForAnswers());
    json s = app.state();
    int count = int(TapPlayer::animals(s["tree"]).size());
    auto wrong = player.wrongValue();
    ASSERT_TRUE(wrong);
    // Both positions are read before any tap and used until the end of the test, when the numbers
    // that could identify the buttons are gone.
    int wrongAt = positionOf(s["tree"], *wrong), rightAt = positionOf(s["tree"], count);
    // Sounds add up from here on, which is why the second wrong tap expects a count of 2 and not
    // 1.
    app.clearCollected();
    player.tapValue(*wrong);
    s = app.state();
    EXPECT_EQ(visibleColourAt(s["tree"], wrongAt), "red");
    EXPECT_EQ(mmtest::nodesWithFile(s["tree"], "images/wrong.png").size(), 1u);
    EXPECT_EQ(mmtest::countSound(app, "audio/wrong.mp3"), 1);
    // The red button is the one to tap now; tapped again it stays red, and only one feedback
    // image shows at a time.
    auto red = TapPlayer::answers(s["tree"]);
    // The answers were read again after the first tap, since that tap changed which button is
    // visible at this position. The sound count of 2 below also shows that the loop tapped exactly
    // one button.
    for (auto& b : red)
        if (b["fields"]["id"] == wrongAt) player.tapAt(b);
    s = app.state();
    EXPECT_EQ(visibleColourAt(s["tree"], wrongAt), "red");
    EXPECT_EQ(mmtest::nodesWithFile(s["tree"], "images/wrong.png").size(), 1u)
        << "a new image replaces the old";
    EXPECT_EQ(mmtest::countSound(app, "audio/wrong.mp3"), 2);

    player.tapValue(count);
    s = app.state();
    EXPECT_EQ(visibleColourAt(s["tree"], rightAt), "green");
    EXPECT_EQ(visibleColourAt(s["tree"], wrongAt), "red");
    EXPECT_TRUE(mmtest::nodesWithFile(s["tree"], "images/wrong.png").empty());
    EXPECT_EQ(mmtest::nodesWithFile(s["tree"], "images/correct2.png").size(), 1u);
    // Hearts and score part ways here: the exercise is complete, so it earns its heart, but the
    // wrong tap before it keeps the score at 0.
    EXPECT_EQ(s["score"]["levelCurrentScore"], 0) << "the exercise had a mistake";
    EXPECT_EQ(s["score"]["levelCurrentHeart"], 1);

    app.wait(1000 + 600 + 100);  // faded; the numbers have dropped and gone
    s = app.state();
    EXPECT_FALSE(TapPlayer::named(s["tree"], "numberRow"));
    EXPECT_TRUE(TapPlayer::named(s["tree"], "nextButton"));
    // Samples the height of the visible button five times, 100 ms apart, asking for a new state
    // each time because a tree is a snapshot that does not move. With one button visible
    // throughout, the result has exactly five entries; a hidden or doubled button changes that
    // number.
    auto ys = [&](int position) {
        std::vector<double> out;
        for (int i = 0; i < 5; ++i) {
            for (auto& b : buttonsAt(app.state()["tree"], position))
                if (b.value("visible", false)) out.push_back(b["stageY"].get<double>());
            app.wait(100);
        }
        return out;
    };
    for (int position : {wrongAt, rightAt}) {
        auto y = ys(position);
        ASSERT_EQ(y.size(), 5u);
        // Compares the highest and lowest sample instead of neighbours, because two samples on
        // either side of a turning point can be almost equal while the button is moving.
        EXPECT_GT(*std::max_element(y.begin(), y.end()) - *std::min_element(y.begin(), y.end()), 0.5)
            << "position " << position << " still bobs";
    }
    s = app.state();
    EXPECT_EQ(visibleColourAt(s["tree"], rightAt), "green");
    EXPECT_EQ(visibleColourAt(s["tree"], wrongAt), "red");
}

// One unit for the visit, at the right tap: the count shown and the two different wrong
// values, in the order tapped; the report names the fact "match N".
TEST_F(ComparisonScenario, AVisitWithWrongTapsGoesIntoTheHistoryWithItsCount) {
    goToChooser();
    enterLevel(3);
    const double readyAt = app.rt().now();
    ASSERT_TRUE(player.waitForAnswers());
    const json tree = app.state()["tree"];
    const int count = int(TapPlayer::animals(tree).size());
    std::vector<int> wrong;
    // Takes the first two wrong values in tree order and taps them in that order. The same vector
    // is later compared with the history and the report, so a change of order there fails too.
    for (auto& a : TapPlayer::answers(tree))
        if (a["fields"]["value"] != count && wrong.size() < 2)
            wrong.push_back(a["fields"]["value"].get<int>());
    ASSERT_EQ(wrong.size(), 2u);
    for (int value : wrong) ASSERT_TRUE(player.tapValue(value));
    EXPECT_TRUE(mm::history::read(app.rt().store()).empty()) << "nothing is recorded before the right tap";
    auto answer = player.tapValue(count);
    ASSERT_TRUE(answer);

    auto units = mm::history::read(app.rt().store());
    ASSERT_EQ(units.size(), 1u);
    const mm::history::Unit& u = units[0];
    EXPECT_EQ(u.mode, "comparison");
    EXPECT_EQ(u.level, 3);
    ASSERT_EQ(u.exercises.size(), 1u);
    EXPECT_EQ(u.exercises[0].shown, std::vector<int>{count});
    EXPECT_EQ(u.exercises[0].hidden, 0);
    EXPECT_EQ(u.exercises[0].wrong, wrong);
    // One exercise out of ten does not finish the level, so the unit is stored as unfinished and
    // without stars.
    EXPECT_FALSE(u.finished);
    EXPECT_EQ(u.stars, 0);
    // From the visit's show "did" (kept in whole ms), seen over within one step of the wait.
    const double sinceReady = (*answer)["time"].get<double>() - readyAt;
    // The half millisecond allows for rounding: a tap 3000.4 ms after the start may be stored as
    // 3000, which still passes against 2999.9.
    EXPECT_GE(u.ms, sinceReady - 0.5);
    EXPECT_LE(u.ms, sinceReady + DragMatchPlayer::STEP_MS + 0.5);

    // A second store opened on the same directory, so the report is built from what has reached
    // the disk and not from what the running app's store holds.
    engine::RecordStore store(app.dataDir());
    mm::Report r = mm::buildReport(store, mm::history::now());
    ASSERT_EQ(r.missed.size(), 1u);
    EXPECT_EQ(r.missed[0].text, "match " + std::to_string(count));
    // The exercise counts as one try and one miss however many wrong taps it took; the taps
    // themselves are counted in wrong. Here two wrong taps give tries 1, missed 1 and wrong 2.
    EXPECT_EQ(r.missed[0].tries, 1);
    EXPECT_EQ(r.missed[0].missed, 1);
    EXPECT_EQ(r.missed[0].wrong, 2);
    EXPECT_EQ(r.missed[0].chosen, wrong);
    // For a count of 7 with 6 and then 9 tapped, the line is "  match 7: missed 1 of 1 time at the
    // first try, chose 6, 9 (2 wrong answers)". Searching for it leaves the rest of the report
    // free to change.
    EXPECT_NE(mm::plainReport(r).find("  match " + std::to_string(count) +
                                      ": missed 1 of 1 time at the first try, chose " + std::to_string(wrong[0]) +
                                      ", " + std::to_string(wrong[1]) + " (2 wrong answers)\n"),
              std::string::npos)
        << mm::plainReport(r);
}

TEST_F(ComparisonScenario, ASecondReleaseOfTheNextButtonChangesNothing) {
    goToChooser();
    enterLevel(2);
    ASSERT_TRUE(player.waitForAnswers());
    player.tapValue(player.count());
    ASSERT_TRUE(buttons.press("nextButton"));
    // Drops the click of the first press, so that any click counted below must come from the
    // second release.
    app.clearCollected();
    auto next = TapPlayer::named(app.state()["tree"], "nextButton");
    ASSERT_TRUE(next);
    EXPECT_NEAR((*next)["xScale"].get<double>(), 0.4, 1e-9);
    player.tapAt(*next);
    EXPECT_EQ(mmtest::countSound(app, "audio/clickbutton.mp3"), 0);
    ASSERT_TRUE(buttons.waitForScene(TWIN));
    // Long enough for a second change of scene to show: had the extra tap started one, the app
    // would no longer be in the twin.
    app.wait(2000);
    EXPECT_EQ(app.scene(), TWIN) << "one change only";
}

// Level 20 has the most crowded picture tested here, close to a hundred animals. It is laid out on
// a 4:3, a wide and an upright screen with two seeds each, which makes six separate apps.
TEST(ComparisonLayout, LevelTwentyIsWhollyVisible) {
    for (auto [w, h] : {std::pair{1024, 768}, std::pair{1920, 1080}, std::pair{720, 1280}}) {
        for (uint64_t seed : {1u, 2u}) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + ", seed " + std::to_string(seed));
            TestApp app(mmtest::screenOf(w, h, seed));
            TapPlayer player{[&](const std::string& c) { return app.cmd(c); }};
            mm::zorb_levelmanager_comparison().currentLevel = 20;
            app.cmd("goto " + PLAY);
            app.settle();
            ASSERT_TRUE(player.waitForAnswers());
            json s = app.state();
            const json& m = s["metrics"];
            auto animals = TapPlayer::animals(s["tree"]);
            EXPECT_GE(animals.size(), 95u);
            EXPECT_LE(animals.size(), 100u);
            // What must stay clear: the hearts bar drawn above the scene.
            double heartsBottom = -1e9, heartsLeft = 1e9;
            // Finds the box the hearts take up. Bounds are left, top, right, bottom, with y
            // growing downwards, so the lowest edge is the largest value.
            for (auto& heart : mmtest::findNodes(s["tree"], [](const json& n) {
                     return n.value("file", "").rfind("images/heart", 0) == 0;
                 })) {
                heartsBottom = std::max(heartsBottom, heart["bounds"][3].get<double>());
                heartsLeft = std::min(heartsLeft, heart["bounds"][0].get<double>());
            }
            auto inside = [&](const json& n, const std::string& what) {
                const json& b = n["bounds"];
                EXPECT_GE(b[0].get<double>(), m["screenLeft"].get<double>()) << what;
                EXPECT_LE(b[2].get<double>(), m["screenRight"].get<double>()) << what;
                EXPECT_GE(b[1].get<double>(), m["screenTop"].get<double>()) << what;
                EXPECT_LE(b[3].get<double>(), m["screenBottom"].get<double>()) << what;
            };
            for (auto& a : animals) {
                inside(a, "animal");
                // An animal is clear of the bar if it starts below it or ends to the left of it;
                // one of the two is enough, so animals may stand beside the hearts.
                EXPECT_TRUE(a["bounds"][1].get<double>() >= heartsBottom ||
                            a["bounds"][2].get<double>() <= heartsLeft)
                    << "an animal under the hearts bar";
            }
            auto row = TapPlayer::named(s["tree"], "numberRow");
            ASSERT_TRUE(row);
            ASSERT_EQ((*row)["children"].size(), 4u);
            double rowTop = 1e9;
            for (auto& n : (*row)["children"]) inside(n, "number " + n["fields"]["value"].dump());
            for (auto& b : TapPlayer::answers(s["tree"])) {
                inside(b, "colour button");
                // The smallest top is the highest edge of the buttons. It is complete only after
                // this loop, so the animals are compared with it afterwards.
                rowTop = std::min(rowTop, b["bounds"][1].get<double>());
                // Even "100" stays on its button.
                auto number = mmtest::findNodes(*row, [&](const json& n) {
                    return n["type"] == "text" && n["fields"].value("id", 0) == b["fields"]["id"];
                });
                ASSERT_EQ(number.size(), 1u);
                EXPECT_GE(number[0]["bounds"][0].get<double>(), b["bounds"][0].get<double>());
                EXPECT_LE(number[0]["bounds"][2].get<double>(), b["bounds"][2].get<double>());
            }
            for (auto& a : animals)
                EXPECT_LE(a["bounds"][3].get<double>(), rowTop) << "an animal on the numbers";
            // The block stands about the centre.
            double left = 1e9, right = -1e9;
            for (auto& a : animals) {
                left = std::min(left, a["bounds"][0].get<double>());
                right = std::max(right, a["bounds"][2].get<double>());
            }
            // The same 512 holds for all three screens, though half of 1920 pixels would be 960:
            // bounds are in the game's own coordinates, not in pixels of the window.
            EXPECT_NEAR((left + right) / 2, 512, 0.01);
        }
    }
}

// One to five animals are drawn as large as a counting grid's (half their natural size),
// centred between the top furniture and the numbers: not a row of small faces by the hearts.
TEST(ComparisonLayout, LevelOneAnimalsAreDrawnLarge) {
    for (auto [w, h] : {std::pair{1024, 768}, std::pair{1280, 720}, std::pair{720, 1280}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        TestApp app(mmtest::screenOf(w, h));
        TapPlayer player{[&](const std::string& c) { return app.cmd(c); }};
        mm::zorb_levelmanager_comparison().currentLevel = 1;
        app.cmd("goto " + PLAY);
        app.settle();
        ASSERT_TRUE(player.waitForAnswers());
        json s = app.state();
        auto animals = TapPlayer::animals(s["tree"]);
        ASSERT_FALSE(animals.empty());
        double top = 1e9, bottom = -1e9;
        for (auto& a : animals) {
            EXPECT_NEAR(a["xScale"].get<double>(), 0.5, 1e-9);
            // The highest and lowest edges over all animals stand for the whole group, so the two
            // comparisons at the end cover each animal.
            top = std::min(top, a["bounds"][1].get<double>());
            bottom = std::max(bottom, a["bounds"][3].get<double>());
        }
        double rowTop = 1e9;
        for (auto& b : TapPlayer::answers(s["tree"])) rowTop = std::min(rowTop, b["bounds"][1].get<double>());
        EXPECT_LT(bottom, rowTop);
        // Measured from the visible top given by the metrics, so the animals must begin more than
        // 104 units below it.
        EXPECT_GT(top, s["metrics"]["screenTop"].get<double>() + 64 + 40) << "below the back button's row";
    }
}

TEST_F(ComparisonScenario, TheFirstNumberGoesToTheLogAndEachButtonSitsUnderItsNumber) {
    goToChooser();
    // Must come before the level is entered: the line with the first number is written on the way
    // in, and clearing later would lose it.
    app.clearCollected();
    enterLevel(3);  // numbers below and above 10
    ASSERT_TRUE(player.waitForAnswers());
    json s = app.state();
    auto row = TapPlayer::named(s["tree"], "numberRow");
    ASSERT_TRUE(row);
    int first = (*row)["children"][0]["fields"]["value"];
    EXPECT_EQ(mmtest::countLine(app, "########### " + std::to_string(first)), 1);
    for (auto& number : (*row)["children"]) {
        int value = number["fields"]["value"];
        int id = number["fields"]["id"];
        EXPECT_EQ(number["text"], std::to_string(value));
        const json& n = number["bounds"];
        // Covers the hidden colours as well as the visible one, so whichever button a tap brings
        // up already has the right value and place.
        for (auto& b : buttonsAt(s["tree"], id)) {
            EXPECT_EQ(b["fields"]["value"], value);
            // Centred on its button, and within its pale face (the inner 60% of its width).
            const json& bb = b["bounds"];
            double buttonWidth = bb[2].get<double>() - bb[0].get<double>();
            EXPECT_NEAR(mmtest::centreOf(number).first, mmtest::centreOf(b).first, 1e-2) << value;
            // A button 100 units wide leaves its number at most 60.
            EXPECT_LE(n[2].get<double>() - n[0].get<double>(), 0.6 * buttonWidth) << value;
            // Both heights come from the same snapshot, so they can be compared although the two
            // are moving.
            EXPECT_NEAR(b["stageY"].get<double>(), number["stageY"].get<double>(), 1e-2)
                << "bobbing together";
        }
    }
}

TEST_F(ComparisonScenario, LeavingDuringTheSlideOrBeforeTheCorrectImageFadedLeavesNothingBehind) {
    struct Case {
        const char* when;
        bool answer;
        // Counted from the arrival in the scene, or from the right tap in the case that answers
        // first.
        double waitMs;
    } cases[] = {{"during the slide", false, 500},
                 {"while the numbers bob", false, 4000},
                 {"before the correct image faded", true, 300}};
    for (auto c : cases) {
        SCOPED_TRACE(c.when);
        goToChooser();
        json before = counts();
        ASSERT_TRUE(
            mmtest::tapWhere(app, [](const json& n) { return n["fields"].value("levelNum", 0) == 1; }));
        ASSERT_TRUE(buttons.waitForScene(PLAY));
        if (c.answer) {
            ASSERT_TRUE(player.waitForAnswers());
            player.tapValue(player.count());
        }
        app.wait(c.waitMs);
        app.key("back", "down");
        app.key("back", "up");
        ASSERT_TRUE(buttons.waitForScene(CHOOSER));
        // Equal without any allowance, unlike after a finished level: a single right answer opens
        // no new level, so the chooser looks as it did before.
        EXPECT_EQ(counts(), before) << "no tween, timer or object of the visit is left";
        app.clearCollected();
        // Gives a timer that outlived the visit time to fire, which would show as a change of
        // scene or a pop. The sounds of the visit itself were cleared just before.
        app.wait(3000);
        EXPECT_EQ(app.scene(), CHOOSER);
        EXPECT_EQ(mmtest::countSound(app, "audio/pop.mp3"), 0);
    }
}

}  // namespace
