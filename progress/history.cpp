#include "progress/history.h"

#include <pthread.h>
#include <sched.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>

#include "app/globals.h"
#include "app/scene_names.h"
#include "engine/platform/runtime.h"
#include "engine/store/record_format.h"
#include "engine/store/record_store.h"
#include "progress/level_manager.h"

namespace fs = std::filesystem;

namespace mm::history {

namespace {

// A local static is built at its first use, so the clock can be set or read during the start-up of
// other statics. An empty function stands for the system clock.
Clock& clockFn() {
    static Clock clock;
    return clock;
}

nlohmann::json intList(const std::vector<int>& values) {
    nlohmann::json out = nlohmann::json::array();
    for (int v : values) out.push_back(v);
    return out;
}

// A whole number that fits an int; nullopt for anything else.
std::optional<int> intOf(const nlohmann::json& j) {
    if (j.is_number_integer()) {
        auto v = j.get<std::int64_t>();
        if (v >= INT_MIN && v <= INT_MAX) return int(v);
    }
    return std::nullopt;
}

// One element that is no int refuses the whole array. An empty array gives an empty vector, which
// callers can tell from nullopt.
std::optional<std::vector<int>> intsOf(const nlohmann::json& j) {
    if (!j.is_array()) return std::nullopt;
    std::vector<int> out;
    for (auto& e : j) {
        auto v = intOf(e);
        if (!v) return std::nullopt;
        out.push_back(*v);
    }
    return out;
}

// The text form of the shown column: {7, 8, 15} becomes "7,8,15", and an empty list becomes empty
// text. splitInts is the reverse.
std::string joined(const std::vector<int>& v) {
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + std::to_string(v[i]);
    return s;
}

// A part that stoi refuses, or that does not fit an int, empties the whole result. Dropping just
// that part would shift the later numbers, and hidden is an index into them.
std::vector<int> splitInts(const std::string& s) {
    std::vector<int> out;
    std::istringstream in(s);
    for (std::string part; std::getline(in, part, ',');) {
        try {
            out.push_back(std::stoi(part));
        } catch (...) {
            return {};
        }
    }
    return out;
}

// Why a file could not be kept aside, from renameAside's error.
std::string asideFailure(int error) {
    return error ? std::generic_category().message(error) : "too many kept already";
}

void renameCompanions(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    for (const char* suffix : {"-wal", "-journal"}) {
        fs::path a = from, b = to;
        a += suffix;
        b += suffix;
        if (fs::exists(fs::symlink_status(a, ec))) fs::rename(a, b, ec);
    }
    fs::path shm = from;
    shm += "-shm";
    fs::remove(shm, ec);
}

// The old record as the records are read: a regular file of the directory within their size
// bound, never through a link, never waiting on a FIFO.
engine::FileRead readOld(const fs::path& file) {
    return engine::readRecordFile(file, false);
}

// Why what lies at `file` is no file of ours to open (a FIFO would hang the open, a link
// would have the history written elsewhere); empty for a regular file or nothing.
std::string notOurs(const fs::path& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return {};
    if (S_ISLNK(st.st_mode)) return "is a symbolic link, never followed";
    if (!S_ISREG(st.st_mode)) return "is not a regular file";
    return {};
}

// The first of the files SQLite keeps beside the history that is no file of ours, and why.
std::string companionNotOurs(const fs::path& file) {
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        fs::path p = file;
        p += suffix;
        if (std::string why = notOurs(p); !why.empty()) return p.filename().string() + " " + why;
    }
    return {};
}

// A copy of the history and its log in a folder of its own under the system's temporary one,
// removed when the last holder lets it go; null when it could not be made.
std::shared_ptr<const fs::path> copyWithLog(const fs::path& file) {
    std::string folder = (fs::temp_directory_path() / "mathmeadow-report-XXXXXX").string();
    if (!::mkdtemp(folder.data())) return nullptr;
    std::shared_ptr<const fs::path> out(new fs::path(folder), [](const fs::path* p) {
        std::error_code ec;
        fs::remove_all(*p, ec);
        delete p;
    });
    std::error_code ec;
    fs::path wal = file, walCopy = *out / FILE_NAME;
    wal += "-wal";
    walCopy += "-wal";
    if (!fs::copy_file(file, *out / FILE_NAME, ec) || !fs::copy_file(wal, walCopy, ec)) return nullptr;
    return out;
}

// A failure that says the file itself is damaged, not that the disk, the directory or
// another program stood in the way.
bool damaged(int code) {
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

// units.id is the rowid, so lastInsertId gives the value that exercises.unit and
// wrong_answers.unit refer to. No foreign key is declared: the link holds because insertUnit
// writes the three tables with the same id. The WITHOUT ROWID tables are stored in primary key
// order, which suits reading one unit's rows by pos.
const char* const SCHEMA_V1 =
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
    " units INTEGER NOT NULL, dropped INTEGER NOT NULL) STRICT;";

// What each fact stands at (progress/facts.h) after the units up to facts_through's one
// value; the units after it are taken in when the facts are read, and written in at the next
// start. A unit's append so costs nothing more, and a killed game loses no fact.
const char* const SCHEMA_V2 =
    "CREATE TABLE facts(mode TEXT NOT NULL, shown TEXT NOT NULL, hidden INTEGER NOT NULL,"
    " state INTEGER NOT NULL, right_days INTEGER NOT NULL, last_right_day INTEGER NOT NULL,"
    " last_miss_day INTEGER NOT NULL, due_day INTEGER NOT NULL, level INTEGER NOT NULL,"
    " met INTEGER NOT NULL, missed INTEGER NOT NULL, PRIMARY KEY(mode, shown, hidden)) WITHOUT ROWID, STRICT;"
    "CREATE TABLE facts_through(unit INTEGER NOT NULL) STRICT;"
    "INSERT INTO facts_through VALUES(0);";

// Step n brings a file of user_version n to n + 1. A later version adds its step here.
const char* const MIGRATIONS[] = {SCHEMA_V1, SCHEMA_V2};
// Raising SCHEMA_VERSION without adding a step stops the build; migrate would otherwise index past
// the end of the array.
static_assert(std::size(MIGRATIONS) == size_t(SCHEMA_VERSION));

constexpr const char* FACT_PUT =
    "INSERT OR REPLACE INTO facts(mode, shown, hidden, state, right_days, last_right_day, last_miss_day,"
    " due_day, level, met, missed) VALUES(?,?,?,?,?,?,?,?,?,?,?)";

// The fact's columns from `at` on (state first), as loadFacts reads them.
facts::Fact factOf(const engine::sql::Statement& row, int at, facts::Key key) {
    facts::Fact f;
    f.key = std::move(key);
    const std::int64_t state = row.int64(at);
    f.state = state == 1 ? facts::State::Learning : state == 2 ? facts::State::Known : facts::State::New;
    f.rightDays = int(std::clamp<std::int64_t>(row.int64(at + 1), 0, facts::RIGHT_DAYS));
    f.lastRightDay = row.int64(at + 2);
    f.lastMissDay = row.int64(at + 3);
    f.dueDay = row.int64(at + 4);
    f.level = int(row.int64(at + 5));
    f.met = int(row.int64(at + 6));
    f.missed = int(row.int64(at + 7));
    return f;
}

bool putFact(engine::sql::Statement& put, const std::string& shown, const facts::Fact& f) {
    return put.bind(1, std::string_view(f.key.mode))
        .bind(2, std::string_view(shown))
        .bind(3, f.key.hidden)
        .bind(4, int(f.state))
        .bind(5, f.rightDays)
        .bind(6, f.lastRightDay)
        .bind(7, f.lastMissDay)
        .bind(8, f.dueDay)
        .bind(9, f.level)
        .bind(10, f.met)
        .bind(11, f.missed)
        .run();
}

// One exercise of a unit as a try of its fact: the unit's time shared by its exercises.
facts::Try tryOf(const Unit& u, const Exercise& e) {
    return {facts::dayNumber(u.date), e.wrong.empty(), u.ms / double(std::max<size_t>(1, u.exercises.size())),
            u.level};
}

// The statements that write one unit, prepared once per connection.
struct UnitWriter {
    // Store does not use this struct but holds three statements of its own with the same SQL, so a
    // changed column must be changed in both places and in the bind calls of insertUnit.
    engine::sql::Statement unit, exercise, wrong;
    explicit UnitWriter(engine::sql::Db& db)
        : unit(db.prepare("INSERT INTO units(mode, level, date, ms, finished, stars) VALUES(?,?,?,?,?,?)")),
          exercise(
              db.prepare("INSERT INTO exercises(unit, pos, shown, hidden, wrong_count) VALUES(?,?,?,?,?)")),
          wrong(db.prepare("INSERT INTO wrong_answers(unit, exercise, pos, value) VALUES(?,?,?,?)")) {}
    bool ok() const { return unit.ok() && exercise.ok() && wrong.ok(); }
};

// Opens no transaction itself. When it returns false, some rows may already be written, so the
// caller must hold a transaction and roll it back.
bool insertUnit(engine::sql::Db& db, engine::sql::Statement& unit, engine::sql::Statement& exercise,
                engine::sql::Statement& wrong, const Unit& u) {
    // The upper bound keeps the value well inside an int64 before the cast, and adding 0.5 rounds
    // to the nearest millisecond: 1234.6 is stored as 1235.
    const double ms = std::clamp(u.ms, 0.0, 1e15);
    // The stars of a unit that did not finish its level are stored as 0, whatever the caller left
    // in the field.
    if (!unit.bind(1, std::string_view(u.mode))
             .bind(2, u.level)
             .bind(3, u.date)
             .bind(4, std::int64_t(ms + 0.5))
             .bind(5, u.finished ? 1 : 0)
             .bind(6, u.finished ? u.stars : 0)
             .run())
        return false;
    // Read straight after the insert into units, since the rows below are tied to the unit by this
    // id.
    const std::int64_t id = db.lastInsertId();
    for (size_t i = 0; i < u.exercises.size(); ++i) {
        const Exercise& e = u.exercises[i];
        if (!exercise.bind(1, id)
                 .bind(2, int(i))
                 .bind(3, std::string_view(joined(e.shown)))
                 .bind(4, e.hidden)
                 .bind(5, int(e.wrong.size()))
                 .run())
            return false;
        // pos is the place in the order of trying. For unit 12, whose second exercise had the
        // wrong answers 14 and 16, the rows are (12, 1, 0, 14) and (12, 1, 1, 16).
        for (size_t k = 0; k < e.wrong.size(); ++k)
            if (!wrong.bind(1, id).bind(2, int(i)).bind(3, int(k)).bind(4, e.wrong[k]).run()) return false;
    }
    return true;
}

// The columns of each table, as the schema makes them.
const std::pair<const char*, const char*> TABLES[] = {
    {"units", "id,mode,level,date,ms,finished,stars"}, {"exercises", "unit,pos,shown,hidden,wrong_count"},
    {"wrong_answers", "unit,exercise,pos,value"},      {"stays", "id,mode,date,ms"},
    {"imports", "id,date,file,units,dropped"},
    {"facts", "mode,shown,hidden,state,right_days,last_right_day,last_miss_day,due_day,level,met,missed"},
    {"facts_through", "unit"},
};

// Unusable: ours, but with tables the game cannot use (one missing or of other columns,
// or tables in a file of schema 0).
enum class FileKind { Ours, Empty, Foreign, Newer, Unusable, Unreadable };

// What the open file is; `cause` for the last four.
FileKind kindOf(engine::sql::Db& db, std::string& cause) {
    auto app = db.queryInt("PRAGMA application_id");
    auto version = db.queryInt("PRAGMA user_version");
    auto tables = db.queryInt("SELECT count(*) FROM sqlite_master");
    if (!app || !version || !tables) {
        cause = db.error();
        return FileKind::Unreadable;
    }
    if ((*app == 0 || *app == APPLICATION_ID) && *version == 0 && *tables == 0) return FileKind::Empty;
    if (*app != APPLICATION_ID) {
        cause = "not a history of this game";
        return FileKind::Foreign;
    }
    if (*version > SCHEMA_VERSION) {
        cause = "written by a newer version of the game (schema " + std::to_string(*version) + ")";
        return FileKind::Newer;
    }
    cause = "its tables are not those of the game's history";
    if (*version <= 0) return FileKind::Unusable;
    if (*version < SCHEMA_VERSION) return FileKind::Ours;  // brought up to date by migrate
    auto columns = db.prepare(
        "SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_table_info(?) ORDER BY cid)");
    for (auto& [table, want] : TABLES) {
        columns.bind(1, std::string_view(table));
        const bool row = columns.step();
        const std::string have = row ? columns.text(0) : std::string();
        const bool failed = columns.failed() || !columns.ok();
        columns.reset();
        if (failed) {
            cause = db.error();
            return FileKind::Unreadable;
        }
        if (have != want) return FileKind::Unusable;
    }
    cause.clear();
    return FileKind::Ours;
}

}  // namespace

void setClock(Clock clock) {
    clockFn() = std::move(clock);
}

std::int64_t now() {
    if (clockFn()) return clockFn()();
    return std::int64_t(std::time(nullptr));
}

std::int64_t today() {
    return facts::dayNumber(now());
}

std::string formatDate(std::int64_t seconds) {
    std::time_t t = std::time_t(seconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buf;
}

// Accepts exactly the form formatDate writes, because the parsed time is formatted again and
// compared. "2026-1-05T08:00:00Z" is refused for its missing zero.
std::optional<std::int64_t> parseDate(const std::string& text) {
    std::tm utc{};
    int n = 0;
    // %n is not counted in the result, so six conversions alone do not prove that the Z was there.
    // n stays 0 when the Z is missing and falls short of the size when text follows it; both fail
    // the comparison.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ%n", &utc.tm_year, &utc.tm_mon, &utc.tm_mday,
                    &utc.tm_hour, &utc.tm_min, &utc.tm_sec, &n) != 6 ||
        size_t(n) != text.size())
        return std::nullopt;
    // std::tm counts years from 1900 and months from 0, so December 2026 becomes 126 and 11.
    utc.tm_year -= 1900;
    utc.tm_mon -= 1;
    // timegm reads the fields as UTC, where mktime would apply the local time zone.
    std::int64_t seconds = std::int64_t(timegm(&utc));
    // timegm carries a 31 February over into March: only a date that reads back the same is one.
    if (formatDate(seconds) != text) return std::nullopt;
    return seconds;
}

// shown, hidden and wrong are parallel arrays, with index i of each describing exercise i. One
// exercise {7, 8, 15} with hidden 2 and the wrong answer 14 gives [[7,8,15]], [2] and [[14]].
nlohmann::json toJson(const Unit& u) {
    nlohmann::json shown = nlohmann::json::array(), hidden = nlohmann::json::array(),
                   wrong = nlohmann::json::array();
    for (auto& e : u.exercises) {
        shown.push_back(intList(e.shown));
        hidden.push_back(e.hidden);
        wrong.push_back(intList(e.wrong));
    }
    nlohmann::json j = {
        {"version", FORMAT_VERSION},      {"mode", u.mode}, {"level", u.level}, {"date", formatDate(u.date)},
        {"ms", std::int64_t(u.ms + 0.5)}, {"shown", shown}, {"hidden", hidden}, {"wrong", wrong}};
    // Both keys are left out of an unfinished unit, and fromJson reads their absence as false and
    // 0.
    if (u.finished) {
        j["finished"] = true;
        j["stars"] = u.stars;
    }
    return j;
}

std::optional<Unit> fromJson(const nlohmann::json& j) {
    // A missing key comes back as null, which intOf turns into nullopt; that differs from
    // FORMAT_VERSION, so an entry without a version is refused as well.
    if (!j.is_object() || intOf(j.value("version", nlohmann::json())) != FORMAT_VERSION) return std::nullopt;
    Unit u;
    auto mode = j.find("mode");
    auto level = intOf(j.value("level", nlohmann::json()));
    auto date = j.find("date");
    auto ms = j.find("ms");
    if (mode == j.end() || !mode->is_string() || !level || date == j.end() || !date->is_string() ||
        ms == j.end() || !ms->is_number() || ms->get<double>() < 0)
        return std::nullopt;
    auto when = parseDate(date->get<std::string>());
    if (!when) return std::nullopt;
    u.mode = mode->get<std::string>();
    u.level = *level;
    u.date = *when;
    u.ms = ms->get<double>();
    const nlohmann::json none;
    auto shown = j.value("shown", none);
    auto hidden = intsOf(j.value("hidden", none));
    auto wrong = j.value("wrong", none);
    // The loop below indexes all three arrays with one counter, so their lengths have to agree
    // first.
    if (!shown.is_array() || !hidden || !wrong.is_array() || hidden->size() != shown.size() ||
        wrong.size() != shown.size())
        return std::nullopt;
    for (size_t i = 0; i < shown.size(); ++i) {
        auto numbers = intsOf(shown[i]);
        auto tried = intsOf(wrong[i]);
        int at = (*hidden)[i];
        // hidden has to point into its own exercise. An exercise with no numbers is refused here
        // too, since even index 0 is out of range.
        if (!numbers || !tried || at < 0 || size_t(at) >= numbers->size()) return std::nullopt;
        u.exercises.push_back({*numbers, at, *tried});
    }
    auto finished = j.find("finished");
    // An entry may lack finished, but one that has it must bring a whole number of stars, even
    // when finished is false.
    if (finished != j.end()) {
        auto stars = intOf(j.value("stars", nlohmann::json()));
        if (!finished->is_boolean() || !stars) return std::nullopt;
        u.finished = finished->get<bool>();
        u.stars = *stars;
    }
    return u;
}

bool couldBeTrue(const Unit& u, std::int64_t now) {
    const ModeInfo* mode = modeByMode(u.mode);
    const auto settings = levelManagerSettings(u.mode);
    if (!mode || !settings || u.level < 1 || u.level > settings->totalLevels || u.date <= 0 ||
        u.date > now + MAX_CLOCK_AHEAD || !(u.ms >= 0 && u.ms <= double(MAX_UNIT_MS)) ||
        (u.finished ? u.stars < 1 || u.stars > 3 : u.stars != 0) ||
        u.exercises.size() != size_t(mode->exercisesPerUnit))
        return false;
    for (const Exercise& e : u.exercises) {
        if (e.shown.empty() || e.hidden < 0 || size_t(e.hidden) >= e.shown.size() ||
            e.wrong.size() > MAX_WRONG_PER_EXERCISE)
            return false;
        for (int v : e.wrong)
            if (v < -MAX_WRONG_NUMBER || v > MAX_WRONG_NUMBER) return false;
    }
    return true;
}

fs::path fileIn(const fs::path& dir) {
    return dir / FILE_NAME;
}

bool migrate(engine::sql::Db& db) {
    auto version = db.queryInt("PRAGMA user_version");
    if (!version) return false;
    if (*version >= SCHEMA_VERSION) return true;
    if (!db.exec("BEGIN IMMEDIATE")) return false;
    // Read again under the write lock: another game may have just done it.
    version = db.queryInt("PRAGMA user_version");
    bool ok = version.has_value();
    for (auto v = version.value_or(SCHEMA_VERSION); ok && v < SCHEMA_VERSION; ++v) {
        ok = db.exec(MIGRATIONS[v]);
        // The facts of a history of schema 1, from its units.
        if (ok && v == 1) ok = writeFacts(db);
    }
    // Pragmas take no bound values; these are the game's own constants.
    const std::string stamp = "PRAGMA application_id = " + std::to_string(APPLICATION_ID) +
                              "; PRAGMA user_version = " + std::to_string(SCHEMA_VERSION);
    ok = ok && db.exec(stamp.c_str());
    if (ok && db.exec("COMMIT")) return true;
    db.exec("ROLLBACK");
    return false;
}

namespace {

using FactMap = std::map<facts::Key, facts::Fact>;

std::int64_t factsThrough(engine::sql::Db& db) {
    return db.queryInt("SELECT coalesce(max(unit), 0) FROM facts_through").value_or(0);
}

// The facts as the table holds them (of one mode, or of all for an empty one); a row the
// game could not have written (no numbers, the number asked outside them) is no fact.
bool readFactRows(engine::sql::Db& db, const std::string& mode, FactMap& out) {
    auto rows = db.prepare(
        "SELECT mode, shown, hidden, state, right_days, last_right_day, last_miss_day, due_day, level, met, missed"
        " FROM facts WHERE ?1 = '' OR mode = ?1");
    if (!rows.ok()) return false;
    rows.bind(1, std::string_view(mode));
    while (rows.step()) {
        facts::Key key{rows.text(0), splitInts(rows.text(1)), int(rows.int64(2))};
        if (key.shown.empty() || key.hidden < 0 || size_t(key.hidden) >= key.shown.size()) continue;
        out[key] = factOf(rows, 3, key);
    }
    return !rows.failed();
}

// Every exercise of the units after `after` (of one mode, or of all), in the order they were
// solved, taken into `out`; the last unit's id, or -1 on failure. A row the game could not
// have written (a mode it does not have, numbers that do not read) teaches nothing.
std::int64_t replayUnits(engine::sql::Db& db, std::int64_t after, const std::string& mode, FactMap& out) {
    auto rows = db.prepare(
        "SELECT u.id, u.mode, u.level, u.date, u.ms, e.shown, e.hidden, e.wrong_count,"
        " (SELECT count(*) FROM exercises x WHERE x.unit = u.id) FROM units u JOIN exercises e ON e.unit = u.id"
        " WHERE u.id > ?1 AND (?2 = '' OR u.mode = ?2) ORDER BY u.id, e.pos");
    if (!rows.ok()) return -1;
    rows.bind(1, after).bind(2, std::string_view(mode));
    std::int64_t last = after;
    while (rows.step()) {
        last = std::max(last, rows.int64(0));
        Unit u;
        u.mode = rows.text(1);
        u.level = int(rows.int64(2));
        u.date = rows.int64(3);
        u.ms = double(rows.int64(4));
        Exercise e{splitInts(rows.text(5)), int(rows.int64(6)), {}};
        const std::int64_t count = rows.int64(8);
        if (!modeByMode(u.mode) || e.shown.empty() || e.hidden < 0 || size_t(e.hidden) >= e.shown.size() ||
            count < 1 || count > 16)
            continue;
        if (rows.int64(7) > 0) e.wrong.push_back(0);
        u.exercises.assign(size_t(count), e);
        facts::Key key{u.mode, e.shown, e.hidden};
        auto it = out.try_emplace(key, facts::Fact{key}).first;
        it->second = facts::applyTry(std::move(it->second), tryOf(u, e));
    }
    return rows.failed() ? -1 : last;
}

}  // namespace

bool writeFacts(engine::sql::Db& db) {
    FactMap all;
    const std::int64_t through = factsThrough(db);
    if (!readFactRows(db, {}, all)) return false;
    const std::int64_t last = replayUnits(db, through, {}, all);
    if (last < 0) return false;
    if (last == through) return true;
    auto put = db.prepare(FACT_PUT);
    auto mark = db.prepare("UPDATE facts_through SET unit = ?");
    if (!put.ok() || !mark.ok()) return false;
    for (auto& [key, f] : all)
        if (!putFact(put, joined(key.shown), f)) return false;
    return mark.bind(1, last).run();
}

std::vector<facts::Fact> loadFacts(engine::sql::Db& db, const std::string& mode) {
    FactMap all;
    if (mode.empty() || !readFactRows(db, mode, all) || replayUnits(db, factsThrough(db), mode, all) < 0) return {};
    std::vector<facts::Fact> out;
    for (auto& [key, f] : all) out.push_back(f);
    return out;
}

ImportResult importOldRecord(engine::sql::Db& db, const std::string& bytes, const std::string& file) {
    ImportResult r;
    std::vector<Unit> units;
    engine::ParsedRecord parsed = engine::parseRecord(bytes);
    if (parsed.ok()) {
        auto it = parsed.fields->find("entries");
        if (it != parsed.fields->end()) {
            if (auto* list = std::get_if<engine::FieldList>(&it->second)) {
                for (auto& item : *list) {
                    std::optional<Unit> u;
                    if (auto* text = std::get_if<std::string>(&item)) {
                        auto j = nlohmann::json::parse(*text, nullptr, false);
                        if (!j.is_discarded()) u = fromJson(j);
                    }
                    if (u)
                        for (auto& e : u->exercises)
                            if (e.wrong.size() > MAX_WRONG_PER_EXERCISE)
                                e.wrong.resize(MAX_WRONG_PER_EXERCISE);
                    if (u && couldBeTrue(*u, now()))
                        units.push_back(std::move(*u));
                    else
                        ++r.dropped;
                }
            } else {
                r.dropped = 1;
            }
        }
    } else {
        r.dropped = 1;
    }
    if (!db.exec("BEGIN IMMEDIATE")) return r;
    UnitWriter w(db);
    auto stay = db.prepare("INSERT INTO stays(mode, date, ms) VALUES(?,?,?)");
    auto note = db.prepare("INSERT INTO imports(date, file, units, dropped) VALUES(?,?,?,?)");
    bool ok = w.ok() && stay.ok() && note.ok();
    for (const Unit& u : units) {
        // The old record kept no time outside the visits: each unit's own time is its stay.
        ok = ok && insertUnit(db, w.unit, w.exercise, w.wrong, u) &&
             stay.bind(1, std::string_view(u.mode)).bind(2, u.date).bind(3, std::int64_t(u.ms + 0.5)).run();
        if (!ok) break;
    }
    ok = ok && note.bind(1, now())
                   .bind(2, std::string_view(file))
                   .bind(3, std::int64_t(units.size()))
                   .bind(4, r.dropped)
                   .run();
    if (ok && db.exec("COMMIT")) {
        r.ok = true;
        r.units = int(units.size());
    } else {
        db.exec("ROLLBACK");
    }
    return r;
}

// ---- Store

Store::Store(const fs::path& dir, LogFn log) : dir_(dir), log_(std::move(log)) {
    if (!log_) log_ = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    if (!openFile()) return;

    // An old record is renamed aside first, then taken in; one renamed but not yet taken
    // in (a kill between the two) is taken in at the next start. One that no record could
    // be (a FIFO, a link, a device, too large) is kept aside as damaged, untouched.
    const fs::path old = dir_ / (std::string(OLD_RECORD_NAME) + ".json");
    const std::string oldName = old.filename().string();
    auto setAsideAsDamaged = [this](const fs::path& p, const std::string& why) {
        int error = 0;
        auto aside = engine::renameAside(p, std::string(OLD_RECORD_NAME) + ".json.corrupt", error);
        log_(p.string() + ": " + why + "; " +
             (aside ? "kept aside as " + aside->filename().string() + ", nothing taken in"
                    : "could not keep it aside (" + asideFailure(error) + ")"));
    };
    std::error_code ec;
    if (fs::exists(fs::symlink_status(old, ec))) {
        engine::FileRead read = readOld(old);
        int error = 0;
        if (read.refused)
            setAsideAsDamaged(old, read.cause);
        else if (read.state != engine::FileRead::Read)
            log_(old.string() + ": could not read it to import it (" + read.cause +
                 "); it stays where it is");
        else if (!engine::renameAside(old, oldName + ".imported", error))
            log_(old.string() + ": could not keep it aside to import it (" + asideFailure(error) + ")");
    }
    for (const fs::path& p : keptAside(dir_)) {
        const std::string name = p.filename().string();
        if (name.rfind(oldName + ".imported-", 0) != 0) continue;
        auto seen = db_.prepare("SELECT count(*) FROM imports WHERE file = ?");
        seen.bind(1, std::string_view(name));
        if (!seen.step() || seen.int64(0) > 0) continue;
        engine::FileRead read = readOld(p);
        if (read.refused) {
            setAsideAsDamaged(p, read.cause);
            continue;
        }
        if (read.state != engine::FileRead::Read) {
            log_(p.string() + ": could not read the old history (" + read.cause + "); it stays where it is");
            continue;
        }
        ImportResult r = importOldRecord(db_, read.bytes, name);
        if (r.ok)
            log_(std::string(FILE_NAME) + ": took in " + std::to_string(r.units) +
                 " units of the old history" +
                 (r.dropped ? " (" + std::to_string(r.dropped) +
                                  " entries left out: unreadable, or what the game cannot give)"
                            : std::string()) +
                 "; the old file is kept as " + name);
        else
            log_(std::string(FILE_NAME) + ": could not take in the old history " + name + " (" + db_.error() +
                 "); it stays where it is");
    }
    // The units of the last run (and of an import) written into the facts, so that reading
    // them takes in one run at most. Without it they are only read more slowly.
    if (!db_.exec("BEGIN IMMEDIATE") || !writeFacts(db_) || !db_.exec("COMMIT")) {
        log_(fileIn(dir_).string() + ": could not bring the facts up to date (" + db_.error() + ")");
        db_.exec("ROLLBACK");
    }
    if (!prepareStatements()) {
        failed("could not prepare its statements");
        db_.close();
        return;
    }
    startCheckpoints();
}

namespace {
// Pages in the log before the checkpointer copies them over (about 4 MB).
constexpr int CHECKPOINT_PAGES = 1000;

// SQLite calls this inside the commit, on the committing thread, so it does no more than wake the
// other thread. pages is the length of the whole log, not of this commit: at 999 nothing happens,
// at 1000 the wake goes out. Any result but SQLITE_OK would come back as an error of the commit.
int onCommit(void* arg, sqlite3*, const char*, int pages) {
    if (pages >= CHECKPOINT_PAGES) {
        auto* wake = static_cast<std::function<void()>*>(arg);
        (*wake)();
    }
    return SQLITE_OK;
}
}  // namespace

void Store::startCheckpoints() {
#ifdef __EMSCRIPTEN__
    // The browser build has no threads and keeps a rollback journal: nothing to copy over.
    return;
#endif
    // SQLite's automatic checkpoint uses the same single hook slot. Setting it after
    // sqlite3_wal_hook would remove the hook, so this line goes first.
    db_.exec("PRAGMA wal_autocheckpoint = 0");
    // A member, not a local, because the hook keeps a pointer to it for as long as it is
    // installed. The flag is set under the mutex so that a wake cannot slip in between the
    // thread's test of the flag and its sleep.
    wakeFn_ = [this] {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            checkpointDue_ = true;
        }
        wake_.notify_one();
    };
    sqlite3_wal_hook(db_.handle(), onCommit, &wakeFn_);
    // The thread takes its own copy of the path and opens its own connection. With the store it
    // shares the mutex, the two flags and the condition variable.
    checkpointer_ = std::thread([this, file = fileIn(dir_)] {
        // Only on a core the game leaves idle: on a one-core tablet the copy never takes the
        // frame's time.
        sched_param idle{};
        // The result is ignored: where the system refuses the policy, the thread runs at its
        // ordinary priority.
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
        engine::sql::Db db;
        for (;;) {
            std::unique_lock<std::mutex> lock(mutex_);
            // Testing the flags also covers a wake sent while the thread was busy copying. Several
            // commits in that time lead to one further checkpoint.
            wake_.wait(lock, [this] { return checkpointDue_ || stopping_; });
            if (stopping_) return;
            checkpointDue_ = false;
            // Released before the copy, or a commit on the game's thread would wait in the hook
            // for the disk.
            lock.unlock();
            // Opened at the first wake. If that fails, the next wake tries again.
            if (!db.isOpen() && db.open(file, false)) sqlite3_busy_timeout(db.handle(), 1000);
            // PASSIVE copies what it can without waiting for readers or writers. Pages left over
            // keep the log long, so a later commit wakes the thread again.
            if (db.isOpen())
                sqlite3_wal_checkpoint_v2(db.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        }
    });
}

void Store::stopCheckpoints() {
    // Not joinable when the thread was never started, as after a failed open or in the browser
    // build.
    if (!checkpointer_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    checkpointer_.join();
    // Taken off after the join, and before wakeFn_, which the hook points to, is destroyed.
    if (db_.isOpen()) sqlite3_wal_hook(db_.handle(), nullptr, nullptr);
}

Store::~Store() {
    // Comes first because the thread uses the mutex and the condition variable, and because
    // destroying a std::thread that is still joinable ends the program.
    stopCheckpoints();
    // Statements are finalised before their connection closes.
    for (auto* s : {&begin_, &commit_, &rollback_, &unit_, &exercise_, &wrong_, &stayInsert_, &stayUpdate_})
        *s = engine::sql::Statement();
    db_.close();
}

bool Store::openFile() {
    const fs::path file = fileIn(dir_);
    std::error_code ec;
    fs::create_directories(dir_, ec);
    auto notKept = [&](const std::string& why) {
        log_(file.string() + ": " + why + "; the history is left as it is and not kept in this run");
        db_.close();
        return false;
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Only what is no history of ours is kept aside: a file SQLite finds damaged, another
        // program's, a schema the game cannot use, or no regular file at all. A failure of
        // the disk or the directory leaves the history as it is for the next run.
        std::string cause = notOurs(file);
        FileKind kind = FileKind::Unusable;
        if (cause.empty()) {
            if (std::string why = companionNotOurs(file); !why.empty()) return notKept(why);
            if (!db_.open(file, engine::sql::Db::Mode::Write))
                return notKept("could not open the history (" + db_.error() + ")");
            sqlite3_busy_timeout(db_.handle(), 250);
            kind = kindOf(db_, cause);
        }
        if (kind == FileKind::Newer) return notKept(cause);
        if (kind == FileKind::Unreadable && !damaged(db_.errorCode()))
            return notKept("could not read the history (" + cause + ")");
        if (kind != FileKind::Ours && kind != FileKind::Empty) {
            if (attempt == 0) {
                keepAside(cause);
                continue;
            }
            return notKept(cause);
        }
#ifdef __EMSCRIPTEN__
        // The browser's file system has no shared memory for a write-ahead log.
        constexpr const char* JOURNAL = "PRAGMA journal_mode=DELETE; PRAGMA synchronous=NORMAL";
#else
        constexpr const char* JOURNAL = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL";
#endif
        if (!db_.exec(JOURNAL) || !migrate(db_)) {
            const std::string why = db_.error();
            if (attempt == 0 && damaged(db_.errorCode())) {
                keepAside(why);
                continue;
            }
            return notKept("could not prepare the history (" + why + ")");
        }
        return true;
    }
    return false;
}

// SQLite compiles a statement against existing tables, so this has to come after openFile has
// migrated the file.
bool Store::prepareStatements() {
    begin_ = db_.prepare("BEGIN IMMEDIATE");
    commit_ = db_.prepare("COMMIT");
    rollback_ = db_.prepare("ROLLBACK");
    unit_ = db_.prepare("INSERT INTO units(mode, level, date, ms, finished, stars) VALUES(?,?,?,?,?,?)");
    exercise_ = db_.prepare("INSERT INTO exercises(unit, pos, shown, hidden, wrong_count) VALUES(?,?,?,?,?)");
    wrong_ = db_.prepare("INSERT INTO wrong_answers(unit, exercise, pos, value) VALUES(?,?,?,?)");
    stayInsert_ = db_.prepare("INSERT INTO stays(mode, date, ms) VALUES(?,?,?)");
    stayUpdate_ = db_.prepare("UPDATE stays SET ms = ? WHERE id = ?");
    return begin_.ok() && commit_.ok() && rollback_.ok() && unit_.ok() && exercise_.ok() && wrong_.ok() &&
           stayInsert_.ok() && stayUpdate_.ok();
}

void Store::keepAside(const std::string& cause) {
    // Closed before the renames, so that no connection still holds the file or its companions
    // under the old name.
    db_.close();
    const fs::path file = fileIn(dir_);
    int error = 0;
    const std::optional<fs::path> aside =
        engine::renameAside(file, std::string(FILE_NAME) + ".corrupt", error);
    if (!aside) {
        log_(file.string() + ": " + cause + "; could not keep it aside (" + asideFailure(error) + ")");
        return;
    }
    // The companions go second, because the free name is known once the main file has been
    // renamed.
    renameCompanions(file, *aside);
    log_(file.string() + ": " + cause + "; kept aside as " + aside->filename().string() +
         ", a new history begins");
}

// One flag serves every kind of failure and is not reset while the Store lives. Call it before any
// further statement, such as a rollback, since db_.error() tells of the latest one.
void Store::failed(const std::string& what) {
    if (reportedFailure_) return;
    reportedFailure_ = true;
    log_(fileIn(dir_).string() + ": " + what + " (" + db_.error() + "); the history is not kept for now");
}

// ms is the stay's total so far, not an addition. A stay written at 61000 and again at 95000 is
// one row that ends at 95000, with the mode and date of its first write.
bool Store::writeStay(Stay& stay) {
    const std::int64_t ms = std::int64_t(std::clamp(stay.ms, 0.0, 1e15) + 0.5);
    if (stay.id == 0) {
        if (!stayInsert_.bind(1, std::string_view(stay.mode)).bind(2, stay.date).bind(3, ms).run())
            return false;
        stay.id = db_.lastInsertId();
        return true;
    }
    return stayUpdate_.bind(1, ms).bind(2, stay.id).run();
}

bool Store::append(const Unit& unit, Stay* stay) {
    if (!isOpen()) return false;
    // A rollback also removes a stay row inserted in the same transaction. With its new id left in
    // place, the next write would be an UPDATE that matches no row yet reports success.
    const std::int64_t oldId = stay ? stay->id : 0;
    if (!begin_.run()) {
        failed("could not save a unit");
        return false;
    }
    if (insertUnit(db_, unit_, exercise_, wrong_, unit) && (!stay || writeStay(*stay)) && commit_.run())
        return true;
    failed("could not save a unit");
    rollback_.run();
    if (stay) stay->id = oldId;
    return false;
}

std::vector<facts::Fact> Store::facts(const std::string& mode) {
    if (!isOpen()) return {};
    return loadFacts(db_, mode);
}

// No BEGIN is needed, as a single statement is its own transaction in SQLite.
bool Store::saveStay(Stay& stay) {
    if (!isOpen()) return false;
    const std::int64_t oldId = stay.id;
    if (writeStay(stay)) return true;
    stay.id = oldId;
    failed("could not save the time played");
    return false;
}

// ---- reading

Reading openForReading(const fs::path& dir) {
    Reading r;
    std::error_code ec;
    const fs::path file = fileIn(dir);
    if (fs::exists(fs::symlink_status(file, ec))) {
        r.state = Reading::State::Unreadable;
        if (std::string why = notOurs(file); !why.empty()) {
            r.cause = why.substr(why.rfind("is ", 0) == 0 ? 3 : 0);
            return r;
        }
        // Nothing is ever written: with no log beside it (a game that ended, or one that has
        // written nothing yet) the file alone is read, whatever journal lies beside it; a
        // log of ours is read through its index, which is never made here.
        fs::path wal = file;
        wal += "-wal";
        struct stat st {};
        const bool log = notOurs(wal).empty() && ::lstat(wal.c_str(), &st) == 0 && st.st_size > 0;
        using Mode = engine::sql::Db::Mode;
        auto read = [&r](const fs::path& f, Mode mode) {
            if (!r.db.open(f, mode)) {
                r.cause = r.db.error();
                return FileKind::Unreadable;
            }
            sqlite3_busy_timeout(r.db.handle(), 2000);
            return kindOf(r.db, r.cause);
        };
        FileKind kind = read(file, log ? Mode::Read : Mode::Immutable);
        if (log && kind == FileKind::Unreadable && r.db.errorCode() == SQLITE_CANTOPEN) {
            // A log without its index (or with one that is not ours) cannot be read here
            // without making one: the file and its log are read from a copy elsewhere.
            r.db.close();
            r.scratch = copyWithLog(file);
            kind = r.scratch ? read(*r.scratch / FILE_NAME, Mode::Write) : FileKind::Unreadable;
        }
        if (kind == FileKind::Ours || kind == FileKind::Empty) {
            if (kind == FileKind::Empty) r.db.close();
            r.state = kind == FileKind::Ours ? Reading::State::Ok : Reading::State::None;
            if (kind == FileKind::Ours && r.db.queryInt("PRAGMA user_version") != SCHEMA_VERSION) {
                // An older schema, not yet brought up by the game: read it as the game would.
                r.state = Reading::State::Unreadable;
                r.cause = "an older schema, brought up to date when the game next starts";
            }
            return r;
        }
        r.db.close();
        return r;
    }
    // Not yet taken in by the game: the old record, read into memory.
    const fs::path old = dir / (std::string(OLD_RECORD_NAME) + ".json");
    if (!fs::exists(fs::symlink_status(old, ec))) return r;
    engine::FileRead read = readOld(old);
    if (read.state != engine::FileRead::Read) {
        r.state = Reading::State::Unreadable;
        r.cause = "the old history record " + read.cause;
        return r;
    }
    if (!r.db.open(":memory:", false) || !migrate(r.db)) {
        r.state = Reading::State::Unreadable;
        r.cause = r.db.error();
        return r;
    }
    ImportResult imported = importOldRecord(r.db, read.bytes, old.filename().string());
    if (!imported.ok || (imported.units == 0 && imported.dropped > 0)) {
        r.state = Reading::State::Unreadable;
        r.cause = imported.ok ? "the old history record holds no readable entry" : r.db.error();
        return r;
    }
    r.state = Reading::State::Ok;
    return r;
}

std::vector<fs::path> keptAside(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    const std::string sqlite = std::string(FILE_NAME) + ".corrupt-";
    // The closing dot keeps the live ".json" record out of the list; forget adds that one itself.
    const std::string old = std::string(OLD_RECORD_NAME) + ".json.";
    // With the error code passed, a directory that cannot be listed gives an empty result and no
    // exception.
    for (auto& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(sqlite, 0) == 0 || name.rfind(old, 0) == 0) out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Collects all the paths first and then deletes, so the directory is not being listed while it
// changes. One failure does not stop the rest. Messages are added to error, after any text already
// in it.
std::vector<fs::path> forget(const fs::path& dir, std::string& error) {
    std::vector<fs::path> candidates;
    const fs::path file = fileIn(dir);
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        fs::path p = file;
        p += suffix;
        candidates.push_back(p);
    }
    candidates.push_back(dir / (std::string(OLD_RECORD_NAME) + ".json"));
    for (auto& p : keptAside(dir)) candidates.push_back(p);
    std::vector<fs::path> removed;
    for (auto& p : candidates) {
        std::error_code ec;
        // symlink_status does not follow links, so a link whose target is gone is still found and
        // removed.
        if (!fs::exists(fs::symlink_status(p, ec))) continue;
        if (fs::remove(p, ec))
            removed.push_back(p);
        else if (ec)
            error += (error.empty() ? "" : "; ") + p.string() + ": " + ec.message();
    }
    return removed;
}

// A missing history and an unreadable one both give an empty list; a caller that must tell them
// apart uses openForReading.
std::vector<Unit> read(const fs::path& dir) {
    std::vector<Unit> out;
    Reading r = openForReading(dir);
    if (r.state != Reading::State::Ok) return out;
    // Ids grow with each insert, so this is the order of saving. The statements are declared after
    // r and are therefore destroyed before its connection.
    auto units = r.db.prepare("SELECT id, mode, level, date, ms, finished, stars FROM units ORDER BY id");
    auto exercises = r.db.prepare("SELECT pos, shown, hidden FROM exercises WHERE unit = ? ORDER BY pos");
    auto wrongs =
        r.db.prepare("SELECT value FROM wrong_answers WHERE unit = ? AND exercise = ? ORDER BY pos");
    while (units.step()) {
        Unit u;
        const std::int64_t id = units.int64(0);
        u.mode = units.text(1);
        u.level = int(units.int64(2));
        u.date = units.int64(3);
        u.ms = double(units.int64(4));
        u.finished = units.int64(5) != 0;
        u.stars = int(units.int64(6));
        exercises.bind(1, id);
        while (exercises.step()) {
            Exercise e{splitInts(exercises.text(1)), int(exercises.int64(2)), {}};
            wrongs.bind(1, id).bind(2, exercises.int64(0));
            while (wrongs.step()) e.wrong.push_back(int(wrongs.int64(0)));
            // SQLite takes new values only on a statement that has been reset, and this one is
            // bound again for the next exercise.
            wrongs.reset();
            u.exercises.push_back(std::move(e));
        }
        exercises.reset();
        out.push_back(std::move(u));
    }
    return out;
}

std::vector<Unit> read(const engine::RecordStore& store) {
    return read(store.dataDir());
}

// Each call opens a whole Store, with its migration and import of old records, and closes it again
// on return.
bool append(engine::RecordStore& store, const Unit& unit, const LogFn& log) {
    Store s(store.dataDir(), log);
    return s.append(unit);
}

// ---- the running game

namespace {

// The two are independent: a stay can run while no store is open, and recordUnit opens one when it
// needs it.
struct Game {
    std::unique_ptr<Store> store;
    std::optional<Stay> stay;
    double stayStartMs = 0;  // the runtime's clock when the stay began
};

Game& game() {
    static Game g;
    return g;
}

void endStay(double clockMs) {
    Game& g = game();
    if (!g.stay) return;
    // A stay begun at 12000 and ended at 47500 lasts 35500. A clock that has gone back gives 0,
    // which is not written.
    g.stay->ms = std::max(0.0, clockMs - g.stayStartMs);
    if (g.store && g.stay->ms > 0) g.store->saveStay(*g.stay);
    g.stay.reset();
}

}  // namespace

void openGame(const fs::path& dir, LogFn log) {
    // Writes the running stay to the old store and closes it before the new one opens, which
    // matters when both use the same directory.
    closeGame();
    game().store = std::make_unique<Store>(dir, std::move(log));
}

void closeGame() {
    Game& g = game();
    // Without a runtime there is no clock to measure the stay with, so it is dropped by the reset
    // below.
    if (g.stay && engine::Runtime::exists()) endStay(rt().now());
    g.stay.reset();
    g.store.reset();
}

void sceneShown(const std::string& scene, double clockMs) {
    Game& g = game();
    const ModeInfo* m = modeByScene(scene);
    // Moving between scenes of one mode, such as its chooser and its play scene, keeps a single
    // stay.
    if (g.stay && m && m->mode == g.stay->mode) return;
    endStay(clockMs);
    if (!m) return;
    // The start is wall-clock time, while the length is measured on the game's clock. Id 0 makes
    // the first write insert a row.
    g.stay = Stay{0, m->mode, now(), 0};
    g.stayStartMs = clockMs;
}

std::optional<Stay> currentStay() {
    Game& g = game();
    if (!g.stay) return std::nullopt;
    // A copy, so bringing ms up to date here leaves the running stay alone.
    Stay s = *g.stay;
    if (engine::Runtime::exists()) s.ms = std::max(0.0, rt().now() - g.stayStartMs);
    return s;
}

std::vector<facts::Fact> gameFacts(const std::string& mode) {
    Game& g = game();
    return g.store ? g.store->facts(mode) : std::vector<facts::Fact>{};
}

void recordUnit(Unit unit) {
    // Replaces whatever date the caller set.
    unit.date = now();
    // Of 130 wrong answers the first 100 stay. wrong_count is taken from the shortened list, so it
    // says 100 as well.
    for (auto& e : unit.exercises)
        if (e.wrong.size() > MAX_WRONG_PER_EXERCISE) e.wrong.resize(MAX_WRONG_PER_EXERCISE);
    Game& g = game();
    const fs::path dir = rt().store().dataDir();
    // Covers a game that was not opened through openGame and a data directory that has changed
    // since.
    if (!g.store || g.store->dir() != dir)
        g.store = std::make_unique<Store>(dir, [](const std::string& line) { print(line); });
    Stay* stay = nullptr;
    // The stay goes along with a unit of its own mode, brought up to this moment, so a kill later
    // on loses just the play time since this unit.
    if (g.stay && g.stay->mode == unit.mode) {
        g.stay->ms = std::max(0.0, rt().now() - g.stayStartMs);
        stay = &*g.stay;
    }
    g.store->append(unit, stay);
}

void recordTapUnit(const std::string& mode, int level, int count, const std::vector<int>& wrongTaps,
                   double ms, bool finishedLevel, int stars) {
    Unit u;
    u.mode = mode;
    u.level = level;
    // A tap mode shows one number, the count, so hidden is index 0. A count of 5 after taps on 4
    // and 6 is stored as shown "5", hidden 0 and wrong_count 2.
    u.exercises = {{{count}, 0, wrongTaps}};
    u.ms = ms;
    u.finished = finishedLevel;
    u.stars = finishedLevel ? stars : 0;
    recordUnit(std::move(u));
}

}  // namespace mm::history
