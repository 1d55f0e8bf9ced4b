// The main menu in a running game: where everything sits on narrow and wide screens, what a
// mode button does (click, one advert of one network, the fade to its chooser), the music and
// its switch across scenes, the animals, the sun, the life-cycle lines and the teardown.
#include <SDL.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "ads/ad_settings.h"
#include "app/globals.h"
#include "app/scene_names.h"
#include "engine/render/renderer.h"
#include "support/test_app.h"

using mmtest::countLine;
using mmtest::countSound;
using mmtest::goToEmptyScene;
using mmtest::json;
using mmtest::screenOf;
using mmtest::TestApp;

namespace {

// One frame of game time. It is the step of the polling loops and also the slack in the timing
// checks, because something due at a given moment is seen only when a frame is run.
const double FRAME = engine::Runtime::FRAME_MS;
const std::string DAISY = mm::adSettings::FIRST_NETWORK_NAME;
const std::string TULIP = mm::adSettings::SECOND_NETWORK_NAME;
const std::string MUSIC = "audio/bg_music.mp3";
const std::string CLICK = "audio/clickbutton.mp3";

// The view of the scene in front: the scene layer's last child.
json frontView(const json& state) {
    // Indexing and back() are unchecked here, so call this only while a scene is on the stage. The
    // result is a copy of that state: take a new app.state() after every tap or wait.
    return state["tree"]["children"][0]["children"].back();
}

// The menu's layers, back to front: background, animals, buttons, flying animals.
enum Layer { BACKGROUND = 0, ANIMALS = 1, BUTTONS = 2, FLYING = 3 };
// The size check reports but does not stop, so a menu with fewer layers fails here first and is
// then indexed past its end.
json layer(const json& state, Layer l) {
    json view = frontView(state);
    EXPECT_EQ(view["children"].size(), 4u) << "the menu has four layers";
    return view["children"][size_t(l)];
}

// A child without a picture gives an empty string instead of being skipped, so index i in the
// result is still child i of the group.
std::vector<std::string> filesOf(const json& group) {
    std::vector<std::string> out;
    for (auto& c : group["children"]) out.push_back(c.value("file", ""));
    return out;
}

// Searches the whole tree it is given, so pass a view or a layer to keep other scenes out. For a
// mode it finds two nodes, and the tests rely on the order: [0] is the picture button, [1] the
// label button.
std::vector<json> named(const json& tree, const std::string& name) {
    return mmtest::findNodes(tree, [&](const json& n) { return n["fields"].value("name", "") == name; });
}

// For a node that must exist exactly once. A wrong count is reported without ending the test: with
// none found an empty object comes back instead of front() of an empty vector, with several the
// first one.
json only(const std::vector<json>& nodes, const std::string& what) {
    EXPECT_EQ(nodes.size(), 1u) << what;
    return nodes.empty() ? json::object() : nodes.front();
}

// The advert lines of the two networks, in order.
std::vector<std::string> adLines(const TestApp& app) {
    // The space after the name is part of the match, so a line that merely begins with the same
    // letters is left out.
    std::vector<std::string> out;
    for (auto& l : app.logLines())
        if (l.starts_with(DAISY + " ") || l.starts_with(TULIP + " ")) out.push_back(l);
    return out;
}

// Sends a single phase of a touch, which lets a test inspect the pressed state, or copy the random
// source, between the beginning and the release.
void touch(TestApp& app, const std::string& phase, double x, double y) {
    app.cmd("touch " + phase + " " + std::to_string(x) + " " + std::to_string(y));
}

// A point on the picture button of a mode that its label does not cover.
std::pair<double, double> pictureOnlyPoint(const json& picture) {
    // The bounds are left, top, right, bottom. For the counting button the picture ends at 176 +
    // 73.8 = 249.8, so the point is at y = 239.8, while its label ends at 175 + 33.9 = 208.9.
    const json& b = picture["bounds"];
    return {(b[0].get<double>() + b[2].get<double>()) / 2, b[3].get<double>() - 10};
}

// The ASSERT leaves only this helper, not the test that called it; the caller carries on after a
// failure.
void goBackToMenu(TestApp& app) {
    app.key("back", "down");
    app.key("back", "up");
    app.settle();
    ASSERT_EQ(app.scene(), mm::SCENE_MENU);
}

// Releases a mode button at (x, y). The release's one draw decides the network, so a copy
// of the random source taken after the touch began says which one it must be.
struct Choice {
    int draw;           // 1: the second network after 5 s, 2: the first network after 1 s
    double releasedAt;  // game time of the release
};
// Drawing from the copy leaves the game's own sequence untouched, so the prediction cannot change
// what the menu chooses. The copy is taken after "began", so that a number drawn by the touch
// itself would not shift it.
Choice release(TestApp& app, double x, double y) {
    touch(app, "began", x, y);
    engine::Random replay = app.rt().random();
    // Counted on the real source, not on the copy: the difference after the release shows that the
    // prediction used the same single draw as the game.
    uint64_t before = app.rt().random().draws();
    touch(app, "ended", x, y);
    Choice c{replay.uniform(1, 2), app.rt().now()};
    EXPECT_EQ(app.rt().random().draws() - before, 1u) << "a choice draws one number";
    return c;
}

// The game time at which `line` is first printed, watching every frame up to `limitMs`.
std::optional<double> whenPrinted(TestApp& app, const std::string& line, double limitMs) {
    // The line is looked for before each wait, so one that is already there returns the current
    // time, not the time it was printed. Clear the collected lines first, and start watching
    // before the line is due.
    for (double t = 0; t <= limitMs; t += FRAME) {
        if (countLine(app, line) > 0) return app.rt().now();
        app.wait(FRAME);
    }
    return std::nullopt;
}

// The picture and the label share x, but each has its own y, since they differ by up to two units
// in some rows.
struct ModeRow {
    std::string mode, chooser, picture, pressed, label;
    double x, pictureY, labelY;
};
// Two columns at x = 320 and 704, three rows. The chooser is spelled out because it cannot be
// built from the mode: "counting" leads to a scene ending in "count". The order here is not the
// drawing order, in which division comes before multiplication.
const std::vector<ModeRow> MODES = {
    {"counting", "scene_chooseLevel_count", "images/btn-counting.png", "images/btn-counting2.png",
     "images/text-counting.png", 320, 176, 175},
    {"missing_number", "scene_chooseLevel_missing_number", "images/btn-missing-number.png",
     "images/btn-missing-number2.png", "images/text-missing-number.png", 704, 176, 175},
    {"addition", "scene_chooseLevel_addition", "images/btn-addition.png", "images/btn-addition2.png",
     "images/text-addition.png", 320, 340, 340},
    {"subtraction", "scene_chooseLevel_subtraction", "images/btn-subtraction.png",
     "images/btn-subtraction2.png", "images/text-subtraction.png", 704, 340, 340},
    {"multiplication", "scene_chooseLevel_multiplication", "images/btn-multiplication.png",
     "images/btn-multiplication2.png", "images/text-multiplication.png", 320, 512, 510},
    {"division", "scene_chooseLevel_division", "images/btn-division.png", "images/btn-division2.png",
     "images/text-division.png", 704, 512, 510},
};

}  // namespace

