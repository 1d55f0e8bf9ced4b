// Pictures copied, faded or blended straight into the target give, bit for bit, what SDL's
// software renderer draws for the same texture: the frames do not depend on which of the two
// drew a picture.
#include "engine/render/compose.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

using namespace engine;

namespace {

struct Surface {
    SDL_Surface* s;
    explicit Surface(SDL_Surface* s) : s(s) {}
    ~Surface() { SDL_FreeSurface(s); }
    std::uint32_t* row(int y) const {
        return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
    }
};

void fillRandom(const Surface& s, std::mt19937& rng) {
    for (int y = 0; y < s.s->h; ++y)
        for (int x = 0; x < s.s->w; ++x) {
            std::uint32_t v = rng();
            // Clear and solid pixels among the faint ones, as the pictures' edges and middles have.
            if (v % 5 == 0) v &= 0x00FFFFFFu;
            if (v % 7 == 0) v |= 0xFF000000u;
            s.row(y)[x] = v;
        }
}

}  // namespace

TEST(Compose, CopiesAndBlendsAsSdlsSoftwareRendererDoes) {
    struct Case {
        const char* what;
        std::uint32_t format;
        bool blend;
        SDL_Rect dst, clip;
        Uint8 alpha;  // what the blit multiplies by (a fade)
    } cases[] = {
        {"blended, whole", SDL_PIXELFORMAT_ARGB8888, true, {10, 12, 37, 23}, {0, 0, 96, 64}, 255},
        {"blended, cut by the clip", SDL_PIXELFORMAT_ARGB8888, true, {5, 3, 37, 23}, {17, 9, 13, 30}, 255},
        {"blended, over the target's edge",
         SDL_PIXELFORMAT_ARGB8888,
         true,
         {70, -6, 37, 23},
         {0, 0, 96, 64},
         255},
        {"copied, cut by the clip", SDL_PIXELFORMAT_RGB888, false, {-3, 20, 37, 23}, {2, 0, 30, 31}, 255},
        {"copied and faded (a scene's fade)",
         SDL_PIXELFORMAT_RGB888,
         false,
         {8, 4, 37, 23},
         {0, 0, 96, 64},
         77},
        {"copied at half", SDL_PIXELFORMAT_RGB888, false, {8, 4, 37, 23}, {0, 0, 96, 64}, 128},
        {"copied nearly whole", SDL_PIXELFORMAT_RGB888, false, {8, 4, 37, 23}, {0, 0, 96, 64}, 254},
    };
    std::mt19937 rng(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Surface src(SDL_CreateRGBSurfaceWithFormat(0, c.dst.w, c.dst.h, 32, c.format));
        Surface bySdl(SDL_CreateRGBSurfaceWithFormat(0, 96, 64, 32, SDL_PIXELFORMAT_RGB888));
        Surface byUs(SDL_CreateRGBSurfaceWithFormat(0, 96, 64, 32, SDL_PIXELFORMAT_RGB888));
        ASSERT_TRUE(src.s && bySdl.s && byUs.s);
        fillRandom(src, rng);
        fillRandom(bySdl, rng);
        SDL_BlitSurface(bySdl.s, nullptr, byUs.s, nullptr);
        ASSERT_TRUE(composable(byUs.s, src.s, c.blend));

        SDL_Renderer* r = SDL_CreateSoftwareRenderer(bySdl.s);
        ASSERT_NE(r, nullptr);
        SDL_Texture* tex = SDL_CreateTexture(r, c.format, SDL_TEXTUREACCESS_STATIC, c.dst.w, c.dst.h);
        ASSERT_NE(tex, nullptr);
        SDL_UpdateTexture(tex, nullptr, src.s->pixels, src.s->pitch);
        // As the renderer sets it: an opaque picture is copied, unless it is faded.
        SDL_SetTextureBlendMode(tex, c.blend || c.alpha < 255 ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        SDL_SetTextureAlphaMod(tex, c.alpha);
        SDL_RenderSetClipRect(r, &c.clip);
        SDL_RenderCopy(r, tex, nullptr, &c.dst);
        SDL_RenderFlush(r);
        SDL_DestroyTexture(tex);
        SDL_DestroyRenderer(r);

        composeInto(byUs.s, src.s, c.dst, c.clip, c.blend, c.alpha);
        int differ = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x)
                if (bySdl.row(y)[x] != byUs.row(y)[x] && differ++ < 3)
                    ADD_FAILURE() << "at " << x << "," << y << ": SDL " << std::hex << bySdl.row(y)[x]
                                  << ", ours " << byUs.row(y)[x];
        EXPECT_EQ(differ, 0);
    }
}

TEST(Compose, OnlyLayoutsThatAgreeAreDrawnStraight) {
    Surface target(SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGB888));
    Surface alpha(SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888));
    Surface swapped(SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ABGR8888));
    Surface small(SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 16, SDL_PIXELFORMAT_RGB565));
    EXPECT_TRUE(composable(target.s, alpha.s, true));
    EXPECT_FALSE(composable(target.s, alpha.s, false)) << "a copy keeps the layout it is given";
    EXPECT_TRUE(composable(target.s, target.s, false));
    EXPECT_FALSE(composable(target.s, swapped.s, true)) << "red and blue change places";
    EXPECT_FALSE(composable(target.s, small.s, false));
    EXPECT_FALSE(composable(alpha.s, alpha.s, true)) << "a target with alpha of its own";
    EXPECT_FALSE(composable(nullptr, alpha.s, true));
}

// A fade passes through every alpha: each gives SDL's pixels (SDL takes a path of its own at half).
TEST(Compose, AFadedPictureMatchesSdlAtEveryAlpha) {
    std::mt19937 rng(5);
    Surface src(SDL_CreateRGBSurfaceWithFormat(0, 19, 7, 32, SDL_PIXELFORMAT_RGB888));
    Surface start(SDL_CreateRGBSurfaceWithFormat(0, 19, 7, 32, SDL_PIXELFORMAT_RGB888));
    ASSERT_TRUE(src.s && start.s);
    fillRandom(src, rng);
    fillRandom(start, rng);
    int wrong = 0;
    for (int alpha = 1; alpha < 255; ++alpha) {
        Surface bySdl(SDL_ConvertSurface(start.s, start.s->format, 0));
        Surface byUs(SDL_ConvertSurface(start.s, start.s->format, 0));
        ASSERT_TRUE(bySdl.s && byUs.s);
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(bySdl.s);
        ASSERT_NE(r, nullptr);
        SDL_Texture* tex = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, 19, 7);
        ASSERT_NE(tex, nullptr);
        SDL_UpdateTexture(tex, nullptr, src.s->pixels, src.s->pitch);
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        SDL_SetTextureAlphaMod(tex, Uint8(alpha));
        SDL_RenderCopy(r, tex, nullptr, nullptr);
        SDL_RenderFlush(r);
        SDL_DestroyTexture(tex);
        SDL_DestroyRenderer(r);
        composeInto(byUs.s, src.s, SDL_Rect{0, 0, 19, 7}, SDL_Rect{0, 0, 19, 7}, false, Uint8(alpha));
        for (int y = 0; y < 7; ++y)
            if (std::memcmp(bySdl.row(y), byUs.row(y), 19 * 4) != 0 && wrong++ < 3)
                ADD_FAILURE() << "alpha " << alpha;
    }
    EXPECT_EQ(wrong, 0);
}
