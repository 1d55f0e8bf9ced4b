#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

#include "engine/render/picture_scale.h"
#include "engine/render/png_file.h"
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
    shot.s = engine::readPng(path, SDL_PIXELFORMAT_RGBA32, err);
    EXPECT_NE(shot.s, nullptr) << err;
    std::filesystem::remove(path);
    return shot;
}

// An 800 x 600 surface with SDL's software renderer on it, as the window's software path has.
struct SoftwareTarget {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 800, 600, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* r = s ? SDL_CreateSoftwareRenderer(s) : nullptr;
    ~SoftwareTarget() {
        if (r) SDL_DestroyRenderer(r);
        SDL_FreeSurface(s);
    }
    // Rows whose pixels differ from the other's.
    int rowsUnlike(const SoftwareTarget& o) const {
        SDL_RenderFlush(r);
        SDL_RenderFlush(o.r);
        int differ = 0;
        for (int y = 0; y < 600; ++y)
            differ += std::memcmp(static_cast<Uint8*>(s->pixels) + y * s->pitch,
                                  static_cast<Uint8*>(o.s->pixels) + y * o.s->pitch, 800 * 4) != 0;
        return differ;
    }
};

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
    std::string why;
    ASSERT_TRUE(engine::writePng(pic, dir / "images/wide.png", why)) << why;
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

// A picture is decoded from the smallest stored size at or above its drawn size; where that
// size is not stored (the tree keeps halves only, and none for some pictures), the next
// larger one serves before the picture's own file. Each file here has a colour of its own.
TEST(PictureCache, AMissingStoredSizeTakesTheNextLargerOne) {
    auto dir = std::filesystem::temp_directory_path() / ("mm-stored-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "images");
    auto save = [&](const std::string& name, int side, SDL_Color c) {
        SDL_Surface* pic = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(pic, nullptr);
        SDL_FillRect(pic, nullptr, SDL_MapRGBA(pic->format, c.r, c.g, c.b, 255));
        std::string why;
        ASSERT_TRUE(engine::writePng(pic, dir / "images" / name, why)) << why;
        SDL_FreeSurface(pic);
    };
    const SDL_Color full{0, 200, 0, 255}, half{200, 0, 0, 255}, quarter{0, 0, 200, 255};
    save("halved.png", 400, full);
    save("halved.half.png", 200, half);
    save("both.png", 400, full);
    save("both.half.png", 200, half);
    save("both.quarter.png", 100, quarter);
    save("alone.png", 400, full);
    struct Case {
        const char* file;
        int side;  // drawn, in pixels
        SDL_Color want;
    } cases[] = {
        {"images/halved.png", 90, half},   // no quarter: the half, not the whole picture
        {"images/halved.png", 150, half},  // the half, as asked
        {"images/halved.png", 300, full},  // larger than the half
        {"images/both.png", 90, quarter},  // the quarter where there is one
        {"images/both.png", 150, half},    // too small a quarter
        {"images/alone.png", 90, full},    // no smaller size at all
    };
    auto o = enginetest::headlessOptions();
    o.assetRoot = dir;
    {
        Runtime rt(o);
        SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 1024, 768, 32, SDL_PIXELFORMAT_RGB888);
        ASSERT_NE(target, nullptr);
        SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(target);
        ASSERT_NE(sdl, nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.side));
            Renderer renderer(sdl, rt.resources(), target->format->format);
            rt.stage().removeChildren();
            auto img = newImageRect(&rt.stage(), c.file, c.side, c.side);
            img->x = 512;
            img->y = 384;
            renderer.setLetterbox({1, 0, 0});
            renderer.draw(rt.stage());
            SDL_RenderFlush(sdl);
            Uint8 r = 0, g = 0, b = 0;
            const Uint32 v = static_cast<const Uint32*>(target->pixels)[384 * (target->pitch / 4) + 512];
            SDL_GetRGB(v, target->format, &r, &g, &b);
            EXPECT_EQ(int(r), int(c.want.r));
            EXPECT_EQ(int(g), int(c.want.g));
            EXPECT_EQ(int(b), int(c.want.b));
        }
        rt.stage().removeChildren();
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(target);
    }
    std::filesystem::remove_all(dir);
}

