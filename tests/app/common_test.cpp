// The shared scene furniture: background, back button and praise sounds, in a running game.
#include "app/common.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>

#include "app/globals.h"
#include "app/my_score.h"
#include "app/scene_names.h"
#include "support/test_app.h"

using mmtest::countSound;
using mmtest::json;
using mmtest::screenOf;
using mmtest::TestApp;

namespace {

void go(TestApp& app, const std::string& scene) {
    app.rt().scenes().gotoScene(scene);
    app.settle();
    ASSERT_EQ(app.scene(), scene);
}

std::vector<json> visibleWithFile(TestApp& app, const std::string& file) {
    return mmtest::findNodes(app.state()["tree"], [&](const json& n) {
        return n.value("file", "") == file && n.value("visible", false);
    });
}
std::vector<json> backButtons(TestApp& app) {
    auto all = visibleWithFile(app, "images/back.png");
    std::erase_if(all, [](const json& n) { return n.value("type", "") != "button"; });
    return all;
}

// Every scene that has a back button, with where the button leads.
std::vector<std::pair<std::string, std::string>> scenesWithBackButton() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const mm::ModeInfo& m : mm::modeInfos()) {
        out.push_back({m.chooser, mm::SCENE_MENU});
        out.push_back({m.play, m.chooser});
        out.push_back({m.twin, m.chooser});
    }
    return out;
}

}  // namespace

TEST(BackButton, SitsSixtyFourUnitsFromTheScreensTopLeft) {
    struct Case {
        int w, h;
        double x;
    };
    // 16:9 shows 768 * 16 / 9 = 1365.333 units across: the screen's left edge is at -170.667.
    const Case cases[] = {{1024, 768, 64}, {2048, 1536, 64}, {1920, 1080, -106.667}, {720, 1280, 64}};
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        TestApp app(screenOf(c.w, c.h));
        for (const std::string& scene :
             {std::string("scene_chooseLevel_division"), std::string("scene_count2")}) {
            go(app, scene);
            auto buttons = backButtons(app);
            ASSERT_EQ(buttons.size(), 1u) << scene;
            auto [x, y] = mmtest::centreOf(buttons[0]);
            EXPECT_NEAR(x, c.x, 0.01) << scene;
            EXPECT_NEAR(y - mm::screenTop, 64, 0.01) << scene;  // on an upright screen too
            EXPECT_NEAR(x - mm::screenLeft, 64, 0.01);
        }
    }
}

TEST(Background, CoversTheWholeScreenBandsIncluded) {
    struct Case {
        int w, h;
        double left, top, right, bottom;
    };
    const double band = (768 * 16.0 / 9 - 1024) / 2;
    // Taller than 4:3, the 1600 x 900 picture keeps its shape: as high as the screen, as
    // wide as that makes it, centred and cut at the sides.
    const double uprightH = 1280 * 1024 / 720.0, uprightW = uprightH * 16 / 9;
    const double squareH = 1024 * 1024 / 1280.0, squareW = squareH * 16 / 9;
    const Case cases[] = {
        {1024, 768, 0, 0, 1024, 768},
        {1920, 1080, -band, 0, 1024 + band, 768},
        {800, 600, 0, 0, 1024, 768},
        {720, 1280, 512 - uprightW / 2, 384 - uprightH / 2, 512 + uprightW / 2, 384 + uprightH / 2},
        {1280, 1024, 512 - squareW / 2, 384 - squareH / 2, 512 + squareW / 2, 384 + squareH / 2}};
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        TestApp app(screenOf(c.w, c.h));
        for (const std::string& scene : {mm::SCENE_MENU, std::string("scene_chooseLevel_comparison"),
                                         std::string("scene_subtraction")}) {
            if (scene != mm::SCENE_MENU) go(app, scene);
            auto bgs = visibleWithFile(app, "images/background.png");
            ASSERT_EQ(bgs.size(), 1u) << scene;
            auto b = bgs[0]["bounds"];
            EXPECT_NEAR(b[0].get<double>(), c.left, 0.01) << scene;
            EXPECT_NEAR(b[1].get<double>(), c.top, 0.01) << scene;
            EXPECT_NEAR(b[2].get<double>(), c.right, 0.01) << scene;
            EXPECT_NEAR(b[3].get<double>(), c.bottom, 0.01) << scene;
            // The picture is the first thing drawn, under everything else of the scene.
            auto images = mmtest::findNodes(app.state()["tree"], [](const json& n) {
                return n.contains("file") && n.value("visible", false);
            });
            EXPECT_EQ(images.front().value("file", ""), "images/background.png") << scene;
        }
    }
}

