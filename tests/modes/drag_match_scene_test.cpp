// The drag-and-match scene with scripted draws: the real addition rules (or a mode built
// for the test from the same parts) with chosen numbers, so that a visit shows exactly the
// case under test: the variant switch, equal results, a tile over a tile, a drag that
// leaves the tile as it was, the follow-up after two quick matches, the tray's timing (of
// addition and of subtraction), a slot that is not the card's last child, and matching
// outside show..hide.
#include "modes/drag_match/drag_match_scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/constants.h"
#include "app/globals.h"
#include "app/my_score.h"
#include "app/scene_names.h"
#include "components/exercise_creator.h"
#include "modes/addition/addition.h"
#include "modes/subtraction/subtraction.h"
#include "progress/level_manager.h"
#include "support/scripted_draw.h"
#include "support/test_app.h"
#include "tests/scenario/drag_match_player.h"

using mm::DragMatchMode;
using mm::DragMatchScene;
using mmtest::DragMatchPlayer;
using mmtest::json;
using mmtest::TestApp;

namespace {

// The mode's own generator, fed the numbers of a script instead of random ones.
DragMatchMode withDraws(DragMatchMode m, std::vector<int> draws) {
    // The script sits behind a shared pointer because the mode is copied on its way to the scene:
    // the copies go on reading one list. With {3, 4, 2, 5} the first exercise takes 3 and 4, the
    // second 2 and 5.
    auto script = std::make_shared<mmtest::ScriptedDraw>(mmtest::ScriptedDraw{std::move(draws)});
    // Taken before the member is overwritten; calling m.generateExercise from inside its own
    // replacement would recurse without end.
    auto generate = m.generateExercise;
    // The draw that the scene passes in is left unnamed and unused, so no random number reaches
    // the exercise, while the mode's own rules still decide which ranges to ask for.
    m.generateExercise = [=](int range, int level, const mm::dragMatch::Draw&) {
        return generate(range, level, [=](int lo, int hi) {
            int v = script->fn()(lo, hi);
            // A scripted number outside the range the rules ask for fails the test here, rather
            // than producing an exercise that the mode could not have drawn by itself.
            EXPECT_TRUE(v >= lo && v <= hi) << v << " outside " << lo << ".." << hi;
            return v;
        });
    };
    return m;
}

class DragMatchSceneTest : public ::testing::Test {
  protected:
    TestApp app;
    DragMatchPlayer player{[this](const std::string& c) { return app.cmd(c); }};

