// The meadow background, the sun, the title and the music switch.
#include <cairo-svg.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "pictures.h"

namespace assetgen {

namespace {

constexpr double kPi = std::numbers::pi;

// A cloud is a row of overlapping puffs on a flat base.
void paintCloud(cairo_t* cr, double cx, double cy, double scale) {
    struct Puff {
        double dx, dy, r;
    };
    const Puff puffs[] = {{-70, 8, 34}, {-30, -14, 46}, {20, -24, 54}, {66, -4, 40}, {96, 12, 28}};
    auto outlinePath = [&](double grow) {
        cairo_new_path(cr);
        for (const Puff& p : puffs)
            circlePath(cr, cx + p.dx * scale, cy + p.dy * scale, (p.r + grow) * scale);
        roundedRectPath(cr, cx - 100 * scale, cy + 2 * scale, 224 * scale, 38 * scale, 19 * scale);
    };
    // A faint blue under-shade gives the cloud body without an outline, so the sky stays calm.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_save(cr);
    cairo_translate(cr, 0, 6 * scale);
    outlinePath(0);
    cairo_set_source_rgba(cr, 0.55, 0.72, 0.9, 0.35);
    cairo_fill(cr);
    cairo_restore(cr);
    outlinePath(0);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.96);
    cairo_fill(cr);
}

// One rolling hill line: a smooth curve through the given heights, closed along the bottom.
void hillPath(cairo_t* cr, double width, double height, const std::vector<double>& ys) {
    const size_t n = ys.size();
    const double step = width / (n - 1);
    cairo_new_path(cr);
    cairo_move_to(cr, 0, ys[0]);
    for (size_t i = 1; i < n; ++i) {
        const double x0 = (i - 1) * step, x1 = i * step;
        cairo_curve_to(cr, x0 + step / 2, ys[i - 1], x1 - step / 2, ys[i], x1, ys[i]);
    }
    cairo_line_to(cr, width, height);
    cairo_line_to(cr, 0, height);
    cairo_close_path(cr);
}

void fillHill(cairo_t* cr, double top, double bottom, Rgb a, Rgb b) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, top, 0, bottom);
    cairo_pattern_add_color_stop_rgb(g, 0, a.r, a.g, a.b);
    cairo_pattern_add_color_stop_rgb(g, 1, b.r, b.g, b.b);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

void paintFlower(cairo_t* cr, double cx, double cy, double r, Rgb petal) {
    for (int i = 0; i < 5; ++i) {
        const double a = i * 2 * kPi / 5;
        cairo_new_path(cr);
        circlePath(cr, cx + std::cos(a) * r, cy + std::sin(a) * r, r * 0.8);
        setColor(cr, petal);
        cairo_fill(cr);
    }
    cairo_new_path(cr);
    circlePath(cr, cx, cy, r * 0.7);
    setColor(cr, palette::yellow);
    cairo_fill(cr);
}

}  // namespace

Surface drawBackground() {
    const int w = 1600, h = 900;
    Canvas c(w, h);
    cairo_t* cr = c.cr();

    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h * 0.75);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.40, 0.74, 0.96);
    cairo_pattern_add_color_stop_rgb(sky, 0.7, 0.66, 0.86, 0.99);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.84, 0.94, 1.0);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);

    // Clouds keep to the sides and the top so that the middle stays free for the game.
    paintCloud(cr, 210, 150, 1.0);
    // Clear of the top-right corner, where the white level label sits.
    paintCloud(cr, 1320, 215, 0.85);
    // Off the top middle too: titles are white.
    paintCloud(cr, 880, 265, 0.6);
    paintCloud(cr, 1120, 330, 0.55);
    paintCloud(cr, 420, 390, 0.5);

    hillPath(cr, w, h, {560, 500, 540, 610, 560, 500, 530, 590, 540});
    fillHill(cr, 480, 700, hex(0xb5e48c), hex(0x99d98c));
    hillPath(cr, w, h, {690, 630, 650, 700, 660, 610, 640, 700, 650});
    fillHill(cr, 600, 800, hex(0x8fd16a), hex(0x6dbf4f));
    hillPath(cr, w, h, {760, 720, 770, 800, 780, 750, 730, 760, 740});
    fillHill(cr, 710, 900, hex(0x6cc24a), hex(0x4fa83b));

    // A sprinkle of small flowers on the nearest hill, on a fixed pattern.
    const Rgb petals[] = {palette::white, hex(0xffc2e2), hex(0xfff1a8), hex(0xd9c2ff)};
    for (int i = 0; i < 26; ++i) {
        const double x = 30 + i * 61 + (i % 3) * 14;
        const double y = 835 + ((i * 37) % 50);
        paintFlower(cr, x, y, 5 + (i % 3), petals[i % 4]);
    }
    return c.finish();
}

