// Plays a drag-and-match visit as a child would, through control commands only: reads the
// slots' values and the tiles' places from the state dump, drags the right tile onto each
// question mark and presses a next button. Used by the scenario tests and the benchmark,
// so it depends on nothing but the control mode's answers.
#pragma once
#include <algorithm>
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/tree.h"

namespace mmtest {

class DragMatchPlayer {
  public:
    using json = nlohmann::json;
    using Command = std::function<json(const std::string&)>;

    explicit DragMatchPlayer(Command cmd) : cmd_(std::move(cmd)) {}

    json state() { return cmd_("state"); }
    json cmd(const std::string& line) { return cmd_(line); }

    static const json& fields(const json& n) { return n["fields"]; }
    // Answer slots: the question marks that carry their card's tag.
    static std::vector<json> slots(const json& tree) {
        return findNodes(tree, [](const json& n) { return fields(n).contains("belongTo"); });
    }
    // Answer tiles: draggable, with a place in the tray and a number.
    static std::vector<json> tiles(const json& tree) {
        return findNodes(tree, [](const json& n) {
            const json& f = fields(n);
            return n.value("touchable", false) && f.contains("id") && f.contains("value") &&
                   !f.contains("belongTo");
        });
    }
    static std::optional<json> named(const json& tree, const std::string& name) {
        auto found = findNodes(tree, [&](const json& n) { return fields(n).value("name", "") == name; });
        if (found.empty()) return std::nullopt;
        return found.front();
    }

    // Waits (in steps of game time) until the four tiles rest at the bottom of the screen.
    bool waitForTray(double limitMs = 5000) {
        for (double t = 0; t <= limitMs; t += STEP_MS) {
            json s = state();
            double restY = s["metrics"]["screenBottom"].get<double>() - 100;
            auto ts = tiles(s["tree"]);
            bool resting = !ts.empty() && !s.value("transitioning", false);
            for (auto& tile : ts) resting = resting && std::abs(tile["stageY"].get<double>() - restY) < 0.01;
            if (resting) return true;
            cmd_("wait " + std::to_string(STEP_MS));
        }
        return false;
    }

    // Drags a tile of the slot's value onto the slot, a step a frame, and returns the game
    // time of the frame in which the slot was filled; nothing when there is no such slot or
    // tile, or when the slot is still open after the drag.
    std::optional<double> solveSlot(const std::string& belongTo, int steps = 10) {
        json s = state();
        auto slot = slotOf(s["tree"], belongTo);
        if (!slot) return std::nullopt;
        int value = fields(*slot)["value"].get<int>();
        std::optional<json> tile;
        for (auto& n : tiles(s["tree"]))
            if (fields(n)["value"].get<int>() == value) tile = n;
        if (!tile) return std::nullopt;
        auto [x1, y1] = centreOf(*tile);
        auto [x2, y2] = centreOf(*slot);
        std::optional<double> filledAt;
        touch("began", x1, y1);
        for (int i = 1; i <= steps && !filledAt; ++i) {
            double k = double(i) / steps;
            json moved = touch("moved", x1 + (x2 - x1) * k, y1 + (y2 - y1) * k);
            if (!slotOf(state()["tree"], belongTo)) filledAt = moved["time"].get<double>();
        }
        touch("ended", x2, y2);
        return filledAt;
    }

    // The lower slot first: the way up to the upper one passes over the lower one.
    bool solvePair() { return solveSlot("G2") && solveSlot("G1"); }

    static std::optional<json> slotOf(const json& tree, const std::string& belongTo) {
        for (auto& n : slots(tree))
            if (fields(n)["belongTo"] == belongTo) return n;
        return std::nullopt;
    }

    json touch(const std::string& phase, double x, double y) {
        return cmd_("touch " + phase + " " + std::to_string(x) + " " + std::to_string(y));
    }

    // Waits until the named button has slid in, then taps it.
    bool press(const std::string& name, double limitMs = 4000) {
        std::optional<double> lastX;
        for (double t = 0; t <= limitMs; t += STEP_MS) {
            json s = state();
            if (auto b = named(s["tree"], name)) {
                double x = (*b)["stageX"].get<double>();
                if (lastX && std::abs(*lastX - x) < 0.01 && x > s["metrics"]["screenLeft"].get<double>()) {
                    auto [cx, cy] = centreOf(*b);
                    cmd_("tap " + std::to_string(cx) + " " + std::to_string(cy));
                    return true;
                }
                lastX = x;
            }
            cmd_("wait " + std::to_string(STEP_MS));
        }
        return false;
    }

    // Waits for the scene change under way to end and the scene named to be shown.
    bool waitForScene(const std::string& scene, double limitMs = 3000) {
        for (double t = 0; t <= limitMs; t += STEP_MS) {
            json s = cmd_("wait 0");
            if (s["scene"] == scene && !s.value("transitioning", false)) return true;
            cmd_("wait " + std::to_string(STEP_MS));
        }
        return false;
    }

    static constexpr double STEP_MS = 100;

  private:
    Command cmd_;
};

// A test name for a mode parameter (a test's param info): its identifier without
// underscores ("missingnumber").
template <class ParamInfo>
std::string modeTestName(const ParamInfo& info) {
    std::string name = info.param;
    name.erase(std::remove(name.begin(), name.end(), '_'), name.end());
    return name;
}

}  // namespace mmtest
