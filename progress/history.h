// The exercise history: one entry per solved unit (mode, level, the exercises shown, the
// wrong answers tried, the time spent, the date) and the time the child spent in each
// mode's scenes, kept for the parents' report. It is an SQLite file of its own,
// "mathmeadow_history.sqlite" in the records' directory, never mixed with the progress
// records: a damaged or missing history leaves every star where it was.
//
// The schema (version SCHEMA_VERSION in `user_version`, the game's APPLICATION_ID in
// `application_id`):
//   units(id, mode, level, date, ms, finished, stars)
//     date: the wall clock at completion, seconds since 1970 UTC; ms: game time from the
//     visit's show to the unit's completion; finished, stars: 1 and the level's stars on
//     the unit that finished its level (the tenth heart), else 0 and 0.
//   exercises(unit, pos, shown, hidden, wrong_count)
//     shown: the numbers of the exercise as on its card, as text "7,8,15" (the operands and
//     the result, the run of the missing-number mode, or the one count of a tap mode);
//     hidden: the index in shown of the number asked; wrong_count: its wrong answers.
//   wrong_answers(unit, exercise, pos, value): the values dropped or tapped before the
//     right one, in order.
//   stays(id, mode, date, ms): one stay in a mode's scenes (its chooser, play scene and
//     twin): its start, and the game time spent there with the window shown.
//   imports(id, date, file, units, dropped): the old JSON history records taken in.
//   facts(mode, shown, hidden, state, right_days, last_right_day, last_miss_day, due_day,
//     level, met, missed): where each fact stands (progress/facts.h) after the units up to
//     facts_through(unit), one row per mode and exercise (shown and hidden as in exercises;
//     days as facts::dayNumber counts them). The units after it are taken in as the facts
//     are read, and written in when the game next opens the history, so that an append
//     writes no more than before. Schema 2 added both, made from the units already there.
// Every unit is kept; --forget-history removes the file.
//
// The file is written in WAL mode with synchronous=NORMAL: a commit is an append to the
// log, so a killed game loses at most the unit being written. The log is copied back into
// the file (a checkpoint, which syncs the disk) on a thread of the store's own, never in
// an append. A file that is no history of this game (one SQLite finds damaged, another
// program's, one with tables the game cannot use, or no regular file at all: a FIFO, a
// link) is kept aside as "<file>.corrupt-<time>" with one log line and a new history
// begins. A failure of the surroundings (a full disk, a directory that cannot be written, a
// link or FIFO beside the file as its -wal, -shm or -journal) leaves the history as it is and
// costs only that run's history, with one log line. Nothing is ever opened through a link.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/store/sqlite.h"
#include "progress/facts.h"

namespace engine {
class RecordStore;
}

namespace mm::history {

inline constexpr const char* FILE_NAME = "mathmeadow_history.sqlite";
// The history as earlier versions kept it: a record of the store, "entries" a list of
// texts, each one entry as compact JSON (see toJson). Imported once, then kept aside as
// "mathmeadow_history.json.imported-<time>".
inline constexpr const char* OLD_RECORD_NAME = "mathmeadow_history";
inline constexpr int FORMAT_VERSION = 1;  // of the old record's entries
inline constexpr int SCHEMA_VERSION = 2;
inline constexpr std::int32_t APPLICATION_ID = 0x4d4d4831;  // "MMH1"
// Wrong answers kept per exercise: the first ones, so that one long fidget cannot fill the history.
inline constexpr size_t MAX_WRONG_PER_EXERCISE = 100;

// What a unit may hold and still be believed.
inline constexpr std::int64_t MAX_UNIT_MS = 24 * 3600 * 1000;
inline constexpr int MAX_WRONG_NUMBER = 1000000;
inline constexpr std::int64_t MAX_CLOCK_AHEAD = 366 * 24 * 3600;  // a clock set a little ahead is believed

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

// A stay in one mode's scenes; id 0 until first written.
struct Stay {
    std::int64_t id = 0;
    std::string mode;
    std::int64_t date = 0;  // its start, seconds since 1970 UTC
    double ms = 0;          // game time in the mode's scenes so far
};

// Whether the game could have given the unit: a mode of the game and one of its levels, a
// date after 1970 and at most MAX_CLOCK_AHEAD past `now`, a time of 0 to MAX_UNIT_MS, stars
// 1 to 3 on a finish and none otherwise, the mode's number of exercises, each asking one of
// its numbers, with at most MAX_WRONG_PER_EXERCISE wrong answers within MAX_WRONG_NUMBER
// either side of 0. The report leaves out the units that fail it (as the file holds them);
// the old record's import takes none of them in.
bool couldBeTrue(const Unit& unit, std::int64_t now);

// The wall clock, in seconds since 1970-01-01 UTC. Tests fix it with setClock; an empty
// function puts the system clock back.
using Clock = std::function<std::int64_t()>;
void setClock(Clock clock);
std::int64_t now();

// "2026-12-24T08:05:00Z" and back; nullopt for text of another form.
std::string formatDate(std::int64_t seconds);
std::optional<std::int64_t> parseDate(const std::string& text);

// One entry of the old record, and back. fromJson refuses an entry of another version or
// with a field of the wrong kind.
nlohmann::json toJson(const Unit& unit);
std::optional<Unit> fromJson(const nlohmann::json& entry);

using LogFn = std::function<void(const std::string&)>;

std::filesystem::path fileIn(const std::filesystem::path& dir);

// The history of one records' directory, open for writing. Every problem is one log line;
// after a failure to open, isOpen() is false and every append fails quietly.
class Store {
  public:
    Store(const std::filesystem::path& dir, LogFn log);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    bool isOpen() const { return db_.isOpen(); }
    const std::filesystem::path& dir() const { return dir_; }

