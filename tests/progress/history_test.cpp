// The exercise history: its SQLite store, the old record it takes in once, what it does
// with a file that is no history of this game, a data directory that cannot be written,
// and that nothing wrong with it ever reaches the progress records.
#include "progress/history.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/store/record_store.h"
#include "support/fixtures.h"
#include "support/test_app.h"

namespace fs = std::filesystem;
using nlohmann::json;
namespace history = mm::history;

namespace {

// Checks the history by what reaches the disk: most cases write with a Store inside a scope of its
// own, let the scope close it, and read the directory back through the separate reading functions.
// Other cases first plant a file, be it an old record, garbage or a database of a later version,
// and see what opening a Store makes of it. Where the history is made to fail, the bytes of a
// progress record saved beforehand are compared with those on disk afterwards, and the log lines
// are counted.
constexpr std::int64_t NOON = 1798113600;  // 2026-12-24T12:00:00Z

// An exercise is its numbers, the index of the hidden one and the wrong answers given: {7, 8, 15}
// with index 2 hides the 15. finished and stars are left at their defaults, so the unit counts as
// unfinished until a test sets them.
history::Unit additionUnit(int level, std::vector<int> wrong1 = {}, std::vector<int> wrong2 = {}) {
    history::Unit u;
    u.mode = "addition";
    u.level = level;
    u.exercises = {{{7, 8, 15}, 2, std::move(wrong1)}, {{3, 4, 7}, 2, std::move(wrong2)}};
    u.ms = 8123;
    u.date = NOON;
    return u;
}

// Collects what a Store logs. The function from fn() holds a pointer to this object, so a Lines
// must outlive the Store it is given to; the tests declare it first for that reason.
struct Lines {
    std::vector<std::string> lines;
    history::LogFn fn() {
        return [this](const std::string& l) { lines.push_back(l); };
    }
};

fs::path oldRecord(const fs::path& dir) {
    return dir / "mathmeadow_history.json";
}

std::vector<std::string> namesIn(const fs::path& dir, const std::string& prefix) {
    std::vector<std::string> out;
    // rfind from position 0 can match only at the very start, which makes it a test for the
    // prefix. The names are sorted afterwards because a directory is listed in no set order.
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(HistoryFormat, AnEntryReadsBackAsItWasWritten) {
    history::Unit u = additionUnit(3, {14, 9}, {});
    u.finished = true;
    u.stars = 3;
    json j = history::toJson(u);
    EXPECT_EQ(j["version"], 1);
    EXPECT_EQ(j["date"], "2026-12-24T12:00:00Z");
    // The exercises are written as three lists that run in parallel: entry 0 of shown, hidden and
    // wrong is [7,8,15], 2 and [14,9]. An exercise without wrong answers still puts an empty list
    // in wrong, or the later ones would shift to the wrong exercise.
    EXPECT_EQ(j["shown"], json::parse("[[7,8,15],[3,4,7]]"));
    EXPECT_EQ(j["hidden"], json::parse("[2,2]"));
    EXPECT_EQ(j["wrong"], json::parse("[[14,9],[]]"));
    auto back = history::fromJson(j);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->mode, "addition");
    EXPECT_EQ(back->level, 3);
    EXPECT_EQ(back->exercises, u.exercises);
    EXPECT_EQ(back->ms, 8123);
    EXPECT_EQ(back->date, NOON);
    EXPECT_TRUE(back->finished);
    EXPECT_EQ(back->stars, 3);
    // An unfinished unit says nothing of finishing.
    EXPECT_FALSE(history::toJson(additionUnit(3)).contains("finished"));
}

TEST(HistoryFormat, EntriesThisVersionCannotReadAreRefused) {
    // Each case spoils one thing in this entry. For example, hidden [2,3] points at index 3 of an
    // exercise that has only the indexes 0 to 2, and 1LL << 40 is a valid JSON number that does
    // not fit an int.
    const json good = history::toJson(additionUnit(2));
    struct Case {
        const char* what;
        std::function<void(json&)> change;
    } cases[] = {
        {"a later version", [](json& j) { j["version"] = 2; }},
        {"no version", [](json& j) { j.erase("version"); }},
        {"no mode", [](json& j) { j.erase("mode"); }},
        {"a level of text", [](json& j) { j["level"] = "3"; }},
        {"a level past an int", [](json& j) { j["level"] = 1LL << 40; }},
        {"a date of another form", [](json& j) { j["date"] = "24/12/26 12:00"; }},
        {"a date that is none", [](json& j) { j["date"] = "2026-02-31T12:00:00Z"; }},
        {"negative time", [](json& j) { j["ms"] = -1; }},
        {"hidden past the numbers", [](json& j) { j["hidden"] = json::parse("[2,3]"); }},
        {"hidden of another length", [](json& j) { j["hidden"] = json::parse("[2]"); }},
        {"wrong of another length", [](json& j) { j["wrong"] = json::parse("[[]]"); }},
        {"a wrong value of text", [](json& j) { j["wrong"] = json::parse("[[\"9\"],[]]"); }},
        {"finished without stars", [](json& j) { j["finished"] = true; }},
    };
    // The unchanged entry must be readable, or the refusals below would prove nothing: a fromJson
    // that refuses everything would pass them all.
    ASSERT_TRUE(history::fromJson(good));
    for (auto& c : cases) {
        json j = good;
        c.change(j);
        EXPECT_FALSE(history::fromJson(j)) << c.what;
    }
    EXPECT_FALSE(history::fromJson(json::array()));
}

TEST(HistoryStore, UnitsAndStaysReadBackAsWritten) {
    mmtest::TempDir tmp;
    Lines lines;
    {
        history::Store store(tmp.path(), lines.fn());
        ASSERT_TRUE(store.isOpen());
        history::Unit a = additionUnit(3, {14, 9}, {});
        a.finished = true;
        a.stars = 2;
        // The id 0 marks a stay that is not stored yet. append gets a pointer to it because it
        // writes the new id back into it.
        history::Stay stay{0, "addition", NOON - 60, 30000};
        ASSERT_TRUE(store.append(a, &stay));
        EXPECT_GT(stay.id, 0) << "the stay is written with the unit";
        stay.ms = 45000;
        // The stay now carries its id, so this append updates the stored row from 30000 to 45000
        // ms and adds no second one. With the id lost, the count of stays below would be 2.
        ASSERT_TRUE(store.append(additionUnit(4), &stay));
        history::Unit tap;
        tap.mode = "counting";
        tap.level = 2;
        // A unit of one number, which is itself the hidden one. The wrong answer 4 comes twice and
        // must be read back twice and in order, so the list may not be treated as a set.
        tap.exercises = {{{5}, 0, {4, 6, 4}}};
        tap.date = NOON + 5;
        ASSERT_TRUE(store.append(tap));
    }
    EXPECT_TRUE(lines.lines.empty()) << lines.lines.front();
    auto units = history::read(tmp.path());
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[0].exercises, (additionUnit(3, {14, 9}, {}).exercises));
    EXPECT_EQ(units[0].ms, 8123);
    EXPECT_EQ(units[0].date, NOON);
    EXPECT_TRUE(units[0].finished);
    EXPECT_EQ(units[0].stars, 2);
    EXPECT_FALSE(units[1].finished);
    EXPECT_EQ(units[1].level, 4);
    EXPECT_EQ(units[2].exercises, (std::vector<history::Exercise>{{{5}, 0, {4, 6, 4}}}));

