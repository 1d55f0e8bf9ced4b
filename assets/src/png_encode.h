// PNG encoding with no metadata, so two runs give the same bytes.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

namespace assetgen {

// Un-premultiplies cairo's ARGB32 pixels. A picture with no transparent pixel is written as RGB.
std::vector<std::uint8_t> encodePng(cairo_surface_t* surface);

}  // namespace assetgen
