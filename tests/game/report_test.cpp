// The parents' report from records laid out by hand: what it counts per mode, which facts it
// lists and how they read, what it leaves out of a history that cannot be true, what it says
// of one it cannot read, and that reading changes nothing in the data directory.
#include "game/report.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/platform/file_write.h"
#include "engine/store/record_store.h"
#include "progress/history.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;
namespace history = mm::history;

namespace {

// Writes progress records and a SQLite history into a fresh temporary directory, then checks the
// Report struct, its plain text, or the streams and exit status of a whole run. Tests built on the
// ReportOf fixture go through add(), which stores units, and report(), which closes the history
// and builds the report as of NOW. That instant is a Thursday noon in UTC, and the expected
// weekdays, dates and seven-day sums below are worked out from it, so moving it means working them
// out again.
constexpr std::int64_t NOW = 1798113600;  // 2026-12-24T12:00:00Z
constexpr std::int64_t DAY = 24 * 3600;

history::Unit unit(const std::string& mode, int level, std::vector<history::Exercise> exercises, double ms,
                   std::int64_t date, bool finished = false, int stars = 0) {
    history::Unit u;
    u.mode = mode;
    u.level = level;
    u.exercises = std::move(exercises);
    u.ms = ms;
    u.date = date;
    u.finished = finished;
    u.stars = stars;
    return u;
}

// The hidden position is 2, the sum itself, so sum(7, 8) shows 7, 8, 15 and reads as "7 + 8". Each
// value in `wrong` is one wrong answer given before the right one; an empty list means solved at
// the first try.
history::Exercise sum(int a, int b, std::vector<int> wrong = {}) {
    return {{a, b, a + b}, 2, std::move(wrong)};
}

// Returns void because ASSERT_TRUE needs it. A failed save ends only this helper, while the
// calling test is marked failed and goes on.
void progressRecord(engine::RecordStore& store, const std::string& name, std::vector<bool> locked,
                    std::vector<int> stars) {
    engine::Record* r = store.open(name);
    r->set("locked", engine::makeList(locked));
    r->set("starsOnLevel", engine::makeList(stars));
    r->set("levelScores", engine::makeList(std::vector<int>(stars.size(), 0)));
    r->set("currentPage", 1);
    ASSERT_TRUE(store.save(name));
}

// The text depends on the hidden position. With the result hidden, only the question is written,
// as in "7 + 8"; with an operand hidden, the whole equation is needed around the blank, as in "7 +
// _ = 15". A number sequence shows its blank wherever it falls, the first place included.
TEST(ReportFacts, EachModeReadsWithItsSign) {
    struct Case {
        const char* mode;
        std::vector<int> shown;
        int hidden;
        const char* text;
    } cases[] = {
        {"addition", {7, 8, 15}, 2, "7 + 8"},
        {"subtraction", {9, 4, 5}, 2, "9 \u2212 4"},
        {"multiplication", {3, 4, 12}, 2, "3 \u00d7 4"},
        {"division", {12, 3, 4}, 2, "12 \u00f7 3"},
        {"addition", {7, 8, 15}, 1, "7 + _ = 15"},
        {"missing_number", {3, 4, 5, 6}, 2, "3, 4, _, 6"},
        {"missing_number", {10, 11, 12}, 0, "_, 11, 12"},
        {"counting", {7}, 0, "count 7"},
        {"comparison", {12}, 0, "match 12"},
    };
    for (auto& c : cases) EXPECT_EQ(mm::factText(c.mode, c.shown, c.hidden), c.text) << c.mode;
}

// Reports in a time zone of their own: UTC unless a test says otherwise.
struct LocalZone {
    // setenv alone is not enough: tzset makes the C library take up the new TZ before the next
    // local time is worked out.
    explicit LocalZone(const char* tz = "UTC0") {
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    // Unsets TZ instead of restoring an earlier value, so once an inner LocalZone has ended, the
    // outer one's zone no longer holds. Local times must be made and checked while the inner one
    // is alive.
    ~LocalZone() {
        ::unsetenv("TZ");
        ::tzset();
    }
};

class ReportOf : public ::testing::Test {
  protected:
    // The order of these members matters. The zone is set before anything else is built, the store
    // needs the path of tmp, and destruction runs backwards, so the history is closed before its
    // directory goes.
    LocalZone zone;
    mmtest::TempDir tmp;
    engine::RecordStore store{tmp.path()};
    std::unique_ptr<history::Store> hs;

