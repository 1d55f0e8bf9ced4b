// Damaged record files: whatever is in the file, opening never crashes, says so
// in one log line, keeps the bytes aside and hands back an empty record that
// can be saved again.

#include <sys/stat.h>

#include <random>

#include <gtest/gtest.h>

#include "engine/store/record_format.h"
#include "store_test_util.h"

namespace {

using namespace store_test;
using engine::RecordStore;

// The record's name, which is also the stem of its file: a test that needs a damaged file writes
// it to this name plus .json.
const std::string kLevels = "zorblm_levels_addition";

// The saved form of the game's record, without the closing newline: every
// strict prefix of it is then broken JSON.
std::string realRecord() {
  std::string bytes = engine::serializeRecord(levelRecord());
  // With the newline left on, the longest strict prefix would be the complete object, which loads,
  // and the truncation test would fail on it.
  bytes.pop_back();
  return bytes;
}

// The fixed seed makes a failing case repeatable, since the standard defines the output of
// mt19937. The cast keeps the low eight bits of each 32-bit number.
std::string randomBytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string out(n, '\0');
  for (auto& c : out) c = static_cast<char>(rng());
  return out;
}

// Opens the record over a file holding `bytes` and checks the whole recovery.
void expectRecovered(const std::string& bytes) {
  // Each call gets its own directory, so the exact counts below (one log line, one kept file) can
  // only come from these bytes.
  TempDir tmp;
  const fs::path file = tmp.path() / (kLevels + ".json");
  writeFile(file, bytes);

  Log log;
  RecordStore store(tmp.path(), log.fn());
  auto* r = store.open(kLevels);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->wasDamaged());
  EXPECT_TRUE(r->fields().empty());
  // Fatal because lines[0] is read next. A fatal check leaves only this helper, so a caller that
  // wants to stop has to ask HasFatalFailure.
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find(file.string()), std::string::npos) << log.lines[0];
  EXPECT_NE(log.lines[0].find("unreadable"), std::string::npos) << log.lines[0];
  EXPECT_EQ(log.lines[0].find('\n'), std::string::npos);

  const auto aside = withMark(tmp.path(), ".corrupt-");
  ASSERT_EQ(aside.size(), 1u);
  // rfind with position 0 can match only at the start, so this checks a prefix: the kept name is
  // the file's full name, then the mark, then something beginning with 2.
  EXPECT_EQ(aside[0].rfind(kLevels + ".json.corrupt-2", 0), 0u) << aside[0];
  // Compared inside EXPECT_TRUE, so a mismatch prints the short message and not both strings,
  // which reach 20 MB in the largest case.
  EXPECT_TRUE(readFile(tmp.path() / aside[0]) == bytes) << "kept bytes differ";
  // The damaged file has left its place by now, so the save below writes a new file and does not
  // overwrite the only evidence.
  EXPECT_FALSE(fs::exists(file));

  r->set("audioOn", true);
  ASSERT_TRUE(store.save(kLevels));
  Log again;
  // A second store has nothing in memory, so what it returns must come from the file just saved.
  // Its own log shows that the damage is reported once and not again.
  RecordStore fresh(tmp.path(), again.fn());
  auto* reopened = fresh.open(kLevels);
  EXPECT_FALSE(reopened->wasDamaged());
  EXPECT_EQ(reopened->getBool("audioOn"), true);
  EXPECT_TRUE(again.lines.empty());
}

TEST(DamagedFile, EveryTruncationOfARealRecord) {
  const std::string full = realRecord();
  // Starts at 0, the empty file, and stops one byte short of the whole record, which would load.
  for (std::size_t len = 0; len < full.size(); ++len) {
    SCOPED_TRACE("prefix of " + std::to_string(len) + " bytes: " + full.substr(0, len));
    expectRecovered(full.substr(0, len));
    if (HasFatalFailure()) return;
  }
}

