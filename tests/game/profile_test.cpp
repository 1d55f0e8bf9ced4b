// Profiles and the report on the command line: which names are taken, where their records
// go, and what the binary says and ends with.
#include "game/profile.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "game/options.h"
#include "support/fixtures.h"
#include "tests/support/binary_run.h"

namespace {

using Action = mm::ParsedArgs::Action;

TEST(ProfileNames, LettersAndDigitsOfAnyScriptNeverAPath) {
    struct Case {
        std::string name;
        bool ok;
    } cases[] = {
        {"Ann", true},
        {"Ben 2", true},
        {"Mary Jane", true},
        {"x", true},
        {"123", true},
        {"Zo\xc3\xab", true},                            // Zoë, composed
        {"Zoe\xcc\x88", true},                           // Zoë with a combining diaeresis
        {"\xd0\x90\xd0\xbd\xd0\xb0", true},              // Ана
        {"\xe6\x9d\x8e\xe9\x9b\xb7", true},              // 李雷
        {"\xe0\xa4\x85\xe0\xa4\xa8\xe0\xa5\x81", true},  // अनु: a vowel sign on its letter
        {"\xd9\x85\xd8\xb1\xd9\x8a\xd9\x85", true},      // مريم
        {"\xd9\xa3", true},                              // an Arabic-Indic digit
        {std::string(24, 'a'), true},
        {std::string(25, 'a'), false},
        {std::string(200, 'a'), false},
        {[] {  // 24 CJK characters: 72 bytes, still 24 characters
             std::string s;
             for (int i = 0; i < 24; ++i) s += "\xe6\x9d\x8e";
             return s;
         }(),
         true},
        {[] {
             std::string s;
             for (int i = 0; i < 25; ++i) s += "\xe6\x9d\x8e";
             return s;
         }(),
         false},
        {"", false},
        {" Ann", false},
        {"Ann ", false},
        {" ", false},
        {"..", false},
        {".", false},
        {"../x", false},
        {"a/b", false},
        {"/etc", false},
        {"Ann\\Ben", false},
        {".hidden", false},
        {"Ann-Marie", false},
        {"Ann_1", false},
        {"Ann\tB", false},
        {"Ann\nB", false},
        {"~", false},
        {"$HOME", false},
        {"\xcc\x88"
         "a",
         false},                     // a mark on nothing
        {"a \xcc\x88", false},       // a mark on a space
        {"Ann\xe2\x80\x8b", false},  // a zero-width space
        {"\xe3\x80\x80"
         "Ann",
         false},                      // an ideographic space
        {"\xf0\x9f\x98\x80", false},  // an emoji is not a letter
        {"Zo\xff", false},            // broken UTF-8
        {"Zo\xc3", false},            // cut in the middle of a character
        {"\xc0\xaf", false},          // an overlong "/"
    };
    EXPECT_FALSE(mm::isValidProfileName(std::string("An\0n", 4)));  // no command line carries it
    for (auto& c : cases) {
        EXPECT_EQ(mm::isValidProfileName(c.name), c.ok) << "[" << c.name << "]";
        mm::ParsedArgs r = mm::parseArgs({"--profile", c.name});
        if (c.ok) {
            EXPECT_EQ(int(r.action), int(Action::Run)) << c.name << ": " << r.error;
            EXPECT_EQ(r.options.profile, c.name) << "kept as typed";
        } else {
            EXPECT_EQ(int(r.action), int(Action::Error)) << "[" << c.name << "]";
            EXPECT_NE(r.error.find("bad --profile"), std::string::npos) << r.error;
            EXPECT_EQ(r.error.find('\n'), std::string::npos) << "one line: " << r.error;
            EXPECT_EQ(r.error.find('\t'), std::string::npos) << "no control character shown: " << r.error;
        }
    }
    // A refused name is shown as typed where the terminal can show it.
    EXPECT_EQ(mm::shownProfileName("Zo\xc3\xab-1"), "Zo\xc3\xab-1");
    EXPECT_EQ(mm::shownProfileName("a\tb\xff"), "a?b?");
    EXPECT_EQ(mm::shownProfileName(std::string(200, 'a')), std::string(80, 'a') + "...");
}

TEST(ProfileNames, CaseAndNormalFormMakeOneProfileScriptsDoNot) {
    struct Same {
        const char* a;
        const char* b;
        bool same;
    } pairs[] = {
        {"Ann", "ann", true},
        {"Ann", "ANN", true},
        {"Zo\xc3\xab", "Zoe\xcc\x88", true},                             // composed and combining
        {"Zo\xc3\xab", "ZO\xc3\x8b", true},                              // Zoë, ZOË
        {"\xd0\x90\xd0\xbd\xd0\xb0", "\xd0\xb0\xd0\xbd\xd0\xb0", true},  // Ана, ана
        {"Stra\xc3\x9f"
         "e",
         "STRASSE", true},  // full case folding
        {"Zoe", "Zo\xc3\xab", false},
        {"Ana", "\xd0\x90\xd0\xbd\xd0\xb0", false},  // Latin and Cyrillic look alike, differ
        {"Ann", "Ann 2", false},
        {"\xe6\x9d\x8e\xe9\x9b\xb7", "\xe6\x9d\x8e", false},
    };
    for (auto& p : pairs) {
        EXPECT_EQ(mm::profileKey(p.a) == mm::profileKey(p.b), p.same) << p.a << " / " << p.b;
        EXPECT_EQ(mm::profileFolder(p.a) == mm::profileFolder(p.b), p.same) << p.a << " / " << p.b;
    }
    // The folder is safe on any file system: 16 lowercase hex digits, and stable, since a
    // child's progress is found by it in every later version.
    EXPECT_EQ(mm::profileFolder("Ann"), mm::profileFolder("ann"));
    for (const char* name : {"Ann", "Zo\xc3\xab", "\xe6\x9d\x8e\xe9\x9b\xb7", "CON", "nul"}) {
        const std::string f = mm::profileFolder(name);
        EXPECT_EQ(f.size(), 16u) << name;
        EXPECT_EQ(f.find_first_not_of("0123456789abcdef"), std::string::npos) << f;
    }
    // FNV-1a of "ann", worked out apart from the game.
    EXPECT_EQ(mm::profileFolder("Ann"), "e6f79d19051ffcb8");
}

TEST(ProfileNames, EachProfileHasItsFolderAndNoneKeepsTheOldPlace) {
    EXPECT_EQ(mm::recordDir("/data", ""), "/data");
    EXPECT_EQ(mm::recordDir("/data", "Ann"), "/data/profiles/" + mm::profileFolder("Ann"));
    EXPECT_EQ(mm::recordDir("/data", "../x").parent_path(), "/data/profiles") << "never leaves the folder";
    mmtest::ScopedEnv xdg("XDG_DATA_HOME", "/xdg");
    EXPECT_EQ(mm::recordDir("", "Ann"), "/xdg/mathmeadow/profiles/" + mm::profileFolder("Ann"));
    EXPECT_EQ(mm::recordDir("", ""), "/xdg/mathmeadow");
}

// A child's folder of an earlier version (named as the name itself) is moved into place
// the first time the name, in any case, is used again: nothing is lost or left behind.
TEST(ProfileNames, AnEarlierVersionsFolderMovesIntoPlace) {
    namespace fs = std::filesystem;
    mmtest::TempDir data;
    const fs::path old = data.path() / "profiles" / "Ann";
    fs::create_directories(old);
    { std::ofstream(old / "zorblm_levels_addition.json") << "{\"kept\":true}"; }
    fs::create_directories(data.path() / "profiles" / "Ben");
    EXPECT_EQ(mm::existingProfileDir(data.path(), "ann"), old) << "found, and not moved, by a reader";
    EXPECT_TRUE(fs::exists(old));
    EXPECT_EQ(mm::profileNames(data.path()), (std::vector<std::string>{"Ann", "Ben"}));

    ASSERT_EQ(mm::prepareProfileDir(data.path(), "ann"), "");
    const fs::path now = mm::recordDir(data.path(), "Ann");
    EXPECT_FALSE(fs::exists(old));
    std::ifstream moved(now / "zorblm_levels_addition.json");
    std::string text((std::istreambuf_iterator<char>(moved)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "{\"kept\":true}");
    EXPECT_EQ(mm::existingProfileDir(data.path(), "ANN"), now);
    // The name as it was first typed stays the profile's name.
    EXPECT_EQ(mm::profileNames(data.path()), (std::vector<std::string>{"Ann", "Ben"}));
    // A new name gets its folder with its name inside; a second run changes nothing.
    ASSERT_EQ(mm::prepareProfileDir(data.path(), "Zo\xc3\xab"), "");
    ASSERT_EQ(mm::prepareProfileDir(data.path(), "ZOE\xcc\x88"), "");
    EXPECT_EQ(mm::profileNames(data.path()), (std::vector<std::string>{"Ann", "Ben", "Zo\xc3\xab"}));
    EXPECT_EQ(mm::existingProfileDir(data.path(), "Nobody"), fs::path());
}

TEST(ReportOptions, TakenTogetherOrRefused) {
    mm::ParsedArgs r = mm::parseArgs({"--report", "--html", "/tmp/r.html", "--profile", "Ann"});
    ASSERT_EQ(int(r.action), int(Action::Run)) << r.error;
    EXPECT_TRUE(r.options.report);
    EXPECT_EQ(r.options.reportHtml, "/tmp/r.html");
    EXPECT_EQ(r.options.profile, "Ann");
    EXPECT_EQ(int(mm::parseArgs({"--html", "/tmp/r.html"}).action), int(Action::Error));
    EXPECT_NE(mm::parseArgs({"--html", "/tmp/r.html"}).error.find("--html needs --report"),
              std::string::npos);
    EXPECT_EQ(int(mm::parseArgs({"--report", "--html="}).action), int(Action::Error));
    EXPECT_EQ(int(mm::parseArgs({"--report", "--profile"}).action), int(Action::Error));
    const std::string help = mm::helpText();
    for (const char* want : {"--profile NAME", "--report", "--html FILE"})
        EXPECT_NE(help.find(want), std::string::npos) << want;
}

using mmtest::BinaryRun;

// The binary with `args`, standard output and error apart; no window is to be needed.
BinaryRun runBinary(const std::string& args) {
    return mmtest::runGame(args, "", "env SDL_VIDEODRIVER=no_such_driver SDL_AUDIODRIVER=dummy",
                           mmtest::Stderr::Apart);
}

TEST(ProfileBinary, ABadNameGetsOneLineAndStatusTwo) {
    mmtest::TempDir data;
    for (const std::string& arg :
         std::vector<std::string>{"'../x'", "'a/b'", "''", "' Ann'", "'" + std::string(200, 'a') + "'"}) {
        BinaryRun r = runBinary("--data-dir " + data.path().string() + " --profile " + arg);
        EXPECT_EQ(r.exitCode, 2) << arg;
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_NE(r.err.find("bad --profile"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_TRUE(std::filesystem::is_empty(data.path())) << "nothing was made for a refused name";
}

TEST(ProfileBinary, TheReportPrintsAndEndsWithoutAWindow) {
    mmtest::TempDir data;
    BinaryRun r = runBinary("--report --data-dir " + data.path().string());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Math Meadow: what was practised\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("Nothing played yet."), std::string::npos) << r.out;
    BinaryRun unknown = runBinary("--report --profile Ann --data-dir " + data.path().string());
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.err.find("no profile \"Ann\""), std::string::npos) << unknown.err;
}

}  // namespace