    history::Reading r = history::openForReading(tmp.path());
    ASSERT_EQ(r.state, history::Reading::State::Ok);
    // queryInt gives an optional, so a query without a result fails the comparison here and is not
    // taken for a number.
    EXPECT_EQ(r.db.queryInt("PRAGMA user_version"), history::SCHEMA_VERSION);
    EXPECT_EQ(r.db.queryInt("PRAGMA application_id"), history::APPLICATION_ID);
    EXPECT_EQ(r.db.queryInt("SELECT count(*) FROM stays"), 1) << "one stay, updated in place";
    EXPECT_EQ(r.db.queryInt("SELECT ms FROM stays"), 45000);
}

TEST(HistoryStore, TextIsBoundNeverSpliced) {
    mmtest::TempDir tmp;
    history::Unit u = additionUnit(1);
    // Put into the SQL text as it is, the quote would end the string and the rest would drop the
    // table. The second append below would then have no table to write to, and the mode would not
    // read back unchanged.
    u.mode = "x'); DROP TABLE units; --";
    {
        history::Store store(tmp.path(), {});
        ASSERT_TRUE(store.append(u));
        ASSERT_TRUE(store.append(additionUnit(2)));
    }
    auto units = history::read(tmp.path());
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].mode, u.mode);
}

TEST(HistoryStore, TwoGamesOnOneDirectoryKeepEveryUnit) {
    mmtest::TempDir tmp;
    {
        // Both stores stay open on the same file while their appends alternate, levels 1 to 8 from
        // one and 101 to 108 from the other. None may fail because the other holds the database,
        // and 16 units must be there at the end.
        history::Store a(tmp.path(), {}), b(tmp.path(), {});
        for (int i = 1; i <= 8; ++i) {
            ASSERT_TRUE(a.append(additionUnit(i)));
            ASSERT_TRUE(b.append(additionUnit(100 + i)));
        }
    }
    EXPECT_EQ(history::read(tmp.path()).size(), 16u);
}

