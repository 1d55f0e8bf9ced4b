// The other ways into the game, headless and seeded, through the control mode: a
// drag-and-match level played by taps alone or by keys alone comes out as by drags (hearts,
// stars, history); a tap on a wrong slot sends the tile home, a second tap on a lifted tile
// puts it back; a tap mode's level by keys alone; a level by one switch; every target of
// every scene at least 48 points where it takes touches, on a tablet and on a phone; and
// calm motion, which flies no animal and leaves the records of a normal run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "app/constants.h"
#include "app/mode_info.h"
#include "app/scene_names.h"
#include "components/butterfly_creator.h"
#include "engine/input/focus.h"
#include "engine/input/input.h"
#include "modes/addition/addition.h"
#include "modes/comparison/comparison_scene.h"
#include "modes/counting/counting_scene.h"
#include "modes/division/division.h"
#include "modes/missing_number/missing_number.h"
#include "modes/multiplication/multiplication.h"
#include "modes/subtraction/subtraction.h"
#include "progress/history.h"
#include "support/test_app.h"
#include "tests/scenario/drag_match_player.h"
#include "tests/scenario/tap_player.h"

using mmtest::DragMatchPlayer;
using mmtest::json;
using mmtest::TestApp;

namespace {

// The history's dates, fixed for the test.
struct FixedClock {
    FixedClock() {
        mm::history::setClock([] { return std::int64_t(1767225600); });
    }
    ~FixedClock() { mm::history::setClock({}); }
};

enum class Way { Drag, Taps, Keys };

std::string wayName(Way w) {
    return w == Way::Drag ? "drags" : w == Way::Taps ? "taps" : "keys";
}

bool isFocused(const json& n) {
    return n.value("focused", false);
}

// Moves the focus ring by Tab (at most `presses` times) to the node for which pred holds;
// false when the ring never reached such a node.
bool focusByKeys(TestApp& app, const std::function<bool(const json&)>& pred, int presses = 40) {
    for (int i = 0; i < presses; ++i) {
        app.key("tab", "down");
        app.key("tab", "up");
        if (!mmtest::findNodes(app.state()["tree"], [&](const json& n) {
                 return isFocused(n) && pred(n);
             }).empty())
            return true;
    }
    return false;
}

void pressEnter(TestApp& app) {
    app.key("enter", "down");
    app.key("enter", "up");
}

// Tab to the node, then Enter.
bool chooseByKeys(TestApp& app, const std::function<bool(const json&)>& pred) {
    if (!focusByKeys(app, pred)) return false;
    pressEnter(app);
    return true;
}

// Waits for the scanning ring to come to the node for which pred holds, then presses the
// switch (Space); false when it did not come within `limitMs`.
bool chooseByScanning(TestApp& app, const std::function<bool(const json&)>& pred, double limitMs = 30000) {
    for (double t = 0; t <= limitMs; t += 100) {
        if (!mmtest::findNodes(app.state()["tree"], [&](const json& n) {
                 return isFocused(n) && pred(n);
             }).empty()) {
            app.key("space", "down");
            app.key("space", "up");
            return true;
        }
        app.wait(100);
    }
    return false;
}

std::function<bool(const json&)> named(const std::string& name) {
    return [name](const json& n) { return n["fields"].value("name", "") == name; };
}

json nodeWith(const json& tree, const std::function<bool(const json&)>& pred) {
    auto found = mmtest::findNodes(tree, pred);
    return found.empty() ? json() : found.back();
}

std::string tapCmd(const json& node) {
    auto [x, y] = mmtest::centreOf(node);
    return "tap " + std::to_string(x) + " " + std::to_string(y);
}

// What a level leaves behind: the level score, the progress record and the history (its
// durations aside, which follow the frames each way takes).
struct Outcome {
    json score, record, history;
};

// Plays level 1 of a drag-and-match mode one way, each step at the same game time whatever
// the way, so that every run draws the same numbers.
class WayPlayer {
  public:
    WayPlayer(TestApp& app, Way way) : app_(app), way_(way) {}

