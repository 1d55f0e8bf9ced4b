// Failing saves: every step of a save made to fail, then a real full disk and a
// real read-only directory. Each time: save returns false, one log line names
// the record and the cause, the file keeps its old content, nothing is left
// behind, the record in memory is untouched, and the next save succeeds.

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <gtest/gtest.h>

#include "engine/store/save_faults.h"
#include "store_test_util.h"

namespace {

using namespace store_test;
using engine::RecordStore;
using engine::store_faults::SaveStep;

const std::string kLevels = "zorblm_levels_addition";

std::string causeText(int e) { return std::generic_category().message(e); }

engine::Fields newerRecord() {
  auto fields = levelRecord();
  fields["levelScores"] = engine::makeList(std::vector<int>(400, 12345));
  fields["currentPage"] = 2.0;
  return fields;
}

void expectOneFailureLine(const Log& log, int cause) {
  ASSERT_EQ(log.lines.size(), 1u);
  const std::string expected = "record \"" + kLevels + "\" not saved: " + causeText(cause);
  EXPECT_EQ(log.lines[0].rfind(expected, 0), 0u) << log.lines[0];
}

class InjectedFault : public ::testing::Test {
 protected:
  void TearDown() override { engine::store_faults::setHook({}); }
};

TEST_F(InjectedFault, EveryStepOfASave) {
  const struct {
    SaveStep step;
    int error;
    bool renamed;  // the step comes after the new file took the record's name
  } cases[] = {
      {SaveStep::CreateDir, EACCES, false}, {SaveStep::OpenTemp, EMFILE, false},
      {SaveStep::OpenTemp, ENOSPC, false},  {SaveStep::Write, ENOSPC, false},
      {SaveStep::Write, EIO, false},        {SaveStep::Sync, EIO, false},
      {SaveStep::Close, EIO, false},        {SaveStep::Rename, EIO, false},
      {SaveStep::SyncDir, EIO, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("step " + std::to_string(static_cast<int>(c.step)) + ": " + causeText(c.error));
    TempDir tmp;
    // Creating the directory is only tried when it is missing, so no old record then.
    const bool fresh = c.step == SaveStep::CreateDir;
    const fs::path data = tmp.path() / "data";
    Log log;
    RecordStore store(data, log.fn());
    auto* r = store.open(kLevels);
    std::optional<nlohmann::json> before;
    if (!fresh) {
      fill(*r, levelRecord());
      ASSERT_TRUE(store.save(kLevels));
      before = store.readStored(kLevels);
    }
    fill(*r, newerRecord());
    const engine::Fields inMemory = r->fields();

    int hits = 0;
    engine::store_faults::setHook([&](SaveStep s) { return s == c.step && hits++ == 0 ? c.error : 0; });
    EXPECT_FALSE(store.save(kLevels));
    engine::store_faults::setHook({});
    EXPECT_EQ(hits, 1);
    expectOneFailureLine(log, c.error);
    EXPECT_EQ(store.readStored(kLevels), c.renamed ? engine::toJson(inMemory) : before);
    EXPECT_TRUE(withMark(data, ".json.tmp-").empty());
    EXPECT_EQ(r->fields(), inMemory);

    EXPECT_TRUE(store.save(kLevels));
    EXPECT_EQ(store.readStored(kLevels), engine::toJson(inMemory));
    EXPECT_EQ(log.lines.size(), 1u);
  }
}

TEST(SaveLimit, ARecordTooLargeToReadBackIsNotWritten) {
  TempDir tmp;
  Log log;
  RecordStore store(tmp.path(), log.fn());
  auto* r = store.open(kLevels);
  fill(*r, levelRecord());
  ASSERT_TRUE(store.save(kLevels));
  const auto before = store.readStored(kLevels);
  r->set("userName", std::string(engine::kMaxRecordBytes, 'a'));
  EXPECT_FALSE(store.save(kLevels));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("not saved: too large"), std::string::npos) << log.lines[0];
  EXPECT_EQ(store.readStored(kLevels), before);
}

// Real file systems made to fail. Mounts are made in a private mount namespace
// when the process may have one, so nothing outlives the test even if it dies.
class MountedDir : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::unshare(CLONE_NEWNS) == 0) {
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    }
    dir_ = tmp_.path() / "data";
    fs::create_directory(dir_);
  }
  void TearDown() override {
    for (auto it = mounted_.rbegin(); it != mounted_.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
  }
  // Empty when mounted, else why not.
  std::string mountOrWhyNot(const char* source, const char* type, unsigned long flags, const char* options) {
    if (::mount(source, dir_.c_str(), type, flags, options) != 0) {
      return std::string("cannot mount here (") + std::strerror(errno) + ")";
    }
    mounted_.push_back(dir_);
    return {};
  }

  TempDir tmp_;
  fs::path dir_;
  std::vector<fs::path> mounted_;
};

