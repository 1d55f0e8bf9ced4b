/*
 * Exercises the game's shared helpers against a running TestApp: shuffling, scaling and removal,
 * timers, screen metrics and dragging, plus the log line, which needs no app. The helpers work on
 * what that app owns, such as its random generator, stage, timers and physics, so a test builds
 * the app first and reaches the same objects through app.rt(). The screen metrics are globals, so
 * each screen size is read while the app built for it is alive. The drag tests send touches as
 * commands and read back both the tile's position and the recorded callbacks.
 */
#include "app/globals.h"

#include <gtest/gtest.h>

#include "engine/physics/physics.h"

#include "support/test_app.h"

using mmtest::TestApp;

// A list of n elements costs n - 1 draws, since the last one left has no choice; empty and
// one-element lists cost none. The exact count matters because an extra draw would shift each
// later number of a seeded run.
TEST(Shuffle, DrawsNMinusOneNumbersAndKeepsTheElements) {
    TestApp app;
    struct Case {
        std::vector<int> list;
        uint64_t draws;
    } cases[] = {{{}, 0}, {{7}, 0}, {{1, 2}, 1}, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 9}};
    for (auto& c : cases) {
        auto list = c.list;
        // The counter belongs to the whole run, so only the difference across the call is
        // compared.
        uint64_t before = app.rt().random().draws();
        mm::shuffleTable(list);
        EXPECT_EQ(app.rt().random().draws() - before, c.draws) << c.list.size();
        // Sorting restores the original only because each case's list is written in ascending
        // order; a new case must be too.
        auto sorted = list;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, c.list);
    }
}

// FAIL() returns from the test instead of throwing, so the handler below sees nothing but a real
// ShuffleError.
TEST(Shuffle, MissingListRaisesTheOneError) {
    TestApp app;
    std::vector<int>* none = nullptr;
    try {
        mm::shuffleTable(none);
        FAIL() << "no error";
    } catch (const mm::ShuffleError& e) {
        EXPECT_STREQ(e.what(), "table.shuffle() expected a table, got nil");
    }
}

TEST(Shuffle, EveryArrangementOfThreeIsReachedEvenly) {
    TestApp app;
    std::map<std::vector<int>, int> seen;
    for (int i = 0; i < 6000; ++i) {
        std::vector<int> v{1, 2, 3};
        mm::shuffleTable(v);
        ++seen[v];
    }
    ASSERT_EQ(seen.size(), 6u);  // an off-by-one in the draw range reaches fewer
    // 6000 shuffles over 6 arrangements give 1000 each on average with a standard deviation near
    // 29, so 150 leaves over five deviations of room.
    for (auto& [k, n] : seen) EXPECT_NEAR(n, 1000, 150);
}

TEST(SharedFunctions, ScaleMultipliesAndRemovalHelpersAreTolerant) {
    TestApp app;
    auto g = engine::newGroup(&app.rt().stage());
    auto r = engine::newRect(g.get(), 0, 0, 10, 10);
    mm::scaleObj(r, 1);
    EXPECT_DOUBLE_EQ(r->xScale, 1);
    mm::scaleObj(r, 1.5);
    mm::scaleObj(r, 0.67);
    // Scaling multiplies the present scale and does not set it: 1 * 1.5 * 0.67 = 1.005.
    EXPECT_NEAR(r->xScale, 1.005, 1e-12);
    EXPECT_NEAR(r->yScale, 1.005, 1e-12);
    for (int i = 0; i < 4; ++i) engine::newRect(g.get(), 0, 0, 1, 1);
    EXPECT_EQ(g->numChildren(), 5);
    mm::removeGroupChildren(g.get());
    EXPECT_EQ(g->numChildren(), 0);
    EXPECT_FALSE(g->removed());
    // Missing arguments do nothing.
    mm::removeObj(static_cast<engine::DisplayObject*>(nullptr));
    mm::scaleObj(static_cast<engine::DisplayObject*>(nullptr), 2);
    mm::positionObj(static_cast<engine::DisplayObject*>(nullptr), 1, 2);
    mm::removeGroupChildren(nullptr);
    mm::cancelAllTimers(nullptr);
    mm::cancelAllTimers(std::vector<engine::TimerHandle>{});
    mm::cancelTimer(nullptr);
    mm::disposeAudio({});
    // cancelAllTimers cancels each and leaves the list as it is.
    int fired = 0;
    std::vector<engine::TimerHandle> list;
    for (int i = 0; i < 3; ++i)
        list.push_back(app.rt().timers().performWithDelay(100, [&](engine::TimerEvent&) { ++fired; }));
    mm::cancelAllTimers(list);
    // 300 ms is well past the 100 ms delay, so a timer that survived would have fired by now.
    app.wait(300);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(list.size(), 3u);
    // Channels go in as 0..255 and come out as 0..1: 51 / 255 = 0.2.
    EXPECT_DOUBLE_EQ(mm::rgb(255, 0, 51).b, 0.2);
}

