// What a library writes on standard error while the sound card or the display starts goes
// to the log, line by line, and never to the terminal; standard error works again after.
#include "engine/platform/quiet_start.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"

namespace {

// Runs `f` with the process's standard error sent to a file, and returns what reached it.
template <typename F>
std::string stderrOf(F f) {
    mmtest::TempDir dir;
    const std::string file = (dir.path() / "stderr.txt").string();
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    std::FILE* out = std::fopen(file.c_str(), "w");
    ::dup2(::fileno(out), STDERR_FILENO);
    f();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::fclose(out);
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(QuietStart, LibraryLinesGoToTheLogNotTheTerminal) {
    std::vector<std::string> kept;
    const std::string terminal = stderrOf([&] {
        engine::quietly(
            [] {
                // As ALSA writes (stdio) and as a library writing to the descriptor itself.
                std::fprintf(stderr, "ALSA lib confmisc.c:855:(parse_card) cannot find card '0'\n");
                const char raw[] = "error: XDG_RUNTIME_DIR is invalid or not set in the environment.\n";
                ssize_t n = ::write(STDERR_FILENO, raw, sizeof raw - 1);
                (void)n;
                std::fprintf(stderr, "no newline at the end");
            },
            [&](const std::string& line) { kept.push_back(line); });
        std::fprintf(stderr, "after\n");
    });
    EXPECT_EQ(terminal, "after\n") << "only what comes after the start reaches the terminal";
    EXPECT_EQ(kept, (std::vector<std::string>{
                        "stderr: ALSA lib confmisc.c:855:(parse_card) cannot find card '0'",
                        "stderr: error: XDG_RUNTIME_DIR is invalid or not set in the environment.",
                        "stderr: no newline at the end",
                    }));
}

TEST(QuietStart, AStartThatThrowsStillGivesStandardErrorBack) {
    std::vector<std::string> kept;
    const std::string terminal = stderrOf([&] {
        EXPECT_THROW(engine::quietly([] { throw std::runtime_error("no device"); },
                                     [&](const std::string& line) { kept.push_back(line); }),
                     std::runtime_error);
        std::fprintf(stderr, "still here\n");
    });
    EXPECT_EQ(terminal, "still here\n");
    EXPECT_TRUE(kept.empty());
}

}  // namespace
