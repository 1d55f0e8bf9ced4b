// The description by which a mode configures the drag-and-match scene: what it draws,
// how a card shows it, which numbers the tray offers, how big the tiles' texts are, and
// when the tray rises. Everything else (dragging, matching, feedback, the next-exercise
// buttons, completion, the life cycle) is the scene's and the same in every mode.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "modes/drag_match/drag_match_rules.h"

namespace mm {

class ExerciseCard;

struct TrayTiming {
    enum class Start {
        AfterSecondCard,  // straight from the second card's landing
        PollCardsInPlace  // at the first tick of a repeating timer that finds both cards landed
    };
    Start start = Start::AfterSecondCard;
    double pollMs = 300;
    double delayMs = 200;  // before the rise
    double riseMs = 500;
};

struct DragMatchMode {
    // Mode identifier: names the level manager, the chooser, the twin scenes and the row of
    // the completion values.
    std::string mode;

    // Draws one exercise for the level (the first before the first card, the second before
    // the second card).
    std::function<dragMatch::Exercise(int numberRange, int level, const dragMatch::Draw& draw)>
        generateExercise;

    // After each draw: whether this exercise turns the visit to text. Once text, the visit
    // stays text; each card takes the variant in force when it is built. Unless a mode says
    // otherwise: an operand or the result beyond the numbers drawn as pictures.
    std::function<bool(const dragMatch::Exercise& e, int numberRange)> turnsToText =
        [](const dragMatch::Exercise& e, int) { return dragMatch::operandsExceedImages(e); };

    // Builds the card of an exercise; its answer slot carries the exercise's answer.
    using CardBuilder = std::function<std::shared_ptr<ExerciseCard>(const dragMatch::Exercise& e, bool useImages)>;
    CardBuilder buildCard;

    // The tray's four numbers for the two slots' answers.
    std::function<std::vector<int>(int numberRange, int answer1, int answer2, const dragMatch::Shuffle&)>
        answerSet = dragMatch::answerList;

    // The tiles' text size in the text variant, given the four answers.
    std::function<double(const std::vector<int>& answers)> textSize;

    TrayTiming trayTiming;
};

namespace dragMatch {
// The card of an equation "a op b = c" of the mode, in pictures or in text.
DragMatchMode::CardBuilder equationCard(const std::string& mode);
}  // namespace dragMatch

}  // namespace mm
