// Pictures copied, faded or blended straight into the target give, bit for bit, what SDL's
// software renderer draws for the same texture: the frames do not depend on which of the two
// drew a picture.
#include "engine/render/compose.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using namespace engine;

namespace {

// Owns the SDL surface and frees it at the end of the scope, so it is passed by reference. A null
// surface may be wrapped too, as SDL_FreeSurface ignores null; the tests therefore check the
// pointers after construction.
struct Surface {
    SDL_Surface* s;
    explicit Surface(SDL_Surface* s) : s(s) {}
    ~Surface() { SDL_FreeSurface(s); }
    // pitch is in bytes and may exceed width * 4, so the offset is added to a byte pointer before
    // the cast. This fits 32-bit formats only.
    std::uint32_t* row(int y) const {
        return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
    }
};

// Random colours show up swapped channels and rounding differences that a flat fill could hide.
void fillRandom(const Surface& s, std::mt19937& rng) {
    for (int y = 0; y < s.s->h; ++y)
        for (int x = 0; x < s.s->w; ++x) {
            std::uint32_t v = rng();
            // Clear and solid pixels among the faint ones, as the pictures' edges and middles have.
            if (v % 5 == 0) v &= 0x00FFFFFFu;
            // Tests the value as the line above left it, so a pixel just cleared can still turn
            // solid: 35 divides by 5 and by 7 and becomes 0xFF000023.
            if (v % 7 == 0) v |= 0xFF000000u;
            s.row(y)[x] = v;
        }
}

}  // namespace

// Each case draws one picture twice over the same random background, once through SDL's software
// renderer and once with composeInto, then compares whole 32-bit pixels.
TEST(Compose, CopiesAndBlendsAsSdlsSoftwareRendererDoes) {
    struct Case {
        const char* what;
        std::uint32_t format;
        bool blend;
        // Both are in target pixels, and what shows is their overlap within the 96 by 64 target.
        // With dst {5, 3, 37, 23} and clip {17, 9, 13, 30} that is 13 by 17 pixels, beginning at
        // source pixel (12, 6); a negative dst.y of -6 likewise skips the first six source rows.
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
    // The fixed seed makes a failure come back with the same pixels on the next run.
    std::mt19937 rng(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The source has the size of dst, so nothing is scaled.
        Surface src(SDL_CreateRGBSurfaceWithFormat(0, c.dst.w, c.dst.h, 32, c.format));
        Surface bySdl(SDL_CreateRGBSurfaceWithFormat(0, 96, 64, 32, SDL_PIXELFORMAT_RGB888));
        Surface byUs(SDL_CreateRGBSurfaceWithFormat(0, 96, 64, 32, SDL_PIXELFORMAT_RGB888));
        ASSERT_TRUE(src.s && bySdl.s && byUs.s);
        fillRandom(src, rng);
        fillRandom(bySdl, rng);
        // Copies the background before SDL draws on it; any later and byUs would already hold the
        // expected picture.
        SDL_BlitSurface(bySdl.s, nullptr, byUs.s, nullptr);
        ASSERT_TRUE(composable(byUs.s, src.s, c.blend));

        // This renderer draws straight into bySdl's pixels, so no read-back is needed.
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
        // SDL queues its render commands; flushing carries them out, so the pixels are there to
        // compare.
        SDL_RenderFlush(r);
        SDL_DestroyTexture(tex);
        SDL_DestroyRenderer(r);

        composeInto(byUs.s, src.s, c.dst, c.clip, c.blend, c.alpha);
        int differ = 0;
        // Counts every differing pixel but describes only the first three, which keeps a broken
        // blend from flooding the output.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x)
                if (bySdl.row(y)[x] != byUs.row(y)[x] && differ++ < 3)
                    ADD_FAILURE() << "at " << x << "," << y << ": SDL " << std::hex << bySdl.row(y)[x]
                                  << ", ours " << byUs.row(y)[x];
        EXPECT_EQ(differ, 0);
    }
}

// Drawing straight works on whole 32-bit pixels, so red, green and blue must sit in the same bits
// in source and target. RGB888 and ARGB8888 agree on that and differ in the alpha byte, which is
// why the blend flag decides for that pair.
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
    // The small 19 by 7 picture keeps 254 rounds cheap, and its odd width leaves a remainder for
    // code that handles several pixels at a time.
    std::mt19937 rng(5);
    Surface src(SDL_CreateRGBSurfaceWithFormat(0, 19, 7, 32, SDL_PIXELFORMAT_RGB888));
    Surface start(SDL_CreateRGBSurfaceWithFormat(0, 19, 7, 32, SDL_PIXELFORMAT_RGB888));
    ASSERT_TRUE(src.s && start.s);
    fillRandom(src, rng);
    fillRandom(start, rng);
    int wrong = 0;
    // 255 is left out because the case table above covers the unfaded copy.
    for (int alpha = 1; alpha < 255; ++alpha) {
        // Converting a surface to its own format makes a fresh copy. Both sides begin each round
        // from the same pixels, so a difference at one alpha can't carry over to the next.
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
        // Compares the 19 * 4 bytes of pixels in a row and not the padding after them; wrong
        // therefore counts rows, not pixels.
        for (int y = 0; y < 7; ++y)
            if (std::memcmp(bySdl.row(y), byUs.row(y), 19 * 4) != 0 && wrong++ < 3)
                ADD_FAILURE() << "alpha " << alpha;
    }
    EXPECT_EQ(wrong, 0);
}

