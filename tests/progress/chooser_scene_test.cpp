// The seven chooser scenes in a running game: what each builds and in which order, its
// title, the music, the flying animals, the multiplier, the addition chooser's console
// lines, and a level of addition played through to the chooser that shows its stars.
#include "progress/chooser_scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/globals.h"
#include "chooser_test_util.h"
#include "modes/addition/addition.h"
#include "progress/level_manager.h"
#include "tests/scenario/drag_match_player.h"

using mmtest::tapBackButton;
using mmtest::TestApp;
using namespace choosertest;

namespace {

struct Chooser {
    std::string mode, scene, title;
};
const std::vector<Chooser>& allChoosers() {
    static const std::vector<Chooser> all = {
        {"addition", "scene_chooseLevel_addition", "Levels - Addition"},
        {"subtraction", "scene_chooseLevel_subtraction", "Levels - Subtraction"},
        {"multiplication", "scene_chooseLevel_multiplication", "Levels - Multiplication"},
        {"division", "scene_chooseLevel_division", "Levels - Division"},
        {"missing_number", "scene_chooseLevel_missing_number", "Levels - Missing Number"},
        {"counting", "scene_chooseLevel_count", "Levels - Count"},
        {"comparison", "scene_chooseLevel_comparison", "Levels - Comparison"},
    };
    return all;
}

// What a node of the view is, in a word.
std::string what(const json& n) {
    if (n["type"] == "group") return holdsTiles(n) ? "grid" : "group";
    if (n["type"] == "text") return "text " + n["text"].get<std::string>();
    return n["type"].get<std::string>() + " " + n.value("file", "");
}

std::vector<std::string> lifeLines(const TestApp& app, const std::string& scene) {
    std::vector<std::string> out;
    for (auto& l : app.logLines()) {
        auto at = l.find(scene + " : ");
        if (at != std::string::npos) out.push_back(l.substr(at));
    }
    return out;
}

}  // namespace

TEST(ChooserScene, EveryChooserStacksItsFurnitureInOrderWithItsTitle) {
    for (const Chooser& c : allChoosers()) {
        SCOPED_TRACE(c.scene);
        TestApp app;
        EXPECT_EQ(mm::chooserTitle(c.mode), c.title);
        enter(app, c.scene);
        json s = app.state();
        json view = viewOf(s["tree"]);
        ASSERT_FALSE(view.is_null());
        std::vector<std::string> stack;
        for (auto& n : view["children"]) stack.push_back(what(n));
        EXPECT_EQ(stack, (std::vector<std::string>{"image images/background.png", "group", "grid",
                                                   "image " + PREV, "image " + NEXT, "button images/back.png",
                                                   "group", "text " + c.title}));
        // The title, light, over a dark outline of copies of itself.
        const json& outline = view["children"][view["children"].size() - 2];
        EXPECT_EQ(outline["fields"]["name"], "titleOutline");
        ASSERT_FALSE(outline["children"].empty());
        for (auto& copy : outline["children"]) {
            EXPECT_EQ(copy["text"], c.title);
            EXPECT_NEAR(copy["stageX"].get<double>(), 512, 3);
            EXPECT_NEAR(copy["stageY"].get<double>(), 48, 3);
            EXPECT_LT(
                copy["fill"][0].get<double>() + copy["fill"][1].get<double>() + copy["fill"][2].get<double>(),
                1);
        }
        const json& title = view["children"].back();
        EXPECT_EQ(title["fill"], json::array({1, 1, 1, 1}));
        EXPECT_EQ(title["stageX"], 512);
        EXPECT_EQ(title["stageY"], 48);
        EXPECT_EQ(title["size"], 40);
        EXPECT_FALSE(title["embossed"].get<bool>());
        EXPECT_EQ(s["backKeyTarget"], "scene_menu");
        // The menu started the music at 0.75; the chooser turns it down.
        EXPECT_TRUE(s["music"]["playing"].get<bool>());
        EXPECT_DOUBLE_EQ(s["music"]["volume"].get<double>(), 0.25);
    }
}

TEST(ChooserScene, OnlyTheMultiplicationChooserStartsTheTableAgain) {
    TestApp app;
    for (const Chooser& c : allChoosers()) {
        SCOPED_TRACE(c.scene);
        mm::multiplicator = 7;
        enter(app, c.scene);
        EXPECT_EQ(mm::multiplicator, c.mode == "multiplication" ? 1 : 7);
        app.rt().scenes().gotoScene("scene_menu");
        app.settle();
    }
}

