// Flying animals, balloons and bobbing, driven by the runtime's clock.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>

#include "app/globals.h"
#include "component_test_util.h"
#include "components/balloon_creator.h"
#include "components/butterfly_creator.h"
#include "components/top_down_image_mover.h"
#include "support/test_app.h"

using mmtest::TestApp;

namespace {
// Runs the flying animals, the balloons and the bobbing movers against a simulated clock and
// checks the display objects they leave on the stage. A typical test creates a component, inserts
// its group into the stage, starts it, advances the runtime by a computed time and then reads
// positions, fields and child counts. Teardown is checked by taking counts of tweens, timers,
// frame listeners, loaded sounds or live objects beforehand and comparing them after destroy or
// after the last owner lets go. Objects expected to die are watched through weak pointers, because
// a shared pointer held by the test would keep them alive.
constexpr double FRAME = engine::Runtime::FRAME_MS;

// The cast is unchecked, so the object passed in must really be an Image.
std::string fileOf(const engine::ObjPtr& o) {
    return static_cast<engine::Image&>(*o).file();
}

// Returns the number in names such as folder + "12.png", and -1 when the folder or the form
// differs. Since -1 lies outside the ranges tested by the callers, a wrong path fails their checks
// as well. The folder goes into the pattern unescaped, so it must hold no regex special
// characters.
int numberIn(const std::string& file, const std::string& folder) {
    std::smatch m;
    std::regex re("^" + folder + "([0-9]+)\\.png$");
    return std::regex_match(file, m, re) ? std::stoi(m[1]) : -1;
}
}  // namespace

// Launches come one period apart and a crossing takes 10 s, so about 10000 / period animals are in
// the air: 10 for a period of 1000, and 3 or 4 for 3000. The bounds for 1000 allow one either way,
// for a launch and a removal that fall close together.
TEST(FlyingAnimals, LaunchOneAnimalPerPeriod) {
    struct Case {
        double period;
        size_t fewest, most;  // in the air once the first ones arrive
    } cases[] = {{1000, 9, 11}, {3000, 3, 4}};
    for (auto& c : cases) {
        TestApp app;
        auto& rt = app.rt();
        auto animals = mm::ButterflyCreator::create(c.period);
        rt.stage().insert(animals->group());
        rt.advance(5000);
        EXPECT_EQ(animals->group()->numChildren(), 0) << "not started yet";
        animals->createAndMoveButterflies();
        animals->createAndMoveButterflies();  // a second start does not double the rate
        // The extra half frame leaves room for the launch due at exactly 10000 ms. For period 1000
        // the launches at 1000 to 10000 give 10, and the first of them does not finish until
        // 11000. For 3000 the launches at 3000, 6000 and 9000 give 3, which is 10000 / 3000 cut to
        // a whole number.
        rt.advance(10000 + FRAME / 2);
        EXPECT_EQ(size_t(animals->group()->numChildren()), size_t(10000 / c.period)) << c.period;
        // Samples another 20 s, twice the length of a crossing, so animals are both arriving and
        // leaving while the bounds are checked.
        for (int s = 0; s < 40; ++s) {
            rt.advance(500);
            size_t n = size_t(animals->group()->numChildren());
            EXPECT_GE(n, c.fewest) << c.period << " at " << rt.now();
            EXPECT_LE(n, c.most) << c.period << " at " << rt.now();
        }
        animals->destroy();
    }
}

