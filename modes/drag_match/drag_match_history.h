// The drag-and-match scene's entry in the exercise history (progress/history.h): one per
// solved pair, for every drag-and-match mode alike.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "modes/drag_match/drag_match_rules.h"
#include "modes/level_completion.h"
#include "progress/history.h"

namespace mm {

class LevelManager;

// Records the solved pair: each card's numbers (the operands and the result, or the
// missing-number run) with the place of its question mark, the values dropped on it before
// its answer, and the game time since the visit's show. A pair whose heart finished the
// level also records that and the level's stars.
void recordSolvedPair(const std::string& mode, int level, const std::array<dragMatch::Exercise, 2>& exercises,
                      const std::array<std::vector<int>, 2>& wrongDrops, double ms, UnitOutcome outcome,
                      LevelManager* manager);

// The card's exercise as the history keeps it: shown numbers and the index of the hidden one.
history::Exercise historyExercise(const dragMatch::Exercise& e, std::vector<int> wrong);

}  // namespace mm
