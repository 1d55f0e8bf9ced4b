// Plays a visit of a tap-to-answer scene (counting, comparison) as a child would, through
// control commands only: counts the animals of the grid in the state dump, waits for the
// numbers to come to rest and taps a number.
#pragma once
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/tree.h"

namespace mmtest {

class TapPlayer {
  public:
    using json = nlohmann::json;
    using Command = std::function<json(const std::string&)>;

    explicit TapPlayer(Command cmd) : cmd_(std::move(cmd)) {}

    json state() { return cmd_("state"); }

    static std::optional<json> named(const json& tree, const std::string& name) {
        auto found = findNodes(tree, [&](const json& n) { return n["fields"].value("name", "") == name; });
        if (found.empty()) return std::nullopt;
        return found.front();
    }
    // The animals shown: the pictures of the grid.
    static std::vector<json> animals(const json& tree) {
        auto grid = named(tree, "animalGrid");
        if (!grid) return {};
        return (*grid)["children"].get<std::vector<json>>();
    }
    // What the child taps: counting's tiles, comparison's visible colour buttons.
    static std::vector<json> answers(const json& tree) {
        return findNodes(tree, [](const json& n) {
            const json& f = n["fields"];
            return n["type"] == "image" && n.value("touchable", false) && n.value("visible", false) &&
                   f.contains("id") && f.contains("value");
        });
    }
    static std::optional<json> answerWithValue(const json& tree, int value) {
        for (auto& a : answers(tree))
            if (a["fields"]["value"] == value) return a;
        return std::nullopt;
    }

    // Waits until the four answers have stopped rising (their y moves only by the bobbing).
    bool waitForAnswers(double limitMs = 15000) {
        std::optional<std::vector<double>> last;
        for (double t = 0; t <= limitMs; t += STEP_MS) {
            json s = state();
            auto as = answers(s["tree"]);
            if (as.size() == 4 && !s.value("transitioning", false)) {
                std::vector<double> ys;
                for (auto& a : as) ys.push_back(a["stageY"].get<double>());
                if (last && last->size() == 4) {
                    bool still = true;
                    // Bobbing moves at most 10 x 0.004 x 100 = 4 units in a step; rising more.
                    for (size_t i = 0; i < 4; ++i) still = still && std::abs((*last)[i] - ys[i]) < 5;
                    if (still && ys[0] < s["metrics"]["screenBottom"].get<double>()) return true;
                }
                last = ys;
            }
            cmd_("wait " + std::to_string(STEP_MS));
        }
        return false;
    }

    json tapAt(const json& node) {
        auto [x, y] = centreOf(node);
        return cmd_("tap " + std::to_string(x) + " " + std::to_string(y));
    }
    // Taps the answer that shows `value`; nothing when no such answer is shown.
    std::optional<json> tapValue(int value) {
        auto a = answerWithValue(state()["tree"], value);
        if (!a) return std::nullopt;
        return tapAt(*a);
    }
    int count() { return int(animals(state()["tree"]).size()); }
    std::optional<int> wrongValue() {
        json s = state();
        int right = int(animals(s["tree"]).size());
        for (auto& a : answers(s["tree"]))
            if (a["fields"]["value"] != right) return a["fields"]["value"].get<int>();
        return std::nullopt;
    }

    static constexpr double STEP_MS = 100;

  private:
    Command cmd_;
};

}  // namespace mmtest
