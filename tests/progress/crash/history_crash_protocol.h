#pragma once
// What history_crash_child writes and how the history crash test checks it. Round s saves
// the progress record with every score s, then appends a history unit of level s.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/store/record_store.h"

namespace historycrash {

// Shared with the child through a mapped file, so the counts survive its kill.
struct Progress {
    alignas(8) std::uint64_t progressStarted, progressFinished;
    alignas(8) std::uint64_t historyStarted, historyFinished;
};

inline const char* const PROGRESS_RECORD = "zorblm_levels_addition";
inline constexpr std::size_t LEVELS = 60;

inline void fillProgress(engine::Record& r, std::uint64_t s) {
    r.set("locked", engine::FieldList(LEVELS, false));
    r.set("starsOnLevel", engine::FieldList(LEVELS, double(s % 4)));
    r.set("levelScores", engine::FieldList(LEVELS, double(s)));
    r.set("currentPage", 1);
}

// The round a progress record holds, if it holds one whole save of a round.
inline std::optional<std::uint64_t> progressRound(const engine::Record& r) {
    auto scores = r.getNumberList("levelScores");
    auto stars = r.getNumberList("starsOnLevel");
    auto locked = r.getBoolList("locked");
    if (!scores || !stars || !locked || scores->size() != LEVELS || stars->size() != LEVELS ||
        locked->size() != LEVELS)
        return std::nullopt;
    const double s = scores->front();
    for (size_t i = 0; i < LEVELS; ++i)
        if ((*scores)[i] != s || (*stars)[i] != double(std::uint64_t(s) % 4) || (*locked)[i])
            return std::nullopt;
    return std::uint64_t(s);
}

}  // namespace historycrash
