// Saves the addition progress record and appends to the exercise history, round after
// round, until it is killed. Usage: history_crash_child DATA_DIR PROGRESS_FILE
// It goes on from the last unit the history holds (a historycrash::Progress says how far
// each save got).

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "history_crash_protocol.h"
#include "progress/history.h"

// Opens both stores, finds the last level the history holds, then loops without end: round s saves
// the progress record and then appends one unit of level s. Each write stands between a started
// and a finished counter in the mapped file, so whoever kills the process can tell from started
// differing from finished which write was cut off. A failure ends the process with a code from 2
// to 6 instead.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DATA_DIR PROGRESS_FILE\n", argv[0]);
        return 2;
    }
    int fd = ::open(argv[2], O_RDWR | O_CLOEXEC);
    void* mem =
        fd < 0 ? MAP_FAILED
               : ::mmap(nullptr, sizeof(historycrash::Progress), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mem == MAP_FAILED) {
        std::perror(argv[2]);
        return 2;
    }
    auto* p = static_cast<historycrash::Progress*>(mem);
    std::atomic_ref<std::uint64_t> progressStarted(p->progressStarted), progressFinished(p->progressFinished);
    std::atomic_ref<std::uint64_t> historyStarted(p->historyStarted), historyFinished(p->historyFinished);

    engine::RecordStore store(argv[1]);
    engine::Record* progress = store.open(historycrash::PROGRESS_RECORD);
    if (progress->wasDamaged()) return 3;
    bool logged = false;
    mm::history::Store history(argv[1], [&logged](const std::string& line) {
        std::fprintf(stderr, "%s\n", line.c_str());
        logged = true;
    });
    if (!history.isOpen() || logged) return 4;
    std::uint64_t last = 0;
    {
        mm::history::Reading r = mm::history::openForReading(argv[1]);
        // On an empty table coalesce gives 0, so the first round is 1; a history that ends at
        // level 57 goes on with 58, which keeps the levels free of gaps.
        auto max = r.db.queryInt("SELECT coalesce(max(level), 0) FROM units");
        if (!max) return 4;
        last = std::uint64_t(*max);
    }

    for (std::uint64_t s = last + 1;; ++s) {
        historycrash::fillProgress(*progress, s);
        // Stored before the save begins: a kill inside the save then leaves started at s and
        // finished still at an earlier round.
        progressStarted.store(s);
        if (!store.save(historycrash::PROGRESS_RECORD)) return 5;
        progressFinished.store(s);

        mm::history::Unit unit;
        unit.mode = "addition";
        unit.level = int(s);
        unit.exercises = {{{7, 8, 15}, 2, {14}}, {{3, 4, 7}, 2, {}}};
        unit.ms = 5000;
        unit.date = 1798113600;
        historyStarted.store(s);
        if (!history.append(unit)) return 6;
        historyFinished.store(s);
    }
}
