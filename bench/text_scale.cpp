// What texts cost when they are drawn at their scale, on the software path at 1024x768 and
// 1280x720: a card row of 40 embossed three-digit numbers shrunk as the cards shrink them,
// drawn in full; the same while their scale changes every frame (a scale tween), once the
// textures of the sizes passed are made and over a first cycle that makes them; and one of
// them dragged across the others, drawn as the window draws it (only what changed). Each
// reports the textures it ended with.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/headless_runtime.h"
#include "engine/platform/runtime.h"
#include "engine/render/renderer.h"

namespace {

struct TextRows {
    std::unique_ptr<engine::Runtime> rt;
    std::vector<engine::ObjPtr> texts;
    SDL_Surface* target = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<engine::Renderer> draw;

    TextRows(int w, int h) {
        rt = std::make_unique<engine::Runtime>(benchgame::headlessRuntimeOptions());
        auto background = engine::newImageRect(&rt->stage(), "images/background.png", 1024, 768);
        background->x = 512;
        background->y = 384;
        for (int i = 0; i < 40; ++i) {
            auto t = engine::newEmbossedText(&rt->stage(), std::to_string(110 + i), 112 + (i % 5) * 200,
                                             80 + (i / 5) * 85, engine::FontKind::Bold, 150);
            t->xScale = t->yScale = 0.82;  // three-digit numbers of a card, shrunk to stay apart
            texts.push_back(t);
        }
        target = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
        sdl = SDL_CreateSoftwareRenderer(target);
        draw = std::make_unique<engine::Renderer>(sdl, rt->resources(), SDL_PIXELFORMAT_RGB888, true);
        draw->setLetterbox(engine::Letterbox::fit(w, h, 1024, 768));
        draw->draw(rt->stage());
        draw->draw(rt->stage());  // at rest: the textures of their colours made
    }
    ~TextRows() {
        draw.reset();
        if (sdl) SDL_DestroyRenderer(sdl);
        if (target) SDL_FreeSurface(target);
    }
};

void report(benchmark::State& state, TextRows& s) {
    state.counters["textures"] = double(s.draw->textureCount());
}

void BM_TextsAtRestFullDraw(benchmark::State& state) {
    TextRows s(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        s.draw->invalidate();
        s.draw->draw(s.rt->stage());
        SDL_RenderFlush(s.sdl);
    }
    report(state, s);
}
BENCHMARK(BM_TextsAtRestFullDraw)->Args({1024, 768})->Args({1280, 720})->Unit(benchmark::kMillisecond);

// Every text's scale moves a little each frame, between 0.7 and 1.1, as in a tween.
// The first cycle (95 frames) makes the textures of the sizes passed and is not timed: the
// steady cost is the stretched blits; BM_TextsScaleTweenFirstCycle gives what the making costs.
void tweenFrame(TextRows& s, int frame) {
    for (size_t i = 0; i < s.texts.size(); ++i)
        s.texts[i]->xScale = s.texts[i]->yScale = 0.9 + 0.2 * std::sin((frame + double(i)) / 15.0);
    s.draw->invalidate();
    s.draw->draw(s.rt->stage());
    SDL_RenderFlush(s.sdl);
}
constexpr int TWEEN_CYCLE = 95;

void BM_TextsScaleTweenFullDraw(benchmark::State& state) {
    TextRows s(int(state.range(0)), int(state.range(1)));
    int frame = 0;
    while (frame < TWEEN_CYCLE) tweenFrame(s, ++frame);
    for (auto _ : state) tweenFrame(s, ++frame);
    report(state, s);
}
BENCHMARK(BM_TextsScaleTweenFullDraw)->Args({1024, 768})->Args({1280, 720})->Unit(benchmark::kMillisecond);

// A whole first cycle, textures made on the way, per frame.
void BM_TextsScaleTweenFirstCycle(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<TextRows>(int(state.range(0)), int(state.range(1)));
        state.ResumeTiming();
        for (int frame = 1; frame <= TWEEN_CYCLE; ++frame) tweenFrame(*s, frame);
        state.PauseTiming();
        report(state, *s);
        s.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * TWEEN_CYCLE);
}
BENCHMARK(BM_TextsScaleTweenFirstCycle)->Args({1024, 768})->Unit(benchmark::kMillisecond)->Iterations(3);

// One text taken up (grown by half) and moved a few units a frame; only what changed is drawn.
void BM_TextDraggedPartialDraw(benchmark::State& state) {
    TextRows s(int(state.range(0)), int(state.range(1)));
    const engine::ObjPtr& held = s.texts[12];
    held->xScale = held->yScale = 0.82 * 1.5;
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        held->x = 100 + (frame * 7) % 800;
        held->y = 200 + (frame * 3) % 300;
        s.draw->draw(s.rt->stage());
        SDL_RenderFlush(s.sdl);
    }
    report(state, s);
}
BENCHMARK(BM_TextDraggedPartialDraw)->Args({1024, 768})->Args({1280, 720})->Unit(benchmark::kMicrosecond);

}  // namespace
