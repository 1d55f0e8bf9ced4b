/*
 * Checks how tweens, timers and frame listeners behave as the runtime's clock moves on. The tests
 * start something, step the clock with advance and then read the object's properties or what the
 * callbacks counted. Work can be ended through its handle, through the removal of its object or
 * through the end of a Lifetime whose guard it was given, and its callback must then stay silent.
 * Results show only on frames, so times and places checked on the way allow about a frame.
 */
#include <gtest/gtest.h>

#include "engine_test_util.h"

using namespace engine;
using enginetest::RuntimeTest;

TEST_F(RuntimeTest, TweenMovesLinearlyWithDelayAndCompletes) {
    auto r = newRect(&rt->stage(), 0, 0, 10, 10);
    int done = 0;
    TweenParams p;
    p.to.x = 300;
    p.time = 300;
    p.delay = 100;
    p.onComplete = [&](DisplayObject&) { ++done; };
    rt->tweens().to(r, p);
    rt->advance(100);
    EXPECT_NEAR(r->x, 0, 1e-6);
    rt->advance(150);
    // After the delay of 100, 150 of the 300 have passed. The speed is 1 unit per millisecond, so
    // 34 units allow for 34 ms.
    EXPECT_NEAR(r->x, 150, 1.0 * 300 / 300 * 34);  // within one frame of the line
    rt->advance(200);
    EXPECT_DOUBLE_EQ(r->x, 300);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(rt->tweens().activeCount(), 0u);
}

TEST_F(RuntimeTest, TweenIterationsRestartFromTheSameStart) {
    auto r = newRect(&rt->stage(), 0, 0, 10, 10);
    int done = 0;
    TweenParams p;
    p.to.rotation = 90;
    p.time = 1000;
    p.iterations = 3;
    p.onComplete = [&](DisplayObject&) { ++done; };
    rt->tweens().to(r, p);
    rt->advance(1500);
    // 90 degrees in 1000 ms make about 3.1 in 34 ms.
    EXPECT_NEAR(r->rotation, 45, 3.1);  // second iteration, halfway, from 0 again
    EXPECT_EQ(done, 0);
    rt->advance(1600);
    EXPECT_DOUBLE_EQ(r->rotation, 90);
    EXPECT_EQ(done, 1);
}

TEST_F(RuntimeTest, CancelledOrOrphanedTweensEndSilently) {
    auto a = newRect(&rt->stage(), 0, 0, 10, 10);
    auto b = newRect(&rt->stage(), 0, 0, 10, 10);
    auto c = newRect(&rt->stage(), 0, 0, 10, 10);
    int done = 0;
    auto onDone = [&](DisplayObject&) { ++done; };
    TweenParams p;
    p.to.alpha = 0;
    p.time = 200;
    p.onComplete = onDone;
    // Three tweens with the same callback, each ended in its own way at half time: by its handle,
    // by removing its object and by its owner's guard.
    auto ta = rt->tweens().to(a, p);
    rt->tweens().to(b, p);
    Lifetime owner;
    p.guard = owner.guard();
    rt->tweens().to(c, p);
    rt->advance(100);
    rt->tweens().cancel(ta);
    b->removeSelf();
    owner.end();
    rt->advance(300);
    EXPECT_EQ(done, 0);
    // Half-way alpha is about 0.5. A tween that went on would have reached 0 by now.
    EXPECT_GT(a->alpha, 0.3);
    EXPECT_GT(c->alpha, 0.3);
    // clear (the runtime's teardown) stops everything running.
    rt->tweens().to(a, TweenParams{TweenTo{.x = 100}, 500});
    rt->tweens().clear();
    rt->advance(600);
    EXPECT_DOUBLE_EQ(a->x, 0);
}

TEST_F(RuntimeTest, TimersFireOnceRepeatAndCancel) {
    std::vector<double> once, thrice, endless;
    rt->timers().performWithDelay(100, [&](TimerEvent& e) { once.push_back(e.time); });
    rt->timers().performWithDelay(100, [&](TimerEvent& e) { thrice.push_back(e.count); }, 3);
    auto forever = rt->timers().performWithDelay(250, [&](TimerEvent& e) { endless.push_back(e.count); }, 0);
    rt->advance(1000);
    EXPECT_EQ(once.size(), 1u);
    EXPECT_GE(once[0], 100);
    EXPECT_LT(once[0], 100 + Runtime::FRAME_MS);
    EXPECT_EQ(thrice, (std::vector<double>{1, 2, 3}));
    // A count of 0 means without end: 250, 500, 750 and 1000 make four calls until it is
    // cancelled.
    EXPECT_EQ(endless.size(), 4u);
    rt->timers().cancel(forever);
    rt->advance(1000);
    EXPECT_EQ(endless.size(), 4u);
    EXPECT_EQ(rt->timers().activeCount(), 0u);
}

TEST_F(RuntimeTest, TimerCancelledByAnEarlierTimerOfTheSameFrameDoesNotFire) {
    int fired = 0;
    TimerHandle second;
    // Captures second by reference, as the handle is assigned only on the next line. All these
    // timers are due at 100, so the cancelling ones must be created first.
    rt->timers().performWithDelay(100, [&](TimerEvent&) { rt->timers().cancel(second); });
    second = rt->timers().performWithDelay(100, [&](TimerEvent&) { ++fired; });
    Lifetime owner;
    rt->timers().performWithDelay(100, [&](TimerEvent&) { owner.end(); });
    rt->timers().performWithDelay(100, [&](TimerEvent&) { ++fired; }, 1, owner.guard());
    rt->advance(200);
    EXPECT_EQ(fired, 0);
}

TEST_F(RuntimeTest, FrameListenersSeeTheClockAndCanRemoveThemselves) {
    std::vector<double> times;
    int id = 0;
    id = rt->addFrameListener([&](double t) {
        times.push_back(t);
        // The listener removes itself from within its own call, and id is read through the
        // reference after it was assigned.
        if (times.size() == 3) rt->removeFrameListener(id);
    });
    rt->advance(500);
    ASSERT_EQ(times.size(), 3u);
    EXPECT_NEAR(times[1] - times[0], Runtime::FRAME_MS, 1e-9);
}
