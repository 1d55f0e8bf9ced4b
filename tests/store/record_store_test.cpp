// Everyday behaviour of the record store: values come back as they were saved,
// names are checked before any file is touched, the disk view is the disk's.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "store_test_util.h"

namespace {

using namespace store_test;
using engine::FieldList;
using engine::Fields;
using engine::FieldValue;
using engine::RecordStore;

const std::string kLevels = "zorblm_levels_addition";

TEST(RecordStore, EveryKindOfValueSurvivesAFreshStore) {
  TempDir tmp;
  // The numbers sit at the edges of what a double or an integer can carry: 9007199254740992 is
  // 2^53, up to which every whole number is exact, and 1e20 is beyond a 64-bit integer (about
  // 9.2e18). An empty field name is allowed, unlike an empty record name. The bell character has
  // to be escaped in JSON.
  const Fields fields = {
      {"yes", true},
      {"no", false},
      {"zero", 0.0},
      {"negative", -7.0},
      {"fraction", 2.5},
      {"tiny", 1e-9},
      {"largest", std::numeric_limits<double>::max()},
      {"exactLimit", 9007199254740992.0},
      {"beyondInt64", 1e20},
      {"empty", std::string()},
      {"unicode", std::string("Zo\xc3\xab \xf0\x9f\x8c\xbc")},
      {"awkward", std::string("quote\" backslash\\ newline\n tab\t bell\x07")},
      {"emptyList", FieldList{}},
      {"mixedList", FieldList{true, 0.25, std::string("three"), -4.0}},
      {"", std::string("a field with an empty name")},
  };
  {
    // The block ends the first store before the second one opens, so nothing can be passed on
    // except through the file.
    Log log;
    RecordStore store(tmp.path(), log.fn());
    auto* r = store.open(kLevels);
    ASSERT_NE(r, nullptr);
    fill(*r, fields);
    ASSERT_TRUE(store.save(kLevels));
    EXPECT_TRUE(log.lines.empty());
  }
  Log log;
  RecordStore fresh(tmp.path(), log.fn());
  auto* r = fresh.open(kLevels);
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(r->wasDamaged());
  // Doubles are compared exactly, so a number written with too few digits would fail here.
  EXPECT_EQ(r->fields(), fields);
  EXPECT_TRUE(log.lines.empty());
}

TEST(RecordStore, FilesReadNaturallyWithWholeNumbersAsIntegers) {
  TempDir tmp;
  RecordStore store(tmp.path());
  auto* r = store.open(kLevels);
  fill(*r, levelRecord());
  r->set("progress", 0.5);
  ASSERT_TRUE(store.save(kLevels));
  // Pins the whole text: names in sorted order, the number 1.0 written as 1 while 0.5 keeps its
  // fraction, letters outside ASCII as plain UTF-8 bytes, and one newline at the end. The flips in
  // damaged_file_test.cpp look for pieces of this layout.
  EXPECT_EQ(readFile(tmp.path() / (kLevels + ".json")),
            "{\"audioOn\":true,\"currentPage\":1,\"levelScores\":[120,0,0],"
            "\"locked\":[false,true,true],\"progress\":0.5,\"starsOnLevel\":[3,0,0],"
            "\"userName\":\"Zo\xc3\xab\"}\n");
}

TEST(RecordStore, NameNeverSavedGivesAnEmptyRecordAndTouchesNothing) {
  TempDir tmp;
  Log log;
  // The data directory does not exist yet, so the empty listing at the end also shows that open
  // did not create it.
  RecordStore store(tmp.path() / "data", log.fn());
  auto* r = store.open(kLevels);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->fields().empty());
  EXPECT_FALSE(r->wasDamaged());
  EXPECT_TRUE(log.lines.empty());
  EXPECT_TRUE(listDir(tmp.path()).empty());
}

TEST(RecordStore, RefusedNamesLogAndTouchNoFile) {
  // The NUL case passes its length, 3, since a plain literal would shrink to the valid name x. The
  // last name is one character over the 64 that the next test accepts.
  const std::string names[] = {
      "", ".", "..", "a/b", "../x", "/etc/passwd", "a b", std::string("x\0y", 3),
      "a.json", "caf\xc3\xa9", "tab\there", std::string(65, 'a'),
  };
  for (const auto& name : names) {
    SCOPED_TRACE("name: " + name);
    TempDir tmp;
    const fs::path data = tmp.path() / "data";
    Log log;
    RecordStore store(data, log.fn());
    EXPECT_EQ(store.open(name), nullptr);
    EXPECT_EQ(store.reload(name), nullptr);
    EXPECT_FALSE(store.save(name));
    EXPECT_EQ(store.readStored(name), std::nullopt);
    // Four calls and four lines: each way in checks the name itself and reports the refusal.
    ASSERT_EQ(log.lines.size(), 4u);
    for (const auto& line : log.lines) {
      EXPECT_NE(line.find("refused"), std::string::npos) << line;
      EXPECT_EQ(line.find('\n'), std::string::npos);
      // The name holding a NUL must not reach the log as it is.
      EXPECT_EQ(line.find('\0'), std::string::npos);
    }
    // The parent is listed, not just the data directory, because a joined name like ../x would
    // land there.
    EXPECT_TRUE(listDir(tmp.path()).empty());
  }
}