TEST_F(MountedDir, FullDiskFailsCleanlyAndTheNextSaveWorks) {
  if (auto why = mountOrWhyNot("tmpfs", "tmpfs", 0, "size=64k,mode=0755"); !why.empty()) {
    GTEST_SKIP() << why;
  }
  Log log;
  RecordStore store(dir_, log.fn());
  auto* r = store.open(kLevels);
  fill(*r, levelRecord());
  ASSERT_TRUE(store.save(kLevels));
  const auto before = store.readStored(kLevels);

  {  // take every last byte
    const std::string chunk(4096, 'x');
    std::FILE* filler = std::fopen((dir_ / "filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    std::setvbuf(filler, nullptr, _IONBF, 0);
    while (std::fwrite(chunk.data(), 1, chunk.size(), filler) == chunk.size()) {
    }
    for (int i = 0; i < 4096 && std::fputc('x', filler) != EOF; ++i) {
    }
    std::fclose(filler);
  }
  fill(*r, newerRecord());
  EXPECT_FALSE(store.save(kLevels));
  expectOneFailureLine(log, ENOSPC);
  EXPECT_EQ(store.readStored(kLevels), before);
  EXPECT_TRUE(withMark(dir_, ".json.tmp-").empty());
  EXPECT_EQ(r->fields(), newerRecord());

  fs::remove(dir_ / "filler");
  EXPECT_TRUE(store.save(kLevels));
  EXPECT_EQ(store.readStored(kLevels), engine::toJson(newerRecord()));
}

TEST_F(MountedDir, ReadOnlyDirectoryFailsCleanlyAndTheNextSaveWorks) {
  Log log;
  RecordStore store(dir_, log.fn());
  auto* r = store.open(kLevels);
  fill(*r, levelRecord());
  ASSERT_TRUE(store.save(kLevels));
  const auto before = store.readStored(kLevels);
  writeFile(dir_ / "damaged.json", "{\"audioOn\":");

  // Root ignores mode bits, so only a read-only mount really refuses writes.
  if (auto why = mountOrWhyNot(dir_.c_str(), nullptr, MS_BIND, nullptr); !why.empty()) {
    GTEST_SKIP() << why;
  }
  if (::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    GTEST_SKIP() << "cannot make the bind mount read-only (" << std::strerror(errno) << ")";
  }

  fill(*r, newerRecord());
  EXPECT_FALSE(store.save(kLevels));
  expectOneFailureLine(log, EROFS);
  EXPECT_EQ(store.readStored(kLevels), before);
  EXPECT_EQ(r->fields(), newerRecord());

  // A damaged file that cannot be moved aside still opens as an empty record.
  log.lines.clear();
  auto* damaged = store.open("damaged");
  EXPECT_TRUE(damaged->wasDamaged());
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("could not keep it aside: " + causeText(EROFS)), std::string::npos)
      << log.lines[0];
  EXPECT_EQ(readFile(dir_ / "damaged.json"), "{\"audioOn\":");

  // A data directory that cannot be created.
  log.lines.clear();
  RecordStore nested(dir_ / "sub", log.fn());
  nested.open(kLevels)->set("audioOn", true);
  EXPECT_FALSE(nested.save(kLevels));
  expectOneFailureLine(log, EROFS);

  ASSERT_EQ(::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_BIND, nullptr), 0) << std::strerror(errno);
  EXPECT_TRUE(store.save(kLevels));
  EXPECT_EQ(store.readStored(kLevels), engine::toJson(newerRecord()));
}

}  // namespace