    Outcome playLevelOne(const mm::ModeInfo& mode) {
        app_.rt().scenes().gotoScene(mode.chooser);
        EXPECT_TRUE(player_.waitForScene(mode.chooser));
        EXPECT_TRUE(chooseAt(app_.rt().now() + 1000,
                             [](const json& n) { return n["fields"].value("levelNum", 0) == 1; }));
        EXPECT_TRUE(player_.waitForScene(mode.play));
        for (int visit = 1; visit <= 10; ++visit) {
            SCOPED_TRACE("visit " + std::to_string(visit));
            // From the scene's show, long enough for the tray's rise in every mode, calm or not.
            double start = app_.rt().now() + 2500;
            waitUntil(start);
            EXPECT_TRUE(player_.waitForTray(0));
            noteFlyingAnimals();
            for (const char* card : {"G2", "G1"}) {
                EXPECT_TRUE(solveSlot(card)) << card << " by " << wayName(way_);
                start += 1500;
                waitUntil(start);
            }
            if (visit == 10) break;
            waitUntil(start + 2500);
            noteFlyingAnimals();
            EXPECT_TRUE(chooseAt(start + 3000, named("nextButton")));
            EXPECT_TRUE(player_.waitForScene(visit % 2 ? mode.twin : mode.play));
        }
        Outcome out;
        out.score = app_.state()["score"];
        out.record = app_.cmd("records")["records"]["zorblm_levels_" + mode.word];
        out.history = json::array();
        for (auto& unit : mm::history::read(app_.rt().store())) {
            json j = mm::history::toJson(unit);
            j.erase("ms");
            out.history.push_back(j);
        }
        return out;
    }

    // Puts the tile of the slot's value into the slot; false when the slot is still open.
    bool solveSlot(const std::string& card) {
        if (way_ == Way::Drag) {
            player_.solveSlot(card);
            return !DragMatchPlayer::slotOf(app_.state()["tree"], card);
        }
        json tree = app_.state()["tree"];
        auto slot = DragMatchPlayer::slotOf(tree, card);
        if (!slot) return false;
        int value = (*slot)["fields"]["value"];
        auto tiles = DragMatchPlayer::tiles(tree);
        auto tile = std::find_if(tiles.begin(), tiles.end(),
                                 [&](const json& t) { return t["fields"]["value"] == value; });
        if (tile == tiles.end()) return false;
        if (way_ == Way::Keys) {
            const int id = (*tile)["fields"]["id"];
            auto isTile = [id](const json& n) {
                return n["fields"].value("id", 0) == id && n["fields"].contains("value") &&
                       !n["fields"].contains("belongTo");
            };
            auto isSlot = [card](const json& n) { return n["fields"].value("belongTo", "") == card; };
            if (!chooseByKeys(app_, isTile) || !chooseByKeys(app_, isSlot)) return false;
        } else {
            app_.cmd(tapCmd(*tile));
            app_.cmd(tapCmd(*slot));
        }
        app_.wait(100);
        return !DragMatchPlayer::slotOf(app_.state()["tree"], card);
    }

    // Chooses the node at the game time `at`, by a tap or by Enter (the ring brought to it
    // before): a scene changes at the same time whichever way, and so draws the same numbers.
    bool chooseAt(double at, const std::function<bool(const json&)>& pred) {
        if (way_ == Way::Keys) {
            if (!focusByKeys(app_, pred)) return false;
            waitUntil(at);
            pressEnter(app_);
            return true;
        }
        waitUntil(at);
        return mmtest::tapWhere(app_, pred);
    }

    // Flying animals seen in the states read at the visits' steps.
    int flyingAnimals = 0;