TEST(FlyingAnimals, AnAnimalIsAFaintPictureThatCrossesTheScreenInTenSeconds) {
    TestApp app(mmtest::screenOf(1280, 720));
    auto& rt = app.rt();
    auto animals = mm::ButterflyCreator::create(1000);
    rt.stage().insert(animals->group());
    animals->createAndMoveButterflies();
    rt.advance(1000);
    ASSERT_EQ(animals->group()->numChildren(), 1);
    auto first = animals->group()->child(0);
    int n = numberIn(fileOf(first), "images/animals/");
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 100);
    EXPECT_DOUBLE_EQ(first->xScale, 0.7);
    EXPECT_DOUBLE_EQ(first->yScale, 0.7);
    EXPECT_DOUBLE_EQ(first->alpha, 0.5);
    EXPECT_EQ(first->fields.id, 1);
    EXPECT_EQ(first->fields.speed, 10000);
    EXPECT_DOUBLE_EQ(first->x, mm::screenLeft - 100);  // advance ended on the launch frame
    EXPECT_GE(first->y, 0);
    EXPECT_LE(first->y, mm::screenHeight);
    // The height is random within the screen but must be a whole number.
    EXPECT_EQ(first->y, std::floor(first->y));
    double y = first->y;
    rt.advance(1000);
    EXPECT_EQ(animals->group()->child(1)->fields.id, 2);
    // Half-way through its crossing it is half-way across, on the same height.
    rt.advance(4000);
    // The path starts 100 left of the screen and is 200 longer than the screen is wide, so it ends
    // 100 beyond the right edge. The animal was launched at 1000 and the clock is now at 6000,
    // which is 5000 of its 10000 ms. The tolerance is the distance covered in two frames.
    double span = mm::screenWidth + 200;
    EXPECT_NEAR(first->x, mm::screenLeft - 100 + span / 2, span * 2 * FRAME / 10000);
    EXPECT_DOUBLE_EQ(first->y, y);
    // At the end of its crossing it is gone.
    std::weak_ptr<engine::DisplayObject> weak = first;
    // The test's own reference has to go first, or the weak pointer could not expire.
    first.reset();
    rt.advance(5000 + 2 * FRAME);
    EXPECT_TRUE(weak.expired());
    animals->destroy();
}

TEST(FlyingAnimals, ATappedAnimalSwellsFadesClicksAndStillCrosses) {
    TestApp app;
    auto& rt = app.rt();
    // A tile beneath the animals: the child's tap must still reach it.
    int tileTaps = 0;
    // Put on the stage before the animals' group, so it lies under them. It is large enough to be
    // hit wherever the animal happens to be.
    auto tile = engine::newRect(&rt.stage(), 0, 0, 4000, 4000);
    tile->addTapListener([&](engine::TapEvent&) {
        ++tileTaps;
        return true;
    });
    auto animals = mm::ButterflyCreator::create(1000);
    rt.stage().insert(animals->group());
    animals->createAndMoveButterflies();
    rt.advance(3000);
    auto animal = animals->group()->child(0);
    // Empties the list of recorded sounds, so that the single entry expected below comes from this
    // tap.
    app.clearCollected();
    auto p = animal->stagePosition();
    double xBefore = p.x;
    app.tap(p.x, p.y);
    EXPECT_EQ(tileTaps, 1);
    ASSERT_EQ(app.sounds().size(), 1u);
    EXPECT_EQ(app.sounds()[0]["file"], "audio/clickbutton.mp3");
    // The swelling and fading take 300 ms, and one more frame lets them reach their end values.
    rt.advance(300 + FRAME);
    EXPECT_DOUBLE_EQ(animal->xScale, 2);
    EXPECT_DOUBLE_EQ(animal->yScale, 2);
    EXPECT_NEAR(animal->alpha, 0.01, 1e-12);
    EXPECT_GT(animal->x, xBefore);  // the crossing goes on
    EXPECT_FALSE(animal->removed());
    std::weak_ptr<engine::DisplayObject> weak = animal;
    animal.reset();
    // The animal was launched at 1000 and tapped at 3000, so it was 2000 ms into its crossing.
    // Adding the 300 ms above and these 8000 ms passes the 10000 ms it needs, and the tap must not
    // have cut short or prolonged that.
    rt.advance(8000);
    EXPECT_TRUE(weak.expired()) << "removed at the end of its crossing";
    animals->destroy();
    // The listener refers to the local tileTaps, so the tile is taken down before that variable
    // goes out of scope.
    tile->removeSelf();
}

