#include "draw.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "canvas.h"

namespace assetgen {

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kOutlineAlpha = 0.92;
}  // namespace

// Picks two channels by 60 degree sector and then lifts all three by the same amount. For hue -30
// with saturation and value 1, h becomes 330, c is 1 and x is 0.5, giving (1, 0, 0.5).
Rgb hsv(double hueDegrees, double saturation, double value) {
    double h = std::fmod(hueDegrees, 360.0);
    // fmod keeps the sign of its input, and a negative hue would otherwise fall into the first
    // sector.
    if (h < 0) h += 360.0;
    const double c = value * saturation;
    const double x = c * (1 - std::fabs(std::fmod(h / 60.0, 2.0) - 1));
    const double m = value - c;
    double r = 0, g = 0, b = 0;
    if (h < 60) {
        r = c, g = x;
    } else if (h < 120) {
        r = x, g = c;
    } else if (h < 180) {
        g = c, b = x;
    } else if (h < 240) {
        g = x, b = c;
    } else if (h < 300) {
        r = x, b = c;
    } else {
        r = c, b = x;
    }
    return {r + m, g + m, b + m};
}

// t is not clamped: 0 gives a, 1 gives b, and values outside that range extrapolate past the two
// colours.
Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb lighter(Rgb c, double t) {
    return mix(c, {1, 1, 1}, t);
}
Rgb darker(Rgb c, double t) {
    return mix(c, {0, 0, 0}, t);
}

void setColor(cairo_t* cr, Rgb c, double alpha) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void circlePath(cairo_t* cr, double cx, double cy, double r) {
    // Without a new sub-path, cairo_arc would draw a line from the current point to the start of
    // the circle.
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    cairo_close_path(cr);
}

// Cairo fixes path points in device space as they are added, so the ellipse survives the restore.
// Restoring before any stroke also keeps the line width even, not stretched by rx and ry. Neither
// radius may be zero, because cairo rejects a scale of zero.
void ellipsePath(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    circlePath(cr, 0, 0, 1);
    cairo_restore(cr);
}

