/*
 * Builds a small playable placeholder from a mode's identifier. The constructor sets where the
 * back key leads and loads the sounds, create draws the background, back button, title and two
 * boxes, and hide gives the sounds back. The "next" box leads to the twin of the scene's own name,
 * so the level can be replayed under alternating names.
 */
#include "game/standin_scenes.h"

#include <vector>

#include "app/back_key.h"
#include "app/common.h"
#include "app/globals.h"
#include "app/scene_names.h"
#include "progress/level_manager.h"

namespace mm {

namespace {
using engine::SceneOptions;

// A plain labelled box that runs its action when a touch ends on it.
void labelButton(engine::Group& parent, const std::string& label, double x, double y,
                 std::function<void()> action) {
    auto box = engine::newRect(&parent, x, y, 260, 64);
    box->fill = rgb(60, 130, 200);
    box->fields.name = label;
    auto text = engine::newText(&parent, label, x, y, engine::FontKind::Bold, 30);
    text->fill = rgb(255, 255, 255);
    // The box owns this listener, so a shared pointer captured here would form a cycle and keep
    // the box alive.
    std::weak_ptr<engine::DisplayObject> weak = box;
    box->addTouchListener([weak, action](engine::TouchEvent& e) {
        // A finger lifted outside the box does nothing, but every phase of the touch still counts
        // as handled.
        auto b = weak.lock();
        if (b && e.phase == engine::TouchPhase::Ended && b->hitLocal(b->stageToLocal({e.x, e.y}))) action();
        return true;
    });
}

void title(engine::Group& parent, const std::string& name) {
    auto t = engine::newText(&parent, name, centerX, 60, engine::FontKind::Bold, 36);
    t->fill = rgb(255, 255, 255);
}

class StandInPlay : public engine::Scene {
  public:
    explicit StandInPlay(const ModeScenes& m) : m_(m) {
        backKey::gotoScene(m_.chooser);
        correctSounds_.loadCorrectSounds();
    }
    void create() override {
        createBackgroundImage(view(), "images/background.png");
        createBackButton(view(), rt().scenes(), m_.chooser);
        title(view(),
              "scene_" + m_.word + " - level " + std::to_string(levelManagerFor(m_.mode)->currentLevel));
        // Stands in for a correct answer until the mode's scene is built.
        labelButton(view(), "correct", centerX, centerY + 110, [this] { correctSounds_.playCorrectSound(); });
        labelButton(view(), "next", centerX, centerY, [this] {
            // The handle is kept so that hide can cancel a change still waiting out its half
            // second.
            sceneTimers_.push_back(rt().timers().performWithDelay(
                500,
                [this](engine::TimerEvent&) {
                    rt().scenes().gotoScene(twinOf(name()), {SceneOptions::Effect::Fade, -1});
                },
                1, guard()));
        });
    }
    void hide(engine::ScenePhase phase) override {
        // Waits for the last phase, so the sounds stay loaded while the scene fades out.
        if (phase != engine::ScenePhase::Did) return;
        cancelAllTimers(sceneTimers_);
        correctSounds_.disposeCorrectSounds();
    }

  private:
    ModeScenes m_;
    std::vector<engine::TimerHandle> sceneTimers_;
    CorrectSounds correctSounds_;
};
}  // namespace

std::unique_ptr<engine::Scene> makeStandInPlay(const std::string& mode) {
    // The mode must be one that modeByMode finds, since its result is dereferenced directly.
    return std::make_unique<StandInPlay>(*modeByMode(mode));
}

}  // namespace mm
