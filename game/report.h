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
    double msPlayed = 0;                   // over the history kept
    double msLastWeek = 0;
};

struct FactReport {
    std::string text;  // "7 + 8", "3, 4, _, 6", "count 7"
    int tries = 0;     // times the exercise was shown
    int wrong = 0;     // wrong answers given on it
};

struct Report {
    std::string profile;  // empty: none
    std::int64_t now = 0;
    std::vector<ModeReport> modes;   // the modes played, in the menu's order
    std::vector<FactReport> missed;  // at most MAX_FACTS, most often missed first
};

inline constexpr size_t MAX_FACTS = 10;
inline constexpr std::int64_t REPORT_WEEK_SECONDS = 7 * 24 * 3600;

// A mode is in the report once it has a progress record or a unit in the history.
Report buildReport(const engine::RecordStore& store, std::int64_t now, const std::string& profile = {});

// How an exercise of a mode reads in the report; `hidden` is the index of the number asked.
std::string factText(const std::string& mode, const std::vector<int>& shown, int hidden);

std::string plainReport(const Report& report);
std::string htmlReport(const Report& report);

// --report [--html FILE] [--profile NAME] [--data-dir DIR]: the exit status (0, or 1 with a
// line on `err` when the profile does not exist or the page cannot be written).
int runReport(const AppOptions& options, std::ostream& out, std::ostream& err);

}  // namespace mm
