// Helpers of the chooser tests: entering a chooser, and reading its grid from the state dump
// as a child sees it (the tiles with the parts drawn over them, the arrows, the title).
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/globals.h"
#include "progress_test_util.h"
#include "support/test_app.h"

namespace choosertest {

using nlohmann::json;

const std::string PREV = "images/prev-white.png";
const std::string NEXT = "images/next-white.png";
const std::string TILE = "images/level-wood3.png";
const std::string LOCK = "images/lock3.png";
const std::string STAR = "images/staryellow.png";
const std::string EMPTY_STAR = "images/star-empty.png";
const std::string CLICK = "audio/clickbutton.mp3";
const std::string PAGE_SOUND = "audio/changepage.mp3";

// A fresh game that has gone straight from the menu to a chooser.
inline void enter(mmtest::TestApp& app, const std::string& chooser) {
    app.rt().scenes().gotoScene(chooser);
    app.settle();
    ASSERT_EQ(app.scene(), chooser);
}

inline bool holdsTiles(const json& group) {
    if (!group.contains("children")) return false;
    for (auto& c : group["children"])
        if (c["fields"].contains("levelNum")) return true;
    return false;
}

// The grid group: the one group whose children carry level numbers.
inline json gridOf(const json& tree) {
    auto found = mmtest::findNodes(tree, holdsTiles);
    return found.size() == 1 ? found.front() : json();
}

// The chooser's view: the group that holds the grid group.
inline json viewOf(const json& tree) {
    auto found = mmtest::findNodes(tree, [](const json& n) {
        if (!n.contains("children")) return false;
        for (auto& c : n["children"])
            if (holdsTiles(c)) return true;
        return false;
    });
    return found.size() == 1 ? found.front() : json();
}

// One tile as drawn: the tile picture and what stands over it, up to the next tile.
struct Tile {
    json tile;
    std::vector<json> parts;  // in drawing order
    std::vector<json> withFile(const std::string& file) const {
        std::vector<json> out;
        for (auto& p : parts)
            if (p.value("file", "") == file) out.push_back(p);
        return out;
    }
    std::vector<json> texts() const {
        std::vector<json> out;
        for (auto& p : parts)
            if (p["type"] == "text") out.push_back(p);
        return out;
    }
    bool touchable() const { return tile.value("touchable", false); }
    double x() const { return tile["stageX"].get<double>(); }
    double y() const { return tile["stageY"].get<double>(); }
};

// The tiles of the grid by level number.
inline std::map<int, Tile> tilesOf(const json& tree) {
    std::map<int, Tile> out;
    json grid = gridOf(tree);
    if (grid.is_null()) return out;
    Tile* current = nullptr;
    for (auto& c : grid["children"]) {
        if (c["fields"].contains("levelNum")) {
            current = &out[c["fields"]["levelNum"].get<int>()];
            current->tile = c;
        } else if (current) {
            current->parts.push_back(c);
        }
    }
    return out;
}

inline std::optional<json> single(const json& tree, const std::string& file) {
    auto found = mmtest::nodesWithFile(tree, file);
    if (found.size() != 1) return std::nullopt;
    return found.front();
}

inline bool visible(const json& n) {
    return n.value("visible", false);
}

// Taps a tile at its centre.
inline void tapTile(mmtest::TestApp& app, int level) {
    auto tiles = tilesOf(app.state()["tree"]);
    ASSERT_TRUE(tiles.count(level)) << "no tile of level " << level;
    app.tap(tiles[level].x(), tiles[level].y());
}

// Taps an arrow and lets its slide end.
inline void turnPage(mmtest::TestApp& app, const std::string& arrow) {
    auto a = single(app.state()["tree"], arrow);
    ASSERT_TRUE(a);
    app.tap((*a)["stageX"].get<double>(), (*a)["stageY"].get<double>());
    app.wait(400);
}

// The record as stored now.
inline json record(mmtest::TestApp& app, const std::string& name) {
    return progresstest::stored(app, name);
}

// Opens levels 1 to `last` of a mode with `stars` stars each, as finished levels would.
inline void openUpTo(mm::LevelManager& m, int last, int stars = 1) {
    for (int level = 1; level < last; ++level) progresstest::finish(m, level, stars);
}

}  // namespace choosertest
