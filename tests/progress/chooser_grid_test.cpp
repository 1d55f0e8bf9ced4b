// The chooser's grid in a running game: tiles with their parts, pages and arrows, the tile
// tap and the remembered page, read from the state dump and driven by taps.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

#include "chooser_test_util.h"
#include "engine/display/display.h"
#include "engine/render/png_file.h"
#include "modes/addition/addition.h"
#include "modes/counting/counting_scene.h"
#include "modes/division/division.h"
#include "modes/multiplication/multiplication.h"
#include "modes/subtraction/subtraction.h"
#include "progress/level_grid.h"
#include "progress/level_manager.h"

using mmtest::countSound;
using mmtest::screenOf;
using mmtest::tapBackButton;
using mmtest::TestApp;
using namespace choosertest;

namespace {

// Positions in the state dump are rounded to thousandths.
constexpr double EPS = 1e-3;

double gridX(TestApp& app) {
    // The grid stands at 0 on page 1 and one screen width further left for each later page. Every
    // call takes a new dump, so the value is that of the moment.
    return gridOf(app.state()["tree"])["x"].get<double>();
}

// The page the running game holds, which an arrow changes as soon as its slide starts. The saved
// record is a separate thing, read with record(), and only a tap on an open tile writes the page
// there.
int pageInMemory(TestApp& app, const std::string& mode) {
    return app.state()["levels"][mode]["currentPage"].get<int>();
}

// Every Text object on the stage, by its text.
void textsOn(const engine::DisplayObject& o, std::map<std::string, const engine::Text*>& out) {
    // The kind is checked before the cast. Of two objects with the same text the later one
    // replaces the earlier in the map, and the pointers last only as long as the objects on the
    // stage.
    if (o.kind() == engine::Kind::Text) {
        auto& t = static_cast<const engine::Text&>(o);
        out[t.text()] = &t;
    }
    if (o.kind() == engine::Kind::Group)
        for (auto& c : static_cast<const engine::Group&>(o).children()) textsOn(*c, out);
}

struct FirstEntry {
    std::string mode, chooser;
    // The pages are the levels divided by the 12 tiles of a page, rounded up: 60 levels give 5 and
    // 20 give 2.
    int total, pages;
    int w, h;
};

}  // namespace

