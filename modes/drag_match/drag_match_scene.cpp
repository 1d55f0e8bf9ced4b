#include "modes/drag_match/drag_match_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/back_key.h"
#include "app/constants.h"
#include "app/globals.h"
#include "app/my_score.h"
#include "app/scene_names.h"
#include "components/balloon_creator.h"
#include "components/butterfly_creator.h"
#include "components/exercise_creator.h"
#include "components/heart_creator.h"
#include "components/image_table_creator.h"
#include "components/number_text.h"
#include "components/top_down_image_mover.h"
#include "modes/drag_match/drag_match_history.h"
#include "progress/level_manager.h"

namespace mm {

namespace {

// Numbers in log lines as a person writes them: 137, not 137.000000.
std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.14g", v);
    return buf;
}

dragMatch::Draw randomDraw() {
    return [](int lo, int hi) { return mRandom(lo, hi); };
}

}  // namespace

// The parameter is moved into mode_ first, so the frame must read the name from mode_.mode. The
// two groups are made here but join the view only in create, which decides their stacking.
DragMatchScene::DragMatchScene(DragMatchMode mode) : mode_(std::move(mode)) {
    rt().physics().start(0, 0);
    pop_.load(playFrame::POP_SOUND);
    frame_.build(mode_.mode);
    tray_ = engine::newGroup();
    overlay_ = engine::newGroup();
}

DragMatchScene::~DragMatchScene() = default;

int DragMatchScene::level() const {
    return frame_.level();
}

// The order matters: the number range comes from the level, the exercises from the range, and the
// tray from both answers.
void DragMatchScene::create() {
    frame_.enterLevel();
    frame_.createBackground(view());
    frame_.createHearts(view());
    view().insert(tray_);
    view().insert(overlay_);
    frame_.createFlyingAnimals(view(), ANIMAL_PERIOD_MS);
    frame_.createBalloons(view());
    frame_.createBackButtonAndLabel(*overlay_);
    setNumberRange();
    createExercises();
    createAnswerTray();
    // The cards joined the view after the overlay, and the tray was brought to the front, so the
    // overlay has to be raised again to keep its back button and label on top.
    overlay_->toFront();

    frame_.prepareCompletion(overlay_, guard());
}

void DragMatchScene::setNumberRange() {
    numberRange_ = dragMatch::numberRangeFor(level());
}

void DragMatchScene::createExercises() {
    auto draw = randomDraw();
    // Both drawn before either card is built: one card in text turns the other to text too,
    // so that the numbers of one screen all look alike.
    for (int i = 0; i < 2; ++i) {
        exercises_[size_t(i)] = mode_.generateExercise(numberRange_, level(), draw);
        if (mode_.turnsToText && mode_.turnsToText(exercises_[size_t(i)], numberRange_)) useImages_ = false;
    }
    for (int i = 0; i < 2; ++i) {
        auto card = mode_.buildCard(exercises_[size_t(i)], useImages_);
        cards_[size_t(i)] = card;
        view().insert(card->group());
        engine::ObjPtr slot = card->answerSlot();
        if (!slot) continue;
        slot->fields.belongTo = i == 0 ? GROUP_EXO_1 : GROUP_EXO_2;
        // Bodies sit on what the child sees, so the box needs no offset for the card's travel.
        rt().physics().addBody(slot, engine::BodyType::Dynamic,
                               {slot->width() / 6, slot->height() / 6, 0, 0});
        onTap(slot, &DragMatchScene::onSlotTap);
        slots_.push_back({slot, i});
    }
}

void DragMatchScene::onTap(const engine::ObjPtr& obj,
                           void (DragMatchScene::*handler)(engine::DisplayObject&)) {
    engine::Guard alive = guard();
    std::weak_ptr<engine::DisplayObject> weak = obj;
    obj->addTapListener([this, alive, weak, handler](engine::TapEvent&) {
        auto o = weak.lock();
        if (alive.expired() || !o) return false;
        (this->*handler)(*o);
        return true;
    });
}

