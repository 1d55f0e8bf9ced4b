// Addition: the exercise generator, the tiles' text size, and the description that sets
// the drag-and-match scene up for "scene_addition" and its twin "scene_addition2".
#pragma once
#include <string>
#include <vector>

#include "app/mode_info.h"
#include "modes/drag_match/drag_match_mode.h"

namespace mm {

class LevelManager;

inline const std::string ADDITION = "addition";
// The mode's level manager, made the first time it is asked for.
LevelManager& zorb_levelmanager_addition();

}  // namespace mm

namespace mm::addition {

inline constexpr double TEXT_SIZE = 150;
inline constexpr double BIG_TEXT_SIZE = 100;

// a from 1 to numberRange; b from 1 to numberRange - a, or numberRange when a is the
// whole range (so that b is never 0); result a + b.
dragMatch::Exercise generateExercise(int numberRange, const dragMatch::Draw& draw);

// 150, or 100 when an answer is 100 or more.
double textSize(const std::vector<int>& answers);

const DragMatchMode& mode();

// Who the mode is: its names, levels, menu button, report wording and scene.
ModeInfo info();

}  // namespace mm::addition
