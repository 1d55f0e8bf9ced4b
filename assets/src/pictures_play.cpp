// Feedback and celebration pictures: hearts, balloons, confetti, smileys, check and cross.
#include <array>
#include <cmath>
#include <numbers>

#include "pictures.h"

namespace assetgen {

namespace {

// Draws the pictures that answer or reward the player: hearts, balloons, confetti, smileys, a
// check mark and a cross. Balloons and smileys are picked from tables by an index that starts at
// 1, while confetti chooses its shape in a switch. A smiley is put together from a Face entry:
// drawSmiley paints skin and cheeks, then calls paintEye for each eye and paintMouth last. Later
// shapes cover earlier ones, so the order of the painting steps matters throughout. The tables are
// constant, and no call affects another.
constexpr double kPi = std::numbers::pi;

// The order here decides which balloon gets which colour: index 1 is red, index 8 is pink.
constexpr std::array<Rgb, 8> kBalloonColours = {palette::red,    palette::orange, palette::yellow,
                                                palette::green,  palette::teal,   palette::blue,
                                                palette::purple, palette::pink};

// Wink describes the pair of eyes, not one eye: drawSmiley turns the right one into Closed, and
// paintEye draws the left one like Dots.
enum class Eyes { Dots, Closed, Wink, Stars, Hearts, Big };
enum class Mouth { Smile, Open, Teeth, Laugh };

// One row of the smiley table. Eyes, mouth and cheeks are independent of each other, so a new face
// needs only a new combination.
struct Face {
    Rgb skin;
    Eyes eyes;
    Mouth mouth;
    bool cheeks;
};

// Must stay above kFaces, which copies it: globals in one file are initialised in the order they
// are defined.
const Rgb kCoral = hex(0xff7b6b);

// Twenty-two faces, all different in at least two of colour, eyes, mouth and cheeks.
const std::array<Face, 22> kFaces = {{
    {palette::yellow, Eyes::Dots, Mouth::Smile, true}, {palette::orange, Eyes::Closed, Mouth::Open, true},
    {palette::pink, Eyes::Wink, Mouth::Smile, true},   {palette::lime, Eyes::Stars, Mouth::Open, false},
    {palette::sky, Eyes::Hearts, Mouth::Smile, true},  {palette::purple, Eyes::Big, Mouth::Laugh, true},
    {palette::teal, Eyes::Dots, Mouth::Teeth, false},  {palette::yellow, Eyes::Closed, Mouth::Open, true},
    {kCoral, Eyes::Dots, Mouth::Open, false},          {palette::orange, Eyes::Stars, Mouth::Smile, true},
    {palette::pink, Eyes::Big, Mouth::Teeth, false},   {palette::sky, Eyes::Closed, Mouth::Smile, true},
    {palette::lime, Eyes::Wink, Mouth::Open, true},    {palette::purple, Eyes::Hearts, Mouth::Teeth, false},
    {palette::yellow, Eyes::Big, Mouth::Smile, true},  {palette::teal, Eyes::Closed, Mouth::Laugh, true},
    {palette::orange, Eyes::Dots, Mouth::Laugh, true}, {palette::sky, Eyes::Stars, Mouth::Teeth, true},
    {palette::pink, Eyes::Hearts, Mouth::Open, false}, {palette::lime, Eyes::Big, Mouth::Smile, false},
    {kCoral, Eyes::Closed, Mouth::Teeth, true},        {palette::yellow, Eyes::Wink, Mouth::Laugh, false},
}};

// Paints one eye centred on (x, y). The skin colour matters only to star eyes, which choose their
// fill by it.
void paintEye(cairo_t* cr, Eyes kind, double x, double y, Rgb skin) {
    switch (kind) {
        case Eyes::Dots:
        case Eyes::Wink:
            cairo_new_path(cr);
            ellipsePath(cr, x, y, 26, 36);
            setColor(cr, palette::outline);
            cairo_fill(cr);
            shine(cr, x + 8, y - 14, 9, 9, 0.95);
            break;
        case Eyes::Closed:
            cairo_new_path(cr);
            // The arc runs over the top, since y points down, and gives an arch: its peak is 16
            // above y and its ends about 9 below.
            cairo_arc(cr, x, y + 14, 30, kPi * 1.05, kPi * 1.95);
            strokeLine(cr, palette::outline, 14);
            break;
        case Eyes::Stars: {
            // Much red with little blue means a yellow or orange skin, where a yellow star would
            // hardly show, so the star turns white there.
            const Rgb star = skin.b < 0.4 && skin.r > 0.9 ? palette::white : palette::yellow;
            cairo_new_path(cr);
            starPath(cr, x, y, 42, 20, 5, 0, 0.2);
            fillOutlinedFlat(cr, star, 5);
            break;
        }
        case Eyes::Hearts:
            cairo_new_path(cr);
            heartPath(cr, x, y, 76, 68);
            fillOutlined(cr, hex(0xff3b5c), 5, 0.35);
            shine(cr, x - 12, y - 10, 7, 5, 0.7, -30);
            break;
        case Eyes::Big:
            cairo_new_path(cr);
            circlePath(cr, x, y, 42);
            fillOutlinedFlat(cr, palette::white, 5);
            cairo_new_path(cr);
            // The pupil is shifted by the same amount in both eyes, so they look the same way. Its
            // far edge is about 34.6 from the eye's centre, inside the white's radius of 42.
            circlePath(cr, x + 3, y + 7, 27);
            setColor(cr, palette::outline);
            cairo_fill(cr);
            shine(cr, x + 12, y - 3, 8.5, 8.5, 0.95);
            shine(cr, x - 7, y + 17, 4, 4, 0.9);
            break;
    }
}

// A half disc with its flat side up at y = top: going from 0 to pi, the arc passes through the
// bottom because y points down. paintMouth builds it three times, as fill, as clip and as lip
// line.
void mouthPath(cairo_t* cr, double cx, double top, double r) {
    cairo_new_path(cr);
    cairo_move_to(cr, cx - r, top);
    cairo_line_to(cr, cx + r, top);
    cairo_arc(cr, cx, top, r, 0, kPi);
    cairo_close_path(cr);
}

void paintMouth(cairo_t* cr, Mouth kind, double cx, double cy) {
    const Rgb inside = hex(0x6b2246);
    const Rgb tongue = hex(0xff7a9c);
    // The plain smile is a single open curve with no inside, so it skips the filling and clipping
    // below. Its lowest point is 38 below cy and its corners about 2 below.
    if (kind == Mouth::Smile) {
        cairo_new_path(cr);
        cairo_arc(cr, cx, cy - 40, 78, 0.18 * kPi, 0.82 * kPi);
        strokeLine(cr, palette::outline, 13);
        return;
    }
    const double r = kind == Mouth::Laugh ? 92 : 74;
    const double top = cy - 12;
    mouthPath(cr, cx, top, r);
    fillOutlinedFlat(cr, inside, 6);
    cairo_save(cr);
    mouthPath(cr, cx, top, r);
    // Tongue and teeth are drawn larger than the mouth and rely on this clip to cut them to its
    // shape.
    cairo_clip(cr);
    if (kind == Mouth::Open || kind == Mouth::Laugh) {
        cairo_new_path(cr);
        // Centred on the mouth's lowest point, so only the upper part of the ellipse shows. It
        // begins 0.52 r below the lip, clear of the teeth, which end at 0.36 r; a laugh can
        // therefore show both.
        ellipsePath(cr, cx, top + r * 1.0, r * 0.62, r * 0.48);
        setColor(cr, tongue);
        cairo_fill(cr);
    }
    if (kind == Mouth::Teeth || kind == Mouth::Laugh) {
        cairo_new_path(cr);
        // Starting 10 above the lip hides the upper rounded corners, of radius 8, behind the clip,
        // so the teeth meet the lip in a straight edge.
        roundedRectPath(cr, cx - r, top - 10, 2 * r, r * 0.36 + 10, 8);
        setColor(cr, palette::white);
        cairo_fill(cr);
    }
    // The clip has to be gone before the lip line is drawn, or the outer half of its stroke would
    // be cut off.
    cairo_restore(cr);
    // Redraw the lip line over the teeth and tongue.
    mouthPath(cr, cx, top, r);
    setColor(cr, palette::outline, 0.92);
    cairo_set_line_width(cr, 7);
    cairo_stroke(cr);
}

}  // namespace

Surface drawHeart(bool earned) {
    Canvas c(60, 54);
    cairo_t* cr = c.cr();
    cairo_new_path(cr);
    // Both states share this path, so an earned heart covers exactly the same shape as an empty
    // one.
    heartPath(cr, 30, 27.5, 52, 46);
    if (earned) {
        fillOutlined(cr, hex(0xff3b5c), 2.6, 0.35);
        shine(cr, 18, 16, 6, 3.6, 0.6, -35);
    } else {
        fillOutlinedFlat(cr, hex(0xffe4ec), 2.6, 0.75);
    }
    return c.finish();
}

Surface drawBalloon(int index) {
    Canvas c(100, 160);
    cairo_t* cr = c.cr();
    // Indexes past the table start over: 9 is red again. The sum is done in the unsigned type of
    // size(), so even an index of 0 gives a valid entry instead of a negative one.
    const Rgb colour = kBalloonColours[(index - 1) % kBalloonColours.size()];
    // The string first, curling down from the knot.
    cairo_new_path(cr);
    cairo_move_to(cr, 50, 118);
    cairo_curve_to(cr, 40, 128, 60, 138, 50, 146);
    cairo_curve_to(cr, 42, 152, 54, 156, 50, 158);
    strokeLine(cr, palette::outline, 2.6, 0.75);

    cairo_new_path(cr);
    // The knot's tip at y = 110 lies under the body, which ends at 112, so no gap opens between
    // them. The knot in turn covers the start of the string at 118.
    cairo_move_to(cr, 50, 110);
    cairo_line_to(cr, 43, 121);
    cairo_line_to(cr, 57, 121);
    cairo_close_path(cr);
    fillOutlinedFlat(cr, darker(colour, 0.12), 2.2);

    cairo_new_path(cr);
    // Four curves, mirrored about x = 50, from the top at y = 6 round to the bottom at 112 and
    // back. Change both sides together to keep the balloon even.
    cairo_move_to(cr, 50, 6);
    cairo_curve_to(cr, 76, 6, 93, 28, 93, 54);
    cairo_curve_to(cr, 93, 84, 68, 110, 50, 112);
    cairo_curve_to(cr, 32, 110, 7, 84, 7, 54);
    cairo_curve_to(cr, 7, 28, 24, 6, 50, 6);
    cairo_close_path(cr);
    fillOutlined(cr, colour, 3, 0.35);
    shine(cr, 31, 34, 10, 17, 0.5, 25);
    shine(cr, 25, 58, 3.5, 5, 0.4, 20);
    return c.finish();
}

Surface drawConfetti(int index) {
    Canvas c(48, 48);
    cairo_t* cr = c.cr();
    switch (index) {
        case 1:
            cairo_new_path(cr);
            starPath(cr, 24, 25, 21, 10, 5, 0, 0.15);
            fillOutlined(cr, palette::yellow, 2, 0.4);
            break;
        case 2:
            cairo_new_path(cr);
            cairo_move_to(cr, 8, 34);
            cairo_curve_to(cr, 16, 6, 24, 44, 40, 12);
            strokeLine(cr, palette::outline, 12, 0.9);
            // The same curve again, narrower: 8 over 12 leaves a dark rim of 2 pixels on each
            // side.
            cairo_move_to(cr, 8, 34);
            cairo_curve_to(cr, 16, 6, 24, 44, 40, 12);
            strokeLine(cr, palette::pink, 8);
            break;
        case 3:
            cairo_new_path(cr);
            circlePath(cr, 24, 24, 15);
            fillOutlined(cr, palette::sky, 2, 0.4);
            shine(cr, 19, 18, 4.5, 3, 0.6, -30);
            break;
        case 4:
            cairo_new_path(cr);
            starPath(cr, 24, 24, 21, 8, 4, 0, 0.1);
            fillOutlined(cr, palette::green, 2, 0.4);
            break;
        case 5: {
            // A ribbon curl.
            cairo_new_path(cr);
            cairo_move_to(cr, 8, 40);
            cairo_curve_to(cr, 14, 10, 38, 8, 36, 24);
            cairo_curve_to(cr, 34, 36, 20, 30, 26, 20);
            cairo_curve_to(cr, 30, 12, 42, 12, 42, 6);
            // Stroking uses up the current path, so a copy is taken first and appended for the
            // second pass. The copy belongs to the caller and must be destroyed after use.
            cairo_path_t* p = cairo_copy_path(cr);
            strokeLine(cr, palette::outline, 10, 0.9);
            cairo_append_path(cr, p);
            cairo_path_destroy(p);
            strokeLine(cr, palette::purple, 6);
            break;
        }
        // Index 6 and any number without a case of its own get this cluster of three dots. The
        // closest two centres are 17.8 apart, more than the 16 at which the discs would touch.
        default: {
            const Rgb dots[] = {palette::red, palette::orange, palette::teal};
            const double pos[][2] = {{15, 16}, {33, 20}, {22, 34}};
            for (int i = 0; i < 3; ++i) {
                cairo_new_path(cr);
                circlePath(cr, pos[i][0], pos[i][1], 8);
                fillOutlined(cr, dots[i], 2, 0.4);
            }
            break;
        }
    }
    return c.finish();
}

Surface drawSmiley(int index) {
    // Indexes start at 1 and wrap after the last face, so 23 shows the first one again.
    const Face& f = kFaces[(index - 1) % kFaces.size()];
    Canvas c(400, 400);
    cairo_t* cr = c.cr();
    const double cx = 200, cy = 200;
    cairo_new_path(cr);
    circlePath(cr, cx, cy, 182);
    fillOutlined(cr, f.skin, 9, 0.4);
    shine(cr, cx - 80, cy - 104, 48, 24, 0.38, -35);
    if (f.cheeks) {
        // Pink reads as a blush on every skin; on pink skin it needs to be deeper.
        const Rgb blush = f.skin.r > 0.9 && f.skin.b > 0.6 ? hex(0xd42a68) : hex(0xff7aa2);
        for (int side : {-1, 1}) {
            cairo_new_path(cr);
            // Cheeks come before the mouth because the two can overlap: a cheek begins 84 from the
            // middle, while a laugh reaches 92.
            ellipsePath(cr, cx + side * 116, cy + 46, 32, 19);
            setColor(cr, blush, 0.7);
            cairo_fill(cr);
        }
    }
    // Only the right eye changes for a wink; every other kind is the same on both sides.
    const Eyes right = f.eyes == Eyes::Wink ? Eyes::Closed : f.eyes;
    paintEye(cr, f.eyes, cx - 70, cy - 40, f.skin);
    paintEye(cr, right, cx + 70, cy - 40, f.skin);
    paintMouth(cr, f.mouth, cx, cy + 62);
    return c.finish();
}

Surface drawCorrect() {
    Canvas c(200, 200);
    cairo_t* cr = c.cr();
    auto check = [&] {
        cairo_new_path(cr);
        cairo_move_to(cr, 40, 104);
        cairo_line_to(cr, 82, 146);
        cairo_line_to(cr, 162, 56);
    };
    check();
    // Width 50 under width 36 leaves a dark border of 7 pixels on each side of the green.
    strokeLine(cr, palette::outline, 50, 0.92);
    check();
    strokeLine(cr, palette::green, 36);
    // A lighter stripe along the upper edge gives the stroke some roundness.
    cairo_save(cr);
    // Moves the stripe about 6 pixels across the long arm. With half its width of 10 added it
    // reaches 11, well within the 18 of the green stroke.
    cairo_translate(cr, -2, -7);
    check();
    strokeLine(cr, lighter(palette::green, 0.45), 10, 0.8);
    cairo_restore(cr);
    // Each entry is x, y and radius of a small four-pointed sparkle. Spelling out the type of the
    // first entry lets the second be a bare list.
    for (auto [x, y, r] : {std::array<double, 3>{40, 48, 14}, {166, 130, 10}}) {
        cairo_new_path(cr);
        starPath(cr, x, y, r, r * 0.4, 4, 0, 0.1);
        fillOutlinedFlat(cr, palette::yellow, 1.8);
    }
    return c.finish();
}

Surface drawWrong() {
    Canvas c(200, 200);
    cairo_t* cr = c.cr();
    // Both bars belong to one path and are stroked together, so neither bar's border cuts across
    // the other at the crossing.
    auto cross = [&] {
        cairo_new_path(cr);
        cairo_move_to(cr, 62, 62);
        cairo_line_to(cr, 138, 138);
        cairo_move_to(cr, 138, 62);
        cairo_line_to(cr, 62, 138);
    };
    cross();
    strokeLine(cr, palette::outline, 48, 0.85);
    cross();
    strokeLine(cr, kCoral, 34);
    // Rounded highlights on the upper arms only, so the crossing stays clean.
    shine(cr, 72, 68, 9, 4.5, 0.5, 45);
    // Mirror image of the highlight above about x = 100: 72 becomes 128 and the tilt changes sign.
    shine(cr, 128, 68, 9, 4.5, 0.5, -45);
    return c.finish();
}

}  // namespace assetgen
