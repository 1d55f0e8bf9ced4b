// The tree as a whole: what it holds, that the game's own code names nothing missing, the
// generator's command line, and that generation is repeatable to the byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "engine/render/png_file.h"
#include "support.h"
#include "tests/support/fixtures.h"

namespace assettest {
namespace {

namespace fs = std::filesystem;
using mmtest::TempDir;

// A quoted asset path as code writes it. Placeholders in comments ("images/animals/<n>.png")
// are not file names and are left alone.
const char* const kAssetLiteral =
    R"re("((?:images/[A-Za-z0-9_./-]*\.png)|(?:audio/[A-Za-z0-9_./-]*\.mp3))")re";

std::set<std::string> numbered(const std::string& prefix, int last, const std::string& suffix) {
    std::set<std::string> s;
    for (int i = 1; i <= last; ++i) s.insert(prefix + std::to_string(i) + suffix);
    return s;
}

// What the game asks for, written out independently of the generator.
std::set<std::string> expectedInventory() {
    std::set<std::string> e = {
        "images/background.png",
        "images/back.png",
        "images/back2.png",
        "images/sun.png",
        "images/title.png",
        "images/icon/512.png",
        "images/icon/256.png",
        "images/icon/128.png",
        "images/icon/64.png",
        "images/icon/48.png",
        "images/icon/32.png",
        "images/icon/24.png",
        "images/icon/22.png",
        "images/icon/16.png",
        "images/icon/scalable.svg",
        "images/turn-me.png",  // the browser page's, while a phone is held upright
        "images/music_on.png",
        "images/music_off.png",
        "images/level-wood3.png",
        "images/lock3.png",
        "images/staryellow.png",
        "images/star-empty.png",
        "images/prev-white.png",
        "images/next-white.png",
        "images/heart.png",
        "images/heart2.png",
        "images/correct2.png",
        "images/wrong.png",
        "images/next.png",
        "images/next2.png",
        "images/button_round_yellow_T.png",
        "images/button_round_green_T.png",
        "images/button_round_red_T.png",
        "images/numbers2/addition.png",
        "images/numbers2/subtraction.png",
        "images/numbers2/multiplication.png",
        "images/numbers2/division.png",
        "images/numbers2/equal.png",
        "images/numbers2/questionmark.png",
        "audio/bg_music.mp3",
        "audio/clickbutton.mp3",
        "audio/pop.mp3",
        "audio/wrong.mp3",
        "audio/changepage.mp3",
        "audio/applause.mp3",
        "audio/good_job.mp3",
        "audio/great.mp3",
        "audio/very_good.mp3",
        "audio/you_did_it.mp3",
        "audio/sound_combo.mp3",
    };
    for (const char* mode :
         {"counting", "missing-number", "addition", "subtraction", "multiplication", "division"}) {
        const std::string m = mode;
        e.insert({"images/btn-" + m + ".png", "images/btn-" + m + "2.png", "images/text-" + m + ".png"});
    }
    for (const auto& family :
         {numbered("images/numbers2/", 100, ".png"), numbered("images/animals/", 100, ".png"),
          numbered("images/balloons/", 8, ".png"), numbered("images/confetis/", 6, ".png"),
          numbered("images/smilies/happy/", 22, ".png"), numbered("audio/right_Sound_", 7, ".mp3")}) {
        e.insert(family.begin(), family.end());
    }
    return e;
}

// A picture's smaller stored size ("x.half.png", "x.quarter.png"): the picture's own path and
// the divisor of its sides; the path itself and 1 for anything else.
std::pair<std::string, int> storedSizeOf(const std::string& p) {
    for (auto [suffix, divisor] : {std::pair{".half.png", 2}, std::pair{".quarter.png", 4}})
        if (p.ends_with(suffix))
            return {p.substr(0, p.size() - std::string(suffix).size()) + ".png", divisor};
    std::smatch m;
    static const std::regex drawn(R"((.*)\.([0-9]+)x([0-9]+)\.png)");
    if (std::regex_match(p, m, drawn)) return {m[1].str() + ".png", 0};
    return {p, 1};
}

// The size in a drawn-size file's name ("x.1024x768.png").
std::pair<int, int> drawnSizeOf(const std::string& p) {
    std::smatch m;
    static const std::regex drawn(R"(.*\.([0-9]+)x([0-9]+)\.png)");
    if (!std::regex_match(p, m, drawn)) return {0, 0};
    return {std::stoi(m[1].str()), std::stoi(m[2].str())};
}

TEST(AssetTree, ListIsExactlyTheGamesInventory) {
    const auto& listed = listedPaths();
    const std::set<std::string> got(listed.begin(), listed.end());
    EXPECT_EQ(got.size(), listed.size()) << "a path is listed twice";
    const std::set<std::string> want = expectedInventory();
    for (const auto& p : want) EXPECT_TRUE(got.count(p)) << "missing: " << p;
    for (const auto& p : got)
        EXPECT_TRUE(want.count(storedSizeOf(p).first)) << "not asked for by the game: " << p;
}

TEST(AssetTree, TreeListMatchesGenerator) {
    if (!assetgen()) GTEST_SKIP() << "prebuilt tree: the generator is not part of this build";
    EXPECT_EQ(readLines(assetDir() / "assets.list"), listedPaths());
}

TEST(AssetTree, EveryListedFileLoads) {
    for (const auto& p : listedPaths()) {
        SCOPED_TRACE(p);
        ASSERT_TRUE(fs::is_regular_file(assetDir() / p)) << "not generated";
        if (p.ends_with(".png") || p.ends_with(".svg")) {
            std::string why;
            SurfacePtr s = loadRgba(p, &why);
            EXPECT_NE(s, nullptr) << why;
            // A smaller stored size is its picture's sides divided and rounded up, as the game
            // expects to find it.
            if (auto [base, divisor] = storedSizeOf(p); divisor > 1 && s) {
                SurfacePtr full = loadRgba(base);
                ASSERT_NE(full, nullptr) << base;
                EXPECT_EQ(s->w, (full->w + divisor - 1) / divisor);
                EXPECT_EQ(s->h, (full->h + divisor - 1) / divisor);
            } else if (divisor == 0 && s) {
                // One stored at a size it is drawn at: that size, smaller than its picture.
                const auto [w, h] = drawnSizeOf(p);
                EXPECT_EQ(s->w, w);
                EXPECT_EQ(s->h, h);
                SurfacePtr full = loadRgba(base);
                ASSERT_NE(full, nullptr) << base;
                EXPECT_TRUE(w < full->w || h < full->h);
            }
        } else {
            ASSERT_TRUE(p.ends_with(".mp3"));
            std::string why;
            EXPECT_NE(loadSound(p, &why), nullptr) << why;
        }
    }
}

// A typo in a picture or sound name in the game's code must fail here, not on a child's tablet.
TEST(AssetTree, GameSourcesNameOnlyGeneratedAssets) {
    const std::set<std::string> listed(listedPaths().begin(), listedPaths().end());
    const std::regex literal(kAssetLiteral);
    int folders = 0;
    for (const char* dir : {"app", "progress", "menu", "components", "modes"}) {
        const fs::path root = repoRoot() / dir;
        if (!fs::is_directory(root)) continue;
        ++folders;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            std::ifstream in(e.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string s = text.str();
            for (auto it = std::sregex_iterator(s.begin(), s.end(), literal); it != std::sregex_iterator();
                 ++it) {
                const std::string name = (*it)[1];
                EXPECT_TRUE(listed.count(name)) << e.path().string() << " names " << name;
            }
        }
    }
    if (folders == 0) GTEST_SKIP() << "no game source folders yet";
}

TEST(AssetTree, ManifestScanCatchesAMisspelledName) {
    // The scan above is only worth something if its pattern sees names the way code writes them.
    const std::regex literal(kAssetLiteral);
    const std::string code =
        R"(load("images/animals/7.png"); play("audio/pop.mp3"); x = "images/"; // "images/animals/<n>.png")";
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(code.begin(), code.end(), literal); it != std::sregex_iterator();
         ++it) {
        found.push_back((*it)[1]);
    }
    EXPECT_EQ(found, (std::vector<std::string>{"images/animals/7.png", "audio/pop.mp3"}));
}

struct BadArgs {
    const char* name;
    const char* args;
};

TEST(AssetGenerator, RejectsBadArgumentsWithUsage) {
    if (!assetgen()) GTEST_SKIP() << "prebuilt tree: the generator is not part of this build";
    const BadArgs cases[] = {
        {"no arguments", ""},
        {"unknown option", "--bogus"},
        {"sheet without a file", "--sheet"},
        {"sheet with too many", "--sheet a.png b c"},
        {"list with an extra", "--list extra"},
        {"two output folders", "a b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = run(shellQuote(assetgen()->string()) + " " + c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << r.err;
    }
}

std::map<std::string, std::vector<std::uint8_t>> treeContents(const fs::path& root) {
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.is_regular_file()) files[fs::relative(e.path(), root).generic_string()] = readBytes(e.path());
    }
    return files;
}

