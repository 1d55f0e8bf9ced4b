// The drag-and-match play scene: two exercise cards with a question mark each, a tray of
// four number tiles, and the child drags the right tile onto each question mark. A mode
// configures it with its DragMatchMode; the scene registered under the play scene's name
// and under its twin's is the same, and each leads to the other when a pair is solved.
//
// A visit: build (back-key target, physics, sounds, groups), create (background, hearts,
// flying animals, balloons, back button, level label, cards, tray), show "did" (matching
// on, cards slide down, tray rises), matches, then either the next-exercise buttons or the
// level's completion, and hide "did" (matching off, every tween, timer and component
// stopped, sounds released).
#pragma once
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/common.h"
#include "app/mode_info.h"
#include "engine/anim/timers.h"
#include "engine/audio/audio.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene.h"
#include "modes/drag_match/drag_match_mode.h"
#include "modes/level_completion.h"
#include "modes/play_frame.h"

namespace mm {

class ExerciseCard;
class HeartsBar;
class Balloons;
class FlyingAnimals;
class TopDownImageMover;
class LevelManager;
struct ModeInfo;

class DragMatchScene : public engine::Scene {
  public:
    static constexpr double TILE_SCALE = 0.8;
    static constexpr double DRAG_SCALE = 1.5;
    static constexpr double TAP_SLOP = 12;  // a touch that moved less is a tap, not a drag
    static constexpr double PLACED_NUMBER_SCALE = 0.8;
    static constexpr double PLACED_TEXT_SIZE = 150;
    static constexpr double TRAY_PITCH = 250;
    static constexpr double TRAY_REST_Y = -200;
    static constexpr double FOLLOW_UP_MS = 1000;
    static constexpr double TRAY_DROP_DELAY_MS = 100;
    static constexpr double TRAY_DROP_MS = 500;
    static constexpr double ANIMAL_PERIOD_MS = 1000;
    static constexpr double RETURN_DELAY_MS = 10000;  // from the last heart to the chooser

    // Building the scene is its "build" step: the scene manager makes a new one per entry.
    explicit DragMatchScene(DragMatchMode mode);
    ~DragMatchScene() override;

    void create() override;
    void show(engine::ScenePhase phase) override;
    void hide(engine::ScenePhase phase) override;
    void destroy() override {}

    // The tile lifted by a tap, if any.
    engine::ObjPtr liftedTile() const { return lifted_.lock(); }

    // The overlap handler; listening runs from show "did" to hide "did".
    void onCollision(engine::CollisionEvent& e);

    // The visit's state, for tests and the state dump.
    bool gameActive() const { return gameActive_; }
    int numberRange() const { return numberRange_; }
    bool useImages() const { return useImages_; }
    bool tilesUseImages() const { return tilesUseImages_; }
    int solvedCount() const { return solvedCount_; }
    const dragMatch::Exercise& exercise(int i) const { return exercises_.at(size_t(i)); }
    const std::vector<int>& answers() const { return answers_; }
    double tileTextSize() const { return tileTextSize_; }
    const DragMatchMode& mode() const { return mode_; }

  private:
    struct Tile {
        engine::Handle<> obj;
        int id = 0;
        int value = 0;
        double restXScale = 1, restYScale = 1;
        engine::Handle<> overWrongSlot;  // a slot of another value it overlaps now
    };
    struct Slot {
        engine::Handle<> obj;
        int card = 0;  // 0: first card, 1: second
    };
    struct Home {
        double x = 0, y = 0;
    };

    void setNumberRange();
    void createExercises();
    void createAnswerTray();
    void raiseAnswerTray();
    void onTileDragBegin(engine::DisplayObject& tile);
    void onTileDragEnd(engine::DisplayObject& tile);
    void onTileTap(engine::DisplayObject& tile);
    void onSlotTap(engine::DisplayObject& slot);
    // A tap on the object, while the scene lives, goes to the handler.
    void onTap(const engine::ObjPtr& obj, void (DragMatchScene::*handler)(engine::DisplayObject&));
    void putBackLifted();
    void placeNumberInCard(const Slot& slot, int value);
    void checkAnswer(const Tile& tile);
    void showAnswerFeedback();
    void prepareNextExercise();
    void createNextButtons();
    void goToNextExercise();
    Tile* tileOf(const engine::DisplayObject* o);
    Slot* slotOf(const engine::DisplayObject* o);
    int level() const;

    DragMatchMode mode_;

    // The visit's state, from its first value on every build.
    bool gameActive_ = false;
    int numberRange_ = 0;
    std::array<dragMatch::Exercise, 2> exercises_{};
    bool useImages_ = true;
    bool tilesUseImages_ = true;
    int solvedCount_ = 0;
    std::array<Home, 4> homePositions_{};
    bool cardsInPlace_ = false;
    bool leaving_ = false;  // a next button was released
    std::vector<int> answers_;
    double tileTextSize_ = 0;
    // For the exercise history: the game time of the show, and per card the values
    // dropped on it that were not its answer.
    double shownAt_ = 0;
    std::array<std::vector<int>, 2> wrongDrops_;

    std::shared_ptr<engine::Group> tray_, overlay_;
    std::array<std::shared_ptr<ExerciseCard>, 2> cards_;
    std::vector<Tile> tiles_;
    std::vector<Slot> slots_;
    // The tile a tap lifted, held until a tap on a slot drops it or a second tap on it puts
    // it back.
    engine::Handle<> lifted_;
    NextButtons next_;
    engine::TimerHandle trayPoll_;
    std::optional<int> collisionListener_;

    OwnedSound pop_;  // released in hide, or with the scene when the app closes
    PlayFrame frame_;
};

std::unique_ptr<engine::Scene> makeDragMatchScene(const DragMatchMode& mode);

// What every drag-and-match mode's ModeInfo shares: a mistake costs no point, the smiley
// grows to full size, the chooser returns 10 s after the last heart, two exercises make a
// unit, and the play scene is this one over the mode's description. The mode adds its
// names, levels, menu button and report wording.
ModeInfo dragMatchModeInfo(const DragMatchMode& (*description)());

}  // namespace mm
