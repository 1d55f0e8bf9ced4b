// The rule both tap modes share, free of display and engine state: the four numbers a
// child chooses from.
#pragma once
#include <functional>
#include <vector>

namespace mm::tapFlow {

using Shuffle = std::function<void(std::vector<int>&)>;

// Three wrong numbers from 1 to `maxValue` (never the count itself) and the count, in the
// order of the second shuffle.
std::vector<int> answerSet(int animalCount, int maxValue, const Shuffle& shuffle);

}  // namespace mm::tapFlow
