// Level completion, shared by every play scene: a solved unit earns a heart (and a point
// of level score when it had no wrong answer); the tenth heart stores the stars, opens the
// next level, celebrates with a growing smiley and balloons, and returns to the chooser.
//
// The rules on the level score are pure functions (addUnit, endLevel, starsFor,
// showsCorrectImage); awardHeart runs them with the scene's furniture.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/mode_info.h"
#include "app/my_score.h"
#include "engine/anim/timers.h"
#include "engine/audio/audio.h"
#include "engine/display/display.h"
#include "engine/platform/guard.h"

namespace mm {

class HeartsBar;
class Balloons;
class LevelManager;

// Stars for the level score at the tenth heart: 0 (not finished) for a score of 0, then
// 1, 2 from ceil(max / 2), 3 from ceil(3 max / 4).
int starsFor(int levelScore, int levelMaxScore = 10);

// The correct image (and the way on to the next exercise) only below levelMaxScore - 1
// hearts: the unit that earns the last heart gets the level's completion instead.
bool showsCorrectImage(const MyScore& score);

// Adds the solved unit: a point of level score unless it had a mistake, a heart up to the
// maximum. True when the hearts bar is now full.
bool addUnit(MyScore& score, bool hadMistake);

enum class LevelEnd { Finished, FullWithoutScore };
struct LevelResult {
    LevelEnd end;
    int stars;  // 0 when the level was not passed
};
// The full hearts bar: the level is passed with its stars, or, with a level score of 0,
// not passed. Either way the level score and the hearts start again from 0, so that a
// full bar never carries over into the next level.
LevelResult endLevel(MyScore& score);

// What awardHeart works on: the play scene's own parts.
struct CompletionScene {
    bool hadMistake = false;
    std::shared_ptr<HeartsBar> hearts;
    std::shared_ptr<Balloons> balloons;
    std::shared_ptr<engine::Group> overlay;  // the topmost group: the smiley goes there
    LevelManager* manager = nullptr;
    engine::SoundHandle click;
    // What differs between the modes at the end of a unit and of a level: whether a mistake
    // counts, the smiley's scale, the return delay and the chooser.
    const ModeInfo* mode = nullptr;
    engine::Guard guard;  // the scene's: nothing started here outlives it
};

enum class UnitOutcome { Playing, Finished, FullWithoutScore };

// Runs once per solved unit, within the handler of the answer that solved it.
UnitOutcome awardHeart(CompletionScene& scene);

// Plays the click and changes to the mode's chooser with the default fade.
void returnToChooser(engine::SoundHandle click, const std::string& chooser);

// The completion smiley's picture for a number from 1 to 22.
std::string happySmiley(int n);
inline constexpr int HAPPY_SMILEYS = 22;

}  // namespace mm