TEST(MenuLayout, EverythingSitsInItsLayerAtItsSizeAndTheRightEdgeItemsFollowTheScreen) {
    struct Screen {
        int w, h;
        // At 1366x768 the extra 342 units split into 171 on each side of the 1024 canvas. At
        // 1920x1080 the scale is 1080 / 768 = 1.40625, so the width is 1365.33 units and each side
        // gets 170.667.
        double screenRight, screenBottom;  // what the letterbox gives for this screen
    } screens[] = {{1024, 768, 1024, 768}, {1366, 768, 1024 + 171, 768}, {1920, 1080, 1024 + 170.667, 768}};
    for (const Screen& s : screens) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        TestApp app(screenOf(s.w, s.h));
        json st = app.state();
        ASSERT_NEAR(st["metrics"]["screenRight"].get<double>(), s.screenRight, 0.5);
        // Taken from the reported edge, not from the table, so the half unit of tolerance above
        // does not reach the position checks of 0.001. At 1024 wide, right is 960; at 1366 it is
        // about 1131.
        double right = st["metrics"]["screenRight"].get<double>() - 64;
        double bottom = st["metrics"]["screenBottom"].get<double>() - 64;

        struct Item {
            Layer layer;
            std::string file;
            double w, h, x, y;
        } items[] = {
            {BACKGROUND, "images/sun.png", 119.733, 119.733, right, 48},
            {BUTTONS, "images/title.png", 1000, 64, 512, 48},
            {BUTTONS, "images/music_on.png", 94.205, 97.829, right, bottom},
            {BUTTONS, "images/music_off.png", 94.205, 97.829, right, bottom},
        };
        for (const Item& it : items) {
            SCOPED_TRACE(it.file);
            // Both switch pictures are in the tree at once and at the same place; they differ in
            // visibility, which the music tests check.
            json n = only(mmtest::nodesWithFile(layer(st, it.layer), it.file), it.file);
            // Size times scale is compared, so it does not matter whether an item is given its
            // size directly or is scaled to it.
            EXPECT_NEAR(n["width"].get<double>() * n["xScale"].get<double>(), it.w, 1e-3);
            EXPECT_NEAR(n["height"].get<double>() * n["yScale"].get<double>(), it.h, 1e-3);
            EXPECT_NEAR(n["stageX"].get<double>(), it.x, 1e-3);
            EXPECT_NEAR(n["stageY"].get<double>(), it.y, 1e-3);
        }
        // The background covers the screen; the rest keeps its canvas place on any aspect.
        json bg = layer(st, BACKGROUND);
        EXPECT_EQ(filesOf(bg), (std::vector<std::string>{"images/background.png", "images/sun.png"}));
        EXPECT_NEAR(bg["children"][0]["width"].get<double>(), st["metrics"]["screenWidth"].get<double>(),
                    1e-3);

        json animals = layer(st, ANIMALS);
        // Must be an ASSERT, because the loop below indexes three children.
        ASSERT_EQ(animals["children"].size(), 3u);
        const double animalX[] = {312, 504, 712};
        for (size_t i = 0; i < 3; ++i) {
            const json& a = animals["children"][i];
            // The picture is drawn at random, so only its folder can be checked here. The height
            // is likewise a range, as the animals are already bobbing up to 20 units around 672.
            EXPECT_TRUE(a.value("file", "").starts_with("images/animals/"));
            EXPECT_NEAR(a["stageX"].get<double>(), animalX[i], 1e-3);
            EXPECT_LE(std::abs(a["stageY"].get<double>() - 672), 20 + 1e-6);
            EXPECT_NEAR(a["width"].get<double>(), 100, 1e-3);
            EXPECT_NEAR(a["height"].get<double>(), 100, 1e-3);
        }

        // The buttons' layer: the title, each mode's picture then label, the switch on top.
        json buttons = layer(st, BUTTONS);
        // The exact list also fixes which button gets a touch where they overlap: each label comes
        // after its picture and so lies in front of it. The modes are looked up by name because
        // this order differs from that of MODES.
        std::vector<std::string> expected = {"images/title.png"};
        for (const char* m :
             {"counting", "missing_number", "addition", "subtraction", "division", "multiplication"})
            for (const ModeRow& r : MODES)
                if (r.mode == m) {
                    expected.push_back(r.picture);
                    expected.push_back(r.label);
                }
        expected.push_back("images/music_on.png");
        expected.push_back("images/music_off.png");
        EXPECT_EQ(filesOf(buttons), expected);
        for (const ModeRow& r : MODES) {
            SCOPED_TRACE(r.mode);
            auto both = named(buttons, r.mode);
            ASSERT_EQ(both.size(), 2u) << "a picture button and a label button";
            const json& pic = both[0];
            const json& label = both[1];
            EXPECT_EQ(pic["type"], "button");
            // A button's children are its pictures: the normal one first, then the pressed one. A
            // label has just the first.
            EXPECT_EQ(filesOf(pic), (std::vector<std::string>{r.picture, r.pressed}));
            EXPECT_NEAR(pic["width"].get<double>(), 335.532, 1e-3);
            EXPECT_NEAR(pic["height"].get<double>(), 147.634, 1e-3);
            EXPECT_NEAR(pic["stageX"].get<double>(), r.x, 1e-3);
            EXPECT_NEAR(pic["stageY"].get<double>(), r.pictureY, 1e-3);
            EXPECT_EQ(label["type"], "button");
            EXPECT_EQ(filesOf(label), (std::vector<std::string>{r.label})) << "no pressed picture";
            EXPECT_NEAR(label["width"].get<double>(), 290.399, 1e-3);
            EXPECT_NEAR(label["height"].get<double>(), 67.738, 1e-3);
            EXPECT_NEAR(label["stageX"].get<double>(), r.x, 1e-3);
            EXPECT_NEAR(label["stageY"].get<double>(), r.labelY, 1e-3);
        }
        // Searched in the whole tree, not only in the buttons' layer, so an entry placed anywhere
        // would be found.
        EXPECT_TRUE(named(st["tree"], "comparison").empty()) << "no way to the comparison mode";

        // The flying animals start empty and pass in front of everything.
        EXPECT_TRUE(layer(st, FLYING)["children"].empty());
        // By 3100 ms exactly one animal is in flight: the first has set off and the second has
        // not.
        app.wait(3100);
        json flying = layer(app.state(), FLYING);
        ASSERT_EQ(flying["children"].size(), 1u);
        EXPECT_TRUE(flying["children"][0].value("file", "").starts_with("images/animals/"));
    }
}

