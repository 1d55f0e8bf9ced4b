#include "game/report.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <tuple>
#include <unordered_map>

#include "app/constants.h"
#include "app/i18n.h"
#include "app/scene_names.h"
#include "engine/platform/file_write.h"
#include "engine/platform/log.h"
#include "engine/store/record_store.h"
#include "engine/store/sqlite.h"
#include "game/profile.h"
#include "progress/history.h"
#include "progress/level_manager.h"

namespace mm {

namespace {

// `hidden` is a position, not a value, and one outside the list hides nothing. {7, 8, 15} with
// hidden 1 and ", " gives "7, _, 15".
std::string joinInts(const std::vector<int>& v, int hidden, const std::string& sep) {
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) {
        if (i) s += sep;
        s += int(i) == hidden ? "_" : std::to_string(v[i]);
    }
    return s;
}

// "1 h 05 min", "4 min 12 s", "35 s".
std::string duration(double ms) {
    long long s = (long long)std::llround(ms / 1000);
    char buf[48];
    if (s >= 3600)
        std::snprintf(buf, sizeof buf, tr("%lld h %02lld min"), s / 3600, (s % 3600) / 60);
    else if (s >= 60)
        std::snprintf(buf, sizeof buf, tr("%lld min %lld s"), s / 60, s % 60);
    else
        std::snprintf(buf, sizeof buf, tr("%lld s"), s);
    return buf;
}

std::string starsWord(int n) {
    return trn("%d star", "%d stars", n);
}

// "level 1: 3 stars, level 2: 1 star", or "none yet".
std::string starsLine(const ModeReport& m) {
    std::string s;
    for (size_t i = 0; i < m.stars.size(); ++i)
        if (m.stars[i] > 0)
            s += (s.empty() ? "" : ", ") + (trf("level %d", long(i + 1)) + ": " + starsWord(m.stars[i]));
    return s.empty() ? tr("none yet") : s;
}

std::string finishedLine(const ModeReport& m) {
    std::string s;
    for (auto& f : m.finishedLastWeek)
        s += (s.empty() ? "" : ", ") + (trf("level %d", f.level) + " (" + starsWord(f.stars) + ")");
    return s.empty() ? tr("none") : s;
}

std::string joinNumbers(const std::vector<int>& v) {
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + std::to_string(v[i]);
    return s;
}

// "count 4: missed 3 of 6 times at the first try, chose 3, 5, 1 (7 wrong answers)".
std::string factLine(const FactReport& f) {
    std::string s = f.text + tr(": missed ") + std::to_string(f.missed) + tr(" of ") + std::to_string(f.tries) +
                    trn(" time", " times", f.tries) + tr(" at the first try");
    if (!f.chosen.empty()) s += tr(", chose ") + joinNumbers(f.chosen);
    if (f.wrong > f.missed) s += " (" + trn("%d wrong answer", "%d wrong answers", f.wrong) + ")";
    return s;
}

// localtime_r fills the caller's own struct, so there is no shared static buffer as with
// localtime.
std::tm localOf(std::int64_t seconds) {
    std::time_t t = std::time_t(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

std::string localText(std::int64_t seconds, const char* format) {
    if (i18n::current() != "en") return i18n::localDate(seconds, format);
    std::tm local = localOf(seconds);
    char buf[64];
    std::strftime(buf, sizeof buf, format, &local);
    return buf;
}

// "2026-12-24 13:00 CET": the parent's own time zone.
std::string dateLine(std::int64_t now) {
    return localText(now, "%Y-%m-%d %H:%M %Z");
}

std::string lastPlayedLine(const ModeReport& m) {
    return m.lastPlayed > 0 ? localText(m.lastPlayed, "%Y-%m-%d %H:%M") : std::string(tr("not in the history"));
}

std::string triedLine(const ModeReport& m) {
    std::string s;
    for (int level : m.triedNotPassed) s += (s.empty() ? tr("level ") : ", ") + std::to_string(level);
    return s.empty() ? tr("none") : s;
}

std::string exercisesLine(const ModeReport& m) {
    return std::to_string(m.exercises) + tr(" solved, ") + std::to_string(m.missedFirstTry) +
           tr(" missed at the first try (") + trn("%d wrong answer", "%d wrong answers", m.wrongAnswers) +
           tr(" in all)");
}

std::string dayLabel(std::int64_t start) {
    return localText(start, "%a %d %b");
}

// What the reader must know of the history itself: that it could not be read, what was
// left out, what lies kept aside.
std::vector<std::string> historyNotes(const Report& r) {
    std::vector<std::string> out;
    if (r.historyUnreadable)
        out.push_back(tr("The exercise history could not be read (") + r.historyCause + "): " + r.historyFile +
                      tr(". Times, exercises and facts below are missing; levels and stars come from the "
                         "progress records. The game keeps such a file aside and begins a new history when it "
                         "next starts."));
    if (r.leftOut > 0)
        out.push_back(trn("%d entry of the history could not be true (a level, time, star or answer count "
                          "the game cannot give) and is left out.",
                          "%d entries of the history could not be true (a level, time, star or answer count "
                          "the game cannot give) and are left out.",
                          r.leftOut));
    if (!r.keptAside.empty()) {
        std::string names;
        for (auto& n : r.keptAside) names += (names.empty() ? "" : ", ") + n;
        out.push_back(tr("Earlier histories kept aside beside it, not read here: ") + names + ".");
    }
    return out;
}

// The one "%s" of a translated text replaced by a name (which may hold a "%").
std::string withName(const char* text, const std::string& name) {
    std::string s = text;
    auto at = s.find("%s");
    if (at != std::string::npos) s.replace(at, 2, name);
    return s;
}

std::string heading(const Report& r) {
    return r.profile.empty() ? std::string(tr("Math Meadow: what was practised"))
                             : withName(tr("Math Meadow: what %s practised"), r.profile);
}

// Works byte by byte, which suits UTF-8 because the bytes of a multi-byte character never equal
// one of these ASCII signs. An apostrophe passes unchanged, so attribute values built with this
// must stay in double quotes.
std::string escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The stars of every level as bars: open levels in colour (a low outline for no stars yet),
// locked ones grey. Each bar names its level and stars for the page's readers.
std::string starsChart(const ModeReport& m) {
    const int n = std::max(1, m.totalLevels);
    const double barW = 12, gap = 2, left = 34, top = 12, unit = 30, height = 3 * unit;
    const double width = left + n * (barW + gap) + 10;
    const double total = top + height + 34;
    std::ostringstream s;
    s << "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart\" width=\"" << width << "\" height=\""
      << total << "\" viewBox=\"0 0 " << width << " " << total << "\" role=\"img\" aria-label=\""
      << escape(tr(m.title.c_str())) << tr(": stars across its levels") << "\">";
    for (int k = 0; k <= 3; ++k) {
        double y = top + height - k * unit;
        s << "<line x1=\"" << left - 4 << "\" y1=\"" << y << "\" x2=\"" << width - 6 << "\" y2=\"" << y
          << "\" stroke=\"#d8d8d8\"/>";
        s << "<text x=\"" << left - 8 << "\" y=\"" << y + 4 << "\" font-size=\"11\" text-anchor=\"end\">" << k
          << "</text>";
    }
    for (int i = 0; i < n; ++i) {
        const int stars = i < int(m.stars.size()) ? m.stars[size_t(i)] : 0;
        const bool open = i < m.levelsOpen || stars > 0;
        const double x = left + i * (barW + gap);
        const double h = stars > 0 ? stars * unit : 3;
        const char* fill = stars > 0 ? "#f2b705" : open ? "#7fb3d5" : "#cfcfcf";
        s << "<rect class=\"bar\" x=\"" << x << "\" y=\"" << top + height - h << "\" width=\"" << barW
          << "\" height=\"" << h << "\" fill=\"" << fill << "\"><title>" << trf("level %d", i + 1) << ": "
          << starsWord(stars) << (open ? "" : tr(" (locked)")) << "</title></rect>";
        if (i == 0 || (i + 1) % 10 == 0)
            s << "<text x=\"" << x + barW / 2 << "\" y=\"" << top + height + 16
              << "\" font-size=\"11\" text-anchor=\"middle\">" << i + 1 << "</text>";
    }
    s << "<text x=\"" << left << "\" y=\"" << total - 4 << "\" font-size=\"11\">" << tr("level") << "</text></svg>";
    return s.str();
}

// Turns whatever the record holds into 0 to 3 stars: 2.6 gives 3, 7 gives 3, -1 gives 0, and a
// text or null gives 0. Clamping happens while the value is still a double, so the cast to int
// cannot overflow.
int wholeStars(const nlohmann::json& v) {
    if (!v.is_number()) return 0;
    double d = v.get<double>();
    if (!std::isfinite(d)) return 0;
    return int(std::clamp(std::round(d), 0.0, 3.0));
}

}  // namespace

// Chooses the form by the mode's word or sign and by how many numbers there are; a count that does
// not fit falls through to the plain list. With the sign "+" and {7, 8, 15}, hidden 1 gives "7 + _
// = 15" and hidden 2 gives "7 + 8". The one-number form ignores `hidden`.
std::string factText(const std::string& mode, const std::vector<int>& shown, int hidden) {
    // A mode no longer known (a history of another version) reads as its numbers.
    const ModeInfo* m = modeByMode(mode);
    if (m && !m->factWord.empty() && shown.size() == 1) return m->factWord + " " + std::to_string(shown[0]);
    if (m && !m->reportSign.empty() && shown.size() == 3) {
        std::string a = hidden == 0 ? "_" : std::to_string(shown[0]);
        std::string b = hidden == 1 ? "_" : std::to_string(shown[1]);
        std::string text = a + " " + m->reportSign + " " + b;
        // When the result is the hidden number, the equals sign is dropped with it, since the left
        // side already states the question.
        return hidden == 2 ? text : text + " = " + std::to_string(shown[2]);
    }
    return joinInts(shown, hidden, ", ");
}

namespace {

// Local midnights of the last REPORT_DAYS days and of tomorrow, oldest first.
std::vector<std::int64_t> dayStarts(std::int64_t now) {
    std::time_t t = std::time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    std::vector<std::int64_t> out;
    // k ends at -1, which is tomorrow, so the list has REPORT_DAYS + 1 entries. The last is only
    // the end of today, used by dayOf as an exclusive limit.
    for (int k = REPORT_DAYS - 1; k >= -1; --k) {
        std::tm d = local;
        // The day may become zero or negative; mktime carries it into the month before. 3 March
        // minus 5 days is day -2, which becomes 26 February in a common year.
        d.tm_mday -= k;
        d.tm_hour = d.tm_min = d.tm_sec = 0;
        // -1 makes mktime work out summer time for that very date. Keeping today's flag would put
        // midnights on the far side of a clock change an hour off, as would subtracting 24 hours
        // per day.
        d.tm_isdst = -1;
        out.push_back(std::int64_t(std::mktime(&d)));
    }
    return out;
}

// Returns the index of the day holding `date`, or -1 outside the range. upper_bound finds the
// first start after the date and the day is the one before it: with starts 100, 200, 300, date 200
// gives day 1 and date 300 gives -1.
int dayOf(const std::vector<std::int64_t>& starts, std::int64_t date) {
    if (starts.empty() || date < starts.front() || date >= starts.back()) return -1;
    auto it = std::upper_bound(starts.begin(), starts.end(), date);
    return int(it - starts.begin()) - 1;
}

// Two exercises are the same fact when mode, stored text and hidden position all agree, so 7 + _ =
// 15 and _ + 8 = 15 are counted apart.
struct FactKey {
    std::string mode, shown;
    std::int64_t hidden;
    bool operator==(const FactKey&) const = default;
};
// Must use nothing that operator== ignores, or equal keys could land in different buckets. Unequal
// keys with the same hash are still told apart by operator==.
struct FactKeyHash {
    size_t operator()(const FactKey& k) const {
        return std::hash<std::string>()(k.mode) * 31 ^ std::hash<std::string>()(k.shown) ^ size_t(k.hidden);
    }
};
// Totals of one fact over the accepted units. `order` numbers the facts as they first appear and
// settles ties later, because the hash map's own order means nothing.
struct FactCount {
    size_t order = 0;
    std::vector<int> shown;
    int tries = 0, missed = 0, wrong = 0;
    std::map<int, std::pair<int, size_t>> chosen;  // value -> (times, first seen)
};

// The numbers of "7,8,15"; empty when the text is not such a list.
std::vector<int> numbersOf(const std::string& text) {
    std::vector<int> out;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = text.find(',', i);
        if (j == std::string::npos) j = text.size();
        const std::string part = text.substr(i, j - i);
        int v = 0;
        auto [p, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
        // from_chars stops at the first character it cannot use, so the end check refuses "7x" and
        // "7, 8" with its space. An empty part refuses ",7" and "7,,8", and the error code refuses
        // numbers too large for an int.
        if (part.empty() || ec != std::errc() || p != part.data() + part.size()) return {};
        out.push_back(v);
        i = j + 1;
        // A comma at the very end would otherwise go unnoticed, since the loop stops before
        // reading the empty part after it: "7," is refused here.
        if (j + 1 == text.size()) return {};
    }
    return out;
}

// What the rows of a mode are checked against. The index holds for the report and for its copy, as
// long as the modes are neither reordered nor dropped; buildReport drops some only after the
// history has been read.
struct ModeRules {
    size_t index;  // into the report's modes
    int levels;
    int exercises;
};

void readHistory(engine::sql::Db& db, Report& r, std::map<std::string, ModeRules>& rules,
                 std::vector<std::map<int, int>>& finishes, std::vector<std::set<int>>& tried) {
    using engine::sql::Statement;
    const std::int64_t weekAgo = r.now - REPORT_WEEK_SECONDS;
    const std::int64_t latest = r.now + history::MAX_CLOCK_AHEAD;
    const auto starts = dayStarts(r.now);
    r.days.assign(REPORT_DAYS, DayReport{});
    for (int i = 0; i < REPORT_DAYS; ++i) r.days[size_t(i)].start = starts[size_t(i)];
    auto isInt = [](const Statement& s, int i) { return s.columnType(i) == SQLITE_INTEGER; };

    // Stays: the time played.
    Statement stays = db.prepare("SELECT mode, date, ms FROM stays");
    while (stays.step()) {
        auto rule = rules.find(stays.text(0));
        const bool ok = rule != rules.end() && isInt(stays, 1) && isInt(stays, 2) && stays.int64(1) > 0 &&
                        stays.int64(1) <= latest && stays.int64(2) >= 0 && stays.int64(2) <= MAX_UNIT_MS;
        if (!ok) {
            ++r.leftOut;
            continue;
        }
        ModeReport& m = r.modes[rule->second.index];
        const double ms = double(stays.int64(2));
        const std::int64_t date = stays.int64(1);
        m.msPlayed += ms;
        if (date >= weekAgo && date <= r.now) m.msLastWeek += ms;
        if (int d = dayOf(starts, date); d >= 0) r.days[size_t(d)].msPlayed += ms;
        m.lastPlayed = std::max(m.lastPlayed, date);
    }
    if (stays.failed()) throw std::runtime_error(db.error());

    // The entries of an old history that its import left out, each once.
    Statement imports = db.prepare("SELECT dropped FROM imports");
    while (imports.step())
        if (isInt(imports, 0) && imports.int64(0) > 0)
            r.leftOut += int(std::min<std::int64_t>(imports.int64(0), 1 << 24));
    if (imports.failed()) throw std::runtime_error(db.error());

    // Units, their exercises and their wrong answers, each in its key's order, read side by side.
    Statement units = db.prepare("SELECT id, mode, level, date, ms, finished, stars FROM units ORDER BY id");
    Statement exercises =
        db.prepare("SELECT unit, pos, shown, hidden, wrong_count FROM exercises ORDER BY unit, pos");
    Statement wrongs =
        db.prepare("SELECT unit, exercise, value FROM wrong_answers ORDER BY unit, exercise, pos");
    if (!units.ok() || !exercises.ok() || !wrongs.ok()) throw std::runtime_error(db.error());
    bool haveExercise = exercises.step(), haveWrong = wrongs.step();

    std::unordered_map<FactKey, FactCount, FactKeyHash> facts;
    struct Ex {
        std::string shown;
        std::vector<int> numbers;
        std::int64_t hidden = 0, wrongCount = 0, pos = 0;
        bool typed = false;
        std::vector<int> wrong;
    };
    std::vector<Ex> ex;
    size_t seen = 0;
    while (units.step()) {
        const std::int64_t id = units.int64(0);
        ex.clear();
        while (haveExercise && exercises.int64(0) < id) haveExercise = exercises.step();
        while (haveExercise && exercises.int64(0) == id) {
            Ex e;
            e.typed = exercises.columnType(2) == SQLITE_TEXT && isInt(exercises, 1) && isInt(exercises, 3) &&
                      isInt(exercises, 4);
            e.pos = exercises.int64(1);
            e.shown = exercises.text(2);
            e.numbers = numbersOf(e.shown);
            e.hidden = exercises.int64(3);
            e.wrongCount = exercises.int64(4);
            ex.push_back(std::move(e));
            haveExercise = exercises.step();
        }
        bool wrongsHold = true;
        while (haveWrong && wrongs.int64(0) < id) haveWrong = wrongs.step();
        while (haveWrong && wrongs.int64(0) == id) {
            const std::int64_t at = wrongs.int64(1), value = wrongs.int64(2);
            if (at >= 0 && at < std::int64_t(ex.size()) && isInt(wrongs, 2) && value >= -MAX_WRONG_NUMBER &&
                value <= MAX_WRONG_NUMBER)
                ex[size_t(at)].wrong.push_back(int(value));
            else
                wrongsHold = false;
            haveWrong = wrongs.step();
        }

        const std::string mode = units.text(1);
        auto rule = rules.find(mode);
        const std::int64_t level = units.int64(2), date = units.int64(3), ms = units.int64(4),
                           finished = units.int64(5), stars = units.int64(6);
        bool ok = rule != rules.end() && wrongsHold && isInt(units, 2) && isInt(units, 3) &&
                  isInt(units, 4) && isInt(units, 5) && isInt(units, 6) && level >= 1 &&
                  level <= rule->second.levels && date > 0 && date <= latest && ms >= 0 &&
                  ms <= MAX_UNIT_MS &&
                  ((finished == 0 && stars == 0) || (finished == 1 && stars >= 1 && stars <= 3)) &&
                  int(ex.size()) == rule->second.exercises;
        for (size_t i = 0; ok && i < ex.size(); ++i) {
            const Ex& e = ex[i];
            ok = e.typed && e.pos == std::int64_t(i) && !e.numbers.empty() && e.hidden >= 0 &&
                 e.hidden < std::int64_t(e.numbers.size()) && e.wrongCount >= 0 &&
                 e.wrongCount <= std::int64_t(history::MAX_WRONG_PER_EXERCISE) &&
                 e.wrongCount == std::int64_t(e.wrong.size());
        }
        if (!ok) {
            ++r.leftOut;
            continue;
        }
        const size_t mi = rule->second.index;
        ModeReport& m = r.modes[mi];
        m.lastPlayed = std::max(m.lastPlayed, date);
        tried[mi].insert(int(level));
        if (finished) {
            finishes[mi][int(level)] = std::max(finishes[mi][int(level)], int(stars));
            if (date >= weekAgo && date <= r.now) {
                auto it = std::find_if(m.finishedLastWeek.begin(), m.finishedLastWeek.end(),
                                       [&](const ModeReport::Finish& f) { return f.level == level; });
                if (it == m.finishedLastWeek.end())
                    m.finishedLastWeek.push_back({int(level), int(stars)});
                else
                    it->stars = std::max(it->stars, int(stars));
            }
        }
        const int day = dayOf(starts, date);
        for (Ex& e : ex) {
            const bool missed = !e.wrong.empty();
            m.exercises += 1;
            m.missedFirstTry += missed;
            m.wrongAnswers += int(e.wrong.size());
            if (day >= 0) {
                r.days[size_t(day)].exercises += 1;
                r.days[size_t(day)].solvedFirstTime += !missed;
            }
            auto [it, added] = facts.try_emplace(FactKey{mode, e.shown, e.hidden});
            FactCount& f = it->second;
            if (added) {
                f.order = seen++;
                f.shown = std::move(e.numbers);
            }
            f.tries += 1;
            f.missed += missed;
            f.wrong += int(e.wrong.size());
            for (int v : e.wrong) {
                auto [c, first] = f.chosen.try_emplace(v, 0, f.chosen.size());
                c->second.first += 1;
            }
        }
    }
    if (units.failed() || exercises.failed() || wrongs.failed()) throw std::runtime_error(db.error());

    std::vector<std::pair<const FactKey*, FactCount*>> list;
    for (auto& [k, f] : facts)
        if (f.missed > 0) list.push_back({&k, &f});
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        if (a.second->missed != b.second->missed) return a.second->missed > b.second->missed;
        if (a.second->tries != b.second->tries) return a.second->tries > b.second->tries;
        return a.second->order < b.second->order;
    });
    if (list.size() > MAX_FACTS) list.resize(MAX_FACTS);
    for (auto& [k, f] : list) {
        FactReport out{factText(k->mode, f->shown, int(k->hidden)), f->tries, f->missed, f->wrong, {}};
        std::vector<std::tuple<int, size_t, int>> chosen;  // times, first seen, value
        for (auto& [v, c] : f->chosen) chosen.emplace_back(c.first, c.second, v);
        std::sort(chosen.begin(), chosen.end(), [](const auto& a, const auto& b) {
            return std::get<0>(a) != std::get<0>(b) ? std::get<0>(a) > std::get<0>(b)
                                                    : std::get<1>(a) < std::get<1>(b);
        });
        for (size_t i = 0; i < chosen.size() && i < MAX_CHOSEN; ++i)
            out.chosen.push_back(std::get<2>(chosen[i]));
        r.missed.push_back(std::move(out));
    }
}

// Each mode's facts as the history keeps them.
void readFactProgress(engine::sql::Db& db, Report& r) {
    for (ModeReport& m : r.modes) {
        const std::vector<facts::Fact> all = history::loadFacts(db, m.mode);
        m.factsMet = int(all.size());
        std::vector<const facts::Fact*> learning;
        for (const facts::Fact& f : all) {
            m.factsKnown += f.state == facts::State::Known;
            if (f.state == facts::State::Learning) learning.push_back(&f);
        }
        std::stable_sort(learning.begin(), learning.end(),
                         [](const facts::Fact* a, const facts::Fact* b) { return a->rightDays > b->rightDays; });
        for (const facts::Fact* f : learning)
            m.learning.push_back({factText(m.mode, f->key.shown, f->key.hidden), f->rightDays});
    }
}

}  // namespace