TEST(ChooserGrid, FirstEntryShowsEveryLevelOnItsPageAndOnlyLevelOneOpen) {
    const std::vector<FirstEntry> cases = {
        {"addition", "scene_chooseLevel_addition", 60, 5, 1024, 768},
        {"subtraction", "scene_chooseLevel_subtraction", 60, 5, 1920, 1080},
        {"counting", "scene_chooseLevel_count", 36, 3, 1024, 768},
        {"comparison", "scene_chooseLevel_comparison", 20, 2, 1920, 1080},
    };
    for (const FirstEntry& c : cases) {
        SCOPED_TRACE(c.chooser + " on " + std::to_string(c.w) + "x" + std::to_string(c.h));
        TestApp app(screenOf(c.w, c.h));
        enter(app, c.chooser);
        json tree = app.state()["tree"];
        auto tiles = tilesOf(tree);
        ASSERT_EQ(int(tiles.size()), c.total);
        EXPECT_EQ(tiles.begin()->first, 1);
        EXPECT_EQ(tiles.rbegin()->first, c.total);
        EXPECT_EQ(gridOf(tree)["x"].get<double>(), 0) << "page 1 on screen";

        // Page 1: 4 x 3 tiles of 175 x 140 (125 x 100 times 1.4), 10 apart, centred on the screen.
        const double w = tiles[1].tile["width"].get<double>(), h = tiles[1].tile["height"].get<double>();
        EXPECT_NEAR(w, 175, 1e-9);
        EXPECT_NEAR(h, 140, 1e-9);
        double sumX = 0, sumY = 0;
        for (int n = 1; n <= 12; ++n) {
            const int row = (n - 1) / 4, col = (n - 1) % 4;
            EXPECT_NEAR(tiles[n].x() - tiles[1].x(), col * (w + 10), EPS) << "level " << n;
            EXPECT_NEAR(tiles[n].y() - tiles[1].y(), row * (h + 10), EPS) << "level " << n;
            sumX += tiles[n].x();
            sumY += tiles[n].y();
        }
        EXPECT_NEAR(sumX / 12, mm::centerX, EPS);
        EXPECT_NEAR(sumY / 12, mm::centerY, EPS);
        // Every later page is page 1 moved right by screen widths; pages end where the levels do.
        std::set<int> pages;
        for (auto& [n, t] : tiles) {
            const int page = (n - 1) / 12 + 1, slot = (n - 1) % 12 + 1;
            pages.insert(page);
            EXPECT_NEAR(t.x() - tiles[slot].x(), (page - 1) * mm::screenWidth, EPS) << "level " << n;
            EXPECT_NEAR(t.y(), tiles[slot].y(), EPS) << "level " << n;
        }
        EXPECT_EQ(int(pages.size()), c.pages);

        // Level 1: its number at size 68 over the tile, then three empty stars.
        const Tile& one = tiles[1];
        EXPECT_TRUE(one.touchable());
        ASSERT_EQ(one.parts.size(), 4u);
        EXPECT_EQ(one.parts[0]["type"], "text");
        EXPECT_EQ(one.parts[0]["text"], "1");
        EXPECT_EQ(one.parts[0]["size"], 68);
        for (int s = 1; s <= 3; ++s) {
            EXPECT_EQ(one.parts[size_t(s)]["file"], EMPTY_STAR);
            EXPECT_DOUBLE_EQ(one.parts[size_t(s)]["alpha"].get<double>(), 1);
        }
        // Every other level: a lock, neither number nor stars, and no taps.
        for (auto& [n, t] : tiles) {
            if (n == 1) continue;
            EXPECT_FALSE(t.touchable()) << "level " << n;
            ASSERT_EQ(t.parts.size(), 1u) << "level " << n;
            EXPECT_EQ(t.parts[0]["file"], LOCK) << "level " << n;
        }

        // The arrows at the screen's edges, 5 in from them: only the next one shows.
        auto prev = single(tree, PREV), next = single(tree, NEXT);
        ASSERT_TRUE(prev && next);
        EXPECT_FALSE(visible(*prev));
        EXPECT_TRUE(visible(*next));
        EXPECT_NEAR((*prev)["width"].get<double>(), 70, 1e-9);
        EXPECT_NEAR((*prev)["height"].get<double>(), 112, 1e-9);
        EXPECT_NEAR((*prev)["stageX"].get<double>(), mm::screenLeft + 35 + 5, EPS);
        EXPECT_NEAR((*next)["stageX"].get<double>(), mm::screenRight - 35 - 5, EPS);
        EXPECT_NEAR((*prev)["stageY"].get<double>(), mm::centerY, EPS);
        EXPECT_NEAR((*next)["stageY"].get<double>(), mm::centerY, EPS);
    }
}

TEST(ChooserGrid, TheComparisonChoosersSecondPageLeavesItsThirdRowEmpty) {
    TestApp app;
    enter(app, "scene_chooseLevel_comparison");
    turnPage(app, NEXT);
    json tree = app.state()["tree"];
    auto tiles = tilesOf(tree);
    // Heights are rounded to whole numbers so that the tiles of one row fall together into a
    // single entry of the set.
    std::set<double> rowsOnScreen;
    for (auto& [n, t] : tiles)
        if (t.x() > mm::screenLeft && t.x() < mm::screenRight) {
            // The second page holds levels 13 to 20, which fill two rows of four.
            EXPECT_GE(n, 13);
            rowsOnScreen.insert(std::round(t.y()));
        }
    // Levels 1 and 5 start the first two rows of page 1. Turning a page moves the grid sideways
    // only, so their heights still serve as the measure for page 2.
    EXPECT_EQ(rowsOnScreen, (std::set<double>{std::round(tiles[1].y()), std::round(tiles[5].y())}));
    EXPECT_TRUE(visible(*single(tree, PREV)));
    EXPECT_FALSE(visible(*single(tree, NEXT))) << "page 2 is the last";
}

