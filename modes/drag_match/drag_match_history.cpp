/*
 * Turns a solved pair of drag-and-match exercises into one history unit, matching each exercise
 * with the wrong drops at the same index.
 */
#include "modes/drag_match/drag_match_history.h"

#include <algorithm>

#include "progress/level_manager.h"

namespace mm {

history::Exercise historyExercise(const dragMatch::Exercise& e, std::vector<int> wrong) {
    history::Exercise out;
    if (!e.sequence.empty()) {
        out.shown = e.sequence;
        // hiddenPosition counts from 1 and the history from 0, so 3 becomes 2. The clamp keeps the
        // index inside the sequence: with five numbers, 0 gives 0 and 9 gives 4.
        out.hidden = std::clamp(e.hiddenPosition - 1, 0, int(e.sequence.size()) - 1);
    } else {
        out.shown.assign(e.operands.begin(), e.operands.end());
        out.hidden = 2;  // first, second, result: the result is asked
    }
    out.wrong = std::move(wrong);
    return out;
}

void recordSolvedPair(const std::string& mode, int level, const std::array<dragMatch::Exercise, 2>& exercises,
                      const std::array<std::vector<int>, 2>& wrongDrops, double ms, UnitOutcome outcome,
                      LevelManager* manager) {
    history::Unit unit;
    unit.mode = mode;
    unit.level = level;
    for (size_t i = 0; i < exercises.size(); ++i)
        unit.exercises.push_back(historyExercise(exercises[i], wrongDrops[i]));
    unit.ms = ms;
    unit.finished = outcome == UnitOutcome::Finished;
    // Stars are read for a finished unit when there is a manager; otherwise the field keeps its
    // default.
    if (unit.finished && manager) unit.stars = manager->getLevelStars(level);
    history::recordUnit(std::move(unit));
}

}  // namespace mm