Report buildReport(const engine::RecordStore& store, std::int64_t now, const std::string& profile) {
    Report r;
    r.profile = profile;
    r.now = now;
    const std::filesystem::path dir = store.dataDir();
    r.historyFile = history::fileIn(dir).string();
    for (auto& p : history::keptAside(dir)) r.keptAside.push_back(p.filename().string());

    // Every mode, in the menu's order; those neither in a record nor in the history are
    // dropped at the end.
    std::map<std::string, ModeRules> rules;
    std::vector<bool> inRecord;
    for (const ModeInfo& info : modeInfos()) {
        auto settings = levelManagerSettings(info.mode);
        if (!settings) continue;
        ModeReport m;
        m.mode = info.mode;
        m.title = info.reportTitle;
        m.totalLevels = settings->totalLevels;
        m.stars.assign(size_t(std::max(0, m.totalLevels)), 0);
        bool played = false;
        // Read as the file holds it, as the chooser would show it: no record or an unusable
        // entry counts as in a new record (level 1 open, no stars).
        m.levelsOpen = std::min(settings->numUnlocked, m.totalLevels);
        if (auto rec = store.readStored(settings->dataFile); rec && rec->is_object()) {
            played = true;
            m.levelsOpen = 0;
            const auto locked = rec->value("locked", nlohmann::json::array());
            const auto stars = rec->value("starsOnLevel", nlohmann::json::array());
            for (int n = 1; n <= m.totalLevels; ++n) {
                const size_t i = size_t(n - 1);
                bool isLocked = n > settings->numUnlocked;
                if (locked.is_array() && i < locked.size() && locked[i].is_boolean())
                    isLocked = locked[i].get<bool>();
                if (stars.is_array() && i < stars.size()) m.stars[i] = wholeStars(stars[i]);
                if (!isLocked) m.levelsOpen += 1;
            }
        }
        rules[m.mode] = {r.modes.size(), m.totalLevels, info.exercisesPerUnit};
        inRecord.push_back(played);
        r.modes.push_back(std::move(m));
    }

    std::vector<std::map<int, int>> finishes(r.modes.size());
    std::vector<std::set<int>> tried(r.modes.size());
    history::Reading reading = history::openForReading(dir);
    if (reading.state == history::Reading::State::Unreadable) {
        r.historyUnreadable = true;
        r.historyCause = reading.cause;
    } else if (reading.state == history::Reading::State::Ok) {
        // Read into a copy, so that a history that fails half way adds nothing.
        Report part = r;
        try {
            readHistory(reading.db, part, rules, finishes, tried);
            readFactProgress(reading.db, part);
            r = std::move(part);
        } catch (const std::exception& e) {
            r.historyUnreadable = true;
            r.historyCause = e.what();
            finishes.assign(r.modes.size(), {});
            tried.assign(r.modes.size(), {});
        }
    }
    if (r.days.empty()) {
        const auto starts = dayStarts(now);
        for (int i = 0; i < REPORT_DAYS; ++i) r.days.push_back({starts[size_t(i)], 0, 0, 0});
    }

    std::vector<ModeReport> modes;
    for (size_t i = 0; i < r.modes.size(); ++i) {
        ModeReport& m = r.modes[i];
        std::sort(m.finishedLastWeek.begin(), m.finishedLastWeek.end(),
                  [](const auto& a, const auto& b) { return a.level < b.level; });
        for (int level : tried[i])
            if (m.stars[size_t(level - 1)] == 0 && finishes[i].count(level) == 0)
                m.triedNotPassed.push_back(level);
        if (inRecord[i] || !tried[i].empty() || m.msPlayed > 0) modes.push_back(std::move(m));
    }
    r.modes = std::move(modes);
    return r;
}