// Twelve cases, each mode by its picture and by its label. The steps depend on their order: the
// pressed state is read during the touch, the fade right after the release, and the advert is
// timed from the release, not from the arrival in the chooser.
TEST(MenuModes, PictureOrLabelClicksSchedulesOneAdvertAndFadesToTheModesChooser) {
    std::multiset<int> draws;
    uint64_t seeds = 0;
    for (const ModeRow& r : MODES) {
        for (bool onLabel : {false, true}) {
            SCOPED_TRACE(r.mode + (onLabel ? " label" : " picture"));
            // A seed per case, so that the cases between them meet both networks.
            TestApp app(screenOf(1024, 768, 100 + seeds++));
            json st = app.state();
            auto both = named(frontView(st), r.mode);
            ASSERT_EQ(both.size(), 2u);
            // The label's centre also lies over the picture, so that case shows that the front
            // button takes the touch alone. The picture needs a point outside its label.
            auto [x, y] = onLabel ? mmtest::centreOf(both[1]) : pictureOnlyPoint(both[0]);
            app.clearCollected();

            touch(app, "began", x, y);
            auto pressed = named(frontView(app.state()), r.mode);
            EXPECT_EQ(pressed[0]["pressed"], !onLabel) << "the touch is on the button meant";
            EXPECT_EQ(pressed[1]["pressed"], onLabel);
            // Taken between the two phases, as release() does, but written out here because the
            // pressed state has to be checked in between.
            engine::Random replay = app.rt().random();
            touch(app, "ended", x, y);
            int draw = replay.uniform(1, 2);
            double releasedAt = app.rt().now();
            draws.insert(draw);

            EXPECT_EQ(countSound(app, CLICK), 1);
            EXPECT_TRUE(app.rt().scenes().transitioning()) << "a fade, not a cut";
            app.settle();
            EXPECT_EQ(app.scene(), r.chooser);

            // One advert of the network drawn, whatever scene is in front by then.
            const std::string line = draw == 1 ? TULIP + " ADS called" : DAISY + " ads displayed";
            // The watch starts only once the fade has settled. The upper bound below therefore
            // also needs the fade to end before the shorter delay of 1000 ms, or the time found
            // would be too late.
            auto at = whenPrinted(app, line, 6000);
            ASSERT_TRUE(at) << line;
            double delay = draw == 1 ? 5000 : 1000;
            EXPECT_GE(*at - releasedAt, delay - 1e-6);
            EXPECT_LE(*at - releasedAt, delay + FRAME + 1e-6);
            // Outlasts the longer delay of 5000 ms, so an advert of the other network, or a
            // repeat, would have been printed before the lines are counted.
            app.wait(8000);
            EXPECT_EQ(countLine(app, TULIP + " ADS called"), draw == 1 ? 1 : 0);
            EXPECT_EQ(countLine(app, DAISY + " ads displayed"), draw == 2 ? 1 : 0);
            EXPECT_EQ(app.scene(), r.chooser) << "no advert changes the scene";
        }
    }
    // Without these two checks the test could pass with every seed giving the same network,
    // leaving the other branch untried.
    EXPECT_GT(draws.count(1), 0u) << "the second network comes up";
    EXPECT_GT(draws.count(2), 0u) << "the first network comes up";
}

