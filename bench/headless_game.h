// A seeded headless game driven through the control mode, for the benchmarks that play it.
#pragma once
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/constants.h"
#include "app/my_score.h"
#include "app/scene_names.h"
#include "engine/render/renderer.h"
#include "game/app.h"
#include "game/control.h"
#include "modes/addition/addition.h"
#include "progress/level_manager.h"
#include "tests/scenario/drag_match_player.h"
#include "tests/support/fixtures.h"
#include "tests/support/tree.h"

namespace benchgame {

using nlohmann::json;

class HeadlessGame {
  public:
    explicit HeadlessGame(uint64_t seed) {
        mm::AppOptions o;
        o.headless = true;
        o.control = true;
        o.seed = seed;
        o.dataDir = dir_.path();
        app_ = std::make_unique<mm::App>(o);
        control_ = std::make_unique<mm::Controller>(*app_);
        app_->runtime().frame();
        player_ = std::make_unique<mmtest::DragMatchPlayer>([this](const std::string& line) {
            bool quit = false;
            return control_->handle(line, quit);
        });
    }
    ~HeadlessGame() {
        player_.reset();
        control_.reset();
        app_.reset();
    }
    engine::Runtime& rt() { return app_->runtime(); }
    mmtest::DragMatchPlayer& player() { return *player_; }

    // Every level up to this one open, the chooser on its page: the child has come this far.
    // (Saved to disk, so kept out of the timed part.)
    void openUpTo(const std::string& mode, int level) {
        mm::LevelManager* manager = mm::levelManagerFor(mode);
        if (!manager || level <= 1) return;
        manager->loadProgress();
        for (int l = 2; l <= level; ++l) manager->updateLock(false, l);
        manager->storePage((level - 1) / (manager->settings.numCols * manager->settings.numRows) + 1);
    }

    // From the chooser to the level's end: false when a step of the way did not work or the
    // level did not finish.
    bool playLevel(const std::string& mode, int level, int visits = 10) {
        const mm::ModeInfo* names = mm::modeByMode(mode);
        if (!names) return false;
        rt().scenes().gotoScene(names->chooser);
        if (!player_->waitForScene(names->chooser)) return false;
        auto tile = mmtest::tapPoint(player_->state()["tree"], [&](const json& n) {
            return n["fields"].value("levelNum", 0) == level;
        });
        if (!tile) return false;
        player_->cmd("tap " + std::to_string(tile->first) + " " + std::to_string(tile->second));
        for (int visit = 1; visit <= visits; ++visit) {
            if (!player_->waitForScene(visit % 2 ? names->play : names->twin)) return false;
            if (!player_->waitForTray() || !player_->solvePair()) return false;
            if (visit < visits && !player_->press("nextButton")) return false;
        }
        return player_->state()["score"]["levelCurrentHeart"] == 0;  // finished, the score back to 0
    }

    // Each iteration steps a frame and times its offscreen draw alone: only what changed,
    // as the window draws it, or in full.
    void timeDraws(benchmark::State& state, bool full) {
        rt().renderOffscreen();
        engine::Renderer& draw = *rt().offscreenRenderer();
        for (auto _ : state) {
            rt().frame();
            auto t0 = std::chrono::steady_clock::now();
            if (full) draw.invalidate();
            rt().renderOffscreen();
            state.SetIterationTime(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
    }

  private:
    mmtest::TempDir dir_;  // removed after the game that uses it
    std::unique_ptr<mm::App> app_;
    std::unique_ptr<mm::Controller> control_;
    std::unique_ptr<mmtest::DragMatchPlayer> player_;
};

// Starts from the last pair of a level, solves it and waits until the balloons and
// confetti are in full flight (they rise for 5 s, two of each every 500 ms).
inline std::unique_ptr<HeadlessGame> celebrating() {
    auto game = std::make_unique<HeadlessGame>(7);
    mm::myScore.levelCurrentHeart = 9;
    mm::myScore.levelCurrentScore = 9;
    if (!game->playLevel(mm::ADDITION, 1, 1)) return nullptr;
    game->rt().advance(4000);
    return game;
}

}  // namespace benchgame