namespace {

std::string daysRightText(int days) {
    if (days == 0) return tr("not yet right on a day");
    return trn("right on %d day", "right on %d days", days);
}

std::string factsKnownLine(const ModeReport& m) {
    return std::to_string(m.factsKnown) + tr(" of ") + trn("%d fact met is known", "%d facts met are known", m.factsMet);
}

std::string moreLearningLine(const ModeReport& m) {
    const size_t more = m.learning.size() - std::min(m.learning.size(), MAX_LEARNING_SHOWN);
    return more ? trn("and %d more", "and %d more", long(more)) : std::string();
}

// Per mode: the facts known of those met (right at the first try within 3 s on three days),
// and those still learning with the days they have been right since they were last missed.
std::string factProgressText(const Report& r) {
    std::ostringstream s;
    bool any = false;
    for (const auto& m : r.modes) {
        if (m.factsMet == 0) continue;
        if (!any) s << "\n" << tr("Facts known (right at the first try within 3 s on three days):") << "\n";
        any = true;
        s << "  " << tr(m.title.c_str()) << ": " << factsKnownLine(m) << "\n";
        for (size_t i = 0; i < m.learning.size() && i < MAX_LEARNING_SHOWN; ++i)
            s << "    " << tr("still learning: ") << m.learning[i].text << " (" << daysRightText(m.learning[i].rightDays)
              << ")\n";
        if (std::string more = moreLearningLine(m); !more.empty()) s << "    " << more << tr(" still learning") << "\n";
    }
    return s.str();
}

std::string factProgressHtml(const Report& r) {
    std::ostringstream s;
    bool any = false;
    for (const auto& m : r.modes) {
        if (m.factsMet == 0) continue;
        if (!any)
            s << "<section class=\"known\"><h2>" << escape(tr("Facts known")) << "</h2><p class=\"legend\">"
              << escape(tr("right at the first try within 3 s on three days")) << "</p>";
        any = true;
        s << "<h3>" << escape(tr(m.title.c_str())) << "</h3><p class=\"factsknown\" id=\"known-" << escape(m.mode) << "\">"
          << escape(factsKnownLine(m)) << "</p>";
        if (m.learning.empty()) continue;
        s << "<ul class=\"learning\">";
        for (size_t i = 0; i < m.learning.size() && i < MAX_LEARNING_SHOWN; ++i)
            s << "<li>" << escape(m.learning[i].text) << " (" << escape(daysRightText(m.learning[i].rightDays))
              << ")</li>";
        if (std::string more = moreLearningLine(m); !more.empty()) s << "<li>" << escape(more) << "</li>";
        s << "</ul>";
    }
    if (any) s << "</section>\n";
    return s.str();
}

}  // namespace

