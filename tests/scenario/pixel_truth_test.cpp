// What the child sees is what the state says. Over a scripted visit of every scene (the menu,
// a chooser, each drag-and-match mode at levels 1, 10, 37, 41, 57 and 60, counting and
// comparison at three levels) on a 4:3, a 16:9 and a tall screen, every text and every
// exercise picture is drawn alone, as the renderer places it, into a surface with a margin
// around the screen, and its pixels are read:
// - what is drawn of it lies inside the bounds the state gives it (a pixel of slack) and
//   inside the screen;
// - no two numbers or signs of one card, of the tray or of a number row share a pixel, and
//   two numbers stand far enough apart to read as two;
// - a dragged tile grows on the screen as its scale says.
// MM_PIXEL_SHOTS=DIR also leaves a screenshot of each look in DIR, for a person to judge.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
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

// The pixels one object put down, in surface pixels.
struct Ink {
    SDL_Rect area{0, 0, 0, 0};
    std::vector<bool> on;
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;  // ink box, x1 and y1 excluded
    bool none() const { return x0 > x1; }
    bool at(int x, int y) const {
        if (x < area.x || y < area.y || x >= area.x + area.w || y >= area.y + area.h) return false;
        return on[size_t((y - area.y) * area.w + (x - area.x))];
    }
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
        if (const char* dir = std::getenv("MM_PIXEL_SHOTS")) shots_ = dir;
    }
    ~PixelVisit() {
        draw_.reset();
        if (sdl_) SDL_DestroyRenderer(sdl_);
        if (surface_) SDL_FreeSurface(surface_);
    }
    bool ready() const { return draw_ != nullptr; }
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
        inks_.clear();
        SDL_FillRect(surface_, nullptr, 0);
        auto pick = [](const engine::DisplayObject& o) {
            return o.kind() == engine::Kind::Text || isExercisePicture(o);
        };
        draw_->drawEach(
            app_.rt().stage(), pick, [this](const engine::DisplayObject& o, const SDL_Rect& touched) {
                Ink& ink = inks_[&o];
                const SDL_Rect all{0, 0, surface_->w, surface_->h};
                if (!SDL_IntersectRect(&touched, &all, &ink.area)) return;
                ink.on.assign(size_t(ink.area.w) * size_t(ink.area.h), false);
                SDL_LockSurface(surface_);
                for (int y = ink.area.y; y < ink.area.y + ink.area.h; ++y) {
                    auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface_->pixels) +
                                                                y * surface_->pitch);
                    for (int x = ink.area.x; x < ink.area.x + ink.area.w; ++x) {
                        if ((row[x] >> 24) < INK_ALPHA) continue;
                        ink.on[size_t((y - ink.area.y) * ink.area.w + (x - ink.area.x))] = true;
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
    engine::Letterbox lb_;
    std::map<const engine::DisplayObject*, Ink> inks_;
    std::filesystem::path shots_;
    int looks_ = 0;
};

const int DRAG_MATCH_LEVELS[] = {1, 10, 37, 41, 57, 60};
const char* const DRAG_MATCH_MODES[] = {"addition", "subtraction", "multiplication", "division",
                                        "missing_number"};

void visitEveryScene(int w, int h) {
    PixelVisit v(w, h);
    ASSERT_TRUE(v.ready());
    v.app().wait(3000);
    v.look("menu");
    v.go("scene_chooseLevel_addition");
    v.app().wait(1000);
    v.look("chooser");

    int visit = 0;
    for (const char* mode : DRAG_MATCH_MODES) {
        const mm::ModeInfo& names = *mm::modeByMode(mode);
        for (int level : DRAG_MATCH_LEVELS) {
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
        std::vector<int> levels;
    } tapModes[] = {{"counting", {1, 20, 36}}, {"comparison", {1, 10, 20}}};
    for (auto& m : tapModes) {
        const mm::ModeInfo& names = *mm::modeByMode(m.mode);
        for (int level : m.levels) {
            SCOPED_TRACE(std::string(m.mode) + " level " + std::to_string(level));
            mm::levelManagerFor(m.mode)->currentLevel = level;
            v.go(++visit % 2 ? names.play : names.twin);
            ASSERT_TRUE(v.taps().waitForAnswers());
            v.look(names.word + " " + std::to_string(level));
        }
    }
    EXPECT_GT(v.looks(), 100);
}

}  // namespace

TEST(PixelTruth, EveryTextAndNumberIsDrawnWithinItsBoundsOnAFourByThreeScreen) {
    visitEveryScene(1024, 768);
}
TEST(PixelTruth, OnAWideScreen) {
    visitEveryScene(1280, 720);
}
TEST(PixelTruth, OnATallScreen) {
    visitEveryScene(720, 1280);
}
