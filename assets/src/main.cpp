// assetgen: draws every picture and makes every sound of Math Meadow.
//
//   assetgen OUTDIR                     generate the whole asset tree into OUTDIR
//   assetgen --languages OUTDIR         the other languages' labels and praise into it
//   assetgen --sheet FILE.png [OUTDIR]  contact sheets FILE-1.png, ... (of OUTDIR's files if given)
//   assetgen --list                     print every path that generation makes
#include <sched.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "catalog.h"
#include "l10n.h"
#include "runner.h"
#include "sheet.h"

namespace {

// The CPUs this process may run on (taskset, containers), not all the machine has.
unsigned usableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

int usage() {
    std::cerr << "usage: assetgen OUTDIR\n"
                 "       assetgen --languages OUTDIR\n"
                 "       assetgen --sheet FILE.png [OUTDIR]\n"
                 "       assetgen --list\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    try {
        if (first == "--list" && argc == 2) {
            for (const auto& p : assetgen::allPaths()) std::cout << p << "\n";
            return 0;
        }
        if (first == "--sheet" && (argc == 3 || argc == 4)) {
            std::optional<std::filesystem::path> from;
            if (argc == 4) from = argv[3];
            for (const auto& p : assetgen::drawSheets(argv[2], from)) std::cout << p.string() << "\n";
            return 0;
        }
        if (first == "--languages" && argc == 3) {
            assetgen::readCatalogues();
            return assetgen::generateLanguages(argv[2], usableCpus()) ? 0 : 1;
        }
        if (argc == 2 && !first.empty() && first[0] != '-') {
            return assetgen::generateAll(first, usableCpus()) ? 0 : 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "assetgen: " << e.what() << "\n";
        return 1;
    }
    return usage();
}
