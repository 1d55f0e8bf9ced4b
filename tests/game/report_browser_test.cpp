// The report's page as a browser shows it: the binary writes it from laid-out records, a
// headless Chromium loads it from the file and hands back the document it built, and a
// screenshot of it is left beside the tests (report_page.png) for a person to look at.
// Skipped, saying why, where Chromium is not installed; scripts/test installs it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>

#include "engine/store/record_store.h"
#include "game/report.h"
#include "progress/history.h"
#include "support/fixtures.h"
#include "tests/support/chromium.h"

namespace fs = std::filesystem;
namespace history = mm::history;

namespace {

using mmtest::capture;

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

history::Unit unit(const std::string& mode, int level, std::vector<history::Exercise> ex, std::int64_t date,
                   int finishedWithStars = 0) {
    history::Unit u;
    u.mode = mode;
    u.level = level;
    u.exercises = std::move(ex);
    u.ms = 20000;
    u.date = date;
    u.finished = finishedWithStars > 0;
    u.stars = finishedWithStars;
    return u;
}

// Records of a child who played addition (levels 1 and 2 finished), counting and the missing
// number a little, with 7 + 8 missed three times in four tries.
void layOutRecords(const fs::path& dir, std::int64_t now) {
    engine::RecordStore store(dir);
    auto progress = [&](const std::string& name, int levels, std::vector<int> stars) {
        std::vector<bool> locked(size_t(levels), true);
        std::vector<int> all(size_t(levels), 0);
        for (size_t i = 0; i <= stars.size() && i < locked.size(); ++i) locked[i] = false;
        std::copy(stars.begin(), stars.end(), all.begin());
        engine::Record* r = store.open(name);
        r->set("locked", engine::makeList(locked));
        r->set("starsOnLevel", engine::makeList(all));
        r->set("levelScores", engine::makeList(std::vector<int>(size_t(levels), 0)));
        r->set("currentPage", 1);
        store.save(name);
    };
    progress("zorblm_levels_addition", 60, {3, 2});
    progress("zorblm_levels_count", 36, {1});
    const history::Exercise seven{{7, 8, 15}, 2, {14}}, sevenOk{{7, 8, 15}, 2, {}};
    // Each unit with its time in the mode's scenes; yesterday's play as well, for the chart.
    history::Store hs(dir, {});
    auto add = [&hs](const history::Unit& u) {
        history::Stay stay{0, u.mode, u.date, u.ms * 1.5};
        hs.append(u, &stay);
    };
    add(unit("addition", 1, {seven, {{6, 2, 8}, 2, {}}}, now - 24 * 3600));
    add(unit("counting", 1, {{{5}, 0, {}}}, now - 24 * 3600 - 600));
    add(unit("addition", 1, {seven, {{2, 2, 4}, 2, {}}}, now - 3600));
    add(unit("addition", 1, {seven, {{1, 2, 3}, 2, {}}}, now - 3500, 3));
    add(unit("addition", 2, {seven, {{5, 4, 9}, 2, {8}}}, now - 3400));
    add(unit("addition", 2, {sevenOk, {{3, 3, 6}, 2, {}}}, now - 3300, 2));
    add(unit("counting", 1, {{{7}, 0, {5, 6}}}, now - 3200, 1));
    add(unit("missing_number", 1, {{{3, 4, 5, 6}, 2, {7}}, {{1, 2, 3}, 0, {}}}, now - 3100));
}

TEST(ReportInABrowser, ThePageShowsTheModesTheirStarsAndTheFactsToPractise) {
    const std::string browser = mmtest::Chromium::find();
    if (browser.empty()) GTEST_SKIP() << "chromium is not installed (scripts/test installs it)";

    mmtest::TempDir tmp;
    const fs::path data = tmp.path() / "data";
    layOutRecords(data, std::int64_t(std::time(nullptr)));
    const fs::path page = tmp.path() / "report.html";
    int status = -1;
    std::string said =
        capture("env SDL_VIDEODRIVER=no_such_driver " + std::string(MATHMEADOW_BINARY) +
                    " --report --html '" + page.string() + "' --data-dir '" + data.string() + "' 2>&1",
                status);
    ASSERT_EQ(status, 0) << said;
    const std::string html = mmtest::readFile(page);
    EXPECT_EQ(html.find("<script"), std::string::npos) << "no script";
    // Nothing to fetch: the only address is the SVG namespace, which is a name, not a link.
    std::regex address("(https?:|//)[^\"'\\s<>]*");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), address); it != std::sregex_iterator();
         ++it)
        EXPECT_EQ(it->str(), "http://www.w3.org/2000/svg") << "an address in the page";

    mmtest::Chromium chromium(browser);
    std::string dom = chromium.dumpDom(page, status);
    ASSERT_EQ(status, 0) << "chromium ended with " << status;
    ASSERT_NE(dom.find("<html"), std::string::npos) << dom.substr(0, 400);

    // The modes played, in the menu's order, each with its figures and a chart of all its levels.
    const size_t counting = dom.find("<h2>Counting</h2>"), missing = dom.find("<h2>Missing number</h2>"),
                 addition = dom.find("<h2>Addition</h2>");
    ASSERT_NE(counting, std::string::npos) << dom;
    ASSERT_NE(missing, std::string::npos);
    ASSERT_NE(addition, std::string::npos);
    EXPECT_LT(counting, missing);
    EXPECT_LT(missing, addition);
    EXPECT_EQ(count(dom, "<svg"), 4u) << "a chart per mode and one of the last days";
    EXPECT_EQ(count(dom, "class=\"daytime\""), size_t(mm::REPORT_DAYS)) << "a bar of time per day";
    EXPECT_NE(dom.find("<dt>tried, not passed yet</dt><dd class=\"tried\">level 1</dd>"), std::string::npos)
        << "missing number's level 1";
    EXPECT_EQ(count(dom, "class=\"bar\""), 36u + 60u + 60u) << "a bar per level";
    EXPECT_NE(dom.find("<title>level 1: 3 stars</title>"), std::string::npos);
    EXPECT_NE(dom.find("<title>level 2: 2 stars</title>"), std::string::npos);
    EXPECT_NE(dom.find("<title>level 3: 0 stars</title>"), std::string::npos) << "open, no stars yet";
    EXPECT_NE(dom.find("<title>level 4: 0 stars (locked)</title>"), std::string::npos);
    EXPECT_NE(dom.find("<title>level 1: 1 star</title>"), std::string::npos) << "counting's one star";
    EXPECT_NE(dom.find("level 1: 3 stars, level 2: 2 stars"), std::string::npos);
    EXPECT_NE(dom.find("level 1 (3 stars), level 2 (2 stars)"), std::string::npos);
    EXPECT_NE(dom.find("<dd class=\"open\">1 of 60</dd>"), std::string::npos)
        << "missing number, as a new record";

    // The facts to practise, most often missed first.
    const size_t facts = dom.find("<ol class=\"facts\">");
    ASSERT_NE(facts, std::string::npos);
    const std::string list = dom.substr(facts, dom.find("</ol>", facts) - facts);
    const size_t a = list.find("<li>7 + 8: missed 4 of 5 times at the first try, chose 14</li>"),
                 b = list.find("<li>5 + 4: missed 1 of 1 time at the first try, chose 8</li>"),
                 c = list.find(
                     "<li>count 7: missed 1 of 1 time at the first try, chose 5, 6 (2 wrong answers)</li>"),
                 d = list.find("<li>3, 4, _, 6: missed 1 of 1 time at the first try, chose 7</li>");
    ASSERT_NE(a, std::string::npos) << list;
    ASSERT_NE(b, std::string::npos) << list;
    ASSERT_NE(c, std::string::npos) << list;
    ASSERT_NE(d, std::string::npos) << list;
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_LT(c, d);
    EXPECT_EQ(count(list, "<li>"), 4u);

    // A picture of the page for a person: report_page.png in the tests' working directory.
    const char* shots = std::getenv("REPORT_SHOT_DIR");
    const fs::path shot = (shots ? fs::path(shots) : fs::current_path()) / "report_page.png";
    fs::remove(shot);
    ASSERT_EQ(chromium.screenshot(page, shot), 0);
    const std::string png = mmtest::readFile(shot);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

}  // namespace
