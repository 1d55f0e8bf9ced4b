// Every component in one test scene, seen through the control mode's state dump, left
// behind cleanly by a scene change, and drawn for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/common.h"
#include "app/constants.h"
#include "app/globals.h"
#include "app/my_score.h"
#include "component_test_util.h"
#include "components/balloon_creator.h"
#include "components/butterfly_creator.h"
#include "components/exercise_creator.h"
#include "components/heart_creator.h"
#include "components/image_table_creator.h"
#include "components/my_grid_view.h"
#include "components/top_down_image_mover.h"
#include "modes/addition/addition.h"
#include "modes/division/division.h"
#include "support/test_app.h"

using mmtest::json;
using mmtest::TestApp;

namespace {
// Builds two scenes out of the game's components, runs them inside the test app and checks the
// JSON state dump rather than the objects themselves. Each test registers a scene, goes to it,
// waits until its movements have played and then picks nodes out of the dumped tree by file, text,
// type or fields. The first test also returns to the menu and compares running work and live
// objects with the counts taken there before. That only holds because each component with a
// destroy is destroyed while its scene is being hidden.
const char* SCENE = "scene_test_components";

// Builds what a drag-and-match play scene shows at its completion: two cards, a tray of
// four tiles, the hearts bar, flying animals and balloons; plus a bobbing smiley.
class ComponentsScene : public engine::Scene {
  public:
    // Insertion order sets the stacking, from the background up to the smiley. The animals start
    // launching here, while the balloons are only prepared and wait for the tray to arrive.
    void create() override {
        mm::createBackgroundImage(view(), "images/background.png");
        hearts_ = mm::HeartCreator::create();
        view().insert(hearts_->group());
        // The third number is the answer, which the card hides behind its question mark: 3 + 4 = 7
        // here and 12 / 4 = 3 on the next card.
        first_ = mm::ExerciseCreator::create({3, 4, 7}, mm::ADDITION);
        second_ = mm::ExerciseCreator::newText({12, 4, 3}, mm::DIVISION);
        view().insert(first_->group());
        view().insert(second_->group());
        tray_ = engine::newGroup(&view());
        int values[] = {7, 2, 9, 1};
        for (int n = 1; n <= 4; ++n) {
            auto tile = engine::newImage(tray_.get(), mm::ExerciseCreator::numberImage(values[n - 1]));
            mm::scaleObj(tile, 0.8);
            tile->fields.id = n;
            tile->fields.value = values[n - 1];
        }
        // Sets the four tiles out 250 apart around the centre, at centerX - 375, - 125, + 125 and
        // + 375, and 100 below the screen's bottom edge, so they start out of sight.
        mm::imageTableCreator::new2(*tray_, 4, mm::centerX, 4, 250, 250, mm::screenBottom + 100);
        animals_ = mm::ButterflyCreator::create(1000);
        view().insert(animals_->group());
        animals_->createAndMoveButterflies();
        balloons_ = mm::BalloonCreator::create();
        view().insert(balloons_->group());
        auto smiley = engine::newImageRect(&view(), "images/smilies/happy/3.png", 150, 150);
        smiley->x = mm::centerX;
        // Only x is set on the smiley, because the mover sets its y around 540.
        smileyBob_ = mm::TopDownImageMover::new2(smiley, 540, 10);
    }
    // The steps are chained by callbacks: the second card's arrival starts the tray's rise, and
    // the end of the rise starts the bobbing and the balloons. Both cards start together, and
    // nothing waits for the first.
    void show(engine::ScenePhase phase) override {
        if (phase != engine::ScenePhase::Did) return;
        first_->moveDown();
        second_->moveDown2([this] {
            engine::TweenParams rise;
            // Moves the whole tray group up by 200 and leaves the tiles' own y within it alone.
            rise.to.y = -200;
            rise.time = 500;
            rise.guard = guard();
            rise.onComplete = [this](engine::DisplayObject&) {
                // The mover works in the tray's coordinates, so the base is still the tiles'
                // original y. With the tray at -200 they show at screenBottom + 100 - 200, which
                // is 100 above the bottom edge.
                trayBob_ = mm::TopDownImageMover::create(tray_, mm::screenBottom + 100, 10);
                balloons_->createAndMoveBalloons();
            };
            mm::rt().tweens().to(tray_, rise);
        });
    }
    // Everything is destroyed in the Will phase, before the scene is gone. The components from
    // create are there by then and need no check.
    void hide(engine::ScenePhase phase) override {
        if (phase != engine::ScenePhase::Will) return;
        first_->destroy();
        second_->destroy();
        hearts_->destroy();
        animals_->destroy();
        balloons_->destroy();
        smileyBob_->destroy();
        // This mover exists only once the tray has finished rising, so it is still null if the
        // scene is left earlier.
        if (trayBob_) trayBob_->destroy();
    }