void DragMatchScene::createAnswerTray() {
    answers_ = mode_.answerSet(numberRange_, exercises_[0].answer, exercises_[1].answer,
                               [](std::vector<int>& list) { shuffleTable(list); });
    tileTextSize_ = mode_.textSize ? mode_.textSize(answers_) : 150;
    // A tray number above the largest picture has none: the four tiles then show text, so
    // that no tile stands empty and all four look alike.
    tilesUseImages_ = useImages_ && std::all_of(answers_.begin(), answers_.end(),
                                                [](int v) { return v >= 1 && v <= MAX_IMAGE_VALUE; });
    tray_->toFront();
    engine::Guard alive = guard();
    for (size_t n = 1; n <= answers_.size(); ++n) {
        int value = answers_[n - 1];
        engine::ObjPtr tile;
        engine::SensorBox box;
        if (tilesUseImages_) {
            tile = engine::newImage(tray_.get(), ExerciseCreator::numberImage(value));
            scaleObj(tile, TILE_SCALE);
            box = {tile->width() / 6, tile->height() / 6, 0, 0};
        } else {
            tile = newNumberText(tray_.get(), std::to_string(value), 0, 0, tileTextSize_);
            box = {tile->width() / 4, tile->height() / 4, 0, 0};
        }
        DragObject(
            tile,
            [this, alive](engine::DisplayObject& o) {
                if (!alive.expired()) onTileDragBegin(o);
            },
            [](engine::DisplayObject&) {},
            [this, alive](engine::DisplayObject& o) {
                if (!alive.expired()) onTileDragEnd(o);
            });
        onTap(tile, &DragMatchScene::onTileTap);
        rt().physics().addBody(tile, engine::BodyType::Dynamic, box);
        tile->fields.id = int(n);
        tile->fields.value = value;
        tiles_.push_back({tile, int(n), value, tile->xScale, tile->yScale});
    }
    imageTableCreator::new2(*tray_, int(answers_.size()), centerX, 4, TRAY_PITCH, TRAY_PITCH,
                            screenBottom + 100);
    for (int n = 1; n <= tray_->numChildren() && n <= int(homePositions_.size()); ++n) {
        const auto& child = tray_->child(n - 1);
        homePositions_[size_t(n - 1)] = {child->x, child->y};
        trace("x = " + number(child->x) + ", y = " + number(child->y));
    }
}

// Acts only on the "did" phase, so matching and the history's clock start together. The sound
// handle is copied into the callbacks, which then play it without going through pop_.
void DragMatchScene::show(engine::ScenePhase phase) {
    if (phase != engine::ScenePhase::Did) return;
    gameActive_ = true;
    shownAt_ = rt().now();
    collisionListener_ =
        rt().physics().addCollisionListener([this](engine::CollisionEvent& e) { onCollision(e); }, guard());
    engine::SoundHandle pop = pop_.handle();
    cards_[0]->moveDown([pop] { rt().audio().play(pop); });
    if (mode_.trayTiming.start == TrayTiming::Start::AfterSecondCard) {
        cards_[1]->moveDown2([this, pop] {
            rt().audio().play(pop);
            raiseAnswerTray();
        });
    } else {
        cards_[1]->moveDown2([this, pop] {
            rt().audio().play(pop);
            cardsInPlace_ = true;
        });
        // The timer repeats until it finds the flag set. With the default 300 ms poll, a second
        // card that lands 700 ms after the timer starts is noticed at the 900 ms tick, and the
        // default 200 ms delay makes the tray move at about 1100 ms.
        trayPoll_ = rt().timers().performWithDelay(
            mode_.trayTiming.pollMs,
            [this](engine::TimerEvent&) {
                if (!cardsInPlace_) return;
                // Without the cancel, each later tick would start another rise.
                rt().timers().cancel(trayPoll_);
                raiseAnswerTray();
            },
            0, guard());
    }
    rt().scenes().removeHidden();
}

void DragMatchScene::raiseAnswerTray() {
    engine::TweenParams p;
    p.to.y = TRAY_REST_Y;
    p.delay = mode_.trayTiming.delayMs;
    p.time = moveTime(mode_.trayTiming.riseMs);
    p.guard = guard();
    engine::SoundHandle pop = pop_.handle();
    p.onComplete = [pop](engine::DisplayObject&) { rt().audio().play(pop); };
    rt().tweens().to(tray_, p);
}

void DragMatchScene::onTileDragBegin(engine::DisplayObject& o) {
    // The resting size was taken when the tile was made: a drag that begins again before
    // its end (a lost mouse-up) must not take the drag size for it.
    rt().audio().play(clickSound());
    // A tile a tap lifted is held already: its touch starts from the resting size.
    if (lifted_.get() == &o) {
        if (Tile* t = tileOf(&o)) {
            o.xScale = t->restXScale;
            o.yScale = t->restYScale;
        }
    } else {
        putBackLifted();
    }
    scaleObj(&o, DRAG_SCALE);
}

// A tap is the drag in two steps: the first lifts the tile as a drag holds it, a tap on a
// slot then drops it there, and a second tap on the same tile puts it back. The touch of
// the tap has already been a drag that ended where it began (the tile is home).
void DragMatchScene::onTileTap(engine::DisplayObject& o) {
    Tile* t = tileOf(&o);
    if (!t || o.removed()) return;
    if (lifted_.get() == &o) {
        putBackLifted();
        return;
    }
    putBackLifted();
    o.xScale = t->restXScale * DRAG_SCALE;
    o.yScale = t->restYScale * DRAG_SCALE;
    o.toFront();
    lifted_ = t->obj;
}

