/*
 * Drives scene changes through the fixture's runtime and checks what scenes, input and tweens see
 * of them; the last test checks the letterbox arithmetic alone. A test registers factories by
 * name, asks with gotoScene and then steps time: the request alone marks a change as running, the
 * next frame builds the incoming scene, and a fade ends under advance. Scenes report through
 * references to the test's own locals, so those must still exist whenever a scene uses them.
 */
#include <gtest/gtest.h>

#include "engine_test_util.h"
#include "engine/render/renderer.h"

using namespace engine;
using enginetest::RuntimeTest;

namespace {

// Logs its life-cycle calls into a vector it does not own. The destructor logs too, so a test must
// drop the runtime, which belongs to the fixture and outlives the test body, before that vector
// goes.
struct Recorder : Scene {
    Recorder(std::string tag, std::vector<std::string>& events) : tag(std::move(tag)), events(events) {
        // The parameter shadows the member and was moved from in the initialiser list, so only
        // this->tag still holds the name.
        events.push_back(this->tag + ":build");
    }
    ~Recorder() override { events.push_back(tag + ":released"); }
    void create() override { events.push_back(tag + ":create"); }
    void show(ScenePhase p) override { events.push_back(tag + (p == ScenePhase::Will ? ":show.will" : ":show.did")); }
    void hide(ScenePhase p) override { events.push_back(tag + (p == ScenePhase::Will ? ":hide.will" : ":hide.did")); }
    void destroy() override { events.push_back(tag + ":destroy"); }
    std::string tag;
    std::vector<std::string>& events;
};

}  // namespace

TEST_F(RuntimeTest, SceneChangeRunsTheLifeCycleInOrder) {
    std::vector<std::string> ev;
    auto& sm = rt->scenes();
    sm.setRecycleOnSceneChange(true);
    sm.registerScene("a", [&] { return std::make_unique<Recorder>("A", ev); });
    sm.registerScene("b", [&] { return std::make_unique<Recorder>("B", ev); });
    sm.gotoScene("a");
    rt->frame();
    ev.clear();
    ASSERT_TRUE(sm.gotoScene("b", {SceneOptions::Effect::Fade, 400}));
    EXPECT_TRUE(sm.transitioning());
    rt->advance(500);
    EXPECT_FALSE(sm.transitioning());
    // The incoming scene is built and created before the outgoing one hears anything, and with
    // recycling on the old one is destroyed and freed only after the new one is fully shown.
    EXPECT_EQ(ev, (std::vector<std::string>{"B:build", "B:create", "A:hide.will", "B:show.will", "A:hide.did",
                                            "B:show.did", "A:destroy", "A:released"}));
    EXPECT_EQ(sm.currentName(), "b");
    rt.reset();  // the scenes write into `ev` as they go
}

// A change is asked for inside a handler and made at the frame's scene step: the handler
// that asked runs to its end first, and a key queued behind the request meets the scene
// coming in (its back-key target, in the game), not the one going out.
TEST_F(RuntimeTest, AChangeIsMadeAtTheFramesSceneStepNotInsideTheCaller) {
    std::vector<std::string> ev;
    auto& sm = rt->scenes();
    sm.setRecycleOnSceneChange(true);
    std::string target = "none";
    struct Targeted : Recorder {
        Targeted(std::string tag, std::vector<std::string>& events, std::string& target)
            : Recorder(tag, events) {
            // Set at construction, so target names the scene built last, even while its fade still
            // runs.
            target = tag;
        }
    };
    sm.registerScene("a", [&] { return std::make_unique<Targeted>("A", ev, target); });
    sm.registerScene("b", [&] { return std::make_unique<Targeted>("B", ev, target); });
    rt->input().addKeyListener([&](const KeyEvent& k) {
        ev.push_back("key " + k.keyName + " meets " + target);
        return true;
    });
    sm.gotoScene("a");
    EXPECT_TRUE(ev.empty()) << "nothing is built before the frame";
    EXPECT_TRUE(sm.transitioning());
    rt->frame();
    ASSERT_EQ(sm.currentName(), "a");
    ev.clear();

    // Fires within the next frame(), before its scene step: "handler done" therefore precedes
    // B:build. The second request fails although the first has not built anything yet.
    rt->timers().performWithDelay(0, [&](TimerEvent&) {
        EXPECT_TRUE(sm.gotoScene("b", {SceneOptions::Effect::Fade, 400}));
        EXPECT_FALSE(sm.gotoScene("a")) << "one change at a time, asked for or running";
        ev.push_back("handler done");
    });
    rt->frame();
    EXPECT_EQ(
        ev, (std::vector<std::string>{"handler done", "B:build", "B:create", "A:hide.will", "B:show.will"}));
    rt->advance(500);
    ASSERT_EQ(sm.currentName(), "b");

    // Asked for by a touch; the key behind it in the same batch waits for the scene.
    ev.clear();
    ButtonOptions o;
    o.defaultFile = "images/none.png";
    o.width = o.height = 100;
    o.onRelease = [&](TouchEvent&) { sm.gotoScene("a", {SceneOptions::Effect::Fade, 400}); };
    auto button = newButton(&sm.current()->view(), o);
    button->x = button->y = 300;
    touch(TouchPhase::Began, 300, 300);
    // Release and key are queued with no frame between them; the list below puts the key after
    // A:create, so it finds target already changed to A.
    rt->input().queueTouch({TouchPhase::Ended, 300, 300, 300, 300, 0, rt->now(), nullptr});
    rt->input().queueKey({"back", "up"});
    rt->frame();
    rt->frame();
    EXPECT_EQ(ev, (std::vector<std::string>{"A:build", "A:create", "B:hide.will", "A:show.will",
                                            "key back meets A"}));
    rt.reset();
}

