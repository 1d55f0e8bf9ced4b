// 2D affine transforms and rectangles in content units.
#pragma once
#include <algorithm>
#include <cmath>

namespace engine {

struct Point {
    double x = 0, y = 0;
};

struct Bounds {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    // While this is true the four coordinates mean nothing: the first point replaces them, since
    // merging with the zero defaults would pull the origin into the box.
    bool empty = true;
    void add(Point p) {
        if (empty) {
            xMin = xMax = p.x;
            yMin = yMax = p.y;
            empty = false;
            return;
        }
        xMin = std::min(xMin, p.x);
        xMax = std::max(xMax, p.x);
        yMin = std::min(yMin, p.y);
        yMax = std::max(yMax, p.y);
    }
    // Two opposite corners are enough because both boxes are axis-aligned. An empty box is
    // skipped, or its zeros would count as a real point.
    void add(const Bounds& o) {
        if (o.empty) return;
        add(Point{o.xMin, o.yMin});
        add(Point{o.xMax, o.yMax});
    }
    bool contains(Point p) const { return !empty && p.x >= xMin && p.x <= xMax && p.y >= yMin && p.y <= yMax; }
    double width() const { return empty ? 0 : xMax - xMin; }
    double height() const { return empty ? 0 : yMax - yMin; }
};

// x' = a*x + c*y + tx ; y' = b*x + d*y + ty
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Affine translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Affine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Affine rotateDegrees(double deg) {
        if (deg == 0) return {};
        double r = deg * M_PI / 180.0, cs = std::cos(r), sn = std::sin(r);
        // A turn of 90 degrees gives a = 0, b = 1, so (1, 0) goes to (0, 1).
        return {cs, sn, -sn, cs, 0, 0};
    }
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // The order matters: translate(10, 0) * scale(2, 2) takes x = 3 to 16, while scale(2, 2) *
    // translate(10, 0) takes it to 26.
    Affine operator*(const Affine& o) const {  // this after o
        return {a * o.a + c * o.b,       b * o.a + d * o.b,       a * o.c + c * o.d,
                b * o.c + d * o.d,       a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    double det() const { return a * d - b * c; }
    bool invertible() const { return std::abs(det()) > 1e-12; }
    Affine inverse() const {
        double k = det();
        // A flattened transform has no inverse; the zeros returned send every point to the origin,
        // so ask invertible() first.
        if (std::abs(k) < 1e-12) return {0, 0, 0, 0, 0, 0};
        double ia = d / k, ib = -b / k, ic = -c / k, id = a / k;
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
};

}  // namespace engine
