// One frame of the engine with 500 moving pictures and 50 tweens: the update with the
// flattening into a draw list, and a full software render at 1024x768.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/headless_runtime.h"
#include "engine/platform/runtime.h"
#include "engine/render/renderer.h"

namespace {

// Fills a headless runtime with a background and 500 pictures from 100 files, each file used five
// times, and measures what a frame of them costs. Frame listeners move and turn every picture,
// while tweens work on the first 50 as well. Both benchmarks build the scene before their loop and
// call frame() in each iteration, so the update is part of both times.
struct Scene500 {
    std::unique_ptr<engine::Runtime> rt;
    std::vector<engine::DrawItem> list;
    Scene500() {
        rt = std::make_unique<engine::Runtime>(benchgame::headlessRuntimeOptions());
        auto g = engine::newGroup(&rt->stage());
        engine::newImageRect(g.get(), "images/background.png", 1024, 768)->x = 512;
        for (int i = 0; i < 500; ++i) {
            auto img = engine::newImage(g.get(), "images/animals/" + std::to_string(i % 100 + 1) + ".png");
            img->x = (i * 37) % 1024;
            img->y = (i * 53) % 768;
            img->xScale = img->yScale = 0.4;
            // The listener holds a bare pointer and does not keep the picture alive; the group on
            // the stage does. Steps are 1, 2 or 3 units a frame, wrapping at 1024.
            rt->addFrameListener([p = img.get(), i](double t) {
                p->x = std::fmod(p->x + 1 + i % 3, 1024.0);
                p->rotation = std::fmod(t / 10 + i, 360);
            });
            // The tween drives y and alpha only, leaving x and rotation to the listener.
            if (i < 50) {
                engine::TweenParams tp;
                tp.to.y = 700;
                tp.to.alpha = 0.5;
                tp.time = 2000;
                tp.iterations = 0;
                rt->tweens().to(img, tp);
            }
        }
        rt->frame();
    }
};

void BM_FrameUpdateAndDrawList(benchmark::State& state) {
    Scene500 s;
    for (auto _ : state) {
        s.rt->frame();
        engine::buildDrawList(s.rt->stage(), s.list);
        benchmark::DoNotOptimize(s.list.data());
    }
    state.counters["items"] = double(s.list.size());
}
BENCHMARK(BM_FrameUpdateAndDrawList)->Unit(benchmark::kMicrosecond);

void BM_FrameSoftwareRender1024x768(benchmark::State& state) {
    Scene500 s;
    s.rt->renderOffscreen();  // decode the pictures once
    for (auto _ : state) {
        s.rt->frame();
        s.rt->renderOffscreen();
    }
}
BENCHMARK(BM_FrameSoftwareRender1024x768)->Unit(benchmark::kMillisecond);

}  // namespace
