// Profiles and the report on the command line: which names are taken, where their records
// go, and what the binary says and ends with.
#include "game/profile.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>

#include "game/options.h"
#include "support/fixtures.h"
#include "tests/support/binary_run.h"

namespace {

using Action = mm::ParsedArgs::Action;

TEST(ProfileNames, LettersDigitsAndSpacesNeverAPath) {
    struct Case {
        std::string name;
        bool ok;
    } cases[] = {
        {"Ann", true},
        {"Ben 2", true},
        {"Mary Jane", true},
        {"x", true},
        {"123", true},
        {std::string(24, 'a'), true},
        {std::string(25, 'a'), false},
        {"", false},
        {" Ann", false},
        {"Ann ", false},
        {" ", false},
        {"..", false},
        {".", false},
        {"../Ann", false},
        {"Ann/Ben", false},
        {"/etc", false},
        {"Ann\\Ben", false},
        {".hidden", false},
        {"Ann-Marie", false},
        {"Ann_1", false},
        {"Ann\tB", false},
        {"Ann\nB", false},
        {"Zo\xc3\xab", false},  // "Zoë": letters A to Z only
        {"~", false},
        {"$HOME", false},
    };
    EXPECT_FALSE(mm::isValidProfileName(std::string("An\0n", 4)));  // no command line carries it
    for (auto& c : cases) {
        EXPECT_EQ(mm::isValidProfileName(c.name), c.ok) << "[" << c.name << "]";
        mm::ParsedArgs r = mm::parseArgs({"--profile", c.name});
        if (c.ok) {
            EXPECT_EQ(int(r.action), int(Action::Run)) << c.name << ": " << r.error;
            EXPECT_EQ(r.options.profile, c.name);
        } else {
            EXPECT_EQ(int(r.action), int(Action::Error)) << "[" << c.name << "]";
            EXPECT_NE(r.error.find("bad --profile"), std::string::npos) << r.error;
            EXPECT_EQ(r.error.find('\n'), std::string::npos) << "one line: " << r.error;
        }
    }
}

TEST(ProfileNames, EachProfileHasItsFolderAndNoneKeepsTheOldPlace) {
    EXPECT_EQ(mm::recordDir("/data", ""), "/data");
    EXPECT_EQ(mm::recordDir("/data", "Ann"), "/data/profiles/Ann");
    EXPECT_EQ(mm::recordDir("/data", "Mary Jane"), "/data/profiles/Mary Jane");
    mmtest::ScopedEnv xdg("XDG_DATA_HOME", "/xdg");
    EXPECT_EQ(mm::recordDir("", "Ann"), "/xdg/mathmeadow/profiles/Ann");
    EXPECT_EQ(mm::recordDir("", ""), "/xdg/mathmeadow");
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
    for (const char* arg : {"'../escape'", "'Ann/Ben'", "''", "' Ann'"}) {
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