  private:
    std::shared_ptr<mm::ExerciseCard> first_, second_;
    std::shared_ptr<mm::HeartsBar> hearts_;
    std::shared_ptr<mm::FlyingAnimals> animals_;
    std::shared_ptr<mm::Balloons> balloons_;
    std::shared_ptr<mm::TopDownImageMover> smileyBob_, trayBob_;
    std::shared_ptr<engine::Group> tray_;
};

const char* SCENE_COUNTING = "scene_test_components_counting";

// The other shapes: a missing-number card, a counting grid of one animal, and a number
// row of buttons as the comparison mode lays it out.
class CountingScene : public engine::Scene {
  public:
    void create() override {
        auto wh = mm::getWidthHeight("images/animals/5.png");
        // Thirteen animals at 8 to a row give rows of 8 and 5, at half the picture's size and 150
        // apart. The rows begin at y -500, so moving the group by 650 puts them at 150 and 300.
        grid_ = mm::imageTableCreator::create(nullptr, "images/animals/5.png", mm::centerX, wh.width / 2,
                                              wh.height / 2, 13, 8, 150, 150, -500);
        view().insert(grid_);
        grid_->y = 650;  // where the grid's slide would bring it: rows at 150 and 300
        // With 1 as the second argument, the first number, 15, is the one replaced by the question
        // mark.
        card_ = mm::ExerciseCreator::createMissingNumbers({15, 16, 17, 18}, 1);
        view().insert(card_->group());
        std::vector<mm::ImageParam> numbers;
        for (int v : {4, 12, 7, 30}) {
            auto file = mm::ExerciseCreator::numberImage(v);
            auto size = mm::getWidthHeight(file);
            numbers.emplace_back(file, size.width, size.height, 0.2, 0.2);
        }
        row_ = mm::MyGridView::create(nullptr, mm::screenLeft, 600, numbers, 5, 60, 0, {}, true, 0);
        // The row can only be centred after it is built, since its width depends on the pictures
        // in it. For example, a row 400 wide on a screen 1000 wide is shifted by 300, which leaves
        // 300 on either side.
        row_->x = (mm::screenWidth - row_->width()) / 2;
        int i = 0;
        // Runs through the same numbers in the same order as above, so each button gets the value
        // its picture shows.
        for (int v : {4, 12, 7, 30}) row_->child(i++)->fields.value = v;
        view().insert(row_);
    }
    void show(engine::ScenePhase phase) override {
        if (phase == engine::ScenePhase::Did) card_->moveDown();
    }
    void hide(engine::ScenePhase phase) override {
        if (phase == engine::ScenePhase::Will) card_->destroy();
    }

  private:
    std::shared_ptr<mm::ExerciseCard> card_;
    std::shared_ptr<engine::Group> grid_, row_;
};

// Tests for "fields" before calling the predicate, so predicates may read n["fields"] directly. On
// a const node the JSON library does not allow looking up a key that is missing.
std::vector<json> withFields(const json& tree, const std::function<bool(const json&)>& pred) {
    return mmtest::findNodes(tree, [&](const json& n) { return n.contains("fields") && pred(n); });
}
}  // namespace

