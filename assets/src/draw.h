// The shared drawing vocabulary that keeps every picture in one family: bright fills that
// lighten towards the top, soft dark plum outlines, round joins, a touch of shine.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>

namespace assetgen {

struct Rgb {
    double r = 0, g = 0, b = 0;
};

constexpr Rgb hex(std::uint32_t v) {
    return {((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0};
}
Rgb hsv(double hueDegrees, double saturation, double value);
Rgb mix(Rgb a, Rgb b, double t);
Rgb lighter(Rgb c, double t);
Rgb darker(Rgb c, double t);
void setColor(cairo_t* cr, Rgb c, double alpha = 1.0);

// The palette: one bright colour per role, shared across families.
namespace palette {
constexpr Rgb outline = hex(0x3b2a4d);
constexpr Rgb white = hex(0xffffff);
constexpr Rgb red = hex(0xff5a5f);
constexpr Rgb orange = hex(0xff9f1c);
constexpr Rgb yellow = hex(0xffd23f);
constexpr Rgb lime = hex(0x9bd449);
constexpr Rgb green = hex(0x3cc068);
constexpr Rgb teal = hex(0x22c4b8);
constexpr Rgb sky = hex(0x3fa7f5);
constexpr Rgb blue = hex(0x4d7cfe);
constexpr Rgb purple = hex(0x9b5de5);
constexpr Rgb pink = hex(0xf15bb5);
constexpr Rgb wood = hex(0xc98a4b);
}  // namespace palette

// Paths (they add to the current path).
void circlePath(cairo_t* cr, double cx, double cy, double r);
void ellipsePath(cairo_t* cr, double cx, double cy, double rx, double ry);
void roundedRectPath(cairo_t* cr, double x, double y, double w, double h, double radius);
void starPath(cairo_t* cr, double cx, double cy, double outer, double inner, int points, double rotationDeg,
              double roundness = 0.0);
void heartPath(cairo_t* cr, double cx, double cy, double width, double height);

// Fills the current path with a vertical gradient (base lightened at the top) inside a dark
// outline of the given width drawn outside the shape. Consumes the path.
void fillOutlined(cairo_t* cr, Rgb base, double outlineWidth, double topLight = 0.3);
// Same, flat colour.
void fillOutlinedFlat(cairo_t* cr, Rgb fill, double outlineWidth, double fillAlpha = 1.0);
// A white elliptic highlight clipped to nothing: the caller places it inside the shape.
void shine(cairo_t* cr, double cx, double cy, double rx, double ry, double alpha = 0.35,
           double rotationDeg = 0.0);
// Stroke only, in a colour, with round caps.
void strokeLine(cairo_t* cr, Rgb c, double width, double alpha = 1.0);

// Text. Fonts are the Debian-packaged Andika family.
struct TextBox {
    double x = 0, y = 0, width = 0, height = 0;  // ink extents
    double baseline = 0;                         // from the top of the layout
    bool ownFace = true;  // every letter found in the family asked for (measureText only)
};
// Adds the outline of the text to the path with its ink box centred on (cx, cy).
TextBox textPath(cairo_t* cr, const std::string& text, const std::string& family, bool bold, double pixelSize,
                 double cx, double cy);
// Adds the outline of the text with its baseline at y and its ink centred on x.
void textPathOnBaseline(cairo_t* cr, const std::string& text, const std::string& family, bool bold,
                        double pixelSize, double x, double baselineY);
// Measures the ink box of the text relative to the layout's top left, without drawing.
TextBox measureText(const std::string& text, const std::string& family, bool bold, double pixelSize);

}  // namespace assetgen
