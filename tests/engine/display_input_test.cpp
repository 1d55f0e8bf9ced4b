/*
 * Checks how touches and taps find their way to display objects, together with the geometry,
 * removal and child order this rests on. The runtime tests put rectangles, groups and buttons on
 * the stage, send events at stage coordinates and record which listeners ran. An event goes to the
 * topmost object under the point and on to those below until a listener returns true, unless an
 * object holds the focus for that touch.
 */
#include <gtest/gtest.h>

#include "engine_test_util.h"

using namespace engine;
using enginetest::RuntimeTest;

namespace {

std::shared_ptr<Rect> box(Group* parent, double x, double y, double w, double h) {
    return newRect(parent, x, y, w, h);
}

}  // namespace

// The rightmost factor acts first: (1, 1) is scaled to (2, 3), turned to (-3, 2) and moved to (7,
// 22). Another order would give another point, and the inverse must lead back to (1, 1).
TEST(Geometry, TransformsComposeAndInvert) {
    Affine m = Affine::translate(10, 20) * Affine::rotateDegrees(90) * Affine::scale(2, 3);
    Point p = m.apply({1, 1});
    EXPECT_NEAR(p.x, 10 - 3, 1e-9);
    EXPECT_NEAR(p.y, 20 + 2, 1e-9);
    Point back = m.inverse().apply(p);
    EXPECT_NEAR(back.x, 1, 1e-9);
    EXPECT_NEAR(back.y, 1, 1e-9);
}

TEST_F(RuntimeTest, HitTestHonoursAnchorsScaleAndParents) {
    auto g = newGroup(&rt->stage());
    g->x = 100;
    g->y = 50;
    g->xScale = 2;
    // Top left at local (10,10): stage x 100+2*(10..30) = 120..160, y 50+(10..20) = 60..70.
    auto r = box(g.get(), 10, 10, 20, 10);
    r->anchorX = 0;
    r->anchorY = 0;
    // The points lie one unit inside or outside the edges, so a parent's scale that is ignored or
    // applied to the wrong axis changes the outcome.
    struct Case {
        double x, y;
        bool hit;
    } cases[] = {{121, 61, true}, {139, 69, true}, {161, 65, false}, {119, 65, false}, {130, 71, false}};
    for (auto c : cases) {
        EXPECT_TRUE(Input::hitCandidates(rt->stage(), c.x, c.y, false).empty())
            << "no listener, no candidate: " << c.x << "," << c.y;
        r->addTouchListener([](TouchEvent&) { return true; });
        auto hits = Input::hitCandidates(rt->stage(), c.x, c.y, false);
        EXPECT_EQ(!hits.empty(), c.hit) << c.x << "," << c.y;
        // Without this, the next round's check that an object with no listener is no candidate
        // would fail.
        r->removeAllListeners();
    }
    Bounds b = r->stageBounds();
    EXPECT_DOUBLE_EQ(b.xMin, 120);
    EXPECT_DOUBLE_EQ(b.xMax, 160);
    EXPECT_DOUBLE_EQ(b.yMin, 60);
    EXPECT_DOUBLE_EQ(b.yMax, 70);
}

TEST_F(RuntimeTest, TouchGoesTopDownToTheFirstHandler) {
    std::vector<std::string> seen;
    auto under = box(&rt->stage(), 100, 100, 50, 50);
    // Added later at the same place, so it lies on top and is asked first.
    auto over = box(&rt->stage(), 100, 100, 50, 50);
    under->addTouchListener([&](TouchEvent&) {
        seen.push_back("under");
        return true;
    });
    // The listener captures this by reference, so setting it to true below changes the listener's
    // answer without registering it again.
    bool overHandles = false;
    over->addTouchListener([&](TouchEvent&) {
        seen.push_back("over");
        return overHandles;
    });
    touch(TouchPhase::Began, 100, 100);
    EXPECT_EQ(seen, (std::vector<std::string>{"over", "under"}));
    seen.clear();
    overHandles = true;
    touch(TouchPhase::Began, 100, 100);
    EXPECT_EQ(seen, (std::vector<std::string>{"over"}));
    // Invisible objects are skipped.
    seen.clear();
    over->isVisible = false;
    touch(TouchPhase::Began, 100, 100);
    EXPECT_EQ(seen, (std::vector<std::string>{"under"}));
}

