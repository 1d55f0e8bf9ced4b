// The renderer draws only the rectangles that changed, over the pixels of the frame before.
// Over a visit of every scene of the game (walked from the scene list, so that scenes added
// later are visited too), each frame drawn that way must equal, pixel for pixel, a full
// redraw of the same tree, and so must every screenshot.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "app/my_score.h"
#include "app/scene_names.h"
#include "engine/render/png_file.h"
#include "engine/render/renderer.h"
#include "tests/scenario/drag_match_player.h"
#include "tests/support/test_app.h"

namespace {

using mmtest::json;

class IdentityVisit {
  public:
    IdentityVisit(int w, int h) : app_(mmtest::screenOf(w, h)), player_([this](const std::string& l) {
                                                                   return app_.cmd(l);
                                                               }) {
        full_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
        sdl_ = full_ ? SDL_CreateSoftwareRenderer(full_) : nullptr;
        if (sdl_) {
            fullDraw_ = std::make_unique<engine::Renderer>(sdl_, app_.rt().resources(), SDL_PIXELFORMAT_RGB888, true);
            fullDraw_->setLetterbox(engine::Letterbox::fit(w, h, engine::Runtime::CONTENT_WIDTH,
                                                           engine::Runtime::CONTENT_HEIGHT));
        }
        // Every frame is drawn offscreen the way the window draws it, and compared.
        app_.rt().addFrameListener([this](double) { drawAndCompare(); });
    }
    ~IdentityVisit() {
        fullDraw_.reset();
        if (sdl_) SDL_DestroyRenderer(sdl_);
        if (full_) SDL_FreeSurface(full_);
    }
    bool ready() const { return fullDraw_ != nullptr; }

    void drawAndCompare() {
        engine::Runtime& rt = app_.rt();
        visited_.insert(rt.scenes().currentName());
        rt.renderOffscreen();
        SDL_Surface* part = rt.offscreenSurface();
        fullDraw_->invalidate();
        fullDraw_->draw(rt.stage());
        SDL_RenderFlush(sdl_);
        ++compared_;
        long differ = 0;
        int firstX = -1, firstY = -1;
        for (int y = 0; y < full_->h; ++y) {
            auto* a = static_cast<const Uint32*>(part->pixels) + y * part->pitch / 4;
            auto* b = static_cast<const Uint32*>(full_->pixels) + y * full_->pitch / 4;
            if (std::memcmp(a, b, size_t(full_->w) * 4) == 0) continue;
            for (int x = 0; x < full_->w; ++x)
                if (a[x] != b[x]) {
                    if (!differ) firstX = x, firstY = y;
                    ++differ;
                }
        }
        if (!differ) return;
        if (failures_++ < 3) {
            std::string stem = testing::TempDir() + "mm-identity-" + std::to_string(compared_);
            std::string why;
            engine::writePng(part, stem + "-drawn.png", why);
            engine::writePng(full_, stem + "-full.png", why);
            ADD_FAILURE() << differ << " pixels differ from a full redraw in frame " << compared_ << " of "
                          << rt.scenes().currentName() << ", the first at " << firstX << "," << firstY
                          << "; both frames are in " << stem << "-*.png";
        }
    }

    void wait(double ms) { app_.wait(ms); }
    void settle() {
        app_.settle();
        wait(100);
    }
    void go(const std::string& scene) {
        app_.rt().scenes().gotoScene(scene, {engine::SceneOptions::Effect::Fade, -1});
        settle();
    }

    // One mode: its chooser, a tile tapped, the play scene with a pair solved where it has
    // answer slots, and its twin.
    void visitMode(const mm::ModeInfo& m) {
        go(m.chooser);
        wait(1000);
        bool tapped = mmtest::tapWhere(app_, [](const json& n) { return n["fields"].value("levelNum", 0) == 1; });
        settle();
        if (!tapped || app_.scene() != m.play) go(m.play);
        wait(2500);
        if (!mmtest::DragMatchPlayer::slots(app_.state()["tree"]).empty()) {
            player_.waitForTray();
            player_.solvePair();
            wait(1500);
            if (player_.press("nextButton")) settle();
        }
        if (app_.scene() != m.twin) go(m.twin);
        wait(2500);
    }

    // The last pair of a level of addition, and the whole celebration up to the chooser.
    void celebrate() {
        mm::myScore.levelCurrentHeart = 9;
        mm::myScore.levelCurrentScore = 9;
        go("scene_chooseLevel_addition");
        mmtest::tapWhere(app_, [](const json& n) { return n["fields"].value("levelNum", 0) == 1; });
        player_.waitForScene("scene_addition");
        player_.waitForTray();
        EXPECT_TRUE(player_.solvePair());
        wait(11000);
    }

    mmtest::TestApp& app() { return app_; }
    const std::set<std::string>& visited() const { return visited_; }
    long compared() const { return compared_; }

  private:
    mmtest::TestApp app_;
    mmtest::DragMatchPlayer player_;
    SDL_Surface* full_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<engine::Renderer> fullDraw_;
    std::set<std::string> visited_;
    long compared_ = 0;
    int failures_ = 0;
};

void visitEverything(int w, int h) {
    IdentityVisit v(w, h);
    ASSERT_TRUE(v.ready());
    // The menu with its sun, animals and flyers, and the music switch both ways.
    v.wait(4000);
    for (int i = 0; i < 2; ++i) {
        mmtest::tapWhere(v.app(), [](const json& n) { return n["fields"].value("name", "") == "on" ||
                                                              n["fields"].value("name", "") == "off"; });
        v.wait(500);
    }
    for (const mm::ModeInfo& m : mm::modeInfos()) {
        SCOPED_TRACE(m.mode);
        v.visitMode(m);
        v.go(mm::SCENE_MENU);
        v.wait(1000);
    }
    v.celebrate();

    std::set<std::string> all{mm::SCENE_MENU};
    for (const mm::ModeInfo& m : mm::modeInfos()) all.insert({m.chooser, m.play, m.twin});
    for (const std::string& s : all) EXPECT_TRUE(v.visited().count(s)) << s << " was not visited";
    // The frames must have been drawn in part, and skipped, for the comparison to mean anything.
    const engine::Renderer::Stats& st = v.app().rt().offscreenRenderer()->stats();
    EXPECT_GT(st.partial, 100u) << "full " << st.full << ", skipped " << st.skipped;
    EXPECT_GT(st.skipped, 10u) << "full " << st.full << ", partial " << st.partial;
    EXPECT_GT(v.compared(), 1000);
}

}  // namespace

TEST(RenderIdentity, EveryFrameOfEverySceneEqualsAFullRedraw) { visitEverything(1024, 768); }

// A wide screen: bands, and every picture scaled to a size other than its natural one.
TEST(RenderIdentity, OnAWideScreenToo) { visitEverything(1280, 720); }
