// Subtraction: the exercise generator, the tiles' text size, and the description that sets
// the drag-and-match scene up for "scene_subtraction" and its twin "scene_subtraction2".
#pragma once
#include <string>
#include <vector>

#include "app/mode_info.h"
#include "modes/drag_match/drag_match_mode.h"

namespace mm {

class LevelManager;

inline const std::string SUBTRACTION = "subtraction";
// The mode's level manager, made the first time it is asked for.
LevelManager& zorb_levelmanager_subtraction();

}  // namespace mm

namespace mm::subtraction {

inline constexpr double TEXT_SIZE = 150;
inline constexpr double BIG_TEXT_SIZE = 50;

// a from 1 to numberRange - 1; b from 1 to numberRange - a, drawn again while it equals a;
// the larger of the two comes first. The result lies from 1 to numberRange - 2, never 0,
// and the two operands always differ.
dragMatch::Exercise generateExercise(int numberRange, const dragMatch::Draw& draw);

// 150, or 50 when an answer is 100 or more.
double textSize(const std::vector<int>& answers);

const DragMatchMode& mode();

// Who the mode is: its names, levels, menu button, report wording and scene.
ModeInfo info();

}  // namespace mm::subtraction
