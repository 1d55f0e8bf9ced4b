// The exercise history: its entry format, its bounds, what it keeps of entries it does not
// know, and that nothing wrong with it ever reaches the progress records.
#include "progress/history.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/store/record_store.h"
#include "support/fixtures.h"
#include "support/test_app.h"

namespace fs = std::filesystem;
using nlohmann::json;
namespace history = mm::history;

namespace {

constexpr std::int64_t NOON = 1798113600;  // 2026-12-24T12:00:00Z

history::Unit additionUnit(int level, std::vector<int> wrong1 = {}, std::vector<int> wrong2 = {}) {
    history::Unit u;
    u.mode = "addition";
    u.level = level;
    u.exercises = {{{7, 8, 15}, 2, std::move(wrong1)}, {{3, 4, 7}, 2, std::move(wrong2)}};
    u.ms = 8123;
    u.date = NOON;
    return u;
}

struct Lines {
    std::vector<std::string> lines;
    history::LogFn fn() {
        return [this](const std::string& l) { lines.push_back(l); };
    }
};

// The entries list of the history's file, as texts.
std::vector<std::string> storedEntries(const engine::RecordStore& store) {
    std::vector<std::string> out;
    auto j = store.readStored(history::RECORD_NAME);
    if (j && j->contains("entries"))
        for (auto& e : (*j)["entries"]) out.push_back(e.get<std::string>());
    return out;
}

void writeEntries(const fs::path& dir, const std::vector<std::string>& texts) {
    fs::create_directories(dir);
    mmtest::writeFile(dir / (std::string(history::RECORD_NAME) + ".json"), json{{"entries", texts}}.dump());
}

TEST(HistoryFormat, AnEntryReadsBackAsItWasWritten) {
    history::Unit u = additionUnit(3, {14, 9}, {});
    u.finished = true;
    u.stars = 3;
    json j = history::toJson(u);
    EXPECT_EQ(j["version"], 1);
    EXPECT_EQ(j["date"], "2026-12-24T12:00:00Z");
    EXPECT_EQ(j["shown"], json::parse("[[7,8,15],[3,4,7]]"));
    EXPECT_EQ(j["hidden"], json::parse("[2,2]"));
    EXPECT_EQ(j["wrong"], json::parse("[[14,9],[]]"));
    auto back = history::fromJson(j);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->mode, "addition");
    EXPECT_EQ(back->level, 3);
    EXPECT_EQ(back->exercises, u.exercises);
    EXPECT_EQ(back->ms, 8123);
    EXPECT_EQ(back->date, NOON);
    EXPECT_TRUE(back->finished);
    EXPECT_EQ(back->stars, 3);
    // An unfinished unit says nothing of finishing.
    EXPECT_FALSE(history::toJson(additionUnit(3)).contains("finished"));
}

TEST(HistoryFormat, EntriesThisVersionCannotReadAreRefused) {
    const json good = history::toJson(additionUnit(2));
    struct Case {
        const char* what;
        std::function<void(json&)> change;
    } cases[] = {
        {"a later version", [](json& j) { j["version"] = 2; }},
        {"no version", [](json& j) { j.erase("version"); }},
        {"no mode", [](json& j) { j.erase("mode"); }},
        {"a level of text", [](json& j) { j["level"] = "3"; }},
        {"a level past an int", [](json& j) { j["level"] = 1LL << 40; }},
        {"a date of another form", [](json& j) { j["date"] = "24/12/26 12:00"; }},
        {"a date that is none", [](json& j) { j["date"] = "2026-02-31T12:00:00Z"; }},
        {"negative time", [](json& j) { j["ms"] = -1; }},
        {"hidden past the numbers", [](json& j) { j["hidden"] = json::parse("[2,3]"); }},
        {"hidden of another length", [](json& j) { j["hidden"] = json::parse("[2]"); }},
        {"wrong of another length", [](json& j) { j["wrong"] = json::parse("[[]]"); }},
        {"a wrong value of text", [](json& j) { j["wrong"] = json::parse("[[\"9\"],[]]"); }},
        {"finished without stars", [](json& j) { j["finished"] = true; }},
    };
    ASSERT_TRUE(history::fromJson(good));
    for (auto& c : cases) {
        json j = good;
        c.change(j);
        EXPECT_FALSE(history::fromJson(j)) << c.what;
    }
    EXPECT_FALSE(history::fromJson(json::array()));
}