    // Enters "scene_addition" at the level with the given description; returns the scene
    // once its show "did" has run (and, unless told otherwise, once the tray rests).
    DragMatchScene* enter(const DragMatchMode& mode, int level, bool waitForTray = true) {
        app.rt().scenes().registerScene("scene_addition", [mode] { return mm::makeDragMatchScene(mode); });
        mm::levelManagerFor(mode.mode)->currentLevel = level;
        app.rt().scenes().gotoScene("scene_addition", {engine::SceneOptions::Effect::Fade, 500});
        app.settle();
        auto* scene = dynamic_cast<DragMatchScene*>(app.rt().scenes().current());
        EXPECT_NE(scene, nullptr);
        if (scene && waitForTray) {
            EXPECT_TRUE(player.waitForTray());
        }
        return scene;
    }
    json tree() { return app.state()["tree"]; }
    // The children of the group holding the slot with this tag: the card.
    std::vector<json> card(const json& t, const std::string& tag) {
        std::vector<json> out;
        mmtest::findNodes(t, [&](const json& n) {
            if (!n.contains("children")) return false;
            for (auto& c : n["children"])
                if (c["fields"].value("belongTo", "") == tag) out = n["children"];
            return false;
        });
        return out;
    }
    static bool allOfType(const std::vector<json>& nodes, const std::string& type) {
        if (nodes.empty()) return false;
        for (auto& n : nodes)
            if (n["type"] != type && !isSlot(n)) return false;
        return true;
    }
    // The slot is the dashed question mark in both variants.
    static bool isSlot(const json& n) { return n.value("file", "") == "images/numbers2/questionmark.png"; }
};

TEST_F(DragMatchSceneTest, OneCardInTextTurnsTheOtherToTextToo) {
    struct Case {
        const char* what;
        int level;
        std::vector<int> draws;
        bool firstImages, secondImages, tilesImages;
        double tileSize;
    } cases[] = {
        {"both within 99: pictures everywhere", 17, {3, 4, 20, 5}, true, true, true, 0},
        {"the second goes over 99: the first card is written too", 17, {3, 4, 50}, false, false, false, 100},
        {"levels 17-20, 50 + 50 = 100 first: text from the first card on",
         20,
         {50, 3, 4},
         false,
         false,
         false,
         100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DragMatchScene* scene = enter(withDraws(mm::addition::mode(), c.draws), c.level);
        ASSERT_NE(scene, nullptr);
        json t = tree();
        auto first = card(t, "G1");
        auto second = card(t, "G2");
        ASSERT_EQ(first.size(), 5u);
        ASSERT_EQ(second.size(), 5u);
        EXPECT_TRUE(allOfType(first, c.firstImages ? "image" : "text"));
        EXPECT_TRUE(allOfType(second, c.secondImages ? "image" : "text"));
        auto tiles = DragMatchPlayer::tiles(t);
        ASSERT_EQ(tiles.size(), 4u);
        EXPECT_TRUE(allOfType(tiles, c.tilesImages ? "image" : "text"));
        for (auto& tile : tiles) {
            if (c.tilesImages) {
                EXPECT_DOUBLE_EQ(tile["xScale"].get<double>(), 0.8);
            } else {
                EXPECT_EQ(tile["size"], c.tileSize);
                EXPECT_FALSE(tile["embossed"].get<bool>());
            }
        }
        // The number put into the first card on its match takes the visit's variant.
        ASSERT_TRUE(player.solveSlot("G1"));
        json t2 = tree();
        auto placed = mmtest::findNodes(t2, [&](const json& n) {
            return n["fields"].value("value", -1) == scene->exercise(0).answer &&
                   !n["fields"].contains("id") && (n["type"] == "image" || n["type"] == "text");
        });
        ASSERT_EQ(placed.size(), 1u);
        // One variant for the screen, both cards and the number put in.
        EXPECT_EQ(scene->useImages(), c.secondImages);
        if (c.secondImages) {
            EXPECT_EQ(placed[0]["type"], "image");
            EXPECT_DOUBLE_EQ(placed[0]["xScale"].get<double>(), 0.8);
        } else {
            EXPECT_EQ(placed[0]["type"], "text");
            EXPECT_EQ(placed[0]["size"], 150);
        }
        EXPECT_DOUBLE_EQ(placed[0]["x"].get<double>(), mm::centerX + 400) << "where the question mark was";
        app.key("back", "up");
        app.settle();
    }
}

TEST_F(DragMatchSceneTest, ATrayNumberWithoutAPictureTurnsAllTilesToText) {
    DragMatchMode mode = withDraws(mm::addition::mode(), {3, 4, 2, 5});
    // Both exercises give 7, so the tray gets 105, 7, 33 and 7. The two results must stay in the
    // set, or the slots could not be solved at the end; 105 is the number that has no picture.
    mode.answerSet = [](int, int r1, int r2, const mm::dragMatch::Shuffle&) {
        return std::vector<int>{105, r1, 33, r2};
    };
    DragMatchScene* scene = enter(mode, 41);
    ASSERT_NE(scene, nullptr);
    // The tray's switch to text is separate from the visit's flag: the flag still says images
    // although the four tiles are text.
    EXPECT_TRUE(scene->useImages()) << "the cards keep their pictures";
    json t = tree();
    EXPECT_TRUE(allOfType(card(t, "G1"), "image"));
    auto tiles = DragMatchPlayer::tiles(t);
    ASSERT_EQ(tiles.size(), 4u);
    EXPECT_TRUE(allOfType(tiles, "text"));
    for (auto& tile : tiles) EXPECT_EQ(tile["size"], 100);
    EXPECT_TRUE(player.solvePair()) << "and the visit plays as ever";
}

TEST_F(DragMatchSceneTest, ATileOverATileIsNoMatchAndEqualTilesFitEitherSlot) {
    // 3 + 4 and 2 + 5: two sevens in the tray.
    DragMatchScene* scene = enter(withDraws(mm::addition::mode(), {3, 4, 2, 5}), 1);
    ASSERT_NE(scene, nullptr);
    json t = tree();
    std::vector<json> sevens;
    for (auto& tile : DragMatchPlayer::tiles(t))
        if (tile["fields"]["value"] == 7) sevens.push_back(tile);
    // Guards the premise of the test: with fewer than two equal tiles the drag below would prove
    // nothing.
    ASSERT_EQ(sevens.size(), 2u);
    auto a = mmtest::centreOf(sevens[0]);
    auto b = mmtest::centreOf(sevens[1]);
    player.touch("began", a.first, a.second);
    // Ten steps carry the first seven onto the centre of the second, so the overlap builds up
    // gradually as in a real drag.
    for (int i = 1; i <= 10; ++i)
        player.touch("moved", a.first + (b.first - a.first) * i / 10,
                     a.second + (b.second - a.second) * i / 10);
    // Time has to pass while the tiles overlap, so that the frames in between have the chance to
    // report a collision before the counts are read.
    app.wait(200);  // held over the other seven
    EXPECT_EQ(scene->solvedCount(), 0);
    EXPECT_EQ(DragMatchPlayer::tiles(tree()).size(), 4u) << "neither seven is taken";
    EXPECT_EQ(DragMatchPlayer::slots(tree()).size(), 2u);
    // Released away from a slot, the first seven goes back home; that leaves the second one alone
    // at its place for the next touch.
    player.touch("ended", b.first, b.second);

    // The second seven fills the upper slot, the first one the lower.
    auto upper = DragMatchPlayer::slotOf(tree(), "G1");
    ASSERT_TRUE(upper);
    player.touch("began", b.first, b.second);
    player.touch("moved", b.first, mmtest::centreOf(*upper).second);
    auto [ux, uy] = mmtest::centreOf(*upper);
    player.touch("moved", ux, uy);
    player.touch("ended", ux, uy);
    EXPECT_FALSE(DragMatchPlayer::slotOf(tree(), "G1"));
    // Only one seven is left, so this succeeds only if the tile that was dragged first is still
    // usable after its drag over the other.
    ASSERT_TRUE(player.solveSlot("G2"));
    EXPECT_EQ(scene->solvedCount(), 2);
    // The heart counts the pair of cards, not the single match: two solved slots give one.
    EXPECT_EQ(mm::myScore.levelCurrentHeart, 1);
}

TEST_F(DragMatchSceneTest, ADragLeavesTheTileAtItsSizeAndHome) {
    DragMatchScene* scene = enter(withDraws(mm::addition::mode(), {3, 4, 2, 6}), 1);
    ASSERT_NE(scene, nullptr);
    json tile;
    // The results are 7 and 8, so a tile with another value cannot match whatever it is dragged
    // across, and every release must send it home.
    for (auto& t : DragMatchPlayer::tiles(tree()))
        if (t["fields"]["value"] != 7 && t["fields"]["value"] != 8) tile = t;
    ASSERT_FALSE(tile.is_null());
    int id = tile["fields"]["id"];
    auto home = mmtest::centreOf(tile);
    // The last one begins twice, as when a window lost the mouse-up of the drag before.
    struct Release {
        double x, y;
        bool beganTwice;
    } releases[] = {{300, 300, false}, {mm::centerX, mm::centerY, false}, {50, 700, false}, {300, 300, true}};
    for (auto r : releases) {
        player.touch("began", home.first, home.second);
        // A second "began" without an "ended" in between must not take a size or place from the
        // middle of a drag as the one to return to.
        if (r.beganTwice) player.touch("began", home.first, home.second);
        player.touch("moved", r.x, r.y);
        player.touch("ended", r.x, r.y);
        json back;
        // The tile is found again by its id in a fresh snapshot, taken directly after the release
        // with no wait in between.
        for (auto& t : DragMatchPlayer::tiles(tree()))
            if (t["fields"]["id"] == id) back = t;
        ASSERT_FALSE(back.is_null());
        EXPECT_DOUBLE_EQ(back["xScale"].get<double>(), 0.8) << "released at " << r.x << "," << r.y;
        EXPECT_DOUBLE_EQ(back["yScale"].get<double>(), 0.8);
        EXPECT_DOUBLE_EQ(back["stageX"].get<double>(), tile["stageX"].get<double>());
        EXPECT_DOUBLE_EQ(back["stageY"].get<double>(), tile["stageY"].get<double>());
    }
    EXPECT_EQ(scene->solvedCount(), 0);
}

TEST_F(DragMatchSceneTest, TwoQuickMatchesGiveOneFollowUpAThousandMillisecondsAfterTheFirst) {
    DragMatchScene* scene = enter(withDraws(mm::addition::mode(), {3, 4, 2, 6}), 1);
    ASSERT_NE(scene, nullptr);
    auto first = player.solveSlot("G2");
    ASSERT_TRUE(first);
    ASSERT_TRUE(player.solveSlot("G1"));
    // The second match must fall inside the first one's delay, otherwise the two follow-ups would
    // not be pending together.
    ASSERT_LT(app.rt().now() - *first, 1000);
    // The wait is worked out from the clock because solving the second card took time. If the
    // first match came at 5000 and the clock shows 5400, this waits 550 and stops at 5950, 50 ms
    // before the follow-up is due; the next wait ends at 6050.
    app.wait(*first + 1000 - app.rt().now() - 50);
    EXPECT_FALSE(DragMatchPlayer::named(tree(), "smileyButton"));
    app.wait(100);
    EXPECT_TRUE(DragMatchPlayer::named(tree(), "smileyButton")) << "the first follow-up has come";
    // Long enough for the second follow-up too, which is due less than 1000 ms after the first
    // one.
    app.wait(2000);
    json t = tree();
    auto count = [&](const std::string& name) {
        return mmtest::findNodes(t, [&](const json& n) { return n["fields"].value("name", "") == name; })
            .size();
    };
    EXPECT_EQ(count("smileyButton"), 1u) << "the second follow-up does nothing";
    EXPECT_EQ(count("nextButton"), 1u);
    EXPECT_TRUE(DragMatchPlayer::tiles(t).empty()) << "the tray has dropped and gone";
    // The count is back at 0 after the follow-up although two slots were solved.
    EXPECT_EQ(scene->solvedCount(), 0);
}

TEST_F(DragMatchSceneTest, BothNextButtonsReleasedMakeOneSceneChange) {
    ASSERT_NE(enter(withDraws(mm::addition::mode(), {3, 4, 2, 6}), 1), nullptr);
    ASSERT_TRUE(player.solveSlot("G1"));
    ASSERT_TRUE(player.solveSlot("G2"));
    // Empties the log, so that a line with "ignored" found below can only come from the two
    // buttons or the scene change they start.
    app.clearCollected();
    ASSERT_TRUE(player.press("smileyButton"));
    ASSERT_TRUE(player.press("nextButton"));
    ASSERT_TRUE(player.waitForScene(mm::twinOf("scene_addition")));
    app.wait(1000);
    EXPECT_FALSE(app.logged("ignored")) << "a second scene change was asked for";
}

// For addition the sum is 1000 + 200 + 500 = 1700. For subtraction the poll ticks at 300, 600, 900
// and 1200; the tick at 1200 is the first to find the card landed at 1000, which gives 1200 + 200
// + 500 = 1900.
TEST_F(DragMatchSceneTest, TheTrayRisesAfterTheSecondCardOrAtThePollThatFindsItLanded) {
    struct Case {
        const char* what;
        const DragMatchMode& mode;
        double landsAfterShow;  // second card at 1000 ms, then 200 ms delay and 500 ms rise
    } cases[] = {{"addition: from the second card's landing", mm::addition::mode(), 1700},
                 {"subtraction: from the first 300 ms tick after it", mm::subtraction::mode(), 1900}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DragMatchScene* scene = enter(withDraws(c.mode, {3, 4, 2, 6}), 1, false);
        ASSERT_NE(scene, nullptr);
        ASSERT_TRUE(scene->gameActive());
        // Show "did" ran in the frame that ended the fade: the clock starts from here.
        double restY = mm::screenBottom - 100;
        // One tile stands for the whole tray; at(0) throws if there are no tiles, so an empty tray
        // cannot pass unnoticed.
        auto trayY = [&] { return DragMatchPlayer::tiles(tree()).at(0)["stageY"].get<double>(); };
        // Stops 60 ms before the landing, and the wait of 100 below ends 40 ms after it, so the
        // landing is pinned between the two looks. Larger y is lower on the screen.
        app.wait(c.landsAfterShow - 60);
        EXPECT_GT(trayY(), restY + 1) << "still rising";
        app.wait(100);
        EXPECT_DOUBLE_EQ(trayY(), restY);
        app.key("back", "up");
        app.settle();
    }
}

TEST_F(DragMatchSceneTest, LeavingBeforeTheCardsLandLeavesNoPollBehind) {
    // The chooser is visited first because leaving the scene leads back to it: both counts are
    // then taken in the same place and differ only by what the visit left behind.
    app.rt().scenes().gotoScene("scene_chooseLevel_addition");
    app.settle();
    json before = app.state()["counts"];
    DragMatchMode mode = withDraws(mm::addition::mode(), {3, 4, 2, 6});
    // Addition with the polling start, so the way of waiting for the cards is the only thing
    // changed in the mode.
    mode.trayTiming.start = mm::TrayTiming::Start::PollCardsInPlace;
    ASSERT_NE(enter(mode, 1, false), nullptr);
    // After the first tick at 300 ms and well before the second card lands at 1000, so the poll
    // still has work to do when the scene is left.
    app.wait(400);
    app.key("back", "up");
    app.settle();
    ASSERT_EQ(app.scene(), "scene_chooseLevel_addition");
    EXPECT_EQ(app.state()["counts"], before);
}

TEST_F(DragMatchSceneTest, ASlotAnywhereOnTheCardAndAnAnswerAboveTheRangeStillMatch) {
    // A mode built from the same parts with cards of four numbers, one hidden: the slot is
    // the card's first child here, and 13 lies above the range of 10.
    DragMatchMode mode = mm::addition::mode();
    auto cards = std::make_shared<std::vector<mm::dragMatch::Exercise>>();
    // Positions count from 1: place 1 hides the 5 and place 4 hides the 13. The answer is stored
    // beside the sequence and has to agree with it, since nothing here derives it.
    cards->push_back({{}, {5, 6, 7, 8}, 1, 5});
    cards->push_back({{}, {10, 11, 12, 13}, 4, 13});
    // Shared for the same reason as the cards: a copy of the generator must go on at the next
    // card. Asking for a third one would throw in at().
    auto next = std::make_shared<size_t>(0);
    mode.generateExercise = [cards, next](int, int, const mm::dragMatch::Draw&) {
        return cards->at((*next)++);
    };
    // Looks at the range alone, so an answer of 13 does not change the variant at this level.
    mode.turnsToText = [](const mm::dragMatch::Exercise&, int range) { return range > mm::MAX_IMAGE_VALUE; };
    mode.buildCard = [](const mm::dragMatch::Exercise& e, bool images) {
        return images ? mm::ExerciseCreator::createMissingNumbers(e.sequence, e.hiddenPosition)
                      : mm::ExerciseCreator::createMissingNumbersText(e.sequence, e.hiddenPosition);
    };
    DragMatchScene* scene = enter(mode, 2);
    ASSERT_NE(scene, nullptr);
    auto values = scene->answers();
    // Each result must be in the tray once, even the one above the range, or its slot could not be
    // filled.
    EXPECT_EQ(std::count(values.begin(), values.end(), 13), 1);
    EXPECT_EQ(std::count(values.begin(), values.end(), 5), 1);
    json t = tree();
    auto first = card(t, "G1");
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0]["fields"].value("belongTo", ""), "G1") << "the hidden first number is the slot";
    ASSERT_TRUE(player.solvePair());
    EXPECT_EQ(mm::myScore.levelCurrentHeart, 1);
}

