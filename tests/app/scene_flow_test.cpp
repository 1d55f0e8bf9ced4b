// The scene graph and the back key, through the whole game.
#include <gtest/gtest.h>

#include <functional>

#include "app/back_key.h"
#include "app/my_score.h"
#include "app/scene_names.h"
#include "support/test_app.h"
#include "tests/scenario/drag_match_player.h"
#include "tests/scenario/tap_player.h"

using mmtest::TestApp;

namespace {
// The scene change needs the app's clock to run before it is over, so a short wait follows it.
// Callers that depend on the arrival check the scene name themselves.
void go(TestApp& app, const std::string& scene) {
    app.rt().scenes().gotoScene(scene);
    app.cmd("wait 40");
}
}  // namespace

TEST(BackKey, StartUpLogsAndTheMenuExits) {
    TestApp app;
    EXPECT_EQ(app.scene(), "scene_menu");
    auto& hist = app.rt().log().history();
    auto has = [&](const std::string& s) {
        // A log line is a date and time, two spaces and the message, so the message is matched at
        // the end of the line. The size test asks for something in front of it.
        return std::any_of(hist.begin(), hist.end(), [&](auto& l) { return l.size() > s.size() && l.ends_with("  " + s); });
    };
    EXPECT_TRUE(has("backKey : init()"));
    EXPECT_TRUE(has("backKey : registerKeyEvent()"));
    app.key("back", "down");
    EXPECT_FALSE(app.rt().quitRequested());  // pressing does nothing until released
    EXPECT_FALSE(app.logged("backKey pressed"));
    app.key("back", "up");
    EXPECT_TRUE(app.logged("backKey : backKey pressed"));
    EXPECT_TRUE(app.rt().quitRequested());
}

// Each case gets an app of its own, so no back target, scene or transition is carried over from
// the scene before.
TEST(BackKey, LeadsFromEveryKindOfSceneToItsTarget) {
    for (const mm::ModeInfo& m : mm::modeInfos()) {
        struct Case {
            std::string from, to;
        } cases[] = {{m.chooser, "scene_menu"}, {m.play, m.chooser}, {m.twin, m.chooser}};
        for (auto& c : cases) {
            TestApp app;
            go(app, c.from);
            ASSERT_EQ(app.scene(), c.from);
            // The target is already set on arrival, before any key is pressed.
            EXPECT_EQ(*mm::backKey::sceneName(), c.to);
            mm::myScore.levelCurrentHeart = 4;
            mm::myScore.levelCurrentScore = 3;
            app.key("back", "up");
            EXPECT_TRUE(app.rt().scenes().transitioning());  // a fade, not a cut
            app.settle();
            EXPECT_EQ(app.scene(), c.to) << "from " << c.from;
            EXPECT_EQ(mm::myScore.levelCurrentHeart, 4);  // the key keeps the level score
            EXPECT_EQ(mm::myScore.levelCurrentScore, 3);
        }
    }
}

// On a device the letter is ignored and the chooser stays. The x that follows shows that the
// simulator's shortcut is the letter b and not just any key.
TEST(BackKey, LetterBOnlyInTheSimulator) {
    for (std::string env : {"simulator", "device"}) {
        TestApp app({.environment = env});
        go(app, "scene_chooseLevel_addition");
        app.key("b", "up");
        app.settle();
        EXPECT_EQ(app.scene(), env == "simulator" ? "scene_menu" : "scene_chooseLevel_addition") << env;
        app.key("x", "up");
        EXPECT_EQ(app.scene(), env == "simulator" ? "scene_menu" : "scene_chooseLevel_addition") << env;
    }
}

// With the target forgotten, a release still reports true, as handled, but changes nothing and
// does not quit the app as it does in the menu. The press reports false and is passed on.
TEST(BackKey, NoTargetYetSwallowsTheKey) {
    TestApp app;
    mm::backKey::reset();
    EXPECT_FALSE(mm::backKey::sceneName().has_value());
    EXPECT_TRUE(mm::backKey::onKeyEvent({"back", "up"}));
    EXPECT_FALSE(mm::backKey::onKeyEvent({"back", "down"}));
    EXPECT_FALSE(app.rt().quitRequested());
}

TEST(SceneFlow, TwinScenesAlternateAndTheChooserAlwaysOpensThePlayScene) {
    TestApp app;
    EXPECT_EQ(mm::twinOf("scene_addition"), "scene_addition2");
    EXPECT_EQ(mm::twinOf("scene_addition2"), "scene_addition");
    EXPECT_EQ(mm::twinOf("scene_count2"), "scene_count");
    go(app, "scene_chooseLevel_count");
    // The chooser's tile of level 1 and the play scene's next button, tapped as a child would.
    auto tapWhere = [&](const std::string& what, const std::function<bool(const mmtest::json&)>& pred) {
        // ASSERT inside a lambda returns from the lambda only, so after a missed tap the test goes
        // on and fails again at the next scene check.
        ASSERT_TRUE(mmtest::tapWhere(app, pred)) << what << " in " << app.scene();
    };
    // The visit's exercise answered at once, then its next button.
    mmtest::TapPlayer player{[&](const std::string& c) { return app.cmd(c); }};
    // Answers the exercise with the counted value, then waits for the next button to be in place
    // before tapping it.
    auto solveAndTapNext = [&] {
        ASSERT_TRUE(player.waitForAnswers()) << app.scene();
        ASSERT_TRUE(player.tapValue(player.count())) << app.scene();
        app.wait(2300);  // the correct image fades, the buttons slide in
        tapWhere("next", [&](const mmtest::json& n) { return n["fields"].value("name", "") == "nextButton"; });
    };
    // The play scene opens once the tile's pop is over.
    auto tapLevelOne = [&] {
        tapWhere("level 1", [](const mmtest::json& n) { return n["fields"].value("levelNum", 0) == 1; });
        app.wait(100);
    };
    tapLevelOne();
    app.settle();
    EXPECT_EQ(app.scene(), "scene_count");
    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        solveAndTapNext();
        app.wait(400);
        // At 400 ms the old scene must still be showing; the further 200 ms pass the 500 ms mark,
        // and settling lets the change finish. For the first round the old scene is scene_count,
        // afterwards the last one recorded.
        EXPECT_EQ(app.scene(), seen.empty() ? "scene_count" : seen.back()) << "the change waits 500 ms";
        app.wait(200);
        app.settle();
        seen.push_back(app.scene());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"scene_count2", "scene_count", "scene_count2"}));
    // The game now stands in scene_count2. Going back and choosing level 1 again must open
    // scene_count, so the chooser does not carry on the alternation.
    app.key("back", "up");
    app.settle();
    tapLevelOne();
    app.settle();
    EXPECT_EQ(app.scene(), "scene_count");
}

// The back key is pressed while the next button's delayed change is still pending. Waiting 1000
// ms, twice that delay, gives a timer that was not cancelled time to pull the player out of the
// chooser.
TEST(SceneFlow, LeavingDuringTheNextDelayCancelsTheChange) {
    TestApp app;
    mmtest::DragMatchPlayer player{[&](const std::string& c) { return app.cmd(c); }};
    go(app, "scene_division");
    ASSERT_TRUE(player.waitForTray());
    ASSERT_TRUE(player.solvePair());
    ASSERT_TRUE(player.press("nextButton"));
    app.key("back", "up");
    app.settle();
    app.wait(1000);
    // A surviving change would have led on to the twin scene instead.
    EXPECT_EQ(app.scene(), "scene_chooseLevel_division");
}
