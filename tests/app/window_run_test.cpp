// A window run that cannot show its window ends at once, with one line that says so and
// points to --headless, instead of playing on where nobody sees it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"

namespace {

struct WindowRunResult {
    std::vector<std::string> lines;  // standard output and error together
    int exitCode = -1;
};

// The real binary in a window run, its environment changed by `env` (arguments to env(1)).
// The time limit only ends a run that would otherwise never stop. The runtime directory is
// set as a desktop session sets it: without one the system's Wayland library prints a
// complaint of its own while SDL looks for a display.
WindowRunResult windowRun(const std::string& env, const std::string& dir) {
    std::string cmd = "timeout -s KILL 30 env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY " + env +
                      " SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR=" + dir + " " + MATHMEADOW_BINARY + " --data-dir " +
                      dir + "/data </dev/null 2>&1";
    WindowRunResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::string out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream ss(out);
    for (std::string l; std::getline(ss, l);) r.lines.push_back(l);
    return r;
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
