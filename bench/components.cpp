// One frame of the busiest combination a scene makes: flying animals every 1000 ms, the
// balloons and confetti of a celebration (about forty in the air), ten bobbing pictures,
// a grid of 100 pictures, two cards and the hearts bar. Update (a headless frame) and a
// software render at 1024 x 768 are measured separately.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/constants.h"
#include "app/globals.h"
#include "components/balloon_creator.h"
#include "components/butterfly_creator.h"
#include "components/exercise_creator.h"
#include "components/heart_creator.h"
#include "components/my_grid_view.h"
#include "components/top_down_image_mover.h"
#include "game/app.h"
#include "modes/addition/addition.h"
#include "modes/division/division.h"
#include "tests/support/fixtures.h"

namespace {

// Sets up one crowded scene on a headless game and times frames and offscreen renders of it. The
// constructor fills the stage with still pictures, cards and moving parts, then runs the game
// clock forward, so the benchmark loops begin with the launchers already busy. Each benchmark
// builds its own stage before its loop, which keeps the setup out of the measured time. The
// fixture holds a pointer to every part, because the destructor has to stop and release them while
// the game still exists.
class BusyStage {
  public:
    BusyStage() {
        mm::AppOptions o;
        o.headless = true;
        o.seed = 7;
        o.dataDir = dir_.path();
        app_ = std::make_unique<mm::App>(o);
        auto& rt = app_->runtime();
        rt.frame();
        auto& stage = rt.stage();

        std::vector<mm::ImageParam> records;
        for (int i = 1; i <= 100; ++i) {
            std::string file = "images/animals/" + std::to_string(i) + ".png";
            auto wh = mm::getWidthHeight(file);
            records.emplace_back(file, wh.width, wh.height, 0.27, 0.27);
        }
        grid_ = mm::MyGridView::create(nullptr, mm::screenLeft + 30, mm::screenTop + 120, records, 12, 5, 3);
        stage.insert(grid_);

        // Each triple holds two operands and their result: 3 + 4 = 7 for the addition card, 12 / 4
        // = 3 for the division card.
        first_ = mm::ExerciseCreator::create({3, 4, 7}, mm::ADDITION);
        second_ = mm::ExerciseCreator::newText({12, 4, 3}, mm::DIVISION);
        stage.insert(first_->group());
        stage.insert(second_->group());
        first_->moveDown();
        second_->moveDown2();
        hearts_ = mm::HeartCreator::create();
        stage.insert(hearts_->group());

        bobbing_ = engine::newGroup(&stage);
        for (int i = 0; i < 10; ++i) {
            auto img = engine::newImage(bobbing_.get(), mm::ExerciseCreator::numberImage(i + 1));
            mm::scaleObj(img, 0.5);
            // Spreads the ten pictures over the stage's width, from x = 60 for the first to 60 +
            // 900 = 960 for the last.
            img->x = 60 + 100.0 * i;
        }
        bob_ = mm::TopDownImageMover::create(bobbing_, 668, 10);

        animals_ = mm::ButterflyCreator::create(1000);
        stage.insert(animals_->group());
        animals_->createAndMoveButterflies();
        balloons_ = mm::BalloonCreator::create();
        stage.insert(balloons_->group());
        balloons_->createAndMoveBalloons();
        rt.advance(12000);  // every launcher in its steady state
    }
    // The order matters: the moving parts are stopped first, then the pointers to them and to the
    // groups are dropped, and the app goes last, since its runtime owns the stage they stand on.
    // The data directory outlives this body, as members are destroyed after it.
    ~BusyStage() {
        animals_->destroy();
        balloons_->destroy();
        bob_->destroy();
        first_->destroy();
        second_->destroy();
        hearts_->destroy();
        animals_.reset();
        balloons_.reset();
        bob_.reset();
        first_.reset();
        second_.reset();
        hearts_.reset();
        grid_.reset();
        bobbing_.reset();
        app_.reset();
    }
    engine::Runtime& rt() { return app_->runtime(); }
    // Counts the direct children of the two launchers' groups at the moment of the call; read
    // after a loop, it is a final figure and not an average.
    int inTheAir() const { return animals_->group()->numChildren() + balloons_->group()->numChildren(); }

  private:
    mmtest::TempDir dir_;  // removed after the game that uses it
    std::unique_ptr<mm::App> app_;
    std::shared_ptr<engine::Group> grid_, bobbing_;
    std::shared_ptr<mm::ExerciseCard> first_, second_;
    std::shared_ptr<mm::HeartsBar> hearts_;
    std::shared_ptr<mm::TopDownImageMover> bob_;
    std::shared_ptr<mm::FlyingAnimals> animals_;
    std::shared_ptr<mm::Balloons> balloons_;
};

// Every iteration moves the game on by a frame, so launches and removals go on while the time is
// taken.
void BM_ComponentsFrameUpdate(benchmark::State& state) {
    BusyStage busy;
    for (auto _ : state) busy.rt().frame();
    state.counters["in_the_air"] = busy.inTheAir();
    state.counters["objects"] = double(engine::DisplayObject::liveCount());
}
BENCHMARK(BM_ComponentsFrameUpdate)->Unit(benchmark::kMicrosecond);

void BM_ComponentsRender1024x768(benchmark::State& state) {
    BusyStage busy;
    for (auto _ : state) busy.rt().renderOffscreen();
    state.counters["in_the_air"] = busy.inTheAir();
}
BENCHMARK(BM_ComponentsRender1024x768)->Unit(benchmark::kMicrosecond);

}  // namespace
