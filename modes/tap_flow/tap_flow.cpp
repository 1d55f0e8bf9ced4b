#include "modes/tap_flow/tap_flow.h"

#include "app/globals.h"
#include "app/my_score.h"
#include "progress/history.h"
#include "progress/level_manager.h"

namespace mm {

ModeInfo tapModeInfo() {
    ModeInfo m;
    m.recordsMistakes = true;
    m.returnDelayMs = TapFlow::RETURN_DELAY_MS;
    m.exercisesPerUnit = 1;
    return m;
}

namespace {
const char* const CORRECT_IMAGE = "images/correct2.png";
const char* const WRONG_IMAGE = "images/wrong.png";
}  // namespace

void TapFlow::shown() {
    shownAt_ = rt().now();
}

bool TapFlow::takeTap() {
    if (!tapsEnabled_) return false;
    tapsEnabled_ = false;
    return true;
}

engine::ObjPtr TapFlow::showFeedback(const std::string& file, std::function<void()> onFaded) {
    if (!parts_.overlay) return nullptr;
    if (parts_.replaceFeedback)
        if (auto old = feedback_.lock()) old->removeSelf();
    auto image = engine::newImage(parts_.overlay.get(), file);
    positionObj(image, centerX, centerY);
    scaleObj(image, FEEDBACK_SCALE);
    feedback_ = image;
    engine::TweenParams fade;
    fade.to.alpha = 0;
    fade.delay = FEEDBACK_FADE_DELAY_MS;
    fade.time = FEEDBACK_FADE_MS;
    fade.guard = parts_.guard;
    fade.onComplete = [onFaded = std::move(onFaded)](engine::DisplayObject& o) {
        o.removeSelf();
        if (onFaded) onFaded();
    };
    rt().tweens().to(image, fade);
    return image;
}

UnitOutcome TapFlow::answerCorrect(std::function<void()> afterFeedback) {
    tapsEnabled_ = false;
    if (showsCorrectImage(myScore)) showFeedback(CORRECT_IMAGE, std::move(afterFeedback));
    UnitOutcome outcome = parts_.completion ? awardHeart(*parts_.completion) : UnitOutcome::Playing;
    if (!parts_.mode.empty()) {
        // Recorded after awardHeart, so that a finishing visit carries the stars just stored.
        const bool finished = outcome == UnitOutcome::Finished;
        LevelManager* manager = parts_.completion ? parts_.completion->manager : nullptr;
        const int stars = finished && manager ? manager->getLevelStars(parts_.level) : 0;
        history::recordTapUnit(parts_.mode, parts_.level, parts_.count, wrongTaps_, rt().now() - shownAt_,
                               finished, stars);
    }
    if (parts_.correctSounds) parts_.correctSounds->playCorrectSound();
    return outcome;
}

void TapFlow::answerWrong(const engine::ObjPtr& shaken, int tapped) {
    if (parts_.completion) parts_.completion->hadMistake = true;
    wrongTaps_.push_back(tapped);
    tapsEnabled_ = true;
    shake(shaken);
    showFeedback(WRONG_IMAGE, {});
    rt().audio().play(parts_.wrongSound);
}

void TapFlow::shake(const engine::ObjPtr& obj) {
    if (!obj) return;
    if (shake_ && shake_->active() && shaken_.get() == obj.get()) {
        rt().tweens().cancel(shake_);
        obj->x = shakeRestX_;
    }
    shaken_ = obj;
    shakeRestX_ = obj->x;
    engine::TweenParams p;
    p.to.x = shakeRestX_ + SHAKE_DX;
    p.time = SHAKE_MS;
    p.iterations = SHAKE_TIMES;
    p.guard = parts_.guard;
    p.onComplete = [](engine::DisplayObject& o) { o.x -= SHAKE_DX; };
    shake_ = rt().tweens().to(obj, std::move(p));
}

bool TapFlow::releaseNext(const std::string& twin) {
    if (nextPressed_) return false;
    nextPressed_ = true;
    rt().audio().play(parts_.click);
    rt().timers().performWithDelay(
        TWIN_DELAY_MS,
        [twin](engine::TimerEvent&) {
            rt().scenes().gotoScene(twin, {engine::SceneOptions::Effect::Fade, -1});
        },
        1, parts_.guard);
    return true;
}

engine::ObjPtr TapFlow::makeSlidingButton(const std::string& file, const std::string& pressedFile, double y,
                                          double scale, double toX, const std::string& name,
                                          std::function<void()> onRelease) {
    engine::ButtonOptions opts;
    opts.defaultFile = file;
    opts.overFile = pressedFile;
    opts.width = opts.height = NEXT_BUTTON_SIZE;
    opts.onRelease = [onRelease = std::move(onRelease)](engine::TouchEvent&) {
        if (onRelease) onRelease();
    };
    auto button = engine::newButton(parts_.overlay.get(), opts);
    button->fields.name = name;
    positionObj(button, screenLeft - 200, y);
    if (scale != 1) scaleObj(button, scale);
    engine::TweenParams p;
    p.to.x = toX;
    p.delay = NEXT_SLIDE_DELAY_MS;
    p.guard = parts_.guard;
    rt().tweens().to(button, p);
    return button;
}

}  // namespace mm
