/*
 * Holds the arithmetic behind a level's number range, the choice between pictures and text, and
 * the tray's four numbers. Randomness comes in only through the caller's Shuffle.
 */
#include "modes/drag_match/drag_match_rules.h"

#include <algorithm>

#include "app/constants.h"

namespace mm::dragMatch {

// The integer division steps every four levels: levels 1 to 4 give 10, level 5 gives 10 * (8 / 4)
// = 20, and level 57 reaches the cap of 150.
int numberRangeFor(int level) {
    int l = std::max(level, 1);
    return std::min(10 * ((l + 3) / 4), MAX_NUMBER_RANGE);
}

bool operandsExceedImages(const Exercise& e) {
    return std::any_of(e.operands.begin(), e.operands.end(), [](int v) { return v > MAX_IMAGE_VALUE; });
}

std::vector<int> answerCandidates(int numberRange, int result1, int result2) {
    std::vector<int> out;
    for (int n = 1; n <= numberRange; ++n)
        if (n != result1 && n != result2) out.push_back(n);
    return out;
}

// Equal results stay in twice, so each slot has its own tile.
std::vector<int> answerList(int numberRange, int result1, int result2, const Shuffle& shuffle) {
    std::vector<int> candidates = answerCandidates(numberRange, result1, result2);
    if (shuffle) shuffle(candidates);
    std::vector<int> answers;
    // A range always leaves eight candidates or more; a tiny one still fills the tray.
    for (size_t i = 0; i < 2; ++i) answers.push_back(i < candidates.size() ? candidates[i] : result1);
    answers.push_back(result1);
    answers.push_back(result2);
    if (shuffle) shuffle(answers);
    return answers;
}

double textSizeFor(const std::vector<int>& answers, double size, double bigSize) {
    bool big = std::any_of(answers.begin(), answers.end(), [](int v) { return v >= 100; });
    return big ? bigSize : size;
}

}  // namespace mm::dragMatch
