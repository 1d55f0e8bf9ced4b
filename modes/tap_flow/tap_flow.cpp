/*
 * Keeps the state of one tap-to-answer visit and turns each answer into feedback, score, history
 * and sound. A scene sets the parts, calls shown when the visit starts, and passes a tap through
 * takeTap before reporting it as correct or wrong. Wrong taps gather in a list that the correct
 * answer writes to the history along with the time taken.
 */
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

void TapFlow::shown() {
    shownAt_ = rt().now();
}

bool TapFlow::takeTap() {
    if (!tapsEnabled_) return false;
    tapsEnabled_ = false;
    return true;
}

engine::ObjPtr TapFlow::showFeedback(const std::string& file, std::function<void()> onFaded) {
    // Without an overlay no picture is made and onFaded does not run.
    if (!parts_.overlay) return nullptr;
    if (parts_.replaceFeedback)
        if (auto old = feedback_.lock()) old->removeSelf();
    auto image = showFeedbackImage(*parts_.overlay, file, parts_.guard, std::move(onFaded));
    feedback_ = image;
    return image;
}

UnitOutcome TapFlow::answerCorrect(std::function<void()> afterFeedback) {
    tapsEnabled_ = false;
    // Decided before awardHeart is called, on the score as it stood when the answer came.
    if (showsCorrectImage(myScore)) showFeedback(playFrame::CORRECT_IMAGE, std::move(afterFeedback));
    UnitOutcome outcome = parts_.completion ? awardHeart(*parts_.completion) : UnitOutcome::Playing;
    if (!parts_.mode.empty()) {
        // Recorded after awardHeart, so that a finishing visit carries the stars just stored.
        const bool finished = outcome == UnitOutcome::Finished;
        LevelManager* manager = parts_.completion ? parts_.completion->manager : nullptr;
        const int stars = finished && manager ? manager->getLevelStars(parts_.level) : 0;
        // The time is measured from shown(); if that was not called, shownAt_ is still 0 and the
        // whole clock reading is recorded.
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
    showFeedback(playFrame::WRONG_IMAGE, {});
    rt().audio().play(parts_.wrongSound);
}

void TapFlow::shake(const engine::ObjPtr& obj) {
    if (!obj) return;
    // A second shake of the same object first puts it back at rest. Caught at 306 with a rest of
    // 300, it returns to 300 before the new rest position is read below; otherwise 306 would
    // become the rest.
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
    // The tween ends at rest + 10, so this step brings the object back, for example from 310 to
    // 300.
    p.onComplete = [](engine::DisplayObject& o) { o.x -= SHAKE_DX; };
    shake_ = rt().tweens().to(obj, std::move(p));
}

bool TapFlow::releaseNext(const std::string& twin) {
    if (nextPressed_) return false;
    // Nothing sets this back, so a TapFlow serves a single visit.
    nextPressed_ = true;
    PlayFrame::leaveForTwin(twin, parts_.guard);
    return true;
}

engine::ObjPtr TapFlow::makeSlidingButton(const std::string& file, const std::string& pressedFile, double y,
                                          double scale, double toX, const std::string& name,
                                          std::function<void()> onRelease) {
    if (!parts_.overlay) return nullptr;
    return slidingButton(*parts_.overlay, parts_.guard, file, pressedFile, y, scale, toX, name,
                         std::move(onRelease));
}

}  // namespace mm