// The pairs cover the same button twice, and two different modes where the second release could
// lead to another chooser. The first release has to win each time.
TEST(MenuModes, ASecondReleaseBeforeTheSceneChangesIsIgnored) {
    struct Case {
        std::string first, second;
    } cases[] = {{"addition", "addition"}, {"addition", "division"}, {"counting", "subtraction"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first + " then " + c.second);
        TestApp app;
        json view = frontView(app.state());
        auto a = mmtest::centreOf(named(view, c.first)[1]);
        auto b = mmtest::centreOf(named(view, c.second)[1]);
        app.clearCollected();
        // Two whole touches delivered in the same frame, as two quick fingers can.
        engine::Input& in = app.rt().input();
        // Both touches carry the same time and are queued before any frame runs, so the second
        // release arrives when the first has only just asked for its scene change.
        double now = app.rt().now();
        for (auto [x, y] : {a, b}) {
            in.queueTouch({engine::TouchPhase::Began, x, y, x, y, 0, now, nullptr});
            in.queueTouch({engine::TouchPhase::Ended, x, y, x, y, 0, now, nullptr});
        }
        app.wait(FRAME);
        app.settle();
        // Longer than both advert delays, 1000 and 5000 ms, so a second advert of either network
        // would be counted.
        app.wait(8000);
        std::string chooser;
        for (const ModeRow& r : MODES)
            if (r.mode == c.first) chooser = r.chooser;
        EXPECT_EQ(app.scene(), chooser);
        EXPECT_EQ(countSound(app, CLICK), 1);
        // The two counts are added because the network is left to chance here; only the total is
        // fixed.
        EXPECT_EQ(countLine(app, TULIP + " ADS called") + countLine(app, DAISY + " ads displayed"), 1)
            << "one choice, one advert";
        // The right scene alone would not prove this, since it would also be in front if a second
        // request had been made and turned down.
        EXPECT_FALSE(app.logged("ignored")) << "no second scene change was asked for";
    }
}

TEST(MenuModes, WhenTheSecondNetworkFailsTheFirstNetworksLinesComeBeforeTheFailure) {
    // A seed whose choice goes to the second network.
    for (uint64_t seed = 1; seed < 40; ++seed) {
        TestApp app(screenOf(1024, 768, seed));
        // Set on each new app before the release, so the failure is already in place when the
        // advert is called for.
        mm::adSettings::adSimulation().secondNetworkLoadFails = true;
        auto [x, y] = mmtest::centreOf(named(frontView(app.state()), "addition")[1]);
        app.clearCollected();
        Choice c = release(app, x, y);
        // A seed that chose the first network proves nothing here, so its app is dropped and the
        // next seed gets a new one.
        if (c.draw != 1) continue;
        app.settle();
        app.wait(8000);
        std::vector<std::string> failure = {DAISY + " ads initialized", DAISY + " ads displayed",
                                            TULIP + " event: interstitial ad failed to load"};
        // The second network is called and initialised, then the three lines of a failure come
        // twice, eight lines in all. In each round the first network's advert is initialised and
        // displayed before the failure is printed.
        std::vector<std::string> expected = {TULIP + " ADS called",
                                             TULIP + " event: initialization successful"};
        for (int i = 0; i < 2; ++i) expected.insert(expected.end(), failure.begin(), failure.end());
        EXPECT_EQ(adLines(app), expected);
        EXPECT_EQ(app.scene(), "scene_chooseLevel_addition");
        return;
    }
    FAIL() << "no seed sent a choice to the second network";
}

// Three round trips to a chooser and back. The volume goes 0.75, 0.25, 0.75, while the channel
// stays the same and keeps playing, so an entry may set the volume but not start the music.
TEST(MenuMusic, StartsOnceWithAFadeInAndIsLouderOnTheMenuOnEveryEntry) {
    TestApp app;
    json music = app.state()["music"];
    // Has to stop the test, because converting a null channel to int on the next line would throw.
    ASSERT_FALSE(music["channel"].is_null());
    int channel = music["channel"];
    EXPECT_TRUE(music["playing"].get<bool>());
    EXPECT_DOUBLE_EQ(music["volume"].get<double>(), 0.75);
    EXPECT_FALSE(music["muted"].get<bool>());
    auto ch = app.rt().audio().channelState(channel);
    EXPECT_EQ(ch.file, MUSIC);

    for (int visit = 0; visit < 3; ++visit) {
        SCOPED_TRACE("return " + std::to_string(visit + 1));
        auto [x, y] = mmtest::centreOf(named(frontView(app.state()), "division")[1]);
        app.tap(x, y);
        app.settle();
        ASSERT_EQ(app.scene(), "scene_chooseLevel_division");
        EXPECT_DOUBLE_EQ(app.state()["music"]["volume"].get<double>(), 0.25) << "quieter on the chooser";
        // Gives the menu time to finish leaving, so a stop that came late from its hide would be
        // seen.
        app.wait(2000);
        EXPECT_TRUE(app.state()["music"]["playing"].get<bool>()) << "the menu's hide leaves the music on";
        goBackToMenu(app);
        music = app.state()["music"];
        EXPECT_EQ(music["channel"], channel);
        EXPECT_TRUE(music["playing"].get<bool>());
        EXPECT_DOUBLE_EQ(music["volume"].get<double>(), 0.75);
    }
    // Zero and not one, because the start at launch is not among the sounds collected here; the
    // next test looks at that start by itself.
    EXPECT_EQ(countSound(app, MUSIC), 0) << "never started again";
}

TEST(MenuMusic, TheFirstEntryFadesTheMusicInOverFiveSecondsLooping) {
    // The start of the run, seen from the engine's own record of what was started.
    mm::AppOptions a;
    a.headless = true;
    a.control = true;
    a.seed = 3;
    // Declared before the app, so it is destroyed after it and the data directory outlives its
    // user.
    mmtest::TempDir data;
    a.dataDir = data.path();
    mm::App game(a);
    // One frame is enough for the menu to start its music. The record is drained straight from the
    // engine and holds other sounds as well, hence the filter by file.
    game.runtime().frame();
    auto started = game.runtime().audio().drainStarted();
    std::vector<engine::StartedSound> music;
    for (auto& s : started)
        if (s.file == MUSIC) music.push_back(s);
    ASSERT_EQ(music.size(), 1u);
    EXPECT_EQ(music[0].loops, -1) << "without end";
    EXPECT_DOUBLE_EQ(music[0].fadeInMs, 5000);
    EXPECT_EQ(music[0].channel, mm::soundBackgroundChannel);
}

