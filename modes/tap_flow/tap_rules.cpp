/*
 * Picks the wrong answers by shuffling the candidates and keeping the front ones, then shuffles
 * the count in among them.
 */
#include "modes/tap_flow/tap_rules.h"

#include <algorithm>

namespace mm::tapFlow {

std::vector<int> answerSet(int animalCount, int maxValue, const Shuffle& shuffle) {
    std::vector<int> candidates;
    for (int v = 1; v <= maxValue; ++v)
        if (v != animalCount) candidates.push_back(v);
    if (shuffle) shuffle(candidates);
    // With maxValue 3 and count 2 only 1 and 3 are candidates, so the result has three numbers,
    // not four.
    std::vector<int> tray(candidates.begin(), candidates.begin() + std::min<size_t>(3, candidates.size()));
    tray.push_back(animalCount);
    if (shuffle) shuffle(tray);
    return tray;
}

}  // namespace mm::tapFlow