// The old record: every readable entry is taken in once, the file itself is kept aside
// byte for byte (unreadable entries and all), and a second start takes nothing in again.
TEST(HistoryImport, TheOldRecordIsTakenInOnceAndKeptAside) {
    mmtest::TempDir tmp;
    json finished = history::toJson(additionUnit(2));
    finished["finished"] = true;
    finished["stars"] = 3;
    json later = {{"version", 2}, {"mode", "addition"}};
    // A nested list, a text with a byte that is no UTF-8, a lone surrogate, a text that is no JSON.
    const std::string bytes = "{\"entries\":[" + json(history::toJson(additionUnit(1)).dump()).dump() + "," +
                              json(finished.dump()).dump() + ",[[1]],\"\xff\\u0001\",\"\\ud800\"," +
                              json(later.dump()).dump() + ",\"not json\"]}";
    mmtest::writeFile(oldRecord(tmp.path()), bytes);
    Lines lines;
    { history::Store store(tmp.path(), lines.fn()); }
    ASSERT_EQ(lines.lines.size(), 1u);
    EXPECT_NE(lines.lines[0].find("took in 2 units"), std::string::npos) << lines.lines[0];
    EXPECT_NE(lines.lines[0].find("5 entries left out"), std::string::npos) << lines.lines[0];
    EXPECT_FALSE(fs::exists(oldRecord(tmp.path())));
    auto aside = namesIn(tmp.path(), "mathmeadow_history.json.imported-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(mmtest::readFile(tmp.path() / aside[0]), bytes) << "nothing of the old file is lost";
    auto units = history::read(tmp.path());
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[1].stars, 3);
    { history::Store again(tmp.path(), lines.fn()); }
    EXPECT_EQ(history::read(tmp.path()).size(), 2u) << "taken in once";
    EXPECT_EQ(lines.lines.size(), 1u);

    // Kept aside by a game killed before it took the file in: the next start takes it in.
    mmtest::writeFile(tmp.path() / "mathmeadow_history.json.imported-20261224-120000",
                      "{\"entries\":[" + json(history::toJson(additionUnit(9)).dump()).dump() + "]}");
    { history::Store third(tmp.path(), lines.fn()); }
    units = history::read(tmp.path());
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[2].level, 9);
}

TEST(HistoryImport, TheReportReadsAnOldRecordNotYetTakenInWithoutTouchingIt) {
    mmtest::TempDir tmp;
    const std::string bytes = "{\"entries\":[" + json(history::toJson(additionUnit(7)).dump()).dump() + "]}";
    mmtest::writeFile(oldRecord(tmp.path()), bytes);
    auto units = history::read(tmp.path());
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].level, 7);
    EXPECT_EQ(mmtest::readFile(oldRecord(tmp.path())), bytes);
    // Reading must not create the database either; the old record is left for a Store to take in.
    EXPECT_FALSE(fs::exists(tmp.path() / history::FILE_NAME));
}

