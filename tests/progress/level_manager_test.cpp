// The level manager against its progress records, in a running game.
#include "progress/level_manager.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/constants.h"
#include "modes/addition/addition.h"
#include "modes/comparison/comparison_scene.h"
#include "modes/counting/counting_scene.h"
#include "modes/division/division.h"
#include "modes/missing_number/missing_number.h"
#include "modes/subtraction/subtraction.h"
#include "progress_test_util.h"
#include "support/test_app.h"

using mmtest::TestApp;
using namespace progresstest;

namespace {

// One row of expected values per mode. `mode` is the key given to levelManagerFor and modeByMode,
// `record` the name in the store. `pages` follows from `total` at 12 tiles a page, rounded up: 60
// gives 5, 36 gives 3, 20 gives 2.
struct Mode {
    std::string mode, record, playScene;
    int total, pages;
};
const std::vector<Mode>& allModes() {
    // Every name is spelled out because record and scene cannot be derived from the mode key:
    // "counting" goes with "zorblm_levels_count" and "scene_count". The table is built once and
    // returned by reference, so loops may hold references to its rows.
    static const std::vector<Mode> m = {
        {"addition", "zorblm_levels_addition", "scene_addition", 60, 5},
        {"subtraction", "zorblm_levels_subtraction", "scene_subtraction", 60, 5},
        {"multiplication", "zorblm_levels_multiplication", "scene_multiplication", 60, 5},
        {"division", "zorblm_levels_division", "scene_division", 60, 5},
        {"missing_number", "zorblm_levels_missing_number", "scene_missing_number", 60, 5},
        {"counting", "zorblm_levels_count", "scene_count", 36, 3},
        {"comparison", "zorblm_levels_comparison", "scene_comparison", 20, 2},
    };
    return m;
}

// Levels whose `locked` entry is false, in order.
std::vector<int> openLevels(const json& record) {
    // Entry i belongs to level i + 1, so {false, true, false} gives {1, 3}. The record must have a
    // `locked` list of booleans only: get<bool>() throws on any other kind.
    std::vector<int> open;
    for (size_t i = 0; i < record["locked"].size(); ++i)
        if (!record["locked"][i].get<bool>()) open.push_back(int(i) + 1);
    return open;
}

}  // namespace

TEST(LevelManager, SettingsOfTheSevenInstances) {
    TestApp app;
    for (auto& m : allModes()) {
        mm::LevelManager* lm = mm::levelManagerFor(m.mode);
        ASSERT_NE(lm, nullptr) << m.mode;
        const auto& s = lm->settings;
        EXPECT_EQ(s.dataFile, m.record);
        EXPECT_EQ(s.playScene, m.playScene);
        EXPECT_EQ(s.totalLevels, m.total);
        EXPECT_EQ(s.numPages, m.pages) << m.mode;
        // The rest is shared by all seven.
        EXPECT_EQ(s.numUnlocked, 1);
        EXPECT_TRUE(s.rememberPage);
        EXPECT_EQ(s.sboardEffect, "fade");
        EXPECT_EQ(s.sboardTime, 500);
        EXPECT_EQ(s.audioPrefix + s.selectSoundFile, "audio/clickbutton.mp3");
        EXPECT_EQ(s.audioPrefix + s.nextPageSoundFile, "audio/changepage.mp3");
        EXPECT_EQ(s.audioPrefix + s.prevPageSoundFile, "audio/changepage.mp3");
        EXPECT_EQ(s.imagePrefix + s.levelSquareImage, "images/level-wood3.png");
        EXPECT_EQ(s.numCols * s.numRows, 12);
        EXPECT_EQ(s.maxStars, 3);
        EXPECT_EQ(s.levelNumTextYOffset, -16);
        EXPECT_EQ(s.imagePrefix + s.emptyStarImage, "images/star-empty.png");
        EXPECT_EQ(s.slideTime, 300);
        EXPECT_FALSE(s.showScore);
        EXPECT_EQ(s.scoreSuffix, " Pts");
        EXPECT_FALSE(s.customLevel);
    }
    // The counting manager is named after its scene word, and answers to both names.
    EXPECT_EQ(mm::zorb_levelmanager_count().name(), "zorb_levelmanager_count");
    EXPECT_EQ(mm::levelManagerFor("count"), &mm::zorb_levelmanager_count());
    EXPECT_EQ(mm::levelManagerFor(mm::MISSING_NUMBER), &mm::zorb_levelmanager_missing_number());
    EXPECT_EQ(mm::levelManagerFor("scene_addition"), nullptr);
}