std::string plainReport(const Report& r) {
    std::ostringstream s;
    s << heading(r) << "\n"
      << tr("as of ") << dateLine(r.now) << "\n";
    for (auto& note : historyNotes(r)) s << "\n" << note << "\n";
    if (r.modes.empty() && !r.historyUnreadable) s << "\n" << tr("Nothing played yet.") << "\n";
    for (const auto& m : r.modes) {
        s << "\n" << tr(m.title.c_str()) << "\n";
        s << "  " << tr("levels open") << ": " << m.levelsOpen << tr(" of ") << m.totalLevels << "\n";
        s << "  " << tr("stars") << ": " << starsLine(m) << "\n";
        s << "  " << tr("tried, not passed yet") << ": " << triedLine(m) << "\n";
        s << "  " << tr("finished in the last 7 days") << ": " << finishedLine(m) << "\n";
        s << "  " << tr("time played") << ": " << duration(m.msPlayed) << tr(" (last 7 days: ") << duration(m.msLastWeek)
          << ")\n";
        s << "  " << tr("exercises") << ": " << exercisesLine(m) << "\n";
        s << "  " << tr("last played") << ": " << lastPlayedLine(m) << "\n";
    }
    s << "\n" << trf("The last %d days", REPORT_DAYS) << ":\n";
    bool any = false;
    for (const auto& d : r.days) {
        if (d.exercises == 0 && d.msPlayed <= 0) continue;
        any = true;
        s << "  " << dayLabel(d.start) << ": " << duration(d.msPlayed) << ", " << d.solvedFirstTime << tr(" of ")
          << d.exercises << tr(" exercises solved at the first try") << "\n";
    }
    if (!any) s << "  " << tr("no play") << "\n";
    s << "\n" << tr("Facts to practise (most often missed at the first try):") << "\n";
    if (r.missed.empty()) s << "  " << tr("none: no wrong answers so far") << "\n";
    for (const auto& f : r.missed) s << "  " << factLine(f) << "\n";
    s << factProgressText(r);
    return s.str();
}