    // Adds the unit, and writes the stay with it when one is given (its id is set on its
    // first write), in one transaction. False when it could not be written: the first
    // failure of a run has a log line, later ones none.
    bool append(const Unit& unit, Stay* stay = nullptr);
    bool saveStay(Stay& stay);
    // The mode's facts after every unit written so far; empty when closed.
    std::vector<facts::Fact> facts(const std::string& mode);

  private:
    bool openFile();
    bool prepareStatements();
    void keepAside(const std::string& cause);
    void failed(const std::string& what);
    bool writeUnit(const Unit& unit);
    bool writeStay(Stay& stay);
    void startCheckpoints();
    void stopCheckpoints();

    std::filesystem::path dir_;
    LogFn log_;
    engine::sql::Db db_;
    engine::sql::Statement begin_, commit_, rollback_, unit_, exercise_, wrong_, stayInsert_, stayUpdate_;
    bool reportedFailure_ = false;
    // The log is copied into the file on a thread of its own with its own connection, so
    // that no append waits for the copy and its disk syncs.
    std::thread checkpointer_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::function<void()> wakeFn_;
    bool checkpointDue_ = false, stopping_ = false;
};

// Creates or brings up to SCHEMA_VERSION the schema of an open database; false on failure.
bool migrate(engine::sql::Db& db);
// Takes the units after facts_through into the facts table and moves it on to the last
// (inside the caller's transaction, if any); false on failure.
bool writeFacts(engine::sql::Db& db);
// The facts of one mode after every unit of the file, oldest first by key; empty when none
// or unreadable.
std::vector<facts::Fact> loadFacts(engine::sql::Db& db, const std::string& mode);
// Today as the schedule counts days: facts::dayNumber of now() (which tests fix).
std::int64_t today();
// Takes the entries of an old history record's bytes into `db` in one transaction, with a
// row in imports naming `file`: each as a unit and its time as a stay, but for those
// unreadable or that could not be true (couldBeTrue), which are dropped and counted. An
// entry's wrong answers past MAX_WRONG_PER_EXERCISE are dropped, as the game drops them.
// The number of units taken in and of entries dropped.
struct ImportResult {
    bool ok = false;
    int units = 0;
    int dropped = 0;
};
ImportResult importOldRecord(engine::sql::Db& db, const std::string& bytes, const std::string& file);

// The history opened for reading only (the report): nothing in the directory changes, and
// nothing is made beside it. With no log beside the file, the file alone is read (a journal
// beside it is never played back); a log is read through its index when both are there. When
// only an old JSON record is there, it is read (as the import reads it) into a database in
// memory.
struct Reading {
    enum class State { None, Ok, Unreadable };
    State state = State::None;
    // Where a log without its index was copied to be read (the folder goes with the last
    // copy of the Reading); before `db`, which is closed first.
    std::shared_ptr<const std::filesystem::path> scratch;
    engine::sql::Db db;
    std::string cause;  // Unreadable: why, in a few words
};
Reading openForReading(const std::filesystem::path& dir);

// Files beside the history that hold earlier histories kept aside (damaged, foreign or
// imported), sorted.
std::vector<std::filesystem::path> keptAside(const std::filesystem::path& dir);

// Removes the history of `dir`: its file and companions, an old record, and everything
// kept aside. The files removed; `error` says what could not be removed.
std::vector<std::filesystem::path> forget(const std::filesystem::path& dir, std::string& error);

// Convenience for tests and tools: a Store on the store's directory for one unit.
bool append(engine::RecordStore& store, const Unit& unit, const LogFn& log = {});
// Every unit, oldest first, as the file holds them now; reads only.
std::vector<Unit> read(const engine::RecordStore& store);
std::vector<Unit> read(const std::filesystem::path& dir);

// The running game's history. openGame opens the store of `dir` (App does this at start);
// closeGame writes the current stay and closes it.
void openGame(const std::filesystem::path& dir, LogFn log);
void closeGame();
// Where the game is now: a scene of a mode keeps or starts that mode's stay, any other
// scene ends the stay. `clockMs` is the runtime's clock (paused time excluded).
void sceneShown(const std::string& scene, double clockMs);
// The running game's stay so far (for tests).
std::optional<Stay> currentStay();
// The facts of a mode in the running game's history (for the practice round); empty
// without one.
std::vector<facts::Fact> gameFacts(const std::string& mode);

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
