// What the child sees is what the state says. Over a scripted visit of every scene (the menu,
// a chooser, each drag-and-match mode at levels 1, 10, 37, 41, 57 and 60, counting and
// comparison at three levels) on a 4:3, a 16:9 and a tall screen, every text and every
// exercise picture is drawn alone, as the renderer places it, into a surface with a margin
// around the screen, and its pixels are read:
// - what is drawn of it lies inside the bounds the state gives it (a pixel of slack) and
//   inside the screen;
// - no two numbers or signs of one card, of the tray or of a number row share a pixel, and
//   two numbers stand far enough apart to read as two;
// - a dragged tile grows on the screen as its scale says;
// - every number and sign stands out: its fill 4.5:1 against the ring at its edge, and that
//   ring 4.5:1 against what lies around it on the screen (sky, hills, clouds, a tile), read
//   from the drawn pixels; the chooser's stars, earned or not, 3:1 against the tile, and
//   never over a level's number;
// - in counting and comparison no flying animal's ink comes into the counted animals' box
//   while they are shown, and none is drawn taller than they are.
// The sampled visit above runs everywhere; PixelSweep (MM_PIXEL_SWEEP=1, ctest label
// "sweep") visits every level of every mode, too slow for a sanitizer build.
// MM_PIXEL_SHOTS=DIR also leaves a screenshot of each look in DIR, for a person to judge;
// MM_PIXEL_REPORT=1 prints the lowest contrast met in each mode.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "app/my_score.h"
#include "app/scene_names.h"
#include "engine/render/renderer.h"
#include "modes/drag_match/drag_match_scene.h"
#include "progress/level_manager.h"
#include "tests/scenario/drag_match_player.h"
#include "tests/scenario/tap_player.h"
#include "tests/support/test_app.h"

