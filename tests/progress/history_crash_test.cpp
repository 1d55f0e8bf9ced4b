// A kill -9 during a history append loses nothing but the unit under way: a child saves the
// progress record and then appends a unit to the history, round after round, and is killed
// at random moments. After each kill the progress record holds its last finished save (or
// the one under way), and the history every unit appended before, in order, and passes
// SQLite's integrity check; nothing is kept aside.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <random>
#include <thread>

#include "progress/history.h"
#include "support/fixtures.h"
#include "tests/progress/crash/history_crash_protocol.h"

namespace fs = std::filesystem;

namespace {

// Kills a writing child over and over on one data directory that is kept between the rounds, so
// each check covers the units of all earlier children too. Parent and child share four counters
// through a mapped file; they tell the parent when the child has got going and, after the kill,
// which write it was in. The order matters: wait for one finished append, sleep a random while,
// kill, reap, and only then read the counters and open the stores.
class MappedProgress {
  public:
    explicit MappedProgress(const fs::path& file) {
        int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // The file was just cut to nothing, so growing it fills it with zeros and all four
        // counters start at 0. The mapping made next stays valid after the descriptor is closed.
        if (fd < 0 || ::ftruncate(fd, sizeof(historycrash::Progress)) != 0) std::abort();
        void* mem =
            ::mmap(nullptr, sizeof(historycrash::Progress), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ::close(fd);
        if (mem == MAP_FAILED) std::abort();
        p_ = static_cast<historycrash::Progress*>(mem);
    }
    ~MappedProgress() { ::munmap(p_, sizeof(historycrash::Progress)); }
    std::uint64_t progressStarted() const { return load(p_->progressStarted); }
    std::uint64_t progressFinished() const { return load(p_->progressFinished); }
    std::uint64_t historyStarted() const { return load(p_->historyStarted); }
    std::uint64_t historyFinished() const { return load(p_->historyFinished); }

  private:
    static std::uint64_t load(std::uint64_t& v) { return std::atomic_ref<std::uint64_t>(v).load(); }
    historycrash::Progress* p_;
};

TEST(HistoryCrashSafety, AKillDuringAnAppendLosesOnlyTheUnitUnderWay) {
    const unsigned long kills = mmtest::envOr("HISTORY_CRASH_ROUNDS", 200);
    const unsigned long seed = mmtest::envOr("HISTORY_CRASH_SEED", std::random_device{}());
    std::cout << "history crash test: seed " << seed << " (HISTORY_CRASH_SEED to repeat)\n";
    std::mt19937 rng(static_cast<std::mt19937::result_type>(seed));
    std::uniform_int_distribution<int> delayUs(0, 3000);

    mmtest::TempDir tmp;
    const fs::path data = tmp.path() / "data";
    const fs::path progressFile = tmp.path() / "progress";
    MappedProgress progress(progressFile);
    fs::create_directories(data);

    unsigned long rounds = 0, insideHistory = 0, insideProgress = 0;
    while (rounds < kills) {
        ++rounds;
        SCOPED_TRACE("round " + std::to_string(rounds));
        // Taken before the fork, so that a change of this counter can only come from the new
        // child.
        const std::uint64_t before = progress.historyFinished();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execl(HISTORY_CRASH_CHILD, HISTORY_CRASH_CHILD, data.c_str(), progressFile.c_str(),
                    static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        int status = 0;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // One finished append proves that the child has opened its stores and is in its loop; a
        // kill during startup would test no write. It also makes every round add at least one
        // unit.
        while (progress.historyFinished() == before) {
            // A child that gives up with an exit code would never move the counter, so its end is
            // looked for on each turn without blocking.
            if (::waitpid(pid, &status, WNOHANG) == pid) FAIL() << "child ended with status " << status;
            if (std::chrono::steady_clock::now() > giveUp) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                FAIL() << "child made no round in a minute";
            }
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        ::kill(pid, SIGKILL);
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

        // The child is reaped by now, so the four counters can no longer change between these
        // reads.
        const auto pStarted = progress.progressStarted(), pFinished = progress.progressFinished();
        const auto hStarted = progress.historyStarted(), hFinished = progress.historyFinished();
        const bool inHistorySave = hStarted != hFinished;
        insideHistory += inHistorySave;
        insideProgress += pStarted != pFinished;

        std::vector<std::string> lines;
        engine::RecordStore store(data, [&lines](const std::string& l) { lines.push_back(l); });
        const engine::Record* p = store.open(historycrash::PROGRESS_RECORD);
        ASSERT_FALSE(p->wasDamaged());
        auto round = historycrash::progressRound(*p);
        ASSERT_TRUE(round) << "the progress record is not one whole save: " << p->toJson().dump();
        // With history at started 42 and finished 41, the save of round 42 had already returned,
        // so the record must hold exactly 42. Outside an append the kill may have hit the progress
        // save itself: with started 43 and finished 42, either round is right, but never a mix of
        // both.
        if (inHistorySave)
            EXPECT_EQ(*round, hStarted) << "the round's progress was saved before its history append began";
        else
            EXPECT_TRUE(*round == pFinished || *round == pStarted)
                << *round << " " << pFinished << " " << pStarted;

        mm::history::Reading r = mm::history::openForReading(data);
        ASSERT_EQ(r.state, mm::history::Reading::State::Ok) << r.cause;
        auto check = r.db.prepare("PRAGMA integrity_check");
        ASSERT_TRUE(check.step());
        EXPECT_EQ(check.text(0), "ok");
        // Every unit from the first, once each and in order: no earlier one is ever lost.
        auto levels = r.db.prepare("SELECT level FROM units ORDER BY id");
        // Each child goes on from the highest level stored, so the levels must run 1, 2, 3 and so
        // on across all kills; n ends as the number of units.
        std::uint64_t n = 0;
        while (levels.step())
            ASSERT_EQ(std::uint64_t(levels.int64(0)), ++n) << "a unit is missing or doubled";
        // The append may have been committed just before the kill, with its finished counter not
        // yet stored. Then n equals the started count, which is allowed only while an append was
        // under way.
        EXPECT_TRUE(n == hFinished || (inHistorySave && n == hStarted))
            << "history ends at " << n << ", finished " << hFinished << ", under way " << hStarted;
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(lines.empty()) << lines.front();
        ASSERT_TRUE(mm::history::keptAside(data).empty()) << "the history was found damaged";
    }
    std::cout << "history crash test: " << rounds << " kills, " << insideHistory
              << " inside a history append, " << insideProgress
              << " inside a progress save; every unit and record intact\n";
}

}  // namespace
