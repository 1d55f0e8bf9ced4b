#include "components/exercise_creator.h"

#include <algorithm>
#include <cmath>

#include "app/constants.h"
#include "app/globals.h"
#include "app/scene_names.h"
#include "components/image_table_creator.h"
#include "components/number_text.h"

namespace mm {

namespace {
constexpr double NUMBER_SCALE = 0.65;
constexpr double OPERATOR_SCALE = 0.5;
constexpr double TEXT_SIZE = 150;
constexpr double PITCH = 200;
constexpr double NEIGHBOUR_GAP = 16;  // two-digit numbers in text stand 18 apart

engine::ObjPtr numberPicture(const std::string& file, double scale) {
    auto img = engine::newImage(nullptr, file);
    scaleObj(img, scale);
    return img;
}

engine::ObjPtr written(const std::string& text) {
    return newNumberText(nullptr, text, 0, 0, TEXT_SIZE);
}

// The answer slot keeps its dashed drop box in both variants: a bare "?" in text says what
// is asked but not where the tile goes.
engine::ObjPtr questionMarkSlot() {
    return numberPicture(ExerciseCreator::numberImage(QUESTION_MARK), NUMBER_SCALE);
}

// Where an element of a card's row stands on the screen and how far it reaches either side.
struct Span {
    double x, left, right;
};
Span spanOf(const engine::DisplayObject& o, double originX) {
    engine::Bounds r = o.localRect();
    if (r.empty) return {originX + o.x, 0, 0};
    return {originX + o.x, -r.xMin * o.xScale, r.xMax * o.xScale};
}

// An element stays within the screen, and NEIGHBOUR_GAP clear of its neighbours in the row:
// a neighbour keeps the room up to its own drawn edge, but a wide one only half the way
// (three-digit numbers in text are wider than the row's pitch, and two of them touching read
// as one long number; so is a two-digit picture put into a slot at its larger scale).
// Elements at the same place (the slot and the number put into it) do not count.
void shrinkWithinRow(engine::DisplayObject& o, const Span& s, const std::vector<Span>& others) {
    double lo = screenLeft, hi = screenRight;
    for (const Span& n : others) {
        double half = std::abs(s.x - n.x) / 2 - NEIGHBOUR_GAP / 2;
        if (n.x < s.x) lo = std::max(lo, n.x + std::min(n.right, half) + NEIGHBOUR_GAP);
        if (n.x > s.x) hi = std::min(hi, n.x - std::min(n.left, half) - NEIGHBOUR_GAP);
    }
    if (s.x <= lo || s.x >= hi) return;  // no room to shrink into: leave it be
    double factor = 1;
    if (s.left > 0) factor = std::min(factor, (s.x - lo) / s.left);
    if (s.right > 0) factor = std::min(factor, (hi - s.x) / s.right);
    if (factor < 1) scaleObj(&o, factor);
}

// Shrinks, in proportion and about its place, just what would cross the screen's edge or
// run into its neighbour; everything that fits keeps its size.
void fitRow(engine::Group& card, const std::vector<engine::ObjPtr>& which, const engine::ObjPtr& slot) {
    const auto& kids = card.children();
    std::vector<Span> spans;
    for (auto& c : kids) spans.push_back(spanOf(*c, card.x));
    for (size_t i = 0; i < kids.size(); ++i) {
        if (std::find(which.begin(), which.end(), kids[i]) == which.end()) continue;
        std::vector<Span> others;
        for (size_t j = 0; j < kids.size(); ++j) {
            if (j == i) continue;
            others.push_back(spans[j]);
            // The slot's question mark is narrow, but a number will stand there: to its
            // neighbours it takes half the way.
            if (kids[j] == slot) others.back().left = others.back().right = PITCH / 2;
        }
        shrinkWithinRow(*kids[i], spans[i], others);
    }
}

void layOutRow(engine::Group& card, const engine::ObjPtr& slot) {
    int n = card.numChildren();
    imageTableCreator::new2(card, n, centerX, n, PITCH, PITCH, ExerciseCard::ROW_Y);
    // All measured before any shrinks, so that two wide neighbours share the room evenly.
    fitRow(card, card.children(), slot);
}

std::shared_ptr<ExerciseCard> operationCard(const std::array<int, 3>& v, const std::string& operation,
                                            ExerciseCard::Variant variant) {
    auto group = engine::newGroup();
    std::array<engine::ObjPtr, 5> kids;
    if (variant == ExerciseCard::Variant::Images) {
        kids = {numberPicture(ExerciseCreator::numberImage(v[0]), NUMBER_SCALE),
                numberPicture(ExerciseCreator::numberImage(operation), OPERATOR_SCALE),
                numberPicture(ExerciseCreator::numberImage(v[1]), NUMBER_SCALE),
                numberPicture(ExerciseCreator::numberImage(EQUAL), NUMBER_SCALE),
                numberPicture(ExerciseCreator::numberImage(QUESTION_MARK), NUMBER_SCALE)};
    } else {
        kids = {written(std::to_string(v[0])), written(ExerciseCreator::operationSign(operation)),
                written(std::to_string(v[1])), written("="), questionMarkSlot()};
    }
    for (int i = 0; i < 5; ++i) {
        kids[size_t(i)]->fields.id = i + 1;
        group->insert(kids[size_t(i)]);
    }
    kids[0]->fields.value = v[0];
    kids[2]->fields.value = v[1];
    kids[4]->fields.value = v[2];
    layOutRow(*group, kids[4]);
    return std::make_shared<ExerciseCard>(variant, group, kids[4]);
}

std::shared_ptr<ExerciseCard> missingNumbersCard(const std::vector<int>& sequence, int position,
                                                 ExerciseCard::Variant variant) {
    auto group = engine::newGroup();
    engine::ObjPtr slot;
    for (size_t i = 0; i < sequence.size(); ++i) {
        bool missing = int(i) + 1 == position;
        engine::ObjPtr child;
        if (variant == ExerciseCard::Variant::Images)
            child = numberPicture(
                ExerciseCreator::numberImage(missing ? QUESTION_MARK : std::to_string(sequence[i])),
                NUMBER_SCALE);
        else
            child = missing ? questionMarkSlot() : written(std::to_string(sequence[i]));
        child->fields.value = sequence[i];
        group->insert(child);
        if (missing) slot = child;
    }
    layOutRow(*group, slot);
    return std::make_shared<ExerciseCard>(variant, group, slot);
}
}  // namespace

ExerciseCard::ExerciseCard(Variant variant, std::shared_ptr<engine::Group> group, const engine::ObjPtr& slot)
    : variant_(variant), group_(std::move(group)), slot_(slot) {
    // Measured from the screen's top, which lies above the canvas on a screen taller than 4:3.
    if (group_) group_->y = screenTop;
}

ExerciseCard::~ExerciseCard() {
    life_.end();
}

engine::ObjPtr ExerciseCard::answerSlot() const {
    auto s = slot_.lock();
    return (s && s->parent() == group_.get()) ? s : nullptr;
}

void ExerciseCard::putInSlot(const engine::ObjPtr& number) {
    auto slot = answerSlot();
    if (!slot || !number) return;
    group_->insert(number);
    positionObj(number, slot->x, slot->y);
    number->toFront();
    fitRow(*group_, {number}, slot);
}

void ExerciseCard::moveY(double y, double delayMs, std::function<void()> onComplete) {
    // The latest move decides where the card ends; the one it replaces does not complete.
    rt().tweens().cancel(yMove_);
    engine::TweenParams p;
    p.to.y = y;
    p.time = moveTime(MOVE_MS);
    p.delay = delayMs;
    p.guard = life_.guard();
    if (onComplete) p.onComplete = [fn = std::move(onComplete)](engine::DisplayObject&) { fn(); };
    yMove_ = rt().tweens().to(group_, std::move(p));
}

void ExerciseCard::moveDown(std::function<void()> onComplete) {
    moveY(screenTop + screenHeight / 2.6, 0, std::move(onComplete));
}

void ExerciseCard::moveDown2(std::function<void()> onComplete) {
    moveY(screenTop + screenHeight / 1.6, SECOND_CARD_DELAY_MS, std::move(onComplete));
}

void ExerciseCard::moveUp() {
    moveY(screenTop + REST_Y, 0, {});
}

void ExerciseCard::moveUpWithDelay(double delayMs) {
    moveY(screenTop + REST_Y, delayMs, {});
}

void ExerciseCard::moveOnWrongAnswer() {
    // A shake during a shake starts over from the resting x instead of drifting.
    if (shake_ && shake_->active()) {
        rt().tweens().cancel(shake_);
        group_->x = shakeRestX_;
    }
    shakeRestX_ = group_->x;
    engine::TweenParams p;
    p.to.x = shakeRestX_ + SHAKE_DX;
    p.time = SHAKE_MS;
    p.iterations = SHAKE_TIMES;
    p.guard = life_.guard();
    p.onComplete = [](engine::DisplayObject& card) { card.x -= SHAKE_DX; };
    shake_ = rt().tweens().to(group_, std::move(p));
}

void ExerciseCard::destroy() {
    life_.end();
    group_->removeSelf();
}

namespace ExerciseCreator {

std::string numberImage(int n) {
    return numberImage(std::to_string(n));
}
std::string numberImage(const std::string& name) {
    return "images/numbers2/" + name + ".png";
}

std::string operationSign(const std::string& operation) {
    // The operation is a mode identifier; each mode says its own sign.
    const ModeInfo* m = modeByMode(operation);
    return m && !m->cardSign.empty() ? m->cardSign : operation;
}

std::shared_ptr<ExerciseCard> create(const std::array<int, 3>& values, const std::string& operation) {
    return operationCard(values, operation, ExerciseCard::Variant::Images);
}

std::shared_ptr<ExerciseCard> newText(const std::array<int, 3>& values, const std::string& operation) {
    return operationCard(values, operation, ExerciseCard::Variant::Text);
}

std::shared_ptr<ExerciseCard> createMissingNumbers(const std::vector<int>& sequence, int position) {
    return missingNumbersCard(sequence, position, ExerciseCard::Variant::Images);
}

std::shared_ptr<ExerciseCard> createMissingNumbersText(const std::vector<int>& sequence, int position) {
    return missingNumbersCard(sequence, position, ExerciseCard::Variant::Text);
}

}  // namespace ExerciseCreator

}  // namespace mm