namespace {

// The last days as two bars each: time played (minutes, left scale) and exercises solved
// at the first try (right scale). Each bar names its day and figure for the page's readers.
std::string daysChart(const Report& r) {
    const double left = 40, right = 40, top = 14, height = 110, slot = 50, barW = 16;
    const double width = left + right + slot * double(r.days.size());
    const double total = top + height + 40;
    double maxMin = 1, maxEx = 1;
    for (auto& d : r.days) {
        maxMin = std::max(maxMin, d.msPlayed / 60000);
        maxEx = std::max(maxEx, double(d.solvedFirstTime));
    }
    maxMin = std::ceil(maxMin);
    maxEx = std::ceil(maxEx);
    std::ostringstream s;
    s << "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart daychart\" width=\"" << width
      << "\" height=\"" << total << "\" viewBox=\"0 0 " << width << " " << total
      << "\" role=\"img\" aria-label=\"" << tr("time played and exercises solved at the first try, per day") << "\">";
    s << "<line x1=\"" << left << "\" y1=\"" << top + height << "\" x2=\"" << width - right << "\" y2=\""
      << top + height << "\" stroke=\"#bbb\"/>";
    s << "<text x=\"" << left - 6 << "\" y=\"" << top + 4
      << "\" font-size=\"11\" text-anchor=\"end\" fill=\"#3b7dd8\">" << maxMin << "</text><text x=\""
      << left - 6 << "\" y=\"" << top + height
      << "\" font-size=\"11\" text-anchor=\"end\" fill=\"#3b7dd8\">0</text>";
    s << "<text x=\"" << width - right + 6 << "\" y=\"" << top + 4 << "\" font-size=\"11\" fill=\"#2e9e5b\">"
      << maxEx << "</text><text x=\"" << width - right + 6 << "\" y=\"" << top + height
      << "\" font-size=\"11\" fill=\"#2e9e5b\">0</text>";
    for (size_t i = 0; i < r.days.size(); ++i) {
        const DayReport& d = r.days[i];
        const double x = left + slot * double(i) + (slot - 2 * barW - 2) / 2;
        const double hMin = d.msPlayed / 60000 / maxMin * height;
        const double hEx = double(d.solvedFirstTime) / maxEx * height;
        const std::string label = dayLabel(d.start);
        s << "<rect class=\"daytime\" x=\"" << x << "\" y=\"" << top + height - hMin << "\" width=\"" << barW
          << "\" height=\"" << hMin << "\" fill=\"#3b7dd8\"><title>" << escape(label) << ": "
          << escape(duration(d.msPlayed)) << tr(" played") << "</title></rect>";
        s << "<rect class=\"daysolved\" x=\"" << x + barW + 2 << "\" y=\"" << top + height - hEx
          << "\" width=\"" << barW << "\" height=\"" << hEx << "\" fill=\"#2e9e5b\"><title>" << escape(label)
          << ": " << d.solvedFirstTime << tr(" of ") << d.exercises << tr(" solved at the first try") << "</title></rect>";
        const double cx = left + slot * double(i) + slot / 2;
        s << "<text x=\"" << cx << "\" y=\"" << top + height + 15
          << "\" font-size=\"11\" text-anchor=\"middle\">" << escape(localText(d.start, "%a"))
          << "</text><text x=\"" << cx << "\" y=\"" << top + height + 29
          << "\" font-size=\"11\" text-anchor=\"middle\" fill=\"#666\">"
          << escape(localText(d.start, "%d %b")) << "</text>";
    }
    s << "</svg>";
    return s.str();
}

}  // namespace

