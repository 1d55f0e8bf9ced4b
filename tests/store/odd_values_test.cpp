// Odd values inside a record file: any JSON object loads, each value the game has no
// kind for is kept raw on its own, and a save writes it back byte for byte. Only what
// the fields cannot hold (earlier values of a repeated name, bytes after the object)
// is left out, and then the file is copied aside with one log line.

#include <gtest/gtest.h>

#include "engine/store/record_format.h"
#include "engine/store/save_faults.h"
#include "store_test_util.h"

namespace {

using namespace store_test;
using engine::FieldList;
using engine::Fields;
using engine::RawValue;
using engine::RecordStore;

const std::string kLevels = "zorblm_levels_addition";

std::string deepList(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }
std::string deepObject(std::size_t depth) {
  std::string out;
  for (std::size_t i = 0; i < depth; ++i) out += "{\"a\":";
  return out + "1" + std::string(depth, '}');
}

TEST(OddValues, EachIsKeptAloneAndSavedBackAsItWas) {
  const struct {
    const char* what;
    std::string bytes;
    Fields want;
    bool dropsSomething;
  } cases[] = {
      {"a field that is null", R"({"currentPage":null,"audioOn":true})",
       {{"currentPage", RawValue{"null"}}, {"audioOn", true}}, false},
      {"a field that is an object", R"({"extra":{"a":[1,{"b":null}]},"audioOn":true})",
       {{"extra", RawValue{R"({"a":[1,{"b":null}]})"}}, {"audioOn", true}}, false},
      {"a list inside a list", R"({"starsOnLevel":[3,[3, 2],0]})",
       {{"starsOnLevel", FieldList{3.0, RawValue{"[3, 2]"}, 0.0}}}, false},
      {"null and an object inside a list", R"({"locked":[true, null ,{ }]})",
       {{"locked", FieldList{true, RawValue{"null"}, RawValue{"{ }"}}}}, false},
      {"numbers beyond a double", R"({"currentPage":1e400,"levelScores":[1,-1E999]})",
       {{"currentPage", RawValue{"1e400"}}, {"levelScores", FieldList{1.0, RawValue{"-1E999"}}}}, false},
      {"numbers below a double's smallest step", R"({"a":1e-400,"b":[-2e-324]})",
       {{"a", 0.0}, {"b", FieldList{-0.0}}}, false},
      {"a text that is not UTF-8", "{\"userName\":\"Zo\xff\",\"audioOn\":true}",
       {{"userName", RawValue{"\"Zo\xff\""}}, {"audioOn", true}}, false},
      {"an overlong UTF-8 form", "{\"userName\":\"\xc0\xaf\"}", {{"userName", RawValue{"\"\xc0\xaf\""}}}, false},
      {"lone surrogate escapes", R"({"userName":"\ud800","b":["\udc00x"],"c":"\ud800\u0041"})",
       {{"userName", RawValue{R"("\ud800")"}}, {"b", FieldList{RawValue{R"("\udc00x")"}}},
        {"c", RawValue{R"("\ud800\u0041")"}}},
       false},
      {"an escaped pair and every escape", R"({"t":"\ud83c\udf3c \"\\\/\b\f\n\r\t\u00e9"})",
       {{"t", std::string("\xf0\x9f\x8c\xbc \"\\/\b\f\n\r\t\xc3\xa9")}}, false},
      {"an unknown escape and a raw tab", "{\"a\":\"\\q\",\"b\":\"x\ty\"}",
       {{"a", RawValue{"\"\\q\""}}, {"b", RawValue{"\"x\ty\""}}}, false},
      {"a name that is not UTF-8", "{\"\xff\":1,\"audioOn\":true}",
       {{std::string(1, engine::kRawNameMark) + "\xff", 1.0}, {"audioOn", true}}, false},
      {"a byte order mark and spaces", "\xef\xbb\xbf \n{ \"audioOn\" : false }\n",
       {{"audioOn", false}}, false},
      {"100,000 levels of lists", "{\"deep\":" + deepList(100000) + ",\"audioOn\":true}",
       {{"deep", FieldList{RawValue{deepList(99999)}}}, {"audioOn", true}}, false},
      {"50,000 levels of objects", "{\"deep\":[" + deepObject(50000) + "]}",
       {{"deep", FieldList{RawValue{deepObject(50000)}}}}, false},
      {"a repeated name", R"({"a":null,"a":1})", {{"a", 1.0}}, true},
      {"a repeated name, the last one odd", R"({"audioOn":true,"audioOn":{}})",
       {{"audioOn", RawValue{"{}"}}}, true},
      {"bytes after the object", R"({"audioOn":true} x)", {{"audioOn", true}}, true},
      {"a second object after the first", R"({"audioOn":true}{"audioOn":false})", {{"audioOn", true}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    const fs::path file = tmp.path() / (kLevels + ".json");
    writeFile(file, c.bytes);

    Log log;
    RecordStore store(tmp.path(), log.fn());
    auto* r = store.open(kLevels);
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->wasDamaged());
    EXPECT_TRUE(r->fields() == c.want);
    EXPECT_NO_THROW((void)store.readStored(kLevels)->dump());  // as the control mode shows it
    const auto kept = withMark(tmp.path(), ".corrupt-");
    if (c.dropsSomething) {
      ASSERT_EQ(log.lines.size(), 1u);
      EXPECT_NE(log.lines[0].find(file.string()), std::string::npos) << log.lines[0];
      ASSERT_EQ(kept.size(), 1u);
      EXPECT_NE(log.lines[0].find(kept[0]), std::string::npos) << log.lines[0];
      EXPECT_TRUE(readFile(tmp.path() / kept[0]) == c.bytes);
    } else {
      EXPECT_TRUE(log.lines.empty()) << log.lines.front();
      EXPECT_TRUE(kept.empty());
    }

    // A save of a change elsewhere writes every raw value back as it was read.
    ASSERT_TRUE(r->set("levelNote", "saved"));
    ASSERT_TRUE(store.save(kLevels));
    const std::string saved = readFile(file);
    for (const auto& [name, value] : c.want) {
      if (auto raw = std::get_if<RawValue>(&value)) {
        EXPECT_NE(saved.find(raw->bytes), std::string::npos);
      }
    }
    Log again;
    RecordStore fresh(tmp.path(), again.fn());
    Fields want = c.want;
    want["levelNote"] = std::string("saved");
    EXPECT_TRUE(fresh.open(kLevels)->fields() == want);
    EXPECT_TRUE(again.lines.empty());
  }
}