// Each mode gets its own TestApp, so that the record is absent at the start and the list of stored
// names at the end can hold this mode's record alone.
TEST(LevelManager, FirstEntryOfEachChooserCreatesTheRecordAsNew) {
    for (auto& m : allModes()) {
        TestApp app;
        mm::LevelManager& lm = *mm::levelManagerFor(m.mode);
        EXPECT_TRUE(stored(app, m.record).is_null());
        // Entering the chooser is the only step taken here; the test never calls loadProgress
        // itself, so the record and the manager's lists must come from the scene.
        app.rt().scenes().gotoScene(mm::modeByMode(m.mode)->chooser);
        app.settle();
        // Exactly these fields: no currentPage until a tile is tapped.
        EXPECT_EQ(stored(app, m.record), newRecord(m.total)) << m.mode;
        EXPECT_EQ(lm.currentPage, 1);
        EXPECT_EQ(lm.currentLevel, 0);
        EXPECT_EQ(lm.levelLocked.size(), size_t(m.total));
        // The round brackets make a list of m.total zeros; braces would be read as a list of
        // elements.
        EXPECT_EQ(lm.starsOnLevel, std::vector<int>(size_t(m.total), 0));
        EXPECT_EQ(lm.userName, "UserName");
        // No other mode's record came into being.
        EXPECT_EQ(app.rt().store().storedNames(), std::vector<std::string>{m.record});
    }
}