TEST(ComponentsScene, TheStateDumpShowsEveryComponentAndASceneChangeLeavesNothingBehind) {
    TestApp app;
    auto& rt = app.rt();
    rt.scenes().registerScene(SCENE, [] { return std::make_unique<ComponentsScene>(); });
    app.settle();
    auto baseline = mmtest::running(rt);
    long liveOnMenu = engine::DisplayObject::liveCount();
    mm::myScore.levelCurrentHeart = 3;

    rt.scenes().gotoScene(SCENE);
    app.wait(3500);  // cards down, tray up, balloons rising, a few animals on their way
    json s = app.state();
    ASSERT_EQ(s["scene"], SCENE);
    const json& tree = s["tree"];

    // First card: number images with their fields, down at 768 / 2.6 - 100 on the screen.
    auto three = mmtest::nodesWithFile(tree, "images/numbers2/3.png");
    ASSERT_EQ(three.size(), 1u);
    EXPECT_EQ(three[0]["fields"], json({{"id", 1}, {"value", 3}}));
    EXPECT_NEAR(three[0]["stageX"].get<double>(), mm::centerX - 400, 1e-3);
    EXPECT_NEAR(three[0]["stageY"].get<double>(), 768 / 2.6 - 100, 1e-3);
    // Both slots are the dashed question mark, the text card's too: the first at 768 / 2.6
    // - 100, the second, carrying its answer, at 380.
    auto slots = mmtest::nodesWithFile(tree, "images/numbers2/questionmark.png");
    ASSERT_EQ(slots.size(), 2u);
    std::sort(slots.begin(), slots.end(), [](const json& a, const json& b) {
        return a["stageY"].get<double>() < b["stageY"].get<double>();
    });
    EXPECT_EQ(slots[0]["fields"], json({{"id", 5}, {"value", 7}}));
    EXPECT_EQ(slots[1]["fields"], json({{"id", 5}, {"value", 3}}));
    EXPECT_NEAR(slots[1]["stageY"].get<double>(), 380, 1e-3);
    // Second card: written numbers, not embossed (a ring does that work).
    auto written = mmtest::nodesWithText(tree, "=");
    ASSERT_EQ(written.size(), 1u);
    EXPECT_FALSE(written[0]["embossed"].get<bool>());

    // Tray: four tiles with id and value, risen to 100 above the bottom and bobbing there.
    auto tiles = withFields(tree, [](const json& n) {
        return n["fields"].contains("id") && n["fields"].contains("value") && n.contains("file") &&
               n["fields"].size() == 2 && n["stageY"].get<double>() > 500;
    });
    ASSERT_EQ(tiles.size(), 4u);
    int values[] = {7, 2, 9, 1};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(tiles[i]["fields"]["value"], values[i]);
        EXPECT_NEAR(tiles[i]["stageX"].get<double>(), mm::centerX - 375 + 250.0 * double(i), 1e-3);
        EXPECT_NEAR(tiles[i]["stageY"].get<double>(), mm::screenBottom - 100, 10 + 1e-3);
    }

    // Hearts: twenty buttons, three of the earned ones shown.
    auto hearts = mmtest::findNodes(tree, [](const json& n) { return n["type"] == "button"; });
    EXPECT_EQ(hearts.size(), 20u);
    int earned = 0;
    for (auto& h : hearts)
        if (h["file"] == "images/heart2.png" && h["visible"].get<bool>()) ++earned;
    EXPECT_EQ(earned, 3);

    // Flying animals and balloons, with their speeds.
    auto animals = withFields(tree, [](const json& n) { return n["fields"].value("speed", 0.0) == 10000; });
    EXPECT_EQ(animals.size(), 3u);
    for (auto& a : animals) EXPECT_TRUE(a["file"].get<std::string>().starts_with("images/animals/"));
    auto rising = withFields(tree, [](const json& n) { return n["fields"].value("speed", 0.0) == 5000; });
    EXPECT_GE(rising.size(), 8u);

    if (const char* shot = std::getenv("MATHMEADOW_COMPONENTS_SCREENSHOT")) {
        std::string err;
        EXPECT_TRUE(rt.screenshot(shot, &err)) << err;
    }
    auto png = app.dataDir() / "components.png";
    json answer = app.cmd("screenshot " + png.string());
    EXPECT_TRUE(answer["ok"].get<bool>()) << answer.dump();
    EXPECT_GT(std::filesystem::file_size(png), 10000u);

    // Back to the menu: the scene's hide destroys everything; nothing keeps running.
    rt.scenes().gotoScene("scene_menu");
    app.settle();
    rt.frame();
    EXPECT_EQ(app.scene(), "scene_menu");
    EXPECT_EQ(mmtest::running(rt), baseline);
    EXPECT_EQ(engine::DisplayObject::liveCount(), liveOnMenu);
}