TEST(DamagedFile, BrokenContents) {
  // The text around the letters is 13 bytes before and 2 after, 15 in all, so kMaxRecordBytes - 14
  // letters make a valid object exactly one byte too long. Size is then the only reason to refuse
  // it.
  const std::string overLimit =
      "{\"userName\":\"" + std::string(engine::kMaxRecordBytes - 14, 'a') + "\"}";
  ASSERT_EQ(overLimit.size(), engine::kMaxRecordBytes + 1);
  // The bytes are a std::string because one case holds a NUL: its length, 17, is given by hand, as
  // a plain literal would end at the NUL. The nesting cases go 100,000 levels deep, so a parser
  // that used a stack frame for each level would be at risk of running out of stack.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"whitespace only", " \n\t"},
      {"top level is a list", "[1,2]"},
      {"top level is a number", "3"},
      {"top level is a text", "\"audioOn\""},
      {"top level is null", "null"},
      {"garbage before the object", R"(x {"audioOn":true})"},
      {"a byte order mark before a list", "\xef\xbb\xbf[]"},
      {"object never closed", R"({"audioOn":true)"},
      {"list never closed", R"({"locked":[true,false})"},
      {"name without a value", R"({"audioOn":})"},
      {"text never closed", "{\"userName\":\"Zo\\\"}"},
      {"NUL inside", std::string("{\"audioOn\":\0true}", 17)},
      {"comment", R"({"audioOn":true /* on */})"},
      {"single quotes", "{'audioOn':true}"},
      {"trailing comma", R"({"audioOn":true,})"},
      {"deep nesting", std::string(100000, '[')},
      {"deep nesting never closed inside the object", "{\"a\":" + std::string(100000, '[')},
      {"deep nesting closed one too few times",
       "{\"a\":" + std::string(100000, '[') + std::string(99999, ']') + "}"},
      {"number with a leading zero", R"({"currentPage":01})"},
      {"random bytes up to the limit", randomBytes(engine::kMaxRecordBytes, 1)},
      {"valid JSON one byte over the limit", overLimit},
      {"random bytes past the limit", randomBytes(engine::kMaxRecordBytes + (1 << 20), 2)},
      {"a valid record of 20 MB", "{\"userName\":\"" + std::string(20'000'000, 'a') + "\"}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expectRecovered(c.bytes);
  }
}

TEST(DamagedFile, BitFlipsThatBreakTheSyntax) {
  const std::string full = realRecord();
  // Here bit is a mask, not a bit number. Each flip turns a character the syntax needs into
  // another one: the opening brace 0x7b becomes z (0x7a), the colon 0x3a becomes a semicolon
  // (0x3b), and the comma in 3,0 becomes a minus sign. The closing quote sits 4 bytes after the
  // start of Zo because the last letter of the name takes two bytes in UTF-8.
  const struct {
    const char* what;
    std::string::size_type at;
    unsigned char bit;
  } cases[] = {
      {"opening brace", 0, 0x01},
      {"quote of the first name", 1, 0x01},
      {"colon", full.find(':'), 0x01},
      {"comma in a list", full.find("3,0") + 1, 0x01},
      {"closing bracket", full.find(']'), 0x02},
      {"letter of a literal", full.find("true"), 0x80},
      {"quote closing a text", full.find("Zo") + 4, 0x01},
      {"closing brace", full.size() - 1, 0x01},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_LT(c.at, full.size());
    std::string bytes = full;
    bytes[c.at] = static_cast<char>(bytes[c.at] ^ c.bit);
    expectRecovered(bytes);
  }
}

// Flips that keep valid JSON give a different but well-formed record; the rest
// must be refused with a printable one-line reason. Either way it re-saves as is.
TEST(DamagedFile, AnySingleBitFlipParsesCleanlyOrIsRefused) {
  const std::string full = realRecord();
  int refused = 0;
  for (std::size_t i = 0; i < full.size(); ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string bytes = full;
      // For the 1 in 120 (0x31), bit 1 gives 320, which is valid, while bit 0 gives 020, which is
      // refused for its leading zero.
      bytes[i] = static_cast<char>(bytes[i] ^ (1 << bit));
      auto parsed = engine::parseRecord(bytes);
      if (!parsed.ok()) {
        ++refused;
        ASSERT_FALSE(parsed.error.empty());
        // Bytes from 0x80 up are negative where char is signed, so the first comparison rejects
        // them there; the second does so where it is unsigned.
        for (char ch : parsed.error) ASSERT_TRUE(ch >= 0x20 && ch < 0x7f) << parsed.error;
        continue;
      }
      // The fields are compared, not the bytes, because a flip may leave a spelling that the
      // serializer would write differently.
      auto again = engine::parseRecord(engine::serializeRecord(*parsed.fields));
      ASSERT_TRUE(again.ok()) << "byte " << i << " bit " << bit;
      EXPECT_EQ(*again.fields, *parsed.fields) << "byte " << i << " bit " << bit;
    }
  }
  // Without this, a parser that accepted everything would pass the loop without one refusal being
  // checked.
  EXPECT_GT(refused, 0);
}

TEST(DamagedFile, ARecordExactlyAtTheSizeLimitStillLoads) {
  TempDir tmp;
  // One letter fewer than the refused case in BrokenContents: 13 + 2 bytes around kMaxRecordBytes
  // - 15 letters. The two cases pin both sides of the limit.
  const std::string bytes = "{\"userName\":\"" + std::string(engine::kMaxRecordBytes - 15, 'a') + "\"}";
  ASSERT_EQ(bytes.size(), engine::kMaxRecordBytes);
  writeFile(tmp.path() / (kLevels + ".json"), bytes);
  Log log;
  RecordStore store(tmp.path(), log.fn());
  auto* r = store.open(kLevels);
  EXPECT_FALSE(r->wasDamaged());
  EXPECT_EQ(r->getText("userName")->size(), engine::kMaxRecordBytes - 15);
  EXPECT_TRUE(log.lines.empty());
}