TEST(OddValues, RawValuesAreStoredOnlyWhenTheyReadBackTheSame) {
  engine::Record r("x");
  EXPECT_TRUE(r.set("a", RawValue{"null"}));
  EXPECT_TRUE(r.set("b", FieldList{RawValue{"[1]"}, RawValue{"{\"c\":[]}"}}));
  EXPECT_TRUE(r.set(std::string(1, engine::kRawNameMark) + "\xfe", 1.0));
  // Each of these would read back as something else, or not at all.
  EXPECT_FALSE(r.set("c", RawValue{"true"}));
  EXPECT_FALSE(r.set("c", RawValue{"[1]"}));  // a list field, not a raw one
  EXPECT_FALSE(r.set("c", RawValue{"null,\"d\":1"}));
  EXPECT_FALSE(r.set("c", RawValue{" null"}));
  EXPECT_FALSE(r.set("c", RawValue{"{"}));
  EXPECT_FALSE(r.set("c", FieldList{RawValue{"1,2"}}));
  EXPECT_FALSE(r.set("c", FieldList{RawValue{"\"text\""}}));
  EXPECT_FALSE(r.set("Zo\xff", 1.0));  // a name the game gives must be text
  EXPECT_FALSE(r.set(std::string(1, engine::kRawNameMark) + "a\\", 1.0));
  EXPECT_FALSE(r.has("c"));
}

}  // namespace