TEST(FlyingAnimals, DestroyRemovesEveryAnimalAndReleasesTheClick) {
    TestApp app;
    mmtest::goToEmptyScene(app);
    auto& rt = app.rt();
    // Taken in the empty scene before anything is created, so whatever is running later beyond
    // these counts belongs to the component or to the timer below.
    auto baseline = mmtest::running(rt);
    size_t soundsBefore = rt.audio().loadedCount();
    long liveBefore = engine::DisplayObject::liveCount();
    auto animals = mm::ButterflyCreator::create(1000);
    EXPECT_EQ(rt.audio().loadedCount(), soundsBefore + 1);
    rt.stage().insert(animals->group());
    // A scene timer that ticks with the launches, set up first: on the fifth tick it
    // fires before the launch due in the same frame, and that launch must not happen.
    rt.timers().performWithDelay(
        1000,
        [&](engine::TimerEvent& e) {
            if (e.count == 5) animals->destroy();
        },
        5);
    animals->createAndMoveButterflies();
    rt.advance(4500);
    ASSERT_EQ(animals->group()->numChildren(), 4);
    std::weak_ptr<engine::DisplayObject> one = animals->group()->child(0);
    // The clock goes from 4500 to 5500, past the fifth tick at 5000. The group stays readable
    // after destroy because the component still holds it.
    rt.advance(1000);
    EXPECT_FALSE(animals->active());
    EXPECT_TRUE(animals->group()->removed());
    EXPECT_EQ(animals->group()->numChildren(), 0);
    EXPECT_TRUE(one.expired());
    EXPECT_EQ(rt.stage().indexOf(animals->group().get()), -1);
    EXPECT_EQ(rt.audio().loadedCount(), soundsBefore);
    // The scene timer has used up its five ticks, and one more frame passes before the counts are
    // compared.
    rt.frame();
    EXPECT_EQ(mmtest::running(rt), baseline);
    animals->createAndMoveButterflies();  // no restart after destroy
    rt.advance(3000);
    EXPECT_EQ(mmtest::running(rt), baseline);
    // The live count can only return to its start once the component, which still owns the removed
    // group, is gone.
    animals.reset();
    EXPECT_EQ(engine::DisplayObject::liveCount(), liveBefore);
}

// Here the owner is dropped in mid-flight without destroy, while the test keeps the group. With
// launches at 1000 and 2000, two animals are on their way at 2500. A tap where one of them was,
// followed by 12 s, must neither reach the dead owner nor leave an animal, a timer or the sound
// behind.
TEST(FlyingAnimals, ForgettingDestroyLeavesNothingThatFires) {
    TestApp app;
    mmtest::goToEmptyScene(app);
    auto& rt = app.rt();
    auto baseline = mmtest::running(rt);
    size_t soundsBefore = rt.audio().loadedCount();
    auto animals = mm::ButterflyCreator::create(1000);
    auto group = animals->group();
    rt.stage().insert(group);
    animals->createAndMoveButterflies();
    rt.advance(2500);
    auto p = group->child(0)->stagePosition();
    animals.reset();
    app.tap(p.x, p.y);
    rt.advance(12000);
    EXPECT_EQ(mmtest::running(rt), baseline);
    EXPECT_EQ(group->numChildren(), 0);
    EXPECT_EQ(rt.audio().loadedCount(), soundsBefore);
}

TEST(Balloons, FourItemsRiseEvery500MsUntilDestroyed) {
    TestApp app(mmtest::screenOf(1280, 720));
    auto& rt = app.rt();
    auto balloons = mm::BalloonCreator::create();
    rt.stage().insert(balloons->group());
    rt.advance(2000);
    EXPECT_EQ(balloons->group()->numChildren(), 0) << "nothing rises before the start";
    balloons->createAndMoveBalloons();
    balloons->createAndMoveBalloons();  // a second start does not double them
    rt.advance(500);                    // ends on the frame of the first launch
    ASSERT_EQ(balloons->group()->numChildren(), 4);
    int balloonCount = 0, confettiCount = 0;
    for (auto& item : balloons->group()->children()) {
        std::string f = fileOf(item);
        // A name matches at most one of the two folders and the other number is -1, so an item is
        // never counted as both kinds.
        int b = numberIn(f, "images/balloons/"), c = numberIn(f, "images/confetis/");
        if (b >= 1 && b <= 8) ++balloonCount;
        if (c >= 1 && c <= 6) ++confettiCount;
        EXPECT_DOUBLE_EQ(item->xScale, 0.8) << f;
        EXPECT_EQ(item->fields.speed, 5000) << f;
        // The random x is a whole number at least 30 inside either edge, so the limits are rounded
        // inwards to the nearest whole values.
        EXPECT_GE(item->x, std::ceil(mm::screenLeft + 30)) << f;
        EXPECT_LE(item->x, std::floor(mm::screenRight - 30)) << f;
        EXPECT_EQ(item->x, std::floor(item->x)) << f;
        EXPECT_DOUBLE_EQ(item->y, mm::screenBottom + 100) << f;  // below the screen
    }
    EXPECT_EQ(balloonCount, 2);
    EXPECT_EQ(confettiCount, 2);
    // Each item lives 5 s and four start every 500 ms: about forty in the air.
    rt.advance(6000);
    // An item lives 5000 ms and a wave of four starts every 500 ms, which makes ten waves or 40
    // items. The upper limit of 44 allows for an eleventh wave that starts before the oldest one
    // has been removed.
    for (int s = 0; s < 20; ++s) {
        rt.advance(250);
        int n = balloons->group()->numChildren();
        EXPECT_GE(n, 40) << "at " << rt.now();
        EXPECT_LE(n, 44) << "at " << rt.now();
    }
    for (auto& item : balloons->group()->children()) {
        EXPECT_GE(item->y, mm::screenTop - 50);
        EXPECT_LE(item->y, mm::screenBottom + 100);
    }
    balloons->destroy();
}

