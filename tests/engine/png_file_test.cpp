/*
 * Builds small surfaces, encodes them in memory with the engine's own PNG writer, saves them to a
 * temporary directory and reads them back through three entries: the header-first reader, the
 * one-call decode and the scaled decode. Colours are compared only after SDL has unpacked them to
 * r, g, b and a, so surfaces of different layouts can be matched. Bad files are made by editing or
 * cutting a good encoding, which keeps the rest of it valid. Each test frees the surfaces it makes
 * or receives.
 */
#include "engine/render/png_file.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "engine/display/resources.h"
#include "engine/render/picture_scale.h"
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;

// w x h pixels, each of its own colour and, with `alpha`, of its own transparency.
SDL_Surface* pattern(int w, int h, bool alpha) {
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, alpha ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // For 7 x 5 this runs from 40 to 40 + 13 * 6 + 7 * 4 = 146, so no pixel is opaque or
            // clear; the 40 x 30 picture goes past 255 and wraps.
            const Uint8 a = alpha ? Uint8(40 + 13 * x + 7 * y) : 255;
            auto* p = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch) + x;
            *p = SDL_MapRGBA(s->format, Uint8(20 * x), Uint8(30 * y), Uint8(200 - 9 * x - 5 * y), a);
        }
    return s;
}

SDL_Color at(SDL_Surface* s, int x, int y) {
    SDL_Color c{};
    // The pitch counts bytes, so the row is found on a byte pointer before the step of x pixels.
    // The cast fits 32-bit layouts only, which all surfaces here have.
    const auto* p = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch) + x;
    // For a layout without alpha SDL gives 255 here, so an opaque source also demands full alpha
    // from a decode into a layout that has it.
    SDL_GetRGBA(*p, s->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

std::string encoded(SDL_Surface* s) {
    std::string out, why;
    // EXPECT, since gtest's ASSERT needs a function returning void; after a failure the caller
    // still gets whatever was written.
    EXPECT_TRUE(engine::encodePng(s, out, why)) << why;
    return out;
}

// Rewrites a PNG's header size and its checksum with it, as a file made that way would be.
std::string withSize(std::string png, std::uint32_t w, std::uint32_t h) {
    // PNG stores both sizes highest byte first, width at offset 16 and height at 20: a height of
    // 300 becomes 0, 0, 1, 44.
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = char(w >> (24 - 8 * i));
        png[20 + i] = char(h >> (24 - 8 * i));
    }
    std::uint32_t c = 0xffffffffu;
    // The checksum covers the chunk's type and its 13 data bytes, offsets 12 to 28, but not the
    // length before them. With it made right again, a refusal must come from the size and not from
    // a checksum mismatch.
    for (int i = 12; i < 29; ++i) {
        c ^= std::uint8_t(png[size_t(i)]);
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
    }
    c ^= 0xffffffffu;
    for (int i = 0; i < 4; ++i) png[29 + i] = char(c >> (24 - 8 * i));
    return png;
}

TEST(PngFile, EveryLayoutTheRendererUsesGetsTheSamePixels) {
    for (bool alpha : {true, false}) {
        SCOPED_TRACE(alpha ? "with alpha" : "opaque");
        SDL_Surface* src = pattern(7, 5, alpha);
        mmtest::TempDir dir;
        mmtest::writeFile(dir.path() / "p.png", encoded(src));
        engine::PngReader header(dir.path() / "p.png");
        ASSERT_TRUE(header.ok()) << header.error();
        EXPECT_EQ(header.header().w, 7);
        EXPECT_EQ(header.header().h, 5);
        EXPECT_EQ(header.header().alpha, alpha) << "an opaque surface is written without alpha";
        for (Uint32 format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_RGBA8888,
                              SDL_PIXELFORMAT_BGRA8888, SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_BGR888,
                              SDL_PIXELFORMAT_RGBX8888, SDL_PIXELFORMAT_BGRX8888}) {
            SCOPED_TRACE(SDL_GetPixelFormatName(format));
            std::string why;
            SDL_Surface* got = engine::readPng(dir.path() / "p.png", format, why);
            ASSERT_NE(got, nullptr) << why;
            ASSERT_EQ(got->format->format, format);
            // Layouts without alpha are still compared by colour, so a translucent source must
            // keep its colours as stored, neither blended nor multiplied by alpha.
            const bool keepsAlpha = SDL_ISPIXELFORMAT_ALPHA(format);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 7; ++x) {
                    const SDL_Color a = at(src, x, y), b = at(got, x, y);
                    ASSERT_EQ(a.r, b.r) << x << "," << y;
                    ASSERT_EQ(a.g, b.g) << x << "," << y;
                    ASSERT_EQ(a.b, b.b) << x << "," << y;
                    if (keepsAlpha) {
                        ASSERT_EQ(a.a, b.a) << x << "," << y;
                    }
                }
            SDL_FreeSurface(got);
        }
        SDL_FreeSurface(src);
    }
}