// The "on" picture shows while the music is heard, and tapping it switches the music off. With
// taps "on", "off" the first pauses the music and shows "off", the second resumes it and shows
// "on" again.
TEST(MenuMusic, TheSwitchFollowsTheTapsAndTheMusicFollowsTheSwitch) {
    struct Case {
        std::vector<std::string> taps;  // the picture tapped each time
        bool muted;
    } cases[] = {{{"on"}, true}, {{"on", "off"}, false}, {{"on", "off", "on"}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.taps.size()) + " taps");
        TestApp app;
        app.clearCollected();
        for (const std::string& name : c.taps) {
            // Read anew for each tap, because the tap before has swapped which of the two pictures
            // is visible.
            json pic = only(named(frontView(app.state()), name), name);
            ASSERT_TRUE(pic["visible"].get<bool>()) << "the tapped picture is the one shown";
            auto [x, y] = mmtest::centreOf(pic);
            app.tap(x, y);
        }
        json st = app.state();
        EXPECT_EQ(st["music"]["muted"], c.muted);
        EXPECT_EQ(st["music"]["paused"], c.muted);
        EXPECT_EQ(st["music"]["playing"], !c.muted);
        EXPECT_EQ(only(named(frontView(st), "on"), "on")["visible"], !c.muted);
        EXPECT_EQ(only(named(frontView(st), "off"), "off")["visible"], c.muted);
        EXPECT_EQ(countSound(app, MUSIC), 0) << "resuming is no new start, so no new fade-in";
        EXPECT_EQ(countSound(app, CLICK), 0) << "the switch is silent";
    }
}

TEST(MenuMusic, StartedWithTheMusicOffTheSwitchShowsOffUntilTapped) {
    mmtest::TestOptions o;
    o.noMusic = true;
    TestApp app(o);
    app.wait(1000);
    json st = app.state();
    EXPECT_TRUE(st["music"]["muted"].get<bool>());
    EXPECT_TRUE(st["music"]["paused"].get<bool>()) << "started, so the switch can resume it, but not heard";
    EXPECT_FALSE(st["music"]["playing"].get<bool>());
    json off = only(named(frontView(st), "off"), "off");
    EXPECT_TRUE(off["visible"].get<bool>());
    EXPECT_FALSE(only(named(frontView(st), "on"), "on")["visible"].get<bool>());
    // The music was started muted and paused, so one tap is enough to make it play.
    auto [x, y] = mmtest::centreOf(off);
    app.tap(x, y);
    st = app.state();
    EXPECT_FALSE(st["music"]["muted"].get<bool>());
    EXPECT_TRUE(st["music"]["playing"].get<bool>());
}

TEST(MenuMusic, SwitchedOffItStaysPausedInEverySceneAndOnTheWayBack) {
    TestApp app;
    auto [x, y] = mmtest::centreOf(only(named(frontView(app.state()), "on"), "on"));
    app.tap(x, y);
    app.wait(1000);
    int channel = app.state()["music"]["channel"];
    // It makes no difference whether this tap lands on the picture or on the label in front of it,
    // as both lead to the same chooser.
    auto [ax, ay] = mmtest::centreOf(named(frontView(app.state()), "addition")[0]);
    app.tap(ax, ay);
    app.settle();
    // Through the chooser and a play scene and back: paused all the way.
    for (const std::string scene :
         {"scene_chooseLevel_addition", "scene_addition", "scene_chooseLevel_addition"}) {
        // The tap has already reached the first chooser, so only the later scenes are entered
        // directly. The list ends in a chooser because the back key leads from there to the menu.
        if (app.scene() != scene) {
            app.rt().scenes().gotoScene(scene);
            app.settle();
        }
        // Leaves time for a scene that would resume the music a little after its entry.
        app.wait(3000);
        json music = app.state()["music"];
        EXPECT_TRUE(music["paused"].get<bool>()) << scene;
        EXPECT_TRUE(music["muted"].get<bool>()) << scene;
    }
    goBackToMenu(app);
    json st = app.state();
    EXPECT_TRUE(st["music"]["paused"].get<bool>());
    EXPECT_EQ(st["music"]["channel"], channel);
    EXPECT_DOUBLE_EQ(st["music"]["volume"].get<double>(), 0.75) << "set even while paused";
    EXPECT_FALSE(only(named(frontView(st), "on"), "on")["visible"].get<bool>());
    EXPECT_TRUE(only(named(frontView(st), "off"), "off")["visible"].get<bool>());

    // On again: the same channel plays on, nothing is started anew.
    app.clearCollected();
    auto [ox, oy] = mmtest::centreOf(only(named(frontView(st), "off"), "off"));
    app.tap(ox, oy);
    st = app.state();
    EXPECT_TRUE(st["music"]["playing"].get<bool>());
    EXPECT_FALSE(st["music"]["muted"].get<bool>());
    EXPECT_EQ(st["music"]["channel"], channel);
    EXPECT_EQ(countSound(app, MUSIC), 0);
}

