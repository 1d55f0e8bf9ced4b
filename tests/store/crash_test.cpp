// Crash safety, measured: a child process saves two records in a loop and is
// killed with SIGKILL at random moments. After every kill, each record must
// hold exactly the last save that finished or the one that was under way, and
// open cleanly; leftover temporary files must be cleared by opening.

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "crash_protocol.h"
#include "store_test_util.h"

namespace {

using namespace store_test;
using mmtest::envOr;

class MappedProgress {
 public:
  explicit MappedProgress(const fs::path& file) {
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::ftruncate(fd, sizeof(crash::Progress)) != 0) std::abort();
    void* mem = ::mmap(nullptr, sizeof(crash::Progress), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (mem == MAP_FAILED) std::abort();
    p_ = static_cast<crash::Progress*>(mem);
  }
  ~MappedProgress() { ::munmap(p_, sizeof(crash::Progress)); }
  std::uint64_t started() const { return std::atomic_ref<std::uint64_t>(p_->started).load(); }
  std::uint64_t finished() const { return std::atomic_ref<std::uint64_t>(p_->finished).load(); }

 private:
  crash::Progress* p_;
};

pid_t startChild(const fs::path& data, const fs::path& progress) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::execl(STORE_CRASH_CHILD, STORE_CRASH_CHILD, data.c_str(), progress.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

std::string describe(int status) {
  if (WIFEXITED(status)) return "exited with " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

TEST(CrashSafety, KillsAtRandomMomentsLeaveTheOldOrTheNewRecord) {
  const unsigned long rounds = envOr("STORE_CRASH_ROUNDS", 200);
  const unsigned long seed = envOr("STORE_CRASH_SEED", std::random_device{}());
  std::cout << "crash test: " << rounds << " rounds, seed " << seed << " (STORE_CRASH_SEED to repeat)\n";
  std::mt19937 rng(static_cast<std::mt19937::result_type>(seed));
  // Up to a few saves long, so kills fall before, inside and after saves.
  std::uniform_int_distribution<int> delayUs(0, 3000);

  TempDir tmp;
  const fs::path data = tmp.path() / "data";
  const fs::path progressFile = tmp.path() / "progress";
  MappedProgress progress(progressFile);

  unsigned long midSave = 0, newLanded = 0, tempsFound = 0;
  for (unsigned long round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::uint64_t before = progress.finished();
    const pid_t pid = startChild(data, progressFile);
    ASSERT_GT(pid, 0);

    // Let it finish one save first, so the kill can land anywhere in the loop.
    int status = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (progress.finished() == before) {
      if (::waitpid(pid, &status, WNOHANG) == pid) FAIL() << "child " << describe(status);
      if (std::chrono::steady_clock::now() > giveUp) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "child made no save in a minute";
      }
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
    ::kill(pid, SIGKILL);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child " << describe(status);

    const std::uint64_t started = progress.started();
    const std::uint64_t finished = progress.finished();
    ASSERT_TRUE(started == finished || started == finished + 1) << started << " " << finished;
    if (started != finished) ++midSave;
    if (!withMark(data, ".json.tmp-").empty()) ++tempsFound;

    Log log;
    engine::RecordStore store(data, log.fn());
    for (int parity = 0; parity < 2; ++parity) {
      const engine::Record* r = store.open(crash::kNames[parity]);
      ASSERT_FALSE(r->wasDamaged());
      // The last finished save of this record, 0 for none yet.
      const std::uint64_t old = finished % 2 == static_cast<unsigned>(parity) ? finished
                                : finished >= 1                              ? finished - 1
                                                                             : 0;
      const bool underWay = started != finished && started % 2 == static_cast<unsigned>(parity);
      if (old == 0 && r->fields().empty()) continue;
      const auto held = crash::savedNumber(*r);
      ASSERT_TRUE(held.has_value()) << "record " << crash::kNames[parity] << " is inconsistent: "
                                    << r->toJson().dump();
      if (underWay && *held == started) {
        ++newLanded;
      } else {
        ASSERT_EQ(*held, old) << "record " << crash::kNames[parity] << " (save under way: "
                              << (underWay ? std::to_string(started) : "none") << ")";
      }
    }
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    EXPECT_TRUE(withMark(data, ".json.tmp-").empty()) << "opening left temporary files behind";
  }
  std::cout << "crash test: " << rounds << " kills, " << midSave << " inside a save (" << newLanded
            << " of them after the new file was in place), " << tempsFound
            << " left a temporary file; " << progress.finished() << " saves in all; every record intact\n";
  EXPECT_EQ(withMark(tmp.path() / "data", ".corrupt-").size(), 0u);
}

// SIGTERM in the middle of saves: the game ends within a second, and never inside a save,
// even when its loop never looks at the signal.
TEST(CrashSafety, SigtermEndsTheGameBetweenSaves) {
    TempDir tmp;
    const fs::path data = tmp.path() / "data";
    const fs::path progressFile = tmp.path() / "progress";
    MappedProgress progress(progressFile);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::uint64_t before = progress.finished();
        pid_t pid = ::fork();
        if (pid == 0) {
            ::execl(STORE_CRASH_CHILD, STORE_CRASH_CHILD, data.c_str(), progressFile.c_str(), "term",
                    static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        while (progress.finished() < before + 3) std::this_thread::sleep_for(std::chrono::microseconds(50));
        std::this_thread::sleep_for(std::chrono::microseconds(round * 700));
        const auto t0 = std::chrono::steady_clock::now();
        ::kill(pid, SIGTERM);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        std::cout << "SIGTERM latency, mid-save: " << ms << " ms\n";
        EXPECT_LT(ms, 1000 * envOr("MATHMEADOW_SLOW", 1));
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << describe(status);
        // The save under way was finished or had not begun: its record holds it or the one
        // before it, whole, and no temporary file of a save cut short is left.
        EXPECT_TRUE(withMark(data, ".json.tmp-").empty());
        const std::uint64_t last = progress.started();
        engine::RecordStore store(data);
        const auto held = crash::savedNumber(*store.open(crash::kNames[last % 2]));
        EXPECT_TRUE(held == last || held == last - 2)
            << "save " << last << ", record holds " << held.value_or(0);
    }
}

}  // namespace