// Each case starts from a new record, in which only level 1 is open, plays its finishes in order
// and then compares the stored stars, the open levels and the log lines.
TEST(LevelManager, FinishingLevels) {
    struct Finish {
        int level, stars;
    };
    // `stars` names only the levels that differ from 0, while `open` is the complete list of open
    // levels, so a level opened by mistake fails the case too.
    struct Case {
        const char* what;
        std::string mode;
        std::vector<Finish> finishes;
        std::map<int, int> stars;  // every other level keeps 0
        std::vector<int> open;
        std::vector<std::string> lines;  // the "levelNum" lines, in order
    };
    // The "levelNum" line carries the finished level plus one, even past the end: level 60 of 60
    // logs 61 and opens nothing. Finishing level 4 first opens only level 5, giving {1, 5}; the
    // levels between stay locked.
    const Case cases[] = {
        {"level 1 with 3 stars", "addition", {{1, 3}}, {{1, 3}}, {1, 2}, {"levelNum\t2"}},
        {"level 1 of counting", "counting", {{1, 2}}, {{1, 2}}, {1, 2}, {"levelNum\t2"}},
        {"the last of a 60-level mode opens nothing",
         "division",
         {{60, 2}},
         {{60, 2}},
         {1},
         {"levelNum\t61"}},
        {"the last of counting", "counting", {{36, 1}}, {{36, 1}}, {1}, {"levelNum\t37"}},
        {"the last of comparison", "comparison", {{20, 3}}, {{20, 3}}, {1}, {"levelNum\t21"}},
        {"fewer stars overwrite more",
         "subtraction",
         {{1, 3}, {1, 1}},
         {{1, 1}},
         {1, 2},
         {"levelNum\t2", "levelNum\t2"}},
        {"more stars overwrite fewer",
         "missing_number",
         {{4, 1}, {4, 3}},
         {{4, 3}},
         {1, 5},
         {"levelNum\t5", "levelNum\t5"}},
        {"an open next level stays open",
         "multiplication",
         {{1, 2}, {2, 3}, {1, 3}},
         {{1, 3}, {2, 3}},
         {1, 2, 3},
         {"levelNum\t2", "levelNum\t3", "levelNum\t2"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestApp app;
        mm::LevelManager& lm = *mm::levelManagerFor(c.mode);
        lm.loadProgress();
        const auto listsBefore = lm.starsOnLevel;
        auto& history = app.rt().log().history();
        // The log may already hold lines from the start and the load, so the check begins at this
        // index. `history` is a reference and shows the lines added later.
        const size_t firstLine = history.size();
        for (auto& f : c.finishes) finish(lm, f.level, f.stars);

        json rec = stored(app, lm.settings.dataFile);
        // A shorter list must end the test here, since the loop below indexes up to totalLevels -
        // 1.
        ASSERT_EQ(rec["starsOnLevel"].size(), size_t(lm.settings.totalLevels));
        for (int n = 1; n <= lm.settings.totalLevels; ++n) {
            int want = c.stars.count(n) ? c.stars.at(n) : 0;
            EXPECT_EQ(rec["starsOnLevel"][size_t(n) - 1], want) << "level " << n;
        }
        EXPECT_EQ(openLevels(rec), c.open);
        std::vector<std::string> lines;
        // rfind with position 0 can match only at the very start of the line, which makes it a
        // prefix test; lines that merely contain "levelNum" are passed over.
        for (size_t i = firstLine; i < history.size(); ++i)
            if (history[i].rfind("levelNum", 0) == 0) lines.push_back(history[i]);
        EXPECT_EQ(lines, c.lines);  // printed as they are, without the date
        // The lists in memory are those of the last load; the next load shows the finish.
        EXPECT_EQ(lm.starsOnLevel, listsBefore);
        lm.loadProgress();
        for (auto& [level, stars] : c.stars) EXPECT_EQ(lm.starsOnLevel[size_t(level) - 1], stars);
        EXPECT_EQ(stored(app, lm.settings.dataFile), rec);  // a load of a whole record changes nothing
    }
}

TEST(LevelManager, ModesNeverTouchEachOthersRecords) {
    TestApp app;
    // All seven records must exist before the first snapshot, so that a later difference means a
    // changed file and not one that was just created.
    for (auto& m : allModes()) mm::levelManagerFor(m.mode)->loadProgress();
    std::map<std::string, std::string> bytes;
    // Whole file contents are kept instead of parsed records, so even a rewrite that changed
    // nothing but the layout would be noticed.
    for (auto& m : allModes()) bytes[m.record] = readFile(app.rt().store().fileOf(m.record));
    for (auto& m : allModes()) {
        mm::LevelManager& lm = *mm::levelManagerFor(m.mode);
        for (int level = 1; level <= 5; ++level) finish(lm, level, 3);
        lm.updateScore(120, 2);
        lm.updateUserName("Mia");
        lm.updateAudio(false);
        for (auto& other : allModes()) {
            if (other.mode == m.mode) continue;
            EXPECT_EQ(readFile(app.rt().store().fileOf(other.record)), bytes[other.record])
                << m.mode << " changed " << other.record;
        }
        // This mode's own file has just changed on purpose. In the next rounds it is one of the
        // others, so its snapshot has to be renewed or they would report a false change.
        bytes[m.record] = readFile(app.rt().store().fileOf(m.record));
        // Finishing levels 1 to 5 opens 2 to 6, and level 1 was open from the start.
        EXPECT_EQ(openLevels(stored(app, m.record)), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    }
}

TEST(LevelManager, AnotherLevelAndLoadNextLevel) {
    struct Case {
        std::string mode;
        int level;
        bool another;
    };
    // There is another level as long as the given one is below the total: 59 of 60 has one, 60 has
    // none. Level 0, the value before any level was chosen, counts as having one too.
    const Case cases[] = {{"addition", 59, true},    {"addition", 60, false}, {"addition", 1, true},
                          {"counting", 35, true},    {"counting", 36, false}, {"comparison", 19, true},
                          {"comparison", 20, false}, {"comparison", 0, true}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.mode + " level " + std::to_string(c.level));
        TestApp app;
        mm::LevelManager& lm = *mm::levelManagerFor(c.mode);
        EXPECT_EQ(lm.anotherLevel(c.level), c.another);
        lm.currentLevel = c.level;
        EXPECT_EQ(lm.anotherLevel(), c.another);  // the current level by default

        const std::string before = app.scene();
        lm.loadNextLevel();
        if (c.another) {
            EXPECT_EQ(lm.currentLevel, c.level + 1);
            EXPECT_TRUE(app.rt().scenes().transitioning());
            // A fade of 500 ms, longer than the default one.
            app.wait(450);
            EXPECT_TRUE(app.rt().scenes().transitioning());
            // 450 + 100 = 550 ms is past the 500 ms fade, so by now the play scene must have taken
            // over.
            app.wait(100);
            EXPECT_EQ(app.scene(), lm.settings.playScene);
        } else {
            // On the last level the call does nothing at all: no step to level 61, no transition,
            // the same scene.
            EXPECT_EQ(lm.currentLevel, c.level);
            EXPECT_FALSE(app.rt().scenes().transitioning());
            EXPECT_EQ(app.scene(), before);
        }
    }
}

TEST(LevelManager, ReadAndWriteOperationsTakeTheCurrentLevelByDefault) {
    TestApp app;
    mm::LevelManager& lm = mm::zorb_levelmanager_addition();
    lm.loadProgress();
    lm.currentLevel = 7;
    lm.updateStars(2);
    lm.updateScore(45.5);
    // No load comes between the writes and these reads, so the getters must answer from what was
    // just stored, not from the lists in memory, which keep the state of the last load.
    EXPECT_EQ(lm.getLevelStars(), 2);
    EXPECT_EQ(lm.getLevelStars(7), 2);
    EXPECT_EQ(lm.getLevelStars(6), 0);
    EXPECT_EQ(lm.getLevelScore(), 45.5);
    EXPECT_EQ(lm.getLevelScore(8), 0);
    EXPECT_TRUE(lm.getLockStatus());  // level 7 is still locked: only unlockNextLevel opens
    // Without arguments the level after the current one is opened, here 7 + 1 = 8. Stars and
    // score, in contrast, go to the current level itself.
    lm.updateLock();                  // level 8, open
    EXPECT_FALSE(lm.getLockStatus(8));
    // The first argument is the new lock state, so true closes a level again, even level 1.
    lm.updateLock(true, 1);
    EXPECT_TRUE(lm.getLockStatus(1));
    json rec = stored(app, "zorblm_levels_addition");
    EXPECT_EQ(rec["starsOnLevel"][6], 2);
    EXPECT_EQ(rec["levelScores"][6], 45.5);
    // Level 1 was locked again just above and level 7 was never opened, which leaves 8 alone.
    EXPECT_EQ(openLevels(rec), std::vector<int>{8});
}

TEST(LevelManager, LevelsOutsideTheModeChangeNothing) {
    TestApp app;
    mm::LevelManager& lm = mm::zorb_levelmanager_comparison();
    lm.loadProgress();
    const json before = stored(app, "zorblm_levels_comparison");
    // Both edges of the 20 levels and values far from them: 0 and -1 lie below, 21 is the first
    // one above. Level 21 is also the one that finishing level 20 tries to open.
    for (int level : {0, -1, 21, 1000}) {
        SCOPED_TRACE(level);
        lm.currentLevel = level;
        lm.updateStars(3);
        lm.updateScore(9);
        // The level is given explicitly, because the default is the one after the current level:
        // for current level 0 that would be level 1, which exists.
        lm.updateLock(false, level);
        EXPECT_EQ(linesEqualTo(app, "levelNum\t" + std::to_string(level)), 1);  // written all the same
        // Reading outside the range gives the values of an unplayed level: no stars, no score,
        // locked.
        EXPECT_EQ(lm.getLevelStars(), 0);
        EXPECT_EQ(lm.getLevelScore(), 0);
        EXPECT_TRUE(lm.getLockStatus());
        EXPECT_EQ(stored(app, "zorblm_levels_comparison"), before);
    }
}

TEST(LevelManager, UserNameAudioAndOtherRecordNames) {
    TestApp app;
    mm::LevelManager& lm = mm::zorb_levelmanager_addition();
    lm.loadProgress();
    EXPECT_EQ(lm.getUserName(), "UserName");
    lm.updateUserName("Zoë");
    EXPECT_EQ(lm.getUserName(), "Zoë");
    EXPECT_EQ(stored(app, "zorblm_levels_addition")["userName"], "Zoë");

    // Another record by name: only that one changes.
    lm.updateUserName("Sam", "zorblm_levels_extra");
    EXPECT_EQ(lm.getUserName("zorblm_levels_extra"), "Sam");
    // A write to a record that did not exist creates it with that one field; the lists of levels
    // are not added.
    EXPECT_EQ(stored(app, "zorblm_levels_extra"), (json{{"userName", "Sam"}}));
    EXPECT_EQ(lm.getUserName(), "Zoë");
    // A record that was never saved gives nullopt, not the default "UserName", so callers can tell
    // the two apart.
    EXPECT_EQ(lm.getUserName("zorblm_levels_never_saved"), std::nullopt);

    // Names that are not record names touch no file.
    const auto namesBefore = app.rt().store().storedNames();
    for (std::string bad : {"", "../escape", "a/b", "..", "name with space", "x.json"}) {
        lm.updateUserName("Eve", bad);
        EXPECT_EQ(lm.getUserName(bad), std::nullopt) << bad;
        lm.resetLevels(bad);
    }
    EXPECT_EQ(app.rt().store().storedNames(), namesBefore);
    // Used as a path, "../escape" would end up beside the data directory, where storedNames would
    // not list it. The parent directory is therefore looked at directly.
    EXPECT_FALSE(std::filesystem::exists(app.dataDir().parent_path() / "escape.json"));

    // The sound switch: stored by updateAudio, taken by the next load, a stored false stays.
    lm.updateAudio(false);
    EXPECT_EQ(stored(app, "zorblm_levels_addition")["audioOn"], false);
    // updateAudio writes to the record only. The setting in memory follows at the next
    // loadProgress, so a caller that wants the switch to act at once has to load.
    EXPECT_TRUE(lm.settings.audioOn);
    lm.loadProgress();
    EXPECT_FALSE(lm.settings.audioOn);
    EXPECT_EQ(stored(app, "zorblm_levels_addition")["audioOn"], false);
    // Without an argument updateAudio stores true.
    lm.updateAudio();
    lm.loadProgress();
    EXPECT_TRUE(lm.settings.audioOn);
}

TEST(LevelManager, ManagerSoundsLoadOnceAndPlayOnlyWhileAudioIsOn) {
    TestApp app;
    mm::LevelManager& lm = mm::zorb_levelmanager_division();
    // The app may have loaded sounds of its own, so the counts are taken relative to this one.
    const size_t before = app.rt().audio().loadedCount();
    lm.loadProgress();
    // One each for select, next page and previous page. The two page sounds name the same file and
    // still count as two.
    EXPECT_EQ(app.rt().audio().loadedCount(), before + 3);
    for (int i = 0; i < 5; ++i) lm.loadProgress();
    EXPECT_EQ(app.rt().audio().loadedCount(), before + 3);  // reused, not loaded again

    // Empties the list of started sounds, so that the next drain holds only the two played below.
    app.rt().audio().drainStarted();
    lm.playSound(lm.selectSound);
    lm.playSound(lm.nextPageSound);
    auto started = app.rt().audio().drainStarted();
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0].file, "audio/clickbutton.mp3");
    EXPECT_EQ(started[1].file, "audio/changepage.mp3");
    lm.updateAudio(false);
    // The load is needed for the stored false to reach settings.audioOn; without it the manager
    // would still count the sound as on.
    lm.loadProgress();
    lm.playSound(lm.prevPageSound);
    EXPECT_TRUE(app.rt().audio().drainStarted().empty());
}

