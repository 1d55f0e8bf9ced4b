/*
 * Pairs a cairo surface with a context for drawing on it, and lets finish() pass the surface to
 * the caller while the canvas stays destructible.
 */
#include "canvas.h"

#include <stdexcept>

namespace assetgen {

Canvas::Canvas(int width, int height)
    : width_(width),
      height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)) {
    // Cairo reports failure through the surface's status, not a null pointer. Throwing here leaks
    // nothing: no context exists yet and surface_ frees itself.
    if (cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error("cannot create a cairo surface");
    }
    cr_ = cairo_create(surface_.get());
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
}

Canvas::~Canvas() {
    cairo_destroy(cr_);
}

// Pending drawing is flushed before the surface leaves. Afterwards cr() draws on a 1 by 1 surface,
// though width() and height() still give the original size.
Surface Canvas::finish() {
    cairo_surface_flush(surface_.get());
    cairo_destroy(cr_);
    Surface out = std::move(surface_);
    // Leave a valid (tiny) target so the destructor stays simple.
    surface_.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
    cr_ = cairo_create(surface_.get());
    return out;
}

int surfaceWidth(cairo_surface_t* s) {
    return cairo_image_surface_get_width(s);
}
int surfaceHeight(cairo_surface_t* s) {
    return cairo_image_surface_get_height(s);
}

}  // namespace assetgen
