// Multiplication: the table of the level number, its multipliers running 1 to 10 across
// the visits, and the description that sets the drag-and-match scene up for
// "scene_multiplication" and its twin "scene_multiplication2".
#pragma once
#include <string>
#include <vector>

#include "app/mode_info.h"
#include "modes/drag_match/drag_match_mode.h"

namespace mm {

class LevelManager;

inline const std::string MULTIPLICATION = "multiplication";
// The mode's level manager, made the first time it is asked for.
LevelManager& zorb_levelmanager_multiplication();

}  // namespace mm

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

// Who the mode is: its names, levels, menu button, report wording and scene.
ModeInfo info();

}  // namespace mm::multiplication