TEST_F(RuntimeTest, FocusSendsEveryLaterEventOfTheTouchToTheHolder) {
    auto a = box(&rt->stage(), 100, 100, 50, 50);
    auto b = box(&rt->stage(), 400, 400, 50, 50);
    std::vector<std::string> seenA, seenB;
    a->addTouchListener([&](TouchEvent& e) {
        seenA.push_back(phaseName(e.phase));
        // Focus is held per touch id, so it is set and released with the id of the event. Left
        // unreleased at the end, it could keep the next touch from reaching b.
        if (e.phase == TouchPhase::Began) rt->input().setFocus(a.get(), e.id);
        if (e.phase == TouchPhase::Ended) rt->input().setFocus(nullptr, e.id);
        return true;
    });
    b->addTouchListener([&](TouchEvent& e) {
        seenB.push_back(phaseName(e.phase));
        return true;
    });
    touch(TouchPhase::Began, 100, 100);
    touch(TouchPhase::Moved, 400, 400);  // over b, but a holds the focus
    touch(TouchPhase::Ended, 400, 400);
    EXPECT_EQ(seenA, (std::vector<std::string>{"began", "moved", "ended"}));
    EXPECT_TRUE(seenB.empty());
    touch(TouchPhase::Began, 400, 400);  // focus released: b gets the next touch
    EXPECT_EQ(seenB, (std::vector<std::string>{"began"}));
}

// Anchored at its centre, the 100 by 60 button at (200, 200) covers x 150 to 250 and y 170 to 230.
// So (240, 220) counts as a release on it and (400, 400) does not.
TEST_F(RuntimeTest, ButtonPressedPictureAndReleaseOnlyOnTheButton) {
    int released = 0;
    ButtonOptions o;
    o.defaultFile = "images/missing-idle.png";
    o.overFile = "images/missing-over.png";
    o.width = 100;
    o.height = 60;
    o.onRelease = [&](TouchEvent&) { ++released; };
    auto btn = newButton(&rt->stage(), o);
    btn->x = 200;
    btn->y = 200;
    touch(TouchPhase::Began, 200, 200);
    EXPECT_TRUE(btn->pressed());
    EXPECT_EQ(btn->currentFile(), "images/missing-over.png");
    touch(TouchPhase::Moved, 400, 400);
    EXPECT_FALSE(btn->pressed());
    touch(TouchPhase::Ended, 400, 400);  // released off the button: nothing
    EXPECT_EQ(released, 0);
    touch(TouchPhase::Began, 200, 200);
    touch(TouchPhase::Ended, 240, 220);
    EXPECT_EQ(released, 1);
    EXPECT_FALSE(btn->pressed());
    // Anchors move the hit area: left edge at x.
    btn->anchorX = 0;
    // With the left edge at 200 the button reaches to 300. Under the centre anchor it ended at
    // 250, and x = 290 would have missed.
    touch(TouchPhase::Began, 290, 200);
    touch(TouchPhase::Ended, 290, 200);
    EXPECT_EQ(released, 2);
}

// Touches and taps are separate events here: the button uses up the touch, yet the tap sent
// afterwards still reaches the box beneath, as the button has no tap listener of its own.
TEST_F(RuntimeTest, ButtonThatHandlesTouchesDoesNotStopATapBeneath) {
    int taps = 0, releases = 0;
    auto beneath = box(&rt->stage(), 300, 300, 400, 400);
    beneath->addTapListener([&](TapEvent&) {
        ++taps;
        return true;
    });
    ButtonOptions o;
    o.defaultFile = "images/none.png";
    o.width = 100;
    o.height = 100;
    o.onRelease = [&](TouchEvent&) { ++releases; };
    auto btn = newButton(&rt->stage(), o);
    btn->x = 300;
    btn->y = 300;
    touch(TouchPhase::Began, 300, 300);
    touch(TouchPhase::Ended, 300, 300);
    tap(300, 300);
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(taps, 1);
}

TEST_F(RuntimeTest, RemovalDropsChildrenListenersAndHandles) {
    long before = DisplayObject::liveCount();
    {
        // The inner scope lets go of the test's own pointers, so that the live count can fall back
        // to its earlier value.
        auto g = newGroup(&rt->stage());
        auto child = box(g.get(), 0, 0, 10, 10);
        Handle<Rect> h = child;
        child->addTouchListener([](TouchEvent&) { return true; });
        // Removing the group removes its child too. The handle reads as empty straight away,
        // although the local shared pointer still keeps the child object alive.
        g->removeSelf();
        EXPECT_TRUE(child->removed());
        EXPECT_FALSE(child->hasTouchListeners());
        EXPECT_FALSE(h);
        EXPECT_EQ(rt->stage().indexOf(g.get()), -1);
    }
    EXPECT_EQ(DisplayObject::liveCount(), before);
}

// The order goes from a, b, c to b, c, a after toFront and to c, a, b after the insert. The count
// stays at 3 because inserting a present child moves it and adds no second entry.
TEST_F(RuntimeTest, DrawingOrderFollowsInsertAndToFront) {
    auto g = newGroup(&rt->stage());
    auto a = box(g.get(), 0, 0, 1, 1), b = box(g.get(), 0, 0, 1, 1), c = box(g.get(), 0, 0, 1, 1);
    a->toFront();
    EXPECT_EQ(g->child(0), b);
    EXPECT_EQ(g->child(2), a);
    g->insert(b);  // re-inserting moves it on top
    EXPECT_EQ(g->child(2), b);
    EXPECT_EQ(g->numChildren(), 3);
}
