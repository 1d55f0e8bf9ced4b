// A screen that changes size while the game runs: the metrics follow it for the next scene,
// the menu and the choosers are laid out again at once (a chooser on its page), and a play
// scene keeps its layout with everything outside the area it was made for clipped away.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/globals.h"
#include "engine/render/renderer.h"
#include "tests/progress/chooser_test_util.h"
#include "tests/support/test_app.h"

using mmtest::TestApp;
using namespace choosertest;

namespace {

constexpr double EPS = 1e-3;  // the state dump rounds to thousandths

struct Size {
    int w, h;
};

// The visible area of a w x h screen in content units, as a letterbox of 1024 x 768.
struct Area {
    double left, top, right, bottom;
};
Area areaOf(Size s) {
    double scale = std::min(s.w / 1024.0, s.h / 768.0);
    double left = -(s.w - 1024 * scale) / 2 / scale, top = -(s.h - 768 * scale) / 2 / scale;
    return {left, top, 1024 - left, 768 - top};
}

// The one node of a list, or an empty one (with a failure) when there is not exactly one.
json only(const std::vector<json>& nodes, const char* what) {
    if (nodes.size() != 1) {
        ADD_FAILURE() << nodes.size() << " nodes of the " << what;
        return json{{"bounds", {0, 0, 0, 0}}, {"stageX", 0}, {"stageY", 0}, {"rotation", 0}};
    }
    return nodes[0];
}

json metrics(TestApp& app) { return app.state()["metrics"]; }

void expectMetrics(TestApp& app, Size s) {
    Area a = areaOf(s);
    json m = metrics(app);
    EXPECT_NEAR(m["screenLeft"].get<double>(), a.left, EPS);
    EXPECT_NEAR(m["screenTop"].get<double>(), a.top, EPS);
    EXPECT_NEAR(m["screenRight"].get<double>(), a.right, EPS);
    EXPECT_NEAR(m["screenBottom"].get<double>(), a.bottom, EPS);
    EXPECT_NEAR(m["screenWidth"].get<double>(), a.right - a.left, EPS);
    EXPECT_NEAR(m["screenHeight"].get<double>(), a.bottom - a.top, EPS);
    EXPECT_NEAR(m["centerX"].get<double>(), 512, EPS);
    EXPECT_NEAR(m["centerY"].get<double>(), 384, EPS);
    EXPECT_NEAR(app.rt().contentWidth(), a.right - a.left, EPS);
}

// The offscreen frame's pixel at (x, y), without its unused byte.
Uint32 pixel(const SDL_Surface* s, int x, int y) {
    return static_cast<const Uint32*>(s->pixels)[y * s->pitch / 4 + x] & 0xFFFFFF;
}

// How many pixels of the column band [x0, x1) x [y0, y1) are not black.
long litIn(const SDL_Surface* s, int x0, int x1, int y0, int y1) {
    long n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += pixel(s, x, y) != 0;
    return n;
}

const std::vector<std::pair<Size, Size>> RESIZES = {
    {{1024, 768}, {1280, 720}},  {{1024, 768}, {1920, 1080}}, {{1280, 720}, {1024, 768}},
    {{1280, 720}, {720, 1280}},  {{1024, 768}, {800, 600}},   {{720, 1280}, {1920, 1080}},
};

TEST(ScreenResize, TheMenuIsLaidOutAgainAtOnceForTheNewScreen) {
    for (auto [from, to] : RESIZES) {
        SCOPED_TRACE(std::to_string(from.w) + "x" + std::to_string(from.h) + " to " + std::to_string(to.w) + "x" +
                     std::to_string(to.h));
        TestApp app({.width = from.w, .height = from.h});
        ASSERT_EQ(app.scene(), "scene_menu");
        expectMetrics(app, from);
        json before = app.state()["counts"];

        app.rt().setScreenSize(to.w, to.h);
        EXPECT_TRUE(app.rt().screenChanged());
        app.wait(100);
        ASSERT_EQ(app.scene(), "scene_menu");
        EXPECT_FALSE(app.rt().scenes().transitioning()) << "no fade";
        EXPECT_FALSE(app.rt().screenChanged());
        EXPECT_FALSE(app.rt().contentClip()) << "a menu laid out anew needs no clip";
        expectMetrics(app, to);
        Area a = areaOf(to);

        json tree = app.state()["tree"];
        // The background covers the visible area, centred (on an upright screen it is cut at
        // the sides); the sun and the switch keep 64 from the right.
        json bg = only(mmtest::nodesWithFile(tree, "images/background.png"), "background");
        EXPECT_LE(bg["bounds"][0].get<double>(), a.left + EPS);
        EXPECT_NEAR(bg["bounds"][1].get<double>(), a.top, EPS);
        EXPECT_GE(bg["bounds"][2].get<double>(), a.right - EPS);
        EXPECT_NEAR(bg["bounds"][3].get<double>(), a.bottom, EPS);
        EXPECT_NEAR(bg["bounds"][0].get<double>() + bg["bounds"][2].get<double>(), a.left + a.right, EPS);
        json sun = only(mmtest::nodesWithFile(tree, "images/sun.png"), "sun");
        EXPECT_NEAR(sun["stageX"].get<double>(), a.right - 64, EPS);
        auto on = mmtest::nodesWithFile(tree, "images/music_on.png");
        ASSERT_EQ(on.size(), 1u);
        EXPECT_NEAR(on[0]["stageX"].get<double>(), a.right - 64, EPS);
        EXPECT_NEAR(on[0]["stageY"].get<double>(), a.bottom - 64, EPS);

        // The new menu's animations run (the old one's hide must not cancel them) and the
        // old menu left nothing behind.
        app.wait(1500);
        json sun2 = only(mmtest::nodesWithFile(app.state()["tree"], "images/sun.png"), "sun");
        EXPECT_NE(sun2["rotation"].get<double>(), sun["rotation"].get<double>()) << "the sun rocks on";
        EXPECT_EQ(app.state()["counts"]["objects"], before["objects"]);

        // Nothing drawn is black on the menu: no band.
        app.rt().renderOffscreen();
        const SDL_Surface* shot = app.rt().offscreenSurface();
        ASSERT_EQ(shot->w, to.w);
        ASSERT_EQ(shot->h, to.h);
        for (int x : {0, to.w / 2, to.w - 1})
            for (int y : {0, to.h / 2, to.h - 1}) EXPECT_NE(pixel(shot, x, y), 0u) << x << "," << y;
    }
}

TEST(ScreenResize, AChooserIsLaidOutAgainOnThePageItShows) {
    TestApp app;
    enter(app, "scene_chooseLevel_missing_number");
    turnPage(app, NEXT);
    turnPage(app, NEXT);
    ASSERT_EQ(app.state()["levels"]["missing_number"]["currentPage"], 3);

    app.rt().setScreenSize(1280, 720);
    app.wait(100);
    ASSERT_EQ(app.scene(), "scene_chooseLevel_missing_number");
    expectMetrics(app, {1280, 720});
    EXPECT_EQ(app.state()["levels"]["missing_number"]["currentPage"], 3) << "the page turned to, not the stored one";
    json tree = app.state()["tree"];
    EXPECT_NEAR(gridOf(tree)["x"].get<double>(), -2 * mm::screenWidth, EPS) << "the grid shows page 3";
    auto next = single(tree, NEXT);
    ASSERT_TRUE(next);
    EXPECT_NEAR((*next)["stageX"].get<double>(), mm::screenRight - 35 - 5, EPS) << "the arrow at the new edge";
    json bg = only(mmtest::nodesWithFile(tree, "images/background.png"), "background");
    EXPECT_NEAR(bg["bounds"][0].get<double>(), mm::screenLeft, EPS);
    EXPECT_NEAR(bg["bounds"][2].get<double>(), mm::screenRight, EPS);

    // Back on the menu and in again: the stored page (the last tile tapped: none), as before.
    app.rt().scenes().gotoScene("scene_menu");
    app.settle();
    enter(app, "scene_chooseLevel_missing_number");
    EXPECT_EQ(app.state()["levels"]["missing_number"]["currentPage"], 1);
}

TEST(ScreenResize, APlaySceneKeepsItsLayoutClippedToItsOldAreaUntilTheNextScene) {
    TestApp app;
    app.cmd("goto scene_addition");
    app.settle();
    app.wait(1500);
    ASSERT_EQ(app.scene(), "scene_addition");
    // Held, so that a scene made anew could not have the same view.
    std::shared_ptr<engine::Group> view = app.rt().scenes().current()->viewPtr();

    const Size wide{1280, 720};
    app.rt().setScreenSize(wide.w, wide.h);
    app.wait(100);
    ASSERT_EQ(app.scene(), "scene_addition") << "a play scene is not made again";
    expectMetrics(app, {1024, 768});  // still the metrics it was made with
    EXPECT_TRUE(app.rt().contentClip());
    engine::Bounds clip = app.rt().contentClip().value_or(engine::Bounds{});
    EXPECT_NEAR(clip.xMin, 0, 1e-9);
    EXPECT_NEAR(clip.xMax, 1024, 1e-9);
    EXPECT_EQ(app.rt().scenes().current()->viewPtr(), view) << "the same scene, as it was laid out";

    // Something of the scene out in the bands, as a flying animal on its way in would be.
    auto strip = engine::newRect(&app.rt().scenes().current()->view(), 512, 384, 2000, 40);
    strip->fill = {1, 0, 0, 1};
    // 1280 x 720 shows the 1024 x 768 canvas 960 px wide, 160 px in: the bands stay black,
    // whatever of the scene reaches into them; inside, the scene is drawn.
    app.rt().renderOffscreen();
    const SDL_Surface* shot = app.rt().offscreenSurface();
    ASSERT_EQ(shot->w, wide.w);
    EXPECT_EQ(litIn(shot, 0, 160, 0, 720), 0);
    EXPECT_EQ(litIn(shot, 1120, 1280, 0, 720), 0);
    EXPECT_GT(litIn(shot, 160, 1120, 0, 720), 960L * 720 * 9 / 10);

    // Frames drawn in part through the clip give what a full redraw gives.
    for (int i = 0; i < 45; ++i) {
        app.rt().frame();
        app.rt().renderOffscreen();
    }
    std::vector<Uint32> partial(size_t(shot->w) * size_t(shot->h));
    for (int y = 0; y < shot->h; ++y)
        for (int x = 0; x < shot->w; ++x) partial[size_t(y * shot->w + x)] = pixel(shot, x, y);
    app.rt().offscreenRenderer()->invalidate();
    app.rt().renderOffscreen();
    long differ = 0;
    for (int y = 0; y < shot->h; ++y)
        for (int x = 0; x < shot->w; ++x) differ += partial[size_t(y * shot->w + x)] != pixel(shot, x, y);
    EXPECT_EQ(differ, 0);

    // The next scene is made for the new screen: metrics new, no clip, no band.
    app.rt().scenes().gotoScene("scene_menu");
    app.settle();
    expectMetrics(app, wide);
    EXPECT_FALSE(app.rt().contentClip());
    app.rt().renderOffscreen();
    shot = app.rt().offscreenSurface();
    EXPECT_EQ(litIn(shot, 0, 160, 0, 720), 160L * 720);
    EXPECT_EQ(litIn(shot, 1120, 1280, 0, 720), 160L * 720);
}

TEST(ScreenResize, TheScreenshotFollowsTheScreenSize) {
    TestApp app;
    mmtest::TempDir dir;
    app.rt().setScreenSize(1920, 1080);
    app.wait(100);
    json r = app.cmd("screenshot " + (dir.path() / "shot.png").string());
    ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
    app.rt().renderOffscreen();
    EXPECT_EQ(app.rt().offscreenSurface()->w, 1920);
    EXPECT_EQ(app.rt().offscreenSurface()->h, 1080);
}

}  // namespace
