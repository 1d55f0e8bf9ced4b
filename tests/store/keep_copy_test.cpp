// Copies kept aside of a record's file (for a person to look at after the game replaced
// part of it) appear whole or not at all: under a failing step, and under SIGKILL at
// random moments, no kept name ever holds a partial file.

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>

#include "crash_protocol.h"
#include "engine/store/save_faults.h"
#include "store_test_util.h"

namespace {

using namespace store_test;
using engine::RecordStore;
using engine::store_faults::SaveStep;
using mmtest::envOr;

// A record file large enough that copying it takes a while.
std::string copiedBytes() {
  engine::Fields fields = levelRecord();
  // Replaces the short score list with 20,000 numbers of five digits and a comma each, about
  // 120,000 bytes.
  fields["levelScores"] = engine::makeList(std::vector<int>(20000, 12345));
  return engine::serializeRecord(fields);
}

class KeepCopy : public ::testing::Test {
 protected:
  // The hook is set through a free function and outlives the test body, while the lambda refers to
  // the test's locals. TearDown also runs after a fatal check has left the body early, so no later
  // test calls a hook with dead references.
  void TearDown() override { engine::store_faults::setHook({}); }
};

TEST_F(KeepCopy, AFailingStepLeavesNoCopyAndTheRecordAsItWas) {
  // Each step is paired with the errno value the hook will report for it.
  const struct {
    SaveStep step;
    int error;
  } cases[] = {
      {SaveStep::OpenTemp, ENOSPC}, {SaveStep::Write, ENOSPC}, {SaveStep::Sync, EIO}, {SaveStep::Close, EIO}};
  for (const auto& c : cases) {
    SCOPED_TRACE("step " + std::to_string(static_cast<int>(c.step)));
    TempDir tmp;
    const std::string bytes = copiedBytes();
    // Written directly and never opened through the store, so keepCopy has to work from the file
    // on disk.
    writeFile(tmp.path() / "crash_copied.json", bytes);
    Log log;
    RecordStore store(tmp.path(), log.fn());

    int hits = 0;
    // Returning 0 lets a step go ahead. hits++ runs only when the step matches, so the first match
    // fails, later ones pass, and hits still counts them all; 1 means the step was reached and not
    // tried again.
    engine::store_faults::setHook([&](SaveStep s) { return s == c.step && hits++ == 0 ? c.error : 0; });
    std::string error;
    EXPECT_EQ(store.keepCopy("crash_copied", error), std::nullopt);
    engine::store_faults::setHook({});
    EXPECT_EQ(hits, 1);
    EXPECT_NE(error.find(std::generic_category().message(c.error)), std::string::npos) << error;
    // The whole directory is listed, so a leftover under a temporary name would show as well as
    // one under a kept name.
    EXPECT_EQ(listDir(tmp.path()), std::vector<std::string>{"crash_copied.json"});
    EXPECT_TRUE(readFile(tmp.path() / "crash_copied.json") == bytes);

    // The next try makes a whole copy, readable like any record file.
    auto copy = store.keepCopy("crash_copied", error);
    ASSERT_TRUE(copy.has_value()) << error;
    EXPECT_TRUE(readFile(*copy) == bytes);
    struct stat st {};
    ASSERT_EQ(::stat(copy->c_str(), &st), 0);
    // The mode is checked apart from the read above, because a test run as root could read the
    // file without this bit.
    EXPECT_TRUE(st.st_mode & S_IRUSR);
    EXPECT_TRUE(withMark(tmp.path(), ".json.tmp-").empty());
  }
}

TEST(KeepCopyKilled, KillsAtRandomMomentsLeaveNoPartialCopy) {
  const unsigned long rounds = envOr("STORE_COPY_KILL_ROUNDS", 150);
  // Random unless the variable is set; the line printed next gives the value needed to repeat a
  // run's delays.
  const unsigned long seed = envOr("STORE_CRASH_SEED", std::random_device{}());
  std::cout << "copy kill test: " << rounds << " rounds, seed " << seed << " (STORE_CRASH_SEED to repeat)\n";
  std::mt19937 rng(static_cast<std::mt19937::result_type>(seed));
  std::uniform_int_distribution<int> delayUs(0, 3000);

  TempDir tmp;
  const fs::path data = tmp.path() / "data";
  fs::create_directory(data);
  const std::string bytes = copiedBytes();
  writeFile(data / (std::string(crash::kCopied) + ".json"), bytes);
  // Shared with the child through a mapped file, so the count survives its kill.
  const fs::path progressFile = tmp.path() / "progress";
  // The child is given this file's path and not the descriptor, which O_CLOEXEC closes at exec.
  int fd = ::open(progressFile.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  // Gives the new file its size, filled with zeros, so the count starts at 0. Touching a mapped
  // page beyond the end of the file would raise SIGBUS.
  ASSERT_EQ(::ftruncate(fd, sizeof(crash::Progress)), 0);
  auto* progress = static_cast<crash::Progress*>(
      ::mmap(nullptr, sizeof(crash::Progress), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  ::close(fd);
  // mmap reports failure with MAP_FAILED, not with a null pointer.
  ASSERT_NE(progress, MAP_FAILED);
  // Another process changes the count, so each read is atomic and goes back to the shared memory.
  auto finished = [&] { return std::atomic_ref<std::uint64_t>(progress->finished).load(); };

  unsigned long copiesFound = 0, tempsFound = 0;
  for (unsigned long round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Taken before the fork, as the count runs on over all rounds: only a change from this value
    // shows that this round's child has made a copy.
    const std::uint64_t before = finished();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::execl(STORE_CRASH_CHILD, STORE_CRASH_CHILD, data.c_str(), progressFile.c_str(), "copy",
              static_cast<char*>(nullptr));
      // Reached only when exec failed. _exit skips the exit handlers and buffered output inherited
      // from the test process, and the parent then reports a child that ended by itself.
      _exit(127);
    }
    int status = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (finished() == before) {
      // With WNOHANG, waitpid returns 0 while the child runs and its pid once it has ended.
      if (::waitpid(pid, &status, WNOHANG) == pid) FAIL() << "child ended by itself, status " << status;
      if (std::chrono::steady_clock::now() > giveUp) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "child made no copy in a minute";
      }
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    // Up to 3 ms more, so that the kills fall at different points of the child's work.
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
    ::kill(pid, SIGKILL);
    // Reaping the child first means nothing changes the directory during the checks, and its pid
    // counts as dead when the store below looks for stray temporary files.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

    // Every copy under a kept name is whole and readable.
    for (const auto& name : withMark(data, ".corrupt-")) {
      ++copiesFound;
      const fs::path copy = data / name;
      struct stat st {};
      ASSERT_EQ(::stat(copy.c_str(), &st), 0);
      ASSERT_TRUE(st.st_mode & S_IRUSR) << name << " has mode " << std::oct << (st.st_mode & 07777);
      ASSERT_TRUE(readFile(copy) == bytes) << name << " holds " << readFile(copy).size() << " of "
                                           << bytes.size() << " bytes";
      // Removed so that the next round counts and checks only what its own child left.
      fs::remove(copy);
    }
    // Counts rounds that left a temporary file, not the files themselves.
    if (!withMark(data, ".json.tmp-").empty()) ++tempsFound;
    // The next load clears a copy left half-made under its temporary name.
    Log log;
    RecordStore store(data, log.fn());
    ASSERT_FALSE(store.open(crash::kCopied)->wasDamaged());
    EXPECT_TRUE(withMark(data, ".json.tmp-").empty());
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
  }
  // Read while the mapping still exists; finished() must not be called after munmap.
  const std::uint64_t made = finished();
  ::munmap(progress, sizeof(crash::Progress));
  std::cout << "copy kill test: " << rounds << " kills, " << made << " copies made, " << copiesFound
            << " whole copies found after a kill, " << tempsFound
            << " half-made ones left under a temporary name; none partial under a kept name\n";
}

}  // namespace