TEST(LevelManager, ResetLevelsKeepsPageNameAndAudio) {
    TestApp app;
    mm::LevelManager& lm = mm::zorb_levelmanager_count();
    lm.loadProgress();
    // The stars run 2, 3, 1 and repeat, so no finished level has 0 stars and a reset that missed
    // one would show. Levels up to 15 are open afterwards.
    for (int level = 1; level <= 14; ++level) finish(lm, level, level % 3 + 1);
    lm.updateScore(30, 3);
    lm.updateUserName("Ben");
    lm.updateAudio(false);
    // The page is put into the record directly, as the manager's update calls do not store it.
    // Page 2 is valid among the 3 pages of counting, so the load below takes it over.
    app.rt().store().open("zorblm_levels_count")->set("currentPage", 2);
    app.rt().store().save("zorblm_levels_count");
    lm.loadProgress();
    ASSERT_EQ(lm.currentPage, 2);

    lm.resetLevels();
    // A new record plus the three kept fields is the whole expectation: stars, locks and the score
    // of level 3 must all be back at their first values.
    json want = newRecord(36);
    want["currentPage"] = 2;
    want["userName"] = "Ben";
    want["audioOn"] = false;
    EXPECT_EQ(stored(app, "zorblm_levels_count"), want);
    // Unlike finishing a level, a reset also renews the lists in memory, so no load is needed
    // before they are read.
    EXPECT_EQ(lm.starsOnLevel, std::vector<int>(36, 0));
    ASSERT_EQ(lm.levelLocked.size(), 36u);
    for (int n = 1; n <= 36; ++n) EXPECT_EQ(lm.levelLocked[size_t(n) - 1], n > 1);
}