  private:
    void noteFlyingAnimals() {
        flyingAnimals += int(mmtest::findNodes(app_.state()["tree"], [](const json& n) {
                                 return n["fields"].value("speed", 0.0) == mm::FlyingAnimals::CROSSING_MS;
                             }).size());
    }
    void waitUntil(double t) {
        if (t > app_.rt().now()) app_.wait(t - app_.rt().now());
    }
    TestApp& app_;
    Way way_;
    DragMatchPlayer player_{[this](const std::string& c) { return app_.cmd(c); }};
};

class EveryWay : public ::testing::TestWithParam<std::string> {};

TEST_P(EveryWay, ALevelByTapsAloneOrKeysAloneEndsAsByDrags) {
    FixedClock clock;
    const mm::ModeInfo& mode = *mm::modeByMode(GetParam());
    std::optional<Outcome> byDrags;
    for (Way way : {Way::Drag, Way::Taps, Way::Keys}) {
        SCOPED_TRACE(wayName(way));
        TestApp app;
        Outcome out = WayPlayer(app, way).playLevelOne(mode);
        EXPECT_EQ(out.record["starsOnLevel"][0], 3);
        EXPECT_EQ(out.record["locked"][1], false);
        ASSERT_EQ(out.history.size(), 10u);
        if (!byDrags) {
            byDrags = out;
            continue;
        }
        EXPECT_EQ(out.score, byDrags->score);
        EXPECT_EQ(out.record, byDrags->record);
        EXPECT_EQ(out.history, byDrags->history);
    }
}

INSTANTIATE_TEST_SUITE_P(FiveModes, EveryWay,
                         ::testing::Values(mm::ADDITION, mm::SUBTRACTION, mm::MULTIPLICATION, mm::DIVISION,
                                           mm::MISSING_NUMBER),
                         mmtest::modeTestName<::testing::TestParamInfo<std::string>>);

// A level of each tap mode by keys alone: Tab to the level's tile, to the number that counts
// the animals and to the next button, Enter to choose.
class TapModeByKeys : public ::testing::TestWithParam<std::string> {};

TEST_P(TapModeByKeys, ALevelFromItsTileToItsStars) {
    const mm::ModeInfo& mode = *mm::modeByMode(GetParam());
    TestApp app;
    DragMatchPlayer scenes{[&](const std::string& c) { return app.cmd(c); }};
    mmtest::TapPlayer answers{[&](const std::string& c) { return app.cmd(c); }};
    app.rt().scenes().gotoScene(mode.chooser);
    ASSERT_TRUE(scenes.waitForScene(mode.chooser));
    ASSERT_TRUE(chooseByKeys(app, [](const json& n) { return n["fields"].value("levelNum", 0) == 1; }));
    ASSERT_TRUE(scenes.waitForScene(mode.play));
    for (int visit = 1; visit <= 10; ++visit) {
        SCOPED_TRACE("visit " + std::to_string(visit));
        ASSERT_TRUE(answers.waitForAnswers());
        int count = (*mmtest::TapPlayer::named(app.state()["tree"], "animalGrid"))["fields"]["value"];
        ASSERT_TRUE(chooseByKeys(app, [count](const json& n) {
            return n["type"] == "image" && n.value("touchable", false) &&
                   n["fields"].value("value", -1) == count && n["fields"].contains("id");
        }));
        EXPECT_EQ(app.state()["score"]["levelCurrentScore"], visit % 10);
        if (visit == 10) break;
        app.wait(2500);
        ASSERT_TRUE(chooseByKeys(app, named("nextButton")));
        ASSERT_TRUE(scenes.waitForScene(visit % 2 ? mode.twin : mode.play));
    }
    json record = app.cmd("records")["records"]["zorblm_levels_" + mode.word];
    EXPECT_EQ(record["starsOnLevel"][0], 3);
    EXPECT_EQ(record["locked"][1], false);
}

INSTANTIATE_TEST_SUITE_P(TwoModes, TapModeByKeys, ::testing::Values(mm::COUNTING, mm::COMPARISON));

// One switch: the ring moves on by itself, and Space chooses the level's tile, each tile and
// its slot, and the next button, through a whole level.
TEST(Scanning, ALevelByOneSwitch) {
    mmtest::TestOptions o;
    o.scan = true;
    TestApp app(o);
    const mm::ModeInfo& mode = *mm::modeByMode(mm::ADDITION);
    DragMatchPlayer player{[&](const std::string& c) { return app.cmd(c); }};
    app.rt().scenes().gotoScene(mode.chooser);
    ASSERT_TRUE(player.waitForScene(mode.chooser));
    // Without a key the ring moves on once a period.
    const double period = engine::FocusRing::SCAN_PERIOD_MS;
    app.wait(2 * period);
    auto ringOn = [&] {
        auto f = mmtest::findNodes(app.state()["tree"], isFocused);
        return f.empty() ? json() : json(mmtest::centreOf(f[0]));
    };
    json first = ringOn();
    ASSERT_FALSE(first.is_null()) << "the ring shows itself";
    app.wait(period - 100);
    EXPECT_EQ(ringOn(), first) << "and stays a period";
    app.wait(100);
    EXPECT_NE(ringOn(), first) << "then moves on";
    ASSERT_TRUE(chooseByScanning(app, [](const json& n) { return n["fields"].value("levelNum", 0) == 1; }));
    ASSERT_TRUE(player.waitForScene(mode.play));
    for (int visit = 1; visit <= 10; ++visit) {
        SCOPED_TRACE("visit " + std::to_string(visit));
        ASSERT_TRUE(player.waitForTray());
        for (const char* card : {"G2", "G1"}) {
            json tree = app.state()["tree"];
            int value = (*DragMatchPlayer::slotOf(tree, card))["fields"]["value"];
            int id = 0;
            for (auto& t : DragMatchPlayer::tiles(tree))
                if (t["fields"]["value"] == value) id = t["fields"]["id"];
            ASSERT_TRUE(chooseByScanning(app, [id](const json& n) {
                return n["fields"].value("id", 0) == id && n["fields"].contains("value") &&
                       !n["fields"].contains("belongTo");
            }));
            ASSERT_TRUE(chooseByScanning(
                app, [card](const json& n) { return n["fields"].value("belongTo", "") == card; }));
            app.wait(100);
            ASSERT_FALSE(DragMatchPlayer::slotOf(app.state()["tree"], card));
        }
        if (visit == 10) break;
        ASSERT_TRUE(chooseByScanning(app, named("nextButton")));
        ASSERT_TRUE(player.waitForScene(visit % 2 ? mode.twin : mode.play));
    }
    json record = app.cmd("records")["records"]["zorblm_levels_addition"];
    EXPECT_EQ(record["starsOnLevel"][0], 3);
    EXPECT_EQ(record["locked"][1], false);
}

// Everything a child can tap, decorations too: shown, its centre on the screen.
void collectTargets(const engine::ObjPtr& o, const engine::Bounds& screen, std::vector<engine::ObjPtr>& out) {
    if (!o->isVisible || o->alpha <= 0) return;
    if (engine::FocusRing::isTarget(*o) && o->kind() != engine::Kind::Group) {
        engine::Bounds b = o->stageBounds();
        engine::Point c{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
        if (!b.empty && screen.contains(c)) out.push_back(o);
    }
    if (o->kind() == engine::Kind::Group)
        for (auto& c : static_cast<engine::Group&>(*o).children()) collectTargets(c, screen, out);
}

// Every target is at least 48 points a side where it takes touches, and takes them there:
// a touch just inside each edge of its touch area reaches it.
void expectTargetsLargeEnough(TestApp& app, const std::string& where) {
    SCOPED_TRACE(where);
    engine::Runtime& r = app.rt();
    std::vector<engine::ObjPtr> targets;
    collectTargets(r.stage().shared_from_this(), r.visibleArea(), targets);
    EXPECT_FALSE(targets.empty());
    const double points = r.pointsPerUnit();
    for (auto& t : targets) {
        engine::Bounds area = engine::Input::touchArea(*t);
        std::string name = t->kind() == engine::Kind::Image ? static_cast<engine::Image&>(*t).file()
                           : t->kind() == engine::Kind::Button
                               ? static_cast<engine::Button&>(*t).options().defaultFile
                               : engine::kindName(t->kind());
        EXPECT_GE(area.width() * points, 48 - 1e-6) << name;
        EXPECT_GE(area.height() * points, 48 - 1e-6) << name;
        const double cx = (area.xMin + area.xMax) / 2, cy = (area.yMin + area.yMax) / 2;
        for (engine::Point p : {engine::Point{area.xMin + 0.5, cy}, engine::Point{area.xMax - 0.5, cy},
                                engine::Point{cx, area.yMin + 0.5}, engine::Point{cx, area.yMax - 0.5}}) {
            auto hit = engine::Input::hitCandidates(r.stage(), p.x, p.y, t->hasTapListeners());
            EXPECT_NE(std::find(hit.begin(), hit.end(), t), hit.end())
                << name << " at " << p.x << ", " << p.y;
        }
    }
}

class TargetSizes : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(TargetSizes, EveryTargetOfEveryScene) {
    auto [w, h] = GetParam();
    TestApp app(mmtest::screenOf(w, h));
    DragMatchPlayer player{[&](const std::string& c) { return app.cmd(c); }};
    for (const std::string& scene : mm::allSceneNames()) {
        app.rt().scenes().gotoScene(scene);
        ASSERT_TRUE(player.waitForScene(scene));
        app.wait(4000);  // the exercise in place, the animals flying
        expectTargetsLargeEnough(app, scene);
    }
    // The ways on after a solved pair: the smiley and the next button.
    app.rt().scenes().gotoScene("scene_addition");
    ASSERT_TRUE(player.waitForScene("scene_addition"));
    ASSERT_TRUE(player.waitForTray());
    ASSERT_TRUE(player.solvePair());
    app.wait(3000);
    ASSERT_TRUE(DragMatchPlayer::named(app.state()["tree"], "nextButton"));
    expectTargetsLargeEnough(app, "scene_addition solved");
}

INSTANTIATE_TEST_SUITE_P(TabletAndPhone, TargetSizes,
                         ::testing::Values(std::pair{1024, 768}, std::pair{844, 390}),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

// Calm motion changes no level: the same seed plays the same exercises to the same records,
// byte for byte, and to the same history, and no flying animal is ever made.
TEST(CalmMotion, ALevelLeavesTheRecordsOfANormalRunAndNoAnimalFlies) {
    FixedClock clock;
    const mm::ModeInfo& mode = *mm::modeByMode(mm::ADDITION);
    std::string records[2];
    json history[2];
    for (bool calm : {false, true}) {
        SCOPED_TRACE(calm ? "calm" : "normal");
        mmtest::TestOptions o;
        o.calm = calm;
        TestApp app(o);
        WayPlayer player(app, Way::Drag);
        Outcome out = player.playLevelOne(mode);
        EXPECT_EQ(out.record["starsOnLevel"][0], 3);
        records[calm] = app.cmd("records")["records"].dump();
        for (auto& unit : mm::history::read(app.rt().store()))
            history[calm].push_back(mm::history::toJson(unit));
        if (calm)
            EXPECT_EQ(player.flyingAnimals, 0);
        else
            EXPECT_GT(player.flyingAnimals, 0) << "the count sees them when they fly";
    }
    EXPECT_EQ(records[1], records[0]);
    EXPECT_EQ(history[1], history[0]);
}

// A tile lifted by a tap and dropped by a tap on the other card's slot goes home at its
// resting size, the slot stays open and the drop is the visit's wrong answer; a second tap
// on a lifted tile puts it back.
TEST(TapToPlace, AWrongSlotSendsTheTileHomeAndASecondTapPutsItBack) {
    FixedClock clock;
    TestApp app;
    DragMatchPlayer player{[&](const std::string& c) { return app.cmd(c); }};
    app.rt().scenes().gotoScene(mm::modeByMode(mm::ADDITION)->play);
    ASSERT_TRUE(player.waitForScene("scene_addition"));
    ASSERT_TRUE(player.waitForTray());
    json tree = app.state()["tree"];
    json slot = *DragMatchPlayer::slotOf(tree, "G2");
    json other = *DragMatchPlayer::slotOf(tree, "G1");
    json tile;
    for (auto& t : DragMatchPlayer::tiles(tree))
        if (t["fields"]["value"] != slot["fields"]["value"] &&
            t["fields"]["value"] != other["fields"]["value"])
            tile = t;
    ASSERT_FALSE(tile.is_null()) << "the tray offers a number that fits neither card";
    const int id = tile["fields"]["id"];
    auto tileNow = [&] {
        return nodeWith(app.state()["tree"], [&](const json& n) {
            return n.value("touchable", false) && n["fields"].value("id", 0) == id &&
                   !n["fields"].contains("belongTo") && !n["fields"].contains("speed");
        });
    };
    const double rest = tile["xScale"];

    app.cmd(tapCmd(tile));
    json lifted = tileNow();
    EXPECT_NEAR(lifted["xScale"].get<double>(), rest * 1.5, 1e-3) << "held as a drag holds it";
    EXPECT_EQ(lifted["stageX"], tile["stageX"]);
    app.cmd(tapCmd(lifted));
    EXPECT_NEAR(tileNow()["xScale"].get<double>(), rest, 1e-3) << "a second tap puts it back";
    app.cmd(tapCmd(slot));
    EXPECT_NEAR(tileNow()["xScale"].get<double>(), rest, 1e-3) << "a slot drops nothing when nothing is held";

    app.cmd(tapCmd(tile));
    app.cmd(tapCmd(slot));
    app.wait(100);
    json home = tileNow();
    EXPECT_EQ(home["stageX"], tile["stageX"]);
    EXPECT_EQ(home["stageY"], tile["stageY"]);
    EXPECT_NEAR(home["xScale"].get<double>(), rest, 1e-3);
    EXPECT_TRUE(DragMatchPlayer::slotOf(app.state()["tree"], "G2")) << "the slot is still open";

    // The pair solved by taps: the wrong drop is in the visit's history, on the card it was
    // dropped on.
    WayPlayer taps(app, Way::Taps);
    ASSERT_TRUE(taps.solveSlot("G2"));
    ASSERT_TRUE(taps.solveSlot("G1"));
    auto units = mm::history::read(app.rt().store());
    ASSERT_EQ(units.size(), 1u);
    json wrong = mm::history::toJson(units[0])["wrong"];
    EXPECT_EQ(wrong[1], json::array({tile["fields"]["value"]})) << wrong;
    EXPECT_EQ(wrong[0], json::array()) << wrong;
}

}  // namespace