namespace {

using mmtest::json;

constexpr int MARGIN = 96;       // pixels drawn around the screen, where what overhangs it shows
constexpr Uint8 INK_ALPHA = 24;  // fainter than this is the fringe of an edge, not ink
// Two numbers side by side read as one when their ink comes closer than this share of the
// taller one's height (the gap between the digits of one number is about a tenth).
constexpr double MIN_GAP_SHARE = 0.15;

constexpr Uint8 SOLID_ALPHA = 250;    // the body of a picture, not its blended edge
constexpr double MIN_CONTRAST = 4.5;  // numbers and signs: fill to ring, ring to surroundings
constexpr double MIN_STAR_CONTRAST = 3;
constexpr double ONE_COLOUR = 1.5;          // fill and edge closer than this: a number without a ring
constexpr Uint8 GLYPH_ALPHA = 245;          // the slot's "?" over its box: the box is fainter
constexpr double MIN_DROP_BOX_SHARE = 0.5;  // of a slot's bounds inked by its box
constexpr int AROUND = 3;                   // pixels around the ink read as what it stands on
// The share of the surroundings that may be closer in colour than the limit (the blended
// fringe of a neighbour, a flower's edge): a cloud under one digit is far more.
constexpr double AROUND_PERCENTILE = 0.05;

// The pixels one object put down, in surface pixels.
struct Ink {
    SDL_Rect area{0, 0, 0, 0};
    std::vector<Uint8> alpha;
    std::vector<Uint32> colour;                                  // as drawn alone
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;  // ink box, x1 and y1 excluded
    bool none() const { return x0 > x1; }
    Uint8 alphaAt(int x, int y) const {
        if (x < area.x || y < area.y || x >= area.x + area.w || y >= area.y + area.h) return 0;
        return alpha[size_t((y - area.y) * area.w + (x - area.x))];
    }
    bool at(int x, int y) const { return alphaAt(x, y) >= INK_ALPHA; }
};

double linear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double luminance(Uint32 argb) {
    return 0.2126 * linear(((argb >> 16) & 0xff) / 255.0) + 0.7152 * linear(((argb >> 8) & 0xff) / 255.0) +
           0.0722 * linear((argb & 0xff) / 255.0);
}
double contrast(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}
double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// City-block distance of each pixel of `grid` to the nearest pixel where `in` is false
// (pixels beyond the grid count as `beyond`: false, or true when they are far).
std::vector<int> depthIn(const SDL_Rect& grid, const std::function<bool(int, int)>& in, bool beyond = false) {
    const int w = grid.w, h = grid.h;
    const int edge = beyond ? (w + h) : 0;
    std::vector<int> d(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            size_t i = size_t(y) * size_t(w) + size_t(x);
            if (!in(grid.x + x, grid.y + y)) {
                d[i] = 0;
                continue;
            }
            int left = x > 0 ? d[i - 1] : edge, up = y > 0 ? d[i - size_t(w)] : edge;
            d[i] = std::min(left, up) + 1;
        }
    for (int y = h - 1; y >= 0; --y)
        for (int x = w - 1; x >= 0; --x) {
            size_t i = size_t(y) * size_t(w) + size_t(x);
            int right = x + 1 < w ? d[i + 1] : edge, down = y + 1 < h ? d[i + size_t(w)] : edge;
            d[i] = std::min(d[i], std::min(right, down) + 1);
        }
    return d;
}

// How one number or sign stands out, from the screen's pixels where its own ink lies.
struct Legibility {
    bool measured = false;
    double fill = 99;  // its inner body against the ring at its edge (none: too thin to tell)
    double ring = 99;  // that ring against what lies around it
};

bool isNumberText(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

const std::string NUMBER_PICTURES = "images/numbers2/";

bool isExercisePicture(const engine::DisplayObject& o) {
    if (o.kind() != engine::Kind::Image) return false;
    if (static_cast<const engine::Image&>(o).file().rfind(NUMBER_PICTURES, 0) == 0) return true;
    for (const engine::DisplayObject* p = o.parent(); p; p = p->parent())
        if (p->fields.name && *p->fields.name == "animalGrid") return true;
    return false;
}

// What a row element shows: a number, a sign, or neither (a colour button beside a number).
enum class Shows { Number, Sign, Other };
Shows shows(const engine::DisplayObject& o) {
    if (o.kind() == engine::Kind::Text) {
        return isNumberText(static_cast<const engine::Text&>(o).text()) ? Shows::Number : Shows::Sign;
    }
    if (o.kind() == engine::Kind::Image) {
        const std::string& f = static_cast<const engine::Image&>(o).file();
        if (f.rfind(NUMBER_PICTURES, 0) != 0) return Shows::Other;
        std::string name = f.substr(NUMBER_PICTURES.size());
        name = name.substr(0, name.find('.'));
        return isNumberText(name) ? Shows::Number : Shows::Sign;
    }
    if (o.kind() == engine::Kind::Button) {
        auto& g = static_cast<const engine::Group&>(o);
        for (auto& c : g.children())
            if (c->isVisible) return shows(*c);
    }
    return Shows::Other;
}

std::string describe(const engine::DisplayObject& o) {
    if (o.kind() == engine::Kind::Text) return "text \"" + static_cast<const engine::Text&>(o).text() + "\"";
    if (o.kind() == engine::Kind::Image) return "picture " + static_cast<const engine::Image&>(o).file();
    if (o.kind() == engine::Kind::Button) {
        for (auto& c : static_cast<const engine::Group&>(o).children())
            if (c->isVisible) return "button with " + describe(*c);
    }
    return engine::kindName(o.kind());
}

bool isQuestionMark(const engine::DisplayObject& o) {
    if (o.kind() == engine::Kind::Text) return static_cast<const engine::Text&>(o).text() == "?";
    return o.kind() == engine::Kind::Image &&
           static_cast<const engine::Image&>(o).file() == NUMBER_PICTURES + "questionmark.png";
}
bool isStar(const engine::DisplayObject& o) {
    return o.kind() == engine::Kind::Image &&
           static_cast<const engine::Image&>(o).file().find("star") != std::string::npos;
}
bool isFlyingAnimal(const engine::DisplayObject& o) {
    if (o.kind() != engine::Kind::Image) return false;
    if (static_cast<const engine::Image&>(o).file().rfind("images/animals/", 0) != 0) return false;
    for (const engine::DisplayObject* p = o.parent(); p; p = p->parent())
        if (p->fields.name && *p->fields.name == "animalGrid") return false;
    return true;
}
// What a child reads as a number or a sign: a text, or a number or sign picture.
bool isReadSymbol(const engine::DisplayObject& o) {
    if (o.kind() == engine::Kind::Text) {
        const std::string& t = static_cast<const engine::Text&>(o).text();
        return isNumberText(t) || t == "+" || t == "-" || t == "x" || t == "=" || t == "?" ||
               t == "\xC3\x97" || t == "\xC3\xB7";
    }
    return o.kind() == engine::Kind::Image &&
           static_cast<const engine::Image&>(o).file().rfind(NUMBER_PICTURES, 0) == 0;
}

// The lowest contrasts met, per mode, over a run: for the note on what changed.
struct Worst {
    double fill = 99, ring = 99, star = 99;
    std::string fillWhere, ringWhere;
};
std::map<std::string, Worst>& worstByMode() {
    static std::map<std::string, Worst> w;
    return w;
}
void printWorst() {
    if (!std::getenv("MM_PIXEL_REPORT")) return;
    for (auto& [mode, w] : worstByMode())
        std::cout << "contrast " << mode << ": fill/ring " << w.fill << " (" << w.fillWhere
                  << "), ring/around " << w.ring << " (" << w.ringWhere << ")"
                  << (w.star < 99 ? ", empty star/tile " + std::to_string(w.star) : std::string()) << "\n";
}

class PixelVisit {
  public:
    PixelVisit(int w, int h)
        : w_(w),
          h_(h),
          app_(mmtest::screenOf(w, h)),
          player_([this](const std::string& l) { return app_.cmd(l); }),
          taps_([this](const std::string& l) { return app_.cmd(l); }) {
        surface_ =
            SDL_CreateRGBSurfaceWithFormat(0, w + 2 * MARGIN, h + 2 * MARGIN, 32, SDL_PIXELFORMAT_ARGB8888);
        sdl_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
        if (!sdl_) return;
        lb_ = engine::Letterbox::fit(w, h, engine::Runtime::CONTENT_WIDTH, engine::Runtime::CONTENT_HEIGHT);
        lb_.offsetX += MARGIN;
        lb_.offsetY += MARGIN;
        draw_ =
            std::make_unique<engine::Renderer>(sdl_, app_.rt().resources(), SDL_PIXELFORMAT_ARGB8888, true);
        draw_->setLetterbox(lb_);
        // The whole frame, drawn as the window shows it, for what lies around each number.
        frame_ =
            SDL_CreateRGBSurfaceWithFormat(0, w + 2 * MARGIN, h + 2 * MARGIN, 32, SDL_PIXELFORMAT_ARGB8888);
        if (const char* dir = std::getenv("MM_PIXEL_SHOTS")) shots_ = dir;
    }
    ~PixelVisit() {
        if (frame_) SDL_FreeSurface(frame_);
        draw_.reset();
        if (sdl_) SDL_DestroyRenderer(sdl_);
        if (surface_) SDL_FreeSurface(surface_);
    }
    bool ready() const { return draw_ != nullptr && frame_ != nullptr; }
    mmtest::TestApp& app() { return app_; }
    mmtest::DragMatchPlayer& player() { return player_; }
    mmtest::TapPlayer& taps() { return taps_; }
    std::string screen() const { return std::to_string(w_) + "x" + std::to_string(h_); }

    void go(const std::string& scene) {
        app_.rt().scenes().gotoScene(scene, {engine::SceneOptions::Effect::Fade, -1});
        app_.settle();
        app_.wait(100);
    }

    // Draws every text and exercise picture alone and reads what it put down.
    void drawInks() {
        drawInks([](const engine::DisplayObject& o) {
            return o.kind() == engine::Kind::Text || isExercisePicture(o) || isStar(o);
        });
    }
    void drawInks(const std::function<bool(const engine::DisplayObject&)>& pick) {
        inks_.clear();
        SDL_FillRect(surface_, nullptr, 0);
        draw_->drawEach(
            app_.rt().stage(), pick, [this](const engine::DisplayObject& o, const SDL_Rect& touched) {
                Ink& ink = inks_[&o];
                const SDL_Rect all{0, 0, surface_->w, surface_->h};
                if (!SDL_IntersectRect(&touched, &all, &ink.area)) return;
                ink.alpha.assign(size_t(ink.area.w) * size_t(ink.area.h), 0);
                ink.colour.assign(size_t(ink.area.w) * size_t(ink.area.h), 0);
                SDL_LockSurface(surface_);
                for (int y = ink.area.y; y < ink.area.y + ink.area.h; ++y) {
                    auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface_->pixels) +
                                                                y * surface_->pitch);
                    for (int x = ink.area.x; x < ink.area.x + ink.area.w; ++x) {
                        ink.alpha[size_t((y - ink.area.y) * ink.area.w + (x - ink.area.x))] =
                            Uint8(row[x] >> 24);
                        ink.colour[size_t((y - ink.area.y) * ink.area.w + (x - ink.area.x))] = row[x];
                        if ((row[x] >> 24) < INK_ALPHA) continue;
                        ink.x0 = std::min(ink.x0, x);
                        ink.y0 = std::min(ink.y0, y);
                        ink.x1 = std::max(ink.x1, x + 1);
                        ink.y1 = std::max(ink.y1, y + 1);
                    }
                }
                SDL_UnlockSurface(surface_);
                SDL_FillRect(surface_, &ink.area, 0);
            });
    }