void DragMatchScene::putBackLifted() {
    auto o = lifted_.lock();
    lifted_ = {};
    if (!o) return;
    if (Tile* t = tileOf(o.get())) {
        o->xScale = t->restXScale;
        o->yScale = t->restYScale;
    }
}

void DragMatchScene::onSlotTap(engine::DisplayObject& slot) {
    auto o = lifted_.lock();
    if (!o) return;
    lifted_ = {};
    // Over the slot's centre, as a drag would leave it; the overlap is reported at this
    // frame's physics step, and the drop ends at the next frame, as a drag's end would.
    engine::Point at = slot.stagePosition();
    if (auto* parent = o->parent()) at = parent->stageToLocal(at);
    positionObj(o.get(), at.x, at.y);
    engine::Handle<> dropped = o;
    rt().timers().performWithDelay(
        1,
        [this, dropped](engine::TimerEvent&) {
            if (auto d = dropped.lock()) onTileDragEnd(*d);
        },
        1, guard());
}

void DragMatchScene::onTileDragEnd(engine::DisplayObject& o) {
    Tile* t = tileOf(&o);
    if (!t || o.removed()) return;  // matched while dragged: nothing left to put back
    if (Slot* wrong = slotOf(t->overWrongSlot.get())) wrongDrops_[size_t(wrong->card)].push_back(t->value);
    t->overWrongSlot = {};
    // Back to the size it had before the drag, so that no tile grows drag by drag.
    o.xScale = t->restXScale;
    o.yScale = t->restYScale;
    bool stayed = true;
    if (t->id >= 1 && t->id <= int(homePositions_.size())) {
        const Home& h = homePositions_[size_t(t->id - 1)];
        stayed = std::hypot(o.x - h.x, o.y - h.y) < TAP_SLOP;
        positionObj(&o, h.x, h.y);
    }
    // A lifted tile touched where it lies stays held for the tap that follows; one dragged
    // away is let go.
    if (lifted_.get() == &o) {
        if (stayed) {
            o.xScale = t->restXScale * DRAG_SCALE;
            o.yScale = t->restYScale * DRAG_SCALE;
        } else {
            lifted_ = {};
        }
    }
}

// The test on o keeps a null pointer from matching a tile whose handle is empty because its object
// is gone.
DragMatchScene::Tile* DragMatchScene::tileOf(const engine::DisplayObject* o) {
    for (auto& t : tiles_)
        if (t.obj.get() == o && o) return &t;
    return nullptr;
}

DragMatchScene::Slot* DragMatchScene::slotOf(const engine::DisplayObject* o) {
    for (auto& s : slots_)
        if (s.obj.get() == o && o) return &s;
    return nullptr;
}

// Called for the start and the end of an overlap, with the two objects in either order, so both
// pairings are tried. A match is settled here in the middle of the drag, and the drag's end later
// finds the tile removed.
void DragMatchScene::onCollision(engine::CollisionEvent& e) {
    if (!gameActive_) {
        trace("game not active: onCollision has been ignored");
        return;
    }
    // Only a tile over a slot is a match: a tile over a tile (two equal results) or
    // anything of another scene is ignored.
    Tile* tile = tileOf(e.object1.get());
    Slot* slot = slotOf(e.object2.get());
    if (!tile || !slot) {
        tile = tileOf(e.object2.get());
        slot = slotOf(e.object1.get());
    }
    if (!tile || !slot) return;
    auto slotObj = slot->obj.lock();
    auto tileObj = tile->obj.lock();
    if (e.phase == engine::CollisionPhase::Ended) {
        // Clears the note only if it names the slot being left. A tile that touches a second wrong
        // slot before leaving the first keeps the second one noted.
        if (tile->overWrongSlot.get() == slotObj.get()) tile->overWrongSlot = {};
        return;
    }
    if (!slotObj || !tileObj || !slotObj->fields.value) return;
    if (*slotObj->fields.value != tile->value) {
        tile->overWrongSlot = slot->obj;  // a wrong answer if the tile is dropped here
        return;
    }

    // Counted before checkAnswer, which compares the count with 2 to tell whether the pair is
    // complete.
    solvedCount_ += 1;
    placeNumberInCard(*slot, tile->value);
    Tile matched = *tile;
    checkAnswer(matched);
    // The slot and tile go last, because placeNumberInCard does nothing once the slot's object is
    // gone. Removing both also keeps them from matching again.
    slotObj->removeSelf();
    tileObj->removeSelf();
}

