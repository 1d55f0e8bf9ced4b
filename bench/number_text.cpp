// What a written number costs in the numbers' look (a light fill in a dark ring, two rasters
// composed into one texture) against the embossed white of before (one raster, drawn three
// times): a number's first draw, which rasters it, at the card's size 150 and the tray's 100;
// and the frames of a level-60 addition scene (its numbers written) on the software path at
// 1024x768, as the window draws them (only what changed) and in full.
#include "components/number_text.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/headless_game.h"
#include "bench/headless_runtime.h"
#include "engine/platform/runtime.h"
#include "engine/render/renderer.h"

namespace {

using benchgame::json;

struct OneNumber {
    std::unique_ptr<engine::Runtime> rt;
    SDL_Surface* target = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<engine::Renderer> draw;

    OneNumber() {
        rt = std::make_unique<engine::Runtime>(benchgame::headlessRuntimeOptions());
        auto background = engine::newImageRect(&rt->stage(), "images/background.png", 1024, 768);
        background->x = 512;
        background->y = 384;
        target = SDL_CreateRGBSurfaceWithFormat(0, 1024, 768, 32, SDL_PIXELFORMAT_RGB888);
        sdl = SDL_CreateSoftwareRenderer(target);
        draw = std::make_unique<engine::Renderer>(sdl, rt->resources(), SDL_PIXELFORMAT_RGB888, true);
        draw->setLetterbox(engine::Letterbox::fit(1024, 768, 1024, 768));
        draw->draw(rt->stage());
    }
    ~OneNumber() {
        draw.reset();
        if (sdl) SDL_DestroyRenderer(sdl);
        if (target) SDL_FreeSurface(target);
    }
};

// Each iteration writes a number not written before, so that its texture is made.
void firstDraw(benchmark::State& state, bool ringed) {
    OneNumber s;
    const double size = double(state.range(0));
    int n = 100;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string text = std::to_string(++n);
        engine::ObjPtr t = ringed ? engine::ObjPtr(mm::newNumberText(&s.rt->stage(), text, 512, 300, size))
                                  : engine::ObjPtr(engine::newEmbossedText(&s.rt->stage(), text, 512, 300,
                                                                           engine::FontKind::Bold, size));
        if (!ringed) static_cast<engine::Text&>(*t).fill = {1, 1, 1, 1};
        state.ResumeTiming();
        s.draw->draw(s.rt->stage());
        SDL_RenderFlush(s.sdl);
        state.PauseTiming();
        t->removeSelf();
        s.draw->draw(s.rt->stage());
        state.ResumeTiming();
    }
    state.counters["rastered"] = double(s.draw->stats().rastered) / double(state.iterations());
}

void BM_EmbossedNumberFirstDraw(benchmark::State& state) {
    firstDraw(state, false);
}
BENCHMARK(BM_EmbossedNumberFirstDraw)->Arg(150)->Arg(100)->Unit(benchmark::kMicrosecond);
void BM_RingedNumberFirstDraw(benchmark::State& state) {
    firstDraw(state, true);
}
BENCHMARK(BM_RingedNumberFirstDraw)->Arg(150)->Arg(100)->Unit(benchmark::kMicrosecond);

// A level-60 addition visit whose tray is up: the seed draws an exercise over 99, so every
// number on the screen is written.
void level60Frames(benchmark::State& state, bool full) {
    benchgame::HeadlessGame game(11);
    engine::Runtime& rt = game.rt();
    mm::levelManagerFor(mm::ADDITION)->currentLevel = 60;
    rt.scenes().gotoScene(mm::modeByMode(mm::ADDITION)->play);
    if (!game.player().waitForScene(mm::modeByMode(mm::ADDITION)->play) || !game.player().waitForTray()) {
        state.SkipWithError("the level-60 scene did not come up");
        return;
    }
    int written = 0;
    for (const json& n :
         mmtest::findNodes(game.player().state()["tree"], [](const json& n) { return n["type"] == "text"; }))
        written += n.value("text", "").find_first_not_of("0123456789") == std::string::npos;
    game.timeDraws(state, full);
    state.counters["written_numbers"] = written;
}
void BM_Level60AdditionDraw1024x768(benchmark::State& state) {
    level60Frames(state, false);
}
BENCHMARK(BM_Level60AdditionDraw1024x768)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(300);
void BM_Level60AdditionDrawInFull1024x768(benchmark::State& state) {
    level60Frames(state, true);
}
BENCHMARK(BM_Level60AdditionDrawInFull1024x768)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(300);

}  // namespace
