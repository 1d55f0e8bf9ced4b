// The command line: what it takes, what it refuses, and how it says so.
#include "game/options.h"

#include <gtest/gtest.h>

#include "game/app.h"
#include "tests/support/fixtures.h"

namespace {

using Action = mm::ParsedArgs::Action;

// Each row is parsed on its own. The sizes pin the range of a side: 63 and 16385 are refused,
// while 64X16384 passes, capital X included. 4294967360 is 2^32 + 64, which cut to 32 bits would
// look like a valid 64. The seed 18446744073709551616 is 2^64, one more than 64 unsigned bits can
// hold.
TEST(CommandLine, ArgumentsParseOrAreRefusedClearly) {
    struct Case {
        std::vector<std::string> args;
        Action action;
        std::string errorHas;
    } cases[] = {
        {{}, Action::Run, ""},
        {{"--screen", "1920x1080", "--seed", "9", "--environment", "simulator", "--headless", "--control"},
         Action::Run,
         ""},
        {{"--screen=1280x720", "--environment=device", "--mute", "--no-music"}, Action::Run, ""},
        {{"--help"}, Action::Help, ""},
        {{"-h"}, Action::Help, ""},
        {{"--version"}, Action::Version, ""},
        {{"--screen", "1920"}, Action::Error, "--screen"},
        {{"--screen", "0x0"}, Action::Error, "--screen"},
        {{"--screen", "1024x768abc"}, Action::Error, "--screen"},
        // Past the range of an int: once wrapped round to 64x768.
        {{"--screen", "4294967360x768"}, Action::Error, "--screen"},
        {{"--screen", " 1024x768"}, Action::Error, "--screen"},
        {{"--screen", "+1024x768"}, Action::Error, "--screen"},
        {{"--screen", "1024x-768"}, Action::Error, "--screen"},
        {{"--screen", "16385x768"}, Action::Error, "--screen"},
        {{"--screen", "1024x4294967360"}, Action::Error, "--screen"},
        {{"--screen", "1024x 768"}, Action::Error, "--screen"},
        {{"--screen", "-1024x768"}, Action::Error, "--screen"},
        {{"--screen", "1024x768x2"}, Action::Error, "--screen"},
        {{"--screen", "63x768"}, Action::Error, "--screen"},
        {{"--screen", "64X16384"}, Action::Run, ""},
        {{"--screen="}, Action::Error, "--screen"},
        {{"--seed", "-3"}, Action::Error, "--seed"},
        {{"--seed", "18446744073709551616"}, Action::Error, "--seed"},
        {{"--seed"}, Action::Error, "--seed needs a value"},
        {{"--environment", "phone"}, Action::Error, "simulator or device"},
        {{"--renderer", "software"}, Action::Run, ""},
        {{"--renderer=gpu"}, Action::Run, ""},
        {{"--renderer", "fast"}, Action::Error, "auto, gpu or software"},
        {{"--data-dir", ""}, Action::Error, "--data-dir"},
        {{"--bogus"}, Action::Error, "unknown argument \"--bogus\""},
        {{"--mute=yes"}, Action::Error, "--mute=yes"},
        {{"stray"}, Action::Error, "unknown argument \"stray\""},
        {{"--headless", "stray"}, Action::Error, "unknown argument \"stray\""},
        {{"--control"}, Action::Error, "--control needs --headless"},
    };
    // The brackets in the failure text make empty arguments and stray spaces visible, as in
    // [--data-dir][]. Actions are compared as ints so that a failure prints a readable number.
    for (auto& c : cases) {
        std::string shown;
        for (auto& a : c.args) shown += "[" + a + "]";
        mm::ParsedArgs r = mm::parseArgs(c.args);
        EXPECT_EQ(int(r.action), int(c.action)) << shown << " " << r.error;
        // Only refused rows have a message to look at. errorHas is a part of it, so the wording
        // around it may change freely, but it must stay on one line.
        if (c.action == Action::Error) {
            EXPECT_NE(r.error.find(c.errorHas), std::string::npos) << shown << " said: " << r.error;
            EXPECT_EQ(r.error.find('\n'), std::string::npos) << "one line: " << r.error;
        }
    }
}

// The same three values are given as "--name value" and as "--name=value", and both must fill the
// options alike.
TEST(CommandLine, ValuesArriveInBothSpellings) {
    for (auto args :
         {std::vector<std::string>{"--screen", "1920x1080", "--seed", "9", "--data-dir", "/tmp/x"},
          std::vector<std::string>{"--screen=1920x1080", "--seed=9", "--data-dir=/tmp/x"}}) {
        mm::ParsedArgs r = mm::parseArgs(args);
        ASSERT_EQ(int(r.action), int(Action::Run)) << r.error;
        EXPECT_EQ(r.options.screenWidth, 1920);
        EXPECT_EQ(r.options.screenHeight, 1080);
        // The seed is optional: it must be known to be set before the next line dereferences it.
        ASSERT_TRUE(r.options.seed);
        EXPECT_EQ(*r.options.seed, 9u);
        EXPECT_EQ(r.options.dataDir, "/tmp/x");
        // Flags that were not given stay off.
        EXPECT_FALSE(r.options.mute);
        EXPECT_FALSE(r.options.noMusic);
    }
    // Flags take no value, so three in a row must each be read as a flag, not as the value of the
    // one before.
    mm::ParsedArgs r = mm::parseArgs({"--mute", "--no-music", "--fullscreen"});
    EXPECT_TRUE(r.options.mute);
    EXPECT_TRUE(r.options.noMusic);
    EXPECT_TRUE(r.options.fullscreen);
    // A second parse starts afresh, whatever the first left behind.
    mm::ParsedArgs again = mm::parseArgs({"--seed", "4"});
    EXPECT_EQ(int(again.action), int(Action::Run));
    EXPECT_FALSE(again.options.mute);
}

TEST(CommandLine, CalmAndScanAreSwitches) {
    mm::ParsedArgs r = mm::parseArgs({"--calm", "--scan"});
    ASSERT_EQ(int(r.action), int(mm::ParsedArgs::Action::Run));
    EXPECT_TRUE(r.options.calm);
    EXPECT_TRUE(r.options.scan);
    EXPECT_EQ(int(mm::parseArgs({"--calm=yes"}).action), int(mm::ParsedArgs::Action::Error));
    EXPECT_NE(mm::helpText().find("--scan"), std::string::npos);
    EXPECT_FALSE(mm::parseArgs({}).options.calm);
}

// What --renderer asks for reaches the runtime that picks the renderer (the window stage
// checks the start-up line of a real window for gpu and software).
TEST(CommandLine, TheRendererAskedForReachesTheRuntime) {
    // The trace names the word being tried, since the comparison below prints only numbers.
    for (const char* asked : {"auto", "gpu", "software"}) {
        SCOPED_TRACE(asked);
        mm::ParsedArgs r = mm::parseArgs({"--headless", "--renderer", asked});
        ASSERT_EQ(int(r.action), int(Action::Run)) << r.error;
        mmtest::TempDir data;
        // Set before the App is built from these options, so its records go to the temporary
        // directory. That directory is declared before the app and so outlives it.
        r.options.dataDir = data.path();
        mm::App app(r.options);
        // Compares the request as passed on, not the renderer that was finally picked, so the
        // result does not depend on the machine's graphics.
        EXPECT_EQ(int(app.runtime().options().renderer), int(*engine::parseRendererRequest(asked)));
    }
}

// A refused value of 100,000 characters comes back as its first 80 only, on one line.
TEST(CommandLine, RefusedValuesAreEchoedOnlyInPart) {
    const std::string huge(100000, 'q');
    // The long text comes as a refused value, as an unknown option with and without "=1", and as a
    // stray argument, alone or after a flag.
    const std::vector<std::vector<std::string>> cases = {
        {"--scene", huge},       {"--renderer", huge}, {"--screen", huge}, {"--seed", huge},
        {"--environment", huge}, {"--profile", huge},  {"--" + huge},      {huge},
        {"--" + huge + "=1"},    {"--headless", huge},
    };
    for (auto& args : cases) {
        mm::ParsedArgs r = mm::parseArgs(args);
        // Failure texts are cut as well, or one failure would print 100,000 characters.
        ASSERT_EQ(int(r.action), int(Action::Error)) << args[0].substr(0, 20);
        EXPECT_LT(r.error.size(), 1024u) << args[0].substr(0, 20) << ": " << r.error.substr(0, 200);
        // Why 78 and not 80: in an unknown option the leading "--" takes two of the 80 places,
        // leaving 78 q's before the dots. A plain value shows 80, which also contains 78. The next
        // check holds for both, as 81 in a row would mean the cut came too late.
        EXPECT_NE(r.error.find(std::string(78, 'q') + "...\""), std::string::npos) << r.error.substr(0, 200);
        EXPECT_EQ(r.error.find(std::string(81, 'q')), std::string::npos) << args[0].substr(0, 20);
    }
    // Cut at a character's start, and control characters shown as "?".
    const std::string accents = std::string(79, 'a') + "\xc3\xa9\xc3\xa9";
    // The limit counts bytes: 79 a's leave room for one, but each accented letter takes two.
    // Cutting at 80 would split the first one, so the text stops at 79 and stays valid UTF-8.
    EXPECT_NE(mm::parseArgs({"--scene", accents}).error.find("\"" + std::string(79, 'a') + "...\""),
              std::string::npos);
    // Only the escape byte is replaced; the printable "[2Jb" after it stays, and without that byte
    // a terminal shows it as plain text instead of obeying it.
    EXPECT_NE(mm::parseArgs({"--scene", "a\x1b[2Jb"}).error.find("\"a?[2Jb\""), std::string::npos);
}

}  // namespace