std::string htmlReport(const Report& r) {
    std::ostringstream s;
    s << "<!DOCTYPE html>\n<html lang=\"" << i18n::htmlLanguage() << "\"><head><meta charset=\"utf-8\">"
      << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      << "<title>" << escape(heading(r)) << "</title><style>"
      << "body{font-family:sans-serif;margin:24px;color:#222;background:#fbfaf5;max-width:1000px}"
      << "h1{font-size:24px;margin-bottom:2px}h2{font-size:19px;margin:22px 0 6px}"
      << ".asof{color:#666;margin-top:0}.mode,.days{background:#fff;border:1px solid "
         "#e2e0d8;border-radius:8px;"
      << "padding:8px 16px 12px;margin:14px 0}dl{display:grid;grid-template-columns:max-content auto;"
      << "gap:3px 14px;margin:6px 0 10px}dt{color:#555}dd{margin:0}.chart{display:block;max-width:100%}"
      << ".legend{color:#555;font-size:13px;margin:2px 0 0}.note{background:#fff4e0;border:1px solid #e8c27a;"
      << "border-radius:8px;padding:8px 14px}"
      << "ol.facts li{margin:3px 0;font-size:17px}</style></head><body>\n";
    s << "<h1>" << escape(heading(r)) << "</h1><p class=\"asof\">" << tr("as of ") << escape(dateLine(r.now))
      << "</p>\n";
    for (auto& note : historyNotes(r)) s << "<p class=\"note\">" << escape(note) << "</p>\n";
    if (r.modes.empty() && !r.historyUnreadable) s << "<p>" << tr("Nothing played yet.") << "</p>\n";
    s << "<section class=\"days\"><h2>" << trf("The last %d days", REPORT_DAYS) << "</h2>" << daysChart(r)
      << "<p class=\"legend\"><span style=\"color:#3b7dd8\">&#9632;</span> " << tr("minutes played (left scale)") << " "
      << "<span style=\"color:#2e9e5b\">&#9632;</span> " << tr("exercises solved at the first try (right scale)") << "</p>"
      << "</section>\n";
    for (const auto& m : r.modes) {
        s << "<section class=\"mode\" id=\"mode-" << escape(m.mode) << "\"><h2>" << escape(tr(m.title.c_str()))
          << "</h2><dl>"
          << "<dt>" << tr("levels open") << "</dt><dd class=\"open\">" << m.levelsOpen << tr(" of ") << m.totalLevels << "</dd>"
          << "<dt>" << tr("stars") << "</dt><dd class=\"stars\">" << escape(starsLine(m)) << "</dd>"
          << "<dt>" << tr("tried, not passed yet") << "</dt><dd class=\"tried\">" << escape(triedLine(m)) << "</dd>"
          << "<dt>" << tr("finished in the last 7 days") << "</dt><dd class=\"finished\">" << escape(finishedLine(m))
          << "</dd>"
          << "<dt>" << tr("time played") << "</dt><dd class=\"time\">" << escape(duration(m.msPlayed))
          << tr(" (last 7 days: ") << escape(duration(m.msLastWeek)) << ")</dd>"
          << "<dt>" << tr("exercises") << "</dt><dd class=\"exercises\">" << escape(exercisesLine(m)) << "</dd>"
          << "<dt>" << tr("last played") << "</dt><dd class=\"last\">" << escape(lastPlayedLine(m)) << "</dd></dl>"
          << starsChart(m) << "<p class=\"legend\"><span style=\"color:#f2b705\">&#9632;</span> " << tr("stars earned") << " "
          << "<span style=\"color:#7fb3d5\">&#9632;</span> " << tr("open, no stars yet") << " "
          << "<span style=\"color:#cfcfcf\">&#9632;</span> " << tr("locked") << "</p></section>\n";
    }
    s << "<h2>" << tr("Facts to practise") << "</h2>\n";
    if (r.missed.empty()) {
        s << "<p class=\"facts\">" << tr("None: no wrong answers so far.") << "</p>\n";
    } else {
        s << "<ol class=\"facts\">";
        for (const auto& f : r.missed) s << "<li>" << escape(factLine(f)) << "</li>";
        s << "</ol>\n";
    }
    s << factProgressHtml(r);
    s << "</body></html>\n";
    return s.str();
}