TEST_F(DragMatchSceneTest, OverlapsOutsideShowAndHideAreIgnoredWithALine) {
    mm::zorb_levelmanager_addition().currentLevel = 1;
    // Built by hand and not through the scene manager, so that the test decides when show and hide
    // run and can call onCollision at moments when normal play would not.
    auto scene = std::make_unique<DragMatchScene>(withDraws(mm::addition::mode(), {3, 4, 2, 6}));
    app.rt().stage().insert(scene->viewPtr());
    scene->create();
    auto find = [&](const std::function<bool(const engine::DisplayObject&)>& pred) {
        engine::ObjPtr found;
        // A std::function, because the lambda calls itself. Only groups and buttons are cast and
        // descended into; of several matches the last one is kept, and without a match the pointer
        // stays null.
        std::function<void(const engine::ObjPtr&)> walk = [&](const engine::ObjPtr& o) {
            if (pred(*o)) found = o;
            if (o->kind() == engine::Kind::Group || o->kind() == engine::Kind::Button)
                for (auto& c : static_cast<engine::Group&>(*o).children()) walk(c);
        };
        walk(scene->viewPtr());
        return found;
    };
    engine::ObjPtr slot = find([](const engine::DisplayObject& o) { return o.fields.belongTo == "G1"; });
    // The value and id alone are not enough: the test for touch listeners and for no slot tag
    // narrows the search to a tile that can be dragged.
    engine::ObjPtr tile = find([](const engine::DisplayObject& o) {
        return o.fields.id && o.fields.value == 7 && !o.fields.belongTo && o.hasTouchListeners();
    });
    ASSERT_TRUE(slot && tile);
    // A matching pair, 7 on the slot for 3 + 4, so that the inactive scene is the only reason for
    // the count to stay at 0.
    engine::CollisionEvent e{engine::CollisionPhase::Began, tile, slot};

    app.clearCollected();
    scene->onCollision(e);
    app.wait(0);
    EXPECT_TRUE(app.logged("game not active: onCollision has been ignored"));
    EXPECT_EQ(scene->solvedCount(), 0) << "before show";

    // Both phases run directly one after the other; the same event is then sent again to show that
    // the scene is closed to matches after hide as it was before show.
    scene->show(engine::ScenePhase::Did);
    scene->hide(engine::ScenePhase::Did);
    app.clearCollected();
    scene->onCollision(e);
    app.wait(0);
    EXPECT_TRUE(app.logged("game not active: onCollision has been ignored"));
    EXPECT_EQ(scene->solvedCount(), 0) << "after hide";
    // The view was put on the stage by hand, so it is taken off by hand before the scene object
    // goes out of scope.
    scene->viewPtr()->removeSelf();
}

}  // namespace
