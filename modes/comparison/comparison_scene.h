// The comparison play scene: a block of small animals slides down, four numbers on yellow
// buttons rise, and the child taps the number that counts the animals; the tapped button
// turns green when right and red when wrong. One exercise a visit; "scene_comparison" and
// "scene_comparison2" are this scene built twice (the twin draws its animal from the first
// 22 pictures), each leading to the other.
//
// A visit: build (back-key target, sounds, groups, state), create (background, flying
// animals, hearts, balloons, back button, level label, count, numbers, colour buttons, block),
// show "did" (the block slides in, the numbers and buttons rise and bob), taps (TapFlow),
// the next button or the level's completion, hide "did" (everything stopped).
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/common.h"
#include "app/mode_info.h"
#include "engine/anim/timers.h"
#include "engine/scene/scene.h"
#include "modes/level_completion.h"
#include "modes/play_frame.h"
#include "modes/tap_flow/tap_flow.h"

namespace mm {

class LevelManager;

inline const std::string COMPARISON = "comparison";
// The mode's level manager, made the first time it is asked for.
LevelManager& zorb_levelmanager_comparison();

class HeartsBar;
class Balloons;
class FlyingAnimals;
class TopDownImageMover;
class LevelManager;
struct ModeInfo;

class ComparisonScene : public engine::Scene {
  public:
    // The block is drawn as large as the room between the top furniture and the numbers
    // allows, up to the size of a counting grid's animal.
    static constexpr double MAX_ANIMAL_SCALE = 0.5;
    static constexpr int GRID_COLUMNS = 12;
    static constexpr double GRID_GAP_X = 5, GRID_GAP_Y = 3;
    static constexpr double BLOCK_MARGIN = 10;  // kept clear around the block
    static constexpr double NUMBER_TEXT_SIZE = 44;
    // The widest a number may be, as a share of its button: inside the pale face.
    static constexpr double NUMBER_MAX_WIDTH = 0.55;
    static constexpr double BUTTON_GAP = 20;
    static constexpr double COLOUR_SCALE = 0.4;
    static constexpr double RISE = 100;
    static constexpr double BOBBING_AMPLITUDE = 5;
    static constexpr double BOBBING_START_MS = 500;
    static constexpr double SLIDE_DELAY_MS = 100;
    static constexpr double SLIDE_MS = 1000;
    static constexpr double RISE_DELAY_MS = 100;
    static constexpr double RISE_MS = 500;
    static constexpr double LEAVE_DELAY_MS = 100;
    static constexpr double LEAVE_MS = 500;
    static constexpr double NEXT_SCALE = 0.4;
    static constexpr double ANIMAL_PERIOD_MS = 3000;
    static constexpr int PLAY_PICTURES = 100, TWIN_PICTURES = 22;

    ComparisonScene();
    ~ComparisonScene() override;

    void create() override;
    void show(engine::ScenePhase phase) override;
    void hide(engine::ScenePhase phase) override;
    void destroy() override {}

    // The visit's state, for tests.
    int numberRange() const { return numberRange_; }
    int animalCount() const { return animalCount_; }
    const std::vector<int>& answers() const { return answers_; }
    double rowRestY() const { return rowRestY_; }
    double gridLandingY() const { return gridLandingY_; }
    double animalScale() const { return animalScale_; }
    const TapFlow& flow() const { return flow_; }

  private:
    enum Colour { YELLOW, GREEN, RED };
    void createGrid(int picture);
    void createNumberRow();
    void createColourButtons();
    void raiseRow();
    void startBobbing();
    void onButtonTap(int position, int value);
    void showOnly(int position, Colour colour);
    void leaveAndOfferNext();
    int level() const;

    int numberRange_ = 0;
    int animalCount_ = 0;
    std::vector<int> answers_;
    double rowRestY_ = 0;
    double riseBy_ = RISE;  // from below the screen to the row's place
    double gridLandingY_ = 0;
    double gridAboveY_ = 0;  // wholly above the screen: where the block comes from and goes
    double animalScale_ = 0;

    std::shared_ptr<engine::Group> background_, grid_, row_, overlay_;
    std::shared_ptr<engine::Text> label_;
    std::array<std::shared_ptr<engine::Group>, 3> colours_;
    std::vector<std::shared_ptr<TopDownImageMover>> bobbing_;

    OwnedSound wrong_, pop_;
    PlayFrame frame_;
    TapFlow flow_;
};

std::unique_ptr<engine::Scene> makeComparisonScene();

namespace comparison {
// Who the mode is: its names, levels, report wording and scene.
ModeInfo info();
}  // namespace comparison

}  // namespace mm
