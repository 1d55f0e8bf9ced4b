// The counting play scene: animals fall one by one into a grid, four number tiles rise, and
// the child taps the number that counts the animals. One exercise a visit; the scene
// registered as "scene_count" and as "scene_count2" is the same, each leading to the other.
//
// A visit: build (back-key target, sounds, groups, state), create (background, hearts,
// flying animals, balloons, back button, level label, count, grid, tray), show "did" (the
// fall, then the tiles rise and bob), taps (see TapFlow), the smiley and next buttons or
// the level's completion, and hide "did" (every tween, timer and component stopped).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/common.h"
#include "app/mode_info.h"
#include "engine/anim/timers.h"
#include "engine/scene/scene.h"
#include "modes/counting/counting_rules.h"
#include "modes/level_completion.h"
#include "modes/play_frame.h"
#include "modes/tap_flow/tap_flow.h"

namespace mm {

class LevelManager;

inline const std::string COUNTING = "counting";
// The mode's level manager, made the first time it is asked for.
LevelManager& zorb_levelmanager_count();

class HeartsBar;
class Balloons;
class FlyingAnimals;
class TopDownImageMover;
class LevelManager;
struct ModeInfo;

class CountingScene : public engine::Scene {
  public:
    static constexpr double TILE_SCALE = 0.8;
    static constexpr double TRAY_PITCH = 200;
    static constexpr double TILE_GAP = 40;  // at least, between two tiles of the tray
    static constexpr double FALL_FIRST_MS = 300;
    static constexpr double FALL_STEP_MS = 200;
    static constexpr double FALL_MS = 500;
    static constexpr double TRAY_RISE_DELAY_MS = 200;
    static constexpr double TRAY_RISE_MS = 600;
    static constexpr double BOBBING_AMPLITUDE = 10;
    static constexpr double LEAVE_DELAY_MS = 100;
    static constexpr double LEAVE_MS = 500;
    static constexpr double GRID_LEAVE_Y = -600;
    static constexpr double SMILEY_REMOVE_MS = 500;
    static constexpr double ANIMAL_PERIOD_MS = 3000;
    // Kept clear between the animals and the screen's edges, the level label and the tray
    // when the usual grid has to shrink.
    static constexpr double GRID_MARGIN = 10;

    CountingScene();
    ~CountingScene() override;

    void create() override;
    void show(engine::ScenePhase phase) override;
    void hide(engine::ScenePhase phase) override;
    void destroy() override {}

    // The visit's state, for tests.
    int minCount() const { return minCount_; }
    int maxCount() const { return maxCount_; }
    int animalCount() const { return animalCount_; }
    const std::vector<int>& answers() const { return answers_; }
    const counting::GridFit& gridFit() const { return fit_; }
    double trayPitch() const { return trayPitch_; }
    const TapFlow& flow() const { return flow_; }

  private:
    void createGrid();
    void createAnswerTray();
    void startFall();
    void raiseTray();
    void onTileTap(int value);
    void leaveAndOfferNext();
    void createNextButtons();
    void goToNextExercise();
    int level() const;

    int minCount_ = 0, maxCount_ = 0, animalCount_ = 0;
    std::vector<int> answers_;
    counting::GridFit fit_;
    int tilesArrived_ = 0;
    double trayPitch_ = TRAY_PITCH;

    std::shared_ptr<engine::Group> background_, grid_, tray_, overlay_;
    std::shared_ptr<engine::Text> label_;
    std::shared_ptr<TopDownImageMover> trayBobbing_;
    NextButtons next_;

    OwnedSound wrong_, pop_;
    PlayFrame frame_;
    TapFlow flow_;
};

std::unique_ptr<engine::Scene> makeCountingScene();

namespace counting {
// Who the mode is: its names, levels, report wording and scene.
ModeInfo info();
}  // namespace counting

}  // namespace mm
