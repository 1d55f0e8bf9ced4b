// The picture a phone held upright shows until it is turned on its side: the tablet as it is
// now, faint, a curved arrow, and the tablet turned, with the meadow's colours on its screen.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "draw.h"
#include "pictures.h"

namespace assetgen {

namespace {

// A device of w by h centred on (cx, cy), with a screen of sky and meadow.
void paintDevice(cairo_t* cr, double cx, double cy, double w, double h, double alpha) {
    const double x = cx - w / 2, y = cy - h / 2, bezel = std::min(w, h) * 0.09;
    cairo_push_group(cr);
    roundedRectPath(cr, x, y, w, h, bezel * 1.6);
    fillOutlinedFlat(cr, palette::outline, 10);
    cairo_save(cr);
    roundedRectPath(cr, x + bezel, y + bezel, w - 2 * bezel, h - 2 * bezel, bezel * 0.6);
    cairo_clip(cr);
    setColor(cr, palette::sky);
    cairo_paint(cr);
    cairo_rectangle(cr, x, y + h * 0.62, w, h);
    setColor(cr, palette::green);
    cairo_fill(cr);
    circlePath(cr, x + w * 0.74, y + h * 0.3, std::min(w, h) * 0.12);
    setColor(cr, palette::yellow);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
}

}  // namespace

Surface drawTurnMe() {
    const int size = 600;
    Canvas c(size, size);
    cairo_t* cr = c.cr();
    // Upright, faint: how it is held now.
    paintDevice(cr, 170, 300, 180, 300, 0.45);
    // Turned: how to hold it.
    paintDevice(cr, 400, 420, 300, 180, 1.0);
    // The arrow from the one to the other, a quarter turn clockwise.
    const double cx = 330, cy = 250, r = 150;
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, r, -2.6, -0.55);
    strokeLine(cr, palette::outline, 38);
    cairo_arc(cr, cx, cy, r, -2.6, -0.55);
    strokeLine(cr, palette::orange, 24);
    const double a = -0.55, tx = cx + r * std::cos(a), ty = cy + r * std::sin(a);
    cairo_save(cr);
    cairo_translate(cr, tx, ty);
    cairo_rotate(cr, a + std::numbers::pi / 2);
    cairo_new_path(cr);
    cairo_move_to(cr, 34, 0);
    cairo_line_to(cr, -30, -24);
    cairo_line_to(cr, -30, 24);
    cairo_close_path(cr);
    fillOutlined(cr, palette::orange, 7);
    cairo_restore(cr);
    return c.finish();
}

}  // namespace assetgen
