#include <SDL_image.h>
#include <gtest/gtest.h>

#include "engine/render/picture_scale.h"
#include "engine/render/renderer.h"
#include "engine/render/renderer_choice.h"
#include "engine_test_util.h"

using namespace engine;
using enginetest::RuntimeTest;

namespace {

struct Shot {
    SDL_Surface* s = nullptr;
    ~Shot() {
        if (s) SDL_FreeSurface(s);
    }
    SDL_Color at(int x, int y) const {
        SDL_Color c{};
        auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
        Uint32 v = 0;
        std::memcpy(&v, p, s->format->BytesPerPixel);
        SDL_GetRGBA(v, s->format, &c.r, &c.g, &c.b, &c.a);
        return c;
    }
};

Shot take(Runtime& rt) {
    auto path = std::filesystem::temp_directory_path() / ("mm-render-" + std::to_string(::getpid()) + ".png");
    std::string err;
    EXPECT_TRUE(rt.screenshot(path, &err)) << err;
    Shot shot;
    shot.s = IMG_Load(path.c_str());
    std::filesystem::remove(path);
    return shot;
}

}  // namespace

TEST_F(RuntimeTest, RectanglesLandWhereTheTreeSaysUprightTurnedAndFaded) {
    auto upright = newRect(&rt->stage(), 200, 200, 100, 60);
    upright->fill = {1, 0, 0, 1};
    auto turned = newRect(&rt->stage(), 600, 400, 200, 20);
    turned->fill = {0, 1, 0, 1};
    turned->rotation = 90;  // now 20 wide and 200 high
    auto faded = newRect(&rt->stage(), 800, 150, 100, 100);
    faded->fill = {1, 1, 1, 1};
    faded->alpha = 0.5;
    Shot shot = take(*rt);
    ASSERT_NE(shot.s, nullptr);
    struct Case {
        int x, y;
        int r, g, b;
    } cases[] = {
        {200, 200, 255, 0, 0},     {245, 225, 255, 0, 0},
        {260, 200, 0, 0, 0},                             // upright: 150..250 x 170..230
        {600, 480, 0, 255, 0},     {680, 400, 0, 0, 0},  // turned: x 590..610, y 300..500
        {800, 150, 128, 128, 128},                       // half-transparent white on black
    };
    for (auto c : cases) {
        SDL_Color px = shot.at(c.x, c.y);
        EXPECT_NEAR(px.r, c.r, 2) << c.x << "," << c.y;
        EXPECT_NEAR(px.g, c.g, 2) << c.x << "," << c.y;
        EXPECT_NEAR(px.b, c.b, 2) << c.x << "," << c.y;
    }
}

TEST(RenderLetterbox, BandsAreDrawnOnAWideScreen) {
    auto o = enginetest::headlessOptions();
    o.screenWidth = 1920;
    o.screenHeight = 1080;
    Runtime rt(o);
    // A rectangle over the whole visible screen, band included, as the background is drawn.
    double left = rt.screenOriginX();
    auto bg = newRect(&rt.stage(), 512, 384, 1024 - 2 * left, 768);
    bg->fill = {0, 0, 1, 1};
    Shot shot = take(rt);
    ASSERT_NE(shot.s, nullptr);
    EXPECT_EQ(shot.s->w, 1920);
    EXPECT_EQ(shot.at(5, 540).b, 255);  // inside the left band
    EXPECT_EQ(shot.at(1915, 540).b, 255);
}

