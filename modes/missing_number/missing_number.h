// Missing number: a run of four consecutive numbers with one hidden, and the description
// that sets the drag-and-match scene up for "scene_missing_number" and its twin
// "scene_missing_number2".
#pragma once
#include <string>
#include <vector>

#include "app/mode_info.h"
#include "modes/drag_match/drag_match_mode.h"

namespace mm {

class LevelManager;

inline const std::string MISSING_NUMBER = "missing_number";
// The mode's level manager, made the first time it is asked for.
LevelManager& zorb_levelmanager_missing_number();

}  // namespace mm

namespace mm::missingNumber {

inline constexpr int SEQUENCE_LENGTH = 4;
inline constexpr int START_OFFSET = 5;
inline constexpr double TEXT_SIZE = 150;
inline constexpr double BIG_TEXT_SIZE = 100;

// Start s from numberRange - 5 to numberRange; the run s .. s + 3; the hidden position
// from 1 to 4; the answer is the hidden number, which may lie above numberRange.
dragMatch::Exercise generateExercise(int numberRange, const dragMatch::Draw& draw);

// The whole visit is in text once the range goes beyond the pictures, whatever the numbers.
bool usesText(int numberRange);

// 150, or 100 when an answer is 100 or more.
double textSize(const std::vector<int>& answers);

const DragMatchMode& mode();

// Who the mode is: its names, levels, menu button, report wording and scene.
ModeInfo info();

}  // namespace mm::missingNumber