// A tile picture of 100 x 70 is shown at 140 x 98: on 4:3 the centres of page 1 are at
// x 287, 437, 587, 737 and y 276, 384, 492, those of page 2 1024 further right.
TEST(ChooserGrid, ASmallerTilePictureGivesTheCentresOfItsSize) {
    TestApp app;
    mmtest::TempDir pictures;
    const std::filesystem::path assets = app.rt().resources().root() / "images";
    for (const char* f : {"lock3.png", "staryellow.png", "prev-white.png", "next-white.png"})
        std::filesystem::copy_file(assets / f, pictures.path() / f);
    SDL_Surface* tile = SDL_CreateRGBSurfaceWithFormat(0, 100, 70, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(tile, nullptr);
    SDL_FillRect(tile, nullptr, SDL_MapRGBA(tile->format, 150, 100, 50, 255));
    std::string why;
    ASSERT_TRUE(engine::writePng(tile, pictures.path() / "level-wood3.png", why)) << why;
    SDL_FreeSurface(tile);

    mm::LevelManager& lm = mm::zorb_levelmanager_addition();
    lm.settings.imagePrefix = pictures.path().string() + "/";
    enter(app, "scene_chooseLevel_addition");
    EXPECT_DOUBLE_EQ(lm.settings.tileWidth, 140);
    EXPECT_DOUBLE_EQ(lm.settings.tileHeight, 98);

    auto tiles = tilesOf(app.state()["tree"]);
    ASSERT_EQ(tiles.size(), 60u);
    const double xs[] = {287, 437, 587, 737}, ys[] = {276, 384, 492};
    for (int page = 1; page <= 2; ++page)
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 4; ++col) {
                const int n = (page - 1) * 12 + row * 4 + col + 1;
                EXPECT_NEAR(tiles[n].x(), xs[col] + (page - 1) * 1024, 1e-6) << "level " << n;
                EXPECT_NEAR(tiles[n].y(), ys[row], 1e-6) << "level " << n;
                EXPECT_DOUBLE_EQ(tiles[n].tile["width"].get<double>(), 140);
                EXPECT_DOUBLE_EQ(tiles[n].tile["height"].get<double>(), 98);
            }

    // The parts of a tile stand where their offsets put them: the number 16 up from the
    // tile's centre, clear of the 42 x 42 stars along its lower edge, 4 up from it.
    const Tile& one = tiles[1];
    ASSERT_EQ(one.parts.size(), 4u);
    EXPECT_NEAR(one.parts[0]["stageX"].get<double>(), 287, 1e-6);
    EXPECT_NEAR(one.parts[0]["stageY"].get<double>(), 260, 1e-6);
    const double starX[] = {252, 287, 322};
    for (int s = 0; s < 3; ++s) {
        EXPECT_NEAR(one.parts[size_t(s) + 1]["stageX"].get<double>(), starX[s], 1e-6);
        EXPECT_NEAR(one.parts[size_t(s) + 1]["stageY"].get<double>(), 276 + 49 - 21 - 4, 1e-6);
        EXPECT_DOUBLE_EQ(one.parts[size_t(s) + 1]["width"].get<double>(), 42);
    }
    ASSERT_EQ(tiles[2].parts.size(), 1u);
    EXPECT_NEAR(tiles[2].parts[0]["stageX"].get<double>(), 437, 1e-6);
    EXPECT_NEAR(tiles[2].parts[0]["stageY"].get<double>(), 271, 1e-6);
    EXPECT_DOUBLE_EQ(tiles[2].parts[0]["width"].get<double>(), 84);  // 60 x 70 times 1.4
    EXPECT_DOUBLE_EQ(tiles[2].parts[0]["height"].get<double>(), 98);

    // The number in the numbers' look: a light fill in a dark ring.
    std::map<std::string, const engine::Text*> texts;
    textsOn(app.rt().stage(), texts);
    ASSERT_TRUE(texts.count("1"));
    EXPECT_GT(texts["1"]->outlineWidth(), 0);
    const engine::Color ring = texts["1"]->outlineColor(), fill = texts["1"]->fill;
    EXPECT_LT(ring.r + ring.g + ring.b, 0.5);
    EXPECT_GT(fill.r + fill.g + fill.b, 1.8);
}

