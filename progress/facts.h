// What the child knows, fact by fact, and when a fact should come back: pure functions over
// plain values (no display, no engine state, no clock), so that a table of cases tests them.
// The exercise history (progress/history.h) keeps one Fact per child, mode and exercise.
//
// A fact is an exercise's identity as the history keeps it: the numbers shown and the one
// asked ("7,8,15" asking the result, the count 7, the run 3,4,_,6). A try is good when it
// is right at the first try within GOOD_MS; a miss or a slow answer is not.
//   new:      met, never missed nor slow since it was met, not yet right on RIGHT_DAYS days;
//   learning: missed at the first try or slow, not yet known again;
//   known:    right at the first try within GOOD_MS on RIGHT_DAYS different days (since its
//             last miss, for a fact that was learning).
// The schedule of a learning fact: a miss makes it due the same day (the next practice
// round); its first good answer then puts it off to the next day, and each good day after
// that by 3, then 7 days, until it is known. A day on which it was missed is no right day,
// even when it was answered right later that day. A known fact is never due; missed again,
// it is learning again from the start.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace mm::facts {

inline constexpr double GOOD_MS = 3000;
inline constexpr int RIGHT_DAYS = 3;
// Days from a learning fact's last good answer to its next review: after the same day's
// correction, after its first and its second right day.
inline constexpr int INTERVAL_DAYS[RIGHT_DAYS] = {1, 3, 7};
inline constexpr int ROUND_UNITS = 10;
inline constexpr std::int64_t NO_DAY = INT64_MIN / 2;

enum class State { New = 0, Learning = 1, Known = 2 };

struct Key {
    std::string mode;
    std::vector<int> shown;
    int hidden = 0;  // index into shown of the number asked
    friend bool operator==(const Key&, const Key&) = default;
    // Spelt out: the browser build's C++ library has no <=> for strings and vectors yet.
    friend bool operator<(const Key& a, const Key& b) {
        return std::tie(a.mode, a.shown, a.hidden) < std::tie(b.mode, b.shown, b.hidden);
    }
};

struct Fact {
    Key key;
    State state = State::New;
    int rightDays = 0;                // good days counted towards known
    std::int64_t lastRightDay = NO_DAY;
    std::int64_t lastMissDay = NO_DAY;
    std::int64_t dueDay = NO_DAY;     // a learning fact's next review
    int level = 0;                    // the level it was last met in
    int met = 0, missed = 0;          // times shown; of those, not good
    friend bool operator==(const Fact&, const Fact&) = default;
};

struct Try {
    std::int64_t day = 0;  // see dayNumber
    bool rightFirstTry = false;
    double ms = 0;  // the time spent on this exercise
    int level = 0;
};

// The local calendar day of a date (seconds since 1970 UTC), counted from 1970-01-01: the
// child's own day, in the time zone of the machine.
std::int64_t dayNumber(std::int64_t seconds);

bool isGood(const Try& t);
// The fact after one more try; the first try of a fact is applied to Fact{key}.
Fact applyTry(Fact fact, const Try& t);
bool isDue(const Fact& fact, std::int64_t day);
// The facts due on `day`, the longest due first (then in the order given).
std::vector<Fact> dueOn(const std::vector<Fact>& facts, std::int64_t day);

// A whole number from lo to hi, both ends included.
using Draw = std::function<int(int lo, int hi)>;

// The exercises of a practice round of `size` exercises (ROUND_UNITS times the mode's
// exercises per unit): every due fact (the longest due first when there are more than
// `size`), filled up from `levelFacts` (the facts of the highest level finished, a fact
// never met as New: drawn among the new ones first, known ones only when those run out,
// learning ones never before their day), then the pool repeated when still short.
// Mixed by `draw`, never three in a row of the same fact; shorter only when the pool holds
// a single fact (then at most two).
std::vector<Key> buildRound(const std::vector<Fact>& due, const std::vector<Fact>& levelFacts, int size,
                            const Draw& draw);

}  // namespace mm::facts