namespace {

// The records' directory of the options, or nullopt (and a line on `err`) for a profile
// that does not exist.
std::optional<std::filesystem::path> existingRecordDir(const AppOptions& o, std::ostream& err) {
    // A named profile has to exist already, and an empty path means that it does not. Without a
    // profile name the directory is returned without that check.
    std::filesystem::path dir =
        o.profile.empty() ? recordDir(o.dataDir, o.profile) : existingProfileDir(o.dataDir, o.profile);
    if (dir.empty()) {
        // Worked out again only to name, in the message, the directory where the profile was
        // looked for.
        dir = recordDir(o.dataDir, o.profile);
        const std::vector<std::string> names = profileNames(o.dataDir);
        std::string known;
        for (auto& n : names) known += (known.empty() ? "" : ", ") + n;
        err << "mathmeadow: no profile \"" << o.profile << "\" in " << dir.parent_path().string()
            << (known.empty() ? std::string(" (no profiles yet)") : " (profiles: " + known + ")") << "\n";
        return std::nullopt;
    }
    return dir;
}

// Whether `path` lies in `dir` or below it, both as the file system resolves them.
bool isWithin(const std::filesystem::path& path, const std::filesystem::path& dir) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    const std::filesystem::path d = std::filesystem::weakly_canonical(dir, ec);
    if (ec || d.empty()) return false;
    auto [end, at] = std::mismatch(d.begin(), d.end(), p.begin(), p.end());
    return end == d.end() || (std::next(end) == d.end() && end->empty());
}