TEST(ChooserGrid, EarnedStarsAreBrightAndTheOthersFaint) {
    TestApp app;
    mm::LevelManager& lm = mm::zorb_levelmanager_division();
    progresstest::finish(lm, 1, 3);
    progresstest::finish(lm, 2, 2);
    progresstest::finish(lm, 3, 1);
    enter(app, "scene_chooseLevel_division");

    struct Case {
        int level, stars;
    };
    auto tiles = tilesOf(app.state()["tree"]);
    for (Case c : {Case{1, 3}, Case{2, 2}, Case{3, 1}, Case{4, 0}}) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        const Tile& t = tiles[c.level];
        EXPECT_TRUE(t.touchable());
        ASSERT_EQ(t.texts().size(), 1u);
        EXPECT_EQ(t.texts()[0]["text"], std::to_string(c.level));
        // Earned stars first, then the empty ones, along the tile's lower edge.
        auto stars = t.withFile(STAR), empty = t.withFile(EMPTY_STAR);
        ASSERT_EQ(stars.size(), size_t(c.stars));
        ASSERT_EQ(empty.size(), size_t(3 - c.stars));
        for (auto& e : empty)
            for (auto& f : stars) EXPECT_LT(f["x"].get<double>(), e["x"].get<double>());
        EXPECT_TRUE(t.withFile(LOCK).empty());
    }
    EXPECT_EQ(tiles[5].withFile(LOCK).size(), 1u);
    EXPECT_FALSE(tiles[5].touchable());
}

TEST(ChooserGrid, ALockedTileDoesNothing) {
    TestApp app;
    enter(app, "scene_chooseLevel_addition");
    // Sounds collected while entering are dropped, so whatever is found later comes from the tap.
    app.clearCollected();
    tapTile(app, 2);
    // A second is longer than the 50 ms pop and the 500 ms fade together, so a level opened by
    // mistake would have changed the scene by now.
    app.wait(1000);
    json s = app.state();
    EXPECT_TRUE(app.sounds().empty()) << "no sound";
    EXPECT_DOUBLE_EQ(tilesOf(s["tree"])[2].tile["xScale"].get<double>(), 1) << "no pop";
    EXPECT_EQ(s["scene"], "scene_chooseLevel_addition") << "no scene change";
    EXPECT_FALSE(s["transitioning"].get<bool>());
    EXPECT_EQ(s["levels"]["addition"]["currentLevel"], 0);
    EXPECT_FALSE(record(app, "zorblm_levels_addition").contains("currentPage"));
}

// In order: the page stored, the click, the current level, a 50 ms pop to 1.2 and only
// then a 500 ms fade to the play scene.
TEST(ChooserGrid, AnOpenTileStoresThePageClicksPopsAndFadesToThePlayScene) {
    TestApp app;
    enter(app, "scene_chooseLevel_count");
    app.clearCollected();
    tapTile(app, 1);
    const double tappedAt = app.rt().now();
    // This and the next three checks run before the pop has had its 50 ms, so page, sound and
    // level must be set by the tap itself and not by the end of the animation.
    EXPECT_EQ(record(app, "zorblm_levels_count")["currentPage"], 1);
    EXPECT_EQ(countSound(app, CLICK), 1);
    EXPECT_EQ(app.state()["levels"]["counting"]["currentLevel"], 1);
    EXPECT_FALSE(app.rt().scenes().transitioning()) << "the pop comes first";

    // A value of -1 means not seen yet.
    double fadeFrom = -1, fadeTo = -1;
    double popScale = 0;
    // Stepping one frame at a time dates the start and end of the fade to within a frame, which is
    // the tolerance used below. The cap of 60 frames ends the loop if no fade comes, and the
    // assertions after it then fail.
    for (int frame = 0; frame < 60 && fadeTo < 0; ++frame) {
        app.rt().frame();
        const bool changing = app.rt().scenes().transitioning();
        if (changing && fadeFrom < 0) {
            fadeFrom = app.rt().now();
            // The scale is read in the frame where the fade is first seen, while the chooser's
            // tiles are still on the stage.
            popScale = tilesOf(app.state()["tree"])[1].tile["xScale"].get<double>();
        }
        if (!changing && fadeFrom >= 0) fadeTo = app.rt().now();
    }
    ASSERT_GE(fadeFrom, 0);
    ASSERT_GE(fadeTo, 0);
    EXPECT_DOUBLE_EQ(popScale, 1.2) << "the pop is over when the fade starts";
    EXPECT_NEAR(fadeFrom - tappedAt, 50, engine::Runtime::FRAME_MS + 1e-6);
    EXPECT_NEAR(fadeTo - fadeFrom, 500, engine::Runtime::FRAME_MS + 1e-6);
    EXPECT_EQ(app.scene(), "scene_count");
    EXPECT_EQ(mm::zorb_levelmanager_count().currentLevel, 1);
}

