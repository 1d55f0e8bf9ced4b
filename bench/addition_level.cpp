// A whole level of addition, headless: ten visits played through the control mode as the
// scenario tests play them (state dumps, drags a step a frame, next buttons), from the
// chooser's tile to the stars. And the frame cost during the celebration that follows,
// with the smiley, the balloons and confetti in the air, update and software render apart.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/my_score.h"
#include "game/app.h"
#include "game/control.h"
#include "progress/level_manager.h"
#include "tests/scenario/drag_match_player.h"
#include "tests/support/fixtures.h"
#include "tests/support/tree.h"

namespace {

using nlohmann::json;

class HeadlessGame {
  public:
    explicit HeadlessGame(uint64_t seed) {
        mm::AppOptions o;
        o.headless = true;
        o.control = true;
        o.seed = seed;
        o.dataDir = dir_.path();
        app_ = std::make_unique<mm::App>(o);
        control_ = std::make_unique<mm::Controller>(*app_);
        app_->runtime().frame();
        player_ = std::make_unique<mmtest::DragMatchPlayer>([this](const std::string& line) {
            bool quit = false;
            return control_->handle(line, quit);
        });
    }
    ~HeadlessGame() {
        player_.reset();
        control_.reset();
        app_.reset();
    }
    engine::Runtime& rt() { return app_->runtime(); }
    mmtest::DragMatchPlayer& player() { return *player_; }

    // From the chooser to the level's end: false when a step of the way did not work.
    bool playLevelOne(int visits = 10) {
        rt().scenes().gotoScene("scene_chooseLevel_addition");
        if (!player_->waitForScene("scene_chooseLevel_addition")) return false;
        auto tile = mmtest::tapPoint(player_->state()["tree"],
                                     [](const json& n) { return n["fields"].value("levelNum", 0) == 1; });
        if (!tile) return false;
        player_->cmd("tap " + std::to_string(tile->first) + " " + std::to_string(tile->second));
        for (int visit = 1; visit <= visits; ++visit) {
            if (!player_->waitForScene(visit % 2 ? "scene_addition" : "scene_addition2")) return false;
            if (!player_->waitForTray() || !player_->solvePair()) return false;
            if (visit < visits && !player_->press("nextButton")) return false;
        }
        return true;
    }

  private:
    mmtest::TempDir dir_;  // removed after the game that uses it
    std::unique_ptr<mm::App> app_;
    std::unique_ptr<mm::Controller> control_;
    std::unique_ptr<mmtest::DragMatchPlayer> player_;
};

void BM_AdditionWholeLevel(benchmark::State& state) {
    double gameMs = 0, frames = 0;
    uint64_t seed = 1;
    for (auto _ : state) {
        state.PauseTiming();
        auto game = std::make_unique<HeadlessGame>(seed++);
        state.ResumeTiming();
        double t0 = game->rt().now();
        uint64_t f0 = game->rt().frameCount();
        if (!game->playLevelOne()) {
            state.SkipWithError("the level could not be played to its end");
            break;
        }
        gameMs += game->rt().now() - t0;
        frames += double(game->rt().frameCount() - f0);
        state.PauseTiming();
        game.reset();
        state.ResumeTiming();
    }
    state.counters["game_s_per_level"] =
        benchmark::Counter(gameMs / 1000, benchmark::Counter::kAvgIterations);
    state.counters["frames_per_level"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AdditionWholeLevel)->Unit(benchmark::kMillisecond)->Iterations(5);

// Starts from the last pair of a level, solves it and waits until the balloons and
// confetti are in full flight (they rise for 5 s, two of each every 500 ms).
std::unique_ptr<HeadlessGame> celebrating() {
    auto game = std::make_unique<HeadlessGame>(7);
    mm::myScore.levelCurrentHeart = 9;
    mm::myScore.levelCurrentScore = 9;
    if (!game->playLevelOne(1)) return nullptr;
    game->rt().advance(4000);
    return game;
}

// 150 frames: five seconds of the ten the celebration lasts before the chooser returns.
constexpr int CELEBRATION_FRAMES = 150;

void BM_CelebrationFrameUpdate(benchmark::State& state) {
    auto game = celebrating();
    if (!game) {
        state.SkipWithError("no celebration");
        return;
    }
    for (auto _ : state) game->rt().frame();
    state.counters["objects"] = double(engine::DisplayObject::liveCount());
    state.counters["tweens"] = double(game->rt().tweens().activeCount());
}
BENCHMARK(BM_CelebrationFrameUpdate)->Unit(benchmark::kMicrosecond)->Iterations(CELEBRATION_FRAMES);

void BM_CelebrationRender1024x768(benchmark::State& state) {
    auto game = celebrating();
    if (!game) {
        state.SkipWithError("no celebration");
        return;
    }
    for (auto _ : state) {
        game->rt().frame();
        game->rt().renderOffscreen();
    }
    state.counters["objects"] = double(engine::DisplayObject::liveCount());
}
BENCHMARK(BM_CelebrationRender1024x768)->Unit(benchmark::kMicrosecond)->Iterations(CELEBRATION_FRAMES);

}  // namespace
