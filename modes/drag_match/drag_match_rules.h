// The rules every drag-and-match mode shares, as pure functions: the number range of a
// level, the exercise record, the display variant of operation cards, and the answer set
// of the tray (two results and two other numbers of the range).
#pragma once
#include <array>
#include <functional>
#include <vector>

namespace mm::dragMatch {

// A whole number from lo to hi, both ends included.
using Draw = std::function<int(int lo, int hi)>;
// Puts a list in a random order.
using Shuffle = std::function<void(std::vector<int>&)>;

// One exercise of a card. Operation modes fill operands (first, second, result); the
// missing-number mode fills the sequence and the hidden position instead. `answer` is the
// slot's value in both.
struct Exercise {
    std::array<int, 3> operands{};
    std::vector<int> sequence;
    int hiddenPosition = 0;  // 1-based place of the question mark in the sequence
    int answer = 0;
    friend bool operator==(const Exercise&, const Exercise&) = default;
};

inline constexpr int MAX_NUMBER_RANGE = 150;

// 10 x ceil(level / 4), at most 150; levels below 1 count as level 1.
int numberRangeFor(int level);

// Operation cards: a number above MAX_IMAGE_VALUE anywhere turns the visit to text.
bool operandsExceedImages(const Exercise& e);

// Every number from 1 to numberRange but the two results, in increasing order.
std::vector<int> answerCandidates(int numberRange, int result1, int result2);

// The tray's four numbers: two of the shuffled candidates and the two results, shuffled.
std::vector<int> answerList(int numberRange, int result1, int result2, const Shuffle& shuffle);

// The tiles' text size: `size` while every answer is below 100, `bigSize` otherwise.
double textSizeFor(const std::vector<int>& answers, double size, double bigSize);

}  // namespace mm::dragMatch