TEST(ChooserGrid, OneTapOpensOneLevel) {
    TestApp app;
    mm::LevelManager& lm = mm::zorb_levelmanager_subtraction();
    // With levels up to 13 open, tiles 2 and 3 would each open their level if tapped alone. Their
    // silence below is therefore due to the first tap.
    openUpTo(lm, 13);
    enter(app, "scene_chooseLevel_subtraction");
    auto tiles = tilesOf(app.state()["tree"]);
    app.clearCollected();
    // Fingers within the 50 ms of the pop: with the tile, another open tile and the next
    // arrow in the same frame, then a third tile in the frame after.
    app.rt().input().queueTap({tiles[1].x(), tiles[1].y()});
    app.rt().input().queueTap({tiles[2].x(), tiles[2].y()});
    app.rt().input().queueTap({mm::screenRight - 40, mm::centerY});
    app.rt().frame();
    // The fade must not have begun, or the tap on the third tile would test the scene change
    // instead of the time of the pop.
    ASSERT_FALSE(app.rt().scenes().transitioning());
    app.rt().input().queueTap({tiles[3].x(), tiles[3].y()});
    app.rt().frame();
    json s = app.state();
    EXPECT_EQ(s["levels"]["subtraction"]["currentLevel"], 1);
    EXPECT_EQ(s["levels"]["subtraction"]["currentPage"], 1);
    EXPECT_EQ(countSound(app, CLICK), 1);
    EXPECT_EQ(countSound(app, PAGE_SOUND), 0);
    // By now the pop is over but the fade is not, so the chooser can still be examined.
    app.wait(100);
    auto after = tilesOf(app.state()["tree"]);
    EXPECT_DOUBLE_EQ(after[1].tile["xScale"].get<double>(), 1.2);
    for (int n : {2, 3}) EXPECT_DOUBLE_EQ(after[n].tile["xScale"].get<double>(), 1) << "level " << n;
    EXPECT_DOUBLE_EQ(gridX(app), 0);
    app.settle();
    EXPECT_EQ(app.scene(), "scene_subtraction");
    EXPECT_EQ(lm.currentLevel, 1);
}