TEST(ComponentsScene, MissingNumberCardCountingGridAndNumberRowShowInTheStateDump) {
    TestApp app;
    auto& rt = app.rt();
    rt.scenes().registerScene(SCENE_COUNTING, [] { return std::make_unique<CountingScene>(); });
    app.settle();
    rt.scenes().gotoScene(SCENE_COUNTING);
    // Gives the card time to finish sliding down before its position is read.
    app.wait(1000);
    json s = app.state();
    ASSERT_EQ(s["scene"], SCENE_COUNTING);
    const json& tree = s["tree"];

    // The card: the question mark first, carrying 15, then 16, 17, 18; no ids.
    auto card = withFields(tree, [](const json& n) {
        std::string f = n.value("file", "");
        return f.starts_with("images/numbers2/") && n["fields"].contains("value") &&
               !n["fields"].contains("id");
    });
    ASSERT_EQ(card.size(), 4u);
    EXPECT_EQ(card[0]["file"], "images/numbers2/questionmark.png");
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(card[i]["fields"]["value"], 15 + int(i));
        EXPECT_NEAR(card[i]["stageX"].get<double>(), mm::centerX - 300 + 200.0 * double(i), 1e-3);
        EXPECT_NEAR(card[i]["stageY"].get<double>(), 768 / 2.6 - 100, 1e-3);
    }

    // The grid: 8 on the first row, 5 on the second, each row centred.
    auto animals = mmtest::nodesWithFile(tree, "images/animals/5.png");
    ASSERT_EQ(animals.size(), 13u);
    // Adds up each row's distances from the screen's centre. In a centred row they cancel out:
    // five animals 150 apart lie at -300, -150, 0, 150 and 300. This works for the even row of 8
    // as well as the odd row of 5.
    double sums[2] = {0, 0};
    for (size_t i = 0; i < 13; ++i) {
        size_t row = i < 8 ? 0 : 1;
        EXPECT_NEAR(animals[i]["stageY"].get<double>(), 150 + 150.0 * double(row), 1e-3);
        sums[row] += animals[i]["stageX"].get<double>() - mm::centerX;
    }
    EXPECT_NEAR(sums[0], 0, 1e-6);
    EXPECT_NEAR(sums[1], 0, 1e-6);

    // The number row: buttons 1 to 4, left-anchored, 60 apart edge to edge, centred.
    auto row = mmtest::findNodes(tree, [](const json& n) { return n["type"] == "button"; });
    ASSERT_EQ(row.size(), 4u);
    int values[] = {4, 12, 7, 30};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(row[i]["fields"], json({{"id", int(i) + 1}, {"value", values[i]}}));
        if (i > 0) {
            // The first bound is a node's left edge and the third its right edge, so this measures
            // the gap between neighbours whatever the widths of their pictures.
            EXPECT_NEAR(row[i]["bounds"][0].get<double>() - row[i - 1]["bounds"][2].get<double>(), 60, 1e-3);
        }
    }
    // Equal space left of the first button and right of the last one shows that the row is
    // centred.
    EXPECT_NEAR(row[0]["bounds"][0].get<double>() - mm::screenLeft,
                mm::screenRight - row[3]["bounds"][2].get<double>(), 1e-3);
}
