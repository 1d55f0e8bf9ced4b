// Division: exact divisions of a dividend from the level's band, and the description that
// sets the drag-and-match scene up for "scene_division" and its twin "scene_division2".
#pragma once
#include <string>
#include <vector>

#include "app/mode_info.h"
#include "modes/drag_match/drag_match_mode.h"

namespace mm {

class LevelManager;

inline const std::string DIVISION = "division";
// The mode's level manager, made the first time it is asked for.
LevelManager& zorb_levelmanager_division();

}  // namespace mm

namespace mm::division {

inline constexpr int BAND_WIDTH = 10;
inline constexpr double TEXT_SIZE = 150;
inline constexpr double BIG_TEXT_SIZE = 100;

// The dividends of a range: 1 to 10 for the range 10, otherwise numberRange - 10 to
// numberRange (neighbouring bands share their boundary).
struct Band {
    int lo, hi;
};
Band dividendBand(int numberRange);

// Every i from 1 to a that divides a, in increasing order.
std::vector<int> divisorsOf(int a);

// A dividend from the band, a divisor drawn evenly from its divisors, the whole quotient.
dragMatch::Exercise generateExercise(int numberRange, const dragMatch::Draw& draw);

// 150, or 100 when an answer is 100 or more.
double textSize(const std::vector<int>& answers);

const DragMatchMode& mode();

// Who the mode is: its names, levels, menu button, report wording and scene.
ModeInfo info();

}  // namespace mm::division