// A turned picture (the rocking sun) drawn straight takes the source pixels SDL's software
// renderer takes for the same turn, at any angle, mirrored or not, cut by a clip or the edge.
TEST(Compose, ATurnedPictureMatchesSdlAtManyAngles) {
    struct Case {
        const char* what;
        int w, h;
        SDL_Rect clip;
        bool mirrored;
    } cases[] = {
        {"square, whole", 41, 41, {0, 0, 96, 96}, false},
        {"wide, odd sizes, cut by the clip", 37, 22, {30, 25, 31, 40}, false},
        {"even sizes, mirrored", 30, 24, {0, 0, 96, 96}, true},
        {"over the target's edge", 41, 41, {0, 0, 96, 96}, false},
    };
    std::mt19937 rng(11);
    // The seed makes runs repeat, but the standard leaves the distribution's arithmetic to the
    // library, so these angles may differ between standard libraries.
    std::uniform_real_distribution<double> anyAngle(-179.9, 179.9);
    int checked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Surface src(SDL_CreateRGBSurfaceWithFormat(0, c.w, c.h, 32, SDL_PIXELFORMAT_ARGB8888));
        Surface start(SDL_CreateRGBSurfaceWithFormat(0, 96, 96, 32, SDL_PIXELFORMAT_RGB888));
        ASSERT_TRUE(src.s && start.s);
        fillRandom(src, rng);
        fillRandom(start, rng);
        // The position hangs on the first letter of the case's name, so a renamed or new case
        // beginning with 'o' is moved to the edge. There the unturned 41 by 41 picture at (80,
        // -12) has 16 columns and 29 rows on the target.
        const bool edge = c.what[0] == 'o';
        const SDL_Rect dst{edge ? 80 : 28, edge ? -12 : 30, c.w, c.h};
        // Rocking angles (small and large, either way) and a few of any size.
        std::vector<double> angles = {0.6, -0.6, 1.8, 12.25, -33.3, 44.99, 45, -45, 89.5, 135, -170};
        for (int i = 0; i < 8; ++i) angles.push_back(anyAngle(rng));
        for (double angle : angles) {
            SCOPED_TRACE(angle);
            Surface bySdl(SDL_ConvertSurface(start.s, start.s->format, 0));
            Surface byUs(SDL_ConvertSurface(start.s, start.s->format, 0));
            ASSERT_TRUE(bySdl.s && byUs.s);
            SDL_Renderer* r = SDL_CreateSoftwareRenderer(bySdl.s);
            ASSERT_NE(r, nullptr);
            SDL_Texture* tex =
                SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, c.w, c.h);
            ASSERT_NE(tex, nullptr);
            SDL_UpdateTexture(tex, nullptr, src.s->pixels, src.s->pitch);
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
            SDL_RenderSetClipRect(r, &c.clip);
            const SDL_FRect at{float(dst.x), float(dst.y), float(dst.w), float(dst.h)};
            // The null centre makes SDL turn the picture about the middle of its rectangle, which
            // turnInto must match.
            SDL_RenderCopyExF(r, tex, nullptr, &at, angle, nullptr,
                              c.mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
            SDL_RenderFlush(r);
            SDL_DestroyTexture(tex);
            SDL_DestroyRenderer(r);

            // The result says whether the turn was drawn; on a refusal the comparison below would
            // mean nothing.
            ASSERT_TRUE(turnInto(byUs.s, src.s, dst, angle, c.mirrored, c.clip));
            int differ = 0, changed = 0;
            for (int y = 0; y < 96; ++y)
                for (int x = 0; x < 96; ++x) {
                    // Counts what SDL altered from the starting background, so two untouched
                    // targets can't pass as a match.
                    changed += bySdl.row(y)[x] != start.row(y)[x];
                    if (bySdl.row(y)[x] != byUs.row(y)[x] && differ++ < 3)
                        ADD_FAILURE() << "at " << x << "," << y << ": SDL " << std::hex << bySdl.row(y)[x]
                                      << ", ours " << byUs.row(y)[x];
                }
            EXPECT_EQ(differ, 0);
            EXPECT_GT(changed, 50) << "the turned picture must have drawn something";
            ++checked;
        }
    }
    // 11 fixed and 8 random angles make 19 for each of the four cases, 76 in all; a loop that
    // ended early would show here.
    EXPECT_EQ(checked, 4 * 19);
}

// For these angles turnInto must return false and leave the target alone, so that the caller can
// hand the turn to SDL.
TEST(Compose, QuarterTurnsAreLeftToSdl) {
    Surface src(SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888));
    Surface target(SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGB888));
    ASSERT_TRUE(src.s && target.s);
    SDL_FillRect(src.s, nullptr, 0xFF102030u);
    SDL_FillRect(target.s, nullptr, 0);
    for (double angle : {90.0, -90.0, 180.0, -180.0, 270.0})
        EXPECT_FALSE(turnInto(target.s, src.s, SDL_Rect{4, 4, 8, 8}, angle, false, SDL_Rect{0, 0, 16, 16}))
            << angle;
    // (8, 8) is the middle of the 8 by 8 picture placed at (4, 4), so the solid source would show
    // there at any quarter turn. The temporary copy lives until the end of the statement, long
    // enough for the read.
    EXPECT_EQ(Surface(SDL_ConvertSurface(target.s, target.s->format, 0)).row(8)[8], 0u) << "nothing drawn";
}