    // The checks of one moment of a scene; `what` names it in failures. While a tile is held
    // (`resting` false) it may reach past the screen's edge or over its neighbours, as the
    // child moves it: then only the bounds are checked.
    void look(const std::string& what, bool resting = true) {
        SCOPED_TRACE(screen() + ", " + app_.scene() + ", " + what);
        ++looks_;
        if (!shots_.empty()) {
            std::string name = screen() + "-" + what;
            std::replace(name.begin(), name.end(), ' ', '-');
            std::string err;
            EXPECT_TRUE(app_.rt().screenshot(shots_ / (name + ".png"), &err)) << err;
        }
        drawInks();
        const SDL_Rect screenPx{MARGIN, MARGIN, w_, h_};
        for (auto& [obj, ink] : inks_) {
            if (ink.none()) continue;
            engine::Bounds b = obj->stageBounds();
            int l = int(std::floor(lb_.offsetX + b.xMin * lb_.scale)) - 1;
            int t = int(std::floor(lb_.offsetY + b.yMin * lb_.scale)) - 1;
            int r = int(std::ceil(lb_.offsetX + b.xMax * lb_.scale)) + 1;
            int bt = int(std::ceil(lb_.offsetY + b.yMax * lb_.scale)) + 1;
            EXPECT_TRUE(ink.x0 >= l && ink.y0 >= t && ink.x1 <= r && ink.y1 <= bt)
                << describe(*obj) << " is drawn over pixels " << ink.x0 - MARGIN << ".." << ink.x1 - MARGIN
                << " x " << ink.y0 - MARGIN << ".." << ink.y1 - MARGIN << ", beyond its bounds "
                << l + 1 - MARGIN << ".." << r - 1 - MARGIN << " x " << t + 1 - MARGIN << ".."
                << bt - 1 - MARGIN << " (xScale " << obj->xScale << ")";
            if (!resting) continue;
            EXPECT_TRUE(ink.x0 >= screenPx.x && ink.y0 >= screenPx.y && ink.x1 <= screenPx.x + screenPx.w &&
                        ink.y1 <= screenPx.y + screenPx.h)
                << describe(*obj) << " is cut by the screen's edge: drawn over pixels " << ink.x0 - MARGIN
                << ".." << ink.x1 - MARGIN << " x " << ink.y0 - MARGIN << ".." << ink.y1 - MARGIN;
        }
        if (resting) checkRows(app_.rt().stage());
        if (resting) checkContrast(what);
    }