TEST_F(RuntimeTest, EveryEntryBuildsANewSceneAndAChangeDuringAFadeIsDropped) {
    std::vector<std::string> ev;
    auto& sm = rt->scenes();
    sm.setRecycleOnSceneChange(true);
    int builds = 0;
    sm.registerScene("a", [&] {
        ++builds;
        return std::make_unique<Recorder>("A", ev);
    });
    sm.registerScene("b", [&] { return std::make_unique<Recorder>("B", ev); });
    sm.gotoScene("a");
    rt->frame();
    sm.gotoScene("b", {SceneOptions::Effect::Fade, -1});
    rt->frame();
    EXPECT_FALSE(sm.gotoScene("a", {SceneOptions::Effect::Fade, -1}));  // dropped, not queued
    rt->advance(1000);
    EXPECT_EQ(sm.currentName(), "b");
    sm.gotoScene("a");
    rt->frame();
    // One build for the first entry and one for the return: the request refused during the fade
    // built nothing, and the recycled scene was not reused.
    EXPECT_EQ(builds, 2);
    EXPECT_FALSE(sm.gotoScene("nowhere"));
    EXPECT_NE(std::find_if(rt->log().history().begin(), rt->log().history().end(),
                           [](auto& l) { return l.find("still running") != std::string::npos; }),
              rt->log().history().end());
    rt.reset();
}

TEST_F(RuntimeTest, TouchesAreIgnoredWhileAFadeRunsAndTheFadeSurvivesClearingTheTweens) {
    auto& sm = rt->scenes();
    sm.setRecycleOnSceneChange(true);
    int touches = 0;
    struct Touchy : Scene {
        explicit Touchy(int& n) : n(n) {}
        void create() override {
            auto r = newRect(&view(), 512, 384, 1024, 768);
            r->addTouchListener([this](TouchEvent&) {
                ++n;
                return true;
            });
        }
        // Only the listener uses this counter and no destructor does, so unlike Recorder this
        // scene needs no rt.reset() before the test's locals go.
        int& n;
    };
    sm.registerScene("a", [&] { return std::make_unique<Touchy>(touches); });
    sm.registerScene("b", [&] { return std::make_unique<Touchy>(touches); });
    sm.gotoScene("a");
    rt->frame();
    sm.gotoScene("b", {SceneOptions::Effect::Fade, 400});
    touch(TouchPhase::Began, 500, 500);
    // The fade must not depend on the tween list: if clearing it stopped the fade, the change
    // would not finish and the checks on the name and the alpha below would fail.
    rt->tweens().clear();
    EXPECT_EQ(touches, 0);
    rt->advance(500);
    EXPECT_EQ(sm.currentName(), "b");
    EXPECT_DOUBLE_EQ(sm.current()->view().alpha, 1);
    touch(TouchPhase::Began, 500, 500);
    EXPECT_EQ(touches, 1);
}

// A release and its tap come in one batch: the release starts a scene change, so the tap
// behind it no longer reaches the scene going out.
TEST_F(RuntimeTest, ATapAfterAReleaseThatChangesTheSceneIsDropped) {
    struct Empty : Scene {};
    rt->scenes().registerScene("a", [] { return std::make_unique<Empty>(); });
    rt->scenes().registerScene("b", [] { return std::make_unique<Empty>(); });
    rt->scenes().gotoScene("a");
    rt->frame();
    int taps = 0;
    // Made before the button and larger, it lies under the point 300,300 as well, so a tap let
    // through would be counted.
    auto beneath = newRect(&rt->scenes().current()->view(), 300, 300, 400, 400);
    beneath->addTapListener([&](TapEvent&) {
        ++taps;
        return true;
    });
    ButtonOptions o;
    o.defaultFile = "images/none.png";
    o.width = o.height = 100;
    o.onRelease = [&](TouchEvent&) { rt->scenes().gotoScene("b", {SceneOptions::Effect::Fade, -1}); };
    auto button = newButton(&rt->scenes().current()->view(), o);
    button->x = button->y = 300;
    touch(TouchPhase::Began, 300, 300);
    rt->input().queueTouch({TouchPhase::Ended, 300, 300, 300, 300, 0, rt->now(), nullptr});
    rt->input().queueTap({300, 300, 1, rt->now(), nullptr});
    rt->frame();
    ASSERT_TRUE(rt->scenes().transitioning());
    EXPECT_EQ(taps, 0);
}

TEST(Letterbox, FitsTheCanvasCentred) {
    struct Case {
        int w, h;
        double scale, ox, oy;
    } cases[] = {{1024, 768, 1, 0, 0}, {1920, 1080, 1.40625, 240, 0}, {800, 800, 800.0 / 1024, 0, 100}};
    for (auto c : cases) {
        // The smaller of the two ratios wins and the spare room is halved. For 1920x1080 they are
        // 1.875 and 1.40625, so the canvas is 1440 wide and (1920 - 1440) / 2 = 240 is left on
        // either side. For 800x800 the width decides: 768 * 0.78125 = 600, leaving 100 above and
        // below.
        auto lb = Letterbox::fit(c.w, c.h, 1024, 768);
        EXPECT_NEAR(lb.scale, c.scale, 1e-9) << c.w;
        EXPECT_NEAR(lb.offsetX, c.ox, 1e-9) << c.w;
        EXPECT_NEAR(lb.offsetY, c.oy, 1e-9) << c.w;
    }
}
