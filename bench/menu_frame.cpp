// The menu's frame on the software path, in the window's pixel format: the draw of each
// frame alone (only what changed since the frame before, as the window draws it), and the
// same frames drawn in full for comparison. The counters say how the frames were drawn.
#include <benchmark/benchmark.h>

#include "bench/headless_game.h"
#include "engine/render/renderer.h"

namespace {

void menuFrames(benchmark::State& state, bool full) {
    benchgame::HeadlessGame game(3);
    engine::Runtime& rt = game.rt();
    rt.advance(3000);  // past the first swing of the sun; the music has started
    rt.renderOffscreen();
    engine::Renderer& draw = *rt.offscreenRenderer();
    const engine::Renderer::Stats before = draw.stats();
    game.timeDraws(state, full);
    const engine::Renderer::Stats& after = draw.stats();
    double n = double(state.iterations());
    state.counters["full"] = double(after.full - before.full) / n;
    state.counters["in_part"] = double(after.partial - before.partial) / n;
    state.counters["skipped"] = double(after.skipped - before.skipped) / n;
}

void BM_MenuDraw1024x768(benchmark::State& state) { menuFrames(state, false); }
BENCHMARK(BM_MenuDraw1024x768)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(300);

void BM_MenuDrawInFull1024x768(benchmark::State& state) { menuFrames(state, true); }
BENCHMARK(BM_MenuDrawInFull1024x768)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(300);

}  // namespace
