#include "modes/level_completion.h"

#include "app/globals.h"
#include "components/balloon_creator.h"
#include "components/heart_creator.h"
#include "progress/level_manager.h"

namespace mm {

namespace {
constexpr double SMILEY_START_SCALE = 0.1;
constexpr double SMILEY_GROW_MS = 2000;
constexpr double SMILEY_FADE_DELAY_MS = 2000;
constexpr double SMILEY_FADE_MS = 2000;

int ceilDiv(int a, int b) {
    return (a + b - 1) / b;
}

void showSmiley(const CompletionScene& s) {
    if (!s.overlay) return;
    auto smiley = engine::newImage(s.overlay.get(), happySmiley(mRandom(HAPPY_SMILEYS)));
    positionObj(smiley, centerX + 10, centerY);
    double finalScale = s.mode ? s.mode->smileyFinalScale : 1;
    if (calmMotion) {
        scaleObj(smiley, finalScale);  // at its full size from the start, still
    } else {
        scaleObj(smiley, SMILEY_START_SCALE);
        engine::TweenParams grow;
        grow.to.xScale = finalScale;
        grow.to.yScale = finalScale;
        grow.time = SMILEY_GROW_MS;
        grow.guard = s.guard;
        rt().tweens().to(smiley, grow);
    }
    engine::TweenParams fade;
    fade.to.alpha = 0;
    fade.delay = SMILEY_FADE_DELAY_MS;
    fade.time = SMILEY_FADE_MS;
    fade.guard = s.guard;
    fade.onComplete = [](engine::DisplayObject& o) { o.removeSelf(); };
    rt().tweens().to(smiley, fade);
}

void scheduleReturn(const CompletionScene& s) {
    if (!s.mode) return;
    engine::SoundHandle click = s.click;
    // The name and the click are copied because the timer fires long after this call.
    std::string chooser = s.mode->chooser;
    rt().timers().performWithDelay(
        s.mode->returnDelayMs, [click, chooser](engine::TimerEvent&) { returnToChooser(click, chooser); }, 1,
        s.guard);
}
}  // namespace

// With a maximum of 10, scores 1 to 4 give one star, 5 to 7 two, and 8 or more three.
int starsFor(int levelScore, int levelMaxScore) {
    if (levelScore <= 0) return 0;
    if (levelScore < ceilDiv(levelMaxScore, 2)) return 1;
    if (levelScore < ceilDiv(3 * levelMaxScore, 4)) return 2;
    return 3;
}

bool showsCorrectImage(const MyScore& score) {
    return score.levelCurrentHeart < score.levelMaxScore - 1;
}

bool addUnit(MyScore& score, bool hadMistake) {
    if (!hadMistake) score.levelCurrentScore += 1;
    if (score.levelCurrentHeart < score.levelMaxScore) score.levelCurrentHeart += 1;
    return score.levelCurrentHeart >= score.levelMaxScore;
}

// The result is taken before the reset, which would otherwise leave a score of 0 and no stars.
LevelResult endLevel(MyScore& score) {
    LevelResult r{score.levelCurrentScore > 0 ? LevelEnd::Finished : LevelEnd::FullWithoutScore,
                  starsFor(score.levelCurrentScore, score.levelMaxScore)};
    score.resetScore();
    return r;
}

UnitOutcome awardHeart(CompletionScene& s) {
    bool full = addUnit(myScore, s.hadMistake);
    // Refreshed before endLevel sets the hearts to 0, so the child sees the full bar.
    if (s.hearts) s.hearts->setHeartsVisibility();
    if (!full) return UnitOutcome::Playing;

    LevelResult result = endLevel(myScore);
    if (result.end == LevelEnd::FullWithoutScore) {
        // Not passed: nothing is stored, and the child is taken back to the chooser rather
        // than left on a solved exercise with no way on.
        scheduleReturn(s);
        return UnitOutcome::FullWithoutScore;
    }
    if (s.manager) {
        s.manager->updateStars(result.stars);
        s.manager->unlockNextLevel();
    }
    showSmiley(s);
    if (s.balloons) s.balloons->createAndMoveBalloons();
    scheduleReturn(s);
    return UnitOutcome::Finished;
}

void returnToChooser(engine::SoundHandle click, const std::string& chooser) {
    rt().audio().play(click);
    rt().scenes().gotoScene(chooser, {engine::SceneOptions::Effect::Fade, -1});
}

std::string happySmiley(int n) {
    return "images/smilies/happy/" + std::to_string(n) + ".png";
}

}  // namespace mm
