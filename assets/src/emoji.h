// Animal pictures from the colour glyphs of Noto Color Emoji.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

#include "canvas.h"

namespace assetgen {

struct Animal {
    const char* name;
    std::string glyph;  // UTF-8, possibly a ZWJ sequence
};

// The hundred animals of images/animals/1..100, in file order.
const std::vector<Animal>& animals();

// Draws the glyph with its ink box centred on (cx, cy) and fitted into a square of `size`,
// with a soft dark rim so that the animals match the outlined pictures.
void paintEmoji(cairo_t* cr, const std::string& glyph, double cx, double cy, double size, double rim);

Surface drawAnimal(int index);  // 1..100

}  // namespace assetgen