TEST(HistoryStore, KeepsTheLatestUnitsOnly) {
    mmtest::TempDir tmp;
    std::vector<std::string> full;
    for (size_t i = 1; i <= history::MAX_UNITS; ++i)
        full.push_back(history::toJson(additionUnit(int(i))).dump());
    writeEntries(tmp.path(), full);

    engine::RecordStore store(tmp.path());
    ASSERT_TRUE(history::append(store, additionUnit(9999)));
    auto units = history::read(store);
    ASSERT_EQ(units.size(), history::MAX_UNITS);
    EXPECT_EQ(units.front().level, 2) << "the oldest went";
    EXPECT_EQ(units.back().level, 9999);
}

TEST(HistoryStore, NeverOutgrowsWhatTheStoreCanReadBack) {
    // Entries far larger than the game's own (a later version's extra field), as many as
    // still fit: 5,000 of them would be several megabytes, past what the store reads back.
    mmtest::TempDir tmp;
    json big = history::toJson(additionUnit(1));
    // Quotes, backslashes and control characters cost more than a byte each in the file.
    std::string notes(300, 'x');
    for (int i = 0; i < 60; ++i) notes += "\"\\\n\t\x01";
    big["notes"] = notes;
    const size_t each = json(big.dump()).dump().size() + 1;
    // One more than fit: the file is still one the store reads, but the next unit must make room.
    std::vector<std::string> texts(history::MAX_ENTRY_BYTES / each + 1, big.dump());
    writeEntries(tmp.path(), texts);

    Lines lines;
    engine::RecordStore store(tmp.path(), lines.fn());
    ASSERT_TRUE(history::append(store, additionUnit(77)));
    EXPECT_TRUE(lines.lines.empty()) << lines.lines.front();
    EXPECT_LE(fs::file_size(store.fileOf(history::RECORD_NAME)), engine::kMaxRecordBytes);
    engine::RecordStore again(tmp.path(), lines.fn());
    ASSERT_FALSE(again.open(history::RECORD_NAME)->wasDamaged());
    EXPECT_TRUE(lines.lines.empty()) << lines.lines.front();
    auto texts2 = storedEntries(again);
    ASSERT_FALSE(texts2.empty());
    size_t bytes = 0;
    for (auto& t : texts2) bytes += json(t).dump().size() + 1;
    EXPECT_LE(bytes, history::MAX_ENTRY_BYTES);
    EXPECT_GE(texts2.size(), texts.size() - 2) << "only as many old entries went as made room";
    EXPECT_LT(texts2.size(), texts.size() + 1) << "old entries made room for the new one";
    EXPECT_EQ(history::read(again).back().level, 77);
}

TEST(HistoryStore, EntriesOfALaterVersionAreKeptAsTheyWere) {
    mmtest::TempDir tmp;
    json mine = history::toJson(additionUnit(1));
    mine["mood"] = "happy";  // a field this version does not know
    json later = {{"version", 2}, {"mode", "addition"}, {"anything", json::array({1, 2})}};
    writeEntries(tmp.path(), {mine.dump(), later.dump()});

    engine::RecordStore store(tmp.path());
    ASSERT_TRUE(history::append(store, additionUnit(2)));
    auto texts = storedEntries(store);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], mine.dump());
    EXPECT_EQ(texts[1], later.dump());
    auto units = history::read(store);
    ASSERT_EQ(units.size(), 2u) << "the later version's entry is kept, not read";
    EXPECT_EQ(units[0].level, 1);
    EXPECT_EQ(units[1].level, 2);
}

// Progress records of a played game, as bytes, to compare after the history went wrong.
struct PlayedProgress {
    mmtest::TempDir tmp;
    std::string progressBytes;
    PlayedProgress() {
        engine::RecordStore store(tmp.path());
        engine::Record* r = store.open("zorblm_levels_addition");
        r->set("locked", engine::makeList(std::vector<bool>{false, false, true}));
        r->set("starsOnLevel", engine::makeList(std::vector<int>{3, 0, 0}));
        r->set("levelScores", engine::makeList(std::vector<int>{10, 0, 0}));
        r->set("currentPage", 1);
        store.save("zorblm_levels_addition");
        progressBytes = mmtest::readFile(store.fileOf("zorblm_levels_addition"));
    }
    fs::path historyFile() const { return tmp.path() / (std::string(history::RECORD_NAME) + ".json"); }
    size_t keptAside() const {
        size_t n = 0;
        for (auto& e : fs::directory_iterator(tmp.path()))
            n += e.path().filename().string().rfind(std::string(history::RECORD_NAME) + ".json.corrupt-",
                                                    0) == 0;
        return n;
    }
};

