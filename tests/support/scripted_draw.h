// A draw for the generators' tests: hands out the numbers of a script and notes every range
// it was asked for, so that a table of cases shows both what was drawn and from where.
#pragma once
#include <utility>
#include <vector>

#include "modes/drag_match/drag_match_rules.h"

namespace mmtest {

struct ScriptedDraw {
    std::vector<int> script;
    std::vector<std::pair<int, int>> asked;
    size_t next = 0;
    mm::dragMatch::Draw fn() {
        return [this](int lo, int hi) {
            asked.push_back({lo, hi});
            return script.at(next++);
        };
    }
};

}  // namespace mmtest