TEST(ChooserGrid, ArrowsSlideAPageAtATimeAndHideWhileItMoves) {
    TestApp app(screenOf(1920, 1080));
    enter(app, "scene_chooseLevel_missing_number");
    const double sw = mm::screenWidth;
    // On a screen no wider than 1024 a slide by the fixed width of 1024 could pass for a slide by
    // the screen's width.
    ASSERT_GT(sw, 1024);
    // 40 in from the edge is the centre of the arrow: the gap of 5 and half its width of 70.
    auto nextAt = [&] { return std::pair{mm::screenRight - 40, mm::centerY}; };
    auto prevAt = [&] { return std::pair{mm::screenLeft + 40, mm::centerY}; };

    const double firstX = tilesOf(app.state()["tree"])[1].x();
    app.clearCollected();
    app.tap(nextAt().first, nextAt().second);
    json s = app.state();
    // The page number changes at once, while the grid has yet to travel and both arrows are
    // hidden.
    EXPECT_EQ(pageInMemory(app, "missing_number"), 2);
    EXPECT_FALSE(visible(*single(s["tree"], PREV)));
    EXPECT_FALSE(visible(*single(s["tree"], NEXT)));
    EXPECT_EQ(countSound(app, PAGE_SOUND), 1);
    // A second tap on the hidden arrow during the slide starts nothing.
    app.wait(100);
    app.tap(nextAt().first, nextAt().second);
    EXPECT_EQ(pageInMemory(app, "missing_number"), 2);
    EXPECT_EQ(countSound(app, PAGE_SOUND), 1);
    const double midway = gridX(app);
    // Between the two resting places the grid is still moving, which proves that the second tap
    // came during the slide.
    EXPECT_LT(midway, 0);
    EXPECT_GT(midway, -sw);
    app.wait(300);
    s = app.state();
    EXPECT_NEAR(gridOf(s["tree"])["x"].get<double>(), -sw, EPS);
    EXPECT_TRUE(visible(*single(s["tree"], PREV)));
    EXPECT_TRUE(visible(*single(s["tree"], NEXT)));
    auto tiles = tilesOf(s["tree"]);
    EXPECT_NEAR(tiles[13].x(), firstX, EPS) << "page 2 where page 1 was";
    EXPECT_LT(tiles[1].x(), mm::screenLeft) << "page 1 gone off to the left";

    // On to the last page: the next arrow goes, a tap where it was does nothing.
    for (int page = 3; page <= 5; ++page) turnPage(app, NEXT);
    s = app.state();
    EXPECT_EQ(pageInMemory(app, "missing_number"), 5);
    EXPECT_NEAR(gridOf(s["tree"])["x"].get<double>(), -4 * sw, EPS);
    EXPECT_TRUE(visible(*single(s["tree"], PREV)));
    EXPECT_FALSE(visible(*single(s["tree"], NEXT)));
    app.clearCollected();
    app.tap(nextAt().first, nextAt().second);
    app.wait(400);
    EXPECT_EQ(pageInMemory(app, "missing_number"), 5);
    EXPECT_TRUE(app.sounds().empty());

    // And back: one page per tap, with the page sound.
    app.tap(prevAt().first, prevAt().second);
    EXPECT_EQ(countSound(app, PAGE_SOUND), 1);
    app.wait(400);
    EXPECT_EQ(pageInMemory(app, "missing_number"), 4);
    EXPECT_NEAR(gridX(app), -3 * sw, EPS);
    // The single tap above went from 5 to 4, so these three turns end on page 1.
    for (int page = 3; page >= 1; --page) turnPage(app, PREV);
    s = app.state();
    EXPECT_NEAR(gridOf(s["tree"])["x"].get<double>(), 0, 1e-6);
    EXPECT_FALSE(visible(*single(s["tree"], PREV)));
    EXPECT_TRUE(visible(*single(s["tree"], NEXT)));
    // Turning pages stores nothing.
    EXPECT_FALSE(record(app, "zorblm_levels_missing_number").contains("currentPage"));
}

TEST(ChooserGrid, ThePageOfATappedLevelIsWhereTheChooserOpensNextTime) {
    TestApp app;
    mm::LevelManager& lm = mm::zorb_levelmanager_addition();
    openUpTo(lm, 30);
    enter(app, "scene_chooseLevel_addition");
    // Level 30 is on page (30 - 1) / 12 + 1 = 3, two turns from the first.
    turnPage(app, NEXT);
    turnPage(app, NEXT);
    tapTile(app, 30);
    EXPECT_EQ(record(app, "zorblm_levels_addition")["currentPage"], 3);
    app.wait(100);
    app.settle();
    ASSERT_EQ(app.scene(), "scene_addition");
    EXPECT_EQ(lm.currentLevel, 30);

    tapBackButton(app);
    ASSERT_EQ(app.scene(), "scene_chooseLevel_addition");
    json s = app.state();
    EXPECT_EQ(s["levels"]["addition"]["currentPage"], 3);
    EXPECT_NEAR(gridOf(s["tree"])["x"].get<double>(), -2 * mm::screenWidth, EPS);
    EXPECT_TRUE(visible(*single(s["tree"], PREV)));
    EXPECT_TRUE(visible(*single(s["tree"], NEXT)));
    auto tiles = tilesOf(s["tree"]);
    // Levels 25 and 36 are the first and last of page 3, so with both inside the edges the page is
    // on screen.
    EXPECT_GT(tiles[25].x(), mm::screenLeft);
    EXPECT_LT(tiles[36].x(), mm::screenRight);
}