TEST(BackButton, ResetsTheScoreEverywhereTheBackKeyDoesNot) {
    for (auto& [scene, target] : scenesWithBackButton()) {
        for (bool button : {true, false}) {
            SCOPED_TRACE(scene + (button ? " back button" : " back key"));
            TestApp app;
            go(app, scene);
            mm::myScore.levelCurrentHeart = 4;
            mm::myScore.levelCurrentScore = 3;
            app.clearCollected();
            if (button) {
                auto [x, y] = mmtest::centreOf(backButtons(app).at(0));
                app.tap(x, y);
            } else {
                app.key("back", "up");
            }
            EXPECT_TRUE(app.rt().scenes().transitioning());  // a fade
            app.settle();
            EXPECT_EQ(app.scene(), target);
            EXPECT_EQ(mm::myScore.levelCurrentHeart, button ? 0 : 4);
            EXPECT_EQ(mm::myScore.levelCurrentScore, button ? 0 : 3);
            EXPECT_EQ(mm::myScore.levelMaxScore, 10);
            app.state();  // collects the sounds
            EXPECT_EQ(countSound(app, "audio/clickbutton.mp3"), button ? 1 : 0);
        }
    }
}

TEST(BackButton, ShowsThePressedPictureAndActsOnlyOnRelease) {
    TestApp app;
    go(app, "scene_chooseLevel_addition");
    auto [x, y] = mmtest::centreOf(backButtons(app).at(0));
    app.cmd("touch began " + std::to_string(x) + " " + std::to_string(y));
    EXPECT_EQ(visibleWithFile(app, "images/back2.png").size(), 1u);
    EXPECT_EQ(app.scene(), "scene_chooseLevel_addition");
    EXPECT_FALSE(app.rt().scenes().transitioning());
    // Sliding off and letting go there does nothing.
    app.cmd("touch moved 500 500");
    app.cmd("touch ended 500 500");
    EXPECT_FALSE(app.rt().scenes().transitioning());
    EXPECT_TRUE(visibleWithFile(app, "images/back2.png").empty());
    EXPECT_EQ(countSound(app, "audio/clickbutton.mp3"), 0);
}

TEST(BackButton, KeepsNoStateSoASecondReleaseClicksAndResetsAgain) {
    // Touches are held back during a scene change, so the second release is made by hand.
    TestApp app;
    go(app, "scene_multiplication");
    // The play scene keeps its back button in a group of its own, above the cards.
    std::shared_ptr<engine::Button> button;
    std::function<void(const engine::Group&)> find = [&](const engine::Group& g) {
        for (auto& c : g.children()) {
            if (c->kind() != engine::Kind::Button && c->kind() != engine::Kind::Group) continue;
            if (c->kind() == engine::Kind::Button &&
                static_cast<engine::Button&>(*c).options().defaultFile == "images/back.png")
                button = std::static_pointer_cast<engine::Button>(c);
            else if (c->kind() == engine::Kind::Group)
                find(static_cast<const engine::Group&>(*c));
        }
    };
    find(app.rt().scenes().current()->view());
    ASSERT_TRUE(button);
    app.clearCollected();
    engine::TouchEvent release{
        engine::TouchPhase::Ended, button->x, button->y, button->x, button->y, 0, 0, nullptr};
    button->options().onRelease(release);
    ASSERT_TRUE(app.rt().scenes().transitioning());
    mm::myScore.levelCurrentHeart = 2;
    button->options().onRelease(release);
    EXPECT_EQ(mm::myScore.levelCurrentHeart, 0);
    app.settle();
    EXPECT_EQ(app.scene(), "scene_chooseLevel_multiplication");
    app.state();
    EXPECT_EQ(countSound(app, "audio/clickbutton.mp3"), 2);
}

TEST(CorrectSounds, LoadsTheThirteenInOrderAndReleasesThemAll) {
    TestApp app;
    engine::Audio& audio = app.rt().audio();
    const size_t before = audio.loadedCount();
    mm::CorrectSounds set;
    set.loadCorrectSounds();
    ASSERT_EQ(set.sounds().size(), 13u);
    EXPECT_EQ(audio.loadedCount(), before + 13);
    audio.drainStarted();
    for (size_t i = 0; i < 13; ++i) {
        int ch = audio.play(set.sounds()[i]);
        auto started = audio.drainStarted();
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0].file, mm::correctSoundFiles()[i]) << "sound " << i + 1;
        audio.stop(ch);
    }
    const auto handles = set.sounds();
    set.disposeCorrectSounds();
    EXPECT_EQ(audio.loadedCount(), before);
    for (auto h : handles) EXPECT_FALSE(audio.isLoaded(h));
    set.playCorrectSound();  // a released set plays nothing
    EXPECT_TRUE(audio.drainStarted().empty());
    set.disposeCorrectSounds();  // and releasing again does nothing
    EXPECT_EQ(audio.loadedCount(), before);
}

