// The overlap world: what touches, when it is told, and that nothing of a removed object
// lingers. Bodies follow their objects' stage positions, so every case is set up by
// placing display objects and running frames.
#include "engine/physics/physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine_test_util.h"

using namespace engine;

constexpr CollisionPhase BEGAN = CollisionPhase::Began, ENDED = CollisionPhase::Ended;

namespace {

struct Seen {
    CollisionPhase phase;
    const DisplayObject* a;
    const DisplayObject* b;
    bool is(const DisplayObject* x, const DisplayObject* y) const {
        return (a == x && b == y) || (a == y && b == x);
    }
};

class PhysicsTest : public enginetest::RuntimeTest {
  protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        world().start(0, 0);
        world().addCollisionListener([this](CollisionEvent& e) {
            seen.push_back({e.phase, e.object1.get(), e.object2.get()});
            if (onEvent) onEvent(e);
        });
    }
    PhysicsWorld& world() { return rt->physics(); }
    std::shared_ptr<Rect> body(Group* parent, double x, double y, BodyType type = BodyType::Dynamic,
                               SensorBox box = {10, 10, 0, 0}) {
        auto r = newRect(parent, x, y, 20, 20);
        EXPECT_TRUE(world().addBody(r, type, box));
        return r;
    }
    int count(CollisionPhase phase, const DisplayObject* x, const DisplayObject* y) const {
        return int(std::count_if(seen.begin(), seen.end(),
                                 [&](const Seen& s) { return s.phase == phase && s.is(x, y); }));
    }
    bool mentions(const DisplayObject* x) const {
        return std::any_of(seen.begin(), seen.end(), [&](const Seen& s) { return s.a == x || s.b == x; });
    }
    std::vector<Seen> seen;
    std::function<void(CollisionEvent&)> onEvent;
};

