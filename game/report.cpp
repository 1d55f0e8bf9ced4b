#include "game/report.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <tuple>

#include "app/constants.h"
#include "app/scene_names.h"
#include "engine/platform/file_write.h"
#include "engine/platform/log.h"
#include "engine/store/record_store.h"
#include "game/profile.h"
#include "progress/history.h"
#include "progress/level_manager.h"

namespace mm {

namespace {

std::string titleOf(const std::string& mode) {
    if (mode == MISSING_NUMBER) return "Missing number";
    std::string t = mode;
    if (!t.empty() && t[0] >= 'a' && t[0] <= 'z') t[0] = char(t[0] - 'a' + 'A');
    return t;
}

const char* signOf(const std::string& mode) {
    if (mode == ADDITION) return "+";
    if (mode == SUBTRACTION) return "\u2212";
    if (mode == MULTIPLICATION) return "\u00d7";
    if (mode == DIVISION) return "\u00f7";
    return nullptr;
}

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
        std::snprintf(buf, sizeof buf, "%lld h %02lld min", s / 3600, (s % 3600) / 60);
    else if (s >= 60)
        std::snprintf(buf, sizeof buf, "%lld min %lld s", s / 60, s % 60);
    else
        std::snprintf(buf, sizeof buf, "%lld s", s);
    return buf;
}

std::string starsWord(int n) {
    return std::to_string(n) + (n == 1 ? " star" : " stars");
}

// "level 1: 3 stars, level 2: 1 star", or "none yet".
std::string starsLine(const ModeReport& m) {
    std::string s;
    for (size_t i = 0; i < m.stars.size(); ++i)
        if (m.stars[i] > 0)
            s += (s.empty() ? "" : ", ") + ("level " + std::to_string(i + 1) + ": " + starsWord(m.stars[i]));
    return s.empty() ? "none yet" : s;
}

std::string finishedLine(const ModeReport& m) {
    std::string s;
    for (auto& f : m.finishedLastWeek)
        s += (s.empty() ? "" : ", ") + ("level " + std::to_string(f.level) + " (" + starsWord(f.stars) + ")");
    return s.empty() ? "none" : s;
}

std::string factLine(const FactReport& f) {
    return f.text + ": " + std::to_string(f.tries) + (f.tries == 1 ? " try, " : " tries, ") +
           std::to_string(f.wrong) + " wrong";
}

std::string dateLine(std::int64_t now) {
    std::string d = history::formatDate(now);  // 2026-12-24T08:05:00Z
    return d.substr(0, 10) + " " + d.substr(11, 5) + " UTC";
}

std::string heading(const Report& r) {
    return r.profile.empty() ? std::string("Math Meadow: what was practised")
                             : "Math Meadow: what " + r.profile + " practised";
}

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
      << escape(m.title) << ": stars across its levels\">";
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
          << "\" height=\"" << h << "\" fill=\"" << fill << "\"><title>level " << i + 1 << ": "
          << starsWord(stars) << (open ? "" : " (locked)") << "</title></rect>";
        if (i == 0 || (i + 1) % 10 == 0)
            s << "<text x=\"" << x + barW / 2 << "\" y=\"" << top + height + 16
              << "\" font-size=\"11\" text-anchor=\"middle\">" << i + 1 << "</text>";
    }
    s << "<text x=\"" << left << "\" y=\"" << total - 4 << "\" font-size=\"11\">level</text></svg>";
    return s.str();
}

int wholeStars(const nlohmann::json& v) {
    if (!v.is_number()) return 0;
    double d = v.get<double>();
    if (!std::isfinite(d)) return 0;
    return int(std::clamp(std::round(d), 0.0, 3.0));
}

}  // namespace

std::string factText(const std::string& mode, const std::vector<int>& shown, int hidden) {
    if (mode == COUNTING && shown.size() == 1) return "count " + std::to_string(shown[0]);
    if (mode == COMPARISON && shown.size() == 1) return "match " + std::to_string(shown[0]);
    if (const char* sign = signOf(mode); sign && shown.size() == 3) {
        std::string a = hidden == 0 ? "_" : std::to_string(shown[0]);
        std::string b = hidden == 1 ? "_" : std::to_string(shown[1]);
        std::string text = a + " " + sign + " " + b;
        return hidden == 2 ? text : text + " = " + std::to_string(shown[2]);
    }
    return joinInts(shown, hidden, ", ");
}

Report buildReport(const engine::RecordStore& store, std::int64_t now, const std::string& profile) {
    Report r;
    r.profile = profile;
    r.now = now;
    const auto units = history::read(store);
    const std::int64_t weekAgo = now - REPORT_WEEK_SECONDS;

    for (const auto& scenes : modeScenes()) {
        auto settings = levelManagerSettings(scenes.mode);
        if (!settings) continue;
        ModeReport m;
        m.mode = scenes.mode;
        m.title = titleOf(scenes.mode);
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
        std::map<int, int> finished;
        for (const auto& u : units) {
            if (u.mode != m.mode) continue;
            played = true;
            m.msPlayed += u.ms;
            if (u.date < weekAgo || u.date > now) continue;
            m.msLastWeek += u.ms;
            if (u.finished) finished[u.level] = std::max(finished[u.level], u.stars);
        }
        for (auto& [level, stars] : finished) m.finishedLastWeek.push_back({level, stars});
        if (played) r.modes.push_back(std::move(m));
    }

    // Facts by mode and exercise, in the order first met so that ties keep a stable order.
    std::map<std::tuple<std::string, std::vector<int>, int>, size_t> index;
    std::vector<FactReport> facts;
    for (const auto& u : units)
        for (const auto& e : u.exercises) {
            auto key = std::make_tuple(u.mode, e.shown, e.hidden);
            auto [it, added] = index.emplace(key, facts.size());
            if (added) facts.push_back({factText(u.mode, e.shown, e.hidden), 0, 0});
            facts[it->second].tries += 1;
            facts[it->second].wrong += int(e.wrong.size());
        }
    std::erase_if(facts, [](const FactReport& f) { return f.wrong == 0; });
    std::stable_sort(facts.begin(), facts.end(), [](const FactReport& a, const FactReport& b) {
        return a.wrong != b.wrong ? a.wrong > b.wrong : a.tries > b.tries;
    });
    if (facts.size() > MAX_FACTS) facts.resize(MAX_FACTS);
    r.missed = std::move(facts);
    return r;
}