TEST(ChooserGrid, APageTurnedWithoutATapIsForgotten) {
    TestApp app;
    mm::LevelManager& lm = mm::zorb_levelmanager_multiplication();
    openUpTo(lm, 13);
    enter(app, "scene_chooseLevel_multiplication");
    turnPage(app, NEXT);
    // This tap stores page 2, the value that has to survive the turn to page 3 further down.
    tapTile(app, 13);
    app.wait(100);
    app.settle();
    ASSERT_EQ(app.scene(), "scene_multiplication");
    tapBackButton(app);
    ASSERT_EQ(app.scene(), "scene_chooseLevel_multiplication");
    EXPECT_NEAR(gridX(app), -mm::screenWidth, EPS) << "page 2, where level 13 was tapped";

    turnPage(app, NEXT);
    // Page 3 is held in memory only. Leaving for the menu without tapping a tile drops it, and the
    // next entry goes back to the stored page 2.
    EXPECT_EQ(pageInMemory(app, "multiplication"), 3);
    tapBackButton(app);
    ASSERT_EQ(app.scene(), "scene_menu");
    enter(app, "scene_chooseLevel_multiplication");
    EXPECT_EQ(pageInMemory(app, "multiplication"), 2);
    EXPECT_NEAR(gridX(app), -mm::screenWidth, EPS);
    EXPECT_EQ(record(app, "zorblm_levels_multiplication")["currentPage"], 2);
}

// A tile of the page going out can still be tapped while the grid slides: the chooser
// reopens on that tile's page, not on the page that was coming in.
TEST(ChooserGrid, ATapDuringASlideStoresThePageOfTheTappedTile) {
    TestApp app;
    mm::LevelManager& lm = mm::zorb_levelmanager_addition();
    openUpTo(lm, 13);
    enter(app, "scene_chooseLevel_addition");
    const double restX = tilesOf(app.state()["tree"])[1].x();
    app.tap(mm::screenRight - 40, mm::centerY);
    EXPECT_EQ(pageInMemory(app, "addition"), 2);
    // One frame is enough to set the grid moving while leaving tile 1 on the screen.
    app.rt().frame();
    // Where it is now, a little way to the left: the tap comes in the very next frame.
    const Tile one = tilesOf(app.state()["tree"])[1];
    EXPECT_LT(one.x(), restX - 10);
    EXPECT_GT(one.x(), mm::screenLeft);
    app.rt().input().queueTap({one.x(), one.y()});
    app.rt().frame();
    EXPECT_EQ(lm.currentLevel, 1);
    // The page is worked out from the tapped level, so 1 is stored although the page in memory was
    // already 2.
    EXPECT_EQ(record(app, "zorblm_levels_addition")["currentPage"], 1);
    app.wait(100);
    app.settle();
    ASSERT_EQ(app.scene(), "scene_addition");
    tapBackButton(app);
    EXPECT_NEAR(gridX(app), 0, 1e-6);
}

TEST(ChooserGrid, TheRecordsSoundSwitchSilencesTheTileAndThePages) {
    TestApp app;
    mm::LevelManager& lm = mm::zorb_levelmanager_count();
    enter(app, "scene_chooseLevel_count");
    lm.updateAudio(false);
    // The chooser is left and entered again, so the sounds are checked on a visit that began with
    // the switch off.
    tapBackButton(app);
    enter(app, "scene_chooseLevel_count");
    app.clearCollected();
    turnPage(app, NEXT);
    turnPage(app, PREV);
    tapTile(app, 1);
    app.wait(100);
    app.settle();
    EXPECT_EQ(app.scene(), "scene_count") << "the tap still opens the level";
    // Only the chooser's two sounds are counted, since the play scene is open by now and may have
    // sounds of its own.
    EXPECT_EQ(countSound(app, PAGE_SOUND), 0);
    EXPECT_EQ(countSound(app, CLICK), 0);
}