// Each return must draw three new pictures. The names are predicted from a copy of the random
// source, and then the bobbing is followed through one whole wave.
TEST(MenuAnimals, EachEntryDrawsThreeAnimalsAfreshThatBobAbout672) {
    TestApp app;
    std::set<std::vector<std::string>> seen;
    for (int entry = 0; entry < 4; ++entry) {
        // Counted from 2 because the menu shown at launch was the first entry.
        SCOPED_TRACE("entry " + std::to_string(entry + 2));
        app.rt().scenes().gotoScene("scene_chooseLevel_addition");
        app.settle();
        app.key("back", "down");
        // The release builds the menu within the frame that delivers it, before any timer.
        engine::Random replay = app.rt().random();
        app.key("back", "up");
        app.settle();
        ASSERT_EQ(app.scene(), mm::SCENE_MENU);
        std::vector<std::string> expected;
        // Three draws from 1 to 100, left to right. The same number may come twice, so the files
        // are compared as a list and not as a set.
        for (int i = 0; i < 3; ++i)
            expected.push_back("images/animals/" + std::to_string(replay.uniform(1, 100)) + ".png");
        std::vector<std::string> files = filesOf(layer(app.state(), ANIMALS));
        EXPECT_EQ(files, expected);
        seen.insert(files);
    }
    // Asks only that the four entries were not all alike, as a single repeat is possible.
    EXPECT_GT(seen.size(), 1u);

    // Over one period of the wave: 1 and 3 together, 2 mirrored, up to 20 units either way.
    double highest = 0;
    for (double t = 0; t < 1600; t += FRAME) {
        json animals = layer(app.state(), ANIMALS);
        double y1 = animals["children"][0]["stageY"], y2 = animals["children"][1]["stageY"],
               y3 = animals["children"][2]["stageY"];
        EXPECT_NEAR(y1, y3, 1e-9);
        // Mirrored about 672, the two heights add up to 1344: with the first at 692 the second is
        // at 652.
        EXPECT_NEAR(y1 + y2, 2 * 672, 1e-6);
        EXPECT_LE(std::abs(y1 - 672), 20 + 1e-6);
        highest = std::max(highest, std::abs(y1 - 672));
        app.wait(FRAME);
    }
    // The bound above would also hold for animals that stand still, so this one proves that they
    // move. It is a little below 20 because a frame need not fall on the very top of the wave.
    EXPECT_GT(highest, 19.5);
}

// The first turn covers 45 degrees in 3000 ms, and each swing after it 90 degrees in 5000 ms at an
// even speed. So 5500 ms is halfway through the first swing back, at 0 degrees.
TEST(MenuSun, TurnsToPlus45InThreeSecondsThenSwingsFiveSecondsEachWay) {
    TestApp app;
    double start = 0;  // the menu is made at start-up, before the first frame
    struct Sample {
        double at, rotation;
    } samples[] = {{1500, 22.5}, {3000, 45}, {5500, 0}, {8000, -45}, {10500, 0}, {13000, 45}, {18000, -45}};
    // Kept over every frame, so an overshoot between two samples is caught by the strict limits at
    // the end, which have none of the 3 degrees allowed to the samples.
    double lowest = 0, highest = 0;
    size_t next = 0;
    while (next < std::size(samples)) {
        app.wait(FRAME);
        json sun = only(mmtest::nodesWithFile(layer(app.state(), BACKGROUND), "images/sun.png"), "sun");
        double r = sun["rotation"];
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
        // The sun turns in place: its x stays at 1024 - 64 = 960.
        EXPECT_NEAR(sun["stageX"].get<double>(), 960, 1e-9);
        // Each sample is compared on the first frame at or after its time. At 18 degrees a second,
        // the tolerance of 3 degrees stands for about 167 ms of lateness.
        if (app.rt().now() - start >= samples[next].at) {
            // Each swing may start a frame late; a few frames over the run.
            EXPECT_NEAR(r, samples[next].rotation, 3) << "at " << samples[next].at << " ms";
            ++next;
        }
    }
    EXPECT_GE(lowest, -45 - 1e-9);
    EXPECT_LE(highest, 45 + 1e-9);
}

TEST(MenuLifecycle, LogsEachStepDatedAndItsHideLeavesNothingRunning) {
    TestApp app;
    // Matches a whole line: date, time, two spaces, then the menu's message. Only the message is
    // captured, so the expected lists do not depend on the clock.
    std::regex dated(R"(^\d\d/\d\d/\d\d \d\d:\d\d:\d\d  (scene_menu : .*)$)");
    auto menuLines = [&] {
        std::vector<std::string> out;
        for (auto& l : app.rt().log().history()) {
            std::smatch m;
            if (std::regex_match(l, m, dated)) out.push_back(m[1]);
        }
        return out;
    };
    // One visit logs show() twice, and later hide() twice, while create() and destroy() come once
    // each.
    EXPECT_EQ(menuLines(), (std::vector<std::string>{"scene_menu : create()", "scene_menu : show()",
                                                     "scene_menu : show()"}));
    app.wait(7000);  // the sun rocking, animals in flight, the bobbing going
    // Shows that something was running before the menu is left; otherwise the zeros below would
    // prove nothing.
    json running = app.state()["counts"];
    EXPECT_GE(running["tweens"].get<int>(), 2);
    EXPECT_GE(running["frameListeners"].get<int>(), 1);
    // Taken before leaving, as the check below is about the difference and not about how many
    // sounds the app holds.
    size_t soundsOnMenu = app.rt().audio().loadedCount();

    goToEmptyScene(app);
    EXPECT_EQ(menuLines(), (std::vector<std::string>{"scene_menu : create()", "scene_menu : show()",
                                                     "scene_menu : show()", "scene_menu : hide()",
                                                     "scene_menu : hide()", "scene_menu : destroy()"}));
    json counts = app.state()["counts"];
    EXPECT_EQ(counts["tweens"], 0) << "the sun stopped, the flying animals gone";
    EXPECT_EQ(counts["timers"], 0);
    EXPECT_EQ(counts["frameListeners"], 0) << "the bobbing stopped";
    // The menu's click and the flying animals' click released; the music stays loaded.
    EXPECT_EQ(app.rt().audio().loadedCount(), soundsOnMenu - 2);
    EXPECT_TRUE(app.rt().audio().isChannelPlaying(mm::soundBackgroundChannel));
    // Longer than the wait for a flying animal and than a swing of the sun, so a step that
    // restarted itself would show up in the counts.
    app.wait(10000);
    EXPECT_EQ(app.state()["counts"], counts) << "nothing of the menu starts again";
}

