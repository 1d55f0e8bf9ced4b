// Every drag-and-match mode in its real scene, at the levels where its rules change (4, 10,
// 37, 45 and 60), on a 4:3 and a 16:9 screen: five visits per level, each read from the
// state dump as a child sees it. Every card keeps its mode's rules (the exercise, the sign,
// pictures or text, the slot), the tray holds both answers and two numbers of the range in
// the mode's text size, and nothing of cards, tiles or filled-in answers crosses the
// screen's edges or runs into its neighbour.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/constants.h"
#include "app/globals.h"
#include "app/my_score.h"
#include "app/scene_names.h"
#include "modes/addition/addition.h"
#include "modes/division/division.h"
#include "modes/drag_match/drag_match_rules.h"
#include "modes/missing_number/missing_number.h"
#include "modes/multiplication/multiplication.h"
#include "modes/subtraction/subtraction.h"
#include "progress/level_manager.h"
#include "support/test_app.h"
#include "tests/scenario/drag_match_player.h"

using mmtest::DragMatchPlayer;
using mmtest::json;
using mmtest::TestApp;

namespace {

const int LEVELS[] = {4, 10, 37, 45, 60};
const int VISITS = 5;  // multiplication's ten multipliers, two a visit

// What a child sees of one card: the numbers it shows (the slot's value in its place).
struct Card {
    std::vector<json> children;
    std::vector<int> values;  // every child's value; 0 for a sign
    int slotIndex = -1;
    int answer = 0;
};

int valueOf(const json& n) {
    return n["fields"].value("value", 0);
}
bool showsQuestionMark(const json& n) {
    return n.value("text", "") == "?" || n.value("file", "") == "images/numbers2/questionmark.png";
}
bool showsNumber(const json& n, int v) {
    return n.value("text", "") == std::to_string(v) ||
           n.value("file", "") == "images/numbers2/" + std::to_string(v) + ".png";
}

Card cardOf(const json& tree, const std::string& tag) {
    Card card;
    mmtest::findNodes(tree, [&](const json& n) {
        if (!n.contains("children")) return false;
        const json& kids = n["children"];
        for (size_t i = 0; i < kids.size(); ++i)
            if (kids[i]["fields"].value("belongTo", "") == tag) {
                card.children = kids;
                card.slotIndex = int(i);
            }
        return false;
    });
    for (auto& c : card.children) card.values.push_back(valueOf(c));
    if (card.slotIndex >= 0) card.answer = card.values[size_t(card.slotIndex)];
    return card;
}

// One mode's rules on a card, given the level and the visit's card number (0, 1); the
// message names the first rule broken, empty when all hold.
using CardRule = std::function<std::string(const Card&, int level, int cardNo, int visit)>;

std::string operationRule(const Card& c, const std::string& sign, const std::string& mode,
                          const std::function<std::string(int a, int b, int r)>& arithmetic) {
    if (c.children.size() != 5) return "five children";
    if (c.slotIndex != 4) return "the slot is the last child";
    for (int i = 0; i < 5; ++i)
        if (c.children[size_t(i)]["fields"].value("id", 0) != i + 1) return "ids 1 to 5";
    const json& s = c.children[1];
    if (s.value("text", "") != sign && s.value("file", "") != "images/numbers2/" + mode + ".png")
        return "the sign";
    if (!showsNumber(c.children[0], c.values[0]) || !showsNumber(c.children[2], c.values[2]))
        return "the operands show their values";
    if (!showsQuestionMark(c.children[4])) return "the slot shows a question mark";
    return arithmetic(c.values[0], c.values[2], c.values[4]);
}

struct ModeCase {
    std::string mode;
    CardRule rule;
    // Whether the numbers of the cards so far (this one included) turn the visit to text.
    std::function<bool(const std::vector<Card>&, int range)> text;
    double textSize, bigTextSize;
};

bool anyAbove99(const std::vector<Card>& cards, int) {
    for (auto& c : cards)
        for (int v : c.values)
            if (v > mm::MAX_IMAGE_VALUE) return true;
    return false;
}

std::string check(bool ok, const std::string& what) {
    return ok ? "" : what;
}

const std::vector<ModeCase>& modeCases() {
    static const std::vector<ModeCase> all = {
        {mm::ADDITION,
         [](const Card& c, int level, int, int) {
             int range = mm::dragMatch::numberRangeFor(level);
             return operationRule(c, "+", mm::ADDITION, [&](int a, int b, int r) {
                 return check(r == a + b && a >= 1 && b >= 1 && (a == range ? b == range : r <= range),
                              "a + b within the range");
             });
         },
         anyAbove99, 150, 100},
        {mm::SUBTRACTION,
         [](const Card& c, int level, int, int) {
             int range = mm::dragMatch::numberRangeFor(level);
             return operationRule(c, "-", mm::SUBTRACTION, [&](int a, int b, int r) {
                 return check(a > b && b >= 1 && a + b <= range && r == a - b && r >= 1 && r <= range - 2,
                              "distinct operands, larger first, result 1 to range - 2");
             });
         },
         anyAbove99, 150, 50},
        {mm::MULTIPLICATION,
         [](const Card& c, int level, int cardNo, int visit) {
             return operationRule(c, "\xC3\x97", mm::MULTIPLICATION, [&](int a, int b, int r) {
                 int multiplier = 2 * (visit - 1) + cardNo + 1;
                 return check(a == level && b == multiplier && r == a * b,
                              "level x " + std::to_string(multiplier));
             });
         },
         anyAbove99, 150, 100},
        {mm::DIVISION,
         [](const Card& c, int level, int, int) {
             int range = mm::dragMatch::numberRangeFor(level);
             int lo = range == 10 ? 1 : range - 10;
             return operationRule(c, "\xC3\xB7", mm::DIVISION, [&](int a, int b, int r) {
                 return check(a >= lo && a <= range && b >= 1 && a % b == 0 && r == a / b,
                              "a dividend of the band, a whole quotient");
             });
         },
         anyAbove99, 150, 100},
        {mm::MISSING_NUMBER,
         [](const Card& c, int level, int, int) -> std::string {
             int range = mm::dragMatch::numberRangeFor(level);
             if (c.children.size() != 4) return "four children";
             int s = c.values[0];
             if (s < range - 5 || s > range) return "a start from range - 5 to range";
             for (size_t i = 0; i < 4; ++i) {
                 if (c.values[i] != s + int(i)) return "four consecutive numbers";
                 if (c.children[i]["fields"].contains("id")) return "no ids";
                 bool hidden = int(i) == c.slotIndex;
                 if (hidden ? !showsQuestionMark(c.children[i]) : !showsNumber(c.children[i], c.values[i]))
                     return "the hidden place shows the question mark, the others their numbers";
             }
             return "";
         },
         [](const std::vector<Card>&, int range) { return range > mm::MAX_IMAGE_VALUE; }, 150, 100},
    };
    return all;
}

class DragMatchModes : public ::testing::TestWithParam<size_t> {
  protected:
    const ModeCase& mc() const { return modeCases()[GetParam()]; }
};

// Every node of the cards and the tray lies between the screen's left and right edges. (A
// text's box is as high as the font's whole line, taller than its digits: the tiles' boxes
// reach below the screen while the digits stand well above its bottom.)
void expectOnScreen(const std::vector<json>& nodes, const std::string& what) {
    for (auto& n : nodes) {
        const json& b = n["bounds"];
        EXPECT_GE(b[0].get<double>(), mm::screenLeft - 0.5) << what << ": " << n.dump();
        EXPECT_LE(b[2].get<double>(), mm::screenRight + 0.5) << what << ": " << n.dump();
    }
}

// The rows of the cards in the tree: groups of four or five numbers and signs on one line,
// none of them draggable.
std::vector<std::vector<json>> cardRows(const json& tree) {
    std::vector<std::vector<json>> rows;
    mmtest::findNodes(tree, [&](const json& n) {
        if (!n.contains("children") || n["children"].size() < 4) return false;
        std::vector<json> row;
        for (auto& c : n["children"]) {
            bool element = (c["type"] == "image" || c["type"] == "text") && !c.value("touchable", false) &&
                           c["stageY"] == n["children"][0]["stageY"];
            if (!element) return false;
            row.push_back(c);
        }
        int numbers = 0;
        for (auto& c : row) numbers += c["fields"].contains("value");
        if (numbers >= 3) rows.push_back(row);
        return false;
    });
    return rows;
}

// Side by side, no element of a row runs into the next; texts stand 16 apart at least.
void expectApart(std::vector<json> row, const std::string& what) {
    std::sort(row.begin(), row.end(), [](const json& a, const json& b) {
        return a["stageX"].get<double>() < b["stageX"].get<double>();
    });
    for (size_t i = 1; i < row.size(); ++i) {
        bool texts = row[i - 1]["type"] == "text" && row[i]["type"] == "text";
        EXPECT_LE(row[i - 1]["bounds"][2].get<double>() + (texts ? 16 : 0),
                  row[i]["bounds"][0].get<double>() + 0.5)
            << what << ": " << row[i - 1].dump() << " and " << row[i].dump();
    }
}

TEST_P(DragMatchModes, EveryCardKeepsItsRulesAndNothingRunsIntoTheEdgesOrItsNeighbour) {
    const ModeCase& m = mc();
    const mm::ModeInfo& names = *mm::modeByMode(m.mode);
    for (auto [w, h] : {std::pair{1024, 768}, std::pair{1920, 1080}}) {
        TestApp app(mmtest::screenOf(w, h, 7 + GetParam()));
        DragMatchPlayer player{[&](const std::string& c) { return app.cmd(c); }};
        for (int level : LEVELS) {
            int range = mm::dragMatch::numberRangeFor(level);
            // Into the level from its chooser, as a child comes.
            app.rt().scenes().gotoScene(names.chooser);
            ASSERT_TRUE(player.waitForScene(names.chooser));
            mm::myScore.resetScore();
            mm::levelManagerFor(m.mode)->currentLevel = level;
            app.rt().scenes().gotoScene(names.play);
            for (int visit = 1; visit <= VISITS; ++visit) {
                std::string where = std::to_string(w) + "x" + std::to_string(h) + ", level " +
                                    std::to_string(level) + ", visit " + std::to_string(visit);
                SCOPED_TRACE(where);
                ASSERT_TRUE(player.waitForScene(visit % 2 ? names.play : names.twin));
                ASSERT_TRUE(player.waitForTray());
                json tree = app.state()["tree"];
                std::vector<Card> cards{cardOf(tree, mm::GROUP_EXO_1), cardOf(tree, mm::GROUP_EXO_2)};
                // One variant for the screen: text when either card needs it. The slot is the
                // dashed question mark in both.
                const bool text = m.text(cards, range);
                for (int i = 0; i < 2; ++i) {
                    const Card& c = cards[size_t(i)];
                    ASSERT_GE(c.slotIndex, 0) << "card " << i + 1 << " has its slot";
                    EXPECT_EQ(m.rule(c, level, i, visit), "") << "card " << i + 1 << ": " << json(c.values);
                    for (size_t j = 0; j < c.children.size(); ++j)
                        EXPECT_EQ(c.children[j]["type"], text && int(j) != c.slotIndex ? "text" : "image")
                            << "card " << i + 1 << ": " << c.children[j].dump();
                    expectOnScreen(c.children, "card " + std::to_string(i + 1));
                    expectApart(c.children, "card " + std::to_string(i + 1));
                }

                auto tiles = DragMatchPlayer::tiles(tree);
                ASSERT_EQ(tiles.size(), 4u);
                std::vector<int> values;
                for (auto& t : tiles) values.push_back(valueOf(t));
                std::vector<int> others = values;
                for (const Card& c : cards) {
                    auto it = std::find(others.begin(), others.end(), c.answer);
                    ASSERT_NE(it, others.end()) << "the tray offers " << c.answer << ": " << json(values);
                    others.erase(it);
                }
                for (int v : others) {
                    EXPECT_TRUE(v >= 1 && v <= range && v != cards[0].answer && v != cards[1].answer)
                        << v << " is a number of the range but neither answer";
                }
                bool big = std::any_of(values.begin(), values.end(), [](int v) { return v >= 100; });
                bool pictures = !text && !big;  // a number without a picture turns the tiles to text
                for (auto& t : tiles) {
                    EXPECT_EQ(t["type"], pictures ? "image" : "text") << t.dump();
                    EXPECT_TRUE(showsNumber(t, valueOf(t))) << t.dump();
                    if (!pictures) {
                        EXPECT_EQ(t["size"].get<double>(), big ? m.bigTextSize : m.textSize) << t.dump();
                    }
                }
                expectOnScreen(tiles, "tiles");

                // Filled in, the answers stand where the question marks were, on the screen.
                ASSERT_TRUE(player.solvePair());
                tree = app.state()["tree"];
                EXPECT_TRUE(DragMatchPlayer::slots(tree).empty());
                for (const Card& c : cards) {
                    auto placed = mmtest::findNodes(tree, [&](const json& n) {
                        return !n.value("touchable", false) && valueOf(n) == c.answer &&
                               showsNumber(n, c.answer) &&
                               std::abs(mmtest::centreOf(n).first -
                                        c.children[size_t(c.slotIndex)]["stageX"].get<double>()) < 1;
                    });
                    EXPECT_FALSE(placed.empty()) << c.answer << " put into its card";
                    expectOnScreen(placed, "the answer put in");
                }
                auto rows = cardRows(tree);
                EXPECT_EQ(rows.size(), 2u) << "both cards, filled in";
                for (auto& row : rows) expectApart(row, "a filled-in card");
                if (visit < VISITS) {
                    ASSERT_TRUE(player.press("nextButton"));
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllModes, DragMatchModes, ::testing::Range(size_t(0), modeCases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             std::string name = modeCases()[info.param].mode;
                             name.erase(std::remove(name.begin(), name.end(), '_'), name.end());
                             return name;
                         });

}  // namespace
