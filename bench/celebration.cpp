// The frame cost during the celebration at the end of a level, with the smiley, the
// balloons and confetti in the air: the update alone, the update with the software
// render, and the draw alone (what the window's software path spends drawing).
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/headless_game.h"
#include "engine/render/renderer.h"

namespace {

using benchgame::celebrating;

// The same counters for every benchmark of the program, as the CSV output needs: how
// many frames of the run were drawn in full (the rest in part or not at all).
void counters(benchmark::State& state, engine::Runtime& rt) {
    state.counters["objects"] = double(engine::DisplayObject::liveCount());
    state.counters["tweens"] = double(rt.tweens().activeCount());
    const engine::Renderer* r = rt.offscreenRenderer();
    double drawn = r ? double(r->stats().full + r->stats().partial + r->stats().skipped) : 0;
    state.counters["share_full"] = drawn > 0 ? double(r->stats().full) / drawn : 0;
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
    counters(state, game->rt());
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
    counters(state, game->rt());
}
BENCHMARK(BM_CelebrationRender1024x768)->Unit(benchmark::kMicrosecond)->Iterations(CELEBRATION_FRAMES);

// The draw of each frame alone, timed by hand around the offscreen render.
void BM_CelebrationDrawOnly1024x768(benchmark::State& state) {
    auto game = celebrating();
    if (!game) {
        state.SkipWithError("no celebration");
        return;
    }
    for (auto _ : state) {
        game->rt().frame();
        auto t0 = std::chrono::steady_clock::now();
        game->rt().renderOffscreen();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    counters(state, game->rt());
}
BENCHMARK(BM_CelebrationDrawOnly1024x768)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(CELEBRATION_FRAMES);

}  // namespace