    // Each unit with a stay of its own time in its mode's scenes.
    void add(const history::Unit& u) {
        // Opened at the first add and not in the fixture, so that a test can put its own history
        // file in place first. After report() has closed it, another add would open it again.
        if (!hs) hs = std::make_unique<history::Store>(tmp.path(), history::LogFn{});
        history::Stay stay{0, u.mode, u.date, u.ms};
        ASSERT_TRUE(hs->append(u, &stay));
    }
    mm::Report report() {
        // Closes the writing connection first, so the report reads a history that nobody else
        // holds open.
        hs.reset();
        return mm::buildReport(store, NOW);
    }
};

// Levels open and stars come from the progress record, while finishes, times and exercises come
// from the history. Both must meet in one entry per mode.
TEST_F(ReportOf, ModesPlayedWithTheirLevelsStarsFinishesAndTime) {
    std::vector<bool> locked(60, true);
    std::vector<int> stars(60, 0);
    // Index 0 is level 1, so these are levels 1 to 3, and the stars below belong to levels 1 and
    // 2.
    locked[0] = locked[1] = locked[2] = false;
    stars[0] = 3;
    stars[1] = 2;
    progressRecord(store, "zorblm_levels_addition", locked, stars);
    add(unit("addition", 1, {sum(1, 2), sum(2, 2)}, 60000, NOW - 9 * DAY, true, 1));  // before the week
    add(unit("addition", 1, {sum(1, 3), sum(2, 3)}, 30000, NOW - 2 * DAY, true, 3));
    // Level 2 is played once without a finish and then finished. The later pass is what keeps it
    // out of triedNotPassed.
    add(unit("addition", 2, {sum(4, 3), sum(2, 5)}, 15500, NOW - DAY));
    add(unit("addition", 2, {sum(4, 4), sum(2, 6)}, 15000, NOW - DAY, true, 2));
    add(unit("counting", 3, {{{7}, 0, {}}}, 4000, NOW - 3600));

    mm::Report r = report();
    ASSERT_EQ(r.modes.size(), 2u) << "only the modes played";
    // In the menu's order: counting comes first.
    ASSERT_EQ(r.modes[0].mode, "counting");
    const mm::ModeReport& a = r.modes[1];
    EXPECT_EQ(a.mode, "addition");
    EXPECT_EQ(a.totalLevels, 60);
    EXPECT_EQ(a.levelsOpen, 3);
    EXPECT_EQ(a.stars[0], 3);
    EXPECT_EQ(a.stars[1], 2);
    EXPECT_EQ(a.stars[2], 0);
    ASSERT_EQ(a.finishedLastWeek.size(), 2u);
    EXPECT_EQ(a.finishedLastWeek[0].level, 1);
    EXPECT_EQ(a.finishedLastWeek[0].stars, 3) << "the finish of this week, not the older one";
    EXPECT_EQ(a.finishedLastWeek[1].level, 2);
    // 60000 + 30000 + 15500 + 15000 ms. The week's figure drops the 60000 from nine days ago,
    // which leaves 60500.
    EXPECT_EQ(a.msPlayed, 120500);
    EXPECT_EQ(a.msLastWeek, 60500);
    EXPECT_EQ(a.exercises, 8);
    EXPECT_EQ(a.missedFirstTry, 0);
    EXPECT_EQ(a.lastPlayed, NOW - DAY);
    // Counting has no progress record here, only history: it is listed as a new record reads,
    // and its level 3, played without a finish, is tried and not passed yet.
    EXPECT_EQ(r.modes[0].levelsOpen, 1);
    EXPECT_EQ(r.modes[0].msPlayed, 4000);
    EXPECT_EQ(r.modes[0].triedNotPassed, (std::vector<int>{3}));
    EXPECT_TRUE(a.triedNotPassed.empty());

    // The half seconds show the rounding: 120500 ms reads as 2 min 1 s, 60500 ms as 1 min 1 s, and
    // Wednesday's 15500 + 15000 ms as 31 s. Each line is looked for on its own, so the order of
    // the sections is not fixed here.
    const std::string plain = mm::plainReport(r);
    for (const char* line :
         {"Addition\n", "  levels open: 3 of 60\n", "  stars: level 1: 3 stars, level 2: 2 stars\n",
          "  finished in the last 7 days: level 1 (3 stars), level 2 (2 stars)\n",
          "  time played: 2 min 1 s (last 7 days: 1 min 1 s)\n", "Counting\n", "  stars: none yet\n",
          "  tried, not passed yet: level 3\n", "  last played: 2026-12-23 12:00\n",
          "  exercises: 8 solved, 0 missed at the first try (0 wrong answers in all)\n",
          "  none: no wrong answers so far\n",
          "  Wed 23 Dec: 31 s, 4 of 4 exercises solved at the first try\n",
          "  Thu 24 Dec: 4 s, 1 of 1 exercises solved at the first try\n"})
        EXPECT_NE(plain.find(line), std::string::npos) << "missing [" << line << "] in\n" << plain;
}

TEST_F(ReportOf, TheTenFactsMostOftenMissed) {
    // Twelve facts missed: fact n missed n times over n + 1 tries; two never missed.
    std::map<std::string, std::pair<int, int>> expected;
    for (int n = 1; n <= 12; ++n) {
        for (int t = 0; t <= n; ++t) {
            // Wrong on tries 0 to n - 1 and right on the last. For n = 12 that makes 13 tries with
            // 12 misses.
            std::vector<int> wrong = t < n ? std::vector<int>{99} : std::vector<int>{};
            // The second exercise, 0 + 1, is solved at once in every unit. It gives a fact with
            // many tries and no miss, which must stay off the list.
            add(unit("addition", 1, {sum(n, 10, wrong), sum(0, 1)}, 1000, NOW));
        }
    }
    // Three wrong taps in one exercise are still one miss. Ranked by taps, count 7 would draw
    // level with 3 + 10, which is the tenth fact.
    add(unit("counting", 1, {{{7}, 0, {5, 6, 8}}}, 1000, NOW));
    add(unit("counting", 1, {{{7}, 0, {}}}, 1000, NOW));

    mm::Report r = report();
    ASSERT_EQ(r.missed.size(), mm::MAX_FACTS);
    EXPECT_EQ(r.missed[0].text, "12 + 10");
    EXPECT_EQ(r.missed[0].tries, 13);
    EXPECT_EQ(r.missed[0].missed, 12);
    // 99 was chosen twelve times but is listed once: `chosen` holds distinct values.
    EXPECT_EQ(r.missed[0].chosen, (std::vector<int>{99}));
    for (size_t i = 1; i < r.missed.size(); ++i)
        EXPECT_GE(r.missed[i - 1].missed, r.missed[i].missed) << "most often missed first";
    // count 7 (missed once, with three wrong taps) ranks by its one miss, below the ten.
    std::vector<std::string> texts;
    for (auto& f : r.missed) texts.push_back(f.text);
    // Misses of 12 down to 3 fill the ten places. 2 + 10 and 1 + 10, with two misses and one, fall
    // off the end.
    EXPECT_EQ(texts, (std::vector<std::string>{"12 + 10", "11 + 10", "10 + 10", "9 + 10", "8 + 10", "7 + 10",
                                               "6 + 10", "5 + 10", "4 + 10", "3 + 10"}));
    const std::string plain = mm::plainReport(r);
    EXPECT_NE(plain.find("  12 + 10: missed 12 of 13 times at the first try, chose 99\n"), std::string::npos)
        << plain;
    EXPECT_EQ(plain.find("  0 + 1:"), std::string::npos) << "a fact never missed is no fact to practise";
}

// Both facts gathered two wrong answers, but 2 + 3 was missed in two of its three tries and count
// 7 in its only one. 2 + 3 comes first although count 7 was stored before it.
TEST_F(ReportOf, TiesGoToTheFactShownMoreOften) {
    add(unit("counting", 2, {{{7}, 0, {5, 6}}}, 1000, NOW));
    add(unit("addition", 1, {sum(2, 3, {4}), sum(1, 1)}, 1000, NOW));
    add(unit("addition", 1, {sum(2, 3, {6}), sum(1, 2)}, 1000, NOW));
    add(unit("addition", 1, {sum(2, 3), sum(1, 3)}, 1000, NOW));
    mm::Report r = report();
    ASSERT_EQ(r.missed.size(), 2u);
    EXPECT_EQ(r.missed[0].text, "2 + 3");
    EXPECT_EQ(r.missed[0].tries, 3);
    EXPECT_EQ(r.missed[1].text, "count 7");
    EXPECT_EQ(r.missed[0].chosen, (std::vector<int>{4, 6}));
    // Two wrong answers in one missed try: the total is added in brackets because it says more
    // than the number of misses. One try is written "time", not "times".
    EXPECT_NE(mm::plainReport(r).find(
                  "  count 7: missed 1 of 1 time at the first try, chose 5, 6 (2 wrong answers)\n"),
              std::string::npos)
        << mm::plainReport(r);
}

TEST_F(ReportOf, ADataDirectoryIsReadNotChanged) {
    progressRecord(store, "zorblm_levels_addition", {false, true}, {0, 0});
    add(unit("addition", 1, {sum(1, 1, {3})}, 1000, NOW));
    // A record that does not parse and a leftover temporary file are both things a careless reader
    // might repair or clear away. They must survive byte for byte.
    mmtest::writeFile(tmp.path() / "zorblm_levels_subtraction.json", "{broken");
    mmtest::writeFile(tmp.path() / ".zorblm_levels_addition.json.tmp-1-1", "left by a crash");
    // Maps file names to whole contents, so a file added, removed, renamed or altered shows as a
    // difference.
    auto listing = [&] {
        std::map<std::string, std::string> files;
        for (auto& e : fs::directory_iterator(tmp.path()))
            files[e.path().filename()] = mmtest::readFile(e.path());
        return files;
    };
    // Closing the store first settles what the writer itself still has to do to its files, so that
    // the later difference is the report's doing alone.
    hs.reset();
    const auto before = listing();
    mm::AppOptions o;
    o.dataDir = tmp.path();
    std::ostringstream out, err;
    EXPECT_EQ(mm::runReport(o, out, err), 0);
    // SQLite's shared-memory index and empty log beside the history are all a reader adds.
    auto after = listing();
    // Erasing a name that is not there does nothing, so the test holds whether or not these two
    // files remain.
    after.erase("mathmeadow_history.sqlite-wal");
    after.erase("mathmeadow_history.sqlite-shm");
    EXPECT_EQ(after, before);
    EXPECT_NE(out.str().find("Addition"), std::string::npos);
    EXPECT_EQ(out.str().find("Subtraction"), std::string::npos) << "an unreadable record is no play";
}

// Hand-made hostile histories: a file whose tables take any value (the game's own are
// strict), odd values in each column, and one good unit among them.
TEST_F(ReportOf, WhatCannotBeTrueIsLeftOutAndCounted) {
    {
        engine::sql::Db db;
        ASSERT_TRUE(db.open(tmp.path() / history::FILE_NAME, false));
        ASSERT_TRUE(
            db.exec("CREATE TABLE units(id INTEGER PRIMARY KEY, mode, level, date, ms, finished, stars);"
                    "CREATE TABLE exercises(unit, pos, shown, hidden, wrong_count);"
                    "CREATE TABLE wrong_answers(unit, exercise, pos, value);"
                    "CREATE TABLE stays(id INTEGER PRIMARY KEY, mode, date, ms);"
                    "CREATE TABLE imports(id INTEGER PRIMARY KEY, date, file, units, dropped);"
                    "CREATE TABLE facts(mode, shown, hidden, state, right_days, last_right_day,"
                    " last_miss_day, due_day, level, met, missed);"
                    "INSERT INTO facts VALUES('addition', 'x,y', 7, 'z', 1e308, 0, 0, 0, 0, 0, 0),"
                    " ('addition', '', 0, 1, 0, 0, 0, 0, 0, 0, 0), ('addition', '7,8,15', 2, 1, 2, 0, 0, 0, 2, 3, 1);"
                    "CREATE TABLE facts_through(unit); INSERT INTO facts_through VALUES(1e9);"
                    "PRAGMA application_id = 1296910385; PRAGMA user_version = 2;"));
        const std::string now = std::to_string(NOW);
        const std::string sql =
            // 1: good. 2: ms 1e308. 3: level 1e20. 4: stars 2^31-1. 5: 100007 wrong answers.
            // 6: a level of text. 7: an unknown mode. 8: three exercises. 9: hidden past the numbers.
            // 10: wrong answers the count does not match. 11: a level past the mode's 60.
            "INSERT INTO units VALUES(1,'addition',2," + now + ",5000,0,0),(2,'addition',2," + now +
            ",1e308,0,0),(3,'addition',1e20," + now + ",5000,0,0),(4,'addition',2," + now +
            ",5000,1,2147483647),(5,'addition',2," + now + ",5000,0,0),(6,'addition','x'," + now +
            ",5000,0,0),(7,'juggling',2," + now + ",5000,0,0),(8,'addition',2," + now +
            ",5000,0,0),(9,'addition',2," + now + ",5000,0,0),(10,'addition',2," + now +
            ",5000,0,0),(11,'addition',61," + now +
            ",5000,0,0);"
            "INSERT INTO exercises SELECT id, 0, '7,8,15', 2, CASE id WHEN 5 THEN 100007 WHEN 10 THEN 2 ELSE "
            "1 END"
            " FROM units; INSERT INTO exercises SELECT id, 1, '1,2,3', CASE id WHEN 9 THEN 7 ELSE 2 END, 0 "
            "FROM units;"
            "INSERT INTO exercises VALUES(8, 2, '1,1,2', 2, 0);"
            "INSERT INTO wrong_answers SELECT id, 0, 0, 14 FROM units WHERE id <> 5;"
            "INSERT INTO stays VALUES(1,'addition'," +
            now + ",60000),(2,'addition'," + now + ",1e308),(3,'addition'," + now + ",-5),(4,'addition'," +
            now + ",999999999999);";
        ASSERT_TRUE(db.exec(sql.c_str())) << db.error();
    }
    mm::Report r = report();
    EXPECT_FALSE(r.historyUnreadable) << r.historyCause;
    EXPECT_EQ(r.leftOut, 10 + 3);
    ASSERT_EQ(r.modes.size(), 1u);
    const mm::ModeReport& a = r.modes[0];
    EXPECT_EQ(a.exercises, 2);
    EXPECT_EQ(a.missedFirstTry, 1);
    EXPECT_EQ(a.wrongAnswers, 1);
    EXPECT_EQ(a.msPlayed, 60000);
    EXPECT_TRUE(a.finishedLastWeek.empty());
    ASSERT_EQ(r.missed.size(), 1u);
    EXPECT_EQ(r.missed[0].tries, 1);
    // Of the facts, only the one the game could have written.
    EXPECT_EQ(a.factsMet, 1);
    ASSERT_EQ(a.learning.size(), 1u);
    EXPECT_EQ(a.learning[0].text, "7 + 8");
    EXPECT_EQ(a.learning[0].rightDays, 2);
    const std::string plain = mm::plainReport(r);
    EXPECT_NE(plain.find("13 entries of the history could not be true"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("2147483647"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("-9223372036854775808"), std::string::npos) << plain;
}

TEST_F(ReportOf, AHistoryThatCannotBeReadIsSaidSo) {
    // 4096 bytes of x lack the header of an SQLite file, so SQLite itself refuses it with the
    // words expected below.
    mmtest::writeFile(tmp.path() / history::FILE_NAME, std::string(4096, 'x'));
    mmtest::writeFile(tmp.path() / "mathmeadow_history.sqlite.corrupt-20261220-101010", "earlier");
    mm::AppOptions o;
    o.dataDir = tmp.path();
    std::ostringstream out, err;
    // The status says failure, yet the report is still written to `out` with the cause in it. The
    // parent also learns there of the earlier corrupt copy.
    EXPECT_EQ(mm::runReport(o, out, err), 1);
    EXPECT_NE(err.str().find("could not be read"), std::string::npos) << err.str();
    EXPECT_NE(out.str().find("The exercise history could not be read (file is not a database)"),
              std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("mathmeadow_history.sqlite.corrupt-20261220-101010"), std::string::npos);
    EXPECT_EQ(out.str().find("Nothing played yet"), std::string::npos) << "no play is not what we know";
    EXPECT_EQ(mmtest::readFile(tmp.path() / history::FILE_NAME), std::string(4096, 'x'));
}

// The parent's own time zone: the date line, the last play and the day a unit falls on.
TEST_F(ReportOf, TimesAreInTheLocalTimeZone) {
    // In a POSIX zone string the sign is reversed: CET-1 lies one hour east of UTC. The summer
    // rule does not apply in December, so noon UTC reads as 13:00.
    LocalZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
    // 23:30 UTC on the 23rd is half past midnight on the 24th in Berlin.
    add(unit("counting", 1, {{{4}, 0, {3, 5}}}, 2000, NOW - 12 * 3600 - 1800));
    add(unit("counting", 1, {{{4}, 0, {3}}}, 2000, NOW - 12 * 3600 - 1800));
    add(unit("counting", 1, {{{4}, 0, {1}}}, 2000, NOW - 12 * 3600 - 1800));
    mm::Report r = report();
    // Four wrong answers over three tries, 3 and 5, then 3, then 1. The repeated 3 is named once
    // but counted twice.
    const std::string plain = mm::plainReport(r);
    for (const char* line :
         {"as of 2026-12-24 13:00 CET\n", "  last played: 2026-12-24 00:30\n",
          "  Thu 24 Dec: 6 s, 0 of 3 exercises solved at the first try\n",
          "  count 4: missed 3 of 3 times at the first try, chose 3, 5, 1 (4 wrong answers)\n"})
        EXPECT_NE(plain.find(line), std::string::npos) << "missing [" << line << "] in\n" << plain;
    // One entry for each day of the period, idle days included, with today last. In UTC the three
    // exercises would land in the entry before it.
    ASSERT_EQ(r.days.size(), size_t(mm::REPORT_DAYS));
    EXPECT_EQ(r.days.back().exercises, 3);
    EXPECT_EQ(r.days[r.days.size() - 2].exercises, 0);
}

TEST(ReportForget, SaysWhatItRemovedAndKeepsTheStars) {
    mmtest::TempDir tmp;
    {
        engine::RecordStore store(tmp.path());
        progressRecord(store, "zorblm_levels_addition", {false, false}, {3, 0});
        history::Store hs(tmp.path(), {});
        ASSERT_TRUE(hs.append(unit("addition", 1, {sum(1, 1)}, 1000, NOW)));
    }
    mm::AppOptions o;
    o.dataDir = tmp.path();
    std::ostringstream out, err;
    EXPECT_EQ(mm::runForgetHistory(o, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("removed " + (tmp.path() / history::FILE_NAME).string()), std::string::npos)
        << out.str();
    EXPECT_FALSE(fs::exists(tmp.path() / history::FILE_NAME));
    EXPECT_TRUE(fs::exists(tmp.path() / "zorblm_levels_addition.json"));
    std::ostringstream out2, err2;
    // Forgetting twice is no error: with nothing left to remove, the run says so and still
    // succeeds.
    EXPECT_EQ(mm::runForgetHistory(o, out2, err2), 0);
    EXPECT_NE(out2.str().find("no exercise history"), std::string::npos) << out2.str();
}

// A directory under profiles is what makes a profile known, even an empty one. Ann therefore gets
// a report that says nothing was played, while Anne is refused although the name is so close.
TEST(ReportProfiles, AProfileNeverPlayedIsSaidSoWithTheOnesThereAre) {
    mmtest::TempDir tmp;
    fs::create_directories(tmp.path() / "profiles" / "Ann");
    fs::create_directories(tmp.path() / "profiles" / "Ben 2");
    mm::AppOptions o;
    o.dataDir = tmp.path();
    o.profile = "Anne";
    std::ostringstream out, err;
    EXPECT_EQ(mm::runReport(o, out, err), 1);
    EXPECT_NE(err.str().find("no profile \"Anne\""), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("Ann, Ben 2"), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists(tmp.path() / "profiles" / "Anne")) << "a report makes no profile";

    o.profile = "Ann";
    std::ostringstream out2, err2;
    EXPECT_EQ(mm::runReport(o, out2, err2), 0) << err2.str();
    EXPECT_NE(out2.str().find("what Ann practised"), std::string::npos) << out2.str();
    EXPECT_NE(out2.str().find("Nothing played yet."), std::string::npos);
}

TEST(ReportPage, WrittenWholeOrNotAtAll) {
    mmtest::TempDir tmp;
    mm::AppOptions o;
    o.dataDir = tmp.path();
    o.report = true;
    // The folder is missing and is not created for the page, so the write fails and the run ends
    // with 1.
    o.reportHtml = tmp.path() / "no such folder" / "report.html";
    std::ostringstream out, err;
    EXPECT_EQ(mm::runReport(o, out, err), 1);
    EXPECT_NE(err.str().find("could not write the report"), std::string::npos);
    o.reportHtml = tmp.path() / "report.html";
    EXPECT_EQ(mm::runReport(o, out, err), 0);
    const std::string page = mmtest::readFile(o.reportHtml);
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    size_t leftovers = 0;
    // Searches for the mark of a temporary name anywhere in the file name; each match adds one.
    for (auto& e : fs::directory_iterator(tmp.path()))
        leftovers += e.path().filename().string().find(".tmp-") != std::string::npos;
    EXPECT_EQ(leftovers, 0u);
}

// --html writes a new file or over a regular one, never over anything else, and keeps the
// mode of the page it replaces.
TEST(ReportPage, OnlyANewNameOrARegularFileIsWritten) {
    mmtest::TempDir tmp;
    mm::AppOptions o;
    o.dataDir = tmp.path() / "data";
    o.report = true;
    const fs::path fifo = tmp.path() / "fifo", dir = tmp.path() / "folder", link = tmp.path() / "link";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    fs::create_directory(dir);
    fs::create_symlink(fifo, link);
    for (const fs::path& target : {fifo, dir, link}) {
        o.reportHtml = target;
        std::ostringstream out, err;
        EXPECT_EQ(mm::runReport(o, out, err), 1) << target;
        const std::string said = err.str();
        EXPECT_NE(said.find("not a regular file"), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_TRUE(fs::is_symlink(link));

    const fs::path page = tmp.path() / "page.html";
    mmtest::writeFile(page, "old");
    ASSERT_EQ(::chmod(page.c_str(), 0600), 0);
    // What a writer killed with SIGKILL left under a temporary name goes with the next write.
    pid_t dead = fork();
    if (dead == 0) _exit(0);
    waitpid(dead, nullptr, 0);
    const fs::path stale = tmp.path() / (".page.html.tmp-" + std::to_string(dead) + "-1");
    mmtest::writeFile(stale, "half a page");
    o.reportHtml = page;
    std::ostringstream out, err;
    EXPECT_EQ(mm::runReport(o, out, err), 0) << err.str();
    EXPECT_EQ(mmtest::readFile(page).rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_EQ(fs::status(page).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(fs::exists(stale));
}

// Killed while it writes, the writer leaves nothing beside the target: the file has no name
// until it is whole.
TEST(ReportPage, AKillDuringTheWriteLeavesNothing) {
    mmtest::TempDir tmp;
    const fs::path page = tmp.path() / "page.html";
    // The kill comes 3, 10, 17, 24 and 31 ms after the child is ready, to catch the write at
    // different points.
    for (int round = 0; round < 5; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        if (child == 0) {
            // 16 MiB take long enough to write that a kill is likely to land in the middle.
            const std::string big(16 << 20, 'x');
            char c = 'r';
            if (write(ready[1], &c, 1) != 1) _exit(2);
            for (;;) engine::writeWholeFile(page, big);
        }
        char c;
        // Waits until the child has built its data, so the delay below is spent on writing and not
        // on starting up.
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        close(ready[0]);
        close(ready[1]);
        usleep(useconds_t(3000 + round * 7000));
        // SIGKILL cannot be caught, so no clean-up code runs in the child. Whatever is beside the
        // page afterwards was visible during the write.
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        // Passes with no file at all too, when the kill came before the first page was whole. Only
        // another name is a failure.
        for (auto& e : fs::directory_iterator(tmp.path()))
            EXPECT_EQ(e.path().filename(), "page.html") << "left behind: " << e.path();
    }
}

}  // namespace
