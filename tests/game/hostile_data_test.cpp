// The history's files, the report and the lock in hostile surroundings: one row per thing
// spoilt around a data directory of good records and a good history of 40 units. Each row
// runs the game, the report or the history's store and says what went wrong ("" when all
// is sound): nothing hangs, nothing is read without bound, nothing outside the directory is
// written, only damage is kept aside, the report counts true and writes nothing, and the
// lock cannot be sidestepped.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/store/record_store.h"
#include "engine/store/sqlite.h"
#include "game/report.h"
#include "progress/history.h"
#include "tests/support/binary_run.h"
#include "tests/support/running_game.h"

namespace fs = std::filesystem;
namespace history = mm::history;

namespace {

constexpr std::int64_t NOW = 1798113600;  // 2026-12-24T12:00:00Z
const char* const HISTORY = "mathmeadow_history.sqlite";
const char* const OLD = "mathmeadow_history.json";

struct Fixture {
    mmtest::TempDir tmp;
    fs::path d = tmp.path() / "D", o = tmp.path() / "O";
    std::string record;  // the addition record's bytes

    Fixture() {
        fs::create_directories(o);
        // Readable by the user a read-only run drops to.
        fs::permissions(tmp.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
        engine::RecordStore store(d);
        for (const char* name : {"zorblm_levels_addition", "zorblm_levels_subtraction"}) {
            engine::Record* r = store.open(name);
            r->set("locked", engine::makeList(std::vector<bool>{false, false, true}));
            r->set("starsOnLevel", engine::makeList(std::vector<int>{3, 0, 0}));
            r->set("currentPage", 1);
            store.save(name);
        }
        record = mmtest::readFile(d / "zorblm_levels_addition.json");
        writeHistory(d, 40);
    }
    static void writeHistory(const fs::path& dir, int units) {
        history::Store hs(dir, {});
        history::Stay stay{0, "addition", NOW - 3600, 0};
        for (int i = 0; i < units; ++i) {
            stay.ms += 8000;
            hs.append(unit(1 + i % 3, 8000, NOW - 3600 + i * 8), &stay);
        }
    }
    static history::Unit unit(int level, double ms, std::int64_t date) {
        history::Unit u;
        u.mode = "addition";
        u.level = level;
        u.exercises = {{{7, 8, 15}, 2, {14}}, {{3, 4, 7}, 2, {}}};
        u.ms = ms;
        u.date = date;
        return u;
    }
    fs::path file() const { return d / HISTORY; }
    size_t units(const fs::path& dir) const { return history::read(dir).size(); }
    std::vector<std::string> named(const std::string& prefix) const {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(d))
            if (e.path().filename().string().rfind(prefix, 0) == 0)
                out.push_back(e.path().filename().string());
        return out;
    }
    std::vector<std::string> keptAside() const { return named(std::string(HISTORY) + ".corrupt-"); }