    Uint32 framePixel(int x, int y) const {
        return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(frame_->pixels) +
                                               y * frame_->pitch)[x];
    }

    // Reads one object's legibility off the whole frame: the ring is its ink next to its
    // edge (the second pixel in, past the blended fringe), its body the ink deeper
    // than half its thickest stroke, and what lies around it the frame's pixels two to
    // AROUND + 1 out from its ink, where it puts none down itself.
    Legibility legibility(const Ink& ink, Uint8 inkAlpha = INK_ALPHA) const {
        Legibility out;
        const SDL_Rect screenPx{MARGIN, MARGIN, w_, h_};
        SDL_Rect grid{ink.area.x - AROUND - 1, ink.area.y - AROUND - 1, ink.area.w + 2 * AROUND + 2,
                      ink.area.h + 2 * AROUND + 2};
        if (!SDL_IntersectRect(&grid, &screenPx, &grid)) return out;
        // Something drawn over it (the feedback picture, a tile held over a card) hides it
        // rather than blending with it: read what shows of it only when most of it does.
        long solid = 0, hidden = 0;
        for (int y = ink.y0; y < ink.y1; ++y)
            for (int x = ink.x0; x < ink.x1; ++x) {
                if (ink.alphaAt(x, y) < SOLID_ALPHA) continue;
                ++solid;
                Uint32 a = ink.colour[size_t((y - ink.area.y) * ink.area.w + (x - ink.area.x))],
                       f = framePixel(x, y);
                for (int sh = 0; sh < 24; sh += 8)
                    if (std::abs(int((a >> sh) & 0xff) - int((f >> sh) & 0xff)) > 24) {
                        ++hidden;
                        break;
                    }
            }
        if (solid == 0 || hidden * 5 > solid) return out;
        auto inked = [&](int x, int y) { return ink.alphaAt(x, y) >= inkAlpha; };
        auto depth = depthIn(grid, inked);
        auto away = depthIn(
            grid, [&](int x, int y) { return !inked(x, y); }, true);
        int deepest = *std::max_element(depth.begin(), depth.end());
        std::vector<double> ring, body, around;
        for (int y = 0; y < grid.h; ++y)
            for (int x = 0; x < grid.w; ++x) {
                size_t i = size_t(y) * size_t(grid.w) + size_t(x);
                int px = grid.x + x, py = grid.y + y;
                if (depth[i] == 2) ring.push_back(luminance(framePixel(px, py)));
                if (depth[i] >= 4 && depth[i] * 2 >= deepest) body.push_back(luminance(framePixel(px, py)));
                // From the second pixel out: the first may take a blended edge of the object
                // itself, rastered or resampled a shade differently in the whole frame. Around
                // the slot's glyph lies its box.
                const bool aroundIt =
                    away[i] >= 2 && away[i] <= AROUND + 1 &&
                    (inkAlpha > INK_ALPHA ? ink.alphaAt(px, py) < GLYPH_ALPHA - 8 : ink.alphaAt(px, py) == 0);
                if (aroundIt) around.push_back(luminance(framePixel(px, py)));
            }
        if (ring.size() < 8 || around.size() < 8) return out;
        out.measured = true;
        const double r = median(ring);
        // A number of one colour (a dark one on a button) has no ring: its edge is its fill.
        if (body.size() >= 8 && contrast(median(body), r) >= ONE_COLOUR) out.fill = contrast(median(body), r);
        std::vector<double> c;
        c.reserve(around.size());
        for (double a : around) c.push_back(contrast(r, a));
        std::nth_element(c.begin(), c.begin() + long(double(c.size()) * AROUND_PERCENTILE), c.end());
        out.ring = c[size_t(double(c.size()) * AROUND_PERCENTILE)];
        return out;
    }

    // The median of a star's ink on the frame against the median of the frame around it.
    double starContrast(const Ink& ink) const {
        const SDL_Rect screenPx{MARGIN, MARGIN, w_, h_};
        SDL_Rect grid{ink.area.x - AROUND, ink.area.y - AROUND, ink.area.w + 2 * AROUND,
                      ink.area.h + 2 * AROUND};
        if (!SDL_IntersectRect(&grid, &screenPx, &grid)) return 99;
        auto away = depthIn(
            grid, [&](int x, int y) { return !ink.at(x, y); }, true);
        std::vector<double> in, around;
        for (int y = 0; y < grid.h; ++y)
            for (int x = 0; x < grid.w; ++x) {
                int px = grid.x + x, py = grid.y + y;
                int d = away[size_t(y) * size_t(grid.w) + size_t(x)];
                if (ink.at(px, py))
                    in.push_back(luminance(framePixel(px, py)));
                else if (d >= 1 && d <= AROUND && ink.alphaAt(px, py) == 0)
                    around.push_back(luminance(framePixel(px, py)));
            }
        if (in.empty() || around.empty()) return 99;
        return contrast(median(in), median(around));
    }

    // Every number and sign (and the chooser's stars) against what it is drawn on.
    void checkContrast(const std::string& what) {
        // By the renderer that drew each alone, right after, so that a text whose size
        // changes (a tile let go) is rastered the same in both.
        // The flying animals pass behind the exercise, faint, and go: what a number stands on
        // is the sky, the hills and the clouds (the animals' own rule is watchFlyingAnimals).
        std::vector<engine::DisplayObject*> hidden;
        hideFlyingAnimals(app_.rt().stage(), hidden);
        draw_->invalidate();
        SDL_FillRect(surface_, nullptr, 0);
        draw_->draw(app_.rt().stage());
        for (auto* o : hidden) o->isVisible = true;
        SDL_RenderFlush(sdl_);
        SDL_SetSurfaceBlendMode(surface_, SDL_BLENDMODE_NONE);
        SDL_BlitSurface(surface_, nullptr, frame_, nullptr);
        SDL_LockSurface(frame_);
        Worst& worst = worstByMode()[modeOf(app_.scene())];
        // What is drawn over a number for a moment (the feedback picture, the next buttons
        // sliding in, a tile let go on its way home) is not what it stands on: such a number
        // is read on another look.
        std::vector<engine::DrawItem> order;
        engine::buildDrawList(app_.rt().stage(), order);
        auto drawnOver = [&](const engine::DisplayObject* number) {
            engine::Bounds nb = number->stageBounds();
            bool after = false;
            for (const engine::DrawItem& it : order) {
                if (it.obj == number) {
                    after = true;
                    continue;
                }
                if (!after || isStar(*it.obj) || it.color.a <= 0) continue;
                engine::Bounds ob = it.obj->stageBounds();
                if (ob.xMin < nb.xMax && nb.xMin < ob.xMax && ob.yMin < nb.yMax && nb.yMin < ob.yMax)
                    return true;
            }
            return false;
        };
        std::vector<std::pair<const engine::DisplayObject*, const Ink*>> numbers, stars;
        for (auto& [obj, ink] : inks_) {
            if (ink.none() || obj->alpha <= 0) continue;
            if (isStar(*obj)) {
                stars.push_back({obj, &ink});
                // A star not earned must still be seen to be there: the whole of its ink
                // against the tile around it.
                const bool earned =
                    static_cast<const engine::Image&>(*obj).file().find("empty") == std::string::npos &&
                    obj->alpha >= 1;
                if (earned) continue;
                double star = starContrast(ink);
                worst.star = std::min(worst.star, star);
                EXPECT_GE(star, MIN_STAR_CONTRAST)
                    << describe(*obj) << " stands only " << star << ":1 against its tile";
                continue;
            }
            if (!isReadSymbol(*obj)) continue;
            // Coming onto the screen or leaving it (a card sliding): read once it is there.
            if (ink.x0 < MARGIN || ink.y0 < MARGIN || ink.x1 > MARGIN + w_ || ink.y1 > MARGIN + h_) continue;
            if (drawnOver(obj)) continue;
            if (obj->kind() == engine::Kind::Text) numbers.push_back({obj, &ink});
            // The slot's "?" is read against the drop box it stands in (the glyph is solid,
            // the box a veil), and the box must be there: most of the slot is inked.
            const bool slot = isQuestionMark(*obj);
            if (slot) {
                engine::Bounds b = obj->stageBounds();
                double area = (b.xMax - b.xMin) * (b.yMax - b.yMin) * lb_.scale * lb_.scale;
                long inked = 0;
                for (int y = ink.y0; y < ink.y1; ++y)
                    for (int x = ink.x0; x < ink.x1; ++x) inked += ink.at(x, y);
                EXPECT_GE(double(inked), MIN_DROP_BOX_SHARE * area) << describe(*obj) << " shows no drop box";
            }
            Legibility l =
                legibility(ink, slot && obj->kind() == engine::Kind::Image ? GLYPH_ALPHA : INK_ALPHA);
            if (!l.measured) continue;
            const std::string at = screen() + " " + what + " " + describe(*obj);
            if (l.fill < worst.fill) worst.fill = l.fill, worst.fillWhere = at;
            if (l.ring < worst.ring) worst.ring = l.ring, worst.ringWhere = at;
            EXPECT_GE(l.fill, MIN_CONTRAST)
                << describe(*obj) << ": its fill stands only " << l.fill << ":1 against its edge";
            EXPECT_GE(l.ring, MIN_CONTRAST)
                << describe(*obj) << ": its edge stands only " << l.ring << ":1 against what lies around it";
        }
        SDL_UnlockSurface(frame_);
        // A star over a level's number hides part of it.
        for (auto& [n, ni] : numbers)
            for (auto& [st, si] : stars) {
                if (n->parent() != st->parent()) continue;
                SDL_Rect both;
                if (!SDL_IntersectRect(&ni->area, &si->area, &both)) continue;
                long shared = 0;
                for (int y = both.y; y < both.y + both.h; ++y)
                    for (int x = both.x; x < both.x + both.w; ++x) shared += ni->at(x, y) && si->at(x, y);
                EXPECT_EQ(shared, 0) << describe(*n) << " is covered by a star over " << shared << " pixels";
            }
    }
    static void hideFlyingAnimals(engine::Group& g, std::vector<engine::DisplayObject*>& hidden) {
        for (auto& c : g.children()) {
            if (c->isVisible && isFlyingAnimal(*c)) {
                c->isVisible = false;
                hidden.push_back(c.get());
            }
            if (c->kind() == engine::Kind::Group) hideFlyingAnimals(static_cast<engine::Group&>(*c), hidden);
        }
    }
    static std::string modeOf(const std::string& scene) {
        if (scene == mm::SCENE_MENU) return "menu";
        for (const mm::ModeInfo& m : mm::modeInfos())
            if (scene == m.play || scene == m.twin)
                return m.word;
            else if (scene == m.chooser)
                return "chooser";
        return scene;
    }

    // Over `ms` of a tap scene, every few frames: no flying animal's ink inside the counted
    // animals' box, and none taller than they are.
    void watchFlyingAnimals(double ms) {
        SCOPED_TRACE(screen() + ", " + app_.scene() + ", flying animals");
        const engine::Group* grid = namedGroup(app_.rt().stage(), "animalGrid");
        ASSERT_NE(grid, nullptr);
        double tallest = 0;
        for (auto& c : grid->children())
            tallest = std::max(tallest, c->stageBounds().yMax - c->stageBounds().yMin);
        engine::Bounds b = grid->stageBounds();
        const int l = int(std::floor(lb_.offsetX + b.xMin * lb_.scale)),
                  t = int(std::floor(lb_.offsetY + b.yMin * lb_.scale));
        const int r = int(std::ceil(lb_.offsetX + b.xMax * lb_.scale)),
                  bt = int(std::ceil(lb_.offsetY + b.yMax * lb_.scale));
        constexpr double STEP_MS = 400;
        for (double waited = 0; waited < ms; waited += STEP_MS) {
            app_.wait(STEP_MS);
            drawInks(isFlyingAnimal);
            for (auto& [obj, ink] : inks_) {
                if (ink.none()) continue;
                long inside = 0;
                for (int y = std::max(t, ink.y0); y < std::min(bt, ink.y1); ++y)
                    for (int x = std::max(l, ink.x0); x < std::min(r, ink.x1); ++x) inside += ink.at(x, y);
                EXPECT_EQ(inside, 0) << describe(*obj) << " flies over the animals to count (" << inside
                                     << " pixels) at " << waited + STEP_MS << " ms";
                engine::Bounds ob = obj->stageBounds();
                EXPECT_LE(ob.yMax - ob.yMin, tallest + 0.5)
                    << describe(*obj) << " flies larger than the animals to count";
            }
        }
    }
    static const engine::Group* namedGroup(const engine::Group& g, const std::string& name) {
        for (auto& c : g.children()) {
            if (c->kind() != engine::Kind::Group) continue;
            auto& cg = static_cast<const engine::Group&>(*c);
            if (c->fields.name && *c->fields.name == name) return &cg;
            if (auto* f = namedGroup(cg, name)) return f;
        }
        return nullptr;
    }

    // The ink of a row element: its own, or that of what it holds (a button's picture).
    std::vector<const Ink*> inksOf(const engine::DisplayObject& o) const {
        std::vector<const Ink*> out;
        if (auto it = inks_.find(&o); it != inks_.end() && !it->second.none()) out.push_back(&it->second);
        if (o.kind() == engine::Kind::Group || o.kind() == engine::Kind::Button)
            for (auto& c : static_cast<const engine::Group&>(o).children())
                for (const Ink* i : inksOf(*c)) out.push_back(i);
        return out;
    }

    // Cards, trays and number rows: groups of two numbers or more.
    void checkRows(const engine::Group& g) {
        std::vector<const engine::DisplayObject*> elements;
        int numbers = 0;
        for (auto& c : g.children()) {
            if (!c->isVisible) continue;
            Shows s = shows(*c);
            if (s == Shows::Other) continue;
            elements.push_back(c.get());
            numbers += s == Shows::Number;
        }
        if (numbers >= 2) checkApart(elements);
        for (auto& c : g.children())
            if (c->isVisible && c->kind() == engine::Kind::Group)
                checkRows(static_cast<const engine::Group&>(*c));
    }

    void checkApart(const std::vector<const engine::DisplayObject*>& row) {
        for (size_t i = 0; i < row.size(); ++i)
            for (size_t j = i + 1; j < row.size(); ++j) {
                auto a = inksOf(*row[i]), b = inksOf(*row[j]);
                if (a.empty() || b.empty()) continue;
                // Two elements in one place are the slot and the number put into it.
                if (row[i]->x == row[j]->x && row[i]->y == row[j]->y) continue;
                for (const Ink* p : a)
                    for (const Ink* q : b) {
                        SDL_Rect both;
                        if (!SDL_IntersectRect(&p->area, &q->area, &both)) continue;
                        long shared = 0;
                        for (int y = both.y; y < both.y + both.h; ++y)
                            for (int x = both.x; x < both.x + both.w; ++x)
                                shared += p->at(x, y) && q->at(x, y);
                        EXPECT_EQ(shared, 0) << describe(*row[i]) << " and " << describe(*row[j]) << " share "
                                             << shared << " pixels";
                    }
                if (shows(*row[i]) != Shows::Number || shows(*row[j]) != Shows::Number) continue;
                Ink ua = box(a), ub = box(b);
                int gap = std::max({ub.x0 - ua.x1, ua.x0 - ub.x1, ub.y0 - ua.y1, ua.y0 - ub.y1});
                int tall = std::max(ua.y1 - ua.y0, ub.y1 - ub.y0);
                EXPECT_GE(gap, MIN_GAP_SHARE * tall)
                    << describe(*row[i]) << " and " << describe(*row[j]) << " stand " << gap
                    << " pixels apart: they read as one number";
            }
    }
    static Ink box(const std::vector<const Ink*>& inks) {
        Ink u;
        for (const Ink* i : inks) {
            u.x0 = std::min(u.x0, i->x0);
            u.y0 = std::min(u.y0, i->y0);
            u.x1 = std::max(u.x1, i->x1);
            u.y1 = std::max(u.y1, i->y1);
        }
        return u;
    }

    // A tile taken up grows on the screen as its scale says, and what it draws stays in its
    // bounds while it moves.
    void dragATile(const std::string& name) {
        json s = app_.state();
        auto tiles = mmtest::DragMatchPlayer::tiles(s["tree"]);
        ASSERT_FALSE(tiles.empty());
        const json& tile = tiles.front();
        const engine::DisplayObject* obj = objectWithId(app_.rt().stage(), tile["fields"]["id"].get<int>());
        ASSERT_NE(obj, nullptr);
        drawInks();
        Ink before = box(inksOf(*obj));
        auto [x, y] = mmtest::centreOf(tile);
        player_.touch("began", x, y);
        for (int i = 1; i <= 3; ++i) {
            player_.touch("moved", x, y - 12 * i);
            look(name + " tile held " + std::to_string(i), false);
        }
        Ink during = box(inksOf(*obj));
        player_.touch("ended", x, y - 36);
        app_.wait(100);
        ASSERT_FALSE(before.none());
        ASSERT_FALSE(during.none());
        double grew = double(during.x1 - during.x0) / (before.x1 - before.x0);
        double grewY = double(during.y1 - during.y0) / (before.y1 - before.y0);
        const double want = mm::DragMatchScene::DRAG_SCALE;
        EXPECT_NEAR(grew, want, 0.1 * want)
            << describe(*obj) << " dragged is drawn " << grew << " times as wide";
        EXPECT_NEAR(grewY, want, 0.1 * want)
            << describe(*obj) << " dragged is drawn " << grewY << " times as high";
    }
    // The tray's tile of that id.
    static const engine::DisplayObject* objectWithId(const engine::Group& g, int id) {
        for (auto& c : g.children()) {
            if (c->fields.id == id && c->hasTouchListeners() && c->fields.value && !c->fields.belongTo)
                return c.get();
            if (c->kind() == engine::Kind::Group)
                if (auto* f = objectWithId(static_cast<const engine::Group&>(*c), id)) return f;
        }
        return nullptr;
    }

    int looks() const { return looks_; }

  private:
    int w_, h_;
    mmtest::TestApp app_;
    mmtest::DragMatchPlayer player_;
    mmtest::TapPlayer taps_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<engine::Renderer> draw_;
    SDL_Surface* frame_ = nullptr;
    engine::Letterbox lb_;
    std::map<const engine::DisplayObject*, Ink> inks_;
    std::filesystem::path shots_;
    int looks_ = 0;
};