// Run once straight after launch and once after a return from a chooser, where the key's earlier
// use must not change what it does on the menu.
TEST(MenuBackKey, QuitsTheAppFromTheMenuAlsoAfterAVisitToAChooser) {
    for (bool visited : {false, true}) {
        SCOPED_TRACE(visited ? "after a chooser" : "at start");
        TestApp app;
        if (visited) {
            app.rt().scenes().gotoScene("scene_chooseLevel_count");
            app.settle();
            ASSERT_EQ(app.scene(), "scene_chooseLevel_count");
            goBackToMenu(app);
            // The same key has just brought the menu back. If that press had also asked to quit,
            // the final check would pass for the wrong reason.
            ASSERT_FALSE(app.rt().quitRequested());
        }
        // Drops what the return trip logged, so the key line found below belongs to this press.
        app.clearCollected();
        app.key("back", "down");
        // Pressing the key down does nothing yet; the release is what quits.
        EXPECT_FALSE(app.rt().quitRequested());
        app.key("back", "up");
        EXPECT_TRUE(app.logged("backKey : backKey pressed"));
        EXPECT_TRUE(app.rt().quitRequested());
        EXPECT_FALSE(app.rt().scenes().transitioning()) << "no scene change, the app ends";
    }
}

// A profile's name on the menu, for a parent: small, in the top left corner, on the screen,
// over no button, a long one cut; without a profile, none.
TEST(MenuProfile, TheChildsNameSitsSmallInTheTopLeftCornerOverNoButton) {
    struct Case {
        std::string profile, shown;
    } cases[] = {
        {"Zo\xC3\xAB", "Zo\xC3\xAB"}, {"Maximiliane-Sophie", "Maximiliane-So\xE2\x80\xA6"}, {"", ""}};
    for (auto [w, h] : {std::pair{1024, 768}, std::pair{1280, 720}, std::pair{720, 1280}})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " \"" + c.profile + "\"");
            mmtest::TestOptions o = screenOf(w, h);
            o.profile = c.profile;
            TestApp app(o);
            json st = app.state();
            auto names = mmtest::findNodes(
                st["tree"], [](const json& n) { return n["fields"].value("name", "") == "profileName"; });
            if (c.profile.empty()) {
                EXPECT_TRUE(names.empty());
                continue;
            }
            json name = only(names, "the name");
            EXPECT_EQ(name["text"], c.shown);
            const json& b = name["bounds"];
            const json& m = st["metrics"];
            EXPECT_GE(b[0].get<double>(), m["screenLeft"].get<double>());
            EXPECT_GE(b[1].get<double>(), m["screenTop"].get<double>());
            EXPECT_LT(b[2].get<double>(), m["screenLeft"].get<double>() + 220) << "small, in the corner";
            EXPECT_LT(b[3].get<double>(), m["screenTop"].get<double>() + 70);
            for (auto& t :
                 mmtest::findNodes(st["tree"], [](const json& n) { return n.value("touchable", false); })) {
                const json& tb = t["bounds"];
                bool apart =
                    tb[0].get<double>() >= b[2].get<double>() || b[0].get<double>() >= tb[2].get<double>() ||
                    tb[1].get<double>() >= b[3].get<double>() || b[1].get<double>() >= tb[3].get<double>();
                EXPECT_TRUE(apart) << "over " << t.dump().substr(0, 200);
            }
        }
}

namespace {

// A name in a script: drawn in the game's face, or in one of the system's that has its
// letters, or, where no face has them, left out. `reordered` is the same letters in
// another order: boxes for letters a face lacks are all alike, real letters are not.
struct NameCase {
    const char* label;
    std::string name, reordered, language, script;
    bool shown;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.label << " \"" << c.name << "\"";
}

// Whether any face installed on the system has every letter of `text`, asked of the
// system's font list directly, so that a row is skipped only for want of a font.
bool systemHasFaceFor(const std::string& text) {
    if (!FcInit()) return false;
    FcCharSet* letters = FcCharSetCreate();
    const auto* p = reinterpret_cast<const FcChar8*>(text.data());
    for (int len = int(text.size()), n; len > 0; p += n, len -= n) {
        FcChar32 c = 0;
        if ((n = FcUtf8ToUcs4(p, &c, len)) <= 0) break;
        FcCharSetAddChar(letters, c);
    }
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddCharSet(pattern, FC_CHARSET, letters);
    FcObjectSet* what = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* faces = FcFontList(nullptr, pattern, what);
    const bool any = faces && faces->nfont > 0;
    if (faces) FcFontSetDestroy(faces);
    FcObjectSetDestroy(what);
    FcPatternDestroy(pattern);
    FcCharSetDestroy(letters);
    return any;
}

// The alpha of what the menu's name puts down, drawn alone as the window draws it, cut to
// its ink; `drawnWidth` and `drawnHeight`: the size its bounds take on the screen.
struct NameInk {
    bool found = false;
    int w = 0, h = 0;
    std::vector<Uint8> alpha;
    double drawnWidth = 0, drawnHeight = 0;
};

constexpr Uint8 NAME_INK_ALPHA = 24;  // fainter than this is the fringe of an edge

NameInk inkOfName(TestApp& app, int w, int h) {
    NameInk out;
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
    if (!sdl) {
        ADD_FAILURE() << "no software renderer: " << SDL_GetError();
        if (target) SDL_FreeSurface(target);
        return out;
    }
    {
        engine::Renderer draw(sdl, app.rt().resources(), SDL_PIXELFORMAT_ARGB8888, true);
        const engine::Letterbox lb =
            engine::Letterbox::fit(w, h, engine::Runtime::CONTENT_WIDTH, engine::Runtime::CONTENT_HEIGHT);
        draw.setLetterbox(lb);
        SDL_FillRect(target, nullptr, 0);
        draw.drawEach(
            app.rt().stage(),
            [](const engine::DisplayObject& o) { return o.fields.name.value_or("") == "profileName"; },
            [&](const engine::DisplayObject& o, const SDL_Rect& touched) {
                out.found = true;
                engine::Bounds b = o.stageBounds();
                out.drawnWidth = (b.xMax - b.xMin) * lb.scale;
                out.drawnHeight = (b.yMax - b.yMin) * lb.scale;
                SDL_Rect area;
                const SDL_Rect all{0, 0, w, h};
                if (!SDL_IntersectRect(&touched, &all, &area)) return;
                auto at = [&](int x, int y) {
                    return Uint8(reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(target->pixels) +
                                                                 y * target->pitch)[x] >>
                                 24);
                };
                SDL_LockSurface(target);
                int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
                for (int y = area.y; y < area.y + area.h; ++y)
                    for (int x = area.x; x < area.x + area.w; ++x)
                        if (at(x, y) >= NAME_INK_ALPHA)
                            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x + 1),
                            y1 = std::max(y1, y + 1);
                if (x0 < x1) {
                    out.w = x1 - x0;
                    out.h = y1 - y0;
                    for (int y = y0; y < y1; ++y)
                        for (int x = x0; x < x1; ++x) out.alpha.push_back(at(x, y));
                }
                SDL_UnlockSurface(target);
            });
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(target);
    return out;
}