// What a killed game leaves: units in the log (-wal) not yet copied into the file, with the
// log's index (-shm) beside it or, copied without it, alone. The reader counts every unit and
// makes nothing beside the history.
TEST(HistoryReading, TheLogOfAKilledGameIsReadWithoutMakingAFileBesideIt) {
    for (bool withIndex : {true, false}) {
        SCOPED_TRACE(withIndex ? "log and index" : "log alone");
        mmtest::TempDir tmp;
        {
            history::Store store(tmp.path(), {});
            ASSERT_TRUE(store.append(additionUnit(1)));
        }
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            auto* store = new history::Store(tmp.path(), {});
            for (int i = 2; i <= 6; ++i)
                if (!store->append(additionUnit(i))) _exit(1);
            _exit(0);  // as a kill: no checkpoint, no close
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_GT(fs::file_size(tmp.path() / "mathmeadow_history.sqlite-wal"), 0u);
        if (!withIndex) fs::remove(tmp.path() / "mathmeadow_history.sqlite-shm");
        const auto before = namesIn(tmp.path(), "");
        auto units = history::read(tmp.path());
        ASSERT_EQ(units.size(), 6u);
        EXPECT_EQ(units.back().level, 6);
        EXPECT_EQ(namesIn(tmp.path(), ""), before);
    }
}

// Progress records of a played game, as bytes, to compare after the history went wrong.
struct PlayedProgress {
    mmtest::TempDir tmp;
    std::string progressBytes;
    // The record is saved through a real RecordStore and then kept as raw bytes. Comparing bytes
    // also catches a rewrite that holds the same values in another form.
    PlayedProgress() {
        engine::RecordStore store(tmp.path());
        engine::Record* r = store.open("zorblm_levels_addition");
        r->set("locked", engine::makeList(std::vector<bool>{false, false, true}));
        r->set("starsOnLevel", engine::makeList(std::vector<int>{3, 0, 0}));
        r->set("levelScores", engine::makeList(std::vector<int>{10, 0, 0}));
        r->set("currentPage", 1);
        store.save("zorblm_levels_addition");
        progressBytes = mmtest::readFile(store.fileOf("zorblm_levels_addition"));
    }
    fs::path historyFile() const { return tmp.path() / history::FILE_NAME; }
    std::string progressNow() const { return mmtest::readFile(tmp.path() / "zorblm_levels_addition.json"); }
};

// An SQLite file of another program, with a table of its own.
std::string foreignDatabase(const fs::path& dir) {
    const fs::path file = dir / "other.sqlite";
    {
        engine::sql::Db db;
        EXPECT_TRUE(db.open(file, false));
        EXPECT_TRUE(db.exec("CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES('mine')"));
    }
    // The inner scope has closed the database, so its whole content is in the file when the bytes
    // are taken.
    std::string bytes = mmtest::readFile(file);
    // Only the bytes are wanted. The caller writes them under the name of the history, and no
    // second database stays behind in the directory.
    fs::remove(file);
    return bytes;
}