TEST(Balloons, ATappedBalloonTurnsNearlyInvisibleAndKeepsRising) {
    TestApp app;
    auto& rt = app.rt();
    auto balloons = mm::BalloonCreator::create();
    rt.stage().insert(balloons->group());
    balloons->createAndMoveBalloons();
    rt.advance(2000);
    auto item = balloons->group()->child(0);
    auto p = item->stagePosition();
    app.clearCollected();
    app.tap(p.x, p.y);
    // Checked without advancing the clock: a balloon fades at the tap itself, whereas an animal
    // takes 300 ms.
    EXPECT_DOUBLE_EQ(item->alpha, 0.01);
    // At least one sound is required rather than exactly one, so it does not matter whether other
    // items under the same point respond too.
    ASSERT_FALSE(app.sounds().empty());
    EXPECT_EQ(app.sounds()[0]["file"], "audio/clickbutton.mp3");
    double y = item->y;
    rt.advance(500);
    EXPECT_LT(item->y, y);
    balloons->destroy();
}

TEST(Balloons, DestroyDuringTheCelebrationRemovesEverythingAtOnce) {
    TestApp app;
    mmtest::goToEmptyScene(app);
    auto& rt = app.rt();
    auto baseline = mmtest::running(rt);
    size_t soundsBefore = rt.audio().loadedCount();
    long liveBefore = engine::DisplayObject::liveCount();
    auto balloons = mm::BalloonCreator::create();
    rt.stage().insert(balloons->group());
    balloons->createAndMoveBalloons();
    rt.advance(7000);
    ASSERT_GE(balloons->group()->numChildren(), 40);
    // Weak copies are taken before destroy, since the list of children is emptied by it and shared
    // copies would keep the items alive.
    std::vector<std::weak_ptr<engine::DisplayObject>> items(balloons->group()->children().begin(),
                                                            balloons->group()->children().end());
    balloons->destroy();
    EXPECT_TRUE(balloons->group()->removed());
    EXPECT_EQ(rt.stage().indexOf(balloons->group().get()), -1);
    for (auto& w : items) EXPECT_TRUE(w.expired());
    EXPECT_EQ(rt.audio().loadedCount(), soundsBefore);
    // Compared without running a frame in between, so destroy itself must have cancelled
    // everything.
    EXPECT_EQ(mmtest::running(rt), baseline);
    balloons->createAndMoveBalloons();  // no restart after destroy
    rt.advance(2000);
    EXPECT_EQ(mmtest::running(rt), baseline);
    balloons.reset();
    EXPECT_EQ(engine::DisplayObject::liveCount(), liveBefore);
}

namespace {
// Builds n tiles of 80 by 80 at x = 100, 300, 500 and so on, all at y 700. The bobbing then has to
// move them to its own base height.
std::shared_ptr<engine::Group> tiles(engine::Group& parent, int n) {
    auto g = engine::newGroup(&parent);
    for (int i = 0; i < n; ++i) engine::newRect(g.get(), 100.0 + 200 * i, 700, 80, 80);
    return g;
}
}  // namespace

