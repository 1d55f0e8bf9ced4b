// A whole level of each drag-and-match mode, headless: ten visits played through the control
// mode as the scenario tests play them (state dumps, drags a step a frame, next buttons),
// from the chooser's tile to the stars, at level 1 and at level 60 (text, the largest
// numbers). And the frame cost during the celebration that follows, with the smiley, the
// balloons and confetti in the air, update and software render apart.
#include <benchmark/benchmark.h>

#include <iterator>
#include <memory>
#include <string>

#include "app/constants.h"
#include "app/my_score.h"
#include "app/scene_names.h"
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

    // Every level up to this one open, the chooser on its page: the child has come this far.
    // (Saved to disk, so kept out of the timed part.)
    void openUpTo(const std::string& mode, int level) {
        mm::LevelManager* manager = mm::levelManagerFor(mode);
        if (!manager || level <= 1) return;
        manager->loadProgress();
        for (int l = 2; l <= level; ++l) manager->updateLock(false, l);
        manager->storePage((level - 1) / (manager->settings.numCols * manager->settings.numRows) + 1);
    }

    // From the chooser to the level's end: false when a step of the way did not work.
    bool playLevel(const std::string& mode, int level, int visits = 10) {
        const mm::ModeScenes* names = mm::modeByMode(mode);
        if (!names) return false;
        rt().scenes().gotoScene(names->chooser);
        if (!player_->waitForScene(names->chooser)) return false;
        auto tile = mmtest::tapPoint(player_->state()["tree"], [&](const json& n) {
            return n["fields"].value("levelNum", 0) == level;
        });
        if (!tile) return false;
        player_->cmd("tap " + std::to_string(tile->first) + " " + std::to_string(tile->second));
        for (int visit = 1; visit <= visits; ++visit) {
            if (!player_->waitForScene(visit % 2 ? names->play : names->twin)) return false;
            if (!player_->waitForTray() || !player_->solvePair()) return false;
            if (visit < visits && !player_->press("nextButton")) return false;
        }
        return player_->state()["score"]["levelCurrentHeart"] == 0;  // finished, the score back to 0
    }

  private:
    mmtest::TempDir dir_;  // removed after the game that uses it
    std::unique_ptr<mm::App> app_;
    std::unique_ptr<mm::Controller> control_;
    std::unique_ptr<mmtest::DragMatchPlayer> player_;
};

const std::string MODES[] = {mm::ADDITION, mm::SUBTRACTION, mm::MULTIPLICATION, mm::DIVISION,
                             mm::MISSING_NUMBER};

// Arguments: the mode's place in MODES and the level.
void BM_WholeLevel(benchmark::State& state) {
    const std::string& mode = MODES[size_t(state.range(0))];
    int level = int(state.range(1));
    state.SetLabel(mode + " level " + std::to_string(level));
    double gameMs = 0, frames = 0;
    uint64_t seed = 1;
    for (auto _ : state) {
        state.PauseTiming();
        auto game = std::make_unique<HeadlessGame>(seed++);
        game->openUpTo(mode, level);
        state.ResumeTiming();
        double t0 = game->rt().now();
        uint64_t f0 = game->rt().frameCount();
        if (!game->playLevel(mode, level)) {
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
BENCHMARK(BM_WholeLevel)
    ->ArgsProduct({benchmark::CreateDenseRange(0, int64_t(std::size(MODES)) - 1, 1), {1, 60}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Starts from the last pair of a level, solves it and waits until the balloons and
// confetti are in full flight (they rise for 5 s, two of each every 500 ms).
std::unique_ptr<HeadlessGame> celebrating() {
    auto game = std::make_unique<HeadlessGame>(7);
    mm::myScore.levelCurrentHeart = 9;
    mm::myScore.levelCurrentScore = 9;
    if (!game->playLevel(mm::ADDITION, 1, 1)) return nullptr;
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