TEST(HistoryStore, AFileThatIsNoHistoryIsKeptAsideAndANewOneBegins) {
    struct Case {
        const char* what;
        std::string bytes;
        bool keptAside;
    } cases[] = {
        {"not a database", "\x01\x02 garbage, not a database at all, long enough to be read as one", true},
        {"another program's database", {}, true},
        {"empty", "", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlayedProgress played;
        std::string bytes = c.bytes;
        // These bytes need a directory to be made in, so they are filled in here and not in the
        // table. The case is found by its label: if the label changes in one place only, the bytes
        // stay empty and the case fails for want of a file kept aside.
        if (std::string(c.what) == "another program's database") bytes = foreignDatabase(played.tmp.path());
        mmtest::writeFile(played.historyFile(), bytes);
        Lines lines;
        {
            history::Store store(played.tmp.path(), lines.fn());
            ASSERT_TRUE(store.append(additionUnit(5)));
        }
        EXPECT_EQ(played.progressNow(), played.progressBytes);
        auto units = history::read(played.tmp.path());
        ASSERT_EQ(units.size(), 1u);
        EXPECT_EQ(units[0].level, 5);
        auto aside = namesIn(played.tmp.path(), "mathmeadow_history.sqlite.corrupt-");
        if (c.keptAside) {
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(mmtest::readFile(played.tmp.path() / aside[0]), bytes) << "kept as it was";
            ASSERT_EQ(lines.lines.size(), 1u);
            EXPECT_NE(lines.lines[0].find(aside[0]), std::string::npos) << lines.lines[0];
        } else {
            // SQLite takes a file of zero bytes for a new, empty database. There is nothing in it
            // to keep, so the history begins in that same file without a log line.
            EXPECT_TRUE(aside.empty());
            EXPECT_TRUE(lines.lines.empty());
        }
    }
}

// The facts of a list of units, replayed through the model oldest first.
std::map<mm::facts::Key, mm::facts::Fact> replayed(const std::vector<history::Unit>& units) {
    std::map<mm::facts::Key, mm::facts::Fact> out;
    for (const history::Unit& u : units)
        for (const history::Exercise& e : u.exercises) {
            mm::facts::Key k{u.mode, e.shown, e.hidden};
            auto it = out.try_emplace(k, mm::facts::Fact{k}).first;
            it->second = mm::facts::applyTry(it->second, {mm::facts::dayNumber(u.date), e.wrong.empty(),
                                                          u.ms / double(u.exercises.size()), u.level});
        }
    return out;
}

TEST(HistoryStore, AHistoryOfSchemaOneIsBroughtUpWithEveryUnitAndItsFacts) {
    mmtest::TempDir tmp;
    {
        // The schema as the first version wrote it, with three units over two days.
        engine::sql::Db db;
        ASSERT_TRUE(db.open(history::fileIn(tmp.path()), false));
        const std::string noon = std::to_string(NOON), next = std::to_string(NOON + 86400);
        const std::string sql =
            "CREATE TABLE units(id INTEGER PRIMARY KEY, mode TEXT NOT NULL, level INTEGER NOT NULL,"
            " date INTEGER NOT NULL, ms INTEGER NOT NULL, finished INTEGER NOT NULL, stars INTEGER NOT NULL) STRICT;"
            "CREATE INDEX units_by_mode ON units(mode, date);"
            "CREATE TABLE exercises(unit INTEGER NOT NULL, pos INTEGER NOT NULL, shown TEXT NOT NULL,"
            " hidden INTEGER NOT NULL, wrong_count INTEGER NOT NULL, PRIMARY KEY(unit, pos)) WITHOUT ROWID, STRICT;"
            "CREATE TABLE wrong_answers(unit INTEGER NOT NULL, exercise INTEGER NOT NULL, pos INTEGER NOT NULL,"
            " value INTEGER NOT NULL, PRIMARY KEY(unit, exercise, pos)) WITHOUT ROWID, STRICT;"
            "CREATE TABLE stays(id INTEGER PRIMARY KEY, mode TEXT NOT NULL, date INTEGER NOT NULL,"
            " ms INTEGER NOT NULL) STRICT;"
            "CREATE TABLE imports(id INTEGER PRIMARY KEY, date INTEGER NOT NULL, file TEXT NOT NULL,"
            " units INTEGER NOT NULL, dropped INTEGER NOT NULL) STRICT;"
            "PRAGMA application_id = 1296910385; PRAGMA user_version = 1;"
            "INSERT INTO units VALUES(1, 'addition', 3, " + noon + ", 4000, 0, 0), (2, 'addition', 3, " + noon +
            " + 60, 9000, 0, 0), (3, 'counting', 2, " + next + ", 1000, 1, 2), (4, 'addition', 4, " + next +
            ", 3000, 0, 0);"
            "INSERT INTO exercises VALUES(1, 0, '7,8,15', 2, 1), (1, 1, '3,4,7', 2, 0), (2, 0, '7,8,15', 2, 0),"
            " (2, 1, '1,1,2', 2, 0), (3, 0, '5', 0, 0), (4, 0, '7,8,15', 2, 0), (4, 1, '3,4,7', 2, 0);"
            "INSERT INTO wrong_answers VALUES(1, 0, 0, 14);"
            "INSERT INTO stays VALUES(1, 'addition', " + noon + ", 70000);";
        ASSERT_TRUE(db.exec(sql.c_str())) << db.error();
    }
    const std::vector<history::Unit> before = history::read(tmp.path());
    EXPECT_TRUE(before.empty()) << "a history of an older schema is read once the game brought it up";
    {
        mmtest::ScopedEnv tz("TZ", "UTC");
        tzset();
        Lines lines;
        {
            history::Store store(tmp.path(), lines.fn());
            ASSERT_TRUE(store.isOpen());
            EXPECT_TRUE(lines.lines.empty()) << lines.lines.front();
            // 7 + 8: missed, then right (slow, 4.5 s) the same day, right the next: learning.
            // 3 + 4: right on two days: new. 1 + 1: slow: learning. Count 5: right once.
            const auto addition = store.facts("addition");
            ASSERT_EQ(addition.size(), 3u);
            std::map<std::string, mm::facts::State> states;
            for (auto& f : addition) states[std::to_string(f.key.shown[0]) + "+" + std::to_string(f.key.shown[1])] = f.state;
            EXPECT_EQ(states, (std::map<std::string, mm::facts::State>{{"1+1", mm::facts::State::Learning},
                                                                       {"3+4", mm::facts::State::New},
                                                                       {"7+8", mm::facts::State::Learning}}));
            history::Unit later = additionUnit(5);
            later.date = NOON + 2 * 86400;
            later.ms = 2000;
            ASSERT_TRUE(store.append(later));
        }
        const std::vector<history::Unit> units = history::read(tmp.path());
        ASSERT_EQ(units.size(), 5u) << "every unit kept, and the new one after them";
        EXPECT_EQ(units[0].exercises, (std::vector<history::Exercise>{{{7, 8, 15}, 2, {14}}, {{3, 4, 7}, 2, {}}}));
        EXPECT_EQ(units[2].mode, "counting");
        EXPECT_TRUE(units[2].finished);
        EXPECT_EQ(units[2].stars, 2);
        // What the file holds is what replaying every unit gives, through the migration and the append.
        history::Reading r = history::openForReading(tmp.path());
        ASSERT_EQ(r.state, history::Reading::State::Ok) << r.cause;
        EXPECT_EQ(r.db.queryInt("PRAGMA user_version"), history::SCHEMA_VERSION);
        EXPECT_EQ(r.db.queryInt("SELECT count(*) FROM stays"), 1);
        std::map<mm::facts::Key, mm::facts::Fact> stored;
        for (const char* mode : {"addition", "counting"})
            for (auto& f : history::loadFacts(r.db, mode)) stored[f.key] = f;
        EXPECT_EQ(stored, replayed(units));
        EXPECT_EQ(stored.at({"addition", {3, 4, 7}, 2}).state, mm::facts::State::Known) << "a third right day";
        EXPECT_EQ(r.db.queryInt("SELECT unit FROM facts_through"), 4) << "the last unit is read, not yet written";
        r = history::Reading();
        // The next start writes it in, and the table then holds what the reading gave.
        { history::Store again(tmp.path(), {}); }
        history::Reading after = history::openForReading(tmp.path());
        EXPECT_EQ(after.db.queryInt("SELECT unit FROM facts_through"), 5);
        EXPECT_EQ(after.db.queryInt("SELECT count(*) FROM facts"), 4);
        std::map<mm::facts::Key, mm::facts::Fact> written;
        for (const char* mode : {"addition", "counting"})
            for (auto& f : history::loadFacts(after.db, mode)) written[f.key] = f;
        EXPECT_EQ(written, stored);
    }
    tzset();
}

TEST(HistoryStore, AFileOfANewerGameIsLeftAlone) {
    PlayedProgress played;
    {
        engine::sql::Db db;
        ASSERT_TRUE(db.open(played.historyFile(), false));
        // The schema is the real one and only the version number is raised, so the refusal can
        // come from nothing else.
        ASSERT_TRUE(history::migrate(db));
        ASSERT_TRUE(db.exec("PRAGMA user_version = 99"));
    }
    const std::string before = mmtest::readFile(played.historyFile());
    Lines lines;
    {
        history::Store store(played.tmp.path(), lines.fn());
        EXPECT_FALSE(store.isOpen());
        EXPECT_FALSE(store.append(additionUnit(1)));
        EXPECT_FALSE(store.append(additionUnit(2)));
    }
    // Opening and two appends have failed by now, yet there is one line in all: a history that is
    // shut must not log again for each unit.
    ASSERT_EQ(lines.lines.size(), 1u);
    EXPECT_NE(lines.lines[0].find("newer"), std::string::npos) << lines.lines[0];
    EXPECT_EQ(mmtest::readFile(played.historyFile()), before);
    EXPECT_TRUE(namesIn(played.tmp.path(), "mathmeadow_history.sqlite.corrupt-").empty());
}

TEST(HistoryStore, AReadOnlyDataDirectoryCostsOnlyTheHistory) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    PlayedProgress played;
    // The directory can still be listed and its files read, but no file can be created in it,
    // which is what a new history needs.
    fs::permissions(played.tmp.path(), fs::perms::owner_read | fs::perms::owner_exec);
    Lines lines;
    {
        history::Store store(played.tmp.path(), lines.fn());
        EXPECT_FALSE(store.append(additionUnit(1)));
        EXPECT_FALSE(store.append(additionUnit(2)));
    }
    // Removing files needs write permission on their directory, so this has to run before the
    // temporary directory is cleaned up. An ASSERT above it could leave the test early and skip
    // it; the checks in between are EXPECTs.
    fs::permissions(played.tmp.path(), fs::perms::owner_all);
    EXPECT_EQ(lines.lines.size(), 1u);
    EXPECT_EQ(played.progressNow(), played.progressBytes);
}

