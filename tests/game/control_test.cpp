// The command line and the control mode, through the real binary where it matters.
#include <gtest/gtest.h>

#include <ctime>

#include "progress/facts.h"
#include "progress/history.h"
#include "support/test_app.h"
#include "tests/support/binary_run.h"

using mmtest::json;

namespace {

using mmtest::BinaryRun;

// Standard error is dropped unless asked for, then it comes among the lines.
BinaryRun runBinary(const std::string& args, const std::string& input, const std::string& launcher = "",
                    bool withStderr = false) {
    return mmtest::runGame(args, input, launcher, withStderr ? mmtest::Stderr::Merge : mmtest::Stderr::Drop);
}

}  // namespace

// Parsing fails before a game starts, so status 2 marks a refused command line, apart from the
// status 1 of a run that could not open its window.
TEST(CommandLine, BadArgumentsExitWithTwo) {
    BinaryRun r = runBinary("--screen nonsense", "");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.lines.empty());  // the message goes to standard error
}

TEST(CommandLine, HelpAndVersionPrintAndEndWithZero) {
    BinaryRun help = runBinary("--help", "");
    EXPECT_EQ(help.exitCode, 0);
    std::string all;
    // The line ends are put back, so one search covers the whole help text and no wanted phrase
    // can match across two joined lines.
    for (auto& l : help.lines) all += l + "\n";
    for (const char* want : {"--screen WxH", "--fullscreen", "--mute", "--no-music", "--data-dir DIR", "--assets DIR",
                             "--seed N", "--environment", "--headless", "--control", "--echo-log", "--version",
                             "Escape", "F11, Alt+Enter", "Progress is kept in"})
        EXPECT_NE(all.find(want), std::string::npos) << want;

    BinaryRun version = runBinary("--version", "");
    EXPECT_EQ(version.exitCode, 0);
    // Asserted, not expected: the next line reads lines[0], which would be out of range if nothing
    // was printed.
    ASSERT_EQ(version.lines.size(), 1u);
    EXPECT_EQ(version.lines[0], std::string("mathmeadow ") + MATHMEADOW_VERSION);
}

// Without a display a window run says so and ends, instead of running on unseen and deaf
// to the signals that would stop it.
TEST(CommandLine, NoWindowEndsTheRunWithAMessage) {
    mmtest::TempDir data;
    // SDL knows no driver of this name, so opening the window fails even on a machine with a
    // display. Should the game run on instead, timeout kills it after 60 seconds, and the status
    // is then not 1. Standard error is merged in so that the message is found among the lines.
    BinaryRun r = runBinary("--data-dir " + data.path().string(), "",
                            "timeout -s KILL 60 env SDL_VIDEODRIVER=no_such_driver SDL_AUDIODRIVER=dummy", true);
    EXPECT_EQ(r.exitCode, 1);
    bool said = false;
    for (auto& l : r.lines) said = said || l.find("no display could be opened") != std::string::npos;
    EXPECT_TRUE(said);
}

TEST(ControlMode, AShortSessionThroughAPipe) {
    mmtest::TempDir data;
    // Seven commands go in. Releasing the back key, the sixth, ends the game, so the lines are
    // ready (0), the answers (1 to 6) and exited (7).
    BinaryRun r = runBinary("--headless --control --seed 5 --data-dir " + data.path().string(),
                      "bogus command\nwait 100\nstate\ntouch sideways 1 2\nkey back down\nkey back up\nstate\n");
    ASSERT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.lines.size(), 8u);  // ready, six answers, exited: the last state is never read
    auto ready = json::parse(r.lines[0]);
    EXPECT_TRUE(ready["ready"].get<bool>());
    EXPECT_EQ(ready["scene"], "scene_menu");
    EXPECT_TRUE(ready.contains("tree") && ready.contains("metrics") && ready.contains("score"));
    auto bogus = json::parse(r.lines[1]);
    EXPECT_FALSE(bogus["ok"].get<bool>());
    EXPECT_NE(bogus["error"].get<std::string>().find("unknown command"), std::string::npos);
    auto waited = json::parse(r.lines[2]);
    // A lower bound only: the clock may pass the 100 asked for, but the answer must not come
    // before it.
    EXPECT_GE(waited["time"].get<double>() - ready["time"].get<double>(), 100);
    auto state = json::parse(r.lines[3]);
    EXPECT_EQ(state["backKeyTarget"], "exit");
    // No --screen was given, so this is the default width.
    EXPECT_EQ(state["metrics"]["screenWidth"], 1024);
    EXPECT_FALSE(json::parse(r.lines[4])["ok"].get<bool>());  // bad phase: an error, the game goes on
    EXPECT_EQ(r.lines.back(), "{\"exited\":true}");
    auto answered = json::parse(r.lines[6]);
    EXPECT_TRUE(answered["ok"].get<bool>());
    bool pressed = false;
    // Matched by its end, so whatever the log puts before the message does not matter.
    for (auto& l : answered["log"]) pressed = pressed || l.get<std::string>().ends_with("backKey : backKey pressed");
    EXPECT_TRUE(pressed);
}

TEST(ControlMode, DaySetsTheHistorysClockAhead) {
    mmtest::TestApp app;
    const std::int64_t today = mm::facts::dayNumber(std::int64_t(std::time(nullptr)));
    auto ahead = app.cmd("day 9");
    ASSERT_TRUE(ahead["ok"].get<bool>()) << ahead.dump();
    EXPECT_NEAR(double(ahead["day"].get<std::int64_t>()), double(today + 9), 1) << "a midnight may pass";
    EXPECT_NEAR(double(mm::history::now()), double(std::time(nullptr) + 9 * 86400), 5)
        << "units are dated by this clock";
    for (const char* bad : {"day -1", "day 1.5", "day 367", "day", "day 2 3"})
        EXPECT_FALSE(app.cmd(bad)["ok"].get<bool>()) << bad;
    EXPECT_TRUE(app.cmd("day 0")["ok"].get<bool>());
    EXPECT_NEAR(double(mm::history::now()), double(std::time(nullptr)), 5);
}

TEST(ControlMode, ScreenshotAndRecordsAnswer) {
    mmtest::TestApp app;
    auto png = app.dataDir() / "shot.png";
    auto shot = app.cmd("screenshot " + png.string());
    EXPECT_TRUE(shot["ok"].get<bool>()) << shot.dump();
    // file_size throws when the file is missing, so an "ok" without a picture fails here too.
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
    auto bad = app.cmd("screenshot /nonexistent-dir/x.png");
    EXPECT_FALSE(bad["ok"].get<bool>());
    auto recs = app.cmd("records");
    EXPECT_TRUE(recs["records"].is_object());
    // Too few numbers, a negative or unreadable time, an unknown phase and trailing words. All go
    // to the same app, so a refused command must leave it able to answer the next.
    for (const char* malformed : {"tap 1", "drag 1 2 3", "wait -5", "wait abc", "key back sideways", "tap 1 2 3",
                                  "drag 1 2 3 4 junk"})
        EXPECT_FALSE(app.cmd(malformed)["ok"].get<bool>()) << malformed;
}