TEST(HistoryStore, ADamagedHistoryStartsAgainAndLeavesProgressAsItWas) {
    struct Case {
        const char* what;
        std::string bytes;
        bool keptAside;
    } cases[] = {
        {"cut short", R"({"entries":["{\"version\":1,)", true},
        {"not JSON", "\x01\x02 garbage", true},
        {"entries that are no list", R"({"entries":42})", true},
        {"items that are no text", R"({"entries":[1,true]})", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlayedProgress played;
        mmtest::writeFile(played.historyFile(), c.bytes);
        Lines lines;
        {
            engine::RecordStore store(played.tmp.path(), lines.fn());
            ASSERT_TRUE(history::append(store, additionUnit(5), lines.fn()));
        }
        EXPECT_EQ(mmtest::readFile(played.tmp.path() / "zorblm_levels_addition.json"), played.progressBytes);
        engine::RecordStore after(played.tmp.path());
        auto units = history::read(after);
        ASSERT_EQ(units.size(), 1u);
        EXPECT_EQ(units[0].level, 5);
        EXPECT_EQ(played.keptAside(), c.keptAside ? 1u : 0u) << "the damaged file is kept for a look";
        EXPECT_FALSE(lines.lines.empty()) << "one line says what happened";
    }
}

TEST(HistoryStore, ReadingChangesNothing) {
    PlayedProgress played;
    mmtest::writeFile(played.historyFile(), "not a record");
    engine::RecordStore store(played.tmp.path());
    EXPECT_TRUE(history::read(store).empty());
    EXPECT_EQ(mmtest::readFile(played.historyFile()), "not a record");
    EXPECT_EQ(played.keptAside(), 0u);
}

TEST(HistoryDate, TextAndBack) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> seconds;
    } cases[] = {
        {"2026-12-24T12:00:00Z", NOON},         {"1970-01-01T00:00:00Z", 0},
        {"2028-02-29T23:59:59Z", 1835481599},   {"2027-02-29T00:00:00Z", std::nullopt},
        {"2026-12-24T12:00:00", std::nullopt},  {"2026-12-24T12:00:00Z ", std::nullopt},
        {"2026-12-24 12:00:00Z", std::nullopt}, {"", std::nullopt},
    };
    for (auto& c : cases) {
        EXPECT_EQ(history::parseDate(c.text), c.seconds) << c.text;
        if (c.seconds) {
            EXPECT_EQ(history::formatDate(*c.seconds), c.text);
        }
    }
}

// The function the tap modes call, on a running game's store and a fixed clock.
TEST(HistoryTapUnit, RecordsTheCountTheWrongTapsTheTimeAndTheDate) {
    history::setClock([] { return NOON; });
    {
        mmtest::TestApp app;
        history::recordTapUnit("counting", 4, 7, {5, 6}, 4200.4);
        history::recordTapUnit("comparison", 20, 12, {}, 900, true, 2);
        auto units = history::read(app.rt().store());
        ASSERT_EQ(units.size(), 2u);
        EXPECT_EQ(units[0].mode, "counting");
        EXPECT_EQ(units[0].level, 4);
        ASSERT_EQ(units[0].exercises.size(), 1u);
        EXPECT_EQ(units[0].exercises[0], (history::Exercise{{7}, 0, {5, 6}}));
        EXPECT_EQ(units[0].ms, 4200);
        EXPECT_EQ(units[0].date, NOON);
        EXPECT_FALSE(units[0].finished);
        EXPECT_EQ(units[1].mode, "comparison");
        EXPECT_TRUE(units[1].finished);
        EXPECT_EQ(units[1].stars, 2);
        // One long fidget keeps its first wrong answers only.
        std::vector<int> many(150);
        for (int i = 0; i < 150; ++i) many[size_t(i)] = i;
        history::recordTapUnit("counting", 4, 7, many, 100);
        auto fidget = history::read(app.rt().store()).back().exercises[0].wrong;
        ASSERT_EQ(fidget.size(), history::MAX_WRONG_PER_EXERCISE);
        EXPECT_EQ(fidget.front(), 0);
        EXPECT_EQ(fidget.back(), int(history::MAX_WRONG_PER_EXERCISE) - 1);
        // Next to the progress records, in the game's data directory.
        EXPECT_TRUE(fs::exists(app.dataDir() / "mathmeadow_history.json"));
    }
    history::setClock({});
}

}  // namespace