void roundedRectPath(cairo_t* cr, double x, double y, double w, double h, double radius) {
    // The radius is capped at half the shorter side: a 100 by 40 box asked for radius 30 gets 20,
    // which makes its short ends half circles.
    const double r = std::min({radius, w / 2, h / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// Walks the corners in turn, tips at even indices and notches at odd ones. Each corner is replaced
// by a curve between a point on the edge before it and a point on the edge after it. Neighbouring
// cuts take 1.5 times roundness of their shared edge, so they start to overlap above 2/3.
void starPath(cairo_t* cr, double cx, double cy, double outer, double inner, int points, double rotationDeg,
              double roundness) {
    // Corners are softened by cutting each tip with a short curve whose control point is the tip.
    const int n = points * 2;
    auto corner = [&](int i) {
        // The -90 puts the first tip straight up at zero rotation. With 5 points the corners are
        // 36 degrees apart.
        const double a = (rotationDeg - 90.0) * kPi / 180.0 + i * kPi / points;
        const double r = (i % 2 == 0) ? outer : inner;
        return std::pair{cx + r * std::cos(a), cy + r * std::sin(a)};
    };
    cairo_new_sub_path(cr);
    for (int i = 0; i < n; ++i) {
        // Adding n before the modulo keeps the index of the corner before the first one from going
        // negative.
        auto [px, py] = corner((i + n - 1) % n);
        auto [x, y] = corner(i);
        auto [nx, ny] = corner((i + 1) % n);
        // Notches are rounded half as much as tips. With roundness 0 both cut points fall on the
        // corner itself, which stays sharp.
        const double t = (i % 2 == 0) ? roundness : roundness * 0.5;
        const double ax = x + (px - x) * t, ay = y + (py - y) * t;
        const double bx = x + (nx - x) * t, by = y + (ny - y) * t;
        if (i == 0) {
            cairo_move_to(cr, ax, ay);
        } else {
            cairo_line_to(cr, ax, ay);
        }
        cairo_curve_to(cr, x, y, x, y, bx, by);
    }
    cairo_close_path(cr);
}

// The curves span 2 to 98 across and 2 to 86 down in a 100 by 90 box, so the heart comes out
// slightly smaller than the size given: a width of 100 draws 96.
void heartPath(cairo_t* cr, double cx, double cy, double width, double height) {
    // Two lobes and a soft point, built in a unit box and scaled to the size asked for.
    cairo_save(cr);
    cairo_translate(cr, cx - width / 2, cy - height / 2);
    cairo_scale(cr, width / 100.0, height / 90.0);
    cairo_new_sub_path(cr);
    cairo_move_to(cr, 50, 86);
    cairo_curve_to(cr, 30, 72, 2, 54, 2, 28);
    cairo_curve_to(cr, 2, 10, 16, 2, 28, 2);
    cairo_curve_to(cr, 39, 2, 46, 8, 50, 17);
    cairo_curve_to(cr, 54, 8, 61, 2, 72, 2);
    cairo_curve_to(cr, 84, 2, 98, 10, 98, 28);
    cairo_curve_to(cr, 98, 54, 70, 72, 50, 86);
    cairo_close_path(cr);
    cairo_restore(cr);
}

namespace {
// The soft dark outline under a fill: stroked at twice its width so the fill covers the
// inner half. The current path is kept for the fill.
void strokeOutline(cairo_t* cr, double outlineWidth) {
    // With no outline the path is left untouched, so the fill that follows still works.
    if (outlineWidth <= 0) return;
    setColor(cr, palette::outline, kOutlineAlpha);
    cairo_set_line_width(cr, outlineWidth * 2);
    cairo_stroke_preserve(cr);
}
}  // namespace

void fillOutlined(cairo_t* cr, Rgb base, double outlineWidth, double topLight) {
    double x0, y0, x1, y1;
    // The gradient runs over the bounding box of the whole path, so several sub-paths filled
    // together share one gradient. This has to be read before the fill clears the path.
    cairo_path_extents(cr, &x0, &y0, &x1, &y1);
    strokeOutline(cr, outlineWidth);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, y1);
    const Rgb top = lighter(base, topLight);
    const Rgb bottom = darker(base, 0.06);
    cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
    // The plain base colour sits just below the middle: for a shape from y 100 to 200 it falls at
    // 155.
    cairo_pattern_add_color_stop_rgb(g, 0.55, base.r, base.g, base.b);
    cairo_pattern_add_color_stop_rgb(g, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    // The context holds its own reference to the pattern, so this releases only ours.
    cairo_pattern_destroy(g);
}

// With fillAlpha below 1 the inner half of the outline stroke shows through the fill.
void fillOutlinedFlat(cairo_t* cr, Rgb fill, double outlineWidth, double fillAlpha) {
    strokeOutline(cr, outlineWidth);
    setColor(cr, fill, fillAlpha);
    cairo_fill(cr);
}

void shine(cairo_t* cr, double cx, double cy, double rx, double ry, double alpha, double rotationDeg) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, rotationDeg * kPi / 180.0);
    // Drops any path still pending, which the restore does not bring back, so the shape under the
    // highlight must be painted first.
    cairo_new_path(cr);
    ellipsePath(cr, 0, 0, rx, ry);
    cairo_set_source_rgba(cr, 1, 1, 1, alpha);
    cairo_fill(cr);
    cairo_restore(cr);
}

// The round cap and join, the width and the colour stay set on the context afterwards.
void strokeLine(cairo_t* cr, Rgb c, double width, double alpha) {
    setColor(cr, c, alpha);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

namespace {

// The caller owns the returned layout and must release it with g_object_unref.
PangoLayout* makeLayout(cairo_t* cr, const std::string& text, const std::string& family, bool bold,
                        double pixelSize) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* fd = pango_font_description_new();
    pango_font_description_set_family(fd, family.c_str());
    pango_font_description_set_weight(fd, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // An absolute size is in device units, so the result does not depend on a font resolution as a
    // size in points would.
    pango_font_description_set_absolute_size(fd, pixelSize * PANGO_SCALE);
    pango_layout_set_font_description(layout, fd);
    // The layout has taken its own copy of the description.
    pango_font_description_free(fd);
    pango_layout_set_text(layout, text.c_str(), -1);
    return layout;
}

// Hinting and metrics snapping would make glyph outlines depend on the scale; keep them off.
void neutralFontOptions(cairo_t* cr) {
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, fo);
    cairo_font_options_destroy(fo);
}

}  // namespace

TextBox textPath(cairo_t* cr, const std::string& text, const std::string& family, bool bold, double pixelSize,
                 double cx, double cy) {
    neutralFontOptions(cr);
    PangoLayout* layout = makeLayout(cr, text, family, bold, pixelSize);
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout, &ink, &logical);
    const double iw = ink.width / double(PANGO_SCALE), ih = ink.height / double(PANGO_SCALE);
    const double ix = ink.x / double(PANGO_SCALE), iy = ink.y / double(PANGO_SCALE);
    // Subtracting the ink offset centres the visible glyphs, not the layout box. With ink.x 3, ink
    // width 40 and cx 100 the origin is 77, so the ink runs from 80 to 120.
    const double ox = cx - iw / 2 - ix, oy = cy - ih / 2 - iy;
    // In the returned box the baseline is a y position in the caller's coordinates, unlike the one
    // from measureText.
    const double baseline = oy + pango_layout_get_baseline(layout) / double(PANGO_SCALE);
    cairo_move_to(cr, ox, oy);
    pango_cairo_layout_path(cr, layout);
    g_object_unref(layout);
    return {cx - iw / 2, cy - ih / 2, iw, ih, baseline};
}