TEST_F(PhysicsTest, BoxesTouchByHalfSizesAndOffsetAroundTheStagePosition) {
    struct Case {
        const char* what;
        double bx;
        SensorBox boxB;
        bool touch;
    } cases[] = {
        {"centres 18 apart, half widths 10 and 10", 18, {10, 10, 0, 0}, true},
        {"centres 22 apart, half widths 10 and 10", 22, {10, 10, 0, 0}, false},
        {"a wide box reaches further", 40, {35, 10, 0, 0}, true},
        {"an offset brings a far box back", 60, {10, 10, -45, 0}, true},
        {"an offset takes a near box away", 5, {10, 10, 0, 40}, false},
        {"edges that only meet do not overlap", 20, {10, 10, 0, 0}, false},
        {"a box of no size is still a small box", 10.4, {0, 0, 0, 0}, true},
        {"a box of no size away from the edge", 10.6, {0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        seen.clear();
        auto a = body(&rt->stage(), 100, 100);
        auto b = body(&rt->stage(), 100 + c.bx, 100, BodyType::Dynamic, c.boxB);
        rt->frame();
        EXPECT_EQ(count(BEGAN, a.get(), b.get()), c.touch ? 1 : 0) << c.what;
        a->removeSelf();
        b->removeSelf();
        rt->frame();
    }
}

TEST_F(PhysicsTest, OverlapIsJudgedWhereTheObjectsAreSeen) {
    // Objects at equal positions in different groups, and at different positions that the
    // groups bring together: only what meets on the stage touches.
    struct Case {
        const char* what;
        double gx, gy, gScale;  // the second object's group
        double lx, ly;          // the second object inside it
        bool touch;
    } cases[] = {
        {"same local place, group moved away", 300, 0, 1, 100, 100, false},
        {"other local place, group brings it over", 0, 300, 1, 100, -200, true},
        {"a scaled group moves its child on the stage", 0, 0, 2, 50, 50, true},
        {"a scaled group moves it away", 0, 0, 2, 100, 100, false},
    };
    for (const Case& c : cases) {
        seen.clear();
        auto a = body(&rt->stage(), 100, 100);
        auto g = newGroup(&rt->stage());
        g->x = c.gx;
        g->y = c.gy;
        g->xScale = g->yScale = c.gScale;
        auto b = body(g.get(), c.lx, c.ly);
        rt->frame();
        EXPECT_EQ(count(BEGAN, a.get(), b.get()), c.touch ? 1 : 0) << c.what;
        a->removeSelf();
        g->removeSelf();
        rt->frame();
    }
}

TEST_F(PhysicsTest, MovingAGroupCarriesItsBodiesIntoAndOutOfContact) {
    auto slot = body(&rt->stage(), 500, 200);
    auto tray = newGroup(&rt->stage());
    auto tile = body(tray.get(), 500, 600);
    rt->frame();
    EXPECT_EQ(count(BEGAN, slot.get(), tile.get()), 0);
    tray->y = -400;  // the tile is now seen at (500, 200)
    rt->frame();
    EXPECT_EQ(count(BEGAN, slot.get(), tile.get()), 1);
    tray->y = 0;
    rt->frame();
    EXPECT_EQ(count(ENDED, slot.get(), tile.get()), 1);
    EXPECT_EQ(count(BEGAN, slot.get(), tile.get()), 1) << "began is told once per overlap";
}

TEST_F(PhysicsTest, BodiesLeftStillForLongStillReport) {
    // A world that skips bodies at rest would miss one moved by hand after a long stillness.
    // Both the one that stayed and the one that comes must report.
    auto still = body(&rt->stage(), 100, 100);
    auto mover = body(&rt->stage(), 600, 100);
    rt->advance(5000);
    ASSERT_TRUE(seen.empty());
    mover->x = 105;
    rt->frame();
    EXPECT_EQ(count(BEGAN, still.get(), mover.get()), 1);
    // Again after another long rest, now moving the other one away and back.
    rt->advance(5000);
    still->x = 900;
    rt->frame();
    EXPECT_EQ(count(ENDED, still.get(), mover.get()), 1);
    rt->advance(5000);
    still->x = 100;
    rt->frame();
    EXPECT_EQ(count(BEGAN, still.get(), mover.get()), 2);
}

TEST_F(PhysicsTest, OnlyPairsWithADynamicBodyTouch) {
    struct Case {
        BodyType a, b;
        bool touch;
    } cases[] = {
        {BodyType::Dynamic, BodyType::Dynamic, true},   {BodyType::Kinematic, BodyType::Dynamic, true},
        {BodyType::Dynamic, BodyType::Kinematic, true}, {BodyType::Kinematic, BodyType::Kinematic, false},
        {BodyType::Static, BodyType::Dynamic, true},    {BodyType::Static, BodyType::Kinematic, false},
        {BodyType::Static, BodyType::Static, false},
    };
    for (const Case& c : cases) {
        seen.clear();
        auto a = body(&rt->stage(), 100, 100, c.a);
        auto b = body(&rt->stage(), 400, 100, c.b);
        rt->frame();
        b->x = 104;
        rt->frame();
        EXPECT_EQ(count(BEGAN, a.get(), b.get()), c.touch ? 1 : 0) << int(c.a) << " over " << int(c.b);
        a->removeSelf();
        b->removeSelf();
        rt->frame();
    }
}

TEST_F(PhysicsTest, SwitchingToKinematicKeepsTouchingADynamicBody) {
    // What a drag does: the dragged body turns kinematic and is carried onto a dynamic one.
    auto slot = body(&rt->stage(), 100, 100);
    auto tile = body(&rt->stage(), 400, 400);
    world().setBodyType(tile.get(), BodyType::Kinematic);
    EXPECT_EQ(world().bodyType(tile.get()), BodyType::Kinematic);
    for (int i = 1; i <= 10; ++i) {
        tile->x = 400 - 30 * i;
        tile->y = 400 - 30 * i;
        rt->frame();
    }
    EXPECT_EQ(count(BEGAN, slot.get(), tile.get()), 1);
}

TEST_F(PhysicsTest, AChangeOfTypeOverASlotBeginsTheOverlapAgain) {
    // A tile taken up while it lies over a slot: the drag makes it kinematic, and the
    // scene must hear of the slot under it again, never that it left.
    auto slot = body(&rt->stage(), 100, 100);
    auto tile = body(&rt->stage(), 105, 100);
    rt->frame();
    ASSERT_EQ(count(BEGAN, slot.get(), tile.get()), 1);
    world().setBodyType(tile.get(), BodyType::Kinematic);
    rt->frame();
    EXPECT_EQ(count(BEGAN, slot.get(), tile.get()), 2);
    world().setBodyType(tile.get(), BodyType::Kinematic);  // no change: nothing new
    rt->frame();
    EXPECT_EQ(count(BEGAN, slot.get(), tile.get()), 2);
    EXPECT_EQ(count(ENDED, slot.get(), tile.get()), 0);
    // Turned so that the pair cannot touch, it ends without a report.
    world().setBodyType(slot.get(), BodyType::Kinematic);
    rt->frame();
    EXPECT_EQ(count(ENDED, slot.get(), tile.get()), 0);
    EXPECT_EQ(count(BEGAN, slot.get(), tile.get()), 2);
}

TEST_F(PhysicsTest, RemovingAnObjectRemovesItsBody) {
    struct Case {
        const char* what;
        bool removeParent;
    } cases[] = {{"the object itself", false}, {"its group", true}};
    for (const Case& c : cases) {
        seen.clear();
        size_t before = world().bodyCount();
        auto other = body(&rt->stage(), 100, 100);
        auto g = newGroup(&rt->stage());
        auto gone = body(g.get(), 300, 100);
        EXPECT_EQ(world().bodyCount(), before + 2);
        if (c.removeParent)
            g->removeSelf();
        else
            gone->removeSelf();
        EXPECT_FALSE(world().hasBody(gone.get())) << c.what << ": at once";
        EXPECT_EQ(world().bodyCount(), before + 1) << c.what << ": at once";
        rt->frame();
        EXPECT_FALSE(world().hasBody(gone.get())) << c.what;
        EXPECT_EQ(world().bodyCount(), before + 1) << c.what;
        // Where it was seen last, nothing answers any more.
        other->x = 300;
        rt->frame();
        EXPECT_FALSE(mentions(gone.get())) << c.what;
        other->removeSelf();
        EXPECT_EQ(world().bodyCount(), before) << c.what;
    }
}

TEST_F(PhysicsTest, ABodyRemovedByAListenerIsNotReportedLaterInTheSameStep) {
    // Three boxes meet at once; the first report removes one of them, as a match does.
    auto a = body(&rt->stage(), 100, 100);
    auto b = body(&rt->stage(), 400, 100);
    auto c = body(&rt->stage(), 700, 100);
    rt->frame();
    const DisplayObject* removed = nullptr;
    size_t reportsAtRemoval = 0;
    onEvent = [&](CollisionEvent& e) {
        if (removed) return;
        removed = e.object1.get();
        reportsAtRemoval = seen.size();
        e.object1->removeSelf();
    };
    b->x = 102;
    c->x = 104;
    rt->frame();
    ASSERT_NE(removed, nullptr);
    ASSERT_GT(seen.size(), reportsAtRemoval) << "the pair without the removed box is still reported";
    for (size_t i = reportsAtRemoval; i < seen.size(); ++i)
        EXPECT_FALSE(seen[i].a == removed || seen[i].b == removed) << "report " << i;
    rt->frame();
    EXPECT_FALSE(world().hasBody(removed));
}

TEST_F(PhysicsTest, ABodyMadeByAListenerGetsNoReportOfTheBodyItReplaced) {
    // A listener drops a body and makes another far away (the new one may well take the
    // old one's memory); what was pending for the dropped body must not reach the new one.
    auto a = body(&rt->stage(), 100, 100);
    auto b = body(&rt->stage(), 400, 100);
    auto c = body(&rt->stage(), 700, 100);
    rt->frame();
    std::shared_ptr<Rect> fresh;
    size_t reportsAtSwap = 0;
    onEvent = [&](CollisionEvent& e) {
        if (fresh) return;
        world().removeBody(e.object1.get());
        fresh = newRect(&rt->stage(), 2000, 2000, 20, 20);
        world().addBody(fresh, BodyType::Dynamic, {10, 10, 0, 0});
        reportsAtSwap = seen.size();
    };
    b->x = 102;
    c->x = 104;
    rt->frame();
    ASSERT_NE(fresh, nullptr);
    for (size_t i = reportsAtSwap; i < seen.size(); ++i)
        EXPECT_FALSE(seen[i].a == fresh.get() || seen[i].b == fresh.get()) << "report " << i;
}

TEST_F(PhysicsTest, RemovedOrMissingObjectsGetNoBody) {
    auto r = newRect(&rt->stage(), 10, 10, 20, 20);
    r->removeSelf();
    EXPECT_FALSE(world().addBody(r, BodyType::Dynamic, {}));
    EXPECT_FALSE(world().addBody(nullptr, BodyType::Dynamic, {}));
    EXPECT_EQ(world().bodyCount(), 0u);
}

TEST_F(PhysicsTest, AListenerEndsWithItsOwner) {
    std::vector<CollisionPhase> owned;
    auto owner = std::make_unique<Lifetime>();
    world().addCollisionListener([&](CollisionEvent& e) { owned.push_back(e.phase); }, owner->guard());
    EXPECT_EQ(world().collisionListenerCount(), 2u);
    auto a = body(&rt->stage(), 100, 100);
    auto b = body(&rt->stage(), 105, 100);
    rt->frame();
    EXPECT_EQ(owned.size(), 1u);
    owner.reset();
    b->x = 500;
    rt->frame();
    EXPECT_EQ(owned.size(), 1u) << "a listener whose owner is gone hears nothing";
    EXPECT_EQ(count(ENDED, a.get(), b.get()), 1) << "the others still do";
    EXPECT_EQ(world().collisionListenerCount(), 1u);
}

TEST_F(PhysicsTest, ABodyAddedOverAnotherReportsAtTheNextStep) {
    auto a = body(&rt->stage(), 100, 100);
    rt->frame();
    auto b = body(&rt->stage(), 100, 100);
    rt->frame();
    EXPECT_EQ(count(BEGAN, a.get(), b.get()), 1);
}

}  // namespace
