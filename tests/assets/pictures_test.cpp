// Pictures: natural sizes, transparency, that each shows something, that the members of a
// family differ, and that a few carry the meaning their colour must give.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "modes/comparison/comparison_rules.h"
#include "support.h"

namespace assettest {
namespace {

// Width and height in pixels of the full-size picture.
struct Size {
    int w, h;
};

// Natural sizes are what the game's layout was designed around (content units).
std::optional<Size> naturalSize(const std::string& p) {
    static const std::map<std::string, Size> exact = {
        {"images/background.png", {1600, 900}},
        {"images/back.png", {96, 96}},
        {"images/back2.png", {96, 96}},
        {"images/sun.png", {256, 256}},
        {"images/title.png", {2000, 128}},
        {"images/music_on.png", {188, 196}},
        {"images/turn-me.png", {600, 600}},
        {"images/music_off.png", {188, 196}},
        {"images/level-wood3.png", {125, 100}},
        {"images/lock3.png", {60, 70}},
        {"images/staryellow.png", {30, 30}},
        {"images/star-empty.png", {30, 30}},
        {"images/prev-white.png", {50, 80}},
        {"images/next-white.png", {50, 80}},
        {"images/heart.png", {60, 54}},
        {"images/heart2.png", {60, 54}},
        {"images/correct2.png", {200, 200}},
        {"images/wrong.png", {200, 200}},
        {"images/next.png", {250, 250}},
        {"images/next2.png", {250, 250}},
        {"images/button_round_yellow_T.png", {250, 250}},
        {"images/button_round_green_T.png", {250, 250}},
        {"images/button_round_red_T.png", {250, 250}},
        {"images/numbers2/questionmark.png", {160, 200}},
    };
    if (auto it = exact.find(p); it != exact.end()) return it->second;
    auto starts = [&](const char* prefix) { return p.rfind(prefix, 0) == 0; };
    if (starts("images/btn-")) return Size{671, 295};
    if (starts("images/text-")) return Size{580, 135};
    if (starts("images/icon/")) {
        const int side = std::atoi(p.substr(12).c_str());
        return Size{side, side};
    }
    if (starts("images/animals/")) return Size{160, 160};
    if (starts("images/balloons/")) return Size{100, 160};
    if (starts("images/confetis/")) return Size{48, 48};
    if (starts("images/smilies/happy/")) return Size{400, 400};
    if (starts("images/numbers2/")) {
        const std::string name = p.substr(16, p.size() - 16 - 4);
        if (!name.empty() && std::all_of(name.begin(), name.end(), ::isdigit)) {
            return Size{130 * static_cast<int>(name.size()), 200};
        }
        return Size{200, 200};  // the signs
    }
    return std::nullopt;
}

// The pictures themselves; their smaller stored sizes (".half", ".quarter" and the sizes a
// picture is drawn at, ".1024x768") are held to them in the tree's tests.
std::vector<std::string> pictures() {
    // Matches a whole path that ends in a size, such as "back.1024x768.png". It is static so that
    // the expression is compiled once.
    static const std::regex drawnSize(R"(.*\.[0-9]+x[0-9]+\.png)");
    std::vector<std::string> out;
    for (const auto& p : listedPaths()) {
        if (p.ends_with(".png") && !p.ends_with(".half.png") && !p.ends_with(".quarter.png") &&
            !std::regex_match(p, drawnSize))
            out.push_back(p);
    }
    return out;
}

TEST(Pictures, HaveTheirNaturalSizes) {
    for (const auto& p : pictures()) {
        SCOPED_TRACE(p);
        const auto want = naturalSize(p);
        ASSERT_TRUE(want) << "no natural size known for this picture";
        SurfacePtr s = loadRgba(p);
        ASSERT_NE(s, nullptr);
        // A tenth either way is allowed: the 1600 wide background may measure from 1440 to 1760.
        EXPECT_NEAR(s->w, want->w, want->w * 0.1);
        EXPECT_NEAR(s->h, want->h, want->h * 0.1);
    }
}

TEST(Pictures, AreTransparentAroundTheirShape) {
    for (const auto& p : pictures()) {
        SCOPED_TRACE(p);
        SurfacePtr s = loadRgba(p);
        ASSERT_NE(s, nullptr);
        const std::array<std::pair<int, int>, 4> corners = {
            {{0, 0}, {s->w - 1, 0}, {0, s->h - 1}, {s->w - 1, s->h - 1}}};
        // A picture meant to fill its canvas must be opaque at every pixel; for the others the
        // four corners must be fully transparent.
        if (isFullRectangle(p)) {
            for (int y = 0; y < s->h; ++y) {
                // ASSERT ends the test at the first bad pixel, where EXPECT could report one
                // failure for each pixel of a large picture.
                for (int x = 0; x < s->w; ++x) ASSERT_EQ(pixel(s.get(), x, y).a, 255) << x << "," << y;
            }
        } else {
            for (auto [x, y] : corners) EXPECT_EQ(pixel(s.get(), x, y).a, 0) << "corner " << x << "," << y;
        }
    }
}

// The share of pixels that are at least half opaque, from 0 to 1. For a 96 x 96 picture, passing
// the 0.2 limit below takes 1844 of 9216 pixels.
double coverage(SDL_Surface* s) {
    long solid = 0;
    for (int y = 0; y < s->h; ++y) {
        for (int x = 0; x < s->w; ++x) solid += pixel(s, x, y).a >= 128;
    }
    // The cast comes before the division; whole-number division would give 0 for any picture that
    // is not completely solid.
    return double(solid) / (s->w * s->h);
}

TEST(Pictures, EveryPictureShowsSomething) {
    // A glyph missing from a font, or a shape drawn off the canvas, leaves a nearly empty picture.
    for (const auto& p : pictures()) {
        SCOPED_TRACE(p);
        SurfacePtr s = loadRgba(p);
        ASSERT_NE(s, nullptr);
        // The title is one line of letters across a wide strip; everything else fills far more.
        EXPECT_GT(coverage(s.get()), p == "images/title.png" ? 0.15 : 0.2);
    }
}

// A small thumbnail, to compare pictures by what they look like rather than byte for byte.
std::vector<float> thumbnail(SDL_Surface* s, int n = 24) {
    // Four floats for each of the n by n cells: the mean red, green and blue weighted by alpha,
    // then the mean alpha, all in 0..255. The grid is stretched to the picture, so pictures of
    // different sizes can be compared.
    std::vector<float> t(static_cast<size_t>(n * n * 4), 0.0f);
    std::vector<int> count(static_cast<size_t>(n * n), 0);
    for (int y = 0; y < s->h; ++y) {
        for (int x = 0; x < s->w; ++x) {
            // Multiplying before dividing keeps the whole-number result in 0..n - 1. In a 96 x 96
            // picture with n = 24, the pixel at 95, 50 falls in column 23 of row 12, which is cell
            // 12 * 24 + 23 = 311.
            const int cell = (y * n / s->h) * n + x * n / s->w;
            const Rgba px = pixel(s, x, y);
            const float a = px.a / 255.0f;
            // Premultiplied, so that the colour of invisible pixels does not count.
            t[cell * 4 + 0] += px.r * a;
            t[cell * 4 + 1] += px.g * a;
            t[cell * 4 + 2] += px.b * a;
            // Alpha keeps its full 0..255 range, so a difference in outline weighs as much as one
            // in colour.
            t[cell * 4 + 3] += px.a;
            ++count[cell];
        }
    }
    for (int c = 0; c < n * n; ++c) {
        // A picture smaller than the grid leaves some cells without a pixel; dividing by at least
        // 1 keeps those at 0 instead of making them not-a-number.
        for (int k = 0; k < 4; ++k) t[c * 4 + k] /= std::max(1, count[c]);
    }
    return t;
}

// The mean absolute difference over all cells and channels, 0 for equal pictures and at most 255.
// Both thumbnails must be made with the same n, because the loop runs over the length of the first
// and indexes the second with it.
double meanDifference(const std::vector<float>& a, const std::vector<float>& b) {
    double d = 0;
    for (size_t i = 0; i < a.size(); ++i) d += std::fabs(a[i] - b[i]);
    return d / a.size();
}

// Pictures that a player has to tell apart, with the difference that each pair of them must
// exceed.
struct Family {
    const char* name;
    std::vector<std::string> members;
    double minDifference;  // mean per channel, 0..255
};

// Numbered files from 1 up to and including last, without leading zeros: range("images/balloons/",
// 8) runs from 1.png to 8.png.
std::vector<std::string> range(const std::string& prefix, int last) {
    std::vector<std::string> v;
    for (int i = 1; i <= last; ++i) v.push_back(prefix + std::to_string(i) + ".png");
    return v;
}

TEST(Pictures, MembersOfAFamilyLookDifferent) {
    std::vector<std::string> buttons, labels, signs;
    for (const char* m :
         {"counting", "missing-number", "addition", "subtraction", "multiplication", "division"}) {
        buttons.push_back(std::string("images/btn-") + m + ".png");
        labels.push_back(std::string("images/text-") + m + ".png");
    }
    for (const char* s : {"addition", "subtraction", "multiplication", "division", "equal", "questionmark"}) {
        signs.push_back(std::string("images/numbers2/") + s + ".png");
    }
    // The limit is a mean over the whole picture, empty cells included. If two members differ in
    // only a quarter of their cells, those cells must differ by more than 16 on average to get
    // past 4.0.
    const std::vector<Family> families = {
        {"animals", range("images/animals/", 100), 4.0},
        {"one-digit numbers", range("images/numbers2/", 9), 4.0},
        {"balloons", range("images/balloons/", 8), 4.0},
        {"confetti", range("images/confetis/", 6), 4.0},
        {"smileys", range("images/smilies/happy/", 22), 2.0},
        {"mode buttons", buttons, 4.0},
        {"mode names", labels, 2.0},
        {"signs", signs, 4.0},
        {"round buttons",
         {"images/button_round_yellow_T.png", "images/button_round_green_T.png",
          "images/button_round_red_T.png"},
         4.0},
    };
    for (const auto& f : families) {
        SCOPED_TRACE(f.name);
        // Each picture is loaded and reduced once; the 100 animals alone make 4950 pairs.
        std::vector<std::vector<float>> thumbs;
        for (const auto& p : f.members) {
            SurfacePtr s = loadRgba(p);
            ASSERT_NE(s, nullptr) << p;
            thumbs.push_back(thumbnail(s.get()));
        }
        for (size_t i = 0; i < thumbs.size(); ++i) {
            // Starting after i compares each pair once and never a picture with itself.
            for (size_t j = i + 1; j < thumbs.size(); ++j) {
                EXPECT_GT(meanDifference(thumbs[i], thumbs[j]), f.minDifference)
                    << f.members[i] << " looks like " << f.members[j];
            }
        }
    }
}

TEST(Pictures, TheIconIsOnePictureAtEverySize) {
    // The desktop picks whichever size fits; a size drawn off scale or cut would show.
    SurfacePtr large = loadRgba("images/icon/256.png");
    ASSERT_NE(large, nullptr);
    const std::vector<float> want = thumbnail(large.get());
    // 8 by 8 cells: a 16 px icon fills each of them.
    const std::vector<float> coarse = thumbnail(large.get(), 8);
    for (const char* p : {"images/icon/512.png", "images/icon/128.png", "images/icon/64.png",
                          "images/icon/48.png", "images/icon/32.png", "images/icon/24.png",
                          "images/icon/22.png", "images/icon/16.png", "images/icon/scalable.svg"}) {
        SCOPED_TRACE(p);
        SurfacePtr s = loadRgba(p);
        ASSERT_NE(s, nullptr);
        // Not expected to be 0, because small icons do not divide evenly: at 22 px the 8 columns
        // are 2 or 3 pixels wide, so edges fall into other cells than at 256 px.
        EXPECT_LT(meanDifference(thumbnail(s.get(), 8), coarse), 16.0);
    }
    // ...and it is not just any picture: the sun's thumbnail is far from it.
    SurfacePtr sun = loadRgba("images/sun.png");
    ASSERT_NE(sun, nullptr);
    // Both sides use the default grid here, as the 8 by 8 thumbnail has another length and could
    // not be compared with it.
    EXPECT_GT(meanDifference(thumbnail(sun.get()), want), 50.0);
}

// Average appearance of the visible part of a picture. The colour means are in 0..1, while visible
// is a pixel count.
struct Look {
    double luminance = 0;  // mean over the visible pixels, 0..1
    double saturation = 0;
    double r = 0, g = 0, b = 0;
    double visible = 0;  // pixels with alpha >= 128
};

// Adds up each visible pixel and divides at the end. A picture that does not load, or has no
// visible pixel, gives a Look of zeros.
Look lookOf(const std::string& p) {
    SurfacePtr s = loadRgba(p);
    Look l;
    if (!s) return l;
    long n = 0;
    for (int y = 0; y < s->h; ++y) {
        for (int x = 0; x < s->w; ++x) {
            const Rgba px = pixel(s.get(), x, y);
            // Soft edges and the transparent surroundings are left out, so the means describe the
            // shape itself and not how much of the canvas it fills.
            if (px.a < 128) continue;
            const double r = px.r / 255.0, g = px.g / 255.0, b = px.b / 255.0;
            const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
            // The weights are applied to the stored channel values directly, which is enough to
            // rank pictures by brightness. The contrast test further down converts to linear light
            // first, so the two scales must not be mixed.
            l.luminance += 0.2126 * r + 0.7152 * g + 0.0722 * b;
            // Saturation is the spread of the channels relative to the largest: 200, 50, 50 gives
            // 150 / 200 = 0.75. Black has no largest channel to divide by and counts as 0.
            l.saturation += mx > 0 ? (mx - mn) / mx : 0;
            l.r += r, l.g += g, l.b += b;
            ++n;
        }
    }
    if (n > 0) {
        l.luminance /= n, l.saturation /= n, l.r /= n, l.g /= n, l.b /= n;
    }
    l.visible = n;
    return l;
}

TEST(Pictures, PressedButtonsAreDarkerAndNoLarger) {
    std::vector<std::pair<std::string, std::string>> pairs = {{"images/back.png", "images/back2.png"},
                                                              {"images/next.png", "images/next2.png"}};
    for (const char* m :
         {"counting", "missing-number", "addition", "subtraction", "multiplication", "division"}) {
        pairs.push_back({std::string("images/btn-") + m + ".png", std::string("images/btn-") + m + "2.png"});
    }
    for (const auto& [idle, pressed] : pairs) {
        SCOPED_TRACE(pressed);
        const Look a = lookOf(idle), b = lookOf(pressed);
        ASSERT_GT(a.visible, 0);
        // At least 8% darker, so that the press can be seen: an idle mean of 0.50 needs a pressed
        // one below 0.46.
        EXPECT_LT(b.luminance, a.luminance * 0.92);
        // An equal area passes; only a pressed picture that covers more pixels than the idle one
        // is refused.
        EXPECT_LE(b.visible, a.visible);
    }
}

TEST(Pictures, ColoursSayWhatThePictureMeans) {
    struct Case {
        const char* path;
        const char* meaning;
        // The rule for the mean colour. Many rules compare channels with each other, so a lighter
        // or darker shade of the same colour still passes.
        bool (*holds)(const Look&);
    };
    const Case cases[] = {
        {"images/heart.png", "not yet earned: pale", [](const Look& l) { return l.saturation < 0.3; }},
        {"images/heart2.png", "earned: bright red",
         [](const Look& l) { return l.saturation > 0.5 && l.r > 1.6 * l.g && l.r > 1.4 * l.b; }},
        {"images/staryellow.png", "yellow",
         [](const Look& l) { return l.r > 0.7 && l.g > 0.55 && l.b < 0.45; }},
        {"images/correct2.png", "green", [](const Look& l) { return l.g > l.r * 1.2 && l.g > l.b * 1.1; }},
        {"images/button_round_green_T.png", "green", [](const Look& l) { return l.g > l.r * 1.3; }},
        {"images/button_round_red_T.png", "red", [](const Look& l) { return l.r > l.g * 1.4; }},
        {"images/button_round_yellow_T.png", "yellow", [](const Look& l) { return l.r > 0.7 && l.g > 0.6; }},
        {"images/prev-white.png", "white", [](const Look& l) { return l.luminance > 0.6; }},
        {"images/next-white.png", "white", [](const Look& l) { return l.luminance > 0.6; }},
    };
    for (const auto& c : cases) {
        const Look l = lookOf(c.path);
        EXPECT_TRUE(c.holds(l)) << c.path << " should look " << c.meaning << " (r " << l.r << " g " << l.g
                                << " b " << l.b << " saturation " << l.saturation << ")";
    }
}

}  // namespace
}  // namespace assettest

