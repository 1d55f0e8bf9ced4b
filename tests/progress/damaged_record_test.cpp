// A progress record with one odd value in it: the game replaces that value alone (as in a
// new record), keeps what it does not know as it was, and the child's stars and open levels
// survive the load and a restart of the game. What is replaced is first kept in a copy of the
// file, named by one log line.
#include <gtest/gtest.h>

#include "modes/addition/addition.h"
#include "progress/level_manager.h"
#include "progress_test_util.h"
#include "support/test_app.h"

using mmtest::TestApp;
using namespace progresstest;
namespace fs = std::filesystem;

namespace {

const std::string kRecord = "zorblm_levels_addition";

mmtest::TestOptions onData(const fs::path& dir) {
    mmtest::TestOptions o;
    o.dataDir = dir;
    return o;
}

// Levels 1 and 2 finished with 3 stars, levels 1 to 3 open, a name of the child's own.
json played() {
    json r = newRecord(60);
    r["starsOnLevel"][0] = 3;
    r["starsOnLevel"][1] = 3;
    for (int i = 0; i < 3; ++i) r["locked"][size_t(i)] = false;
    r["levelScores"][0] = 120;
    r["userName"] = "Ana";
    r["currentPage"] = 1;
    return r;
}

// The played record's bytes with `from` (which must be in them) replaced by `to`.
std::string playedWith(const std::string& from, const std::string& to) {
    std::string bytes = played().dump();
    const size_t at = bytes.find(from);
    if (at == std::string::npos) throw std::logic_error("no " + from + " in the record");
    return bytes.replace(at, from.size(), to);
}

std::string nested(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// Opens the addition chooser, which loads the mode's progress.
void openChooser(TestApp& app) {
    ASSERT_TRUE(tapNamed(app, "addition"));
    app.settle();
    ASSERT_EQ(app.scene(), "scene_chooseLevel_addition");
}

}  // namespace

TEST(DamagedRecord, OneOddValueCostsNoProgress) {
    const std::string stars = "\"starsOnLevel\":[3,3,0,";
    const std::string locked = "\"locked\":[false,false,false,";
    const std::string scores = "\"levelScores\":[120,0,";
    struct Case {
        const char* what;
        std::string bytes;
        json expect;             // merged into the played record: what the game saves
        std::string named;       // part of the log line that names the copy; empty: no copy
        std::string keptAsRead;  // bytes the saved file must still hold
    };
    const json asNewName = {{"userName", "UserName"}};
    const Case cases[] = {
        {"userName is null", playedWith("\"userName\":\"Ana\"", "\"userName\":null"), asNewName,
         "unusable userName", ""},
        {"a null inside locked", playedWith(locked, "\"locked\":[false,false,null,"), json::object(),
         "unusable locked", ""},
        {"a string inside locked", playedWith(locked, "\"locked\":[false,\"no\",false,"), json::object(),
         "unusable locked", ""},
        {"an extra field holding an object",
         playedWith("{", R"({"pets":{"cat":{"age":3,"toys":[null,{}]}},)"),
         {{"pets", {{"cat", {{"age", 3}, {"toys", {nullptr, json::object()}}}}}}},
         "",
         R"("pets":{"cat":{"age":3,"toys":[null,{}]}})"},
        {"a nested list inside levelScores",
         playedWith(scores, "\"levelScores\":[[120],0,"),
         {{"levelScores", newRecord(60)["levelScores"]}},
         "unusable levelScores",
         ""},
        {"100,000 levels of nesting inside levelScores",
         playedWith(scores, "\"levelScores\":[120," + nested(100000) + ","), json::object(),
         "unusable levelScores", ""},
        {"100,000 levels of nesting in an extra field",
         // Too deep to show as a document: shown as the text of its bytes.
         playedWith("{", "{\"deep\":" + nested(100000) + ","),
         {{"deep", {nested(99999)}}},
         "",
         nested(100000)},
        {"a number beyond a double inside starsOnLevel", playedWith(stars, "\"starsOnLevel\":[3,3,1e999,"),
         json::object(), "unusable starsOnLevel", ""},
        // Shown as page 1 and left for the next tile tap to store: no progress is in it.
        {"currentPage is an object",
         playedWith("\"currentPage\":1", "\"currentPage\":{\"page\":2}"),
         {{"currentPage", {{"page", 2}}}},
         "",
         "\"currentPage\":{\"page\":2}"},
        {"userName is not UTF-8", playedWith("\"Ana\"", "\"An\xff\""), asNewName, "unusable userName", ""},
        {"userName holds a lone surrogate", playedWith("\"Ana\"", "\"An\\ud83c\""), asNewName,
         "unusable userName", ""},
        {"an extra field with texts that are not",
         playedWith("{", "{\"later\":[\"\\udc00\",\"x\xfe\"],"),
         // Shown as the text of their bytes, quotes and all, with the bytes that are not UTF-8 replaced.
         {{"later", {"\"\\udc00\"", "\"x\xef\xbf\xbd\""}}},
         "",
         "\"later\":[\"\\udc00\",\"x\xfe\"]"},
        {"repeated starsOnLevel, the first one null", playedWith("{", "{\"starsOnLevel\":null,"),
         json::object(), "read without an earlier value of \"starsOnLevel\"", ""},
        {"stray bytes after the closing brace", played().dump() + "\n}, \"locked\": [", json::object(),
         "read without 12 bytes after the closing brace", ""},
        {"a byte order mark before the object", "\xef\xbb\xbf" + played().dump(), json::object(), "", ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        mmtest::TempDir dir;
        const fs::path file = dir.path() / (kRecord + ".json");
        writeFile(file, c.bytes);
        json want = played();
        want.merge_patch(c.expect);

        {
            TestApp app(onData(dir.path()));
            openChooser(app);
            if (HasFatalFailure()) return;
            EXPECT_EQ(stored(app, kRecord), want);
            auto aside = filesWith(dir.path(), ".corrupt-");
            if (c.named.empty()) {
                EXPECT_TRUE(aside.empty());
            } else {
                ASSERT_EQ(aside.size(), 1u);
                EXPECT_EQ(readFile(aside[0]), c.bytes);
                EXPECT_EQ(linesContaining(app, c.named), 1);
                EXPECT_EQ(linesContaining(app, aside[0].filename().string()), 1);
            }
            if (!c.keptAsRead.empty()) {
                EXPECT_NE(readFile(file).find(c.keptAsRead), std::string::npos);
            }
        }

        // A restart loads the same progress, and finds nothing more to repair.
        TestApp app(onData(dir.path()));
        openChooser(app);
        if (HasFatalFailure()) return;
        mm::LevelManager& lm = mm::zorb_levelmanager_addition();
        ASSERT_EQ(lm.starsOnLevel.size(), 60u);
        EXPECT_EQ(lm.starsOnLevel[0], 3);
        EXPECT_EQ(lm.starsOnLevel[1], 3);
        EXPECT_EQ(std::vector<bool>(lm.levelLocked.begin(), lm.levelLocked.begin() + 4),
                  (std::vector<bool>{false, false, false, true}));
        EXPECT_EQ(lm.userName, std::optional<std::string>(want["userName"].get<std::string>()));
        EXPECT_EQ(filesWith(dir.path(), ".corrupt-").size(), c.named.empty() ? 0u : 1u);
        EXPECT_EQ(stored(app, kRecord), want);
    }
}