TEST(CorrectSounds, EveryOneIsHeardAndNoneIsFavoured) {
    TestApp app;
    engine::Audio& audio = app.rt().audio();
    mm::CorrectSounds set;
    set.loadCorrectSounds();
    audio.drainStarted();
    const int draws = 13 * 200;
    std::map<std::string, int> heard;
    for (int i = 0; i < draws; ++i) {
        set.playCorrectSound();
        auto started = audio.drainStarted();
        ASSERT_EQ(started.size(), 1u) << "draw " << i;
        EXPECT_EQ(started[0].loops, 0);
        EXPECT_EQ(started[0].fadeInMs, 0);
        ++heard[started[0].file];
        audio.stop(started[0].channel);  // keep channels free without waiting for the sound to end
    }
    ASSERT_EQ(heard.size(), 13u);
    double chi2 = 0;
    const double expected = draws / 13.0;
    for (auto& f : mm::correctSoundFiles()) {
        ASSERT_TRUE(heard.count(f)) << f << " never heard";
        chi2 += (heard[f] - expected) * (heard[f] - expected) / expected;
    }
    // 12 degrees of freedom: 32.91 is exceeded by chance once in a thousand (the seed is fixed).
    EXPECT_LT(chi2, 32.91);
}

TEST(CorrectSounds, EachPlaySceneHoldsOneSetOfItsOwn) {
    for (const mm::ModeInfo& m : mm::modeInfos()) {
        SCOPED_TRACE(m.mode);
        TestApp app;
        engine::Audio& audio = app.rt().audio();
        go(app, m.chooser);
        const size_t inChooser = audio.loadedCount();
        go(app, m.play);
        const size_t inPlay = audio.loadedCount();
        // The chooser's flying animals took their click sound with them.
        EXPECT_GE(inPlay, inChooser - 1 + 13);
        // The twin loads its set while the play scene still holds its own, which then goes:
        // one set stays, neither two nor none.
        for (int visit = 0; visit < 3; ++visit) {
            go(app, mm::twinOf(app.scene()));
            EXPECT_EQ(audio.loadedCount(), inPlay) << "visit " << visit;
        }
        go(app, m.chooser);
        EXPECT_EQ(audio.loadedCount(), inChooser);
    }
}

TEST(CorrectSounds, ASetNeverReleasedIsReleasedWithItsOwner) {
    TestApp app;
    engine::Audio& audio = app.rt().audio();
    const size_t before = audio.loadedCount();
    {
        mm::CorrectSounds a, b;
        a.loadCorrectSounds();
        b.loadCorrectSounds();
        a.disposeCorrectSounds();
        // The other set is untouched by the first one's release: all thirteen still play.
        audio.drainStarted();
        for (auto h : b.sounds()) {
            int ch = audio.play(h);
            EXPECT_GT(ch, 0);
            audio.stop(ch);
        }
        std::set<std::string> played;
        for (auto& s : audio.drainStarted()) played.insert(s.file);
        EXPECT_EQ(played.size(), 13u);
        b.loadCorrectSounds();  // loading again replaces, it does not pile up
        EXPECT_EQ(audio.loadedCount(), before + 13);
    }
    EXPECT_EQ(audio.loadedCount(), before);
}

// A sound kept past its run is not let go of in the next run, whose handles may look alike.
TEST(OwnedSound, ReleasesOnceAndNeverAnotherRunsSound) {
    std::optional<mm::OwnedSound> kept;
    {
        TestApp app;
        engine::Audio& audio = app.rt().audio();
        kept.emplace("audio/pop.mp3");  // the first sound of the run after start-up's
        const size_t before = audio.loadedCount();
        {
            mm::OwnedSound s("audio/pop.mp3");
            EXPECT_TRUE(audio.isLoaded(s.handle()));
            s.load("audio/pop.mp3");  // loading again replaces
            EXPECT_EQ(audio.loadedCount(), before + 1);
            s.release();
            s.release();
            EXPECT_EQ(audio.loadedCount(), before);
            s.load("audio/pop.mp3");
        }
        EXPECT_EQ(audio.loadedCount(), before) << "the destructor lets go";
    }
    TestApp app;
    engine::Audio& audio = app.rt().audio();
    const size_t before = audio.loadedCount();
    mm::OwnedSound fresh("audio/pop.mp3");  // where the kept one stood in its run
    kept.reset();
    EXPECT_EQ(audio.loadedCount(), before + 1);
    EXPECT_TRUE(audio.isLoaded(fresh.handle()));
}

TEST(Common, TheClickSoundIsLoadedAtStartUpForTheWholeRun) {
    TestApp app;
    engine::SoundHandle click = mm::clickSound();
    ASSERT_TRUE(app.rt().audio().isLoaded(click));
    go(app, "scene_chooseLevel_count");
    go(app, "scene_count");
    go(app, mm::SCENE_MENU);
    EXPECT_TRUE(app.rt().audio().isLoaded(click));
    EXPECT_EQ(mm::clickSound(), click);
    // The menu has the background and no back button.
    EXPECT_TRUE(backButtons(app).empty());
    EXPECT_EQ(visibleWithFile(app, "images/background.png").size(), 1u);
}
