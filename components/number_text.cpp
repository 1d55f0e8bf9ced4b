#include "components/number_text.h"

#include <algorithm>
#include <cmath>

namespace mm {

namespace {
double linear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double luminance(const engine::Color& c) {
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}
engine::Color hsv(double h, double s, double v) {
    double c = v * s, x = c * (1 - std::abs(std::fmod(h / 60, 2) - 1)), m = v - c;
    double r = 0, g = 0, b = 0;
    if (h < 60)
        r = c, g = x;
    else if (h < 120)
        r = x, g = c;
    else if (h < 180)
        g = c, b = x;
    else if (h < 240)
        g = x, b = c;
    else if (h < 300)
        r = x, b = c;
    else
        r = c, b = x;
    return {r + m, g + m, b + m, 1};
}
// Light enough that the ring (luminance about 0.005) stands well over 4.5:1 against it.
constexpr double MIN_FILL_LUMINANCE = 0.48;

bool isNumber(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
}  // namespace

namespace numberText {

engine::Color fillFor(const std::string& text) {
    engine::Color c =
        isNumber(text) ? hsv(std::fmod(std::stod(text) * 137.508 + 12, 360.0), 0.6, 1.0) : hsv(42, 0.62, 1.0);
    // Towards white until light enough: a blue keeps its hue, only paler.
    for (int i = 0; i < 20 && luminance(c) < MIN_FILL_LUMINANCE; ++i) {
        c.r += (1 - c.r) * 0.1;
        c.g += (1 - c.g) * 0.1;
        c.b += (1 - c.b) * 0.1;
    }
    return c;
}

engine::Color ringColor() {
    return {0x14 / 255.0, 0x0c / 255.0, 0x1e / 255.0, 1};  // as the number pictures' ring
}

}  // namespace numberText

std::shared_ptr<engine::Text> newNumberText(engine::Group* parent, const std::string& text, double x,
                                            double y, double size) {
    auto t = engine::newText(parent, text, x, y, engine::FontKind::Bold, size);
    t->fill = numberText::fillFor(text);
    t->setOutline(numberText::ringColor(), size * numberText::RING_SHARE);
    return t;
}

}  // namespace mm