namespace assettest {
namespace {

// The sRGB decoding curve for a channel in 0..1: a straight line near black and a power curve
// above it. A stored 128 is 0.502 and becomes about 0.216, far less than half the light.
double channelToLinear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
// Relative luminance of an sRGB colour given in 0..255.
double luminance(double r, double g, double b) {
    // The weights add up to 1, so black gives 0 and white 1.
    return 0.2126 * channelToLinear(r / 255) + 0.7152 * channelToLinear(g / 255) +
           0.0722 * channelToLinear(b / 255);
}
// The contrast ratio of two relative luminances, in either order. Equal ones give 1 and black on
// white gives 1.05 / 0.05 = 21; the added 0.05 also keeps the divisor above 0.
double contrast(double la, double lb) {
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The comparison mode writes its numbers in one dark ink on its colour buttons: measured
// against every pixel of the button face where a number stands (the middle 45% of the
// picture's width, up to "100", and 30% of its height), the contrast is at least 4.5:1 on
// the yellow, the green and the red button.
TEST(Pictures, ComparisonNumbersStandOutOnTheirButtons) {
    // The ink comes from the constants of the comparison mode, so a change of that colour is
    // measured here without touching the test.
    const double ink =
        luminance(mm::comparison::NUMBER_INK_R, mm::comparison::NUMBER_INK_G, mm::comparison::NUMBER_INK_B);
    for (const char* file : {"images/button_round_yellow_T.png", "images/button_round_green_T.png",
                             "images/button_round_red_T.png"}) {
        SurfacePtr s = loadRgba(file);
        ASSERT_TRUE(s) << file;
        // Half extents around the centre: a 250 x 250 button gives hx = 56 and hy = 37, so columns
        // 69 to 181 and rows 88 to 162 are measured.
        const int cx = s->w / 2, cy = s->h / 2, hx = int(s->w * 0.225), hy = int(s->h * 0.15);
        // Starts far above 21, the highest ratio there can be, so the first pixel replaces it.
        double lowest = 1e9;
        for (int y = cy - hy; y <= cy + hy; ++y) {
            for (int x = cx - hx; x <= cx + hx; ++x) {
                Rgba p = pixel(s.get(), x, y);
                // Behind a see-through pixel the scene would mix into the colour, and the ratio
                // worked out from the picture alone would not be what the player sees.
                ASSERT_EQ(p.a, 255) << file << " is see-through at " << x << "," << y;
                lowest = std::min(lowest, contrast(ink, luminance(p.r, p.g, p.b)));
            }
        }
        // The 7 characters of "images/" are dropped, so the measured value is recorded in the test
        // report under the bare file name.
        RecordProperty(std::string(file).substr(7), std::to_string(lowest));
        std::printf("%s: the numbers' ink at %.2f:1 or more\n", file, lowest);
        // The worst pixel decides, not the average, so a single bright or dark spot behind the
        // digits is enough to fail.
        EXPECT_GE(lowest, 4.5) << file;
    }
}

// Right and wrong are told by shape as well as by colour: the green button carries a tick and
// the red one a cross on a white badge at its rim, the yellow one none. Where the cross's
// upper left arm runs the tick leaves the badge white; each is marked where its own strokes run.
TEST(Pictures, TheComparisonsRightAndWrongCarryATickAndACross) {
    // The badge's centre on the 250-pixel button: 0.72 of the rim's radius up and right.
    const int bx = int(125 + 108 * 0.72), by = int(125 - 108 * 0.72);
    auto white = [](const Rgba& p) { return p.a == 255 && p.r > 235 && p.g > 235 && p.b > 235; };
    struct Case {
        const char* file;
        bool badge, upperLeftMarked;
        int markDy;  // below the badge's centre: the tick's long stroke, the cross's middle
    } cases[] = {{"images/button_round_green_T.png", true, false, 10},
                 {"images/button_round_red_T.png", true, true, 0},
                 {"images/button_round_yellow_T.png", false, false, 0}};
    for (const auto& c : cases) {
        SurfacePtr s = loadRgba(c.file);
        ASSERT_TRUE(s) << c.file;
        // The badge's white disc, read just inside its outline.
        int whiteRim = 0;
        for (int k = 0; k < 8; ++k) {
            double a = k * 3.14159265 / 4;
            whiteRim += white(pixel(s.get(), int(bx + 31 * std::cos(a)), int(by + 31 * std::sin(a))));
        }
        EXPECT_EQ(whiteRim == 8, c.badge) << c.file << ": " << whiteRim << " of 8 white";
        if (!c.badge) continue;
        EXPECT_EQ(!white(pixel(s.get(), bx - 12, by - 12)), c.upperLeftMarked) << c.file;
        EXPECT_FALSE(white(pixel(s.get(), bx, by + c.markDy))) << c.file << ": the mark itself";
    }
}

}  // namespace
}  // namespace assettest