    // A run of the game (a start and a quit) or of the report, ended after 10 s.
    mmtest::BinaryRun game(const std::string& launcher = "") const {
        return mmtest::runGame("--headless --control --data-dir '" + d.string() + "'", "quit\n",
                               "timeout -k 2 10 " + launcher, mmtest::Stderr::Merge);
    }
    mmtest::BinaryRun report(const std::string& args = "", const std::string& launcher = "") const {
        return mmtest::runGame("--report " + args + " --data-dir '" + d.string() + "'", "",
                               "timeout -k 2 10 " + launcher, mmtest::Stderr::Merge);
    }
    // The old JSON history: six entries of `level` and `ms`, and one good one of 8 s.
    void oldHistory(int level, const std::string& ms) const {
        fs::remove(file());
        auto entry = [](int lv, const std::string& t) {
            return nlohmann::json(R"({"version":1,"mode":"addition","level":)" + std::to_string(lv) +
                                  R"(,"date":"2026-12-24T11:00:00Z","ms":)" + t +
                                  R"(,"shown":[[7,8,15],[3,4,7]],"hidden":[2,2],"wrong":[[],[]]})")
                .dump();
        };
        std::string entries;
        for (int i = 0; i < 6; ++i) entries += entry(level, ms) + ",";
        mmtest::writeFile(d / OLD, "{\"entries\":[" + entries + entry(2, "8000") + "]}");
    }
    // Run as an ordinary user even under root, so that a read-only directory is one.
    std::string readOnly() const {
        std::string launcher;
        if (::geteuid() == 0) {
            for (auto& e : fs::recursive_directory_iterator(d)) ::lchown(e.path().c_str(), 65534, 65534);
            ::lchown(d.c_str(), 65534, 65534);
            launcher = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
        }
        fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        return launcher;
    }
};

std::string said(const mmtest::BinaryRun& run) {
    return " (status " + std::to_string(run.exitCode) + "): " + run.out.substr(0, 600);
}

bool has(const mmtest::BinaryRun& run, const std::string& text) {
    return run.out.find(text) != std::string::npos;
}

// How much memory a run may take: the game reading without bound aborts instead of taking
// the machine (the sanitizers reserve more address space than any bound).
std::string memoryBound() {
#ifdef __SANITIZE_ADDRESS__
    return "";
#else
    return "prlimit --as=3000000000 ";
#endif
}

// A companion of the history that is a link: the game writes nothing through it, keeps the
// history as it is, and says so in a line.
std::string companionLink(Fixture& f, const std::string& suffix) {
    fs::create_symlink(f.o / "elsewhere", f.d / (std::string(HISTORY) + suffix));
    auto run = f.game();
    if (run.exitCode != 0 || !f.keptAside().empty()) return "a good history was kept aside" + said(run);
    if (fs::exists(f.o / "elsewhere")) return "written through the link";
    if (!has(run, suffix + " is a symbolic link")) return "no line about the link" + said(run);
    return f.units(f.d) == 40 ? "" : "the history lost units";
}

struct Row {
    const char* name;
    std::function<std::string(Fixture&)> run;
};

const Row ROWS[] = {
    {"FifoAsTheOldJsonHistory",
     [](Fixture& f) -> std::string {
         ::mkfifo((f.d / OLD).c_str(), 0644);
         auto run = f.game();
         if (run.exitCode != 0) return "the game did not start and end" + said(run);
         if (fs::exists(fs::symlink_status(f.d / OLD)) || f.named(std::string(OLD) + ".corrupt-").size() != 1)
             return "the FIFO is not kept aside";
         if (f.units(f.d) != 40) return "the history lost units";
         return "";
     }},
    {"FifoAsTheOldJsonHistoryForTheReport",
     [](Fixture& f) -> std::string {
         fs::remove(f.file());
         ::mkfifo((f.d / OLD).c_str(), 0644);
         auto run = f.report();
         if (run.exitCode != 1 || !has(run, "not a regular file")) return "the report" + said(run);
         return fs::is_fifo(f.d / OLD) ? "" : "the report changed the directory";
     }},
    {"OldJsonHistoryALinkToDevZero",
     [](Fixture& f) -> std::string {
         fs::create_symlink("/dev/zero", f.d / OLD);
         auto run = f.game(memoryBound());
         if (run.exitCode != 0) return "the game" + said(run);
         if (!has(run, "symbolic link")) return "no line about the link" + said(run);
         auto aside = f.named(std::string(OLD) + ".corrupt-");
         if (aside.size() != 1 || !fs::is_symlink(f.d / aside[0]))
             return "the link is not kept aside as it was";
         return f.units(f.d) == 40 ? "" : "the history lost units";
     }},
    {"TheHistoryALinkToAnotherHistory",
     [](Fixture& f) -> std::string {
         Fixture::writeHistory(f.o, 5);
         fs::remove(f.file());
         fs::create_symlink(f.o / HISTORY, f.file());
         std::vector<std::string> lines;
         {
             history::Store hs(f.d, [&](const std::string& l) { lines.push_back(l); });
             hs.append(Fixture::unit(1, 5000, NOW));
         }
         if (f.units(f.o) != 5) return "a unit was written into the history the link names";
         for (const char* suffix : {"-wal", "-shm"})
             if (fs::exists(f.o / (std::string(HISTORY) + suffix)))
                 return std::string("a ") + suffix + " was made beside it";
         if (fs::is_symlink(f.file()) || f.units(f.d) != 1) return "no history of the directory's own begins";
         if (lines.size() != 1 || f.keptAside().size() != 1)
             return "the link is not kept aside with one line";
         return "";
     }},
    {"FifoAsTheHistory",
     [](Fixture& f) -> std::string {
         fs::remove(f.file());
         ::mkfifo(f.file().c_str(), 0644);
         auto run = f.report();
         if (run.exitCode != 1 || !has(run, "not a regular file")) return "the report" + said(run);
         run = f.game();
         if (run.exitCode != 0 || f.keptAside().size() != 1 || !fs::is_regular_file(f.file()))
             return "the game does not keep the FIFO aside" + said(run);
         run = f.game();
         return has(run, "not kept") ? "the next start keeps no history either" + said(run) : "";
     }},
    {"AFullDiskAtStart",
     [](Fixture& f) -> std::string {
         const pid_t pid = ::fork();
         if (pid == 0) {
             ::signal(SIGXFSZ, SIG_IGN);
             rlimit limit{4096, 4096};
             ::setrlimit(RLIMIT_FSIZE, &limit);
             int lines = 0;
             {
                 history::Store hs(f.d, [&](const std::string&) { ++lines; });
             }
             _exit(lines);
         }
         int status = 0;
         ::waitpid(pid, &status, 0);
         if (!f.keptAside().empty()) return "a good history was kept aside as damaged";
         if (f.units(f.d) != 40) return "the history lost units";
         return WIFEXITED(status) && WEXITSTATUS(status) == 1 ? "" : "not one line";
     }},
    {"AWalThatIsALink", [](Fixture& f) { return companionLink(f, "-wal"); }},
    {"AShmThatIsALink", [](Fixture& f) { return companionLink(f, "-shm"); }},
    {"ExercisesTableDropped",
     [](Fixture& f) -> std::string {
         {
             engine::sql::Db db;
             db.open(f.file(), false);
             db.exec("DROP TABLE exercises");
         }
         auto run = f.game();
         if (f.keptAside().size() != 1) return "the unusable history is not kept aside" + said(run);
         run = f.game();
         if (has(run, "not kept")) return "no new history begins" + said(run);
         return history::openForReading(f.d).state == history::Reading::State::Ok
                    ? ""
                    : "the new history is unreadable";
     }},
    {"OurIdSchemaZeroAndAnotherUnitsTable",
     [](Fixture& f) -> std::string {
         fs::remove(f.file());
         {
             engine::sql::Db db;
             db.open(f.file(), false);
             db.exec(
                 "PRAGMA application_id = 1296910385; CREATE TABLE units(x); INSERT INTO units VALUES(1)");
         }
         auto run = f.report();
         if (has(run, "brought up to date")) return "the report promises an update" + said(run);
         run = f.game();
         if (f.keptAside().size() != 1) return "the unusable history is not kept aside" + said(run);
         run = f.game();
         return has(run, "not kept") ? "no new history begins" + said(run) : "";
     }},
    {"OldEntriesOfLevelMinus5LeaveTheirTimeOut",
     [](Fixture& f) -> std::string {
         f.oldHistory(-5, "8000");
         engine::RecordStore store(f.d);
         mm::Report r = mm::buildReport(store, NOW);
         if (r.leftOut != 6) return "left out: " + std::to_string(r.leftOut);
         for (auto& m : r.modes)
             if (m.mode == "addition" && m.msPlayed != 8000)
                 return "time played: " + std::to_string(m.msPlayed);
         return "";
     }},
    {"OldEntriesOf1e308MsCountedOnce",
     [](Fixture& f) -> std::string {
         f.oldHistory(2, "1e308");
         engine::RecordStore store(f.d);
         mm::Report r = mm::buildReport(store, NOW);
         return r.leftOut == 6 ? "" : "left out: " + std::to_string(r.leftOut) + " of 7";
     }},
    {"TheReportBesideAJournal",
     [](Fixture& f) -> std::string {
         mmtest::writeFile(f.d / (std::string(HISTORY) + "-journal"), std::string(4096, '\x5a'));
         auto run = f.report();
         if (run.exitCode != 0 || !has(run, "exercises: 80 solved")) return "the report" + said(run);
         return "";
     }},
    {"TheReportInAReadOnlyDirectory",
     [](Fixture& f) -> std::string {
         auto run = f.report("", f.readOnly());
         if (run.exitCode != 0 || !has(run, "exercises: 80 solved")) return "the report" + said(run);
         return "";
     }},
    {"TheReportLeavesNothingBeside",
     [](Fixture& f) -> std::string {
         auto run = f.report();
         if (run.exitCode != 0) return "the report" + said(run);
         for (const char* suffix : {"-wal", "-shm"})
             if (fs::exists(f.d / (std::string(HISTORY) + suffix)))
                 return std::string("a ") + suffix + " is left";
         return "";
     }},
    {"ALockThatIsALink",
     [](Fixture& f) -> std::string {
         fs::create_symlink(f.o / "elsewhere.lock", f.d / ".lock");
         mmtest::RunningGame first(f.d, f.tmp.path() / "first.out");
         if (!first.ready()) return "the first game did not start: " + first.output().substr(0, 300);
         auto second = f.game();
         if (second.exitCode != 1 || !has(second, "another game is already playing"))
             return "a second game plays on the same records" + said(second);
         return fs::exists(f.o / "elsewhere.lock") ? "the lock was made through the link" : "";
     }},
    {"ALockThatIsASecondNameOfARecord",
     [](Fixture& f) -> std::string {
         fs::create_hard_link(f.d / "zorblm_levels_addition.json", f.d / ".lock");
         auto run = f.game();
         if (run.exitCode != 0) return "the game" + said(run);
         return mmtest::readFile(f.d / "zorblm_levels_addition.json") == f.record
                    ? ""
                    : "the record was written over";
     }},
    {"ThePageOverARecord",
     [](Fixture& f) -> std::string {
         const fs::path target = f.d / "zorblm_levels_subtraction.json";
         const std::string before = mmtest::readFile(target);
         auto run = f.report("--html '" + target.string() + "'");
         if (mmtest::readFile(target) != before) return "the record was replaced by the page";
         return run.exitCode == 1 ? "" : "said to be written" + said(run);
     }},
};

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

class HostileData : public ::testing::TestWithParam<Row> {};

TEST_P(HostileData, NothingLostHungOrWrittenElsewhere) {
    Fixture f;
    EXPECT_EQ(GetParam().run(f), "");
    fs::permissions(f.d, fs::perms::owner_all);
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileData, ::testing::ValuesIn(ROWS),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
