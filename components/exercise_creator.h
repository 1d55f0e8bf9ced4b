// Exercise cards of the drag-and-match modes: one exercise in a row of numbers and signs,
// its answer hidden behind a question mark (the answer slot).
//
// Constructors (ExerciseCreator):
//   create(values, operation)            a op b = ?, number images ("new" of the module)
//   newText(values, operation)           the same in embossed text
//   createMissingNumbers(seq, position)  four numbers, the one at `position` (1..4) a "?"
//   createMissingNumbersText(seq, position)
// `values` is {first operand, second operand, answer}; `operation` one of ADDITION,
// SUBTRACTION, MULTIPLICATION, DIVISION. Image cards take numbers 1..MAX_IMAGE_VALUE.
//
// The card's group starts at (0, 0); insert group() into the scene's view. Its children,
// in order, are the card's elements, laid out 200 apart on one row centred on centerX at
// y -100:
//   operation card: a (id 1, value a), sign (id 2), b (id 3, value b), "=" (id 4),
//                   "?" (id 5, value = answer): the answer slot is the last child;
//   missing-number card: one child per number, each with value = that number, no id;
//                   the answer slot is the child at the missing position.
//
// A number that would cross the screen's left or right edge (a three-digit number in text
// at the row's ends on a 4:3 screen) or run into its neighbour (three-digit numbers side by
// side on a missing-number card) is shrunk, keeping its proportions, just enough to stay
// clear; everything that fits keeps its size. The same holds for a number put into the
// slot's place with putInSlot (a two-digit picture there, at its larger scale, would come
// within a few units of its neighbours).
//
// Moves tween the whole group, from the screen's top: moveDown (y to screenTop +
// screenHeight / 2.6, 500 ms), moveDown2 (to screenTop + screenHeight / 1.6 after 500 ms),
// moveUp (back to screenTop - 100), moveUpWithDelay, and the shake
// moveOnWrongAnswer. A new vertical move replaces one still running, and a new shake
// restarts from the card's resting x, so the card always ends where the last call sends
// it. Nothing of a card fires after destroy() or after the card object is gone.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/tweens.h"
#include "engine/display/display.h"
#include "engine/platform/guard.h"

namespace mm {

class ExerciseCard {
  public:
    static constexpr double REST_Y = -100;
    static constexpr double ROW_Y = -100;
    static constexpr double MOVE_MS = 500;
    static constexpr double SECOND_CARD_DELAY_MS = 500;
    static constexpr double SHAKE_DX = 10;
    static constexpr double SHAKE_MS = 120;
    static constexpr int SHAKE_TIMES = 3;

    enum class Variant { Images, Text };

    // Takes a built card: its group with the laid-out children and the answer slot.
    ExerciseCard(Variant variant, std::shared_ptr<engine::Group> group, const engine::ObjPtr& slot);
    ~ExerciseCard();
    ExerciseCard(const ExerciseCard&) = delete;
    ExerciseCard& operator=(const ExerciseCard&) = delete;

    const std::shared_ptr<engine::Group>& group() const { return group_; }
    const std::vector<engine::ObjPtr>& children() const { return group_->children(); }
    // The child showing the question mark, or null once it is gone (or never made).
    engine::ObjPtr answerSlot() const;
    Variant variant() const { return variant_; }
    // Puts the number into the answer slot's place, in front of the card's other children,
    // shrunk as the card's own numbers are when it would cross the screen's edge or run into
    // a neighbour. Nothing happens once the slot is gone.
    void putInSlot(const engine::ObjPtr& number);

    void moveDown(std::function<void()> onComplete = {});
    void moveDown2(std::function<void()> onComplete = {});
    void moveUp();
    void moveUpWithDelay(double delayMs);
    void moveOnWrongAnswer();
    // The nominal element size: 100 for number images, 150 for text.
    int getSize() const { return variant_ == Variant::Images ? 100 : 150; }
    // Removes the card with its children at once and stops its moves.
    void destroy();

  private:
    void moveY(double y, double delayMs, std::function<void()> onComplete);
    Variant variant_;
    std::shared_ptr<engine::Group> group_;
    engine::Handle<> slot_;
    engine::TweenHandle yMove_, shake_;
    double shakeRestX_ = 0;
    engine::Lifetime life_;
};

// The module makes cards; the type is named for what it is, ExerciseCard.
namespace ExerciseCreator {

std::shared_ptr<ExerciseCard> create(const std::array<int, 3>& values, const std::string& operation);
std::shared_ptr<ExerciseCard> newText(const std::array<int, 3>& values, const std::string& operation);
std::shared_ptr<ExerciseCard> createMissingNumbers(const std::vector<int>& sequence, int position);
std::shared_ptr<ExerciseCard> createMissingNumbersText(const std::vector<int>& sequence, int position);

// "images/numbers2/<name>.png": number images and the sign images named after the
// constants (ADDITION, ..., EQUAL, QUESTION_MARK).
std::string numberImage(int n);
std::string numberImage(const std::string& name);
// "+", "-", "x" or "÷" for the four operations (each mode gives its own).
std::string operationSign(const std::string& operation);

}  // namespace ExerciseCreator

}  // namespace mm
