// The hearts bar: where the hearts stand, which are earned, and that touching one does nothing.
#include <gtest/gtest.h>

#include "app/globals.h"
#include "app/my_score.h"
#include "component_test_util.h"
#include "components/heart_creator.h"
#include "support/test_app.h"

using mmtest::TestApp;

namespace {
// Reads the bar from what is visible, first heart first. Both rows always hold their hearts, and a
// heart counts as earned when its picture in the earned row shows.
std::vector<bool> earned(const mm::HeartsBar& bar) {
    std::vector<bool> out;
    for (int k = 0; k < bar.earnedRow()->numChildren(); ++k) {
        bool on = bar.earnedRow()->child(k)->isVisible;
        // The two rows must agree heart by heart: exactly one picture of each shows.
        EXPECT_NE(on, bar.unearnedRow()->child(k)->isVisible) << "heart " << k + 1;
        out.push_back(on);
    }
    return out;
}

// Stops at ten, so 12 hearts give the same as 10: a full bar.
std::vector<bool> firstEarned(int n) {
    std::vector<bool> v(10, false);
    for (int k = 0; k < n && k < 10; ++k) v[size_t(k)] = true;
    return v;
}

// Takes the centres from the bounds on the stage and not from x and y, so neither a heart's anchor
// nor the place of its row matters.
std::vector<engine::Point> centres(const engine::Group& row) {
    std::vector<engine::Point> out;
    for (auto& h : row.children()) {
        auto b = h->stageBounds();
        out.push_back({(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2});
    }
    return out;
}
}  // namespace

TEST(HeartsBar, StandsTopRightTenApartOnA4To3Screen) {
    TestApp app;
    ASSERT_DOUBLE_EQ(mm::getWidthHeight("images/heart.png").width, 60) << "the example needs a 60-wide heart";
    ASSERT_DOUBLE_EQ(mm::getWidthHeight("images/heart2.png").width, 60);
    auto bar = mm::HeartCreator::create();
    app.rt().stage().insert(bar->group());
    for (auto* row : {bar->unearnedRow().get(), bar->earnedRow().get()}) {
        auto c = centres(*row);
        ASSERT_EQ(c.size(), 10u);
        for (size_t k = 0; k < 10; ++k) {
            // Half a picture is d = 30, so the bar is 10 * 30 + 90 = 390 wide. It starts at 1024 -
            // 390 - 5 = 629 and the hearts stand d + 10 = 40 apart.
            EXPECT_NEAR(c[k].x, 629 + 40.0 * double(k), 1e-9) << "heart " << k + 1;
            EXPECT_NEAR(c[k].y, 40, 1e-9) << "heart " << k + 1;
            EXPECT_NEAR(row->child(int(k))->contentWidth(), 30, 1e-9);
        }
    }
}

TEST(HeartsBar, FollowsTheScreenEdgesOnWideScreens) {
    TestApp app(mmtest::screenOf(1920, 1080));
    ASSERT_NEAR(mm::screenLeft, (1024 - 768 * 16.0 / 9) / 2, 1e-9);
    double d = mm::getWidthHeight("images/heart.png").width / 2;
    // Ten hearts of width d and nine gaps of 10.
    double w = 10 * d + 90;
    auto bar = mm::HeartCreator::create();
    app.rt().stage().insert(bar->group());
    auto c = centres(*bar->unearnedRow());
    ASSERT_EQ(c.size(), 10u);
    for (size_t k = 0; k < 10; ++k) {
        EXPECT_NEAR(c[k].x, mm::screenRight - w - 5 + double(k) * (d + 10), 1e-9) << "heart " << k + 1;
        EXPECT_NEAR(c[k].y, mm::screenTop + 40, 1e-9);
    }
    // Follows from the line in the loop: -(10d + 90) - 5 + 9(d + 10) is -d - 5.
    EXPECT_NEAR(mm::screenRight - c[9].x, d + 5, 1e-9);
}

TEST(HeartsBar, ShowsTheHeartsEarnedWhenBuilt) {
    TestApp app;
    for (int hearts : {0, 3, 7, 10, 12}) {
        // Has to be set before create, which reads it to decide which hearts show as earned. 12
        // checks that more than ten hearts do not reach past the row.
        mm::myScore.levelCurrentHeart = hearts;
        auto bar = mm::HeartCreator::create();
        EXPECT_EQ(earned(*bar), firstEarned(hearts)) << hearts << " hearts";
        for (int k = 0; k < 10; ++k) {
            EXPECT_EQ(bar->unearnedRow()->child(k)->fields.id, k + 1);
            EXPECT_EQ(static_cast<engine::Button&>(*bar->earnedRow()->child(k)).options().defaultFile,
                      "images/heart2.png");
            EXPECT_EQ(static_cast<engine::Button&>(*bar->unearnedRow()->child(k)).options().defaultFile,
                      "images/heart.png");
        }
    }
}

TEST(HeartsBar, RefreshOnlyEverTurnsHeartsToEarned) {
    TestApp app;
    auto bar = mm::HeartCreator::create();
    // Relies on a new TestApp starting with no hearts, whatever an earlier test left in the score.
    EXPECT_EQ(earned(*bar), firstEarned(0));
    struct Step {
        // After 4 the score falls to 0 and rises to 2, yet four hearts stay: a refresh adds hearts
        // and takes none away.
        int hearts, shown;
    } steps[] = {{1, 1}, {4, 4}, {0, 4}, {2, 4}, {10, 10}};
    for (auto& s : steps) {
        mm::myScore.levelCurrentHeart = s.hearts;
        bar->setHeartsVisibility();
        EXPECT_EQ(earned(*bar), firstEarned(s.shown)) << "after " << s.hearts;
    }
}

TEST(HeartsBar, TouchingAHeartDoesNothing) {
    TestApp app;
    mm::myScore.levelCurrentHeart = 2;
    auto bar = mm::HeartCreator::create();
    app.rt().stage().insert(bar->group());
    auto before = app.state();
    // Empties the list of sounds, so that what is found after the taps can only come from them.
    app.clearCollected();
    // With two hearts earned, 0 and 1 hit earned hearts and 5 and 9 unearned ones. The rows lie on
    // top of each other, so one row's places serve for both.
    for (int k : {0, 1, 5, 9}) {
        auto b = bar->unearnedRow()->child(k)->stageBounds();
        app.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }
    auto after = app.state();
    EXPECT_EQ(after["scene"], before["scene"]);
    EXPECT_EQ(after["score"], before["score"]);
    EXPECT_TRUE(app.sounds().empty());
    EXPECT_EQ(earned(*bar), firstEarned(2));
}

TEST(HeartsBar, DestroyRemovesBothRowsAndLeavesTheEmptyGroup) {
    TestApp app;
    auto bar = mm::HeartCreator::create();
    app.rt().stage().insert(bar->group());
    auto hearts = [&] {
        return mmtest::findNodes(mm::dumpTree(*bar->group()), [](auto& n) { return n["type"] == "button"; })
            .size();
    };
    // Two rows of ten, hidden hearts included.
    EXPECT_EQ(hearts(), 20u);
    bar->destroy();
    EXPECT_EQ(bar->group()->numChildren(), 0);
    EXPECT_TRUE(bar->unearnedRow()->removed());
    EXPECT_TRUE(bar->earnedRow()->removed());
    EXPECT_FALSE(bar->group()->removed());
    EXPECT_EQ(hearts(), 0u);
    mm::myScore.levelCurrentHeart = 5;
    bar->setHeartsVisibility();  // a late refresh of a destroyed bar is harmless
}
