/*
 * Turns the registered modes into the checked table that the rest of the game reads. modeInfos()
 * builds it on its first call: it fetches the registrations, passes them to modeInfoProblem(),
 * then derives the scene and record names from each word. Later calls return the same table.
 */
#include "app/mode_info.h"

#include <cstdio>
#include <set>
#include <stdexcept>

namespace mm {

// Stops at the first problem, in list order. The sets hold the identifiers and words met so far,
// so a duplicate is reported at its second mode.
std::string modeInfoProblem(const std::vector<ModeInfo>& modes) {
    if (modes.empty()) return "no mode is registered";
    std::set<std::string> ids, words;
    for (const ModeInfo& m : modes) {
        const std::string who = "mode \"" + m.mode + "\"";
        if (m.mode.empty()) return "a mode has no identifier";
        if (m.word.empty()) return who + " has no scene word";
        if (!ids.insert(m.mode).second) return who + " is registered twice";
        if (!words.insert(m.word).second) return who + ": the scene word \"" + m.word + "\" is taken";
        if (m.totalLevels <= 0) return who + " has no levels";
        if (m.chooserTitle.empty()) return who + " has no chooser title";
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // values.
        if (!(m.smileyFinalScale > 0)) return who + " has no completion smiley scale";
        if (!(m.returnDelayMs > 0)) return who + " has no return delay after its last heart";
        if (m.reportTitle.empty()) return who + " has no title in the report";
        if (m.exercisesPerUnit <= 0) return who + " has no exercises per unit";
        if (!m.makeScene) return who + " has no play scene";
    }
    return {};
}

const std::vector<ModeInfo>& modeInfos() {
    static const std::vector<ModeInfo> all = [] {
        std::vector<ModeInfo> modes = registeredModes();
        if (std::string problem = modeInfoProblem(modes); !problem.empty()) {
            // A fault of the program, not of the player's data: it must not start half-wired.
            // Read before any runtime (and its log) may exist: straight to standard error.
            const std::string line = "the modes cannot be played: " + problem;
            std::fprintf(stderr, "%s\n", line.c_str());
            // Throwing leaves the static uninitialised, so the next call runs the registration and
            // the check again.
            throw std::logic_error(line);
        }
        // Names are made after the check, since two modes sharing a word would share scenes and a
        // record. The word "count" gives "scene_count" and "scene_count2".
        for (ModeInfo& m : modes) {
            m.chooser = "scene_chooseLevel_" + m.word;
            m.play = "scene_" + m.word;
            m.twin = m.play + "2";
            m.record = "zorblm_levels_" + m.word;
        }
        return modes;
    }();
    return all;
}

}  // namespace mm
