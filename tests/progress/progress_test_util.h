// Helpers shared by the progress tests: finishing a level as the play scenes do, and reading
// the records and console lines of a running game.
#pragma once
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/scene_names.h"
#include "progress/level_manager.h"
#include "support/test_app.h"

namespace progresstest {

using nlohmann::json;

// The two calls a play scene makes when the tenth heart finishes a level.
inline void finish(mm::LevelManager& m, int level, int stars) {
    m.currentLevel = level;
    m.updateStars(stars);
    m.unlockNextLevel();
}

// The record as its file holds it now; null when there is none.
inline json stored(mmtest::TestApp& app, const std::string& record) {
    auto j = app.rt().store().readStored(record);
    return j ? *j : json();
}

// Console lines printed so far that equal `line` exactly.
inline long linesEqualTo(mmtest::TestApp& app, const std::string& line) {
    auto& h = app.rt().log().history();
    return std::count(h.begin(), h.end(), line);
}
inline long linesContaining(mmtest::TestApp& app, const std::string& part) {
    auto& h = app.rt().log().history();
    return std::count_if(h.begin(), h.end(),
                         [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

using mmtest::readFile;
using mmtest::writeFile;

// Files of the data directory whose name holds `mark`, e.g. ".corrupt-".
inline std::vector<std::filesystem::path> filesWith(const std::filesystem::path& dir,
                                                    const std::string& mark) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().find(mark) != std::string::npos) out.push_back(it->path());
    std::sort(out.begin(), out.end());
    return out;
}

// A record as a new load makes it for a mode of `total` levels.
inline json newRecord(int total) {
    json locked = json::array(), zeros = json::array();
    for (int i = 1; i <= total; ++i) {
        locked.push_back(i > 1);
        zeros.push_back(0);
    }
    return {{"audioOn", true},
            {"levelScores", zeros},
            {"locked", locked},
            {"starsOnLevel", zeros},
            {"userName", "UserName"}};
}

// The chooser's way into level 1: the tile of level 1.
inline bool isLevelOne(const json& n) {
    return n["fields"].value("levelNum", 0) == 1;
}

// Taps the button (a menu's mode, say) whose name field is `name`.
inline bool tapNamed(mmtest::TestApp& app, const std::string& name) {
    return mmtest::tapWhere(app, [&](const json& n) { return n["fields"].value("name", "") == name; });
}

}  // namespace progresstest