void DragMatchScene::placeNumberInCard(const Slot& slot, int value) {
    auto& card = cards_[size_t(slot.card)];
    if (!slot.obj || !card) return;
    engine::ObjPtr shown;
    if (useImages_) {
        shown = engine::newImage(nullptr, ExerciseCreator::numberImage(value));
        scaleObj(shown, PLACED_NUMBER_SCALE);
    } else {
        shown = newNumberText(nullptr, std::to_string(value), 0, 0, PLACED_TEXT_SIZE);
    }
    shown->fields.value = value;
    card->putInSlot(shown);
}

void DragMatchScene::checkAnswer(const Tile& tile) {
    bool correct = tile.value == exercises_[0].answer || tile.value == exercises_[1].answer;
    if (!correct) return;
    // Must be asked before awardHeart changes the score. With a maximum of 10, a pair solved at 8
    // hearts gets the image, and one solved at 9 gets the completion instead. Asked afterwards,
    // the finished level's reset to 0 hearts would wrongly bring the image up.
    if (showsCorrectImage(myScore)) showAnswerFeedback();
    if (solvedCount_ == 2) {
        UnitOutcome outcome = awardHeart(frame_.completion());
        // Comes after awardHeart because the entry includes its outcome. The time runs from show
        // to the second match.
        recordSolvedPair(mode_.mode, level(), exercises_, wrongDrops_, rt().now() - shownAt_, outcome,
                         frame_.manager());
    }
    frame_.correctSounds().playCorrectSound();
}

void DragMatchScene::showAnswerFeedback() {
    showFeedbackImage(*overlay_, playFrame::CORRECT_IMAGE, guard());
    // Each match starts its own follow-up, including the first of the pair.
    rt().timers().performWithDelay(
        FOLLOW_UP_MS, [this](engine::TimerEvent&) { prepareNextExercise(); }, 1, guard());
}

void DragMatchScene::prepareNextExercise() {
    if (solvedCount_ != 2) return;
    engine::TweenParams drop;
    drop.to.y = screenBottom + 100;
    drop.delay = TRAY_DROP_DELAY_MS;
    drop.time = moveTime(TRAY_DROP_MS);
    drop.guard = guard();
    drop.onComplete = [](engine::DisplayObject& tray) { tray.removeSelf(); };
    rt().tweens().to(tray_, drop);
    for (auto& card : cards_)
        if (card) card->moveUp();
    createNextButtons();
    solvedCount_ = 0;
}

void DragMatchScene::createNextButtons() {
    next_.offer(*overlay_, guard(), NextButtons::Draw::RestingFirst, [this] { goToNextExercise(); });
}

void DragMatchScene::goToNextExercise() {
    // Both buttons lead on: the first release wins, so one visit makes one scene change.
    if (leaving_) return;
    leaving_ = true;
    PlayFrame::leaveForTwin(twinOf(name()), guard());
}

// Matching is switched off before the components are destroyed, so a late collision cannot reach
// them. Resetting the listener's id keeps it from being removed twice.
void DragMatchScene::hide(engine::ScenePhase phase) {
    if (phase != engine::ScenePhase::Did) return;
    gameActive_ = false;
    if (collisionListener_) rt().physics().removeCollisionListener(*collisionListener_);
    collisionListener_.reset();
    // The scene's tweens and timers (the follow-ups, the bobbing start, the tray's poll, the
    // twin change, the return) hold its guard and end when it is released.
    next_.destroy();
    for (auto& card : cards_)
        if (card) card->destroy();
    frame_.destroy();
    pop_.release();
}

std::unique_ptr<engine::Scene> makeDragMatchScene(const DragMatchMode& mode) {
    return std::make_unique<DragMatchScene>(mode);
}

// The description function is called when a scene is made, not here, so filling in the mode's info
// does not build its description.
ModeInfo dragMatchModeInfo(const DragMatchMode& (*description)()) {
    ModeInfo m;
    m.recordsMistakes = false;
    m.smileyFinalScale = 1;
    m.returnDelayMs = DragMatchScene::RETURN_DELAY_MS;
    m.exercisesPerUnit = 2;
    m.makeScene = [description] { return makeDragMatchScene(description()); };
    return m;
}

DragMatchMode::CardBuilder dragMatch::equationCard(const std::string& mode) {
    // The name is captured by value because the builder is kept in the mode's description and runs
    // long after this call has returned.
    return [mode](const dragMatch::Exercise& e, bool useImages) {
        return useImages ? ExerciseCreator::create(e.operands, mode) : ExerciseCreator::newText(e.operands, mode);
    };
}

}  // namespace mm
