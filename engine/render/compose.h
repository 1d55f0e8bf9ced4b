// Rows of 32-bit pixels copied or blended straight into a surface the renderer draws on,
// for the software path: SDL's own blitters take a per-pixel loop where a row copy or four
// pixels at a time will do. Both give exactly the pixels SDL's blits of the same pictures
// give, so a frame does not depend on which of the two drew it.
#pragma once
#include <SDL_rect.h>

#include <cstdint>

struct SDL_Surface;

namespace engine {

// Blends `n` source pixels, each with its alpha in the top byte and its colour in the same
// layout as the destination's, over the destination pixels: colour (s * a >> 8) + (d * (255 - a)
// >> 8) for each channel, the top byte as though the source's were 255; a = 0 leaves the
// destination, a = 255 gives the source.
void blendRow(const std::uint32_t* src, std::uint32_t* dst, int n);

// An opaque row faded by `alpha` (1 to 254) over the destination: each colour channel
// d + ((s - d) * alpha >> 8), the top byte cleared (as SDL leaves it).
void fadeRow(const std::uint32_t* src, std::uint32_t* dst, int n, std::uint32_t alpha);

// Draws `src` (32 bits a pixel, as large as `dst`) at `dst` on `target`, only where it meets
// `clip`: copied when `blend` is false (faded as fadeRow does when `alpha` is under 255), else
// blended as blendRow does. The caller has checked that the two layouts agree (see composable).
void composeInto(SDL_Surface* target, const SDL_Surface* src, const SDL_Rect& dst, const SDL_Rect& clip,
                 bool blend, std::uint8_t alpha = 255);

// Draws `src` turned `angle` degrees clockwise about its centre (mirrored left to right first
// when `mirrored`), its unturned place being `dst` (as large as `src`), blended over `target` where it meets
// `clip`: each target pixel takes the source pixel SDL's software renderer picks for the same turn (the
// nearest, found by the same fixed-point walk over the same turned rectangle), blended as blendRow does, so
// the pixels are SDL's without its temporary turned surface. False, and nothing drawn, for a turn by a
// multiple of 90 degrees, which SDL draws another way: the caller leaves those to SDL.
bool turnInto(SDL_Surface* target, const SDL_Surface* src, const SDL_Rect& dst, double angle, bool mirrored,
              const SDL_Rect& clip);

// Whether a picture in `src`'s layout may be copied (the same layout) or blended (alpha in the
// top byte, onto a target without alpha) straight into `target`, with the result of SDL's blit.
bool composable(const SDL_Surface* target, const SDL_Surface* src, bool blend);

}  // namespace engine