TEST(LevelManager, ResetBeforeAnyLoadWritesWholeLists) {
    TestApp app;
    mm::LevelManager& lm = mm::zorb_levelmanager_comparison();
    lm.resetLevels();
    json rec = stored(app, "zorblm_levels_comparison");
    json want = newRecord(20);
    // With no record to keep them from, a reset does not invent a name or a sound switch: it
    // writes the lists alone. The defaults for the other two come with a load.
    want.erase("userName");
    want.erase("audioOn");
    EXPECT_EQ(rec, want);
}

TEST(LevelManager, OperationsBeforeAnyLoadKeepTheRecordWhole) {
    // A play scene may finish a level of a record this run has not loaded yet.
    TestApp app;
    mm::LevelManager& lm = mm::zorb_levelmanager_subtraction();
    // Writing the stars of level 3 touches index 2 of a list that does not exist yet. The lists
    // have to be filled to all 60 levels first, or the record would be left with a short one.
    finish(lm, 3, 2);
    json rec = stored(app, "zorblm_levels_subtraction");
    ASSERT_EQ(rec["locked"].size(), 60u);
    ASSERT_EQ(rec["starsOnLevel"].size(), 60u);
    ASSERT_EQ(rec["levelScores"].size(), 60u);
    EXPECT_EQ(rec["starsOnLevel"][2], 2);
    // Level 1 is open as in any new record and level 4 by the finish; 2 and 3 stay locked although
    // 3 was played.
    EXPECT_EQ(openLevels(rec), (std::vector<int>{1, 4}));
}

