// The exercise history at 10,000 and 1,000,000 stored units: one append (a pair with a
// wrong answer, and its stay), as the play scene makes it on a solved pair, with the worst
// append of the run beside the mean; the report read over the whole history; and the
// file's size per 10,000 units; and a practice round built as the game builds it: the mode's
// facts read from the history, those due today, and the round of ten pairs filled up from the
// highest level's facts. The histories are made once per size in $TMPDIR (or /tmp).
#include "progress/history.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>

#include "bench/history_fixture.h"
#include "engine/store/record_store.h"
#include "engine/store/sqlite.h"
#include "game/report.h"

namespace fs = std::filesystem;
namespace history = mm::history;

namespace {

constexpr std::int64_t NOW = mmbench::HISTORY_NOW;

history::Unit pair(int i) {
    return mmbench::historyPair(i);
}

// A history of `units` units, made once per size.
fs::path historyOf(int units) {
    static std::map<int, fs::path> made;
    if (auto it = made.find(units); it != made.end()) return it->second;
    const char* tmp = std::getenv("TMPDIR");
    const fs::path dir = fs::path(tmp ? tmp : "/tmp") / ("mathmeadow_bench_history_" + std::to_string(units));
    fs::remove_all(dir);
    mmbench::writeHistory(dir, units);
    made[units] = dir;
    return dir;
}

void counters(benchmark::State& state, const fs::path& dir, double worstUs) {
    std::error_code ec;
    const double bytes = double(fs::file_size(history::fileIn(dir), ec));
    state.counters["bytes_per_10k_units"] = bytes / double(state.range(0)) * 10000;
    state.counters["worst_us"] = worstUs;
    state.counters["facts"] = 0;
    state.counters["due"] = 0;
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

void BM_PracticeRound(benchmark::State& state) {
    const fs::path dir = historyOf(int(state.range(0)));
    history::Store store(dir, {});
    const std::int64_t today = mm::facts::dayNumber(NOW);
    std::mt19937 rng(1);
    mm::facts::Draw draw = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    size_t due = 0, facts = 0;
    for (auto _ : state) {
        const std::vector<mm::facts::Fact> all = store.facts("addition");
        const std::vector<mm::facts::Fact> dueNow = mm::facts::dueOn(all, today);
        int highest = 0;
        for (auto& f : all) highest = std::max(highest, f.level);
        std::vector<mm::facts::Fact> level;
        for (auto& f : all)
            if (f.level == highest) level.push_back(f);
        const auto round = mm::facts::buildRound(dueNow, level, mm::facts::ROUND_UNITS * 2, draw);
        benchmark::DoNotOptimize(round);
        if (round.empty()) state.SkipWithError("no round");
        due = dueNow.size();
        facts = all.size();
    }
    counters(state, dir, 0);
    state.counters["first_us"] = 0;
    state.counters["facts"] = double(facts);
    state.counters["due"] = double(due);
}
BENCHMARK(BM_PracticeRound)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(50);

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
