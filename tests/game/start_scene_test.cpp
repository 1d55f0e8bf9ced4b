// Opening a scene by name: the start option --scene and the control mode's goto, through
// the real binary where it matters.
#include <gtest/gtest.h>

#include "game/options.h"
#include "support/test_app.h"
#include "tests/support/binary_run.h"

using mmtest::json;

namespace {

using GameRun = mmtest::BinaryRun;

// Standard output and error in one, with a data directory of its own.
GameRun runGame(const std::string& args, const std::string& input) {
    // A new directory for each call, so no run sees the progress of another. It is removed on
    // return, after the output has been collected.
    mmtest::TempDir tmp;
    return mmtest::runGame("--data-dir " + (tmp.path() / "data").string() + " " + args, input,
                           "env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy", mmtest::Stderr::Merge);
}

// Names are matched with their case, so "Scene_menu" is refused. An unknown name brings the list
// of scenes; a missing value brings only the usage of the option.
TEST(StartScene, TheOptionTakesOnlyTheGamesSceneNames) {
    struct Case {
        std::vector<std::string> args;
        std::string scene;  // empty: refused
        std::string errorHas;
        bool listsNames = true;
    } cases[] = {
        {{}, "scene_menu", ""},
        {{"--scene", "scene_chooseLevel_comparison"}, "scene_chooseLevel_comparison", ""},
        {{"--scene", "scene_count2", "--headless"}, "scene_count2", ""},
        {{"--scene", "scene_nowhere"}, "", "unknown scene \"scene_nowhere\""},
        {{"--scene", "Scene_menu"}, "", "the scenes are: scene_menu, scene_chooseLevel_count"},
        {{"--scene"}, "", "--scene needs a value: NAME", false},
    };
    for (auto& c : cases) {
        mm::ParsedArgs r = mm::parseArgs(c.args);
        const std::string& error = r.error;
        bool ok = r.action == mm::ParsedArgs::Action::Run;
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.back());
        // Stops before the options are read if acceptance is not as expected; an empty `scene` in
        // the table stands for a refusal.
        ASSERT_EQ(ok, !c.scene.empty()) << error;
        if (ok) {
            EXPECT_EQ(r.options.firstScene, c.scene);
        } else {
            EXPECT_NE(error.find(c.errorHas), std::string::npos) << error;
            if (c.listsNames) {
                EXPECT_NE(error.find("scene_comparison2"), std::string::npos)
                    << "every name is listed: " << error;
            }
        }
    }
}

TEST(StartScene, AnUnknownSceneIsRefusedWithStatusTwo) {
    // The refusal comes before control mode begins: the first line is the error and not the ready
    // message, although a quit is waiting on the input.
    GameRun r = runGame("--headless --control --scene scene_nowhere", "quit\n");
    EXPECT_EQ(r.exitCode, 2);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines[0].rfind(
                  "mathmeadow: unknown scene \"scene_nowhere\" for --scene; the scenes are: scene_menu, ", 0),
              0u)
        << r.lines[0];
}

TEST(StartScene, TheComparisonChooserOpensFirstAndLeadsOn) {
    GameRun r =
        runGame("--headless --control --seed 3 --scene scene_chooseLevel_comparison",
                "goto scene_nowhere\ngoto\ngoto scene_comparison extra\ngoto scene_comparison\nwait 1000\n"
                "state\nkey back up\nwait 1000\nstate\nquit\n");
    ASSERT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.lines.size(), 11u);  // ready and ten answers
    json ready = json::parse(r.lines[0]);
    EXPECT_EQ(ready["scene"], "scene_chooseLevel_comparison");
    EXPECT_EQ(ready["backKeyTarget"], "scene_menu") << "the chooser's own back-key target";
    auto tiles =
        mmtest::findNodes(ready["tree"], [](const json& n) { return n["fields"].contains("levelNum"); });
    EXPECT_EQ(tiles.size(), 20u);
    int onScreen = 0;
    // Tiles of the second page are in the tree as well, placed past the right edge. Comparing
    // stageX with that edge counts 12 of the 20, which leaves 8 for the next page.
    for (auto& t : tiles)
        onScreen += t["stageX"].get<double>() < ready["metrics"]["screenRight"].get<double>();
    EXPECT_EQ(onScreen, 12) << "the first of two pages";
    // With a second page to go to, the arrow must be in the tree exactly once and be visible.
    auto next = mmtest::nodesWithFile(ready["tree"], "images/next-white.png");
    ASSERT_EQ(next.size(), 1u);
    EXPECT_TRUE(next[0]["visible"].get<bool>());

    json unknown = json::parse(r.lines[1]);
    EXPECT_FALSE(unknown["ok"].get<bool>());
    EXPECT_NE(unknown["error"].get<std::string>().find(
                  "unknown scene \"scene_nowhere\"; the scenes are: scene_menu"),
              std::string::npos);
    // A goto without a name is refused, and the run goes on to answer the next command.
    EXPECT_FALSE(json::parse(r.lines[2])["ok"].get<bool>());
    EXPECT_FALSE(json::parse(r.lines[3])["ok"].get<bool>()) << "a word too many";
    json went = json::parse(r.lines[4]);
    EXPECT_TRUE(went["ok"].get<bool>());
    EXPECT_TRUE(went["transitioning"].get<bool>()) << "a fade, not a cut";
    json play = json::parse(r.lines[6]);
    EXPECT_EQ(play["scene"], "scene_comparison");
    EXPECT_EQ(play["backKeyTarget"], "scene_chooseLevel_comparison");
    EXPECT_EQ(play["levels"]["comparison"]["currentLevel"], 1) << "no level was picked: the first";
    EXPECT_EQ(json::parse(r.lines[9])["scene"], "scene_chooseLevel_comparison") << "back to the chooser";
}

}  // namespace