// A disk that fills during play: the appends fail with one log line in all, and the progress
// record still saves. Run in a child, whose file size limit stands in for the full disk.
TEST(HistoryStore, AFullDiskCostsOnlyTheHistoryWithOneLine) {
    PlayedProgress played;
    const fs::path dir = played.tmp.path();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int lines = 0;
        history::Store store(dir, [&lines](const std::string&) { ++lines; });
        // The store is opened before the limit is set, so the failures to come hit appends to a
        // working history and not its creation.
        if (!store.isOpen()) _exit(10);
        ::signal(SIGXFSZ, SIG_IGN);
        // The limit holds for each file by itself: the history runs into 64 KiB, while the small
        // progress record stays far below it. With SIGXFSZ ignored, a write past the limit returns
        // an error; otherwise the signal would end the child.
        rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        int failures = 0;
        // Goes on past the first failure to 20 of them, to show that they share one log line. The
        // bound of 3000 ends the loop if the limit is never reached, which gives code 11.
        for (int i = 0; i < 3000 && failures < 20; ++i)
            failures += !store.append(additionUnit(1, {1, 2, 3, 4}));
        if (failures < 20) _exit(11);
        engine::RecordStore records(dir);
        records.open("zorblm_levels_addition")->set("currentPage", 2);
        if (!records.save("zorblm_levels_addition")) _exit(12);
        // _exit skips destructors and the test framework's own exit work, which belong to the
        // parent. The exit code is all the child reports.
        _exit(lines == 1 ? 0 : 13);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "10 not opened, 11 never full, 12 progress not saved, 13 not one line";
    EXPECT_FALSE(history::read(dir).empty()) << "what was written before stays";
}