TEST(Bobbing, NeighboursMoveInOppositeDirectionsInStepWithTheClock) {
    TestApp app;
    auto& rt = app.rt();
    rt.advance(1234);  // the phase is the clock's, not the start's
    auto four = tiles(rt.stage(), 4);
    auto bob = mm::TopDownImageMover::create(four, 668, 10);
    rt.advance(777);
    auto other = tiles(rt.stage(), 2);
    // Created 777 ms after the first mover, yet its first tile must match the first mover's at
    // each frame, because both read the same clock.
    auto late = mm::TopDownImageMover::create(other, 668, 10);
    auto smiley = engine::newRect(&rt.stage(), 300, 100, 50, 50);
    auto single = mm::TopDownImageMover::new2(smiley, 264, 10);
    // A slide in x runs alongside the bobbing.
    engine::TweenParams slide;
    slide.to.x = 900;
    slide.time = 1000;
    rt.tweens().to(four->child(1), slide);
    double lowest = 668, highest = 668;
    for (int f = 0; f < 60; ++f) {
        rt.frame();
        double y1 = four->child(0)->y;
        // The expected height is 668 + 10 * sin(0.004 * now) for the first and third tile, and the
        // mirrored value for the second and fourth. One swing takes 2 * pi / 0.004, about 1571 ms,
        // and runs between 658 and 678. The single image follows the mirrored wave around 264.
        double wave = 10 * std::sin(0.004 * rt.now());
        EXPECT_NEAR(y1, 668 + wave, 1e-9);
        EXPECT_DOUBLE_EQ(four->child(2)->y, y1);
        EXPECT_NEAR(four->child(1)->y - 668, -(y1 - 668), 1e-9);
        EXPECT_DOUBLE_EQ(four->child(3)->y, four->child(1)->y);
        EXPECT_DOUBLE_EQ(other->child(0)->y, y1);
        EXPECT_NEAR(smiley->y, 264 - wave, 1e-9);
        lowest = std::min(lowest, y1);
        highest = std::max(highest, y1);
    }
    EXPECT_LT(lowest, 660);  // 60 frames are more than a period: the whole swing shows
    EXPECT_GT(highest, 676);
    // The slide changed x while the mover changed y on the same tile, so neither may overwrite the
    // other's coordinate.
    EXPECT_DOUBLE_EQ(four->child(1)->x, 900);
    EXPECT_DOUBLE_EQ(four->child(0)->x, 100);
    bob->destroy();
    late->destroy();
    single->destroy();
}

TEST(Bobbing, DestroyStopsItAndRemovesWhatThePartSays) {
    TestApp app;
    auto& rt = app.rt();
    auto baseline = mmtest::running(rt);
    auto four = tiles(rt.stage(), 4);
    for (auto& c : four->children()) c->addTapListener([](engine::TapEvent&) { return true; });
    auto smiley = engine::newRect(&rt.stage(), 300, 100, 50, 50);
    auto bob = mm::TopDownImageMover::create(four, 668, 10);
    auto single = mm::TopDownImageMover::new2(smiley, 264, 10);
    rt.advance(500);
    // The two kinds of mover end differently: the one made from a group leaves the tiles in place
    // but takes their tap listeners, while the one made from a single object removes that object.
    bob->destroy();
    single->destroy();
    EXPECT_FALSE(four->removed());
    ASSERT_EQ(four->numChildren(), 4);
    std::vector<double> ys;
    for (auto& c : four->children()) {
        EXPECT_FALSE(c->hasTapListeners());
        ys.push_back(c->y);
    }
    EXPECT_TRUE(smiley->removed());
    // In 400 ms the wave would advance by 0.004 * 400 = 1.6 radians, about a quarter of a swing,
    // so a mover still running would show.
    rt.advance(400);
    for (size_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(four->child(int(i))->y, ys[i]) << "still bobbing";
    EXPECT_EQ(mmtest::running(rt), baseline);

    // Dropping a mover without destroy stops it as well, and removes nothing.
    auto again = mm::TopDownImageMover::create(four, 600, 10);
    rt.advance(100);
    again.reset();
    double y = four->child(0)->y;
    rt.advance(400);
    EXPECT_DOUBLE_EQ(four->child(0)->y, y);
    EXPECT_EQ(mmtest::running(rt), baseline);
}
