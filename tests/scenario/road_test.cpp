// The whole road of one level of addition from the first start of the game, as a child
// takes it: the menu, the addition chooser, level one played through ten visits, the stars,
// the chooser again and back to the menu; and the roads out of a level part-way and into
// another, with the hearts each entry starts from. Headless, seeded, through control
// commands only.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/ad_settings.h"
#include "app/constants.h"
#include "app/scene_names.h"
#include "modes/addition/addition.h"
#include "modes/division/division.h"
#include "progress/level_manager.h"
#include "support/test_app.h"
#include "tests/scenario/drag_match_player.h"

using mmtest::countLine;
using mmtest::countSound;
using mmtest::DragMatchPlayer;
using mmtest::json;
using mmtest::TestApp;

namespace {

const std::string MENU = "scene_menu";
const std::string CHOOSER = "scene_chooseLevel_addition";
const std::string PLAY = "scene_addition";
const std::string TWIN = "scene_addition2";
const std::string MUSIC = "audio/bg_music.mp3";
const std::string CLICK = "audio/clickbutton.mp3";

// The chooser's tile of a level, and the stars drawn on it in full (not faint).
std::optional<json> tileOf(const json& tree, int level) {
    auto found =
        mmtest::findNodes(tree, [&](const json& n) { return n["fields"].value("levelNum", 0) == level; });
    if (found.empty()) return std::nullopt;
    return found.front();
}
int fullStarsOn(const json& tree, int level) {
    auto tile = tileOf(tree, level);
    if (!tile) return -1;
    const json& b = (*tile)["bounds"];
    int n = 0;
    for (auto& star : mmtest::nodesWithFile(tree, "images/staryellow.png")) {
        auto [x, y] = mmtest::centreOf(star);
        bool on = x > b[0].get<double>() && x < b[2].get<double>() && y > b[1].get<double>() &&
                  y < b[3].get<double>();
        n += on && star["alpha"].get<double>() == 1.0;
    }
    return n;
}
bool isOpen(const json& tree, int level) {
    auto tile = tileOf(tree, level);
    return tile && (*tile).value("touchable", false);
}

}  // namespace

