// Level completion: the rules on the level score as tables, and awardHeart run in a small
// scene of its own that holds what a play scene hands it (hearts bar, balloons, overlay,
// timer list, the mode's values), for the finished level and the level not passed.
#include "modes/level_completion.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/common.h"
#include "app/globals.h"
#include "app/my_score.h"
#include "app/scene_names.h"
#include "components/balloon_creator.h"
#include "components/heart_creator.h"
#include "progress/level_manager.h"
#include "support/test_app.h"

using mmtest::json;
using mmtest::TestApp;

namespace {

TEST(LevelCompletionRules, StarsByLevelScore) {
    // The index is the score. With the default maximum of 10 the steps lie at ceil(10 / 2) = 5 and
    // ceil(30 / 4) = 8: 4 gives one star, 5 two, 7 still two and 8 three. Only a score of 0 gives
    // none.
    const int expected[11] = {0, 1, 1, 1, 1, 2, 2, 2, 3, 3, 3};
    for (int score = 0; score <= 10; ++score) EXPECT_EQ(mm::starsFor(score), expected[score]) << score;
}

TEST(LevelCompletionRules, ThresholdsFollowTheMaximum) {
    // ceil(max / 2) and ceil(3 max / 4): with 8 hearts 4 and 6, with 5 hearts 3 and 4.
    struct Case {
        // The scores are taken from both sides of each step. For a maximum of 5 the upper step is
        // 15 / 4 = 3.75, rounded up to 4, so 3 gives two stars and 4 gives three.
        int score, max, stars;
    } cases[] = {{3, 8, 1}, {4, 8, 2}, {5, 8, 2}, {6, 8, 3}, {2, 5, 1}, {3, 5, 2}, {4, 5, 3}};
    for (auto c : cases) EXPECT_EQ(mm::starsFor(c.score, c.max), c.stars) << c.score << " of " << c.max;
}

TEST(LevelCompletionRules, TheCorrectImageOnlyBelowNineHearts) {
    for (int hearts = 0; hearts <= 10; ++hearts) {
        mm::MyScore s;
        s.levelCurrentHeart = hearts;
        // At nine hearts the next unit brings the tenth and ends the level, so the image is
        // already left out there.
        EXPECT_EQ(mm::showsCorrectImage(s), hearts < 9) << hearts;
    }
}

TEST(LevelCompletionRules, AUnitAddsAHeartAndAPointUnlessItHadAMistake) {
    struct Case {
        // Hearts count units and the score counts units without a mistake, so after a mistake only
        // the hearts grow: 3/5 becomes 3/6. The last row starts from a full bar: the hearts stay
        // at 10 while the score still goes from 4 to 5.
        int score, hearts;
        bool mistake;
        int scoreAfter, heartsAfter;
        bool full;
    } cases[] = {
        {0, 0, false, 1, 1, false},  {3, 5, false, 4, 6, false}, {3, 5, true, 3, 6, false},
        {9, 9, false, 10, 10, true}, {0, 9, true, 0, 10, true},  {4, 10, false, 5, 10, true},
    };
    for (auto c : cases) {
        mm::MyScore s;
        s.levelCurrentScore = c.score;
        s.levelCurrentHeart = c.hearts;
        // addUnit changes the score object in place and returns whether the bar is full
        // afterwards, so the two fields must be read after this call.
        EXPECT_EQ(mm::addUnit(s, c.mistake), c.full) << c.score << "/" << c.hearts;
        EXPECT_EQ(s.levelCurrentScore, c.scoreAfter) << c.score << "/" << c.hearts;
        EXPECT_EQ(s.levelCurrentHeart, c.heartsAfter) << c.score << "/" << c.hearts;
    }
}

TEST(LevelCompletionRules, AFullBarEndsTheLevelAndStartsTheScoreAgain) {
    struct Case {
        int score;
        mm::LevelEnd end;
        int stars;
    } cases[] = {{10, mm::LevelEnd::Finished, 3},
                 {7, mm::LevelEnd::Finished, 2},
                 {1, mm::LevelEnd::Finished, 1},
                 {0, mm::LevelEnd::FullWithoutScore, 0}};
    // The score decides the kind of ending: 1 is enough for Finished, 0 gives FullWithoutScore.
    // Both endings clear score and hearts, and the stars come back in the result because the score
    // they were worked out from is gone by then.
    for (auto c : cases) {
        mm::MyScore s;
        s.levelCurrentScore = c.score;
        s.levelCurrentHeart = 10;
        mm::LevelResult r = mm::endLevel(s);
        EXPECT_EQ(r.end, c.end) << c.score;
        EXPECT_EQ(r.stars, c.stars) << c.score;
        EXPECT_EQ(s.levelCurrentScore, 0) << c.score;
        EXPECT_EQ(s.levelCurrentHeart, 0) << c.score << ": a full bar never carries over";
    }
}

TEST(LevelCompletionRules, EachModePicksItsRow) {
    struct Case {
        std::string mode;
        bool mistakes;
        double scale, returnMs;
        std::string chooser;
    } cases[] = {
        {"addition", false, 1, 10000, "scene_chooseLevel_addition"},
        {"subtraction", false, 1, 10000, "scene_chooseLevel_subtraction"},
        {"multiplication", false, 1, 10000, "scene_chooseLevel_multiplication"},
        {"division", false, 1, 10000, "scene_chooseLevel_division"},
        {"missing_number", false, 1, 10000, "scene_chooseLevel_missing_number"},
        {"counting", true, 1, 5000, "scene_chooseLevel_count"},
        {"comparison", true, 0.5, 5000, "scene_chooseLevel_comparison"},
    };
    // The identifier and the chooser's name do not always agree: "counting" leads to
    // "scene_chooseLevel_count". The row must therefore be looked up by the identifier and the
    // chooser read from it, not put together from the mode's name.
    for (const Case& c : cases) {
        const mm::ModeInfo* v = mm::modeByMode(c.mode);
        ASSERT_NE(v, nullptr) << c.mode;
        EXPECT_EQ(v->recordsMistakes, c.mistakes) << c.mode;
        EXPECT_EQ(v->smileyFinalScale, c.scale) << c.mode;
        EXPECT_EQ(v->returnDelayMs, c.returnMs) << c.mode;
        EXPECT_EQ(v->chooser, c.chooser) << c.mode;
    }
    EXPECT_EQ(mm::modeByMode("count"), nullptr) << "rows are found by mode identifier";
}

// What a play scene gives awardHeart, and nothing more.
class CompletionScene : public engine::Scene {
  public:
    // Takes the mode's identifier, from which create() looks up both the level manager and the row
    // of values.
    explicit CompletionScene(std::string mode) : mode_(std::move(mode)) {}
    void create() override {
        // The parts are filled only after the hearts, balloons and overlay exist. They share
        // ownership with the members, so the tests can inspect the very objects that awardHeart
        // works on.
        hearts = mm::HeartCreator::create();
        view().insert(hearts->group());
        balloons = mm::BalloonCreator::create();
        view().insert(balloons->group());
        overlay = engine::newGroup(&view());
        parts.hearts = hearts;
        parts.balloons = balloons;
        parts.overlay = overlay;
        parts.manager = mm::levelManagerFor(mode_);
        parts.click = mm::clickSound();
        parts.mode = mm::modeByMode(mode_);
        // Gives awardHeart the guard of this scene; the test that leaves during the celebration
        // relies on the pending return ending with it.
        parts.guard = guard();
    }
    void hide(engine::ScenePhase phase) override {
        // Cleans up only in the "did" phase, when the scene is off the screen; during the "will"
        // phase the bar and balloons must still be there.
        if (phase != engine::ScenePhase::Did) return;
        balloons->destroy();
        hearts->destroy();
    }
    std::string mode_;
    std::shared_ptr<mm::HeartsBar> hearts;
    std::shared_ptr<mm::Balloons> balloons;
    std::shared_ptr<engine::Group> overlay;
    mm::CompletionScene parts;
};

class AwardHeart : public ::testing::Test {
  protected:
    TestApp app;
    // Tests that need a certain score set mm::myScore before calling this, because create() builds
    // the hearts bar during the scene change. The result is null if another scene is current, so
    // callers assert it first.
    CompletionScene* enter(const std::string& mode) {
        app.rt().scenes().registerScene("scene_test_completion",
                                        [mode] { return std::make_unique<CompletionScene>(mode); });
        app.rt().scenes().gotoScene("scene_test_completion");
        app.settle();
        app.wait(100);
        return dynamic_cast<CompletionScene*>(app.rt().scenes().current());
    }
    json levels(const std::string& record) { return app.cmd("records")["records"][record]; }
    int earned(CompletionScene& s) {
        int n = 0;
        // The row is counted by visibility, not by its number of children, so a heart that exists
        // but is hidden does not count as earned.
        for (auto& h : s.hearts->earnedRow()->children()) n += h->isVisible ? 1 : 0;
        return n;
    }
    std::vector<engine::ObjPtr> smileys(CompletionScene& s) {
        std::vector<engine::ObjPtr> out;
        for (auto& c : s.overlay->children())
            if (c->kind() == engine::Kind::Image &&
                static_cast<engine::Image&>(*c).file().rfind("images/smilies/happy/", 0) == 0)
                out.push_back(c);
        return out;
    }
};

TEST_F(AwardHeart, BelowTheLastHeartItOnlyFillsTheBar) {
    mm::myScore.levelCurrentHeart = 3;
    mm::myScore.levelCurrentScore = 2;
    CompletionScene* s = enter("addition");
    ASSERT_NE(s, nullptr);
    // Counted after the scene has settled, so that a difference at the end can come only from
    // awardHeart. Below ten hearts it must not schedule a return.
    size_t timers = app.rt().timers().activeCount();
    EXPECT_EQ(mm::awardHeart(s->parts), mm::UnitOutcome::Playing);
    EXPECT_EQ(mm::myScore.levelCurrentHeart, 4);
    EXPECT_EQ(mm::myScore.levelCurrentScore, 3);
    EXPECT_EQ(earned(*s), 4);
    EXPECT_TRUE(smileys(*s).empty());
    EXPECT_FALSE(s->balloons->running());
    EXPECT_EQ(app.rt().timers().activeCount(), timers);
}

TEST_F(AwardHeart, TheTenthHeartFinishesTheLevel) {
    struct Case {
        const char* mode;
        const char* record;
        bool mistake;
        int scoreBefore, stars;
        double finalScale, returnMs;
        const char* chooser;
    } cases[] = {
        {"addition", "zorblm_levels_addition", false, 9, 3, 1, 10000, "scene_chooseLevel_addition"},
        {"counting", "zorblm_levels_count", true, 6, 2, 1, 5000, "scene_chooseLevel_count"},
        {"comparison", "zorblm_levels_comparison", false, 3, 1, 0.5, 5000, "scene_chooseLevel_comparison"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        mm::LevelManager* manager = mm::levelManagerFor(c.mode);
        // Progress is loaded before the level is chosen, and for each mode separately, since each
        // case writes to its own record.
        manager->loadProgress();
        manager->currentLevel = 1;
        mm::myScore.levelCurrentHeart = 9;
        mm::myScore.levelCurrentScore = c.scoreBefore;
        CompletionScene* s = enter(c.mode);
        ASSERT_NE(s, nullptr);
        s->parts.hadMistake = c.mistake;
        // The return is measured from here, so the time is noted directly before the heart is
        // awarded.
        double at = app.rt().now();
        app.clearCollected();
        EXPECT_EQ(mm::awardHeart(s->parts), mm::UnitOutcome::Finished);

        EXPECT_EQ(earned(*s), 10) << "the bar keeps its ten hearts";
        EXPECT_EQ(mm::myScore.levelCurrentHeart, 0);
        EXPECT_EQ(mm::myScore.levelCurrentScore, 0);
        json rec = levels(c.record);
        // The arrays start at 0 while levels start at 1: entry 0 is the level just played and
        // entry 1 is level 2, which is now open.
        EXPECT_EQ(rec["starsOnLevel"][0], c.stars);
        EXPECT_EQ(rec["locked"][1], false);
        EXPECT_TRUE(app.logged("levelNum\t2"));
        EXPECT_TRUE(s->balloons->running());
        auto faces = smileys(*s);
        ASSERT_EQ(faces.size(), 1u);
        engine::ObjPtr face = faces[0];
        // The face starts at a tenth of its size and grows for two seconds to the mode's final
        // scale, which is 0.5 for comparison.
        EXPECT_NEAR(face->xScale, 0.1, 1e-9);
        EXPECT_EQ(face->x, mm::centerX + 10);
        EXPECT_EQ(face->y, mm::centerY);

        app.wait(2000);
        EXPECT_NEAR(face->xScale, c.finalScale, 0.02);
        EXPECT_NEAR(face->alpha, 1, 0.02) << "the fade starts only now";
        // Brings the time since the award to about 4100 ms, by which the fade that began at 2000
        // is over and the face is gone from the overlay.
        app.wait(2100);
        EXPECT_TRUE(face->removed()) << "faded out and removed";

        // Waits until 50 ms before the return. For a delay of 10000 about 5850 ms are left, for
        // 5000 only about 850; the wait of 100 below then crosses the moment.
        app.wait(at + c.returnMs - app.rt().now() - 50);
        EXPECT_FALSE(app.rt().scenes().transitioning());
        EXPECT_TRUE(app.sounds().empty()) << "no sound until the return";
        app.wait(100);
        ASSERT_TRUE(app.rt().scenes().transitioning());
        // The click comes once, together with the start of the scene change.
        ASSERT_EQ(app.sounds().size(), 1u);
        EXPECT_EQ(app.sounds()[0]["file"], "audio/clickbutton.mp3");
        app.settle();
        EXPECT_EQ(app.scene(), c.chooser);
    }
}

TEST_F(AwardHeart, AFullBarWithoutScoreIsNotPassedAndLeadsBackToTheChooser) {
    // Every unit of the level had a mistake: the tenth heart comes with a level score of 0.
    mm::LevelManager* manager = mm::levelManagerFor("counting");
    manager->loadProgress();
    manager->currentLevel = 1;
    mm::myScore.levelCurrentHeart = 9;
    mm::myScore.levelCurrentScore = 0;
    CompletionScene* s = enter("counting");
    ASSERT_NE(s, nullptr);
    // With the mistake the unit adds its heart but no point, so the level score is still 0 when
    // the bar is full.
    s->parts.hadMistake = true;
    double at = app.rt().now();
    app.clearCollected();
    EXPECT_EQ(mm::awardHeart(s->parts), mm::UnitOutcome::FullWithoutScore);

    EXPECT_EQ(mm::myScore.levelCurrentHeart, 0) << "the full bar does not carry over";
    EXPECT_EQ(mm::myScore.levelCurrentScore, 0);
    json rec = levels("zorblm_levels_count");
    EXPECT_EQ(rec["starsOnLevel"][0], 0) << "no stars";
    // Level 2 stays locked, which separates this ending from Finished: the hearts are cleared in
    // both, but stars and the next level come only with a score.
    EXPECT_EQ(rec["locked"][1], true) << "nothing opened";
    EXPECT_FALSE(app.logged("levelNum"));
    EXPECT_TRUE(smileys(*s).empty());
    EXPECT_FALSE(s->balloons->running());

    // The way back uses the same delay as for a finished level, 5000 ms for counting, and is again
    // caught between 50 ms before and 50 ms after.
    app.wait(at + 5000 - app.rt().now() - 50);
    EXPECT_FALSE(app.rt().scenes().transitioning());
    app.wait(100);
    EXPECT_TRUE(app.rt().scenes().transitioning()) << "the chooser follows after the mode's delay";
    ASSERT_EQ(app.sounds().size(), 1u);
    EXPECT_EQ(app.sounds()[0]["file"], "audio/clickbutton.mp3");
    app.settle();
    EXPECT_EQ(app.scene(), "scene_chooseLevel_count");

    // The next level entered starts from an empty bar.
    CompletionScene* next = enter("counting");
    ASSERT_NE(next, nullptr);
    // The score was not set by hand before this entry, so the empty bar comes from the reset at
    // the end of the level before.
    EXPECT_EQ(earned(*next), 0);
}

TEST_F(AwardHeart, LeavingDuringTheCelebrationStopsTheReturn) {
    mm::levelManagerFor("addition")->loadProgress();
    mm::levelManagerFor("addition")->currentLevel = 1;
    mm::myScore.levelCurrentHeart = 9;
    mm::myScore.levelCurrentScore = 9;
    CompletionScene* s = enter("addition");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(mm::awardHeart(s->parts), mm::UnitOutcome::Finished);
    // Well inside the celebration: the return is due 10000 ms after the award, so it is still
    // pending when the scene changes.
    app.wait(1000);
    app.rt().scenes().gotoScene("scene_menu");
    app.settle();
    ASSERT_EQ(app.scene(), "scene_menu");
    // Goes past the moment at which the return was due, so a return that was still alive would
    // have left the menu by now.
    app.wait(10000);
    EXPECT_EQ(app.scene(), "scene_menu") << "the return died with the scene";
    // The stars are written when the heart is awarded and do not depend on the return taking
    // place.
    EXPECT_EQ(levels("zorblm_levels_addition")["starsOnLevel"][0], 3) << "the stars stay stored";
}

}  // namespace
