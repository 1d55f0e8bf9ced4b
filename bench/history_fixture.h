// A data directory with a played history, for the benchmarks and the probes: `units` pairs of
// addition and subtraction over the last months (a wrong answer in one of four, a finish in
// one of ten, a stay every ten units), written in one transaction with the game's own schema,
// its facts made from them at the end.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/store/sqlite.h"
#include "progress/history.h"

namespace mmbench {

inline constexpr std::int64_t HISTORY_NOW = 1798113600;  // 2026-12-24T12:00:00Z

inline mm::history::Unit historyPair(int i, std::int64_t now = HISTORY_NOW) {
    mm::history::Unit u;
    u.mode = i % 3 == 0 ? "subtraction" : "addition";
    u.level = 1 + i % 60;
    const int a = i % 10, b = (i / 10) % 10;
    u.exercises = {{{a, b, a + b}, 2, i % 4 == 0 ? std::vector<int>{a + b + 1} : std::vector<int>{}},
                   {{b, a, a + b}, 2, {}}};
    u.ms = 4000 + i % 5000;
    u.date = now - std::int64_t(1000000 - i) * 30;
    u.finished = i % 10 == 9;
    u.stars = u.finished ? 1 + i % 3 : 0;
    return u;
}

// Writes the history file of `dir` (made when missing); false when SQLite refused a step.
inline bool writeHistory(const std::filesystem::path& dir, int units, std::int64_t now = HISTORY_NOW) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    engine::sql::Db db;
    if (!db.open(mm::history::fileIn(dir), false) || !db.exec("PRAGMA journal_mode=WAL") ||
        !mm::history::migrate(db) || !db.exec("BEGIN"))
        return false;
    auto unit = db.prepare("INSERT INTO units(mode, level, date, ms, finished, stars) VALUES(?,?,?,?,?,?)");
    auto ex = db.prepare("INSERT INTO exercises(unit, pos, shown, hidden, wrong_count) VALUES(?,?,?,?,?)");
    auto wrong = db.prepare("INSERT INTO wrong_answers(unit, exercise, pos, value) VALUES(?,?,?,?)");
    auto stay = db.prepare("INSERT INTO stays(mode, date, ms) VALUES(?,?,?)");
    bool ok = unit.ok() && ex.ok() && wrong.ok() && stay.ok();
    for (int i = 0; ok && i < units; ++i) {
        const mm::history::Unit u = historyPair(i, now);
        ok = unit.bind(1, std::string_view(u.mode))
                 .bind(2, u.level)
                 .bind(3, u.date)
                 .bind(4, std::int64_t(u.ms))
                 .bind(5, u.finished ? 1 : 0)
                 .bind(6, u.stars)
                 .run();
        const std::int64_t id = db.lastInsertId();
        for (int k = 0; ok && k < 2; ++k) {
            const auto& e = u.exercises[size_t(k)];
            std::string shown;
            for (size_t n = 0; n < e.shown.size(); ++n) shown += (n ? "," : "") + std::to_string(e.shown[n]);
            ok = ex.bind(1, id)
                     .bind(2, k)
                     .bind(3, std::string_view(shown))
                     .bind(4, e.hidden)
                     .bind(5, int(e.wrong.size()))
                     .run();
            for (size_t w = 0; ok && w < e.wrong.size(); ++w)
                ok = wrong.bind(1, id).bind(2, k).bind(3, int(w)).bind(4, e.wrong[w]).run();
        }
        if (ok && i % 10 == 0)
            ok = stay.bind(1, std::string_view(u.mode)).bind(2, u.date).bind(3, 60000).run();
    }
    return ok && mm::history::writeFacts(db) && db.exec("COMMIT");
}

}  // namespace mmbench