const char* const DRAG_MATCH_MODES[] = {"addition", "subtraction", "multiplication", "division",
                                        "missing_number"};

// Which levels a visit sees: all, or a sample that still meets each look the levels take
// (the first level, the first of each mode in text, the text cards' widest numbers, the last).
struct Levels {
    std::vector<int> dragMatch, counting, comparison;
    bool chooserPages = true;
};
std::vector<int> oneTo(int n) {
    std::vector<int> v;
    for (int i = 1; i <= n; ++i) v.push_back(i);
    return v;
}
Levels sampled() {
    return {{1, 10, 23, 37, 41, 57, 60}, {1, 20, 36}, {1, 10, 20}};
}
Levels everyLevel() {
    return {oneTo(60), oneTo(36), oneTo(20)};
}

// The chooser's first page with one level open, and its last with every level open and
// stars of every count earned.
void visitChooser(PixelVisit& v) {
    v.go("scene_chooseLevel_addition");
    v.app().wait(1000);
    v.look("chooser");
    mm::LevelManager& lm = *mm::levelManagerFor("addition");
    for (int level = 1; level <= lm.settings.totalLevels; ++level) {
        bool open = level <= lm.settings.totalLevels - 4;
        lm.updateLock(!open, level);
        if (open) lm.updateStars(level % 4, level);
    }
    lm.storePage(lm.settings.numPages);
    v.go(mm::SCENE_MENU);
    v.go("scene_chooseLevel_addition");
    v.app().wait(1000);
    v.look("chooser last page");
}

