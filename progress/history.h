// The exercise history: one entry per solved unit (mode, level, the exercises shown, the
// wrong answers tried, the time spent, the date), kept for the parents' report. It is a
// record of its own, "mathmeadow_history", beside the progress records and never mixed
// with them: a damaged or missing history leaves every star where it was.
//
// The record holds one field, "entries": a list of texts, each one entry as compact JSON,
// oldest first. An entry of this version:
//   {"version":1,"mode":"addition","level":3,"date":"2026-12-24T08:05:00Z","ms":8123,
//    "shown":[[7,8,15],[3,4,7]],"hidden":[2,2],"wrong":[[14],[]],"finished":true,"stars":3}
//   - shown: the numbers of each exercise of the unit, as on its card: the operands and
//     the result, the run of the missing-number mode, or the one count of a tap mode;
//   - hidden: per exercise, the index in `shown` of the number the child had to find;
//   - wrong: per exercise, the values dropped or tapped before the right one, in order;
//   - ms: game time from the visit's start to the unit's completion;
//   - date: the wall clock at completion, UTC;
//   - finished, stars: only on the unit that finished its level (the tenth heart with a
//     score), with the level's stars of that play.
// Entries are appended as text and never rewritten, so fields a later version adds are
// kept as they were. Only the latest MAX_UNITS entries are kept, and fewer when they would
// not fit the store's size limit for one record.
#pragma once
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class RecordStore;
}

namespace mm::history {

inline constexpr const char* RECORD_NAME = "mathmeadow_history";
inline constexpr int FORMAT_VERSION = 1;
inline constexpr size_t MAX_UNITS = 5000;
// Below the store's limit for one record file (1 MiB), with room for the record's frame.
inline constexpr size_t MAX_ENTRY_BYTES = 1000000;
// Wrong answers kept per exercise: the first ones, so that one long fidget cannot fill the history.
inline constexpr size_t MAX_WRONG_PER_EXERCISE = 100;

struct Exercise {
    std::vector<int> shown;
    int hidden = 0;          // index into shown
    std::vector<int> wrong;  // values tried before the right one
    friend bool operator==(const Exercise&, const Exercise&) = default;
};

struct Unit {
    std::string mode;  // mode identifier, e.g. "addition"
    int level = 0;
    std::vector<Exercise> exercises;
    double ms = 0;
    std::int64_t date = 0;  // seconds since 1970-01-01 UTC
    bool finished = false;  // this unit finished the level
    int stars = 0;          // the stars of that finish
};

// The wall clock, in seconds since 1970-01-01 UTC. Tests fix it with setClock; an empty
// function puts the system clock back.
using Clock = std::function<std::int64_t()>;
void setClock(Clock clock);
std::int64_t now();

// "2026-12-24T08:05:00Z" and back; nullopt for text of another form.
std::string formatDate(std::int64_t seconds);
std::optional<std::int64_t> parseDate(const std::string& text);

// One entry as stored, and back. fromJson refuses an entry of another version or with a
// field of the wrong kind.
nlohmann::json toJson(const Unit& unit);
std::optional<Unit> fromJson(const nlohmann::json& entry);

// Adds the unit to the store's history and saves it; false (and a log line from the
// store) when the save failed. Touches no other record. Problems of the history's own
// content (a list that is no list) go to `log`; empty: standard error.
using LogFn = std::function<void(const std::string&)>;
bool append(engine::RecordStore& store, const Unit& unit, const LogFn& log = {});

// The units as the history's file holds them now, oldest first; entries this version
// cannot read are left out. Reads only: nothing in the data directory changes.
std::vector<Unit> read(const engine::RecordStore& store);

// For the play scenes, on the running game's store. `ms` is game time from the visit's
// start; the date is taken from the clock above; each exercise keeps its first
// MAX_WRONG_PER_EXERCISE wrong answers.
void recordUnit(Unit unit);

// A tap mode's solved unit: the count shown (the right answer), the values tapped wrongly
// before it, in order, and the game time from the visit's start. `finishedLevel` and
// `stars` when this unit finished the level (awardHeart gave UnitOutcome::Finished; the
// stars are then the level manager's getLevelStars()).
void recordTapUnit(const std::string& mode, int level, int count, const std::vector<int>& wrongTaps,
                   double ms, bool finishedLevel = false, int stars = 0);

}  // namespace mm::history
