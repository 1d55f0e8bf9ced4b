// Multiplication: the table of the level number, its multipliers running 1 to 10 across
// the visits, and the description that sets the drag-and-match scene up for
// "scene_multiplication" and its twin "scene_multiplication2".
#pragma once
#include <vector>

#include "modes/drag_match/drag_match_mode.h"

namespace mm::multiplication {

inline constexpr int LAST_MULTIPLIER = 10;
inline constexpr double TEXT_SIZE = 150;
inline constexpr double BIG_TEXT_SIZE = 100;

// level x multiplier; the multiplier then moves on by one, from 10 back to 1.
dragMatch::Exercise generateExercise(int level, int& multiplier);

// 150, or 100 when an answer is 100 or more.
double textSize(const std::vector<int>& answers);

// Its draws take and advance the app-wide multiplicator.
const DragMatchMode& mode();

}  // namespace mm::multiplication
