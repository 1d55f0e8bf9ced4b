// The picture record of the grid layouts: which picture, the size it is made at, and the
// scale applied after making it.
#pragma once
#include <string>

namespace mm {

struct ImageParam {
    std::string filename;
    double width = 0;  // callers pass the picture's natural size (getWidthHeight)
    double height = 0;
    double xScale = 1;
    double yScale = 1;

    ImageParam() = default;
    ImageParam(std::string file, double w, double h, double xs = 1, double ys = 1)
        : filename(std::move(file)), width(w), height(h), xScale(xs), yScale(ys) {}
};

}  // namespace mm