TEST(HistoryForget, RemovesTheHistoryAndWhatIsKeptAsideButNoProgress) {
    PlayedProgress played;
    {
        history::Store store(played.tmp.path(), {});
        ASSERT_TRUE(store.append(additionUnit(1)));
    }
    mmtest::writeFile(played.tmp.path() / "mathmeadow_history.sqlite.corrupt-20261224-120000", "old");
    mmtest::writeFile(played.tmp.path() / "mathmeadow_history.json.imported-20261224-120000", "{}");
    std::string error;
    auto removed = history::forget(played.tmp.path(), error);
    EXPECT_TRUE(error.empty()) << error;
    // The database and the two files planted above make three; a side file of SQLite, such as a
    // -wal file, would add to them.
    EXPECT_GE(removed.size(), 3u);
    EXPECT_TRUE(namesIn(played.tmp.path(), "mathmeadow_history").empty());
    EXPECT_EQ(played.progressNow(), played.progressBytes);
    EXPECT_TRUE(history::read(played.tmp.path()).empty());
}

TEST(HistoryDate, TextAndBack) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> seconds;
    } cases[] = {
        {"2026-12-24T12:00:00Z", NOON},         {"1970-01-01T00:00:00Z", 0},
        {"2028-02-29T23:59:59Z", 1835481599},   {"2027-02-29T00:00:00Z", std::nullopt},
        {"2026-12-24T12:00:00", std::nullopt},  {"2026-12-24T12:00:00Z ", std::nullopt},
        {"2026-12-24 12:00:00Z", std::nullopt}, {"", std::nullopt},
    };
    for (auto& c : cases) {
        // Invalid dates must give an empty optional: 2027 has no 29 February while 2028 has, and a
        // missing Z, a trailing space or a space in place of the T is refused too.
        EXPECT_EQ(history::parseDate(c.text), c.seconds) << c.text;
        // Asks whether there is a value, not whether it is nonzero, so the date of second 0 is
        // formatted back as well.
        if (c.seconds) {
            EXPECT_EQ(history::formatDate(*c.seconds), c.text);
        }
    }
}

