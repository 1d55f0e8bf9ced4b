// Owning wrappers around cairo image surfaces, the unit every picture is drawn into.
#pragma once

#include <cairo.h>

#include <memory>

namespace assetgen {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// A transparent ARGB surface with a cairo context on it. finish() hands the surface over.
class Canvas {
  public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() const { return cr_; }
    int width() const { return width_; }
    int height() const { return height_; }
    Surface finish();

  private:
    int width_;
    int height_;
    Surface surface_;
    cairo_t* cr_;
};

int surfaceWidth(cairo_surface_t* s);
int surfaceHeight(cairo_surface_t* s);

}  // namespace assetgen