// Far larger than the game writes, but a good record: padded with spaces to 1.1 MB, or with
// lists of 200,000 entries. Both load whole and save again; the padded one, which the next
// save writes back smaller, is first copied aside as it was.
TEST(DamagedFile, ALargeGoodRecordKeepsItsStars) {
    engine::FieldList stars{3.0, 2.0, 1.0, 3.0, 2.0}, locked{false, false, false, false, false, false};
    std::string padded = engine::serializeRecord({{"starsOnLevel", stars}, {"locked", locked}});
    // The serialized record ends with a brace and a newline, so size() - 2 puts the spaces just
    // before the brace, where JSON ignores them.
    padded.insert(padded.size() - 2, std::string(1'100'000, ' '));
    engine::FieldList longStars = stars, longLocked = locked;
    // resize keeps the first five entries and appends the rest, so one check of the first five
    // serves both cases.
    longStars.resize(200'000, 0.0);
    longLocked.resize(200'000, true);
    const std::string longLists = engine::serializeRecord({{"starsOnLevel", longStars},
                                                           {"locked", longLocked},
                                                           {"levelScores", engine::FieldList(200'000, 0.0)}});
    // Proves that size alone does not cause a copy: this record is also past the usual size, yet
    // none is expected, since a save writes it back just as long.
    ASSERT_GT(longLists.size(), engine::kUsualRecordBytes);
    const struct {
        const char* what;
        const std::string& bytes;
        bool copied;
    } cases[] = {{"padded to 1.1 MB", padded, true}, {"lists of 200,000", longLists, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        writeFile(tmp.path() / (kLevels + ".json"), c.bytes);
        Log log;
        RecordStore store(tmp.path(), log.fn());
        auto* r = store.open(kLevels);
        ASSERT_NE(r, nullptr);
        EXPECT_FALSE(r->wasDamaged());
        auto got = r->getNumberList("starsOnLevel");
        ASSERT_TRUE(got);
        EXPECT_EQ(std::vector<double>(got->begin(), got->begin() + 5), (std::vector<double>{3, 2, 1, 3, 2}));
        // Looked up before any save: the copy has to exist by the time open returns, while the
        // file still holds its original bytes.
        const auto copies = withMark(tmp.path(), ".corrupt-");
        ASSERT_EQ(copies.size(), c.copied ? 1u : 0u);
        if (c.copied) {
            EXPECT_EQ(readFile(tmp.path() / copies[0]), c.bytes);
        }
        EXPECT_EQ(log.lines.size(), c.copied ? 1u : 0u);
        r->set("userName", std::string("Zo"));
        EXPECT_TRUE(store.save(kLevels)) << (log.lines.empty() ? "" : log.lines.back());
        RecordStore again(tmp.path());
        // Read by a new store, hence from disk: the padded record still has its 5 entries and the
        // long one all 200,000, so nothing was cut.
        EXPECT_EQ(again.open(kLevels)->getNumberList("starsOnLevel")->size(), c.copied ? 5u : 200'000u);
    }
}

TEST(DamagedFile, RepeatedDamageKeepsEveryCopyApart) {
  TempDir tmp;
  Log log;
  RecordStore store(tmp.path(), log.fn());
  const std::string contents[] = {"{", "[]", "nul"};
  for (const auto& bytes : contents) {
    writeFile(tmp.path() / (kLevels + ".json"), bytes);
    // reload reads the file again each time, whereas open would hand back the record already in
    // memory and never see the new damage.
    EXPECT_TRUE(store.reload(kLevels)->wasDamaged());
  }
  EXPECT_EQ(log.lines.size(), 3u);
  std::vector<std::string> kept;
  for (const auto& name : withMark(tmp.path(), ".corrupt-")) kept.push_back(readFile(tmp.path() / name));
  // The order of the kept names need not follow the order of the damage, so the contents are
  // sorted. A reused name would leave fewer than three.
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"[]", "nul", "{"}));
}

TEST(DamagedFile, SomethingOtherThanAFileInTheRecordsPlace) {
  const struct {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing. Opening a FIFO for
    // reading normally waits for a writer, so a loader that did so would hang here and not fail.
    void (*make)(const fs::path&);
  } cases[] = {
      {"directory", [](const fs::path& p) {
         fs::create_directory(p);
         writeFile(p / "inside", "x");
       }},
      {"FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    const fs::path file = tmp.path() / (kLevels + ".json");
    c.make(file);
    Log log;
    RecordStore store(tmp.path(), log.fn());
    auto* r = store.open(kLevels);
    EXPECT_TRUE(r->wasDamaged());
    EXPECT_EQ(log.lines.size(), 1u);
    // Only the count is checked, since neither a directory nor a FIFO has file contents to
    // compare.
    EXPECT_EQ(withMark(tmp.path(), ".corrupt-").size(), 1u);
    r->set("currentPage", 1);
    EXPECT_TRUE(store.save(kLevels));
    // The save can put a regular file here only because open moved the other thing away; a file
    // cannot be renamed over a directory.
    EXPECT_TRUE(fs::is_regular_file(file));
  }
}

}  // namespace