// A text that keeps changing leaves no trail of textures: those not drawn for a while go.
TEST_F(RuntimeTest, TextTexturesNotDrawnForAWhileAreLetGo) {
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 1024, 768, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(target, nullptr);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(sdl, nullptr);
    {
        Renderer renderer(sdl, rt->resources());
        renderer.setLetterbox(Letterbox::fit(1024, 768, 1024, 768));
        auto score = newText(&rt->stage(), "0", 512, 384, FontKind::Regular, 40);
        for (int n = 1; n <= 2000; ++n) {
            score->setText(std::to_string(n));
            renderer.draw(rt->stage());
        }
        // Swept every ten seconds of frames, each texture lives at most twenty.
        EXPECT_LE(renderer.textureCount(), 600u) << "2000 texts were drawn, one each frame";
        renderer.draw(rt->stage());
        score->setText("steady");
        for (int n = 0; n < 700; ++n) renderer.draw(rt->stage());
        EXPECT_EQ(renderer.textureCount(), 1u) << "only the text still shown";
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(target);
}

// A window dragged through many sizes makes its scene anew at each: the scaled copies of
// the sizes left behind go at once, the fonts opened at each size are bounded, and the
// bytes kept stay under the bound even when each size's copies alone are large.
TEST(PictureCache, ResizesLeaveNoCopyOfEverySizeBehind) {
    auto dir = std::filesystem::temp_directory_path() / ("mm-resize-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "images");
    SDL_Surface* pic = SDL_CreateRGBSurfaceWithFormat(0, 640, 360, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(pic, nullptr);
    SDL_FillRect(pic, nullptr, SDL_MapRGBA(pic->format, 40, 160, 60, 200));
    ASSERT_EQ(IMG_SavePNG(pic, (dir / "images/wide.png").c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(pic);
    auto o = enginetest::headlessOptions();
    o.assetRoot = dir;
    {
        Runtime rt(o);
        SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 2400, 1800, 32, SDL_PIXELFORMAT_RGB888);
        ASSERT_NE(target, nullptr);
        SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(target);
        ASSERT_NE(sdl, nullptr);
        {
            Renderer renderer(sdl, rt.resources());
            size_t most = 0;
            // Held, so that no new object takes a removed one's address and passes for it.
            std::vector<std::shared_ptr<DisplayObject>> gone;
            for (int step = 0; step < 40; ++step) {
                const double scale = 0.6 + 0.01 * step;
                rt.stage().removeChildren();
                for (int i = 0; i < 3; ++i)
                    gone.push_back(newImageRect(&rt.stage(), "images/wide.png", 1000 + 10 * i, 560));
                gone.push_back(newText(&rt.stage(), "7", 512, 384, FontKind::Regular, 40 + step));
                renderer.setLetterbox({scale, 0, 0});
                renderer.draw(rt.stage());
                most = std::max(most, renderer.pictureCount());
                // This frame's three copies are kept whatever they weigh; nothing else past the bound.
                const size_t frame =
                    3 * size_t(std::lround(1030 * scale + 1)) * size_t(std::lround(560 * scale + 1)) * 4;
                EXPECT_LE(renderer.pictureBytes(), std::max(frame, Renderer::MAX_PICTURE_BYTES))
                    << "step " << step;
            }
            EXPECT_LE(most, 3u) << "copies made for earlier sizes stayed";
            EXPECT_LE(rt.resources().openFontCount(), Resources::MAX_OPEN_FONTS);
        }
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(target);
    }
    std::filesystem::remove_all(dir);
}

TEST(RendererChoice, SoftwareWithoutAGpuOrWhereOpenGlIsASoftwareRasteriser) {
    EXPECT_TRUE(isSoftwareGl("llvmpipe (LLVM 15.0.6, 256 bits)"));
    EXPECT_TRUE(isSoftwareGl("Mesa X11 Softpipe"));
    EXPECT_TRUE(isSoftwareGl("Software Rasterizer (swrast)"));
    EXPECT_FALSE(isSoftwareGl("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"));
    EXPECT_FALSE(isSoftwareGl(""));
    struct Case {
        RendererRequest request;
        bool gpuDevice;
        bool softwareBeforeGl;
    } before[] = {
        {RendererRequest::Auto, false, true},
        {RendererRequest::Auto, true, false},
        {RendererRequest::Software, true, true},
        {RendererRequest::Gpu, false, false},
    };
    for (auto c : before) EXPECT_EQ(pickBeforeGl(c.request, c.gpuDevice).software, c.softwareBeforeGl);
    EXPECT_TRUE(pickAfterGl(RendererRequest::Auto, "opengl", "llvmpipe (LLVM 15.0.6, 256 bits)").software);
    EXPECT_FALSE(pickAfterGl(RendererRequest::Auto, "opengl", "AMD Radeon RX 6600").software);
    EXPECT_FALSE(pickAfterGl(RendererRequest::Gpu, "opengl", "llvmpipe").software) << "asked for, it is kept";
    EXPECT_EQ(parseRendererRequest("gpu"), RendererRequest::Gpu);
    EXPECT_EQ(parseRendererRequest("GPU"), std::nullopt);
}

// Shrinking averages what each target pixel covers, in premultiplied alpha: a transparent
// neighbour whose colour channels are black darkens nothing.
TEST(PictureScale, ShrinkingAveragesAndKeepsEdgesClean) {
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, 4, 2, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(src, nullptr);
    auto* px = static_cast<Uint32*>(src->pixels);
    const Uint32 row[4] = {0xFFFF0000, 0xFF0000FF, 0xFF00FF00, 0x00000000};  // red, blue | green, clear
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) px[y * src->pitch / 4 + x] = row[x];
    SDL_Surface* out = scaledCopy(src, 2, 1, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(out, nullptr);
    auto* o = static_cast<const Uint32*>(out->pixels);
    EXPECT_EQ(o[0], 0xFF800080u) << "red and blue make purple";
    EXPECT_EQ(o[1], 0x8000FF00u) << "green half covered: half alpha, full green";
    SDL_Surface* same = scaledCopy(src, 4, 2, SDL_PIXELFORMAT_RGB888);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(static_cast<const Uint32*>(same->pixels)[1] & 0xFFFFFF, 0x0000FFu)
        << "no scaling: a plain copy";
    EXPECT_TRUE(surfaceIsOpaque(same));
    EXPECT_FALSE(surfaceIsOpaque(src));
    SDL_FreeSurface(same);
    SDL_FreeSurface(out);
    SDL_FreeSurface(src);
}