TEST(AssetGenerator, TwoRunsGiveIdenticalFiles) {
    if (!assetgen()) GTEST_SKIP() << "prebuilt tree: the generator is not part of this build";
    TempDir a, b, c;
    const std::string gen = shellQuote(assetgen()->string());
    ASSERT_EQ(run(gen + " " + shellQuote(a.path().string())).exitCode, 0);
    // Held to one CPU, so that the worker threads finish in another order.
    const bool taskset = run("command -v taskset").exitCode == 0;
    ASSERT_EQ(run((taskset ? "taskset -c 0 " : "") + gen + " " + shellQuote(b.path().string())).exitCode, 0);
    // With another thread drawing from the C library's random sequence while pictures are
    // drawn, as the picture library does now and then on the workers: the voice's breath
    // comes from the same sequence.
    const std::string busy = MATHMEADOW_BUSY_RANDOM;
    ASSERT_FALSE(busy.empty());
    ASSERT_EQ(run("LD_PRELOAD=" + shellQuote(busy) + " " + gen + " " + shellQuote(c.path().string())).exitCode, 0);
    const auto first = treeContents(a.path());
    ASSERT_EQ(first.size(), listedPaths().size() + 1) << "every listed file and the list itself";
    for (const auto& other : {treeContents(b.path()), treeContents(c.path())}) {
        for (const auto& [path, bytes] : first) {
            ASSERT_TRUE(other.count(path)) << path;
            EXPECT_TRUE(bytes == other.at(path)) << path << " differs between runs";
        }
    }
}

TEST(AssetGenerator, ContactSheetsShowEveryPicture) {
    if (!assetgen()) GTEST_SKIP() << "prebuilt tree: the generator is not part of this build";
    TempDir dir;
    const fs::path sheet = dir.path() / "sheet.png";
    const RunResult r = run(shellQuote(assetgen()->string()) + " --sheet " + shellQuote(sheet.string()) +
                            " " + shellQuote(assetDir().string()));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream out(r.out);
    int sheets = 0;
    for (std::string line; std::getline(out, line);) {
        SCOPED_TRACE(line);
        std::string why;
        SurfacePtr s(engine::readPng(line, SDL_PIXELFORMAT_RGBA32, why));
        ASSERT_NE(s, nullptr) << why;
        EXPECT_GT(s->w, 1000);
        ++sheets;
    }
    // About 280 pictures at 48 a sheet, with each family on its own sheets.
    EXPECT_GE(sheets, 6);
}

}  // namespace
}  // namespace assettest
