// One game per data directory and profile: a second start says so in one line and ends with
// status 1; the lock goes with the process, kill -9 included; and what a save killed in the
// middle left under a temporary name is removed at the next start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/binary_run.h"
#include "tests/support/running_game.h"

namespace fs = std::filesystem;

namespace {

TEST(DataLock, OneGameAtATimePerDataDirectoryAndProfile) {
    mmtest::TempDir tmp;
    const fs::path data = tmp.path() / "data";
    mmtest::RunningGame first(data);
    ASSERT_TRUE(first.ready());

    auto second = mmtest::runGame("--headless --control --data-dir '" + data.string() + "'", "quit\n", "",
                                  mmtest::Stderr::Apart);
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.out.empty()) << second.out;
    EXPECT_NE(second.err.find("another game is already playing"), std::string::npos) << second.err;
    EXPECT_EQ(std::count(second.err.begin(), second.err.end(), '\n'), 1) << second.err;

    // Another profile is another set of records.
    auto other = mmtest::runGame("--headless --control --profile Ann --data-dir '" + data.string() + "'",
                                 "quit\n", "", mmtest::Stderr::Apart);
    EXPECT_EQ(other.exitCode, 0) << other.err;

    // The system frees the lock of a killed game.
    first.kill9();
    auto after = mmtest::runGame("--headless --control --data-dir '" + data.string() + "'", "quit\n", "",
                                 mmtest::Stderr::Apart);
    EXPECT_EQ(after.exitCode, 0) << after.err;
}

TEST(DataLock, TemporaryFilesOfKilledSavesGoAtTheNextStart) {
    mmtest::TempDir tmp;
    const fs::path data = tmp.path() / "data";
    fs::create_directories(data);
    // Pid 1 is alive: a pid reused since the kill keeps no leftover.
    const std::string left[] = {".zorblm_levels_addition.json.tmp-1-3",
                                ".mathmeadow_history.json.tmp-999999999-1",
                                ".zorblm_levels_count.json.tmp-42-7"};
    const std::string kept[] = {"notes.txt", ".zorblm_levels_count.json.tmp-x-1",
                                "zorblm_levels_count.json.tmp"};
    for (auto& f : left) mmtest::writeFile(data / f, "{\"locked\":[tr");
    for (auto& f : kept) mmtest::writeFile(data / f, "x");
    auto run = mmtest::runGame("--headless --control --data-dir '" + data.string() + "'", "quit\n", "",
                               mmtest::Stderr::Apart);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (auto& f : left) EXPECT_FALSE(fs::exists(data / f)) << f;
    for (auto& f : kept) EXPECT_TRUE(fs::exists(data / f)) << f;
}

}  // namespace