namespace {

// The smiling sun in a 256 by 256 box; the menu's sun and the icon's share it.
void paintSun(cairo_t* cr) {
    const double cx = 128, cy = 128;
    const int rays = 12;
    for (int i = 0; i < rays; ++i) {
        const double a = i * 2 * kPi / rays;
        const double spread = 0.17;
        cairo_new_path(cr);
        cairo_move_to(cr, cx + std::cos(a - spread) * 84, cy + std::sin(a - spread) * 84);
        cairo_line_to(cr, cx + std::cos(a) * 116, cy + std::sin(a) * 116);
        cairo_line_to(cr, cx + std::cos(a + spread) * 84, cy + std::sin(a + spread) * 84);
        cairo_close_path(cr);
        fillOutlined(cr, palette::orange, 4, 0.35);
    }
    cairo_new_path(cr);
    circlePath(cr, cx, cy, 86);
    fillOutlined(cr, palette::yellow, 5, 0.45);
    shine(cr, cx - 34, cy - 40, 26, 14, 0.45, -35);

    // Face: round eyes with a sparkle, pink cheeks, a wide smile.
    for (int side : {-1, 1}) {
        cairo_new_path(cr);
        ellipsePath(cr, cx + side * 28, cy - 12, 9, 12);
        setColor(cr, palette::outline);
        cairo_fill(cr);
        shine(cr, cx + side * 28 + 3, cy - 17, 3.5, 3.5, 0.95);
        cairo_new_path(cr);
        ellipsePath(cr, cx + side * 48, cy + 14, 13, 8);
        setColor(cr, hex(0xff8fa3), 0.7);
        cairo_fill(cr);
    }
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy + 6, 34, 0.2 * kPi, 0.8 * kPi);
    strokeLine(cr, palette::outline, 7);
}

}  // namespace

Surface drawSun() {
    Canvas c(256, 256);
    paintSun(c.cr());
    return c.finish();
}