// The function the tap modes call, on a running game's store and a fixed clock.
TEST(HistoryTapUnit, RecordsTheCountTheWrongTapsTheTimeAndTheDate) {
    // The clock is set outside any app object and stays set until the call at the end of the test.
    // Otherwise tests that run later in the same process would keep getting NOON.
    history::setClock([] { return NOON; });
    {
        mmtest::TestApp app;
        history::recordTapUnit("counting", 4, 7, {5, 6}, 4200.4);
        history::recordTapUnit("comparison", 20, 12, {}, 900, true, 2);
        auto units = history::read(app.rt().store());
        ASSERT_EQ(units.size(), 2u);
        EXPECT_EQ(units[0].mode, "counting");
        EXPECT_EQ(units[0].level, 4);
        ASSERT_EQ(units[0].exercises.size(), 1u);
        // The count 7 becomes an exercise of a single number whose index 0 is the hidden one, with
        // the wrong taps as its wrong answers.
        EXPECT_EQ(units[0].exercises[0], (history::Exercise{{7}, 0, {5, 6}}));
        EXPECT_EQ(units[0].ms, 4200);
        EXPECT_EQ(units[0].date, NOON);
        EXPECT_FALSE(units[0].finished);
        EXPECT_EQ(units[1].mode, "comparison");
        EXPECT_TRUE(units[1].finished);
        EXPECT_EQ(units[1].stars, 2);
        // One long fidget keeps its first wrong answers only.
        std::vector<int> many(150);
        // Each value equals its index, so the ends of the stored list tell which part was kept: it
        // must begin at 0 and end one below the maximum. Had the last ones been kept, it would end
        // at 149.
        for (int i = 0; i < 150; ++i) many[size_t(i)] = i;
        history::recordTapUnit("counting", 4, 7, many, 100);
        auto fidget = history::read(app.rt().store()).back().exercises[0].wrong;
        ASSERT_EQ(fidget.size(), history::MAX_WRONG_PER_EXERCISE);
        EXPECT_EQ(fidget.front(), 0);
        EXPECT_EQ(fidget.back(), int(history::MAX_WRONG_PER_EXERCISE) - 1);
        // Next to the progress records, in the game's data directory.
        EXPECT_TRUE(fs::exists(app.dataDir() / "mathmeadow_history.sqlite"));
    }
    history::setClock({});
}

}  // namespace