void visitEveryScene(int w, int h, const Levels& levels) {
    PixelVisit v(w, h);
    ASSERT_TRUE(v.ready());
    v.app().wait(3000);
    v.look("menu");
    visitChooser(v);

    int visit = 0;
    for (const char* mode : DRAG_MATCH_MODES) {
        const mm::ModeInfo& names = *mm::modeByMode(mode);
        for (int level : levels.dragMatch) {
            SCOPED_TRACE(std::string(mode) + " level " + std::to_string(level));
            mm::levelManagerFor(mode)->currentLevel = level;
            mm::myScore.levelCurrentHeart = mm::myScore.levelCurrentScore = 0;
            // The play scene and its twin in turn: a scene is not entered from itself.
            v.go(++visit % 2 ? names.play : names.twin);
            ASSERT_TRUE(v.player().waitForTray());
            std::string name = names.word + " " + std::to_string(level);
            v.look(name);
            v.dragATile(name);
            ASSERT_TRUE(v.player().solvePair());
            v.app().wait(200);
            v.look(name + " solved");
        }
    }

    struct TapLevels {
        const char* mode;
        const std::vector<int>& levels;
    } tapModes[] = {{"counting", levels.counting}, {"comparison", levels.comparison}};
    for (auto& m : tapModes) {
        const mm::ModeInfo& names = *mm::modeByMode(m.mode);
        for (int level : m.levels) {
            SCOPED_TRACE(std::string(m.mode) + " level " + std::to_string(level));
            mm::levelManagerFor(m.mode)->currentLevel = level;
            v.go(++visit % 2 ? names.play : names.twin);
            ASSERT_TRUE(v.taps().waitForAnswers());
            v.look(names.word + " " + std::to_string(level));
            // Two launches and the first's whole way over the animals.
            v.watchFlyingAnimals(8000);
        }
    }
    EXPECT_GT(v.looks(), 50);
}