TEST(LevelManager, StoredPageIsRestoredWhenItIsAPageOfTheGrid) {
    struct Case {
        json page;
        int shown;
    };
    // Only a whole number from 1 to 5 is taken, since 60 levels make 5 pages. 0, 6 and -4 are out
    // of range, 2.5 is no page, and the text "2" and true are not converted; all of them show page
    // 1.
    const Case cases[] = {{3, 3}, {5, 5}, {1, 1}, {0, 1}, {6, 1}, {2.5, 1}, {-4, 1}, {"2", 1}, {true, 1}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.page.dump());
        TestApp app;
        json rec = newRecord(60);
        rec["currentPage"] = c.page;
        writeFile(app.rt().store().fileOf("zorblm_levels_addition"), rec.dump());
        mm::LevelManager& lm = mm::zorb_levelmanager_addition();
        // A page other than the fallback is set beforehand, so a result of 1 proves that the load
        // assigned it and did not just leave the old value.
        lm.currentPage = 4;
        lm.loadProgress();
        EXPECT_EQ(lm.currentPage, c.shown);
        // The page is the tile tap's to store; a load never rewrites it.
        EXPECT_EQ(stored(app, "zorblm_levels_addition")["currentPage"], c.page);
    }
}

TEST(LevelManager, ShorterStoredListsAreExtendedKeepingWhatWasThere) {
    TestApp app;
    // As a version with 10 levels left it: levels 1 to 4 finished.
    json old = {{"locked", {false, false, false, false, false, true, true, true, true, true}},
                {"starsOnLevel", {3, 2, 1, 3, 0, 0, 0, 0, 0, 0}},
                {"levelScores", {5, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
                {"currentPage", 1},
                {"userName", "Ana"},
                {"audioOn", false}};
    // Level 5 is open without stars, as finishing level 4 leaves it. Every finished level already
    // has its next one open, so the load has nothing to open and only the lengths change.
    writeFile(app.rt().store().fileOf("zorblm_levels_count"), old.dump());
    mm::LevelManager& lm = mm::zorb_levelmanager_count();
    lm.loadProgress();
    json rec = stored(app, "zorblm_levels_count");
    ASSERT_EQ(rec["locked"].size(), 36u);
    ASSERT_EQ(rec["starsOnLevel"].size(), 36u);
    ASSERT_EQ(rec["levelScores"].size(), 36u);
    for (size_t i = 0; i < 36; ++i) {
        // The 10 old entries are kept one by one; levels 11 to 36 are filled in as in a new
        // record. json(true) gives both branches of the condition the same type.
        EXPECT_EQ(rec["locked"][i], i < 10 ? old["locked"][i] : json(true)) << i;
        EXPECT_EQ(rec["starsOnLevel"][i], i < 10 ? old["starsOnLevel"][i] : json(0)) << i;
        EXPECT_EQ(rec["levelScores"][i], i < 10 ? old["levelScores"][i] : json(0)) << i;
    }
    EXPECT_EQ(rec["userName"], "Ana");
    EXPECT_EQ(rec["audioOn"], false);
    EXPECT_EQ(rec["currentPage"], 1);
    EXPECT_EQ(lm.levelLocked.size(), 36u);
    EXPECT_EQ(lm.starsOnLevel[0], 3);
    EXPECT_EQ(linesContaining(app, "zorblm_levels_count: lists of 10 levels extended to 36"), 1);
    EXPECT_TRUE(filesWith(app.dataDir(), ".corrupt").empty());  // older is not damaged

    // A list longer than the mode is never shortened.
    json longer = newRecord(20);
    // 21 entries for 20 levels. The surplus entry must survive the load and save.
    longer["starsOnLevel"].push_back(2);
    writeFile(app.rt().store().fileOf("zorblm_levels_comparison"), longer.dump());
    mm::zorb_levelmanager_comparison().loadProgress();
    EXPECT_EQ(stored(app, "zorblm_levels_comparison")["starsOnLevel"].size(), 21u);
}

TEST(LevelManager, UnusableFieldsAreReplacedAndTheFileKeptAside) {
    // `change` and `expect` are merge patches: a named field is replaced whole, lists included,
    // and the others stay. A changed list must therefore carry all 60 entries.
    struct Case {
        const char* what;
        json change;        // merged into a record with levels 1 to 3 finished
        json expect;        // merged into that record: what the load saves
        std::string field;  // named in the log line
    };
    // Levels 1 to 3 have stars, so 2, 3 and 4 are open, at indexes 1 to 3. The record is
    // consistent, and whatever a load alters in it comes from the damage of the case.
    json played = newRecord(60);
    played["locked"][1] = false;
    played["locked"][2] = false;
    played["locked"][3] = false;
    played["starsOnLevel"][0] = 3;
    played["starsOnLevel"][1] = 2;
    played["starsOnLevel"][2] = 1;
    json lockedWithANumber = played["locked"];
    lockedWithANumber[5] = 1;
    json starsWithAText = played["starsOnLevel"];
    starsWithAText[1] = "two";
    // Only the unreadable entry falls back to 0; the stars of levels 1 and 3 are kept.
    json starsRepaired = played["starsOnLevel"];
    starsRepaired[1] = 0;
    json lockedOfTwoKinds = played["locked"];
    lockedOfTwoKinds[3] = "no";
    // An empty `expect` means the repair ends at `played` again. For levelScores, userName and
    // audioOn that is because `played` still holds the defaults there. Where the stars are lost,
    // the open levels stay open: a load opens levels but does not lock them.
    const Case cases[] = {
        // A new locked list, in which the finished levels 1 to 3 open their next levels again.
        {"locked is a text", {{"locked", "yes"}}, json::object(), "locked"},
        {"an entry of locked is a number", {{"locked", lockedWithANumber}}, json::object(), "locked"},
        {"starsOnLevel is a boolean",
         {{"starsOnLevel", true}},
         {{"starsOnLevel", newRecord(60)["starsOnLevel"]}},
         "starsOnLevel"},
        {"an entry of starsOnLevel is a text",
         {{"starsOnLevel", starsWithAText}},
         {{"starsOnLevel", starsRepaired}},
         "starsOnLevel"},
        {"levelScores is a number", {{"levelScores", 7}}, json::object(), "levelScores"},
        {"userName is a number", {{"userName", 5}}, json::object(), "userName"},
        {"audioOn is a text", {{"audioOn", "off"}}, json::object(), "audioOn"},
        // Level 4's entry is unusable: it is locked as in a new record, but level 3 was finished.
        {"an entry of locked is a text",
         {{"locked", lockedOfTwoKinds}},
         {{"locked", played["locked"]}},
         "locked"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestApp app;
        json rec = played;
        rec.merge_patch(c.change);
        // The exact text is kept for the comparison with the file set aside, which must be the
        // damaged one as it was and not a repaired or newly formatted copy.
        const std::string bytes = rec.dump();
        const auto file = app.rt().store().fileOf("zorblm_levels_addition");
        writeFile(file, bytes);

        mm::LevelManager& lm = mm::zorb_levelmanager_addition();
        lm.loadProgress();
        json want = played;
        want.merge_patch(c.expect);
        EXPECT_EQ(stored(app, "zorblm_levels_addition"), want);
        auto aside = filesWith(app.dataDir(), "zorblm_levels_addition.json.corrupt-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readFile(aside[0]), bytes);
        EXPECT_EQ(linesContaining(app, "record zorblm_levels_addition: unusable " + c.field), 1);
        // The next load finds nothing more to repair.
        lm.loadProgress();
        // Still one file: the repaired record was saved by the first load. If it were not, each
        // start would set another copy aside.
        EXPECT_EQ(filesWith(app.dataDir(), ".corrupt-").size(), 1u);
    }
}

TEST(LevelManager, AFinishedLevelWhoseUnlockWasLostOpensItsNextLevel) {
    // The game died between the save of the stars and the save of the unlock.
    TestApp app;
    mm::LevelManager& lm = mm::zorb_levelmanager_addition();
    lm.loadProgress();
    finish(lm, 1, 3);
    // Only the first half of a finish: the stars of level 2 are stored, but updateLock is not
    // called, so level 3 stays locked in the record.
    lm.currentLevel = 2;
    lm.updateStars(2);
    ASSERT_EQ(openLevels(stored(app, "zorblm_levels_addition")), (std::vector<int>{1, 2}));
    lm.loadProgress();
    // The load goes by the stars: level 2 has some, so level 3 must be open. Level 3 has none, and
    // level 4 stays locked.
    EXPECT_EQ(openLevels(stored(app, "zorblm_levels_addition")), (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(lm.levelLocked[2]);
    EXPECT_EQ(linesContaining(app, "zorblm_levels_addition: opened level 3,"), 1);
    // Finishing the last level opens nothing, and levels without stars are left as they are.
    finish(lm, 60, 1);
    lm.loadProgress();
    EXPECT_EQ(openLevels(stored(app, "zorblm_levels_addition")), (std::vector<int>{1, 2, 3}));
}

TEST(LevelManager, ControlStateShowsTheManagersMadeSoFar) {
    {
        // The inner block ends this app before the second one starts, so that the last check sees
        // a new run.
        TestApp app;
        // Managers come into being on first use; starting the app makes none of them.
        EXPECT_EQ(app.state()["levels"], json::object());
        app.rt().scenes().gotoScene("scene_chooseLevel_count");
        app.settle();
        // The key is the mode, "counting", although scene and record say "count".
        EXPECT_EQ(app.state()["levels"], (json{{"counting", {{"currentLevel", 0}, {"currentPage", 1}}}}));
        ASSERT_TRUE(mmtest::tapWhere(app, isLevelOne));
        app.wait(100);  // the tile's pop, then the change
        app.settle();
        EXPECT_EQ(app.scene(), "scene_count");
        // Asking for the manager is enough to make it: addition appears in the state without its
        // chooser having been entered or its record loaded.
        mm::zorb_levelmanager_addition().currentPage = 3;
        EXPECT_EQ(app.state()["levels"], (json{{"addition", {{"currentLevel", 0}, {"currentPage", 3}}},
                                               {"counting", {{"currentLevel", 1}, {"currentPage", 1}}}}));
    }
    // A fresh start knows nothing of the run before.
    TestApp again;
    EXPECT_EQ(again.state()["levels"], json::object());
}
