// A whole level of each drag-and-match mode, headless: ten visits played through the control
// mode as the scenario tests play them (state dumps, drags a step a frame, next buttons),
// from the chooser's tile to the stars, at level 1 and at level 60 (text, the largest
// numbers). (The celebration's frames are in celebration.cpp: each benchmark program reports
// one set of counters, as the CSV output needs.)
#include <benchmark/benchmark.h>

#include <iterator>
#include <memory>
#include <string>

#include "app/constants.h"
#include "bench/headless_game.h"
#include "modes/addition/addition.h"
#include "modes/division/division.h"
#include "modes/missing_number/missing_number.h"
#include "modes/multiplication/multiplication.h"
#include "modes/subtraction/subtraction.h"

namespace {

using benchgame::HeadlessGame;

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

}  // namespace