namespace {

// The icon in a 256 box, outlined `outline` units wide.
void paintIcon(cairo_t* cr, double outline) {
    const double inset = outline / 2 + 2;
    auto tilePath = [&] {
        cairo_new_path(cr);
        roundedRectPath(cr, inset, inset, 256 - 2 * inset, 256 - 2 * inset, 52);
    };

    // The meadow under its sky, inside a rounded tile.
    cairo_save(cr);
    tilePath();
    cairo_clip(cr);
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, 180);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.40, 0.74, 0.96);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.78, 0.92, 1.0);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);
    hillPath(cr, 256, 256, {178, 160, 170, 186});
    fillHill(cr, 150, 256, hex(0x8fd16a), hex(0x6dbf4f));
    hillPath(cr, 256, 256, {214, 200, 196, 208});
    fillHill(cr, 190, 256, hex(0x6cc24a), hex(0x4fa83b));
    paintFlower(cr, 40, 232, 7, palette::white);
    paintFlower(cr, 212, 236, 7, hex(0xffc2e2));
    cairo_restore(cr);

    // The sun looks over the top-right edge of the tile.
    cairo_save(cr);
    tilePath();
    cairo_clip(cr);
    cairo_translate(cr, 150, 0);
    cairo_scale(cr, 0.5, 0.5);
    paintSun(cr);
    cairo_restore(cr);

    // A big friendly number on the meadow: what the game is about, readable at 16 px.
    cairo_new_path(cr);
    textPath(cr, "2", "Andika", true, 190, 106, 146);
    fillOutlined(cr, palette::red, outline + 2, 0.4);

    tilePath();
    setColor(cr, palette::outline, 0.92);
    cairo_set_line_width(cr, outline);
    cairo_stroke(cr);
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::vector<std::uint8_t>*>(closure)->insert(
        static_cast<std::vector<std::uint8_t>*>(closure)->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

Surface drawIcon(int size) {
    Canvas c(size, size);
    cairo_t* cr = c.cr();
    // Drawn once in a 256 box and scaled, so that every size is the same picture.
    cairo_scale(cr, size / 256.0, size / 256.0);
    // Small icons get bolder outlines: a 4 px line at 256 would vanish at 48.
    paintIcon(cr, size >= 128 ? 8 : 12);
    return c.finish();
}

std::vector<std::uint8_t> drawIconSvg() {
    std::vector<std::uint8_t> out;
    cairo_surface_t* svg = cairo_svg_surface_create_for_stream(appendBytes, &out, 256, 256);
    // Pixels as the unit: the picture says it is 256 by 256, as the icon theme expects.
    cairo_svg_surface_set_document_unit(svg, CAIRO_SVG_UNIT_PX);
    cairo_t* cr = cairo_create(svg);
    paintIcon(cr, 8);
    cairo_destroy(cr);
    cairo_surface_finish(svg);
    const cairo_status_t status = cairo_surface_status(svg);
    cairo_surface_destroy(svg);
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error(std::string("svg: ") + cairo_status_to_string(status));
    // cairo names the groups after a process-wide surface counter, which depends on how
    // many surfaces the other worker threads made first: number them in the order they
    // appear instead, so that two runs write the same file.
    const std::string text(out.begin(), out.end());
    const std::regex surfaceId(R"(\bsurface[0-9]+\b)");
    std::map<std::string, std::string> names;
    std::string fixed;
    auto last = text.cbegin();
    for (std::sregex_iterator m(text.begin(), text.end(), surfaceId), end; m != end; ++m) {
        auto [it, added] = names.try_emplace(m->str(), "surface" + std::to_string(names.size() + 1));
        fixed.append(last, text.cbegin() + m->position()).append(it->second);
        last = text.cbegin() + m->position() + m->length();
    }
    fixed.append(last, text.cend());
    return std::vector<std::uint8_t>(fixed.begin(), fixed.end());
}

Surface drawTitle() {
    const int w = 2000, h = 128;
    Canvas c(w, h);
    cairo_t* cr = c.cr();
    const std::string title = "Math Meadow";
    const Rgb colours[] = {palette::red, palette::orange, palette::yellow, palette::green,
                           palette::sky, palette::purple, palette::pink,   palette::teal};
    const double size = 128, stretch = 1.3, spacing = 14;

    // Lay the letters out one by one so that each can bounce and take its own colour.
    std::vector<double> advances;
    double total = 0;
    for (char ch : title) {
        const double a =
            ch == ' ' ? size * 0.35 : measureText(std::string(1, ch), "Andika", true, size).width;
        advances.push_back(a * stretch);
        total += a * stretch + spacing;
    }
    total -= spacing;
    // The title has no descenders: centre the span from the tallest ascender to the baseline.
    const TextBox tall = measureText("Mhd", "Andika", true, size);
    const double baselineY = h / 2.0 + (tall.baseline - tall.y) / 2;
    double x = (w - total) / 2;
    int colourIndex = 0;
    for (size_t i = 0; i < title.size(); ++i) {
        if (title[i] != ' ') {
            cairo_save(cr);
            cairo_translate(cr, x + advances[i] / 2, baselineY + ((i % 2 == 0) ? -4 : 4));
            cairo_rotate(cr, (static_cast<int>(i % 3) - 1) * 3.0 * kPi / 180.0);
            cairo_scale(cr, stretch, 1.0);
            cairo_new_path(cr);
            textPathOnBaseline(cr, std::string(1, title[i]), "Andika", true, size, 0, 0);
            fillOutlined(cr, colours[colourIndex % 8], 6, 0.35);
            cairo_restore(cr);
            ++colourIndex;
        }
        x += advances[i] + spacing;
    }
    return c.finish();
}

Surface drawMusicSwitch(bool on) {
    const int w = 188, h = 196;
    Canvas c(w, h);
    cairo_t* cr = c.cr();
    const double cx = w / 2.0, cy = h / 2.0, r = 86;
    cairo_new_path(cr);
    circlePath(cr, cx, cy, r);
    fillOutlined(cr, on ? palette::purple : mix(palette::purple, hex(0xb8b0c8), 0.6), 5, 0.3);
    shine(cr, cx - 36, cy - 46, 28, 14, 0.35, -30);

    // Two beamed eighth notes.
    cairo_save(cr);
    cairo_translate(cr, cx - 4, cy + 4);
    auto notePath = [&] {
        cairo_new_path(cr);
        ellipsePath(cr, -30, 34, 19, 14);
        ellipsePath(cr, 36, 22, 19, 14);
        roundedRectPath(cr, -19, -48, 11, 84, 4);
        roundedRectPath(cr, 47, -60, 11, 84, 4);
        cairo_move_to(cr, -19, -48);
        cairo_line_to(cr, 58, -64);
        cairo_line_to(cr, 58, -40);
        cairo_line_to(cr, -19, -24);
        cairo_close_path(cr);
    };
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    notePath();
    setColor(cr, palette::outline, 0.9);
    cairo_set_line_width(cr, 8);
    cairo_stroke(cr);
    notePath();
    setColor(cr, palette::white, on ? 1.0 : 0.8);
    cairo_fill(cr);
    cairo_restore(cr);

    if (!on) {
        // A bold bar across the note says "off" without relying on colour.
        cairo_new_path(cr);
        cairo_move_to(cr, cx - 58, cy - 58);
        cairo_line_to(cr, cx + 58, cy + 58);
        strokeLine(cr, palette::outline, 30, 0.92);
        cairo_move_to(cr, cx - 58, cy - 58);
        cairo_line_to(cr, cx + 58, cy + 58);
        strokeLine(cr, palette::red, 20);
    }
    return c.finish();
}

}  // namespace assetgen
