/*
 * Checks the table of game modes in two ways. Small made-up lists, each with one thing spoiled, go
 * through modeInfoProblem, which answers with an empty text for a good list or a sentence naming
 * the mode and the gap. The registered list then has to pass the same check, and its scene and
 * record names have to follow from each mode's word. No app is started, because the table can be
 * read without one.
 */
#include "app/mode_info.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/scene_names.h"

namespace {

// A mode that says everything the tables read of it.
mm::ModeInfo complete(const std::string& id, const std::string& word) {
    // The chooser, play, twin and record names are left unset, and the list is still accepted: the
    // check does not ask for them.
    mm::ModeInfo m;
    m.mode = id;
    m.word = word;
    m.totalLevels = 12;
    m.chooserTitle = "Levels - " + id;
    m.smileyFinalScale = 1;
    m.returnDelayMs = 5000;
    m.reportTitle = id;
    m.exercisesPerUnit = 1;
    // The function returns a null scene, which is enough here because the check wants makeScene to
    // be set and the test never opens a scene.
    m.makeScene = [] { return std::unique_ptr<engine::Scene>(); };
    return m;
}

}  // namespace

TEST(ModeInfo, AListWithAGapIsRefusedNamingTheModeAndWhatIsMissing) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*spoil)(std::vector<mm::ModeInfo>&);
        const char* problem;  // empty: accepted
    } cases[] = {
        {"complete", [](std::vector<mm::ModeInfo>&) {}, ""},
        {"no return delay", [](std::vector<mm::ModeInfo>& l) { l[1].returnDelayMs = 0; },
         "mode \"b\" has no return delay after its last heart"},
        {"no smiley scale", [](std::vector<mm::ModeInfo>& l) { l[0].smileyFinalScale = 0; },
         "mode \"a\" has no completion smiley scale"},
        {"no levels", [](std::vector<mm::ModeInfo>& l) { l[0].totalLevels = 0; }, "mode \"a\" has no levels"},
        {"no scene", [](std::vector<mm::ModeInfo>& l) { l[1].makeScene = {}; },
         "mode \"b\" has no play scene"},
        {"no word", [](std::vector<mm::ModeInfo>& l) { l[1].word.clear(); }, "mode \"b\" has no scene word"},
        {"no chooser title", [](std::vector<mm::ModeInfo>& l) { l[0].chooserTitle.clear(); },
         "mode \"a\" has no chooser title"},
        {"no report title", [](std::vector<mm::ModeInfo>& l) { l[0].reportTitle.clear(); },
         "mode \"a\" has no title in the report"},
        {"no unit size", [](std::vector<mm::ModeInfo>& l) { l[0].exercisesPerUnit = 0; },
         "mode \"a\" has no exercises per unit"},
        {"same identifier twice", [](std::vector<mm::ModeInfo>& l) { l[1].mode = "a"; },
         "mode \"a\" is registered twice"},
        {"same word twice", [](std::vector<mm::ModeInfo>& l) { l[1].word = "aa"; },
         "mode \"b\": the scene word \"aa\" is taken"},
        {"none at all", [](std::vector<mm::ModeInfo>& l) { l.clear(); }, "no mode is registered"},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so one case's damage cannot reach the next. Two modes are
        // needed for the duplicate cases, and damaging either one shows that the message names the
        // right mode.
        std::vector<mm::ModeInfo> list = {complete("a", "aa"), complete("b", "bb")};
        c.spoil(list);
        EXPECT_EQ(mm::modeInfoProblem(list), c.problem) << c.what;
    }
}

TEST(ModeInfo, TheRegisteredModesNameTheirScenesAndRecordsFromTheirWords) {
    const std::vector<mm::ModeInfo>& modes = mm::modeInfos();
    EXPECT_EQ(mm::modeInfoProblem(modes), "");
    std::vector<std::string> words;
    for (const mm::ModeInfo& m : modes) {
        words.push_back(m.word);
        EXPECT_EQ(m.chooser, "scene_chooseLevel_" + m.word);
        EXPECT_EQ(m.play, "scene_" + m.word);
        EXPECT_EQ(m.twin, "scene_" + m.word + "2");
        EXPECT_EQ(m.record, "zorblm_levels_" + m.word);
        // Addresses are compared, so the lookups must return the entry of the registered list
        // itself and not an equal copy.
        EXPECT_EQ(mm::modeByMode(m.mode), &m);
        for (const std::string& scene : {m.chooser, m.play, m.twin}) EXPECT_EQ(mm::modeByScene(scene), &m);
    }
    // The order is part of the check: moving a mode within the list fails here even if its names
    // are right.
    EXPECT_EQ(words, (std::vector<std::string>{"count", "missing_number", "addition", "subtraction",
                                               "multiplication", "division", "comparison"}));
    // One scene, the menu, belongs to no mode, and each mode adds a chooser, a play scene and a
    // twin: 1 + 3 * 7 = 22.
    EXPECT_EQ(mm::allSceneNames().size(), 1 + 3 * modes.size());
}
