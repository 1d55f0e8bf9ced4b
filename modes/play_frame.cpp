#include "modes/play_frame.h"

#include <algorithm>

#include "app/back_key.h"
#include "app/globals.h"
#include "app/i18n.h"
#include "app/my_score.h"
#include "app/scene_names.h"
#include "components/balloon_creator.h"
#include "components/butterfly_creator.h"
#include "components/heart_creator.h"
#include "components/top_down_image_mover.h"
#include "progress/level_manager.h"

namespace mm {

engine::ObjPtr showFeedbackImage(engine::Group& overlay, const std::string& file, engine::Guard guard,
                                 std::function<void()> onFaded) {
    auto image = engine::newImage(&overlay, file);
    positionObj(image, centerX, centerY);
    scaleObj(image, playFrame::FEEDBACK_SCALE);
    engine::TweenParams fade;
    fade.to.alpha = 0;
    fade.delay = playFrame::FEEDBACK_FADE_DELAY_MS;
    fade.time = playFrame::FEEDBACK_FADE_MS;
    fade.guard = std::move(guard);
    fade.onComplete = [onFaded = std::move(onFaded)](engine::DisplayObject& o) {
        // The picture leaves the overlay before the follow-up runs, so onFaded can put something
        // new in its place.
        o.removeSelf();
        if (onFaded) onFaded();
    };
    rt().tweens().to(image, fade);
    return image;
}

engine::ObjPtr slidingButton(engine::Group& overlay, engine::Guard guard, const std::string& file,
                             const std::string& pressedFile, double y, double scale, double toX,
                             const std::string& name, std::function<void()> onRelease) {
    engine::ButtonOptions opts;
    opts.defaultFile = file;
    opts.overFile = pressedFile;
    opts.width = opts.height = playFrame::NEXT_BUTTON_SIZE;
    opts.onRelease = [onRelease = std::move(onRelease)](engine::TouchEvent&) {
        if (onRelease) onRelease();
    };
    auto button = engine::newButton(&overlay, opts);
    button->fields.name = name;
    positionObj(button, screenLeft - 200, y);
    if (scale != 1) scaleObj(button, scale);
    engine::TweenParams p;
    p.to.x = toX;
    p.delay = playFrame::NEXT_SLIDE_DELAY_MS;
    p.time = moveTime(p.time);
    p.guard = std::move(guard);
    rt().tweens().to(button, p);
    return button;
}

void NextButtons::offer(engine::Group& overlay, engine::Guard guard, Draw order,
                        std::function<void()> onRelease) {
    // Both pictures are drawn whatever the order, so a visit uses up two random numbers either
    // way; the order only decides which draw becomes the resting picture. The two draws may give
    // the same picture.
    const std::string first = happySmiley(mRandom(HAPPY_SMILEYS));
    const std::string second = happySmiley(mRandom(HAPPY_SMILEYS));
    const std::string& resting = order == Draw::RestingFirst ? first : second;
    const std::string& pressed = order == Draw::RestingFirst ? second : first;
    auto button = slidingButton(overlay, guard, resting, pressed, centerY - 120, 1, centerX - 20,
                                "smileyButton", onRelease);
    smiley = button;
    // The timer keeps a handle instead of the button, and bobbing starts only if the handle still
    // yields an object. The callback also writes to this NextButtons, which must therefore live
    // for as long as the guard lets the timer fire.
    engine::Handle<> handle(button);
    rt().timers().performWithDelay(
        playFrame::SMILEY_BOBBING_START_MS,
        [this, handle](engine::TimerEvent&) {
            if (auto s = handle.lock())
                smileyBobbing =
                    TopDownImageMover::new2(s, centerY - 120, playFrame::SMILEY_BOBBING_AMPLITUDE);
        },
        1, guard);
    // The smiley took a copy of onRelease, so the last button may move it. Both buttons run the
    // same action, and nothing here stops it from running twice; a caller that wants one release
    // must see to that.
    slidingButton(overlay, guard, playFrame::NEXT_IMAGE, playFrame::NEXT_PRESSED_IMAGE, centerY + 100, 0.8,
                  centerX, "nextButton", std::move(onRelease));
}

void NextButtons::destroy() {
    // Before the bobbing timer has fired there is no mover, and nothing happens.
    if (smileyBobbing) smileyBobbing->destroy();
}

PlayFrame::PlayFrame() = default;
PlayFrame::~PlayFrame() = default;

void PlayFrame::build(const std::string& mode) {
    // An unknown mode leaves info_ null; the methods that need it check for that and skip their
    // work.
    info_ = modeByMode(mode);
    manager_ = levelManagerFor(mode);
    if (info_) backKey::gotoScene(info_->chooser);
    correctSounds_.loadCorrectSounds();
}

int PlayFrame::level() const {
    return manager_ && manager_->currentLevel > 0 ? manager_->currentLevel : 1;
}

const std::string& PlayFrame::chooser() const {
    // Static, because the function returns a reference and the empty string has to outlive the
    // call.
    static const std::string none;
    return info_ ? info_->chooser : none;
}

void PlayFrame::enterLevel() const {
    if (info_) myScore.enterLevel(info_->mode, level());
}

void PlayFrame::createBackground(engine::Group& into) const {
    createBackgroundImage(into, playFrame::BACKGROUND);
}

void PlayFrame::createHearts(engine::Group& into) {
    hearts_ = HeartCreator::create();
    into.insert(hearts_->group());
}

void PlayFrame::createFlyingAnimals(engine::Group& into, double periodMs) {
    animals_ = ButterflyCreator::create(periodMs);
    into.insert(animals_->group());
    animals_->createAndMoveButterflies();
}

void PlayFrame::keepFlyingAnimalsClearOf(const engine::Group& counted, double fallsBy) {
    if (!animals_ || counted.numChildren() == 0) return;
    double tallest = 0;
    for (auto& c : counted.children()) {
        engine::Bounds b = c->stageBounds();
        if (!b.empty) tallest = std::max(tallest, b.yMax - b.yMin);
    }
    engine::Bounds box = counted.stageBounds();
    box.yMax += std::max(0.0, fallsBy);
    animals_->keepClearOf(box, playFrame::FLYING_ANIMALS_CLEARANCE, tallest);
}

void PlayFrame::createBalloons(engine::Group& into) {
    balloons_ = BalloonCreator::create();
    into.insert(balloons_->group());
}

std::shared_ptr<engine::Text> PlayFrame::createBackButtonAndLabel(engine::Group& overlay) const {
    if (info_) createBackButton(overlay, rt().scenes(), info_->chooser);
    // Centred 64 from the screen's right edge: a longer word than "Level" is made to fit there.
    const std::string text = trf("Level %d", level());
    const double x = 960 - screenLeft;
    auto label = newTitleText(overlay, text, x, screenTop + 100, engine::FontKind::Bold,
                              fittedTextSize(text, engine::FontKind::Bold, 30, 2 * (screenRight - x) - 8));
    label->fill = rgb(255, 255, 255);
    return label;
}

CompletionScene& PlayFrame::prepareCompletion(const std::shared_ptr<engine::Group>& overlay,
                                              engine::Guard guard) {
    // Each call starts the exercise without a mistake. The hearts and balloons are copied as
    // pointers at this moment, so one created later would not reach the completion until the next
    // call.
    completion_.hadMistake = false;
    completion_.hearts = hearts_;
    completion_.balloons = balloons_;
    completion_.overlay = overlay;
    completion_.manager = manager_;
    completion_.click = clickSound();
    completion_.mode = info_;
    completion_.guard = std::move(guard);
    return completion_;
}

// Goes to the scene named by twin exactly as given; no twin name is worked out here, so the caller
// passes the destination and not the current scene. The timer holds its own copy of the name, as
// the caller's string may be gone after the delay.
void PlayFrame::leaveForTwin(const std::string& twin, engine::Guard guard) {
    rt().audio().play(clickSound());
    rt().timers().performWithDelay(
        playFrame::TWIN_DELAY_MS,
        [twin](engine::TimerEvent&) {
            rt().scenes().gotoScene(twin, {engine::SceneOptions::Effect::Fade, -1});
        },
        1, std::move(guard));
}

void PlayFrame::destroy() {
    // Parts the scene did not create are null and are passed over.
    if (animals_) animals_->destroy();
    if (balloons_) balloons_->destroy();
    if (hearts_) hearts_->destroy();
    correctSounds_.disposeCorrectSounds();
}

}  // namespace mm
