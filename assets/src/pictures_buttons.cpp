// Menu mode buttons and labels, round buttons, and the level chooser's pieces.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "emoji.h"
#include "l10n.h"
#include "pictures.h"

namespace assetgen {

namespace {

// Paints the menu's mode buttons and their text labels, the arrow and round buttons, and the small
// pieces of the level chooser. Each draw function makes a Canvas of fixed size, paints through its
// cairo context from back to front, and returns what finish() gives. No state is kept between
// calls, so the order in which pictures are drawn does not matter. modeColor links a mode to one
// colour, which reaches the panel, the badge picture and the operation signs. Lines with a dark
// border are stroked twice along the same path, first wide and dark, then narrower and bright.
constexpr double kPi = std::numbers::pi;

const char* modeName(Mode mode) {
    switch (mode) {
        case Mode::Counting:
            return N_("Counting");
        case Mode::MissingNumber:
            return N_("Missing Number");
        case Mode::Addition:
            return N_("Addition");
        case Mode::Subtraction:
            return N_("Subtraction");
        case Mode::Multiplication:
            return N_("Multiplication");
        case Mode::Division:
            return N_("Division");
    }
    return "";
}

// Button layout: the badge with the operation's picture sits on the left, the label (its own
// picture, drawn over the button by the game) is shifted right to leave room for it.
constexpr int kButtonW = 671, kButtonH = 295;
// The badge is centred on the raised panel: that runs from y = 9 over a height of 261, so its
// middle is 139.5.
constexpr double kBadgeX = 94, kBadgeY = 140, kBadgeR = 66;
constexpr int kLabelW = 580, kLabelH = 135;
constexpr double kLabelShift = 64;
// Upper limit for the type size, so that short names do not grow to fill the whole label.
constexpr double kLabelMaxSize = 74;

// Fills a badge of radius r around (cx, cy). Sizes are fractions of r, so the picture scales with
// the badge, but outline widths are fixed pixels. It takes the plain mode colour, so the picture
// looks the same on a pressed button.
void paintBadgePicture(cairo_t* cr, Mode mode, double cx, double cy, double r) {
    const Rgb colour = modeColor(mode);
    switch (mode) {
        case Mode::Counting: {
            // Three chicks to count, like the animals of the counting game.
            const std::string chick = "\U0001F424";
            // One chick above and two below form a triangle. With r = 66 the centres lie 23.8
            // above the middle and 21.1 below it, the lower two 27.7 to either side.
            paintEmoji(cr, chick, cx, cy - r * 0.36, r * 0.8, 1.5);
            paintEmoji(cr, chick, cx - r * 0.42, cy + r * 0.32, r * 0.8, 1.5);
            paintEmoji(cr, chick, cx + r * 0.42, cy + r * 0.32, r * 0.8, 1.5);
            break;
        }
        case Mode::MissingNumber: {
            // An empty slot with a question mark, as on the exercise cards.
            const double w = r * 1.0, h = r * 1.25;
            cairo_new_path(cr);
            roundedRectPath(cr, cx - w / 2, cy - h / 2, w, h, w * 0.22);
            setColor(cr, lighter(colour, 0.8));
            // Preserving the path lets the dashed border below follow the same rectangle without
            // building it again.
            cairo_fill_preserve(cr);
            const double dash[] = {h * 0.13, h * 0.09};
            cairo_set_dash(cr, dash, 2, 0);
            strokeLine(cr, darker(colour, 0.1), 5);
            // The dash pattern stays set on the context, so it is cleared here; otherwise the
            // question mark's outline would be dashed too.
            cairo_set_dash(cr, nullptr, 0, 0);
            cairo_new_path(cr);
            textPath(cr, "?", "Andika", true, h * 1.05, cx, cy);
            fillOutlined(cr, colour, 4, 0.3);
            break;
        }
        case Mode::Addition:
            paintSign(cr, Sign::Plus, cx, cy, r * 1.25, 4);
            break;
        case Mode::Subtraction:
            paintSign(cr, Sign::Minus, cx, cy, r * 1.25, 4);
            break;
        case Mode::Multiplication:
            paintSign(cr, Sign::Times, cx, cy, r * 1.25, 4);
            break;
        case Mode::Division:
            paintSign(cr, Sign::Divide, cx, cy, r * 1.25, 4);
            break;
    }
}

// A filled disc button with a white arrow; used by "back" and "next".
void paintArrowDisc(cairo_t* cr, double cx, double cy, double r, Rgb colour, bool pointRight,
                    double outline) {
    cairo_new_path(cr);
    circlePath(cr, cx, cy, r);
    fillOutlined(cr, colour, outline, 0.3);
    shine(cr, cx - r * 0.38, cy - r * 0.5, r * 0.34, r * 0.17, 0.35, -30);
    // Only x offsets are multiplied by dir, so the left arrow is an exact mirror image of the
    // right one.
    const double dir = pointRight ? 1 : -1;
    const double s = r * 0.55;
    auto arrowPath = [&] {
        cairo_new_path(cr);
        // Shaft and head are two subpaths of one stroke, so their overlap is painted once. The
        // shaft stops at 0.75 s, just short of the tip at 0.8 s, which keeps its end hidden inside
        // the head.
        cairo_move_to(cr, cx - dir * s * 0.85, cy);
        cairo_line_to(cr, cx + dir * s * 0.75, cy);
        cairo_move_to(cr, cx + dir * s * 0.05, cy - s * 0.72);
        cairo_line_to(cr, cx + dir * s * 0.8, cy);
        cairo_line_to(cr, cx + dir * s * 0.05, cy + s * 0.72);
    };
    arrowPath();
    // The extra outline * 2 leaves a rim of one outline width on each side of the white arrow. For
    // the unpressed "next" button that is 7 pixels around a stroke of about 26.
    strokeLine(cr, palette::outline, s * 0.42 + outline * 2, 0.9);
    arrowPath();
    strokeLine(cr, palette::white, s * 0.42);
}

}  // namespace

// The one place where a mode gets its colour: the menu panel, the badge and the signs on the cards
// follow a change made here. The return after the switch serves only values outside the enum.
Rgb modeColor(Mode mode) {
    switch (mode) {
        case Mode::Counting:
            return palette::orange;
        case Mode::MissingNumber:
            return palette::purple;
        case Mode::Addition:
            return palette::green;
        case Mode::Subtraction:
            return palette::sky;
        case Mode::Multiplication:
            return palette::pink;
        case Mode::Division:
            return palette::teal;
    }
    return palette::orange;
}

Surface drawModeButton(Mode mode, bool pressed) {
    Canvas c(kButtonW, kButtonH);
    cairo_t* cr = c.cr();
    const Rgb base = pressed ? darker(modeColor(mode), 0.2) : modeColor(mode);
    // Pressed, the panel sinks onto its lip.
    const double lip = pressed ? 5 : 16;
    // Lip and sink add up to 16 in both states. Raised, they are 16 and 0; pressed, 5 and 11, so
    // the panel's top moves from y = 9 to y = 20.
    const double sink = 16 - lip;
    const double x = 9, y = 9 + sink, w = kButtonW - 18, h = kButtonH - 18 - 16;
    const double radius = 64;

    cairo_new_path(cr);
    // The lower slab sits at y + lip = 25 whether pressed or not, and ends at 286. The button's
    // foot therefore stays put while the panel moves.
    roundedRectPath(cr, x, y + lip, w, h, radius);
    fillOutlinedFlat(cr, darker(base, 0.28), 8);
    cairo_new_path(cr);
    roundedRectPath(cr, x, y, w, h, radius);
    fillOutlined(cr, base, 8, 0.35);
    // A soft band of light across the top of the panel.
    cairo_new_path(cr);
    roundedRectPath(cr, x + 34, y + 14, w - 68, 34, 17);
    cairo_set_source_rgba(cr, 1, 1, 1, pressed ? 0.18 : 0.3);
    cairo_fill(cr);

    // The badge takes the same offset as the panel, or it would seem to float when the button is
    // pressed.
    const double bx = kBadgeX, by = kBadgeY + sink;
    cairo_new_path(cr);
    circlePath(cr, bx, by, kBadgeR);
    fillOutlinedFlat(cr, pressed ? hex(0xe6e0ea) : palette::white, 6);
    paintBadgePicture(cr, mode, bx, by, kBadgeR);
    return c.finish();
}

Surface drawModeLabel(Mode mode, const std::string& lang) {
    Canvas c(kLabelW, kLabelH);
    cairo_t* cr = c.cr();
    const std::string text = translate(lang, modeName(mode));
    const std::string family = translate(lang, "Andika");
    const double room = kLabelW - 2 * kLabelShift - 36;
    // A long word is made smaller to fit, never cut: across, and (for tall scripts) upwards
    // with room left for the outline.
    const TextBox at100 = measureText(text, family, true, 100);
    if (!at100.ownFace) throw std::runtime_error("\"" + text + "\" has letters that " + family + " lacks");
    const double size = std::min({kLabelMaxSize, 100.0 * room / at100.width, 100.0 * (kLabelH - 24) / at100.height});
    cairo_new_path(cr);
    textPath(cr, text, family, true, size, kLabelW / 2.0 + kLabelShift, kLabelH / 2.0);
    fillOutlinedFlat(cr, palette::white, 7);
    return c.finish();
}

// Pressed, a round button is a little smaller and darker; its arrow stays white.
Surface drawBackButton(bool pressed) {
    // The canvas is the same size in both states, so the disc shrinks about its centre and the
    // button does not shift when the pictures are swapped.
    const int s = 96;
    Canvas c(s, s);
    paintArrowDisc(c.cr(), s / 2.0, s / 2.0, pressed ? 39 : 42,
                   pressed ? darker(palette::orange, 0.2) : palette::orange, false, 3.5);
    return c.finish();
}

Surface drawNextButton(bool pressed) {
    // Radius 112 plus an outline of 7 makes 119, which stays within the 125 pixels from centre to
    // edge.
    const int s = 250;
    Canvas c(s, s);
    paintArrowDisc(c.cr(), s / 2.0, s / 2.0, pressed ? 104 : 112,
                   pressed ? darker(palette::green, 0.2) : palette::green, true, 7);
    return c.finish();
}

Surface drawRoundButton(Tint tint) {
    const int s = 250;
    Canvas c(s, s);
    cairo_t* cr = c.cr();
    const double cx = 125, cy = 125, r = 108;
    const Rgb colour = tint == Tint::Yellow  ? palette::yellow
                       : tint == Tint::Green ? palette::green
                                             : palette::red;
    cairo_new_path(cr);
    circlePath(cr, cx, cy, r);
    fillOutlined(cr, colour, 7, 0.4);
    // A pale field inside a bold ring: the number drawn over the button stays easy to read
    // whatever its own colour, while the ring still says yellow, green or red.
    cairo_new_path(cr);
    // This disc is slightly larger than the pale field and 3 pixels lower, so about 5 pixels of it
    // show as a shadow at the bottom and none at the top.
    circlePath(cr, cx, cy + 3, r * 0.74);
    setColor(cr, darker(colour, 0.25), 0.5);
    cairo_fill(cr);
    cairo_new_path(cr);
    circlePath(cr, cx, cy, r * 0.72);
    fillOutlined(cr, lighter(colour, 0.62), 0, 0.5);
    shine(cr, cx - 46, cy - 78, 26, 10, 0.5, -30);

    if (tint != Tint::Yellow) {
        // A badge on the rim tells right from wrong by shape as well as by colour.
        const double bx = cx + r * 0.72, by = cy - r * 0.72, br = 40;
        cairo_new_path(cr);
        circlePath(cr, bx, by, br);
        fillOutlinedFlat(cr, palette::white, 5);
        cairo_new_path(cr);
        if (tint == Tint::Green) {
            cairo_move_to(cr, bx - 19, by + 1);
            cairo_line_to(cr, bx - 5, by + 16);
            cairo_line_to(cr, bx + 20, by - 14);
        } else {
            cairo_move_to(cr, bx - 15, by - 15);
            cairo_line_to(cr, bx + 15, by + 15);
            cairo_move_to(cr, bx + 15, by - 15);
            cairo_line_to(cr, bx - 15, by + 15);
        }
        strokeLine(cr, darker(colour, 0.12), 11);
    }
    return c.finish();
}

Surface drawLevelTile() {
    Canvas c(125, 100);
    cairo_t* cr = c.cr();
    const double x = 6, y = 6, w = 113, h = 86;
    // A light wood: the level numbers' dark ring and the empty stars stand out on it.
    const Rgb wood = lighter(palette::wood, 0.35);
    cairo_new_path(cr);
    roundedRectPath(cr, x, y + 5, w, h, 20);
    fillOutlinedFlat(cr, darker(palette::wood, 0.35), 4);
    cairo_new_path(cr);
    roundedRectPath(cr, x, y, w, h, 20);
    fillOutlined(cr, wood, 4, 0.25);
    // Wood grain: a few gentle wavy lines, clipped to the tile.
    cairo_save(cr);
    cairo_new_path(cr);
    roundedRectPath(cr, x, y, w, h, 20);
    cairo_clip(cr);
    for (int i = 0; i < 5; ++i) {
        const double gy = y + 14 + i * 16 + (i % 2) * 3;
        cairo_new_path(cr);
        cairo_move_to(cr, x - 4, gy);
        cairo_curve_to(cr, x + 30, gy - 6, x + 60, gy + 7, x + w + 4, gy - 2 + (i % 3) * 2);
        strokeLine(cr, darker(wood, 0.3), 2.2, 0.25);
    }
    cairo_restore(cr);
    cairo_new_path(cr);
    roundedRectPath(cr, x + 8, y + 8, w - 16, h - 16, 14);
    setColor(cr, lighter(wood, 0.45), 0.6);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    return c.finish();
}

Surface drawLock() {
    Canvas c(60, 70);
    cairo_t* cr = c.cr();
    // Shackle first, so the body covers its feet.
    cairo_new_path(cr);
    cairo_move_to(cr, 17, 36);
    cairo_line_to(cr, 17, 24);
    // With y pointing down, the arc from pi to 2 pi passes over the top, from (17, 24) to (43,
    // 24). The legs end at y = 36, 4 pixels below the top of the body.
    cairo_arc(cr, 30, 24, 13, kPi, 2 * kPi);
    cairo_line_to(cr, 43, 36);
    strokeLine(cr, palette::outline, 13, 0.92);
    cairo_move_to(cr, 17, 36);
    cairo_line_to(cr, 17, 24);
    cairo_arc(cr, 30, 24, 13, kPi, 2 * kPi);
    cairo_line_to(cr, 43, 36);
    strokeLine(cr, hex(0xb9c2cf), 7);
    cairo_new_path(cr);
    roundedRectPath(cr, 7, 32, 46, 33, 9);
    fillOutlined(cr, hex(0xf7b733), 3, 0.35);
    cairo_new_path(cr);
    circlePath(cr, 30, 45, 5);
    cairo_move_to(cr, 27, 47);
    cairo_line_to(cr, 26, 56);
    cairo_line_to(cr, 34, 56);
    cairo_line_to(cr, 33, 47);
    cairo_close_path(cr);
    setColor(cr, palette::outline, 0.9);
    cairo_fill(cr);
    return c.finish();
}

Surface drawStar() {
    Canvas c(30, 30);
    cairo_t* cr = c.cr();
    cairo_new_path(cr);
    // A five-pointed star reaches 13 above its centre but only about 10.5 below, so the centre
    // sits one pixel low to even out the margins.
    starPath(cr, 15, 16, 13, 6.4, 5, 0, 0.18);
    fillOutlined(cr, palette::yellow, 1.6, 0.4);
    return c.finish();
}

// A star not yet earned: the same star, hollow, so that a child sees that three are there to win.
Surface drawEmptyStar() {
    Canvas c(30, 30);
    cairo_t* cr = c.cr();
    cairo_new_path(cr);
    starPath(cr, 15, 16, 13, 6.4, 5, 0, 0.18);
    setColor(cr, palette::outline, 0.3);
    cairo_fill_preserve(cr);
    strokeLine(cr, palette::outline, 2.6);
    return c.finish();
}

Surface drawPageArrow(bool next) {
    Canvas c(50, 80);
    cairo_t* cr = c.cr();
    const double dir = next ? 1 : -1;
    auto chevron = [&] {
        cairo_new_path(cr);
        cairo_move_to(cr, 25 - dir * 10, 12);
        cairo_line_to(cr, 25 + dir * 11, 40);
        cairo_line_to(cr, 25 - dir * 10, 68);
    };
    chevron();
    // Width 20 under width 13 leaves a dark rim of 3.5 pixels on each side. The ends reach y = 2
    // and 78 on the 80 pixel canvas.
    strokeLine(cr, palette::outline, 20, 0.85);
    chevron();
    strokeLine(cr, palette::white, 13);
    return c.finish();
}

}  // namespace assetgen
