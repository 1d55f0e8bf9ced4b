// Cartoon number pictures, operation signs and the answer slot's question mark.
#include <cmath>
#include <numbers>
#include <string>

#include "pictures.h"

namespace assetgen {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kDigitW = 130, kDigitH = 200;
constexpr double kDigitSize = 200;  // Andika Bold at this size gives digits about 150 px tall

double luminance(Rgb c) {
    auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

// Light enough to stand 4.5:1 against the dark outline around it (a deep blue or red digit
// inside it reads as one dark blot from across the room).
constexpr double kMinFillLuminance = 0.48;

Rgb hueColour(double hue) {
    // Between gold and green, bright hues turn olive; move them out of that band.
    if (hue > 52 && hue < 88) hue = hue < 70 ? 46 : 96;
    if (hue >= 30 && hue <= 56) return hsv(hue, 0.85, 1.0);  // golden yellows stay full
    if (hue > 88 && hue < 175) return hsv(hue, 0.78, 0.84);  // greens a touch deeper
    return hsv(hue, 0.76, 0.96);
}

// Paler, same hue, until light enough.
Rgb lightEnough(Rgb c) {
    for (int i = 0; i < 20 && luminance(c) < kMinFillLuminance; ++i) c = lighter(c, 0.1);
    return c;
}

// Colour family of a number: the golden angle spreads neighbours far apart on the wheel, so
// that 7 and 8 never look alike. Each digit leans a little further round the wheel.
Rgb numberColour(int n, int digitIndex) {
    return lightEnough(hueColour(std::fmod(n * 137.508 + 12 + digitIndex * 16, 360.0)));
}

// The ring around what a child reads on a card: darker and fully opaque, so that it stands
// out from the palest sky and the deepest green of the hills alike. The game writes larger
// numbers in the same ring (components/number_text.cpp).
constexpr Rgb kNumberRing = hex(0x140c1e);

// Strokes the current path as a ring `width` wide outside it, keeping the path.
void ring(cairo_t* cr, double width) {
    setColor(cr, kNumberRing, 1.0);
    cairo_set_line_width(cr, width * 2);
    cairo_stroke_preserve(cr);
}

// A glyph path filled with a darker rim along its bottom and a light top, inside a dark outline.
void paintCartoonGlyph(cairo_t* cr, const std::string& glyph, Rgb base, double x, double baseline) {
    auto path = [&](double dy) {
        cairo_new_path(cr);
        textPathOnBaseline(cr, glyph, "Andika", true, kDigitSize, x, baseline + dy);
    };
    path(0);
    ring(cr, 7);
    fillOutlinedFlat(cr, darker(base, 0.22), 0);
    cairo_save(cr);
    path(0);
    cairo_clip(cr);
    path(-7);
    fillOutlined(cr, base, 0, 0.4);
    cairo_restore(cr);
}

void barPath(cairo_t* cr, double cx, double cy, double length, double thickness, double angleDeg) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, angleDeg * kPi / 180.0);
    roundedRectPath(cr, -length / 2, -thickness / 2, length, thickness, thickness / 2);
    cairo_restore(cr);
}

Rgb signColour(Sign sign) {
    switch (sign) {
        case Sign::Plus:
            return modeColor(Mode::Addition);
        case Sign::Minus:
            return modeColor(Mode::Subtraction);
        case Sign::Times:
            return modeColor(Mode::Multiplication);
        case Sign::Divide:
            return modeColor(Mode::Division);
        case Sign::Equal:
            return palette::orange;
    }
    return palette::orange;
}

}  // namespace

void paintSign(cairo_t* cr, Sign sign, double cx, double cy, double size, double outline, bool onCard) {
    const double t = size * 0.24, l = size * 0.86;
    cairo_new_path(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    switch (sign) {
        case Sign::Plus:
            barPath(cr, cx, cy, l, t, 0);
            barPath(cr, cx, cy, l, t, 90);
            break;
        case Sign::Minus:
            barPath(cr, cx, cy, l, t, 0);
            break;
        case Sign::Times:
            barPath(cr, cx, cy, l * 0.92, t, 45);
            barPath(cr, cx, cy, l * 0.92, t, -45);
            break;
        case Sign::Divide:
            barPath(cr, cx, cy, l, t, 0);
            circlePath(cr, cx, cy - size * 0.3, t * 0.62);
            circlePath(cr, cx, cy + size * 0.3, t * 0.62);
            break;
        case Sign::Equal:
            barPath(cr, cx, cy - size * 0.17, l, t * 0.9, 0);
            barPath(cr, cx, cy + size * 0.17, l, t * 0.9, 0);
            break;
    }
    // On a card the sign is read like a number: its fill as light as theirs, in their ring.
    if (onCard) {
        ring(cr, outline);
        fillOutlined(cr, lightEnough(signColour(sign)), 0, 0.4);
    } else {
        fillOutlined(cr, signColour(sign), outline, 0.4);
    }
}

Surface drawNumber(int n) {
    const std::string digits = std::to_string(n);
    const int w = kDigitW * static_cast<int>(digits.size());
    Canvas c(w, kDigitH);
    cairo_t* cr = c.cr();
    const TextBox box = measureText("0123456789", "Andika", true, kDigitSize);
    const double baseline = kDigitH / 2.0 + (box.baseline - box.y) / 2 + 2;
    for (size_t i = 0; i < digits.size(); ++i) {
        const double x = kDigitW * (i + 0.5);
        paintCartoonGlyph(cr, std::string(1, digits[i]), numberColour(n, static_cast<int>(i)), x, baseline);
    }
    return c.finish();
}

Surface drawSign(Sign sign) {
    Canvas c(200, 200);
    // The cards show the equals sign at 0.65 but the operator at 0.5; drawing it smaller
    // makes the two look the same size on the card.
    const double size = sign == Sign::Equal ? 170 * 0.5 / 0.65 : 170;
    paintSign(c.cr(), sign, 100, 100, size, sign == Sign::Equal ? 7 * 0.5 / 0.65 : 7, true);
    return c.finish();
}

Surface drawQuestionMark() {
    const int w = 160, h = 200;
    Canvas c(w, h);
    cairo_t* cr = c.cr();
    // An empty, dashed slot says "something goes here"; the question mark says what.
    cairo_new_path(cr);
    roundedRectPath(cr, 8, 8, w - 16, h - 16, 30);
    setColor(cr, palette::white, 0.7);
    cairo_fill_preserve(cr);
    const double dash[] = {22, 14};
    cairo_set_dash(cr, dash, 2, 0);
    strokeLine(cr, palette::outline, 7, 0.75);
    cairo_set_dash(cr, nullptr, 0, 0);
    const double size = 196;
    const TextBox box = measureText("?", "Andika", true, size);
    cairo_new_path(cr);
    textPathOnBaseline(cr, "?", "Andika", true, size, w / 2.0, h / 2.0 + (box.baseline - box.y) / 2);
    ring(cr, 6);
    fillOutlined(cr, palette::orange, 0, 0.35);
    return c.finish();
}

}  // namespace assetgen