TEST(Road, OneLevelOfAdditionFromTheFirstStartBackToTheMenu) {
    TestApp app;
    DragMatchPlayer player{[&](const std::string& c) { return app.cmd(c); }};

    // The menu of a first start: the music on, louder here than anywhere else.
    json s = app.state();
    ASSERT_EQ(s["scene"], MENU);
    EXPECT_TRUE(app.cmd("records")["records"].empty()) << "nothing stored before the first choice";
    int music = s["music"]["channel"];
    EXPECT_TRUE(s["music"]["playing"].get<bool>());
    EXPECT_DOUBLE_EQ(s["music"]["volume"].get<double>(), 0.75);
    json menuCounts = s["counts"];

    // 1. The addition button: a click, an advert scheduled, the chooser.
    app.clearCollected();
    ASSERT_TRUE(
        mmtest::tapWhere(app, [](const json& n) { return n["fields"].value("name", "") == "addition"; }));
    EXPECT_EQ(countSound(app, CLICK), 1);
    ASSERT_TRUE(player.waitForScene(CHOOSER));

    // 2. The chooser of a first start: level one open and without stars, the rest locked,
    // the music quieter here.
    s = app.state();
    EXPECT_DOUBLE_EQ(s["music"]["volume"].get<double>(), 0.25);
    EXPECT_TRUE(isOpen(s["tree"], 1));
    EXPECT_EQ(fullStarsOn(s["tree"], 1), 0);
    EXPECT_FALSE(isOpen(s["tree"], 2));
    app.wait(6000);  // long enough for either network's advert to have come
    EXPECT_EQ(countLine(app, std::string(mm::adSettings::SECOND_NETWORK_NAME) + " ADS called") +
                  countLine(app, std::string(mm::adSettings::FIRST_NETWORK_NAME) + " ads displayed"),
              1)
        << "one advert for the one choice, shown over the chooser";
    ASSERT_EQ(app.scene(), CHOOSER);
    ASSERT_TRUE(mmtest::tapWhere(app, [](const json& n) { return n["fields"].value("levelNum", 0) == 1; }));
    ASSERT_TRUE(player.waitForScene(PLAY));

    // 3. to 6. Ten visits of the play scene and its twin, two matches each.
    for (int visit = 1; visit <= 10; ++visit) {
        SCOPED_TRACE("visit " + std::to_string(visit));
        ASSERT_TRUE(player.waitForTray());
        EXPECT_EQ(app.scene(), visit % 2 ? PLAY : TWIN);
        ASSERT_TRUE(player.solvePair());
        if (visit < 10) {
            EXPECT_EQ(app.state()["score"]["levelCurrentHeart"], visit);
            ASSERT_TRUE(player.press(visit % 2 ? "nextButton" : "smileyButton"));
            ASSERT_TRUE(player.waitForScene(visit % 2 ? TWIN : PLAY));
        }
    }

    // 7. The tenth heart: three stars stored, level two open, the score back to 0.
    s = app.state();
    EXPECT_EQ(s["score"]["levelCurrentHeart"], 0);
    EXPECT_EQ(s["score"]["levelCurrentScore"], 0);
    json record = app.cmd("records")["records"]["zorblm_levels_addition"];
    EXPECT_EQ(record["starsOnLevel"][0], 3);
    EXPECT_EQ(record["locked"][0], false);
    EXPECT_EQ(record["locked"][1], false);
    EXPECT_EQ(record["locked"][2], true);
    EXPECT_TRUE(s["music"]["playing"].get<bool>()) << "the music played through every scene";
    EXPECT_EQ(s["music"]["channel"], music);

    // The chooser comes back by itself, with the three stars and the level opened.
    app.wait(9000);
    ASSERT_TRUE(player.waitForScene(CHOOSER, 3000));
    s = app.state();
    EXPECT_EQ(fullStarsOn(s["tree"], 1), 3);
    EXPECT_TRUE(isOpen(s["tree"], 2));
    EXPECT_EQ(fullStarsOn(s["tree"], 2), 0);
    EXPECT_FALSE(isOpen(s["tree"], 3));
    EXPECT_DOUBLE_EQ(s["music"]["volume"].get<double>(), 0.25);

    // Back to the menu by the chooser's back button: built afresh, the music never restarted.
    app.clearCollected();
    ASSERT_TRUE(
        mmtest::tapWhere(app, [](const json& n) { return n.value("file", "") == "images/back.png"; }));
    ASSERT_TRUE(player.waitForScene(MENU));
    s = app.state();
    EXPECT_EQ(countSound(app, CLICK), 1);
    EXPECT_EQ(countSound(app, MUSIC), 0);
    EXPECT_EQ(s["music"]["channel"], music);
    EXPECT_TRUE(s["music"]["playing"].get<bool>());
    EXPECT_DOUBLE_EQ(s["music"]["volume"].get<double>(), 0.75);
    EXPECT_EQ(s["backKeyTarget"], "exit");
    EXPECT_EQ(mmtest::findNodes(s["tree"],
                                [](const json& n) { return n["fields"].value("name", "") == "addition"; })
                  .size(),
              2u);
    // What runs on the menu now is what ran on it at the start: nothing of the road is left
    // but the level managers' sounds, which are kept for the run.
    for (const char* k : {"tweens", "timers", "frameListeners", "bodies", "collisionListeners"})
        EXPECT_EQ(s["counts"][k], menuCounts[k]) << k;

    // And from the menu, the back key leaves the game.
    app.key("back", "up");
    EXPECT_TRUE(app.rt().quitRequested());
}