std::string plainReport(const Report& r) {
    std::ostringstream s;
    s << heading(r) << "\n"
      << "as of " << dateLine(r.now) << "\n";
    if (r.modes.empty()) s << "\nNothing played yet.\n";
    for (const auto& m : r.modes) {
        s << "\n" << m.title << "\n";
        s << "  levels open: " << m.levelsOpen << " of " << m.totalLevels << "\n";
        s << "  stars: " << starsLine(m) << "\n";
        s << "  finished in the last 7 days: " << finishedLine(m) << "\n";
        s << "  time played: " << duration(m.msPlayed) << " (last 7 days: " << duration(m.msLastWeek)
          << ")\n";
    }
    s << "\nFacts to practise (most often missed):\n";
    if (r.missed.empty()) s << "  none: no wrong answers so far\n";
    for (const auto& f : r.missed) s << "  " << factLine(f) << "\n";
    return s.str();
}

std::string htmlReport(const Report& r) {
    std::ostringstream s;
    s << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      << "<title>" << escape(heading(r)) << "</title><style>"
      << "body{font-family:sans-serif;margin:24px;color:#222;background:#fbfaf5;max-width:1000px}"
      << "h1{font-size:24px;margin-bottom:2px}h2{font-size:19px;margin:22px 0 6px}"
      << ".asof{color:#666;margin-top:0}.mode{background:#fff;border:1px solid #e2e0d8;border-radius:8px;"
      << "padding:8px 16px 12px;margin:14px 0}dl{display:grid;grid-template-columns:max-content auto;"
      << "gap:3px 14px;margin:6px 0 10px}dt{color:#555}dd{margin:0}.chart{display:block;max-width:100%}"
      << ".legend{color:#555;font-size:13px;margin:2px 0 0}"
      << "ol.facts li{margin:3px 0;font-size:17px}</style></head><body>\n";
    s << "<h1>" << escape(heading(r)) << "</h1><p class=\"asof\">as of " << escape(dateLine(r.now))
      << "</p>\n";
    if (r.modes.empty()) s << "<p>Nothing played yet.</p>\n";
    for (const auto& m : r.modes) {
        s << "<section class=\"mode\" id=\"mode-" << escape(m.mode) << "\"><h2>" << escape(m.title)
          << "</h2><dl>"
          << "<dt>levels open</dt><dd class=\"open\">" << m.levelsOpen << " of " << m.totalLevels << "</dd>"
          << "<dt>stars</dt><dd class=\"stars\">" << escape(starsLine(m)) << "</dd>"
          << "<dt>finished in the last 7 days</dt><dd class=\"finished\">" << escape(finishedLine(m))
          << "</dd>"
          << "<dt>time played</dt><dd class=\"time\">" << escape(duration(m.msPlayed))
          << " (last 7 days: " << escape(duration(m.msLastWeek)) << ")</dd></dl>" << starsChart(m)
          << "<p class=\"legend\"><span style=\"color:#f2b705\">&#9632;</span> stars earned "
          << "<span style=\"color:#7fb3d5\">&#9632;</span> open, no stars yet "
          << "<span style=\"color:#cfcfcf\">&#9632;</span> locked</p></section>\n";
    }
    s << "<h2>Facts to practise</h2>\n";
    if (r.missed.empty()) {
        s << "<p class=\"facts\">None: no wrong answers so far.</p>\n";
    } else {
        s << "<ol class=\"facts\">";
        for (const auto& f : r.missed) s << "<li>" << escape(factLine(f)) << "</li>";
        s << "</ol>\n";
    }
    s << "</body></html>\n";
    return s.str();
}

int runReport(const AppOptions& o, std::ostream& out, std::ostream& err) {
    const std::filesystem::path dir = recordDir(o.dataDir, o.profile);
    std::error_code ec;
    if (!o.profile.empty() && !std::filesystem::is_directory(dir, ec)) {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(dir.parent_path(), ec))
            if (e.is_directory(ec) && isValidProfileName(e.path().filename().string()))
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        std::string known;
        for (auto& n : names) known += (known.empty() ? "" : ", ") + n;
        err << "mathmeadow: no profile \"" << o.profile << "\" in " << dir.parent_path().string()
            << (known.empty() ? std::string(" (no profiles yet)") : " (profiles: " + known + ")") << "\n";
        return 1;
    }
    engine::RecordStore store(dir,
                              [&err](const std::string& line) { err << "mathmeadow: " << line << "\n"; });
    Report report = buildReport(store, history::now(), o.profile);
    if (o.reportHtml.empty()) {
        out << plainReport(report);
        return out ? 0 : 1;
    }
    // Written whole aside and renamed, so that a page open in a browser is never half a page;
    // only over a regular file, whose mode it keeps.
    const std::filesystem::path target = o.reportHtml;
    if (std::string why = engine::writeWholeFile(target, htmlReport(report)); !why.empty()) {
        err << "mathmeadow: could not write the report to " << engine::quoted(target.string()) << ": " << why
            << "\n";
        return 1;
    }
    out << "report written to " << target.string() << "\n";
    return 0;
}

}  // namespace mm
