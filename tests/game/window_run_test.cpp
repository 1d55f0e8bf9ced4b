// A window run that cannot show its window ends at once, with one line that says so and
// points to --headless, instead of playing on where nobody sees it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/binary_run.h"
#include "tests/support/fixtures.h"

namespace {

using WindowRunResult = mmtest::BinaryRun;

// The real binary in a window run, its environment changed by `env` (arguments to env(1)),
// standard output and error together. The time limit only ends a run that would otherwise
// never stop. The runtime directory is set as a desktop session sets it: without one the
// system's Wayland library prints a complaint of its own while SDL looks for a display.
WindowRunResult windowRun(const std::string& env, const std::string& dir) {
    return mmtest::runGame("--data-dir " + dir + "/data", "",
                           "timeout -s KILL 30 env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY " + env +
                               " SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR=" + dir,
                           mmtest::Stderr::Merge);
}

}  // namespace

TEST(WindowRun, WithoutADisplayItEndsAtOnceWithOneLine) {
    struct Case {
        const char* what;
        std::string env;
    } cases[] = {
        {"no DISPLAY", "-u DISPLAY"},
        {"no server on the display", "DISPLAY=:77"},
        {"a display name that means nothing", "DISPLAY=garbage"},
        {"SDL's invisible driver asked for", "DISPLAY=:77 SDL_VIDEODRIVER=dummy"},
        {"SDL's offscreen driver asked for", "SDL_VIDEODRIVER=offscreen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mmtest::TempDir data;
        WindowRunResult r = windowRun(c.env, data.path().string());
        EXPECT_EQ(r.exitCode, 1) << "a run still going after 30 s was killed (exit -1)";
        std::string all;
        for (auto& l : r.lines) all += l + "\n";
        ASSERT_EQ(r.lines.size(), 1u) << all;
        EXPECT_NE(r.lines[0].find("no display could be opened"), std::string::npos) << r.lines[0];
        EXPECT_NE(r.lines[0].find("--headless"), std::string::npos) << r.lines[0];
    }
}
