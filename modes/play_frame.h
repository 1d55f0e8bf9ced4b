// The frame every play scene shares: the background, the hearts bar, the flying animals,
// the balloons, the back button and the level label, the completion's parts, and the ways on
// (the feedback picture, the next-exercise buttons sliding in, the change to the twin). Each
// scene builds the parts in its own drawing order and puts its exercise between them.
//
//   frame_.build(MODE);                          // in the scene's build, after its own sounds
//   frame_.createBackground(view()); ...         // in create, in the scene's order
//   frame_.prepareCompletion(overlay, guard());  // once hearts, balloons and overlay exist
//   frame_.destroy();                            // in hide "did"
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "app/common.h"
#include "engine/display/display.h"
#include "engine/platform/guard.h"
#include "modes/level_completion.h"

namespace mm {

class HeartsBar;
class Balloons;
class FlyingAnimals;
class TopDownImageMover;
class LevelManager;
struct ModeInfo;

namespace playFrame {
inline const std::string BACKGROUND = "images/background.png";
inline const std::string CORRECT_IMAGE = "images/correct2.png";
inline const std::string WRONG_IMAGE = "images/wrong.png";
inline const std::string NEXT_IMAGE = "images/next.png";
inline const std::string NEXT_PRESSED_IMAGE = "images/next2.png";
inline const std::string POP_SOUND = "audio/pop.mp3";
inline const std::string WRONG_SOUND = "audio/wrong.mp3";
inline constexpr double FEEDBACK_SCALE = 1.5;
inline constexpr double FEEDBACK_FADE_DELAY_MS = 500;
inline constexpr double FEEDBACK_FADE_MS = 500;
inline constexpr double NEXT_BUTTON_SIZE = 250;
inline constexpr double NEXT_SLIDE_DELAY_MS = 600;
inline constexpr double SMILEY_BOBBING_START_MS = 1000;
inline constexpr double SMILEY_BOBBING_AMPLITUDE = 10;
inline constexpr double TWIN_DELAY_MS = 500;
// How far the flying animals keep above or below the animals being counted.
inline constexpr double FLYING_ANIMALS_CLEARANCE = 24;
}  // namespace playFrame

// A feedback picture at the screen's centre, 1.5 times its size, that fades out after 500 ms
// over 500 ms and then goes; `onFaded` runs then, unless the scene (`guard`) went first.
engine::ObjPtr showFeedbackImage(engine::Group& overlay, const std::string& file, engine::Guard guard,
                                 std::function<void()> onFaded = {});

// A next-exercise button sliding in from the left: at (screenLeft - 200, y), scaled, to x
// `toX` after 600 ms. Its release runs `onRelease`.
engine::ObjPtr slidingButton(engine::Group& overlay, engine::Guard guard, const std::string& file,
                             const std::string& pressedFile, double y, double scale, double toX,
                             const std::string& name, std::function<void()> onRelease);

// The way on after a solved visit: a smiley button that starts bobbing after 1 s, and a next
// button beneath it, both leading to `onRelease`.
struct NextButtons {
    // Which of the smiley's two random pictures is drawn first. Each scene keeps the order
    // it has always had, so that a seeded run shows the same smileys.
    enum class Draw { RestingFirst, PressedFirst };
    engine::Handle<> smiley;
    std::shared_ptr<TopDownImageMover> smileyBobbing;
    void offer(engine::Group& overlay, engine::Guard guard, Draw order, std::function<void()> onRelease);
    void destroy();  // stops the bobbing (and so removes the smiley)
};

class PlayFrame {
  public:
    PlayFrame();
    ~PlayFrame();
    PlayFrame(const PlayFrame&) = delete;
    PlayFrame& operator=(const PlayFrame&) = delete;

    // The scene's build: the back key leads to the mode's chooser, and the correct-answer
    // sounds are loaded.
    void build(const std::string& mode);
    const ModeInfo* info() const { return info_; }
    LevelManager* manager() const { return manager_; }
    // The level being played; 1 when none was picked.
    int level() const;

    // Hearts earned in another level do not count here (the back key keeps them for their own).
    void enterLevel() const;
    void createBackground(engine::Group& into) const;
    void createHearts(engine::Group& into);
    void createFlyingAnimals(engine::Group& into, double periodMs);
    // The flying animals pass the counted ones by, above or below, and no larger than they
    // are; `fallsBy`: the counted animals come down that far into their place first (the
    // box covers their whole way).
    void keepFlyingAnimalsClearOf(const engine::Group& counted, double fallsBy = 0);
    void createBalloons(engine::Group& into);
    // The back button to the chooser and the label "Level N", in the top corners.
    std::shared_ptr<engine::Text> createBackButtonAndLabel(engine::Group& overlay) const;
    // What awardHeart works on, once the hearts, the balloons and the overlay are made.
    CompletionScene& prepareCompletion(const std::shared_ptr<engine::Group>& overlay, engine::Guard guard);

    CompletionScene& completion() { return completion_; }
    CorrectSounds& correctSounds() { return correctSounds_; }
    const std::shared_ptr<HeartsBar>& hearts() const { return hearts_; }
    const std::shared_ptr<Balloons>& balloons() const { return balloons_; }
    const std::string& chooser() const;

    // Plays the click and changes to the twin of `scene` 500 ms later, unless the scene
    // (`guard`) went first.
    static void leaveForTwin(const std::string& scene, engine::Guard guard);

    // At hide "did": the animals, the balloons and the hearts go, the correct-answer
    // sounds are released.
    void destroy();

  private:
    const ModeInfo* info_ = nullptr;
    LevelManager* manager_ = nullptr;
    std::shared_ptr<HeartsBar> hearts_;
    std::shared_ptr<FlyingAnimals> animals_;
    std::shared_ptr<Balloons> balloons_;
    CorrectSounds correctSounds_;
    CompletionScene completion_;
};

}  // namespace mm
