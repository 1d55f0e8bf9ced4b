// A kill -9 during a history save loses no progress: a child saves the progress record and
// then appends to a full-sized history, round after round, and is killed at random moments.
// After each kill both records open cleanly; the progress record holds its last finished
// save (or the one under way), and the history its last unit (or the one under way).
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

class MappedProgress {
  public:
    explicit MappedProgress(const fs::path& file) {
        int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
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

TEST(HistoryCrashSafety, AKillDuringAHistorySaveLosesNoProgress) {
    const unsigned long maxRounds = mmtest::envOr("HISTORY_CRASH_ROUNDS", 300);
    const unsigned long wanted = mmtest::envOr("HISTORY_CRASH_INSIDE", 20);
    const unsigned long seed = mmtest::envOr("HISTORY_CRASH_SEED", std::random_device{}());
    std::cout << "history crash test: seed " << seed << " (HISTORY_CRASH_SEED to repeat)\n";
    std::mt19937 rng(static_cast<std::mt19937::result_type>(seed));
    std::uniform_int_distribution<int> delayUs(0, 20000);

    mmtest::TempDir tmp;
    const fs::path data = tmp.path() / "data";
    const fs::path progressFile = tmp.path() / "progress";
    MappedProgress progress(progressFile);
    {
        // A history as full as a long-played game's, so that its saves are as long as real ones.
        engine::RecordStore store(data);
        mm::history::Unit old;
        old.mode = "subtraction";
        old.exercises = {{{9, 4, 5}, 2, {3}}, {{12, 5, 7}, 2, {}}};
        old.date = 1798000000;
        engine::FieldList entries(mm::history::MAX_UNITS - 1, mm::history::toJson(old).dump());
        store.open(mm::history::RECORD_NAME)->set("entries", entries);
        ASSERT_TRUE(store.save(mm::history::RECORD_NAME));
    }

    unsigned long rounds = 0, insideHistory = 0, insideProgress = 0;
    while (rounds < maxRounds && insideHistory < wanted) {
        ++rounds;
        SCOPED_TRACE("round " + std::to_string(rounds));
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
        while (progress.historyFinished() == before) {
            if (::waitpid(pid, &status, WNOHANG) == pid) FAIL() << "child ended with status " << status;
            if (std::chrono::steady_clock::now() > giveUp) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                FAIL() << "child made no round in a minute";
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        ::kill(pid, SIGKILL);
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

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
        if (inHistorySave)
            EXPECT_EQ(*round, hStarted) << "the round's progress was saved before its history save began";
        else
            EXPECT_TRUE(*round == pFinished || *round == pStarted)
                << *round << " " << pFinished << " " << pStarted;

        ASSERT_FALSE(store.open(mm::history::RECORD_NAME)->wasDamaged());
        auto units = mm::history::read(store);
        ASSERT_FALSE(units.empty());
        EXPECT_LE(units.size(), mm::history::MAX_UNITS);
        const auto last = std::uint64_t(units.back().level);
        EXPECT_TRUE(last == hFinished || (inHistorySave && last == hStarted))
            << "history ends at " << last << ", finished " << hFinished << ", under way " << hStarted;
        EXPECT_TRUE(lines.empty()) << lines.front();
    }
    std::cout << "history crash test: " << rounds << " kills, " << insideHistory << " inside a history save, "
              << insideProgress << " inside a progress save; every record intact\n";
    EXPECT_GE(insideHistory, wanted) << "too few kills landed inside a history save to tell";
}

}  // namespace
