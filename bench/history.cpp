// The exercise history at 10,000 and 1,000,000 stored units: one append (a pair with a
// wrong answer, and its stay), as the play scene makes it on a solved pair, with the worst
// append of the run beside the mean; the report read over the whole history; and the
// file's size per 10,000 units. The histories are made once per size in $TMPDIR (or /tmp).
#include "progress/history.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "engine/store/record_store.h"
#include "engine/store/sqlite.h"
#include "game/report.h"

namespace fs = std::filesystem;
namespace history = mm::history;

namespace {

// Builds large exercise histories straight through SQL, then times the game's own append and
// report code on them. The directory made for a size is kept for the rest of the process, so
// benchmarks asking for the same size share one file, and units appended by one are there for the
// next. All dates are derived from this fixed moment, which makes the data and the report the same
// on whatever day the program runs.
constexpr std::int64_t NOW = 1798113600;

// The unit depends on i alone, so every run stores the same data. For i = 12: subtraction, level
// 13, a = 2, b = 1, shown 2, 1, 3 and then 1, 2, 3, with the wrong answer 4 in the first exercise
// because 12 divides by 4.
history::Unit pair(int i) {
    history::Unit u;
    u.mode = i % 3 == 0 ? "subtraction" : "addition";
    u.level = 1 + i % 60;
    const int a = i % 10, b = (i / 10) % 10;
    u.exercises = {{{a, b, a + b}, 2, i % 4 == 0 ? std::vector<int>{a + b + 1} : std::vector<int>{}},
                   {{b, a, a + b}, 2, {}}};
    u.ms = 4000 + i % 5000;
    // Units lie 30 apart, the oldest first: i = 0 is 30,000,000 before NOW and i = 999,999 is 30
    // before it.
    u.date = NOW - (1000000 - i) * 30;
    // Every tenth unit ends a level, and only those carry stars, from 1 to 3: i = 19 gets 1 + 19 %
    // 3 = 2.
    u.finished = i % 10 == 9;
    u.stars = u.finished ? 1 + i % 3 : 0;
    return u;
}

// A history of `units` units, made in one transaction with the game's own schema.
fs::path historyOf(int units) {
    static std::map<int, fs::path> made;
    if (auto it = made.find(units); it != made.end()) return it->second;
    const char* tmp = std::getenv("TMPDIR");
    const fs::path dir = fs::path(tmp ? tmp : "/tmp") / ("mathmeadow_bench_history_" + std::to_string(units));
    // Clears what an earlier run left, so that the file starts with exactly the units asked for.
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        // The block closes the database before anyone else opens the file; the statements,
        // declared later, are destroyed before the connection.
        engine::sql::Db db;
        db.open(history::fileIn(dir), false);
        // Has to come before BEGIN, as SQLite cannot switch to WAL inside a transaction.
        db.exec("PRAGMA journal_mode=WAL");
        history::migrate(db);
        db.exec("BEGIN");
        auto unit =
            db.prepare("INSERT INTO units(mode, level, date, ms, finished, stars) VALUES(?,?,?,?,?,?)");
        auto ex =
            db.prepare("INSERT INTO exercises(unit, pos, shown, hidden, wrong_count) VALUES(?,?,?,?,?)");
        auto wrong = db.prepare("INSERT INTO wrong_answers(unit, exercise, pos, value) VALUES(?,?,?,?)");
        auto stay = db.prepare("INSERT INTO stays(mode, date, ms) VALUES(?,?,?)");
        for (int i = 0; i < units; ++i) {
            const history::Unit u = pair(i);
            unit.bind(1, std::string_view(u.mode))
                .bind(2, u.level)
                .bind(3, u.date)
                .bind(4, std::int64_t(u.ms));
            unit.bind(5, u.finished ? 1 : 0).bind(6, u.stars).run();
            // Read before the exercises go in, since their inserts would change the last id.
            const std::int64_t id = db.lastInsertId();
            for (int k = 0; k < 2; ++k) {
                const auto& e = u.exercises[size_t(k)];
                std::string shown;
                for (size_t n = 0; n < e.shown.size(); ++n)
                    shown += (n ? "," : "") + std::to_string(e.shown[n]);
                ex.bind(1, id).bind(2, k).bind(3, std::string_view(shown)).bind(4, e.hidden);
                ex.bind(5, int(e.wrong.size())).run();
                for (size_t w = 0; w < e.wrong.size(); ++w)
                    wrong.bind(1, id).bind(2, k).bind(3, int(w)).bind(4, e.wrong[w]).run();
            }
            if (i % 10 == 0) stay.bind(1, std::string_view(u.mode)).bind(2, u.date).bind(3, 60000).run();
        }
        db.exec("COMMIT");
    }
    made[units] = dir;
    return dir;
}

// Both benchmarks report through here to have the same set of counters; the report passes 0 for
// the worst append.
void counters(benchmark::State& state, const fs::path& dir, double worstUs) {
    std::error_code ec;
    const double bytes = double(fs::file_size(history::fileIn(dir), ec));
    state.counters["bytes_per_10k_units"] = bytes / double(state.range(0)) * 10000;
    state.counters["worst_us"] = worstUs;
}

void BM_HistoryAppend(benchmark::State& state) {
    const fs::path dir = historyOf(int(state.range(0)));
    history::Store store(dir, {});
    // One stay serves the whole run and grows by 5000 with each append, from 5000 up to 10,000,000
    // at the 2000th.
    history::Stay stay{0, "addition", NOW, 0};
    double worst = 0, first = 0;
    int i = 0;
    for (auto _ : state) {
        history::Unit u = pair(i++);
        stay.ms += 5000;
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = store.append(u, &stay);
        const double us =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        // i was already raised when the unit was made, so 1 means the first append. It is kept
        // apart, or it would hide the worst of the later ones.
        if (i == 1)
            first = us;  // reads the pages it needs from the file: once per start
        else
            worst = std::max(worst, us);
        if (!ok) state.SkipWithError("append failed");
    }
    counters(state, dir, worst);
    state.counters["first_us"] = first;
}
BENCHMARK(BM_HistoryAppend)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_HistoryReport(benchmark::State& state) {
    const fs::path dir = historyOf(int(state.range(0)));
    engine::RecordStore store(dir);
    for (auto _ : state) {
        mm::Report r = mm::buildReport(store, NOW);
        benchmark::DoNotOptimize(r);
        if (r.historyUnreadable) state.SkipWithError(r.historyCause.c_str());
    }
    counters(state, dir, 0);
    state.counters["first_us"] = 0;
}
BENCHMARK(BM_HistoryReport)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
