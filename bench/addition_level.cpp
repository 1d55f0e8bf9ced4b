// A whole level of addition, headless: ten visits played through the control mode as the
// scenario tests play them (state dumps, drags a step a frame, next buttons), from the
// chooser's tile to the stars. (The celebration's frames are in celebration.cpp: each
// benchmark program reports one set of counters, as the CSV output needs.)
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/headless_game.h"

namespace {

using benchgame::HeadlessGame;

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

}  // namespace
