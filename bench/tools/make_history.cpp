// make_history DIR UNITS: a data directory as a child leaves it after play, for probing the
// game and timing the report from outside: the addition record (levels 1 to 3 open, 3 and
// 2 stars) and a history of UNITS units up to now.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "bench/history_fixture.h"
#include "engine/store/record_store.h"

int main(int argc, char** argv) {
    if (argc != 3 || std::atoi(argv[2]) < 0) {
        std::fprintf(stderr, "usage: make_history DIR UNITS\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    engine::RecordStore store(dir);
    engine::Record* r = store.open("zorblm_levels_addition");
    std::vector<bool> locked(60, true);
    locked[0] = locked[1] = locked[2] = false;
    std::vector<int> stars(60, 0);
    stars[0] = 3;
    stars[1] = 2;
    r->set("locked", engine::makeList(locked));
    r->set("starsOnLevel", engine::makeList(stars));
    r->set("levelScores", engine::makeList(std::vector<int>(60, 0)));
    r->set("currentPage", 1);
    if (!store.save("zorblm_levels_addition")) return 1;
    // Units 30 s apart (see historyPair), the last one a minute ago.
    const int units = std::atoi(argv[2]);
    const std::int64_t now = std::int64_t(std::time(nullptr)) - 60 + std::int64_t(1000000 - units + 1) * 30;
    if (!mmbench::writeHistory(dir, units, now)) {
        std::fprintf(stderr, "make_history: could not write the history in %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