// The share of the inked pixels of either whose alpha differs by more than a quarter.
double inkDifference(const NameInk& a, const NameInk& b) {
    if (a.w != b.w || a.h != b.h) return 1;
    long inked = 0, differ = 0;
    for (size_t i = 0; i < a.alpha.size(); ++i) {
        if (a.alpha[i] < NAME_INK_ALPHA && b.alpha[i] < NAME_INK_ALPHA) continue;
        ++inked;
        differ += std::abs(int(a.alpha[i]) - int(b.alpha[i])) > 64;
    }
    return inked ? double(differ) / double(inked) : 0;
}

class MenuProfileName : public ::testing::TestWithParam<NameCase> {};

// The child's name can be read in whatever script it is written, in English and in Chinese:
// from the pixels, ink over most of its bounds that changes with its letters (not boxes,
// not nothing). Where no face of the system has its letters, it is left out, said once.
TEST_P(MenuProfileName, IsDrawnInAFaceThatHasItsLettersOrLeftOut) {
    const NameCase& c = GetParam();
    const bool faceThere = systemHasFaceFor(c.name);
    if (c.shown && !faceThere)
        GTEST_SKIP() << "no font of this system has the " << c.script << " letters of \"" << c.name
                     << "\": install one (e.g. fonts-lohit-deva for Devanagari) to run this row";
    if (!c.shown && faceThere)
        GTEST_SKIP() << "a font of this system has the " << c.script << " letters of \"" << c.name
                     << "\": this row needs a system without one";
    const int w = 1024, h = 768;
    auto run = [&](const std::string& name) {
        mmtest::TestOptions o = screenOf(w, h);
        o.profile = name;
        o.language = c.language;
        auto app = std::make_unique<TestApp>(o);
        app->wait(100);
        return app;
    };
    auto app = run(c.name);
    const NameInk ink = inkOfName(*app, w, h);
    int saidSo = 0;
    for (auto& l : app->rt().log().history()) saidSo += l.find("the profile's name") != std::string::npos;
    if (!c.shown) {
        EXPECT_FALSE(ink.found) << "left out of the menu";
        EXPECT_EQ(saidSo, 1) << "one line says why";
        return;
    }
    EXPECT_EQ(saidSo, 0);
    ASSERT_TRUE(ink.found) << "the name is on the menu";
    EXPECT_GE(ink.w, 0.6 * ink.drawnWidth) << "ink across its width";
    EXPECT_GE(ink.h, 0.4 * ink.drawnHeight) << "ink across its height";
    auto other = run(c.reordered);
    const NameInk otherInk = inkOfName(*other, w, h);
    EXPECT_GE(inkDifference(ink, otherInk), 0.2)
        << "\"" << c.name << "\" and \"" << c.reordered << "\" are drawn alike: boxes, not letters";
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, MenuProfileName,
    ::testing::Values(
        NameCase{"LatinInEnglish", "Zo\u00EB", "\u00EBoZ", "en", "Latin", true},
        NameCase{"CyrillicInEnglish", "\u0410\u043D\u0430", "\u043D\u0430\u0410", "en", "Cyrillic", true},
        NameCase{"CyrillicInChinese", "\u0410\u043D\u0430", "\u043D\u0430\u0410", "zh_CN", "Cyrillic", true},
        NameCase{"ChineseInEnglish", "\u674E\u96F7", "\u96F7\u674E", "en", "Han", true},
        NameCase{"ChineseInChinese", "\u674E\u96F7", "\u96F7\u674E", "zh_CN", "Han", true},
        NameCase{"DevanagariInEnglish", "\u0905\u0928\u0941", "\u0928\u0941\u0905", "en", "Devanagari", true},
        // Adlam: few systems have a face for it (none of the project's packages brings one).
        NameCase{"AdlamWithoutAFace", "\U0001E900\U0001E922\U0001E925", "", "en", "Adlam", false}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

}  // namespace