TEST(Log, LineFormat) {
    std::tm tm{};
    // std::tm counts months from 0 and years from 1900, so 2 is March and 124 is 2024. The -1 for
    // daylight saving lets mktime work it out, so 09:07:30 holds in the local zone of the machine.
    tm.tm_mday = 5;
    tm.tm_mon = 2;
    tm.tm_year = 124;
    tm.tm_hour = 9;
    tm.tm_min = 7;
    tm.tm_sec = 30;
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    EXPECT_EQ(mm::formatLogLine("backKey : init()", t), "05/03/24 09:07:30  backKey : init()");
}

// The 1024 x 768 content area stays whole and centred, and the spare screen is split evenly around
// it. On the square screen the height grows by 256 units, so the top is -128 and the bottom 768 +
// 128 = 896.
TEST(Metrics, FourByThreeAndSixteenByNine) {
    struct Case {
        int w, h;
        double left, top, width, height, right, bottom;
    } cases[] = {
        {1024, 768, 0, 0, 1024, 768, 1024, 768},
        {2048, 1536, 0, 0, 1024, 768, 1024, 768},
        {1920, 1080, (1024 - 768 * 16.0 / 9) / 2, 0, 1024 - (1024 - 768 * 16.0 / 9), 768,
         (1024 - 768 * 16.0 / 9) / 2 + 1024 - (1024 - 768 * 16.0 / 9), 768},
        {1024, 1024, 0, -128, 1024, 1024, 1024, 896},
    };
    for (auto& c : cases) {
        TestApp app({.width = c.w, .height = c.h});
        EXPECT_DOUBLE_EQ(mm::centerX, 512);
        EXPECT_DOUBLE_EQ(mm::centerY, 384);
        EXPECT_NEAR(mm::screenLeft, c.left, 1e-9) << c.w << "x" << c.h;
        EXPECT_NEAR(mm::screenTop, c.top, 1e-9);
        EXPECT_NEAR(mm::screenWidth, c.width, 1e-9);
        EXPECT_NEAR(mm::screenHeight, c.height, 1e-9);
        EXPECT_NEAR(mm::screenRight, c.right, 1e-9);
        EXPECT_NEAR(mm::screenBottom, c.bottom, 1e-9);
        EXPECT_NEAR(app.rt().contentWidth(), mm::screenWidth, 1e-9);
    }
    TestApp wide({.width = 1920, .height = 1080});
    EXPECT_NEAR(mm::screenLeft, -170.667, 1e-3);
}

namespace {
// The order of the members matters: tile is created on app's stage, so app must be declared first.
// The callbacks capture this, so a fixture must stay where it was built.
struct DragFixture {
    TestApp app;
    std::shared_ptr<engine::Rect> tile = engine::newRect(&app.rt().stage(), 500, 400, 100, 100);
    std::vector<std::string> calls;
    DragFixture() {
        mm::DragObject(
            tile, [this](engine::DisplayObject&) { calls.push_back("began"); },
            [this](engine::DisplayObject&) { calls.push_back("moved"); },
            [this](engine::DisplayObject&) { calls.push_back("ended"); });
    }
};
}  // namespace

TEST(DragObject, FollowsTheFingerWithTheOffsetOfItsTouch) {
    DragFixture f;
    f.app.cmd("touch began 520 410");
    f.app.cmd("touch moved 720 110");  // the finger runs far ahead: focus keeps the drag
    // The touch began 20 right of and 10 below the tile's position, and that offset is kept: 720 -
    // 20 = 700 and 110 - 10 = 100.
    EXPECT_DOUBLE_EQ(f.tile->x, 700);
    EXPECT_DOUBLE_EQ(f.tile->y, 100);
    f.app.cmd("touch ended 720 110");
    EXPECT_EQ(f.calls, (std::vector<std::string>{"began", "moved", "ended"}));
    // A new drag starts a fresh offset from its own touch point.
    f.app.cmd("touch began 650 90");
    f.app.cmd("touch moved 660 100");
    // The tile stood at 700, 100 and the touch at 650, 90, so the offset is now 50 and 10: 660 +
    // 50 = 710 and 100 + 10 = 110.
    EXPECT_DOUBLE_EQ(f.tile->x, 710);
    EXPECT_DOUBLE_EQ(f.tile->y, 110);
    f.app.cmd("touch ended 660 100");
}

// Only a touch that begins on the tile starts a drag. This one begins outside, so its later moves
// across the tile neither shift it nor reach a callback.
TEST(DragObject, ATouchThatSlidesOntoTheObjectDoesNotMoveIt) {
    DragFixture f;
    f.app.cmd("touch began 100 100");
    f.app.cmd("touch moved 500 400");
    f.app.cmd("touch moved 520 420");
    f.app.cmd("touch ended 520 420");
    EXPECT_DOUBLE_EQ(f.tile->x, 500);
    EXPECT_DOUBLE_EQ(f.tile->y, 400);
    EXPECT_TRUE(f.calls.empty());
}

TEST(DragObject, MakesTheBodyKinematicForGood) {
    DragFixture f;
    f.app.rt().physics().addBody(f.tile, engine::BodyType::Dynamic, {20, 20, 0, 0});
    f.app.drag(500, 400, 600, 400);
    // Read after the finger has lifted: the body that was added as dynamic is not turned back when
    // the drag ends.
    EXPECT_EQ(f.app.rt().physics().bodyType(f.tile.get()), engine::BodyType::Kinematic);
}