// On the software path pictures go straight into the target's pixels, between what SDL draws
// (fills, turned, stretched and faded pictures): the frame is, bit for bit, the one SDL alone
// draws, in full and in part, with the layers in their order.
TEST(PictureCache, PicturesDrawnStraightIntoTheTargetLookAsSdlDrawsThem) {
    auto dir = std::filesystem::temp_directory_path() / ("mm-straight-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "images");
    SDL_Surface* pic = SDL_CreateRGBSurfaceWithFormat(0, 120, 80, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(pic, nullptr);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)  // a soft-edged disc: clear, faint and solid pixels
            static_cast<Uint32*>(pic->pixels)[y * pic->pitch / 4 + x] = SDL_MapRGBA(
                pic->format, Uint8(2 * x), Uint8(3 * y), 90,
                Uint8(std::clamp(255.0 - 6.0 * (std::hypot(x - 60.0, y - 40.0) - 30.0), 0.0, 255.0)));
    std::string why;
    ASSERT_TRUE(engine::writePng(pic, dir / "images/disc.png", why)) << why;
    SDL_FreeSurface(pic);
    auto o = enginetest::headlessOptions();
    o.assetRoot = dir;
    {
        Runtime rt(o);
        auto back = newRect(&rt.stage(), 512, 384, 1024, 768);
        back->fill = {0.2, 0.5, 0.3, 1};
        auto still = newImage(&rt.stage(), "images/disc.png");
        still->x = 300;
        still->y = 300;
        auto turned = newImage(&rt.stage(), "images/disc.png");
        turned->x = 340;
        turned->y = 320;
        turned->rotation = 30;
        auto faded = newImage(&rt.stage(), "images/disc.png");
        faded->x = 360;
        faded->y = 280;
        faded->alpha = 0.5;
        auto over = newImage(&rt.stage(), "images/disc.png");
        over->x = 320;
        over->y = 340;
        auto label = newText(&rt.stage(), "42", 330, 310, FontKind::Regular, 40);
        SoftwareTarget straight, bySdl;
        ASSERT_TRUE(straight.r && bySdl.r);
        Renderer a(straight.r, rt.resources(), SDL_PIXELFORMAT_RGB888),
            b(bySdl.r, rt.resources(), SDL_PIXELFORMAT_RGB888);
        a.setTargetSurface(straight.s);
        for (int frame = 0; frame < 4; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            // Each frame moves one picture over the others: drawn in part after the first.
            over->x = 320 + 7 * frame;
            turned->rotation = 30 + 5 * frame;
            for (Renderer* r : {&a, &b}) {
                r->setLetterbox(Letterbox::fit(800, 600, 1024, 768));
                EXPECT_TRUE(r->draw(rt.stage()).drawn);
            }
            EXPECT_EQ(straight.rowsUnlike(bySdl), 0) << "rows that differ";
        }
        EXPECT_EQ(a.stats().partial, 3u);
        EXPECT_EQ(b.stats().partial, 3u);
        (void)label;
        rt.stage().removeChildren();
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

namespace {

// Draws each text of the stage alone into a clear surface and gives its ink's box, in
// target pixels (x1, y1 excluded); nothing when it drew nothing.
struct InkBox {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool none() const { return x1 < 0; }
};
std::map<const DisplayObject*, InkBox> inkOfTexts(Renderer& renderer, SDL_Surface* target,
                                                  const Group& stage) {
    std::map<const DisplayObject*, InkBox> out;
    SDL_FillRect(target, nullptr, 0);
    renderer.drawEach(
        stage, [](const DisplayObject& o) { return o.kind() == Kind::Text; },
        [&](const DisplayObject& o, const SDL_Rect& touched) {
            InkBox& b = out[&o];
            for (int y = std::max(0, touched.y); y < std::min(target->h, touched.y + touched.h); ++y)
                for (int x = std::max(0, touched.x); x < std::min(target->w, touched.x + touched.w); ++x) {
                    Uint32 p = static_cast<const Uint32*>(target->pixels)[y * target->pitch / 4 + x];
                    if ((p >> 24) < 24) continue;
                    b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
                    b.x1 = std::max(b.x1, x + 1), b.y1 = std::max(b.y1, y + 1);
                }
            SDL_FillRect(target, &touched, 0);
        });
    return out;
}

}  // namespace

// A text is drawn at the size its scale gives it, turned as it is turned, on any letterbox:
// its ink lies within its bounds and fills most of them.
TEST_F(RuntimeTest, TextsAreDrawnAtTheirScaleAndTurn) {
    struct Case {
        double xScale, yScale, rotation;
        bool embossed;
        int targetW, targetH;
        bool ringed = false;
    } cases[] = {
        {1, 1, 0, false, 1024, 768},
        {0.5, 0.5, 0, false, 1024, 768},
        {2, 2, 0, true, 1024, 768},
        {0.82, 0.82, 0, true, 1280, 720},
        {1.5, 1, 0, false, 1024, 768},
        {1.2, 1.2, 90, true, 1024, 768},
        {0.6, 0.6, 0, true, 512, 384},
        {1, 1, 180, false, 1280, 720},
        {1, 1, 0, false, 1024, 768, true},
        {0.82, 0.82, 0, false, 1280, 720, true},
        {1.2, 1.2, 90, false, 512, 384, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.xScale) + " x " + std::to_string(c.yScale) + ", turned " +
                     std::to_string(c.rotation) + (c.embossed ? ", embossed" : "") +
                     (c.ringed ? ", ringed" : "") + ", on " + std::to_string(c.targetW) + "x" +
                     std::to_string(c.targetH));
        SDL_Surface* target =
            SDL_CreateRGBSurfaceWithFormat(0, c.targetW, c.targetH, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(target, nullptr);
        SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(target);
        {
            Renderer renderer(sdl, rt->resources(), SDL_PIXELFORMAT_ARGB8888);
            Letterbox lb = Letterbox::fit(c.targetW, c.targetH, 1024, 768);
            renderer.setLetterbox(lb);
            auto t = c.embossed ? newEmbossedText(&rt->stage(), "808", 512, 384, FontKind::Bold, 120)
                                : newText(&rt->stage(), "808", 512, 384, FontKind::Bold, 120);
            if (c.ringed) t->setOutline({0, 0, 0, 1}, 6);  // its size grows by the ring
            t->xScale = c.xScale;
            t->yScale = c.yScale;
            t->rotation = c.rotation;
            InkBox ink = inkOfTexts(renderer, target, rt->stage())[t.get()];
            ASSERT_FALSE(ink.none());
            Bounds b = t->stageBounds();
            double l = lb.offsetX + b.xMin * lb.scale, r = lb.offsetX + b.xMax * lb.scale;
            double top = lb.offsetY + b.yMin * lb.scale, bottom = lb.offsetY + b.yMax * lb.scale;
            EXPECT_GE(ink.x0, std::floor(l) - 1);
            EXPECT_LE(ink.x1, std::ceil(r) + 1);
            EXPECT_GE(ink.y0, std::floor(top) - 1);
            EXPECT_LE(ink.y1, std::ceil(bottom) + 1);
            // The digits fill most of the width along the text and half its line's height.
            bool across = std::fmod(c.rotation, 180.0) != 0;
            double along = (across ? ink.y1 - ink.y0 : ink.x1 - ink.x0) / (across ? bottom - top : r - l);
            double high = (across ? ink.x1 - ink.x0 : ink.y1 - ink.y0) / (across ? r - l : bottom - top);
            EXPECT_GT(along, 0.8);
            EXPECT_GT(high, 0.4);
            t->removeSelf();
        }
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(target);
    }
}

// A ringed text: its ring outside the fill, in the ring's colour, the fill's colour inside;
// and a fade (its alpha, every frame another) rasters it no more.
TEST_F(RuntimeTest, ARingedTextHasItsRingOutsideAndFadesWithoutNewRasters) {
    SoftwareTarget out;
    ASSERT_NE(out.r, nullptr);
    Renderer renderer(out.r, rt->resources(), SDL_PIXELFORMAT_RGB888);
    renderer.setLetterbox(Letterbox::fit(800, 600, 1024, 768));
    auto back = newRect(&rt->stage(), 512, 384, 1024, 768);
    back->fill = {1, 1, 1, 1};
    auto t = newText(&rt->stage(), "1", 512, 384, FontKind::Bold, 200);
    t->fill = {1, 0, 0, 1};
    t->setOutline({0, 0, 1, 1}, 10);
    renderer.draw(rt->stage());
    SDL_RenderFlush(out.r);
    // Along the middle row, from the left: white, then blue (the ring), then red (the fill).
    auto* row =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(out.s->pixels) + 300 * out.s->pitch);
    std::string seen;
    for (int x = 0; x < 800; ++x) {
        Uint8 r, g, b;
        SDL_GetRGB(row[x], out.s->format, &r, &g, &b);
        char k = r > 200 && g > 200 && b > 200 ? 'w'
                 : b > 200 && r < 60           ? 'b'
                 : r > 200 && b < 60           ? 'r'
                                               : '.';
        if (k != '.' && (seen.empty() || seen.back() != k)) seen += k;
    }
    EXPECT_EQ(seen.substr(0, 3), "wbr") << seen;
    EXPECT_EQ(seen.substr(seen.size() - 3), "rbw") << seen;

    const auto before = renderer.stats().rastered;
    for (int step = 1; step <= 20; ++step) {
        t->alpha = 1 - step * 0.04;
        renderer.draw(rt->stage());
    }
    EXPECT_EQ(renderer.stats().rastered, before);
}

// While a text grows or moves it is not rastered anew each frame: a scale tween passes a few
// sizes of it, a drag none, and once it rests it gets one raster of its own size.
TEST_F(RuntimeTest, AScaleTweenOrADragRastersATextAFewTimes) {
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 1024, 768, 32, SDL_PIXELFORMAT_RGB888);
    ASSERT_NE(target, nullptr);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(target);
    {
        Renderer renderer(sdl, rt->resources());
        renderer.setLetterbox(Letterbox::fit(1024, 768, 1024, 768));
        auto t = newEmbossedText(&rt->stage(), "123", 300, 384, FontKind::Bold, 100);
        renderer.draw(rt->stage());
        renderer.draw(rt->stage());  // at rest: in its colours
        const auto start = renderer.stats().rastered;
        TweenParams grow;
        grow.to.xScale = grow.to.yScale = 2;
        grow.time = 2000;  // 60 frames
        rt->tweens().to(t, grow);
        int frames = 0, framesRastering = 0;
        for (; frames < 70; ++frames) {
            const auto before = renderer.stats().rastered;
            rt->frame();
            renderer.draw(rt->stage());
            framesRastering += renderer.stats().rastered > before;
        }
        const auto grown = renderer.stats().rastered - start;
        EXPECT_LE(framesRastering, 17 + 1) << "of " << frames << " frames";
        // On the way, the three parts in their colours at each of the sixteen sizes of a
        // doubling (and the one it starts from); at rest, the three at the new size.
        EXPECT_LE(grown, 3u * 17 + 3) << "over " << frames << " frames";
        EXPECT_GE(grown, 3u) << "the rest at twice the size is rastered anew";
        const auto rested = renderer.stats().rastered;
        for (int i = 0; i < 30; ++i) {
            t->x += 7;  // dragged across the screen
            t->y += 3;
            rt->frame();
            renderer.draw(rt->stage());
        }
        EXPECT_EQ(renderer.stats().rastered, rested) << "a text moved keeps its textures";
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(target);
}

// A picture that appears faded is drawn untinted on its first frame and gets a tinted copy
// of its own on the next (the flying animals): that copy comes from the pixels just decoded,
// not from the file again, and is the copy the file gives.
TEST(PictureCache, AFadedPictureIsDecodedOnceForItsTwoCopies) {
    auto dir = std::filesystem::temp_directory_path() / ("mm-faded-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "images");
    SDL_Surface* pic = SDL_CreateRGBSurfaceWithFormat(0, 90, 70, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(pic, nullptr);
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 90; ++x)
            static_cast<Uint32*>(pic->pixels)[y * pic->pitch / 4 + x] =
                SDL_MapRGBA(pic->format, Uint8(3 * x), Uint8(2 * y), Uint8(x * y), Uint8(100 + x + y));
    std::string why;
    ASSERT_TRUE(engine::writePng(pic, dir / "images/faint.png", why)) << why;
    SDL_FreeSurface(pic);
    auto o = enginetest::headlessOptions();
    o.assetRoot = dir;
    {
        Runtime rt(o);
        auto back = newRect(&rt.stage(), 512, 384, 1024, 768);
        back->fill = {0.3, 0.4, 0.5, 1};
        auto img = newImage(&rt.stage(), "images/faint.png");
        img->x = 400;
        img->y = 300;
        img->alpha = 0.5;
        SoftwareTarget soon, later;
        ASSERT_TRUE(soon.r && later.r);
        Renderer a(soon.r, rt.resources(), SDL_PIXELFORMAT_RGB888), b(later.r, rt.resources(), SDL_PIXELFORMAT_RGB888);
        a.setTargetSurface(soon.s);
        b.setTargetSurface(later.s);
        auto frame = [](Renderer& r, Runtime& rt) {
            r.setLetterbox(Letterbox::fit(800, 600, 1024, 768));
            r.draw(rt.stage());
        };
        frame(a, rt);  // untinted, faded by the blit
        frame(a, rt);  // its tinted copy
        EXPECT_EQ(a.stats().decoded, 1u);
        EXPECT_EQ(a.stats().scaled, 2u);
        // The other renderer sees the picture once, then not for a while, then again: by then
        // its tinted copy can only come from the file.
        frame(b, rt);
        img->isVisible = false;
        for (int i = 0; i < 6; ++i) frame(b, rt);
        img->isVisible = true;
        frame(b, rt);  // new again: the untinted copy it kept
        frame(b, rt);  // the tinted copy, decoded
        EXPECT_EQ(b.stats().decoded, 2u);
        EXPECT_EQ(soon.rowsUnlike(later), 0) << "rows that differ";
        rt.stage().removeChildren();
    }
    std::filesystem::remove_all(dir);
}

// A scene's first frame reads its pictures side by side before it draws them; it draws what
// reading them one by one draws, reads each once, and a picture that cannot be read is told
// once, as before.
TEST(PictureCache, AScenesPicturesAreReadAheadTogether) {
    auto dir = std::filesystem::temp_directory_path() / ("mm-ahead-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "images");
    for (int i = 0; i < 5; ++i) {
        SDL_Surface* pic = SDL_CreateRGBSurfaceWithFormat(0, 60 + 10 * i, 50, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(pic, nullptr);
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < pic->w; ++x)
                static_cast<Uint32*>(pic->pixels)[y * pic->pitch / 4 + x] =
                    SDL_MapRGBA(pic->format, Uint8(40 * i + x), Uint8(5 * y), Uint8(x ^ y), Uint8(60 + 3 * x));
        std::string why;
        ASSERT_TRUE(engine::writePng(pic, dir / "images" / ("p" + std::to_string(i) + ".png"), why)) << why;
        SDL_FreeSurface(pic);
    }
    std::filesystem::copy_file(dir / "images/p4.png", dir / "images/broken.png");
    auto o = enginetest::headlessOptions();
    o.assetRoot = dir;
    {
        Runtime rt(o);
        auto back = newRect(&rt.stage(), 512, 384, 1024, 768);
        back->fill = {0.6, 0.5, 0.3, 1};
        for (int i = 0; i < 5; ++i) {
            auto img = newImage(&rt.stage(), "images/p" + std::to_string(i) + ".png");
            img->x = 150 + 150 * i;
            img->y = 200 + 40 * i;
            img->rotation = i == 3 ? 20 : 0;
        }
        newImage(&rt.stage(), "images/broken.png")->x = 500;
        // Damaged once the scene is made: found out only when its pixels are read.
        std::filesystem::resize_file(dir / "images/broken.png", 120);
        SoftwareTarget ahead, oneByOne;
        ASSERT_TRUE(ahead.r && oneByOne.r);
        Renderer a(ahead.r, rt.resources(), SDL_PIXELFORMAT_RGB888);
        a.setTargetSurface(ahead.s);
        a.setLetterbox(Letterbox::fit(800, 600, 1024, 768));
        a.draw(rt.stage());
        EXPECT_EQ(a.stats().readAhead, 5u);
        EXPECT_EQ(a.stats().decoded, 5u) << "each picture read once";
        // drawEach reads as it goes, one picture after the other.
        Renderer b(oneByOne.r, rt.resources(), SDL_PIXELFORMAT_RGB888);
        b.setTargetSurface(oneByOne.s);
        b.setLetterbox(Letterbox::fit(800, 600, 1024, 768));
        SDL_RenderSetClipRect(oneByOne.r, nullptr);
        b.drawEach(rt.stage(), [](const DisplayObject&) { return true; }, [](const DisplayObject&, const SDL_Rect&) {});
        EXPECT_EQ(b.stats().readAhead, 0u);
        EXPECT_EQ(ahead.rowsUnlike(oneByOne), 0) << "rows that differ";
        int told = 0;
        for (const std::string& line : rt.log().history())
            told += line.find("cannot decode picture \"images/broken.png\"") != std::string::npos;
        EXPECT_EQ(told, 1);

        rt.stage().removeChildren();
    }
    std::filesystem::remove_all(dir);
}