TEST(ChooserScene, OnlyTheAdditionChooserTellsTheConsoleOfItsLifeCycle) {
    for (const Chooser& c : allChoosers()) {
        SCOPED_TRACE(c.scene);
        TestApp app;
        enter(app, c.scene);
        tapBackButton(app);
        ASSERT_EQ(app.scene(), "scene_menu");
        app.state();  // collects the lines of the frames since
        const std::vector<std::string> expected =
            c.mode == "addition" ? std::vector<std::string>{"scene_chooseLevel_addition : create()",
                                                            "scene_chooseLevel_addition : show()",
                                                            "scene_chooseLevel_addition : show()",
                                                            "scene_chooseLevel_addition : hide()",
                                                            "scene_chooseLevel_addition : hide()",
                                                            "scene_chooseLevel_addition : destroy()"}
                                 : std::vector<std::string>{};
        EXPECT_EQ(lifeLines(app, c.scene), expected);
        // The lines are dated: "dd/mm/yy HH:MM:SS  scene_chooseLevel_addition : create()".
        for (auto& l : app.logLines()) {
            if (l.find(c.scene + " : ") != std::string::npos) {
                EXPECT_EQ(l.find("  " + c.scene), 17u) << l;
            }
        }
    }
}

// One animal every 3000 ms while the chooser is shown; leaving takes them all, and the
// chooser's sounds are loaded once a run, so visits leave nothing behind.
TEST(ChooserScene, FlyingAnimalsComeEveryThreeSecondsAndVisitsLeaveNothingBehind) {
    TestApp app;
    auto animals = [&] {
        json view = viewOf(app.state()["tree"]);
        return view["children"][1]["children"].size();
    };
    auto backToMenu = [&] {
        tapBackButton(app);
        ASSERT_EQ(app.scene(), "scene_menu");
        app.wait(500);  // the menu's own animals are as many after every visit
    };
    std::vector<json> menuCounts;
    for (int visit = 1; visit <= 3; ++visit) {
        SCOPED_TRACE("visit " + std::to_string(visit));
        const double entered = app.rt().now();
        enter(app, "scene_chooseLevel_count");
        EXPECT_EQ(animals(), 0u);
        app.wait(entered + 3000 - app.rt().now() + 100);
        EXPECT_EQ(animals(), 1u);
        app.wait(3000);
        EXPECT_EQ(animals(), 2u);
        backToMenu();
        json counts = app.state()["counts"];
        menuCounts.push_back(counts);
    }
    EXPECT_EQ(menuCounts[1], menuCounts[0]);
    EXPECT_EQ(menuCounts[2], menuCounts[0]);
}

// Through the whole game: level 1 of addition played to its tenth heart; the chooser that
// comes back by itself shows the stars earned and level 2 open, ready to be played.
TEST(ChooserScene, AFinishedLevelOfAdditionShowsItsStarsAndTheNextLevelOpen) {
    TestApp app;
    mmtest::DragMatchPlayer player{[&](const std::string& c) { return app.cmd(c); }};
    enter(app, "scene_chooseLevel_addition");
    tapTile(app, 1);
    ASSERT_TRUE(player.waitForScene("scene_addition"));
    for (int visit = 1; visit <= 10; ++visit) {
        SCOPED_TRACE("visit " + std::to_string(visit));
        ASSERT_TRUE(player.waitForTray());
        ASSERT_TRUE(player.solvePair());
        if (visit < 10) {
            ASSERT_TRUE(player.press(visit % 2 ? "nextButton" : "smileyButton"));
            ASSERT_TRUE(player.waitForScene(visit % 2 ? "scene_addition2" : "scene_addition"));
        }
    }
    app.wait(10000);
    ASSERT_TRUE(player.waitForScene("scene_chooseLevel_addition"));

    auto tiles = tilesOf(app.state()["tree"]);
    auto stars = tiles[1].withFile(STAR);
    ASSERT_EQ(stars.size(), 3u);
    for (auto& star : stars) EXPECT_DOUBLE_EQ(star["alpha"].get<double>(), 1) << "three stars earned";
    const Tile& two = tiles[2];
    EXPECT_TRUE(two.touchable());
    EXPECT_TRUE(two.withFile(LOCK).empty());
    ASSERT_EQ(two.texts().size(), 1u);
    EXPECT_EQ(two.texts()[0]["text"], "2");
    EXPECT_TRUE(two.withFile(STAR).empty());
    ASSERT_EQ(two.withFile(EMPTY_STAR).size(), 3u);
    EXPECT_EQ(tiles[3].withFile(LOCK).size(), 1u);

    tapTile(app, 2);
    ASSERT_TRUE(player.waitForScene("scene_addition"));
    EXPECT_EQ(mm::zorb_levelmanager_addition().currentLevel, 2);
}