// Only the horizontal position depends on the ink. Strings with and without descenders therefore
// line up when given the same baselineY.
void textPathOnBaseline(cairo_t* cr, const std::string& text, const std::string& family, bool bold,
                        double pixelSize, double x, double baselineY) {
    neutralFontOptions(cr);
    PangoLayout* layout = makeLayout(cr, text, family, bold, pixelSize);
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout, &ink, &logical);
    const double inkCentre = (ink.x + ink.width / 2.0) / PANGO_SCALE;
    const double baseline = pango_layout_get_baseline(layout) / double(PANGO_SCALE);
    cairo_move_to(cr, x - inkCentre, baselineY - baseline);
    pango_cairo_layout_path(cr, layout);
    g_object_unref(layout);
}

TextBox measureText(const std::string& text, const std::string& family, bool bold, double pixelSize) {
    Canvas scratch(1, 1);
    neutralFontOptions(scratch.cr());
    PangoLayout* layout = makeLayout(scratch.cr(), text, family, bold, pixelSize);
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout, &ink, &logical);
    const double baseline = pango_layout_get_baseline(layout) / double(PANGO_SCALE);
    // Pango takes a letter the family lacks from another face: say so, rather than draw it
    // in a face nobody chose (or as a box).
    bool ownFace = pango_layout_get_unknown_glyphs_count(layout) == 0;
    PangoLayoutIter* it = pango_layout_get_iter(layout);
    do {
        PangoLayoutRun* run = pango_layout_iter_get_run_readonly(it);
        if (!run) continue;
        PangoFontDescription* used = pango_font_describe(run->item->analysis.font);
        const char* got = pango_font_description_get_family(used);
        if (!got || family != got) ownFace = false;
        pango_font_description_free(used);
    } while (pango_layout_iter_next_run(it));
    pango_layout_iter_free(it);
    g_object_unref(layout);
    return {ink.x / double(PANGO_SCALE), ink.y / double(PANGO_SCALE), ink.width / double(PANGO_SCALE),
            ink.height / double(PANGO_SCALE), baseline, ownFace};
}

}  // namespace assetgen