TEST(PngFile, DamagedCutOrHugeFilesAndOtherKindsAreRefusedWithACause) {
    SDL_Surface* src = pattern(40, 30, true);
    const std::string good = encoded(src);
    SDL_FreeSurface(src);
    std::string flipped = good;
    // The chunk's type takes four bytes, so this changes the 17th byte of its data. The header
    // stays whole, and the fault can only show on decoding.
    flipped[flipped.find("IDAT") + 20] ^= 0x5a;
    enum class Make { File, Fifo, Dir, Nothing };
    const struct {
        const char* what;
        Make make;
        std::string bytes;
        bool headerOk;  // refused only when decoded
    } cases[] = {
        {"no file", Make::Nothing, "", false},
        {"a FIFO", Make::Fifo, "", false},
        {"a directory", Make::Dir, "", false},
        {"not a PNG", Make::File, "GIF89a and so on, long enough to pass", false},
        {"empty", Make::File, "", false},
        {"wider than any picture", Make::File, withSize(good, engine::MAX_PICTURE_SIDE + 1, 30), false},
        {"a billion pixels a side", Make::File, withSize(good, 1u << 30, 1u << 30), false},
        {"cut inside its header", Make::File, good.substr(0, 20), false},
        {"cut inside its data", Make::File, good.substr(0, good.size() / 2), true},
        {"a damaged data chunk", Make::File, flipped, true},
        {"a size its data does not fill", Make::File, withSize(good, 40, 300), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mmtest::TempDir dir;
        const fs::path p = dir.path() / "x.png";
        if (c.make == Make::File) mmtest::writeFile(p, c.bytes);
        if (c.make == Make::Fifo) {
            // Nobody opens the FIFO for writing, so a reader that opened it in the ordinary
            // blocking way would hang the test here.
            ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
        }
        if (c.make == Make::Dir) fs::create_directory(p);
        engine::PngReader reader(p);
        EXPECT_EQ(reader.ok(), c.headerOk) << reader.error();
        // Called even after a refused header: decoding must then give null too, with a cause still
        // to be read.
        SDL_Surface* s = reader.decodeInto(SDL_PIXELFORMAT_ARGB8888);
        EXPECT_EQ(s, nullptr);
        EXPECT_FALSE(reader.error().empty());
        SDL_FreeSurface(s);
    }
}

// A picture drawn at its stored size is decoded straight into the layout it is drawn from;
// one drawn at another size is scaled once. Either way opaque pictures get the opaque one.
TEST(PngFile, PicturesComeOutInTheirLayoutAtTheirSize) {
    const engine::PictureFormats formats = engine::PictureFormats::forTarget(SDL_PIXELFORMAT_RGB888);
    SDL_Surface* opaqueRgba = SDL_CreateRGBSurfaceWithFormat(0, 8, 6, 32, SDL_PIXELFORMAT_RGBA32);
    // This surface has an alpha channel but every pixel is 255, so it must come out as opaque
    // although its layout could hold transparency.
    SDL_FillRect(opaqueRgba, nullptr, SDL_MapRGBA(opaqueRgba->format, 10, 20, 30, 255));
    const struct {
        const char* what;
        SDL_Surface* picture;
        bool opaque;
    } pictures[] = {
        {"translucent", pattern(8, 6, true), false},
        {"without alpha", pattern(8, 6, false), true},
        {"with alpha, all of it opaque", opaqueRgba, true},
    };
    for (const auto& p : pictures) {
        mmtest::TempDir dir;
        mmtest::writeFile(dir.path() / "p.png", encoded(p.picture));
        // 0 x 0 asks for the stored size, 8 x 6 names that same size, and the other two halve and
        // double it.
        for (auto [w, h] : {std::pair{0, 0}, std::pair{8, 6}, std::pair{4, 3}, std::pair{16, 12}}) {
            SCOPED_TRACE(std::string(p.what) + " at " + std::to_string(w) + "x" + std::to_string(h));
            std::string why;
            engine::ScaledPicture got = engine::decodeScaled(dir.path() / "p.png", w, h, formats, why);
            ASSERT_NE(got.surface, nullptr) << why;
            EXPECT_EQ(got.opaque, p.opaque);
            EXPECT_EQ(got.surface->format->format, p.opaque ? formats.opaque : formats.alpha);
            EXPECT_EQ(got.surface->w, w > 0 ? w : 8);
            EXPECT_EQ(got.surface->h, h > 0 ? h : 6);
            // The natural width is that of the file, whatever size was asked for.
            EXPECT_EQ(got.naturalW, 8);
            // Only unscaled results are compared by pixel, as scaling mixes neighbours. In the
            // translucent pattern, pixel 3,2 has red 60, blue 163 and alpha 93, so swapped
            // channels or colours multiplied by alpha would show.
            if (w == 0 || w == 8) {
                const SDL_Color a = at(p.picture, 3, 2), b = at(got.surface, 3, 2);
                EXPECT_EQ(a.r, b.r);
                EXPECT_EQ(a.b, b.b);
                if (!p.opaque) {
                    EXPECT_EQ(a.a, b.a);
                }
            }
            SDL_FreeSurface(got.surface);
        }
        std::string why;
        // The last two arguments claim a stored size of 4 x 3 while the file holds 8 x 6. It is
        // refused even though 4 x 3 is also the size asked for, and the cause names the real size.
        EXPECT_EQ(engine::decodeScaled(dir.path() / "p.png", 4, 3, formats, why, 4, 3).surface, nullptr)
            << "a stored size must be the size it claims";
        EXPECT_NE(why.find("stored at 8x6"), std::string::npos) << why;
        // Freed only here, since every size in the loop above compares against it; this also
        // releases the all-opaque surface made before the table.
        SDL_FreeSurface(p.picture);
    }
}

}  // namespace
