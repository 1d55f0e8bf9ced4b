// The parents' report: per mode the levels open, the stars per level, the levels finished
// in the last 7 days and the time played, and the facts most often missed. Read from the
// progress records and the exercise history (progress/history.h) of one data directory,
// without changing anything there. Printed as plain text by `mathmeadow --report`, or
// written as one self-contained page (inline SVG, no script, nothing fetched) with --html.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "game/app.h"
#include "progress/history.h"

namespace engine {
class RecordStore;
}

namespace mm {

struct ModeReport {
    std::string mode;   // identifier, e.g. "addition"
    std::string title;  // "Addition"
    int totalLevels = 0;
    int levelsOpen = 0;
    std::vector<int> stars;  // entry n - 1 for level n
    struct Finish {
        int level = 0;
        int stars = 0;  // the best of the finishes in the period
    };
    std::vector<Finish> finishedLastWeek;  // by level
    std::vector<int> triedNotPassed;       // levels played, with no stars yet
    double msPlayed = 0;                   // time in the mode's scenes, over the history
    double msLastWeek = 0;
    int exercises = 0;            // exercises solved
    int missedFirstTry = 0;       // of those, answered wrongly at the first try
    int wrongAnswers = 0;         // wrong answers in all (drops or taps)
    std::int64_t lastPlayed = 0;  // 0: not in the history
    // The facts (progress/facts.h) met and known, and those still learning, the most days
    // right first.
    int factsMet = 0, factsKnown = 0;
    struct Learning {
        std::string text;   // as factText reads it
        int rightDays = 0;  // days right since it was last missed
    };
    std::vector<Learning> learning;
};

struct FactReport {
    std::string text;         // "7 + 8", "3, 4, _, 6", "count 7"
    int tries = 0;            // times the exercise was shown
    int missed = 0;           // of those, answered wrongly at the first try
    int wrong = 0;            // wrong answers given on it in all
    std::vector<int> chosen;  // the wrong numbers chosen, most often first
};

struct DayReport {
    std::int64_t start = 0;  // local midnight, seconds since 1970
    double msPlayed = 0;
    int exercises = 0;
    int solvedFirstTime = 0;
};

struct Report {
    std::string profile;  // empty: none
    std::int64_t now = 0;
    std::vector<ModeReport> modes;   // the modes played, in the menu's order
    std::vector<FactReport> missed;  // at most MAX_FACTS, most often missed first
    std::vector<DayReport> days;     // the last REPORT_DAYS days, oldest first, today last
    int leftOut = 0;                 // entries of the history that do not hold, not counted
    bool historyUnreadable = false;
    std::string historyFile;             // the history's file
    std::string historyCause;            // why it could not be read
    std::vector<std::string> keptAside;  // earlier histories kept aside beside it
};

inline constexpr size_t MAX_FACTS = 10;
inline constexpr size_t MAX_LEARNING_SHOWN = 20;  // per mode; the rest are counted
inline constexpr size_t MAX_CHOSEN = 6;
inline constexpr int REPORT_DAYS = 14;
inline constexpr std::int64_t REPORT_WEEK_SECONDS = 7 * 24 * 3600;
// What a unit may hold and still be believed (see history::couldBeTrue).
inline constexpr std::int64_t MAX_UNIT_MS = history::MAX_UNIT_MS;
inline constexpr int MAX_WRONG_NUMBER = history::MAX_WRONG_NUMBER;

// A mode is in the report once it has a progress record or a unit in the history. Every
// unit and stay is checked against its mode's rules (a level the mode has, stars 1 to 3 on
// a finish, times from 0 to a day, the mode's number of exercises, wrong answers within
// their bound); what does not hold is left out and counted in `leftOut`, with the entries
// of an old history that its import left out. Dates are shown
// in the local time zone.
Report buildReport(const engine::RecordStore& store, std::int64_t now, const std::string& profile = {});

// How an exercise of a mode reads in the report; `hidden` is the index of the number asked.
std::string factText(const std::string& mode, const std::vector<int>& shown, int hidden);

std::string plainReport(const Report& report);
std::string htmlReport(const Report& report);

// --report [--html FILE] [--profile NAME] [--data-dir DIR]: the exit status (0, or 1 with a
// line on `err` when the profile does not exist, the history cannot be read or the page
// cannot be written).
int runReport(const AppOptions& options, std::ostream& out, std::ostream& err);

// --forget-history [--profile NAME] [--data-dir DIR]: removes the history and says what
// was removed; 0, or 1 with a line on `err`.
int runForgetHistory(const AppOptions& options, std::ostream& out, std::ostream& err);

}  // namespace mm
