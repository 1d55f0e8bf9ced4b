// The runtime draws only what changed, over the frame before. After each kind of change
// its frame must equal, pixel for pixel, a full redraw of the same tree: a rectangle
// left out of the changed ones, or a changed object not drawn again, shows as a
// difference. Each change must also have been drawn in part, so the comparison is of the
// partial path and not of a full redraw with itself.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "engine/render/renderer.h"
#include "engine_test_util.h"

using namespace engine;

namespace {

class DirtyRectTest : public enginetest::RuntimeTest {
  protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        auto back = newRect(&rt->stage(), 512, 384, 1024, 768);
        back->fill = {0.1, 0.2, 0.3, 1};
        for (int i = 0; i < 6; ++i) {
            auto r = newRect(&rt->stage(), 100 + 150 * i, 150, 60, 40);
            r->fill = {0.2 + 0.1 * i, 0.8, 0.4, 1};
            rects.push_back(r);
        }
        group = newGroup(&rt->stage());
        group->x = 300;
        group->y = 500;
        for (int i = 0; i < 3; ++i) {
            auto r = newRect(group.get(), 70 * i, 0, 50, 50);
            r->fill = {0.9, 0.3 + 0.2 * i, 0.1, 1};
        }
        for (int i = 0; i < 60; ++i) {  // more than the changed rectangles joined pair by pair
            auto dot = newRect(&rt->stage(), 40 + 16 * i, 700, 6, 6);
            dot->fill = {1, 1, 0.5, 1};
            dots.push_back(dot);
        }
        rt->renderOffscreen();
        SDL_Surface* part = rt->offscreenSurface();
        ASSERT_NE(part, nullptr);
        full = SDL_CreateRGBSurfaceWithFormat(0, part->w, part->h, 32, part->format->format);
        ASSERT_NE(full, nullptr);
        sdl = SDL_CreateSoftwareRenderer(full);
        ASSERT_NE(sdl, nullptr);
        fullDraw = std::make_unique<Renderer>(sdl, rt->resources(), part->format->format, true);
        fullDraw->setLetterbox(rt->offscreenRenderer()->letterbox());
    }
    void TearDown() override {
        fullDraw.reset();
        if (sdl) SDL_DestroyRenderer(sdl);
        if (full) SDL_FreeSurface(full);
        RuntimeTest::TearDown();
    }
    // Pixels in which the runtime's frame differs from a full redraw.
    long differing() {
        rt->renderOffscreen();
        fullDraw->invalidate();
        fullDraw->draw(rt->stage());
        SDL_RenderFlush(sdl);
        SDL_Surface* part = rt->offscreenSurface();
        long n = 0;
        for (int y = 0; y < full->h; ++y) {
            auto* a =
                reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(part->pixels) + y * part->pitch);
            auto* b =
                reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(full->pixels) + y * full->pitch);
            for (int x = 0; x < full->w; ++x) n += a[x] != b[x];
        }
        return n;
    }
    std::vector<std::shared_ptr<Rect>> rects, dots;
    std::shared_ptr<Group> group;
    SDL_Surface* full = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<Renderer> fullDraw;
};

TEST_F(DirtyRectTest, EveryKindOfChangeIsDrawnAgainInPartAsAFullRedrawWould) {
    struct Case {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"a rectangle moves", [&] { rects[0]->x += 37; }},
        {"one takes another colour",
         [&] {
             rects[1]->fill = {1, 0, 1, 1};
         }},
        {"one fades", [&] { rects[2]->alpha = 0.4; }},
        {"one is hidden", [&] { rects[3]->isVisible = false; }},
        {"it shows again", [&] { rects[3]->isVisible = true; }},
        {"one is removed", [&] { rects[4]->removeSelf(); }},
        {"one is added",
         [&] {
             newRect(&rt->stage(), 800, 400, 30, 90)->fill = {0, 1, 1, 1};
         }},
        {"one turns", [&] { rects[5]->rotation = 30; }},
        {"one grows", [&] { rects[0]->xScale = 1.5; }},
        {"one comes to the front over another",
         [&] {
             rects[1]->x = rects[2]->x - 20;
             rects[1]->toFront();
         }},
        {"a group moves its children", [&] { group->x += 25; }},
        {"a group is scaled", [&] { group->xScale = group->yScale = 1.3; }},
        {"two changes far apart",
         [&] {
             rects[0]->y = 60;
             group->child(2)->y = 40;
         }},
        {"many small ones at once",
         [&] {
             for (auto& d : dots) d->y -= 9;
         }},
    };
    for (const Case& c : cases) {
        const auto before = rt->offscreenRenderer()->stats();
        c.change();
        EXPECT_EQ(differing(), 0) << c.what;
        const auto& after = rt->offscreenRenderer()->stats();
        EXPECT_EQ(after.partial, before.partial + 1) << c.what << ": not drawn in part";
        EXPECT_EQ(after.full, before.full) << c.what;
    }
    // And with nothing changed, nothing is drawn and the frame stays right.
    const auto before = rt->offscreenRenderer()->stats();
    EXPECT_EQ(differing(), 0);
    EXPECT_EQ(rt->offscreenRenderer()->stats().skipped, before.skipped + 1);
}

}  // namespace