// Why the page may not go to `target`: inside the data directory (profiles and all) it goes
// only to a page's name, so that it never replaces a record, the history or the lock, even
// through a link; empty when it may.
std::string refusedPage(const std::filesystem::path& target, const std::filesystem::path& dataDir) {
    std::error_code ec;
    std::filesystem::path dest = target;
    if (std::filesystem::is_symlink(target, ec)) dest = std::filesystem::weakly_canonical(target, ec);
    if (!isWithin(dest, dataDir)) return {};
    const std::string ext = dest.extension().string();
    if (ext == ".html" || ext == ".htm") return {};
    return "it is in the data directory " + engine::quoted(dataDir.string()) +
           ", whose files are the game's (a name ending in .html may go there)";
}

}  // namespace

// Files that were removed are listed even if another could not be, so a partial success is visible
// before the error. Finding no history at all is not a failure.
int runForgetHistory(const AppOptions& o, std::ostream& out, std::ostream& err) {
    auto dir = existingRecordDir(o, err);
    if (!dir) return 1;
    std::string error;
    auto removed = history::forget(*dir, error);
    if (removed.empty() && error.empty()) out << "no exercise history in " << dir->string() << "\n";
    for (auto& p : removed) out << "removed " << p.string() << "\n";
    if (!error.empty()) {
        err << "mathmeadow: could not remove " << error << "\n";
        return 1;
    }
    if (!removed.empty()) out << "the exercise history is forgotten; stars and levels are kept\n";
    // The stream's own state decides, so output that failed to be written gives status 1.
    return out ? 0 : 1;
}

int runReport(const AppOptions& o, std::ostream& out, std::ostream& err) {
    auto found = existingRecordDir(o, err);
    if (!found) return 1;
    const std::filesystem::path dir = *found;
    std::error_code ec;
    engine::RecordStore store(dir,
                              [&err](const std::string& line) { err << "mathmeadow: " << line << "\n"; });
    Report report = buildReport(store, history::now(), o.profile);
    const int status = report.historyUnreadable ? 1 : 0;
    if (report.historyUnreadable)
        err << "mathmeadow: the exercise history could not be read (" << report.historyCause
            << "): " << report.historyFile << "\n";
    if (o.reportHtml.empty()) {
        out << plainReport(report);
        return out ? status : 1;
    }
    // Written whole aside and renamed, so that a page open in a browser is never half a page;
    // only over a regular file, whose mode it keeps.
    const std::filesystem::path target = o.reportHtml;
    std::string why = refusedPage(target, recordDir(o.dataDir, {}));
    if (why.empty()) why = engine::writeWholeFile(target, htmlReport(report));
    if (!why.empty()) {
        err << "mathmeadow: could not write the report to " << engine::quoted(target.string()) << ": " << why
            << "\n";
        return 1;
    }
    out << "report written to " << target.string() << "\n";
    return status;
}

}  // namespace mm