TEST(RecordStore, AcceptedNamesAtTheLimits) {
  const std::vector<std::string> names = {"a", "A-Z_az-09", std::string(64, 'z')};
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    TempDir tmp;
    RecordStore store(tmp.path());
    auto* r = store.open(name);
    ASSERT_NE(r, nullptr);
    r->set("audioOn", true);
    EXPECT_TRUE(store.save(name));
    // An exact listing, so it also shows that the save left no temporary file behind.
    EXPECT_EQ(listDir(tmp.path()), std::vector<std::string>{name + ".json"});
  }
}

TEST(RecordStore, OpenGivesOneObjectAndReloadDropsUnsavedChanges) {
  TempDir tmp;
  RecordStore store(tmp.path());
  auto* r = store.open(kLevels);
  r->set("currentPage", 2);
  ASSERT_TRUE(store.save(kLevels));
  // From here the file holds 2 and memory holds 5, so the value read shows which of them answered.
  r->set("currentPage", 5);
  EXPECT_EQ(store.open(kLevels), r);
  EXPECT_EQ(r->getNumber("currentPage"), 5.0);
  // The same pointer comes back: reload refills the existing record, so pointers that callers hold
  // stay usable and see the values from disk.
  EXPECT_EQ(store.reload(kLevels), r);
  EXPECT_EQ(r->getNumber("currentPage"), 2.0);
}

TEST(RecordStore, ValuesSurviveARestartAndReloadSeesAnotherStoresSave) {
  TempDir tmp;
  RecordStore first(tmp.path());
  auto* a = first.open(kLevels);
  fill(*a, levelRecord());
  ASSERT_TRUE(first.save(kLevels));

  RecordStore second(tmp.path());
  auto* b = second.open(kLevels);
  EXPECT_EQ(b->fields(), levelRecord());
  b->set("starsOnLevel", engine::makeList(std::vector<int>{3, 2, 0}));
  b->erase("userName");
  ASSERT_TRUE(second.save(kLevels));

  EXPECT_EQ(first.open(kLevels)->getText("userName"), "Zo\xc3\xab");  // memory, until reloaded
  // The record is refilled in place, which is why the older pointer a shows the new values.
  first.reload(kLevels);
  EXPECT_EQ(a->getNumberList("starsOnLevel"), (std::vector<double>{3, 2, 0}));
  // A reload replaces the fields and does not merge them; a merge would have kept the name that
  // the other store erased.
  EXPECT_FALSE(a->has("userName"));
}

TEST(RecordStore, CreatesAMissingDataDirectoryWithParents) {
  TempDir tmp;
  const fs::path data = tmp.path() / "a" / "b" / "mathmeadow";
  // Three levels are missing here, so creating only the last directory would fail.
  RecordStore store(data);
  store.open(kLevels)->set("audioOn", false);
  ASSERT_TRUE(store.save(kLevels));
  EXPECT_EQ(RecordStore(data).open(kLevels)->getBool("audioOn"), false);
}

TEST(RecordStore, SaveOfARecordNeverOpenedFails) {
  TempDir tmp;
  Log log;
  RecordStore store(tmp.path(), log.fn());
  // There is no record in memory to write, and the name itself is valid, so this is a different
  // failure from a refused name.
  EXPECT_FALSE(store.save(kLevels));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("not saved"), std::string::npos);
  EXPECT_TRUE(listDir(tmp.path()).empty());
}

TEST(Record, RefusesValuesNoFileCanHold) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // JSON has no form for NaN or the infinities. The texts break UTF-8 in three ways: bytes that
  // never occur in it, a lead byte with nothing after it, and a continuation byte with no lead.
  // One bad item is enough to refuse a whole list.
  const FieldValue bad[] = {
      nan, inf, -inf, FieldList{1.0, nan}, std::string("\xff\xfe"),
      std::string("half \xc3"), FieldList{std::string("ok"), std::string("\x80")},
  };
  engine::Record r(kLevels);
  r.set("currentPage", 4);
  for (const auto& value : bad) {
    EXPECT_FALSE(r.set("currentPage", value));
    // A refused set changes nothing: the earlier 4 is still there after each attempt.
    EXPECT_EQ(r.getNumber("currentPage"), 4.0);
  }
}

TEST(Record, TypedGettersGiveNothingForAnotherKind) {
  engine::Record r(kLevels);
  fill(r, levelRecord());
  r.set("mixed", FieldList{true, 1.0});
  r.set("title", "Meadow");  // a literal is text, not a pointer turned bool
  EXPECT_EQ(r.getText("title"), "Meadow");
  EXPECT_EQ(r.getBool("currentPage"), std::nullopt);
  EXPECT_EQ(r.getText("audioOn"), std::nullopt);
  // A missing field and a field of another kind give the same answer, so a caller needing to tell
  // them apart has to use has().
  EXPECT_EQ(r.getNumber("missing"), std::nullopt);
  EXPECT_EQ(r.getNumberList("locked"), std::nullopt);
  // A list getter gives the whole list or nothing: the one number here makes it refuse the list,
  // and does not drop or convert the item.
  EXPECT_EQ(r.getBoolList("mixed"), std::nullopt);
  EXPECT_EQ(r.getBoolList("locked"), (std::vector<bool>{false, true, true}));
}

