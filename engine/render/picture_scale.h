// Pictures made ready for the blitter: decoded, scaled once to the pixel size they are
// drawn at, in the target's own pixel format, so that each frame's blit is a plain
// unscaled copy (or blend) instead of a stretch.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

struct SDL_Surface;

namespace engine {

// The 32-bit formats pictures are kept in for a target of `targetFormat`: the target's
// own for opaque pictures, and the same layout with an alpha channel for the others.
struct PictureFormats {
    std::uint32_t opaque = 0, alpha = 0;
    static PictureFormats forTarget(std::uint32_t targetFormat);
};

// Whether every pixel of the surface is fully opaque.
bool surfaceIsOpaque(SDL_Surface* s);

// A copy of `src` at w x h pixels in `format`. Shrinking averages the source pixels each
// target pixel covers (in premultiplied alpha, so that edges take no dark fringe);
// enlarging mixes the nearest ones by the area they cover. `opaque`: the caller knows every
// pixel of `src` is opaque, which spares the alpha arithmetic. Nullptr when out of memory.
SDL_Surface* scaledCopy(SDL_Surface* src, int w, int h, std::uint32_t format, bool opaque = false);

// A picture is also stored at a half and a quarter of its natural size (each side rounded
// up), as "NAME.half.png" and "NAME.quarter.png" beside "NAME.png", so that a picture drawn
// small is decoded small. The file of the size 1/divisor (the picture's own for 1), and the
// divisor of the smallest stored size at or above w x h pixels.
std::string storedSizeFile(const std::string& file, int divisor);
int storedSizeFor(int naturalW, int naturalH, int w, int h);
// A picture that fills the window is also stored at the window sizes it is drawn at most, as
// "NAME.WxH.png": the file for exactly w x h pixels, there or not.
std::string drawnSizeFile(const std::string& file, int w, int h);

// Decodes the picture file and returns it at w x h pixels in its format (opaque or alpha,
// as the picture is), keeping the full-size decode only as long as the scaling needs it.
// w or h <= 0: the natural size. storedW x storedH, when given, is the size the file must
// have. Nullptr with `error` set when it cannot be read.
struct ScaledPicture {
    SDL_Surface* surface = nullptr;
    bool opaque = false;
    int naturalW = 0, naturalH = 0;
};
ScaledPicture decodeScaled(const std::filesystem::path& file, int w, int h, PictureFormats formats,
                           std::string& error, int storedW = 0, int storedH = 0);

}  // namespace engine