bool sweepAsked() {
    const char* e = std::getenv("MM_PIXEL_SWEEP");
    return e && std::string(e) == "1";
}

}  // namespace

TEST(PixelTruth, EveryTextAndNumberIsDrawnWithinItsBoundsOnAFourByThreeScreen) {
    visitEveryScene(1024, 768, sampled());
    printWorst();
}
TEST(PixelTruth, OnAWideScreen) {
    visitEveryScene(1280, 720, sampled());
    printWorst();
}
TEST(PixelTruth, OnATallScreen) {
    visitEveryScene(720, 1280, sampled());
    printWorst();
}

// Every level of every mode: run by ctest as "pixel_sweep_*" (label "sweep"), which the
// sanitizer stage leaves to the sampled visit above.
class PixelSweep : public ::testing::TestWithParam<std::pair<int, int>> {};
TEST_P(PixelSweep, EveryLevel) {
    if (!sweepAsked()) GTEST_SKIP() << "MM_PIXEL_SWEEP=1 runs it";
    visitEveryScene(GetParam().first, GetParam().second, everyLevel());
    printWorst();
}
INSTANTIATE_TEST_SUITE_P(Screens, PixelSweep,
                         ::testing::Values(std::pair{1024, 768}, std::pair{1280, 720}, std::pair{720, 1280}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });
