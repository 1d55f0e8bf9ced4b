#include "progress/history.h"

#include <climits>
#include <cstdio>
#include <ctime>

#include "app/globals.h"
#include "engine/store/record_store.h"

namespace mm::history {

namespace {

const char* const ENTRIES = "entries";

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

// What one list entry costs in the record's file: its text as a JSON string (quotes, and
// the escapes JSON writes for quotes, backslashes and control characters), and a comma.
size_t storedSize(const std::string& text) {
    size_t n = 3;
    for (unsigned char c : text) {
        if (c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t')
            n += 2;
        else if (c < 0x20)
            n += 6;
        else
            n += 1;
    }
    return n;
}

}  // namespace

void setClock(Clock clock) {
    clockFn() = std::move(clock);
}

std::int64_t now() {
    if (clockFn()) return clockFn()();
    return std::int64_t(std::time(nullptr));
}

std::string formatDate(std::int64_t seconds) {
    std::time_t t = std::time_t(seconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buf;
}

std::optional<std::int64_t> parseDate(const std::string& text) {
    std::tm utc{};
    int n = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ%n", &utc.tm_year, &utc.tm_mon, &utc.tm_mday,
                    &utc.tm_hour, &utc.tm_min, &utc.tm_sec, &n) != 6 ||
        size_t(n) != text.size())
        return std::nullopt;
    utc.tm_year -= 1900;
    utc.tm_mon -= 1;
    std::int64_t seconds = std::int64_t(timegm(&utc));
    // timegm carries a 31 February over into March: only a date that reads back the same is one.
    if (formatDate(seconds) != text) return std::nullopt;
    return seconds;
}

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
    if (u.finished) {
        j["finished"] = true;
        j["stars"] = u.stars;
    }
    return j;
}

std::optional<Unit> fromJson(const nlohmann::json& j) {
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
    if (!shown.is_array() || !hidden || !wrong.is_array() || hidden->size() != shown.size() ||
        wrong.size() != shown.size())
        return std::nullopt;
    for (size_t i = 0; i < shown.size(); ++i) {
        auto numbers = intsOf(shown[i]);
        auto tried = intsOf(wrong[i]);
        int at = (*hidden)[i];
        if (!numbers || !tried || at < 0 || size_t(at) >= numbers->size()) return std::nullopt;
        u.exercises.push_back({*numbers, at, *tried});
    }
    auto finished = j.find("finished");
    if (finished != j.end()) {
        auto stars = intOf(j.value("stars", nlohmann::json()));
        if (!finished->is_boolean() || !stars) return std::nullopt;
        u.finished = finished->get<bool>();
        u.stars = *stars;
    }
    return u;
}

bool append(engine::RecordStore& store, const Unit& unit, const LogFn& logFn) {
    const LogFn log =
        logFn ? logFn : [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    engine::Record* r = store.open(RECORD_NAME);
    if (!r) return false;
    engine::FieldList entries;
    if (const engine::FieldValue* stored = r->find(ENTRIES)) {
        if (auto* list = std::get_if<engine::FieldList>(stored)) {
            // Only texts are entries; anything else in the list is no entry of any version.
            for (auto& item : *list)
                if (std::holds_alternative<std::string>(item)) entries.push_back(item);
            if (entries.size() != list->size())
                log(std::string(RECORD_NAME) + ": dropped " + std::to_string(list->size() - entries.size()) +
                    " entries that were no text");
        } else {
            std::string error;
            auto kept = store.keepCopy(RECORD_NAME, error);
            log(std::string(RECORD_NAME) + ": \"entries\" is no list, starting the history again; " +
                (kept ? "the file as it was is kept as " + kept->string()
                      : "could not keep a copy of the file (" + (error.empty() ? "none" : error) + ")"));
        }
    }
    std::string text = toJson(unit).dump();
    entries.emplace_back(std::in_place_type<std::string>, std::move(text));

    // The latest MAX_UNITS, and no more than fit the store's limit for one file.
    size_t drop = entries.size() > MAX_UNITS ? entries.size() - MAX_UNITS : 0;
    size_t bytes = 0;
    for (size_t i = drop; i < entries.size(); ++i) bytes += storedSize(std::get<std::string>(entries[i]));
    while (bytes > MAX_ENTRY_BYTES && drop + 1 < entries.size())
        bytes -= storedSize(std::get<std::string>(entries[drop++]));
    entries.erase(entries.begin(), entries.begin() + std::ptrdiff_t(drop));

    r->set(ENTRIES, std::move(entries));
    return store.save(RECORD_NAME);
}

std::vector<Unit> read(const engine::RecordStore& store) {
    std::vector<Unit> out;
    auto stored = store.readStored(RECORD_NAME);
    if (!stored || !stored->is_object()) return out;
    auto entries = stored->find(ENTRIES);
    if (entries == stored->end() || !entries->is_array()) return out;
    for (auto& e : *entries) {
        if (!e.is_string()) continue;
        auto parsed = nlohmann::json::parse(e.get<std::string>(), nullptr, false);
        if (parsed.is_discarded()) continue;
        if (auto unit = fromJson(parsed)) out.push_back(std::move(*unit));
    }
    return out;
}

void recordUnit(Unit unit) {
    unit.date = now();
    for (auto& e : unit.exercises)
        if (e.wrong.size() > MAX_WRONG_PER_EXERCISE) e.wrong.resize(MAX_WRONG_PER_EXERCISE);
    append(rt().store(), unit, [](const std::string& line) { print(line); });
}

void recordTapUnit(const std::string& mode, int level, int count, const std::vector<int>& wrongTaps,
                   double ms, bool finishedLevel, int stars) {
    Unit u;
    u.mode = mode;
    u.level = level;
    u.exercises = {{{count}, 0, wrongTaps}};
    u.ms = ms;
    u.finished = finishedLevel;
    u.stars = finishedLevel ? stars : 0;
    recordUnit(std::move(u));
}

}  // namespace mm::history