namespace {

// Hearts drawn as earned in the bar of the scene in front.
int earnedHeartsShown(const json& tree) {
    return int(mmtest::findNodes(tree, [](const json& n) {
                   return n.value("file", "") == "images/heart2.png" && n.value("visible", false) &&
                          n["type"] == "button";
               }).size());
}

struct LevelAt {
    std::string mode;  // mode identifier
    int level;
};

// Opens a play scene at a level from its chooser, as a tile's tap does.
void enterLevel(TestApp& app, DragMatchPlayer& player, const LevelAt& at) {
    const mm::ModeInfo* m = mm::modeByMode(at.mode);
    ASSERT_TRUE(m);
    app.cmd("goto " + m->chooser);
    ASSERT_TRUE(player.waitForScene(m->chooser));
    mm::levelManagerFor(at.mode)->currentLevel = at.level;
    app.cmd("goto " + m->play);
    ASSERT_TRUE(player.waitForScene(m->play));
    ASSERT_TRUE(player.waitForTray());
}

}  // namespace

// The hearts belong to the level they were earned in: three pairs of addition level 1, then
// a way out and into a level. Only coming back to the same level by the back key goes on
// with them.
TEST(Road, TheLevelScoreStaysWithItsLevel) {
    enum class Leave { BackKey, BackButton, Restart };
    struct Road {
        const char* name;
        Leave leave;
        LevelAt next;
        int heartsOnEntry;
    } roads[] = {
        {"back key, then the same level", Leave::BackKey, {mm::ADDITION, 1}, 3},
        {"back key, then another level", Leave::BackKey, {mm::ADDITION, 2}, 0},
        {"back key, then another mode", Leave::BackKey, {mm::DIVISION, 1}, 0},
        {"back button, then the same level", Leave::BackButton, {mm::ADDITION, 1}, 0},
        {"a restart, then the same level", Leave::Restart, {mm::ADDITION, 1}, 0},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        mmtest::TempDir data;
        mmtest::TestOptions o;
        o.dataDir = data.path();
        auto app = std::make_unique<TestApp>(o);
        auto player = std::make_unique<DragMatchPlayer>([&](const std::string& c) { return app->cmd(c); });
        enterLevel(*app, *player, {mm::ADDITION, 1});
        for (int pair = 1; pair <= 3; ++pair) {
            ASSERT_TRUE(player->solvePair());
            if (pair < 3) {
                ASSERT_TRUE(player->press("nextButton"));
                ASSERT_TRUE(player->waitForScene(pair % 2 ? TWIN : PLAY));
                ASSERT_TRUE(player->waitForTray());
            }
        }
        ASSERT_EQ(app->state()["score"]["levelCurrentHeart"], 3);

        switch (road.leave) {
            case Leave::BackKey:
                app->key("back", "up");
                break;
            case Leave::BackButton:
                mmtest::tapBackButton(*app);
                break;
            case Leave::Restart:
                player.reset();
                app.reset();
                app = std::make_unique<TestApp>(o);
                player = std::make_unique<DragMatchPlayer>([&](const std::string& c) { return app->cmd(c); });
                break;
        }
        app->settle();
        enterLevel(*app, *player, road.next);
        json s = app->state();
        EXPECT_EQ(s["score"]["levelCurrentHeart"], road.heartsOnEntry);
        EXPECT_EQ(s["score"]["levelCurrentScore"], road.heartsOnEntry);
        EXPECT_EQ(earnedHeartsShown(s["tree"]), road.heartsOnEntry);

        // The next pair adds one heart to what the level had, and finishes nothing.
        ASSERT_TRUE(player->solvePair());
        s = app->state();
        EXPECT_EQ(s["score"]["levelCurrentHeart"], road.heartsOnEntry + 1);
        json records = app->cmd("records")["records"];
        for (auto& [name, record] : records.items())
            for (auto& stars : record.value("starsOnLevel", json::array())) EXPECT_EQ(stars, 0) << name;
    }
}