TEST(RecordStore, ReadStoredShowsTheDiskNotMemory) {
  TempDir tmp;
  Log log;
  RecordStore store(tmp.path(), log.fn());
  EXPECT_EQ(store.readStored(kLevels), std::nullopt);
  auto* r = store.open(kLevels);
  r->set("currentPage", 1);
  ASSERT_TRUE(store.save(kLevels));
  r->set("currentPage", 9);
  // Memory already says 9, so the 1 can only have come from the file.
  EXPECT_EQ(store.readStored(kLevels), nlohmann::json::parse(R"({"currentPage":1})"));

  // A damaged file reads as nothing and is left where it is for open to handle.
  writeFile(tmp.path() / "other.json", "{\"a\":");
  EXPECT_EQ(store.readStored("other"), std::nullopt);
  EXPECT_EQ(readFile(tmp.path() / "other.json"), "{\"a\":");
  // readStored stays silent about damage, while open would log it and move the file aside.
  EXPECT_TRUE(log.lines.empty());
}

TEST(RecordStore, StoredNamesListsOnlyRecordFiles) {
  TempDir tmp;
  const fs::path d = tmp.path();
  // Only the first two qualify. The others have a space in the name, another ending, a temporary
  // or kept-aside name, or nothing before .json.
  for (const char* f : {"a.json", "b_2.json", "bad name.json", "notes.txt", ".a.json.tmp-1-1",
                        "a.json.corrupt-20260101-000000", ".json"}) {
    writeFile(d / f, "{}");
  }
  // A good name on the wrong kind of entry: a directory must not be listed as a record.
  fs::create_directory(d / "dir.json");
  EXPECT_EQ(RecordStore(d).storedNames(), (std::vector<std::string>{"a", "b_2"}));
  // A missing directory means no records; it is not an error.
  EXPECT_TRUE(RecordStore(d / "missing").storedNames().empty());
}

pid_t deadPid() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  // Waiting reaps the child. Until then it would remain a zombie whose pid still exists, and its
  // temporary file would not look abandoned.
  waitpid(pid, nullptr, 0);
  return pid;
}

TEST(RecordStore, OpeningRemovesOnlyItsOwnStrayTemporaryFiles) {
  TempDir tmp;
  const fs::path d = tmp.path();
  // The number after tmp- is the pid of the process that wrote the file, which is how open tells
  // an abandoned file from one in use.
  auto temp = [&](const std::string& record, long pid) {
    return "." + record + ".json.tmp-" + std::to_string(pid) + "-7";
  };
  // A file with this process's own pid goes too, although the process is alive.
  const std::string removed[] = {temp(kLevels, deadPid()), temp(kLevels, getpid())};
  const std::string kept[] = {
      temp(kLevels, getppid()),  // a live process may be saving right now
      temp("other", deadPid()),  // another record's
      "." + kLevels + ".json.tmp-x-1",
      "." + kLevels + ".json.tmp-0-1",
      kLevels + ".json.tmp",
      "notes.txt",
  };
  for (const auto& f : removed) writeFile(d / f, "{\"half");
  for (const auto& f : kept) writeFile(d / f, "{\"half");
  // A good record next to the half-written files: the 3 read below shows that none of them was
  // taken for the record.
  writeFile(d / (kLevels + ".json"), "{\"currentPage\":3}");

  Log log;
  RecordStore store(d, log.fn());
  auto* r = store.open(kLevels);
  EXPECT_EQ(r->getNumber("currentPage"), 3.0);
  EXPECT_TRUE(log.lines.empty());
  for (const auto& f : removed) EXPECT_FALSE(fs::exists(d / f)) << f;
  for (const auto& f : kept) EXPECT_TRUE(fs::exists(d / f)) << f;
}

TEST(RecordStore, DefaultDataDirFollowsTheEnvironment) {
  // A null or empty xdg, or a relative path, falls back to .local/share under the home directory;
  // only an absolute path is used.
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  } cases[] = {
      {"/xdg/data", "/home/kid", "/xdg/data/mathmeadow"},
      {nullptr, "/home/kid", "/home/kid/.local/share/mathmeadow"},
      {"", "/home/kid", "/home/kid/.local/share/mathmeadow"},
      {"relative/dir", "/home/kid", "/home/kid/.local/share/mathmeadow"},
  };
  for (const auto& c : cases) {
    mmtest::ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    mmtest::ScopedEnv home("HOME", c.home);
    // Streaming a null char pointer is not allowed, so the unset case prints a word of its own.
    EXPECT_EQ(RecordStore::defaultDataDir(), fs::path(c.expected)) << (c.xdg ? c.xdg : "(unset)");
  }
}

}  // namespace
